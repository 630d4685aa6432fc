// What a page needs of the form table: the fields with a widget on the
// page, their order on the page, the conversion of their texts (once per
// field and document), the page's widgets first in each field handed out;
// and the release of the table with the document.
//
// The page's annotation references are sorted once per page and searched,
// so selecting the fields of a page and putting each field's widgets in
// order cost one pass over the widgets, not one per annotation; the sort
// recurses only into the smaller partition, so its stack depth stays
// logarithmic.
#include "PdfAnnots.h"
#include "PdfFont.h"
#include "PdfText.h"
#include "pf_form_internal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

namespace DER_OVOZOZUZU {

namespace {

// Packs a reference into one sortable number: the object number in the upper 32 bits, the
// generation in the lower. 12 0 gives 12 * 2^32 = 51539607552. The cast to uint32_t keeps a
// negative generation from spreading its sign over the object number.
int64_t refKey(const objrTDEx& r)
{
    return (int64_t(r.objNum) << 32) ^ uint32_t(r.genNum);
}

// The page's annotation references, sorted; built again when the page or
// its list changed.
const std::vector<int64_t>& annotationRefs(WorkInfoTD* work)
{
    PageInfoTD& p = work->pageInfo;
    // With page number and length unchanged the sorted list is reused, so callers may ask for it
    // once per field without sorting again. The returned reference shows the new content after a
    // rebuild, so it should not be held across a change of page.
    if (p.annotRefsPage != work->curPageNo || p.annotRefs.size() != p.annots.size()) {
        p.annotRefs.clear();
        p.annotRefs.reserve(p.annots.size());
        for (const AnnotsTD& a : p.annots)
            p.annotRefs.push_back(refKey(a.ref));
        std::sort(p.annotRefs.begin(), p.annotRefs.end());
        p.annotRefsPage = work->curPageNo;
    }
    return p.annotRefs;
}

template <class Kid>
bool onPage(const Kid& kid, const objrTDEx& page, const std::vector<int64_t>& annots)
{
    // kid.page has two meanings. With hasPage set it is the page and is compared directly;
    // otherwise it is looked up among the page's annotation references. The search needs annots
    // sorted by refKey, as annotationRefs delivers it.
    return kid.hasPage ? kid.page == page
                       : std::binary_search(annots.begin(), annots.end(), refKey(kid.page));
}

template <class Record>
bool anyKidOnPage(const Record* rec, const objrTDEx& page, const std::vector<int64_t>& annots)
{
    if (!rec)
        return false;
    for (const auto& kid : rec->kids)
        if (onPage(kid, page, annots))
            return true;
    return false;
}

// The page's widgets to the front, in their previous relative order.
template <class Record>
void frontKids(Record* rec, const objrTDEx& page, const std::vector<int64_t>& annots)
{
    if (!rec)
        return;
    // f counts the page's widgets placed so far and never passes j. With kids A, B, C, D and B and
    // D on the page, j = 1 gives B, A, C, D and j = 3 gives B, D, C, A: the page's widgets keep
    // their order, the others need not.
    size_t f = 0;
    for (size_t j = 0; j < rec->kids.size(); ++j) {
        if (!onPage(rec->kids[j], page, annots))
            continue;
        if (f != j)
            std::swap(rec->kids[f], rec->kids[j]);
        ++f;
    }
}

// The sort keys of one field: the upper edge as the result, the left edge through left.
// GetAcroRect reads the first widget only, so a field with several widgets is placed by that one.
float topEdge(WorkInfoTD* work, int k, float* left)
{
    RectTD r;
    const auto& fields = work->acroForm.fields;
    if (k >= 0 && static_cast<size_t>(k) < fields.size())
        GetAcroRect(fields[size_t(k)], &r);
    *left = r.x1;
    return r.y2;
}

// The font and code-table state a conversion rewrites in a font of the
// document's list, put back afterwards: the same font may show page text.
struct FontStateGuard {
    FontTD* font;
    unsigned char codeTable[256];
    // Only the pointer is saved and put back, not the table it points to; codeTable, by contrast,
    // is copied byte for byte.
    const uint32_t* glyphTable;
    int32_t method;
    // Reads through f at once, so the font must have been tested for null first. Being a local
    // object, the guard restores the font on every way out of the function, failures included.
    explicit FontStateGuard(FontTD* f) : font(f), glyphTable(f->glyphTable), method(f->method)
    {
        std::memcpy(codeTable, f->codeTable, sizeof codeTable);
    }
    ~FontStateGuard()
    {
        std::memcpy(font->codeTable, codeTable, sizeof codeTable);
        font->glyphTable = glyphTable;
        font->method = method;
    }
};

// Null for an index outside the list. convertField uses -1 for "no font", which ends up here and
// turns each conversion into a no-op.
FontTD* fontAt(WorkInfoTD* work, int fontIndex)
{
    if (fontIndex < 0 || static_cast<size_t>(fontIndex) >= work->fontList.size())
        return nullptr;
    return work->fontList[size_t(fontIndex)];
}

void convertBuffer(WorkInfoTD* work, BinaryBuffer& b, int font)
{
    int n = static_cast<int>(b.length());
    ProAcroCode(work, b, &n, font);
}

void convertFormat(WorkInfoTD* work, AcroFieldFormatTD& fmt, int font)
{
    // Only kinds 3 and 6 have texts converted; for other kinds the format is left as it was read.
    if (fmt.scriptKind == 3) {
        ProAcroBlockCode(work, &fmt.dateFormat, font);
    } else if (fmt.scriptKind == 6) {
        ProAcroBlockCode(work, &fmt.otherFormat, font);
        ProAcroBlockCode(work, &fmt.otherKeystroke, font);
    }
}

void convertActions(WorkInfoTD* work, AcroAttributeTD& attr, int font)
{
    for (AcroActionTD& a : attr.actions)
        ProAcroBlockCode(work, &a.description, font);
}

// A widget's own default appearance makes its font current for it and the
// widgets after it. 0, or the resolution's failure.
int widgetFont(WorkInfoTD* work, AcroAttributeTD& attr, int& font)
{
    // font is both input and output: without a default appearance, or when the resolution fails,
    // it keeps the value it came in with.
    if (!attr.hasDA)
        return PF_OK;
    if (int rc = GetFontIndex(work->fontList, &attr.defaultAP))
        return rc;
    font = attr.defaultAP.fontIndex;
    return PF_OK;
}

// Converts one field's texts. 0, or the failure of a font resolution.
int convertField(WorkInfoTD* work, AcroFormTD& f)
{
    AcroFormTblTD& tbl = work->acroForm;
    AcroAttributeTD* attr = fieldAttributes(f);
    if (!attr)
        return PF_OK;
    // The font is chosen in steps: the field's own default appearance; failing that, nothing is
    // converted when the form's resources brought no font, which shows as an empty range such as
    // firstDRFont 4 and endDRFont 4; then the form's default appearance for a signature or a field
    // without kids; and the first resource font for the rest.
    int font = -1;
    if (attr->hasDA) {
        if (int rc = GetFontIndex(work->fontList, &attr->defaultAP))
            return rc;
        font = attr->defaultAP.fontIndex;
    } else if (tbl.firstDRFont >= tbl.endDRFont) {
        return PF_OK; // no font to read the texts with
    } else if (fieldHasKids(f) == 0 || f.kind == ACRO_SIGNATURE) {
        // A copy, because GetFontIndex stores its result in the entry it is given and the form's
        // default is shared by all fields. For a signature a failed resolution becomes -1, so the
        // field is kept with its texts unconverted; other kinds report the failure and are
        // skipped.
        AcroDefaultAPTD da = tbl.defaultAP;
        const int rc = GetFontIndex(work->fontList, &da);
        if (rc != PF_OK && f.kind != ACRO_SIGNATURE)
            return rc;
        font = rc == PF_OK ? da.fontIndex : -1;
    } else {
        font = tbl.firstDRFont;
    }
    // The texts are converted in place, so a second run would take converted text for raw codes.
    // ConvertAcroFormCode keeps the record of what has been done and must stay the gate to this
    // function.
    switch (f.kind) {
    case ACRO_PUSHBUTTON: {
        AcroButtonTD& r = *f.button;
        ProAcroBlockCode(work, &r.attr.name, font);
        convertBuffer(work, r.attr.defaultAP.fontName, font);
        ProAcroBlockCode(work, &r.attr.tooltip, font);
        // font carries over from one widget to the next. If the field starts with font 2 and only
        // the second of three widgets has its own font 5, the captions are read with 2, 5 and 5.
        for (AcroButtonKidsTD& k : r.kids) {
            if (int rc = widgetFont(work, k.attr, font))
                return rc;
            ProAcroBlockCode(work, &k.normalCaption, font);
            ProAcroBlockCode(work, &k.downCaption, font);
            ProAcroBlockCode(work, &k.rolloverCaption, font);
            convertActions(work, k.attr, font);
        }
        break;
    }
    case ACRO_CHECKBOX:
    case ACRO_RADIO: {
        const bool check = f.kind == ACRO_CHECKBOX;
        // One reference serves both records, which works only while radio and check box kids share
        // the same element type.
        std::vector<AcroCheckKidsTD>& kids = check ? f.check->kids : f.radio->kids;
        ProAcroBlockCode(work, &attr->name, font);
        if (check) {
            ProAcroBlockCode(work, &attr->tooltip, font);
            ProAcroBlockCode(work, &f.check->value, font);
            convertBuffer(work, attr->defaultAP.fontName, font);
        } else {
            convertBuffer(work, attr->defaultAP.fontName, font);
            ProAcroBlockCode(work, &attr->tooltip, font);
        }
        for (AcroCheckKidsTD& k : kids) {
            if (int rc = widgetFont(work, k.attr, font))
                return rc;
            // State names are converted for check boxes only; those of a radio button stay as they
            // were read.
            if (check)
                ProAcroBlockCode(work, &k.stateNames, font);
            convertBuffer(work, k.checkStyle, font);
            convertActions(work, k.attr, font);
        }
        break;
    }
    case ACRO_CHOICE: {
        AcroChoiceTD& r = *f.choice;
        ProAcroBlockCode(work, &r.attr.name, font);
        ProAcroBlockCode(work, &r.attr.tooltip, font);
        convertBuffer(work, r.attr.defaultAP.fontName, font);
        ProAcroBlockCode(work, &r.value, font);
        ProAcroBlockCode(work, &r.defaultValue, font);
        // Only the displayed text of an option is converted; exportValue keeps the bytes from the
        // document.
        for (ChBoxOptionListTD& o : r.options)
            ProAcroBlockCode(work, &o.displayText, font);
        convertFormat(work, r.format, font);
        for (AcroChoiceKidsTD& k : r.kids) {
            if (int rc = widgetFont(work, k.attr, font))
                return rc;
            convertActions(work, k.attr, font);
        }
        break;
    }
    case ACRO_TEXT: {
        AcroTextTD& r = *f.text;
        ProAcroBlockCode(work, &r.attr.name, font);
        ProAcroBlockCode(work, &r.attr.tooltip, font);
        ProAcroBlockCode(work, &r.value, font);
        convertFormat(work, r.format, font);
        for (AcroTextKidsTD& k : r.kids) {
            if (int rc = widgetFont(work, k.attr, font))
                return rc;
            convertActions(work, k.attr, font);
        }
        break;
    }
    // A signature has no kid loop: its page, rectangle and actions are held in the record itself,
    // so one font serves all its texts.
    case ACRO_SIGNATURE: {
        AcroSignatureTD& r = *f.signature;
        ProAcroBlockCode(work, &r.signerName, font);
        ProAcroBlockCode(work, &r.location, font);
        ProAcroBlockCode(work, &r.contactInfo, font);
        convertBuffer(work, r.filter, font);
        convertBuffer(work, r.subFilter, font);
        ProAcroBlockCode(work, &r.contents, font);
        ProAcroBlockCode(work, &r.reason, font);
        convertActions(work, r.attr, font);
        break;
    }
    default:
        break;
    }
    return PF_OK;
}

void freeAppearances(std::vector<APInfoTD>& list)
{
    for (APInfoTD& ap : list)
        if (ap.items)
            FreeAnnotAPInfo(*ap.items);
}

// All three blocks are cleared whatever scriptKind says, so the release does not depend on which
// of them the parser filled.
void freeFormat(AcroFieldFormatTD& fmt)
{
    MemClear(&fmt.dateFormat);
    MemClear(&fmt.otherFormat);
    MemClear(&fmt.otherKeystroke);
}

} // namespace

// Converts a short string in place. text and length change together, and only after the conversion
// has succeeded; without a usable font, with a length of zero or less, or on failure both stay as
// they were.
void ProAcroCode(WorkInfoTD* work, BinaryBuffer& text, int* length, int fontIndex)
{
    FontTD* font = fontAt(work, fontIndex);
    if (!font || !length || *length <= 0)
        return;
    // The converter writes at most 127 bytes back; the working buffer holds
    // what it reads.
    char buffer[1024] = {};
    // The limit of 1023 leaves at least the last byte of the zeroed buffer as terminator. A length
    // larger than the text is cut to the text, so the copy never reads beyond it.
    int n = std::min(std::min(*length, static_cast<int>(text.length())), 1023);
    std::memcpy(buffer, text.c_str(), size_t(n));
    FontStateGuard guard(font);
    if (ConvertAcroOtherCode(work, buffer, &n, font) != PF_OK)
        return;
    // The reported length is not taken on trust: 200 is cut to 127 and a negative value becomes 0
    // before it is used as a size.
    n = std::max(0, std::min(n, 127));
    text = BinaryBuffer(buffer, static_cast<unsigned long>(n));
    *length = n;
}

// Wraps the string in a temporary text item and sends it through DeriveTheNormalCode, so unlike
// ProAcroCode it has no fixed working buffer and no 1023-byte limit. An empty result empties text.
void ProAcroAPCode(WorkInfoTD* work, BinaryBuffer& text, int* length, int fontIndex)
{
    FontTD* font = fontAt(work, fontIndex);
    if (!font || !length)
        return;
    const int n = std::max(0, std::min(*length, static_cast<int>(text.length())));
    TxtTD item;
    if (n > 0 && MemWriteData(&item.codes, text.c_str(), n) != PF_OK) {
        // A failed write may have left a partly filled block; it is released, and the caller's
        // text and length stay untouched.
        MemClear(&item.codes);
        return;
    }
    item.codeCount = n;
    item.prop.fontIndex = fontIndex;
    char converter[64] = {};
    GetCMAPCodeTable(work, converter, font->encoding.name.c_str(), font);
    // The name GetCMAPCodeTable wrote takes precedence; the font's own encoding name is used when
    // the buffer stayed empty.
    const char* source = converter[0] ? converter : font->encoding.name.c_str();
    stringcpy(item.prop.charsetName, source, sizeof item.prop.charsetName);
    GetWModeFromFont(work, &item.prop);
    FontStateGuard guard(font);
    if (item.codes.length > 0)
        DeriveTheNormalCode(work, &item);
    // The result is read from item.codes after the decoding, and has to be taken over before the
    // block is cleared below.
    if (item.codes.data && item.codes.length > 0)
        text = BinaryBuffer(reinterpret_cast<const char*>(item.codes.data),
                            static_cast<unsigned long>(item.codes.length));
    else
        text = BinaryBuffer();
    *length = static_cast<int>(text.length());
    MemClear(&item.codes);
    // The item is local, so both of its allocations end here. codeOffsets is still null if the
    // decoder did not set it, and freeing null does nothing.
    std::free(item.codeOffsets);
    item.codeOffsets = nullptr;
}

// Converts the block in place. The converter's result is not passed on, so convertField can fail
// only through the resolution of a font.
void ProAcroBlockCode(WorkInfoTD* work, CMemBlockTD* block, int fontIndex)
{
    FontTD* font = fontAt(work, fontIndex);
    if (!font || !block || block->length <= 0 || !block->data)
        return;
    FontStateGuard guard(font);
    ConvertAcroOtherBlockCode(work, block, font);
}

// Appends the positions of the fields that have a widget on the page, in table order;
// AcroFormSorting brings them into page order later. The list is not cleared here, so it has to be
// empty when a new page starts.
void GetAcroFormIndexTable(WorkInfoTD* work, const objrTDEx& page)
{
    PageInfoTD& p = work->pageInfo;
    const auto& annots = annotationRefs(work);
    const auto& skipped = work->acroForm.skippedFields;
    auto& fields = work->acroForm.fields;
    for (size_t i = 0; i < fields.size(); ++i) {
        AcroFormTD& f = fields[i];
        bool on = false;
        switch (f.kind) {
        case ACRO_PUSHBUTTON:
            on = anyKidOnPage(f.button, page, annots);
            break;
        case ACRO_CHECKBOX:
            on = anyKidOnPage(f.check, page, annots);
            break;
        case ACRO_RADIO:
            // Entered at most once: each entry of the table is visited once.
            on = anyKidOnPage(f.radio, page, annots);
            break;
        case ACRO_CHOICE:
            on = anyKidOnPage(f.choice, page, annots);
            break;
        case ACRO_TEXT:
            on = anyKidOnPage(f.text, page, annots);
            break;
        case ACRO_SIGNATURE:
            // A signature is matched by its page reference alone; the annotation list is not
            // consulted for it.
            on = f.signature && f.signature->page == page;
            break;
        default:
            break;
        }
        if (on && !skipped.count(static_cast<int32_t>(i))) {
            p.formIndex.push_back(static_cast<int32_t>(i));
            ++p.itemCounter;
        }
    }
}

bool InAcroFormIndexTable(WorkInfoTD* work, int index)
{
    // A linear search, because formIndex is ordered by position on the page and not by index, so a
    // binary search would miss entries.
    for (int32_t k : work->pageInfo.formIndex)
        if (k == index)
            return true;
    return false;
}

void GetAcroRect(AcroFormTD f, RectTD* out)
{
    *out = RectTD();
    const float* r = nullptr;
    switch (f.kind) {
    case ACRO_PUSHBUTTON:
        if (f.button && !f.button->kids.empty())
            r = f.button->kids.front().attr.rect;
        break;
    case ACRO_CHECKBOX:
        if (f.check && !f.check->kids.empty())
            r = f.check->kids.front().attr.rect;
        break;
    case ACRO_RADIO:
        if (f.radio && !f.radio->kids.empty())
            r = f.radio->kids.front().attr.rect;
        break;
    case ACRO_CHOICE:
        if (f.choice && !f.choice->kids.empty())
            r = f.choice->kids.front().attr.rect;
        break;
    case ACRO_TEXT:
        if (f.text && !f.text->kids.empty())
            r = f.text->kids.front().attr.rect;
        break;
    case ACRO_SIGNATURE:
        if (f.signature)
            r = f.signature->attr.rect;
        break;
    default:
        break;
    }
    // r stays null for a field without record or widgets, and the rectangle then keeps its default
    // values. Otherwise only two corners are set: a rect of 50, 700, 150, 720 gives x1 = 50 and y2
    // = 720.
    if (r) {
        out->x1 = r[0];
        out->y2 = r[3];
    }
}

// Sorts index[left..right], both ends included, by falling upper edge, so the field highest on the
// page comes first. Bounds outside the vector are clamped, and a range of one entry or none is
// left alone.
void AcroFormSorting(WorkInfoTD* work, std::vector<int>& index, int left, int right)
{
    const int n = static_cast<int>(index.size());
    left = std::max(left, 0);
    right = std::min(right, n - 1);
    while (left < right) {
        walkStart(work);
        float dummy;
        // The pivot is a copied value, so swapping entries does not change it. For upper edges
        // 700, 720, 710 it is 720: the first pass gives 720, 700, 710, and the next, over the last
        // two with pivot 700, gives 720, 710, 700.
        const float pivot = topEdge(work, index[size_t(left + (right - left) / 2)], &dummy);
        int i = left, j = right;
        while (i <= j) {
            if (!walkStep(work))
                break;
            float li, lj;
            // The comparison is strict, so both scans stop at entries equal to the pivot; the
            // tests against right and left keep the indices inside the range.
            while (topEdge(work, index[size_t(i)], &li) > pivot && i < right)
                ++i;
            while (topEdge(work, index[size_t(j)], &lj) < pivot && j > left)
                --j;
            if (i <= j) {
                const float ti = topEdge(work, index[size_t(i)], &li);
                const float tj = topEdge(work, index[size_t(j)], &lj);
                // At equal height the left edge decides. With both upper edges at 700, left edges
                // 50 and 200 stay as they are, while 200 and 50 are swapped.
                if (!(ti == tj && li < lj))
                    std::swap(index[size_t(i)], index[size_t(j)]);
                ++i;
                --j;
            }
        }
        // The smaller side by recursion, the larger by the loop.
        if (j - left < right - i) {
            if (left < j)
                AcroFormSorting(work, index, left, j);
            left = i;
        } else {
            if (i < right)
                AcroFormSorting(work, index, i, right);
            right = j;
        }
    }
}

int ConvertAcroFormCode(WorkInfoTD* work, const char*, const char*)
{
    AcroFormTblTD& tbl = work->acroForm;
    auto& index = work->pageInfo.formIndex;
    // The index is rebuilt in kept rather than erased from, so the sorted order survives when
    // fields fall out. It is swapped in only at the end; memory exhaustion returns with formIndex
    // unchanged.
    std::vector<int32_t> kept;
    kept.reserve(index.size());
    // The converted list as a set: a large form is not searched once per
    // field.
    std::unordered_set<int32_t> converted(tbl.convertedFields.begin(), tbl.convertedFields.end());
    for (int32_t i : index) {
        if (i < 0 || static_cast<size_t>(i) >= tbl.fields.size())
            continue;
        if (tbl.skippedFields.count(i))
            continue;
        // insert reports true only the first time. A field 3 shown on pages 1 and 2 is converted
        // on page 1 and simply kept on page 2. The mark is set before the conversion, so a field
        // that fails halfway is not converted again.
        if (converted.insert(i).second) {
            tbl.convertedFields.push_back(i);
            const int rc = convertField(work, tbl.fields[size_t(i)]);
            if (rc == PF_ERR_MEMORY)
                return rc;
            if (rc != PF_OK) {
                // A field whose fonts cannot be resolved is left out, on
                // this page and every later one; the page goes on.
                tbl.skippedFields.insert(i);
                continue;
            }
        }
        kept.push_back(i);
    }
    index.swap(kept);
    return PF_OK;
}

// Reorders the kids inside the shared record, so the order holds for the current page only and the
// call is needed again for each page that shows the field. A page missing from pageMap or a null
// field changes nothing.
void FilterCurPageAcroForm(WorkInfoTD* work, AcroFormTD* f)
{
    auto it = work->pageMap.find(work->curPageNo);
    if (it == work->pageMap.end() || !f)
        return;
    const objrTDEx page = it->second;
    const auto& annots = annotationRefs(work);
    switch (f->kind) {
    case ACRO_PUSHBUTTON:
        frontKids(f->button, page, annots);
        break;
    case ACRO_CHECKBOX:
        frontKids(f->check, page, annots);
        break;
    case ACRO_RADIO:
        frontKids(f->radio, page, annots);
        break;
    case ACRO_CHOICE:
        frontKids(f->choice, page, annots);
        break;
    case ACRO_TEXT:
        frontKids(f->text, page, annots);
        break;
    default:
        break;
    }
}

// Selects, sorts and then converts. The conversion comes last because it may drop fields, and it
// does so without disturbing the order. A page without an entry in pageMap is no error and gets no
// fields.
int ProcCurPageAcroForm(WorkInfoTD* work)
{
    auto it = work->pageMap.find(work->curPageNo);
    if (it == work->pageMap.end())
        return PF_OK;
    const objrTDEx page = it->second;
    GetAcroFormIndexTable(work, page);
    auto& index = work->pageInfo.formIndex;
    if (index.size() > 1)
        AcroFormSorting(work, index, 0, static_cast<int>(index.size()) - 1);
    return ConvertAcroFormCode(work, work->textInfo.DefLangName, work->textInfo.GroupName);
}

namespace {

// What the driver writes of a field's widgets (every widget's appearance
// text) counts: its characters, and whether one of them was cut.
template <class Record> void appearanceCharge(const Record* r, int64_t& units, bool& cut)
{
    if (!r)
        return;
    for (const auto& k : r->kids) {
        // Units count only when there is a text, but the cut mark counts even without one.
        if (k.attr.appearanceTextLength > 0 && k.attr.appearanceText)
            units += k.attr.appearanceTextUnits;
        cut = cut || k.attr.appearanceTextCut != 0;
    }
}

} // namespace

void ChargeFormAppearances(WorkInfoTD* work)
{
    PageInfoTD& page = work->pageInfo;
    // A negative room switches the charge off, and the page keeps its whole index.
    if (page.textRoom < 0)
        return;
    const auto& fields = work->acroForm.fields;
    auto& index = page.formIndex;
    for (size_t i = 0; i < index.size(); ++i) {
        const int32_t k = index[i];
        if (k < 0 || k >= static_cast<int32_t>(fields.size()))
            continue;
        const AcroFormTD& f = fields[size_t(k)];
        int64_t units = 0;
        bool cut = false;
        appearanceCharge(f.button, units, cut);
        appearanceCharge(f.check, units, cut);
        appearanceCharge(f.radio, units, cut);
        appearanceCharge(f.choice, units, cut);
        appearanceCharge(f.text, units, cut);
        // Fields are charged in index order and the page stops at the first one that does not fit.
        // With room for 100 and fields of 60, 30 and 20, the room falls to 40 and 10, then the
        // third is dropped with everything behind it. A cut text stops the page even if its units
        // would fit.
        if (cut || units > page.textRoom) {
            index.resize(i);
            page.textRoom = 0;
            page.stopped = PF_PAGE_FULL;
            return;
        }
        page.textRoom -= units;
    }
}

void FreeAcroCommAttribute(AcroAttributeTD& attr)
{
    MemClear(&attr.tooltip);
    MemClear(&attr.name);
    // The pointer is cleared along with its three counters, so the attributes read as having no
    // appearance text afterwards.
    std::free(attr.appearanceText);
    attr.appearanceText = nullptr;
    attr.appearanceTextLength = 0;
    attr.appearanceTextUnits = 0;
    attr.appearanceTextCut = 0;
    freeAppearances(attr.appearances.down);
    freeAppearances(attr.appearances.normal);
    freeAppearances(attr.appearances.rollover);
    for (AcroActionTD& a : attr.actions)
        MemClear(&a.description);
}

// Tests each record pointer by itself instead of going by kind, so a field whose parsing failed
// halfway is released as well. The blocks are reached through the record and must go before it is
// deleted. The pointers are nulled, so a second call finds nothing to do. A text block added to a
// record needs its MemClear here.
void FreeAcroField(AcroFormTD& f)
{
    if (f.button) {
        FreeAcroCommAttribute(f.button->attr);
        for (AcroButtonKidsTD& k : f.button->kids) {
            FreeAcroCommAttribute(k.attr);
            MemClear(&k.normalCaption);
            MemClear(&k.downCaption);
            MemClear(&k.rolloverCaption);
        }
        delete f.button;
        f.button = nullptr;
    }
    if (f.check) {
        FreeAcroCommAttribute(f.check->attr);
        MemClear(&f.check->value);
        for (AcroCheckKidsTD& k : f.check->kids) {
            FreeAcroCommAttribute(k.attr);
            MemClear(&k.stateNames);
        }
        delete f.check;
        f.check = nullptr;
    }
    if (f.radio) {
        FreeAcroCommAttribute(f.radio->attr);
        for (AcroRadioKidsTD& k : f.radio->kids) {
            FreeAcroCommAttribute(k.attr);
            MemClear(&k.stateNames);
        }
        delete f.radio;
        f.radio = nullptr;
    }
    if (f.choice) {
        FreeAcroCommAttribute(f.choice->attr);
        MemClear(&f.choice->value);
        MemClear(&f.choice->defaultValue);
        freeFormat(f.choice->format);
        for (ChBoxOptionListTD& o : f.choice->options) {
            MemClear(&o.displayText);
            MemClear(&o.exportValue);
        }
        for (AcroChoiceKidsTD& k : f.choice->kids)
            FreeAcroCommAttribute(k.attr);
        delete f.choice;
        f.choice = nullptr;
    }
    if (f.text) {
        FreeAcroCommAttribute(f.text->attr);
        MemClear(&f.text->value);
        freeFormat(f.text->format);
        for (AcroTextKidsTD& k : f.text->kids)
            FreeAcroCommAttribute(k.attr);
        delete f.text;
        f.text = nullptr;
    }
    if (f.signature) {
        AcroSignatureTD& s = *f.signature;
        FreeAcroCommAttribute(s.attr);
        MemClear(&s.contents);
        MemClear(&s.reason);
        MemClear(&s.signerName);
        MemClear(&s.location);
        MemClear(&s.contactInfo);
        delete f.signature;
        f.signature = nullptr;
    }
}

void FreeAcroFormMem(WorkInfoTD* work)
{
    AcroFormTblTD& tbl = work->acroForm;
    for (AcroFormTD& f : tbl.fields)
        FreeAcroField(f);
    tbl.fields.clear();
    // Both lists hold positions in the table. If they outlived it, field 0 of the next table would
    // pass for already converted or skipped.
    tbl.convertedFields.clear();
    tbl.skippedFields.clear();
    // The page's index names entries of the table just emptied.
    work->pageInfo.formIndex.clear();
}

} // namespace DER_OVOZOZUZU
