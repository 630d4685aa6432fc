// Entities, text codes, block resolution, ordering and output.
#include "dxf_test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>

using namespace dxftest;

namespace {

TEXTINFO_V5 utf8(uint32_t option = 0)
{
    return qftest::textInfo("UTF-8", option);
}

VYR_DOCINFO doc(int16_t lang = 1000, uint16_t format = 18008)
{
    return qftest::docInfo(lang, format);
}

Result run(Build b, const Pairs& p, TEXTINFO_V5 ti = utf8(), VYR_DOCINFO di = doc())
{
    return extract(b, drawing(b, p), ti, di);
}

// ---- entities ---------------------------------------------------------------------------

TEST(DxfEntities, TextNeedsItsSubclassMarker)
{
    Pairs p = entities({{0, "TEXT"}, {8, "0"}, {10, "1"}, {20, "2"}, {1, "lost"}});
    for (Build b : kAll)
        EXPECT_EQ(run(b, p).status, QF_ERR_NO_TEXT) << nameOf(b);
}

TEST(DxfEntities, MTextChunksComeFirst)
{
    Pairs p = entities({{0, "MTEXT"}, {100, "AcDbMText"}, {3, "AB"}, {3, "CD"}, {1, "EF"}});
    for (Build b : kAll) {
        Result r = run(b, p);
        EXPECT_EQ(r.status, 0) << nameOf(b);
        EXPECT_EQ(r.text, "ABCDEF") << nameOf(b);
    }
}

TEST(DxfEntities, InvisibleAttributeIsDropped)
{
    Pairs p = entities({{0, "ATTRIB"},
                        {100, "AcDbText"},
                        {1, "seen"},
                        {100, "AcDbAttribute"},
                        {2, "TAG"},
                        {70, "0"},
                        {0, "ATTRIB"},
                        {100, "AcDbText"},
                        {1, "hidden"},
                        {100, "AcDbAttribute"},
                        {2, "TAG"},
                        {70, "1"}});
    for (Build b : kAll)
        EXPECT_EQ(run(b, p).text, "seen") << nameOf(b);
}

TEST(DxfEntities, AttributeDefinitionTagInEntities)
{
    Pairs p = entities({{0, "ATTDEF"},
                        {100, "AcDbText"},
                        {1, "default"},
                        {100, "AcDbAttributeDefinition"},
                        {2, "TAG"}});
    for (Build b : kAll)
        EXPECT_EQ(run(b, p).text, "TAG") << nameOf(b);
}

Pairs blockWith(const std::string& name, const Pairs& body)
{
    Pairs p{{0, "BLOCK"}, {100, "AcDbBlockBegin"}, {2, name}, {70, "0"}};
    p.insert(p.end(), body.begin(), body.end());
    p.push_back({0, "ENDBLK"});
    return p;
}

Pairs drawingWith(const Pairs& blocks, const Pairs& ents)
{
    Pairs p{{0, "SECTION"}, {2, "BLOCKS"}};
    p.insert(p.end(), blocks.begin(), blocks.end());
    p.push_back({0, "ENDSEC"});
    p.push_back({0, "SECTION"});
    p.push_back({2, "ENTITIES"});
    p.insert(p.end(), ents.begin(), ents.end());
    p.push_back({0, "ENDSEC"});
    p.push_back({0, "EOF"});
    return p;
}

Pairs insertOf(const std::string& name, double x, double y)
{
    return {{0, "INSERT"}, {100, "AcDbEntity"},     {100, "AcDbBlockReference"},
            {2, name},     {10, std::to_string(x)}, {20, std::to_string(y)},
            {30, "0"}};
}

Pairs blockText(const std::string& v, double x, double y)
{
    return {
        {0, "TEXT"}, {100, "AcDbText"}, {10, std::to_string(x)}, {20, std::to_string(y)}, {30, "0"},
        {1, v}};
}

// GDAL writes a text's value before its point: the point that follows is
// the text's own, not the one the entity before it left.
TEST(DxfEntities, APointAfterTheTextIsTheTextsPoint)
{
    auto valueFirst = [](const char* kind, const std::string& v, double x, double y) {
        return Pairs{{0, kind},
                     {100, "AcDbEntity"},
                     {8, "0"},
                     {100, kind == std::string("MTEXT") ? "AcDbMText" : "AcDbText"},
                     {40, "2.5"},
                     {1, v},
                     {7, "AutoTextStyle-1"},
                     {10, std::to_string(x)},
                     {20, std::to_string(y)}};
    };
    Pairs ents;
    for (const Pairs& e : {valueFirst("MTEXT", "low", 10, 10), valueFirst("MTEXT", "top", 11, 50),
                           valueFirst("TEXT", "middle", 12, 30)})
        ents.insert(ents.end(), e.begin(), e.end());
    // In a block the same holds, at the text's point plus the insert's.
    Pairs ins = insertOf("B", 0, 40);
    ents.insert(ents.end(), ins.begin(), ins.end());
    const Pairs p = drawingWith(blockWith("B", valueFirst("MTEXT", "inserted", 5, -15)), ents);
    for (Build b : kAll) {
        const Result r = run(b, p);
        EXPECT_EQ(r.status, 0) << nameOf(b);
        EXPECT_EQ(r.text, "topmiddleinsertedlow") << nameOf(b);
    }
}

TEST(DxfEntities, InsertOfABlockNamedText)
{
    Pairs ents = insertOf("TEXT", 0, 0);
    Pairs p = drawingWith(blockWith("TEXT", blockText("inside", 0, 0)), ents);
    // The ASCII builds take the name for the keyword and lose the insert.
    for (Build b : kAllAscii)
        EXPECT_EQ(run(b, p).status, QF_ERR_NO_TEXT) << nameOf(b);
    EXPECT_EQ(run(Build::Dxf14b, p).text, "inside");
}

TEST(DxfEntities, DamagedBlocksSection)
{
    Pairs mtextMarker = drawingWith({{0, "BLOCK"}, {100, "AcDbMText"}}, {});
    Pairs endblk = drawingWith({{0, "BLOCK"}, {1, "ENDBLK"}}, {});
    Pairs layer{{0, "SECTION"}, {2, "TABLES"}, {2, "LAYER"}, {0, "ENDSEC"}, {0, "EOF"}};
    for (Build b : kAllAscii) {
        for (const Pairs* p : {&mtextMarker, &endblk, &layer}) {
            Result r = run(b, *p);
            EXPECT_EQ(r.status, QF_ERR_FORMAT) << nameOf(b);
            EXPECT_FALSE(r.exists);
        }
    }
    // The binary build knows keywords only under their codes.
    EXPECT_EQ(run(Build::Dxf14b, mtextMarker).status, QF_ERR_NO_TEXT);
}

// ---- text codes, one table over the builds ------------------------------------------------

struct CodeCase {
    const char* entity; // TEXT or MTEXT
    const char* value;
    const char* utf8Builds;
    const char* codePageBuilds;
    const char* binaryBuild;
};

const CodeCase kCodes[] = {
    {"MTEXT", "\\A1;Text", "Text", "Text", "Text"},
    {"MTEXT", "\\Harial", "", "", ""},
    {"MTEXT", "\\H2;x\\H3", "x", "x", "x"},
    {"MTEXT", "{\\fArial|b1;X}", "X", "X", "X"},
    {"TEXT", "{\\fArial|b1;X}", "{X}", "{X}", "{X}"},
    {"MTEXT", "\\U+00b0deg",
     "\xC2\xB0"
     "deg",
     "\xC2\xB0"
     "deg",
     "\xC2\xB0"
     "deg"},
    {"MTEXT", "\\U+00G0x", "\\+00G0x", "\\+00G0x", "\\+00G0x"},
    {"MTEXT", "a\\U+", "a\\U+", "a\\U+", "a\\U+"},
    {"TEXT", "x%%vy", "xvy", "xvy", "xvy"},
    {"MTEXT", "x%%vy", "x%%vy", "x%%vy", "x%%vy"},
    {"TEXT", "x%%065y", "xAy", "xAy", "xAy"},
    {"TEXT", "%%1234", "{4", "{4", "{4"},
    {"TEXT", "20%%d", "20\xC2\xB0", "20\xC2\xB0", "20\xC2\xB0"},
    {"MTEXT", "\\\\back", "\\back", "\\back", "\\back"},
    {"TEXT", "\\\\back", "\\\\back", "\\\\back", "\\\\back"},
    {"MTEXT", "\\S1/2;", "1/2", "1/2", "1/2"},
    {"MTEXT", "\\S1#2;", "1/2", "1/2", "1/2"},
    {"MTEXT", "\\S1^ 2^ 3;", "12^3", "12^3", "12 3"},
    {"MTEXT", "ab\\S", "ab", "ab", "ab"},
    {"MTEXT", "a\\pxi;b", "ab", "apxi;b", "apxi;b"},
    {"MTEXT", "a^Ib", "a\tb", "a^Ib", "a^Ib"},
    {"MTEXT", "a\\Pb\\Pc", "a\r\nb\r\nc", "a\r\nb\r\nc", "a\r\nb\r\nc"},
    {"MTEXT", "x\\P", "x", "x", "x"},
    {"MTEXT", "ab\\^c", "ac", "ac", "ac"},
    {"MTEXT", "a^Jb", "a\r\nb", "a\r\nb", "ab"},
    {"MTEXT", "x\\Ly\\l", "xy", "xy", "xy"},
    {"MTEXT", "OPEN\\~SOURCE\\~RELEASE", "OPEN SOURCE RELEASE", "OPEN SOURCE RELEASE",
     "OPEN SOURCE RELEASE"},
    {"MTEXT", "a\\~\\^b", "ab", "ab", "ab"},
};

Pairs entityWith(const char* entity, const char* value)
{
    const bool m = std::string(entity) == "MTEXT";
    return entities({{0, entity}, {100, m ? "AcDbMText" : "AcDbText"}, {1, value}});
}

TEST(DxfTextCodes, OneTableOverTheBuilds)
{
    // LangCode 1000 and FormatCode 18008: ISO-8859-1 text in the code-page
    // builds and the 2007 build, UTF-8 in the 2010 build; symbols come out
    // as the same characters either way.
    for (const CodeCase& k : kCodes) {
        for (Build b : kAll) {
            const char* want = b == Build::Dxf14b         ? k.binaryBuild
                               : vyrdxf::traitsOf(b).utf8 ? k.utf8Builds
                                                          : k.codePageBuilds;
            Result r = run(b, entityWith(k.entity, k.value));
            const std::string w = want;
            if (w.empty()) {
                EXPECT_EQ(r.status, QF_ERR_NO_TEXT) << k.value << " " << nameOf(b);
            } else {
                EXPECT_EQ(r.status, 0) << k.value << " " << nameOf(b);
                EXPECT_EQ(r.text, w) << k.value << " " << nameOf(b);
            }
        }
    }
}

TEST(DxfTextCodes, CodePageEscapesInTheUtf8Builds)
{
    // "M+18140" is the Shift_JIS pair 81 40, the ideographic space.
    Pairs p = entityWith("MTEXT", "a\\M+18140b");
    for (Build b : {Build::Dxf2010, Build::Dxf2007}) {
        Result r = run(b, p, utf8(), doc(-1, 18006));
        EXPECT_EQ(r.text, "a\xE3\x80\x80"
                          "b")
            << nameOf(b);
    }
    EXPECT_EQ(run(Build::Dxf2010, entityWith("MTEXT", "M+10041"), utf8(), doc(-1, 18006)).text,
              "A");
    EXPECT_EQ(run(Build::Dxf2010, entityWith("MTEXT", "xM+10000"), utf8(), doc(-1, 18006)).text,
              "x");
    EXPECT_EQ(run(Build::Dxf2k, p, utf8(), doc(1000, 0)).text, "aM+18140b");
}

TEST(DxfTextCodes, SymbolsInTheDrawingsCharacterSet)
{
    // A Shift_JIS drawing gets the diameter and tolerance symbols as the
    // characters they stand for; so does a Latin-1 drawing, which could not
    // hold them in its own set.
    for (Build b : kAll) {
        Result r = run(b, entityWith("MTEXT", "\\Fgdt;n\\Fgdt;l%%c"), utf8(), doc(2000, 18006));
        EXPECT_EQ(r.text, "\xCF\x86\xEF\xBC\xAC\xCF\x86") << nameOf(b);
    }
    EXPECT_EQ(run(Build::Dxf2k, entityWith("MTEXT", "\\Fgdt;n"), utf8(), doc(1000, 0)).text,
              "\xCF\x86");
}

TEST(DxfTextCodes, DoubleByteCharactersHideTheirSecondByte)
{
    // 0x95 0x5C is one Shift_JIS character: its second byte is no backslash.
    const std::string v = "\x95\x5C"
                          "A1;x";
    Result r = run(Build::Dxf2k, entityWith("MTEXT", v.c_str()), utf8(), doc(2000, 0));
    EXPECT_EQ(r.text, "\xE8\xA1\xA8"
                      "A1;x");
    r = run(Build::Dxf2k, entityWith("MTEXT", v.c_str()), utf8(), doc(1000, 0));
    EXPECT_EQ(r.text, "\xC2\x95"
                      "x");
}

// 8-bit drawings as drawing programs write them: the code page the header
// names, then the caller's language, then the default; UTF-8 bytes under an
// 8-bit page are UTF-8, and \U+ escapes give their characters whatever the
// page can hold.
TEST(DxfTextCodes, TheDrawingsOwnCodePage)
{
    const struct {
        const char* label;
        const char* page; // $DWGCODEPAGE, null: none
        const char* lang; // the caller's language
        const char* value;
        const char* text;
    } cases[] = {
        {"GDAL, ANSI_1252", "ANSI_1252", "",
         "L\xF6schwasserteich\\~S\xFC"
         "d",
         "L\xC3\xB6schwasserteich S\xC3\xBC"
         "d"},
        {"GDAL, accents", "ANSI_1252", "", "\xC9tang\\~de\\~r\xE9tention",
         "\xC3\x89tang de r\xC3\xA9tention"},
        {"GDAL, Greek escapes", "ANSI_1252", "", "\\U+0394\\U+03b5\\U+03be\\U+03ac",
         "\xCE\x94\xCE\xB5\xCE\xBE\xCE\xAC"},
        {"FreeCAD, UTF-8 under ANSI_1252", "ANSI_1252", "", "\xC3\x89querre", "\xC3\x89querre"},
        {"Cyrillic page", "ANSI_1251", "", "\xCF\xEB\xE0\xED", "\xD0\x9F\xD0\xBB\xD0\xB0\xD0\xBD"},
        {"Japanese page", "ANSI_932", "English", "\x95\x5C", "\xE8\xA1\xA8"},
        {"pstoedit, Latin-1 without a page, English caller", nullptr, "English",
         "Gr\xF6\xDF"
         "e",
         "Gr\xC3\xB6\xC3\x9F"
         "e"},
        {"no page, Japanese caller", nullptr, "Japanese", "\x95\x5C", "\xE8\xA1\xA8"},
        {"degree sign under a Japanese page", "ANSI_932", "", "20%%d", "20\xC2\xB0"},
    };
    for (const auto& k : cases) {
        Pairs p = {{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1015"}};
        if (k.page) {
            p.push_back({9, "$DWGCODEPAGE"});
            p.push_back({3, k.page});
        }
        p.push_back({0, "ENDSEC"});
        for (const auto& e : entityWith("MTEXT", k.value))
            p.push_back(e);
        TEXTINFO_V5 ti = utf8();
        std::snprintf(ti.DefLangName, sizeof ti.DefLangName, "%s", k.lang);
        for (Build b : {Build::Dxf2k, Build::Dxf14}) {
            Result r = run(b, p, ti, doc(-1, 0));
            EXPECT_EQ(r.status, 0) << k.label << " " << nameOf(b);
            EXPECT_EQ(r.text, k.text) << k.label << " " << nameOf(b);
        }
        // A binary drawing of that version, as ezdxf writes one.
        Result r = extract(Build::Dxf14b, binary(p, true), ti, doc(-1, 0));
        EXPECT_EQ(r.status, 0) << k.label << " binary";
        EXPECT_EQ(r.text, k.text) << k.label << " binary";
    }
}

TEST(DxfTextCodes, NonBreakingSpacesKeepWordsApart)
{
    const std::string cyrillic =
        "\xD0\x9F\xD0\xBE\xD0\xB4\xD0\xBF.\\~\xD0\xB8\\~\xD0\xB4"
        "\xD0\xB0\xD1\x82\xD0\xB0"; // the title block's "signature and date"
    for (Build b : {Build::Dxf2010, Build::Dxf2007}) {
        const Result r = run(b, entityWith("MTEXT", cyrillic.c_str()), utf8(), doc(-1, 18006));
        EXPECT_EQ(r.text,
                  "\xD0\x9F\xD0\xBE\xD0\xB4\xD0\xBF. \xD0\xB8 \xD0\xB4\xD0\xB0\xD1\x82\xD0\xB0")
            << nameOf(b);
    }
    // A space in every output character set.
    const struct {
        const char* set;
        std::string bytes;
    } sets[] = {{"ISO-8859-1", "A B"},
                {"WINDOWS31J", "A B"},
                {"ChineseGBK", "A B"},
                {"UTF-16", std::string("\xFF\xFE"
                                       "A\0 \0B\0",
                                       8)}};
    for (const auto& s : sets) {
        const Result r =
            run(Build::Dxf2k, entityWith("MTEXT", "A\\~B"), qftest::textInfo(s.set), doc(1000, 0));
        EXPECT_EQ(r.status, 0) << s.set;
        EXPECT_EQ(r.text, s.bytes) << s.set;
    }
}

// ---- long texts ---------------------------------------------------------------------------

// Long texts are compared by size first, so that a failure stays readable.
void expectLong(const Result& r, const std::string& want, const char* build)
{
    EXPECT_EQ(r.status, 0) << build;
    ASSERT_EQ(r.text.size(), want.size()) << build;
    EXPECT_TRUE(r.text == want) << build;
}

// An MTEXT of many chunks: its collected string keeps what a string holds
// (65,534 bytes and the NUL), in whole characters; the drawing's other texts
// are written and the call succeeds.
TEST(DxfEntities, LongMTextKeepsWhatAStringHolds)
{
    auto drawingOf = [](const std::string& first, const std::string& chunk, int chunks) {
        Pairs body = textEntity("before", 0, 100);
        Pairs m{{0, "MTEXT"}, {100, "AcDbMText"}, {10, "0"}, {20, "50"}, {30, "0"}};
        if (!first.empty())
            m.push_back({3, first});
        for (int i = 0; i < chunks; ++i)
            m.push_back({3, chunk});
        m.push_back({1, "END"});
        body.insert(body.end(), m.begin(), m.end());
        const Pairs after = textEntity("after", 0, 0);
        body.insert(body.end(), after.begin(), after.end());
        return entities(body);
    };
    const Pairs plain = drawingOf("", std::string(250, 'm'), 400); // 100,000 bytes
    for (Build b : kAll) {
        expectLong(run(b, plain), "before" + std::string(65534, 'm') + "after", nameOf(b));
    }
    // Three-byte UTF-8 characters: 21,844 of them fit.
    std::string ri;
    for (int i = 0; i < 83; ++i)
        ri += "\xE6\x97\xA5";
    std::string want;
    for (int i = 0; i < 21844; ++i)
        want += "\xE6\x97\xA5";
    expectLong(run(Build::Dxf2010, drawingOf("", ri, 300)), "before" + want + "after", "utf-8");
    // Shift_JIS pairs behind one letter, held as UTF-8 once read: the
    // last character that would be cut is left out.
    std::string sj;
    for (int i = 0; i < 125; ++i)
        sj += "\x93\xFA";
    want = "a";
    for (int i = 0; i < 21844; ++i)
        want += "\xE6\x97\xA5";
    expectLong(run(Build::Dxf2k, drawingOf("a", sj, 300), utf8(), doc(2000, 0)),
               "before" + want + "after", "shift_jis");
}

// ---- block resolution --------------------------------------------------------------------

TEST(DxfBlocks, ABlockPlacedTwice)
{
    Pairs ents = insertOf("B", 10, 0);
    Pairs second = insertOf("B", 20, 0);
    ents.insert(ents.end(), second.begin(), second.end());
    Pairs top = textEntity("T", 0, 2.0005);
    ents.insert(ents.end(), top.begin(), top.end());
    Pairs p = drawingWith(blockWith("B", blockText("X", 1, 2)), ents);
    // Both copies of "X" lie at y 2, in x order 11 and 21; "T" at x 0
    // shares their row within the tolerance.
    for (Build b : kAll)
        EXPECT_EQ(run(b, p).text, "TXX") << nameOf(b);
}

TEST(DxfBlocks, NestedBlocksInTheCodePageBuilds)
{
    // "A" places "B" at (5, 0); "B" holds "Y" at (1, 1); one insert of "A".
    Pairs a{{0, "INSERT"}, {2, "B"}, {10, "5"}, {20, "0"}, {30, "0"}};
    Pairs blocks = blockWith("A", a);
    Pairs bb = blockWith("B", blockText("Y", 1, 1));
    blocks.insert(blocks.end(), bb.begin(), bb.end());
    Pairs p = drawingWith(blocks, insertOf("A", 0, 0));
    for (Build b : {Build::Dxf2k, Build::Dxf14, Build::Dxf14b})
        EXPECT_EQ(run(b, p).text, "Y") << nameOf(b);
}

TEST(DxfBlocks, ASelfInsertingBlockEnds)
{
    Pairs self{{0, "INSERT"}, {2, "S"}, {10, "1"}, {20, "0"}, {30, "0"}};
    Pairs body = blockText("Z", 0, 0);
    body.insert(body.end(), self.begin(), self.end());
    // And two blocks that place each other.
    Pairs p1{{0, "INSERT"}, {2, "Q"}, {10, "1"}, {20, "0"}, {30, "0"}};
    Pairs p2{{0, "INSERT"}, {2, "P"}, {10, "1"}, {20, "0"}, {30, "0"}};
    Pairs blocks = blockWith("S", body);
    Pairs bp = blockWith("P", p1), bq = blockWith("Q", p2);
    blocks.insert(blocks.end(), bp.begin(), bp.end());
    blocks.insert(blocks.end(), bq.begin(), bq.end());
    Pairs ents = insertOf("S", 0, 0);
    Pairs ip = insertOf("P", 0, 0);
    ents.insert(ents.end(), ip.begin(), ip.end());
    Pairs p = drawingWith(blocks, ents);
    for (Build b : kAll) {
        Result r = run(b, p);
        EXPECT_EQ(r.status, 0) << nameOf(b);
        EXPECT_NE(r.text.find('Z'), std::string::npos) << nameOf(b);
    }
}

TEST(DxfBlocks, ExplosiveNestingEndsWithinItsBudget)
{
    // Block Ln places L(n+1) twice: 2^21 placements below one insert.
    Pairs blocks;
    for (int n = 0; n < 21; ++n) {
        const std::string next = "L" + std::to_string(n + 1);
        Pairs body{{0, "INSERT"}, {2, next}, {10, "1"}, {20, "0"}, {30, "0"},
                   {0, "INSERT"}, {2, next}, {10, "2"}, {20, "0"}, {30, "0"}};
        Pairs b = blockWith("L" + std::to_string(n), body);
        blocks.insert(blocks.end(), b.begin(), b.end());
    }
    Pairs last = blockWith("L21", blockText("leaf", 0, 0));
    blocks.insert(blocks.end(), last.begin(), last.end());
    Result r = run(Build::Dxf14, drawingWith(blocks, insertOf("L0", 0, 0)));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text.substr(0, 4), "leaf");
}

TEST(DxfBlocks, DimensionBlocksAndPaperSpace)
{
    Pairs dim{{0, "DIMENSION"}, {100, "AcDbDimension"}, {2, "*D1"}, {11, "1"}, {21, "1"},
              {31, "0"}};
    Pairs dimNo31{{0, "DIMENSION"}, {100, "AcDbDimension"}, {2, "*D2"}, {11, "1"}, {21, "1"}};
    Pairs blocks = blockWith("*D1", blockText("25", 0, 0));
    Pairs d2 = blockWith("*D2", blockText("26", 0, 0));
    Pairs ps = blockWith("*Paper_Space", blockText("paper", 0, -5));
    blocks.insert(blocks.end(), d2.begin(), d2.end());
    blocks.insert(blocks.end(), ps.begin(), ps.end());
    Pairs ents = dim;
    ents.insert(ents.end(), dimNo31.begin(), dimNo31.end());
    Pairs p = drawingWith(blocks, ents);
    for (Build b : kAll) {
        const bool paper = vyrdxf::traitsOf(b).paperSpace;
        EXPECT_EQ(run(b, p).text, paper ? "25paper" : "25") << nameOf(b);
    }
}

TEST(DxfBlocks, DimensionsOfInsertedBlocks)
{
    // Every placement of "B" makes its complete dimension one of the
    // drawing: the first keeps the "*D1" text, the second adds a copy. The
    // dimension without code 31 keeps nothing.
    Pairs inB{{0, "DIMENSION"}, {100, "AcDbDimension"}, {2, "*D1"}, {11, "1"}, {21, "1"}, {31, "0"},
              {0, "DIMENSION"}, {100, "AcDbDimension"}, {2, "*D2"}, {11, "1"}, {21, "1"}};
    Pairs blocks = blockWith("B", inB);
    for (const char* d : {"*D1", "*D2"}) {
        const Pairs db = blockWith(d, blockText(std::string(d).substr(1), 0, 0));
        blocks.insert(blocks.end(), db.begin(), db.end());
    }
    Pairs ents = insertOf("B", 0, 0);
    const Pairs second = insertOf("B", 5, 0);
    ents.insert(ents.end(), second.begin(), second.end());
    for (Build b : kAll)
        EXPECT_EQ(run(b, drawingWith(blocks, ents)).text, "D1D1") << nameOf(b);

    // Many inserts of a block of many dimensions: the placements stop at
    // their budget (n * n would be 4,000,000 dimensions).
    const size_t n = 2000;
    vyrdxf::DxfContext c;
    c.B = &vyrdxf::traitsOf(Build::Dxf2k);
    for (size_t i = 0; i < n; ++i) {
        vyrdxf::PairEntry d;
        d.Name = "*D" + std::to_string(i);
        d.Name2 = "B";
        d.Flags = 7;
        c.BlockDimPool.push_back(d);
        vyrdxf::DxfPoint ins;
        ins.BlockName = "B";
        c.InsertPool.push_back(ins);
    }
    ASSERT_EQ(vyrdxf::SearchPoint(&c), 0);
    EXPECT_EQ(c.DimPool.size(), vyrdxf::kMaxPlacements);
}

TEST(DxfBlocks, AnInsertLooksOnlyAtTheDimensionsOfItsBlock)
{
    // m inserts of "B", which holds one dimension, beside n dimensions of a
    // block nothing places: each insert brings B's one dimension and looks
    // at no other, so the work is m whatever n is (a scan of every block
    // dimension per insert would be m * (n + 1)).
    const size_t m = 500;
    for (size_t n : {size_t(0), size_t(2000)}) {
        SCOPED_TRACE(n);
        vyrdxf::DxfContext c;
        c.B = &vyrdxf::traitsOf(Build::Dxf2k);
        vyrdxf::PairEntry own;
        own.Name = "*D";
        own.Name2 = "B";
        own.Flags = 7;
        c.BlockDimPool.push_back(own);
        for (size_t i = 0; i < n; ++i) {
            vyrdxf::PairEntry d;
            d.Name = "*E" + std::to_string(i);
            d.Name2 = "Unplaced";
            d.Flags = 7;
            c.BlockDimPool.push_back(d);
        }
        for (size_t i = 0; i < m; ++i) {
            vyrdxf::DxfPoint ins;
            ins.BlockName = "B";
            c.InsertPool.push_back(ins);
        }
        ASSERT_EQ(vyrdxf::SearchPoint(&c), 0);
        EXPECT_EQ(c.DimPool.size(), m);
        EXPECT_EQ(c.ResolveSteps, m);
    }
}

TEST(DxfBlocks, FrozenAndUnknownLayers)
{
    Pairs p{{0, "SECTION"}, {2, "TABLES"},
            {0, "TABLE"},   {2, "LAYER"},
            {0, "LAYER"},   {100, "AcDbLayerTableRecord"},
            {70, "1"},      {2, "Cold"},
            {0, "LAYER"},   {100, "AcDbLayerTableRecord"},
            {2, "Warm"},    {70, "1"},
            {0, "ENDTBL"},  {0, "ENDSEC"}};
    Pairs e = entities({});
    e.pop_back();
    e.pop_back();
    for (const auto& t : {textEntity("cold", 0, 3, "Cold"), textEntity("warm", 0, 2, "Warm"),
                          textEntity("other", 0, 1, "Elsewhere")})
        e.insert(e.end(), t.begin(), t.end());
    e.push_back({0, "ENDSEC"});
    e.push_back({0, "EOF"});
    p.insert(p.end(), e.begin(), e.end());
    // The frozen bit counts before and after the name.
    for (Build b : kAll)
        EXPECT_EQ(run(b, p).text, "other") << nameOf(b);
}

// ---- ordering and output --------------------------------------------------------------------

TEST(DxfOutput, OrderingWithToleranceAndDepth)
{
    Pairs body;
    for (const auto& t :
         {textEntity("a", 0, 10), textEntity("b", 5, 10.0005), textEntity("c", 2, 20),
          textEntity("low", 1, 5, "0", 0), textEntity("high", 1, 5, "0", 3)})
        body.insert(body.end(), t.begin(), t.end());
    EXPECT_EQ(run(Build::Dxf2k, entities(body)).text, "cabhighlow");
}

TEST(DxfOutput, OrderPointKeepsTheNeighbourPassesOrder)
{
    // Values close enough to chain under the tolerance take the neighbour
    // passes; the rest the stable sort. Both give what the passes give.
    qftest::Random rnd{42};
    for (int round = 0; round < 200; ++round) {
        std::vector<std::array<double, 3>> pts(1 + rnd.next() % 12);
        for (auto& p : pts) {
            p[0] = (rnd.next() % 5) * (round % 2 ? 0.0007 : 1.0);
            p[1] = (rnd.next() % 4) * (round % 3 ? 0.0006 : 2.0);
            p[2] = (rnd.next() % 3) * 1.0;
        }
        std::vector<const double*> keys;
        for (auto& p : pts)
            keys.push_back(p.data());
        std::vector<size_t> a(pts.size()), b(pts.size());
        for (size_t i = 0; i < a.size(); ++i)
            a[i] = b[i] = i;
        vyrdxf::SortByPasses(a, keys);
        if (vyrdxf::ExactOrderHolds(keys)) {
            vyrdxf::SortStable(b, keys);
            EXPECT_EQ(a, b) << round;
        }
    }
}

TEST(DxfOutput, SeparatorsAndEmptyItems)
{
    TEXTINFO_V5 ti = utf8(QF_OPT_CSV_CHAR);
    ti.Csv_c = 9;
    Pairs body;
    for (const auto& t : {textEntity("C", 0, 3), textEntity("", 0, 2), textEntity("D", 0, 1)})
        body.insert(body.end(), t.begin(), t.end());
    EXPECT_EQ(run(Build::Dxf2k, entities(body), ti).text, "C\tD");
    ti.Csv_c = 0x3000;
    Result r = run(Build::Dxf2k, entities(body), ti);
    EXPECT_EQ(r.status, QF_ERR_IO);
    EXPECT_FALSE(r.exists);
    ti.Csv_c = 7;
    EXPECT_EQ(run(Build::Dxf2k, entities(body), ti).status, QF_ERR_IO);
    // Without the option nothing separates the texts.
    EXPECT_EQ(run(Build::Dxf2k, entities(body)).text, "CD");
}

TEST(DxfOutput, SizeLimitKeepsTheCutOutput)
{
    TEXTINFO_V5 ti = utf8(QF_OPT_LIMIT);
    ti.Size = 6;
    Result r = run(Build::Dxf2010, entities(textEntity("abcdefgh", 0, 0)), ti);
    EXPECT_EQ(r.status, QF_ERR_LIMIT);
    EXPECT_TRUE(r.exists);
    EXPECT_EQ(r.text, "abc"); // after the 3-byte byte-order mark
}

TEST(DxfOutput, StreamAndFileGiveTheSameBytes)
{
    const std::string bytes = qftest::readFile(fixture("drawing.dxf"));
    Result f = extract(Build::Dxf2k, bytes, utf8(), doc());
    Result s = extractStream(Build::Dxf2k, bytes, utf8(), doc());
    EXPECT_EQ(f.status, 0);
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(f.text, s.text);
    EXPECT_EQ(f.text, "TitleLine one\r\nLine two \xC2\xB0XX");
}

TEST(DxfOutput, FixturesWithEitherLineEnd)
{
    for (const char* name : {"drawing.dxf", "drawing_lf.dxf"}) {
        for (Build b : kAllAscii) {
            Result r = extractFile(b, fixture(name), utf8(), doc());
            EXPECT_EQ(r.status, 0) << name << nameOf(b);
            EXPECT_EQ(r.text, "TitleLine one\r\nLine two \xC2\xB0XX") << name << nameOf(b);
        }
    }
}

TEST(DxfOutput, Utf16OutputStartsWithItsMark)
{
    Result r = run(Build::Dxf2k, entities(textEntity("A", 0, 0)), qftest::textInfo("UTF-16"));
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.text, std::string("\xFF\xFE"
                                  "A\0",
                                  4));
}

} // namespace
