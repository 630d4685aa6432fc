// Code conversion of text items: the raw codes of a shown string become
// text in the caller's character set, in place. The source set comes from
// what the item's font says of itself (ToUnicode map, glyph tables, CMap,
// CID collection or the language's default); the outside converter of the
// runtime layer writes the caller's set.
//
// The converter is started once per document, on the first item that needs
// it, and only its source set changes per item: text-heavy documents have
// tens of thousands of items, and starting a converter per item would cost
// more than the conversions. The codes as read wait in one scratch block of
// the document, reused from item to item.
#include "PdfFont.h"
#include "PdfText.h"
#include "pf_internal.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace DER_OVOZOZUZU {

namespace {

constexpr size_t kCarriedOffset = 120;

void loadCarried(CCONV_ENCODE& req, const int32_t carried[2])
{
    std::memcpy(req.Raw + kCarriedOffset, carried, sizeof(int32_t) * 2);
}

void saveCarried(const CCONV_ENCODE& req, int32_t carried[2])
{
    std::memcpy(carried, req.Raw + kCarriedOffset, sizeof(int32_t) * 2);
}

void copyText(char* dst, size_t room, const char* src)
{
    const size_t n = strnlen(src, room - 1);
    std::memcpy(dst, src, n);
    dst[n] = 0;
}

void prepareContext(WorkInfoTD* work)
{
    TextConvTD& tc = work->textConv;
    const PDF_TEXTINFO& ti = work->textInfo;
    copyText(tc.textInfo.GroupName, sizeof tc.textInfo.GroupName, ti.GroupName);
    copyText(tc.textInfo.DefLangName, sizeof tc.textInfo.DefLangName, ti.DefLangName);
    tc.textInfo.bBigEndian = ti.bBigEndian;
    tc.textInfo.Option = ti.Option;
    tc.textInfo.Option1 = ti.Option1;
    tc.textInfo.Size = ti.Size;
    tc.textInfo.Csv_c = ti.Csv_c;
    tc.dstOption = CCONV_DSTOPTION{};
    tc.dstOption.BigEndian = ti.bBigEndian;
    tc.dstOption.WriteBom = 0;
    tc.dstOption.One = 1;
    tc.dstOption.LineConv = 0;
    tc.dstOption.LineEnd = 1;
    tc.srcOption.BigEndian = 1;
    tc.srcOption.One = 1;
    VYR_SetFilterSubstitutes(&tc.dstOption);
    copyText(tc.dstOption.LangName, sizeof tc.dstOption.LangName, tc.textInfo.DefLangName);
}

// Whether VYR_CopyStripControlCode could change the text in place: only a
// unit whose low byte is below 0x20 may be stripped. Most items are a glyph
// or two without one, and then the call would copy them onto themselves.
bool hasControlUnit(const unsigned char* text, int n, int width, int bigEndian)
{
    if (width != 2 && width != 4)
        width = 1;
    const int low = bigEndian ? width - 1 : 0;
    for (int i = 0; i + width <= n; i += width) {
        if (text[i + low] < 0x20)
            return true;
    }
    return false;
}

// strcmp(name.c_str(), literal) == 0 without the call: the buffer keeps a
// terminator behind its bytes, so a name as long as the literal can be
// compared with the literal's terminator; a shorter one never matches.
template <size_t N> bool isName(const BinaryBuffer& name, const char (&literal)[N])
{
    return name.length() >= N - 1 && std::memcmp(name.c_str(), literal, N) == 0;
}

// The set of the UTF-16 text most items are turned into (compared with the
// last set without a library call: shorter than the 64-byte record).
constexpr const char kUcs2[] = "ISO-10646-UCS-2";

// Puts the codes as read back into the item.
int restoreCodes(TxtTD* item, const CMemBlockTD& scratch)
{
    if (int rc = MemInit(&item->codes, int64_t(scratch.length) + 1))
        return rc;
    if (int rc = MemWriteData(&item->codes, scratch.data, scratch.length))
        return rc;
    item->codes.data[item->codes.length] = 0;
    return PF_OK;
}

void emptyCodes(TxtTD* item)
{
    item->codes.length = 0;
    item->codes.position = 0;
    if (item->codes.data)
        item->codes.data[0] = 0;
}

// What both roads do to the converted text: the control codes stripped,
// the terminator, and in UTF-16 no replacement character (either looked
// for only when the text may hold one). Gives the length kept.
int finishText(const TextConvTD& tc, unsigned char* out, int n, int room, bool mayHoldControl,
               bool mayHoldReplacement)
{
    if (mayHoldControl && !tc.groupShifts &&
        hasControlUnit(out, n, tc.groupWidth, tc.dstOption.BigEndian))
        n = VYR_CopyStripControlCode(out, out, n, tc.groupWidth, tc.dstOption.BigEndian);
    n = std::clamp<int>(n, 0, room);
    out[n] = 0;
    if (tc.groupUtf16 && mayHoldReplacement) {
        // No replacement character leaves the engine in UTF-16 text.
        const bool be = tc.dstOption.BigEndian != 0;
        for (int i = 0; i + 1 < n; i += 2) {
            const unsigned char hi = be ? out[i] : out[i + 1];
            const unsigned char lo = be ? out[i + 1] : out[i];
            if (hi == 0xFF && lo == 0xFD) {
                out[be ? i : i + 1] = 0x00;
                out[be ? i + 1 : i] = 0x20;
            }
        }
    }
    return n;
}

// Whether the output group writes SO or SI of its own: a Korean syllable,
// a Japanese ideograph and a Latin letter are converted by a converter of
// their own, and its output is looked at.
bool writesShiftBytes(const CCONV_DSTOPTION& given, const char* group)
{
    CCONV_ENCODE req;
    std::memset(&req, 0, sizeof req);
    CCONV_DSTOPTION dst = given;
    dst.WriteBom = 0;
    if (cconvInitConvert(&req, &dst, group) != 0)
        return false;
    CCONV_SRCOPTION src = {};
    src.BigEndian = 1;
    src.One = 1;
    bool shifts = false;
    if (cconvChgCharset(&req, &src, kUcs2) == 0) {
        unsigned char probe[] = {0xAC, 0x00, 0x65, 0xE5, 0x00, 0x41};
        unsigned char out[64] = {};
        req.Src = probe;
        req.SrcPos = 0;
        req.SrcLen = sizeof probe;
        req.Dst = out;
        req.Produced = 0;
        req.Room = sizeof out;
        req.Carry[0] = 0;
        cconvConvert(&req);
        const int n = std::clamp<int32_t>(req.Produced, 0, int32_t(sizeof out));
        for (int i = 0; i < n; ++i)
            shifts = shifts || out[i] == 0x0E || out[i] == 0x0F;
    }
    cconvTermConvert(&req);
    return shifts;
}

// The name the string converters give UTF-16 text.
constexpr const char kUnicodeStrings[] = "UNIJIS-UCS2-H";

// The width of the source set's units when those below 0x20 are control
// characters: UTF-16 (the Unicode road and the document's UTF-16 strings)
// and the byte sets (whose units of a character past the first are never
// below 0x40); 0 for the other sets of two bytes a code, whose units are
// CIDs or the codes of another set.
int32_t controlWidthOf(const char* src)
{
    if (std::strcmp(src, kUcs2) == 0 || std::strcmp(src, kUnicodeStrings) == 0)
        return 2;
    return VYR_GetGroupCharWidth(src) == 1 ? 1 : 0;
}

// Notes on the item whether its characters (n UTF-16 units, read by
// unit(i)) are all white space: control characters are stripped or white
// space, a byte-order mark shows nothing, and in UTF-16 output neither
// does U+FFFD (written as a blank).
template <class Unit> void readCharacters(const TextConvTD& tc, TxtTD* item, int n, Unit unit)
{
    bool blank = true;
    for (int i = 0; i < n && blank; ++i) {
        const UChar u = unit(i);
        // Below 0x80 only the controls and the blank are white space.
        blank = u <= 0x20 || (u >= 0x80 && (u == 0xFEFF || (tc.groupUtf16 && u == 0xFFFD) ||
                                            (!U16_IS_SURROGATE(u) && u_isUWhiteSpace(u))));
    }
    item->flags = (item->flags & ~TXT_BLANKS_ONLY) | TXT_CHARS_READ | (blank ? TXT_BLANKS_ONLY : 0);
}

void readUtf16Characters(const TextConvTD& tc, TxtTD* item, const unsigned char* text, int len)
{
    readCharacters(tc, item, len / 2,
                   [&](int i) { return UChar(text[2 * i] << 8 | text[2 * i + 1]); });
}

// The outputs of the direct road.
enum DirectOut : int32_t { kNoDirect = 0, kDirectUtf8 = 1, kDirectUtf16BE = 2, kDirectUtf16LE = 3 };

// Which output the direct road can write for the caller's set: exactly
// the sets whose converter step reads UTF-16 and writes without ICU, and
// none when the converter is told to take ICU for every set (tests hold
// the two roads to each other that way).
int32_t directOutFor(const TextConvTD& tc, const char* group)
{
    const char* icuOnly = std::getenv("QUILLFRAME_CCONV_ICU_ONLY");
    if (icuOnly && *icuOnly && std::strcmp(icuOnly, "0") != 0)
        return kNoDirect;
    if (std::strcmp(group, "UTF-8") == 0 && tc.groupWidth == 1)
        return kDirectUtf8;
    if (tc.groupUtf16 && tc.groupWidth == 2)
        return tc.dstOption.BigEndian ? kDirectUtf16BE : kDirectUtf16LE;
    return kNoDirect;
}

// UTF-16BE text into the output, as the converter's step reads and writes
// it with no line-end conversion and no mark pending: a surrogate pair is
// one character, any other surrogate unit U+FFFD, a lead unit cut by the
// end is left unread. With swap, the units 0x02, 0x07, 0x08 and 0x19 are
// read as spaces (the ToUnicode fonts' special units). Gives the bytes
// written (at most twice the source's); control tells whether a character
// below 0x20 was written, replacement whether U+FFFD was (UTF-16 only).
template <int32_t Out>
int writeUtf16Text(const unsigned char* s, int len, bool swap, unsigned char* o, bool& control,
                   bool& replacement)
{
    int pos = 0;
    unsigned char* const start = o;
    bool low = false;
    bool fffd = false;
    while (pos + 2 <= len) {
        uint32_t cp = uint32_t(s[pos]) << 8 | s[pos + 1];
        int step = 2;
        if (cp < 0x20) {
            if (swap && (cp == 0x02 || cp == 0x07 || cp == 0x08 || cp == 0x19))
                cp = 0x20;
            else
                low = true;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            if (cp >= 0xDC00) {
                cp = 0xFFFD;
            } else if (len - pos < 4) {
                break;
            } else {
                const uint32_t t = uint32_t(s[pos + 2]) << 8 | s[pos + 3];
                if (t >= 0xDC00 && t <= 0xDFFF) {
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (t - 0xDC00);
                    step = 4;
                } else {
                    cp = 0xFFFD;
                }
            }
        }
        pos += step;
        if constexpr (Out == kDirectUtf8) {
            if (cp < 0x80) {
                *o++ = static_cast<unsigned char>(cp);
            } else if (cp < 0x800) {
                o[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
                o[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
                o += 2;
            } else if (cp < 0x10000) {
                o[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
                o[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
                o[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
                o += 3;
            } else {
                o[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
                o[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
                o[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
                o[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
                o += 4;
            }
        } else {
            fffd |= cp == 0xFFFD;
            // The source's units again, in the output's byte order.
            const int hi = Out == kDirectUtf16BE ? 0 : 1;
            auto unit = [&](uint32_t u) {
                o[hi] = static_cast<unsigned char>(u >> 8);
                o[1 - hi] = static_cast<unsigned char>(u);
                o += 2;
            };
            if (cp < 0x10000) {
                unit(cp);
            } else {
                unit(0xD800 + ((cp - 0x10000) >> 10));
                unit(0xDC00 + (cp & 0x3FF));
            }
        }
    }
    control = low;
    replacement = fffd;
    return static_cast<int>(o - start);
}

// The direct road: an item's text written into the item in the caller's
// set without the converter, by emit(out, control, replacement), which
// gives the bytes written (at most twice len) and whether a character
// below 0x20 or (in UTF-16) U+FFFD may be among them. len is the length of
// the UTF-16 text the converter would have read. Only taken when the
// converter's step would start from nothing pending (see its callers), so
// that the bytes, and the state word the step would leave, are the
// converter's own.
template <class Emit> int writeDirect(TextConvTD& tc, TxtTD* item, int len, Emit&& emit)
{
    const int room = len * 4;
    CMemBlockTD& codes = item->codes;
    // As MemInit(&codes, room) leaves it: room for the text and its
    // terminator, and no byte of the codes as read behind it.
    if (!codes.data || codes.capacity <= room) {
        if (int rc = MemInit(&codes, room))
            return rc;
    }
    const int oldLength = codes.length;
    bool control = false, replacement = false;
    unsigned char* out = codes.data;
    int n = emit(out, control, replacement);
    if (oldLength > n)
        std::memset(out + n, 0, size_t(oldLength - n));
    if (control || replacement)
        n = finishText(tc, out, n, room, control, replacement);
    else
        out[n] = 0;
    codes.length = codes.position = n;
    tc.carried[0] = tc.directWord;
    item->codeSet = tc.directWord;
    return 1;
}

// The direct road for UTF-16BE text (the scratch block).
int writeDirectUtf16(TextConvTD& tc, TxtTD* item, const unsigned char* text, int len, bool swap)
{
    readUtf16Characters(tc, item, text, len);
    return writeDirect(tc, item, len, [&](unsigned char* out, bool& control, bool& replacement) {
        switch (tc.directOut) {
        case kDirectUtf8:
            return writeUtf16Text<kDirectUtf8>(text, len, swap, out, control, replacement);
        case kDirectUtf16BE:
            return writeUtf16Text<kDirectUtf16BE>(text, len, swap, out, control, replacement);
        default:
            return writeUtf16Text<kDirectUtf16LE>(text, len, swap, out, control, replacement);
        }
    });
}

// Whether the direct road is open: a converter step of UTF-16 text seen,
// and no start-of-output mark pending in the converter or asked for.
bool directRoadOpen(const WorkInfoTD* work)
{
    const TextConvTD& tc = work->textConv;
    return tc.directWordKnown && tc.ready == 1 && tc.request.StartOfOutput == 0 &&
           !(work->textInfo.Option1 & 0x40);
}

// The commonest item on the direct road: a few one-byte codes, each with
// a single unit in the font's cache of ToUnicode answers, none of them a
// control code, a surrogate or U+FFFD (which the full pass treats apart):
// each unit is one character, written as it is. Gives -1 for any other
// item.
int convertKnownUnits(TextConvTD& tc, TxtTD* item, const FontTD* font)
{
    constexpr int kMost = 64;
    int n = item->codes.length;
    if (n > kMost || font->byteUnits.size() != 256 || font->byteUnitsFor != font->toUnicode.size())
        return -1;
    const int64_t* byteUnits = font->byteUnits.data();
    const unsigned char* codes = item->codes.data;
    // Read in full first: the text is written over the codes.
    uint16_t units[kMost];
    for (int i = 0; i < n; ++i) {
        const int64_t u = byteUnits[codes[i]];
        if (u < 0x20 || u > 0xFFFF || (u >= 0xD800 && u <= 0xDFFF) || u == 0xFFFD)
            return -1;
        units[i] = static_cast<uint16_t>(u);
    }
    // The flag first: most items have no blank taken back.
    if (n > 0 && (item->flags & TXT_LAST_TAKEN_BACK) && DropTakenBackBlank(item, units[n - 1]))
        --n;
    readCharacters(tc, item, n, [&](int i) { return UChar(units[i]); });
    return writeDirect(tc, item, 2 * n, [&](unsigned char* out, bool&, bool&) {
        unsigned char* o = out;
        if (tc.directOut == kDirectUtf8) {
            for (int i = 0; i < n; ++i) {
                const uint32_t u = units[i];
                if (u < 0x80) {
                    *o++ = static_cast<unsigned char>(u);
                } else if (u < 0x800) {
                    o[0] = static_cast<unsigned char>(0xC0 | (u >> 6));
                    o[1] = static_cast<unsigned char>(0x80 | (u & 0x3F));
                    o += 2;
                } else {
                    o[0] = static_cast<unsigned char>(0xE0 | (u >> 12));
                    o[1] = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
                    o[2] = static_cast<unsigned char>(0x80 | (u & 0x3F));
                    o += 3;
                }
            }
        } else {
            const int hi = tc.directOut == kDirectUtf16BE ? 0 : 1;
            for (int i = 0; i < n; ++i, o += 2) {
                o[hi] = static_cast<unsigned char>(units[i] >> 8);
                o[1 - hi] = static_cast<unsigned char>(units[i]);
            }
        }
        return static_cast<int>(o - out);
    });
}

// The output room of one converter step of a long text.
constexpr int32_t kStepRoom = 16 << 20;

// The converter's steps over the whole source of the request (set up by
// the caller), each writing at most kStepRoom bytes, appended to the
// item: the converter writes whole characters and stops when the room is
// full, so every step's output is text of its own.
int convertInSteps(TextConvTD& tc, TxtTD* item)
{
    CCONV_ENCODE& req = tc.request;
    std::vector<unsigned char> step(size_t(kStepRoom) + 1);
    item->codes.length = item->codes.position = 0;
    for (;;) {
        const int32_t before = req.SrcPos;
        req.Dst = step.data();
        req.Produced = 0;
        req.Room = kStepRoom;
        const int more = cconvConvert(&req);
        int n = std::clamp<int32_t>(req.Produced, 0, kStepRoom);
        n = finishText(tc, step.data(), n, kStepRoom, true, true);
        if (n > 0 && (MemReserveFor(&item->codes, n) != PF_OK ||
                      MemWriteData(&item->codes, step.data(), n) != PF_OK))
            return PF_ERR_MEMORY;
        if (more == 0 || req.Result || req.SrcPos <= before || req.SrcPos >= req.SrcLen)
            break;
    }
    if (item->codes.data)
        item->codes.data[item->codes.length] = 0;
    return PF_OK;
}

} // namespace

void SwapSpeUnicode(CMemBlockTD* block)
{
    if (!block->data || block->length <= 0 || block->length % 2)
        return;
    for (int32_t i = 0; i + 1 < block->length; i += 2) {
        const unsigned char b = block->data[i + 1];
        if (block->data[i] == 0 && (b == 0x02 || b == 0x07 || b == 0x08 || b == 0x19))
            block->data[i + 1] = 0x20;
    }
}

bool OutputGroupShifts(TextConvTD& tc, const CCONV_DSTOPTION& dst, const char* group)
{
    if (!tc.shiftsAsked || std::strcmp(tc.shiftsGroup, group) != 0) {
        tc.shiftsAnswer = writesShiftBytes(dst, group);
        copyText(tc.shiftsGroup, sizeof tc.shiftsGroup, group);
        tc.shiftsAsked = true;
    }
    return tc.shiftsAnswer;
}

int StripSourceControls(unsigned char* text, int n, const char* src, bool bigEndian)
{
    const int32_t width = controlWidthOf(src);
    if (width > 0 && hasControlUnit(text, n, width, bigEndian))
        return VYR_CopyStripControlCode(text, text, n, width, bigEndian);
    return n;
}

namespace {

int convertFrom(WorkInfoTD* work, TxtTD* item, const char* src, bool inScratch, bool swapSpecial);

// The text of the glyphs a font's codes stand for, from what the font
// says of itself.
int convertGlyphs(WorkInfoTD* work, TxtTD* item)
{
    TextConvTD& tc = work->textConv;
    // The source set's name: most items name it by their charset, read in
    // place; the buffer holds the names made here. Written before every
    // use: no need to clear it per item.
    char source[1024];
    source[0] = 0;
    const char* src = source;
    const int fi = item->prop.fontIndex;
    if (fi < 0 || fi >= static_cast<int>(work->fontList.size()) || !work->fontList[size_t(fi)])
        return 0;
    FontTD* font = work->fontList[size_t(fi)];
    // A font of the Identity collection without a map has no road to text
    // but its embedded TrueType program's cmap, read as its map would be.
    bool byProgram = false;
    if (item->prop.langName[0] == 'I' && std::strcmp(item->prop.langName, "Identity") == 0 &&
        font->toUnicode.empty()) {
        byProgram = font->cid && HasGlyphCmap(work, font);
        if (!byProgram) {
            emptyCodes(item);
            return 1;
        }
    }
    const char* encoding = font->encoding.name.c_str();
    font->glyphTable =
        isName(font->encoding.name, "WinAnsiEncoding") && !isName(font->encoding.type, "Encoding")
            ? GLYPH_TABLE_EN
            : GLYPH_TABLE;
    // The commonest item needs neither the source set's name nor its
    // byte-order flag (only a converter step reads them).
    if (font->method == 1 && directRoadOpen(work)) {
        const int rc = convertKnownUnits(tc, item, font);
        if (rc >= 0)
            return rc;
    }
    // A charset name is at most 31 bytes: taken as it is.
    auto byName = [&]() {
        const char* c = item->prop.charsetName;
        if ((c[0] == 'M' || c[0] == 'W') &&
            (std::strcmp(c, "MacRomanEncoding") == 0 || std::strcmp(c, "MacExpertEncoding") == 0 ||
             std::strcmp(c, "WinAnsiEncoding") == 0))
            src = "90MS-RKSJ-H";
        else
            src = c;
    };
    auto setSource = [&](const char* name) {
        copyText(source, sizeof source, name);
        src = source;
    };
    byName();
    const unsigned char* d = item->codes.data;
    tc.srcOption.Ext =
        item->codes.length > 2 && ((d[0] == 0xFE && d[1] == 0xFF) || (d[0] == 0xFF && d[1] == 0xFE))
            ? 1
            : 0;
    auto unicodeIf = [&](int r) {
        if (r == PF_ERR_MEMORY)
            return r;
        if (r)
            src = kUcs2;
        return 0;
    };
    bool inScratch = false;
    switch (byProgram ? 1 : font->method) {
    case 3:
        if (int rc = unicodeIf(ConvStringA(item, work)))
            return rc;
        break;
    case 1: {
        const bool direct = directRoadOpen(work);
        // The UTF-16 text goes straight into the scratch block the
        // converter reads from.
        CMemBlockTD& scratch = work->pageInfo.convBlock;
        if (int rc = unicodeIf(ConvStringBInto(item, work, &scratch)))
            return rc;
        inScratch = true;
        if (direct && src == kUcs2 && scratch.length > 0 && scratch.length <= INT32_MAX / 8) {
            const int rc =
                writeDirectUtf16(tc, item, scratch.data, scratch.length, !font->toUnicode.empty());
            scratch.length = scratch.position = 0;
            return rc;
        }
        break;
    }
    case 2:
        if (int rc = unicodeIf(ConvStringC(item, work)))
            return rc;
        break;
    default:
        if (IsContainBuf(encoding, "Identity")) {
            if (src != source)
                setSource(src);
            SetCIDClass(reinterpret_cast<unsigned char*>(source), font->cidClass,
                        item->prop.langName);
        } else if (font->method == 0) {
            if (src != source)
                setSource(src);
            SetDefGroup(work, font, reinterpret_cast<unsigned char*>(source), item->prop.langName);
            if (std::strcmp(item->prop.langName, "English") == 0) {
                if (ConvStringA(item, work) == PF_ERR_MEMORY)
                    return PF_ERR_MEMORY;
                setSource("ISO-10646-UCS-2");
            }
        } else {
            byName();
            if (std::strlen(src) < 2)
                setSource(encoding);
            if (std::strcmp(src, "UNKNOWN-CMAP") == 0 || !src[0]) {
                for (int32_t i = 0; i < item->codes.length; ++i) {
                    unsigned char& b = item->codes.data[i];
                    if (b > 0x7F || b < 0x20)
                        b = '?';
                }
                setSource(std::strcmp(encoding, "ISO-8859-1") == 0 ? "ISO-8859-1" : "90MS-RKSJ-H");
            }
        }
        break;
    }
    return convertFrom(work, item, src, inScratch, !font->toUnicode.empty());
}

// The text of a marked-content sequence that stands for the glyphs drawn
// inside it (UTF-16BE, put into the item that carries it): it counts
// against the page's character room as the ToUnicode road does, cut
// where it would pass it, and is converted as that road's text is.
int convertActualText(WorkInfoTD* work, TxtTD* item)
{
    PageInfoTD& page = work->pageInfo;
    int64_t units = item->codes.length / 2;
    if (page.textRoom >= 0) {
        if (units > page.textRoom) {
            units = page.textRoom;
            // A pair is never split.
            const unsigned char* d = item->codes.data;
            if (units > 0 && d[2 * (units - 1)] >= 0xD8 && d[2 * (units - 1)] <= 0xDB)
                --units;
            page.textRoom = 0;
            page.stopped = PF_PAGE_FULL;
        } else {
            page.textRoom -= units;
        }
    }
    if (units <= 0) {
        emptyCodes(item);
        return 1;
    }
    CMemBlockTD& scratch = page.convBlock;
    if (int rc = MemInit(&scratch, units * 2 + 1))
        return rc;
    if (int rc = MemWriteData(&scratch, item->codes.data, units * 2))
        return rc;
    work->textConv.srcOption.Ext = 0;
    if (directRoadOpen(work)) {
        const int rc = writeDirectUtf16(work->textConv, item, scratch.data, scratch.length, false);
        scratch.length = scratch.position = 0;
        return rc;
    }
    return convertFrom(work, item, kUcs2, true, false);
}

} // namespace

int DeriveTheNormalCode(WorkInfoTD* work, TxtTD* item)
{
    if (item->codes.length <= 0 || !item->codes.data)
        return 0;
    if (work->textConv.ready == 0)
        prepareContext(work);
    if (item->flags & TXT_ACTUAL_TEXT)
        return convertActualText(work, item);
    return convertGlyphs(work, item);
}

namespace {

int convertFrom(WorkInfoTD* work, TxtTD* item, const char* src, bool inScratch, bool swapSpecial)
{
    TextConvTD& tc = work->textConv;
    CMemBlockTD& scratch = work->pageInfo.convBlock;
    const CMemBlockTD& text = inScratch ? scratch : item->codes;
    if (text.length <= 0 || !text.data) {
        // Codes that gave no text (glyphs of unknown characters) leave
        // none behind: the item is converted, to nothing.
        if (inScratch && item->codes.data && item->codes.length > 0) {
            item->codes.length = item->codes.position = 0;
            item->codes.data[0] = 0;
            return 1;
        }
        return 0;
    }
    if (work->textInfo.Option1 & 0x40) {
        // The start-of-output mark is asked for once per document.
        tc.dstOption.WriteBom = 1;
        work->textInfo.Option1 &= ~0x40u;
    }
    const char* group = tc.textInfo.GroupName;
    if (swapSpecial)
        SwapSpeUnicode(inScratch ? &scratch : &item->codes);
    if (src == kUcs2 || std::strcmp(src, kUcs2) == 0)
        readUtf16Characters(tc, item, text.data, text.length);

    if (!inScratch) {
        if (int rc = MemInit(&scratch, int64_t(item->codes.length) + 1))
            return rc;
        if (int rc = MemWriteData(&scratch, item->codes.data, item->codes.length))
            return rc;
    }
    if (tc.ready == 0 && cconvInitConvert(&tc.request, &tc.dstOption, group) == 0) {
        tc.ready = 1;
        tc.groupWidth = VYR_GetGroupCharWidth(group);
        tc.groupUtf16 = std::strcmp(group, "UTF-16") == 0;
        tc.groupShifts = OutputGroupShifts(tc, tc.dstOption, group);
        tc.directOut = directOutFor(tc, group);
        tc.directWordKnown = false;
    }
    // In a set that shifts with SO and SI, the text loses its control
    // characters before it is converted: stripped from the output, they
    // would take the set's own shift bytes with them.
    if (tc.groupShifts) {
        // A byte-order mark of UTF-16LE text says how it is read.
        const bool big = !(tc.srcOption.Ext && scratch.length >= 2 && scratch.data[0] == 0xFF &&
                           scratch.data[1] == 0xFE);
        scratch.length = scratch.position =
            StripSourceControls(scratch.data, scratch.length, src, big);
    }
    // Room for four bytes a source byte, in one block while that stays well
    // inside a 32-bit length; longer text (a ToUnicode map may give dozens
    // of units a code) is converted into it step by step.
    const int64_t whole = int64_t(scratch.length) * 4;
    const bool stepwise = whole > INT32_MAX / 2;
    const int64_t room = stepwise ? kStepRoom : whole;
    if (int rc = MemInit(&item->codes, stepwise ? 0 : room))
        return rc;
    if (tc.ready <= 0) {
        const int rc = restoreCodes(item, scratch);
        scratch.length = scratch.position = 0;
        return rc;
    }
    int result = 0;
    loadCarried(tc.request, tc.carried);
    // The source set is set again only when it changes: most items of a
    // page share their font's set.
    static_assert(sizeof tc.lastSource >= sizeof kUcs2, "the compare reads the whole name");
    const bool same = tc.sourceSet && tc.lastExt == tc.srcOption.Ext &&
                      (src == kUcs2 ? std::memcmp(tc.lastSource, kUcs2, sizeof kUcs2) == 0
                                    : std::strcmp(tc.lastSource, src) == 0);
    if (!same) {
        tc.sourceSet = cconvChgCharset(&tc.request, &tc.srcOption, src) == 0;
        copyText(tc.lastSource, sizeof tc.lastSource, src);
        tc.lastExt = tc.srcOption.Ext;
    }
    if (!tc.sourceSet) {
        if (int rc = restoreCodes(item, scratch))
            return rc;
    } else {
        CCONV_ENCODE& req = tc.request;
        req.Src = scratch.data;
        req.SrcPos = 0;
        req.SrcLen = scratch.length;
        req.Word16 = 0;
        req.Dst = item->codes.data;
        req.Produced = 0;
        req.Room = static_cast<int32_t>(room);
        req.Carry[0] = 0;
        if (stepwise) {
            if (int rc = convertInSteps(tc, item))
                return rc;
        } else {
            cconvConvert(&req);
            int n = std::clamp<int32_t>(req.Produced, 0, static_cast<int32_t>(room));
            n = finishText(tc, item->codes.data, n, static_cast<int>(room), true, true);
            item->codes.length = item->codes.position = n;
        }
        result = 1;
    }
    saveCarried(tc.request, tc.carried);
    // A step of UTF-16 text into a set of the direct road ends in the same
    // state word whatever came before it (no line-end conversion, no shift
    // state): the one seen stands for every later such step.
    if (result && src == kUcs2 && tc.directOut != kNoDirect && tc.request.StartOfOutput == 0) {
        tc.directWord = tc.carried[0];
        tc.directWordKnown = true;
    }
    item->codeSet = tc.carried[0];
    scratch.length = scratch.position = 0;
    return result;
}

} // namespace

} // namespace DER_OVOZOZUZU
