// A document's descriptive structures: destinations and actions, the
// document information, the name tree with its embedded files, and the
// outline table.
#include "PdfDocStructs.h"
#include "PdfInterface.h"
#include "PdfPage.h"
#include "WorkInfoTD.h"
#include "pdf_test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace DER_OVOZOZUZU;

namespace {

// A document opened and begun as the PDF filter does it.
struct Doc {
    // The constructor cannot report failure itself, so the results stay in open and begin. Each
    // test asserts begin == 0 before it touches the handle.
    explicit Doc(const std::string& bytes, int bigEndian = 1, uint32_t option = 0) : in(bytes)
    {
        // Zeroing comes first, so fields not set below are zero. The version must carry bit 0x1,
        // or the embedded file list comes back empty.
        PDF_TEXTINFO ti;
        std::memset(&ti, 0, sizeof ti);
        ti.version = 1;
        ti.Option = option;
        ti.bBigEndian = bigEndian;
        std::strcpy(ti.GroupName, "UTF-8");
        std::strcpy(ti.DefLangName, "English");
        open = Pdf_FileOpen(&in, &h, &ti, &encrypted);
        // Codes 3100 to 3199 still count as an opened document when a handle came back. With
        // another code, or no handle, begin keeps its -1 and the caller's assertion on it fails.
        if (h && (open == 0 || (open >= 3100 && open < 3200)))
            begin = Pdf_FileBegin(h, nullptr);
    }
    // An ASSERT that leaves a test early still passes through here, so the handle is ended before
    // it is closed on that path too. The body runs before the members are destroyed, so the stream
    // the handle was opened on is still alive.
    ~Doc()
    {
        if (h) {
            EXPECT_EQ(Pdf_FileEnd(h), 0);
            EXPECT_EQ(Pdf_FileClose(h), 0);
        }
    }
    // Dereferences the handle without a check, so call it only after begin has been asserted to be
    // 0.
    WorkInfoTD& w() { return *h; }

    // Pdf_FileOpen receives the address of this stream, so it has to live in the same object as
    // the handle and last as long.
    std::istringstream in;
    PDFHANDLE h = nullptr;
    int open = -1;
    int begin = -1;
    int encrypted = 0;
};

// Puts a zero byte before each character, which is right for ASCII only: "AB" becomes 00 41 00 42.
// Characters above 7F are written out as bytes by the tests that need them.
std::string utf16be(const std::string& ascii)
{
    std::string out;
    for (char c : ascii) {
        out += '\0';
        out += c;
    }
    return out;
}

// The same widening with the zero byte behind the character: "AB" becomes 41 00 42 00.
std::string utf16le(const std::string& ascii)
{
    std::string out;
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// The length counts bytes, not characters, and the text may hold zero bytes, so it is never
// treated as a C string. A null or empty block gives an empty string.
std::string blockText(const CMemBlockTD& b)
{
    return b.data && b.length > 0 ? std::string(reinterpret_cast<char*>(b.data), size_t(b.length))
                                  : std::string();
}

// Reads a fixed-size UTF-16 field up to its terminator, without the terminator. It looks at pairs
// because one zero byte is normal inside the text: "A" is 00 41 in big-endian order. The n + 1 <
// room test keeps both bytes of a pair inside the field, so a field with no terminator ends at its
// own size.
std::string fieldText(const char* field, size_t room)
{
    size_t n = 0;
    while (n + 1 < room && (field[n] || field[n + 1]))
        n += 2;
    return std::string(field, n);
}

// A document of two pages (objects 3 and 5) and the given objects.
std::string pagesAnd(std::map<int, std::string> objects)
{
    // The map is taken by value and these four entries overwrite what the caller passed, so
    // callers number their own objects from 10 up.
    objects[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    // The order of Kids fixes the page numbers the tests expect: object 3 is page 1 and object 5
    // is page 2.
    objects[2] = "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 /MediaBox [0 0 612 792] >>";
    objects[3] = "<< /Type /Page /Parent 2 0 R >>";
    objects[5] = "<< /Type /Page /Parent 2 0 R >>";
    return pdftest::assemblePdf(objects);
}

// Runs a reader at the body of object n.
template <class Record> int readAt(Doc& d, int n, int (*reader)(WorkInfoTD*, int*), Record& r)
{
    // The readers share one signature that takes the record as int*, so the cast hides its type.
    // The compiler cannot tell when Record does not match the reader, and the caller has to pair
    // them correctly.
    WorkInfoTD& w = d.w();
    if (int rc = MovetoObj(&w, objrTDEx{n, 0}))
        return rc;
    const int rc = reader(&w, reinterpret_cast<int*>(&r));
    // Runs whatever the reader returned, so a failing reader does not skip it and the next readAt
    // on the same document starts from the same state.
    RestoreFileStatus(&w, std::streampos(0));
    return rc;
}

// ---- destinations ------------------------------------------------------------------------

TEST(PdfDestinations, FitTypesPagesAndNames)
{
    // Objects 10 to 19 each hold one form of destination. Object 15 is only a reference to 14,
    // whose /D entry holds the array, so case 15 also covers following a reference and unwrapping
    // a dictionary.
    Doc d(pagesAnd({
        {10, "[5 0 R /FitR 10 20 300 400]"},
        {11, "[5 0 R /XYZ null 700 0]"},
        {12, "[1 /XYZ 5 6 7]"},
        {13, "(Chapter1)"},
        {14, "<< /D [3 0 R /FitH 500] >>"},
        {15, "14 0 R"},
        {16, "[3 0 R /FitB]"},
        {17, "[3 0 R /Unknown 1 2]"},
        {18, "[99 0 R /FitV 42]"},
        {19, "[3 0 R /XYZ 1]"},
    }));
    ASSERT_EQ(d.begin, 0);
    // The wanted values follow the member order of DataDest, not the order in the PDF array. /FitR
    // lists left, bottom, right, top, so "10 20 300 400" in object 10 is expected as left 10, top
    // 400, right 300, bottom 20. A null coordinate, as in object 11, and a missing one, as in
    // object 19, both read as 0. The unknown fit name in object 17 gives fit type 1, the same as
    // XYZ.
    struct Case {
        int obj;
        DataDest want;
    };
    // fit, page, left, top, right, bottom, zoom
    const Case cases[] = {
        {10, {5, 2, 10, 400, 300, 20, 0}}, {11, {1, 2, 0, 700, 0, 0, 0}},
        {12, {1, 0, 0, 0, 0, 0, 0}}, // a page number where a reference belongs
        {13, {1, 0, 0, 0, 0, 0, 0}}, // named destinations stay unresolved
        {15, {3, 1, 0, 500, 0, 0, 0}},     {16, {6, 1, 0, 0, 0, 0, 0}},
        {17, {1, 1, 0, 0, 0, 0, 0}},       {18, {4, 0, 42, 0, 0, 0, 0}}, // no such page
        {19, {1, 1, 1, 0, 0, 0, 0}},                                     // the array ends early
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.obj);
        // A new record for each case, so a value left by the case before cannot pass for one that
        // was read.
        DataDest got;
        ASSERT_EQ(readAt(d, c.obj, ProcessPDFDest, got), 0);
        EXPECT_EQ(got.fitType, c.want.fitType);
        EXPECT_EQ(got.page, c.want.page);
        EXPECT_FLOAT_EQ(got.left, c.want.left);
        EXPECT_FLOAT_EQ(got.top, c.want.top);
        EXPECT_FLOAT_EQ(got.right, c.want.right);
        EXPECT_FLOAT_EQ(got.bottom, c.want.bottom);
        EXPECT_FLOAT_EQ(got.zoom, c.want.zoom);
    }
    // A destination dictionary read by reference leaves the input as it was.
    DataDest viaRef;
    // The position is compared before and after because a caller of AddDestToWorkInfo may be in
    // the middle of parsing another object and has to go on where it stopped.
    const std::streamoff before = pftell(d.w().stream);
    EXPECT_EQ(AddDestToWorkInfo(&d.w(), &viaRef, objrTDEx{14, 0}), 0);
    EXPECT_EQ(pftell(d.w().stream), before);
    EXPECT_EQ(viaRef.fitType, 3);
    // No object 77 exists in this document, and a missing destination object is an error. That
    // differs from object 18, where the destination is readable and only its page is missing,
    // which gives page 0.
    EXPECT_EQ(AddDestToWorkInfo(&d.w(), &viaRef, objrTDEx{77, 0}), PF_ERR_READ);
}

// ---- actions -----------------------------------------------------------------------------

struct ActionHolder {
    // Frees the action when the scope ends, including when an ASSERT returns from the test early.
    DataAction a;
    ~ActionHolder() { FreeActionMem(a); }
};

std::string actionDoc()
{
    // Builds object 38: one outer dictionary with 200 more nested in it through direct Next
    // entries. That makes 201 dictionaries to close, which is why the second loop runs once more
    // than the first.
    std::string deep = "<< /S /Named /N /Deep";
    for (int i = 0; i < 200; ++i)
        deep += " /Next << /S /Named /N /Deep";
    for (int i = 0; i < 201; ++i)
        deep += " >>";
    // Shared by both action tests, which address the objects by number. 24 to 27 form a chain
    // through an array, 30 and 31 name each other, array 33 contains itself, and 39 is a bare
    // number used as a Next. The /Length of 29 is the exact size of "app.alert(1)", 12 bytes.
    return pagesAnd({
        {20, "<< /S /URI /URI (http://x.org/a) >>"},
        {21, "<< /Type /Action /S /Named /N /NextPage >>"},
        {22, "<< /S /Hide /H false /T (field) >>"},
        {23, "<< /S /Hide /T (field) >>"},
        {24, "<< /S /GoTo /D [3 0 R /Fit] /Next 25 0 R >>"},
        {25, "[26 0 R 27 0 R]"},
        {26, "<< /S /Named /N /FirstPage >>"},
        {27, "<< /S /JavaScript /JS <FEFF0078003D0031> >>"},
        {28, "<< /S /GoTo /D [5 0 R /Fit] /Next << /S /JavaScript /JS 29 0 R >> /NewWindow true "
             "/IsMap false >>"},
        {29, "<< /Length 12 >>\nstream\napp.alert(1)\nendstream"},
        {30, "<< /S /Named /N /A1 /Next 31 0 R >>"},
        {31, "<< /S /Named /N /B1 /Next 30 0 R >>"},
        {32, "<< /S /Named /N /Self /Next 33 0 R >>"},
        {33, "[33 0 R 34 0 R]"},
        {34, "<< /S /Named /N /Last >>"},
        {35, "<< /S /Launch /F << /Type /Filespec /F (a.pdf) /UF (b.pdf) >> /Win << /F (run.exe) "
             "/O (open) /P (-q) >> /NewWindow true >>"},
        {36, "<< /S /GoToR /F (/D/docs/b.pdf) /D [0 /Fit] >>"},
        {37, "<< /S /Named /N /X /Next 39 0 R /H false >>"},
        {38, deep},
        {39, "42"},
        {40, "<< /S /Rendition /Next [41 0 R << /S /ResetForm >>] >>"},
        {41, "<< /S /SubmitForm /F << /FS /URL /F (http://x.org/s) >> >>"},
        {42, "<< /S /Nonsense /Base (http://base/) >>"},
    });
}

TEST(PdfActions, TypesTextsAndFlags)
{
    for (int big : {1, 0}) {
        SCOPED_TRACE(big);
        // Action texts come back in the byte order the caller asked for, so the expected text is
        // built with the matching helper on each pass.
        auto enc = big ? utf16be : utf16le;
        Doc d(actionDoc(), big);
        ASSERT_EQ(d.begin, 0);
        ActionHolder uri, named, hideFalse, hideDefault, launch, gotoR, unknown;
        ASSERT_EQ(readAt(d, 20, ReadPDFAction, uri.a), 0);
        EXPECT_EQ(uri.a.type, 6);
        EXPECT_EQ(blockText(uri.a.value), enc("http://x.org/a"));
        ASSERT_EQ(readAt(d, 21, ReadPDFAction, named.a), 0);
        EXPECT_EQ(named.a.type, 11);
        EXPECT_EQ(blockText(named.a.value), enc("NextPage"));
        ASSERT_EQ(readAt(d, 22, ReadPDFAction, hideFalse.a), 0);
        EXPECT_EQ(hideFalse.a.type, 10);
        // Objects 22 and 23 differ only in /H false. Without the entry hide is 1, so the 0 here
        // shows that the entry was read.
        EXPECT_EQ(hideFalse.a.hide, 0);
        ASSERT_EQ(readAt(d, 23, ReadPDFAction, hideDefault.a), 0);
        EXPECT_EQ(hideDefault.a.hide, 1);
        ASSERT_EQ(readAt(d, 35, ReadPDFAction, launch.a), 0);
        EXPECT_EQ(launch.a.type, 4);
        EXPECT_EQ(blockText(launch.a.value), enc("b.pdf")); // UF wins over F
        // The three launch strings are compared as plain bytes in both passes, while the action's
        // value next to them is UTF-16 in the caller's order.
        EXPECT_EQ(launch.a.launch.file, "run.exe");
        EXPECT_EQ(launch.a.launch.operation, "open");
        EXPECT_EQ(launch.a.launch.parameters, "-q");
        EXPECT_EQ(launch.a.newWindow, 1); // read after the direct Filespec
        ASSERT_EQ(readAt(d, 36, ReadPDFAction, gotoR.a), 0);
        EXPECT_EQ(gotoR.a.type, 2);
        // The PDF file path "/D/docs/b.pdf" comes back in drive form: the leading one-letter
        // component D turns into "D:".
        EXPECT_EQ(blockText(gotoR.a.value), enc("D:/docs/b.pdf"));
        // A page number where the page reference belongs: the number is
        // taken for the fit name.
        EXPECT_EQ(gotoR.a.dest.fitType, 1);
        ASSERT_EQ(readAt(d, 42, ReadPDFAction, unknown.a), 0);
        EXPECT_EQ(unknown.a.type, 0);
        // An action whose /S is not recognised is still a successful read. It has type 0 and keeps
        // the text of its /Base entry as its value.
        EXPECT_EQ(blockText(unknown.a.value), enc("http://base/"));
    }
}

TEST(PdfActions, NextChains)
{
    // All chains below are read from one document, and the order of the reads matters: references
    // followed by one read are remembered for the next. Reading object 24 anywhere before its
    // first check would leave that check without a chain.
    Doc d(actionDoc());
    ASSERT_EQ(d.begin, 0);

    ActionHolder two;
    ASSERT_EQ(readAt(d, 24, ReadPDFAction, two.a), 0);
    EXPECT_EQ(two.a.type, 1);
    EXPECT_EQ(two.a.dest.fitType, 2);
    EXPECT_EQ(two.a.dest.page, 1);
    ASSERT_EQ(two.a.next.size(), 2u); // a Next array of two, in order
    EXPECT_EQ(two.a.next[0].type, 11);
    EXPECT_EQ(blockText(two.a.next[0].value), utf16be("FirstPage"));
    EXPECT_EQ(two.a.next[1].type, 15);
    // The script string is hexadecimal with a byte-order mark: FEFF is dropped, and 0078 003D 0031
    // remain as "x=1".
    EXPECT_EQ(blockText(two.a.next[1].script), utf16be("x=1"));

    ActionHolder direct;
    ASSERT_EQ(readAt(d, 28, ReadPDFAction, direct.a), 0);
    EXPECT_EQ(direct.a.type, 1);
    EXPECT_EQ(direct.a.dest.page, 2);
    ASSERT_EQ(direct.a.next.size(), 1u);
    EXPECT_EQ(direct.a.next[0].type, 15);
    // This script comes from a stream, not a string, and its bytes are kept as they are, without
    // widening to UTF-16.
    EXPECT_EQ(blockText(direct.a.next[0].script), "app.alert(1)");
    EXPECT_EQ(direct.a.newWindow, 1); // the entries behind the direct Next
    EXPECT_EQ(direct.a.isMap, 0);

    // A and B name each other: B is read, then A again up to its Next.
    ActionHolder cycle;
    // The expected chain is A1, B1, A1 and then nothing. Object 30 is entered directly the first
    // time, so B's reference to it is the first one followed; the second A's reference to 31
    // repeats one already followed and is dropped.
    ASSERT_EQ(readAt(d, 30, ReadPDFAction, cycle.a), 0);
    ASSERT_EQ(cycle.a.next.size(), 1u);
    const DataAction& b = cycle.a.next[0];
    EXPECT_EQ(blockText(b.value), utf16be("B1"));
    ASSERT_EQ(b.next.size(), 1u);
    EXPECT_EQ(blockText(b.next[0].value), utf16be("A1"));
    EXPECT_TRUE(b.next[0].next.empty());

    // An array that holds itself is opened once.
    ActionHolder self;
    ASSERT_EQ(readAt(d, 32, ReadPDFAction, self.a), 0);
    ASSERT_EQ(self.a.next.size(), 1u);
    EXPECT_EQ(blockText(self.a.next[0].value), utf16be("Last"));

    // A Next that names a number is dropped; the entries after it count.
    ActionHolder number;
    ASSERT_EQ(readAt(d, 37, ReadPDFAction, number.a), 0);
    EXPECT_TRUE(number.a.next.empty());
    EXPECT_EQ(number.a.hide, 0);

    // A direct array mixing a reference and a dictionary.
    ActionHolder mixed;
    ASSERT_EQ(readAt(d, 40, ReadPDFAction, mixed.a), 0);
    EXPECT_EQ(mixed.a.type, 9);
    ASSERT_EQ(mixed.a.next.size(), 2u);
    EXPECT_EQ(mixed.a.next[0].type, 12);
    EXPECT_EQ(blockText(mixed.a.next[0].value), utf16be("http://x.org/s"));
    EXPECT_EQ(mixed.a.next[1].type, 13);

    // Actions nested 200 deep stop at a bounded depth.
    ActionHolder deep;
    ASSERT_EQ(readAt(d, 38, ReadPDFAction, deep.a), 0);
    int depth = 0;
    // Follows the first child at each level and counts the steps until an action has no Next.
    // Reading everything would give 200, so the two limits prove that the nesting was cut without
    // fixing the exact depth.
    for (const DataAction* p = &deep.a; !p->next.empty(); p = &p->next[0])
        ++depth;
    EXPECT_GT(depth, 10);
    EXPECT_LT(depth, 200);

    // Read twice, an action ends at its Next the second time.
    ActionHolder again;
    // Object 24 was read at the start of this test on the same document, and its reference to 25
    // was followed then. Its own entries are read again, but the chain is not.
    ASSERT_EQ(readAt(d, 24, ReadPDFAction, again.a), 0);
    EXPECT_EQ(again.a.type, 1);
    EXPECT_TRUE(again.a.next.empty());
}

// ---- document information ---------------------------------------------------------------

TEST(PdfInfo, FieldsLimitsAndReferences)
{
    for (int big : {1, 0}) {
        SCOPED_TRACE(big);
        Doc d(pdftest::fixtureText("ds_info_plain.pdf"), big);
        ASSERT_EQ(d.begin, 0);
        InfoDicTD info;
        // A page size is written from the current page's boxes.
        ASSERT_EQ(Pdf_GetInfoDic(d.h, &info), 0);
        // 300 UTF-16 characters: the first 256 units, then two zero bytes,
        // big-endian whatever the caller's order.
        std::string want;
        // The expected units run from 3042 to 3091 and start over after 80 characters, so a
        // shifted or repeated piece would show. 256 units are 512 bytes, which with the two zero
        // bytes make the 514 used as the field size below.
        for (int i = 0; i < 256; ++i) {
            const int c = 0x3042 + i % 80;
            want += char(c >> 8);
            want += char(c & 0xFF);
        }
        EXPECT_EQ(std::string(info.title, 512), want);
        EXPECT_EQ(info.title[512], 0);
        EXPECT_EQ(info.title[513], 0);
        // The expected text is big-endian on both passes, unlike action texts, which follow the
        // caller's order.
        EXPECT_EQ(fieldText(info.author, 514), utf16be("Indirect Author"));
        EXPECT_EQ(fieldText(info.producer, 514), utf16be("Hand Press"));
        EXPECT_EQ(fieldText(info.subject, 514), utf16be("Say (hi)"));
        // Read behind an entry whose value is a dictionary.
        EXPECT_EQ(fieldText(info.keywords, 514), utf16be("KW"));
        // A 600-character date stays inside its field.
        EXPECT_EQ(std::string(info.creationDate), "2024/01/02 03:04:05");
        EXPECT_EQ(info.creationDate[256], 0);
        // Shift_JIS cut on a character boundary: "a" and 127 characters.
        std::string sjis = "a";
        // One byte for "a" and 127 characters of two bytes make 255. One more character would need
        // 257 bytes, so filling the field to byte 256 would leave half a character at its end.
        for (int i = 0; i < 127; ++i)
            sjis += "\x82\xa0";
        EXPECT_EQ(std::string(info.modDate), sjis);
        // Without encryption the permission is 0; the encrypted documents in the next test report
        // -4.
        EXPECT_EQ(info.permission, 0);
        // Asked again, the same record.
        InfoDicTD second;
        ASSERT_EQ(Pdf_GetInfoDic(d.h, &second), 0);
        // Compares the whole record, including the bytes behind each terminator and any padding.
        // It holds only as long as every byte is set the same way on each call, so a new member
        // that is left unset can break it.
        EXPECT_EQ(std::memcmp(&info, &second, sizeof info), 0);
    }
}

TEST(PdfInfo, EncryptedAndInObjectStream)
{
    {
        Doc d(pdftest::fixtureText("ds_info_rc4.pdf"));
        ASSERT_EQ(d.begin, 0);
        EXPECT_NE(d.encrypted, 0);
        InfoDicTD info;
        ASSERT_EQ(Pdf_GetInfoDic(d.h, &info), 0);
        EXPECT_EQ(fieldText(info.title, 514), utf16be("Encrypted Title")); // by reference
        EXPECT_EQ(fieldText(info.author, 514), utf16be("Secret Author"));
        EXPECT_EQ(std::string(info.creationDate), "2024/01/02 03:04:05");
        EXPECT_EQ(info.permission, -4);
    }
    {
        // The object stream was decrypted whole: its strings are not
        // decrypted a second time.
        Doc d(pdftest::fixtureText("ds_info_objstm_rc4.pdf"));
        ASSERT_EQ(d.begin, 0);
        EXPECT_NE(d.encrypted, 0);
        InfoDicTD info;
        ASSERT_EQ(Pdf_GetInfoDic(d.h, &info), 0);
        EXPECT_EQ(fieldText(info.title, 514), utf16be("Title In Stream"));
        EXPECT_EQ(fieldText(info.producer, 514), utf16be("P"));
        EXPECT_EQ(std::string(info.modDate), "2024/02/03 04:05:06");
        EXPECT_EQ(info.permission, -4);
    }
}

// ---- embedded files ---------------------------------------------------------------------

struct Extracted {
    // The return code is kept and not asserted in the helper, because some tests expect the
    // extraction to fail.
    int rc = 0;
    std::string name;
    std::string data;
};

// Copies the name and the data into strings before MemClear releases the block, so the result does
// not depend on memory that is gone. The name is the one the extraction reports, which can differ
// from the name in the list entry.
Extracted extract(Doc& d, const EmbedFileTD& e)
{
    EmbedFileContentTD c;
    Extracted x;
    x.rc = GetEmbedFileStream(d.h, &e, c);
    x.name = fieldText(c.fileName, sizeof c.fileName);
    x.data = blockText(c.data);
    MemClear(&c.data);
    return x;
}

TEST(PdfEmbeddedFiles, TreeOrderNamesAndData)
{
    for (int big : {1, 0}) {
        SCOPED_TRACE(big);
        auto enc = big ? utf16be : utf16le;
        Doc d(pdftest::fixtureText("ds_embedded.pdf"), big);
        ASSERT_EQ(d.begin, 0);
        EmbedFileListTD list;
        ASSERT_EQ(Pdf_GetEmbedFilesList(d.h, &list), 0);
        // Leaves in tree order; the Kids entries that lead back to the root
        // are not followed again.
        ASSERT_EQ(list.iCurSize, 5);
        // The second number is how many earlier entries have the same name: the first "dup.txt"
        // has 0, the second 1. The fourth entry has an empty name and still takes its place in the
        // list.
        const struct {
            std::string name;
            int same;
        } want[] = {{"a.txt", 0}, {"dup.txt", 0}, {"dup.txt", 1}, {"", 0}, {"u.txt", 0}};
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            const EmbedFileTD& e = list.entries[i];
            // The name pointer may be null, as for an empty name, and nameLength counts bytes
            // without the terminator.
            const std::string n =
                e.name ? std::string(reinterpret_cast<char*>(e.name), size_t(e.nameLength))
                       : std::string();
            EXPECT_EQ(n, enc(want[i].name));
            EXPECT_EQ(e.sameNameCount, want[i].same);
            if (e.name) { // zero bytes behind the name
                EXPECT_EQ(e.name[e.nameLength], 0);
            }
        }
        // F plus a UF with a byte-order mark: the UF text, in the caller's
        // order; EF by reference; a Flate payload.
        Extracted a = extract(d, list.entries[0]);
        EXPECT_EQ(a.rc, 0);
        // The letter is U+00E4, built with an explicit length because the big-endian form starts
        // with a zero byte that would end a C string.
        std::string uf = big ? std::string("\x00\xe4", 2) : std::string("\xe4\x00", 2);
        EXPECT_EQ(a.name, uf + enc("-file.txt"));
        std::string body;
        for (int i = 0; i < 20; ++i)
            body += "Alpha attachment line\n";
        EXPECT_EQ(a.data, body);
        // Two files of one name each give their own data.
        Extracted first = extract(d, list.entries[1]);
        EXPECT_EQ(first.data, "first of two\n");
        EXPECT_EQ(first.name, enc("dup.txt"));
        // The list entry is called "dup.txt", but the file's own specification names it
        // "second.txt", and that is the name the extraction gives.
        Extracted second = extract(d, list.entries[2]);
        EXPECT_EQ(second.data, "second of two\n");
        EXPECT_EQ(second.name, enc("second.txt"));
        // An empty name cannot be extracted; a file without EF has no data.
        EXPECT_EQ(extract(d, list.entries[3]).rc, -1);
        Extracted none = extract(d, list.entries[4]);
        // At this level a file without data is a success with an empty block. The public functions
        // tested below return 7001 for the same entry.
        EXPECT_EQ(none.rc, 0);
        EXPECT_TRUE(none.data.empty());
    }
}

TEST(PdfEmbeddedFiles, ReadInFullWhileAPageHasSpentItsStreamRoom)
{
    // The files belong to the document: a begun page that has decoded all
    // the stream bytes it may does not hold them back, and keeps its room.
    Doc d(pdftest::fixtureText("ds_embedded.pdf"));
    ASSERT_EQ(d.begin, 0);
    EmbedFileListTD list;
    ASSERT_EQ(Pdf_GetEmbedFilesList(d.h, &list), 0);
    ASSERT_EQ(list.iCurSize, 5);
    // Simulates a page that has used up its allowance. The value must still be 0 after the
    // extraction: it may neither be required by the file nor be refilled or reduced by it.
    d.w().pageInfo.streamRoom = 0;
    std::ostringstream os;
    EXPECT_EQ(Pdf_GetEmbedFileStream(d.h, &list.entries[2], &os), 0);
    EXPECT_EQ(os.str(), "second of two\n");
    EXPECT_EQ(d.w().pageInfo.streamRoom, 0);
}

TEST(PdfEmbeddedFiles, PublicEntriesAndRegistration)
{
    Doc d(pdftest::fixtureText("ds_embedded.pdf"));
    ASSERT_EQ(d.begin, 0);
    EmbedFileListTD list;
    ASSERT_EQ(Pdf_GetEmbedFilesList(d.h, &list), 0);
    ASSERT_EQ(list.iCurSize, 5);

    char path[256];
    // The function writes the data to a new file and returns its path. The file then belongs to
    // the caller, so the test removes it itself.
    ASSERT_EQ(Pdf_GetEmbedFilePath(d.h, &list.entries[1], path, sizeof path), 0);
    struct stat st;
    ASSERT_EQ(stat(path, &st), 0);
    // Only the owner may read and write the extracted file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    {
        // The inner scope closes the file before it is removed.
        std::ifstream f(path, std::ios::binary);
        std::string got((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        EXPECT_EQ(got, "first of two\n");
    }
    EXPECT_EQ(std::remove(path), 0);
    // A path buffer too small for the name: no file is left behind.
    char tiny[4];
    // The failing calls must leave an empty path and not a cut one, so that a caller who ignores
    // the return code does not open a wrong file.
    EXPECT_EQ(Pdf_GetEmbedFilePath(d.h, &list.entries[1], tiny, sizeof tiny), 1005);
    EXPECT_EQ(tiny[0], 0);
    EXPECT_EQ(Pdf_GetEmbedFilePath(d.h, &list.entries[3], path, sizeof path), -1);
    EXPECT_EQ(Pdf_GetEmbedFilePath(d.h, &list.entries[4], path, sizeof path), 7001);
    EXPECT_EQ(path[0], 0);

    std::ostringstream os;
    EXPECT_EQ(Pdf_GetEmbedFileStream(d.h, &list.entries[2], &os), 0);
    EXPECT_EQ(os.str(), "second of two\n");
    std::ostringstream none;
    EXPECT_EQ(Pdf_GetEmbedFileStream(d.h, &list.entries[4], &none), 7001);
    // One stream collects the output of this call and its neighbours that fail; the check at the
    // end shows that none of them wrote anything.
    EXPECT_EQ(Pdf_GetEmbedFileStream(d.h, &list.entries[3], &none), -1);
    EmbedFileTD unknown;
    // The name is "z" in big-endian UTF-16 with two zero bytes behind it. nameLength is 2 because
    // the terminator is not counted. No file of that name exists, which gives -1, the same code as
    // an empty name.
    unsigned char name[] = {0, 'z', 0, 0};
    unknown.name = name;
    unknown.nameLength = 2;
    EXPECT_EQ(Pdf_GetEmbedFileStream(d.h, &unknown, &none), -1);
    EXPECT_TRUE(none.str().empty());

    // A file-attachment annotation registers its file under its own name;
    // the list grows and the new entry is extracted like the others.
    BinaryBuffer attached("dup.txt");
    ASSERT_EQ(AddEmbeddedFilesWorkInfo(&d.w(), attached, objrTDEx{22, 0}), 0);
    // The same list object is passed again and is filled anew, not appended to: 5 entries become
    // 6, not 11.
    ASSERT_EQ(Pdf_GetEmbedFilesList(d.h, &list), 0);
    ASSERT_EQ(list.iCurSize, 6);
    EXPECT_EQ(list.entries[5].sameNameCount, 2);
    EXPECT_EQ(extract(d, list.entries[5]).data, "second of two\n");
    // Twenty registrations under one name grow the list from 6 to 26, so the last one is at index
    // 25 and has 19 earlier entries of its name.
    for (int i = 0; i < 20; ++i) {
        BinaryBuffer more("more.txt");
        ASSERT_EQ(AddEmbeddedFilesWorkInfo(&d.w(), more, objrTDEx{21, 0}), 0);
    }
    ASSERT_EQ(Pdf_GetEmbedFilesList(d.h, &list), 0);
    EXPECT_EQ(list.iCurSize, 26);
    EXPECT_EQ(list.entries[25].sameNameCount, 19);
    EXPECT_EQ(extract(d, list.entries[25]).data, "first of two\n");
}

TEST(PdfEmbeddedFiles, NameDictionaryByReferenceAndWalkLimit)
{
    const std::string bytes = pdftest::assemblePdf({
        {1, "<< /Type /Catalog /Pages 2 0 R /Names 7 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, "<< /Type /Page /Parent 2 0 R >>"},
        {7, "<< /Dests << /Names [(d1) [3 0 R /Fit]] >> /EmbeddedFiles 8 0 R >>"},
        {8, "<< /Names [(x.txt) 9 0 R] >>"},
        {9, "<< /F (x.txt) /EF << /F 10 0 R >> >>"},
        {10, "<< /Length 3 >>\nstream\nxyz\nendstream"},
    });
    // The list must be the same with and without option bit 0x20000 for a small tree like this
    // one. The name dictionary is reached by reference, and its /Dests names must not be listed as
    // files.
    for (uint32_t option : {0u, 0x20000u}) {
        Doc d(bytes, 1, option);
        ASSERT_EQ(d.begin, 0);
        EmbedFileListTD list;
        ASSERT_EQ(Pdf_GetEmbedFilesList(d.h, &list), 0);
        ASSERT_EQ(list.iCurSize, 1);
        EXPECT_EQ(extract(d, list.entries[0]).data, "xyz");
    }
    // Without version bit 0x1 nothing is listed.
    std::istringstream in(bytes);
    PDF_TEXTINFO ti;
    std::memset(&ti, 0, sizeof ti);
    std::strcpy(ti.GroupName, "UTF-8");
    PDFHANDLE h = nullptr;
    int flag = 0;
    ASSERT_EQ(Pdf_FileOpen(&in, &h, &ti, &flag), 0);
    ASSERT_EQ(Pdf_FileBegin(h, nullptr), 0);
    EmbedFileListTD list;
    ASSERT_EQ(Pdf_GetEmbedFilesList(h, &list), 0);
    EXPECT_EQ(list.iCurSize, 0);
    Pdf_FileEnd(h);
    Pdf_FileClose(h);
}

TEST(PdfEmbeddedFiles, ShiftJisAndMarkedStrings)
{
    // The pages do not matter here. The conversion needs an open document for the byte order,
    // which is big-endian.
    Doc d(pagesAnd({}), 1);
    ASSERT_EQ(d.begin, 0);
    CMemBlockTD out = {0, 0, 0, nullptr};
    // The length is given because the string contains a zero byte. The mark FE FF is dropped, and
    // the odd last byte 42 is completed with a zero: 00 41 42 becomes 00 41 42 00.
    BinaryBuffer odd("\xFE\xFF\x00\x41\x42", 5);
    ASSERT_EQ(GetUnicodeStreamWithSettingEndian(&d.w(), odd, out), 0);
    EXPECT_EQ(blockText(out), std::string("\x00\x41\x42\x00", 4));
    MemClear(&out);
    // The mark FF FE announces little-endian text, so 41 00 is swapped to 00 41 for this
    // big-endian caller.
    BinaryBuffer swapped("\xFF\xFE\x41\x00", 4);
    ASSERT_EQ(GetUnicodeStreamWithSettingEndian(&d.w(), swapped, out), 0);
    EXPECT_EQ(blockText(out), std::string("\x00\x41", 2));
    MemClear(&out);
    // Without a mark the bytes are taken as Shift_JIS here, although the document was opened with
    // the group name UTF-8: 82 A0 becomes 30 42, and z becomes 00 7A.
    BinaryBuffer sjis("\x82\xa0z", 3); // HIRAGANA A, z
    ASSERT_EQ(GetUnicodeStreamWithSettingEndian(&d.w(), sjis, out), 0);
    EXPECT_EQ(blockText(out), std::string("\x30\x42\x00z", 4));
    MemClear(&out);
}

// ---- outlines ------------------------------------------------------------------------------

std::string titleOf(const OutLineContentTD& e)
{
    return e.title ? std::string(reinterpret_cast<char*>(e.title), size_t(e.titleLength))
                   : std::string();
}

// An item without children may have a null pointer, so the tests compare against an empty vector
// in both cases.
std::vector<int32_t> childrenOf(const OutLineContentTD& e)
{
    return e.children ? *e.children : std::vector<int32_t>();
}

TEST(PdfOutlines, OrderChildrenDestinationsAndActions)
{
    for (int big : {1, 0}) {
        SCOPED_TRACE(big);
        Doc d(pdftest::fixtureText("ds_outlines.pdf"), big);
        ASSERT_EQ(d.begin, 0);
        const auto& t = d.w().outlineTbl;
        ASSERT_EQ(t.size(), 6u); // C's Next back to A reads A once
        // The table is in depth-first order: each item is followed by its children, then by its
        // next sibling. B (12) is therefore followed by 14 and 15 before C (13). Entry 0 is the
        // outline dictionary itself, with an empty title and parent -1.
        const int keys[] = {10, 11, 12, 14, 15, 13};
        const char* titles[] = {"", "A", "B", "B1", "B2", "C"};
        for (size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(t[i].key, keys[i]);
            // Titles are stored big-endian on both passes, whatever order the caller asked for.
            EXPECT_EQ(titleOf(t[i]), utf16be(titles[i])) << i;
        }
        EXPECT_EQ(t[0].parent, -1);
        EXPECT_EQ(childrenOf(t[0]), (std::vector<int32_t>{11, 12, 13}));
        EXPECT_EQ(childrenOf(t[2]), (std::vector<int32_t>{14, 15}));
        EXPECT_TRUE(childrenOf(t[1]).empty());
        // These are table positions, not keys: A, B and C sit at 1, 2 and 5 and share the root,
        // whose key is 10.
        for (size_t i : {1, 2, 5})
            EXPECT_EQ(t[i].parent, 10);
        EXPECT_EQ(t[3].parent, 12);
        // A: FitR on page 2, colour and flags.
        EXPECT_EQ(t[1].dest.fitType, 5);
        EXPECT_EQ(t[1].dest.page, 2);
        EXPECT_FLOAT_EQ(t[1].dest.top, 400);
        EXPECT_FLOAT_EQ(t[1].color[0], 1);
        EXPECT_FLOAT_EQ(t[1].color[2], 0.5f);
        EXPECT_EQ(t[1].flags, 2);
        // Count 2 opens B, -3 leaves C closed.
        EXPECT_EQ(t[2].open, 1);
        EXPECT_EQ(t[5].open, 0);
        EXPECT_EQ(t[2].action.type, 6);
        EXPECT_EQ(t[3].dest.fitType, 1);
        EXPECT_FLOAT_EQ(t[3].dest.top, 700);
        EXPECT_EQ(t[3].dest.page, 1);
        EXPECT_EQ(t[4].action.type, 11);
        EXPECT_EQ(t[5].action.type, 1);
        ASSERT_EQ(t[5].action.next.size(), 2u);
        EXPECT_EQ(t[5].action.next[1].type, 15);

        int count = -1;
        EXPECT_EQ(Pdf_GetOutlineCount(d.h, &count), 0);
        // The root entry is not counted, so a table of six entries gives 5.
        EXPECT_EQ(count, 5);
        OutLineContentTD copy;
        // The last argument is an item's key, here C's object number, not its position in the
        // table.
        ASSERT_EQ(Pdf_GetOutlineContent(d.h, &copy, 13), 0);
        EXPECT_EQ(copy.action.next.size(), 2u); // the action is copied with its chain
    }
}

TEST(PdfOutlines, BrokenChainsAndEncryptedTitles)
{
    {
        Doc d(pdftest::fixtureText("ds_outlines_broken.pdf"));
        ASSERT_EQ(d.begin, 0);
        const auto& t = d.w().outlineTbl;
        std::vector<int> keys;
        for (const auto& e : t)
            keys.push_back(e.key);
        // B3 is reached through B's Last, B2 through B3's Prev.
        EXPECT_EQ(keys, (std::vector<int>{10, 11, 12, 14, 13}));
        ASSERT_EQ(t.size(), 5u);
        // Children are listed in the order they were found, not in reading order, so 14 stands
        // before 13 although it follows it in the outline.
        EXPECT_EQ(childrenOf(t[1]), (std::vector<int32_t>{12, 14, 13}));
    }
    {
        Doc d(pdftest::fixtureText("ds_outlines_rc4.pdf"));
        ASSERT_EQ(d.begin, 0);
        const auto& t = d.w().outlineTbl;
        ASSERT_EQ(t.size(), 3u);
        // One title is reached by reference and the other stands directly in the item, and each
        // has to be decrypted with the right object.
        EXPECT_EQ(titleOf(t[1]), utf16be("Referenced Secret"));
        EXPECT_EQ(titleOf(t[2]), utf16be("Direct Secret"));
    }
}

TEST(PdfOutlines, LibreOfficeBookmarks)
{
    Doc d(pdftest::fixtureText("ds_lo_bookmarks.pdf"));
    ASSERT_EQ(d.begin, 0);
    const auto& t = d.w().outlineTbl;
    ASSERT_EQ(t.size(), 5u);
    // The fourth title has U+00DC in the middle, which utf16be cannot produce, so it is put
    // together as UTF-16 here. The other three stay ASCII and are widened in the loop, which
    // explains the case for i == 4.
    const std::string titles[] = {"Chapter One", "Section 1.1", "Section 1.2",
                                  utf16be("Chapter Two: ") + std::string("\0\xDC", 2) +
                                      utf16be("berblick")};
    const int pages[] = {1, 1, 1, 2};
    for (size_t i = 1; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(titleOf(t[i]), i == 4 ? titles[3] : utf16be(titles[i - 1]));
        EXPECT_EQ(t[i].dest.fitType, 1);
        EXPECT_EQ(t[i].dest.page, pages[i - 1]);
    }
    EXPECT_NEAR(t[2].dest.top, 722.239, 0.01);
    // Links are compared through the keys in the table, so the test does not depend on the object
    // numbers the producer chose.
    EXPECT_EQ(childrenOf(t[0]), (std::vector<int32_t>{t[1].key, t[4].key}));
    EXPECT_EQ(childrenOf(t[1]), (std::vector<int32_t>{t[2].key, t[3].key}));
    EXPECT_EQ(t[2].parent, t[1].key);
}

TEST(PdfOutlines, DamagedItemsAndTitleChains)
{
    std::map<int, std::string> objs = {
        {10, "<< /Type /Outlines /First 11 0 R /Last 14 0 R >>"},
        // A title through a reference chain that leads back to itself.
        {11, "<< /Title 20 0 R /Parent 10 0 R /Next 12 0 R >>"},
        // An action that cannot be read drops the item, not its siblings.
        {12, "<< /Title (bad) /Parent 10 0 R /A 77 0 R /Next 13 0 R >>"},
        {13, "<< /Title (Title 1) /Title (Second title, longer) /Parent 10 0 R /Next 11 0 R >>"},
        {14, "<< /Title (Last) /Parent 10 0 R /Prev 13 0 R /Next 14 0 R >>"},
        {20, "21 0 R"},
        {21, "20 0 R"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, "<< /Type /Page /Parent 2 0 R >>"},
        {1, "<< /Type /Catalog /Pages 2 0 R /Outlines 10 0 R >>"},
    };
    Doc o(pdftest::assemblePdf(objs));
    ASSERT_EQ(o.begin, 0);
    const auto& t = o.w().outlineTbl;
    std::vector<int> keys;
    for (const auto& e : t)
        keys.push_back(e.key);
    // The dropped item's Next is not followed from it: the walk from the
    // outline's Last reaches 14, and 13 through its Prev.
    EXPECT_EQ(keys, (std::vector<int>{10, 11, 14, 13}));
    ASSERT_EQ(t.size(), 4u);
    // References 20 and 21 lead to each other, so no title is found. The item stays in the table
    // with a null title instead of being dropped.
    EXPECT_EQ(t[1].title, nullptr);
    EXPECT_EQ(titleOf(t[2]), utf16be("Last"));
    // Object 13 has two /Title entries. The later one replaces the earlier, and being longer it
    // must not be cut to the first one's length.
    EXPECT_EQ(titleOf(t[3]), utf16be("Second title, longer"));
    EXPECT_EQ(childrenOf(t[0]), (std::vector<int32_t>{11, 14, 13}));
}

TEST(PdfOutlines, TenThousandItems)
{
    // All items are siblings in one chain, so a walk that called itself for each Next would go
    // 10,000 calls deep. Item i is object 10 + i, which makes the last one 10010.
    const int n = 10000;
    std::map<int, std::string> objs = {
        {1, "<< /Type /Catalog /Pages 2 0 R /Outlines 10 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, "<< /Type /Page /Parent 2 0 R >>"},
        {10, "<< /Type /Outlines /First 11 0 R /Last " + std::to_string(10 + n) + " 0 R >>"},
    };
    for (int i = 1; i <= n; ++i) {
        const int num = 10 + i;
        std::string item = "<< /Title (Item " + std::to_string(i) + ") /Parent 10 0 R";
        // The first item has no Prev and the last no Next, so the chain ends properly at both ends
        // and each item can be reached only once in order.
        if (i < n)
            item += " /Next " + std::to_string(num + 1) + " 0 R";
        if (i > 1)
            item += " /Prev " + std::to_string(num - 1) + " 0 R";
        item += " /Dest [3 0 R /Fit] >>";
        objs[num] = item;
    }
    Doc d(pdftest::assemblePdf(objs));
    ASSERT_EQ(d.begin, 0);
    const auto& t = d.w().outlineTbl;
    ASSERT_EQ(t.size(), size_t(n) + 1);
    // An ASSERT stops at the first wrong key, where an EXPECT could print thousands of failures
    // after a single shift.
    for (int i = 1; i <= n; ++i)
        ASSERT_EQ(t[size_t(i)].key, 10 + i);
    EXPECT_EQ(childrenOf(t[0]).size(), size_t(n));
    EXPECT_EQ(t[size_t(n)].dest.page, 1);
}

} // namespace
