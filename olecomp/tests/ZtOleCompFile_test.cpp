// The compound-file reader on the committed fixtures (made by
// fixtures/make_cfb.py and, for Office files, by LibreOffice), on files
// damaged in memory and on large files made in memory.
#include "ZtOleCompFile.h"

#include "fixtures.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <vector>

using namespace OleCompNS;
using namespace olecomptest;

namespace {

// Closes a stream through the reader that opened it, so that reader must outlive the handle. Tests
// declare the reader first, and reverse destruction order then closes the stream before the reader
// goes. A failed open leaves a null pointer, for which unique_ptr never calls this.
struct StreamClose {
    const ZtOleCompFile* file;
    void operator()(ZtOleCompStream* s) const { file->OLEcloseStream(s); }
};
using StreamPtr = std::unique_ptr<ZtOleCompStream, StreamClose>;

StreamPtr openPath(const ZtOleCompFile& f, std::vector<const char*> names)
{
    // The count comes from the whole list, while the loop below fills at most the four slots there
    // are. An empty list gives count 0 with four null names, which is how the tests ask for "no
    // name".
    ZtOleDirPath path = {static_cast<int32_t>(names.size()), {nullptr, nullptr, nullptr, nullptr}};
    for (size_t i = 0; i < names.size() && i < 4; ++i)
        path.names[i] = names[i];
    return StreamPtr(f.OLEopenStream(&path), StreamClose{&f});
}

// Stops at the first read that gives 0 or less, so the end of the stream and a failed read look
// alike here. Tests on damaged files rely on this to get the part before the break. Callers that
// need the whole stream compare the result with the expected bytes.
std::string readAll(ZtOleCompStream& s, unsigned chunk)
{
    std::string out;
    std::vector<unsigned char> buf(chunk);
    for (;;) {
        int n = s.OLEread(buf.data(), chunk);
        if (n <= 0)
            break;
        out.append(reinterpret_cast<char*>(buf.data()), static_cast<size_t>(n));
    }
    return out;
}

// ---- sound files ----------------------------------------------------------

struct StreamCase {
    const char* file;
    std::vector<const char*> path;
    // Together with the size this selects the bytes that pattern() gives, and the fixture must
    // hold the same ones. Changing a seed or size here means changing the fixture too.
    int seed;
    size_t size;
};

// The last name of each path is the stream and the names before it are storages. Sizes sit on both
// sides of each file's cutoff, 4095 and 4096 in one and 999, 1000 and 1001 in another, so a cutoff
// fixed in the reader would fail one of the two files.
const StreamCase kStreams[] = {
    {"basic.cfb", {"WordDocument"}, 1, 5000},
    {"basic.cfb", {"Data"}, 2, 9000},
    {"basic.cfb", {"Small"}, 3, 100},
    {"basic.cfb", {"AtCutoff"}, 4, 4096},      // exactly the cutoff: regular sectors
    {"basic.cfb", {"BelowCutoff"}, 5, 4095},   // one byte less: the mini stream
    {"basic.cfb", {"Mini128"}, 9, 128},
    {"basic.cfb", {"ObjectPool", "_1234", "CONTENTS"}, 6, 700},
    {"basic.cfb", {"ObjectPool", "_1234", "\001CompObj"}, 7, 50},
    {"shift12.cfb", {"Big"}, 11, 20000},
    {"shift12.cfb", {"Mini"}, 12, 3000},
    {"shift12.cfb", {"Tiny"}, 13, 10},
    {"shift12.cfb", {"S", "Inner"}, 14, 5000},
    {"bigendian.cfb", {"WordDocument"}, 21, 2000},
    {"bigendian.cfb", {"Mini"}, 22, 200},
    {"bigendian.cfb", {"Store", "Deep"}, 23, 70},
    {"cutoff.cfb", {"A999"}, 31, 999},  // the header's cutoff of 1000 decides
    {"cutoff.cfb", {"A1000"}, 32, 1000},
    {"cutoff.cfb", {"A1001"}, 33, 1001},
};

TEST(ZtOleCompFile, StreamsReadExactlyInAnyChunkSize)
{
    for (const StreamCase& c : kStreams) {
        SCOPED_TRACE(std::string(c.file) + " " + c.path.back());
        ZtOleCompFile f;
        ASSERT_TRUE(f.OLEopen(fixture(c.file).c_str()));
        StreamPtr s = openPath(f, c.path);
        ASSERT_TRUE(s);
        EXPECT_EQ(static_cast<int>(c.size), s->GetStreamSize());
        const std::string expected = pattern(c.seed, c.size);
        // 63, 64, 65 and 511, 512, 513 lie around the mini sector and sector sizes, so reads end
        // just before, on and just after a border. 100000 exceeds the largest stream, 20000 bytes,
        // and asks for all of it at once, while 1 makes each byte a read of its own.
        for (unsigned chunk : {100000u, 1u, 63u, 64u, 65u, 511u, 512u, 513u, 4097u, 0x7FFFu}) {
            SCOPED_TRACE(chunk);
            // The previous chunk size left the position at the end, so without this seek the next
            // pass would read nothing.
            ASSERT_EQ(0, s->OLEseek(0, 0));
            EXPECT_EQ(expected, readAll(*s, chunk));
            EXPECT_EQ(static_cast<int>(c.size), s->OLEtell());
            unsigned char b;
            EXPECT_EQ(0, s->OLEread(&b, 1)) << "a read at the end gives 0";
        }
    }
}

TEST(ZtOleCompFile, SeeksClampToTheStreamAndReadFromThere)
{
    struct Seek {
        int offset, whence, expected;
    };
    // With whence 2 the offset counts backwards from the end: 10 gives 9000 - 10 = 8990, -10 would
    // pass the end and clamps to 9000, and 9500 would give -500 and clamps to 0. A whence outside
    // 0 to 2 is refused with -1 instead of being clamped.
    const Seek seeks[] = {
        {0, 0, 0},     {100, 0, 100},   {-5, 0, 0},      {10000, 0, 9000}, {8999, 0, 8999},
        {10, 2, 8990}, {0, 2, 9000},    {-10, 2, 9000},  {9500, 2, 0},     {512, 0, 512},
        {3, 3, -1},    {-1, -1, -1},
    };
    ZtOleCompFile f;
    ASSERT_TRUE(f.OLEopen(fixture("basic.cfb").c_str()));
    StreamPtr s = openPath(f, {"Data"});
    ASSERT_TRUE(s);
    const std::string data = pattern(2, 9000);
    for (const Seek& k : seeks) {
        SCOPED_TRACE(std::to_string(k.offset) + "," + std::to_string(k.whence));
        // Each case starts from 1000, so a seek that leaves the position alone cannot pass by luck
        // on the result of the case before.
        ASSERT_EQ(1000, s->OLEseek(1000, 0));
        ASSERT_EQ(k.expected, s->OLEseek(k.offset, k.whence));
        if (k.expected < 0)
            continue;
        unsigned char buf[16];
        int n = s->OLEread(buf, sizeof buf);
        // Near the end fewer than 16 bytes remain: 10 from 8990, 1 from 8999. From 9000 substr
        // gives an empty string, so the read has to return 0.
        EXPECT_EQ(data.substr(static_cast<size_t>(k.expected), 16),
                  std::string(reinterpret_cast<char*>(buf), static_cast<size_t>(n)));
    }
    // Whence 1 adds a signed offset to the current position: 1000 + 500 = 1500, then 1500 - 100 =
    // 1400.
    ASSERT_EQ(1000, s->OLEseek(1000, 0));
    EXPECT_EQ(1500, s->OLEseek(500, 1));
    EXPECT_EQ(1400, s->OLEseek(-100, 1));
    EXPECT_EQ(1400, s->OLEtell());

    // The end of streams that fill their last sector or mini sector.
    for (const char* name : {"AtCutoff", "Mini128"}) {
        // 4096 bytes are exactly 8 sectors of 512 and 128 are exactly 2 mini sectors of 64. The
        // end position then lies on a border with no further sector in the chain, and seeking
        // there must still succeed.
        StreamPtr t = openPath(f, {name});
        ASSERT_TRUE(t);
        EXPECT_EQ(t->GetStreamSize(), t->OLEseek(0, 2));
        unsigned char b;
        EXPECT_EQ(0, t->OLEread(&b, 1));
    }
}

TEST(ZtOleCompFile, NamesPathsAndStorages)
{
    ZtOleCompFile f;
    ASSERT_TRUE(f.OLEopen(fixture("basic.cfb").c_str()));
    // The reader's own lookups ignore case.
    EXPECT_TRUE(openPath(f, {"worddocument"}));
    EXPECT_TRUE(openPath(f, {"OBJECTPOOL", "_1234", "contents"}));
    EXPECT_FALSE(openPath(f, {"Missing"}));
    EXPECT_FALSE(openPath(f, {"ObjectPool"})) << "a storage is no stream";
    EXPECT_FALSE(openPath(f, {"ObjectPool", "Missing", "CONTENTS"}));
    EXPECT_FALSE(openPath(f, {})) << "no name";
    // The count says 5 but the array has four slots, so the reader has to refuse the path by its
    // count; walking five names would run past the array.
    ZtOleDirPath five = {5, {"ObjectPool", "_1234", "CONTENTS", "x"}};
    EXPECT_EQ(nullptr, f.OLEopenStream(&five));
    EXPECT_EQ(nullptr, f.OLEopenStream(static_cast<const ZtOleDirPath*>(nullptr)));
    EXPECT_FALSE(openPath(f, {"Empty"})) << "a stream of size 0 does not open here";

    // A null parent stands for the root. The result is a directory entry and not an open stream,
    // so nothing closes it, and it serves as the parent of the next look-up.
    const ZtOleDirInfo* pool = f.OLEopenStorage(nullptr, "ObjectPool");
    ASSERT_NE(nullptr, pool);
    EXPECT_EQ(ZtOleDirInfo::TYPE_STORAGE, pool->type);
    EXPECT_EQ(nullptr, f.OLEopenStorage(nullptr, "WordDocument"));
    EXPECT_EQ(nullptr, f.OLEopenStorage(nullptr, "Nothing"));
    const ZtOleDirInfo* obj = f.OLEopenStorage(pool, "_1234");
    ASSERT_NE(nullptr, obj);
    unsigned char clsid[16];
    for (int i = 0; i < 16; ++i)
        clsid[i] = static_cast<unsigned char>(0xA0 + i);
    EXPECT_EQ(0, std::memcmp(clsid, obj->clsid, 16));
    // This look-up by storage and name ignores case, so "Contents" finds the stream stored as
    // "CONTENTS". The exact search for the same spelling further down must fail.
    StreamPtr contents(f.OLEopenStream(obj, "Contents"), StreamClose{&f});
    ASSERT_TRUE(contents);
    EXPECT_EQ(pattern(6, 700), readAll(*contents, 4096));
    EXPECT_EQ(nullptr, f.OLEopenStream(pool, "CONTENTS")) << "only the storage's own children";

    // Exact lookups tell the cases apart.
    EXPECT_LT(f.findChild(obj, "Contents", true), 0);
    // findChild answers an index into the directory, and a negative number when there is no match.
    // Both spellings have to lead to the same index.
    long exact = f.findChild(obj, "CONTENTS", true);
    ASSERT_GE(exact, 0);
    EXPECT_EQ(exact, f.findChild(obj, "contents", false));
    // A stream of size 0 opens where the caller allows it.
    long empty = f.findChild(nullptr, "Empty", true);
    ASSERT_GE(empty, 0);
    // The second argument permits a stream of size 0. The same stream is refused above when opened
    // by path.
    StreamPtr e(f.openStreamAt(empty, true), StreamClose{&f});
    ASSERT_TRUE(e);
    EXPECT_EQ(0, e->GetStreamSize());
    unsigned char b;
    EXPECT_EQ(0, e->OLEread(&b, 1));
    // Permitting empty streams does not make a storage openable, and an index beyond the directory
    // gives null.
    EXPECT_EQ(nullptr, f.openStreamAt(f.findChild(nullptr, "ObjectPool", true), true));
    EXPECT_EQ(nullptr, f.openStreamAt(9999, true));

    std::vector<long> kids;
    f.listChildren(nullptr, kids);
    std::vector<std::string> names;
    for (long k : kids) {
        std::string n;
        f.getDirInfo(k)->name.toUTF8String(n);
        names.push_back(n);
    }
    // Shorter names come first and names of equal length go by letter: "Data" has 4 characters,
    // "Empty" and "Small" have 5, and the longest, with 27, comes last. Plain alphabetical order
    // would put "AtCutoff" at the front.
    const std::vector<std::string> expected = {
        "Data",     "Empty",       "Small",        "Mini128",      "AtCutoff",
        "ObjectPool", "BelowCutoff", "WordDocument", "\005SummaryInformation",
        "\005DocumentSummaryInformation"};
    EXPECT_EQ(expected, names) << "children in the order of the sibling tree";
}

TEST(ZtOleCompFile, BigEndianFilesAndBorrowedSources)
{
    // The string stream belongs to the test and the reader only borrows it through io. Both are
    // declared outside the inner block, so they are still there when the reader is destroyed at
    // its end.
    std::istringstream in(readFile(fixture("bigendian.cfb")));
    ZtKvStreamIOobj io(&in);
    {
        ZtOleCompFile f;
        ASSERT_TRUE(f.OLEopen(&io));
        EXPECT_FALSE(f.OLEopen(&io)) << "a reader is opened once";
        // Index 0 is the root entry, which has a name and a class id like a storage.
        const ZtOleDirInfo* root = f.getDirInfo(0);
        ASSERT_NE(nullptr, root);
        EXPECT_EQ(ZtOleDirInfo::TYPE_ROOT, root->type);
        EXPECT_EQ(UnicodeString("Root Entry"), root->name);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(0x10 + i, root->clsid[i]);
        StreamPtr s = openPath(f, {"Store", "Deep"});
        ASSERT_TRUE(s);
        EXPECT_EQ(pattern(23, 70), readAll(*s, 7));
    }
    // good() also requires that no end-of-file or failure flag is left set, so it checks more than
    // that the stream still exists.
    EXPECT_TRUE(in.good()) << "the caller's stream outlives the reader";

    // Opens the same fixture by a UnicodeString path instead of a borrowed source.
    ZtOleCompFile wide;
    ASSERT_TRUE(wide.OLEopen(UnicodeString::fromUTF8(fixture("bigendian.cfb"))));
    StreamPtr s = openPath(wide, {"WordDocument"});
    ASSERT_TRUE(s);
    EXPECT_EQ(pattern(21, 2000), readAll(*s, 0x7FFF));
}

TEST(ZtOleCompFile, OfficeFilesMatchAnIndependentReader)
{
    // manifest.txt: every stream as python3-olefile read it (size, CRC-32).
    std::ifstream manifest(fixture("office/manifest.txt"));
    std::string line;
    int checked = 0;
    while (std::getline(manifest, line)) {
        std::istringstream fields(line);
        std::string file, escaped, size, crc;
        std::getline(fields, file, '\t');
        std::getline(fields, escaped, '\t');
        std::getline(fields, size, '\t');
        std::getline(fields, crc, '\t');
        std::string path;
        // Turns an escape such as \x05 back into the one byte it stands for. At the backslash the
        // two digits start at i + 2, and adding 3 plus the loop's own step skips all four
        // characters. Names in the manifest need this because some begin with a control character.
        for (size_t i = 0; i < escaped.size(); ++i) {
            if (escaped.compare(i, 2, "\\x") == 0) {
                path += static_cast<char>(std::stoi(escaped.substr(i + 2, 2), nullptr, 16));
                i += 3;
            } else {
                path += escaped[i];
            }
        }
        SCOPED_TRACE(file + " " + escaped);
        std::vector<std::string> parts;
        std::istringstream ps(path);
        // The slash separates storages from the stream. Splitting comes after unescaping, so the
        // parts hold the real names.
        for (std::string p; std::getline(ps, p, '/');)
            parts.push_back(p);
        ZtOleCompFile f;
        ASSERT_TRUE(f.OLEopen(fixture("office/" + file).c_str()));
        const ZtOleDirInfo* parent = nullptr;
        // Walks every part but the last, each storage becoming the parent of the next. Writing the
        // bound as i + 1 avoids subtracting from an unsigned size. A path of one name skips the
        // loop and leaves the parent null, which means the root.
        for (size_t i = 0; i + 1 < parts.size(); ++i)
            parent = f.OLEopenStorage(parent, parts[i].c_str());
        long index = f.findChild(parent, UnicodeString::fromUTF8(parts.back()), true);
        StreamPtr s(f.openStreamAt(index, true), StreamClose{&f});
        ASSERT_TRUE(s);
        std::string data = readAll(*s, 0x7FFF);
        EXPECT_EQ(std::stoul(size), data.size());
        uLong c = crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
        // The manifest holds the checksum in hexadecimal, hence base 16, while the size is
        // decimal.
        EXPECT_EQ(std::stoul(crc, nullptr, 16), c);
        ++checked;
    }
    // Without this count a manifest that is absent or empty would run the loop zero times and the
    // test would pass with nothing compared. Adding a stream to the manifest means raising the
    // number.
    EXPECT_EQ(18, checked);
}

// ---- damaged files ----------------------------------------------------------

void put32(std::string& s, size_t at, uint32_t v)
{
    // Lowest byte first, as in the header fields patched below: 0x12345678 is stored as 78 56 34
    // 12. The string must already reach at + 3, since nothing here makes it longer.
    for (int k = 0; k < 4; ++k)
        s[at + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
}

// The inverse of put32, starting from the highest byte. The cast to unsigned char matters: where
// char is signed, a byte of 0x80 or more would extend its sign and spoil the upper bits.
uint32_t get32(const std::string& s, size_t at)
{
    uint32_t v = 0;
    for (int k = 3; k >= 0; --k)
        v = (v << 8) | static_cast<unsigned char>(s[at + k]);
    return v;
}

// Opens bytes held in memory and keeps only whether that worked. The reader is declared last, so
// it is destroyed before the source it borrows.
bool opens(const std::string& bytes)
{
    std::istringstream in(bytes);
    ZtKvStreamIOobj io(&in);
    ZtOleCompFile f;
    return f.OLEopen(&io);
}

TEST(ZtOleCompFile, DamagedHeadersFailTheOpen)
{
    const std::string good = readFile(fixture("basic.cfb"));
    ASSERT_TRUE(opens(good));
    // The header fills the first 512 bytes, so sector n starts at (n + 1) * 512; sector 3, for
    // example, is at 2048. Offset 48 of the header holds the number of the first directory sector,
    // and the root is the first entry in it.
    const size_t dirEntry = (get32(good, 48) + 1) * 512; // the root entry
    struct Patch {
        const char* what;
        size_t at;
        uint32_t value;
        // How many low bytes of the value to write, so that a 2-byte field can be changed without
        // touching the field after it.
        int bytes;
    };
    // Each row breaks one field and leaves the rest sound. In "one past the file" the quotient
    // counts the header as well as the sectors, so it is one more than the sectors the file holds.
    // Values near 0x7FFFFFFF would also overflow 32-bit arithmetic that multiplies them by the
    // sector size.
    const Patch patches[] = {
        {"signature", 0, 0, 1},
        {"sector shift 8", 30, 8, 2},
        {"sector shift 10", 30, 10, 2},
        {"sector shift 13", 30, 13, 2},
        {"sector shift 0xFFFF", 30, 0xFFFF, 2},
        {"mini shift 5", 32, 5, 2},
        {"mini shift 7", 32, 7, 2},
        {"mini shift 9", 32, 9, 2},
        {"FAT sectors beyond the file", 44, 0x7FFFFFFF, 4},
        {"FAT sectors one past the file", 44, static_cast<uint32_t>(good.size() / 512), 4},
        {"first directory sector -1", 48, 0xFFFFFFFF, 4},
        {"first directory sector -2", 48, 0xFFFFFFFE, 4},
        {"first directory sector past the end", 48, 0x7FFFFFF0, 4},
        {"first MiniFAT sector -5", 60, 0xFFFFFFFB, 4},
        {"first MiniFAT sector past the end", 60, 0x00FFFFFF, 4},
        {"MiniFAT sectors beyond the file", 64, 0x7FFFFFFF, 4},
        {"FAT list entry past the end", 76, 0x7FFFFFF0, 4},
        {"FAT list entry -1", 76, 0xFFFFFFFF, 4},
        {"directory name over 64 bytes", dirEntry + 64, 66, 2},
    };
    for (const Patch& p : patches) {
        SCOPED_TRACE(p.what);
        // A fresh copy for each row, so a refusal is due to this patch and not to one left over
        // from an earlier row.
        std::string bad = good;
        for (int k = 0; k < p.bytes; ++k)
            bad[p.at + k] = static_cast<char>((p.value >> (8 * k)) & 0xFF);
        EXPECT_FALSE(opens(bad));
    }
    // One byte short of a header, then a header followed by a single sector. Neither cut changes a
    // header field, so the reader can only notice by comparing against the real length.
    EXPECT_FALSE(opens(good.substr(0, 511)));
    EXPECT_FALSE(opens(good.substr(0, 1024)));
    EXPECT_FALSE(opens(""));
    EXPECT_FALSE(opens(std::string(4096, '\0')));
    ZtOleCompFile missing;
    EXPECT_FALSE(missing.OLEopen((::testing::TempDir() + "no_such.cfb").c_str()));
    // A folder is not a file, yet on Linux it can be opened for reading and the error may come
    // only with the first read.
    ZtOleCompFile dir;
    EXPECT_FALSE(dir.OLEopen(::testing::TempDir().c_str()));
}

TEST(ZtOleCompFile, BrokenChainsStopWithWhatWasRead)
{
    ZtOleCompFile f;
    ASSERT_TRUE(f.OLEopen(fixture("fatloop.cfb").c_str()));
    struct Broken {
        const char* name;
        int seed;
        // How many bytes come before the break. It equals size for the sound stream, and the seek
        // checks below are skipped for that one.
        size_t size, readable;
    };
    // The size in the directory promises more than the chain delivers: 5000 bytes need 10 sectors
    // but 7 can be read, 300 bytes need 5 mini sectors but 4 can be read, and 6000 bytes need 12
    // sectors but 3 can be read. The open itself succeeds, because the break shows only when the
    // chain is followed.
    const Broken cases[] = {
        {"Loop", 41, 5000, 7 * 512},    // sector 7 leads back to sector 3
        {"MiniLoop", 42, 300, 4 * 64},  // mini sector 4 leads back to 2
        {"Freed", 43, 6000, 3 * 512},   // the chain meets a free sector
        {"Good", 44, 2000, 2000},
    };
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.name);
        StreamPtr s = openPath(f, {c.name});
        ASSERT_TRUE(s);
        EXPECT_EQ(static_cast<int>(c.size), s->GetStreamSize());
        std::string got = readAll(*s, 0x7FFF);
        EXPECT_EQ(pattern(c.seed, c.size).substr(0, c.readable), got);
        if (c.readable < c.size) {
            // A seek to a place the chain cannot reach gives -1 and is not clamped to the last
            // readable byte. The failed seeks must leave the stream usable, as the seek to 0 after
            // them shows.
            EXPECT_EQ(-1, s->OLEseek(static_cast<int>(c.size) - 1, 0));
            EXPECT_EQ(-1, s->OLEseek(0, 2));
            EXPECT_EQ(0, s->OLEseek(0, 0)) << "the part before the break stays readable";
        }
    }
}

TEST(ZtOleCompFile, DirectoryLoopsAndCyclesEndCleanly)
{
    ZtOleCompFile loop;
    EXPECT_FALSE(loop.OLEopen(fixture("dirloop.cfb").c_str()));

    ZtOleCompFile f;
    ASSERT_TRUE(f.OLEopen(fixture("dircycle.cfb").c_str()));
    for (const char* name : {"A", "B", "C"}) {
        StreamPtr s = openPath(f, {name});
        ASSERT_TRUE(s) << name;
    }
    // The handle from the loop above is already closed, so this opens "A" a second time and checks
    // its bytes.
    StreamPtr a = openPath(f, {"A"});
    EXPECT_EQ(pattern(61, 10), readAll(*a, 64));
    EXPECT_FALSE(openPath(f, {"Missing"}));
    // A path of four names uses every slot. The search has to end and report failure even where
    // the links lead back to entries already visited.
    EXPECT_FALSE(openPath(f, {"Self", "Self", "Self", "Missing"}));
    const ZtOleDirInfo* self = f.OLEopenStorage(nullptr, "Self");
    ASSERT_NE(nullptr, self);
    EXPECT_EQ(nullptr, f.OLEopenStream(self, "Missing"));
    std::vector<long> kids;
    f.listChildren(nullptr, kids);
    // A set drops duplicates, so equal sizes mean that no entry was listed twice: 1, 2, 1 would
    // give 2 against 3.
    std::set<long> unique(kids.begin(), kids.end());
    EXPECT_EQ(unique.size(), kids.size()) << "each entry once";
    EXPECT_GE(kids.size(), 4u);
    // Cleared so that nothing from the root's list is left to be mistaken for a duplicate in the
    // storage's list.
    kids.clear();
    f.listChildren(self, kids);
    unique = std::set<long>(kids.begin(), kids.end());
    EXPECT_EQ(unique.size(), kids.size());
}

// ---- DIFAT: more than 109 FAT sectors ----------------------------------------

TEST(ZtOleCompFile, LargeFilesListTheirFatInDifatSectors)
{
    // 110 FAT sectors need one DIFAT sector, 240 need two (each DIFAT
    // sector lists 127 FAT sectors and names the next DIFAT sector).
    for (int fatSectors : {110, 240}) {
        SCOPED_TRACE(fatSectors);
        // The header has room for 109 FAT sectors, so 110 leave 1 over and 240 leave 131, more
        // than the 127 that one DIFAT sector lists. The source is declared before the reader
        // because the reader borrows it.
        SparseSource src(difatFileSize(fatSectors));
        buildDifatFile(src, fatSectors);
        ZtOleCompFile f;
        ASSERT_TRUE(f.OLEopen(&src));
        StreamPtr far = openPath(f, {"Far"});
        ASSERT_TRUE(far);
        // Opening the file has read the header and tables already, so the counter restarts here to
        // count the stream's own reads.
        src.reads = 0;
        // A buffer of 6000 exceeds the stream, so one call asks for all 10 sectors and only gaps
        // in the file can split the work. readAll calls once more to see the end, and that call
        // must not touch the source.
        EXPECT_EQ(pattern(91, 5000), readAll(*far, 6000));
        // Sectors that follow each other in the file come in one read:
        // the chain visits 3 | 0 1 2 | 7 8 9 | 4 | 6 | 5.
        EXPECT_EQ(6, src.reads);
        // 4500 bytes take 9 sectors, and the single read expected below means they lie one after
        // the other in the file.
        StreamPtr near = openPath(f, {"Near"});
        ASSERT_TRUE(near);
        src.reads = 0;
        EXPECT_EQ(pattern(92, 4500), readAll(*near, 6000));
        EXPECT_EQ(1, src.reads);
    }
}

TEST(ZtOleCompFile, BrokenDifatChainsFailTheOpen)
{
    SparseSource looped(difatFileSize(240));
    // 240 FAT sectors need two DIFAT sectors, and the last argument makes their chain loop. A
    // reader that followed it without a limit would never finish opening.
    buildDifatFile(looped, 240, true);
    ZtOleCompFile a;
    EXPECT_FALSE(a.OLEopen(&looped));

    // With 110 FAT sectors the last one is listed only in the DIFAT. The header still promises
    // 110, so cutting off the DIFAT leaves one that cannot be found, and the open has to fail.
    SparseSource noDifat(difatFileSize(110));
    buildDifatFile(noDifat, 110);
    put32(noDifat.pieceAt(0), 68, 0xFFFFFFFE); // no DIFAT sector named
    ZtOleCompFile b;
    EXPECT_FALSE(b.OLEopen(&noDifat));

    SparseSource badDifat(difatFileSize(110));
    buildDifatFile(badDifat, 110);
    // 0xFFFFFFFF marks a free sector, where the case before used the end of a chain. Neither is a
    // sector to read, and both must be refused.
    put32(badDifat.pieceAt(0), 68, 0xFFFFFFFF);
    ZtOleCompFile c;
    EXPECT_FALSE(c.OLEopen(&badDifat));
}

} // namespace

// ---- object storages and stream copies ------------------------------------

namespace {

// A private folder, removed with its files at the end.
struct ScratchDir {
    // mkdtemp replaces the six X in place, so it needs the string's own writable buffer. When it
    // fails, path stays empty, and a test has to check that before using the folder.
    ScratchDir()
    {
        std::string t = ::testing::TempDir() + "olecomp_copy_XXXXXX";
        path = mkdtemp(&t[0]) ? t : std::string();
    }
    // Files go first because rmdir removes only an empty folder. A recorded name that was never
    // created just makes unlink fail, which is ignored, and for a symbolic link unlink removes the
    // link and not its target.
    ~ScratchDir()
    {
        for (const std::string& f : made)
            unlink(f.c_str());
        rmdir(path.c_str());
    }
    // Creates nothing; it only records the full path for removal later. A file put in the folder
    // without going through here would keep the folder from being removed.
    std::string file(const char* name)
    {
        made.push_back(path + "/" + name);
        return made.back();
    }
    std::string path;
    std::vector<std::string> made;
};

bool copyTo(ZtOleCompStream& s, const std::string& path)
{
    return s.CopyToFile(reinterpret_cast<const unsigned char*>(path.c_str()));
}

} // namespace

TEST(ZtOleCompFile, ObjectStoragesOpenTheStreamTheirChainChooses)
{
    ZtOleCompFile f;
    ASSERT_TRUE(f.OLEopen(fixture("objects.cfb").c_str()));
    struct Case {
        std::vector<const char*> path;
        int seed; // of the stream expected, 0 for none
        size_t size;
    };
    const Case cases[] = {
        {{"Single"}, 101, 100},         // the child alone
        {{"Pres"}, 103, 300},           // the presentation stream inside the chain
        {{"NoPres"}, 112, 41},          // the entry before the last of the chain
        {{"PresLast"}, 121, 80},        // the last entry is never taken, whatever its name
        {{"Nested", "Inner"}, 141, 20}, // a path of two names
        {{"Nested"}, 0, 0},             // the chosen entry is a storage
        {{"Loop"}, 0, 0},               // the chain comes back to its start
        {{"Empty"}, 0, 0},              // no children
        {{"Native"}, 0, 0},             // a stream is no storage
        {{"Missing"}, 0, 0},
        {{}, 0, 0},
    };
    // Each path is tried on the same open reader, so a chain that loops or ends in a storage must
    // not disturb the cases after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.empty() ? "(none)" : c.path[0]);
        ZtOleDirPath path = {static_cast<int32_t>(c.path.size()),
                             {nullptr, nullptr, nullptr, nullptr}};
        for (size_t i = 0; i < c.path.size(); ++i)
            path.names[i] = c.path[i];
        StreamPtr s(f.OLEopenObject(&path), StreamClose{&f});
        // Seed 0 doubles as the mark for "no stream expected", so a real stream here needs another
        // seed.
        if (!c.seed) {
            EXPECT_FALSE(s);
            continue;
        }
        ASSERT_TRUE(s);
        // Whatever the reader looks at while choosing the stream, it has to hand it over standing
        // at the start.
        EXPECT_EQ(0, s->OLEtell());
        // 33 divides neither 64 nor 512, so reads cross sector borders: the second one covers
        // bytes 33 to 65.
        EXPECT_EQ(pattern(c.seed, c.size), readAll(*s, 33));
    }
    EXPECT_EQ(nullptr, f.OLEopenObject(nullptr));
}

TEST(ZtOleCompFile, CopyToFileWritesTheStreamAfterItsHeader)
{
    ZtOleCompFile f;
    ASSERT_TRUE(f.OLEopen(fixture("objects.cfb").c_str()));
    ScratchDir dir;
    ASSERT_FALSE(dir.path.empty());
    struct Case {
        const char* stream;
        std::string expected;
    };
    // The copy works in blocks of 10240 bytes: 25000 is 10240 + 10240 + 4520, and a stream of
    // exactly 10240 must not gain or lose anything at the block's end. A header that claims more
    // than the stream holds still counts as success and gives an empty file.
    const Case cases[] = {
        {"Native", pattern(151, 25000)},      // three blocks, the last one short
        {"NativeMini", pattern(152, 3000)},   // a header of the length field alone
        {"NativeBlock", pattern(153, 10240)}, // exactly one block
        {"NativeLong", ""},                   // a header longer than the stream
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stream);
        StreamPtr s = openPath(f, {c.stream});
        ASSERT_TRUE(s);
        // Read somewhere first: the copy starts from the beginning anyway.
        ASSERT_GE(s->OLEseek(7, 0), 0);
        const std::string out = dir.file(c.stream);
        ASSERT_TRUE(copyTo(*s, out));
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing thousands of raw bytes.
        EXPECT_TRUE(readFile(out) == c.expected);
        // The copy may be read and written by its owner alone. The mask drops the file type bits
        // that st_mode also carries.
        struct stat st;
        ASSERT_EQ(0, stat(out.c_str(), &st));
        EXPECT_EQ(0600u, st.st_mode & 0777u);
    }

    // An existing longer file is replaced, not overwritten in part.
    const std::string existing = dir.file("existing");
    // If the copy did not cut the file down, 37000 of these 40000 bytes would remain after the
    // 3000 it writes.
    writeFile(existing, std::string(40000, 'x'));
    StreamPtr mini = openPath(f, {"NativeMini"});
    ASSERT_TRUE(mini && copyTo(*mini, existing));
    EXPECT_TRUE(readFile(existing) == pattern(152, 3000));

    // A symbolic link at the path is not followed; its target stays as it was.
    const std::string target = dir.file("target");
    writeFile(target, "keep");
    const std::string link = dir.file("link");
    // Both the refusal and the target's contents are checked, since a copier could report failure
    // after it had already emptied the target.
    ASSERT_EQ(0, symlink(target.c_str(), link.c_str()));
    EXPECT_FALSE(copyTo(*mini, link));
    EXPECT_EQ("keep", readFile(target));

    // Failures: nowhere to write, a write that fails, a stream too short
    // for the length field, a chain that breaks before the stream's end.
    EXPECT_FALSE(copyTo(*mini, dir.path + "/no/such/dir"));
    EXPECT_FALSE(mini->CopyToFile(nullptr));
    // On Linux every write to this device fails for lack of space. Buffered output may report that
    // only when it is flushed or closed, so a copier has to check those steps as well. Where the
    // device does not exist, the check is skipped.
    if (access("/dev/full", W_OK) == 0) {
        EXPECT_FALSE(copyTo(*mini, "/dev/full")) << "a failed write is no success";
    }
    StreamPtr one = openPath(f, {"OneByte"});
    ASSERT_TRUE(one);
    EXPECT_FALSE(copyTo(*one, dir.file("one")));
    // "Freed" breaks after 1536 of its 6000 bytes. A copy of that part alone must be reported as a
    // failure, although plain reads of the same stream simply stop there.
    ZtOleCompFile loop;
    ASSERT_TRUE(loop.OLEopen(fixture("fatloop.cfb").c_str()));
    StreamPtr freed = openPath(loop, {"Freed"});
    ASSERT_TRUE(freed);
    EXPECT_FALSE(copyTo(*freed, dir.file("freed")));
}

// ---- look-ups by name among many entries ------------------------------------

namespace {

// A directory entry of a file made in memory; names are ASCII.
struct DirEntry {
    std::string name;
    int type;
    // Indexes into the same vector of entries, with -1 for no link. Cast to unsigned when written,
    // -1 becomes 0xFFFFFFFF.
    int32_t left = -1, right = -1, child = -1;
};

// Links first..last-1 of entries (indexes into it) into a balanced
// sibling tree and answers its top entry.
int32_t siblingTree(std::vector<DirEntry>& entries, const std::vector<int32_t>& members,
                    size_t first, size_t last)
{
    // The middle member becomes the top, and each half becomes a subtree. For three members a, b,
    // c the top is b, with a on its left and c on its right. An empty range gives -1, which is
    // stored as "no link". Halving keeps the recursion shallow: 3000 members make 12 levels.
    if (first >= last)
        return -1;
    const size_t mid = first + (last - first) / 2;
    // This reference stays valid through the recursive calls because they change links but never
    // add entries.
    DirEntry& top = entries[static_cast<size_t>(members[mid])];
    top.left = siblingTree(entries, members, first, mid);
    top.right = siblingTree(entries, members, mid + 1, last);
    return members[mid];
}

// A compound file of 512-byte sectors holding only a directory (every
// stream empty): FAT sectors first, then the directory's sectors.
std::string directoryOnlyFile(const std::vector<DirEntry>& entries)
{
    // Four entries of 128 bytes fit a sector, rounded up: 9001 entries take 2251 sectors.
    const size_t dirSectors = (entries.size() * 128 + 511) / 512;
    // Each FAT sector describes 128 sectors, and the FAT has to describe its own sectors too, so
    // the count is raised until both fit. For 2251 directory sectors 17 are too few (2176 against
    // 2268), and 18 suffice (2304 against 2269).
    size_t fatSectors = 1;
    while (fatSectors * 128 < fatSectors + dirSectors)
        ++fatSectors;
    EXPECT_LE(fatSectors, 109u) << "no DIFAT in these files";
    std::string out(512 * (1 + fatSectors + dirSectors), '\0');
    auto put16 = [&](size_t at, uint16_t v) {
        out[at] = char(v & 0xFF);
        out[at + 1] = char(v >> 8);
    };
    auto put32 = [&](size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k)
            out[at + k] = char((v >> (8 * k)) & 0xFF);
    };
    const unsigned char magic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(&out[0], magic, 8);
    put16(24, 0x3E);
    put16(26, 3);
    put16(28, 0xFFFE);
    // Both sizes are stored as powers of two: 1 << 9 is a sector of 512 bytes and 1 << 6 a mini
    // sector of 64.
    put16(30, 9);
    put16(32, 6);
    put32(44, static_cast<uint32_t>(fatSectors));
    put32(48, static_cast<uint32_t>(fatSectors)); // the directory follows the FAT
    put32(56, 4096);
    // 0xFFFFFFFE ends a chain, so as a first sector it says that there is no MiniFAT, and at
    // offset 68 no DIFAT.
    put32(60, 0xFFFFFFFEu);
    put32(68, 0xFFFFFFFEu);
    for (size_t i = 0; i < 109; ++i)
        put32(76 + 4 * i, i < fatSectors ? static_cast<uint32_t>(i) : 0xFFFFFFFFu);
    const size_t fatAt = 512;
    // With 18 FAT and 2251 directory sectors, entries 0 to 17 mark the FAT's own sectors, entry 18
    // leads to 19 and so on up to 2268, which ends the chain. The remaining entries stay free.
    for (size_t i = 0; i < fatSectors * 128; ++i) {
        uint32_t v = 0xFFFFFFFFu;
        if (i < fatSectors)
            v = 0xFFFFFFFDu;
        else if (i < fatSectors + dirSectors)
            v = i + 1 < fatSectors + dirSectors ? static_cast<uint32_t>(i + 1) : 0xFFFFFFFEu;
        put32(fatAt + 4 * i, v);
    }
    const size_t dirAt = 512 * (1 + fatSectors);
    // Runs over all slots of the last sector, not only the entries given. Left at zero, the links
    // of a spare slot would point at entry 0, the root; the unused entry writes -1 instead.
    for (size_t i = 0; i < dirSectors * 4; ++i) {
        const size_t at = dirAt + 128 * i;
        DirEntry unused{"", 0};
        const DirEntry& e = i < entries.size() ? entries[i] : unused;
        for (size_t k = 0; k < e.name.size() && k < 31; ++k)
            put16(at + 2 * k, static_cast<unsigned char>(e.name[k]));
        // The length is in bytes and counts the closing zero: "Name" gives 2 * (4 + 1) = 10. It
        // comes from the full name while the loop above copies at most 31 characters, so callers
        // must keep names within 31.
        put16(at + 64, e.name.empty() ? 0 : static_cast<uint16_t>(2 * (e.name.size() + 1)));
        out[at + 66] = char(e.type);
        out[at + 67] = 1;
        put32(at + 68, static_cast<uint32_t>(e.left));
        put32(at + 72, static_cast<uint32_t>(e.right));
        put32(at + 76, static_cast<uint32_t>(e.child));
        // The size field stays zero from the fill of the buffer, so an entry that starts at the
        // end of a chain describes an empty stream.
        put32(at + 116, 0xFFFFFFFEu);
    }
    return out;
}

std::string attachName(int i)
{
    // The name has 21 fixed characters and 8 hexadecimal digits, 29 in all, which fits both this
    // buffer and the 31 characters of a directory entry.
    char name[32];
    std::snprintf(name, sizeof name, "__attach_version1.0_#%08X", i);
    return name;
}

// The root holds `storages` storages named as a message's attachments,
// each holding the streams "Name" and "Data".
std::vector<DirEntry> manyStorages(int storages)
{
    std::vector<DirEntry> entries{{"Root Entry", ZtOleDirInfo::TYPE_ROOT}};
    std::vector<int32_t> top;
    for (int i = 0; i < storages; ++i) {
        // The index is taken before the storage is added. With the root at 0, storage i lands at 1
        // + 3 * i, "Name" at 2 + 3 * i and "Data" at 3 + 3 * i, which the look-up test below
        // counts on.
        const int32_t at = static_cast<int32_t>(entries.size());
        top.push_back(at);
        entries.push_back({attachName(i), ZtOleDirInfo::TYPE_STORAGE});
        entries.push_back({"Name", ZtOleDirInfo::TYPE_STREAM});
        entries.push_back({"Data", ZtOleDirInfo::TYPE_STREAM});
        // Reaches the storage by index because push_back may have moved the vector's elements.
        // "Data" becomes the top with "Name" on its left, against name order, so a search that
        // trusted the sorting would miss "Name".
        entries[static_cast<size_t>(at)].child = siblingTree(entries, {at + 1, at + 2}, 0, 2);
    }
    entries[0].child = siblingTree(entries, top, 0, top.size());
    return entries;
}

} // namespace

// A message with many attachments looks each one up by name, and a few
// streams in each: every look-up searching the whole directory again made
// that quadratic in the number of attachments.
TEST(ZtOleCompFile, LookUpsByNameCostLittleMoreThanOneVisitPerEntry)
{
    const int kStorages = 3000;
    const std::string bytes = directoryOnlyFile(manyStorages(kStorages));
    for (bool exactCase : {true, false}) {
        SCOPED_TRACE(exactCase ? "exact" : "case-insensitive");
        SparseSource src(static_cast<int64_t>(bytes.size()));
        src.put(0, bytes);
        ZtOleCompFile f;
        ASSERT_TRUE(f.OLEopen(&src));
        // Callers list a storage again and again (each handle of it once):
        // that is no damage, and cuts nothing.
        for (int k = 0; k < 20; ++k) {
            std::vector<long> kids;
            f.listChildren(nullptr, kids);
            // Only the storages directly under the root count, 3000 of them, and not the 6000
            // streams inside.
            ASSERT_EQ(static_cast<size_t>(kStorages), kids.size());
        }
        uint64_t lookups = 0;
        for (int i = 0; i < kStorages; ++i) {
            std::string name = attachName(i);
            // The digits A to F of the number change case as well as the words, so an exact search
            // would miss these names.
            if (!exactCase)
                std::transform(name.begin(), name.end(), name.begin(), ::tolower);
            const long s = f.findChild(nullptr, UnicodeString::fromUTF8(name), exactCase);
            ASSERT_EQ(1 + 3 * i, s) << name;
            const ZtOleDirInfo* storage = f.getDirInfo(s);
            EXPECT_EQ(2 + 3 * i, f.findChild(storage, UnicodeString::fromUTF8("Name"), exactCase));
            EXPECT_EQ(3 + 3 * i, f.findChild(storage, UnicodeString::fromUTF8("Data"), exactCase));
            // A name that is absent must be as cheap as one that is found, although a plain search
            // would have to visit every child to rule it out.
            EXPECT_EQ(-1, f.findChild(storage, UnicodeString::fromUTF8("Missing"), exactCase));
            lookups += 4;
        }
        // With 9001 entries and 12000 look-ups the limit is about 84,000 steps. Searching the 3000
        // siblings afresh for each storage would take about 4.5 million for the top level alone.
        EXPECT_LE(f.lookupSteps(), 4 * (static_cast<uint64_t>(f.getDirCount()) + lookups));
        EXPECT_FALSE(f.lookupsCut());
    }
}

// A damaged directory may link one sibling tree under many storages, or
// make each storage's tree the tail of the next one's: the walks over them
// stay within a budget linear in the directory, and say when it cut one.
TEST(ZtOleCompFile, SiblingTreesSharedByManyStoragesStayLinear)
{
    const int kStorages = 2000;
    for (bool overlapping : {false, true}) {
        SCOPED_TRACE(overlapping ? "each tree the tail of the next" : "one tree under all");
        std::vector<DirEntry> entries{{"Root Entry", ZtOleDirInfo::TYPE_ROOT}};
        std::vector<int32_t> storages, streams;
        for (int i = 0; i < kStorages; ++i) {
            storages.push_back(static_cast<int32_t>(entries.size()));
            entries.push_back({attachName(i), ZtOleDirInfo::TYPE_STORAGE});
        }
        for (int i = 0; i < kStorages; ++i) {
            streams.push_back(static_cast<int32_t>(entries.size()));
            entries.push_back({"S" + std::to_string(i), ZtOleDirInfo::TYPE_STREAM});
        }
        // Linked only to the right, the streams form one chain 2000 entries deep, the worst shape
        // for a walk that recurses.
        for (int i = 0; i + 1 < kStorages; ++i)
            entries[static_cast<size_t>(streams[i])].right = streams[i + 1];
        // With one shared tree every storage points at the first stream. Overlapping, storage i
        // starts at stream i and sees 2000 - i entries, together about 2 million steps if each
        // tree were walked whole.
        for (int i = 0; i < kStorages; ++i)
            entries[static_cast<size_t>(storages[i])].child = streams[overlapping ? i : 0];
        entries[0].child = siblingTree(entries, storages, 0, storages.size());
        const std::string bytes = directoryOnlyFile(entries);
        SparseSource src(static_cast<int64_t>(bytes.size()));
        src.put(0, bytes);
        ZtOleCompFile f;
        ASSERT_TRUE(f.OLEopen(&src));
        uint64_t lookups = 0;
        for (int i = 0; i < kStorages; ++i) {
            const ZtOleDirInfo* s = f.OLEopenStorage(nullptr, attachName(i).c_str());
            ASSERT_NE(nullptr, s);
            EXPECT_EQ(-1, f.findChild(s, UnicodeString::fromUTF8("Missing"), true));
            lookups += 2;
        }
        // For 4001 entries and 4000 look-ups this allows about 64,000 steps.
        EXPECT_LE(f.lookupSteps(), 8 * (static_cast<uint64_t>(f.getDirCount()) + lookups));
        // Only the overlapping trees exceed the budget; one tree under all storages has to be
        // handled without cutting anything.
        EXPECT_EQ(overlapping, f.lookupsCut());
        // The first storages' trees were walked whole.
        const ZtOleDirInfo* first = f.OLEopenStorage(nullptr, attachName(0).c_str());
        // The last stream is the deepest entry of the first storage's tree, 1999 links below its
        // top, so finding it shows that this walk was not cut short.
        EXPECT_EQ(
            streams[kStorages - 1],
            f.findChild(first, UnicodeString::fromUTF8("S" + std::to_string(kStorages - 1)), true));
    }
}
