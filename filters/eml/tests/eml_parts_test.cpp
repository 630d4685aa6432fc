// Where one body part ends and the next begins: each part's transfer
// encoding starts afresh, each part's text ends its line, a nested
// multipart's delimiters win over those of the message around it, and an
// HTML part read by the HTML filter itself continues the output without a
// second byte-order mark.
#include "eml_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>

using namespace emltest;

namespace {

size_t count(const std::string& s, const std::string& what)
{
    size_t n = 0;
    for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1))
        ++n;
    return n;
}

struct PartCase {
    const char* file;
    uint32_t option1;
    const char* body; // after "Content: " and its line end; "\n" is CR LF
};

class Parts : public ::testing::TestWithParam<PartCase>
{};

TEST_P(Parts, GiveTheirTextOnLinesOfTheirOwn)
{
    Extracted r = extractFixture(GetParam().file, 0, GetParam().option1);
    ASSERT_EQ(0, r.status) << GetParam().file;
    EXPECT_EQ(out(GetParam().body).substr(3), bodyOf(r.bytes)) << GetParam().file;
    EXPECT_TRUE(mailtest::leftoverTemporaries().empty());
}

const PartCase kParts[] = {
    // A part without Content-Transfer-Encoding is 7bit, whatever the part
    // before it was: after a base64 text part, after a base64 attachment,
    // and for the HTML alternative after a base64 plain one.
    {"after_base64.eml", 0, "First part, in base64.\nSecond part, seven-bit text.\n"},
    {"after_attachment.eml", 0, "Text after the attachment.\n"},
    {"after_attachment.eml", 0x2,
     "\nAttach1:\nattachmemt_name: report.pdf\n\n[pdf 125 bytes]\nText after the attachment.\n"},
    {"after_base64_alternative.eml", 0,
     "[html]<HTML><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html;charset=us-ascii\"><p>HTML "
     "alternative.</p>\n[/html]\n"},
    // Decoded text that does not end its line (base64 without a last line
    // end, quoted-printable ending in a soft line break) is not run into
    // the next part.
    {"unended_parts.eml", 0,
     "End of the first message!\nThis is the second part.\nAnd the third.\n"},
    // The alternative nested in the mixed message ends at its own closing
    // delimiter, with its own boundary or with the one of the message: its
    // HTML part is handed over, then the next part of the message follows.
    {"nested_alternative.eml", 0,
     "[html]<HTML><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html;charset=us-ascii\"><p>Some removed "
     "test.</p>\n[/html]\nAfter the alternative.\n"},
    {"same_boundary.eml", 0,
     "[html]<HTML><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html;charset=us-ascii\"><p>Some removed "
     "test.</p>\n[/html]\nAfter the alternative.\n"},
};

INSTANTIATE_TEST_SUITE_P(Fixtures, Parts, ::testing::ValuesIn(kParts),
                         [](const ::testing::TestParamInfo<PartCase>& i) {
                             std::string n = i.param.file;
                             n = n.substr(0, n.find('.'));
                             return n + (i.param.option1 ? "_attached" : "");
                         });

// While it lives, the dispatcher reads children with the real HTML and
// text filters (and this mail filter) instead of the stand-ins.
class RealFilters
{
public:
    RealFilters() { mailtest::useStandInFilters(QF_MAIL_REAL_FILTERS); }
    ~RealFilters() { mailtest::useStandInFilters(QF_MAIL_TEST_FILTERS); }
};

// The HTML part goes through the dispatcher to the HTML filter, which
// writes into the output the mail filter has begun: one byte-order mark at
// the start of the output, none in the middle, in file and stream output
// and in UTF-8 and UTF-16.
TEST(RealHtmlFilter, ContinuesTheOutputWithoutASecondByteOrderMark)
{
    RealFilters real;
    const std::string text =
        "Text before the HTML part.\nHello from the HTML part.\nText after the HTML part.\n";
    Extracted f = extractFixture("html_part.eml", 0, 0);
    ASSERT_EQ(0, f.status);
    EXPECT_EQ(out(text).substr(3), bodyOf(f.bytes));
    EXPECT_EQ(1u, count(f.bytes, "\xEF\xBB\xBF"));
    EXPECT_EQ(0u, f.bytes.find("\xEF\xBB\xBF"));
    Extracted s = extractStream(fixture("html_part.eml"), mailtest::textInfo());
    ASSERT_EQ(0, s.status);
    EXPECT_EQ(f.bytes, s.bytes);

    TEXTINFO_V5 ti = mailtest::textInfo("UTF-16");
    ti.bBigEndian = 1;
    Extracted w = extract(fixture("html_part.eml"), ti);
    ASSERT_EQ(0, w.status);
    EXPECT_EQ(1u, count(w.bytes, std::string("\xFE\xFF", 2)));
    EXPECT_EQ(0u, w.bytes.find(std::string("\xFE\xFF", 2)));
}

TEST(RealHtmlFilter, NestedAlternativeWithTheMessageBoundaryGivesItsText)
{
    RealFilters real;
    for (const char* name : {"same_boundary.eml", "nested_alternative.eml"}) {
        Extracted r = extractFixture(name);
        ASSERT_EQ(0, r.status) << name;
        // The line end in front is the one of the paragraph.
        EXPECT_EQ(out("\nSome removed test.\nAfter the alternative.\n").substr(3), bodyOf(r.bytes))
            << name;
    }
}


// The text of a message given as bytes, read with the real HTML and text
// filters; the status must be 0.
std::string messageBody(const std::string& message)
{
    RealFilters real;
    mailtest::TempDir dir;
    Extracted r = extract(dir.write("m.eml", message), mailtest::textInfo());
    EXPECT_EQ(0, r.status);
    return bodyOf(r.bytes);
}

const std::string kHello = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, "
                           "\xD0\xBC\xD0\xB8\xD1\x80!"; // in UTF-8
const std::string kHelloKoi8 = "\xF0\xD2\xC9\xD7\xC5\xD4, \xCD\xC9\xD2!";
const std::string kHello1251 = "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0!";

// An HTML body whose set only its MIME header names is read in that set,
// as the message's plain-text bodies in it are: as a single body, as the
// HTML alternative and as a part of a mixed message.
TEST(RealHtmlFilter, HtmlInTheSetItsMimeHeaderNames)
{
    const std::string head = "From: a@example.com\r\nSubject: s\r\nMIME-Version: 1.0\r\n";
    struct Case {
        const char* what;
        std::string message;
    } cases[] = {
        {"single body",
         head + "Content-Type: text/html; charset=koi8-r\r\n\r\n<html><body><p>" + kHelloKoi8 +
             "</p></body></html>\r\n"},
        {"alternative",
         head + "Content-Type: multipart/alternative; boundary=\"b1\"\r\n\r\n--b1\r\n"
                "Content-Type: text/plain; charset=windows-1251\r\n\r\n" +
             kHello1251 +
             "\r\n--b1\r\nContent-Type: text/html; charset=windows-1251\r\n\r\n<html><body><p>" +
             kHello1251 + "</p></body></html>\r\n--b1--\r\n"},
        {"mixed",
         head + "Content-Type: multipart/mixed; boundary=\"b2\"\r\n\r\n--b2\r\n"
                "Content-Type: text/html; charset=KOI8-R\r\n\r\n<html><body><p>" +
             kHelloKoi8 + "</p></body></html>\r\n--b2--\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string body = messageBody(c.message);
        EXPECT_NE(std::string::npos, body.find(kHello)) << body;
    }
}


// A part whose type is text/html is HTML whatever elements it holds: a
// mail program's HTML alternative of a single DIV gives its text, not its
// markup, as a single body, as the alternative and as a part of a mixed
// message.
TEST(RealHtmlFilter, HtmlPartWithoutHtmlParagraphOrBreakElements)
{
    const std::string head = "From: a@example.com\r\nMIME-Version: 1.0\r\n";
    const std::string html = "<div dir=3D\"ltr\">Sounds good, see you at 3pm in the caf=C3=A9.</div>\r\n";
    const std::string htmlHead = "Content-Type: text/html; charset=\"UTF-8\"\r\n"
                                 "Content-Transfer-Encoding: quoted-printable\r\n\r\n";
    struct Case {
        const char* what;
        std::string message;
    } cases[] = {
        {"single body", head + htmlHead + html},
        {"alternative",
         head + "Content-Type: multipart/alternative; boundary=\"000000000000a1b2c3\"\r\n\r\n"
                "--000000000000a1b2c3\r\n"
                "Content-Type: text/plain; charset=\"UTF-8\"\r\n"
                "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
                "Sounds good, see you at 3pm in the caf=C3=A9.\r\n\r\n"
                "--000000000000a1b2c3\r\n" +
             htmlHead + html + "\r\n--000000000000a1b2c3--\r\n"},
        {"mixed",
         head + "Content-Type: multipart/mixed; boundary=\"m\"\r\n\r\n--m\r\n" + htmlHead + html +
             "--m--\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(out("Sounds good, see you at 3pm in the caf\u00e9.\n").substr(3),
                  messageBody(c.message));
    }
}

// A text part in a set the converter cannot open is read as if it declared
// none: its bytes are UTF-8 when they read as UTF-8, else in the set of the
// caller's language. Mail programs write "unknown-8bit", "x-user-defined"
// and misspelt names; such a part printed nothing, a single body only the
// labels before it. A single body that declares no set at all is read the
// same way. The log names the set.
TEST(UnknownSets, PartsAreReadAsUndeclared)
{
    const std::string latin1 = "Caf\xE9 na\xEFve text", utf8 = "Caf\xC3\xA9 na\xC3\xAFve text";
    const std::string sjis = "\x93\xFA\x96\x7B\x8C\xEA", japanese = "\u65e5\u672c\u8a9e";
    // Without a language the default set (Japanese) stands only when the
    // bytes read in it; Latin-1 bytes do not.
    struct Text {
        const char* what;
        std::string bytes;
        const char* lang;
        std::string expected;
    } texts[] = {
        {"Latin-1", latin1, "English", utf8}, {"UTF-8", utf8, "English", utf8},
        {"Latin-1", latin1, "", utf8},        {"UTF-8", utf8, "", utf8},
        {"Shift_JIS", sjis, "", japanese},    {"Shift_JIS", sjis, "Japanese", japanese},
    };
    const std::string head = "From: a@example.com\r\nSubject: sets\r\nMIME-Version: 1.0\r\n";
    auto type = [](const std::string& set) {
        return "Content-Type: text/plain" + (set.empty() ? "" : "; charset=" + set) +
               "\r\nContent-Transfer-Encoding: 8bit\r\n";
    };
    auto single = [&](const std::string& set, const std::string& text) {
        return head + type(set) + "\r\n" + text + "\r\nSecond line.\r\n";
    };
    auto mixed = [&](const std::string& set, const std::string& text) {
        return head + "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n" + type(set) +
               "\r\n" + text +
               "\r\n--b\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n"
               "Second line.\r\n--b--\r\n";
    };
    auto alternative = [&](const std::string& set, const std::string& text) {
        return head + "Content-Type: multipart/alternative; boundary=\"b\"\r\n\r\n--b\r\n" +
               type(set) + "\r\n" + text + "\r\nSecond line.\r\n--b--\r\n";
    };
    struct Shape {
        const char* what;
        std::function<std::string(const std::string&, const std::string&)> message;
        const char* after; // the text behind the part's own line
    } shapes[] = {
        {"single", single, "\nSecond line.\n"},
        {"mixed", mixed, "\nSecond line.\n"},
        {"alternative", alternative, "\nSecond line.\n"},
    };
    const std::string sets[] = {"x-unknown-charset", "unknown-8bit",        "x-user-defined",
                                "iso-8859-l",        std::string(300, 'x'), ""};
    mailtest::TempDir dir;
    for (const Shape& shape : shapes) {
        for (const std::string& set : sets) {
            if (set.empty() && std::strcmp(shape.what, "single") != 0)
                continue; // undeclared parts of multipart messages keep their own rule
            for (const Text& text : texts) {
                SCOPED_TRACE(std::string(shape.what) + " [" + set.substr(0, 20) + "] " + text.what +
                             " [" + text.lang + "]");
                const std::string src = dir.write("sets.eml", shape.message(set, text.bytes));
                const std::string outPath = dir.file("sets.txt");
                TEXTINFO_V5 ti = mailtest::textInfo("UTF-8", QF_OPT_LOG, 0, text.lang);
                VYR_DOCINFO di{};
                ASSERT_EQ(0,
                          GetTextWithErrCallback(src.c_str(), outPath.c_str(), &ti, &di, nullptr));
                EXPECT_EQ(out(text.expected + shape.after).substr(3),
                          bodyOf(mailtest::readFile(outPath)));
                if (!set.empty()) {
                    const std::string log = mailtest::readFile(outPath + ".eml.log");
                    EXPECT_NE(std::string::npos, log.find(set.substr(0, 20))) << log;
                }
            }
        }
    }
}

// Attachments the caller does not ask for (no option1 2) are skipped, not
// decoded into files that are removed again: a message of 100,000
// attachments made and removed 100,000 files. The files a call makes do not
// grow with the number of attachments; asked for, each has its file.
TEST(Attachments, NotAskedForMakeNoFiles)
{
    const std::string head = "From: a@example.com\r\nSubject: many\r\nMIME-Version: 1.0\r\n";
    auto mixed = [&](int n) {
        std::string m = head + "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
                               "--b\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n"
                               "Body text.\r\n";
        for (int i = 0; i < n; ++i)
            m += "--b\r\nContent-Type: application/octet-stream; name=\"f" + std::to_string(i) +
                 ".bin\"\r\nContent-Disposition: attachment; filename=\"f" + std::to_string(i) +
                 ".bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\nAAECAwQFBgc=\r\n";
        return m + "--b--\r\n";
    };
    auto digest = [&](int n) {
        std::string m = head + "Content-Type: multipart/digest; boundary=\"D\"\r\n\r\n";
        for (int i = 0; i < n; ++i)
            m += "--D\r\n\r\nFrom: x@example.com\r\nSubject: entry " + std::to_string(i) +
                 "\r\n\r\nEntry body.\r\n\r\n";
        return m + "--D--\r\n";
    };
    struct Case {
        const char* what;
        std::function<std::string(int)> message;
        uint32_t option1;
        long perAttachment; // files made at least for each attachment
    } cases[] = {
        {"mixed", mixed, 0, 0},
        {"mixed, no labels", mixed, 0x8000, 0},
        {"digest", digest, 0, 0},
        {"mixed, asked for", mixed, 0x2, 1},
        {"digest, asked for", digest, 0x2, 1},
    };
    mailtest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        long made[2] = {};
        const int counts[2] = {1, 41};
        for (int k = 0; k < 2; ++k) {
            const std::string src = dir.write("many.eml", c.message(counts[k]));
            mailtest::TemporariesMade files;
            Extracted r = extract(src, mailtest::textInfo("UTF-8", 0, c.option1));
            ASSERT_EQ(0, r.status);
            made[k] = files.take();
            ASSERT_GE(made[k], 0);
        }
        // Asked for, an attached message also makes the files of its own call.
        if (c.perAttachment == 0)
            EXPECT_EQ(0, made[1] - made[0]);
        else
            EXPECT_LE(c.perAttachment * (counts[1] - counts[0]), made[1] - made[0]);
        EXPECT_TRUE(mailtest::leftoverTemporaries().empty());
    }
}

} // namespace
