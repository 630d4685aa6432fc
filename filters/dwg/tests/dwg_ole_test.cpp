// Embedded OLE objects handed to the dispatcher, which runs the build's own
// Word filter on them: the size threshold, refusal, the child's failures,
// the shared output and its count, and the temporary file.
#include "dwg_test_support.h"
#include "vyr_comm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sstream>
#include <string>
#include <vector>

using namespace dwgtest;

namespace {

const std::string kChild = "Embedded words\r\n";

// The runtime's private folder of temporary files.
std::string tempFolder()
{
    char name[1024];
    if (!VYR_ASC_tmpnam(name))
        return "";
    VYR_ASC_remove(name);
    std::string s(name);
    return s.substr(0, s.rfind('/'));
}

int filesIn(const std::string& dir)
{
    int n = 0;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

// The names of the files in a folder, sorted as a host lists them.
std::vector<std::string> namesIn(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

class DwgOle : public ::testing::Test
{
protected:
    // The plug-ins of this build, beside the dispatcher.
    void SetUp() override
    {
        const char* old = getenv("QUILLFRAME_FILTER_DIR");
        had_ = old != nullptr;
        saved_ = old ? old : "";
        unsetenv("QUILLFRAME_FILTER_DIR");
        temp_ = tempFolder();
    }
    void TearDown() override
    {
        // No temporary file is left behind, whatever the call returned.
        EXPECT_EQ(filesIn(temp_), 0);
        if (had_)
            setenv("QUILLFRAME_FILTER_DIR", saved_.c_str(), 1);
        else
            unsetenv("QUILLFRAME_FILTER_DIR");
    }

private:
    bool had_ = false;
    std::string saved_, temp_;
};

} // namespace

TEST_F(DwgOle, ObjectTextComesBeforeTheDrawingsInTheSharedOutput)
{
    for (const char* name : {"ole.dwg", "ole2010.dwg"}) {
        SCOPED_TRACE(name);
        const Extracted e =
            extract(fixture(name), textInfo("UTF-8", QF_OPT_EMBED | QF_OPT_CONTINUE));
        EXPECT_EQ(e.status, QF_OK);
        EXPECT_EQ(e.bytes, bom8(kChild + "drawing"));
        const Extracted s =
            extractStream(fixture(name), textInfo("UTF-8", QF_OPT_EMBED | QF_OPT_CONTINUE));
        EXPECT_EQ(s.status, QF_OK);
        EXPECT_EQ(s.bytes, bom8(kChild + "drawing"));
    }
}

TEST_F(DwgOle, SizeThresholdAndRefusal)
{
    struct Case {
        const char* file;
        uint32_t option;
        int status;
        std::string want;
    } cases[] = {
        // Not extracted without 0x1000.
        {"ole.dwg", 0, QF_OK, bom8("drawing")},
        // 4,094 data bytes: passed over, also under 0x2000.
        {"ole_small.dwg", QF_OPT_EMBED | QF_OPT_CONTINUE, QF_OK, bom8("drawing")},
        {"ole_small.dwg", QF_OPT_EMBED | QF_OPT_REFUSE_EMBED, QF_OK, bom8("drawing")},
        // 0x2000 refuses a large object, with or without 0x1000.
        {"ole.dwg", QF_OPT_EMBED | QF_OPT_REFUSE_EMBED, QF_CHILD_LIMIT, ""},
        {"ole.dwg", QF_OPT_REFUSE_EMBED, QF_CHILD_LIMIT, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.option));
        const Extracted e = extract(fixture(c.file), textInfo("UTF-8", c.option));
        EXPECT_EQ(e.status, c.status);
        EXPECT_EQ(e.exists, c.status == QF_OK);
        EXPECT_EQ(e.bytes, c.want);
    }
}

TEST_F(DwgOle, ChildFailures)
{
    // The first object is a damaged Word document: it is left out alone,
    // with or without 0x8000, and the walk goes on to the second object.
    for (uint32_t mode : {0x5000u, 0xD000u}) {
        SCOPED_TRACE(mode);
        const Extracted e = extract(fixture("ole_bad.dwg"), textInfo("UTF-8", mode));
        EXPECT_EQ(e.status, QF_OK);
        EXPECT_EQ(e.bytes, bom8(kChild + "drawing"));
    }
    // A child stopped by the size limit stops the drawing too, 0x8000 or
    // not; what was written stays.
    for (uint32_t mode : {0x5000u, 0xD000u}) {
        SCOPED_TRACE(mode);
        TEXTINFO_V5 ti = textInfo("UTF-8", mode | QF_OPT_LIMIT);
        ti.Size = 8;
        const Extracted cut = extract(fixture("ole.dwg"), ti);
        EXPECT_EQ(cut.status, QF_ERR_LIMIT);
        EXPECT_EQ(cut.bytes.substr(0, 3), "\xEF\xBB\xBF");
        EXPECT_LE(cut.bytes.size(), 8u);
    }
}

namespace {

std::vector<LDVYR_OLEERR> g_reports;

int recordReport(LDVYR_OLEERR* e)
{
    g_reports.push_back(*e);
    return 1;
}

} // namespace

// An object no filter reads (none is in the plug-in folder) keeps neither
// the drawing's text nor its answer from the caller: the failure is
// reported once, and only a caller that asked to go on after failures gets
// the old answer (0 without a report of this drawing's own).
TEST_F(DwgOle, AnObjectNoFilterReadsFailsAlone)
{
    TempDir none;
    setenv("QUILLFRAME_FILTER_DIR", none.file("").c_str(), 1);
    for (const char* name : {"ole.dwg", "ole2010.dwg"}) {
        for (uint32_t mode : {0x1000u, 0x5000u, 0x9000u, 0xD000u}) {
            for (bool stream : {false, true}) {
                SCOPED_TRACE(std::string(name) + " " + std::to_string(mode) +
                             (stream ? " stream" : " file"));
                g_reports.clear();
                const TEXTINFO_V5 ti = textInfo("UTF-8", mode);
                const Extracted e = stream ? extractStream(fixture(name), ti, recordReport)
                                           : extract(fixture(name), ti, recordReport);
                EXPECT_EQ(e.status, QF_OK);
                EXPECT_TRUE(e.exists);
                EXPECT_NE(e.bytes.find("drawing"), std::string::npos) << e.bytes;
                if (mode & QF_OPT_GO_ON) {
                    EXPECT_TRUE(g_reports.empty());
                } else {
                    ASSERT_EQ(g_reports.size(), 1u);
                    EXPECT_EQ(g_reports[0].ErrCode, QF_CHILD_OPEN);
                    EXPECT_EQ(g_reports[0].LevNum, 0);
                }
            }
        }
    }
}

TEST_F(DwgOle, TheSharedCountGoesOnFromTheParents)
{
    // A parent has written 10 bytes: the child continues that count (plus
    // what this drawing wrote before the object), and the caller gets the
    // total back. The parent's output has its mark already.
    TempDir dir;
    const std::string out = dir.file("out.txt");
    TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_EMBED | QF_OPT_CONTINUE);
    VYR_DOCINFO di{};
    FEN fen;
    std::memset(&fen, 0, sizeof fen);
    std::snprintf(fen.OutPath, sizeof fen.OutPath, "%s", out.c_str());
    fen.OutBytes = 10;
    ASSERT_EQ(
        GetText5WithErrCallback(fixture("ole.dwg").c_str(), out.c_str(), &ti, &di, &fen, nullptr),
        QF_OK);
    const std::string bytes = readFile(out);
    EXPECT_EQ(bytes, kChild + "drawing");
    EXPECT_EQ(fen.OutBytes, 10 + static_cast<int64_t>(bytes.size()));
}

TEST_F(DwgOle, ObjectOnlyInItsOwnFile)
{
    // Without 0x4000 the child writes a file of its own; the drawing's own
    // output is empty and removed, and the call succeeds.
    TempDir dir;
    const std::string out = dir.file("out.txt");
    TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_EMBED);
    VYR_DOCINFO di{};
    EXPECT_EQ(
        GetTextWithErrCallback(fixture("ole_only.dwg").c_str(), out.c_str(), &ti, &di, nullptr),
        QF_OK);
    EXPECT_FALSE(fileExists(out));
}

TEST_F(DwgOle, ObjectsWrittenApartAreNumberedInTheirOrder)
{
    // ole_order.dwg: two objects, "Embedded words" then "Embedded again".
    // Shared, their texts follow in that order; written apart,
    // FILE.emb2-0.txt is the first and FILE.emb2-1.txt the second, as a
    // host that lists them by name expects.
    const std::string again = "Embedded again\r\n";
    const Extracted e =
        extract(fixture("ole_order.dwg"), textInfo("UTF-8", QF_OPT_EMBED | QF_OPT_CONTINUE));
    EXPECT_EQ(e.status, QF_OK);
    EXPECT_EQ(e.bytes, bom8(kChild + again + "drawing"));

    TempDir dir;
    const std::string out = dir.file("out.txt");
    TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_EMBED);
    VYR_DOCINFO di{};
    ASSERT_EQ(
        GetTextWithErrCallback(fixture("ole_order.dwg").c_str(), out.c_str(), &ti, &di, nullptr),
        QF_OK);
    EXPECT_EQ(readFile(out), bom8("drawing"));
    EXPECT_EQ(namesIn(dir.file("")),
              (std::vector<std::string>{"out.txt", "out.txt.emb2-0.txt", "out.txt.emb2-1.txt"}));
    EXPECT_EQ(readFile(dir.file("out.txt.emb2-0.txt")), kChild);
    EXPECT_EQ(readFile(dir.file("out.txt.emb2-1.txt")), again);
}
