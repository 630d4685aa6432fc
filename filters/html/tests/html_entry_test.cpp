// The HTML filter's entries as a host calls them: the format and language
// checks, empty pages, the size limit, failed writes, outputs that stay or
// go, the log, a LibreOffice-made page, and calls on several threads.
#include "html_test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace htmltest;
using namespace qftest;

namespace {

// Option bits given to textInfo. With kLimit the tests set TEXTINFO_V5::Size as the most bytes the
// output may take; with kLog both entries write a log named after the source with ".htm.log"
// added.
constexpr uint32_t kLimit = 0x400000;
constexpr uint32_t kLog = 0x10000;
// The file entry starts its UTF-8 output with this mark and the stream entry does not, so
// expectations on filePage include it and those on streamPage leave it out.
const std::string kUtf8Bom = "\xEF\xBB\xBF";

// The log option is on, so the missing log at the end shows that the format code is refused before
// the log is opened, just as it is before the output is made.
TEST(HtmlEntry, FormatCodeOtherThan1000Is3002WithoutLogOrOutput)
{
    TempDir dir;
    const std::string src = dir.write("page.html", "<p>text");
    const std::string out = dir.file("out.txt");
    TEXTINFO_V5 ti = textInfo("UTF-8", kLog);
    for (uint16_t code : {0, 999, 1001, 1100, 5001}) {
        VYR_DOCINFO di = docInfo(2000, code);
        EXPECT_EQ(QF_ERR_FORMAT,
                  GetTextWithErrCallback(src.c_str(), out.c_str(), &ti, &di, nullptr));
        std::ostringstream os;
        EXPECT_EQ(QF_ERR_FORMAT, GetTextStreamWithErrCallback(src.c_str(), &os, &ti, &di, nullptr));
        EXPECT_EQ("", os.str());
    }
    EXPECT_FALSE(fileExists(out));
    EXPECT_FALSE(fileExists(src + ".htm.log"));
}

// A language code is one of a fixed set, not a range: 1001 is refused although 1000 is accepted. A
// refusal returns QF_ERR_IO, unlike a wrong format code, and leaves no output file.
TEST(HtmlEntry, LanguageCodes)
{
    for (int16_t lang : {-1, 1000, 2000, 3000, 4000, 5000}) {
        SCOPED_TRACE(lang);
        Extracted r = filePage("<p>plain text", textInfo("UTF-8"), lang);
        EXPECT_EQ(QF_OK, r.status);
        // The P start tag gives the line end before the text. Nothing closes the paragraph, so no
        // line end follows it.
        EXPECT_EQ(kUtf8Bom + "\r\nplain text", r.bytes);
    }
    for (int16_t lang : {0, 42, 1001, 6000}) {
        SCOPED_TRACE(lang);
        Extracted r = filePage("<p>plain text", textInfo("UTF-8"), lang);
        EXPECT_EQ(QF_ERR_IO, r.status);
        EXPECT_FALSE(r.exists);
    }
}

// A child whose text goes on in its parent's output (0x4000, which counts
// only with 0x1000) starts its file without a byte-order mark.
TEST(HtmlEntry, ChildContinuingItsParentsOutputWritesNoByteOrderMark)
{
    const std::string utf16Mark("\xFE\xFF", 2);
    // The length is needed: the text begins with a zero byte, and a string built from the bare
    // literal would stop there and be empty. The two bytes are U+0078 in big-endian order.
    const std::string utf16Text("\0x", 2);
    struct {
        uint32_t option;
        bool mark;
    } cases[] = {{0, true},
                 {QF_OPT_EMBED, true},
                 {QF_OPT_CONTINUE, true},
                 {QF_OPT_EMBED | QF_OPT_CONTINUE, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        Extracted u8 = filePage("x", textInfo("UTF-8", c.option));
        ASSERT_EQ(QF_OK, u8.status);
        EXPECT_EQ((c.mark ? kUtf8Bom : "") + "x", u8.bytes);
        TEXTINFO_V5 ti = textInfo("UTF-16", c.option);
        ti.bBigEndian = 1;
        Extracted u16 = filePage("x", ti);
        ASSERT_EQ(QF_OK, u16.status);
        EXPECT_EQ((c.mark ? utf16Mark : "") + utf16Text, u16.bytes);
    }
}

TEST(HtmlEntry, PageWithoutTextIs3003FromTheFileEntryAnd0FromTheStream)
{
    // The last two pages do hold characters, but none that count as text. The file entry reports
    // that and leaves no file, while a caller of the stream entry sees success and has to look at
    // the stream to learn that nothing came.
    for (const char* page :
         {"<!-- only a comment -->", "", "<html><head></head></html>", "<script>x</script>"}) {
        SCOPED_TRACE(page);
        Extracted file = filePage(page, textInfo("UTF-8"));
        EXPECT_EQ(QF_ERR_NO_TEXT, file.status);
        EXPECT_FALSE(file.exists);
        Extracted stream = streamPage(page, textInfo("UTF-8"));
        EXPECT_EQ(QF_OK, stream.status);
        EXPECT_EQ("", stream.bytes);
    }
}

TEST(HtmlEntry, TitleStartTagWithoutEndIs3003)
{
    // The word before the unfinished tag is lost with it: the whole page counts as having no text,
    // and no file is left.
    Extracted r = filePage("text<title", textInfo("UTF-8"));
    EXPECT_EQ(QF_ERR_NO_TEXT, r.status);
    EXPECT_FALSE(r.exists);
}

TEST(HtmlEntry, SizeLimitInUtf16EndsOnACharacter)
{
    // Seven characters, each three bytes here and two in UTF-16, so the full output with its mark
    // would take 2 + 7 * 2 = 16 bytes, over the limit of 10 set below.
    const std::string page = "<meta charset=utf-8>\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"
                             "\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88";
    TEXTINFO_V5 ti = textInfo("UTF-16", kLimit);
    ti.bBigEndian = 1;
    ti.Size = 10;
    // File: the byte-order mark and four characters.
    Extracted file = filePage(page, ti);
    EXPECT_EQ(QF_ERR_LIMIT, file.status);
    // The mark counts towards the limit: 2 + 4 * 2 = 10 bytes, and the last three characters are
    // dropped.
    EXPECT_EQ(std::string("\xFE\xFF\x65\xE5\x67\x2C\x8A\x9E\x30\xC6", 10), file.bytes);
    // Stream: no mark; a surrogate pair that would cross the limit is left out.
    Extracted stream = streamPage("abcd&#x1F600;efg", ti);
    // "abcd" takes 8 bytes and the pair would need 4 more, 12 in all, so the output ends at 8,
    // short of the limit, rather than with half a pair.
    EXPECT_EQ(QF_ERR_LIMIT, stream.status);
    EXPECT_EQ(std::string("\0a\0b\0c\0d", 8), stream.bytes);
    ti.bBigEndian = 0;
    stream = streamPage("abc&#x1F600;efg", ti);
    EXPECT_EQ(QF_ERR_LIMIT, stream.status);
    // One letter fewer lets the pair fit exactly: 3 * 2 + 4 = 10. U+1F600 is D83D DE00, written
    // low byte first. The status is still the limit's, because "efg" is left over.
    EXPECT_EQ(std::string("a\0b\0c\0\x3D\xD8\x00\xDE", 10), stream.bytes);
}

TEST(HtmlEntry, LimitOfLongTextAndSixtyFourBitSize)
{
    // The words of the 3000 lines alone come to 70,890 bytes, so a limit of 50,000 falls well
    // inside the text. They are all ASCII, so the cut can land on the limit to the byte, the mark
    // included.
    std::string page;
    for (int i = 0; i < 3000; ++i)
        page += "<p>line " + std::to_string(i) + " of a long page";
    TEXTINFO_V5 ti = textInfo("UTF-8", kLimit);
    ti.Size = 50000;
    Extracted cut = filePage(page, ti);
    EXPECT_EQ(QF_ERR_LIMIT, cut.status);
    EXPECT_EQ(50000u, cut.bytes.size());
    ti.Size = (int64_t(1) << 32) + 5; // the low 32 bits alone would be 5
    Extracted whole = filePage(page, ti);
    EXPECT_EQ(QF_OK, whole.status);
    EXPECT_GT(whole.bytes.size(), 50000u);
    // The limit only shortens the output; what comes before the cut is the same as without it.
    EXPECT_EQ(whole.bytes.substr(0, 50000), cut.bytes);
}

TEST(HtmlEntry, FailedWritesAre24)
{
    TempDir dir;
    std::string page;
    for (int i = 0; i < 100; ++i)
        page += "<p>some text for the output";
    const std::string src = dir.write("page.html", page);
    TEXTINFO_V5 ti = textInfo("UTF-8");
    VYR_DOCINFO di = docInfo(1000, kHtml);
    FailingStream os;
    EXPECT_EQ(QF_ERR_WRITE, GetTextStreamWithErrCallback(src.c_str(), &os, &ti, &di, nullptr));
    struct stat st;
    // Systems without this device skip the block; FailingStream above covers the stream entry
    // everywhere.
    if (stat("/dev/full", &st) == 0) {
        // The full device takes the bytes into the file buffer and fails
        // when they are flushed.
        int status = GetTextWithErrCallback(src.c_str(), "/dev/full", &ti, &di, nullptr);
        // Either status passes: the test holds that the failure reaches the caller, not which step
        // reports it.
        EXPECT_TRUE(status == QF_ERR_WRITE || status == QF_ERR_IO) << status;
        EXPECT_EQ(0, stat("/dev/full", &st)); // a device is never removed
    }
}

TEST(HtmlEntry, SourceOrOutputThatCannotBeOpenedIs22)
{
    TempDir dir;
    TEXTINFO_V5 ti = textInfo("UTF-8");
    VYR_DOCINFO di = docInfo(1000, kHtml);
    // The output exists beforehand to show the order of steps: the source is opened first. Had the
    // output been opened for writing before that, its old content would be gone.
    const std::string out = dir.write("out.txt", "keep me");
    EXPECT_EQ(QF_ERR_OPEN_INPUT, GetTextWithErrCallback(dir.file("missing.html").c_str(),
                                                        out.c_str(), &ti, &di, nullptr));
    EXPECT_EQ("keep me", readFile(out)); // never opened, so not removed
    std::ostringstream os;
    EXPECT_EQ(QF_ERR_OPEN_INPUT, GetTextStreamWithErrCallback(dir.file("missing.html").c_str(), &os,
                                                              &ti, &di, nullptr));
    const std::string src = dir.write("page.html", "<p>x");
    // Here the source is fine and the output's folder does not exist, yet the status is the same,
    // so a caller cannot tell from it which of the two files failed.
    EXPECT_EQ(QF_ERR_OPEN_INPUT,
              GetTextWithErrCallback(src.c_str(), dir.file("no/folder/out.txt").c_str(), &ti, &di,
                                     nullptr));
}

TEST(HtmlEntry, PipeAsSourceNeverBlocks)
{
    TempDir dir;
    const std::string fifo = dir.file("fifo");
    // Nobody writes to the pipe, and a plain open for reading would wait for a writer. A filter
    // that did so would hang this test instead of failing it.
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    Extracted r = extract(fifo, textInfo("UTF-8"), docInfo(2000, kHtml));
    EXPECT_EQ(QF_ERR_OPEN_INPUT, r.status);
    EXPECT_FALSE(r.exists);
}

TEST(HtmlEntry, OutputSetTheConverterRefusesIs3000)
{
    // The name of the output set is checked by the call itself. A refused one gives the same
    // status as a refused language code and leaves no file.
    Extracted r = filePage("<p>x", textInfo("NO-SUCH-SET"));
    EXPECT_EQ(QF_ERR_IO, r.status);
    EXPECT_FALSE(r.exists);
}

TEST(HtmlEntry, LogBesideTheSourceInBothEntries)
{
    TempDir dir;
    const std::string src = dir.write("page.html", "<title>T</title><ol type=A><li>x</ol>&amp;");
    const std::string log = src + ".htm.log";
    TEXTINFO_V5 ti = textInfo("UTF-8", kLog);
    VYR_DOCINFO di = docInfo(1000, kHtml);
    EXPECT_EQ(QF_OK,
              GetTextWithErrCallback(src.c_str(), dir.file("out.txt").c_str(), &ti, &di, nullptr));
    const std::string text = readFile(log);
    EXPECT_EQ(0u, text.find("Lib vyr_txhtml export function: GetText():\r\nStart operating "
                            ".....\r\nMemory allocate for lpHobj: "));
    // Each line is looked for anywhere in the log, so their order is not checked. The strings must
    // match the log byte for byte, its spelling included.
    for (const char* line :
         {"GetHtmTextCont() starting\r\n", "CheckHtmlEncode() starting\r\n",
          "Get html file encode: ISO-8859-1\r\n", "GetHtmTextOut() starting\r\n",
          "LOOP(for) 1 in GetHtmTextOut starting\r\n", "Get elem type: 86\r\n",
          "Get End_tag elem type 86\r\n", "Get attribute type: 3\r\n", "Get start count: 0\r\n",
          "CreateHash starting\r\nCreateHash end\r\n", "killHash strarting\r\nkillHash end\r\n",
          "LOOP(for) 1 in GetHtmTextOut end\r\n", "GetHtmTextCont() end\r\n"})
        EXPECT_NE(std::string::npos, text.find(line)) << line;
    // 28 is the length of this closing line with its line end, so the match means that nothing
    // follows it in the log. Change the number together with the text.
    EXPECT_EQ(text.size() - 28, text.rfind("GetText() end successfully\r\n"));
    // Removed so that the log found after the stream call can only be that call's own.
    unlink(log.c_str());
    std::ostringstream os;
    EXPECT_EQ(QF_OK, GetTextStreamWithErrCallback(src.c_str(), &os, &ti, &di, nullptr));
    EXPECT_TRUE(fileExists(log));
    // Without the option, no log.
    unlink(log.c_str());
    ti.Option = 0;
    EXPECT_EQ(QF_OK, GetTextStreamWithErrCallback(src.c_str(), &os, &ti, &di, nullptr));
    EXPECT_FALSE(fileExists(log));
}

TEST(HtmlEntry, LibreOfficePageGivesAllItsWords)
{
    Extracted r = extract(fixture("lo_page.html"), textInfo("UTF-8"), docInfo(2000, kHtml));
    ASSERT_EQ(QF_OK, r.status);
    const std::string text = withoutUtf8Bom(r.bytes);
    // The words are searched for one by one, in no order. The two bytes before "ber" are a literal
    // of their own because a hex escape runs on over hex digits and would take in the "b" and "e".
    for (const char* word : {"Garden",
                             "report",
                             "Tomatoes",
                             "grew",
                             "well",
                             "peppers",
                             "followed",
                             "Caf\xC3\xA9",
                             "visitors",
                             "42",
                             "na\xC3\xAFve",
                             "bees",
                             "\xC3\xBC"
                             "ber",
                             "Carrots",
                             "Lettuce",
                             "Romaine",
                             "Iceberg",
                             "Water",
                             "daily",
                             "Weed",
                             "weekly",
                             "Crop",
                             "Kilograms",
                             "Pumpkins",
                             "17",
                             "Closing",
                             "remark",
                             "compost"})
        EXPECT_NE(std::string::npos, text.find(word)) << word;
    // The layout: the title in braces, words kept apart across source line
    // ends, bullets and numbers indented by level, each cell on its line.
    for (const char* line :
         {"{Quarterly garden report}\r\n", "Tomatoes grew well this season & the peppers followed.",
          "\t*Carrots\r\n\t*Lettuce\r\n\t\t*Romaine\r\n\t\t*Iceberg\r\n",
          "\t1.Water daily\r\n\t2.Weed weekly\r\n", "\r\nPumpkins\r\n", "\r\n17\r\n",
          "Closing remark about compost.\r\n"})
        EXPECT_NE(std::string::npos, text.find(line)) << line;
}

TEST(HtmlEntry, LargePageSlidesBothBuffers)
{
    // Far more characters than the reader's and writer's windows hold, with
    // long lines that are written out before their line end.
    std::string page = "<meta charset=utf-8>";
    std::string expected;
    // The words are numbered through, 0 to 23999, so a stretch lost, repeated or moved when a
    // buffer slides shows up in the comparison. The two-byte letter in each lets a buffer edge
    // fall inside a character.
    for (int i = 0; i < 400; ++i) {
        std::string line;
        for (int k = 0; k < 60; ++k)
            line += "w\xC3\xA9rd" + std::to_string(i * 60 + k) + " ";
        page += "<p>" + line + "&amp; end</p>\n";
        // Each closed paragraph has a line end on both sides, which leaves an empty line between
        // two of them; the source line end after the end tag adds nothing.
        expected += "\r\n" + line + "& end\r\n";
    }
    // One paragraph longer than the writer's window, without a line end.
    std::string longLine;
    // About 109,000 bytes of UTF-8, mixing three-byte and one-byte characters. This paragraph is
    // left open, so the expected text has no line end after "end".
    for (int k = 0; k < 12000; ++k)
        longLine += "\xE6\x97\xA5x" + std::to_string(k) + " ";
    page += "<p>" + longLine + "end";
    expected += "\r\n" + longLine + "end";
    EXPECT_EQ(expected, pageText(page));
}

TEST(HtmlEntry, CallsOnSeveralThreadsAtOnce)
{
    const char* files[] = {"lo_page.html", "sjis_content_type.html", "gb2312_meta.html",
                           "utf16le_sjis_meta.html"};
    std::vector<std::string> first(4), last(4);
    // One call after another gives the reference for each file. The pages differ in their
    // character sets, so state shared between calls would be likely to garble the text.
    for (int i = 0; i < 4; ++i)
        first[i] = extractStream(fixture(files[i]), textInfo("UTF-8"), docInfo(2000, kHtml)).bytes;
    std::vector<std::thread> threads;
    // The index is captured by value because the loop goes on changing it. Each thread writes its
    // own element of a vector that is never resized, so no lock is needed, and the joins come
    // before anything is read.
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            for (int k = 0; k < 5; ++k)
                last[i] =
                    extractStream(fixture(files[i]), textInfo("UTF-8"), docInfo(2000, kHtml)).bytes;
        });
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < 4; ++i) {
        // The status is not looked at in this test; without this check two calls that both gave
        // nothing would compare equal.
        EXPECT_FALSE(first[i].empty());
        EXPECT_EQ(first[i], last[i]) << files[i];
    }
}

} // namespace
