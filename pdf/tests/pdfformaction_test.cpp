// The readers of a field's actions and of its keystroke and format scripts:
// each action type and its description, "Next" chains (a cycle and an
// over-long chain end), the field list of a form action, the scripts'
// arguments, and the field kinds that have no such records.
#include "PdfForm.h"
#include "PdfInterface.h"
#include "WorkInfoTD.h"
#include "pdf_test_support.h"
#include "pdfform_doc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace DER_OVOZOZUZU;

namespace {

// Opens a small form document for a test and lets it call one reader directly on a chosen object.
// A reader takes no field argument: it writes into the last entry of the field table, so a test
// calls makeLast first, then readAt, and looks at the returned field.
struct Doc : pdftest::FormDoc {
    using FormDoc::FormDoc;

    // Makes the field of object num the last of the table (the one the
    // readers write into).
    AcroFormTD& makeLast(int num)
    {
        auto& f = fields();
        auto it = std::find_if(f.begin(), f.end(),
                               [&](const AcroFormTD& x) { return x.ref.objNum == num; });
        EXPECT_NE(it, f.end());
        // The chosen entry goes to the end and those after it move down one, so the others keep
        // their order. With fields 20, 30, 40, 50, choosing 30 gives 20, 40, 50, 30.
        std::rotate(it, it + 1, f.end());
        // The reference names the last slot, not the field. After a later makeLast it shows
        // whichever field was moved there, so finish with one field before choosing the next.
        return f.back();
    }

    // Runs reader on the object num, the input coming back afterwards.
    int readAt(int num, int (*reader)(WorkInfoTD*))
    {
        // Both the stream position and the current object are saved, because moving to another
        // object and reading it changes them, and one document serves many reads in a row.
        const std::streamoff back = pftell(h->stream);
        const CurObjTD saved = h->pageInfo.curObj;
        objrTDEx r;
        r.objNum = num;
        // When the object cannot be reached the reader is not run and the caller gets the status
        // of the move instead.
        if (int rc = MovetoObj(h, r))
            return rc;
        const int rc = reader(h);
        RestoreFileStatus(h, std::streampos(back));
        h->pageInfo.curObj = saved;
        return rc;
    }
};

std::string text(const CMemBlockTD& b)
{
    // The length is tested above zero before the cast to size_t, which would turn a negative value
    // into a huge size. A null or empty block gives an empty string, so it compares equal to "".
    return b.data && b.length > 0
               ? std::string(reinterpret_cast<const char*>(b.data), size_t(b.length))
               : std::string();
}

void clearActions(std::vector<AcroActionTD>& list)
{
    // Each description is released while its entry still exists; once the vector is emptied
    // nothing would lead to those blocks.
    for (AcroActionTD& a : list)
        MemClear(&a.description);
    list.clear();
}

// A one-page form: a text field (20, its own widget), a check box (30) with
// widgets 31 and 32, a choice (40), a signature (50); extra objects added.
std::string actionPdf(const std::map<int, std::string>& extra)
{
    // Objects 1 to 3 and 10 to 11 make the page and the form, and 20 to 50 are one field of each
    // kind. Tests number their own objects from 190 up, which keeps them clear of these.
    std::map<int, std::string> objs = {
        {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 3 0 R >>"},
        {2, "<< /Type /Pages /Kids [10 0 R] /Count 1 /MediaBox [0 0 612 792] >>"},
        {3, "<< /Fields [20 0 R 30 0 R 40 0 R 50 0 R] >>"},
        {10, "<< /Type /Page /Parent 2 0 R /Contents 11 0 R /Annots [20 0 R 31 0 R 32 0 R] >>"},
        {11, "<< /Length 5 >>\nstream\nBT ET\nendstream"},
        {20, "<< /FT /Tx /T (name) /Rect [0 0 10 10] /P 10 0 R >>"},
        {30, "<< /FT /Btn /T (box) /Kids [31 0 R 32 0 R] >>"},
        {31, "<< /Parent 30 0 R /Rect [0 0 10 10] /P 10 0 R >>"},
        {32, "<< /Parent 30 0 R /Rect [20 0 30 10] /P 10 0 R >>"},
        {40, "<< /FT /Ch /T (pick) /Opt [(a) (b)] /Rect [0 0 10 10] >>"},
        {50, "<< /FT /Sig /T (sig) /Rect [0 0 10 10] >>"},
    };
    // Assignment by number means an extra object replaces a built-in one of the same number,
    // rather than being added beside it.
    for (const auto& kv : extra)
        objs[kv.first] = kv.second;
    return pdftest::assemblePdf(objs);
}

// ---- action types ------------------------------------------------------------------------------

TEST(PdfFormActions, EachTypeAndItsDescription)
{
    struct Case {
        const char* dict;
        // The status expected from GetAcroAction. It does not tell by itself whether an entry was
        // added: a plain GoTo returns 0 and adds nothing, while a Launch without a usable file
        // returns 1000 and adds nothing.
        int status;
        const char* description; // null: nothing appended
        int flags;
    };
    const Case cases[] = {
        {"<< /S /Launch /F (a.pdf) >>", 0, "open file:a.pdf", 0},
        {"<< /S /Launch /F 190 0 R >>", 0, "open file:doc.pdf", 0},
        {"<< /Type /Action /S /Launch /F << /F (in.pdf) /Type /Filespec >> >>", 0,
         "open file:in.pdf", 0},
        {"<< /S /Launch /F 191 0 R >>", 1000, nullptr, 0},
        {"<< /S /Launch /F 5 >>", 1000, nullptr, 0},
        {"<< /S /ResetForm >>", 0, "reset form:", 0},
        {"<< /S /ResetForm /Flags 1 /Fields [(a) (b)] >>", 0, "reset form:(a)(b)", 1},
        {"<< /Flags 4 /Fields [(name) 20 0 R <63697479>] /S /SubmitForm "
         "/F << /FS /URL /F (http://x.org/s) >> >>",
         0, "submit form:URLhttp://x.org/s(name)(city)", 4},
        {"<< /S /SubmitForm /Fields 7 0 R >>", 0, "submit form:", 0},
        {"<< /S /GoTo /D [10 0 R /Fit] /Fields [(only)] >>", 0, "(only)", 0},
        {"<< /S /JavaScript /JS (app.alert\\(1\\); this.print\\(\\);) >>", 0,
         "javascript:app.alert(1)", 0},
        {"<< /S /JavaScript /JS 192 0 R >>", 0, "javascript:var x = 1", 0},
        {"<< /S /JavaScript >>", 1000, nullptr, 0},
        {"<< /S /Movie /T (clip) >>", 0, "movie:", 0},
        {"<< /S /Sound /Volume 0.5 >>", 0, "sound:Volume 0.5", 0},
        {"<< /S /Sound /Sound 193 0 R /Volume 1 >>", 0, "sound:Volume 1beep", 0},
        {"<< /S /Named /N /NextPage >>", 0, "execute menu item:NextPage", 0},
        {"<< /S /Thread /D 0 >>", 0, "read article:", 0},
        {"<< /S /Hide /T (name) /H false >>", 0, "show/hide:name show", 0},
        {"<< /S /Hide /T (name) /H true >>", 0, "show/hide:name hide", 0},
        {"<< /S /Hide /T (name) >>", 0, "show/hide:name hide", 0},
        {"<< /S /Hide /T [(a) 20 0 R (b)] /H false >>", 0, "show/hide:(a)(b) show", 0},
        {"<< /S /URI /URI (www.x.org/p) >>", 0, "http://www.x.org/p", 0},
        {"<< /S /URI /URI (https://x.org) >>", 0, "https://x.org", 0},
        {"<< /S /URI /URI (mailto:a@x.org) >>", 0, "mailto:a@x.org", 0},
        {"<< /S /ImportData /F (d.fdf) >>", 0, "import data:", 0},
        {"<< /S /GoTo /D [10 0 R /Fit] >>", 0, nullptr, 0},
        {"<< /S /SetOCGState >>", 0, nullptr, 0},
    };
    // Targets of the references in the table. Object 191 has an /F but its /Type is Font, so the
    // Launch case that points to it must fail, where 190 with /Type /Filespec succeeds. The
    // lengths of 192 and 193 count the stream bytes, 16 with the final newline and 4.
    std::map<int, std::string> extra = {
        {190, "<< /Type /Filespec /F (doc.pdf) >>"},
        {191, "<< /Type /Font /F (x.pdf) >>"},
        {192, "<< /Length 16 >>\nstream\nvar x = 1; y();\nendstream"},
        {193, "<< /Length 4 >>\nstream\nbeep\nendstream"},
    };
    // Case number i becomes object 200 + i. The reading loop below starts from 200 again and walks
    // the same array, so both loops must count alike.
    int num = 200;
    for (const Case& c : cases)
        extra[num++] = c.dict;
    Doc d(actionPdf(extra));
    ASSERT_EQ(d.begin, 0);
    AcroFormTD& field = d.makeLast(20);
    ASSERT_TRUE(field.text);
    std::vector<AcroActionTD>& list = field.text->attr.actions;
    num = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dict);
        // The reader appends to the list, so entries left from the case before would spoil the
        // size check.
        clearActions(list);
        EXPECT_EQ(d.readAt(num++, GetAcroAction), c.status);
        if (!c.description) {
            EXPECT_TRUE(list.empty());
            continue;
        }
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(text(list[0].description), c.description);
        EXPECT_EQ(list[0].submitFlags, c.flags);
        // None of these dictionaries has a /Next, so nothing is chained. The trigger stays 0
        // because the action is read directly, not through a table that would give it one.
        EXPECT_EQ(list[0].chained, 0);
        EXPECT_EQ(list[0].trigger, 0);
    }
    clearActions(list);
}

TEST(PdfFormActions, FieldsTextIsBounded)
{
    // 300 names of 8 bytes: only whole names within 1024 bytes.
    std::string arr = "[";
    // Every number has seven digits, so each name is 8 bytes and takes 10 with its parentheses. At
    // most 102 whole names, 1020 bytes, fit into 1024, far fewer than the 300 offered.
    for (int i = 0; i < 300; ++i)
        arr += "(n" + std::to_string(1000000 + i) + ") ";
    arr += "]";
    std::istringstream in(arr);
    BinaryBuffer out;
    ASSERT_EQ(ReadFieldsSubmit(in, out), 0);
    EXPECT_LE(out.length(), 1024u);
    // A name cut in the middle would leave a length that is not a multiple of 10.
    EXPECT_EQ(out.length() % 10, 0u);
    EXPECT_EQ(std::string(out.c_str(), 10), "(n1000000)");

    // The same strings without the opening bracket are refused, even though each could be read as
    // a name.
    std::istringstream notArray("(a) (b)");
    EXPECT_EQ(ReadFieldsSubmit(notArray, out), 1000);
}

// ---- "Next" chains --------------------------------------------------------------------------

TEST(PdfFormActions, NextChainsEndOnCyclesAndBounds)
{
    // Each starting object has its own shape of chain: 200 a plain link, 210 and 211 a loop, 220 a
    // first action that adds no entry, 230 an array that includes itself, 240 dictionaries nested
    // directly. In 211 the /Next stands before /S, so the order of keys must not change the order
    // of the results.
    std::map<int, std::string> extra = {
        {200, "<< /S /Hide /T (name) /Next 201 0 R >>"},
        {201, "<< /S /Named /N /Print >>"},
        {210, "<< /S /Movie /Next 211 0 R >>"},
        {211, "<< /Next 210 0 R /S /Thread >>"},
        {220, "<< /S /GoTo /D [10 0 R /Fit] /Next 201 0 R >>"},
        {230, "<< /S /ResetForm /Next [201 0 R << /S /Movie >> 230 0 R] >>"},
        {240, "<< /S /Thread /Next << /S /Movie /Next << /S /ImportData >> >> >>"},
    };
    // A chain of 100 actions: read up to the bound.
    for (int i = 0; i < 100; ++i)
        extra[300 + i] = "<< /S /Movie /Next " + std::to_string(301 + i) + " 0 R >>";
    // Ends the long chain properly: 300 to 399 each point to the next number and 400 points
    // nowhere. If reading stops early, the bound is the cause, not a missing object.
    extra[400] = "<< /S /Thread >>";
    Doc d(actionPdf(extra));
    ASSERT_EQ(d.begin, 0);
    AcroFormTD& field = d.makeLast(20);
    std::vector<AcroActionTD>& list = field.text->attr.actions;

    // Turns the list into strings, with a plus sign after an entry whose chained flag is set, so
    // one comparison checks order, text and links together.
    auto descriptions = [&] {
        std::vector<std::string> out;
        for (const AcroActionTD& a : list)
            out.push_back(text(a.description) + (a.chained ? "+" : ""));
        return out;
    };

    EXPECT_EQ(d.readAt(200, GetAcroAction), 0);
    EXPECT_EQ(descriptions(),
              (std::vector<std::string>{"show/hide:name hide+", "execute menu item:Print"}));

    // A cycle: each action once, the last chains to nothing.
    clearActions(list);
    EXPECT_EQ(d.readAt(210, GetAcroAction), 0);
    EXPECT_EQ(descriptions(), (std::vector<std::string>{"movie:+", "read article:"}));

    // A "Next" with nothing before it to chain to.
    clearActions(list);
    // GoTo leaves no entry, so the Print action of 201 is not added either, and the status is 1
    // rather than the 0 of a read that worked.
    EXPECT_EQ(d.readAt(220, GetAcroAction), 1);
    EXPECT_TRUE(list.empty());

    // An array of next actions, direct and by reference, and one that
    // returns to its own dictionary.
    clearActions(list);
    EXPECT_EQ(d.readAt(230, GetAcroAction), 0);
    // Only the owner of the array is marked as chained. Print and movie are siblings, not links to
    // each other, and the third element, 230 itself, is dropped as already read.
    EXPECT_EQ(descriptions(),
              (std::vector<std::string>{"reset form:+", "execute menu item:Print", "movie:"}));

    clearActions(list);
    EXPECT_EQ(d.readAt(240, GetAcroAction), 0);
    EXPECT_EQ(descriptions(),
              (std::vector<std::string>{"read article:+", "movie:+", "import data:"}));

    clearActions(list);
    EXPECT_EQ(d.readAt(300, GetAcroAction), 0);
    // The chain offers 101 actions and 32 are kept. The last one kept has a /Next in its
    // dictionary, but its flag must be 0, or it would promise an entry that is not there.
    EXPECT_EQ(list.size(), 32u);
    EXPECT_EQ(list.back().chained, 0);
    clearActions(list);
}

// ---- the additional-actions table and the field kinds
// ------------------------------------------------

TEST(PdfFormActions, TableTriggersAndFieldKinds)
{
    // The keys cover entries the table reader lists and some it does not. /E, /X and /Fo show up
    // below with triggers 3, 4 and 5, while the actions of /U and /K leave nothing in this list.
    std::map<int, std::string> extra = {
        {200, "<< /E 201 0 R /U << /S /Movie >> /X << /S /ResetForm /Next 202 0 R >> "
              "/K << /S /JavaScript /JS (AFNumber_Keystroke\\(2, 0, 0, 0, \"\", true\\);) >> "
              "/Fo << /S /Thread >> >>"},
        {201, "<< /S /Named /N /Print >>"},
        {202, "<< /S /Movie >>"},
        {210, "<< /S /Movie >>"},
    };
    Doc d(actionPdf(extra));
    ASSERT_EQ(d.begin, 0);

    AcroFormTD& text20 = d.makeLast(20);
    std::vector<AcroActionTD>& list = text20.text->attr.actions;
    clearActions(list);
    // readAt takes a plain function pointer, and a lambda converts to one only without captures. A
    // static variable can be used without capturing it, so it carries the list in. It is assigned
    // on a separate line because a static initializer runs once, while the test may be run again
    // in the same process.
    static std::vector<AcroActionTD>* target = nullptr;
    target = &list;
    EXPECT_EQ(d.readAt(200, [](WorkInfoTD* w) { return GetAcroActionTable(w, *target); }), 0);
    std::vector<std::string> got;
    for (const AcroActionTD& a : list)
        got.push_back(std::to_string(a.trigger) + ":" + text(a.description) +
                      (a.chained ? "+" : ""));
    // Each listed trigger opens with an entry of empty text, followed by its actions. The /Next of
    // /X, object 202, takes over trigger 4 from the action that leads to it.
    EXPECT_EQ(got,
              (std::vector<std::string>{"3:", "3:execute menu item:Print", "4:", "4:reset form:+",
                                        "4:movie:", "5:", "5:read article:"}));
    clearActions(list);

    // A check box's actions go to its last widget; a choice without
    // widget records of its own still has them; a signature its own.
    AcroFormTD& box = d.makeLast(30);
    ASSERT_TRUE(box.check);
    // Widgets 31 and 32 are the two kids. The count is asserted because the checks below index
    // kids[0] and kids[1].
    ASSERT_EQ(box.check->kids.size(), 2u);
    EXPECT_EQ(d.readAt(210, GetAcroAction), 0);
    EXPECT_EQ(box.check->kids[1].attr.actions.size(), 1u);
    EXPECT_TRUE(box.check->kids[0].attr.actions.empty());
    clearActions(box.check->kids[1].attr.actions);

    AcroFormTD& sig = d.makeLast(50);
    ASSERT_TRUE(sig.signature);
    EXPECT_EQ(d.readAt(210, GetAcroAction), 0);
    EXPECT_EQ(sig.signature->attr.actions.size(), 1u);
    clearActions(sig.signature->attr.actions);

    // A field of a kind the readers do not know.
    d.fields().emplace_back();
    // The entry just added is default-made and stands last, so it is the one the reader tries to
    // fill. Adding it may move the table in memory, so box, sig and text20 must not be used from
    // here on.
    EXPECT_EQ(d.readAt(210, GetAcroAction), 1000);
    d.fields().pop_back();
}

// ---- keystroke and format scripts
// -----------------------------------------------------------------

void clearFormat(AcroFieldFormatTD& f)
{
    // The three texts are released first, since the assignment below overwrites them along with
    // the numbers. Starting from a fresh record, a case cannot pass on values left by the one
    // before.
    MemClear(&f.dateFormat);
    MemClear(&f.otherKeystroke);
    MemClear(&f.otherFormat);
    f = AcroFieldFormatTD();
}

TEST(PdfFormActions, KeystrokeAndFormatScripts)
{
    struct Case {
        const char* js;
        // Chooses the reader: true for GetAcroTextKeyStroke, false for GetAcroTextFormat. It also
        // decides which of the two script texts the last column is compared with.
        bool keystroke;
        int kind;
        int num[4];
        int timeOrSpecial;
        const char* date;
        const char* other;
    };
    // The keystroke reader sets a kind from 1 to 6, with 6 for an unknown script; the format
    // reader leaves it 0. Unknown scripts keep just their leading name: myCheck stops at the
    // parenthesis, event.value at the space. Percent_Keystroke(3, 1) puts its second argument into
    // num3, giving 3, 0, 1, 0, and an argument that is no number, such as x, counts as 0.
    const Case cases[] = {
        {"AFNumber_Keystroke\\(2, 1, 0, 3, \"$\", true\\);", true, 1, {2, 1, 0, 3}, 0, "", ""},
        {"AFNumber_Keystroke\\(12,1,-1,0,\"\",false\\);", true, 1, {12, 1, -1, 0}, 0, "", ""},
        {"AFPercent_Keystroke\\(3, 1\\);", true, 2, {3, 0, 1, 0}, 0, "", ""},
        {"AFDate_KeystrokeEx\\(\"mm/dd/yyyy\"\\);", true, 3, {}, 0, "mm/dd/yyyy", ""},
        {"AFTime_Keystroke\\(2\\);", true, 4, {}, 2, "", ""},
        {"AFSpecial_Keystroke\\(3\\);", true, 5, {}, 3, "", ""},
        {"myCheck\\(event\\);", true, 6, {}, 0, "", "myCheck"},
        {"AFNumber_Format\\(2, 0, 0, 0, \"EUR \", true\\);", false, 0, {2, 0, 0, 0}, 0, "", ""},
        {"AFPercent_Format\\(1, 0\\);", false, 0, {1, 0, 0, 0}, 0, "", ""},
        {"AFDate_FormatEx\\(\"d mmm yyyy\"\\);", false, 0, {}, 0, "d mmm yyyy", ""},
        {"AFTime_Format(1);", false, 0, {}, 1, "", ""},
        {"AFSpecial_Format\\(0\\);", false, 0, {}, 0, "", ""},
        {"event.value = 1;", false, 0, {}, 0, "", "event.value"},
        // A keystroke name given to the format reader is another script.
        {"AFNumber_Keystroke\\(2, 0, 0, 0\\);", false, 0, {}, 0, "", "AFNumber_Keystroke"},
        {"AFNumber_Format\\(x, 1, 0, 0\\);", false, 0, {0, 1, 0, 0}, 0, "", ""},
    };
    std::map<int, std::string> extra;
    int num = 200;
    // The script sits inside a PDF string in parentheses, which is why most cases escape their
    // own. AFTime_Format(1) does not, and works because balanced parentheses are allowed there.
    for (const Case& c : cases)
        extra[num++] = std::string("<< /S /JavaScript /JS (") + c.js + ") >>";
    extra[199] = "<< /S /JavaScript /JS 198 0 R >>";
    // The length is 20 bytes of script and the two newlines after it, 22 in all.
    extra[198] = "<< /Length 22 >>\nstream\nAFTime_Keystroke(3);\n\nendstream";
    Doc d(actionPdf(extra));
    ASSERT_EQ(d.begin, 0);
    AcroFormTD& field = d.makeLast(20);
    AcroFieldFormatTD& f = field.text->format;
    num = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.js);
        clearFormat(f);
        EXPECT_EQ(d.readAt(num++, c.keystroke ? GetAcroTextKeyStroke : GetAcroTextFormat), 0);
        EXPECT_EQ(f.scriptKind, c.kind);
        EXPECT_EQ(f.num1, c.num[0]);
        EXPECT_EQ(f.num2, c.num[1]);
        EXPECT_EQ(f.num3, c.num[2]);
        EXPECT_EQ(f.num4, c.num[3]);
        EXPECT_EQ(f.timeOrSpecial, c.timeOrSpecial);
        EXPECT_EQ(text(f.dateFormat), c.date);
        EXPECT_EQ(text(c.keystroke ? f.otherKeystroke : f.otherFormat), c.other);
        // The text belonging to the other reader must stay empty, which shows that the two do not
        // write into each other's place.
        EXPECT_EQ(text(c.keystroke ? f.otherFormat : f.otherKeystroke), "");
    }
    // A script in a stream.
    clearFormat(f);
    EXPECT_EQ(d.readAt(199, GetAcroTextKeyStroke), 0);
    EXPECT_EQ(f.scriptKind, 4);
    EXPECT_EQ(f.timeOrSpecial, 3);
    clearFormat(f);

    // A choice field has a format record; a check box has none.
    AcroFormTD& choice = d.makeLast(40);
    ASSERT_TRUE(choice.choice);
    // Object 204 is the fifth case, AFTime_Keystroke(2), hence kind 4. Putting a case before it in
    // the table would shift the numbers and change what is read here.
    EXPECT_EQ(d.readAt(204, GetAcroTextKeyStroke), 0);
    EXPECT_EQ(choice.choice->format.scriptKind, 4);
    clearFormat(choice.choice->format);
    d.makeLast(30);
    // The script is the same one the choice field has just accepted, so the 1000 comes from the
    // kind of field and not from the script.
    EXPECT_EQ(d.readAt(204, GetAcroTextKeyStroke), 1000);
    EXPECT_EQ(d.readAt(204, GetAcroTextFormat), 1000);
}

} // namespace

// ---- damaged input ------------------------------------------------------------------------------

TEST(PdfFormActions, DamagedDictionariesEndInAStatus)
{
    // Each entry breaks off or goes wrong at a different point: inside a string, after a key
    // without a value, in an array, in a nested dictionary, in hex digits, or at a reference to
    // 9999, which is not among the objects. Object 200, the target of one /Next, is itself the
    // first damaged entry.
    const char* damaged[] = {
        "<< /S /Hide /T (unterminated",
        "<< /S /URI /URI",
        "<<",
        "[ /S /Movie ]",
        "<< /S /Launch /F << /Type",
        "<< /S /SubmitForm /Fields [(a) (b",
        "<< /S /JavaScript /JS <41424",
        "<< /S /Sound /Volume 1 /Sound 9999 0 R >>",
        "<< /S /Launch /F 9999 0 R >>",
        "<< /S /Hide /Next 9999 0 R >>",
        "<< /S /Movie /Next [ << /S /Thread",
        "<< /E << /S /Movie /Next 200 0 R >> /X 9999 0 R /D (x) /F [ >>",
        "<< /S /JavaScript /JS (AFNumber_Keystroke\\(",
        "<< /S /JavaScript /JS (AFDate_FormatEx\\(\"mm/dd",
        "<< /S /JavaScript /JS ()>>",
    };
    std::map<int, std::string> extra;
    int num = 200;
    for (const char* s : damaged)
        extra[num++] = s;
    Doc d(actionPdf(extra));
    // The damage is confined to the added objects, so the document itself must still open before
    // the readers are tried.
    ASSERT_EQ(d.begin, 0);
    AcroFormTD& field = d.makeLast(20);
    std::vector<AcroActionTD>& list = field.text->attr.actions;
    static std::vector<AcroActionTD>* target = nullptr;
    target = &list;
    num = 200;
    for (const char* s : damaged) {
        SCOPED_TRACE(s);
        // Taken once per case, so that all four readers get the same damaged object.
        const int n = num++;
        // Any status, no crash, no hang, nothing leaked.
        d.readAt(n, GetAcroAction);
        // This appends to the list GetAcroAction has just used, without clearing in between, so
        // the bound of 64 below holds for both readers together.
        d.readAt(n, [](WorkInfoTD* w) { return GetAcroActionTable(w, *target); });
        d.readAt(n, GetAcroTextKeyStroke);
        d.readAt(n, GetAcroTextFormat);
        EXPECT_LE(list.size(), 64u);
        for (const AcroActionTD& a : list)
            EXPECT_LE(a.description.length, 4096);
        clearActions(list);
        // Only the texts are released here. The numbers and the kind may carry over to the next
        // case, which does no harm as this test does not compare them.
        MemClear(&field.text->format.dateFormat);
        MemClear(&field.text->format.otherKeystroke);
        MemClear(&field.text->format.otherFormat);
    }
}
