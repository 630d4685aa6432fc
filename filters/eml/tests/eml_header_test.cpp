// The header block: which fields are written, with which labels, in which
// order, and how header values are decoded. Exact output bytes.
#include "eml_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace emltest;

namespace {

// The line cap of the reader (1 MiB) and a field beyond it.
constexpr size_t kLineCapBytes = size_t(1) << 20;
constexpr size_t kLongField = kLineCapBytes + 4096;

std::vector<LDVYR_OLEERR> g_reports;

int recordReport(LDVYR_OLEERR* e)
{
    g_reports.push_back(*e);
    return 1;
}

// A header block, the body "body" behind it, and the header lines it gives
// ("\n" for each CR LF) in the output set named (UTF-8, or ASCII in
// another set).
struct FieldCase {
    const char* header;
    const char* expected;
    const char* set = "UTF-8";
};

template <size_t N> void expectHeaderLines(const FieldCase (&cases)[N])
{
    mailtest::TempDir dir;
    for (const FieldCase& c : cases) {
        std::string src = dir.write("h.eml", std::string(c.header) + "\r\nbody\r\n");
        Extracted r = extract(src, mailtest::textInfo(c.set));
        ASSERT_EQ(0, r.status) << c.header;
        const std::string expected = out(std::string(c.expected) + "\nContent: \nbody\n");
        EXPECT_EQ(std::strcmp(c.set, "UTF-8") == 0 ? expected : expected.substr(3), r.bytes)
            << c.header;
    }
}

struct HeaderCase {
    const char* file;
    const char* lang;
    const char* expected; // "\n" stands for one CR LF
};

class HeaderBlock : public ::testing::TestWithParam<HeaderCase>
{};

TEST_P(HeaderBlock, ExactOutput)
{
    const HeaderCase& c = GetParam();
    Extracted r = extractFixture(c.file, 0, 0, c.lang);
    ASSERT_EQ(0, r.status) << c.file;
    EXPECT_EQ(out(c.expected), r.bytes) << c.file;
}

const HeaderCase kHeaderCases[] = {
    // From, Date, To: labels in the order of the message, the Date line last.
    {"order.eml", "English",
     "From: Alice <alice@example.com>\nTo: bob@example.com\n"
     "Date: Thu, 02 Jan 2020 03:04:05 +0000\n\nContent: \nHello.\n"},
    // Two To lines: one label, the second line appended with its own "To:".
    {"two_to.eml", "English",
     "From: a@example.com\nTo: b@example.comTo: c@example.com\n\n\nContent: \nx\n"},
    // A To list that ends in a comma goes on in the next line, column one.
    {"comma.eml", "English",
     "From: a@example.com\nTo: b@example.com,c@example.com\nSubject: s\n\n\nContent: \nx\n"},
    // Two B words in ISO-2022-JP, folded over two lines: one Subject line.
    {"subject_jis.eml", "English",
     "From: a@example.com\nSubject: \u65e5\u672c\u8a9e\u306e\u4ef6\u540d\u3067\u3059\u3002"
     "\u3068\u3066\u3082\u9577\u3044\u4ef6\u540d\u306b\u306a\u308a\u307e\u3059\n\n\n"
     "Content: \nx\n"},
    {"subject_q.eml", "English", "From: a@example.com\nSubject: caf\u00e9\n\n\nContent: \nx\n"},
    // A Q word without a charset name is read in the default set (ISO-8859-1
    // for English); "_" is a space.
    {"subject_q_nocharset.eml", "English",
     "From: a@example.com\nSubject: caf\u00e9 noir\n\n\nContent: \nx\n"},
    // An undeclared Shift_JIS display name in quotes, default set WINDOWS31J.
    {"sjis_name.eml", "Japanese",
     "From: \"\u5c71\u7530\u592a\u90ce\" <yamada@example.jp>\nTo: b@example.com\n\n\n"
     "Content: \nx\n"},
    // A 70-character Date line held to the end of the block: its first 64.
    {"long_date.eml", "English",
     "From: a@example.com\nDate: Thursday, 02 January 2020 03:04:05 +0000 (Coordinated Univ"
     "\n\nContent: \nx\n"},
};

INSTANTIATE_TEST_SUITE_P(Fixtures, HeaderBlock, ::testing::ValuesIn(kHeaderCases),
                         [](const ::testing::TestParamInfo<HeaderCase>& i) {
                             std::string n = i.param.file;
                             n = n.substr(0, n.find('.'));
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

TEST(HeaderBlock, NoAddressFieldBeforeTheEmptyLineIsNoMail)
{
    // Received and Message-ID only, then an empty line: 3002, no output.
    Extracted r = extractFixture("not_mail.eml");
    EXPECT_EQ(QF_ERR_FORMAT, r.status);
    EXPECT_FALSE(r.exists);
    mailtest::TempDir dir;
    std::string src = dir.write("empty_first.eml", "\r\nFrom: a@example.com\r\n");
    r = extract(src, mailtest::textInfo());
    EXPECT_EQ(QF_ERR_FORMAT, r.status);
    EXPECT_FALSE(r.exists);
}

TEST(HeaderBlock, EmptyFileAndHeaderlessTextAreStillMail)
{
    mailtest::TempDir dir;
    Extracted r = extract(dir.write("empty.eml", ""), mailtest::textInfo());
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(out("\n\nContent: \n"), r.bytes);
    r = extract(dir.write("text.eml", "just a line of text\r\nand another"), mailtest::textInfo());
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(out("\n\nContent: \n"), r.bytes);
}

TEST(HeaderBlock, FieldsInBytes)
{
    const FieldCase cases[] = {
        // Two From lines are two lines; a Cc list with a second Cc line
        // decodes only the value of the second; a Bcc continuation in
        // column one after a comma.
        {"From: a@x\r\nFrom: b@x\r\n", "From: a@x\nFrom: b@x\n\n"},
        {"From: a@x\r\nCc: c@x\r\nCc: d@x\r\n", "From: a@x\nCc: c@xd@x\n\n"},
        {"Bcc: e@x,\r\nf@x\r\n", "Bcc: e@x,f@x\n\n"},
        // A folded Subject: unfolding takes out the line end, and only it
        // (RFC 5322): the blank at the fold stays.
        {"Subject: one\r\n two\r\n", "Subject: one two\n\n"},
        // All five fields before Date: the Date line is written in place.
        {"From: a\r\nTo: b\r\nCc: c\r\nBcc: d\r\nSubject: e\r\nDate: today\r\nX-A: 1\r\n",
         "From: a\nTo: b\nCc: c\nBcc: d\nSubject: e\nDate: today\n"},
        // A header value with an address left open: the address is dropped.
        {"From: Name <a@x\r\n", "From: Name \n\n"},
    };
    expectHeaderLines(cases);
}

// Header fields in raw UTF-8 (RFC 6532, as Python's SMTPUTF8 policy and
// current mail programs write them) read as UTF-8 whatever the caller's
// language; 8-bit fields that are no UTF-8 keep the language's set
// (DefaultSetFollowsTheLanguage, sjis_name.eml).
TEST(HeaderBlock, RawUtf8FieldsAreUtf8)
{
    const std::string expected =
        "From: Zo\u00eb M\u00fcller <zoe@example.com>\n"
        "To: J\u00fcrgen Gr\u00fc\u00df <jurgen@example.de>\n"
        "Cc: \u5c71\u7530 <yamada@example.jp>\nSubject: Classeur \u00e9t\u00e9 2024\n"
        "Date: Thu, 02 Jan 2020 03:04:05 +0000\n\nContent: \n"
        "Le classeur de l'\u00e9t\u00e9 est pr\u00eat.\n";
    for (const char* lang : {"English", "Japanese", "Korean", "Simplified Chinese", ""}) {
        SCOPED_TRACE(lang);
        Extracted r = extractFixture("composers/py_raw_utf8_headers.eml", 0, 0, lang);
        ASSERT_EQ(0, r.status);
        EXPECT_EQ(out(expected), r.bytes);
    }
    // An attachment's name in raw UTF-8, plain and as an RFC 2231 name in a
    // set nobody knows.
    mailtest::TempDir dir;
    for (const char* disposition : {"attachment; filename=\"R\xC3\xA9sum\xC3\xA9.pdf\"",
                                    "attachment; filename*=x-unknown-set''R%C3%A9sum%C3%A9.pdf"}) {
        SCOPED_TRACE(disposition);
        const std::string src = dir.write(
            "a.eml", std::string("From: a@example.com\r\nMIME-Version: 1.0\r\n"
                                 "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n"
                                 "Content-Type: text/plain\r\n\r\nSee the attachment.\r\n--b\r\n"
                                 "Content-Type: application/pdf\r\nContent-Disposition: ") +
                         disposition +
                         "\r\nContent-Transfer-Encoding: base64\r\n\r\nJVBE\r\n--b--\r\n");
        Extracted r = extract(src, mailtest::textInfo("UTF-8", 0, 0x2 | 0x4, "Japanese"));
        ASSERT_EQ(0, r.status);
        EXPECT_NE(std::string::npos,
                  r.bytes.find(out("attachmemt_name: R\u00e9sum\u00e9.pdf\n").substr(3)))
            << r.bytes;
    }
}

// Folded fields lose only their line ends (RFC 5322): the blank at a fold
// stays, between a word and an address or between addresses as between
// plain words; the white space between two encoded words is no text of
// either (RFC 2047), on one line or across a fold. A list field that ends
// with a comma goes on in a line in column one unless that line is a field
// of its own.
TEST(HeaderBlock, UnfoldingKeepsTheBlankAtTheFold)
{
    const FieldCase cases[] = {
        {"From: =?utf-8?Q?Zo=C3=AB?=\r\n <zoe@example.com>\r\n",
         "From: Zo\u00eb <zoe@example.com>\n\n"},
        {"To: a@x,\r\n b@x,\r\n\t=?utf-8?B?w6k=?= <c@x>\r\n", "To: a@x, b@x,\t\u00e9 <c@x>\n\n"},
        {"Subject: =?utf-8?Q?a?= =?utf-8?Q?b?=\r\n", "Subject: ab\n\n"},
        {"Subject: =?utf-8?Q?a?=\r\n =?utf-8?Q?b?=\r\n\t=?utf-8?Q?c?=\r\n", "Subject: abc\n\n"},
        {"Subject: =?utf-8?Q?a?=  b =?utf-8?Q?c?=\r\n", "Subject: a  b c\n\n"},
        {"Subject: one\r\n  two\r\n", "Subject: one  two\n\n"},
        {"To: a@x,\r\nb@x\r\n", "To: a@x,b@x\n\n"},
        {"To: a@x,\r\nSubject: s\r\n", "To: a@x,\nSubject: s\n\n"},
    };
    expectHeaderLines(cases);
}

// A word in a set neither the converter nor ICU knows keeps its text: its
// ASCII as it is, each other byte the output set's substitute (the word
// was dropped whole). Words in the sets they know are decoded.
TEST(HeaderBlock, WordsInASetNobodyKnowsKeepTheirText)
{
    const FieldCase cases[] = {
        {"Subject: =?x-unknown?Q?caf=E9_noir?=\r\n", "Subject: caf\ufffd noir\n\n"},
        {"Subject: =?x-unknown?Q?caf=E9_noir?=\r\n", "Subject: caf? noir\n\n", "ISO-8859-1"},
        {"From: =?unknown-8bit?B?Sm9z6Q==?= <jose@example.com>\r\n",
         "From: Jos\ufffd <jose@example.com>\n\n"},
        {"Subject: =?ISO-8859-16?Q?=AAcoal=E3?=\r\n", "Subject: \u0218coal\u0103\n\n"},
        {"Subject: =?ISO-2022-KR?B?GyQpQw5HUTE5Pm4P?=\r\n", "Subject: \ud55c\uad6d\uc5b4\n\n"},
    };
    expectHeaderLines(cases);
}

// A header field is read whole however long its one line is (raw UTF-8 is
// not cut into pieces of a line buffer, nor a character in two), and a
// header block longer than the read window is read to its end. A field
// beyond the line cap is cut there, and the caller hears of it.
TEST(HeaderBlock, LongFieldsAndBlocksWhole)
{
    mailtest::TempDir dir;
    std::string han;
    for (int i = 0; i < 700; ++i)
        han += i % 2 ? "\u6f22" : "\u5b57"; // 2,100 bytes of UTF-8
    std::string to;
    for (int i = 0; i < 120; ++i)
        to += std::string(i ? ", " : "") + "J\u00fcrgen " + std::to_string(i) + " <j" +
              std::to_string(i) + "@example.de>";
    std::string filler;
    for (int i = 0; i < 300; ++i)
        filler += "X-Filler-" + std::to_string(i) + ": " + std::string(70, 'f') + "\r\n";
    const std::string src = dir.write("long.eml", "Content-Type: text/plain; charset=utf-8\r\n" +
                                                      filler + "From: a@example.com\r\nTo: " + to +
                                                      "\r\nSubject: " + han + "\r\n\r\nbody\r\n");
    Extracted r = extract(src, mailtest::textInfo());
    ASSERT_EQ(0, r.status);
    EXPECT_EQ(
        out("From: a@example.com\nTo: " + to + "\nSubject: " + han + "\n\n\nContent: \nbody\n"),
        r.bytes);

    const std::string longSubject(kLongField, 'x');
    const std::string cut =
        dir.write("cut.eml", "From: a@example.com\r\nSubject: " + longSubject + "\r\n\r\nbody\r\n");
    const std::string outPath = dir.file("cut.txt");
    TEXTINFO_V5 ti = mailtest::textInfo();
    VYR_DOCINFO di{};
    g_reports.clear();
    ASSERT_EQ(0, GetTextWithErrCallback(cut.c_str(), outPath.c_str(), &ti, &di, recordReport));
    const std::string text = mailtest::readFile(outPath);
    const std::string subject = "Subject: ";
    const size_t at = text.find(subject);
    ASSERT_NE(std::string::npos, at);
    // The field, "Subject: " included, is held up to the cap.
    EXPECT_EQ(kLineCapBytes - subject.size(), text.find('\r', at) - at - subject.size());
    ASSERT_EQ(1u, g_reports.size());
    EXPECT_EQ(QF_TEXT_CUT, g_reports[0].ErrCode);
    EXPECT_NE(std::string::npos, text.find(out("\nContent: \nbody\n").substr(3)));
}

TEST(HeaderBlock, DefaultSetFollowsTheLanguage)
{
    // Undeclared 8-bit text in a display name: KoreanKSC for Korean,
    // WINDOWS31J for a language the filter does not know.
    mailtest::TempDir dir;
    std::string name = "\xC7\xD1\xB1\xDB"; // two Hangul syllables in EUC-KR
    std::string src = dir.write("k.eml", "From: \"" + name + "\" <k@x>\r\n\r\nb\r\n");
    Extracted r = extract(src, mailtest::textInfo("UTF-8", 0, 0, "Korean"));
    ASSERT_EQ(0, r.status);
    EXPECT_EQ(out("From: \"\ud55c\uae00\" <k@x>\n\n\nContent: \nb\n"), r.bytes);
    std::string sj = "\x83\x65\x83\x58\x83\x67"; // katakana "tesuto" in Shift_JIS
    src = dir.write("j.eml", "From: \"" + sj + "\" <j@x>\r\n\r\nb\r\n");
    r = extract(src, mailtest::textInfo("UTF-8", 0, 0, "Klingon"));
    ASSERT_EQ(0, r.status);
    EXPECT_EQ(out("From: \"\u30c6\u30b9\u30c8\" <j@x>\n\n\nContent: \nb\n"), r.bytes);
}

} // namespace
