// Header lines, character sets and bodies of one message. Exact output.
#include "msg_test_support.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstring>
#include <sstream>

#include <utility>

using namespace msgtest;

namespace {

const char kHeader[] = "From: \"Alice Example\"  <alice@example.com>\n"
                       "To: \"Bob; Carol\"<bob@example.com; carol@example.com>\n"
                       "Cc:Dave\nBcc:Eve\nDate: Thu, 2 Jan 2020 03:04:05 +0000\n";

TEST(MessageText, Utf16PropertiesAndHeaderLines)
{
    Extracted r = extractFixture("unicode.msg");
    ASSERT_EQ(0, r.status);
    EXPECT_EQ(out(std::string(kHeader) +
                  "Subject:Quarterly report\nContent:\nPlain body text.\nSecond line.\n\n"),
              r.bytes);
}

TEST(MessageText, EightBitPropertiesInCodePage1252)
{
    // The Internet code page 1252 is the Windows set: curly quotes, the en
    // dash and the euro sign survive.
    Extracted r = extractFixture("cp1252.msg");
    ASSERT_EQ(0, r.status);
    EXPECT_EQ(out(std::string(kHeader) + "Subject:R\u00e9sum\u00e9 \u2013 final\nContent:\n"
                                         "Caf\u00e9 \u2019quoted\u2019 \u20ac5\n\n"),
              r.bytes);
}

TEST(MessageText, LanguageChoosesTheSetOfUndeclaredText)
{
    // No Internet code page, no HTML declaration: Simplified Chinese reads
    // the 8-bit text as GBK.
    Extracted r = extractFixture("gbk.msg", 0, 0, "Simplified Chinese");
    ASSERT_EQ(0, r.status);
    EXPECT_EQ(out("From: \"\u5f20\u4e09\"  \nTo: \nCc:\nBcc:\nDate:\n"
                  "Subject:\u5b63\u5ea6\u62a5\u544a\nContent:\n\u4e2d\u6587\u6b63\u6587\n\n"),
              r.bytes);
}

TEST(MessageText, LatinOneTextIsReadAsWindows1252)
{
    // No Internet code page, no HTML declaration: an English user's 8-bit
    // text is taken as Latin-1, whose bytes 0x80..0x9F are the windows-1252
    // characters mail programs write there.
    for (bool second : {false, true}) {
        SCOPED_TRACE(second ? "second build" : "first build");
        Extracted r = extract(fixture("latin1_undeclared.msg"),
                              mailtest::textInfo("UTF-8", 0, 0, "English"), second);
        ASSERT_EQ(0, r.status);
        EXPECT_EQ(out("From:\nTo: \nCc:\nBcc:\nDate:\nSubject:\u0152uvre \u20ac 5\nContent:\n"
                      "\u0152uvre \u0160koda \u0178vonne \u201cquoted\u201d \u20ac 5\n\n"),
                  r.bytes);
    }
}

// A set the message declares and the converter knows, by its HTML body's
// META or by its Internet code page, is the set of its 8-bit text, also for
// a user whose language would choose another.
TEST(MessageText, DeclaredSetsTheConverterKnows)
{
    const std::string hello = "\u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440!";
    for (const char* name : {"cp1251_html_meta.msg", "koi8r_codepage.msg", "cp1251_codepage.msg"}) {
        for (bool second : {false, true}) {
            SCOPED_TRACE(std::string(name) + (second ? " second build" : " first build"));
            Extracted r = extract(fixture(name), mailtest::textInfo("UTF-8", 0, 0, "English"),
                                  second);
            ASSERT_EQ(0, r.status);
            const std::string subject = out("Subject:" + hello + "\n").substr(3);
            EXPECT_NE(std::string::npos, r.bytes.find(subject)) << r.bytes;
        }
    }
    for (const char* name : {"koi8r_codepage.msg", "cp1251_codepage.msg"}) {
        SCOPED_TRACE(name);
        Extracted r = extractFixture(name, 0, 0, "English");
        ASSERT_EQ(0, r.status);
        const std::string body = out("Content:\n" + hello + "\n").substr(3);
        EXPECT_NE(std::string::npos, r.bytes.find(body)) << r.bytes;
    }
    // ISO-8859-16 (28606), a set the converter decodes by a table of its own
    // (it was read as windows-1252).
    const std::string romanian = "\u0218coala \u0219i \u021bara, \u0141\u00f3d\u017a";
    for (bool second : {false, true}) {
        SCOPED_TRACE(second ? "ISO-8859-16, second build" : "ISO-8859-16, first build");
        Extracted r = extract(fixture("latin10_codepage.msg"),
                              mailtest::textInfo("UTF-8", 0, 0, "English"), second);
        ASSERT_EQ(0, r.status);
        const std::string text =
            out("Subject:" + romanian + "\nContent:\n" + romanian + "\n").substr(3);
        EXPECT_NE(std::string::npos, r.bytes.find(text)) << r.bytes;
    }
}

// A property's own type decides how its bytes are read. An Internet code
// page of UTF-16 or UTF-32 says nothing of 8-bit strings (they are never
// read as UTF-16 or UTF-32: the message code page's 8-bit set, else
// windows-1252); UTF-8 (65001) is an 8-bit set; UTF-16 strings are
// UTF-16LE whatever the code page. The filter's own labels never pass
// through the message's set.
TEST(MessageText, EightBitStringsUnderACodePageOfWiderUnits)
{
    const std::string latin = "Caf\u00e9 \u20ac 5";
    const std::string cyrillic = "\u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440!";
    struct Case {
        const char* file;
        std::string text;
    } cases[] = {
        {"cp1200_8bit.msg", latin},    {"cp1201_8bit.msg", latin},
        {"cp12000_8bit.msg", latin},   {"cp12001_8bit.msg", latin},
        {"cp65001_8bit.msg", latin},   {"cp1200_msgcp1251.msg", cyrillic},
        {"cp1200_unicode.msg", latin},
    };
    // Without a language the caller's output set stood in for the set of
    // the 8-bit strings.
    for (const Case& c : cases) {
        for (const char* lang : {"English", ""})
            for (bool second : {false, true}) {
                SCOPED_TRACE(std::string(c.file) + " [" + lang + "]" +
                             (second ? " second build" : " first build"));
                Extracted r =
                    extract(fixture(c.file), mailtest::textInfo("UTF-8", 0, 0, lang), second);
                ASSERT_EQ(0, r.status);
                EXPECT_EQ(out("From: \"Alice\"  \nTo: \nCc:\nBcc:\nDate:\nSubject:Hello subject " +
                              c.text + "\nContent:\nWorld body " + c.text + "\n\n"),
                          r.bytes);
            }
    }
}

// A message that declares ASCII holds Latin-1 letters all the same: the
// caller's language still chooses the set.
TEST(MessageText, DeclaredAsciiLeavesTheLanguageSet)
{
    Extracted r = extractFixture("ascii_html_meta.msg", 0, 0, "English");
    ASSERT_EQ(0, r.status);
    EXPECT_NE(std::string::npos, r.bytes.find(out("Subject:Caf\u00e9 \u20ac 5\n").substr(3)))
        << r.bytes;
}

// The recipient property stream: the 8-byte header of a recipient, then
// the recipient type (0x0C15, a 4-byte value) as a 16-byte entry.
std::string recipientProperties(int type)
{
    std::string p(8, '\0');
    if (type < 0)
        return p;
    const char entry[16] = {0x03, 0x00, 0x15, 0x0C, 0x06, 0x00, 0x00, 0x00, static_cast<char>(type),
                            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    return p + std::string(entry, sizeof entry);
}

struct Recipient {
    int type; // 1 To, 2 Cc, 3 Bcc, -1 none
    const char* address;
    const char* display;
};

// A Unicode message whose recipient storages are numbered in the order given.
std::string messageWithRecipients(const char* displayTo, const std::vector<Recipient>& recipients)
{
    std::vector<CfbNode> root = {
        stream("__properties_version1.0", std::string(32, '\0')),
        stream("__substg1.0_001A001F", utf16le("IPM.Note")),
        stream("__substg1.0_0037001F", utf16le("recipients")),
        stream("__substg1.0_0E04001F", utf16le(displayTo)),
        stream("__substg1.0_1000001F", utf16le("Body.\r\n")),
    };
    for (size_t i = 0; i < recipients.size(); ++i) {
        const Recipient& r = recipients[i];
        std::vector<CfbNode> kids = {
            stream("__properties_version1.0", recipientProperties(r.type))};
        if (r.address)
            kids.push_back(stream("__substg1.0_3003001F", utf16le(r.address)));
        if (r.display)
            kids.push_back(stream("__substg1.0_3001001F", utf16le(r.display)));
        char name[32];
        std::snprintf(name, sizeof name, "__recip_version1.0_#%08zX", i);
        root.push_back(storage(name, kids));
    }
    return compoundFileOf(root);
}

// The "To:" line names the recipients whose type is To, in the order of
// their storages, whatever order the recipient table lists To, Cc and Bcc
// recipients in: a To recipient without an address gives its display name
// or nothing (and no separator: "; " stands only between two names), never
// the address of the recipient that happens to stand at its place in the
// table. Recipients without a type keep one place per display name.
TEST(MessageText, ToLineNamesTheRecipientsOfTypeTo)
{
    struct Case {
        const char* what;
        const char* displayTo;
        std::vector<Recipient> recipients;
        const char* toLine;
    } cases[] = {
        {"Cc recipients first, To recipients without addresses",
         "someone1@example.com; someone2@example.com",
         {{2, "ccsomeoneelse1@example.com", "Else One"},
          {2, "ccsomeoneelse2@example.com", "Else Two"},
          {1, nullptr, "someone1@example.com"},
          {1, nullptr, nullptr}},
         "To: \"someone1@example.com; someone2@example.com\"<someone1@example.com>"},
        {"a To recipient with nothing between two with addresses",
         "Bob; ; Carol",
         {{1, "bob@example.com", "Bob"}, {1, nullptr, nullptr}, {1, "carol@example.com", "Carol"}},
         "To: \"Bob; ; Carol\"<bob@example.com; carol@example.com>"},
        {"an untyped recipient with no address",
         "Bob; Carol; Dave",
         {{-1, "bob@example.com", nullptr},
          {-1, nullptr, "Carol"},
          {-1, "dave@example.com", nullptr}},
         "To: \"Bob; Carol; Dave\"<bob@example.com; dave@example.com>"},
        {"To, Bcc and Cc recipients interleaved",
         "Bob; Carol",
         {{3, "hidden@example.com", nullptr},
          {1, "bob@example.com", "Bob"},
          {2, "dave@example.com", "Dave"},
          {1, "carol@example.com", "Carol"}},
         "To: \"Bob; Carol\"<bob@example.com; carol@example.com>"},
        {"recipients without a type",
         "Bob; Carol",
         {{-1, "bob@example.com", nullptr}, {-1, "carol@example.com", nullptr}},
         "To: \"Bob; Carol\"<bob@example.com; carol@example.com>"},
    };
    mailtest::TempDir dir;
    for (const Case& c : cases) {
        const std::string src =
            dir.write("r.msg", messageWithRecipients(c.displayTo, c.recipients));
        for (bool second : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (second ? ", second build" : ", first build"));
            Extracted r = extract(src, mailtest::textInfo("UTF-8", 0, 0, "English"), second);
            ASSERT_EQ(0, r.status);
            EXPECT_NE(std::string::npos, r.bytes.find(std::string(c.toLine) + "\r\nCc:"))
                << r.bytes;
        }
    }
}

TEST(MessageText, MissingPropertiesLeaveTheLabels)
{
    Extracted r = extractFixture("bare.msg");
    ASSERT_EQ(0, r.status);
    EXPECT_EQ(out("From:\nTo: \nCc:\nBcc:\nDate:\nSubject:\nContent:\n\n"), r.bytes);
}

TEST(MessageText, HtmlBeatsRtfAndPlain)
{
    Extracted r = extractFixture("html_rtf_plain.msg");
    ASSERT_EQ(0, r.status);
    EXPECT_EQ(out("From:\nTo: \nCc:\nBcc:\nDate:\nSubject:three bodies\nContent:\n") +
                  "[html]<html><body><p>HTML body text</p></body></html>[/html]\r\n",
              r.bytes);
    // In stream mode the HTML text reaches the stream at once, ahead of the
    // header lines.
    Extracted s = extractStream(fixture("html_rtf_plain.msg"), mailtest::textInfo());
    ASSERT_EQ(0, s.status);
    EXPECT_EQ(0u, s.bytes.find("[html]<html>"));
    EXPECT_NE(std::string::npos, s.bytes.find("Subject:three bodies\r\nContent:\r\n\r\n"));
}

TEST(MessageText, RtfTheDispatcherRefusesGivesThePlainBody)
{
    Extracted r = extractFixture("rtf_plain.msg");
    ASSERT_EQ(0, r.status);
    EXPECT_EQ(out("From:\nTo: \nCc:\nBcc:\nDate:\nSubject:rtf and plain\nContent:\n"
                  "plain fallback text\n"),
              r.bytes);
}

TEST(MessageText, FailingHtmlChildEndsTheMessage)
{
    // The child's failure is the call's status; the output exists but holds
    // nothing of the message.
    Extracted r = extractFixture("html_fails.msg");
    EXPECT_EQ(QF_CHILD_FAILED, r.status);
    EXPECT_TRUE(r.exists);
    EXPECT_EQ("", r.bytes);
    EXPECT_TRUE(mailtest::leftoverTemporaries().empty());
}

TEST(MessageText, SecondBuildChunksAndTrailingNul)
{
    // A 10-byte UTF-16 subject ending in a NUL character: 8 bytes of text in
    // both builds. A 512-byte body ending in one: the second build writes the
    // whole chunk, NUL included; the first drops control codes.
    Extracted first = extractFixture("nul_subject.msg");
    Extracted second = extract(fixture("nul_subject.msg"), mailtest::textInfo(), true);
    ASSERT_EQ(0, first.status);
    ASSERT_EQ(0, second.status);
    const std::string xs(255, 'x');
    EXPECT_EQ(out("From:\nTo: \nCc:\nBcc:\nDate:\nSubject:abcd\nContent:\n" + xs + "\n"),
              first.bytes);
    EXPECT_EQ(out("From:\nTo: \nCc:\nBcc:\nDate:\nSubject:abcd\nContent:\n" + xs) +
                  std::string("\0", 1) + "\r\n",
              second.bytes);
    // Everything else reads alike.
    Extracted a = extractFixture("cp1252.msg");
    Extracted b = extract(fixture("cp1252.msg"), mailtest::textInfo(), true);
    EXPECT_EQ(a.bytes, b.bytes);
}

TEST(MessageText, LimitCutsOnACharacterBoundary)
{
    // 3 (BOM) + 33 bytes of "From:" line + ... : the cut falls inside the
    // subject's multi-byte characters and keeps them whole.
    Extracted whole = extractFixture("cp1252.msg");
    const size_t at = whole.bytes.find("R\xC3\xA9sum");
    ASSERT_NE(std::string::npos, at);
    TEXTINFO_V5 ti = mailtest::textInfo("UTF-8", 0x400000);
    ti.Size = static_cast<int64_t>(at + 2); // "R" and half of the "é"
    Extracted r = extract(fixture("cp1252.msg"), ti);
    EXPECT_EQ(QF_ERR_LIMIT, r.status);
    EXPECT_EQ(whole.bytes.substr(0, at + 1), r.bytes);
    // The caller's record stays as it was, also while children and the
    // limit are at work.
    mailtest::TempDir dir;
    VYR_DOCINFO di = {};
    for (const char* name : {"cp1252.msg", "attached_msg.msg", "html_rtf_plain.msg"}) {
        TEXTINFO_V5 rec = mailtest::textInfo("UTF-8", 0x400000, 0x2 | 0x8);
        rec.Size = 300;
        const TEXTINFO_V5 before = rec;
        GetTextWithErrCallback(fixture(name).c_str(), dir.file("o.txt").c_str(), &rec, &di,
                               nullptr);
        EXPECT_EQ(0, std::memcmp(&before, &rec, sizeof rec)) << name;
        std::ostringstream os;
        GetTextStreamWithErrCallback(fixture(name).c_str(), &os, &rec, &di, nullptr);
        EXPECT_EQ(0, std::memcmp(&before, &rec, sizeof rec)) << name;
    }
}

TEST(MessageText, NulBeforeLineEndsAndOtherLineEndKinds)
{
    Extracted r = extractFixture("bare.msg", 0x4000000);
    ASSERT_EQ(0, r.status);
    // Only the line end the writer adds itself gets the NUL.
    EXPECT_EQ(out("From:\nTo: \nCc:\nBcc:\nDate:\nSubject:\nContent:\n") + std::string("\0\r\n", 3),
              r.bytes);
    Extracted lf = extractFixture("bare.msg", 0x20);
    EXPECT_EQ("\xEF\xBB\xBF"
              "From:\nTo: \nCc:\nBcc:\nDate:\nSubject:\nContent:\n\n",
              lf.bytes);
}

long peakResidentKb()
{
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

TEST(MessageText, StatedStreamSizesBeyondTheFile)
{
    // A damaged directory may state sizes near 2 GB for the body and the
    // compressed RTF; the buffers grow with the bytes the file really holds.
    const std::pair<const char*, const char*> cases[] = {
        {"unicode.msg", "__substg1.0_1000001F"},
        {"rtf_plain.msg", "__substg1.0_10090102"},
        {"html_rtf_plain.msg", "__substg1.0_1013001E"},
    };
    for (const auto& [file, name] : cases) {
        const std::string original = mailtest::readFile(fixture(file));
        std::string utf16;
        for (const char* p = name; *p; ++p)
            utf16 += std::string{*p, '\0'};
        std::string bytes = original;
        const size_t at = bytes.find(utf16);
        ASSERT_NE(std::string::npos, at) << name;
        ASSERT_EQ(0u, at % 128) << name; // a directory entry starts with its name
        const char huge[4] = {'\xF0', '\xFF', '\xFF', '\x7F'};
        bytes.replace(at + 120, 4, huge, 4);
        mailtest::TempDir dir;
        const long peakBefore = peakResidentKb();
        Extracted r = extract(dir.write("huge.msg", bytes), mailtest::textInfo());
        EXPECT_LT(peakResidentKb() - peakBefore, 256 * 1024) << name;
        EXPECT_EQ(0, r.status) << name;
        EXPECT_LT(r.bytes.size(), original.size()) << name;
    }
}

} // namespace
