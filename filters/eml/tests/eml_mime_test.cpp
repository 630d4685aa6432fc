// Multipart messages as composers write them (make_composers.py: Python's
// email package under each of its policies, mpack) and as the part walk
// reads them: each part's header block up to its first empty line in any
// order, parts without header lines, text parts at any depth, the depth
// bound, and the size limit across the texts children write.
#include "eml_test_support.h"
#include "vyr_comm.h"
#include "vyr_txif.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace emltest;

namespace {

// The body as the test writes it: "\n" for each line end, no mark.
std::string body(const std::string& text)
{
    return out(text).substr(3);
}

// While it lives, the dispatcher reads children with the real HTML and
// text filters (and this mail filter) instead of the stand-ins.
class RealFilters
{
public:
    RealFilters() { mailtest::useStandInFilters(QF_MAIL_REAL_FILTERS); }
    ~RealFilters() { mailtest::useStandInFilters(QF_MAIL_TEST_FILTERS); }
};

std::string composer(const std::string& name)
{
    return "composers/" + name;
}

const std::string kHello = "\u041f\u0440\u0438\u0432\u0435\u0442"; // in UTF-8

const char* const kPythonMessages[] = {
    "py_default_base64.eml",  "py_default_qp.eml",  "py_default_8bit.eml",
    "py_smtp_base64.eml",     "py_smtp_qp.eml",     "py_smtp_8bit.eml",
    "py_smtputf8_base64.eml", "py_smtputf8_qp.eml", "py_smtputf8_8bit.eml",
    "py_http_base64.eml",     "py_http_qp.eml",     "py_http_8bit.eml",
    "py_strict_base64.eml",   "py_strict_qp.eml",   "py_strict_8bit.eml",
    "py_compat32_base64.eml", "py_compat32_qp.eml", "py_compat32_8bit.eml",
};

// EmailMessage's alternative with an attachment writes MIME-Version behind
// the transfer encoding of each part, the legacy classes between type and
// transfer encoding: the HTML alternative gives its decoded text whatever
// the order, in base64, quoted-printable and 8bit alike, and the
// attachment follows it. (The HTML part printed base64 garbage, or a first
// line "MIME-Version: 1.0".)
TEST(Composers, PythonMessagesUnderEveryPolicyGiveTheirTexts)
{
    for (const char* name : kPythonMessages) {
        SCOPED_TRACE(name);
        {
            RealFilters real;
            Extracted r = extractFixture(composer(name));
            ASSERT_EQ(0, r.status);
            const std::string head =
                "From: Anna Example <anna@example.com>\r\nTo: bob@example.com\r\n";
            EXPECT_EQ(head, r.bytes.substr(3, head.size()));
            EXPECT_EQ(body("\n" + kHello + " HTML\n"), bodyOf(r.bytes));
        }
        // The stand-in HTML filter echoes the file it was handed.
        Extracted r = extractFixture(composer(name), 0, 0x2);
        ASSERT_EQ(0, r.status);
        const std::string text = bodyOf(r.bytes);
        EXPECT_EQ(0u, text.find(body("[html]<HTML><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html;charset=utf-8\"><p>" +
                                     kHello + " HTML</p>")))
            << text;
        EXPECT_EQ(std::string::npos, text.find("MIME-Version")) << text;
        const std::string tail =
            body("\nAttach1:\nattachmemt_name: report.pdf\n\n[pdf 125 bytes]\n");
        EXPECT_EQ(text.size() - tail.size(), text.rfind(tail)) << text;
        EXPECT_TRUE(mailtest::leftoverTemporaries().empty());
    }
}

// A part's header block is every line up to its first empty line, in any
// order: a header line of its own behind the type and the transfer
// encoding, the transfer encoding first, a type folded around another
// line.
TEST(Composers, HeaderLinesOfAPartInAnyOrder)
{
    {
        RealFilters real;
        Extracted r = extractFixture(composer("py_header_after_type.eml"));
        ASSERT_EQ(0, r.status);
        EXPECT_EQ(body("\nNoted HTML text.\n"), bodyOf(r.bytes));
    }
    struct Case {
        const char* what;
        std::string part;
        std::string text;
    } cases[] = {
        {"a field of its own last",
         "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: "
         "quoted-printable\r\n"
         "X-Note: after\r\n\r\ncaf=C3=A9 au lait\r\n",
         "caf\u00e9 au lait\n"},
        {"transfer encoding first, type folded",
         "Content-Transfer-Encoding: base64\r\nX-Note: between\r\nContent-Type: text/plain;\r\n"
         " charset=utf-8\r\n\r\nY2Fmw6kgYXUgbGFpdA==\r\n",
         "caf\u00e9 au lait\n"},
        {"MIME-Version between type and encoding",
         "X-Note: first\r\nContent-Type: text/plain; charset=utf-8\r\nMIME-Version: 1.0\r\n"
         "Content-Transfer-Encoding: 8bit\r\n\r\ncaf\xC3\xA9 au lait\r\n",
         "caf\u00e9 au lait\n"},
        {"HTML with MIME-Version last",
         "Content-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n"
         "MIME-Version: 1.0\r\n\r\n<p>caf=C3=A9 au lait</p>\r\n",
         "\ncaf\u00e9 au lait\n"},
    };
    RealFilters real;
    mailtest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string message = "From: a@example.com\r\nMIME-Version: 1.0\r\n"
                                    "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n" +
                                    c.part + "--b--\r\n";
        Extracted r = extract(dir.write("m.eml", message), mailtest::textInfo());
        ASSERT_EQ(0, r.status);
        EXPECT_EQ(body(c.text), bodyOf(r.bytes));
    }
}

// A part without header lines is text/plain in US-ASCII (RFC 2046): mpack
// writes its description so. It printed nothing.
TEST(Composers, APartWithoutHeaderLinesIsText)
{
    const std::string text = "Quarterly figures attached.\nSee page 2.\n\n";
    Extracted r = extractFixture(composer("mpack_description.eml"));
    ASSERT_EQ(0, r.status);
    EXPECT_EQ(body(text), bodyOf(r.bytes));
    r = extractFixture(composer("mpack_description.eml"), 0, 0x2);
    ASSERT_EQ(0, r.status);
    EXPECT_EQ(body(text + "\nAttach1:\nattachmemt_name: report.pdf\n\n[pdf 125 bytes]\n"),
              bodyOf(r.bytes));

    // In a nested multipart and as an alternative, too; 8-bit bytes in it
    // are read as undeclared text is.
    mailtest::TempDir dir;
    const std::string head = "From: a@example.com\r\nMIME-Version: 1.0\r\n";
    struct Case {
        const char* what;
        std::string message;
        std::string text;
    } cases[] = {
        {"nested",
         head + "Content-Type: multipart/mixed; boundary=\"o\"\r\n\r\n--o\r\n"
                "Content-Type: multipart/mixed; boundary=\"i\"\r\n\r\n--i\r\n\r\nNo header.\r\n"
                "--i--\r\n--o--\r\n",
         "No header.\n"},
        {"alternative",
         head + "Content-Type: multipart/alternative; boundary=\"a\"\r\n\r\n--a\r\n\r\n"
                "Caf\xC3\xA9 without a header.\r\n--a--\r\n",
         "Caf\u00e9 without a header.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Extracted m = extract(dir.write("m.eml", c.message), mailtest::textInfo());
        ASSERT_EQ(0, m.status);
        EXPECT_EQ(body(c.text), bodyOf(m.bytes));
    }
}

// A text part without a file name or an attachment disposition is body
// text wherever it stands: behind the first part, inside a nested
// multipart (a forwarded message's texts, a list's footer), behind an
// alternative and an attachment; with attachments asked for as well. Only
// the first text part was printed.
TEST(Composers, TextPartsAtAnyDepth)
{
    const std::string nested =
        "Intro text.\n\nForwarded text one.\n\n"
        "Forwarded text two, quoted-printable caf\u00e9.\n\n-- \nList footer.\n\n";
    for (uint32_t option1 : {0u, 0x2u}) {
        SCOPED_TRACE(option1);
        Extracted r = extractFixture(composer("py_nested_inline.eml"), 0, option1);
        ASSERT_EQ(0, r.status);
        EXPECT_EQ(body(nested), bodyOf(r.bytes));
    }
    Extracted r = extractFixture(composer("py_footer_after_alternative.eml"), 0, 0x2);
    ASSERT_EQ(0, r.status);
    EXPECT_EQ(body("[html]<HTML><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html;charset=utf-8\"><p>HTML message "
                   "text.</p>\n\n[/html]\n\nAttach1:\nattachmemt_name: report.pdf\n\n"
                   "[pdf 125 bytes]\nFooter after the attachment.\n\n"),
              bodyOf(r.bytes));

    // An alternative whose richer form is a multipart of HTML pieces and
    // pictures (as Apple Mail writes them): the pieces, and not the plain
    // form behind them.
    mailtest::TempDir dir;
    const std::string pieces =
        "From: a@example.com\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/alternative; boundary=\"a\"\r\n\r\n--a\r\n"
        "Content-Type: text/plain; charset=us-ascii\r\n\r\nPlain form.\r\n--a\r\n"
        "Content-Type: multipart/mixed; boundary=\"m\"\r\n\r\n--m\r\n"
        "Content-Type: text/html; charset=us-ascii\r\n\r\n<p>One</p>\r\n--m\r\n"
        "Content-Type: image/png; name=\"p.png\"\r\nContent-Disposition: inline; "
        "filename=\"p.png\"\r\nContent-Transfer-Encoding: base64\r\n\r\niVBORw0KGgo=\r\n--m\r\n"
        "Content-Type: text/html; charset=us-ascii\r\n\r\n<p>Two</p>\r\n--m--\r\n--a--\r\n";
    r = extract(dir.write("pieces.eml", pieces), mailtest::textInfo());
    ASSERT_EQ(0, r.status);
    EXPECT_EQ(body("[html]<HTML><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html;charset=us-ascii\"><p>One</p>\n[/html]\n"
                   "[html]<HTML><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html;charset=us-ascii\"><p>Two</p>\n[/html]\n"),
              bodyOf(r.bytes));

    // A digest nested in a mixed message: its entries are attached messages,
    // named after their subjects, the text behind it is text again.
    const std::string kDate = "Thu, 02 Jan 2020 03:04:05 +0000";
    const std::string digest = "From: list@example.com\r\nSubject: weekly\r\nMIME-Version: 1.0\r\n"
                               "Content-Type: multipart/mixed; boundary=\"m\"\r\n\r\n--m\r\n"
                               "Content-Type: text/plain\r\n\r\nThis week's digest.\r\n--m\r\n"
                               "Content-Type: multipart/digest; boundary=\"d\"\r\n\r\n--d\r\n\r\n"
                               "From: one@example.com\r\nTo: list@example.com\r\nDate: " +
                               kDate +
                               "\r\nSubject: First entry\r\n\r\nFirst entry body.\r\n--d\r\n\r\n"
                               "From: two@example.com\r\nTo: list@example.com\r\nDate: " +
                               kDate +
                               "\r\nSubject: Second entry\r\n\r\nSecond entry body.\r\n--d--\r\n"
                               "--m\r\nContent-Type: text/plain\r\n\r\nList footer.\r\n--m--\r\n";
    r = extract(dir.write("digest.eml", digest), mailtest::textInfo("UTF-8", 0, 0x2));
    ASSERT_EQ(0, r.status);
    const std::string text = bodyOf(r.bytes);
    const size_t intro = text.find("This week's digest.\r\n");
    const size_t one = text.find("\r\nAttach1:\r\nattachmemt_name:  First entry.eml\r\n");
    const size_t oneText = text.find("Subject: First entry\r\nDate: " + kDate +
                                     "\r\n\r\nContent: \r\nFirst entry body.");
    const size_t two = text.find("\r\nAttach2:\r\nattachmemt_name:  Second entry.eml\r\n");
    const size_t twoText = text.find("Content: \r\nSecond entry body.");
    const size_t footer = text.find("List footer.\r\n");
    EXPECT_EQ(0u, intro) << text;
    EXPECT_LT(intro, one);
    EXPECT_LT(one, oneText);
    EXPECT_LT(oneText, two);
    EXPECT_LT(two, twoText);
    EXPECT_LT(twoText, footer);
    EXPECT_NE(std::string::npos, footer) << text;
    EXPECT_TRUE(mailtest::leftoverTemporaries().empty());
}

// A header block that names none of the fields this filter labels is mail
// to detection; the filter refuses it (3002) and the dispatcher has the
// text filter read it, into a file and into a stream alike.
TEST(Composers, WhatThisFilterRefusesIsReadAsText)
{
    RealFilters real;
    mailtest::TempDir dir;
    const std::string text =
        "MIME-Version: 1.0\nContent-Type: text/plain; charset=us-ascii\n\nBody line.\n";
    const std::string src = dir.write("block.eml", text);
    TEXTINFO_V5 ti = mailtest::textInfo();
    VYR_DOCINFO di{};
    const std::string outPath = dir.file("block.txt");
    EXPECT_EQ(QF_ERR_FORMAT,
              GetTextWithErrCallback(src.c_str(), outPath.c_str(), &ti, &di, nullptr));
    ASSERT_EQ(0, VYR_GetText_V5(src.c_str(), outPath.c_str(), &ti, nullptr));
    // Without option1 0x10000 the text filter copies the bytes as they are.
    EXPECT_EQ(text, mailtest::readFile(outPath));
    std::ostringstream os;
    ASSERT_EQ(0, VYR_GetTextStream_V5(src.c_str(), &os, &ti, nullptr));
    EXPECT_EQ(text, os.str());
}

std::vector<LDVYR_OLEERR> g_reports;

int recordReport(LDVYR_OLEERR* e)
{
    g_reports.push_back(*e);
    return 1;
}

// Multiparts nest at most 32 deep, as embedded documents do: the text of
// every level above is read, the deeper parts are left out, and the
// caller hears of that cut once (3008), as the log does.
TEST(Composers, NestingDeeperThanTheBoundIsACutTheCallerHears)
{
    const int kLevels = 40;
    std::string message = "From: a@example.com\r\nMIME-Version: 1.0\r\n"
                          "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n";
    for (int i = 1; i <= kLevels; ++i) {
        message += "--b" + std::to_string(i) + "\r\nContent-Type: text/plain\r\n\r\nlevel " +
                   std::to_string(i) + "\r\n--b" + std::to_string(i) + "\r\n";
        if (i < kLevels)
            message += "Content-Type: multipart/mixed; boundary=\"b" + std::to_string(i + 1) +
                       "\"\r\n\r\n";
    }
    for (int i = kLevels; i >= 1; --i)
        message += "--b" + std::to_string(i) + "--\r\n";
    mailtest::TempDir dir;
    const std::string src = dir.write("deep.eml", message);
    const std::string outPath = dir.file("deep.txt");
    TEXTINFO_V5 ti = mailtest::textInfo("UTF-8", QF_OPT_LOG);
    VYR_DOCINFO di{};
    g_reports.clear();
    ASSERT_EQ(0, GetTextWithErrCallback(src.c_str(), outPath.c_str(), &ti, &di, recordReport));
    std::string expected;
    for (int i = 1; i <= 32; ++i)
        expected += "level " + std::to_string(i) + "\n";
    EXPECT_EQ(body(expected), bodyOf(mailtest::readFile(outPath)));
    ASSERT_EQ(1u, g_reports.size());
    EXPECT_EQ(QF_TEXT_CUT, g_reports[0].ErrCode);
    EXPECT_STREQ("eml", g_reports[0].DtctResult);
    const std::string why = VYR_TextCutMessage(&g_reports[0]);
    EXPECT_NE(std::string::npos, why.find("deeper than 32 levels")) << why;
    EXPECT_NE(std::string::npos, mailtest::readFile(outPath + ".eml.log").find(why));
}

// A limit holds for the whole output, the texts that children (an HTML
// part, an attachment) write into it included: the output stops at the
// limit on a character boundary, answers 3005 whenever it was cut, and is
// the start of the whole text. The HTML part wrote up to the whole limit
// behind what the message had written before it, and a cut there went
// unreported.
TEST(Composers, TheLimitHoldsForTheTextsChildrenWrite)
{
    struct Case {
        const char* file;
        uint32_t option1;
        bool real;
    } cases[] = {
        {"composers/py_smtp_8bit.eml", 0, true},
        {"composers/py_smtp_base64.eml", 0x2, false},
        {"composers/py_footer_after_alternative.eml", 0x2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::unique_ptr<RealFilters> real(c.real ? new RealFilters : nullptr);
        const Extracted whole = extractFixture(c.file, 0, c.option1);
        ASSERT_EQ(0, whole.status);
        const size_t label = whole.bytes.find("Content: \r\n") + 11;
        for (size_t limit = label; limit <= whole.bytes.size() + 1; ++limit) {
            SCOPED_TRACE(limit);
            TEXTINFO_V5 ti = mailtest::textInfo("UTF-8", QF_OPT_LIMIT, c.option1);
            ti.Size = static_cast<int64_t>(limit);
            const Extracted r = extract(fixture(c.file), ti);
            EXPECT_EQ(limit < whole.bytes.size() ? QF_ERR_LIMIT : 0, r.status);
            ASSERT_LE(r.bytes.size(), limit);
            EXPECT_EQ(whole.bytes.substr(0, r.bytes.size()), r.bytes);
            // Short of the limit only by a character that did not fit.
            EXPECT_GE(r.bytes.size() + 3, std::min(limit, whole.bytes.size()));
        }
    }
}

} // namespace

// A boundary longer than the line cap of the reader (1 MiB).
constexpr size_t kLongBoundary = (size_t(1) << 20) + 4096;

// A message and the body it gives ("\n" for each line end).
struct BodyCase {
    const char* what;
    std::string message;
    std::string body;
};

template <size_t N> void expectBodies(const BodyCase (&cases)[N])
{
    mailtest::TempDir dir;
    for (const BodyCase& c : cases) {
        SCOPED_TRACE(c.what);
        Extracted r = extract(dir.write("m.eml", c.message), mailtest::textInfo());
        ASSERT_EQ(0, r.status);
        EXPECT_EQ(body(c.body), bodyOf(r.bytes));
    }
}

// Text with "\n" line ends, with CR LF ones.
std::string crlf(const std::string& text)
{
    std::string out;
    for (char ch : text)
        out += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    return out;
}

// Delimiters of any length the input holds: a boundary of 1,100 characters
// (kept only up to 1,024, and then never matched: both parts lost), of
// 3,000 (beyond a 2,047-byte line piece), and nested ones of that length.
TEST(Boundaries, DelimitersOfAnyLength)
{
    const std::string head = "From: a@example.com\r\nMIME-Version: 1.0\r\n";
    auto part = [](const std::string& b, const std::string& text) {
        return "--" + b + "\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n" + text + "\r\n";
    };
    const std::string b1100(1100, 'b'), b3000 = std::string(2999, 'c') + "x",
                                        b1500 = std::string(1500, 'd');
    const BodyCase cases[] = {
        {"1,100 characters",
         head + "Content-Type: multipart/mixed; boundary=\"" + b1100 + "\"\r\n\r\n" +
             part(b1100, "first part") + part(b1100, "second part") + "--" + b1100 + "--\r\n",
         "first part\nsecond part\n"},
        // A delimiter must be the whole boundary: one that stops short of it
        // or runs on is a line of text.
        {"3,000 characters, a line one short and one long",
         head + "Content-Type: multipart/mixed;\r\n boundary=\"" + b3000 + "\"\r\n\r\n" +
             part(b3000, "first part\r\n--" + b3000.substr(0, 2999) + "\r\n--" + b3000 + "y") +
             part(b3000, "second part") + "--" + b3000 + "--\r\n",
         "first part\n--" + b3000.substr(0, 2999) + "\n--" + b3000 + "y\nsecond part\n"},
        {"nested, 3,000 around 1,500",
         head + "Content-Type: multipart/mixed; boundary=\"" + b3000 + "\"\r\n\r\n" +
             part(b3000, "before") + "--" + b3000 +
             "\r\nContent-Type: multipart/alternative;\r\n\tboundary=\"" + b1500 + "\"\r\n\r\n" +
             part(b1500, "plain form") + "--" + b1500 + "--\r\n" + part(b3000, "after") + "--" +
             b3000 + "--\r\n",
         "before\nplain form\nafter\n"},
    };
    expectBodies(cases);
}

// A boundary longer than a header field can be held is cut with its field,
// and the caller hears of it; the text of the body is not lost for that.
TEST(Boundaries, BeyondTheLineCapIsACutTheCallerHears)
{
    const std::string b(kLongBoundary, 'e');
    mailtest::TempDir dir;
    const std::string src = dir.write(
        "cap.eml", "From: a@example.com\r\nContent-Type: multipart/mixed; boundary=\"" + b +
                       "\"\r\n\r\n--" + b + "\r\nContent-Type: text/plain\r\n\r\npart text\r\n--" +
                       b + "--\r\n");
    const std::string outPath = dir.file("cap.txt");
    TEXTINFO_V5 ti = mailtest::textInfo();
    VYR_DOCINFO di{};
    g_reports.clear();
    ASSERT_EQ(0, GetTextWithErrCallback(src.c_str(), outPath.c_str(), &ti, &di, recordReport));
    EXPECT_NE(std::string::npos, mailtest::readFile(outPath).find("part text"));
    ASSERT_LE(1u, g_reports.size());
    EXPECT_EQ(QF_TEXT_CUT, g_reports[0].ErrCode);
}

// A stored message carries its lines as written: a lone "." is text
// wherever it stands, in a part the walk skips (a calendar), in the
// preamble of a nested multipart, in a text part. It ended the message,
// and every part behind it was lost without a word.
TEST(LoneDots, AreTextWhereverTheyStand)
{
    const std::string head = "From: a@example.com\r\nMIME-Version: 1.0\r\n"
                             "Content-Type: multipart/mixed; boundary=\"m\"\r\n\r\n";
    const BodyCase cases[] = {
        {"in a calendar part",
         head + "--m\r\nContent-Type: text/calendar; method=REQUEST\r\n\r\nBEGIN:VCALENDAR\r\n"
                ".\r\nEND:VCALENDAR\r\n--m\r\nContent-Type: text/plain\r\n\r\nafter\r\n--m--\r\n",
         "after\n"},
        {"in a nested alternative's preamble",
         head + "--m\r\nContent-Type: multipart/alternative; boundary=\"a\"\r\n\r\n.\r\n"
                "--a\r\nContent-Type: text/plain\r\n\r\nplain form\r\n--a--\r\n"
                "--m\r\nContent-Type: text/plain\r\n\r\nafter\r\n--m--\r\n",
         "plain form\nafter\n"},
        {"in a text part",
         head + "--m\r\nContent-Type: text/plain\r\n\r\none\r\n.\r\ntwo\r\n--m--\r\n",
         "one\n.\ntwo\n"},
    };
    expectBodies(cases);
}

// A multipart whose body holds no delimiter line is read as the text of
// its body: prose that names a multipart type in a header block (it printed
// nothing), and a nested multipart whose delimiters never come. A preamble
// in front of delimiters is no text.
TEST(NoDelimiter, TheBodyIsText)
{
    std::string prose;
    for (int i = 1; i <= 200; ++i)
        prose += "Line " + std::to_string(i) + " of notes on MIME and its boundaries.\n";
    const std::string notes =
        "Subject: notes on MIME\r\nContent-Type: multipart/mixed; boundary=\"=_x\"\r\n\r\n" +
        crlf(prose);
    const BodyCase cases[] = {
        {"prose", notes, prose},
        {"a nested multipart without delimiters",
         "From: a@example.com\r\nContent-Type: multipart/mixed; boundary=\"m\"\r\n\r\n"
         "--m\r\nContent-Type: multipart/related; boundary=\"never\"\r\n\r\n"
         "caf\xC3\xA9 inside\r\n--m\r\nContent-Type: text/plain\r\n\r\nafter\r\n--m--\r\n",
         "caf\u00e9 inside\nafter\n"},
        {"a preamble before delimiters",
         "From: a@example.com\r\nContent-Type: multipart/mixed; boundary=\"m\"\r\n\r\n"
         "This is a multi-part message in MIME format.\r\n--m\r\n\r\npart\r\n--m--\r\n",
         "part\n"},
    };
    expectBodies(cases);
}

// Text parts are read from memory: the files a call makes do not grow with
// the number of its text parts (each took a file: 10,000 parts, 3.9 s).
// Alternatives hold their plain texts the same way.
TEST(PartsInMemory, TextPartsMakeNoFiles)
{
    auto mixed = [](int n) {
        std::string m = "From: a@example.com\r\nMIME-Version: 1.0\r\n"
                        "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n";
        for (int i = 0; i < n; ++i)
            m += "--b\r\nContent-Type: text/plain; charset=utf-8\r\n"
                 "Content-Transfer-Encoding: quoted-printable\r\n\r\npart " +
                 std::to_string(i) +
                 " caf=C3=A9\r\n--b\r\nContent-Type: multipart/alternative; "
                 "boundary=\"a\"\r\n\r\n--a\r\nContent-Type: text/plain\r\n\r\n"
                 "form " +
                 std::to_string(i) + "\r\n--a--\r\n";
        return m + "--b--\r\n";
    };
    mailtest::TempDir dir;
    long made[2] = {};
    const int counts[2] = {1, 41};
    for (int k = 0; k < 2; ++k) {
        const std::string src = dir.write("many.eml", mixed(counts[k]));
        mailtest::TemporariesMade files;
        Extracted r = extract(src, mailtest::textInfo());
        ASSERT_EQ(0, r.status);
        made[k] = files.take();
        ASSERT_GE(made[k], 0);
        std::string expected;
        for (int i = 0; i < counts[k]; ++i)
            expected +=
                "part " + std::to_string(i) + " caf\u00e9\nform " + std::to_string(i) + "\n";
        EXPECT_EQ(body(expected), bodyOf(r.bytes));
    }
    EXPECT_EQ(0, made[1] - made[0]);
    EXPECT_TRUE(mailtest::leftoverTemporaries().empty());
}

// A part beyond the memory budget goes to a file and comes back whole.
TEST(PartsInMemory, ALargePartComesBackWhole)
{
    std::string text;
    for (int i = 0; text.size() < (size_t(5) << 18); ++i) // 1.25 MiB
        text += "line " + std::to_string(i) + " \u00e9t\u00e9\n";
    mailtest::TempDir dir;
    const std::string src = dir.write(
        "big.eml", "From: a@example.com\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
                   "--b\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" +
                       crlf(text) + "--b--\r\n");
    Extracted r = extract(src, mailtest::textInfo());
    ASSERT_EQ(0, r.status);
    EXPECT_TRUE(bodyOf(r.bytes) == body(text))
        << "sizes " << bodyOf(r.bytes).size() << " and " << body(text).size();
    EXPECT_TRUE(mailtest::leftoverTemporaries().empty());
}
