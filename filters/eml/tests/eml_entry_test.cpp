// The entries as a host calls them: status codes, output removal, the size
// limit from the file and the stream entry, option words, line ends and
// output sets, deferred child failures, temporary files.
#include "eml_test_support.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <sstream>

using namespace emltest;

namespace {

const char kOrder[] = "From: Alice <alice@example.com>\nTo: bob@example.com\n"
                      "Date: Thu, 02 Jan 2020 03:04:05 +0000\n\nContent: \nHello.\n";

TEST(Entries, InputAndOutputThatCannotBeOpened)
{
    mailtest::TempDir dir;
    Extracted r = extract(dir.file("missing.eml"), mailtest::textInfo());
    EXPECT_EQ(QF_ERR_OPEN_INPUT, r.status);
    EXPECT_FALSE(r.exists);
    TEXTINFO_V5 ti = mailtest::textInfo();
    VYR_DOCINFO di = {};
    std::string badOut = dir.file("no/such/folder/out.txt");
    EXPECT_EQ(QF_ERR_OPEN_OUTPUT, GetTextWithErrCallback(fixture("order.eml").c_str(),
                                                         badOut.c_str(), &ti, &di, nullptr));
    Extracted s = extractStream(dir.file("missing.eml"), mailtest::textInfo());
    EXPECT_EQ(QF_ERR_OPEN_INPUT, s.status);
    EXPECT_TRUE(s.bytes.empty());
    EXPECT_EQ(QF_ERR_ARGUMENT, GetTextWithErrCallback(nullptr, badOut.c_str(), &ti, &di, nullptr));
}

TEST(Entries, SizeLimitCutsOnACharacterBoundary)
{
    // BOM (3) + "From: a@example.com" (19) + CR LF (2) + "Subject: " (9) is
    // 33 bytes; five more allow two of the two-byte characters.
    const std::string head = out("From: a@example.com\nSubject: ");
    for (int64_t size : {38, 37}) {
        TEXTINFO_V5 ti = mailtest::textInfo("UTF-8", 0x400000);
        ti.Size = size;
        Extracted f = extract(fixture("limit.eml"), ti);
        EXPECT_EQ(QF_ERR_LIMIT, f.status);
        ASSERT_TRUE(f.exists);
        EXPECT_EQ(head + "\u00e9\u00e9", f.bytes) << size;
        Extracted s = extractStream(fixture("limit.eml"), ti);
        EXPECT_EQ(QF_ERR_LIMIT, s.status);
        EXPECT_EQ(f.bytes, s.bytes);
    }
    // The caller's record is read, never changed, also while children and
    // the limit are at work.
    mailtest::TempDir dir;
    VYR_DOCINFO di = {};
    for (const char* name : {"limit.eml", "mixed_pdf.eml", "alternative.eml"}) {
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
    TEXTINFO_V5 ti = mailtest::textInfo("UTF-8", 0x400000);
    // A limit beyond 4 GiB is a limit of its own, not its low 32 bits.
    ti.Size = (int64_t(1) << 32) + 10;
    Extracted big = extract(fixture("limit.eml"), ti);
    EXPECT_EQ(0, big.status);
}

TEST(Entries, NulBeforeEveryLineEnd)
{
    for (uint32_t bit : {0x4000000u, 0x8000000u}) {
        Extracted r = extractFixture("order.eml", bit);
        ASSERT_EQ(0, r.status);
        std::string expected = out(kOrder);
        // Line ends written to the output get the NUL; the body line's line
        // end is part of the body as it stands.
        std::string withNul;
        size_t body = expected.find("Hello.");
        for (size_t i = 0; i < expected.size(); ++i) {
            if (expected[i] == '\r' && i < body)
                withNul += '\0';
            withNul += expected[i];
        }
        EXPECT_EQ(withNul, r.bytes) << bit;
    }
}

TEST(Entries, LineEndKindsAndOutputSets)
{
    Extracted r = extractFixture("order.eml", 0x20); // kind 3: LF
    ASSERT_EQ(0, r.status);
    std::string lf = out(kOrder);
    std::string expected;
    for (char c : lf)
        if (c != '\r')
            expected += c;
    EXPECT_EQ(expected, r.bytes);

    // UTF-16 in the caller's byte order, line ends included.
    TEXTINFO_V5 ti = mailtest::textInfo("UTF-16");
    Extracted le = extract(fixture("subject_q.eml"), ti);
    ASSERT_EQ(0, le.status);
    EXPECT_EQ(std::string("\xFF\xFE"
                          "F\0r\0",
                          6),
              le.bytes.substr(0, 6));
    EXPECT_NE(std::string::npos, le.bytes.find(std::string("c\0a\0f\0\xE9\0\r\0\n\0", 12)));
    ti.bBigEndian = 1;
    Extracted be = extract(fixture("subject_q.eml"), ti);
    ASSERT_EQ(0, be.status);
    EXPECT_EQ(std::string("\xFE\xFF\0F\0r", 6), be.bytes.substr(0, 6));
}

// Called as a child whose text goes on in its parent's output (0x4000,
// which counts only with 0x1000), the filter writes no byte-order mark.
TEST(Entries, ContinuingAParentsOutputWritesNoByteOrderMark)
{
    const std::string text = out(kOrder);
    struct {
        uint32_t option;
        bool mark;
    } cases[] = {{0, true}, {0x1000, true}, {0x4000, true}, {0x1000 | 0x4000, false}};
    for (const auto& c : cases) {
        Extracted r = extractFixture("order.eml", c.option);
        ASSERT_EQ(0, r.status) << c.option;
        EXPECT_EQ(c.mark ? text : text.substr(3), r.bytes) << c.option;
    }
}

TEST(Entries, ChildFailureEndsTheCallOrIsDeferred)
{
    Extracted r = extractFixture("child_fails.eml");
    EXPECT_EQ(QF_CHILD_FAILED, r.status);
    EXPECT_FALSE(r.exists);
    Extracted d = extractFixture("child_fails.eml", 0, 0x10);
    EXPECT_EQ(QF_CHILD_FAILED, d.status);
    ASSERT_TRUE(d.exists);
    EXPECT_EQ(out("From: a@example.com\nSubject: failing child\n\n\nContent: \n"), d.bytes);
    EXPECT_TRUE(mailtest::leftoverTemporaries().empty());
}

TEST(Entries, ByteCountContinuesThroughChildren)
{
    // Option1 0x8: the stand-in PDF filter adds its text to the count in the
    // FEN, so a limit counts the child's bytes too.
    Extracted whole = extractFixture("mixed_pdf.eml", 0, 0x2 | 0x8);
    ASSERT_EQ(0, whole.status);
    TEXTINFO_V5 ti = mailtest::textInfo("UTF-8", 0x400000, 0x2 | 0x8);
    ti.Size = static_cast<int64_t>(whole.bytes.size());
    Extracted exact = extract(fixture("mixed_pdf.eml"), ti);
    EXPECT_EQ(0, exact.status);
    EXPECT_EQ(whole.bytes, exact.bytes);
}

TEST(Entries, FailedWritesGive24)
{
    // A stream that fails every write: the first write ends the call.
    TEXTINFO_V5 ti = mailtest::textInfo();
    VYR_DOCINFO di = {};
    std::ostringstream bad;
    bad.setstate(std::ios::badbit);
    EXPECT_EQ(QF_ERR_WRITE, GetTextStreamWithErrCallback(fixture("plain_qp.eml").c_str(), &bad, &ti,
                                                         &di, nullptr));
    // An output file that cannot grow beyond 100 bytes: the short write is
    // noticed (here with a body larger than the stdio buffer) and the
    // output removed.
    mailtest::TempDir dir;
    std::string big = "From: a@example.com\r\nSubject: big\r\n\r\n";
    for (int i = 0; i < 2000; ++i)
        big += "a line of body text that fills the output file\r\n";
    const std::string src = dir.write("big.eml", big);
    const std::string outPath = dir.file("out.txt");
    struct rlimit before;
    getrlimit(RLIMIT_FSIZE, &before);
    struct rlimit small = before;
    small.rlim_cur = 100;
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    int st = GetTextWithErrCallback(src.c_str(), outPath.c_str(), &ti, &di, nullptr);
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(QF_ERR_WRITE, st);
    EXPECT_FALSE(mailtest::fileExists(outPath));
}

TEST(Entries, ExportsOnlyTheProtocol)
{
    void* lib = dlopen("libvyr_txeml.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(nullptr, lib);
    const char* table = static_cast<const char*>(dlsym(lib, "Base64Alphatbet"));
    ASSERT_NE(nullptr, table);
    EXPECT_STREQ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=", table);
    EXPECT_EQ(nullptr, dlsym(lib, "EMLReadHeader"));
    EXPECT_EQ(nullptr, dlsym(lib, "_ZN6vyreml13EMLReadHeaderEPNS_7EmlHobjE"));
    dlclose(lib);
}

} // namespace
