// Character-set work: the one conversion call of the reader, the
// multibyte escapes inside strings, and the converters a call keeps open.
//
// A converter is opened once per call for each source kind and destination
// and reused for every text; what a text needs of its own (the byte-order
// mark of the first output) is set on each conversion.
#include "dwg_internal.h"

#include <algorithm>
#include <cstring>

namespace vyrdwg {

namespace {

struct SourceKind {
    const char* name;
    int32_t multiByte;
};

SourceKind sourceOf(int kind)
{
    switch (kind) {
    case 0:
        return {"UTF-16", 0};
    case 1:
        return {"Shift_JIS", 1};
    case 2:
        return {"ChineseBIG5", 1};
    case 3:
        return {"KoreanKSC", 1};
    case 5:
        return {"ChineseGBK", 1};
    case 6: // the 8-bit builds' first escape set
        return {"WINDOWS31J", 1};
    case 7: // the 8-bit builds' single-byte set
        return {"ISO-8859-1", 0};
    default:
        return {"WINDOWS31J", 1};
    }
}

int hexValue(uint16_t u)
{
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// The converter of one source kind towards one destination: opened on
// first use. 3000 when it cannot be started; Failed when the source set is
// refused (the conversions then give nothing).
int converterFor(DwgContext* ctx, int kind, int outputFlag, CachedConverter** out)
{
    const int slot = (kind < 0 || kind > 7) ? 4 : kind;
    std::unique_ptr<CachedConverter>& c = ctx->Conv[outputFlag ? 1 : 0][slot];
    if (!c)
        c.reset(new CachedConverter);
    *out = c.get();
    if (c->Ready || c->Failed)
        return QF_OK;
    const char* dest = outputFlag ? ctx->OutSetName : "UTF-16";
    CCONV_DSTOPTION opt;
    std::memset(&opt, 0, sizeof opt);
    opt.BigEndian = outputFlag && ctx->TextP ? ctx->TextP->bBigEndian : 0;
    opt.WriteBom = 0;
    opt.One = 1;
    VYR_SetFilterSubstitutes(&opt);
    opt.LineConv = 1;
    opt.LineEnd = GetSeparator(ctx->Option);
    std::memset(&c->State, 0, sizeof c->State);
    if (cconvInitConvert(&c->State, &opt, dest) != 0)
        return QF_ERR_IO;
    const SourceKind src = sourceOf(kind);
    CCONV_SRCOPTION so = {src.multiByte, 0, 1};
    if (cconvChgCharset(&c->State, &so, src.name) != 0) {
        cconvTermConvert(&c->State);
        c->Failed = true;
        return QF_OK;
    }
    c->Ready = true;
    return QF_OK;
}

} // namespace

int OutputMark(DwgContext* ctx, std::vector<uint8_t>& mark)
{
    mark.clear();
    CachedConverter* c = nullptr;
    const int st = converterFor(ctx, 0, 1, &c);
    if (st != QF_OK || !c->Ready)
        return st;
    // The mark is what one character gives more as the first output.
    const uint8_t src[2] = {'A', 0};
    uint8_t out[2][64];
    int32_t produced[2] = {0, 0};
    for (int first = 0; first < 2; ++first) {
        CCONV_ENCODE& s = c->State;
        s.Src = src;
        s.SrcPos = 0;
        s.SrcLen = 2;
        s.Dst = out[first];
        s.Produced = 0;
        s.Room = sizeof out[first];
        s.Carry[0] = s.Carry[1] = 0;
        s.StartOfOutput = first;
        if (cconvConvert(&s) == 0)
            produced[first] = s.Produced;
    }
    if (produced[1] > produced[0])
        mark.assign(out[1], out[1] + (produced[1] - produced[0]));
    return QF_OK;
}

void ReleaseConverters(DwgContext* ctx)
{
    for (auto& c : ctx->Named) {
        if (c && c->Ready)
            cconvTermConvert(&c->State);
    }
    ctx->Named.clear();
    for (auto& row : ctx->Conv) {
        for (auto& c : row) {
            if (c && c->Ready)
                cconvTermConvert(&c->State);
            c.reset();
        }
    }
}

int CodeConv(DwgContext* ctx, int kind, int outputFlag, int noMarkFlag)
{
    ctx->ConvOutLen = 0;
    bool setHere = false;
    bool first = false;
    if (noMarkFlag == 0 && (outputFlag == 1 || kind == 0) && !(ctx->Flags & kFlagOutputStarted)) {
        ctx->Flags |= kFlagOutputStarted;
        setHere = true;
        first = ctx->PropertyMode != 1 && ctx->BomAllowed;
    }
    if (!outputFlag)
        first = false;
    CachedConverter* c = nullptr;
    int st = converterFor(ctx, kind, outputFlag, &c);
    if (st != QF_OK)
        return st;
    uint32_t produced = 0;
    if (c->Ready && ctx->ConvInLen > 0) {
        // Room for the longest result: four bytes a source byte, the
        // line ends and a byte-order mark.
        const size_t room = 8u * ctx->ConvInLen + 16u;
        if (ctx->ConvOut.size() < room)
            ctx->ConvOut.resize(room);
        std::fill(ctx->ConvOut.begin(), ctx->ConvOut.end(), 0);
        CCONV_ENCODE& s = c->State;
        s.Src = ctx->ConvIn.data();
        s.SrcPos = 0;
        s.SrcLen = static_cast<int32_t>(ctx->ConvInLen);
        s.Dst = ctx->ConvOut.data();
        s.Produced = 0;
        s.Room = static_cast<int32_t>(ctx->ConvOut.size());
        s.Carry[0] = s.Carry[1] = 0;
        s.StartOfOutput = first ? 1 : 0;
        if (cconvConvert(&s) == 0 && s.Produced > 0)
            produced = static_cast<uint32_t>(s.Produced);
    }
    if (kind == 1 && outputFlag == 0 && ctx->ConvInLen == 2 && ctx->ConvIn[0] == 0x85 &&
        produced == 2) {
        ctx->ConvOut[0] = static_cast<uint8_t>(ctx->ConvOut[0] + 2);
    } else if (setHere && produced == 0) {
        ctx->Flags &= ~kFlagOutputStarted;
    }
    ctx->ConvOutLen = produced;
    return QF_OK;
}

int ChangePageCode(DwgContext* ctx, std::vector<uint8_t>& s, uint32_t* len)
{
    const uint32_t n = *len & ~1u;
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(n) + 4);
    auto unit = [&](uint32_t p) { return GetWord(s.data() + p); };
    uint32_t p = 0;
    while (p + 6 < n) {
        const uint16_t d = unit(p + 4);
        if (unit(p) == 'M' && unit(p + 2) == '+' && d >= '1' && d <= '5' && p + 14 <= n) {
            int v[4];
            bool ok = true;
            for (int i = 0; i < 4; ++i)
                ok = ok && (v[i] = hexValue(unit(p + 6 + 2 * i))) >= 0;
            if (ok) {
                const uint8_t b1 = static_cast<uint8_t>(16 * v[0] + v[1]);
                const uint8_t b2 = static_cast<uint8_t>(16 * v[2] + v[3]);
                if (ctx->ConvIn.size() < 4)
                    ctx->ConvIn.resize(4);
                ctx->ConvInLen = 0;
                if (b1 != 0) {
                    ctx->ConvIn[0] = b1;
                    ctx->ConvIn[1] = b2;
                    ctx->ConvInLen = 2;
                } else if (b2 != 0) {
                    ctx->ConvIn[0] = b2;
                    ctx->ConvInLen = 1;
                }
                int kind = d - '0';
                // The 8-bit builds read digit 1 as WINDOWS31J and 4 as ISO-8859-1.
                if (ctx->eightBit() && kind == 1)
                    kind = 6;
                else if (ctx->eightBit() && kind == 4)
                    kind = 7;
                int st = QF_OK;
                if (ctx->ConvInLen)
                    st = CodeConv(ctx, kind, 0, 0);
                else
                    ctx->ConvOutLen = 0;
                if (st != QF_OK)
                    return st;
                out.insert(out.end(), ctx->ConvOut.begin(),
                           ctx->ConvOut.begin() + (ctx->ConvOutLen & ~1u));
                p += 14;
                continue;
            }
        }
        out.push_back(s[p]);
        out.push_back(s[p + 1]);
        p += 2;
    }
    out.insert(out.end(), s.begin() + p, s.begin() + n);
    *len = static_cast<uint32_t>(out.size());
    out.push_back(0);
    out.push_back(0);
    s.swap(out);
    return QF_OK;
}

} // namespace vyrdwg
