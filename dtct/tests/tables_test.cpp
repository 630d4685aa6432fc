// The generated tables: row counts per document class, the ids that have no
// row and the one that has three, the description and signature tables.
// (CTest's dtct_tables_current checks that the committed C++ file is what
// the generator makes of the text.)
#include "dtct_tables.h"
#include "dtct_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

// Pins the generated tables to known sizes and contents, so that a lost, doubled or reordered row
// shows up at once. The format and description tables are walked from the first row to the one
// whose id is 0, and the walked count is compared with the exported constant. The signature tables
// are checked by position, so a row inserted before a checked index fails the test even when its
// own content is right.
TEST(FormatTable, RowsPerClass)
{
    std::map<int, int> perClass;
    int rows = 0;
    for (const ADFORMATS* r = theADFormats; r->id != 0; ++r) {
        ++perClass[r->docClass];
        ++rows;
    }
    EXPECT_EQ(461, rows);
    EXPECT_EQ(461, dtct::kFormatRows);
    // The class counts add up to the 461 rows above. Adding a format therefore means changing its
    // class here, the row total and the index of the terminating row.
    const std::map<int, int> expected = {{0, 9},  {1, 163}, {2, 44}, {3, 9},  {4, 30},  {5, 28},
                                         {6, 32}, {7, 4},   {8, 37}, {9, 10}, {10, 8},  {11, 1},
                                         {12, 8}, {13, 4},  {14, 3}, {15, 2}, {16, 5},  {17, 2},
                                         {18, 2}, {19, 1},  {20, 4}, {21, 4}, {22, 50}, {23, 1}};
    EXPECT_EQ(expected, perClass);
    // The terminating row.
    EXPECT_EQ(0, theADFormats[461].id);
}

TEST(FormatTable, MissingIdsAndTheThreeMessageRows)
{
    std::map<int, int> count;
    for (const ADFORMATS* r = theADFormats; r->id != 0; ++r)
        ++count[r->id];
    // Of the 465 possible ids six are absent, which leaves 459. Id 368 has two rows beyond its
    // first, and 459 + 2 gives the 461 rows of the table.
    std::set<int> missing;
    for (int id = 1; id <= 465; ++id)
        if (!count.count(id))
            missing.insert(id);
    EXPECT_EQ((std::set<int>{395, 408, 418, 435, 442, 459}), missing);
    // A std::map is ordered by key, so the last entry holds the highest id in use.
    EXPECT_EQ(465, count.rbegin()->first);
    for (const auto& c : count)
        EXPECT_EQ(c.first == 368 ? 3 : 1, c.second) << c.first;
    // The first of the three message rows is the one lookups find.
    for (const ADFORMATS* r = theADFormats; r->id != 0; ++r)
        if (r->id == 368) {
            EXPECT_STREQ("2003", r->shortName);
            EXPECT_STREQ("MSG", r->longName);
            EXPECT_EQ(1, r->docClass);
            break;
        }
}

TEST(FormatTable, LongNamesAreShiftJisAndKeepTheirBlanks)
{
    // emplace leaves an existing entry alone, so an id with several rows keeps the name of its
    // first one.
    std::map<int, std::string> names;
    for (const ADFORMATS* r = theADFormats; r->id != 0; ++r)
        names.emplace(r->id, r->longName);
    // 一太郎 in Shift_JIS
    EXPECT_EQ("Just System \x88\xEA\x91\xBE\x98Y 4/5/6", names[278]);
    EXPECT_EQ("FrameMaker ", names[136]);
    EXPECT_EQ("ALIS ", names[197]);
    EXPECT_EQ("Aurora Ace/Win ", names[268]);
    EXPECT_EQ("Portable Document Format", names[200]);
}

TEST(DescriptionTable, RowsAndLookups)
{
    int rows = 0;
    for (const dtct::DescriptionRow* r = dtct::kDescriptions; r->id != 0; ++r)
        ++rows;
    // 217 rows and the PDF 2.0 row.
    EXPECT_EQ(218, rows);
    EXPECT_EQ(rows, dtct::kDescriptionRows);
    // Both id and major must match, and the first such row wins. An empty sub-format leaves the
    // slash at the end, as in "PDF2.0/".
    auto lookup = [](int id, int major) -> std::string {
        for (const dtct::DescriptionRow* r = dtct::kDescriptions; r->id != 0; ++r)
            if (r->id == id && r->major == major)
                return std::string(r->format) + "/" + r->subFormat;
        return "(none)";
    };
    EXPECT_EQ("PDF2.0/", lookup(200, 10));
    EXPECT_EQ("PDF unknown version/", lookup(200, 99));
    EXPECT_EQ("OASYS Separated/2002", lookup(270, 9));
    EXPECT_EQ("Page Maker 6.5/7.0/WIN_V65/70", lookup(356, 0));
    EXPECT_EQ("MSG 2010/", lookup(368, 2010));
    EXPECT_EQ("(none)", lookup(402, 2007)) << "theme files have no description";
    EXPECT_EQ(6, dtct::kCountryRows);
}

TEST(SignatureTables, CountsAndOrder)
{
    EXPECT_EQ(27, dtct::kMagicRows);
    EXPECT_EQ(0, dtct::kMagic[27].type);
    EXPECT_EQ(7, dtct::kMarkupKeywordsCount);
    EXPECT_STREQ("HTML", dtct::kMarkupKeywords[0]);
    EXPECT_EQ(6, dtct::kSgmlDeclarationsCount);
    EXPECT_EQ(38, dtct::kSgmlElementsCount);
    // Strictly ascending in strcmp order, so a duplicate fails as well as a misplaced name.
    for (int i = 1; i < dtct::kSgmlElementsCount; ++i)
        EXPECT_LT(std::strcmp(dtct::kSgmlElements[i - 1], dtct::kSgmlElements[i]), 0);
    EXPECT_EQ(27, dtct::kCompoundStreamRows);
    EXPECT_STREQ("\x01Ole10Native", dtct::kCompoundStreams[24].name);
    // The length counts the leading 0x01 byte: 1 + 11 letters and digits make 12, without the
    // terminating zero.
    EXPECT_EQ(12, dtct::kCompoundStreams[24].length);
    EXPECT_EQ(nullptr, dtct::kCompoundStreams[27].name);
    // "Contents" and "CONTENTS" are different streams.
    EXPECT_STREQ("Contents", dtct::kCompoundStreams[0].name);
    EXPECT_EQ(200, dtct::kCompoundStreams[0].formatId);
    EXPECT_STREQ("CONTENTS", dtct::kCompoundStreams[15].name);
    EXPECT_EQ(357, dtct::kCompoundStreams[15].formatId);
}
