// The plain-text filter's entries as a host calls them: status codes, which
// outputs stay, encodings detection cannot name, failed writes, and calls
// on several threads.
#include "text_test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace qftest;
using namespace texttest;

namespace {

// Takes effect only together with kConvert: with both bits set, text in an encoding the filter
// cannot convert ends in QF_ERR_NO_TEXT, while either bit alone still gives a byte copy.
constexpr uint32_t kSkipUnknown = 0x20000;

// Bytes in which detection finds no text.
std::string binaryBytes()
{
    std::string b;
    // The explicit length of 16 keeps the zero bytes; without it the string would end at the first
    // byte and b would stay empty. 64 rounds give 1024 bytes.
    for (int i = 0; i < 64; ++i)
        b += std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x10\x11\x80\xFF\xFE\x00\x9C\x01", 16);
    return b;
}

// ISO-2022-KR: detection recognises the escapes but names no set the
// filter converts from.
const char kIso2022Kr[] = "\x1B$)Chello \x0E!!\x0F world\n";

struct StatusCase {
    const char* name;
    // A std::string rather than a char pointer, because the binary case holds zero bytes that have
    // to reach the file.
    std::string bytes;
    uint32_t option1;
    int status;
};

// Runs each case through the file entry and the stream entry, which must agree on the status. A
// failed call leaves no output file, and nothing may have reached the stream before the failure
// was known.
TEST(TextEntry, FailuresLeaveNoOutput)
{
    const StatusCase cases[] = {
        {"empty", "", kConvert, QF_ERR_NO_TEXT},
        {"empty_copy", "", 0, QF_ERR_NO_TEXT},
        {"binary", binaryBytes(), kConvert, QF_ERR_ENCODING},
        {"unknown_skipped", kIso2022Kr, kConvert | kSkipUnknown, QF_ERR_NO_TEXT},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string src = dir.write("in.txt", c.bytes);
        Extracted file = extract(src, textInfo("UTF-8", 0, c.option1), docInfo(2000, 1100));
        EXPECT_EQ(c.status, file.status);
        EXPECT_FALSE(file.exists);
        Extracted stream = extractStream(src, textInfo("UTF-8", 0, c.option1), docInfo(2000, 1100));
        EXPECT_EQ(c.status, stream.status);
        EXPECT_EQ("", stream.bytes);
    }
}

TEST(TextEntry, UnknownEncodingIsCopiedUnlessSkipped)
{
    TempDir dir;
    const std::string src = dir.write("kr.txt", kIso2022Kr);
    // The list leaves out kConvert | kSkipUnknown, the one pair that drops the text. UTF-16 is
    // requested, yet the bytes come back unchanged and without a byte-order mark, so the output
    // set plays no part in a copy.
    for (uint32_t option1 : {0u, kConvert, kSkipUnknown}) {
        SCOPED_TRACE(option1);
        Extracted r = extract(src, textInfo("UTF-16", 0, option1), docInfo(2000, 1100));
        EXPECT_EQ(QF_OK, r.status);
        EXPECT_EQ(kIso2022Kr, r.bytes);
    }
}

TEST(TextEntry, SourceThatCannotBeOpenedIs22)
{
    TempDir dir;
    Extracted file =
        extract(dir.file("missing.txt"), textInfo("UTF-8", 0, kConvert), docInfo(2000, 1100));
    EXPECT_EQ(QF_ERR_OPEN_INPUT, file.status);
    EXPECT_FALSE(file.exists);
    Extracted stream =
        extractStream(dir.file("missing.txt"), textInfo("UTF-8", 0, kConvert), docInfo(2000, 1100));
    EXPECT_EQ(QF_ERR_OPEN_INPUT, stream.status);
}

TEST(TextEntry, PipeAsSourceNeverBlocks)
{
    // Nothing writes into the pipe: opening it for reading would wait
    // forever. Detection reads regular files only.
    TempDir dir;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    Extracted r = extract(fifo, textInfo("UTF-8", 0, kConvert), docInfo(2000, 1100));
    // The refusal comes from detection, hence the encoding status and not QF_ERR_OPEN_INPUT. A
    // filter that opened the pipe and waited would hang this test instead of failing it.
    EXPECT_EQ(QF_ERR_ENCODING, r.status);
    EXPECT_FALSE(r.exists);
}

TEST(TextEntry, OutputThatCannotBeCreatedIs22)
{
    TempDir dir;
    TEXTINFO_V5 ti = textInfo("UTF-8", 0, kConvert);
    VYR_DOCINFO di = docInfo(2000, 1100);
    // The parent folders do not exist, so creating the file fails although the source is good. The
    // status is the same one a missing source gives.
    const std::string out = dir.file("no/such/folder/out.txt");
    EXPECT_EQ(QF_ERR_OPEN_INPUT, GetTextWithErrCallback(fixture("ja_utf8.txt").c_str(), out.c_str(),
                                                        &ti, &di, nullptr));
}

TEST(TextEntry, OutputSetTheConverterRefusesIs3000)
{
    // The source converts well in other tests, so the failure can only come from the name of the
    // output set.
    Extracted r =
        extract(fixture("ja_utf8.txt"), textInfo("NO-SUCH-SET", 0, kConvert), docInfo(2000, 1100));
    EXPECT_EQ(QF_ERR_IO, r.status);
    EXPECT_FALSE(r.exists);
}

TEST(TextEntry, CallersFileStaysWhenNothingWasWritten)
{
    // The output is only created once detection has named the text.
    TempDir dir;
    const std::string src = dir.write("in.bin", binaryBytes());
    // The existing content shows both that the file is not truncated and that the clean-up after a
    // failure does not remove it.
    const std::string out = dir.write("out.txt", "keep me");
    TEXTINFO_V5 ti = textInfo("UTF-8", 0, kConvert);
    VYR_DOCINFO di = docInfo(2000, 1100);
    EXPECT_EQ(QF_ERR_ENCODING, GetTextWithErrCallback(src.c_str(), out.c_str(), &ti, &di, nullptr));
    EXPECT_EQ("keep me", readFile(out));
}

TEST(TextEntry, FailedWritesAre24)
{
    TEXTINFO_V5 ti = textInfo("UTF-8", 0, kConvert);
    VYR_DOCINFO di = docInfo(2000, 1100);
    FailingStream os;
    EXPECT_EQ(QF_ERR_WRITE, GetTextStreamWithErrCallback(fixture("boundary_16384.txt").c_str(), &os,
                                                         &ti, &di, nullptr));
    // Without the conversion bit the same entry takes the byte-copy path, whose writes must report
    // failure too.
    ti.Option1 = 0;
    // A new stream, so that an error state left by the first call cannot cause this result.
    FailingStream copy;
    EXPECT_EQ(QF_ERR_WRITE, GetTextStreamWithErrCallback(fixture("ja_utf8.txt").c_str(), &copy, &ti,
                                                         &di, nullptr));
    // A full disk: the device accepts nothing.
    struct stat st;
    if (stat("/dev/full", &st) == 0) {
        // Sets the conversion bit again, which the copy case above cleared.
        ti.Option1 = kConvert;
        EXPECT_EQ(QF_ERR_WRITE, GetTextWithErrCallback(fixture("boundary_16384.txt").c_str(),
                                                       "/dev/full", &ti, &di, nullptr));
        EXPECT_EQ(0, stat("/dev/full", &st)); // a device is never removed
    }
}

TEST(TextEntry, MissingArgumentsAre21)
{
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di = docInfo(2000, 1100);
    std::ostringstream os;
    // Each call leaves out one argument. The names need not exist: a missing argument is reported
    // as such, not as a source that cannot be opened.
    EXPECT_EQ(QF_ERR_ARGUMENT, GetTextWithErrCallback(nullptr, "x", &ti, &di, nullptr));
    EXPECT_EQ(QF_ERR_ARGUMENT, GetTextWithErrCallback("x", nullptr, &ti, &di, nullptr));
    EXPECT_EQ(QF_ERR_ARGUMENT, GetTextWithErrCallback("x", "y", nullptr, &di, nullptr));
    EXPECT_EQ(QF_ERR_ARGUMENT, GetTextStreamWithErrCallback("x", nullptr, &ti, &di, nullptr));
}

TEST(TextEntry, DetectedDocumentRecordIsNotRead)
{
    // The record holds -1 and 0 where the other tests pass 2000 and 1100, and the conversion still
    // succeeds.
    Extracted r = extract(fixture("ja_utf8.txt"), textInfo("UTF-8", 0, kConvert), docInfo(-1, 0));
    EXPECT_EQ(QF_OK, r.status);
}

TEST(TextEntry, CallsOnSeveralThreadsAtOnce)
{
    const char* files[] = {"ja_shift_jis.txt", "iso2022jp_long.txt", "zh_gbk.txt", "cut_16384.txt"};
    const char* expected[] = {"ja.expected", "iso2022jp_long.expected", "zh.expected",
                              "cut_16384.expected"};
    // Sized before the threads start: each thread writes only its own element and the vector never
    // grows, so no lock is needed.
    std::vector<std::string> results(4);
    std::vector<std::thread> threads;
    // i is captured by value because the loop goes on changing it while the threads run; the other
    // captures outlive the threads, which are joined below.
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            // Three rounds make it likelier that the calls overlap; the text of the last round is
            // the one compared.
            for (int k = 0; k < 3; ++k) {
                Extracted r =
                    extract(fixture(files[i]), textInfo("UTF-8", 0, kConvert), docInfo(2000, 1100));
                results[i] = withoutUtf8Bom(r.bytes);
            }
        });
    // Joining first makes the results complete before they are read, and destroying a thread still
    // joinable would terminate the program.
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(readFile(fixture(expected[i])), results[i]) << files[i];
}

} // namespace
