// The text of the fixtures, exact to the byte, through GetTextWithErrCallback
// with UTF-8 output (a byte-order mark, CR LF line ends).
#include "doc_builder.h"
#include "doc_test_support.h"
#include "vyr_comm.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace doctest;

namespace {

struct TextCase {
    const char* file;
    uint32_t option;
    uint32_t option1;
    const char* text; // "\n" stands for one line end
};

const TextCase kTextCases[] = {
    // Paragraph, line-break and cell marks become line ends; a row end after
    // a cell mark gives none; special characters and symbol-font characters.
    {"basic.doc", 0, 0,
     "First paragraph.\nTab\tafter\nbreak.\nNon-breaking hyphen, softhyphen, no\u00a0break "
     "space.\n\u201cQuoted\u201d \u2018single\u2019 en\u2013dash em\u2014dash \u2022 bullet "
     "3\u00d74 \u20ac5\nSymbol: l end.\nA1\nB1\nA2\nB2\nAfter table.\n"},
    // 8-bit pieces with their substitutions, special runs, page and column
    // breaks dropped; a special run whose property list starts with a
    // toggle keeps its parentheses.
    {"chars8.doc", 0, 0,
     "Eight bit: \"double\" 'single' \u00b7 dash-en-em 3\u00d74 nb\u00a0sp.\nDate 2.1.2020 "
     "end.\nCells:\nc1\nc2\nGone: [deleted eight]kept.\nWide: syml marked(open) pagebreak "
     "colbreak nb-hy softhy.\nWide gone: [deleted wide]kept.\n"},
    {"chars8.doc", 0, 0x2000,
     "Eight bit: \"double\" 'single' \u00b7 dash-en-em 3\u00d74 nb\u00a0sp.\nDate 2.1.2020 "
     "end.\nCells:\nc1\nc2\nGone: kept.\nWide: syml marked(open) pagebreak colbreak nb-hy "
     "softhy.\nWide gone: kept.\n"},
    {"japanese.doc", 0, 0,
     "日本語のテキストです。\nひらがな、カタカナ、漢字。ｶﾀｶﾅ\nMixed 英数字 ABC123。\n"},
    // Deleted text stays unless Option1 0x2000 asks to leave it out.
    {"tracked.doc", 0, 0, "Kept start removed words kept end.\nPlain inserted text.\n"},
    {"tracked.doc", 0, 0x2000, "Kept start kept end.\nPlain inserted text.\n"},
    // Every story in order, also in a document that is not complex.
    {"stories.doc", 0, 0,
     "Main one.\nMain two.\nMain three.\nMain four\n\tFootnote text\n\nHeader text\n\nFooter "
     "text\n\n\n\n\n\n\nComment text\n\n\tEndnote text\n\nTextbox text\n\n\nHeader box "
     "text\n\n\n\n"},
    // Complex: pieces stored out of order, 8-bit and 16-bit, Prc entries.
    {"complex.doc", 0, 0,
     "Complex main one.\nSecond \"piece\" eight bit.\nThird piece wide \u00e9t\u00e9.\n "
     "Footnote in complex.\n\nEven header\n\nOdd header\n\nEven footer\n\nOdd "
     "footer\n\n\n\n\n\n\nAnnotation in complex.\n\n"},
    {"wordart.doc", 0, 0, "Before art.\nAfter art.\n\n\n\n\n\n\nDRAFT MARK\nWord Art Text\n"},
    // Kind 4 and 3 texts at once; a text over 512 bytes left out; the
    // watermark seen last after the other texts of its drawing; a shape of
    // the data stream.
    {"wordart_records.doc", 0, 0,
     "Text with art and inline art.\nSecond line.\nHeader\n\n\n\n\n\n\n\nPlain Art\nFancy "
     "Art\nHeader Art\nSECOND MARK\nInline Art\n"},
    {"word6.doc", 0, 0,
     "Word six caf\u00e9 text.\nDate 2.1.2020 end.\nc1\nc2\nMarked x and (y) nb-hy.\nDeleted: "
     "[gone]kept.\nHeader 95\nFooter 95\n\n\n"},
    {"word6.doc", 0, 0x2000,
     "Word six caf\u00e9 text.\nDate 2.1.2020 end.\nc1\nc2\nMarked x and (y) nb-hy.\nDeleted: "
     "kept.\nHeader 95\nFooter 95\n\n\n"},
    {"word95_complex.doc", 0, 0, "First piece of ninety-five.\nSecond piece stored first.\n"},
    // One-byte Word 6/95 text in the set the document names: the character
    // set of the font its runs name (the FIB's language is English), the
    // language of its runs, the FIB's Macintosh character set.
    {"word95_cyrillic.doc", 0, 0,
     "Plain: \u041a\u043e\u043c\u043f\u0430\u043d\u0438\u044f \u201c\u0410\u0441\u043a\u0430\u0442"
     "\u201d\n"},
    {"word95_polish.doc", 0, 0, "Za\u017c\u00f3\u0142\u0107 g\u0119\u015bl\u0105 ja\u017a\u0144\n"},
    {"word95_mac.doc", 0, 0, "Caf\u00e9 na\u00efve \u2022\n"},
    {"word95_dbcs.doc", 0, 0,
     "Japanese: 日本語あ。\nTable: \u20ac 'q' \"d\" - \u2014 \u2122 \u00e9 \uff71 \u2026 "
     "\u2026\nDropped: end\n\n"},
};

class DocFixtureText : public ::testing::TestWithParam<TextCase>
{};

TEST_P(DocFixtureText, ExactOutput)
{
    const TextCase& c = GetParam();
    Extracted r = extractFixture(c.file, c.option, c.option1);
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(utf8Output(c.text), r.bytes);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DocFixtureText, ::testing::ValuesIn(kTextCases),
                         [](const ::testing::TestParamInfo<TextCase>& i) {
                             return caseName(i.param.file, i.param.option, i.param.option1);
                         });

struct HeaderCase {
    const char* file;
    uint32_t option;
    const char* text;
};

const HeaderCase kHeaderCases[] = {
    {"headers.doc", 0, "Body text.\nHeader text\n\nFooter text\n\n\n\n\n\n\n\n"},
    // Tagged stories; stories of two characters or fewer stay untagged.
    {"headers.doc", 0x40000,
     "Body text.\n<Header:Header text\n\n>\n<Footer:Footer text\n\n>\n\n\n\n\n\n\n"},
    // Left out: every character of the header stories, and nothing behind
    // them (the closing paragraph mark of the document stays).
    {"headers.doc", 0x80000, "Body text.\n\n"},
    {"stories.doc", 0x80000,
     "Main one.\nMain two.\nMain three.\nMain four\n\tFootnote text\n\nComment "
     "text\n\n\tEndnote text\n\nTextbox text\n\n\nHeader box text\n\n\n\n"},
    {"stories.doc", 0x40000,
     "Main one.\nMain two.\nMain three.\nMain four\n\tFootnote text\n\n<Header:Header "
     "text\n\n>\n<Footer:Footer text\n\n>\n\n\n\n\n\nComment text\n\n\tEndnote "
     "text\n\nTextbox text\n\n\nHeader box text\n\n\n\n"},
    // Two sections: a PlcfHdd of 80 bytes (two groups of six CPs after the
    // first eight) gives four stories, even ones headers and odd ones
    // footers; their lengths run from the first CP of one group to the
    // sixth, and from that to the first CP of the next (the last one 3
    // shorter), so the second footer takes in the empty stories before it.
    {"sections.doc", 0,
     "Section one.Section two.\nFirst header\n\nFirst footer\n\n\n\n\n\n\n\nSecond "
     "header\n\n\n\nSecond footer\n\n\n\n\n\n\n\n"},
    {"sections.doc", 0x40000,
     "Section one.Section two.\n<Header:First header\n\n>\n<Footer:First "
     "footer\n\n\n\n\n\n\n\n>\n<Header:Second header\n\n>\n<Footer:\n\nSecond "
     "footer\n\n\n\n\n>\n\n\n\n"},
    {"sections.doc", 0x80000, "Section one.Section two.\n\n"},
    // A complex document closes a tagged story two characters before its end.
    {"complex.doc", 0x40000,
     "Complex main one.\nSecond \"piece\" eight bit.\nThird piece wide \u00e9t\u00e9.\n "
     "Footnote in complex.\n\n<Header:Even header>\n\n\n<Header:Odd header>\n\n\n<Footer:Even "
     "footer>\n\n\n<Footer:Odd footer>\n\n\n\n\n\n\n\nAnnotation in complex.\n\n"},
    {"complex.doc", 0x80000,
     "Complex main one.\nSecond \"piece\" eight bit.\nThird piece wide \u00e9t\u00e9.\n "
     "Footnote in complex.\n\nAnnotation in complex.\n\n"},
};

class DocHeaderText : public ::testing::TestWithParam<HeaderCase>
{};

TEST_P(DocHeaderText, TaggedOrLeftOut)
{
    const HeaderCase& c = GetParam();
    Extracted r = extractFixture(c.file, c.option);
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(utf8Output(c.text), r.bytes);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DocHeaderText, ::testing::ValuesIn(kHeaderCases),
                         [](const ::testing::TestParamInfo<HeaderCase>& i) {
                             return caseName(i.param.file, i.param.option);
                         });

// A complex document whose stories begin and end inside pieces: each story
// gets exactly its own characters, none twice and none lost.
TEST(DocStoryWalk, StoriesSplitPiecesAtTheirBoundaries)
{
    WordDoc doc;
    doc.complex = true;
    // Main text "Main AB\r" (8), footnote "Foot\r" (5), annotation "Note\r" (5);
    // the pieces cut across every story boundary, stored out of order.
    doc.pieces = {{u16("Main"), false},
                  {u16(" AB\rFo"), true},
                  {u16("ot\rNo"), false},
                  {u16("te\r\r"), true}};
    doc.streamOrder = {2, 0, 3, 1};
    doc.ccp[0] = 8;
    doc.ccp[1] = 5;
    doc.ccp[4] = 5;
    TempDir dir;
    std::string path = dir.write("split.doc", buildWord97(doc));
    Extracted r = extract(path, textInfo());
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(utf8Output("Main AB\nFoot\nNote\n"), r.bytes);
}

// What the error callback heard: {code, message}.
std::vector<std::pair<int, std::string>> g_reports;

int recordReport(LDVYR_OLEERR* e)
{
    g_reports.emplace_back(e->ErrCode, VYR_TextCutMessage(e));
    EXPECT_STREQ("doc", e->DtctResult);
    return 1;
}

Extracted extractReported(const std::string& src)
{
    g_reports.clear();
    TempDir dir;
    const std::string out = dir.file("out.txt");
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di = docInfo();
    const int st = GetTextWithErrCallback(src.c_str(), out.c_str(), &ti, &di, recordReport);
    return Extracted{st, fileExists(out), readFile(out)};
}

TEST(DocStoryWalk, TextPastTheStoriesIsToldNotWritten)
{
    // A story ends at its length, whatever the piece table holds behind
    // the stories (Apache POI's Range.insertAfter appends pieces and leaves
    // the main text's length as it was); the caller hears how much was
    // left out. Behind stories other than the main text one paragraph mark
    // still closes them.
    WordDoc main;
    main.pieces = {{u16("Main.\r"), false}, {u16("Appended\r"), true}};
    main.ccp[0] = 6;
    WordDoc complex = main;
    complex.complex = true;
    WordDoc footnote;
    footnote.pieces = {{u16("Main\rFoot\r\r"), false}, {u16("Extra\r"), true}};
    footnote.ccp[0] = 5;
    footnote.ccp[1] = 5;
    TempDir dir;
    const struct {
        const char* name;
        std::string path;
        std::string text;
        const char* told; // the start of the report, or null for none
    } cases[] = {
        {"poi_insert.doc", fixture("poi_insert.doc"), "Template paragraph.\n",
         "The piece table holds 65 characters past the end of the stories, which the "
         "document's lengths put at 20 characters"},
        {"main text", dir.write("main.doc", buildWord97(main)), "Main.\n",
         "The piece table holds 9 characters past the end of the stories, which the "
         "document's lengths put at 6 characters"},
        {"complex", dir.write("complex.doc", buildWord97(complex)), "Main.\n",
         "The piece table holds 9 characters past the end of the stories, which the "
         "document's lengths put at 6 characters"},
        {"footnote", dir.write("footnote.doc", buildWord97(footnote)), "Main\nFoot\n\n",
         "The piece table holds 6 characters past the end of the stories, which the "
         "document's lengths put at 11 characters"},
        // Word and LibreOffice files end their pieces with their stories.
        {"basic.doc", fixture("basic.doc"), "", nullptr},
        {"stories.doc", fixture("stories.doc"), "", nullptr},
        {"headers.doc", fixture("headers.doc"), "", nullptr},
        {"complex.doc", fixture("complex.doc"), "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Extracted r = extractReported(c.path);
        EXPECT_EQ(QF_OK, r.status);
        if (!c.told) {
            EXPECT_TRUE(g_reports.empty());
            continue;
        }
        EXPECT_EQ(utf8Output(c.text), r.bytes);
        ASSERT_EQ(1u, g_reports.size());
        EXPECT_EQ(QF_ERR_FORMAT, g_reports[0].first);
        EXPECT_EQ(0u, g_reports[0].second.find(c.told)) << g_reports[0].second;
    }
}

TEST(DocStoryWalk, StoryLengthsPastTheTextEndAtTheText)
{
    // Main text and footnote lengths of 0x7FFFFFFF over 2,000 paragraphs:
    // the stories end where the pieces do, all the paragraphs are written
    // and the caller hears that the lengths passed the text.
    std::string paragraphs, written;
    for (int i = 1; i <= 2000; ++i) {
        paragraphs += "Paragraph " + std::to_string(i) + "\r";
        written += "Paragraph " + std::to_string(i) + "\n";
    }
    WordDoc narrow;
    narrow.pieces = {{u16(paragraphs), true}};
    narrow.ccp[0] = narrow.ccp[1] = 0x7FFFFFFF;
    WordDoc complex = narrow;
    complex.complex = true;
    complex.pieces = {{u16(paragraphs.substr(0, 5000)), false},
                      {u16(paragraphs.substr(5000)), true}};
    const std::string told = "The document's lengths put the end of the stories at 4294967294 "
                             "characters, but its text holds " +
                             std::to_string(paragraphs.size()) + ": the text ends there.";
    TempDir dir;
    for (const WordDoc* doc : {&narrow, &complex}) {
        SCOPED_TRACE(doc->complex ? "complex" : "not complex");
        Extracted r = extractReported(dir.write("long.doc", buildWord97(*doc)));
        EXPECT_EQ(QF_OK, r.status);
        EXPECT_EQ(utf8Output(written), r.bytes);
        ASSERT_EQ(1u, g_reports.size());
        EXPECT_EQ(QF_ERR_FORMAT, g_reports[0].first);
        EXPECT_EQ(told, g_reports[0].second);
    }
}

TEST(DocStoryWalk, StoriesThatAPieceHoldsAreNotCut)
{
    // The last character position of the piece table is not always where
    // the pieces end: here the first piece runs to 0x08000000 and the
    // second runs backwards to 9, below the stories' 10 characters. The
    // first piece holds both stories: nothing is cut and nothing is told.
    WordDoc doc;
    doc.pieces = {{u16("Main\rFoot\r\r"), true}, {u16("Extra\r"), false}};
    doc.ccp[0] = 5;
    doc.ccp[1] = 5;
    std::string file = buildWord97(doc);
    const std::string cps("\0\0\0\0\x0b\0\0\0\x11\0\0\0", 12);
    const size_t at = file.find(cps);
    ASSERT_NE(std::string::npos, at);
    ASSERT_EQ(std::string::npos, file.find(cps, at + 1));
    file.replace(at, cps.size(), std::string("\0\0\0\0\0\0\0\x08\x09\0\0\0", 12));
    TempDir dir;
    Extracted r = extractReported(dir.write("reversed.doc", file));
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(utf8Output("Main\nFoot\n\n"), r.bytes);
    EXPECT_TRUE(g_reports.empty()) << (g_reports.empty() ? "" : g_reports[0].second);
}

TEST(DocStoryWalk, ClxWithoutPiecesWritesNoText)
{
    WordDoc doc;
    doc.pieces = {{u16("Hidden text\r"), false}};
    const std::string built = buildWord97(doc);
    TempDir dir;
    // lcbClx of 0; and a Pcdt too short for one entry, alone in its CLX.
    std::string noClx = built, shortPcdt = built;
    patchFib32(noClx, 422, 0);
    size_t at = shortPcdt.find(std::string("\x02\x10\x00\x00\x00", 5));
    ASSERT_NE(std::string::npos, at);
    shortPcdt[at + 1] = 4;
    patchFib32(shortPcdt, 422, 9);
    for (const std::string& bytes : {noClx, shortPcdt}) {
        Extracted r = extract(dir.write("nopieces.doc", bytes), textInfo());
        EXPECT_EQ(QF_OK, r.status);
        EXPECT_EQ("", r.bytes);
        EXPECT_TRUE(r.exists);
    }
}

TEST(DocTextWriter, SpecialRunsDropPlaceholdersAndSymbolCharactersKeepTheirCode)
{
    WordDoc doc;
    // "(x)" in a special run loses its parentheses; U+F06C is written as
    // its low byte; a form feed and other controls are dropped.
    doc.pieces = {{u"A(x)B \uF06C\x0C\uF001"
                   u"C\r",
                   false}};
    doc.runs = {{1, 4, std::string("\x55\x08\x01", 3)}};
    TempDir dir;
    Extracted r = extract(dir.write("special.doc", buildWord97(doc)), textInfo());
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(utf8Output("AxB lC\n"), r.bytes);
}

} // namespace
