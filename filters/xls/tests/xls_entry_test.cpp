// The entries as a host calls them: status codes and the removal of the
// output, the stream and page entries, record files and properties.
#include "xls_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

using namespace xlstest;

namespace {

// One row drives one run of the parameterised test below. The text field decides how the output is
// judged: a string demands a file with exactly those bytes, null demands that no file is left
// behind, so a failing status is also checked for its clean-up.
struct StatusCase {
    const char* name;
    const char* file;
    uint32_t option;
    int status;
    const char* text; // the whole output (UTF-8, "\n" line ends), or null for none
};

class Status : public ::testing::TestWithParam<StatusCase>
{};

// The file name goes in bare beside an option word, unlike the other tests here, which pass a
// fixture() path and a filled TEXTINFO_V5.
TEST_P(Status, OfTheWholeTextEntry)
{
    const StatusCase& c = GetParam();
    Extracted r = text(c.file, c.option);
    EXPECT_EQ(c.status, r.status);
    if (c.text) {
        EXPECT_TRUE(r.exists);
        EXPECT_EQ(utf8Output(c.text), r.bytes);
    } else {
        EXPECT_FALSE(r.exists);
    }
}

// A record the data holds is read whatever its length.
const std::string kLongRecord =
    "\"Sheet\"\n\"kept text\"\n\"more\"\n\"" + std::string(9000, 'x') + "\"\n";
// Points into the buffer of kLongRecord, so it has to be defined after that string and before the
// table that copies the pointer; objects of one source file are initialised in the order they
// appear. The string is const, so the pointer stays valid while the tests run.
const char* const kLongRecordText = kLongRecord.c_str();

// empty.xls appears twice on purpose: its sheet label is the only thing to write, so option 0
// succeeds with that one line, while 0x100000 drops the label, leaves nothing and turns the status
// into QF_ERR_NO_TEXT.
const StatusCase kStatusCases[] = {
    {"Biff5BookStream", "book5.xls", 0x80000, 0,
     "\"First\"\n\n\n\"caf\xC3\xA9 \xE2\x82\xAC\",42\n\"A note\"\n\"Box text\"\n\n\"Second\"\n\n,"
     "\"second\"\n"},
    {"RightsManaged", "drm.xls", 0, QF_ACCESS_DENIED, nullptr},
    {"FilePassWithoutPassword", "filepass.xls", 0, QF_ERR_PASSWORD, nullptr},
    {"RecordLongerThan8224", "longrecord.xls", 0, QF_OK, kLongRecordText},
    {"TruncatedLastRecord", "truncated.xls", 0, QF_OK, "\"Sheet\"\n\"kept text\"\n"},
    {"NothingWritten", "empty.xls", 0x100000, QF_ERR_NO_TEXT, nullptr},
    {"OnlyTheLabel", "empty.xls", 0, QF_OK, "\"Blank\"\n"},
    {"NotACompoundFile", "not_cfb.xls", 0, QF_ERR_FORMAT, nullptr},
    {"NoWorkbookStream", "nobook.xls", 0, QF_ERR_OPEN_INPUT, nullptr},
    {"UnknownErrorCode", "boolerr_bad.xls", 0, QF_ERR_FORMAT, nullptr},
    {"SharedStringIndexEqualToCount", "sst_badindex.xls", 0, QF_ERR_FORMAT, nullptr},
    {"SeparatorOutOfRange", "records.xls", QF_OPT_CSV_CHAR, QF_ERR_IO, nullptr},
    {"MissingInput", "no_such_file.xls", 0, QF_ERR_OPEN_OUTPUT, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Xls, Status, ::testing::ValuesIn(kStatusCases),
                         [](const ::testing::TestParamInfo<StatusCase>& i) {
                             // The row's name becomes part of the test name, so each must be
                             // unique and made of letters and digits only.
                             return i.param.name;
                         });

TEST(XlsEntry, BadArguments)
{
    TempDir dir;
    TEXTINFO_V5 ti = options();
    VYR_DOCINFO di = formatCode();
    const std::string src = fixture("cells.xls"), out = dir.file("out.txt");
    EXPECT_EQ(QF_ERR_ARGUMENT,
              GetTextWithErrCallback(src.c_str(), out.c_str(), nullptr, &di, nullptr));
    EXPECT_EQ(QF_ERR_ARGUMENT, GetTextWithErrCallback(nullptr, out.c_str(), &ti, &di, nullptr));
    EXPECT_EQ(QF_ERR_ARGUMENT,
              GetPageTextWithErrCallback(src.c_str(), out.c_str(), &ti, nullptr, &di, nullptr));
    EXPECT_EQ(QF_ERR_ARGUMENT,
              GetTextStreamWithErrCallback(src.c_str(), nullptr, &ti, &di, nullptr));
    // Checked once after all the calls: the file entries share one output path in this folder, so
    // a file left by any of them would show here.
    EXPECT_EQ(0, dir.count());
}

TEST(XlsEntry, SeparatorOfTheCaller)
{
    TEXTINFO_V5 ti = options(QF_OPT_CSV_CHAR);
    ti.Csv_c = '\t';
    Extracted r = text(fixture("records.xls"), ti);
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(utf8Output("\"Records\"\n\"A1\"\t\t\"C1\"\n\t1\t2\t3\n-5\t123.45\t0.1\n"
                         "\"#DIV/0!\"\t\"TRUE\"\t\"#N/A\"\n\"from formula\"\t\"TRUE\"\t2.5\n"),
              r.bytes);
    // ti still carries QF_OPT_CSV_CHAR from above, so only the character changes. 0x1F, just below
    // the space, is refused although the tab (0x09), lower still, was accepted.
    ti.Csv_c = 0x1F;
    EXPECT_EQ(QF_ERR_IO, text(fixture("records.xls"), ti).status);
}

TEST(XlsEntry, StreamOutput)
{
    std::ostringstream os;
    TEXTINFO_V5 ti = options();
    VYR_DOCINFO di = formatCode();
    EXPECT_EQ(QF_OK, GetTextStreamWithErrCallback(fixture("onesheet.xls").c_str(), &os, &ti, &di,
                                                  nullptr));
    EXPECT_EQ(utf8Output("\"Only\"\n\"single\"\n7\n"), os.str());

    std::ostringstream none;
    ti = options(0x100000);
    // Both failing calls share the stream and the 0x100000 option, and only their statuses are
    // checked, not what the stream holds.
    EXPECT_EQ(QF_ERR_NO_TEXT,
              GetTextStreamWithErrCallback(fixture("empty.xls").c_str(), &none, &ti, &di, nullptr));
    EXPECT_EQ(QF_ERR_PASSWORD, GetTextStreamWithErrCallback(fixture("filepass.xls").c_str(), &none,
                                                            &ti, &di, nullptr));
}

TEST(XlsEntry, ChildOfAParentDocument)
{
    // GetText5WithErrCallback continues the parent's byte count and logs
    // into the parent's log (none here).
    TempDir dir;
    FEN parent;
    // Zeroing comes first so that every field but the byte count set next starts empty.
    std::memset(&parent, 0, sizeof parent);
    parent.OutBytes = 100;
    TEXTINFO_V5 ti = options(QF_OPT_EMBED | QF_OPT_CONTINUE);
    VYR_DOCINFO di = formatCode();
    const std::string out = dir.file("out.txt");
    EXPECT_EQ(QF_OK, GetText5WithErrCallback(fixture("onesheet.xls").c_str(), out.c_str(), &ti, &di,
                                             &parent, nullptr));
    // This local hides the text() helper for the rest of the test.
    const std::string text = readFile(out);
    EXPECT_EQ(utf8Output("\"Only\"\n\"single\"\n7\n"), text);
    // The sum uses the size of the file as read back, so every byte on disk counts: a file of 24
    // bytes would leave the parent at 124.
    EXPECT_EQ(static_cast<int64_t>(100 + text.size()), parent.OutBytes);
}

TEST(XlsEntry, PageEntries)
{
    // Page 0 counts the sheets of the table; a page gives one sheet's text.
    int count = 0;
    // The page number is passed by pointer and works both ways: 0 goes in, the number of sheets
    // comes back in the same variable.
    Extracted r = page(fixture("cells.xls"), &count, options());
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(2, count);

    int second = 2;
    r = page(fixture("cells.xls"), &second, options());
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(utf8Output("\"Offset\"\n\n\n\n\"row three\"\n"), r.bytes);

    // A page without text is no failure of the page entry; its output goes.
    int blank = 1;
    // The whole-text entry answers QF_ERR_NO_TEXT for this same file and option. Here the status
    // is QF_OK, so only the missing output tells a caller that the page was blank.
    r = page(fixture("empty.xls"), &blank, options(0x100000));
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_FALSE(r.exists);

    // A page the workbook does not have.
    int beyond = 3;
    // Pages count from 1 and this workbook has two, so 3 is the first number past the end.
    r = page(fixture("cells.xls"), &beyond, options());
    EXPECT_EQ(QF_ERR_NO_TEXT, r.status);
    EXPECT_FALSE(r.exists);

    std::ostringstream os;
    TEXTINFO_V5 ti = options();
    VYR_DOCINFO di = formatCode();
    int first = 1;
    EXPECT_EQ(QF_OK, GetPageTextStreamWithErrCallback(fixture("onesheet.xls").c_str(), &os, &ti,
                                                      &first, &di, nullptr));
    EXPECT_EQ(utf8Output("\"Only\"\n\"single\"\n7\n"), os.str());
}

TEST(XlsEntry, PageModeWithSheetNames)
{
    // 0x100: the sheet's name follows every line end, once after a run
    // of them.
    int second = 2;
    Extracted r = page(fixture("cells.xls"), &second, options(0x100));
    EXPECT_EQ(QF_OK, r.status);
    // Without 0x100 this page has four line ends before "row three". Here the first three form a
    // run followed by one name, the fourth gets a name of its own, and that name touches the cell
    // with no separator. The last line end is followed by a name too, so the output does not
    // finish with a line end.
    EXPECT_EQ(utf8Output("\"Offset\"\n\n\n\"Offset\"\n\"Offset\"\"row three\"\n\"Offset\""),
              r.bytes);
}

TEST(XlsEntry, OneSheetWorkbookWithoutLabelsKeepsItsFirstPage)
{
    int first = 1;
    Extracted r = page(fixture("onesheet.xls"), &first, options(0x100000));
    EXPECT_EQ(QF_OK, r.status);
    // Only the label's text goes; its line end stays, which is why the output opens with an empty
    // line.
    EXPECT_EQ(utf8Output("\n\"single\"\n7\n"), r.bytes);
}

TEST(XlsEntry, RecordFile)
{
    // A BIFF4 record file: Excel 4 formats, no sheet table, no labels.
    Extracted r = text(fixture("biff4.xls"), options(), formatCode(kRecordFile));
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(utf8Output("\"Biff four\",3.14\n,\"2000/1/1\"\n2.50\n"), r.bytes);

    int count = 0;
    r = page(fixture("biff4.xls"), &count, options(), formatCode(kRecordFile));
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(1, count);
    int second = 2;
    // A page past the end gives QF_ERR_IO for a record file, where the compound workbook above
    // gives QF_ERR_NO_TEXT.
    EXPECT_EQ(QF_ERR_IO,
              page(fixture("biff4.xls"), &second, options(), formatCode(kRecordFile)).status);

    VYR_PROPERTY prop;
    TEXTINFO_V5 ti = options();
    VYR_DOCINFO di = formatCode(kRecordFile);
    EXPECT_EQ(QF_ERR_IO, GetProperty(fixture("biff4.xls").c_str(), &ti, &prop, &di));
}

TEST(XlsEntry, Properties)
{
    VYR_PROPERTY prop;
    TEXTINFO_V5 ti = options();
    VYR_DOCINFO di = formatCode();
    // ASSERT rather than EXPECT: prop is not initialised here, so its strings may be compared only
    // after the call has succeeded.
    ASSERT_EQ(QF_OK, GetProperty(fixture("cells.xls").c_str(), &ti, &prop, &di));
    EXPECT_STREQ("Cells title", prop.title);
    EXPECT_STREQ("Cells subject", prop.subject);
    EXPECT_STREQ("Ann Author", prop.author);
    EXPECT_STREQ("sheet, cells", prop.keyword);
}

TEST(XlsEntry, OutputCannotBeOpened)
{
    TEXTINFO_V5 ti = options();
    VYR_DOCINFO di = formatCode();
    // The input is a fixture that converts in other tests, so the status can come only from the
    // output path, whose folder does not exist.
    EXPECT_EQ(QF_ERR_OPEN_OUTPUT,
              GetTextWithErrCallback(fixture("cells.xls").c_str(), "/no/such/folder/out.txt", &ti,
                                     &di, nullptr));
}

} // namespace
