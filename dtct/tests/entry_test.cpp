// The detection entry as a host calls it: argument and record rules, the Mac
// containers, the 2 GB rule, the storage input and the signature table.
#include "dtct_test_support.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

using namespace dtcttest;

namespace {

// A MacBinary II header for a data fork of the given length.
std::string macBinary(const std::string& data, const std::string& resource = "")
{
    // Byte 1 holds the length of the name that starts at 2, type and creator stand at 65, and the
    // fork lengths at 83 and 87 are big-endian. The detector's offsets are tested against these
    // positions, so none may move.
    std::string h(128, '\0');
    h[1] = 8;
    std::memcpy(&h[2], "file.dat", 8);
    std::memcpy(&h[65], "TEXTttxt", 8);
    put32be(h, 83, static_cast<uint32_t>(data.size()));
    put32be(h, 87, static_cast<uint32_t>(resource.size()));
    h[122] = 0x81;
    h[123] = 0x81;
    std::string out = h + data;
    // The resource fork has to start on a 128-byte boundary. A data fork of 15 bytes gets 113
    // zeros; one of 256 gets none, which is what the outer remainder is for.
    out.append((128 - data.size() % 128) % 128, '\0');
    return out + resource;
}

// Whole lines of 45 bytes are added until n is reached, so the text may be longer than asked:
// sentence(2000) has 45 lines and 2025 bytes. Take the size from the result, not from n.
std::string sentence(size_t n)
{
    std::string s;
    while (s.size() < n)
        s += "The quick brown fox jumps over the lazy dog.\n";
    return s;
}

// A sparse file of the given size that starts with the bytes.
std::string sparseFile(const TempDir& dir, const std::string& name, const std::string& start,
                       off_t size)
{
    std::string path = dir.write(name, start);
    // Growing a file with truncate leaves a hole that reads as zeros, so 3 GB cost almost no disk
    // space where the file system supports it. The empty path tells the caller that this failed.
    if (truncate(path.c_str(), size) != 0)
        return "";
    return path;
}

} // namespace

TEST(Entry, NullArgumentsFailWithoutTouchingTheRecord)
{
    EXPECT_EQ(-1, VYR_FileDtct(nullptr));
    VYR_DTCTINFO info;
    // A pattern that is not zero makes a stray write visible, even one that only clears a field;
    // the whole record is then compared with its copy.
    std::memset(&info, 0x5A, sizeof info);
    info.file = nullptr;
    VYR_DTCTINFO before = info;
    EXPECT_EQ(-1, VYR_FileDtct(&info));
    EXPECT_EQ(0, std::memcmp(&before, &info, sizeof info));

    // A path that cannot be examined, and one that names no regular file.
    TempDir dir;
    for (std::string path : {dir.file("missing"), dir.path()}) {
        Request r(path);
        std::memset(r.info.adFormatString, 'q', 10);
        EXPECT_EQ(-1, r.detect());
        EXPECT_EQ('q', r.info.adFormatString[0]);
    }
    // Other kinds of input read nothing.
    Request other(dir.write("x.txt", "hello\n"));
    // A zeroed record means an input named by its path, and kind 1 means a storage. With 7 the
    // request must fail although the path names a readable file.
    other.file.kind = 7;
    EXPECT_EQ(-1, other.detect());
}

TEST(Entry, FailedDetectionKeepsTheRequestFields)
{
    TempDir dir;
    std::string bytes;
    // 7919 is odd, so its low byte runs through all 256 values before it repeats: 00, EF, DE, CD
    // and so on. The 4096 bytes hold each value 16 times and look like no known format.
    for (int i = 0; i < 4096; ++i)
        bytes += static_cast<char>((i * 7919) & 0xFF);
    std::string path = dir.write("noise.bin", bytes);
    Request r(path);
    std::memset(r.info.password, 'p', sizeof r.info.password); // not even terminated
    std::memset(r.info.adSubFormat, 'o', 8);
    VYR_DTCTFILE* file = r.info.file;
    EXPECT_EQ(-1, r.detect());
    EXPECT_EQ(file, r.info.file);
    EXPECT_EQ(path, r.info.file->path);
    for (char c : r.info.password)
        EXPECT_EQ('p', c);
    EXPECT_EQ('o', r.info.adSubFormat[0]) << "nothing written on failure";
    EXPECT_EQ(nullptr, r.file.handle) << "no handle stays open";
}

TEST(Entry, PasswordIsCutAt255Bytes)
{
    TempDir dir;
    Request r(dir.write("a.txt", "plain\n"));
    // The field is filled to its end without a terminator. The context's own copy must stop at 255
    // characters and end with a zero, or strlen would run past it.
    std::memset(r.info.password, 'k', sizeof r.info.password);
    KvFileDetect* ctx = KvFileDetectCreate(&r.info);
    ASSERT_NE(nullptr, ctx);
    EXPECT_EQ(255u, std::strlen(ctx->state->password));
    KvFileDetectDestroy(ctx);
}

TEST(Entry, MacBinaryContainers)
{
    TempDir dir;
    // A document in the data fork: the class is 26 whatever it holds, and
    // the record tells where the fork is.
    std::string rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0 {\\fonttbl}hello}\n" + sentence(2000);
    Request r(dir.write("rtf.bin", macBinary(rtf, "resource fork")));
    EXPECT_EQ(VYR_DTCT_MACBINARY, r.detect());
    EXPECT_EQ(1, r.info.containerKind);
    EXPECT_EQ(128, r.info.dataOffset);
    EXPECT_EQ(static_cast<int>(rtf.size()), r.info.dataLength);
    // The resource fork follows the padded data fork. Here the RTF has 2072 bytes, which round up
    // to 2176, and with the 128-byte header the fork starts at 2304.
    EXPECT_EQ(128 + static_cast<int>((rtf.size() + 127) / 128 * 128), r.info.resourceOffset);
    EXPECT_EQ(13, r.info.resourceLength);
    EXPECT_EQ(45, r.info.adFormat);
    EXPECT_STREQ("Microsoft RTF", r.info.adFormatString);
    EXPECT_STREQ("", r.info.tempName);

    // Text in the data fork is text, not 26.
    Request t(dir.write("text.bin", macBinary(sentence(6000))));
    EXPECT_EQ(VYR_DTCT_TEXT, t.detect());
    EXPECT_STREQ("TEXT", t.info.adFormatString);

    // A short data fork: the window and the tail come from the fork.
    Context c(dir, "short.bin", macBinary("%PDF-1.3\n%%EOF\n"));
    EXPECT_EQ(1, c->state->container.kind);
    EXPECT_EQ(15, c->headLen);
    EXPECT_EQ(15, c->fileSize);
    EXPECT_EQ(15, c->tailLen);
    EXPECT_EQ(0, std::memcmp(c->tail, "%PDF-1.3\n%%EOF\n", 15));
}

TEST(Entry, MacBinaryDataForkCopyForCompoundFiles)
{
    TempDir dir;
    char probe[256];
    // The name is wanted for its folder alone, since that is where the copies of data forks are
    // looked for. Removing it keeps the probe out of the count that follows.
    ASSERT_NE(nullptr, VYR_ASC_tmpnam(probe));
    std::string tmpDir(probe, std::strrchr(probe, '/') - probe);
    VYR_ASC_remove(probe);
    auto countTemps = [&]() {
        int n = 0;
        if (DIR* d = opendir(tmpDir.c_str())) {
            while (dirent* e = readdir(d))
                n += e->d_name[0] != '.';
            closedir(d);
        }
        return n;
    };
    const int before = countTemps();

    std::string cfb = readFile(fixture("storages.cfb"));
    ASSERT_FALSE(cfb.empty());
    Context c(dir, "cfb.bin", macBinary(cfb));
    ASSERT_EQ(1, c->state->container.kind);
    tag_VYR_STORAGE* root = CommOLEOpen(c->state);
    ASSERT_NE(nullptr, root);
    // tempName is filled by CommOLEOpen and emptied by CommOLEClose, so the path is copied now for
    // the check that the file has gone. The storage inside is closed before its root.
    std::string copy = c->state->container.tempName;
    ASSERT_FALSE(copy.empty());
    EXPECT_EQ(cfb, readFile(copy)) << "the data fork, byte for byte";
    struct stat st;
    ASSERT_EQ(0, stat(copy.c_str(), &st));
    // The copy holds the contents of a user's document, so no one but its owner may have access to
    // it.
    EXPECT_EQ(0600u, st.st_mode & 0777);
    tag_VYR_STORAGE* pdf = VYR_2OLEopenStorage(root, "Pdf");
    EXPECT_NE(nullptr, pdf);
    VYR_2OLEcloseStorage(pdf);
    EXPECT_EQ(1, CommOLEClose(c->state, root) != 0);
    EXPECT_STREQ("", c->state->container.tempName);
    EXPECT_NE(0, stat(copy.c_str(), &st)) << "removed on close";

    // A data fork that is no compound file: the copy goes at once.
    Context bad(dir, "text.bin", macBinary(sentence(3000)));
    EXPECT_EQ(nullptr, CommOLEOpen(bad->state));
    EXPECT_STREQ("", bad->state->container.tempName);
    EXPECT_EQ(before, countTemps());
}

TEST(Entry, AppleAndWangContainers)
{
    TempDir dir;
    // AppleSingle with a data fork (id 1) after the entry table.
    std::string single(26 + 24, '\0');
    put32be(single, 0, 0x00051600);
    put32be(single, 4, 0x00020000);
    put16be(single, 24, 2);
    std::string data = "%PDF-1.5\n" + sentence(1500);
    put32be(single, 26, 1);
    put32be(single, 30, 50);
    put32be(single, 34, static_cast<uint32_t>(data.size()));
    put32be(single, 38, 2);
    put32be(single, 42, 0);
    put32be(single, 46, 0);
    Request s(dir.write("single.bin", single + data));
    EXPECT_EQ(1, s.detect());
    EXPECT_EQ(2, s.info.containerKind);
    EXPECT_EQ(50, s.info.dataOffset);
    EXPECT_STREQ("PDF1.5", s.info.adFormatString);

    // An AppleDouble header file has no data: nothing but the name is left.
    std::string dbl(26 + 12, '\0');
    put32be(dbl, 0, 0x00051607);
    put16be(dbl, 24, 1);
    put32be(dbl, 26, 2);
    put32be(dbl, 30, 38);
    put32be(dbl, 34, 4);
    Context d(dir, "._notes.txt", dbl + "rsrc");
    EXPECT_EQ(3, d->state->container.kind);
    EXPECT_EQ(0, d->bufLen);
    EXPECT_EQ(0, d->headLen);
    EXPECT_EQ(38, d->state->container.resourceOffset);

    // Wang GDL: the document starts at the 2048-byte block the header names.
    std::string wang(4096, '\0');
    std::memcpy(&wang[0], "REF LIST", 8);
    put16le(wang, 14, 1);
    put16le(wang, 18, 1);
    std::string doc = "{\\rtf1 wang}";
    wang.replace(2048, doc.size(), doc);
    Request w(dir.write("wang.bin", wang));
    EXPECT_EQ(1, w.detect());
    EXPECT_EQ(4, w.info.containerKind);
    EXPECT_EQ(2048, w.info.dataOffset);
    EXPECT_EQ(2048, w.info.dataLength);
    EXPECT_EQ(45, w.info.adFormat);
    // A header block number beyond the file.
    put16le(wang, 18, 9);
    Context far(dir, "far.bin", wang);
    EXPECT_EQ(0, far->state->container.kind);
}

TEST(Entry, TailOfShortAndLongFiles)
{
    TempDir dir;
    Context small(dir, "small.txt", "short file\n");
    EXPECT_EQ(kHeadSize, small->bufLen) << "the window counts as read";
    EXPECT_EQ(kProbeWindow, small->headLen);
    EXPECT_EQ(11, small->fileSize);
    EXPECT_EQ(0, small->tailLen) << "under 512 bytes there is no tail";
    // 445 lines and the marker make 20032 bytes. The marker's 7 bytes end the file, so they must
    // stand at 505 in a tail of 512.
    std::string big = sentence(20000) + "THE-END";
    Context large(dir, "large.txt", big);
    EXPECT_EQ(512, large->tailLen);
    EXPECT_EQ(0, std::memcmp(large->tail + 505, "THE-END", 7));
    Context empty(dir, "empty.txt", "");
    EXPECT_EQ(-1, empty->state->docClass);
    EXPECT_EQ(0, empty->bufLen);
}

TEST(Entry, FilesOverTwoGigabytesAreOnlyMarkupOrText)
{
    TempDir dir;
    // The cast comes before the shift because 3 << 30 does not fit a 32-bit int. Both files differ
    // only in how they start, so the size rule alone separates the XML from the PDF.
    const off_t size = off_t(3) << 30;
    std::string xml = sparseFile(dir, "big.xml", "<?xml version=\"1.0\"?>\n<root/>\n", size);
    std::string pdf = sparseFile(dir, "big.pdf", "%PDF-1.4\n", size);
    if (xml.empty() || pdf.empty())
        GTEST_SKIP() << "no sparse files here";
    int over = 0;
    EXPECT_EQ(0, CheckOver2GByte(xml.c_str(), &over));
    EXPECT_EQ(1, over);
    Request x(xml);
    EXPECT_EQ(1, x.detect());
    EXPECT_STREQ("XML", x.info.adFormatString);
    Request p(pdf);
    EXPECT_EQ(-1, p.detect());
    EXPECT_STREQ("", p.info.adFormatString) << "the outputs stay as the caller zeroed them";
    EXPECT_EQ(0, p.info.adFormat);
}

TEST(Entry, StorageInputsReadTheirContentsStream)
{
    tag_VYR_STORAGE* root = VYR_2OLEopen(fixture("storages.cfb").c_str());
    ASSERT_NE(nullptr, root);
    struct Case {
        const char* storage;
        int result;
        const char* format;
    };
    const Case cases[] = {
        {"Pdf", 1, "PDF1.5"},         // "CONTENTS"
        {"Both", 1, "Microsoft RTF"}, // "Contents" before "CONTENTS"
        {"NoContents", -1, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.storage);
        tag_VYR_STORAGE* s = VYR_2OLEopenStorage(root, k.storage);
        ASSERT_NE(nullptr, s);
        VYR_DTCTFILE file;
        std::memset(&file, 0, sizeof file);
        // A storage input has no path: the record carries the open storage, which still belongs to
        // the caller and is closed below. Detection may close only the stream it opened itself.
        file.kind = 1;
        file.storage = s;
        VYR_DTCTINFO info;
        std::memset(&info, 0, sizeof info);
        info.file = &file;
        EXPECT_EQ(k.result, VYR_FileDtct(&info));
        EXPECT_STREQ(k.format, info.adFormatString);
        EXPECT_EQ(nullptr, file.stream) << "the stream is closed again";
        // A missing stream does not make creation fail. The context exists, with class -1 and an
        // empty buffer, so callers have to check the class and must still destroy it.
        if (std::strcmp(k.storage, "NoContents") == 0) {
            KvFileDetect* ctx = KvFileDetectCreate(&info);
            ASSERT_NE(nullptr, ctx);
            EXPECT_EQ(-1, ctx->state->docClass);
            EXPECT_EQ(0, ctx->bufLen);
            KvFileDetectDestroy(ctx);
        }
        VYR_2OLEcloseStorage(s);
    }
    VYR_2OLEclose(root);
}

// One table of signatures and what the caller reads back.
TEST(Entry, SignaturesAndDescriptions)
{
    // Each record is a 16-bit id, a 16-bit length and its body, little-endian. BOF fills bytes 0
    // to 9, FILEPASS 10 to 17 and COUNTRY 18 to 25, with 81 for Japan given twice. The end record
    // 0x0A follows at 26.
    std::string excel4(64, '\0'); // BOF, FILEPASS, COUNTRY
    const unsigned char bof[] = {0x09, 0x04, 0x06, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00};
    std::memcpy(&excel4[0], bof, sizeof bof);
    put16le(excel4, 10, 0x2F);
    put16le(excel4, 12, 4);
    put16le(excel4, 18, 0x8C);
    put16le(excel4, 20, 4);
    put16le(excel4, 22, 81);
    put16le(excel4, 24, 81);
    put16le(excel4, 26, 0x0A);

    std::string excelPlain = excel4;
    // Only the id changes. The length of 4 stays, so COUNTRY is still found at 18 and the
    // encryption flag is the one expected difference.
    put16le(excelPlain, 10, 0x55); // DEFCOLWIDTH in place of FILEPASS

    struct Case {
        const char* label;
        std::string bytes;
        int result;
        int id;
        int major;
        const char* format;
        const char* country;
        int encrypted;
    };
    // A result of 0 is not a failure: the JIS text gets id 261 but has no description. For PDF the
    // major version is the digit after "1.", while 2.0 is reported as 10 and an unreadable version
    // as 99. Literals with zero bytes need an explicit length, or the string would end at the
    // first zero.
    const Case cases[] = {
        {"pdf 1.7", "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n", 1, 200, 7, "PDF1.7", "", 0},
        {"pdf 2.0", "%PDF-2.0\n", 1, 200, 10, "PDF2.0", "", 0},
        {"pdf without version", "%PDF-x\n", 1, 200, 99, "PDF unknown version", "", 0},
        {"rtf", "{\\rtf1\\ansi\\ansicpg1252\\deff0 hello}", 1, 45, 0, "Microsoft RTF", "English",
         0},
        {"rtf code page 932", "{\\rtf1\\ansi\\ansicpg932\\deff0 x}", 1, 45, 0, "Microsoft RTF",
         "Japanese", 0},
        {"rtf jis: no description", "{\\rtf1\\JIS\\ansicpg936 x}", 0, 261, 0, "", "", 0},
        {"help", std::string("\x3F\x5F\x03\x00", 4) + std::string(60, '\0'), 1, 366, 0, "HELP", "",
         0},
        {"works spreadsheet", std::string("\xFF\x00\x01\x02", 4) + std::string(60, 'x'), 1, 359, 0,
         "MS Works 2000 WKS", "", 0},
        {"excel 4 encrypted, Japanese", excel4, 2, 90, 4, "Excel Ver.4", "Japanese", 1},
        {"excel 4", excelPlain, 2, 90, 4, "Excel Ver.4", "Japanese", 0},
        {"html tag", "<HTML><body>x</body></HTML>", 1, 210, 0, "HTML", "", 0},
        {"html in lower case", "<html><p>x</html>", 1, 210, 0, "HTML", "", 0},
        {"postscript keeps no country", "%!PS-Adobe-3.0\n%%Pages: 1\nshowpage\n", 1, 61, 0,
         "PostScript", "", 0},
    };
    TempDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Request r(dir.write("sig" + std::to_string(n++), c.bytes));
        EXPECT_EQ(c.result, r.detect());
        EXPECT_EQ(c.id, r.info.adFormat);
        EXPECT_EQ(c.major, r.info.majorVersion);
        EXPECT_STREQ(c.format, r.info.adFormatString);
        EXPECT_STREQ(c.country, r.info.adCountry);
        EXPECT_EQ(c.encrypted, r.info.isEncripted);
    }
}

TEST(Entry, MagicTableMatchesCaseAsWritten)
{
    TempDir dir;
    struct Case {
        std::string bytes;
        const char* name;
        int type;
    };
    // Content comes before the name, which decides for "plain" in upper or lower case. The "-lh5-"
    // mark is looked for behind the first two bytes. The appended zero belongs to the archive
    // signature and would be lost in a plain literal.
    const Case cases[] = {
        {"<html>", "a", 1},
        {"Rar!\x1A\x07" + std::string(1, '\0'), "b", 16},
        {"RAR!\x1A\x07" + std::string(1, '\0'), "c", 0}, // lower-case letters are exact
        {"ACxxxx", "d.html", 13},                        // a drawing: no extension test
        {"plain", "page.HTM", 1},
        {"plain", "mail.EML", 20},
        {"plain", "print.ps", 3},
        {"plain", "x.tar", 22},
        {"ab-lh5-", "archive", 18},
        {std::string("\xFF\xFEx", 3), "e", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Context ctx(dir, c.name, c.bytes);
        EXPECT_EQ(c.type, DtctFileType(ctx.request.file.path, ctx.get()));
    }
}

// Word-processor documents of Works 2000 are reached through their compound
// file's stream; the detector and the tables answer for them the same way.
TEST(Entry, WorksDocumentStreamHead)
{
    TempDir dir;
    Context c(dir, "works.bin", "CHNKINK " + std::string(56, '\x01'));
    // The three calls depend on each other: the detector leaves 357 in the state, setrc turns it
    // into the class, and docDescSet fills the caller's record from both.
    ASSERT_EQ(1, autoMSWORKS(c.get()));
    EXPECT_EQ(357, c->state->adFormat);
    ASSERT_EQ(1, setrc(c.get()));
    EXPECT_EQ(1, c->state->docClass);
    VYR_DTCTINFO info;
    std::memset(&info, 0, sizeof info);
    EXPECT_EQ(1, docDescSet(&info, c.get()));
    EXPECT_STREQ("MS Works 2000 WPS", info.adFormatString);
}
