// Embedded objects handed to the dispatcher (which routes the Word
// document of embedded.xls to the Word filter and the workbook of
// embedded_notext.xls back to this one), and workbooks handed in as
// storages through GetText2WithErrCallback and GetText2StreamWithErrCallback.
#include "xls_test_support.h"

#include "vyr_comm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

using namespace xlstest;

namespace {

// The Word document's text (word95_complex.doc of the Word fixtures).
const char kChild[] = "First piece of ninety-five.\r\nSecond piece stored first.\r\n";
const char kEmbedText[] = "\"Embed\"\n\"Before object\"\n\n\"After object\"\n";

std::string withChild()
{
    std::string s = utf8Output("\"Embed\"\n\"Before object\"\n");
    return s + kChild + "\r\n\r\n\"After object\"\r\n";
}

// The files a call left in the folder besides out.txt.
std::vector<std::string> others(const TempDir& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().filename() != "out.txt")
            names.push_back(e.path().string());
    return names;
}

TEST(XlsObjects, ChildTextAtTheObjectsPlace)
{
    Extracted r = text("embedded.xls", QF_OPT_EMBED | QF_OPT_CONTINUE);
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(withChild(), r.bytes);

    std::ostringstream os;
    TEXTINFO_V5 ti = options(QF_OPT_EMBED | QF_OPT_CONTINUE);
    VYR_DOCINFO di = formatCode();
    EXPECT_EQ(QF_OK, GetTextStreamWithErrCallback(fixture("embedded.xls").c_str(), &os, &ti, &di,
                                                  nullptr));
    EXPECT_EQ(withChild(), os.str());
}

TEST(XlsObjects, ChildInAFileOfItsOwn)
{
    TempDir dir;
    TEXTINFO_V5 ti = options(QF_OPT_EMBED);
    VYR_DOCINFO di = formatCode();
    const std::string out = dir.file("out.txt");
    ASSERT_EQ(QF_OK, GetTextWithErrCallback(fixture("embedded.xls").c_str(), out.c_str(), &ti, &di,
                                            nullptr));
    EXPECT_EQ(utf8Output(kEmbedText), readFile(out));
    std::vector<std::string> child = others(dir);
    ASSERT_EQ(1u, child.size());
    // The Word filter writes no byte-order mark into a child's output.
    EXPECT_EQ(kChild, readFile(child[0]));
}

TEST(XlsObjects, ObjectsWrittenApartAreNumberedInTheirOrder)
{
    // objects_order.xls: the object met first names storage 2 ("First
    // object"), the one met second storage 1 ("Second object"). Shared,
    // their texts follow in that order; written apart, FILE.emb2-0.txt is
    // the first and FILE.emb2-1.txt the second, as a host that lists them
    // by name expects.
    const std::string shared = text("objects_order.xls", QF_OPT_EMBED | QF_OPT_CONTINUE).bytes;
    const size_t first = shared.find("First object"), second = shared.find("Second object");
    ASSERT_NE(std::string::npos, first);
    ASSERT_NE(std::string::npos, second);
    EXPECT_LT(first, second);

    TempDir dir;
    const std::string out = dir.file("out.txt");
    TEXTINFO_V5 ti = options(QF_OPT_EMBED);
    VYR_DOCINFO di = formatCode();
    ASSERT_EQ(QF_OK, GetTextWithErrCallback(fixture("objects_order.xls").c_str(), out.c_str(), &ti,
                                            &di, nullptr));
    EXPECT_EQ(utf8Output("\"Order\"\n\"Two objects\"\n\"Done\"\n"), readFile(out));
    EXPECT_EQ((std::vector<std::string>{"out.txt", "out.txt.emb2-0.txt", "out.txt.emb2-1.txt"}),
              qftest::filesWithExtension(dir.path(), ".txt"));
    EXPECT_EQ(utf8Output("\"Child\"\n\"First object\"\n"),
              readFile(dir.file("out.txt.emb2-0.txt")));
    EXPECT_EQ(utf8Output("\"Child\"\n\"Second object\"\n"),
              readFile(dir.file("out.txt.emb2-1.txt")));
}

TEST(XlsObjects, LeftAloneOrRefused)
{
    EXPECT_EQ(utf8Output(kEmbedText), text("embedded.xls").bytes);
    Extracted refused = text("embedded.xls", QF_OPT_REFUSE_EMBED);
    EXPECT_EQ(QF_ERR_EMBED_REFUSED, refused.status);
    EXPECT_FALSE(refused.exists);
}

TEST(XlsObjects, CommentsAndChartsAreNoObjects)
{
    const char* notes = "\"Notes\"\n\"Head text\"\n\"Left footPage \"\n\"With note\",1\n\"b\",2\n"
                        "\"c\",3\n\"Note text here\"\n\n\"Dates\"\n\"Head text\"\n"
                        "\"Left footPage \"\n\"1904/1/2\"\n";
    for (uint32_t option : {0u, unsigned(QF_OPT_EMBED), unsigned(QF_OPT_REFUSE_EMBED),
                            unsigned(QF_OPT_EMBED | QF_OPT_CONTINUE)}) {
        Extracted r = text("notes.xls", option);
        EXPECT_EQ(QF_OK, r.status) << option;
        EXPECT_EQ(utf8Output(notes), r.bytes) << option;
    }
}

// ---- the storage entries ----------------------------------------------------

std::vector<LDVYR_OLEERR> g_reports;
int g_answer = 1;

int record(LDVYR_OLEERR* e)
{
    g_reports.push_back(*e);
    return g_answer;
}

class Storage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_reports.clear();
        g_answer = 1;
        std::memset(&fen_, 0, sizeof fen_);
        std::snprintf(fen_.OutPath, sizeof fen_.OutPath, "%s", dir_.file("parent.txt").c_str());
        fen_.NestLevel = 2;
    }
    void TearDown() override
    {
        for (tag_VYR_STORAGE* s : open_)
            VYR_2OLEclose(s);
    }
    tag_VYR_STORAGE* root(const char* name)
    {
        tag_VYR_STORAGE* s = VYR_2OLEopen(fixture(name).c_str());
        open_.push_back(s);
        return s;
    }
    TempDir dir_;
    FEN fen_;
    std::vector<tag_VYR_STORAGE*> open_;
};

TEST_F(Storage, WorkbookIntoTheParentsOpenOutput)
{
    const std::string parent = dir_.file("parent.txt");
    FILE* out = std::fopen(parent.c_str(), "wb");
    ASSERT_NE(nullptr, out);
    std::fputs("parent ", out);
    fen_.OutBytes = 7;
    TEXTINFO_V5 ti = options(QF_OPT_EMBED | QF_OPT_CONTINUE);
    VYR_DOCINFO di = formatCode();
    EXPECT_EQ(QF_OK, GetText2WithErrCallback(root("onesheet.xls"), out, &ti, &di, &fen_, record));
    std::fclose(out);
    // The parent's output goes on: no second byte-order mark.
    const std::string child = "\"Only\"\r\n\"single\"\r\n7";
    EXPECT_EQ("parent " + child, readFile(parent));
    EXPECT_EQ(static_cast<int64_t>(7 + child.size()), fen_.OutBytes);
    EXPECT_TRUE(g_reports.empty());
}

TEST_F(Storage, WorkbookIntoAFileOfItsOwn)
{
    TEXTINFO_V5 ti = options(QF_OPT_EMBED);
    VYR_DOCINFO di = formatCode();
    EXPECT_EQ(QF_OK,
              GetText2WithErrCallback(root("onesheet.xls"), nullptr, &ti, &di, &fen_, record));
    std::vector<std::string> files = others(dir_);
    ASSERT_EQ(1u, files.size());
    EXPECT_EQ(utf8Output("\"Only\"\n\"single\"\n7\n"), readFile(files[0]));
}

TEST_F(Storage, StreamOutput)
{
    std::ostringstream os;
    TEXTINFO_V5 ti = options();
    VYR_DOCINFO di = formatCode();
    EXPECT_EQ(QF_OK,
              GetText2StreamWithErrCallback(root("onesheet.xls"), &os, &ti, &di, &fen_, record));
    EXPECT_EQ(utf8Output("\"Only\"\n\"single\"\n7"), os.str());
}

TEST_F(Storage, FailuresGoThroughTheCallback)
{
    TEXTINFO_V5 ti = options(QF_OPT_EMBED);
    VYR_DOCINFO di = formatCode();
    // No storage: 22 is reported with the parent's level and the tag.
    EXPECT_EQ(QF_ERR_OPEN_INPUT,
              GetText2WithErrCallback(nullptr, nullptr, &ti, &di, &fen_, record));
    ASSERT_EQ(1u, g_reports.size());
    EXPECT_EQ(2, g_reports[0].LevNum);
    EXPECT_STREQ("xls", g_reports[0].DtctResult);
    EXPECT_EQ(QF_ERR_OPEN_INPUT, g_reports[0].ErrCode);
    // A callback that answers 0 turns the failure into 0.
    g_answer = 0;
    EXPECT_EQ(QF_OK, GetText2WithErrCallback(nullptr, nullptr, &ti, &di, &fen_, record));
    // A storage without a workbook stream.
    g_answer = 1;
    EXPECT_EQ(QF_ERR_OPEN_INPUT,
              GetText2WithErrCallback(root("nobook.xls"), nullptr, &ti, &di, &fen_, record));
    // No text: 4004, not reported.
    g_reports.clear();
    tag_VYR_STORAGE* book = VYR_2OLEopenStorage(root("embedded_notext.xls"), "MBD00000001");
    open_.push_back(book);
    EXPECT_EQ(QF_CHILD_NO_TEXT, GetText2WithErrCallback(book, nullptr, &ti, &di, &fen_, record));
    EXPECT_TRUE(g_reports.empty());
    std::ostringstream os;
    EXPECT_EQ(QF_CHILD_NO_TEXT, GetText2StreamWithErrCallback(book, &os, &ti, &di, &fen_, record));
}

TEST_F(Storage, ParentOutputAlreadyAtTheLimit)
{
    TEXTINFO_V5 ti = options(QF_OPT_EMBED | QF_OPT_CONTINUE | QF_OPT_LIMIT);
    ti.Size = 100;
    fen_.OutBytes = 100;
    VYR_DOCINFO di = formatCode();
    FILE* out = std::fopen(dir_.file("parent.txt").c_str(), "wb");
    EXPECT_EQ(QF_ERR_LIMIT,
              GetText2WithErrCallback(root("onesheet.xls"), out, &ti, &di, &fen_, record));
    std::fclose(out);
    EXPECT_EQ("", readFile(dir_.file("parent.txt")));
}

// ---- objects that fail ------------------------------------------------------

TEST_F(Storage, FailingChildFailsAlone)
{
    // The damaged workbook object fails (3002 of its own, 4003 for the
    // parent); the other workbook object has no text (4004). Without
    // 0x8000 each is reported once and left out, and the workbook's text
    // and answer stand; with 0x8000 the call answers the object's code and
    // reports nothing.
    const std::string continued =
        utf8Output("\"Embed\"\n\"Before object\"\n\n\n\"After object\"\n");
    const std::string apart = utf8Output(kEmbedText);
    struct Case {
        const char* file;
        uint32_t option;
        int status;
        int reported; // 0: no report
    } cases[] = {
        {"embedded_bad.xls", QF_OPT_EMBED | QF_OPT_CONTINUE, QF_OK, QF_CHILD_FAILED},
        {"embedded_bad.xls", QF_OPT_EMBED, QF_OK, QF_CHILD_FAILED},
        {"embedded_bad.xls", QF_OPT_EMBED | QF_OPT_CONTINUE | QF_OPT_GO_ON, QF_CHILD_FAILED, 0},
        {"embedded_notext.xls", QF_OPT_EMBED | QF_OPT_CONTINUE, QF_OK, QF_CHILD_NO_TEXT},
        {"embedded_notext.xls", QF_OPT_EMBED | QF_OPT_CONTINUE | QF_OPT_GO_ON, QF_CHILD_NO_TEXT, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " option " + std::to_string(c.option));
        const bool shared = (c.option & QF_OPT_CONTINUE) != 0;
        TempDir dir;
        const std::string out = dir.file("out.txt");
        TEXTINFO_V5 ti = options(c.option);
        VYR_DOCINFO di = formatCode();
        g_reports.clear();
        EXPECT_EQ(c.status,
                  GetTextWithErrCallback(fixture(c.file).c_str(), out.c_str(), &ti, &di, record));
        EXPECT_EQ(shared ? continued : apart, readFile(out));
        EXPECT_TRUE(others(dir).empty());
        EXPECT_EQ(c.reported ? 1u : 0u, g_reports.size());
        if (c.reported && g_reports.size() == 1) {
            EXPECT_EQ(0, g_reports[0].LevNum);
            EXPECT_STREQ("xls", g_reports[0].DtctResult);
            EXPECT_EQ(c.reported, g_reports[0].ErrCode);
        }
        if (!shared)
            continue;
        std::ostringstream os;
        g_reports.clear();
        EXPECT_EQ(c.status,
                  GetTextStreamWithErrCallback(fixture(c.file).c_str(), &os, &ti, &di, record));
        EXPECT_EQ(continued, os.str());
        // Written into a stream, the object reports its own failure from
        // its own level as well.
        std::vector<int> ours;
        for (const LDVYR_OLEERR& e : g_reports)
            if (e.LevNum == 0)
                ours.push_back(e.ErrCode);
        EXPECT_EQ(c.reported ? std::vector<int>{c.reported} : std::vector<int>(), ours);
    }
}

} // namespace
