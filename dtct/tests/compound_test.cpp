// The compound-file classifier and its probes. Most cases are storages of
// fixtures/compound.cfb (made by make_compound.py), detected the way an
// embedded object is: from its storage.
#include "compound_builder.h"
#include "dtct_storage.h"
#include "dtct_test_support.h"
#include "largest_allocation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace dtcttest;
using qftest::LargestAllocation;

namespace {

// The compound fixture, open for the length of a test.
class CompoundFixture
{
public:
    CompoundFixture() : root_(VYR_2OLEopen(fixture("compound.cfb").c_str())) {}
    ~CompoundFixture() { VYR_2OLEclose(root_); }
    tag_VYR_STORAGE* root() const { return root_; }

private:
    CompoundFixture(const CompoundFixture&) = delete;
    CompoundFixture& operator=(const CompoundFixture&) = delete;
    tag_VYR_STORAGE* root_;
};

// A storage of the fixture, closed with the holder.
class Case
{
public:
    Case(const CompoundFixture& f, const char* name) : s_(VYR_2OLEopenStorage(f.root(), name)) {}
    ~Case() { VYR_2OLEcloseStorage(s_); }
    tag_VYR_STORAGE* get() const { return s_; }

private:
    Case(const Case&) = delete;
    Case& operator=(const Case&) = delete;
    tag_VYR_STORAGE* s_;
};

struct Result {
    int rc;
    int32_t format, major, encrypted;
    std::string country;
};

Result detectStorage(tag_VYR_STORAGE* storage)
{
    VYR_DTCTFILE file;
    VYR_DTCTINFO info;
    std::memset(&file, 0, sizeof file);
    std::memset(&info, 0, sizeof info);
    file.kind = 1;
    file.storage = storage;
    info.file = &file;
    int rc = VYR_FileDtct(&info);
    return {rc, info.adFormat, info.majorVersion, info.isEncripted, info.adCountry};
}

Result detectPath(const std::string& path, const char* password = "")
{
    Request r(path);
    std::strcpy(r.info.password, password);
    int rc = r.detect();
    EXPECT_EQ(0, r.file.kind) << "the input kind is put back";
    return {rc, r.info.adFormat, r.info.majorVersion, r.info.isEncripted, r.info.adCountry};
}

std::string formats(const std::string& name)
{
    return fixture("../../../platform/vyr_txif/tests/fixtures/formats/" + name);
}

std::string protectedPackage(const std::string& name)
{
    return fixture("../../../ooxcommon/tests/fixtures/crypt/" + name);
}

} // namespace

TEST(CompoundClassifier, StoragesByTheirStreams)
{
    struct Row {
        const char* storage;
        int32_t format, major, encrypted;
        const char* country;
    };
    const Row rows[] = {
        // PowerPoint: no current user and no dual storage is no presentation.
        {"PptNoUser", 183, 0, 0, ""},
        {"PptDual", 316, 7, 0, ""},
        // The user-edit atom names PowerPoint 2003; the encrypted header
        // token is read like the plain one.
        {"Ppt2003", 316, 2003, 0, ""},
        {"Ppt2003Enc", 316, 2003, 1, ""},
        {"PptOld", 316, 7, 0, ""},
        // FILEPASS right after BOF is encryption; as the fourth record it
        // is not looked at. COUNTRY 81 is Japanese.
        {"XlsPass2", 321, 7, 1, "Japanese"},
        {"XlsPass4", 321, 7, 0, "Japanese"},
        {"Xls2003", 321, 2003, 0, ""},
        // Outlook: the X-Mailer line, in both string forms, and the
        // conversation index.
        {"MsgMailer", 368, 2010, 0, ""},
        {"MsgMailerW", 368, 2007, 0, ""},
        {"MsgIndex", 368, 2003, 0, ""},
        // Word 97 FIB: the version bytes, the encrypted flag, and a first
        // block repeated over 4 KiB (an encrypted Word 2007 document).
        {"Word2002", 308, 2002, 0, "Japanese"},
        {"WordEnc", 308, 8, 1, ""},
        {"WordRepeat", 390, 2007, 1, ""},
        // A short stream keeps its flag; one too short for the FIB's base
        // is not trusted.
        {"WordEncSmall", 308, 8, 1, ""},
        {"WordEncTiny", 308, 8, 0, ""},
        // Packages held in the storage, classified as what they hold
        // (LibreOffice writes AppVersion 15).
        {"Package", 426, 2013, 0, ""},
        {"Native", 426, 2013, 0, ""},
        // Just System documents by the root class id.
        {"JsV8", 309, 8, 1, "Japanese"},
        {"JsOther", 183, 0, 0, "Japanese"},
    };
    CompoundFixture f;
    ASSERT_NE(nullptr, f.root());
    for (const Row& row : rows) {
        Case c(f, row.storage);
        ASSERT_NE(nullptr, c.get()) << row.storage;
        Result r = detectStorage(c.get());
        EXPECT_EQ(row.format, r.format) << row.storage;
        EXPECT_EQ(row.major, r.major) << row.storage;
        EXPECT_EQ(row.encrypted, r.encrypted) << row.storage;
        EXPECT_EQ(row.country, r.country) << row.storage;
    }
}

TEST(CompoundClassifier, OfficeFilesOfLibreOffice)
{
    Result doc = detectPath(formats("office.doc"));
    EXPECT_EQ(308, doc.format);
    EXPECT_TRUE(doc.major == 7 || doc.major == 8 || doc.major == 9 || doc.major == 2000 ||
                doc.major == 2002 || doc.major == 2003)
        << doc.major;
    EXPECT_EQ(0, doc.encrypted);

    Result xls = detectPath(formats("office.xls"));
    EXPECT_EQ(321, xls.format);
    EXPECT_EQ(0, xls.encrypted);
    // LibreOffice writes COUNTRY 1 for an English-language workbook.
    EXPECT_EQ("English", xls.country);

    Result ppt = detectPath(formats("office.ppt"));
    EXPECT_EQ(316, ppt.format);
    EXPECT_EQ(0, ppt.encrypted);
}

// Works files by the head of the stream that holds the document: the word
// processor's chunk signature in "CONTENTS" ("CHNKINK ", or "CHNKWKS " as
// Works 7 writes it, over the same chunk directory), the first record of
// "MN0". Works 3 and 4 word-processor documents keep their text in "MN0"
// too, after a header of their own: neither database nor spreadsheet.
TEST(CompoundClassifier, WorksDocumentsByTheirStreamHeads)
{
    struct Row {
        const char* label;
        const char* stream;
        std::string head;
        int32_t format;
    };
    const Row rows[] = {
        {"works 2000 word processor", "CONTENTS", "CHNKINK ", 357},
        {"works 7 word processor", "CONTENTS", "CHNKWKS ", 357},
        {"other chunk signature", "CONTENTS", "CHNKXYZ ", 0},
        {"database", "MN0", std::string("\xFF\x54\x02\x00", 4), 358},
        {"spreadsheet", "MN0", std::string("\xFF\x00\x02\x00", 4), 359},
        {"works 3 word processor", "MN0", std::string("\x04\xFE\x01\x48", 4), 0},
        {"works 4 word processor", "MN0", std::string("\x06\xFE\x01\x48", 4), 0},
    };
    TempDir dir;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const std::string path = dir.write(
            "works.cfb", cfbtest::buildCompoundFile({{"MM", std::string("ND\0\0\1\0", 6)},
                                                     {row.stream, padded(row.head, 600)}}));
        Result r = detectPath(path);
        EXPECT_EQ(row.format, r.format);
        EXPECT_EQ(row.format != 0 ? 1 : -1, r.rc);
    }
}

TEST(CompoundClassifier, ProtectedPackagesNeedTheRightPassword)
{
    struct Row {
        const char* file;
        const char* password;
        int32_t format, encrypted;
    };
    // The plain packages were written by LibreOffice (AppVersion 15.0000).
    const Row rows[] = {
        {"agile.docx", "", 443, 1},   {"agile.xlsx", "", 443, 1},
        {"agile.pptx", "", 443, 1},   {"standard.docx", "", 443, 1},
        {"agile.docx", "pw", 426, 0}, {"agile.xlsx", "pw", 431, 0},
        {"agile.pptx", "pw", 436, 0}, {"standard.docx", "pw", 426, 0},
    };
    for (const Row& row : rows) {
        Result r = detectPath(protectedPackage(row.file), row.password);
        EXPECT_EQ(row.format, r.format) << row.file << " " << row.password;
        EXPECT_EQ(row.encrypted, r.encrypted) << row.file << " " << row.password;
    }
    // A wrong password names neither the protection nor the package.
    Result bad = detectPath(protectedPackage("agile.docx"), "bad");
    EXPECT_NE(443, bad.format);
    EXPECT_NE(426, bad.format);
}

TEST(PackagesInStorages, FirstStreamDecidesAndLengthsAreChecked)
{
    CompoundFixture f;
    ASSERT_NE(nullptr, f.root());
    const std::string docx = readFile(formats("office.docx"));
    struct Row {
        const char* storage;
        bool found;
        std::string bytes;
    };
    const Row rows[] = {
        {"Package", true, docx},
        {"Native", true, docx},
        // Any content of a package stream is handed over whole.
        {"PackageAny", true, "not a zip archive"},
        // A length word that runs past the end of the stream is refused.
        {"NativePastEnd", false, ""},
        // Only the first stream that opens is looked at.
        {"NativeAndPackage", false, ""},
        {"PptNoUser", false, ""},
    };
    for (const Row& row : rows) {
        Case c(f, row.storage);
        unsigned length = 0;
        char* data = VYR_dtctcomm_cpp::getOoxOdfData(c.get(), length);
        EXPECT_EQ(row.found, data != nullptr) << row.storage;
        if (data) {
            EXPECT_EQ(row.bytes, std::string(data, length)) << row.storage;
            VYR_free(data);
        }
    }
}

namespace {

// A compound file whose root holds one stream, "Package", of one sector
// starting with "PK": its directory entry states `stated` bytes.
std::string packageFile(uint32_t stated)
{
    std::string f = cfbtest::buildCompoundFile({{"Package", padded("PK\x03\x04", 512)}});
    cfbtest::put32(f, cfbtest::directoryEntryAt(f, 1) + 0x78, stated);
    return f;
}

} // namespace

TEST(PackagesInStorages, AStatedSizeBeyondTheFileTakesNoMemoryForIt)
{
    // 200 MiB stated in a file of 2 KiB: detection does not read the
    // stream (the file cannot hold it), and a direct read takes memory
    // only for the bytes that arrive.
    TempDir dir;
    const std::string path = dir.write("big.cfb", packageFile(200u << 20));
    {
        LargestAllocation watch;
        Request r(path);
        r.detect();
        EXPECT_NE(426, r.info.adFormat);
        EXPECT_LT(watch.bytes(), size_t(1) << 20);
    }
    tag_VYR_STORAGE* root = VYR_2OLEopen(path.c_str());
    ASSERT_NE(nullptr, root);
    LargestAllocation watch;
    unsigned length = 1;
    EXPECT_EQ(nullptr, VYR_dtctcomm_cpp::getOoxOdfData(root, length));
    EXPECT_EQ(0u, length);
    EXPECT_LT(watch.bytes(), size_t(1) << 20);
    VYR_2OLEclose(root);
    // A stated size the file can hold is read as before: the one sector.
    const std::string fits = dir.write("fits.cfb", packageFile(512));
    root = VYR_2OLEopen(fits.c_str());
    ASSERT_NE(nullptr, root);
    char* data = VYR_dtctcomm_cpp::getOoxOdfData(root, length);
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(512u, length);
    EXPECT_EQ(0, std::memcmp(data, "PK\x03\x04", 4));
    VYR_free(data);
    VYR_2OLEclose(root);
}

TEST(PackagesInStorages, Ole10NativeScan)
{
    using VYR_dtctcomm_cpp::findOoxOdfDataOle10Native;
    // total, then junk, then the length word (at k = 6) and "PK" data.
    auto record = [](uint32_t total, uint32_t length, const std::string& data) {
        std::string s(10, '\0');
        put32le(s, 0, total);
        put32le(s, 6, length);
        return s + data;
    };
    struct Row {
        std::string bytes;
        bool found;
        int64_t offset;
        unsigned length;
    };
    const std::string pk = "PK\x03\x04" + std::string(8, 'z');
    const Row rows[] = {
        {record(12 + 6 + 2, 12, pk + "\0\0"), true, 10, 12},
        // The total says the data is longer than the stream holds.
        {record(40 + 6 + 2, 40, pk), false, 0, 0},
        // A length word that disagrees with the total is passed over.
        {record(99, 12, pk + "\0\0"), false, 0, 0},
        // Ten bytes are too few for any record.
        {std::string("\x08\0\0\0\0\0PK\0\0", 10), false, 0, 0},
    };
    for (const Row& row : rows) {
        int64_t offset = -1;
        unsigned length = 0;
        const auto* p = reinterpret_cast<const unsigned char*>(row.bytes.data());
        bool found =
            findOoxOdfDataOle10Native(p, static_cast<int64_t>(row.bytes.size()), offset, length);
        EXPECT_EQ(row.found, found) << row.bytes.size();
        if (found) {
            EXPECT_EQ(row.offset, offset);
            EXPECT_EQ(row.length, length);
        }
    }
}

TEST(CompoundProbes, RecordWalksAndCountries)
{
    // COUNTRY codes to country words; a record walk that runs out stops.
    struct Row {
        unsigned code;
        int country;
    };
    for (const Row& row : {Row{1, 2}, Row{81, 1}, Row{82, 5}, Row{86, 3}, Row{886, 4}, Row{7, 0}}) {
        std::string s("\x8C\x00\x04\x00\0\0\0\0", 8);
        put16le(s, 4, row.code);
        EXPECT_EQ(row.country, GetExlCountry(reinterpret_cast<const unsigned char*>(s.data()),
                                             static_cast<int64_t>(s.size())))
            << row.code;
    }
    std::string cut("\x09\x08\xFF\xFF\x8C\x00\x04\x00\x51\x00", 10);
    EXPECT_EQ(0, GetExlCountry(reinterpret_cast<const unsigned char*>(cut.data()), 10));

    // Word: FIB language 1033 with far-east 1041 is Japanese; language 1041
    // is not looked further into.
    std::string fib(64, '\0');
    fib[0] = '\xEC';
    fib[1] = '\xA5';
    put16le(fib, 6, 1033);
    put16le(fib, 60, 1041);
    EXPECT_EQ(1, GetWDCountry(reinterpret_cast<const unsigned char*>(fib.data()), 64));
    put16le(fib, 6, 1041);
    EXPECT_EQ(0, GetWDCountry(reinterpret_cast<const unsigned char*>(fib.data()), 64));
    EXPECT_EQ(0, GetWDCountry(reinterpret_cast<const unsigned char*>(fib.data()), 40));
}

TEST(CompoundProbes, LinesAndOasysList)
{
    // The X-Mailer line is copied into a terminated buffer, cut at its room.
    char out[8];
    EXPECT_EQ(1, GetLineOfIndex("a\nX-Mailer: Outlook 14.0\r\n", "X-Mailer:", out, sizeof out, 0));
    EXPECT_STREQ("X-Maile", out);
    EXPECT_EQ(0, GetLineOfIndex("nothing here", "X-Mailer:", out, sizeof out, 0));

    CompoundFixture f;
    Case c(f, "OasysShort");
    VYR_2STREAM_STRUCT* list = VYR_2OLEopenStream(c.get(), "OasysStreamFileList");
    ASSERT_NE(nullptr, list);
    char name[256];
    EXPECT_EQ(-1, oa3getFMTname(name, list));
    VYR_2OLEcloseStream(list);
}
