// Fields through the documents, and the plain exports of the field reader,
// the Word 95 code table and the WordArt property reader.
#include "doc_builder.h"
#include "doc_test_support.h"

#include <gtest/gtest.h>

#include <vector>

using namespace doctest;

namespace {

TEST(DocFields, ResultsCodesAndNothingByKeyword)
{
    // DATE and TIME write their result, PAGE and PAGEREF nothing, REF its
    // result, MACROBUTTON its display text, HYPERLINK its text; TITLE and
    // AUTHOR, written with no switch, their result.
    EXPECT_EQ(utf8Output("Date: 1/2/20.\nPage: .\nBookmarked text.\nRef: Bookmarked.\nPageref: "
                         ".\nMacro: Press here.\nLink: Example link.\nTitle: Field Title.\nAuthor: "
                         "Ann Author.\nTime: 03:04:05.\n"),
              extractFixture("fields.doc").bytes);
}

TEST(DocFields, NestedThreeDeepAndQuotes)
{
    // The second level is collected apart and writes nothing; the third is
    // passed over; only the outer result reaches the output.
    EXPECT_EQ(utf8Output("Start Outer result end.\nQuotes: \u00abquoted\u00bb.\nNo separator: "
                         ".\nLower case: .\nSeq: 3.\n"),
              extractFixture("fields_nested.doc").bytes);
}

TEST(DocFields, AResultWithoutASwitchIsWrittenAsOneWithASwitch)
{
    // The separator right after the keyword (and its arguments) starts the
    // result just as one after a switch does; PAGE and PAGEREF still give
    // nothing either way.
    const struct {
        std::u16string code;
        std::string expected;
    } cases[] = {
        {u" TITLE ", "title is Fieldtitle Quasar ok.\n"},
        {u" TITLE \\* MERGEFORMAT ", "title is Fieldtitle Quasar ok.\n"},
        {u" SUBJECT ", "title is Fieldtitle Quasar ok.\n"},
        {u" AUTHOR ", "title is Fieldtitle Quasar ok.\n"},
        {u" NUMWORDS ", "title is Fieldtitle Quasar ok.\n"},
        {u" DOCPROPERTY Client ", "title is Fieldtitle Quasar ok.\n"},
        {u" DOCPROPERTY \"Client\" \\* MERGEFORMAT ", "title is Fieldtitle Quasar ok.\n"},
        {u" USERNAME ", "title is Fieldtitle Quasar ok.\n"},
        {u" PAGE ", "title is  ok.\n"},
        {u" PAGEREF Mark ", "title is  ok.\n"},
        {u" PAGEREF Mark \\h ", "title is  ok.\n"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        WordDoc doc;
        doc.pieces = {{u"title is \x13" + c.code +
                           u"\x14"
                           u"Fieldtitle Quasar\x15 ok.\r",
                       false}};
        Extracted r = extract(dir.write("field.doc", buildWord97(doc)), textInfo());
        EXPECT_EQ(QF_OK, r.status) << c.expected;
        EXPECT_EQ(utf8Output(c.expected), r.bytes) << std::string(c.code.begin(), c.code.end());
    }
}

TEST(DocFields, GuillemetsOfAResultAreWrittenAsThemselves)
{
    // A merge field shows its name between guillemets until data is merged
    // into it; a reference may hold them as any text does. Stored as one
    // byte each or as 16-bit text, they stay U+00AB and U+00BB.
    const struct {
        std::u16string code;
        std::u16string result;
        std::string expected;
    } cases[] = {
        {u" MERGEFIELD FirstName ", u"\u00abFirstName\u00bb", "Dear \u00abFirstName\u00bb,\n"},
        {u" MERGEFIELD  FirstName  \\* MERGEFORMAT ", u"\u00abFirstName\u00bb",
         "Dear \u00abFirstName\u00bb,\n"},
        {u" MERGEFIELD \"Last Name\" ", u"\u00abLast Name\u00bb", "Dear \u00abLast Name\u00bb,\n"},
        {u" REF Mark \\h ", u"say \u00abhi\u00bb", "Dear say \u00abhi\u00bb,\n"},
    };
    // LibreOffice's letter: the merge field and the quotation after it.
    EXPECT_EQ(utf8Output("Dear \u00abFirstName\u00bb,\nQuoted: \u00abplain words\u00bb.\n"),
              extractFixture("merge.doc").bytes);
    TempDir dir;
    for (const auto& c : cases) {
        for (bool narrow : {false, true}) {
            WordDoc doc;
            doc.pieces = {{u"Dear \x13" + c.code + u"\x14" + c.result + u"\x15,\r", narrow}};
            Extracted r = extract(dir.write("merge.doc", buildWord97(doc)), textInfo());
            EXPECT_EQ(QF_OK, r.status) << c.expected;
            EXPECT_EQ(utf8Output(c.expected), r.bytes)
                << std::string(c.code.begin(), c.code.end()) << (narrow ? " narrow" : " wide");
        }
    }
}

TEST(DocFields, FieldLongerThanItsBufferIsCut)
{
    // A REF result of 70,000 characters: the field buffer holds 32,768
    // characters, the rest is dropped.
    std::u16string text = u"A\x13 REF x \\h \x14";
    text.append(70000, u'r');
    text += u"\x15Z\r";
    WordDoc doc;
    doc.pieces = {{text, false}};
    TempDir dir;
    Extracted r = extract(dir.write("long.doc", buildWord97(doc)), textInfo());
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(utf8Output("A" + std::string(32768 - 11, 'r') + "Z\n"), r.bytes);
}

TEST(DocFields, UnbalancedMarksDoNotRepeatAField)
{
    WordDoc doc;
    doc.pieces = {{u"a\x13 REF x \\h \x14"
                   u"b\x15\x15\x15"
                   u"c\r",
                   false}};
    TempDir dir;
    Extracted r = extract(dir.write("unbalanced.doc", buildWord97(doc)), textInfo());
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(utf8Output("abc\n"), r.bytes);
}

// ---- plain exports ------------------------------------------------------------

std::vector<uint16_t> units(const std::u16string& s)
{
    return {s.begin(), s.end()};
}

std::u16string fieldOutput(const std::u16string& content)
{
    std::string bytes;
    for (char16_t c : content) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    std::vector<uint16_t> out(2 * bytes.size() + 16);
    int n = -1;
    EXPECT_EQ(0,
              vbfieldget(nullptr, bytes.data(), static_cast<int>(bytes.size()), 2, out.data(), &n));
    return std::u16string(out.begin(), out.begin() + std::max(n, 0));
}

TEST(DocFieldExports, KeywordClassification)
{
    struct Case {
        std::u16string content, output;
    } cases[] = {
        {u" DATE \\@\"M/d/yy\" \x14"
         u"1/2/20",
         u"1/2/20"},
        {u" date \x14"
         u"today",
         u"today"},
        {u" PAGE \x14"
         u"7",
         u""},
        {u" PAGEREF Mark \\h \x14"
         u"7",
         u""},
        {u" REF Mark1 \\h \x01\x14"
         u"Bookmarked",
         u"Bookmarked"},
        {u" REF Mark1", u""}, // no separator
        {u" ref Mark1 \x14"
         u"lower",
         u""}, // keywords are upper case
        {u" MACROBUTTON Project.Run Press here\x14"
         u"Press here",
         u"Press here\x14Press here"},
        {u" FILENAME \\p \x14"
         u"a(b),c",
         u"abc"},
        {u" TITLE \x14"
         u"Field Title",
         u"Field Title"}, // the separator ends the keyword and starts the result
        {u" TIME \\@ x \x14"
         u"1\x1E"
         u"2",
         u"1-2"},
        {u" SEQ Figure \\* ARABIC \x14"
         u"3",
         u"3"},
        {u" EQ \\f(1,2)", u"12"},
        {u" EQX", u""},
        {u"\x07 DATE", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.output, fieldOutput(c.content))
            << std::string(c.content.begin(), c.content.end());
}

TEST(DocFieldExports, ArgumentChecks)
{
    uint16_t out[8];
    int n = 5;
    EXPECT_EQ(1, vbfieldget(nullptr, "ab", 2, 3, out, &n));
    EXPECT_EQ(0, n);
    EXPECT_EQ(0, vbfieldget(nullptr, "", 0, 1, out, &n));
    EXPECT_EQ(0, n);
    EXPECT_EQ(0, control_28_29(nullptr, out, 0, out, &n, 0));
    EXPECT_EQ(0, n);
}

TEST(DocFieldExports, ControlModes)
{
    struct Case {
        std::u16string in;
        int mode;
        std::u16string out;
    } cases[] = {
        {u"a\\b(c),d", 99, u"a(c),d"}, // a backslash skips up to "(", which stays
        {u"a\\b(c),d", 0, u"acd"},
        {u"a\\b(c),d\x1E", 1, u"a\\bcd-"},
        {u"code \\@ x \x14"
         u"res",
         2, u"res"},
        {u"x \x14(r)", 2, u"(r)r"}, // the code pass starts skipping up to the first "("
        {u"plain", 2, u"plain"},
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> in = units(c.in), out(2 * in.size() + 4);
        int n = -1;
        control_28_29(nullptr, in.data(), static_cast<int>(in.size()), out.data(), &n, c.mode);
        EXPECT_EQ(c.out, std::u16string(out.begin(), out.begin() + n)) << c.mode;
    }
    std::vector<uint16_t> mb = units(u" MACROBUTTON Mac Text shown"), out(mb.size());
    int n = -1;
    control_macrobutton(nullptr, mb.data(), static_cast<int>(mb.size()), out.data(), &n, 0);
    EXPECT_EQ(u"Text shown", std::u16string(out.begin(), out.begin() + n));
    control_macrobutton(nullptr, mb.data(), 14, out.data(), &n, 0);
    EXPECT_EQ(0, n);
}

TEST(DocFieldExports, LittleEndianReaders)
{
    const uint8_t b[4] = {0x34, 0x12, 0x78, 0x56};
    EXPECT_EQ(0x1234, GetInt(b));
    EXPECT_EQ(0x56781234u, GetLongInt(b));
}

TEST(DocWord95Codes, TableAndInverse)
{
    struct Case {
        uint16_t code, unicode;
    } cases[] = {{0x1080, 0x20AC}, {0x1081, 0x81},   {0x1085, 0x2026}, {0x1088, 0},
                 {0x1096, 0x2D},   {0x1098, 0},      {0x109F, 0x178},  {0x10A0, 0},
                 {0x10E9, 0xE9},   {0x20A1, 0xFF61}, {0x20DF, 0xFF9F}, {0x20E0, 0},
                 {0x8163, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(c.unicode, GetCHWord97(c.code)) << std::hex << c.code;
    EXPECT_EQ(0x1080, GetCHWord95(0x20AC));
    EXPECT_EQ(0x1080, GetCHWord95(0x90));
    EXPECT_EQ(0x1096, GetCHWord95(0x2D));
    EXPECT_EQ(0x1097, GetCHWord95(0x2014));
    EXPECT_EQ(0, GetCHWord95(0x41));
}

// ---- WordArt property tables ----------------------------------------------------

std::string propertyTable(std::initializer_list<std::pair<uint16_t, uint32_t>> props,
                          const std::string& complex)
{
    std::string t;
    for (auto& p : props) {
        t.push_back(static_cast<char>(p.first & 0xFF));
        t.push_back(static_cast<char>(p.first >> 8));
        for (int i = 0; i < 4; ++i)
            t.push_back(static_cast<char>((p.second >> (8 * i)) & 0xFF));
    }
    return t + complex;
}

std::string utf16le(const std::string& ascii, bool nul = true)
{
    std::string s;
    for (char c : ascii) {
        s.push_back(c);
        s.push_back('\0');
    }
    if (nul)
        s += std::string(2, '\0');
    return s;
}

TEST(DocWordArtExports, KindsAndLimits)
{
    const std::string text = utf16le("Art", false), font = utf16le("Arial");
    struct Case {
        std::string table;
        uint16_t count;
        int result, kind, watermark;
    } cases[] = {
        // text without font: kind 4; text, font and another name: kind 3
        {propertyTable({{0xC0C0, 6}}, text), 1, 0, 4, 0},
        {propertyTable({{0xC0C0, 6}, {0xC0C5, 12}}, text + font + std::string(52, 'x')), 2, 0, 3,
         0},
        {propertyTable({{0xC0C0, 6}, {0xC0C5, 12}},
                       text + font + utf16le("PowerPlusWaterMarkObject1")),
         2, 0, 1, 1},
        {propertyTable({{0xC0C0, 6}, {0xC0C5, 12}},
                       text + font + utf16le("PowerPlusWaterMarkObject2")),
         2, 0, 2, 2},
        // fewer than 52 bytes after the font: kind 4
        {propertyTable({{0xC0C0, 6}, {0xC0C5, 12}}, text + font), 2, 0, 4, 0},
        // no text; a text over 512 bytes; a length beyond the table
        {propertyTable({{0xC0C5, 12}}, font), 1, 1, 0, 0},
        {propertyTable({{0xC0C0, 514}}, std::string(514, 'a')), 1, 1, 0, 0},
        {propertyTable({{0xC0C0, 400}}, text), 1, 1, 0, 0},
        // no properties at all
        {std::string(12, '\0'), 0, 1, 0, 0},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case& c = cases[i];
        char out[512];
        int length = static_cast<int>(c.table.size()), kind = 0, watermark = 0;
        uint16_t verInstance = static_cast<uint16_t>(3 | (c.count << 4));
        int r = GetArtWord(verInstance, reinterpret_cast<const uint8_t*>(c.table.data()), out,
                           &length, &kind, &watermark);
        EXPECT_EQ(c.result, r) << i;
        if (r == 0) {
            EXPECT_EQ(c.kind, kind) << i;
            EXPECT_EQ(c.watermark, watermark) << i;
            EXPECT_EQ(text, std::string(out, length)) << i;
        }
    }
}

} // namespace
