// The command-line host's --info over documents made by LibreOffice and by
// python3 (fixtures/formats/make_formats.py): every format is named as
// detection names it, and Word documents, text files, HTML pages and 1-2-3
// workbooks reach their filters.
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace txiftest;

namespace {

std::string formatFixture(const char* name)
{
    return std::string(QF_TXIF_FIXTURES) + "/formats/" + name;
}

} // namespace

TEST(DetectEndToEnd, InfoOfOfficeDocumentsMailAndText)
{
    struct Case {
        const char* file;
        const char* info;
    };
    const Case cases[] = {
        // LibreOffice's file-information block and workbook records name
        // no later version; the language and COUNTRY records say English.
        {"office.doc", "format: Word 98\nsubformat: \ncountry: English\nformat id: 308\n"
                       "class: 22\nversion: 8.0\nencrypted: no\n"},
        {"office.xls", "format: Excel 98\nsubformat: \ncountry: English\nformat id: 321\n"
                       "class: 2\nversion: 7.0\nencrypted: no\n"},
        {"office.ppt", "format: PowerPoint 97/2000/XP\nsubformat: \ncountry: \nformat id: 316\n"
                       "class: 6\nversion: 7.0\nencrypted: no\n"},
        {"office.docx", "format: Word 2013\nsubformat: \ncountry: \nformat id: 426\nclass: 1\n"
                        "version: 2013.0\nencrypted: no\n"},
        {"office.xlsx", "format: Excel 2013\nsubformat: \ncountry: \nformat id: 431\nclass: 2\n"
                        "version: 2013.0\nencrypted: no\n"},
        {"office.pptx", "format: PowerPoint 2013\nsubformat: \ncountry: \nformat id: 436\n"
                        "class: 6\nversion: 2013.0\nencrypted: no\n"},
        {"office.odt", "format: Open Office 3.1 Writer\nsubformat: \ncountry: \nformat id: 406\n"
                       "class: 1\nversion: 3.0\nencrypted: no\n"},
        {"office.ods", "format: Open Office 3.1 Calc\nsubformat: \ncountry: \nformat id: 403\n"
                       "class: 2\nversion: 3.0\nencrypted: no\n"},
        {"office.odp", "format: Open Office 3.1 Presentation\nsubformat: \ncountry: \n"
                       "format id: 405\nclass: 6\nversion: 3.0\nencrypted: no\n"},
        {"office.pdf", "format: PDF1.6\nsubformat: \ncountry: \nformat id: 200\nclass: 1\n"
                       "version: 6.0\nencrypted: no\n"},
        {"office.html", "format: HTML\nsubformat: \ncountry: \nformat id: 210\nclass: 1\n"
                        "version: 0.0\nencrypted: no\n"},
        {"office.rtf", "format: Microsoft RTF\nsubformat: \ncountry: \nformat id: 45\nclass: 1\n"
                       "version: 0.0\nversion text: 1\nencrypted: no\n"},
        {"mail.eml", "format: EML\nsubformat: \ncountry: \nformat id: 367\nclass: 1\n"
                     "version: 0.0\nencrypted: no\n"},
        {"text-utf8.txt", "format: TEXT\nsubformat: UTF-8\ncountry: \nformat id: 0\nclass: 27\n"
                          "version: 0.0\nencrypted: no\n"},
        {"text-sjis.txt", "format: TEXT\nsubformat: WINDOWS31J\ncountry: \nformat id: 0\n"
                          "class: 27\nversion: 0.0\nencrypted: no\n"},
        {"text-eucjp.txt", "format: TEXT\nsubformat: EUC-JP\ncountry: \nformat id: 0\nclass: 27\n"
                           "version: 0.0\nencrypted: no\n"},
        {"text-gbk.txt", "format: TEXT\nsubformat: GBK\ncountry: \nformat id: 0\nclass: 27\n"
                         "version: 0.0\nencrypted: no\n"},
        {"text-euckr.txt", "format: TEXT\nsubformat: KS_C_5601-1987\ncountry: \nformat id: 0\n"
                           "class: 27\nversion: 0.0\nencrypted: no\n"},
        {"text-utf16.txt", "format: TEXT\nsubformat: UTF-16\ncountry: \nformat id: 0\nclass: 27\n"
                           "version: 0.0\nencrypted: no\n"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CliRun r = runCli(dir, {"--info", formatFixture(c.file)});
        EXPECT_EQ(0, r.exit) << r.err;
        EXPECT_EQ(c.info, r.out);
    }
}

TEST(DetectEndToEnd, WordDocumentStillGivesItsText)
{
    TempDir dir;
    CliRun r = runCli(dir, {formatFixture("office.doc")}, QF_REAL_FILTER_DIR);
    EXPECT_EQ(0, r.exit) << r.err;
    EXPECT_NE(std::string::npos,
              r.out.find("Detection fixture: the quick brown fox jumps over the lazy dog."))
        << r.out;
}

TEST(DetectEndToEnd, TextAndHtmlReachTheirFilters)
{
    // Shift_JIS text converted by the plain-text filter, and a Shift_JIS
    // page declared in its META by the HTML filter, both printed as UTF-8.
    TempDir dir;
    CliRun r =
        runCli(dir, {std::string(QF_TEXT_FIXTURES) + "/ja_shift_jis.txt"}, QF_REAL_FILTER_DIR);
    EXPECT_EQ(0, r.exit) << r.err;
    EXPECT_NE(std::string::npos, r.out.find("日本語のテキストファイルです。")) << r.out;
    r = runCli(dir, {std::string(QF_HTML_FIXTURES) + "/sjis_content_type.html"},
               QF_REAL_FILTER_DIR);
    EXPECT_EQ(0, r.exit) << r.err;
    EXPECT_NE(std::string::npos, r.out.find("{T}\n\n日本語のページです。")) << r.out;
}

// A note that names header fields is text; a header block without any of
// the fields the mail filter labels is mail to detection, but the mail
// filter refuses it, and it is read as text then, as a file and as an
// attachment of a message.
TEST(DetectEndToEnd, WhatTheMailFilterRefusesIsReadAsText)
{
    TempDir dir;
    const std::string note =
        "Notes on the gateway\n\nContent-Type tells the reader how to decode a part;\n"
        "every message we send starts with\nMIME-Version: 1.0\n";
    const std::string block =
        "MIME-Version: 1.0\nContent-Type: text/plain; charset=us-ascii\n\nBody line.\n";
    for (const std::string& text : {note, block}) {
        for (const char* name : {"t.txt", "t.eml"}) {
            SCOPED_TRACE(name);
            CliRun r = runCli(dir, {dir.write(name, text)}, QF_REAL_FILTER_DIR);
            EXPECT_EQ(0, r.exit) << r.err;
            EXPECT_EQ(text, r.out);
        }
    }
    const std::string message =
        "From: a@example.com\nSubject: attached\nMIME-Version: 1.0\n"
        "Content-Type: multipart/mixed; boundary=\"b\"\n\n--b\nContent-Type: text/plain\n\n"
        "Text.\n--b\nContent-Type: message/rfc822\nContent-Disposition: attachment; "
        "filename=\"block.eml\"\n\n" +
        block + "--b--\n";
    CliRun r = runCli(dir, {dir.write("m.eml", message), "--option1", "10002"}, QF_REAL_FILTER_DIR);
    EXPECT_EQ(0, r.exit) << r.err;
    EXPECT_NE(std::string::npos, r.out.find("attachmemt_name: block.eml\n\n" + block)) << r.out;
}

// A message whose header block runs far past the head detection first
// reads (a relay chain folded 3,000 times ahead of the fields that make it
// a message) is mail, named so or not: the mail filter writes its labelled
// fields and its parts' text, not the raw header and boundaries.
TEST(DetectEndToEnd, AMessageWithALongFoldedHeaderIsMail)
{
    std::string message = "Received: from relay0.example.net by mx.example.org\n";
    for (int i = 1; i <= 3000; ++i)
        message +=
            "\tby relay" + std::to_string(i) + ".example.net (id " + std::to_string(i) + ");\n";
    message += "From: Alice <a@example.org>\nTo: b@example.org\nSubject: Folded header\n"
               "Date: Thu, 02 Jan 2020 03:04:05 +0000\nMIME-Version: 1.0\n"
               "Content-Type: multipart/mixed; boundary=\"B\"\n\n"
               "--B\nContent-Type: text/plain; charset=us-ascii\n\nFirst part.\n"
               "--B\nContent-Type: text/plain; charset=us-ascii\n\nSecond part.\n--B--\n";
    TempDir dir;
    for (const char* name : {"folded.eml", "folded.txt"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.write(name, message);
        CliRun r = runCli(dir, {"--info", path});
        EXPECT_EQ(0, r.exit) << r.err;
        EXPECT_EQ(0u, r.out.find("format: EML\n")) << r.out;
        r = runCli(dir, {path}, QF_REAL_FILTER_DIR);
        EXPECT_EQ(0, r.exit) << r.err;
        EXPECT_EQ("From: Alice <a@example.org>\nTo: b@example.org\nSubject: Folded header\n"
                  "Date: Thu, 02 Jan 2020 03:04:05 +0000\n\nContent: \nFirst part.\n"
                  "Second part.\n",
                  r.out);
    }
}

// A PDF header that other bytes come before: a message whose PDF
// attachment is sent as raw bytes stays mail, its headers and text
// printed; a note that quotes a header stays text, also where it quotes
// the end of a file and the PDF reader refuses it; and a PDF after a
// comment line that looks like a header is read from the header
// detection found.
TEST(DetectEndToEnd, APdfHeaderAfterOtherBytes)
{
    const std::string pdf = readFile(std::string(QF_PDF_FIXTURES) + "/producers/writer_en.pdf");
    ASSERT_FALSE(pdf.empty());
    const std::string message =
        "From: a@example.org\nTo: b@example.org\nSubject: The report\n"
        "Date: Thu, 02 Jan 2020 03:04:05 +0000\nMIME-Version: 1.0\n"
        "Content-Type: multipart/mixed; boundary=\"B\"\n\n--B\n"
        "Content-Type: text/plain; charset=us-ascii\n\nThe report is attached.\n--B\n"
        "Content-Type: application/pdf\nContent-Transfer-Encoding: binary\n"
        "Content-Disposition: attachment; filename=\"report.pdf\"\n\n" +
        pdf + "\n--B--\n";
    const std::string quoted = "Notes on the old writer\nIts files begin\n%PDF-1.1\n1 0 obj\n"
                               "and the objects follow.\n";
    const std::string ended = quoted + "They end with a line\n%%EOF\n";
    TempDir dir;
    const std::string original = dir.write("original.pdf", pdf);
    CliRun base = runCli(dir, {original}, QF_REAL_FILTER_DIR);
    ASSERT_EQ(0, base.exit) << base.err;
    const struct {
        const char* what;
        std::string bytes;
        const char* format;
        std::string text; // the whole output, or (for the message) its start
    } cases[] = {
        {"a message with a raw PDF attachment", message, "EML",
         "From: a@example.org\nTo: b@example.org\nSubject: The report\n"
         "Date: Thu, 02 Jan 2020 03:04:05 +0000\n\nContent: \nThe report is attached.\n"},
        {"a note quoting a header and an object", quoted, "TEXT", quoted},
        {"a note quoting a header and an end", ended, "PDF1.1", ended},
        {"a PDF after a comment line", "%%PDF-A\n" + pdf, "PDF1.6", base.out},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.write("file", c.bytes);
        CliRun r = runCli(dir, {"--info", path});
        EXPECT_EQ(0, r.exit) << r.err;
        EXPECT_EQ(0u, r.out.find(std::string("format: ") + c.format + "\n")) << r.out;
        r = runCli(dir, {path}, QF_REAL_FILTER_DIR);
        EXPECT_EQ(0, r.exit) << r.err;
        EXPECT_EQ(c.text, r.out.substr(0, c.text.size()));
        if (c.format != std::string("EML"))
            EXPECT_EQ(c.text.size(), r.out.size());
    }
}

namespace {

// A line of text in UTF-16 of the given byte order, without a mark.
std::string utf16Of(const std::u16string& text, bool big)
{
    std::string s;
    for (char16_t u : text) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        s += big ? hi : lo;
        s += big ? lo : hi;
    }
    return s;
}

} // namespace

// UTF-16 without a byte-order mark is text beyond Latin too: a line of a
// few words in Japanese, Chinese, Korean, Russian, Greek, Arabic, Hebrew,
// Thai or Devanagari, in either byte order, with its line end or without,
// is read as the text it is (such lines answered 1001, no filter). The same
// lines in the 8-bit sets of their languages stay those sets, and so does
// windows-1252 text with its punctuation of 0x80-0x9F.
TEST(DetectEndToEnd, Utf16WithoutAMarkInEveryScript)
{
    struct Line {
        const char* language;
        std::u16string text;
        std::string utf8;
    } lines[] = {
        {"Japanese", u"日本語のテキストです。", "日本語のテキストです。"},
        {"Chinese", u"这是中文文本。", "这是中文文本。"},
        {"Korean", u"한국어 텍스트입니다.", "한국어 텍스트입니다."},
        {"Russian", u"Это русский текст.", "Это русский текст."},
        {"Greek", u"Αυτό είναι ελληνικό κείμενο.", "Αυτό είναι ελληνικό κείμενο."},
        {"Arabic", u"هذا نص عربي.", "هذا نص عربي."},
        {"Hebrew", u"זהו טקסט בעברית.", "זהו טקסט בעברית."},
        {"Thai", u"สวัสดีครับ", "สวัสดีครับ"},
        {"Devanagari", u"नमस्ते", "नमस्ते"},
    };
    TempDir dir;
    int n = 0;
    for (const Line& line : lines) {
        for (bool big : {false, true}) {
            // One order with its line end, the other without.
            const std::u16string end = big ? u"" : u"\n";
            SCOPED_TRACE(std::string(line.language) + (big ? " BE" : " LE"));
            const std::string src =
                dir.write("u" + std::to_string(n++) + ".txt", utf16Of(line.text + end, big));
            CliRun r = runCli(dir, {src}, QF_REAL_FILTER_DIR);
            EXPECT_EQ(0, r.exit) << r.err;
            EXPECT_EQ(line.utf8 + "\n", r.out);
        }
    }
    // The same words in the 8-bit sets of their languages.
    struct EightBit {
        std::string bytes;
        const char* set;
        std::string utf8;
    } eightBit[] = {
        {"\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x65\x83\x4c\x83\x58\x83\x67\x82\xc5\x82\xb7\x81\x42",
         "WINDOWS31J", "日本語のテキストです。"},
        {"\xd5\xe2\xca\xc7\xd6\xd0\xce\xc4\xce\xc4\xb1\xbe\xa1\xa3", "GBK", "这是中文文本。"},
        {"\xc7\xd1\xb1\xb9\xbe\xee \xc5\xd8\xbd\xba\xc6\xae\xc0\xd4\xb4\xcf\xb4\xd9.",
         "KS_C_5601-1987", "한국어 텍스트입니다."},
        // windows-1252 text with its dash, quotes, euro sign and ellipsis
        {"page\x97ok\n", "windows-1252", "page—ok"},
        {"\x93Quoted\x94 \x80 5\x85", "windows-1252", "“Quoted” € 5…"},
    };
    for (const EightBit& e : eightBit) {
        SCOPED_TRACE(e.set);
        const std::string src = dir.write("e" + std::to_string(n++) + ".txt", e.bytes);
        CliRun r = runCli(dir, {src}, QF_REAL_FILTER_DIR);
        EXPECT_EQ(0, r.exit) << r.err;
        EXPECT_EQ(e.utf8 + "\n", r.out);
    }
}

TEST(DetectEndToEnd, LotusWorkbooksReachTheirFilters)
{
    // A release 4/5 workbook and a 97-2000 one, both in Bento containers.
    TempDir dir;
    CliRun r = runCli(dir, {std::string(QF_LOTUS_FIXTURES) + "/basic.wk4"}, QF_REAL_FILTER_DIR);
    EXPECT_EQ(0, r.exit) << r.err;
    EXPECT_NE(std::string::npos, r.out.find("12.50,\"1,234.50\",\"-¥1,234.00\"")) << r.out;
    r = runCli(dir, {std::string(QF_LOTUS_FIXTURES) + "/basic.123"}, QF_REAL_FILTER_DIR);
    EXPECT_EQ(0, r.exit) << r.err;
    EXPECT_NE(std::string::npos, r.out.find("\"café\",-3")) << r.out;
}

TEST(DetectEndToEnd, IntegratedDocumentsReachTheirFilters)
{
    // Both families are named by detection and routed to their builds;
    // the embedded document of a drawing data set comes back through the
    // recursion entry.
    TempDir dir;
    CliRun r = runCli(dir, {std::string(QF_AWJ_FIXTURES) + "/wp.awj"}, QF_REAL_FILTER_DIR);
    EXPECT_EQ(0, r.exit) << r.err;
    EXPECT_NE(std::string::npos, r.out.find("Hello, world\nsecond line")) << r.out;
    r = runCli(dir, {std::string(QF_AWJ_FIXTURES) + "/sheet.cwj"}, QF_REAL_FILTER_DIR);
    EXPECT_EQ(0, r.exit) << r.err;
    EXPECT_NE(std::string::npos, r.out.find("\"1\",,\"x\"")) << r.out;
    r = runCli(dir, {std::string(QF_AWJ_FIXTURES) + "/embedded.cwj", "--option", "5000"},
               QF_REAL_FILTER_DIR);
    EXPECT_EQ(0, r.exit) << r.err;
    EXPECT_NE(std::string::npos, r.out.find("embedded words")) << r.out;
}

TEST(DetectEndToEnd, ProtectedWorkbookAndPresentationOpenWithTheirPassword)
{
    // Encrypted (agile, password "pw") by another implementation from
    // LibreOffice packages.
    const std::string crypt =
        std::string(QF_TXIF_FIXTURES) + "/../../../../ooxcommon/tests/fixtures/crypt";
    TempDir dir;
    CliRun r = runCli(dir, {"--password", "pw", crypt + "/agile.xlsx"}, QF_REAL_FILTER_DIR);
    EXPECT_EQ(0, r.exit) << r.err;
    EXPECT_NE(std::string::npos, r.out.find("\"Name\",12")) << r.out;
    r = runCli(dir, {"--password", "pw", crypt + "/agile.pptx"}, QF_REAL_FILTER_DIR);
    EXPECT_EQ(0, r.exit) << r.err;
    EXPECT_NE(std::string::npos, r.out.find("Slide one text")) << r.out;
    for (const char* password : {"wrong", ""}) {
        std::vector<std::string> args = {crypt + "/agile.xlsx"};
        if (*password)
            args = {"--password", password, crypt + "/agile.xlsx"};
        r = runCli(dir, args, QF_REAL_FILTER_DIR);
        EXPECT_NE(0, r.exit);
        EXPECT_NE(std::string::npos, r.err.find("status 3001")) << r.err;
    }
}

TEST(DetectEndToEnd, OfficeXmlPackagesReachTheirFilters)
{
    const std::string filters = std::string(QF_TXIF_FIXTURES) + "/../../../../filters";
    const struct {
        const char* file;
        const char* text;
    } cases[] = {
        {"/xlsx/tests/fixtures/book.xlsx", "\"Apples\",12.5,\"2024-03-01\""},
        {"/pptx/tests/fixtures/slides.pptx", "First slide title"},
        {"/vsdx/tests/fixtures/order.vsdx", "MasterText"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        CliRun r = runCli(dir, {filters + c.file}, QF_REAL_FILTER_DIR);
        EXPECT_EQ(0, r.exit) << c.file << r.err;
        EXPECT_NE(std::string::npos, r.out.find(c.text)) << r.out;
    }
}

TEST(DetectEndToEnd, ProtectedPackageNamedByItsPassword)
{
    // Encrypted by another implementation from LibreOffice's package
    // (password "pw"): without the password only the protection is known.
    const std::string file =
        std::string(QF_TXIF_FIXTURES) + "/../../../../ooxcommon/tests/fixtures/crypt/agile.docx";
    TempDir dir;
    CliRun r = runCli(dir, {"--info", file});
    EXPECT_EQ(0, r.exit) << r.err;
    EXPECT_NE(std::string::npos, r.out.find("format id: 443\n")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("encrypted: yes\n")) << r.out;
    r = runCli(dir, {"--info", "--password", "pw", file});
    EXPECT_EQ(0, r.exit) << r.err;
    EXPECT_NE(std::string::npos, r.out.find("format id: 426\n")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("encrypted: no\n")) << r.out;
    r = runCli(dir, {"--info", "--password", "bad", file});
    EXPECT_EQ(std::string::npos, r.out.find("format id: 426\n")) << r.out;
}
