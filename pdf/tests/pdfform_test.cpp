// The interactive form: the field walk, default appearances, resources and
// appearance streams, the widget readers, the fields of a page (selection,
// order, conversion, the page's widgets first) and the release of the
// table with every field kind while page items share it.
#include "PdfForm.h"
#include "PdfInterface.h"
#include "PdfPage.h"
#include "WorkInfoTD.h"
#include "pdf_test_support.h"
#include "pdfform_doc.h"
#include "pf_form_internal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using namespace DER_OVOZOZUZU;

namespace {

using Doc = pdftest::FormDoc;

std::string fixture(const char* name)
{
    return pdftest::fixtureText(name);
}

std::string text(const CMemBlockTD& b)
{
    return b.data && b.length > 0
               ? std::string(reinterpret_cast<const char*>(b.data), size_t(b.length))
               : std::string();
}

std::string appearance(const AcroAttributeTD& a)
{
    return a.appearanceText ? std::string(a.appearanceText, size_t(a.appearanceTextLength))
                            : std::string();
}

const AcroFormTD* byRef(Doc& d, int objNum)
{
    for (const AcroFormTD& f : d.fields())
        if (f.ref.objNum == objNum)
            return &f;
    return nullptr;
}

// The form items of one page, each a shallow copy kept until the page ends.
struct PageItems {
    std::vector<PageTD> forms;
    int status = -1;
};

PageItems runPage(Doc& d, int page, int options = 0x330)
{
    PageItems out;
    int p = page;
    out.status = Pdf_PageBegin(d.h, &p, options);
    if (out.status != 0)
        return out;
    int index = 0;
    for (int guard = 0; guard < 10000; ++guard) {
        PageTD item;
        if (Pdf_GetContent(d.h, &item, &index) != 0)
            break;
        if (item.kind == PAGEITEM_FORM)
            out.forms.push_back(item);
        if (item.kind == PAGEITEM_PAGE_END || item.kind == PAGEITEM_DOC_END)
            break;
    }
    return out;
}

std::vector<int> itemRefs(const PageItems& items)
{
    std::vector<int> refs;
    for (const PageTD& i : items.forms)
        refs.push_back(i.content.form.ref.objNum);
    return refs;
}

// A one-page document with a form of the given objects (numbers from 20 on).
std::string formPdf(const std::map<int, std::string>& fields, const std::string& fieldList,
                    const std::string& annots, const std::string& formExtra = "")
{
    std::map<int, std::string> objs = {
        {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 3 0 R >>"},
        {2, "<< /Type /Pages /Kids [10 0 R] /Count 1 /MediaBox [0 0 612 792] >>"},
        {3, "<< /Fields [" + fieldList + "] " + formExtra + " >>"},
        {10, "<< /Type /Page /Parent 2 0 R /Contents 11 0 R /Annots [" + annots + "] >>"},
        {11, "<< /Length 5 >>\nstream\nBT ET\nendstream"},
    };
    for (const auto& kv : fields)
        objs[kv.first] = kv.second;
    return pdftest::assemblePdf(objs);
}

// ---- the field walk -----------------------------------------------------------------------------

TEST(PdfFormWalk, EveryObjectOnceInBreadthFirstOrder)
{
    Doc d(fixture("form_walk.pdf"));
    ASSERT_EQ(d.begin, 0);
    // /Fields names an array object (4), which lists 10 twice; 20 and 21
    // are each other's kid; 50, a push button whose widget says /FT /Tx, is
    // dropped and its widget 51 read as the text field it says it is.
    std::vector<int> refs, kinds;
    for (const AcroFormTD& f : d.fields()) {
        refs.push_back(f.ref.objNum);
        kinds.push_back(f.kind);
    }
    EXPECT_EQ(refs, (std::vector<int>{4, 10, 20, 30, 40, 21, 31, 32, 51}));
    EXPECT_EQ(kinds, (std::vector<int>{0, 8, 0, 3, 2, 8, 0, 0, 8}));

    const AcroFormTD* radio = byRef(d, 30);
    ASSERT_TRUE(radio && radio->radio);
    EXPECT_EQ(radio->radio->hasKids, 1);
    ASSERT_EQ(radio->radio->kids.size(), 2u);
    EXPECT_EQ(radio->radio->kids[0].selected, 0);
    EXPECT_EQ(radio->radio->kids[1].selected, 1);

    // A field that is its own widget: one widget record, its page from /P.
    const AcroFormTD* self = byRef(d, 10);
    ASSERT_TRUE(self && self->text);
    ASSERT_EQ(self->text->kids.size(), 1u);
    EXPECT_EQ(self->text->kids[0].hasPage, 1);
    EXPECT_EQ(self->text->kids[0].page.objNum, 100);
    EXPECT_EQ(text(self->text->value), "x");

    const AcroFormTD* box = byRef(d, 40);
    ASSERT_TRUE(box && box->check);
    EXPECT_EQ(box->check->kids.size(), 1u);
}

TEST(PdfFormWalk, DocumentEntriesAndEmptyFields)
{
    Doc d(formPdf({}, "", "", "/SigFlags 3 /DA (/Helv 0 Tf 0 g)"));
    ASSERT_EQ(d.begin, 0);
    EXPECT_TRUE(d.fields().empty());
    EXPECT_EQ(d.w().acroForm.sigFlags, 3);
    EXPECT_STREQ(d.w().acroForm.defaultAP.fontName.c_str(), "Helv");
}

// ---- default appearance, resources, appearance streams ------------------------------------------

TEST(PdfFormAppearance, DefaultAppearanceStrings)
{
    struct Case {
        const char* value;
        int result;
        const char* font;
        float size, red, green, blue;
    } cases[] = {
        {"(/Helv 0 Tf 0 g)", 0, "Helv", 12, 0, 0, 0},
        {"(/F1 9 Tf 1 0 0 rg)", 0, "F1", 9, 1, 0, 0},
        // the same text as a hexadecimal string: "/Helv 0 Tf 0 g"
        {"<2F48656C7620302054662030206720>", 0, "Helv", 12, 0, 0, 0},
        {"(0 0 0 1 k /Helv 10 Tf)", 0, "Helv", 10, 0, 0, 0},
        {"(0 1 0 0 k /Cour 8 Tf)", 0, "Cour", 8, 1, 0, 1},
        {"(1 2 3 4 5 rg /Helv 8 Tf)", 1000, "", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        WorkInfoTD w;
        std::istringstream in(std::string(" ") + c.value + " /Next 1");
        w.stream = &in;
        AcroDefaultAPTD da;
        EXPECT_EQ(GetAcroDefaultAppear(&w, &da), c.result);
        if (c.result != 0)
            continue;
        EXPECT_STREQ(da.fontName.c_str(), c.font);
        EXPECT_FLOAT_EQ(da.fontSize, c.size);
        EXPECT_FLOAT_EQ(da.color.red, c.red);
        EXPECT_FLOAT_EQ(da.color.green, c.green);
        EXPECT_FLOAT_EQ(da.color.blue, c.blue);
        w.stream = nullptr;
    }
}

TEST(PdfFormAppearance, ResourceFontsShareThePatchedDifferences)
{
    Doc d(fixture("form_kinds.pdf"));
    ASSERT_EQ(d.begin, 0);
    const AcroFormTblTD& t = d.w().acroForm;
    ASSERT_EQ(t.endDRFont - t.firstDRFont, 2);
    for (int i = t.firstDRFont; i < t.endDRFont; ++i) {
        const FontTD* f = d.w().fontList[size_t(i)];
        EXPECT_EQ(f->codeTable[65], 0x42); // 65 /B
        EXPECT_EQ(f->codeTable[66], 66);   // identity elsewhere
        EXPECT_NE(f->codeTable[24], 24);   // /breve
    }
    // The document appearance "0 0 0 1 k /Helv 0 Tf" was accepted.
    EXPECT_STREQ(t.defaultAP.fontName.c_str(), "Helv");
}

TEST(PdfFormAppearance, CheckBoxStatesAndAppearanceText)
{
    Doc d(fixture("form_kinds.pdf"));
    ASSERT_EQ(d.begin, 0);
    const AcroFormTD* box = byRef(d, 30);
    ASSERT_TRUE(box && box->check);
    ASSERT_EQ(box->check->kids.size(), 1u);
    const AcroCheckKidsTD& k = box->check->kids[0];
    const AppearInfoTD& ap = k.attr.appearances;
    ASSERT_EQ(ap.normal.size() + ap.down.size(), 4u);
    int off = 0;
    for (const auto* list : {&ap.normal, &ap.down})
        for (const APInfoTD& a : *list)
            off += a.state;
    EXPECT_EQ(off, 2);
    EXPECT_EQ(text(k.stateNames), "/Yes/Yes");
    EXPECT_EQ(appearance(k.attr), "8"); // the glyph of N /Yes
    EXPECT_EQ(k.checkStyle, BinaryBuffer("cross"));
    EXPECT_EQ(k.selected, 1);
    EXPECT_FLOAT_EQ(k.attr.borderColor.blue, 1);

    const AcroFormTD* name = byRef(d, 20);
    ASSERT_TRUE(name && name->text);
    EXPECT_EQ(appearance(name->text->kids[0].attr), "Hello form");
}

TEST(PdfFormAppearance, UnsupportedFilterGivesNoTextAndNoError)
{
    const std::map<int, std::string> f = {
        {20, "<< /FT /Tx /T (t) /V (v) /DA (/Helv 0 Tf 0 g) /Rect [0 0 10 10] /P 10 0 R"
             " /AP << /N 21 0 R >> >>"},
        {21, "<< /Length 4 /Filter /NoSuchDecode /BBox [0 0 10 10] >>\nstream\nabcd\nendstream"},
    };
    Doc d(formPdf(f, "20 0 R", "20 0 R"));
    ASSERT_EQ(d.begin, 0);
    const AcroFormTD* t = byRef(d, 20);
    ASSERT_TRUE(t && t->text);
    EXPECT_EQ(appearance(t->text->kids[0].attr), "");
    EXPECT_EQ(t->text->kids[0].attr.appearances.normal.size(), 1u);
}

// ---- the dictionary scan -------------------------------------------------------------------------

// A value reader that fails can leave the input behind the scan: a move to an
// object whose cross-reference entry points back into the dictionary (at a
// header that is not there, with no repair left) stops where that entry
// points. The scan read the same keys again until its budget of 2^26 tokens
// was spent, hours for a widget whose appearance reference does that.
TEST(PdfFormScan, AReaderThatPutsTheInputBackEndsTheScan)
{
    WorkInfoTD w;
    std::istringstream in("<< /A 1 /B 2 /C 3 >>");
    w.stream = &in;
    std::vector<std::string> keys;
    const int rc = scanDictionary(&w, [&](const BinaryBuffer& t, bool& handled) -> int {
        handled = true;
        const std::string key(t.c_str(), size_t(t.length()));
        keys.push_back(key);
        if (keys.size() > 8)
            return -1; // going round: stop here rather than after 2^26 tokens
        if (key == "B")
            pfseek(w.stream, 2, 0); // back before "/A"
        return PF_OK;
    });
    EXPECT_EQ(rc, PF_OK);
    EXPECT_EQ(keys, (std::vector<std::string>{"A", "1", "B"}));
}

// ---- widget readers
// --------------------------------------------------------------------------------

TEST(PdfFormWidgets, KindReaders)
{
    Doc d(fixture("form_kinds.pdf"));
    ASSERT_EQ(d.begin, 0);
    // Radio widgets without /P: their own reference, no caption kept.
    const AcroFormTD* radio = byRef(d, 40);
    ASSERT_TRUE(radio && radio->radio);
    ASSERT_EQ(radio->radio->kids.size(), 2u);
    EXPECT_EQ(radio->radio->kids[0].hasPage, 0);
    EXPECT_EQ(radio->radio->kids[0].page.objNum, 41);
    EXPECT_EQ(radio->radio->kids[0].checkStyle.length(), 0u);
    EXPECT_EQ(radio->radio->value, BinaryBuffer("B"));

    const AcroFormTD* name = byRef(d, 20);
    ASSERT_TRUE(name && name->text);
    EXPECT_EQ(name->text->kids[0].quadding, 1);
    EXPECT_EQ(name->text->maxLength, 40);

    const AcroFormTD* choice = byRef(d, 50);
    ASSERT_TRUE(choice && choice->choice);
    EXPECT_EQ(choice->choice->selectedIndex, 0);
    ASSERT_EQ(choice->choice->options.size(), 3u);
    EXPECT_EQ(text(choice->choice->options[0].exportValue), "r");
    EXPECT_EQ(text(choice->choice->options[0].displayText), "Red");
    EXPECT_EQ(text(choice->choice->options[2].exportValue), "");
    EXPECT_EQ(text(choice->choice->options[2].displayText), "Blue");
    EXPECT_FLOAT_EQ(choice->choice->attr.defaultAP.color.red, 1);

    const AcroFormTD* sig = byRef(d, 60);
    ASSERT_TRUE(sig && sig->signature);
    EXPECT_EQ(text(sig->signature->signerName), "Jane Signer");
    EXPECT_EQ(text(sig->signature->reason), "Approval");
    EXPECT_EQ(sig->signature->page.objNum, 10);
    EXPECT_GT(sig->signature->signingTime.length(), 0u);

    const AcroFormTD* button = byRef(d, 80);
    ASSERT_TRUE(button && button->button);
    EXPECT_EQ(text(button->button->kids[0].normalCaption), "Press me");
}

TEST(PdfFormWidgets, CaptionStylesQuaddingAndPages)
{
    const std::map<int, std::string> f = {
        {20, "<< /FT /Btn /T (c) /MK << /CA (l) >> /Rect [0 0 10 10] /AS /Off >>"},
        {21, "<< /FT /Tx /T (q) /Q 3 /Rect [0 0 10 10] >>"},
        {22, "<< /FT /Sig /T (s) >>"},
    };
    Doc d(formPdf(f, "20 0 R 21 0 R 22 0 R", "20 0 R"));
    ASSERT_EQ(d.begin, 0);
    const AcroFormTD* c = byRef(d, 20);
    ASSERT_TRUE(c && c->check);
    EXPECT_EQ(c->check->kids[0].checkStyle, BinaryBuffer("circle"));
    EXPECT_EQ(c->check->kids[0].selected, 0);
    EXPECT_EQ(c->check->kids[0].hasPage, 0);
    EXPECT_EQ(c->check->kids[0].page.objNum, 20);
    const AcroFormTD* q = byRef(d, 21);
    ASSERT_TRUE(q && q->text);
    EXPECT_EQ(q->text->kids[0].quadding, 0);
    const AcroFormTD* s = byRef(d, 22);
    ASSERT_TRUE(s && s->signature);
    EXPECT_EQ(s->signature->hasPage, 0);
    EXPECT_EQ(s->signature->page.objNum, 22);
}

// ---- the fields of a page
// ------------------------------------------------------------------------------

TEST(PdfFormPage, SelectionOrderAndConversionOncePerDocument)
{
    Doc d(fixture("form_kinds.pdf"));
    ASSERT_EQ(d.begin, 0);
    PageItems one = runPage(d, 1);
    ASSERT_EQ(one.status, 0);
    // Top to bottom; the signature's rectangle is empty (top 0).
    EXPECT_EQ(itemRefs(one), (std::vector<int>{20, 30, 40, 50, 70, 60}));
    const AcroFormTD* both = byRef(d, 70);
    ASSERT_TRUE(both && both->text);
    EXPECT_EQ(text(both->text->value), "Shared caf\xC3\xA9");
    Pdf_PageEnd(d.h);

    PageItems two = runPage(d, 2);
    ASSERT_EQ(two.status, 0);
    // Equal top edges: the smaller left edge first.
    EXPECT_EQ(itemRefs(two), (std::vector<int>{90, 80, 70}));
    // Not converted a second time.
    EXPECT_EQ(text(both->text->value), "Shared caf\xC3\xA9");
    // Handing the field out on page 2 put its page-2 widget first.
    EXPECT_EQ(both->text->kids[0].page.objNum, 11);
    EXPECT_EQ(text(byRef(d, 90)->text->value), "Only value");
    Pdf_PageEnd(d.h);
}

TEST(PdfFormPage, ThreeWidgetsOnOnePageOneItem)
{
    const std::map<int, std::string> f = {
        {20, "<< /FT /Tx /T (t) /V (v) /DA (/Helv 0 Tf 0 g) /Kids [21 0 R 22 0 R 23 0 R] >>"},
        {21, "<< /Parent 20 0 R /Rect [0 100 10 110] /P 10 0 R >>"},
        {22, "<< /Parent 20 0 R /Rect [0 200 10 210] /P 10 0 R >>"},
        {23, "<< /Parent 20 0 R /Rect [0 300 10 310] >>"},
    };
    Doc d(formPdf(f, "20 0 R", "21 0 R 22 0 R 23 0 R"));
    ASSERT_EQ(d.begin, 0);
    PageItems items = runPage(d, 1);
    ASSERT_EQ(items.status, 0);
    EXPECT_EQ(itemRefs(items), (std::vector<int>{20}));
    Pdf_PageEnd(d.h);
}

TEST(PdfFormPage, NoFontsLeaveTextsAsRead)
{
    Doc d(fixture("form_nofonts.pdf"));
    ASSERT_EQ(d.begin, 0);
    PageItems items = runPage(d, 1);
    ASSERT_EQ(items.forms.size(), 1u);
    EXPECT_EQ(text(items.forms[0].content.form.text->value), "Caf\xE9");
    Pdf_PageEnd(d.h);
}

TEST(PdfFormPage, UnresolvableFontSkipsTheFieldNotThePage)
{
    const std::map<int, std::string> f = {
        {20, "<< /FT /Tx /T (a) /V (kept) /DA (/Helv 0 Tf 0 g) /Rect [0 100 10 110] /P 10 0 R >>"},
        {21, "<< /FT /Tx /T (b) /V (lost) /DA (/Qqq 0 Tf 0 g) /Rect [0 50 10 60] /P 10 0 R >>"},
    };
    Doc d(formPdf(f, "20 0 R 21 0 R", "20 0 R 21 0 R"));
    ASSERT_EQ(d.begin, 0);
    PageItems items = runPage(d, 1);
    ASSERT_EQ(items.status, 0);
    EXPECT_EQ(itemRefs(items), (std::vector<int>{20}));
    Pdf_PageEnd(d.h);
}

TEST(PdfFormPage, BufferConversionKeeps127Bytes)
{
    Doc d(fixture("form_kinds.pdf"));
    ASSERT_EQ(d.begin, 0);
    BinaryBuffer b(std::string(200, 'x').c_str());
    int n = 200;
    ProAcroCode(&d.w(), b, &n, 0);
    EXPECT_EQ(n, 127);
    EXPECT_EQ(b.length(), 127u);
    BinaryBuffer same("abc");
    n = 3;
    ProAcroCode(&d.w(), same, &n, -1);
    EXPECT_EQ(same, BinaryBuffer("abc"));
}

TEST(PdfFormPage, SortingLargeIndexes)
{
    // Many fields in one column, given bottom to top: the sort reverses
    // them, with a stack depth that stays small.
    std::map<int, std::string> f;
    std::string list, annots;
    const int n = 3000;
    for (int i = 0; i < n; ++i) {
        const int obj = 20 + i;
        f[obj] = "<< /FT /Tx /T (f" + std::to_string(i) + ") /Rect [10 " + std::to_string(i) +
                 " 20 " + std::to_string(i + 1) + "] /P 10 0 R >>";
        list += std::to_string(obj) + " 0 R ";
    }
    Doc d(formPdf(f, list, "20 0 R"));
    ASSERT_EQ(d.begin, 0);
    PageItems items = runPage(d, 1);
    ASSERT_EQ(items.forms.size(), size_t(n));
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(items.forms[size_t(i)].content.form.ref.objNum, 20 + n - 1 - i);
    Pdf_PageEnd(d.h);
}

// ---- release
// ------------------------------------------------------------------------------------------

TEST(PdfFormRelease, EveryKindWithSharedCopiesFreedOnce)
{
    // Items of both pages kept past the page end (shallow copies sharing
    // the records); the sanitizer build reports any second release.
    std::vector<PageTD> kept;
    {
        Doc d(fixture("form_kinds.pdf"));
        ASSERT_EQ(d.begin, 0);
        for (int page = 1; page <= 2; ++page) {
            PageItems items = runPage(d, page);
            kept.insert(kept.end(), items.forms.begin(), items.forms.end());
            Pdf_PageEnd(d.h);
        }
        EXPECT_EQ(kept.size(), 9u);
        FreeAcroFormMem(&d.w());
        EXPECT_TRUE(d.fields().empty());
        EXPECT_TRUE(d.w().acroForm.convertedFields.empty());
        // A second release finds nothing left.
        FreeAcroFormMem(&d.w());
    }
    Doc lo(fixture("form_lo.pdf"));
    ASSERT_EQ(lo.begin, 0);
    PageItems items = runPage(lo, 1);
    EXPECT_FALSE(items.forms.empty());
}

} // namespace
