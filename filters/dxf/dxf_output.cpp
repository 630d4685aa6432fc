// The output step shared by the DXF and IGES filters.
#include "dxf_output.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace vyrdxf {

namespace {

// Converts pieces of text into the caller's character set, writes them under a size limit, and
// sorts drawing items by position within a tolerance. Output holds the shared state: a piece goes
// into OutText, Convert leaves its result in ConvText and ConvLen, and ConvertAndWrite cuts that
// to the room left and adds to WrittenBytes. Opened converters stay with the Output until it is
// destroyed. For sorting, ClusterKeys decides whether the coordinates group cleanly; if not,
// neighbour passes take over. The remaining functions read numbers and classify character bytes.
constexpr double kTolerance = 0.001;

int openConverter(Output& o, const char* source, int sourceFlag, const char* target,
                  CachedConverter** out)
{
    for (auto& c : o.Converters) {
        if (c->sourceFlag == sourceFlag && c->source == source && c->target == target) {
            *out = c.get();
            // A converter that failed to open stays listed with ready false, so later pieces with
            // the same sets fail at once without another attempt.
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
    // The options are fixed at opening and are not part of the lookup above, so TextInfo and
    // Option must be set before the first piece.
    opt.BigEndian = o.TextInfo ? o.TextInfo->bBigEndian : 0;
    opt.One = 1;
    VYR_SetFilterSubstitutes(&opt);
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
        // The destructor skips converters that are not ready, so one that was initialised but
        // refused the source set is ended here.
        cconvTermConvert(&raw->state);
        return QF_ERR_IO;
    }
    raw->ready = true;
    return QF_OK;
}

// Groups the values of the given members into runs that lie within the
// tolerance: a new run starts where the gap to the previous value exceeds
// it. False when a run spans more than the tolerance, since its ends would
// then compare unequal while each neighbour pair compares equal.
bool clusters(std::vector<size_t>& members, const std::vector<const double*>& keys, int axis,
              std::vector<uint32_t>& cluster)
{
    std::sort(members.begin(), members.end(),
              [&](size_t a, size_t b) { return keys[a][axis] < keys[b][axis]; });
    uint32_t id = 0;
    double first = 0, prev = 0;
    for (size_t k = 0; k < members.size(); ++k) {
        const double v = keys[members[k]][axis];
        if (k == 0 || v - prev > kTolerance) {
            if (k != 0)
                ++id;
            // For 0, 0.0008 and 0.0016 each gap is within the tolerance, but the last value lies
            // 0.0016 from first, so grouping fails. For 0, 0.0008 and 0.005 the ids are 0, 0 and
            // 1.
            first = v;
        } else if (v - first > kTolerance) {
            return false;
        }
        cluster[members[k]] = id;
        prev = v;
    }
    return true;
}

} // namespace

// When the values of every axis fall into runs that lie within 0.001 and
// more than 0.001 apart from each other (y over all items, x within a y
// run, z within an x run), "within the tolerance" is an equivalence, the
// exchange rule is a strict weak order on the runs, and neighbour passes
// that stop after a pass without an exchange end in the one stable sorted
// order; a stable sort by the runs gives it directly.
bool ClusterKeys(const std::vector<const double*>& keys, std::vector<uint32_t> (&cl)[3])
{
    const size_t n = keys.size();
    // A NaN would break the ordering std::sort needs, and two equal infinities differ by NaN, so
    // such keys are left to the neighbour passes.
    for (const double* k : keys)
        for (int a = 0; a < 3; ++a)
            if (!std::isfinite(k[a]))
                return false;
    for (auto& c : cl)
        c.assign(n, 0);
    std::vector<size_t> all(n);
    for (size_t i = 0; i < n; ++i)
        all[i] = i;
    if (!clusters(all, keys, 1, cl[1]))
        return false;
    // all is sorted by y now: each y run is a contiguous stretch.
    for (size_t i = 0; i < n;) {
        size_t j = i;
        while (j < n && cl[1][all[j]] == cl[1][all[i]])
            ++j;
        // The x ids start again at 0 in each y run, and the z ids in each x run, so they can be
        // compared only between items whose earlier ids agree.
        std::vector<size_t> run(all.begin() + i, all.begin() + j);
        if (!clusters(run, keys, 0, cl[0]))
            return false;
        for (size_t a = 0; a < run.size();) {
            size_t b = a;
            while (b < run.size() && cl[0][run[b]] == cl[0][run[a]])
                ++b;
            std::vector<size_t> xs(run.begin() + a, run.begin() + b);
            if (!clusters(xs, keys, 2, cl[2]))
                return false;
            a = b;
        }
        i = j;
    }
    return true;
}

namespace {} // namespace

Output::~Output()
{
    for (auto& c : Converters)
        if (c->ready)
            cconvTermConvert(&c->state);
}

// The converter is opened before the text is looked at, so an unusable character set is reported
// even for an empty piece. Success with ConvLen 0 means nothing to write.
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
        // Set only once bytes came out, so a piece that converts to nothing does not use up the
        // chance for a byte-order mark.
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
        // Signed, so an output already past Size gives a negative room instead of a huge one. With
        // Size 100, 95 bytes written and 10 to write, the room is 5 and CutStr picks the length. A
        // piece that fits exactly returns QF_OK; the next non-empty one returns QF_ERR_LIMIT.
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
    // Without TextInfo the value is 0, which is refused below; PutMark relies on this when it
    // reads TextInfo after the check.
    const uint16_t v = static_cast<uint16_t>(o.TextInfo ? o.TextInfo->Csv_c : 0);
    if (v >= 256)
        return QF_ERR_IO;
    if (v == 9 || v == 10 || v == 13 || (v >= 32 && v <= 127))
        return QF_OK;
    return QF_ERR_IO;
}

// The mark replaces OutText and goes through ConvertAndWrite like ordinary text, so it is
// converted as well and counts towards the size limit.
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

// Here a stands before b. The negated comparisons make a NaN difference mean no exchange. For a at
// (5, 10, 0) and b at (3, 10.0005, 0), y counts as equal and b has the lower x, so b moves ahead.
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

bool ExactOrderHolds(const std::vector<const double*>& keys)
{
    std::vector<uint32_t> cl[3];
    return ClusterKeys(keys, cl);
}

void SortStable(std::vector<size_t>& order, const std::vector<const double*>& keys)
{
    std::vector<uint32_t> cl[3];
    if (!ClusterKeys(keys, cl)) {
        SortByPasses(order, keys);
        return;
    }
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        // Ids rise with the coordinate, so the greater id goes first for y and z, but the lower
        // one for x. Items with three equal ids keep their order through the stable sort.
        if (cl[1][a] != cl[1][b])
            return cl[1][a] > cl[1][b];
        if (cl[0][a] != cl[0][b])
            return cl[0][a] < cl[0][b];
        return cl[2][a] > cl[2][b];
    });
}

void SortByPasses(std::vector<size_t>& order, const std::vector<const double*>& keys)
{
    // The keys side by side, so that the passes stay in the cache.
    struct Item {
        double k[3];
        size_t index;
    };
    const size_t n = order.size();
    std::vector<Item> items(n);
    for (size_t i = 0; i < n; ++i) {
        items[i].k[0] = keys[order[i]][0];
        items[i].k[1] = keys[order[i]][1];
        items[i].k[2] = keys[order[i]][2];
        items[i].index = order[i];
    }
    // Closeness within a tolerance is not transitive, so these keys cannot be given to a library
    // sort. The passes are bounded whatever the keys hold: four items take at most three passes,
    // over 3, 2 and 1 pairs.
    for (size_t i = 1; i < n; ++i) {
        bool exchanged = false;
        for (size_t k = 0; k + i < n; ++k) {
            if (ShouldExchange(items[k].k, items[k + 1].k)) {
                std::swap(items[k], items[k + 1]);
                exchanged = true;
            }
        }
        if (!exchanged)
            break;
    }
    for (size_t i = 0; i < n; ++i)
        order[i] = items[i].index;
}

int CloseLogged(FILE** f, uint32_t option, FILE* log, const char* okLine, const char* failLine)
{
    if (!*f)
        return QF_OK;
    // The pointer is cleared even when closing fails, so a second call neither closes nor logs
    // again.
    const bool ok = VYR_FileClose(*f) == 0;
    *f = nullptr;
    vyr_logfprintf(option, log, "%s", ok ? okLine : failLine);
    return ok ? QF_OK : QF_ERR_IO;
}

int FinishText(int status, uint64_t written, bool made, const char* dst)
{
    // This comes before the removal test, so an empty output with a good status is removed too.
    // QF_ERR_LIMIT with nothing written keeps its code, but the file still goes.
    if (status == QF_OK && written == 0)
        status = QF_ERR_NO_TEXT;
    if (made && status != QF_OK && !(status == QF_ERR_LIMIT && written > 0))
        VYR_ASC_remove(dst);
    return status;
}

bool IsMultiByteUtf8(const std::string& s)
{
    bool multi = false;
    for (size_t i = 0; i < s.size();) {
        const uint8_t b = static_cast<uint8_t>(s[i]);
        size_t n;
        uint32_t cp;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            n = 2;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            n = 3;
            cp = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            n = 4;
            cp = b & 0x07;
        } else {
            return false;
        }
        if (i + n > s.size())
            return false;
        for (size_t k = 1; k < n; ++k) {
            const uint8_t t = static_cast<uint8_t>(s[i + k]);
            if ((t & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (t & 0x3F);
        }
        // Refuses overlong forms, surrogates and values beyond Unicode: E0 80 80 decodes to 0,
        // below 0x800, and ED A0 80 to 0xD800. C3 A9 passes as 0xE9.
        if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        multi = true;
        i += n;
    }
    return multi;
}

bool IsMulChar1(uint16_t langCode, uint8_t b)
{
    switch (langCode) {
    case 2000:
        return isSJIS1(b);
    case 3000:
    case 4000:
    case 5000:
        return b >= 0x80;
    default:
        return false;
    }
}

bool IsMulChar2(uint16_t langCode, uint8_t b)
{
    switch (langCode) {
    case 2000:
        return isSJIS2(b);
    case 3000:
    case 4000:
    case 5000:
        return true;
    default:
        return false;
    }
}

bool isSJIS1(uint8_t b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

bool isSJIS2(uint8_t b)
{
    // Trail bytes overlap ASCII letters and the backslash (0x5C), so this test means something
    // only for a byte behind a lead byte.
    return b >= 0x40 && b <= 0xFC && b != 0x7F;
}

int GetUtf8ByteNumPerWord(uint8_t b)
{
    // Counts the leading one bits: 0xE3 gives 3, but an ASCII byte gives 0 and a continuation byte
    // 1, so the result is not always a usable step.
    int n = 0;
    while (n < 8 && (b & (0x80 >> n)))
        ++n;
    return n;
}

int str2i(const char* s, int radix)
{
    if (radix != 2 && radix != 8 && radix != 16)
        radix = 10;
    // Unsigned, so a long number wraps: FFFFFFFF in radix 16 returns -1. Reading stops at the
    // first character that is no digit of the radix, so "19" in radix 8 gives 1.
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
    // from_chars accepts no leading plus sign. Text behind the number is ignored and a value out
    // of range gives 0, but "inf" and "nan" are read as such.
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
        // Tested before the multiplication, so v never exceeds 10000000000009 and cannot overflow;
        // the digits that remain are dropped.
        if (v > 1000000000000LL)
            break; // far above every group code; saturate
        v = v * 10 + (*s - '0');
    }
    return neg ? -v : v;
}

} // namespace vyrdxf
