// The document driver behind the text entries: the source handed to the
// engine, open, permission and password policy, the page walk with its
// collectors, page separators, embedded files, and the final status with
// the removal of an output that stayed empty or failed.
#include "PdfInterface.h"
#include "pdf_geometry.h"
#include "pdf_internal.h"
#include "pdf_overprint.h"
#include "vyr_txif.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

#include <sys/stat.h>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace vyrpdf {

using namespace DER_OVOZOZUZU;

namespace {

constexpr uint32_t kOptEmptyPasswordWrong = 0x400;
constexpr uint32_t kOptPageSeparator = 0x40000;
constexpr uint32_t kOpt1RefuseNoAccessibility = 0x20;
constexpr uint32_t kPageOptions = 0x330;

struct Switches {
    bool embed = false, refuse = false, shared = false, goOn = false;
};

Switches TransOleOption(const TEXTINFO_V5& ti)
{
    Switches s;
    s.embed = (ti.Option & 0x1000) || (ti.Option1 & 0x2);
    s.refuse = (ti.Option & 0x2000) || (ti.Option1 & 0x4);
    s.shared = (ti.Option & 0x4000) || (ti.Option1 & 0x8);
    s.goOn = (ti.Option & 0x8000) || (ti.Option1 & 0x10);
    return s;
}

// The charset of the collectors and their separator bytes, as the caller's
// output set gives them.
void prepareCollector(CPdfPageBase& c, const TEXTINFO_V5& ti)
{
    copyBounded(c.charset, ti.GroupName, sizeof c.charset - 1);
}

void pushAnnotation(const AnnotsTD& a, CPdfAnnots& annots)
{
    const CMemBlockTD* text = nullptr;
    switch (a.subtype) {
    case ANNOT_SOUND:
        text = a.sound ? &a.sound->attr.contents : nullptr;
        break;
    case ANNOT_TEXT:
        text = a.text ? &a.text->attr.contents : nullptr;
        break;
    case ANNOT_FREETEXT:
        text = a.freeText ? &a.freeText->attr.contents : nullptr;
        break;
    case ANNOT_STAMP:
        text = a.stamp ? &a.stamp->attr.contents : nullptr;
        break;
    case ANNOT_FILEATTACHMENT:
        text = a.fileAttach ? &a.fileAttach->attr.contents : nullptr;
        break;
    case ANNOT_LINE:
        text = a.line ? &a.line->attr.contents : nullptr;
        break;
    case ANNOT_SQUARE:
    case ANNOT_CIRCLE:
        text = a.squareCircle ? &a.squareCircle->attr.contents : nullptr;
        break;
    case ANNOT_STRIKEOUT:
    case ANNOT_HIGHLIGHT:
    case ANNOT_UNDERLINE:
        text = a.markup ? &a.markup->attr.contents : nullptr;
        break;
    case ANNOT_INK:
        text = a.ink ? &a.ink->attr.contents : nullptr;
        break;
    default:
        break;
    }
    if (text && text->length > 0 && text->data)
        PushblockInfo(text->data, text->length, annots);
}

void pushBlockIfAny(const CMemBlockTD& b, CPdfPageBase& c, bool* pushed = nullptr)
{
    if (b.length > 0 && b.data) {
        PushblockInfo(b.data, b.length, c);
        if (pushed)
            *pushed = true;
    }
}

// The text each widget's appearance shows, one line each; a text or list
// field whose widgets show none gives its value. Signatures give nothing.
template <class Record> bool pushAppearances(const Record* r, CPdfAcroform& forms)
{
    bool pushed = false;
    if (r)
        for (const auto& k : r->kids)
            if (k.attr.appearanceTextLength > 0 && k.attr.appearanceText) {
                PushblockInfo(reinterpret_cast<const unsigned char*>(k.attr.appearanceText),
                              k.attr.appearanceTextLength, forms);
                pushed = true;
            }
    return pushed;
}

void pushFormField(const AcroFormTD& f, CPdfAcroform& forms)
{
    switch (f.kind) {
    case 1:
        pushAppearances(f.button, forms);
        break;
    case 2:
        pushAppearances(f.check, forms);
        break;
    case 3:
        pushAppearances(f.radio, forms);
        break;
    case 4:
        // A list whose widgets show nothing (the producer left the drawing
        // to the reader) still gives its chosen value.
        if (!pushAppearances(f.choice, forms) && f.choice)
            pushBlockIfAny(f.choice->value, forms);
        break;
    case 8:
        if (!pushAppearances(f.text, forms) && f.text)
            pushBlockIfAny(f.text->value, forms);
        break;
    default:
        break;
    }
}

// Which output sets are read straight from the bytes (lastUnitDirect, or
// utf32AsUtf16): worked out once per page, not per item.
enum class DirectSet { None, Utf8, Utf16, Utf32 };

DirectSet directSetOf(const TEXTINFO_V5& ti)
{
    if (std::strcmp(ti.GroupName, "UTF-8") == 0)
        return DirectSet::Utf8;
    if (std::strcmp(ti.GroupName, "UTF-16") == 0)
        return DirectSet::Utf16;
    // The dispatcher names UTF-32 by its group name, UCS-4; the order of
    // both follows bBigEndian.
    if (std::strcmp(ti.GroupName, "UCS-4") == 0 || std::strcmp(ti.GroupName, "UTF-32") == 0)
        return DirectSet::Utf32;
    return DirectSet::None;
}

// UTF-32 text of n bytes as the converter gives it in UTF-16BE, for the
// flags a block takes from its characters: NUL and the C0 controls but
// TAB, LF, CR and ESC are dropped, as after a conversion. False for text
// the converter reads otherwise (a unit past U+10FFFF or a surrogate goes
// to its substitute, a U+FEFF at the start is taken for a mark): that goes
// through it. A converter started for every item costs more than the
// item's whole way through line building.
bool utf32AsUtf16(const unsigned char* p, int n, bool bigEndian, std::vector<unsigned char>& out)
{
    out.clear();
    for (int i = 0; i + 4 <= n; i += 4) {
        const uint32_t c = bigEndian ? uint32_t(p[i]) << 24 | uint32_t(p[i + 1]) << 16 |
                                           uint32_t(p[i + 2]) << 8 | p[i + 3]
                                     : uint32_t(p[i + 3]) << 24 | uint32_t(p[i + 2]) << 16 |
                                           uint32_t(p[i + 1]) << 8 | p[i];
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || (i == 0 && c == 0xFEFF))
            return false;
        if (c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D && c != 0x1B)
            continue;
        auto put = [&](uint32_t unit) {
            out.push_back(static_cast<unsigned char>(unit >> 8));
            out.push_back(static_cast<unsigned char>(unit & 0xFF));
        };
        if (c >= 0x10000) {
            put(0xD800 + ((c - 0x10000) >> 10));
            put(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            put(c);
        }
    }
    return n % 4 == 0;
}

// The last character of UTF-16 text of n bytes (n even, at least 2), a
// surrogate pair taken whole.
uint32_t lastOfUtf16(const unsigned char* p, int n, bool bigEndian)
{
    auto unit = [&](int i) {
        return bigEndian ? (uint32_t(p[i]) << 8 | p[i + 1]) : (uint32_t(p[i + 1]) << 8 | p[i]);
    };
    const uint32_t last = unit(n - 2);
    if (last >= 0xDC00 && last <= 0xDFFF && n >= 4) {
        const uint32_t lead = unit(n - 4);
        if (lead >= 0xD800 && lead <= 0xDBFF)
            return 0x10000 + ((lead - 0xD800) << 10) + (last - 0xDC00);
    }
    return last;
}

// The last character of an item's text read straight from the bytes when
// the output set allows it (UTF-8, UTF-16), so that most items need no
// conversion. False: the caller converts.
bool lastUnitDirect(const TEXTINFO_V5& ti, DirectSet set, const unsigned char* p, int n,
                    tagBLOCKINFONODE& b)
{
    uint32_t last = 0;
    if (set == DirectSet::Utf8) {
        int start = n - 1;
        while (start > 0 && n - start < 4 && (p[start] & 0xC0) == 0x80)
            --start;
        const unsigned char lead = p[start];
        const int len = n - start;
        uint32_t cp = 0;
        if (lead < 0x80 && len == 1)
            cp = lead;
        else if ((lead & 0xE0) == 0xC0 && len == 2)
            cp = (lead & 0x1Fu) << 6 | (p[start + 1] & 0x3Fu);
        else if ((lead & 0xF0) == 0xE0 && len == 3)
            cp = (lead & 0x0Fu) << 12 | (p[start + 1] & 0x3Fu) << 6 | (p[start + 2] & 0x3Fu);
        else if ((lead & 0xF8) == 0xF0 && len == 4)
            cp = (lead & 0x07u) << 18 | (p[start + 1] & 0x3Fu) << 12 | (p[start + 2] & 0x3Fu) << 6 |
                 (p[start + 3] & 0x3Fu);
        else
            return false;
        last = cp;
    } else if (set == DirectSet::Utf16 && n >= 2 && n % 2 == 0) {
        last = lastOfUtf16(p, n, ti.bBigEndian != 0);
    } else {
        return false;
    }
    markEnd(b, int32_t(last));
    return true;
}

// The blank of each font the document's text items name, asked of the
// engine once per font.
class FontBlanks
{
public:
    float of(PDFHANDLE h, int32_t font)
    {
        if (font < 0)
            return 0;
        if (size_t(font) >= blanks_.size())
            blanks_.resize(size_t(font) + 1, -1.0f);
        float& b = blanks_[size_t(font)];
        if (b < 0 && Pdf_GetFontBlank(h, font, &b) != 0)
            b = 0;
        return b;
    }

private:
    std::vector<float> blanks_; // -1: not asked yet
};

// A collector's line-end, blank and lead-in bytes depend on the output set
// alone: worked out once per document, then handed to every collector as
// GetCrlfData would fill it, with its result.
class CrlfData
{
public:
    explicit CrlfData(const TEXTINFO_V5& ti) : ok(sample.GetCrlfData(ti)) {}
    int applyTo(CPdfPageBase& c) const
    {
        c.crlfLength = sample.crlfLength;
        std::memcpy(c.crlf, sample.crlf, sizeof c.crlf);
        c.blankLength = sample.blankLength;
        std::memcpy(c.blank, sample.blank, sizeof c.blank);
        c.leadLength = sample.leadLength;
        std::memcpy(c.lead, sample.lead, sizeof c.lead);
        c.outputSet = sample.outputSet;
        if (!ok) {
            // A failed conversion leaves CR LF as the line end.
            c.crlf[0] = 0x0D;
            c.crlf[1] = 0x0A;
            c.crlfLength = 2;
        }
        return ok;
    }

private:
    CPdfText sample;
    int ok;
};

// Whether an item's text (n bytes in the output set) holds a character
// other than white space: the blanks a word processor draws for its empty
// paragraphs show no text. Read straight from UTF-8 and UTF-16, else from
// the converter's UTF-16; asked only until the document's first such item.
bool showsInk(const TEXTINFO_V5& ti, DirectSet set, const unsigned char* p, int n,
              const TEXTINFO_V5& utf16, std::vector<unsigned char>& scratch)
{
    if (!p || n <= 0)
        return false;
    UnitForm form = ti.bBigEndian ? UnitForm::Utf16BE : UnitForm::Utf16LE;
    if (set == DirectSet::Utf8) {
        form = UnitForm::Utf8;
    } else if (set != DirectSet::Utf16) {
        scratch.assign(size_t(n) * 8 + 1, 0);
        TEXTINFO_V5 src = ti;
        int m = 0;
        if (!CConvConvert(scratch.data(), m, p, n, src, utf16) || m <= 0)
            return true; // unknown: taken as text, as before
        p = scratch.data();
        n = m;
        form = UnitForm::Utf16BE;
    }
    if (form == UnitForm::Utf8) {
        for (int32_t i = 0; i < n;) {
            UChar32 c;
            U8_NEXT(p, i, n, c);
            if (c < 0 || !u_isUWhiteSpace(c))
                return true;
        }
        return false;
    }
    const bool big = form == UnitForm::Utf16BE;
    for (int i = 0; i + 1 < n; i += 2) {
        const UChar u = UChar(big ? (p[i] << 8 | p[i + 1]) : (p[i + 1] << 8 | p[i]));
        if (!u_isUWhiteSpace(u) && u != 0xFEFF)
            return true;
    }
    return false;
}

// The flags a block takes from its characters (markStart, markEnd and the
// direction), for the last short texts met: a page draws the same few
// pieces over and over, and each costs a few character-property look-ups
// (and, in some output sets, a conversion) to read.
// The block's one-byte fields, from the first to the last: the memo's
// flags are among them, and are read and written in one copy.
constexpr size_t kByteFieldsFrom = offsetof(tagBLOCKINFONODE, vertical);
constexpr size_t kByteFields = offsetof(tagBLOCKINFONODE, clusterEnd) + 1 - kByteFieldsFrom;
static_assert(kByteFields == 23, "the one-byte fields are the ones the memo knows");
struct FlagMemo {
    uint8_t length = 0; // 0: empty
    unsigned char bytes[16];
    // The block's one-byte fields as its characters left them; only the
    // flags they give are taken from them.
    unsigned char fields[kByteFields];
    void save(const unsigned char* text, int n, const tagBLOCKINFONODE& b)
    {
        length = uint8_t(n);
        std::memcpy(bytes, text, size_t(n));
        std::memcpy(fields, reinterpret_cast<const unsigned char*>(&b) + kByteFieldsFrom,
                    kByteFields);
    }
    void load(tagBLOCKINFONODE& b) const
    {
        // The fields the characters do not give stay the block's.
        const int8_t vertical = b.vertical, uprightKnown = b.uprightKnown, isoFlag = b.isoFlag,
                     ownPosition = b.ownPosition, cellStart = b.cellStart,
                     drawnLeftwards = b.drawnLeftwards;
        std::memcpy(reinterpret_cast<unsigned char*>(&b) + kByteFieldsFrom, fields, kByteFields);
        b.vertical = vertical;
        b.uprightKnown = uprightKnown;
        b.isoFlag = isoFlag;
        b.ownPosition = ownPosition;
        b.cellStart = cellStart;
        b.drawnLeftwards = drawnLeftwards;
    }
};
// A page of running text draws a few hundred pieces again and again (most
// of a word or two, split at kerns).
constexpr size_t kFlagMemos = 512;

// The most items a page's lists take room for before they come.
constexpr int kExpectedItemsAtMost = 1 << 22;

struct PageResult {
    int status = 0;
    bool fatal = false;
    // The page showed a character other than white space (or it was not
    // asked: ink was seen on an earlier page).
    bool ink = false;
    // PDF_PAGE_CUT, PDF_DOC_CUT, PDF_PAGE_TOKEN_CUT or PDF_DOC_TEXT_CUT
    // when the engine stopped the page short (its text so far is collected
    // as a whole page's is), else 0.
    int cut = 0;
    // The PDF_CAP_* bits of the caps the page met that did not stop it.
    int caps = 0;
};

PageResult GetPerPageContent(int* pageNo, PDFHANDLE h, CPdfText& text, CPdfAcroform& forms,
                             CPdfAnnots& annots, BaselineRun& run, OverprintFilter& overprint,
                             FontBlanks& blanks, std::vector<FlagMemo>& memos,
                             const TEXTINFO_V5& ti, const CrlfData& crlf)
{
    PageResult res;
    for (CPdfPageBase* c : {static_cast<CPdfPageBase*>(&text), static_cast<CPdfPageBase*>(&forms),
                            static_cast<CPdfPageBase*>(&annots)})
        prepareCollector(*c, ti);
    crlf.applyTo(text);
    crlf.applyTo(forms);
    if (!crlf.applyTo(annots))
        for (CPdfPageBase* c :
             {static_cast<CPdfPageBase*>(&text), static_cast<CPdfPageBase*>(&forms),
              static_cast<CPdfPageBase*>(&annots)}) {
            c->blank[0] = 0x20;
            c->blankLength = 1;
        }
    const int r = Pdf_PageBegin(h, pageNo, kPageOptions);
    if (r == PDF_ERR_PAGE)
        return {QF_ERR_NO_TEXT, true};
    if (r == 1006)
        return {1006, false}; // the page's contents are unreadable: skip it
    if (r == PDF_PAGE_CUT || r == PDF_DOC_CUT || r == PDF_PAGE_TOKEN_CUT || r == PDF_DOC_TEXT_CUT)
        res.cut = r;
    else if (r != 0)
        return {r, true};
    Pdf_GetPageCaps(h, &res.caps);

    const bool iso = std::strcmp(ti.GroupName, "ISO-2022-JP") == 0;
    const DirectSet direct = directSetOf(ti);
    TEXTINFO_V5 utf16;
    std::memset(&utf16, 0, sizeof utf16);
    std::strcpy(utf16.GroupName, "UTF-16");
    std::strcpy(utf16.DefLangName, "Japanese");
    utf16.bBigEndian = 1;
    std::unique_ptr<PageTD> item(new PageTD());
    {
        // Asked from before the first item, the engine tells how many the
        // page hands out (and one more, for the page's end); the first
        // item's call starts the record afresh.
        int count = -1;
        size_t expected = 0;
        if (Pdf_GetContent(h, item.get(), &count) == 0 && count > 1) {
            expected = size_t(std::min(count - 1, kExpectedItemsAtMost));
            text.expectItems(expected);
        }
        overprint.startPage(expected);
    }
    std::vector<unsigned char> scratch;
    // The page's rotation in quarter turns, worked out again only when the
    // record's rotation changes (it is set with the page's first item).
    int32_t rotation = 0, quarterTurns = 0;
    int index = 0;
    run.startPage();
    for (;;) {
        const int g = Pdf_GetContent(h, item.get(), &index);
        if (g != 0)
            return {g, true};
        if (item->kind == PAGEITEM_PAGE_END || item->kind == PAGEITEM_DOC_END)
            break;
        if (item->kind == PAGEITEM_TEXT) {
            const TxtTD& t = item->content.text;
            if (t.codeCount <= 0 && t.spaceCount <= 0)
                continue;
            tagBLOCKINFONODE b;
            const int len = t.codes.data ? std::max(t.codes.length, 0) : 0;
            b.text = t.codes.data;
            b.length = len;
            b.x = t.prop.x;
            b.y = t.prop.y;
            b.width = t.prop.width;
            b.fontSize = t.prop.fontSize;
            b.font = t.prop.fontIndex;
            b.blank = blanks.of(h, b.font);
            b.shown = t.codeCount;
            b.vertical = t.prop.vertical == 1 ? 1 : 0;
            b.a = t.prop.matrix.a;
            b.b = t.prop.matrix.b;
            // A mirrored glyph (reflected across the vertical: XeTeX's
            // logo draws its E so) runs leftwards from its origin; it reads
            // as the same letter standing where it is drawn. Only a glyph
            // alone: the words of a page printed mirrored stand right to
            // left, and keep the order they are drawn in. An ActualText
            // that stands for glyphs drawn after it reaches as they do.
            const CmTD& m = t.prop.matrix;
            if (!b.vertical && t.codeCount == 1 && !(t.flags & TXT_ACTUAL_TEXT) && m.a < 0 && m.b == 0 && m.c == 0 && m.d > 0 &&
                b.width > 0) {
                b.x -= b.width;
                b.a = -m.a;
            } else if (!b.vertical && (t.flags & TXT_INVISIBLE) && m.a * m.d - m.b * m.c < 0) {
                // An OCR layer's right-to-left word: each is drawn in its
                // reading order through a mirrored matrix, advancing
                // leftwards, unseen over the scan. Visible text drawn so is
                // a reflected picture of its glyphs (a box turned over),
                // which keeps the reading it has.
                b.drawnLeftwards = 1;
            }
            b.textObject = t.textObjectNo;
            b.ownPosition = (t.flags & TXT_OWN_POSITION) ? 1 : 0;
            if (item->paper.rotation != rotation) {
                rotation = item->paper.rotation;
                quarterTurns = std::abs(rotation / 90);
            }
            b.quarterTurns = quarterTurns;
            b.uprightKnown = uprightFrom(b) ? 1 : 0;
            {
                const float* r = item->paper.pageRect;
                text.pageWidth = quarterTurns % 2 ? r[3] - r[1] : r[2] - r[0];
            }
            // One hash of the text for the memo and the overprint filter.
            const uint64_t hash = len > 0 ? textHash(t.codes.data, len) : 0;
            FlagMemo* memo =
                len > 0 && len <= int(sizeof FlagMemo::bytes) ? &memos[hash % kFlagMemos] : nullptr;
            const bool known = memo && memo->length == len &&
                               std::memcmp(memo->bytes, t.codes.data, size_t(len)) == 0;
            if (known) {
                memo->load(b);
            } else if (len > 0 && !lastUnitDirect(ti, direct, t.codes.data, len, b)) {
                int n = 0;
                if (direct == DirectSet::Utf32 &&
                    utf32AsUtf16(t.codes.data, len, ti.bBigEndian != 0, scratch)) {
                    n = int(scratch.size());
                } else {
                    scratch.assign(size_t(len) * 8 + 1, 0);
                    TEXTINFO_V5 src = ti;
                    if (!CConvConvert(scratch.data(), n, t.codes.data, len, src, utf16))
                        n = 0;
                }
                if (n >= 2) {
                    markEnd(b, int32_t(lastOfUtf16(scratch.data(), n & ~1, true)));
                    b.rightToLeft = holdsRightToLeft(scratch.data(), n, UnitForm::Utf16BE);
                    markStart(b, firstCharacter(scratch.data(), n, UnitForm::Utf16BE));
                }
            } else if (len > 0) {
                const UnitForm form = direct == DirectSet::Utf8 ? UnitForm::Utf8
                                      : ti.bBigEndian           ? UnitForm::Utf16BE
                                                                : UnitForm::Utf16LE;
                b.rightToLeft = holdsRightToLeft(t.codes.data, len, form);
                markStart(b, firstCharacter(t.codes.data, len, form));
            }
            if (memo && !known)
                memo->save(t.codes.data, len, b);
            if (iso) {
                b.isoState = t.codeSet;
                b.isoFlag = 1;
            }
            // Only right-to-left text is reordered.
            if (b.rightToLeft && item->glyphUnits && item->glyphCount > 0) {
                b.glyphs = item->glyphUnits;
                b.glyphCount = item->glyphCount;
            }
            // Told by the characters where the engine read them: a set's
            // substitute for a no-break space is no ink.
            if (!res.ink && len > 0 && (t.flags & TXT_CHARS_READ))
                res.ink = !(t.flags & TXT_BLANKS_ONLY);
            else if (!res.ink)
                res.ink = showsInk(ti, direct, t.codes.data, len, utf16, scratch);
            if (overprint.repeats(b, hash))
                continue;
            run.add(b, text);
        } else if (item->kind == PAGEITEM_FORM) {
            if (iso) {
                forms.pendingState = item->content.text.codeSet;
                forms.pendingFlag = 1;
            }
            pushFormField(item->content.form, forms);
        } else if (item->kind == PAGEITEM_ANNOT) {
            if (iso) {
                annots.pendingState = item->content.text.codeSet;
                annots.pendingFlag = 1;
            }
            pushAnnotation(item->content.annot, annots);
        }
    }
    // The held blocks' bytes are the engine's until the page ends.
    run.flush(text);
    res.status = Pdf_PageEnd(h);
    return res;
}

// The most the document's own text may write, counted in the bytes the
// caller's output set writes (byte-order mark, blanks, line ends and
// ISO-2022-JP escapes included): 100 a byte of the file, and never less than
// the floor. The engine's budget counts characters, and a character with
// its line end may write from one byte (UTF-8) to eight (UTF-32) and more
// (ISO-2022-JP's escapes around every line): only the written bytes hold
// every set to the same bound.
constexpr int64_t kDocOutputPerByte = 100;
constexpr int64_t kDocOutputFloor = int64_t(64) << 20;

int64_t documentOutputBound(const char* path)
{
    struct stat st;
    const int64_t bytes = path && stat(path, &st) == 0 ? std::max<int64_t>(st.st_size, 0) : 0;
    return std::max(kDocOutputFloor,
                    std::min(bytes, INT64_MAX / kDocOutputPerByte) * kDocOutputPerByte);
}

// The document's text budget, held as the caller's limit is: a cut at the
// caller's limit (the smaller of the two, or both at once) is the caller's,
// answered with 3005; a cut at the budget is told and answered as the
// engine's budgets are.
class OutputBudget
{
public:
    OutputBudget(const TEXTINFO_V5& ti, int64_t bound) : held_(ti)
    {
        const bool limited = (ti.Option & QF_OPT_LIMIT) && ti.Size != 0;
        callersCut_ = limited && ti.Size <= bound;
        held_.Option |= QF_OPT_LIMIT;
        held_.Size = callersCut_ ? ti.Size : bound;
    }
    // OutPutTextContent under the budget: 0 also when the budget cut the
    // collector (cut() tells).
    int write(const CPdfPageBase& c, std::ostream* os, FILE* out, int64_t* written)
    {
        const int st = OutPutTextContent(c, os, out, held_, written);
        if (st != QF_ERR_LIMIT || callersCut_)
            return st;
        cut_ = true;
        return 0;
    }
    bool cut() const { return cut_; }

private:
    TEXTINFO_V5 held_;
    bool callersCut_ = false;
    bool cut_ = false;
};

// Writes the page separator, converted to the caller's set.
int writeSeparator(const TEXTINFO_V5& ti, std::ostream* os, FILE* out, int64_t* written,
                   OutputBudget& budget)
{
    TEXTINFO_V5 src;
    std::memset(&src, 0, sizeof src);
    std::strcpy(src.GroupName, "Shift_JIS");
    std::strcpy(src.DefLangName, "Japanese");
    src.bBigEndian = 1;
    static const unsigned char kSep[] = "<page>\r\n";
    unsigned char buf[8 * 4 + 5] = {};
    int n = 0;
    if (!CConvConvert(buf, n, kSep, 8, src, ti))
        return 0;
    CPdfText sep;
    prepareCollector(sep, ti);
    PushblockInfo(buf, n, sep);
    return budget.write(sep, os, out, written);
}

// Where a cut is told: the log line, and the same words to the caller's
// error callback, which hears of a cut with or without a log.
void noteCut(const TEXTINFO_V5& ti, FILE* log, OleErrCallback cb, const FEN* fen,
             const char* format, ...) __attribute__((format(printf, 5, 6)));
void noteCut(const TEXTINFO_V5& ti, FILE* log, OleErrCallback cb, const FEN* fen,
             const char* format, ...)
{
    char line[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    vyr_logfprintf(ti.Option, log, "%s", line);
    VYR_ReportTextCut(cb, fen, "pdf", line);
}

// A page the engine stopped short is written as it is; the log and the
// error callback are where a cut page can be told from a whole one, and
// where a page read past a cap that did not stop it says so.
void logCut(const TEXTINFO_V5& ti, FILE* log, OleErrCallback cb, const FEN* fen, int pageNo,
            int cut, int caps)
{
    if (caps & PDF_CAP_STATE_NESTING)
        noteCut(ti, log, cb, fen,
                "Page %d nests graphics states deeper than %d levels; the deeper q and their Q "
                "are ignored.\n",
                pageNo, PDF_MAX_STATE_DEPTH);
    if (caps & PDF_CAP_STREAM_ROOM)
        noteCut(ti, log, cb, fen,
                "Page %d reached its room of %lld MB for decoding streams: a stream was cut "
                "there or left undecoded, and the text it holds past that point is missing.\n",
                pageNo, static_cast<long long>(PDF_PAGE_STREAM_BYTES >> 20));
    if (caps & PDF_CAP_STREAM_CUT)
        noteCut(ti, log, cb, fen,
                "Page %d has a content stream that decodes to more than %lld MB; the text it "
                "holds past that point is missing.\n",
                pageNo, static_cast<long long>(PDF_STREAM_BYTES >> 20));
    if (caps & PDF_CAP_MAP_CUT)
        noteCut(ti, log, cb, fen,
                "Page %d uses a font whose ToUnicode map decodes to more than %lld MB; the map "
                "is read up to that point (not at all where its filter cannot be cut there), "
                "and the codes it maps past it are read without it.\n",
                pageNo, static_cast<long long>(PDF_MAP_BYTES >> 20));
    if (caps & PDF_CAP_MAP_ROOM)
        noteCut(ti, log, cb, fen,
                "Page %d uses a font whose ToUnicode map passes the document's room of %lld map "
                "entries; the map is read up to that point (later maps not at all), and the "
                "codes it maps past it are read without it.\n",
                pageNo, static_cast<long long>(PDF_MAP_ENTRIES));
    if (cut == PDF_PAGE_CUT)
        noteCut(ti, log, cb, fen,
                "Page %d stopped at its text budget (%lld MB of text items, %lld "
                "characters); the text so far is kept.\n",
                pageNo, static_cast<long long>(PDF_PAGE_ITEM_BYTES >> 20),
                static_cast<long long>(PDF_PAGE_TEXT_UNITS));
    else if (cut == PDF_PAGE_TOKEN_CUT)
        noteCut(ti, log, cb, fen,
                "Page %d stopped at its token budget (%lld tokens of content, forms "
                "included); the text so far is kept.\n",
                pageNo, static_cast<long long>(PDF_PAGE_TOKENS));
    else if (cut == PDF_DOC_CUT)
        noteCut(ti, log, cb, fen,
                "Page %d stopped at the document's content budget (%lld times the "
                "file's size, at least %lld MB); the text so far is kept, and no later "
                "page is read.\n",
                pageNo, static_cast<long long>(PDF_DOC_CONTENT_PER_BYTE),
                static_cast<long long>(PDF_DOC_CONTENT_FLOOR >> 20));
    else if (cut == PDF_DOC_TEXT_CUT)
        noteCut(ti, log, cb, fen,
                "Page %d stopped at the document's text budget (%lld characters a byte of "
                "the file, at least %lld); the text so far is kept, and no later page is "
                "read.\n",
                pageNo, static_cast<long long>(PDF_DOC_TEXT_PER_BYTE),
                static_cast<long long>(PDF_DOC_TEXT_FLOOR));
}

void logOutputCut(const TEXTINFO_V5& ti, FILE* log, OleErrCallback cb, const FEN* fen, int pageNo)
{
    noteCut(ti, log, cb, fen,
            "Page %d stopped at the document's text budget (%lld bytes of output a byte of the "
            "file, at least %lld MB); the text so far is kept, and no later page is read.\n",
            pageNo, static_cast<long long>(kDocOutputPerByte),
            static_cast<long long>(kDocOutputFloor >> 20));
}

// Glyphs left out of the text because their names say they stand for no
// character are told once a document, in the log and to the error
// callback as a warning: the text is whole, but shorter than the page.
void logBlankGlyphs(const TEXTINFO_V5& ti, FILE* log, OleErrCallback cb, const FEN* fen,
                    PDFHANDLE h)
{
    int64_t count = 0;
    if (Pdf_GetBlankGlyphCount(h, &count) != 0 || count <= 0)
        return;
    char line[256];
    if (count == 1)
        std::snprintf(line, sizeof line,
                      "1 glyph of a music font (a notehead, a clef or the like) stands for no "
                      "character; the text leaves it out.\n");
    else
        std::snprintf(line, sizeof line,
                      "%lld glyphs of music fonts (noteheads, clefs and the like) stand for no "
                      "character; the text leaves them out.\n",
                      static_cast<long long>(count));
    vyr_logfprintf(ti.Option, log, "%s", line);
    VYR_ReportDamageWarning(cb, fen, "pdf", line);
}

// Whether the engine's cut of a page ends the document: no later page has
// any text.
bool endsDocument(int cut)
{
    return cut == PDF_DOC_CUT || cut == PDF_DOC_TEXT_CUT;
}

struct LogOwner {
    uint32_t option;
    FILE* h;
    bool own;
    ~LogOwner()
    {
        if (own && h)
            vyr_logfclose(option, h);
    }
};

} // namespace

void copyBounded(char* dst, const char* src, size_t max)
{
    size_t n = 0;
    while (src && n < max && src[n])
        ++n;
    if (n)
        std::memcpy(dst, src, n);
    dst[n] = 0;
}

int ErrorInfoMap(int r)
{
    switch (r) {
    case 0:
        return 0;
    case 12:
        return 12;
    case 22:
    case 24:
    case 25:
        return r;
    case 1000:
    case 1001:
    case 1002:
    case 2000:
    case 2001:
    case 4000:
    case 4001:
    case 4002:
    case 4003:
    case 5001:
    case 5004:
    case 7000:
        return QF_ERR_FORMAT;
    case 1004:
        return 27;
    case 3000:
    case 3001:
    case 3002:
    case 3104:
    case 3116:
    case 5002:
        return QF_ERR_PASSWORD;
    case 5000:
        return QF_ERR_MEMORY;
    case 5003:
        return 11;
    default:
        return QF_ERR_IO;
    }
}

void InitTextInfoMP(PDF_TEXTINFO& p, const TEXTINFO_V5& ti)
{
    std::memset(&p, 0, sizeof p);
    p.version = 1;
    copyBounded(p.GroupName, ti.GroupName, 255);
    copyBounded(p.DefLangName, ti.DefLangName, 255);
    p.bBigEndian = ti.bBigEndian;
    p.Option = ti.Option;
    p.Option1 = ti.Option1;
    p.Size = int32_t(uint64_t(ti.Size) & 0xFFFFFFFFu);
    p.Csv_c = ti.Csv_c;
}

Doc::~Doc()
{
    close();
}

void Doc::close()
{
    if (open) {
        Pdf_FileEnd(h);
        Pdf_FileClose(h);
        open = false;
    }
    if (file.is_open())
        file.close();
}

// Opens the source and hands it to the engine, which reads it whole into
// memory once and never reads the file again; no copy is made here, so the
// document's bytes are held once. The engine's answer (0, 3100..3199 or a
// failure), or -22 when the source cannot be read.
int openDocument(Doc& d, const char* path, const TEXTINFO_V5& ti, FILE* log)
{
    vyr_logfprintf(ti.Option, log, "openPdf: open PDF file.\n");
    // A folder opens as a stream here, but its size reads as huge and its
    // reads fail: it is an input that cannot be read, not a memory failure.
    struct stat st;
    if (path && stat(path, &st) == 0 && S_ISDIR(st.st_mode))
        return -QF_ERR_OPEN_INPUT;
    d.file.open(path, std::ios::binary);
    if (!d.file.is_open())
        return -QF_ERR_OPEN_INPUT;
    vyr_logfprintf(ti.Option, log, "openPdf: PDF file opened.\n");
    PDF_TEXTINFO p;
    InitTextInfoMP(p, ti);
    const int r = Pdf_FileOpen(&d.file, &d.h, &p, &d.encrypted);
    d.open = r != PDF_ERR_MEMORY && d.h != nullptr;
    return r;
}

// The password policy around Pdf_FileBegin: 0 when the document is set
// up, else the status the caller answers.
int doPdfFileBegin(Doc& d, const char* password, const TEXTINFO_V5& ti, FILE* log)
{
    vyr_logfprintf(ti.Option, log, "doPdfFileBegin.\n");
    const int b = Pdf_FileBegin(d.h, password);
    if (b == 0)
        return 0;
    if (b == PDF_ERR_SYNTAX) {
        vyr_logfprintf(ti.Option, log,
                       "doPdfFileBegin: Pdf_FileBegin error. Error code returned from "
                       "Pdf_FileBegin. %d\n",
                       b);
        return QF_ERR_FORMAT;
    }
    if (d.encrypted) {
        vyr_logfprintf(ti.Option, log, "doPdfFileBegin: Password check: start.\n");
        if (!password[0]) {
            if (ti.Option & kOptEmptyPasswordWrong) {
                vyr_logfprintf(ti.Option, log,
                               "doPdfFileBegin: Password check: returns WrongPassWord\n");
                return 5001;
            }
            vyr_logfprintf(ti.Option, log,
                           "doPdfFileBegin: Password check: returns ProtectedByPassWordPDF.\n");
            return 5000;
        }
        vyr_logfprintf(ti.Option, log,
                       "doPdfFileBegin: Password check: Error code returned from "
                       "Pdf_FileBegin. %d\n",
                       b);
        return ErrorInfoMap(b);
    }
    vyr_logfprintf(ti.Option, log, "doPdfFileBegin: No password in PDF.\n");
    vyr_logfprintf(ti.Option, log,
                   "doPdfFileBegin: Pdf_FileBegin error. Error code returned from "
                   "Pdf_FileBegin. %d\n",
                   b);
    return ErrorInfoMap(b);
}

int GetTextContent(const DriverArgs& a)
{
    const ConverterScope converters;
    const TEXTINFO_V5& ti = *a.ti;
    const Switches sw = TransOleOption(ti);
    FEN ownFen;
    std::memset(&ownFen, 0, sizeof ownFen);
    FEN* fen = a.parent;
    const bool hasParent = a.parent != nullptr;
    if (!hasParent) {
        fen = &ownFen;
        std::strncpy(ownFen.OutPath, a.out ? a.out : a.in, sizeof ownFen.OutPath - 1);
        std::strcpy(ownFen.EmbedLabel, "Attach");
        ownFen.PathIsInput = a.out ? 0 : 1;
    }
    LogOwner log{ti.Option, nullptr, false};
    if (hasParent) {
        log.h = a.parent->LogHandle;
    } else {
        char name[1024] = {};
        GetLogFileName(a.out && *a.out ? a.out : a.in, "pdf", name);
        log.h = vyr_logfopen(ti.Option, name);
        log.own = true;
        ownFen.LogHandle = log.h;
    }
    char password[256] = {};
    if (a.password)
        copyBounded(password, a.password, 255);
    const char* who = a.text4 ? "GetText4Content: " : "GetTextContent: ";
    vyr_logfprintf(ti.Option, log.h, "%sbefore openPdfAndCheckPerm.\n", who);

    Doc d;
    const int r = openDocument(d, a.in, ti, log.h);
    if (r == -QF_ERR_OPEN_INPUT)
        return QF_ERR_OPEN_INPUT;
    if (r >= 3100 && r <= 3199) {
        vyr_logfprintf(ti.Option, log.h, "openPdfAndCheckPerm: check permission.\n");
        int p = 0;
        const int f = Pdf_CheckPermission(d.h, &p);
        if (f != 0) {
            vyr_logfprintf(ti.Option, log.h,
                           "openPdfAndCheckPerm: Error code returned from Pdf_CheckPermission. "
                           "%d\n",
                           f);
            return ErrorInfoMap(r);
        }
        const uint32_t o = ti.Option;
        if ((!(p & 0x4) && (o & 0x10000000)) || (!(p & 0x8) && (o & 0x20000000)) ||
            (!(p & 0x10) && (o & 0x40000000)) || (!(p & 0x20) && (o & 0x80000000)) ||
            (!(p & 0x200) && (ti.Option1 & kOpt1RefuseNoAccessibility))) {
            vyr_logfprintf(ti.Option, log.h, "openPdfAndCheckPerm: ProtectedByOwnerPassWordPDF\n");
            return 5003;
        }
    } else if (r != 0) {
        vyr_logfprintf(ti.Option, log.h, "openPdfAndCheckPerm: PDF file open Error %d\n", r);
        return ErrorInfoMap(r);
    }

    vyr_logfprintf(ti.Option, log.h, "%sbefore getPdfPageNumber.\n", who);
    if (a.page && *a.page == 0) {
        // An encrypted document may keep its page tree in an object stream
        // that only its key opens: it is counted with the key where the
        // password gives one; else its tree is read as it stands, and when
        // that gives no count the password answers as the text's does.
        int n = 0;
        const int keyed = d.encrypted > 0 ? doPdfFileBegin(d, password, ti, log.h) : -1;
        int g = keyed == 0 ? Pdf_GetPageCount(d.h, &n) : Pdf_GetPagesNumber(d.h, &n);
        if (keyed > 0 && (g != 0 || n <= 0)) {
            g = keyed;
            n = 0;
        }
        *a.page = n;
        return g;
    }

    vyr_logfprintf(ti.Option, log.h, "%sbefore doPdfFileBegin.\n", who);
    if (int b = doPdfFileBegin(d, password, ti, log.h))
        return b;

    FontInfoTbl fonts;
    if (int f = Pdf_MakeFontTblData(d.h, &fonts)) {
        vyr_logfprintf(ti.Option, log.h, "get font information list Err %d\n", f);
        return f;
    }
    vyr_logfprintf(ti.Option, log.h, "pdf-Pdf_GetPageCount \n");
    int count = 0;
    Pdf_GetPageCount(d.h, &count);
    vyr_logfprintf(ti.Option, log.h, "get total pages number is %d\n", count);
    if (count <= 0)
        return 0;

    FILE* out = a.outFile;
    bool openedHere = false;
    int status = 0;
    if (a.out && *a.out && !a.os) {
        out = VYR_FileOpen(a.out, "wb+");
        vyr_logfprintf(ti.Option, log.h, "Open Txtfile\n");
        if (out)
            openedHere = true;
        else
            status = QF_ERR_OPEN_OUTPUT;
    }
    auto dropOutput = [&] {
        if (openedHere) {
            if (out)
                VYR_FileClose(out);
            out = nullptr;
            VYR_FileRemove(a.out);
            openedHere = false;
        }
    };
    const bool onePage = a.page && *a.page != 0;
    int64_t written = 0;
    // Some page showed more than blanks: written bytes of blanks, line ends
    // and page separators alone are no text.
    bool ink = false;
    // Nothing is written anywhere without an output.
    std::ostream* os = a.os;
    FILE* sink = status == 0 ? out : nullptr;

    // The collectors' bytes and block lists, the blocks held on their
    // baselines and the room the text's line gaps are worked in, kept from
    // page to page.
    LineStore stores[3];
    BaselineRun run;
    OverprintFilter overprint;
    FontBlanks blanks;
    // The flags of a text hold for the whole document: its pages share them.
    std::vector<FlagMemo> memos(kFlagMemos);
    CPdfText::GapScratch gaps;
    const CrlfData crlf(ti);
    OutputBudget budget(ti, documentOutputBound(a.in));
    for (int counter = 0; counter < count;) {
        ++counter;
        vyr_logfprintf(ti.Option, log.h, "do while: PageNO is %d\n", counter);
        std::unique_ptr<CPdfText> text(new CPdfText);
        std::unique_ptr<CPdfAcroform> forms(new CPdfAcroform);
        std::unique_ptr<CPdfAnnots> annots(new CPdfAnnots);
        text->lines.useStore(&stores[0]);
        text->useScratch(&gaps);
        forms->lines.useStore(&stores[1]);
        annots->lines.useStore(&stores[2]);
        int pageNo = onePage ? *a.page : counter;
        const PageResult pr = GetPerPageContent(&pageNo, d.h, *text, *forms, *annots, run,
                                                overprint, blanks, memos, ti, crlf);
        if (pr.fatal) {
            vyr_logfprintf(ti.Option, log.h, "GetPerPageContent Err %d\n", pr.status);
            dropOutput();
            return pr.status == QF_ERR_NO_TEXT ? QF_ERR_NO_TEXT : ErrorInfoMap(pr.status);
        }
        ink = ink || pr.ink || !forms->lines.empty() || !annots->lines.empty();
        CPdfPageBaseArray arrays[3];
        CPdfPageBase* made[3] = {text.release(), forms.release(), annots.release()};
        for (int i = 0; i < 3; ++i) {
            if (made[i]->lines.empty())
                delete made[i];
            else
                arrays[i].items.push_back(made[i]);
        }
        if (status == 0) {
            static const char* kNames[3] = {"PageTxtArr", "PageAcroformArr", "PageAnnotsArr"};
            for (int i = 0; i < 3 && status == 0 && !budget.cut(); ++i)
                for (size_t k = 0; k < arrays[i].items.size(); ++k) {
                    CPdfPageBase* c = arrays[i].items[k];
                    c->AddEnter();
                    status = budget.write(*c, os, sink, &written);
                    vyr_logfprintf(ti.Option, log.h, "OutPutTextContent %s[i]'s i is %d\n",
                                   kNames[i], int(k));
                    if (status != 0 || budget.cut())
                        break;
                }
            if (status == 0 && !budget.cut() && count > 1 && (onePage || counter < count) &&
                (ti.Option & kOptPageSeparator) && !endsDocument(pr.cut))
                status = writeSeparator(ti, os, sink, &written, budget);
        }
        // Where the written bytes reached the budget, that is the cut to
        // tell, whether or not the engine's count of characters ran out on
        // the same page.
        logCut(ti, log.h, a.cb, fen, pageNo,
               budget.cut() && pr.cut == PDF_DOC_TEXT_CUT ? 0 : pr.cut, pr.caps);
        if (budget.cut())
            logOutputCut(ti, log.h, a.cb, fen, pageNo);
        // A page that could not be written whole (the caller's limit, a
        // write that failed) ends the document: no later page is read.
        if (onePage || status != 0 || budget.cut() || endsDocument(pr.cut))
            break;
    }
    vyr_logfprintf(ti.Option, log.h, "do while finished\n");
    logBlankGlyphs(ti, log.h, a.cb, fen, d.h);

    if (status != 0 && status != QF_ERR_LIMIT) {
        dropOutput();
        vyr_logfprintf(ti.Option, log.h, "Close file return Err %d\n", status);
        return status;
    }
    int child = 0;
    // Text of embedded files goes into the same output: a document of blanks
    // that carries files is not judged by its own pages.
    bool carries = false;
    if (status == 0 && sw.refuse) {
        EmbedFileListTD list;
        Pdf_GetEmbedFilesList(d.h, &list);
        vyr_logfprintf(ti.Option, log.h, "Pdf_GetEmbedFilesList filelist.iCurSize is %d\n",
                       list.iCurSize);
        if (list.iCurSize > 0)
            child = QF_ERR_EMBED_REFUSED;
    } else if (sw.embed && (status == 0 || !sw.shared)) {
        EmbedFileListTD list;
        Pdf_GetEmbedFilesList(d.h, &list);
        vyr_logfprintf(ti.Option, log.h, "Pdf_GetEmbedFilesList filelist.iCurSize is %d\n",
                       list.iCurSize);
        carries = list.iCurSize > 0;
        if (hasParent && sw.shared)
            fen->OutBytes += written;
        else
            fen->OutBytes = written;
        for (int i = 0; i < list.iCurSize && list.entries; ++i) {
            vyr_logfprintf(ti.Option, log.h, "filelist.iCurSize ii is %d\n", i);
            char path[256] = {};
            if (Pdf_GetEmbedFilePath(d.h, &list.entries[i], path, sizeof path) != 0)
                continue;
            int c = 0;
            if (os)
                c = VYR_GetInsertFileTextStreamWithErrCallback(path, os, a.ti, fen, a.cb);
            else if (out)
                c = VYR_GetInsertFileTextWithErrCallback(path, out, a.ti, fen, a.cb);
            VYR_ASC_remove(path);
            if (c != 0) {
                if (sw.goOn || c == QF_ERR_LIMIT) {
                    child = c;
                    continue;
                }
                // One bad file must not keep the document's own text from
                // the caller: it is left out, and the caller hears of it once.
                vyr_logfprintf(ti.Option, log.h,
                               "embedded file failed with %d; the document goes on without it\n",
                               c);
                qf_ReportError(a.cb, fen, "pdf", c, 0);
            }
        }
    }

    if (status == 0 && written > 0 && !ink && !carries) {
        vyr_logfprintf(ti.Option, log.h, "only blanks were written: no text\n");
        written = 0;
    }
    if (openedHere) {
        const bool closeFailed = VYR_FileClose(out) != 0;
        out = nullptr;
        if (closeFailed) {
            VYR_FileRemove(a.out);
            return QF_ERR_WRITE;
        }
        // This call's own count: the output may be a device whose size
        // reads 0 however much went into it.
        if (written <= 0) {
            VYR_FileRemove(a.out);
            status = QF_ERR_NO_TEXT;
        }
    } else if (os && written == 0) {
        // This call's own count: a pipe or a null device tells 0 however
        // much went into it.
        status = QF_ERR_NO_TEXT;
    } else if (!os && written == 0) {
        // The caller's own file (or none): nothing written is no text.
        status = QF_ERR_NO_TEXT;
    }
    vyr_logfprintf(ti.Option, log.h, "%s",
                   a.text4 ? "GetTextContent finished\n" : "GetTextContent finished.\n");
    return child != 0 ? child : status;
}

} // namespace vyrpdf
