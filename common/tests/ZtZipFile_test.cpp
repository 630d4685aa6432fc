#include "ZtZipFile.h"

#include "ScopedTempDir.h"
#include "TestText.h"
#include "ZipBuilder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace ZtCommonNS;

namespace {

// The archives are made by fixtures/zip/make_zip_fixtures.py.
std::string fixturePath(const char* name)
{
    return std::string(QF_COMMON_FIXTURES "/zip/") + name;
}

std::string loadFixture(const char* name)
{
    std::ifstream f(fixturePath(name), std::ios_base::binary);
    std::ostringstream s;
    s << f.rdbuf();
    EXPECT_FALSE(s.str().empty()) << name;
    return s.str();
}

std::string readAll(std::istream* in)
{
    std::string out;
    char buf[777];
    while (in->read(buf, sizeof buf) || in->gcount() > 0)
        out.append(buf, static_cast<size_t>(in->gcount()));
    return out;
}

std::vector<std::string> names(const ZtZipFile& zip)
{
    std::vector<std::string> out;
    for (unsigned i = 0; i < zip.getFileEntryCount(); ++i)
        out.push_back(utf8(zip.getFileEntry(i)->m_name));
    return out;
}

uint32_t crcOf(const std::string& s)
{
    return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

// Content of every entry, checked against the CRC and size the archive
// gives for it, through both the shared and a new stream.
void expectIntact(ZtZipFile& zip)
{
    for (unsigned i = 0; i < zip.getFileEntryCount(); ++i) {
        ZtZipFileEntry* e = zip.getFileEntry(i);
        std::istream* shared = e->getUncompressedStream(false);
        ASSERT_NE(shared, nullptr) << utf8(e->m_name);
        std::string content = readAll(shared);
        EXPECT_EQ(content.size(), e->m_uncompressedSize) << utf8(e->m_name);
        EXPECT_EQ(crcOf(content), e->m_crc32) << utf8(e->m_name);
        std::unique_ptr<std::istream> own(e->getUncompressedStream(true));
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(readAll(own.get()), content);
    }
}

std::string entryText(ZtZipFile& zip, const UnicodeString& name)
{
    ZtZipFileEntry* e = zip.getFileEntry(name);
    if (!e)
        return "<none>";
    std::istream* in = e->getUncompressedStream(false);
    return in ? readAll(in) : "<null>";
}

// The archive without its central directory and end record, so that the
// reader has to scan the local headers.
std::string withoutDirectory(const std::string& zip)
{
    return zip.substr(0, zip.find(std::string("PK\x01\x02", 4)));
}

void openBytes(ZtZipFile& zip, const std::string& bytes)
{
    zip.open(new std::istringstream(bytes), true);
}

// Reads everything an archive offers; what matters is that it ends.
void drain(ZtZipFile& zip)
{
    for (unsigned i = 0; i < zip.getFileEntryCount(); ++i) {
        ZtZipFileEntry* e = zip.getFileEntry(i);
        std::istream* in = e->getUncompressedStream(false);
        if (in)
            readAll(in);
    }
}

void put32(std::string& s, size_t at, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        s[at + k] = static_cast<char>(v >> (8 * k));
}

} // namespace

TEST(ZtZipFile, EntriesOfPythonArchives)
{
    struct Case {
        const char* file;
        std::vector<std::string> names;
    } cases[] = {
        {"stored.zip", {"a.txt", "dir/b.txt", "empty.txt"}},
        {"deflated.zip", {"content.xml", "styles.xml", "mimetype"}},
        {"utf8.zip", {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt", "caf\xC3\xA9.txt"}},
        {"duplicate.zip", {"same.txt", "other.txt", "same.txt"}},
        {"comment.zip", {"c.txt"}},
        // a comment of 299 bytes hides the end record: the local headers
        // are scanned instead
        {"long_comment.zip", {"c.txt"}},
        {"empty.zip", {}},
        {"descriptor.zip", {"one.txt", "two.txt", "three.txt"}},
        {"unsigned_descriptor.zip", {"first.txt", "second.txt", "third.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        for (bool byPath : {true, false}) {
            ZtZipFile zip;
            if (byPath)
                zip.open(fixturePath(c.file).c_str());
            else
                openBytes(zip, loadFixture(c.file));
            EXPECT_EQ(names(zip), c.names);
            expectIntact(zip);
        }
        // The same members by a scan of the local headers, with the sizes
        // of signed descriptors.
        if (std::string(c.file) != "unsigned_descriptor.zip" && !c.names.empty()) {
            ZtZipFile zip;
            openBytes(zip, withoutDirectory(loadFixture(c.file)));
            EXPECT_EQ(names(zip), c.names);
            expectIntact(zip);
        }
    }
}

TEST(ZtZipFile, ContentLookupAndSharedStreams)
{
    ZtZipFile zip;
    zip.open(fixturePath("stored.zip").c_str());
    EXPECT_EQ(entryText(zip, "a.txt"), "hello");
    EXPECT_EQ(entryText(zip, "dir/b.txt"), "second member\n");
    EXPECT_EQ(entryText(zip, "empty.txt"), "");
    EXPECT_EQ(zip.getFileEntry(UnicodeString("A.TXT")), nullptr);
    EXPECT_EQ(zip.getFileEntry(UnicodeString("/a.txt")), nullptr);
    EXPECT_EQ(zip.getFileEntry(3u), nullptr);

    ZtZipFile dup;
    dup.open(fixturePath("duplicate.zip").c_str());
    EXPECT_EQ(entryText(dup, "same.txt"), "first");
    EXPECT_EQ(readAll(dup.getFileEntry(2u)->getUncompressedStream(false)), "second");

    // The shared stream is the same object each time, rewound.
    ZtZipFile deflated;
    deflated.open(fixturePath("deflated.zip").c_str());
    ZtZipFileEntry* e = deflated.getFileEntry(UnicodeString("content.xml"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->m_method, 8);
    std::istream* first = e->getUncompressedStream(false);
    char head[100];
    first->read(head, 100);
    std::istream* again = e->getUncompressedStream(false);
    EXPECT_EQ(first, again);
    std::string all = readAll(again);
    EXPECT_EQ(all.substr(0, 100), std::string(head, 100));
    EXPECT_EQ(all.size(), 50000u);
    // Put back across a refill of the inflater.
    std::istream* s = e->getUncompressedStream(false);
    std::string piece(4096, '\0');
    s->read(&piece[0], 4096);
    EXPECT_EQ(s->get(), static_cast<unsigned char>(all[4096]));
    EXPECT_TRUE(s->unget());
    EXPECT_TRUE(s->unget());
    EXPECT_EQ(s->get(), static_cast<unsigned char>(all[4095]));

    // A method other than deflate comes back as stored.
    ZtZipFile bz;
    bz.open(fixturePath("bzip2.zip").c_str());
    ZtZipFileEntry* b = bz.getFileEntry(0u);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->m_method, 12);
    std::string raw = readAll(b->getUncompressedStream(false));
    EXPECT_EQ(raw.size(), b->m_compressedSize);
    EXPECT_EQ(raw.substr(0, 3), "BZh");
}

TEST(ZtZipFile, NameWithoutUtf8FlagUsesDefaultCharset)
{
    std::string bytes = loadFixture("utf8.zip");
    ASSERT_EQ(bytes.substr(0, 4), std::string("PK\x03\x04", 4));
    ASSERT_TRUE(bytes[7] & 0x08); // flag bit 11
    bytes[7] &= ~0x08;
    ZtZipFile zip;
    openBytes(zip, bytes);
    ASSERT_EQ(zip.getFileEntryCount(), 2u);
    const std::string raw = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt";
    EXPECT_EQ(zip.getFileEntry(0u)->m_name,
              UnicodeString(raw.data(), static_cast<int32_t>(raw.size()), static_cast<const char*>(nullptr)));
    EXPECT_EQ(utf8(zip.getFileEntry(1u)->m_name), "caf\xC3\xA9.txt");
}

TEST(ZtZipFile, DescriptorWithoutSignature)
{
    // With the central directory, the sizes come from there.
    ZtZipFile zip;
    zip.open(fixturePath("unsigned_descriptor.zip").c_str());
    ASSERT_EQ(zip.getFileEntryCount(), 3u);
    EXPECT_EQ(entryText(zip, "first.txt").size(), 3000u);
    EXPECT_EQ(entryText(zip, "third.txt"), "plain third member");

    // Scanning: the unsigned descriptors are not found, so the two members
    // keep their zero sizes and read as empty, but the scan goes on and
    // finds the member after them.
    ZtZipFile scan;
    openBytes(scan, withoutDirectory(loadFixture("unsigned_descriptor.zip")));
    ASSERT_EQ(scan.getFileEntryCount(), 3u);
    EXPECT_EQ(entryText(scan, "first.txt"), "");
    EXPECT_EQ(entryText(scan, "second.txt"), "");
    EXPECT_EQ(entryText(scan, "third.txt"), "plain third member");
}

TEST(ZtZipFile, DirectoryValuesAreCheckedAgainstTheArchive)
{
    const std::string good = loadFixture("stored.zip");
    size_t cd = good.find(std::string("PK\x01\x02", 4));
    ASSERT_NE(cd, std::string::npos);

    // A local header offset beyond the archive or onto other bytes: the
    // entry is left out.
    for (uint32_t offset : {0xFFFFFFF0u, static_cast<uint32_t>(good.size() - 10), 3u}) {
        std::string bad = good;
        put32(bad, cd + 42, offset);
        ZtZipFile zip;
        openBytes(zip, bad);
        EXPECT_EQ(names(zip), (std::vector<std::string>{"dir/b.txt", "empty.txt"})) << offset;
        EXPECT_EQ(entryText(zip, "dir/b.txt"), "second member\n");
    }

    // A size larger than the archive: no stream, nothing allocated for it.
    std::string bad = good;
    put32(bad, cd + 20, 0xFFFFFF00u);
    ZtZipFile zip;
    openBytes(zip, bad);
    ASSERT_EQ(zip.getFileEntryCount(), 3u);
    ZtZipFileEntry* e = zip.getFileEntry(0u);
    EXPECT_FALSE(e->readCompressedData());
    EXPECT_EQ(e->getUncompressedStream(false), nullptr);
    EXPECT_EQ(e->getCompressedStream(true), nullptr);
    EXPECT_EQ(entryText(zip, "dir/b.txt"), "second member\n");

    // A central directory offset beyond the end: the local headers are
    // scanned instead.
    std::string badEnd = good;
    put32(badEnd, good.size() - 6, 0x7FFFFFFFu);
    ZtZipFile scan;
    openBytes(scan, badEnd);
    EXPECT_EQ(names(scan), (std::vector<std::string>{"a.txt", "dir/b.txt", "empty.txt"}));
}

TEST(ZtZipFile, TruncatedAndCorruptArchivesFailCleanly)
{
    for (const char* file : {"deflated.zip", "descriptor.zip", "unsigned_descriptor.zip", "utf8.zip"}) {
        const std::string good = loadFixture(file);
        for (size_t cut = 0; cut < good.size(); cut += (cut < 64 ? 1 : 37)) {
            ZtZipFile zip;
            openBytes(zip, good.substr(0, cut));
            drain(zip);
        }
        std::mt19937 rng(42);
        for (int round = 0; round < 300; ++round) {
            std::string bad = good;
            int flips = 1 + static_cast<int>(rng() % 8);
            for (int k = 0; k < flips; ++k)
                bad[rng() % bad.size()] = static_cast<char>(rng());
            ZtZipFile zip;
            openBytes(zip, bad);
            drain(zip);
        }
    }

    // A member cut inside its data: the entry exists, its data cannot be had.
    const std::string good = loadFixture("deflated.zip");
    ZtZipFile zip;
    openBytes(zip, good.substr(0, 2000));
    ASSERT_EQ(names(zip), std::vector<std::string>{"content.xml"});
    EXPECT_EQ(zip.getFileEntry(0u)->getUncompressedStream(false), nullptr);

    // A damaged deflate stream ends early instead of failing the archive.
    std::string broken = good;
    size_t data = 30 + 11; // behind the first local header and its name
    for (size_t i = data + 100; i < data + 140; ++i)
        broken[i] = '\xFF';
    ZtZipFile damaged;
    openBytes(damaged, broken);
    ASSERT_EQ(damaged.getFileEntryCount(), 3u);
    std::string partial = entryText(damaged, "content.xml");
    EXPECT_LT(partial.size(), 50000u);
    EXPECT_EQ(entryText(damaged, "mimetype"), "application/test");

    // The archive's own stream handed in again is read again, not deleted.
    ZtZipFile again;
    std::istream* own = new std::istringstream(loadFixture("stored.zip"));
    again.open(own, true);
    again.open(own, true);
    EXPECT_EQ(entryText(again, "a.txt"), "hello");

    // Not an archive at all, and nothing to open.
    ZtZipFile none;
    openBytes(none, "just some text, no archive here");
    EXPECT_EQ(none.getFileEntryCount(), 0u);
    none.open("/nonexistent/archive.zip");
    EXPECT_EQ(none.getFileEntryCount(), 0u);
    none.open(nullptr, false);
    EXPECT_EQ(none.getFileEntryCount(), 0u);
}

TEST(ZtZipFile, IsZipFile)
{
    struct Case {
        std::string bytes;
        bool zip;
    } cases[] = {
        {std::string("PK\x03\x04rest", 8), true},
        {std::string("PK\x01\x02", 4), true},
        {std::string("PK\x05\x06", 4), true},
        {std::string("PK\x07\x08", 4), false},
        {std::string("PK\x03", 3), false},
        {"", false},
        {"%PDF-1.7", false},
    };
    for (const Case& c : cases) {
        std::istringstream at0(c.bytes);
        EXPECT_EQ(ZtZipFile::isZipFile(&at0), c.zip) << c.bytes;
        EXPECT_EQ(at0.tellg(), 0) << c.bytes;
    }
    std::istringstream in(std::string("xPK\x03\x04", 5));
    in.get();
    EXPECT_TRUE(ZtZipFile::isZipFile(&in));
    EXPECT_EQ(in.tellg(), 1);
    EXPECT_TRUE(ZtZipFile::isZipFile(fixturePath("stored.zip").c_str()));
    EXPECT_FALSE(ZtZipFile::isZipFile(fixturePath("make_zip_fixtures.py").c_str()));
    EXPECT_FALSE(ZtZipFile::isZipFile("/nonexistent"));
}

TEST(ZtZipFile, TypeNumbers)
{
    std::istringstream in(loadFixture("stored.zip"));
    ZtPtr<ZtZipFileEntry> e(new ZtZipFileEntry(in));
    EXPECT_EQ(e->getTypeID(), 0xD8C59E0Cu);
    for (unsigned id : {0xD8C59E0Cu, 0x3DBE4CC1u, 0xD18D040Au, 0xDF537371u})
        EXPECT_TRUE(e->isA(id)) << std::hex << id;
    EXPECT_FALSE(e->isA(0x12345678u));
    EXPECT_EQ(e->getTypeName(), UnicodeString("ZtZipFileEntry"));
    EXPECT_EQ(utf8(e->m_name), "a.txt");
    // The stream stands behind the member's data: at the next header.
    EXPECT_EQ(ZtZipEntry::getSignature(in), ZtZipEntry::LOCAL_HEADER_SIGNATURE);

    std::istringstream end(loadFixture("empty.zip"));
    ZtPtr<ZtZipEndDirectoryEntry> record(new ZtZipEndDirectoryEntry(end));
    EXPECT_EQ(record->getTypeID(), 0x3DBE4CC1u);
    EXPECT_FALSE(record->isA(0xD8C59E0Cu));
    EXPECT_EQ(record->getTypeName(), UnicodeString("ZtZipEntry"));
    EXPECT_EQ(record->m_signature, ZtZipEntry::END_DIRECTORY_SIGNATURE);
}

namespace {

// A package reader as the OOXML and ODF libraries build one.
class PackagePart : public ZtZipFileEntry {
public:
    static constexpr unsigned TYPE_ID = 0x50415254u;
    explicit PackagePart(std::istream& in) : ZtZipFileEntry(in) {}
    unsigned getTypeID() const override { return TYPE_ID; }
    bool isA(unsigned id) const override { return id == TYPE_ID || ZtZipFileEntry::isA(id); }
    UnicodeString getTypeName() const override { return UnicodeString("PackagePart"); }
};

class Package : public ZtZipFile {
public:
    int inits = 0;
    std::vector<std::string> seen;

    void init() override
    {
        ++inits;
        seen.clear();
        ZtZipFile::init();
        for (const ZtPtr<ZtZipFileEntry>& e : m_entries)
            seen.push_back(utf8(e->m_name));
    }
    ZtPtr<ZtZipFileEntry> createZipFileEntry() override
    {
        return ZtPtr<ZtZipFileEntry>(new PackagePart(*m_stream));
    }
};

} // namespace

TEST(ZtZipFile, PackageSubclass)
{
    Package pkg;
    pkg.open(fixturePath("deflated.zip").c_str());
    EXPECT_EQ(pkg.inits, 1);
    EXPECT_EQ(pkg.seen, (std::vector<std::string>{"content.xml", "styles.xml", "mimetype"}));
    ZtZipFileEntry* e = pkg.getFileEntry(UnicodeString("styles.xml"));
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->isA(PackagePart::TYPE_ID));
    EXPECT_TRUE(e->isA(ZtZipFileEntry::TYPE_ID));
    expectIntact(pkg);

    // Scanning creates the subclass's entries too; reopening starts over.
    pkg.open(new std::istringstream(withoutDirectory(loadFixture("descriptor.zip"))), true);
    EXPECT_EQ(pkg.inits, 2);
    EXPECT_EQ(pkg.seen, (std::vector<std::string>{"one.txt", "two.txt", "three.txt"}));
    EXPECT_TRUE(pkg.getFileEntry(0u)->isA(PackagePart::TYPE_ID));
    expectIntact(pkg);
}

TEST(ZtZipFile, EntriesOutlivingTheArchive)
{
    ZtPtr<ZtZipFileEntry> loaded;
    ZtPtr<ZtZipFileEntry> unloaded;
    {
        ZtZipFile zip;
        zip.open(fixturePath("stored.zip").c_str());
        loaded = zip.getFileEntry(0u);
        unloaded = zip.getFileEntry(1u);
        ASSERT_TRUE(loaded->readCompressedData());
    }
    // The archive deleted the stream it owned: loaded data stays usable,
    // data never loaded is no longer available (and no deleted stream is read).
    EXPECT_EQ(readAll(loaded->getUncompressedStream(false)), "hello");
    EXPECT_EQ(unloaded->getUncompressedStream(false), nullptr);
}

// ---- Archives that decode to a great deal ------------------------------------------

namespace {

// Bytes read from a stream in large pieces (the way a parser's input reads).
uint64_t drainCount(std::istream* in)
{
    if (!in)
        return 0;
    static std::vector<char> buf(1 << 18);
    uint64_t total = 0;
    while (in->read(buf.data(), static_cast<std::streamsize>(buf.size())) || in->gcount() > 0)
        total += static_cast<uint64_t>(in->gcount());
    return total;
}

std::vector<std::string> numbered(const std::string& stem, int count)
{
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i)
        out.push_back(stem + std::to_string(i) + ".xml");
    return out;
}

// The read system calls this process has made so far; -1 where the system
// does not tell.
long readCalls()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    long value = -1;
    while (io >> key >> value) {
        if (key == "syscr:")
            return value;
    }
    return -1;
}

} // namespace

TEST(ZtZipFile, MembersSharingTheirDataAreNotDecoded)
{
    // Many members whose headers all lead to one body, so that each would
    // decode the same bytes again (a 3 MB presentation of 1,000 such slides
    // decoded to gigabytes). The members are listed; their content is not
    // decoded, and the archive tells.
    const std::string body(200000, 'x');
    const std::string bytes = ziptest::ZipBuilder()
                                  .add("first.xml", "<a/>", true)
                                  .addShared(numbered("slides/s", 50), body)
                                  .add("last.txt", "stored")
                                  .bytes();
    ZtZipFile zip;
    openBytes(zip, bytes);
    ASSERT_EQ(52u, zip.getFileEntryCount());
    uint64_t decoded = 0;
    for (unsigned i = 1; i <= 50; ++i) {
        ZtZipFileEntry* e = zip.getFileEntry(i);
        EXPECT_EQ(body.size(), e->m_uncompressedSize);
        decoded += drainCount(e->getUncompressedStream(false));
        std::unique_ptr<std::istream> own(e->getUncompressedStream(true));
        decoded += drainCount(own.get());
        EXPECT_EQ(nullptr, e->getCompressedStream(false));
    }
    EXPECT_EQ(0u, decoded);
    EXPECT_TRUE(zip.isDecodeCut());
    // The members that keep to their own bytes read as ever.
    EXPECT_EQ("<a/>", entryText(zip, "first.xml"));
    EXPECT_EQ("stored", entryText(zip, "last.txt"));
    EXPECT_EQ(10u, zip.getDecodedBytes());

    ZtZipFile plain;
    openBytes(plain, ziptest::ZipBuilder().add("a.xml", body, true).add("b.txt", "b").bytes());
    drain(plain);
    EXPECT_FALSE(plain.isDecodeCut());
}

TEST(ZtZipFile, TheMembersOfAnArchiveDecodeWithinItsBudget)
{
    // Members that keep to their own bytes but decode to a thousand times
    // their size: together they stop at the archive's budget, each byte of
    // a member counted once however often it is read.
    const uint32_t size = 8u << 20;
    const std::string zeros = ziptest::deflateRaw(std::string(size, '\0'));
    ziptest::ZipBuilder builder;
    const int members = 40;
    for (int i = 0; i < members; ++i)
        builder.addDeflated("zeros/" + std::to_string(i), zeros, size);
    const std::string bytes = builder.bytes();
    ASSERT_LT(bytes.size() * ZtZipFile::DECODE_BUDGET_RATIO, ZtZipFile::MIN_DECODE_BUDGET);

    ZtZipFile zip;
    openBytes(zip, bytes);
    ASSERT_EQ(static_cast<unsigned long>(members), zip.getFileEntryCount());
    EXPECT_EQ(ZtZipFile::MIN_DECODE_BUDGET, zip.getDecodeBudget());
    // The first member read three times costs it once.
    for (int again = 0; again < 3; ++again)
        EXPECT_EQ(size, drainCount(zip.getFileEntry(0u)->getUncompressedStream(false)));
    std::unique_ptr<std::istream> copy(zip.getFileEntry(0u)->getUncompressedStream(true));
    EXPECT_EQ(size, drainCount(copy.get()));
    EXPECT_EQ(size, zip.getDecodedBytes());
    EXPECT_FALSE(zip.isDecodeCut());

    uint64_t total = size;
    for (unsigned i = 1; i < static_cast<unsigned>(members); ++i)
        total += drainCount(zip.getFileEntry(i)->getUncompressedStream(false));
    EXPECT_EQ(ZtZipFile::MIN_DECODE_BUDGET, total);
    EXPECT_EQ(ZtZipFile::MIN_DECODE_BUDGET, zip.getDecodedBytes());
    EXPECT_TRUE(zip.isDecodeCut());
    // What was decoded before the budget ran out reads again in full.
    EXPECT_EQ(size, drainCount(zip.getFileEntry(0u)->getUncompressedStream(false)));
}

TEST(ZtZipFile, AStreamLetsGoOfTheDataAtItsEnd)
{
    // A member's data is held while its stream is read, not for as long as
    // the archive lives: once read, reading it again needs the archive.
    ZtPtr<ZtZipFileEntry> read;
    {
        ZtZipFile zip;
        zip.open(fixturePath("deflated.zip").c_str());
        read = zip.getFileEntry(UnicodeString("content.xml"));
        ASSERT_TRUE(read);
        EXPECT_EQ(50000u, drainCount(read->getUncompressedStream(false)));
    }
    EXPECT_EQ(nullptr, read->getUncompressedStream(false));
}

TEST(ZtZipFile, ManyMembersFromAPathCostFewReads)
{
    // Every member's headers used to cost several system calls (a file
    // stream asks the system for each position and refills after each
    // seek): 100,000 tiny members took seconds.
    if (readCalls() < 0)
        GTEST_SKIP() << "the system does not count read calls";
    ziptest::ZipBuilder builder;
    const int members = 20000;
    for (int i = 0; i < members; ++i)
        builder.add("m/" + std::to_string(i), "x");
    ScopedTempDir dir("zipmembers");
    const std::string path = dir.file("members.zip");
    std::ofstream(path, std::ios::binary) << builder.bytes();

    const long before = readCalls();
    ZtZipFile zip;
    zip.open(path.c_str());
    const long calls = readCalls() - before;
    EXPECT_EQ(static_cast<unsigned long>(members), zip.getFileEntryCount());
    EXPECT_LT(calls, members / 20);
    EXPECT_EQ("x", entryText(zip, "m/19999"));
}

TEST(ZtZipFile, AMemberEndsAtTheSizeItsHeadersDeclare)
{
    // A member whose data inflates past the size its headers give is
    // damaged: a package of 1.5 MB whose main part declares 10 bytes but
    // inflates to a gigabyte kept a reader busy for half a minute. Its
    // stream ends at the declared size, and the archive tells.
    std::string paragraphs;
    for (int i = 0; i < 100000; ++i)
        paragraphs += "<w:p/>";
    const std::string deflated = ziptest::deflateRaw(paragraphs);
    const uint32_t real = static_cast<uint32_t>(paragraphs.size());
    struct Case {
        uint32_t declared;
        uint64_t expected;
        bool cut;
    } cases[] = {
        {10, 10, true},
        {0, 0, true},
        {real - 1, real - 1, true},
        {real, real, false},
        {real + 1000, real, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declared);
        ZtZipFile zip;
        openBytes(zip, ziptest::ZipBuilder().addDeflated("word/document.xml", deflated, c.declared).bytes());
        ZtZipFileEntry* e = zip.getFileEntry(0u);
        ASSERT_NE(nullptr, e);
        std::unique_ptr<std::istream> own(e->getUncompressedStream(true));
        EXPECT_EQ(c.expected, drainCount(own.get()));
        EXPECT_EQ(c.expected, drainCount(e->getUncompressedStream(false)));
        EXPECT_EQ(c.cut, zip.isDecodeCut());
        EXPECT_EQ(c.expected, zip.getDecodedBytes());
        // The data as stored is not what the size counts.
        EXPECT_EQ(deflated.size(), drainCount(e->getCompressedStream(false)));
    }

    // Read without the directory, a member with a descriptor takes its size
    // from the descriptor (its local header says 0).
    std::string scanned = withoutDirectory(loadFixture("descriptor.zip"));
    const size_t descriptor = scanned.find(std::string("PK\x07\x08", 4));
    ASSERT_NE(std::string::npos, descriptor);
    ZtZipFile intact;
    openBytes(intact, scanned);
    ASSERT_GT(intact.getFileEntryCount(), 0u);
    const uint32_t size = intact.getFileEntry(0u)->m_uncompressedSize;
    ASSERT_GT(size, 3u);
    EXPECT_EQ(size, drainCount(intact.getFileEntry(0u)->getUncompressedStream(false)));
    EXPECT_FALSE(intact.isDecodeCut());
    put32(scanned, descriptor + 12, 3);
    ZtZipFile shortened;
    openBytes(shortened, scanned);
    ASSERT_GT(shortened.getFileEntryCount(), 0u);
    EXPECT_EQ(3u, drainCount(shortened.getFileEntry(0u)->getUncompressedStream(false)));
    EXPECT_TRUE(shortened.isDecodeCut());
}

TEST(ZtZipFile, AMemberEndsAtTheSmallestSizeAnyOfItsHeadersDeclares)
{
    // A package of 1.5 MB whose main part declared 0xFFFFFFFF in one of its
    // headers (4 GiB) was read up to the package's whole budget: sizes were
    // read as 32 bits, ZIP64 fields not at all, and the directory's size
    // won over a smaller one in the local header. Whatever header declares
    // it, in whatever width, the member ends at the smallest size.
    std::string paragraphs;
    for (int i = 0; i < 100000; ++i)
        paragraphs += "<w:p/>";
    const std::string deflated = ziptest::deflateRaw(paragraphs);
    const uint64_t real = paragraphs.size();
    const uint32_t all = 0xFFFFFFFFu;
    const std::string none;
    const std::string d32 = ziptest::le(deflated.size(), 4) + ziptest::le(all, 4);
    struct Case {
        const char* what;
        ziptest::Zip64Layout layout;
        uint64_t expected;
    } cases[] = {
        {"directory 0xFFFFFFFF, ZIP64 fields say 10",
         {all, ziptest::zip64Field({10, deflated.size()}), false, none, true, all, 0,
          ziptest::zip64Field({10}), false},
         10},
        {"local header 10, directory 0xFFFFFFFF",
         {10, none, false, none, true, all, 0, none, false},
         10},
        {"directory 10, local header 0xFFFFFFFF",
         {all, none, false, none, true, 10, 0, none, false},
         10},
        {"no directory, descriptor 0xFFFFFFFF, local header 10",
         {10, none, true, d32, false, 0, 0, none, false},
         10},
        {"no directory, ZIP64 descriptor says 10",
         {0, ziptest::zip64Field({0, 0}), true,
          ziptest::le(deflated.size(), 8) + ziptest::le(10, 8), false, 0, 0, none, false},
         10},
        {"ZIP64 fields with the real size, offset and directory place",
         {all, ziptest::zip64Field({real, deflated.size()}), false, none, true, all, all,
          ziptest::zip64Field({real, 0}), true},
         real},
        {"the ZIP64 end records lead to a directory whose ZIP64 field says 10",
         {all, ziptest::zip64Field({real, deflated.size()}), false, none, true, all, all,
          ziptest::zip64Field({10, 0}), true},
         10},
        {"local header 0 with data, the sizes in the directory",
         {0, none, false, none, true, static_cast<uint32_t>(real), 0, none, false},
         real},
        {"directory 0xFFFFFFFF alone: the budget bounds it",
         {all, none, false, none, true, all, 0, none, false},
         real},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZtZipFile zip;
        openBytes(zip, ziptest::zip64Archive(c.layout, deflated));
        ASSERT_EQ(1u, zip.getFileEntryCount());
        ZtZipFileEntry* e = zip.getFileEntry(0u);
        EXPECT_EQ(c.expected, drainCount(e->getUncompressedStream(false)));
        EXPECT_EQ(c.expected < real, zip.isDecodeCut());
    }
}
