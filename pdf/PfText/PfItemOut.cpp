// Page item output: the caller fetches a page's items one at a time, the
// text items that lie on the page first (in display coordinates, origin
// at the top left), then the annotations, then the form fields, then one
// end-of-page item. Also the language and writing mode of a font's CMap or
// encoding, which the text interpreter gives every item.
#include "PdfForm.h"
#include "PdfText.h"
#include "pf_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <strings.h>
#include <vector>

namespace DER_OVOZOZUZU {

const FCMAP FCMAP_TABLE[FCMAP_ROWS] = {
    {"WinAnsiEncoding", "English", 0},
    {"MacRomanEncoding", "English", 0},
    {"MacExpertEncoding", "English", 0},
    {"83pv-RKSJ-H", "Japanese", 0},
    {"90ms-RKSJ-H", "Japanese", 0},
    {"90ms-RKSJ-V", "Japanese", 1},
    {"UniJIS-UCS2-H", "Japanese", 0},
    {"UniJIS-UCS2-V", "Japanese", 1},
    {"90msp-RKSJ-H", "Japanese", 0},
    {"90msp-RKSJ-V", "Japanese", 1},
    {"UniJIS-UCS2-HW-H", "Japanese", 0},
    {"UniJIS-UCS2-HW-V", "Japanese", 1},
    {"90pv-RKSJ-H", "Japanese", 0},
    {"Add-RKSJ-H", "Japanese", 0},
    {"Add-RKSJ-V", "Japanese", 1},
    {"EUC-H", "Japanese", 0},
    {"EUC-V", "Japanese", 1},
    {"Ext-RKSJ-H", "Japanese", 0},
    {"Ext-RKSJ-V", "Japanese", 1},
    {"H", "Japanese", 0},
    {"V", "Japanese", 1},
    {"UniJIS-UTF16-H", "Japanese", 0},
    {"UniJIS-UTF16-V", "Japanese", 1},
    {"GB-EUC-H", "Chinese", 0},
    {"GB-EUC-V", "Chinese", 1},
    {"GBKp-EUC-H", "Chinese", 0},
    {"GBKp-EUC-V", "Chinese", 1},
    {"GBK-EUC-H", "Chinese", 0},
    {"GBK-EUC-V", "Chinese", 1},
    {"GBpc-EUC-H", "Chinese", 0},
    {"GBpc-EUC-V", "Chinese", 1},
    {"GBpc-EUC-UCS2C", "Chinese", 0},
    {"GBpc-EUC-UCS2", "Chinese", 0},
    {"UniGB-UCS2-H", "Chinese", 0},
    {"UniGB-UCS2-V", "Chinese", 1},
    {"UniGB-UTF16-H", "Chinese", 0},
    {"UniGB-UTF16-V", "Chinese", 1},
    {"B5pc-H", "ChineseT", 0},
    {"B5pc-V", "ChineseT", 1},
    {"ETen-B5-H", "ChineseT", 0},
    {"ETen-B5-V", "ChineseT", 1},
    {"ETenms-B5-H", "ChineseT", 0},
    {"ETenms-B5-V", "ChineseT", 1},
    {"CNS-EUC-H", "ChineseT", 0},
    {"CNS-EUC-V", "ChineseT", 1},
    {"UniCNS-UCS2-H", "ChineseT", 0},
    {"UniCNS-UCS2-V", "ChineseT", 1},
    {"UniCNS-UTF16-H", "ChineseT", 0},
    {"UniCNS-UTF16-V", "ChineseT", 1},
    {"B5pc-UCS2C", "ChineseT", 0},
    {"ETen-B5-UCS2", "ChineseT", 0},
    {"KSC-EUC-H", "Korean", 0},
    {"KSC-EUC-V", "Korean", 1},
    {"KSCms-UHC-H", "Korean", 0},
    {"KSCms-UHC-V", "Korean", 1},
    {"KSCms-UHC-HW-H", "Korean", 0},
    {"KSCms-UHC-HW-V", "Korean", 1},
    {"KSCpc-EUC-H", "Korean", 0},
    {"UniKS-UCS2-H", "Korean", 0},
    {"UniKS-UCS2-V", "Korean", 1},
    {"UniKS-UTF16-H", "Korean", 0},
    {"UniKS-UTF16-V", "Korean", 1},
    {"KSCpc-EUC-UCS2C", "Korean", 0},
    {"KSCms-UHC-UCS2", "Korean", 0},
    {"", "", 0},
};

namespace {

const FCMAP* findFcmap(const char* name)
{
    // The rows by name, sorted once; looked up for every shown string.
    static const std::vector<const FCMAP*> index = [] {
        std::vector<const FCMAP*> v;
        for (const FCMAP& row : FCMAP_TABLE)
            if (row.name[0])
                v.push_back(&row);
        std::sort(v.begin(), v.end(),
                  [](const FCMAP* a, const FCMAP* b) { return std::strcmp(a->name, b->name) < 0; });
        return v;
    }();
    auto it =
        std::lower_bound(index.begin(), index.end(), name, [](const FCMAP* row, const char* n) {
            return std::strcmp(row->name, n) < 0;
        });
    return it != index.end() && std::strcmp((*it)->name, name) == 0 ? *it : nullptr;
}

bool accepted(const TxtTD& t, float width, float height)
{
    if (t.codes.length <= 0 || !t.codes.data)
        return false;
    const float x = t.prop.x, y = t.prop.y, size = t.prop.fontSize;
    // Written so that a NaN position fails every test.
    if (!(x > -0.4f * size || x > -5.5f) || !(y > -5.5f))
        return false;
    // A glyph stands on its baseline: one whose baseline is the page's
    // bottom edge (a logo's letter set at the origin of a page cut to it),
    // or a little below it, still shows above the edge. A line cropped
    // away under the last one (its baseline a line's height lower) stays
    // out.
    return x < width && y < height + 0.25f * size;
}

// The bits in which part differs from clean, folded into acc: two words
// at a time without an early exit, so that all parts of a record share one
// accumulator and one final test (cheaper than a library compare).
#if defined(__GNUC__)
typedef uint64_t DiffWords __attribute__((vector_size(16)));
inline bool anyBits(DiffWords acc)
{
    return (acc[0] | acc[1]) != 0;
}
#else
struct DiffWords {
    uint64_t w[2] = {0, 0};
    DiffWords& operator|=(const DiffWords& o)
    {
        w[0] |= o.w[0];
        w[1] |= o.w[1];
        return *this;
    }
    DiffWords operator^(const DiffWords& o) const
    {
        return DiffWords{{w[0] ^ o.w[0], w[1] ^ o.w[1]}};
    }
};
inline bool anyBits(DiffWords acc)
{
    return (acc.w[0] | acc.w[1]) != 0;
}
#endif

template <class T> void foldDiff(DiffWords& acc, const T& part, const T& clean)
{
    static_assert(sizeof(T) % 8 == 0, "whole words");
    const char* have = reinterpret_cast<const char*>(&part);
    const char* want = reinterpret_cast<const char*>(&clean);
    size_t k = 0;
    for (; k + 16 <= sizeof(T); k += 16) {
        DiffWords a, b;
        std::memcpy(&a, have + k, 16);
        std::memcpy(&b, want + k, 16);
        acc |= a ^ b;
    }
    if (k < sizeof(T)) {
        DiffWords a{}, b{};
        std::memcpy(&a, have + k, 8);
        std::memcpy(&b, want + k, 8);
        acc |= a ^ b;
    }
}

template <class T> void resetIfChanged(T& part, const T& clean)
{
    DiffWords acc{};
    foldDiff(acc, part, clean);
    if (anyBits(acc))
        part = clean;
}

void endItem(WorkInfoTD* work, PageTD* page, int* index)
{
    page->content.Init();
    page->kind = work->curPageNo == work->pageCount ? PAGEITEM_DOC_END : PAGEITEM_PAGE_END;
    page->itemNo = *index;
    *index = *index + 1;
}

} // namespace

void GetLangue(char* language)
{
    if (!language || std::strlen(language) < 3)
        return;
    static const char* const kWords[] = {"English", "Japanese", "Chinese", "Korean"};
    for (const char* w : kWords) {
        if (strncasecmp(language, w, 3) == 0) {
            std::strcpy(language, w);
            return;
        }
    }
}

void GetWModeFromFont(WorkInfoTD* work, TxtPropTD* prop)
{
    const int fi = prop->fontIndex;
    if (fi < 0 || fi >= static_cast<int>(work->fontList.size()) || !work->fontList[size_t(fi)])
        return;
    const FontTD* font = work->fontList[size_t(fi)];
    prop->vertical = font->wMode ? 1 : 0;
    if ((font->encoding.name.length() == 0))
        return;
    if (const FCMAP* row = findFcmap(font->encoding.name.c_str())) {
        std::strncpy(prop->langName, row->language, sizeof prop->langName - 1);
        prop->langName[sizeof prop->langName - 1] = 0;
        prop->vertical = row->vertical;
    }
}

void GetPaperInfoFromWorkInfo(WorkInfoTD* work, PageTD* page)
{
    PaperTD& p = page->paper;
    p = work->pageInfo.paper;
    p.rotation = ((p.rotation % 360) + 360) % 360;
    if (work->textInfo.version & 0xF0000000u)
        return;
    float* r = p.pageRect;
    if (p.rotation == 90 || p.rotation == 270) {
        std::swap(r[0], r[1]);
        std::swap(r[2], r[3]);
    }
    if (std::fabs(double(r[0])) > 0.1 || std::fabs(double(r[1])) > 0.1) {
        r[2] = std::fabs(r[2] - r[0]);
        r[3] = std::fabs(r[3] - r[1]);
        r[0] = r[1] = 0;
    }
}

// Beside the hand-out, its only user on the text road, so that it is
// inlined there (it runs once per item).
void ConFile2DisplayLocal(WorkInfoTD* work, float& x, float& y)
{
    const PaperTD& p = work->pageInfo.paper;
    const float x0 = p.CropBox[0], y0 = p.CropBox[1], x1 = p.CropBox[2], y1 = p.CropBox[3];
    const float ox = x, oy = y;
    switch (p.rotation) {
    case 0:
        x = ox - x0;
        y = y1 - oy;
        break;
    case 90:
    case -270:
        x = oy - y0;
        y = ox - x0;
        break;
    case 180:
    case -180:
        x = x1 - ox;
        y = oy - y0;
        break;
    case 270:
    case -90:
        x = y1 - oy;
        y = x1 - ox;
        break;
    default:
        x = 0;
        y = 0;
        break;
    }
}

int pfOutTxtToPageTD(WorkInfoTD* work, TxtTD* out, const TxtTD* item)
{
    out->seqNo = item->seqNo;
    out->codeCount = item->codeCount;
    out->spaceCount = item->spaceCount;
    out->prop = item->prop;
    out->codeSet = item->codeSet;
    out->textObjectNo = item->textObjectNo;
    out->flags = item->flags & (TXT_OWN_POSITION | TXT_ACTUAL_TEXT | TXT_CHARS_READ |
                                TXT_BLANKS_ONLY | TXT_INVISIBLE);
    const CmTD& m = item->prop.matrix;
    // The size the layout measures its gaps and lines by is the em of the
    // glyphs: a Type 3 font's may be many of its sizes. A font of a few
    // glyphs in pixels takes the em of the document's pixel font of most
    // glyphs: their bitmaps share a resolution.
    constexpr uint32_t kFewGlyphs = 10;
    const int32_t index = item->prop.fontIndex;
    const FontTD* font = work && index >= 0 && size_t(index) < work->fontList.size()
                             ? work->fontList[size_t(index)]
                             : nullptr;
    float em = font ? font->emScale : 1.0f;
    if (font && em != 1 && font->emGlyphs < kFewGlyphs && work->pixelEmGlyphs >= kFewGlyphs)
        em = work->pixelEmScale;
    const float size = item->prop.fontSize * em;
    out->prop.fontSize =
        std::fabs(m.a * m.d) > std::fabs(m.b * m.c) ? std::fabs(size * m.d) : std::fabs(size * m.c);
    return PF_OK;
}

int pfOutImgToPageTD(ImgTD* out, const ImgTD* in)
{
    out->kind = in->kind;
    out->width = in->width;
    out->height = in->height;
    out->bitsPerComponent = in->bitsPerComponent;
    out->components = in->components;
    out->colorSpace = in->colorSpace;
    out->filter = in->filter;
    out->imageMask = in->imageMask;
    out->interpolate = in->interpolate;
    out->dataLength = in->dataLength;
    out->reserved = in->reserved;
    out->matrix = in->matrix;
    std::memcpy(out->name, in->name, sizeof out->name);
    return PF_OK;
}

void CoordinateTrans(const CmTD* m, CoordTD* point)
{
    const float x = point->x, y = point->y;
    point->x = m->a * x + m->c * y + m->e;
    point->y = m->b * x + m->d * y + m->f;
}

int GetVELQ2Contents(WorkInfoTD* work, PageTD* page, int* index)
{
    PageInfoTD& p = work->pageInfo;
    page->glyphUnits = nullptr;
    page->glyphCount = 0;
    const int t = static_cast<int>(p.txtList.size());
    int i = *index;
    if (i >= 0 && i < t) {
        if (i > 0 && page->kind == PAGEITEM_TEXT) {
            // The record was last reset for the previous text item, which
            // filled only its text part: the annotation and form-field
            // parts (the costly ones to reset) are reset already.
            // Only parts a caller changed are written again (the writes
            // cost more than the rest of the hand-out); the text part is
            // written whole below but for these two fields.
            static const ImgTD kImage;
            static const GraphicGroupTD kGroup;
            static const ColorTDEx kColor;
            static const CmTD kMatrix;
            CONTENT_TYPE_TD& c = page->content;
            // One test for all parts: a caller rarely changes any.
            DiffWords diff{};
            foldDiff(diff, c.image, kImage);
            foldDiff(diff, c.group, kGroup);
            foldDiff(diff, c.strokeColor, kColor);
            foldDiff(diff, c.fillColor, kColor);
            foldDiff(diff, c.matrix, kMatrix);
            if (anyBits(diff)) {
                resetIfChanged(c.image, kImage);
                resetIfChanged(c.group, kGroup);
                resetIfChanged(c.strokeColor, kColor);
                resetIfChanged(c.fillColor, kColor);
                resetIfChanged(c.matrix, kMatrix);
            }
            c.text.flags = 0;
            c.text.codeOffsets = nullptr;
            c.lineWidth = 0;
        } else {
            page->content.Init();
        }
        page->kind = PAGEITEM_TEXT;
        if (i == 0) {
            const PaperTD& paper = p.paper;
            float width = paper.pageRect[2] - paper.pageRect[0];
            float height = paper.pageRect[3] - paper.pageRect[1];
            if (std::abs(paper.rotation) == 90 || std::abs(paper.rotation) == 270)
                std::swap(width, height);
            p.pageWidth = width;
            p.pageHeight = height;
        }
        TxtTD& out = page->content.text;
        for (; i < t; ++i) {
            const TxtTD* src = p.txtList[size_t(i)];
            if (!src)
                continue;
            pfOutTxtToPageTD(work, &out, src);
            ConFile2DisplayLocal(work, out.prop.x, out.prop.y);
            out.codes = src->codes;
            if (accepted(out, p.pageWidth, p.pageHeight)) {
                out.codeOffsets = src->codeOffsets;
                if (!p.glyphRuns.empty()) {
                    const auto run = p.glyphRuns.find(src);
                    if (run != p.glyphRuns.end() &&
                        size_t(run->second.first) + run->second.second <= p.glyphUnits.size()) {
                        page->glyphUnits = p.glyphUnits.data() + run->second.first;
                        page->glyphCount = int32_t(run->second.second);
                    }
                }
                page->itemNo = i;
                *index = i + 1;
                return PF_OK;
            }
        }
        page->content.Init();
        page->kind = PAGEITEM_NONE;
        page->itemNo = t;
        *index = t;
        return PF_OK;
    }
    const int32_t options = p.pageOptions;
    const int a = static_cast<int>(p.annots.size());
    const int f = static_cast<int>(p.formIndex.size());
    if (i < 0) {
        *index = t + a + f;
        endItem(work, page, index);
        return PF_OK;
    }
    if (i < t + a) {
        if (options & 0x50) {
            page->content.Init();
            page->kind = PAGEITEM_ANNOT;
            page->itemNo = i;
            page->content.annot = p.annots[size_t(i - t)];
            *index = i + 1;
            return PF_OK;
        }
        // Without the annotation bits the form fields still follow.
        i = t + a;
    }
    if (i < t + a + f && (options & 0x20)) {
        for (; i < t + a + f; ++i) {
            const int32_t k = p.formIndex[size_t(i - t - a)];
            if (k < 0 || k >= static_cast<int32_t>(work->acroForm.fields.size()))
                continue;
            page->content.Init();
            page->kind = PAGEITEM_FORM;
            page->itemNo = i;
            page->content.form = work->acroForm.fields[size_t(k)];
            FilterCurPageAcroForm(work, &page->content.form);
            *index = i + 1;
            return PF_OK;
        }
    }
    *index = std::max(i, t + a + f);
    endItem(work, page, index);
    return PF_OK;
}

} // namespace DER_OVOZOZUZU
