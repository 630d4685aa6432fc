// Bodies: single bodies in every transfer encoding and set, the HTML body
// handed to the dispatcher once, the multipart walkers, attachments and
// digests. The stand-in HTML filter echoes what it was handed between
// "[html]" and "[/html]"; the stand-in PDF filter reports its size.
#include "eml_test_support.h"
#include "labels_fixture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace emltest;

namespace {

size_t count(const std::string& s, const std::string& what)
{
    size_t n = 0;
    for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1))
        ++n;
    return n;
}

struct BodyCase {
    const char* file;
    const char* body; // after "Content: " and its line end; "\n" is CR LF
};

class SingleBody : public ::testing::TestWithParam<BodyCase>
{};

TEST_P(SingleBody, DecodedAndConverted)
{
    Extracted r = extractFixture(GetParam().file);
    ASSERT_EQ(0, r.status);
    std::string expected = out(GetParam().body).substr(3); // no byte-order mark in the body
    EXPECT_EQ(expected, bodyOf(r.bytes)) << GetParam().file;
}

const BodyCase kBodies[] = {
    // One output line per encoded line; soft line breaks joined.
    {"plain_qp.eml", "Gr\u00fc\u00dfe aus K\u00f6ln, d\u00e9j\u00e0 vu.\nZweite Zeile mit einer "
                     "sehr langen Zeile, die weich umbrochen werden muss, weil sie l\u00e4nger "
                     "als sechsundsiebzig Zeichen ist.\n"},
    // Soft breaks (with transport padding), an encoded CR LF without a line
    // end of its own, an invalid escape kept, a lone "=" joining nothing.
    {"qp_soft.eml", "caf\u00e9 au lait\nsoftbreak\ntail =G1 = ok\nend\n"},
    {"base64_body.eml", "Base64 body: lines of odd length, stray characters, padding.\n"},
    // Each of CR, LF and CR LF ends one line.
    {"line_ends.eml", "one\ntwo\nthree\nfour\n"},
    // gb2312 and unicode are read as GB18030 and UTF-16LE; ISO-8859-15
    // is not ISO-8859-1 (0xA4 is the euro sign).
    {"gb2312.eml", "\u4e2d\u6587\u6587\u672c\n"},
    {"latin9.eml", "\u20ac 5 \u0160\n"},
    // A body whose text does not end its last line still ends the output's.
    {"unicode.eml", "Unicode \u00e9\u4e2d\n"},
    // No Content-Type: the body goes out as it stands, line by line.
    {"no_type.eml", "raw body line\nsecond raw line\n"},
    // An unquoted boundary is a boundary; the empty line that ends the
    // part's header block is no line of its text.
    {"unquoted_boundary.eml", "text of the only part\n"},
    // A lone "." is a line of text like any other, here a part of its own
    // without header lines: a stored message carries its lines as written.
    {"dot_line.eml", "before the dot\n.\nafter the dot\n"},
};

INSTANTIATE_TEST_SUITE_P(Fixtures, SingleBody, ::testing::ValuesIn(kBodies),
                         [](const ::testing::TestParamInfo<BodyCase>& i) {
                             std::string n = i.param.file;
                             return n.substr(0, n.find('.'));
                         });

TEST(Bodies, CrLfSplitAcrossTheWindowIsOneLineEnd)
{
    Extracted r = extractFixture("crlf_split.eml");
    ASSERT_EQ(0, r.status);
    EXPECT_NE(std::string::npos, r.bytes.find("XXXX\r\nafter the split\r\n"));
    EXPECT_EQ(std::string::npos, r.bytes.find("\r\n\r\nafter"));
}

TEST(Bodies, LongHtmlBodyIsHandedOverOnce)
{
    Extracted r = extractFixture("html_40k.eml");
    ASSERT_EQ(0, r.status);
    EXPECT_EQ(1u, count(r.bytes, "[html]"));
    EXPECT_EQ(1u, count(r.bytes, "[/html]"));
    const std::string body = bodyOf(r.bytes);
    const std::string decl = "[html]<HTML><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html;charset=us-ascii\"><html><body>\r\n";
    EXPECT_EQ(0u, body.find(decl));
    // Every paragraph of all three windows, in order.
    size_t at = 0;
    for (int i = 0; i < 850; ++i) {
        char p[64];
        std::snprintf(p, sizeof p, "<p>Paragraph %05d of the long HTML body.</p>\r\n", i);
        size_t found = body.find(p, at);
        ASSERT_NE(std::string::npos, found) << i;
        at = found;
    }
    const std::string tail = "</body></html>\r\n[/html]\r\n";
    EXPECT_EQ(body.size() - tail.size(), body.rfind(tail));
    EXPECT_TRUE(mailtest::leftoverTemporaries().empty());
}

TEST(Bodies, AlternativeHandsOnlyTheHtml)
{
    Extracted r = extractFixture("alternative.eml");
    ASSERT_EQ(0, r.status);
    EXPECT_EQ("[html]<HTML><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html;charset=utf-8\"><html><body><p>html alternative "
              "text</p></body></html>\n[/html]\r\n",
              bodyOf(r.bytes));
}

TEST(Bodies, MixedWithAttachedPdf)
{
    const std::string text = "See the attached report.\r\n\r\n";
    const std::string labels = "\r\nAttach1:\r\nattachmemt_name: report.pdf\r\n\r\n";
    const std::string child = "[pdf 125 bytes]\r\n"; // the part's text ends its line
    struct {
        uint32_t option1;
        std::string body;
    } cases[] = {
        {0x2, text + labels + child},
        {0x2 | 0x8000, text + child}, // no labels, the text still inserted
        {0x0, text},                  // decoded, but neither labelled nor read
        {0x2 | 0x4, text + labels},   // labelled, but not handed over
    };
    for (const auto& c : cases) {
        Extracted r = extractFixture("mixed_pdf.eml", 0, c.option1);
        ASSERT_EQ(0, r.status) << c.option1;
        EXPECT_EQ(c.body, bodyOf(r.bytes)) << std::hex << c.option1;
        EXPECT_TRUE(mailtest::leftoverTemporaries().empty());
    }
}

std::vector<int> g_codes;

int recordCode(LDVYR_OLEERR* e)
{
    g_codes.push_back(e->ErrCode);
    return 1;
}

// An attachment whose filter fails is left out alone: the message's text
// and its other attachments stay, the call answers as the message does and
// the callback hears of the attachment once. Option1 0x10 keeps the
// failure for the call's answer, as before, without a report of its own.
TEST(Bodies, FailingAttachmentFailsAlone)
{
    const std::string text = "The text stays.\r\n\r\n";
    const std::string bad = "\r\nAttach1:\r\nattachmemt_name: bad.pdf\r\n\r\n";
    const std::string good = "\r\nAttach2:\r\nattachmemt_name: good.pdf\r\n\r\n";
    const std::string child = "[pdf 125 bytes]\r\n";
    struct {
        uint32_t option1;
        int status;
        std::vector<int> codes;
    } cases[] = {
        {0x2, 0, {QF_CHILD_FAILED}},
        {0x2 | 0x10, QF_CHILD_FAILED, {}},
    };
    for (const auto& c : cases) {
        for (bool stream : {false, true}) {
            SCOPED_TRACE(std::to_string(c.option1) + (stream ? " stream" : " file"));
            mailtest::TempDir dir;
            const std::string outPath = dir.file("out.txt");
            TEXTINFO_V5 ti = mailtest::textInfo("UTF-8", 0, c.option1);
            VYR_DOCINFO di = {};
            std::ostringstream os;
            g_codes.clear();
            const std::string src = fixture("failing_attachment.eml");
            const int st =
                stream ? GetTextStreamWithErrCallback(src.c_str(), &os, &ti, &di, recordCode)
                       : GetTextWithErrCallback(src.c_str(), outPath.c_str(), &ti, &di, recordCode);
            EXPECT_EQ(c.status, st);
            const std::string bytes = stream ? os.str() : mailtest::readFile(outPath);
            EXPECT_EQ(text + bad + good + child, bodyOf(bytes));
            EXPECT_EQ(c.codes, g_codes);
            EXPECT_TRUE(mailtest::leftoverTemporaries().empty());
        }
    }
}

TEST(Bodies, DigestEntriesAreAttachedMessages)
{
    Extracted r = extractFixture("digest.eml", 0, 0x2);
    ASSERT_EQ(0, r.status);
    const std::string body = bodyOf(r.bytes);
    size_t one = body.find("\r\nAttach1:\r\nattachmemt_name:  First entry.eml\r\n\r\n");
    size_t two = body.find("\r\nAttach2:\r\nattachmemt_name:  Second entry.eml\r\n\r\n");
    ASSERT_NE(std::string::npos, one);
    ASSERT_NE(std::string::npos, two);
    // Each entry read by the mail filter itself, through the dispatcher.
    const std::string date = "\r\nDate: Thu, 02 Jan 2020 03:04:05 +0000\r\n\r\nContent: \r\n";
    size_t text1 = body.find("To: list@example.com\r\nSubject: First entry" + date +
                             "First entry body.\r\n\r\n");
    size_t text2 = body.find("To: list@example.com\r\nSubject: Second entry" + date +
                             "Second entry body.\r\n\r\n");
    EXPECT_LT(one, text1);
    EXPECT_LT(text1, two);
    EXPECT_LT(two, text2);
    EXPECT_NE(std::string::npos, text2);
}

TEST(Bodies, StreamEntryWritesTheSameText)
{
    for (const char* name : {"plain_qp.eml", "alternative.eml", "html_40k.eml", "no_type.eml"}) {
        Extracted f = extractFixture(name, 0, 0x2);
        Extracted s = extractStream(fixture(name), mailtest::textInfo("UTF-8", 0, 0x2));
        ASSERT_EQ(0, s.status) << name;
        EXPECT_EQ(f.bytes, s.bytes) << name;
    }
    Extracted f = extractFixture("mixed_pdf.eml", 0, 0x2);
    Extracted s = extractStream(fixture("mixed_pdf.eml"), mailtest::textInfo("UTF-8", 0, 0x2));
    EXPECT_EQ(f.bytes, s.bytes);
}


// Bytes 0x80..0x9F are control characters in ISO-8859-1 that no text
// holds: text declared ISO-8859-1 (under any of its names), or taken as
// Latin-1 for an English user, is read as windows-1252, in bodies and in
// header words.
TEST(Bodies, LatinOneIsReadAsWindows1252)
{
    const std::string bytes = "\x8C" "uvre \x8A" "koda \x9F" "vonne \x93quoted\x94 \x80 5";
    const std::string qp = "=8Cuvre =8Akoda =9Fvonne =93quoted=94 =80 5";
    const std::string text = "\u0152uvre \u0160koda \u0178vonne \u201cquoted\u201d \u20ac 5";
    const std::string head = "From: a@example.com\r\nMIME-Version: 1.0\r\n";
    struct Case {
        const char* what;
        std::string message;
        std::string expected;
    } cases[] = {
        {"8bit body", head + "Content-Type: text/plain; charset=iso-8859-1\r\n\r\n" + bytes + "\r\n",
         "From: a@example.com\n\n\nContent: \n" + text + "\n"},
        {"quoted-printable body",
         head + "Content-Type: text/plain; charset=\"ISO-8859-1\"\r\n"
                "Content-Transfer-Encoding: quoted-printable\r\n\r\n" + qp + "\r\n",
         "From: a@example.com\n\n\nContent: \n" + text + "\n"},
        {"encoded subject",
         "From: a@example.com\r\nSubject: =?iso-8859-1?Q?" + qp.substr(0, 7) + "?=\r\n\r\nb\r\n",
         "From: a@example.com\nSubject: \u0152uvre\n\n\nContent: \nb\n"},
        {"undeclared display name",
         "From: \"" + bytes.substr(0, 5) + "\" <a@example.com>\r\n\r\nb\r\n",
         "From: \"\u0152uvre\" <a@example.com>\n\n\nContent: \nb\n"},
    };
    mailtest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Extracted r = extract(dir.write("m.eml", c.message), mailtest::textInfo());
        ASSERT_EQ(0, r.status);
        EXPECT_EQ(out(c.expected), r.bytes);
    }
}


// A name given only as an RFC 2231 parameter (filename*=, with its set and
// language, split into numbered sections or not) is the attachment's name,
// as an RFC 2047 name is.
TEST(Attachments, Rfc2231Names)
{
    const std::string ue = "Bericht_\u00dcbersicht.docx";
    struct Case {
        const char* what;
        std::string disposition;
        std::string name;
    } cases[] = {
        {"extended value", "attachment; filename*=UTF-8''Bericht_%C3%9Cbersicht.docx", ue},
        {"set and language", "attachment;\r\n filename*=iso-8859-1'de'Bericht_%DCbersicht.docx",
         ue},
        {"sections, one character split between two",
         "attachment;\r\n filename*0*=UTF-8''Bericht_%C3;\r\n filename*1*=%9Cbersicht.docx", ue},
        {"sections in any order, quoted and encoded",
         "attachment; filename*1=\"sicht.docx\";\r\n filename*0*=UTF-8''Bericht_%C3%9Cber", ue},
        {"plain sections", "attachment; filename*0=\"Quarterly \"; filename*1=\"report.pdf\"",
         "Quarterly report.pdf"},
    };
    mailtest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string message =
            "From: a@example.com\r\nMIME-Version: 1.0\r\n"
            "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n"
            "Content-Type: text/plain; charset=us-ascii\r\n\r\nSee the attachment.\r\n--b\r\n"
            "Content-Type: application/vnd.openxmlformats-officedocument.wordprocessingml.document\r\n"
            "Content-Disposition: " +
            c.disposition +
            "\r\nContent-Transfer-Encoding: base64\r\n\r\nUEsDBAo=\r\n--b--\r\n";
        // labelled, not handed over
        Extracted r = extract(dir.write("m.eml", message), mailtest::textInfo("UTF-8", 0, 0x2 | 0x4));
        ASSERT_EQ(0, r.status);
        EXPECT_EQ(out("\nAttach1:\nattachmemt_name: " + c.name + "\n\n").substr(3),
                  r.bytes.substr(r.bytes.find("See the attachment.\r\n") + 21));
    }
    // The disposition before the part's type
    const std::string message =
        "From: a@example.com\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n"
        "Content-Disposition: attachment; filename*=UTF-8''Bericht_%C3%9Cbersicht.docx\r\n"
        "Content-Type: application/octet-stream\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\nUEsDBAo=\r\n--b--\r\n";
    Extracted r = extract(dir.write("m.eml", message), mailtest::textInfo("UTF-8", 0, 0x2 | 0x4));
    ASSERT_EQ(0, r.status);
    EXPECT_NE(std::string::npos, r.bytes.find("attachmemt_name: " + out(ue).substr(3) + "\r\n"))
        << r.bytes;
}

// The labels behind the text part of a message whose second part has the
// given header lines: labelled, not handed over.
std::string labelsOfSecondPart(mailtest::TempDir& dir, const std::string& header,
                               const char* lang = "English")
{
    const std::string message = "From: a@example.com\r\nSubject: t\r\nMIME-Version: 1.0\r\n"
                                "Content-Type: multipart/mixed; boundary=\"XX\"\r\n\r\n"
                                "--XX\r\nContent-Type: text/plain\r\n\r\nbody\r\n--XX\r\n" +
                                header + "\r\n\r\nattached\r\n--XX--\r\n";
    Extracted r =
        extract(dir.write("m.eml", message), mailtest::textInfo("UTF-8", 0, 0x2 | 0x4, lang));
    EXPECT_EQ(0, r.status);
    const size_t at = r.bytes.find("body\r\n");
    return at == std::string::npos ? r.bytes : r.bytes.substr(at + 6);
}

std::string labels(const std::string& name)
{
    return out("\nAttach1:\nattachmemt_name: " + name + "\n\n").substr(3);
}

// A set the converter cannot read must not leave the name empty: a plain
// name of the part stands in, or the bytes are read as undeclared 8-bit
// header text is (Latin-1 with the windows-1252 marks for English,
// windows-31j for Japanese).
TEST(Attachments, Rfc2231NameInASetNobodyKnows)
{
    struct Case {
        const char* what;
        std::string header;
        const char* lang;
        std::string name;
    } cases[] = {
        {"name= of the type line",
         "Content-Type: text/plain; name=\"z.txt\"\r\n"
         "Content-Disposition: attachment; filename*=x-unknown-set''%41%42%43.txt",
         "English", "z.txt"},
        {"filename= beside it",
         "Content-Type: application/octet-stream\r\n"
         "Content-Disposition: attachment; filename*=x-unknown-set''%41%42%43.txt;\r\n"
         " filename=\"plain.txt\"",
         "English", "plain.txt"},
        {"no plain name, Latin-1", "Content-Type: application/octet-stream\r\n"
                                   "Content-Disposition: attachment; filename*=x-unknown-set''"
                                   "%93caf%E9%94.txt",
         "English", "\u201ccaf\u00e9\u201d.txt"},
        {"no plain name, Japanese", "Content-Type: application/octet-stream\r\n"
                                    "Content-Disposition: attachment; filename*=x-unknown-set''"
                                    "%93%FA%96%7B.txt",
         "Japanese", "\u65e5\u672c.txt"},
        {"sections", "Content-Type: application/octet-stream\r\n"
                     "Content-Disposition: attachment;\r\n filename*0*=x-unknown-set''%41;\r\n"
                     " filename*1*=%42.txt",
         "English", "AB.txt"},
    };
    mailtest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(labels(c.name), labelsOfSecondPart(dir, c.header, c.lang));
    }
}

// A Content-Disposition of "attachment" makes its part an attachment before
// or behind the part's type, with its parameters on any of its lines (mail
// programs fold the disposition and write it first).
TEST(Attachments, DispositionOnFoldedLinesInEitherOrder)
{
    const std::string pe = "\u041f.pdf";
    struct Case {
        const char* what;
        std::string header;
        std::string name;
    } cases[] = {
        {"folded extended name, then a binary type",
         "Content-Disposition: attachment;\r\n filename*=utf-8''%D0%9F.pdf\r\n"
         "Content-Type: application/octet-stream",
         pe},
        {"folded quoted name, then a binary type",
         "Content-Disposition: attachment;\r\n filename=\"p.pdf\"\r\n"
         "Content-Type: application/octet-stream",
         "p.pdf"},
        {"quoted name, then a text type", "Content-Disposition: attachment; filename=\"p.pdf\"\r\n"
                                          "Content-Type: text/plain",
         "p.pdf"},
        {"folded with a tab, then a folded text type",
         "Content-Disposition: attachment;\r\n\tfilename*=utf-8''%D0%9F.pdf\r\n"
         "Content-Type: text/plain;\r\n\tx-unix-mode=0644",
         pe},
        {"folded quoted name, then a folded text type",
         "Content-Disposition: attachment;\r\n\tfilename=\"p.pdf\"\r\n"
         "Content-Type: text/plain;\r\n\tx-unix-mode=0644",
         "p.pdf"},
        {"extended name over the type's name",
         "Content-Disposition: attachment;\r\n filename*=utf-8''%D0%9F.pdf\r\n"
         "Content-Type: application/octet-stream;\r\n name=\"q.bin\"",
         pe},
        {"no name, then a text type", "Content-Disposition: attachment\r\nContent-Type: text/plain",
         "attachment"},
        {"a text type, then a folded disposition",
         "Content-Type: text/plain\r\nContent-Disposition: attachment;\r\n filename=\"p.txt\"",
         "p.txt"},
        {"a text type, then a disposition without a name",
         "Content-Type: text/plain\r\nContent-Transfer-Encoding: 7bit\r\n"
         "Content-Disposition: attachment",
         "attachment"},
    };
    mailtest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(labels(c.name), labelsOfSecondPart(dir, c.header));
    }
}

} // namespace

// Every label of the table browsers and mail programs share reads its
// sample as the table says (each legacy label by its superset), in a
// body and in an encoded word of a header.
TEST(Bodies, EveryLabelOfTheTableReadsItsSample)
{
    const auto rows = qflabels::loadLabelSamples(QF_LABEL_FIXTURES "/labels.tsv");
    ASSERT_GE(rows.size(), 230u);
    auto hex = [](const std::string& bytes) {
        std::string q;
        char buf[4];
        for (unsigned char c : bytes) {
            std::snprintf(buf, sizeof buf, "=%02X", c);
            q += buf;
        }
        return q;
    };
    // Base64 keeps the bytes of a 16-bit text whole: no line end is added.
    auto base64 = [](const std::string& bytes) {
        static const char kAlphabet[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string b;
        for (size_t i = 0; i < bytes.size(); i += 3) {
            uint32_t g = static_cast<unsigned char>(bytes[i]) << 16;
            if (i + 1 < bytes.size())
                g |= static_cast<unsigned char>(bytes[i + 1]) << 8;
            if (i + 2 < bytes.size())
                g |= static_cast<unsigned char>(bytes[i + 2]);
            const size_t left = std::min<size_t>(3, bytes.size() - i);
            for (size_t k = 0; k < 4; ++k)
                b += k <= left ? kAlphabet[(g >> (18 - 6 * k)) & 63] : '=';
        }
        return b;
    };
    mailtest::TempDir dir;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        const std::string message = "From: a@example.com\r\nSubject: =?" + row.label + "?Q?" +
                                    hex(row.bytes) +
                                    "?=\r\nMIME-Version: 1.0\r\n"
                                    "Content-Type: text/plain; charset=\"" +
                                    row.label + "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                                    base64(row.bytes) + "\r\n";
        Extracted r = extract(dir.write("m.eml", message), mailtest::textInfo());
        ASSERT_EQ(0, r.status);
        EXPECT_EQ(out("From: a@example.com\nSubject: " + row.text + "\n\n\nContent: \n" + row.text +
                      "\n"),
                  r.bytes);
    }
}

// A byte-order mark at the start of a text part names its set whatever
// the label says (a UTF-16 text with a little-endian mark under
// charset=utf-16 or unicode, a big-endian one under utf-16le) and is no
// character of the text.
TEST(Bodies, ByteOrderMarkNamesTheSetOfATextPart)
{
    // "Ĉu ĉi tio: 日本語" in each form, U+0100 block letters included (their
    // little-endian units hold a byte below 0x20, no control character).
    const std::string text = "\u0108u \u0109i tio \u0100: \u65e5\u672c\u8a9e";
    const std::u16string units = u"\u0108u \u0109i tio \u0100: \u65e5\u672c\u8a9e";
    std::string le = "\xFF\xFE", be = "\xFE\xFF";
    for (char16_t u : units) {
        le += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
        be += {static_cast<char>(u >> 8), static_cast<char>(u & 0xFF)};
    }
    const std::string utf8 = "\xEF\xBB\xBF" + text;
    struct Case {
        const char* label;
        std::string bytes;
    } cases[] = {
        {"utf-16", le}, {"unicode", le}, {"UTF-16", be}, {"utf-16le", be},
        {"utf-8", utf8}, {"unicode-1-1-utf-8", utf8}, {"iso-8859-1", utf8},
    };
    mailtest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string qp;
        char buf[4];
        for (unsigned char b : c.bytes) {
            std::snprintf(buf, sizeof buf, "=%02X", b);
            qp += buf;
            if (qp.size() % 72 == 0)
                qp += "=\r\n";
        }
        const std::string message = std::string("From: a@example.com\r\nMIME-Version: 1.0\r\n"
                                                "Content-Type: text/plain; charset=") +
                                    c.label +
                                    "\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n" + qp +
                                    "=\r\n";
        Extracted r = extract(dir.write("m.eml", message), mailtest::textInfo());
        ASSERT_EQ(0, r.status);
        EXPECT_EQ(out("From: a@example.com\n\n\nContent: \n" + text + "\n"), r.bytes);
    }
}
