// The 8-bit strings of AC1015 and AC1018 drawings. A string is bytes in the
// document's code page (named by the caller's LangCode, never by the
// drawing; Windows-1252 unless that names an East Asian set); it is decoded
// into the UTF-16LE text that the rest of the reader works on, so that the
// text codes, the collection and the writing are those of the other builds.
// Double-byte characters stay whole because they are decoded before any
// code is looked for. What the text codes add (symbols, escapes) is taken
// back through the document's code page, so that a text holds only
// characters its drawing's set can hold.
#include "dwg_internal.h"

#include <algorithm>
#include <cstring>

namespace vyrdwg {

namespace {

constexpr const char* kUtf16 = "UTF-16";
// The Western page: Windows-1252, as AutoCAD writes Western strings. Its
// letters are those of ISO-8859-1; 0x80 to 0x9F are dashes, quotes and the
// euro sign rather than control codes.
constexpr const char* kWestern = "windows-1252";

bool multiByteSet(const char* name)
{
    return std::strcmp(name, kWestern) != 0 && std::strcmp(name, kUtf16) != 0;
}

// Shift_JIS lead and trail bytes.
bool isSJIS1(uint8_t b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
bool isSJIS2(uint8_t b)
{
    return b >= 0x40 && b <= 0xFC && b != 0x7F;
}

// WINDOWS31J strings: a lead byte whose next byte is no trail byte is
// removed together with that byte.
void dropBrokenPairs(std::vector<uint8_t>& s)
{
    std::vector<uint8_t> out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (isSJIS1(s[i]) && i + 1 < s.size()) {
            if (isSJIS2(s[i + 1])) {
                out.push_back(s[i]);
                out.push_back(s[i + 1]);
            }
            ++i;
            continue;
        }
        out.push_back(s[i]);
    }
    s.swap(out);
}

bool allAscii(const std::vector<uint8_t>& s, uint32_t len)
{
    for (uint32_t p = 0; p + 1 < len; p += 2) {
        if (s[p] >= 0x80 || s[p + 1] != 0)
            return false;
    }
    return true;
}

} // namespace

const char* DocCodePage(const DwgContext* ctx)
{
    const uint16_t lang = ctx->DocInfoP ? static_cast<uint16_t>(ctx->DocInfoP->LangCode) : 0;
    switch (lang) {
    case 2000:
        return "WINDOWS31J";
    case 3000:
        return "ChineseGBK";
    case 4000:
        return "ChineseBIG5";
    case 5000:
        return "KoreanKSC";
    default:
        return kWestern;
    }
}

int ConvertNamed(DwgContext* ctx, const char* src, const char* dst, const uint8_t* in, size_t n, std::vector<uint8_t>& out)
{
    out.clear();
    NamedConverter* c = nullptr;
    for (auto& k : ctx->Named) {
        if (k->Src == src && k->Dst == dst) {
            c = k.get();
            break;
        }
    }
    if (!c) {
        ctx->Named.emplace_back(new NamedConverter);
        c = ctx->Named.back().get();
        c->Src = src;
        c->Dst = dst;
        CCONV_DSTOPTION opt;
        std::memset(&opt, 0, sizeof opt);
        opt.One = 1;
        VYR_SetFilterSubstitutes(&opt);
        std::memset(&c->State, 0, sizeof c->State);
        if (cconvInitConvert(&c->State, &opt, dst) != 0)
            return QF_ERR_IO;
        // UTF-16 sources are little-endian; the flag means nothing to the others.
        CCONV_SRCOPTION so = {multiByteSet(src) ? 1 : 0, 0, 1};
        if (cconvChgCharset(&c->State, &so, src) != 0) {
            cconvTermConvert(&c->State);
            return QF_ERR_IO;
        }
        c->Ready = true;
    }
    if (!c->Ready)
        return QF_ERR_IO;
    if (n == 0)
        return QF_OK;
    out.assign(4 * n + 16, 0);
    CCONV_ENCODE& s = c->State;
    s.Src = in;
    s.SrcPos = 0;
    s.SrcLen = static_cast<int32_t>(n);
    s.Dst = out.data();
    s.Produced = 0;
    s.Room = static_cast<int32_t>(out.size());
    s.Carry[0] = s.Carry[1] = 0;
    s.StartOfOutput = 0;
    cconvConvert(&s);
    out.resize(s.Produced > 0 ? static_cast<size_t>(s.Produced) : 0);
    return QF_OK;
}

int ReadWord8(DwgContext* ctx)
{
    DwgBitReader& r = ctx->Bits;
    std::vector<uint8_t>& w = ctx->Work;
    w.clear();
    auto clearSlot = [&] {
        if (ctx->AttribMode == 1)
            (ctx->AttTagSlot ? ctx->AttTagBuf : ctx->AttValueBuf).clear();
    };
    const int64_t n = GetBSValue(r);
    // A count beyond the object is read only to the object's end.
    int64_t L = std::min<int64_t>(n, std::max<int64_t>(r.left(), 0));
    if (L <= 0) {
        clearSlot();
        return QF_OK;
    }
    std::vector<uint8_t> s(static_cast<size_t>(L), 0);
    int64_t i = 0;
    bool early = false;
    bool restarted = false;
    while (i < L) {
        s[static_cast<size_t>(i)] = r.rc();
        if (i == 1 && s[0] == 1 && !restarted) {
            // A leading 1 says the real length is the next byte.
            const int64_t g = s[1];
            if (g > r.ObjSize) {
                clearSlot();
                return QF_OK;
            }
            L = std::min<int64_t>(g, std::max<int64_t>(r.left(), 0));
            s.assign(static_cast<size_t>(std::max<int64_t>(L, 0)), 0);
            i = 0;
            restarted = true;
            continue;
        }
        ++i;
        if (i < L) {
            // Three zero bytes ahead end the string.
            const uint64_t at = r.Pos;
            const uint32_t ahead = r.bits(24);
            r.Pos = at;
            if (ahead == 0) {
                early = true;
                break;
            }
        }
    }
    if (early) {
        s.resize(static_cast<size_t>(i));
        for (size_t j = 1; j < s.size(); ++j) {
            if (s[j] == 0x40) {
                std::fill(s.begin() + static_cast<long>(j), s.end(), 0);
                break;
            }
        }
    }
    // The text before its first zero byte.
    s.resize(static_cast<size_t>(std::find(s.begin(), s.end(), 0) - s.begin()));
    const char* page = DocCodePage(ctx);
    if (std::strcmp(page, "WINDOWS31J") == 0)
        dropBrokenPairs(s);
    int st = ConvertNamed(ctx, page, kUtf16, s.data(), s.size(), w);
    if (st != QF_OK)
        return st;
    uint32_t len = static_cast<uint32_t>(w.size() & ~size_t(1));
    w.resize(len + 2, 0);
    if (len != 0) {
        if ((st = CleanText(ctx, w, &len)) != QF_OK)
            return st;
        if (!allAscii(w, len)) {
            // Only what the drawing's set can hold.
            std::vector<uint8_t> bytes;
            if ((st = ConvertNamed(ctx, kUtf16, page, w.data(), len, bytes)) != QF_OK ||
                (st = ConvertNamed(ctx, page, kUtf16, bytes.data(), bytes.size(), w)) != QF_OK)
                return st;
            len = static_cast<uint32_t>(w.size() & ~size_t(1));
        }
    }
    w.resize(len);
    if (ctx->AttribMode == 1)
        (ctx->AttTagSlot ? ctx->AttTagBuf : ctx->AttValueBuf) = w;
    return QF_OK;
}

int PrepareSeparator8(DwgContext* ctx)
{
    TEXTINFO_V5* ti = ctx->TextP;
    if (!ti || !(ti->Option & QF_OPT_CSV_CHAR) || ti->Csv_c > 256)
        return QF_OK;
    const uint8_t byte = static_cast<uint8_t>(ti->Csv_c & 0xFF);
    std::vector<uint8_t> unit;
    int st = ConvertNamed(ctx, DocCodePage(ctx), kUtf16, &byte, 1, unit);
    if (st != QF_OK)
        return st;
    if (unit.size() < 2)
        return QF_OK;
    if (ctx->ConvIn.size() < 2)
        ctx->ConvIn.resize(2);
    ctx->ConvIn[0] = unit[0];
    ctx->ConvIn[1] = unit[1];
    ctx->ConvInLen = 2;
    st = CodeConv(ctx, 0, 1, 1);
    if (st == QF_OK) {
        const uint32_t n = std::min<uint32_t>(ctx->ConvOutLen, sizeof ctx->SepBytes);
        std::memcpy(ctx->SepBytes, ctx->ConvOut.data(), n);
        ctx->SepLen = static_cast<int32_t>(n);
    }
    ctx->ConvInLen = 0;
    return st;
}

} // namespace vyrdwg
