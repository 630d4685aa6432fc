// The slide-show filter through its exported entries, as a host calls
// them: text and object areas in both byte orders, WordPerfect extended
// characters, embedded compound files routed by the dispatcher to the
// stand-in Excel filter (which writes "[xls: Workbook <size> bytes]"), the
// output limit, the statuses, and damaged streams.
#include "filter_test_support.h"
#include "largest_allocation.h"
#include "vyr_comm.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using namespace qftest;

namespace {

std::string fixture(const char* name)
{
    return std::string(QF_SHW_FIXTURES) + "/" + name;
}

VYR_DOCINFO shwInfo()
{
    return docInfo(1000, 15007);
}

// Run 1, run 2 (é of set 0, the soft space and the hyphen, the skipped
// group, a set-11 character the converter's table lacks), then the object
// area's text item.
const char kText[] = "Slide one\nCaf\xC3\xA9 x-yz\xEF\xBF\xBD\nObject text";

// The file with the size that the directory entry of stream `name` states
// set to `size` (the entry's name is UTF-16LE, its size at byte 120).
std::string withStatedSize(std::string file, const std::string& name, uint32_t size)
{
    std::string utf16;
    for (char ch : name) {
        utf16 += ch;
        utf16 += '\0';
    }
    const size_t at = file.find(utf16);
    if (at == std::string::npos || at % 128 != 0 || at + 128 > file.size())
        return std::string();
    for (int i = 0; i < 4; ++i)
        file[at + 120 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    return file;
}

class ShwTest : public ::testing::Test
{
protected:
    FilterDirScope filters_{QF_SHW_TEST_FILTERS};
};

TEST_F(ShwTest, TextAndObjectAreasInBothByteOrders)
{
    Extracted r = extract(fixture("show.shw"), textInfo(), shwInfo());
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(utf8Output(kText), r.bytes);
    Extracted s = extractStream(fixture("show.shw"), textInfo(), shwInfo());
    EXPECT_EQ(QF_OK, s.status);
    EXPECT_EQ(r.bytes, s.bytes);
    Extracted be = extract(fixture("show_be.shw"), textInfo(), shwInfo());
    EXPECT_EQ(QF_OK, be.status);
    EXPECT_EQ(utf8Output(kText), be.bytes);
    Extracted latin = extractStream(fixture("show.shw"), textInfo("ISO-8859-1"), shwInfo());
    EXPECT_EQ("Slide one\r\nCaf\xE9 x-yz?\r\nObject text", latin.bytes);
}

TEST_F(ShwTest, TheOutputPathNeverChangesTheText)
{
    TempDir dir;
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di = shwInfo();
    for (const char* name : {"out.txt", "bulleted-1.txt", "lists-bulleted-1-x.txt"}) {
        const std::string out = dir.file(name);
        EXPECT_EQ(QF_OK, GetTextWithErrCallback(fixture("show.shw").c_str(), out.c_str(), &ti, &di,
                                                nullptr));
        EXPECT_EQ(utf8Output(kText), readFile(out)) << name;
    }
}

TEST_F(ShwTest, EmbeddedCompoundFiles)
{
    const uint32_t shared = QF_OPT_EMBED | QF_OPT_CONTINUE;
    Extracted r = extractStream(fixture("show.shw"), textInfo("UTF-8", shared), shwInfo());
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(utf8Output(kText) + "[xls: Workbook 300 bytes]\r\n", r.bytes);
    Extracted f = extract(fixture("show.shw"), textInfo("UTF-8", shared), shwInfo());
    EXPECT_EQ(QF_OK, f.status);
    EXPECT_EQ(r.bytes, f.bytes);
    // Refused alone: 3004 and no output.
    Extracted refused =
        extract(fixture("show.shw"), textInfo("UTF-8", QF_OPT_REFUSE_EMBED), shwInfo());
    EXPECT_EQ(QF_ERR_EMBED_REFUSED, refused.status);
    EXPECT_FALSE(refused.exists);
    // Only the first twenty objects are taken.
    Extracted many = extractStream(fixture("many.shw"), textInfo("UTF-8", shared), shwInfo());
    EXPECT_EQ(QF_OK, many.status);
    size_t objects = 0;
    for (size_t at = many.bytes.find("[xls"); at != std::string::npos;
         at = many.bytes.find("[xls", at + 1))
        ++objects;
    EXPECT_EQ(20u, objects);
    EXPECT_NE(std::string::npos, many.bytes.find("[xls: Workbook 119 bytes]"));
    EXPECT_EQ(std::string::npos, many.bytes.find("[xls: Workbook 120 bytes]"));
}

TEST_F(ShwTest, ObjectsWrittenApartAreNumberedInTheirOrder)
{
    // many.shw: workbooks of 100, 101, ... bytes, the first twenty taken.
    // Written apart, FILE.emb2-<k>.txt holds the k-th, as a host that lists
    // them by number expects.
    TempDir dir;
    const std::string out = dir.file("out.txt");
    TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_EMBED);
    VYR_DOCINFO di = shwInfo();
    ASSERT_EQ(QF_OK,
              GetTextWithErrCallback(fixture("many.shw").c_str(), out.c_str(), &ti, &di, nullptr));
    EXPECT_EQ(21u, filesWithExtension(dir.path(), ".txt").size());
    for (int k = 0; k < 20; ++k)
        EXPECT_EQ("[xls: Workbook " + std::to_string(100 + k) + " bytes]\r\n",
                  readFile(dir.file("out.txt.emb2-" + std::to_string(k) + ".txt")))
            << k;
}

std::vector<int> g_codes;

int recordCode(LDVYR_OLEERR* e)
{
    g_codes.push_back(e->ErrCode);
    return 1;
}

// An object no filter reads (none is in the plug-in folder) is left out
// alone: the slide show's text and answer stay and the callback hears of
// the object once; 0x8000 keeps the old answer (0) without a report of
// the filter's own.
TEST_F(ShwTest, AnObjectNoFilterReadsFailsAlone)
{
    TempDir none;
    FilterDirScope empty(none.path().c_str());
    for (uint32_t mode : {0x5000u, 0xD000u}) {
        for (bool stream : {false, true}) {
            SCOPED_TRACE(std::to_string(mode) + (stream ? " stream" : " file"));
            TempDir dir;
            const std::string out = dir.file("out.txt");
            TEXTINFO_V5 ti = textInfo("UTF-8", mode);
            VYR_DOCINFO di = shwInfo();
            std::ostringstream os;
            g_codes.clear();
            const int st = stream ? GetTextStreamWithErrCallback(fixture("show.shw").c_str(), &os,
                                                                 &ti, &di, recordCode)
                                  : GetTextWithErrCallback(fixture("show.shw").c_str(), out.c_str(),
                                                           &ti, &di, recordCode);
            EXPECT_EQ(QF_OK, st);
            EXPECT_EQ(utf8Output(kText), stream ? os.str() : readFile(out));
            EXPECT_EQ(mode & QF_OPT_GO_ON ? std::vector<int>{} : std::vector<int>{QF_CHILD_OPEN},
                      g_codes);
        }
    }
    // Each of the twenty objects taken is tried and reported on its own.
    TEXTINFO_V5 ti = textInfo("UTF-8", 0x5000);
    VYR_DOCINFO di = shwInfo();
    std::ostringstream os;
    g_codes.clear();
    EXPECT_EQ(QF_OK, GetTextStreamWithErrCallback(fixture("many.shw").c_str(), &os, &ti, &di,
                                                  recordCode));
    EXPECT_EQ(std::vector<int>(20, QF_CHILD_OPEN), g_codes);
}

TEST_F(ShwTest, LimitCutsAcrossPassesAndReports3005)
{
    TEXTINFO_V5 ti = textInfo("ISO-8859-1", QF_OPT_LIMIT);
    ti.Size = 13;
    Extracted r = extract(fixture("show.shw"), ti, shwInfo());
    EXPECT_EQ(QF_ERR_LIMIT, r.status);
    EXPECT_TRUE(r.exists);
    EXPECT_EQ("Slide one\r\nCa", r.bytes);
    // Size is a 64-bit count: 4 GiB is no limit of 0.
    ti.Size = int64_t(1) << 32;
    Extracted big = extract(fixture("show.shw"), ti, shwInfo());
    EXPECT_EQ(QF_OK, big.status);
    EXPECT_EQ(0u, big.bytes.rfind("Slide one\r\nCaf", 0));
}

TEST_F(ShwTest, StatusesOfTheEntries)
{
    TempDir dir;
    EXPECT_EQ(QF_ERR_OPEN_INPUT, extract(dir.file("missing.shw"), textInfo(), shwInfo()).status);
    Extracted none = extract(fixture("nostream.shw"), textInfo(), shwInfo());
    EXPECT_EQ(QF_ERR_NO_TEXT, none.status);
    EXPECT_FALSE(none.exists);
    Extracted notShw = extract(fixture("notshw.shw"), textInfo(), shwInfo());
    EXPECT_EQ(QF_ERR_FORMAT, notShw.status);
    EXPECT_FALSE(notShw.exists);
    // A text area beyond the stream: a read failure, not a memory one.
    Extracted shortRead = extract(fixture("short.shw"), textInfo(), shwInfo());
    EXPECT_EQ(QF_ERR_READ, shortRead.status);
    EXPECT_FALSE(shortRead.exists) << "an empty output goes after a failure";
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di = shwInfo();
    int page = 1;
    EXPECT_EQ(QF_ERR_NO_ENTRY,
              GetPageTextWithErrCallback(fixture("show.shw").c_str(), dir.file("p").c_str(), &ti,
                                         &page, &di, nullptr));
    const std::string out = dir.file("no/such/folder/out.txt");
    EXPECT_EQ(QF_ERR_OPEN_OUTPUT,
              GetTextWithErrCallback(fixture("show.shw").c_str(), out.c_str(), &ti, &di, nullptr));
    VYR_PROPERTY prop;
    std::memset(&prop, 0, sizeof prop);
    EXPECT_EQ(QF_OK, GetProperty(fixture("show.shw").c_str(), &ti, &prop, &di));
}

TEST_F(ShwTest, AStatedStreamSizeBeyondTheFileIsAReadFailure)
{
    // A 3 KB file whose main stream claims 1.4 GB: refused as a short read
    // before anything of that size is taken.
    TempDir dir;
    for (uint32_t stated : {0x57000000u, 0x7FFFFFFFu, 0x10000u}) {
        const std::string bad =
            withStatedSize(readFile(fixture("show_be.shw")), "PerfectOffice_MAIN", stated);
        ASSERT_FALSE(bad.empty());
        const std::string path = dir.write("big.shw", bad);
        LargestAllocation watch;
        Extracted r = extract(path, textInfo(), shwInfo());
        EXPECT_EQ(QF_ERR_READ, r.status) << stated;
        EXPECT_FALSE(r.exists) << stated;
        EXPECT_LT(watch.bytes(), size_t(1) << 20) << stated;
        std::ostringstream os;
        TEXTINFO_V5 ti = textInfo();
        VYR_DOCINFO di = shwInfo();
        EXPECT_EQ(QF_ERR_READ, GetTextStreamWithErrCallback(path.c_str(), &os, &ti, &di, nullptr));
        EXPECT_LT(watch.bytes(), size_t(1) << 20) << stated;
    }
}

TEST_F(ShwTest, DamagedStreamsEndInAStatus)
{
    TempDir dir;
    const std::string good = readFile(fixture("show.shw"));
    // The stream lies after the compound file's header sector.
    Random rnd{48};
    for (int round = 0; round < 150; ++round) {
        std::string bad = good;
        for (int k = 0; k < 6; ++k)
            bad[512 + rnd.next() % 900] = static_cast<char>(rnd.next());
        std::ostringstream os;
        TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_EMBED | QF_OPT_CONTINUE | QF_OPT_GO_ON);
        VYR_DOCINFO di = shwInfo();
        const std::string path = dir.write("r.shw", bad);
        const int st = GetTextStreamWithErrCallback(path.c_str(), &os, &ti, &di, nullptr);
        EXPECT_TRUE(filterStatuses().count(st) || st == 868) << round << " " << st;
    }
}

} // namespace
