// The output step shared by the DXF and IGES filters.
#include "dxf_output.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace vyrdxf {

namespace {

constexpr double kTolerance = 0.001;

int openConverter(Output& o, const char* source, int sourceFlag, const char* target,
                  CachedConverter** out)
{
    for (auto& c : o.Converters) {
        if (c->sourceFlag == sourceFlag && c->source == source && c->target == target) {
            *out = c.get();
            return c->ready ? QF_OK : QF_ERR_IO;
        }
    }
    auto c = std::make_unique<CachedConverter>();
    c->source = source;
    c->target = target;
    c->sourceFlag = sourceFlag;
    std::memset(&c->state, 0, sizeof c->state);
    CCONV_DSTOPTION opt;
    std::memset(&opt, 0, sizeof opt);
    opt.BigEndian = o.TextInfo ? o.TextInfo->bBigEndian : 0;
    opt.One = 1;
    // Characters Latin-1 lacks read as question marks rather than vanish.
    const uint16_t subst = std::strcmp(target, "ISO-8859-1") == 0 ? 63 : 0;
    opt.Subst1 = subst;
    opt.Subst2 = subst;
    opt.LineConv = 1;
    opt.LineEnd = GetSeparator(o.Option);
    opt.Flag = 1;
    CachedConverter* raw = c.get();
    o.Converters.push_back(std::move(c));
    *out = raw;
    if (cconvInitConvert(&raw->state, &opt, target) != 0)
        return QF_ERR_IO;
    CCONV_SRCOPTION so = {sourceFlag, 0, 1};
    if (cconvChgCharset(&raw->state, &so, source) != 0) {
        cconvTermConvert(&raw->state);
        return QF_ERR_IO;
    }
    raw->ready = true;
    return QF_OK;
}

bool lessExact(const double* a, const double* b)
{
    if (a[1] != b[1])
        return a[1] > b[1];
    if (a[0] != b[0])
        return a[0] < b[0];
    return a[2] > b[2];
}

// Distinct values of a sorted run lie more than the tolerance apart.
bool separated(std::vector<double>& v)
{
    std::sort(v.begin(), v.end());
    for (size_t i = 1; i < v.size(); ++i)
        if (v[i] != v[i - 1] && v[i] - v[i - 1] <= kTolerance)
            return false;
    return true;
}

} // namespace

Output::~Output()
{
    for (auto& c : Converters)
        if (c->ready)
            cconvTermConvert(&c->state);
}

int Convert(Output& o, const char* source, int sourceFlag, const char* target)
{
    o.ConvLen = 0;
    if (!target)
        target = o.TextInfo ? o.TextInfo->GroupName : "UTF-8";
    CachedConverter* c = nullptr;
    int st = openConverter(o, source, sourceFlag, target, &c);
    if (st != QF_OK)
        return st;
    if (o.OutText.empty())
        return QF_OK;
    const size_t n = o.OutText.size();
    std::vector<uint8_t> in(n + 16);
    const int width = VYR_GetGroupCharWidth(source);
    const int kept = VYR_CopyStripControlCode(in.data(), o.OutText.data(), static_cast<int>(n),
                                              width, sourceFlag);
    if (kept <= 0)
        return QF_OK;
    const size_t room = 8 * static_cast<size_t>(kept) + 16;
    if (o.ConvText.size() < room)
        o.ConvText.resize(room);
    // The byte-order mark goes only before the first bytes of an output
    // that nothing (a parent's text, an embedded object's) has started.
    const bool first = !o.FirstDone && o.WrittenBytes == 0;
    CCONV_ENCODE& s = c->state;
    s.Src = in.data();
    s.SrcPos = 0;
    s.SrcLen = kept;
    s.Dst = o.ConvText.data();
    s.Produced = 0;
    s.Room = static_cast<int32_t>(o.ConvText.size());
    s.Carry[0] = s.Carry[1] = 0;
    s.StartOfOutput = first ? 1 : 0;
    const int r = cconvConvert(&s);
    if (r != 0 && r != 12)
        return QF_ERR_IO;
    if (s.Produced > 0) {
        o.ConvLen = static_cast<size_t>(s.Produced);
        o.FirstDone = true;
    }
    return QF_OK;
}

int ConvertAndWrite(Output& o, const char* source, int sourceFlag)
{
    int st = Convert(o, source, sourceFlag);
    if (st != QF_OK)
        return st;
    if (o.ConvLen == 0)
        return QF_OK;
    size_t n = o.ConvLen;
    int result = QF_OK;
    if (o.TextInfo && qf_LimitOn(o.TextInfo)) {
        const int64_t size = o.TextInfo->Size;
        const int64_t room = size - static_cast<int64_t>(o.WrittenBytes);
        if (static_cast<int64_t>(n) > room) {
            int cut = 0;
            if (room > 0)
                cut = CutStr(o.ConvText.data(), static_cast<int>(n), static_cast<int>(room),
                             o.TextInfo);
            n = static_cast<size_t>(std::max(cut, 0));
            result = QF_ERR_LIMIT;
        }
    }
    if (n > 0) {
        if (o.StreamFlag) {
            if (!o.Stream)
                return QF_ERR_WRITE;
            o.Stream->write(reinterpret_cast<const char*>(o.ConvText.data()),
                            static_cast<std::streamsize>(n));
            if (o.Stream->fail())
                return QF_ERR_WRITE;
        } else if (!o.TxtFile ||
                   VYR_FileWrite(o.ConvText.data(), 1, n, o.TxtFile) != static_cast<int>(n)) {
            return QF_ERR_WRITE;
        }
    }
    o.WrittenBytes += n;
    return result;
}

int CheckSeparator(const Output& o)
{
    if (!(o.Option & QF_OPT_CSV_CHAR))
        return QF_OK;
    const uint16_t v = static_cast<uint16_t>(o.TextInfo ? o.TextInfo->Csv_c : 0);
    if (v >= 256)
        return QF_ERR_IO;
    if (v == 9 || v == 10 || v == 13 || (v >= 32 && v <= 127))
        return QF_OK;
    return QF_ERR_IO;
}

int PutMark(Output& o, int kind, const char* source, int sourceFlag)
{
    if (kind == 1) {
        o.OutText = "\r\n";
    } else if (kind == 2) {
        if (!(o.Option & QF_OPT_CSV_CHAR))
            return QF_OK;
        if (CheckSeparator(o) != QF_OK)
            return QF_ERR_IO;
        o.OutText.assign(1, static_cast<char>(static_cast<uint16_t>(o.TextInfo->Csv_c)));
    } else {
        return QF_OK;
    }
    return ConvertAndWrite(o, source, sourceFlag);
}

bool ShouldExchange(const double* a, const double* b)
{
    const double dy = b[1] - a[1];
    if (dy > kTolerance)
        return true;
    if (!(std::fabs(dy) <= kTolerance))
        return false;
    const double dx = a[0] - b[0];
    if (dx > kTolerance)
        return true;
    if (!(std::fabs(dx) <= kTolerance))
        return false;
    return b[2] - a[2] > kTolerance;
}

// Under the tolerance two values count as equal when they lie within
// 0.001; when every pair of distinct values that can meet in a comparison
// lies further apart, the tolerant comparison is the exact one, a strict
// weak order, and neighbour passes that stop after a pass without an
// exchange give exactly the stable sorted order.
bool ExactOrderHolds(const std::vector<const double*>& keys)
{
    std::vector<double> ys;
    ys.reserve(keys.size());
    for (const double* k : keys) {
        if (std::isnan(k[0]) || std::isnan(k[1]) || std::isnan(k[2]) || std::isinf(k[0]) ||
            std::isinf(k[1]) || std::isinf(k[2]))
            return false;
        ys.push_back(k[1]);
    }
    if (!separated(ys))
        return false;
    // x is compared only between items of one y, z only between items of
    // one x and y.
    std::vector<const double*> sorted(keys);
    std::sort(sorted.begin(), sorted.end(), lessExact);
    for (size_t i = 0; i < sorted.size();) {
        size_t j = i;
        std::vector<double> xs;
        while (j < sorted.size() && sorted[j][1] == sorted[i][1])
            xs.push_back(sorted[j++][0]);
        if (!separated(xs))
            return false;
        for (size_t a = i; a < j;) {
            size_t b = a;
            std::vector<double> zs;
            while (b < j && sorted[b][0] == sorted[a][0])
                zs.push_back(sorted[b++][2]);
            if (!separated(zs))
                return false;
            a = b;
        }
        i = j;
    }
    return true;
}

void SortStable(std::vector<size_t>& order, const std::vector<const double*>& keys)
{
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return lessExact(keys[a], keys[b]); });
}

void SortByPasses(std::vector<size_t>& order, const std::vector<const double*>& keys)
{
    const size_t n = order.size();
    for (size_t i = 1; i < n; ++i) {
        bool exchanged = false;
        for (size_t k = 0; k + i < n; ++k) {
            if (ShouldExchange(keys[order[k]], keys[order[k + 1]])) {
                std::swap(order[k], order[k + 1]);
                exchanged = true;
            }
        }
        if (!exchanged)
            break;
    }
}

bool isSJIS1(uint8_t b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

bool isSJIS2(uint8_t b)
{
    return b >= 0x40 && b <= 0xFC && b != 0x7F;
}

int GetUtf8ByteNumPerWord(uint8_t b)
{
    int n = 0;
    while (n < 8 && (b & (0x80 >> n)))
        ++n;
    return n;
}

int str2i(const char* s, int radix)
{
    if (radix != 2 && radix != 8 && radix != 16)
        radix = 10;
    uint32_t v = 0;
    for (; *s; ++s) {
        int d;
        const char ch = *s;
        if (ch >= '0' && ch <= '9')
            d = ch - '0';
        else if (radix == 16 && ch >= 'a' && ch <= 'f')
            d = ch - 'a' + 10;
        else if (radix == 16 && ch >= 'A' && ch <= 'F')
            d = ch - 'A' + 10;
        else
            break;
        if (d >= radix)
            break;
        v = v * static_cast<uint32_t>(radix) + static_cast<uint32_t>(d);
    }
    return static_cast<int>(v);
}

bool IsNeedStr(const char* s)
{
    for (; *s; ++s) {
        const char ch = *s;
        if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F')))
            return false;
    }
    return true;
}

void PutWord(uint16_t v, uint8_t* out)
{
    out[0] = static_cast<uint8_t>(v & 0xFF);
    out[1] = static_cast<uint8_t>(v >> 8);
}

uint16_t GetWord(const uint8_t* in)
{
    return static_cast<uint16_t>(in[0] | (in[1] << 8));
}

double GetDbl(const uint8_t* in)
{
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | in[i];
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

double ParseDouble(const char* s)
{
    while (*s == ' ' || *s == '\t')
        ++s;
    if (*s == '+')
        ++s;
    double v = 0;
    const char* end = s + std::strlen(s);
    auto r = std::from_chars(s, end, v);
    if (r.ec != std::errc())
        return 0;
    return v;
}

long long ParseLong(const char* s)
{
    while (*s == ' ' || *s == '\t')
        ++s;
    bool neg = false;
    if (*s == '+' || *s == '-')
        neg = *s++ == '-';
    long long v = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        if (v > 1000000000000LL)
            break; // far above every group code; saturate
        v = v * 10 + (*s - '0');
    }
    return neg ? -v : v;
}

} // namespace vyrdxf
