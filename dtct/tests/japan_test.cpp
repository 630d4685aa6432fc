// The Japanese-market detectors, by the byte rules of their formats: OASYS
// (combined, DOS/online, and the Windows format/text/graphics files),
// Ichitaro, Kingsoft WPS and DocuWorks.
#include "dtct_test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

using namespace dtcttest;

namespace {

// An OASYS/Win format file: the header fields within their ranges, version
// word at 238, encryption word at 564.
std::string oasysFormatFile(unsigned version, bool encrypted)
{
    std::string f(1024, '\0');
    f[0] = 5;
    f[61] = 2;
    f[62] = 3;
    f[65] = 1;
    f[69] = 4;
    f[72] = 1;
    put32be(f, 256, 1);
    put16be(f, 238, version);
    put16be(f, 564, encrypted ? 0x0008 : 0);
    return f;
}

// OASYS/Win text: Shift_JIS with the OASYS character codes.
std::string oasysText()
{
    return "Memo\r\n\x82\xa0\x82\xa2 \xEF\xAF\xB1"
           "41 and \xEF\xBF"
           "1A2 \xEF\xC0\x41 \xFC\xA0 end\r\n";
}

std::string oasysCombined(size_t markAt, unsigned version, bool encrypted)
{
    std::string f(8192, '\0');
    std::memcpy(&f[0], "\xF1\x10\x80\x00\xF7\x7E\x80\x00\xF1\x11", 10);
    std::memcpy(&f[12], "\xF4\x00\x00\x09", 4);
    if (markAt + 6 <= f.size())
        std::memcpy(&f[markAt], "\xF1\x04\x80\x00\xF0\x04", 6);
    if (markAt + 248 <= f.size())
        put16be(f, markAt + 246, version);
    if (markAt + 574 <= f.size())
        put16be(f, markAt + 572, encrypted ? 0x0008 : 0);
    return f;
}

} // namespace

TEST(Oasys, CombinedFileVersionsAndTheEndOfTheWindow)
{
    TempDir dir;
    Request r(dir.write("a.oa2", oasysCombined(100, 0xE045, true)));
    EXPECT_EQ(22, r.detect());
    EXPECT_EQ(274, r.info.adFormat);
    EXPECT_EQ(4, r.info.majorVersion);
    EXPECT_EQ(1, r.info.isEncripted);
    EXPECT_STREQ("OASYS Combined", r.info.adFormatString);
    EXPECT_STREQ("V4", r.info.adSubFormat);
    EXPECT_STREQ("Japanese", r.info.adCountry);

    Context ffff(dir, "b.oa2", oasysCombined(100, 0xFFF3, false));
    ASSERT_EQ(1, autoOA2(ffff.get()));
    EXPECT_EQ(5, ffff->state->majorVersion);
    EXPECT_EQ(0, ffff->state->isEncripted);

    // The mark so late that the version word would lie past the window.
    Context late(dir, "c.oa2", oasysCombined(8100, 0xE045, true));
    EXPECT_EQ(0, autoOA2(late.get()));
    EXPECT_EQ(kCountryNone, late->country);
    // Version word in the window, encryption word not: no encryption.
    Context half(dir, "d.oa2", oasysCombined(7900, 0xE070, true));
    ASSERT_EQ(1, autoOA2(half.get()));
    EXPECT_EQ(7, half->state->majorVersion);
    EXPECT_EQ(0, half->state->isEncripted);
}

TEST(Oasys, DosAndOnlineFiles)
{
    TempDir dir;
    std::string dos(256, '\x40');
    std::memcpy(&dos[0], "\xF0\xF2\xF2\xD6\xC1\xE7\xF0\xF0", 8);
    std::memcpy(&dos[107], "\xF0\xF3", 2);
    std::memcpy(&dos[117], "\xF0\xF3", 2);
    Context a(dir, "a.oas", dos);
    ASSERT_EQ(1, autoOAS(a.get()));
    EXPECT_EQ(269, a->state->adFormat);
    EXPECT_EQ(2, a->state->majorVersion);
    EXPECT_EQ(3, a->state->minorVersion);

    std::string online = dos;
    online[5] = '\xE9';
    Request r(dir.write("b.oas", online));
    EXPECT_EQ(22, r.detect());
    EXPECT_EQ(273, r.info.adFormat);
    EXPECT_STREQ("OASYS Online", r.info.adFormatString);
}

TEST(Oasys, WindowsTextWithItsFormatFile)
{
    TempDir dir;
    dir.write("NOTE.FMT", oasysFormatFile(0xE050, true));
    Request r(dir.write("NOTE.DOC", oasysText()));
    EXPECT_EQ(22, r.detect());
    EXPECT_EQ(271, r.info.adFormat);
    EXPECT_EQ(5, r.info.majorVersion);
    EXPECT_EQ(1, r.info.isEncripted);
    EXPECT_STREQ("OASYS Separated", r.info.adFormatString);
    EXPECT_STREQ("V5", r.info.adSubFormat);
    EXPECT_STREQ("Japanese", r.info.adCountry);

    // The companion in lower case.
    dir.write("memo.fmt", oasysFormatFile(0xE030, false));
    Request lower(dir.write("memo.doc", oasysText()));
    EXPECT_EQ(22, lower.detect());
    EXPECT_EQ(3, lower.info.majorVersion);

    // Without a companion the text keeps its guess only inside detection.
    Context alone(dir, "ALONE.DOC", oasysText());
    EXPECT_EQ(1, autoOAWDOC(alone.get()));
    EXPECT_EQ(271, alone->state->adFormat);
    EXPECT_EQ(101, alone->state->charsetGroup);
    EXPECT_EQ(0, oawDOCCheck(alone.get()));

    // A format file of its own.
    Request fmt(dir.write("X.FMT", oasysFormatFile(0xE0F0, false)));
    EXPECT_EQ(22, fmt.detect());
    EXPECT_EQ(270, fmt.info.adFormat);
    EXPECT_STREQ("V10", fmt.info.adSubFormat);

    // Text rules: a byte no Shift_JIS text holds, and text without codes.
    Context bad(dir, "bad.doc",
                "text \x80 more \xEF\xAF\xB1"
                "41\r\n");
    EXPECT_EQ(0, autoOAWDOC(bad.get()));
    Context plain(dir, "plain.doc", "only plain text\r\n\x82\xa0\r\n");
    EXPECT_EQ(0, autoOAWDOC(plain.get()));
    Context value(dir, "value.doc",
                  "\xEF\xAF\xB1"
                  "F0\r\n"); // code value 0xF0 is above 127
    EXPECT_EQ(0, autoOAWDOC(value.get()));
    Context cut(dir, "cut.doc", "abc \xEF\xAF"); // cut short by the end
    EXPECT_EQ(1, autoOAWDOC(cut.get()));
}

TEST(Oasys, WindowsGraphics)
{
    TempDir dir;
    std::string g(2048, '\0');
    g[0] = g[1] = g[1022] = g[1023] = '\xFF';
    g[4] = 7;
    g[260] = '\x80';
    g[500] = 3;
    Request r(dir.write("a.grp", g));
    EXPECT_EQ(4, r.detect());
    EXPECT_EQ(272, r.info.adFormat);
    g[301] = 1; // between the marker positions: not looked at
    g[256] = 5; // a marker position with another value
    Context c(dir, "b.grp", g);
    EXPECT_EQ(0, autoOAWGRP(c.get()));
}

TEST(Ichitaro, VersionsByExtensionAndHeader)
{
    TempDir dir;
    std::string v4(512, '\0');
    std::memcpy(&v4[0], "DOC", 3);
    v4[35] = 1; // a password mark
    Request a(dir.write("a.JSW", v4));
    EXPECT_EQ(22, a.detect());
    EXPECT_EQ(278, a.info.adFormat);
    EXPECT_EQ(4, a.info.majorVersion);
    EXPECT_EQ(1, a.info.isEncripted);
    EXPECT_STREQ("Ichitaro V4", a.info.adFormatString);
    Context b(dir, "b.doc", v4);
    EXPECT_EQ(0, autoJXW(b.get())) << "version 4 needs its extension";

    std::string v5 = v4;
    v5[35] = 0;
    std::memcpy(&v5[128], "JXW.JEX", 7);
    Request c(dir.write("c.jtw", v5));
    EXPECT_EQ(22, c.detect());
    EXPECT_EQ(5, c.info.majorVersion);
    EXPECT_EQ(0, c.info.isEncripted);
    v5[18] = 3;
    v5[210] = 0x55; // a password stored at 208
    Context d(dir, "d.any", v5);
    ASSERT_EQ(1, autoJXW(d.get()));
    EXPECT_EQ(6, d->state->majorVersion);
    EXPECT_EQ(1, d->state->isEncripted);

    std::string ex(512, '\0');
    std::memcpy(&ex[0], "EXCHANGE", 8);
    ex[42] = 16;
    ex[43] = 21;
    std::memcpy(&ex[128], "jxw.jex", 7);
    Context e(dir, "e.jex", ex);
    ASSERT_EQ(1, autoJXW(e.get()));
    EXPECT_EQ(279, e->state->adFormat);
}

TEST(Kingsoft, FileLayoutYears)
{
    TempDir dir;
    std::string wps(512, '\0');
    std::memcpy(&wps[0], "\x90\xFFWPS", 5);
    std::memcpy(&wps[5], "2002", 4);
    std::memcpy(&wps[33], "2002", 4);
    Request a(dir.write("a.wps", wps));
    EXPECT_EQ(1, a.detect());
    EXPECT_EQ(371, a.info.adFormat);
    EXPECT_EQ(2002, a.info.majorVersion);
    EXPECT_EQ(0, a.info.isEncripted) << "the encryption test needs a storage";
    EXPECT_STREQ("Kingsoft WPS 2002", a.info.adFormatString);

    std::string y2000 = wps;
    std::memcpy(&y2000[5], "2000", 4);
    std::memcpy(&y2000[32], "1999", 4);
    y2000[96] = '\xC2';
    Context b(dir, "b.wps", y2000);
    ASSERT_EQ(1, autoKSWPS(b.get(), nullptr));
    EXPECT_EQ(2000, b->state->majorVersion);
    EXPECT_EQ(1, b->state->isEncripted);

    std::string y97 = wps;
    std::memcpy(&y97[5], "97", 2);
    std::memcpy(&y97[30], "1997", 4);
    Context c(dir, "c.wps", y97);
    ASSERT_EQ(1, autoKSWPS(c.get(), nullptr));
    EXPECT_EQ(1997, c->state->majorVersion);

    // The compound layout needs its storage.
    std::string compound(512, '\0');
    std::memcpy(&compound[0], "\x0F\xEB\x9A\xE9", 4);
    Context d(dir, "d.wps", compound);
    EXPECT_EQ(0, autoKSWPS(d.get(), nullptr));
}

TEST(DocuWorks, HeaderAndEncryptionDirectory)
{
    TempDir dir;
    // Little-endian container; the directory at the end names its length
    // in its last four bytes.
    std::string head(64, '\0');
    std::memcpy(&head[0], "\x60\x0E\x82\x01", 4);
    head[4] = 7;
    head[16] = 0x61;
    auto withDirectory = [&](const std::string& elements) {
        std::string d = elements + std::string(4, '\0');
        put32le(d, d.size() - 4, static_cast<uint32_t>(d.size()));
        return head + std::string(200, 'x') + d;
    };
    Request plain(dir.write("a.xdw", withDirectory(std::string("\x10\x02\x01\x02", 4))));
    EXPECT_EQ(1, plain.detect());
    EXPECT_EQ(369, plain.info.adFormat);
    EXPECT_EQ(7, plain.info.majorVersion);
    EXPECT_STREQ("DocuWorks v4/v5/v6", plain.info.adFormatString);
    EXPECT_EQ(0, plain.info.isEncripted);

    // Elements with long lengths before the encryption mark: a two-byte
    // length read in the opposite order, and a one-byte one.
    std::string elements = std::string("\x20\x82\x00\x03xyz", 7) + std::string("\x21\x81\x01q", 4) +
                           std::string("\x8A\x00", 2);
    Request locked(dir.write("b.xdw", withDirectory(elements)));
    EXPECT_EQ(1, locked.detect());
    EXPECT_EQ(1, locked.info.isEncripted);

    // A directory longer than the file, and an unknown container order:
    // recognised, never encrypted.
    std::string huge = withDirectory(std::string("\x8A\x00", 2));
    put32le(huge, huge.size() - 4, 0x7FFFFFFF);
    Request h(dir.write("c.xdw", huge));
    EXPECT_EQ(1, h.detect());
    EXPECT_EQ(0, h.info.isEncripted);
    std::string other = withDirectory(std::string("\x8A\x00", 2));
    other[1] = 0x0C;
    other[14] = 0x61;
    Request o(dir.write("d.xdw", other));
    EXPECT_EQ(1, o.detect());
    EXPECT_EQ(0, o.info.isEncripted);

    head[4] = 10;
    Request v7(dir.write("e.xdw", withDirectory("")));
    EXPECT_EQ(1, v7.detect());
    EXPECT_EQ(370, v7.info.adFormat);

    const unsigned char n[] = {0x01, 0x02, 0x03, 0x04};
    EXPECT_EQ(0x0201, XDWGetWord(n, 1, 0));
    EXPECT_EQ(0x0102, XDWGetWord(n, 1, 1));
    EXPECT_EQ(0x010203, XDWGetThree(n, 0, 0));
    EXPECT_EQ(0x04030201u, XDWGetDWord(n, 0, 1));
}

// A FIFO where the format file would be: detection must neither wait for a
// writer nor read from it. Should it wait, the guard opens the FIFO's other
// end after a while, so that the test fails instead of hanging.
TEST(Oasys, AFifoWhereTheFormatFileWouldBeIsNotOpened)
{
    TempDir dir;
    for (const char* fifoName : {"HUNG.FMT", "HUNG.fmt"}) {
        SCOPED_TRACE(fifoName);
        const std::string fifo = dir.file(fifoName);
        ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
        Request r(dir.write("HUNG.DOC", oasysText()));
        std::atomic<bool> done{false}, unblocked{false};
        std::thread guard([&] {
            for (int i = 0; i < 500 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            while (!done) {
                int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    unblocked = true;
                    close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        const int result = r.detect();
        done = true;
        guard.join();
        EXPECT_FALSE(unblocked) << "detection waited on the FIFO";
        EXPECT_NE(271, r.info.adFormat) << result;
        unlink(fifo.c_str());
    }
}
