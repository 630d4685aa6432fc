// Glyph widths and text advances: the width of one code in a font (CID
// width lists, Widths arrays, the descriptor's missing width, the standard
// metrics), the lead bytes of two-byte codes, and the advance of a text
// item with the offsets of its codes.
#include "PdfFont.h"
#include "PdfPage.h"
#include "pdfres.h"
#include "pf_internal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace DER_OVOZOZUZU {

namespace {

bool widthOfEntry(const SubWTD& e, int64_t v, int* width)
{
    if (e.last != 0) {
        if (e.first <= v && v <= e.last && !e.widths.empty()) {
            *width = e.widths.front();
            return true;
        }
    } else if (e.first <= v && v < int64_t(e.first) + int64_t(e.widths.size())) {
        *width = e.widths[size_t(v - e.first)];
        return true;
    }
    return false;
}

// The first entry of a W list holding v: range entries give their first
// width, list entries their width at v - first.
bool searchW(const DescendantFontTD* cid, int64_t v, int* width)
{
    const auto& index = cid->wIndex;
    if (!index.empty()) {
        auto it =
            std::upper_bound(index.begin(), index.end(), v,
                             [](int64_t x, const std::array<int64_t, 3>& r) { return x < r[0]; });
        if (it == index.begin())
            return false;
        --it;
        const auto& r = *it;
        if (v > r[1] || r[2] < 0 || r[2] >= int64_t(cid->w.size()))
            return false;
        return widthOfEntry(cid->w[size_t(r[2])], v, width);
    }
    for (const SubWTD& e : cid->w) {
        if (widthOfEntry(e, v, width))
            return true;
    }
    return false;
}

// The Widths entry of a code, when the array has one (its index checked
// against the size the array was allocated with).
bool widthEntry(const FontTD* font, int64_t code, int* width)
{
    if (!font->widths)
        return false;
    const int64_t i = code - font->firstChar;
    if (i < 0 || i >= font->widthsCount)
        return false;
    *width = font->widths[i] * (int32_t(1) << font->widthShift);
    return true;
}

const FontTD* fontAt(WorkInfoTD* work, int index)
{
    if (index < 0 || index >= static_cast<int>(work->fontList.size()))
        return nullptr;
    return work->fontList[size_t(index)];
}

bool startsWithNoCase(const char* s, const char* prefix)
{
    for (; *prefix; ++s, ++prefix) {
        if (!*s || std::tolower(static_cast<unsigned char>(*s)) !=
                       std::tolower(static_cast<unsigned char>(*prefix)))
            return false;
    }
    return true;
}

} // namespace

int pfGetFontW(FontTD* font, unsigned short code, int* width)
{
    if (!font)
        return 0;
    if (font->kind == 1) {
        if (!font->cid)
            return 0; // no width data: the caller's value stays
        const int64_t v = font->cmap ? pr_FindCid(font->cmap->index, code) : code;
        if (!font->cmap)
            *width = font->cid->dw;
        if (!searchW(font->cid, v, width))
            *width = font->cid->dw;
        return 0;
    }
    if (code >= font->firstChar && code <= font->lastChar) {
        if (widthEntry(font, code, width))
            return 0;
        if (font->kind == 3)
            *width = 0;
        else if (font->widths && font->descriptor)
            *width = font->descriptor->missingWidth;
        return 0;
    }
    if (font->cid) {
        *width = font->cid->dw;
        searchW(font->cid, code, width);
    } else if (font->descriptor) {
        *width = font->descriptor->missingWidth;
    } else if (font->kind == 3) {
        *width = 0;
    }
    return 0;
}

int IsMbLead(FontTD* font, int byte)
{
    if (!font)
        return 0;
    const char* enc = font->encoding.name.c_str();
    if (std::strcmp(enc, "Identity-H") == 0 || std::strcmp(enc, "Identity-V") == 0 ||
        std::strcmp(enc, "H") == 0 || std::strcmp(enc, "V") == 0)
        return 1;
    if (byte < 128)
        return 0;
    if (font->collection != 255 && (font->collection & 0x1))
        return (byte >= 160 && byte <= 223) ? 0 : 1;
    if (font->collection != 255 && (font->collection & 0x2))
        return 1;
    return 0;
}

int pfGetTrueValue(WorkInfoTD* work, const char* differences, unsigned short* code)
{
    if (!differences)
        return 0;
    const int end = static_cast<int>(std::strlen(differences));
    int pos = 0;
    int64_t current = 0;
    int depth = 0;
    BinaryBuffer t;
    walkStart(work);
    while (pos < end && walkStep(work)) {
        if (int rc = GetBufKeyHF(differences, &pos, end, t))
            return rc;
        if (t.length() == 0)
            break;
        if (IsNum(t)) {
            current = toInt(t);
        } else if (tokenIs(t, "[")) {
            ++depth;
        } else if (tokenIs(t, "]")) {
            if (depth <= 1)
                break;
            --depth;
        } else if (current == *code) {
            const int row = LookupGlyphName(t.c_str());
            if (row >= 0)
                *code = STR_TO_GL_TBL[row].code;
        } else {
            ++current;
        }
    }
    return 0;
}

int pfGetValue(const char* encodingName, unsigned short* code)
{
    if (!encodingName || *code >= 256)
        return 0;
    const unsigned char* table = nullptr;
    if (std::strcmp(encodingName, "StandardEncoding") == 0)
        table = STANDARD_ENCODING;
    else if (std::strcmp(encodingName, "PDFDocEncoding") == 0)
        table = PDFDOC_ENCODING;
    else if (std::strcmp(encodingName, "MacRomanEncoding") == 0)
        table = MACROMAN_ENCODING;
    if (!table)
        return 0;
    const unsigned char b = table[*code];
    unsigned short found = 256;
    for (int i = 0; i < 256; ++i) {
        if (WINANSI_ENCODING[i] == b) {
            found = static_cast<unsigned short>(i);
            break;
        }
    }
    *code = found;
    return 0;
}

int pfGetStrLenG(WorkInfoTD* work, TxtPropTD* prop, FontTD* font, TxtTD* item, float* length,
                 float* maxAdvance)
{
    *maxAdvance = 0;
    float total = 0;
    const unsigned char* bytes = item->codes.data;
    const int n = bytes ? std::max(item->codes.length, 0) : 0;
    const float size = prop->fontSize;
    walkStart(work);
    int i = 0;
    while (i < n && walkStep(work)) {
        if (font->kind == 1) {
            unsigned short code = bytes[i];
            bool two = false;
            if (IsMbLead(font, bytes[i]) && i + 1 < n) {
                code = GetWord(1, reinterpret_cast<const char*>(bytes + i));
                two = true;
            }
            i += two ? 2 : 1;
            int w = 0;
            if (int rc = pfGetFontW(font, code, &w))
                return rc;
            if (font->wMode != 0) {
                *maxAdvance = std::max(*maxAdvance, w * size / 1000);
                total += size - prop->charSpace;
            } else {
                total += w * size / 1000;
                if (!two && code == 32)
                    total += prop->wordSpace;
                total += prop->charSpace;
            }
            continue;
        }
        const unsigned char b = bytes[i++];
        unsigned short code = b;
        bool direct = false;
        if (font->encoding.reserved.length()) {
            if (font->kind == 2) {
                if (int rc = pfGetTrueValue(work, font->encoding.reserved.c_str(), &code))
                    return rc;
            } else {
                direct = true;
            }
        }
        int stdIndex = 0;
        if (!direct && font->kind == 2 &&
            std::strcmp(font->encoding.name.c_str(), "WinAnsiEncoding") != 0 &&
            CheckFont(work->fontList, font->baseFont.c_str(), &stdIndex))
            pfGetValue(font->encoding.name.c_str(), &code);
        int w = 0;
        if (int rc = pfGetFontW(font, code, &w))
            return rc;
        if (font->kind != 3)
            total += w * size / 1000;
        if (b == 32)
            total += prop->wordSpace;
        total += prop->charSpace;
    }
    *length = total;
    return 0;
}

int GetCodeWidth(WorkInfoTD* work, FontTD* font, int code, float& sum)
{
    if (code < font->firstChar || code > font->lastChar)
        return 0;
    int w = 0;
    if (!widthEntry(font, code, &w))
        return 0;
    // Widths that cannot be real (a zero for a letter, say) are taken from
    // the standard font of the same name.
    if (code < 256 && (w < 101 || w > 10000)) {
        for (int i = 0; i < kStdFontCount && i < static_cast<int>(work->fontList.size()); ++i) {
            const FontTD* s = work->fontList[size_t(i)];
            if (s && s->baseFont.length() && s->baseFont == font->baseFont) {
                int sw = 0;
                if (code < s->firstChar || !widthEntry(s, code, &sw))
                    return 0;
                w = sw;
                break;
            }
        }
    }
    sum += static_cast<float>(w);
    return 0;
}

void GetBaseFontIdx(WorkInfoTD* work, int fontIndex, int& result)
{
    static const char* const names[12][2] = {
        {"Courier", "CourierNew"},
        {"Courier-Bold", "CourierNew,Bold"},
        {"Courier-BoldOblique", "CourierNew,BoldItalic"},
        {"Courier-Oblique", "CourierNew,Italic"},
        {"Helvetica", "Arial"},
        {"Helvetica-Bold", "Arial,Bold"},
        {"Helvetica-BoldOblique", "Arial,BoldItalic"},
        {"Helvetica-Oblique", "Arial,Italic"},
        {"Times-Roman", "TimesNewRoman"},
        {"Times-Bold", "TimesNewRoman,Bold"},
        {"Times-Italic", "TimesNewRoman,Italic"},
        {"Times-BoldItalic", "TimesNewRoman,BoldItalic"},
    };
    result = 0;
    const FontTD* font = fontAt(work, fontIndex);
    if (!font)
        return;
    const char* base = font->baseFont.c_str();
    const size_t len = std::strlen(base);
    for (int r = 0; r < 12; ++r) {
        if (std::strncmp(names[r][1], base, len) == 0 ||
            std::strncmp(names[r][0], base, len) == 0) {
            result = r;
            return;
        }
    }
    int best = 0;
    for (int i = 0; i < kStdFontCount && i < static_cast<int>(work->fontList.size()); ++i) {
        const char* s = work->fontList[size_t(i)]->baseFont.c_str();
        if (!*s || !*base || *s != *base)
            continue;
        int score = 0;
        for (size_t k = 0; s[k] && base[k]; ++k)
            score += s[k] == base[k] ? 1 : 0;
        if (score > best) {
            best = score;
            result = i;
        }
    }
}

namespace {

// The running sums of a long item, in vectors reused from item to item;
// apart so that short items never reach the thread's storage.
[[gnu::noinline]] void longRuns(size_t n, float*& runS, float*& runW)
{
    thread_local std::vector<float> longS, longW;
    longS.resize(n);
    longW.resize(n);
    runS = longS.data();
    runW = longW.data();
}

} // namespace

int GetTheEncodeLength(WorkInfoTD* work, TxtTD* item)
{
    const unsigned char* bytes = item->codes.data;
    const int n = bytes ? std::max(item->codes.length, 0) : 0;
    if (n == 0)
        return 0;
    FontTD* font = const_cast<FontTD*>(fontAt(work, item->prop.fontIndex));
    if (!font)
        return 0;
    const TxtPropTD& p = item->prop;
    float W = 0, S = 0;
    int count = 0, spaces = 0;
    int stdIndex = -1;
    // The running sums by code: on the stack for the usual short item,
    // else in vectors reused from item to item.
    constexpr int kShort = 256;
    float shortS[kShort], shortW[kShort];
    float* runS = shortS;
    float* runW = shortW;
    if (n > kShort)
        longRuns(size_t(n), runS, runW);
    int result = 0;
    const bool simple = font->widths && font->kind != 1;
    // Whether the encoding's name starts with "uni": fixed for the item.
    const bool uni = !simple && font->cid && startsWithNoCase(font->encoding.name.c_str(), "uni");
    for (int i = 0; i < n; ++i) {
        const unsigned char b = bytes[i];
        if (simple) {
            if (b == 0x20) {
                S += p.wordSpace;
                ++spaces;
            }
            int w = 0;
            // A plausible width of the Widths array is taken as it is; the
            // rest goes the long way (which may ask the standard font).
            if (b >= font->firstChar && b <= font->lastChar && widthEntry(font, b, &w) &&
                w >= 101 && w <= 10000)
                W += static_cast<float>(w);
            else
                GetCodeWidth(work, font, b, W);
        } else if (font->cid) {
            bool two =
                uni || IsMbLead(font, b) || (font->cmap && pr_FindCid(font->cmap->index, b) == 0);
            unsigned short code = b;
            if (two && i + 1 < n) {
                code = static_cast<unsigned short>(b << 8 | bytes[i + 1]);
                ++i;
            } else if (b == 0x20) {
                S += p.wordSpace;
                ++spaces;
            }
            int w = 0;
            result = pfGetFontW(font, code, &w);
            if (result)
                break;
            W += static_cast<float>(w);
        } else {
            if (b == 0x20) {
                S += p.wordSpace;
                ++spaces;
            }
            if (stdIndex < 0) {
                // Every item of such a font asks again: the page keeps the
                // last answer.
                PageInfoTD& page = work->pageInfo;
                const size_t loaded = std::min(work->fontList.size(), size_t(kStdFontCount));
                if (page.standInFor == font && page.standInFonts == loaded &&
                    page.standInName == font->baseFont.c_str()) {
                    stdIndex = page.standIn;
                } else {
                    GetBaseFontIdx(work, item->prop.fontIndex, stdIndex);
                    page.standInFor = font;
                    page.standInName = font->baseFont.c_str();
                    page.standIn = stdIndex;
                    page.standInFonts = loaded;
                }
            }
            int index = font->method == 3 ? font->codeTable[b] : b;
            if (!font->toUnicode.empty()) {
                uint16_t alt = 0;
                const uint32_t v =
                    GetCode(font, font->toUnicode, static_cast<int>(font->toUnicode.size()),
                            static_cast<uint16_t>(index), 1, alt);
                index = static_cast<int>(v ? v : alt);
            }
            const FontTD* s = fontAt(work, stdIndex);
            int w = 0;
            if (s && widthEntry(s, index & 0xFF, &w))
                W += static_cast<float>(w);
        }
        S += p.charSpace;
        runS[count] = S;
        runW[count] = W;
        ++count;
    }
    CmTD m = p.matrix;
    m.e = m.f = 0;
    float wx = p.vertical ? 0 : W, wy = p.vertical ? W : 0;
    float sx = p.vertical ? 0 : S, sy = p.vertical ? S : 0;
    CmPointFrom(m, wx, wy);
    float LS = 0;
    // No spacing at all, the usual case, measures +0 along any finite
    // matrix: the sums below would give exactly that. (A sum of the parts
    // that is not finite holds a part that is not, or overflows: those go
    // the long way, which is right for any matrix.)
    if (S != 0 || !std::isfinite(m.a + m.b + m.c + m.d)) {
        CmPointFrom(m, sx, sy);
        LS = FastDistance2D(sx, sy);
        if (S < 0)
            LS = -LS;
    }
    const float LW = FastDistance2D(wx, wy) * p.fontSize / 1000;
    item->codeCount = count;
    item->spaceCount = spaces;
    item->prop.width += LS + LW;
    // The offsets live in the page's record pool until the page ends.
    item->codeOffsets = nullptr;
    if (count > 0) {
        item->codeOffsets = work->pageInfo.txtPool.takeOffsets(size_t(count));
        if (!item->codeOffsets)
            return PF_ERR_MEMORY;
        for (int j = 0; j < count; ++j) {
            float off = 0;
            if (std::fabs(S) > 0.01f)
                off += runS[j] / S * LS;
            if (std::fabs(W) > 0.01f)
                off += runW[j] / W * LW;
            item->codeOffsets[j] = off;
        }
    }
    return result;
}

namespace {

// The code whose ToUnicode map entry gives the blank (-1: none). Only a
// code the map gives U+0020 alone counts.
int32_t blankCodeOf(const FontTD* font)
{
    for (const CID_UNICODE& e : font->toUnicode) {
        if (e.isArray || e.dsts.size() > 1 || e.dst > 0x20 || e.count < 1)
            continue;
        const int64_t offset = int64_t(0x20) - e.dst;
        if (offset < e.count && int64_t(e.code) + offset <= 0xFFFF)
            return int32_t(int64_t(e.code) + offset);
    }
    return -1;
}

} // namespace

float FontBlankAdvance(WorkInfoTD* work, int fontIndex)
{
    FontTD* font = const_cast<FontTD*>(fontAt(work, fontIndex));
    // A Type 3 font's glyph space need not be an em of its size.
    if (!font || font->kind == 3)
        return 0;
    int w = 0;
    if (font->kind == 1 || font->cid) {
        const int32_t code = blankCodeOf(font);
        if (code < 0)
            return 0;
        pfGetFontW(font, static_cast<unsigned short>(code), &w);
    } else {
        // Code 32 draws the blank only where the font reads it as one: the
        // TeX text fonts put a visible space or a stroke accent there. A
        // subset a word processor numbers afresh maps its blank elsewhere.
        uint32_t u = 0;
        int32_t code = -1;
        if (!font->toUnicode.empty()) {
            uint16_t alt = 0;
            u = GetCode(font, font->toUnicode, static_cast<int>(font->toUnicode.size()), 0x20, 1,
                        alt);
            code = u == 0x20 ? 0x20 : blankCodeOf(font);
        }
        if (code < 0 && u == 0) {
            uint16_t text[kMaxNameUnits];
            if (EncodedCodeText(work, font, 0x20, text) == 1 && text[0] == 0x20)
                code = 0x20;
        }
        if (code < 0 || code > 0xFF)
            return 0;
        if (font->widths) {
            float sum = 0;
            if (widthEntry(font, code, &w) && w >= 101 && w <= 10000)
                sum = float(w);
            else
                GetCodeWidth(work, font, code, sum);
            w = int(sum);
        } else {
            int stdIndex = -1;
            GetBaseFontIdx(work, fontIndex, stdIndex);
            const FontTD* s = fontAt(work, stdIndex);
            if (!s || !widthEntry(s, code, &w))
                return 0;
        }
    }
    // No blank is wider than an em (a blank of monospaced text is 0.6).
    return w > 0 && w <= 1000 ? float(w) / 1000 : 0;
}

} // namespace DER_OVOZOZUZU
