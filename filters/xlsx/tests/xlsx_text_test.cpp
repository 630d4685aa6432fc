// The xlsx filter through its exported entries: the sheet walk and its
// labels, cell placement and quoting, strings, formats, headers and
// footers, drawings, comments, objects and the failures.
#include "blank_output.h"
#include "xlsx_package.h"
#include "xml_plugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace xmltest;
using qftest::textInfo;

// Under the address sanitizer an allocation beyond this bound ends the
// run: a declared size taken on trust shows as a failure.
extern "C" const char* __asan_default_options()
{
    return "max_allocation_size_mb=512";
}

namespace {

const std::string kDir = QF_XLSX_FIXTURES;

std::string xlsx(const char* file, uint32_t option = 0, uint32_t option1 = 0)
{
    Result r = extract("xlsx", kDir + "/" + file, textInfo("UTF-8", option, option1));
    EXPECT_EQ(0, r.status) << file;
    return plain(r.bytes);
}

TEST(XlsxText, LibreOfficeWorkbook)
{
    // LibreOffice writes a header with the sheet name field and a footer
    // "Page &P": both lose their field codes.
    EXPECT_EQ("\"Sales\"\n\"\"\n\"Page \"\n"
              "\"Item\",\"Amount\",\"Date\"\n\"Apples\",12.5,\"2024-03-01\"\n\n"
              "\"Notes\"\n\"\"\n\"Page \"\n\"Second sheet\"\n\n",
              xlsx("book.xlsx"));
}

TEST(XlsxText, TwoSheetsLayout)
{
    EXPECT_EQ("\"A\"\n1,2\n\n\"B\"\n1,2\n\n", xlsx("two_sheets.xlsx"));
    EXPECT_EQ("<Sheet1:A>\n1,2\n\n<Sheet2:B>\n1,2\n\n", xlsx("two_sheets.xlsx", 0x40000));
    EXPECT_EQ("1,2\n\n1,2\n\n", xlsx("two_sheets.xlsx", 0x100000));
}

TEST(XlsxText, BothNamesAreTheSameFilter)
{
    Result r = extract("xlsx2010", kDir + "/two_sheets.xlsx", textInfo());
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(xlsx("two_sheets.xlsx"), plain(r.bytes));
}

TEST(XlsxText, PageSelection)
{
    int page = 2;
    Result two = extractPage("xlsx", kDir + "/three_sheets.xlsx", &page, textInfo());
    EXPECT_EQ(0, two.status);
    // One line end for each other sheet entry.
    EXPECT_EQ("\n\"B\"\n1,2\n\n\n", plain(two.bytes));

    page = 2;
    Result prefixed =
        extractPage("xlsx", kDir + "/three_sheets.xlsx", &page, textInfo("UTF-8", 0x100 | 0x40000));
    EXPECT_EQ("\n<Sheet2:B>\n<Sheet2:B>1,2\n\n\n", plain(prefixed.bytes));

    page = 0;
    Result all = extractPage("xlsx", kDir + "/three_sheets.xlsx", &page, textInfo());
    EXPECT_EQ(0, all.status);
    EXPECT_EQ(3, page);

    page = 5;
    Result beyond = extractPage("xlsx", kDir + "/three_sheets.xlsx", &page, textInfo());
    EXPECT_EQ(3003, beyond.status);
    EXPECT_FALSE(beyond.exists);
}

TEST(XlsxText, CellPlacementAndQuoting)
{
    EXPECT_EQ("\"S\"\n1,,\"x\"\n\n,2\n\n", xlsx("placement.xlsx"));
    EXPECT_EQ("\"S\"\n1,\"x\"\n\n2\n\n", xlsx("placement.xlsx", 0x200000));
    EXPECT_EQ("S\n1,,x\n\n,2\n\n", xlsx("placement.xlsx", 0x1000000));
    EXPECT_EQ("\"S\"\n1,,\"x\"\n\n,2\n\n", xlsx("placement.xlsx", 0x1000000, 0x40000));
    TEXTINFO_V5 ti = textInfo("UTF-8", 0x2000000);
    ti.Csv_c = ';';
    Result r = extract("xlsx", kDir + "/placement.xlsx", ti);
    EXPECT_EQ("\"S\"\n1;;\"x\"\n\n;2\n\n", plain(r.bytes));
}

TEST(XlsxText, StringsEscapesAndPhonetics)
{
    const std::string rows = "\"abcd\",\"漢字\"%1\n"
                             "\"_x0041_|A|_xZZZZ_|ab\"\n"
                             "\"line feed\",\"say \\\"hi\\\"\"\n"
                             "7,,\"inline\"%2\n"
                             "\"TRUE\",\"#DIV/0!\",\"formula\"\n";
    auto expect = [&](const char* p1, const char* p2) {
        std::string s = rows;
        s.replace(s.find("%1"), 2, p1);
        s.replace(s.find("%2"), 2, p2);
        return "\"Str\"\n" + s + "\n";
    };
    EXPECT_EQ(expect("", ""), xlsx("strings.xlsx"));
    EXPECT_EQ(expect("{かんじ}", "{いん}"), xlsx("strings.xlsx", 0x4));
    // Line feeds kept, quotes doubled.
    const std::string kept = xlsx("strings.xlsx", 0, 0x40000 | 0x80000);
    EXPECT_NE(std::string::npos, kept.find("\"line\nfeed\",\"say \"\"hi\"\"\"")) << kept;
}

TEST(XlsxText, CellReaderWritesWhatTheTreeWrites)
{
    // References, line ends, white space, runs, empty elements and a row
    // without a number, read by the cell reader (plain and prefixed) and by
    // the tree. An empty value element (D2) holds no value.
    const std::string expected = "\"C\"\n\"Top\"\n"
                                 "\"a & b AB\",\"x y z\",5\n"
                                 ",\"  run two<>\\\"'\",\"\"\n\n"
                                 "\"TRUE\",\"s\",,,\"#N/A\"\n\n"
                                 "\"漢字 é\"\n\n";
    for (uint32_t option : {0u, 0x4u, 0x1000000u}) {
        const std::string tree = xlsx("cells_tree.xlsx", option);
        EXPECT_EQ(tree, xlsx("cells_stream.xlsx", option)) << option;
        EXPECT_EQ(tree, xlsx("cells_prefixed.xlsx", option)) << option;
        if (option == 0) {
            EXPECT_EQ(expected, tree);
        }
    }
    EXPECT_EQ(xlsx("cells_tree.xlsx", 0, 0x40000), xlsx("cells_stream.xlsx", 0, 0x40000));
}

TEST(XlsxText, FormulasWithoutAComputedValueAreEmptyCells)
{
    // openpyxl writes each formula with an empty value (<v></v>, and
    // <ns0:v /> once ElementTree has written the workbook again): B1 in a
    // currency format, B2 in a percentage, B3 a text formula, B4 a boolean
    // one. None holds a value, as a formula cell without one does not.
    const std::string expected = "\"F\"\n2\n3\n\n\"T\"\n\"alpha\",\"beta\",1.5\n\n";
    EXPECT_EQ(expected, xlsx("openpyxl_formulas.xlsx"));
    EXPECT_EQ(expected, xlsx("openpyxl_prefixed.xlsx"));
}

TEST(XlsxText, NumberFormatsOfCells)
{
    EXPECT_EQ("\"F\"\n\"2020/1/1\",1.500,2.5,3.25,1234.5,\"1E+20\"\n\n", xlsx("formats.xlsx"));
    EXPECT_EQ("\"F\"\n\"2024/1/2\",1.500,2.5,3.25,1234.5,\"1E+20\"\n\n", xlsx("date1904.xlsx"));
    // Everything in General.
    EXPECT_EQ("\"F\"\n43831,1.5,2.5,3.25,1234.5,\"1E+20\"\n\n", xlsx("formats.xlsx", 0, 0x100000));
}

TEST(XlsxText, HeadersDrawingsAndComments)
{
    EXPECT_EQ("\"X\"\n"
              "\"Page final\"\n\"Confidential\"\n\"\"\n"
              "1,2\n"
              "\"First Second \"\n"
              "\"First note\"\n\"Second\"\n"
              "\n",
              xlsx("extras.xlsx"));
    EXPECT_EQ("<Sheet1:X>\n"
              "<Sheet1_Header:Page final>\n<Sheet1_Footer:Confidential>\n<Sheet1_Header:>\n"
              "1,2\n"
              "\"First Second \"\n"
              "\"First note\"\n\"Second\"\n"
              "\n",
              xlsx("extras.xlsx", 0x40000));
    EXPECT_EQ("X\n1,2\nFirst Second \nFirst note\nSecond\n\n",
              xlsx("extras.xlsx", 0x80000 | 0x1000000));
}

TEST(XlsxText, EmbeddedObjects)
{
    EXPECT_EQ("\"O\"\n1,2\n\n", xlsx("ole.xlsx"));
    Result refused = extract("xlsx", kDir + "/ole.xlsx", textInfo("UTF-8", QF_OPT_REFUSE_EMBED));
    EXPECT_EQ(3004, refused.status);
    EXPECT_FALSE(refused.exists);
}

TEST(XlsxText, ObjectsOfSeveralSheetsWrittenApartAreNumberedInTheirOrder)
{
    // ole_sheets.xlsx: an object on sheet P ("first object"), one on sheet
    // Q ("second object"). Shared, their texts follow in that order; written
    // apart, the first one's file lists first by name, as a host expects.
    const std::string shared = xlsx("ole_sheets.xlsx", QF_OPT_EMBED | QF_OPT_CONTINUE);
    const size_t first = shared.find("first object"), second = shared.find("second object");
    ASSERT_NE(std::string::npos, first) << shared;
    ASSERT_NE(std::string::npos, second) << shared;
    EXPECT_LT(first, second);

    qftest::TempDir dir;
    const std::string out = dir.file("out.txt");
    TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_EMBED);
    ASSERT_EQ(0, plugin("xlsx").getText((kDir + "/ole_sheets.xlsx").c_str(), out.c_str(), &ti,
                                        nullptr, nullptr));
    const std::vector<std::string> names = qftest::filesWithExtension(dir.path(), ".txt");
    ASSERT_EQ((std::vector<std::string>{"out.txt", "out.txt.xlsx1-0.txt", "out.txt.xlsx1-1.txt"}),
              names);
    EXPECT_NE(std::string::npos, qftest::readFile(dir.file(names[1])).find("first object"));
    EXPECT_NE(std::string::npos, qftest::readFile(dir.file(names[2])).find("second object"));
}

TEST(XlsxText, ObjectStreamClaimingMoreThanTheFile)
{
    // The object's "Contents" stream claims 2 GB in a file of a few
    // kilobytes: nothing that size is allocated, the whole object goes to
    // detection, which knows no such format.
    qftest::TempDir none;
    setenv("QUILLFRAME_FILTER_DIR", none.path().c_str(), 1);
    Result r = extract("xlsx", kDir + "/ole_oversize.xlsx",
                       textInfo("UTF-8", QF_OPT_EMBED | QF_OPT_CONTINUE | QF_OPT_GO_ON));
    unsetenv("QUILLFRAME_FILTER_DIR");
    EXPECT_GE(r.status, 4000);
    EXPECT_LE(r.status, 4004);
    EXPECT_EQ("\"O\"\n1,2\n\n", plain(r.bytes));
}

// A cell naming a shared string the table does not have (past its end,
// past the int32 range, or by an index that is no number: letters, a
// negative real, nothing) is left out; the cells around it keep their
// places (the sheet's name comes first).
TEST(XlsxText, CellsNamingMissingSharedStringsAreLeftOut)
{
    Result r = extract("xlsx", kDir + "/bad_sst.xlsx", textInfo());
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("\"S\"\n1,,\"only\"\n,2\n,,,3\n\n", plain(r.bytes));
}

TEST(XlsxText, DamagedTablesFail)
{
    // A cell style past the table is no failure: bad_style.xlsx is read in
    // XlsxCells.NumbersWhoseStyleTheTableLacksAreWrittenInGeneral.
    Result r = extract("xlsx", kDir + "/missing_sst.xlsx", textInfo());
    EXPECT_EQ(3002, r.status);
    EXPECT_FALSE(r.exists);
}

TEST(XlsxText, ProtectedWorkbook)
{
    // Encrypted (agile, password "pw") by another implementation from a
    // LibreOffice package.
    const std::string file = kDir + "/../../../../ooxcommon/tests/fixtures/crypt/agile.xlsx";
    for (const char* password : {(const char*)nullptr, "wrong"}) {
        Result r = extract("xlsx", file, textInfo(), password);
        EXPECT_EQ(3001, r.status);
        EXPECT_FALSE(r.exists);
    }
    Result r = extract("xlsx", file, textInfo(), "pw");
    EXPECT_EQ(0, r.status);
    EXPECT_FALSE(plain(r.bytes).empty());
}

TEST(XlsxText, LongSharedStringIsKeptCompactAndWrittenInPieces)
{
    // A shared string of white space in blocks of random length (200 MB of
    // it peaked at 1.23 GB) was taken whole in UTF-16, copied by the escape
    // decoding, kept so, and copied again into the cell's line. It is kept
    // in UTF-8 and written piece by piece: while the cells that name it are
    // written it costs its length in bytes and a quarter more at most,
    // beside the member's bytes the package keeps as it read them (here
    // stored, as long as the text).
    const size_t n = 16u << 20;
    const std::string run = blockWhiteSpace(n);
    const std::string strings = std::string("<sst xmlns=\"") + xlsxtest::kMain +
                                "\"><si><t xml:space=\"preserve\">x" + run +
                                "y</t></si><si><t>z</t></si></sst>";
    qftest::TempDir dir;
    const std::string file =
        xlsxtest::workbook({{"One", "rId1"}}, {{"rId1", "worksheet", "worksheets/sheet1.xml"},
                                               {"rId2", "sharedStrings", "sharedStrings.xml"}})
            .part("xl/worksheets/sheet1.xml",
                  xlsxtest::worksheet(xlsxtest::row("1", "<c r=\"A1\" t=\"s\"><v>0</v></c>"
                                                         "<c r=\"B1\" t=\"s\"><v>1</v></c>")))
            .part("xl/sharedStrings.xml", strings)
            .write(dir, "blank.xlsx");
    std::string cell = "x" + run + "y";
    std::replace(cell.begin(), cell.end(), '\n', ' ');
    // The sheet's name, then the row, its line feeds written as spaces.
    const std::string expected = "\xEF\xBB\xBF\"One\"\n\"" + cell + "\",\"z\"\n\n";
    const BlankRun r = runBlank("xlsx", file, expected);
    EXPECT_EQ(0, r.status);
    EXPECT_TRUE(r.whole) << r.differs;
    EXPECT_LT(r.peak, int64_t(strings.size() + run.size() + run.size() / 4))
        << run.size() << " characters";
}

} // namespace
