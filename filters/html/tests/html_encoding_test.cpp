// The character set a page is read in: the caller's language code, the
// sniff of the raw bytes and the META charset declaration, over pages
// written by make_fixtures.py in each set.
#include "html_internal.h"
#include "html_test_support.h"
#include "labels_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

using namespace htmltest;
using namespace qftest;

namespace {

const std::string kJa = "日本語のページです。ひらがなとカタカナと漢字。";
const std::string kZh = "这是简体中文的网页。北京和上海。";
const std::string kLatin = "Caf\xC3\xA9 na\xC3\xAFve \xC3\xBC"
                           "ber r\xC3\xA9sum\xC3\xA9.";

// The UTF-8 bytes of a text taken as Latin-1, which is read as
// windows-1252 (its code chart: 0x81, 0x8D, 0x8F, 0x90 and 0x9D unassigned,
// read as the control characters they are in Latin-1), written as UTF-8.
std::string asLatin1(const std::string& bytes)
{
    static const uint32_t k80[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::string out;
    for (unsigned char c : bytes)
        out += utf8(c >= 0x80 && c <= 0x9F ? k80[c - 0x80] : c);
    return out;
}

std::string pageOutput(const std::string& text)
{
    return "{T}\r\n\r\n" + text + "\r\n";
}

struct EncodingCase {
    const char* file;
    int16_t langCode;
    std::string text;
};

std::string encodingName(const ::testing::TestParamInfo<EncodingCase>& i)
{
    std::string n = i.param.file;
    n = n.substr(0, n.find('.')) + "_lang";
    n += i.param.langCode < 0 ? "none" : std::to_string(i.param.langCode);
    return n;
}

class HtmlEncoding : public ::testing::TestWithParam<EncodingCase>
{};

TEST_P(HtmlEncoding, ReadsThePageInItsSet)
{
    const EncodingCase& c = GetParam();
    Extracted r = extractStream(fixture(c.file), textInfo("UTF-8"), docInfo(c.langCode, kHtml));
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(pageOutput(c.text), r.bytes);
}

const EncodingCase kEncodings[] = {
    // "text/html; charset=Shift_JIS" in a CONTENT attribute
    {"sjis_content_type.html", 1000, kJa},
    {"sjis_content_type.html", 2000, kJa},
    // quoted and unquoted META charset, on a page never sniffed (1000)
    {"utf8_meta_quoted.html", 1000, kLatin},
    {"utf8_meta_single_quoted.html", 1000, kLatin},
    {"utf8_meta_unquoted.html", 1000, kLatin},
    // 1000 is never sniffed; 2000 and no language (-1, read as 2000) are
    {"utf8_plain.html", 1000, asLatin1(kJa + kLatin)},
    {"utf8_plain.html", 2000, kJa + kLatin},
    {"utf8_plain.html", -1, kJa + kLatin},
    {"utf8_plain.html", 3000, kJa + kLatin},
    // a sniffed UTF-16 page stays UTF-16 whatever it declares
    {"utf16le_sjis_meta.html", 2000, kJa},
    {"utf16be_gb2312_meta.html", 2000, kZh},
    {"utf16be_gb2312_meta.html", 3000, kZh},
    // GB2312 is read as ChineseGBK; other declarations
    {"gb2312_meta.html", 1000, kZh},
    {"gb2312_meta.html", 2000, kZh},
    {"eucjp_meta.html", 1000, kJa},
    {"latin1_meta.html", 2000, kLatin},
    {"iso2022jp.html", 2000, kJa},
    // the pre-scan finds a META in a script body
    {"meta_in_script.html", 1000, kLatin},
    // a set the converter does not know changes nothing
    {"unknown_declared.html", 1000, asLatin1(kLatin)},
    {"unknown_declared.html", 2000, kLatin},
};

INSTANTIATE_TEST_SUITE_P(Fixtures, HtmlEncoding, ::testing::ValuesIn(kEncodings), encodingName);

TEST(HtmlEncoding, LanguageCodesFourAndFiveThousandAreNeverSniffed)
{
    for (int16_t lang : {4000, 5000}) {
        SCOPED_TRACE(lang);
        Extracted r =
            extractStream(fixture("utf8_plain.html"), textInfo("UTF-8"), docInfo(lang, kHtml));
        EXPECT_EQ(QF_OK, r.status);
        EXPECT_EQ(std::string::npos, r.bytes.find(kJa));
    }
}

TEST(HtmlEncoding, DeclaredSetTheConverterLacksFallsBack)
{
    // The 2004 Japanese sets have no converter table: the page is read with
    // the set chosen before the declaration (Latin-1 for 1000).
    const std::string page = "<meta charset=\"EUC-JIS-2004\"><p>caf\xE9";
    EXPECT_EQ("\r\ncaf\xC3\xA9", pageText(page, 0, 1000));
}

TEST(HtmlEncoding, OutputInOtherSets)
{
    Extracted sjis = extractStream(fixture("sjis_content_type.html"), textInfo("WINDOWS31J"),
                                   docInfo(1000, kHtml));
    EXPECT_EQ(QF_OK, sjis.status);
    const std::string page = readFile(fixture("sjis_content_type.html"));
    const size_t from = page.find("<p>") + 3;
    EXPECT_EQ(pageOutput(page.substr(from, page.find("</p>") - from)), sjis.bytes);
    // Latin-1 output writes '?' for each character it cannot hold, as every
    // filter does.
    Extracted latin =
        extractStream(fixture("utf8_plain.html"), textInfo("ISO-8859-1"), docInfo(2000, kHtml));
    EXPECT_EQ(QF_OK, latin.status);
    EXPECT_EQ("{T}\r\n\r\n" + std::string(23, '?') +
                  "Caf\xE9 na\xEFve \xFC"
                  "ber r\xE9sum\xE9.\r\n",
              latin.bytes);
}

// A page in an 8-bit set the converter knows is read in that set, whether
// it names it in a CONTENT attribute or in an HTML5 charset attribute, and
// under any of the set's names. The bytes are the text in each set, as
// python3's codecs write it.
struct DeclaredSet {
    const char* name;
    const char* bytes;
    const char* utf8;
};

const DeclaredSet kDeclaredSets[] = {
    {"windows-1251", "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0!",
     "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80!"},
    {"KOI8-R", "\xF0\xD2\xC9\xD7\xC5\xD4, \xCD\xC9\xD2!",
     "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80!"},
    {"windows-1250", "P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2",
     "P\xC5\x99\xC3\xADli\xC5\xA1 \xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88"},
    {"ISO-8859-2", "Za\xBF\xF3\xB3\xE6 g\xEA\xB6l\xB1 ja\xBC\xF1",
     "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 g\xC4\x99\xC5\x9Bl\xC4\x85 ja\xC5\xBA\xC5\x84"},
    {"ISO-8859-7", "\xCA\xE1\xEB\xE7\xEC\xDD\xF1\xE1 \xEA\xFC\xF3\xEC\xE5",
     "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1 "
     "\xCE\xBA\xCF\x8C\xCF\x83\xCE\xBC\xCE\xB5"},
    {"windows-1256", "\xE3\xD1\xCD\xC8\xC7 \xC8\xC7\xE1\xDA\xC7\xE1\xE3",
     "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD8\xA7\xD9\x84\xD8\xB9\xD8\xA7\xD9\x84\xD9\x85"},
    {"ISO-8859-8", "\xF9\xEC\xE5\xED \xF2\xE5\xEC\xED",
     "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D"},
    {"TIS-620", "\xCA\xC7\xD1\xCA\xB4\xD5\xAA\xD2\xC7\xE2\xC5\xA1",
     "\xE0\xB8\xAA\xE0\xB8\xA7\xE0\xB8\xB1\xE0\xB8\xAA\xE0\xB8\x94\xE0\xB8\xB5"
     "\xE0\xB8\x8A\xE0\xB8\xB2\xE0\xB8\xA7\xE0\xB9\x82\xE0\xB8\xA5\xE0\xB8\x81"},
    // other names of two of the sets
    {"cp1251", "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0!",
     "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80!"},
    {"latin2", "Za\xBF\xF3\xB3\xE6 g\xEA\xB6l\xB1 ja\xBC\xF1",
     "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 g\xC4\x99\xC5\x9Bl\xC4\x85 ja\xC5\xBA\xC5\x84"},
};

TEST(HtmlEncoding, DeclaredEightBitSetsTheConverterKnows)
{
    for (const DeclaredSet& c : kDeclaredSets) {
        const std::string name = c.name;
        const std::string heads[] = {
            "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=" + name + "\">",
            "<meta charset=\"" + name + "\">"};
        for (const std::string& head : heads) {
            // English (never sniffed) and no detected language (sniffed)
            for (int16_t lang : {1000, -1}) {
                SCOPED_TRACE(head + " lang " + std::to_string(lang));
                const std::string page = "<html><head>" + head +
                                         "<title>T</title></head><body><p>" + c.bytes +
                                         "</p></body></html>";
                EXPECT_EQ(pageOutput(c.utf8), pageText(page, 0, lang));
            }
        }
    }
}

// Bytes that spell UTF-8 are UTF-8, whichever 8-bit set the page declares
// and under whichever of its names: pages saved as UTF-8 keep the charset
// of the template they came from. A sniffed page only: an English one
// (1000) is never sniffed.
TEST(HtmlEncoding, Utf8BytesWinOverEveryDeclaredEightBitSet)
{
    const std::string text = "Gr\xC3\xBC\xC3\x9F"
                             "e aus K\xC3\xB6ln \xE2\x80\x93 \xE2\x80\x9CZitat\xE2\x80\x9D "
                             "\xE2\x82\xAC";
    for (const char* name : {"ISO-8859-1", "iso-8859-1", "latin1", "l1", "ISO8859-1", "ISO_8859-1",
                             "ISO_8859-1:1987", "IBM819", "windows-1252", "cp1252", "us-ascii",
                             "unknown-8bit", "KOI8-R", "ISO-8859-2", "windows-1251"}) {
        const std::string heads[] = {
            std::string("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=") + name +
                "\">",
            std::string("<meta charset=") + name + ">"};
        for (const std::string& head : heads)
            for (int16_t lang : {-1, 2000, 3000}) {
                SCOPED_TRACE(head + " lang " + std::to_string(lang));
                EXPECT_EQ("\r\n" + text, pageText(head + "<p>" + text, 0, lang));
            }
    }
}

// Pages that declare ASCII hold Latin-1 letters all the same: the
// declaration changes nothing.
TEST(HtmlEncoding, DeclaredAsciiKeepsTheSetChosenBefore)
{
    for (const char* name : {"us-ascii", "ASCII", "ISO646-US"}) {
        SCOPED_TRACE(name);
        const std::string page = std::string("<meta charset=\"") + name + "\"><p>caf\xE9";
        EXPECT_EQ("\r\ncaf\xC3\xA9", pageText(page, 0, 1000));
    }
}

// Bytes 0x80..0x9F are control characters in ISO-8859-1 that no text
// holds; pages taken as Latin-1, declared or by default, are windows-1252,
// as every browser reads them.
TEST(HtmlEncoding, LatinOnePagesAreReadAsWindows1252)
{
    const std::string bytes = "\x8C" "uvre \x8A" "koda \x9F" "vonne \x93quoted\x94 \x80 5";
    const std::string text = "\xC5\x92uvre \xC5\xA0koda \xC5\xB8vonne "
                             "\xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x82\xAC 5";
    struct Case {
        const char* what;
        std::string head;
        int16_t lang;
        const char* defLang;
    } cases[] = {
        {"declared", "<meta charset=\"ISO-8859-1\">", 1000, ""},
        {"declared by another name", "<meta charset=latin1>", 1000, ""},
        {"declared, page sniffed", "<meta charset=\"iso-8859-1\">", -1, ""},
        {"English page", "", 1000, ""},
        {"undetected, English user", "", -1, "English"},
        {"undetected, no language", "", -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TEXTINFO_V5 ti = textInfo("UTF-8");
        std::snprintf(ti.DefLangName, sizeof ti.DefLangName, "%s", c.defLang);
        Extracted r = streamPage(c.head + "<p>" + bytes, ti, c.lang);
        EXPECT_EQ(QF_OK, r.status);
        EXPECT_EQ("\r\n" + text, r.bytes);
    }
}

// Without a language from detection (-1) the caller's default language
// chooses the set; without either, the sniff does, and 8-bit bytes it
// cannot place are Latin-1.
TEST(HtmlEncoding, TheDefaultLanguageStandsInForAnUndetectedOne)
{
    const std::string latin1 = "<p>Caf\xE9 d\xE9j\xE0 vu";
    const std::string keizai = "<p>\x8C\x6F\x8D\xCF"; // two kanji in Shift_JIS
    struct Case {
        const std::string& page;
        const char* lang;
        std::string text;
    } cases[] = {
        {latin1, "", "Caf\xC3\xA9 d\xC3\xA9j\xC3\xA0 vu"},
        {latin1, "English", "Caf\xC3\xA9 d\xC3\xA9j\xC3\xA0 vu"},
        {latin1, "en", "Caf\xC3\xA9 d\xC3\xA9j\xC3\xA0 vu"},
        {keizai, "Japanese", "\xE7\xB5\x8C\xE6\xB8\x88"},
        // 8C is the OE ligature in windows-1252, 8D has no character there
        {keizai, "", "\xC5\x92o\xC2\x8D\xC3\x8F"},
        {keizai, "Klingon", "\xC5\x92o\xC2\x8D\xC3\x8F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        TEXTINFO_V5 ti = textInfo("UTF-8");
        std::snprintf(ti.DefLangName, sizeof ti.DefLangName, "%s", c.lang);
        Extracted r = streamPage(c.page, ti, -1);
        EXPECT_EQ(QF_OK, r.status);
        EXPECT_EQ("\r\n" + c.text, r.bytes);
    }
    // A language detection found wins over the default.
    TEXTINFO_V5 ti = textInfo("UTF-8");
    std::snprintf(ti.DefLangName, sizeof ti.DefLangName, "%s", "Japanese");
    EXPECT_EQ("\r\nCaf\xC3\xA9 d\xC3\xA9j\xC3\xA0 vu", streamPage(latin1, ti, 1000).bytes);
}

// The raw-byte sniff of ISO-2022-JP: escapes and a share of well-formed
// bytes above 90 percent.
int sniff(const std::string& bytes)
{
    CCONV_ENCODE record;
    std::memset(&record, 0, sizeof record);
    record.Sample = bytes.data();
    record.SampleLen = static_cast<int32_t>(bytes.size());
    return vyrhtml::is2022JP(&record);
}

TEST(HtmlSniff, Iso2022JpNeedsEscapesAndWellFormedBytes)
{
    const std::string kanji = "\x1B$BF|K\\8l\x1B(B"; // two characters, then back to ASCII
    EXPECT_EQ(1, sniff("plain " + kanji + " text\r\n"));
    EXPECT_EQ(0, sniff("plain ascii text\r\n"));   // no escape
    EXPECT_EQ(0, sniff("\x1B$B\x01\x02\x03\x04")); // nothing well-formed
    // 10 good pairs against 1 bad byte: 90 percent is not enough
    std::string ten = "\x1B$B" + std::string(20, '!') + "\x80";
    EXPECT_EQ(0, sniff(ten));
    std::string eleven = "\x1B$B" + std::string(22, '!') + "\x80";
    EXPECT_EQ(1, sniff(eleven));
    // half-width katakana after ESC ( I
    EXPECT_EQ(1, sniff("\x1B(I\xB1\xB2\xB3"));
}

TEST(HtmlSniff, AsciiBytes)
{
    EXPECT_EQ(1, vyrhtml::isASCII('A'));
    EXPECT_EQ(1, vyrhtml::isASCII(0xB1));
    EXPECT_EQ(1, vyrhtml::isASCII('\t'));
    EXPECT_EQ(0, vyrhtml::isASCII(0x80));
    EXPECT_EQ(0, vyrhtml::isASCII(0x01));
}

} // namespace

// Every label of the table browsers and mail programs share, declared by
// a page, reads the page as the table says: each legacy label by its
// superset. A page read as 8-bit text that names a 16-bit set is UTF-8.
TEST(HtmlEncoding, EveryLabelOfTheTableReadsItsSample)
{
    const auto rows = qflabels::loadLabelSamples(QF_LABEL_FIXTURES "/labels.tsv");
    ASSERT_GE(rows.size(), 230u);
    for (const auto& row : rows) {
        const bool sixteen = row.encoding.compare(0, 6, "UTF-16") == 0;
        const std::string bytes = sixteen ? row.text : row.bytes;
        for (const std::string& head :
             {"<meta charset=\"" + row.label + "\">",
              "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=" + row.label +
                  "\">"}) {
            SCOPED_TRACE(head);
            EXPECT_EQ(pageOutput(row.text),
                      pageText("<html><head>" + head + "<title>T</title></head><body><p>" + bytes +
                                   "</p></body></html>",
                               0, 1000));
        }
    }
}

// An XML declaration's encoding is the page's set when no META names one;
// a META names it over the declaration.
TEST(HtmlEncoding, XmlDeclarationNamesTheSetWithoutAMeta)
{
    const std::string cp1251 = "\xCF\xF0\xE8\xE2\xE5\xF2 \x96 \x84\xEC\xE8\xF0\x93";
    const std::string text = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xE2\x80\x93 "
                             "\xE2\x80\x9E\xD0\xBC\xD0\xB8\xD1\x80\xE2\x80\x9C";
    const std::string decl = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n";
    EXPECT_EQ("\r\n" + text, pageText(decl + "<html><body><p>" + cp1251, 0, 1000));
    EXPECT_EQ("\r\n" + text, pageText(decl + "<p>" + cp1251, 0, -1));
    // The META wins: the same bytes declared windows-1252.
    EXPECT_EQ("\r\n" + asLatin1(cp1251),
              pageText(decl + "<meta charset=windows-1252><p>" + cp1251, 0, 1000));
}

// A CONTENT attribute names the page's set only beside
// HTTP-EQUIV="Content-Type": a description that mentions a charset is data.
TEST(HtmlEncoding, MetaContentWithoutHttpEquivNamesNoSet)
{
    const std::string bytes = "caf\xE9 \x93quoted\x94";
    const std::string latin = asLatin1(bytes);
    const std::string koi8 = "caf\xD0\x98 \xE2\x8C\xA0quoted\xE2\x96\xA0";
    struct Case {
        const char* head;
        std::string expected;
    } cases[] = {
        {"<meta name=\"description\" content=\"text/html; charset=koi8-r\">", latin},
        {"<meta content=\"text/html; charset=koi8-r\">", latin},
        {"<meta content=\"text/html; charset=koi8-r\" http-equiv=\"content-type\">", koi8},
        {"<meta http-equiv=Content-Type content='text/html;charset=\"koi8-r\"'>", koi8},
        {"<meta http-equiv=\"refresh\" content=\"5; charset=koi8-r\">", latin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.head);
        EXPECT_EQ("\r\n" + c.expected, pageText(std::string(c.head) + "<p>" + bytes, 0, 1000));
    }
}
