// Embedded OLE objects handed to the dispatcher, which routes an embedded
// workbook to the Excel filter: here a stand-in that names the storage it
// was given (filters/testsupport/fake_xls_plugin.cpp).
#include "dxf_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace dxftest;

namespace {

const char kChild[] = "[xls: Workbook 1668 bytes]\r\n";

std::vector<LDVYR_OLEERR> g_reports;

int recordReport(LDVYR_OLEERR* e)
{
    g_reports.push_back(*e);
    return 1;
}

class DxfEmbedded : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* old = getenv("QUILLFRAME_FILTER_DIR");
        had_ = old != nullptr;
        saved_ = old ? old : "";
        setenv("QUILLFRAME_FILTER_DIR", QF_DXF_TEST_FILTERS, 1);
    }
    void TearDown() override
    {
        if (had_)
            setenv("QUILLFRAME_FILTER_DIR", saved_.c_str(), 1);
        else
            unsetenv("QUILLFRAME_FILTER_DIR");
    }
    Result run(uint32_t option, const std::string& bytes, uint32_t option1 = 0,
               OleErrCallback cb = nullptr)
    {
        return extract(Build::Dxf2k, bytes, qftest::textInfo("UTF-8", option, option1),
                       qftest::docInfo(1000, 18005), cb);
    }

private:
    bool had_ = false;
    std::string saved_;
};

TEST_F(DxfEmbedded, ObjectTextComesBeforeTheDrawings)
{
    const std::string bytes = qftest::readFile(fixture("embedded.dxf"));
    Result r = run(QF_OPT_EMBED, bytes);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text, std::string(kChild) + "BeforeAfter");
    // The stream entry too.
    Result s = extractStream(Build::Dxf2k, bytes, qftest::textInfo("UTF-8", QF_OPT_EMBED),
                             qftest::docInfo(1000, 18005));
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(s.text, std::string(kChild) + "BeforeAfter");
}

TEST_F(DxfEmbedded, RefusedOrPassedOver)
{
    const std::string bytes = qftest::readFile(fixture("embedded.dxf"));
    Result r = run(QF_OPT_REFUSE_EMBED, bytes);
    EXPECT_EQ(r.status, QF_CHILD_OPEN);
    EXPECT_FALSE(r.exists);
    r = run(0, bytes);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text, "BeforeAfter");
}

TEST_F(DxfEmbedded, DataThatIsNoCompoundFile)
{
    Pairs body = textEntity("Before", 0, 2);
    Pairs ole{{0, "OLE2FRAME"},
              {100, "AcDbOle2Frame"},
              {310, std::string(256, 'A')},
              {310, std::string(254, 'B')},
              {1, "OLE"}};
    body.insert(body.end(), ole.begin(), ole.end());
    const std::string bytes = ascii(entities(body));
    // A damaged object is left out alone: the drawing's text stays, and the
    // caller hears of the object once unless it asked to go on after
    // failures.
    for (uint32_t mode : {0x1000u, 0x9000u}) {
        SCOPED_TRACE(mode);
        g_reports.clear();
        Result r = run(mode, bytes, 0, recordReport);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.text, "Before");
        if (mode & QF_OPT_GO_ON) {
            EXPECT_TRUE(g_reports.empty());
        } else {
            ASSERT_EQ(g_reports.size(), 1u);
            EXPECT_EQ(g_reports[0].ErrCode, QF_CHILD_OPEN);
        }
    }
}

// An object whose filter is not in the plug-in folder: the drawing's text
// and answer stay, the callback hears of the object once (0x8000 keeps the
// old answer, 0, and reports nothing of its own).
TEST_F(DxfEmbedded, AnObjectNoFilterReadsFailsAlone)
{
    qftest::TempDir none;
    setenv("QUILLFRAME_FILTER_DIR", none.file("").c_str(), 1);
    const std::string bytes = qftest::readFile(fixture("embedded.dxf"));
    for (uint32_t mode : {0x1000u, 0x5000u, 0x9000u, 0xD000u}) {
        for (bool stream : {false, true}) {
            SCOPED_TRACE(std::to_string(mode) + (stream ? " stream" : " file"));
            g_reports.clear();
            const TEXTINFO_V5 ti = qftest::textInfo("UTF-8", mode);
            Result r = stream ? extractStream(Build::Dxf2k, bytes, ti, qftest::docInfo(1000, 18005),
                                              recordReport)
                              : run(mode, bytes, 0, recordReport);
            EXPECT_EQ(r.status, 0);
            EXPECT_TRUE(r.exists);
            EXPECT_EQ(r.text, "BeforeAfter");
            if (mode & QF_OPT_GO_ON) {
                EXPECT_TRUE(g_reports.empty());
            } else {
                ASSERT_EQ(g_reports.size(), 1u);
                EXPECT_EQ(g_reports[0].ErrCode, QF_CHILD_OPEN);
                EXPECT_STREQ(g_reports[0].DtctResult, "dxf");
            }
        }
    }
}

TEST_F(DxfEmbedded, TwoObjectsShareOneTemporaryFile)
{
    // Two copies of the object; the temporary file is named beside the
    // output and gone when the call returns.
    const std::string one = qftest::readFile(fixture("embedded.dxf"));
    const size_t from = one.find("  0\r\nOLE2FRAME");
    const size_t to = one.find("  0\r\nTEXT", from);
    ASSERT_NE(from, std::string::npos);
    std::string two = one;
    two.insert(to, one.substr(from, to - from));
    qftest::TempDir dir;
    const std::string in = dir.write("in.dxf", two);
    const std::string out = dir.file("out.txt");
    TEXTINFO_V5 ti = qftest::textInfo("UTF-8", QF_OPT_EMBED, QF_OPT1_TMPNAM1);
    VYR_DOCINFO di = qftest::docInfo(1000, 18005);
    EXPECT_EQ(vyrdxf::TextToFile(Build::Dxf2k, in.c_str(), out.c_str(), &ti, &di, nullptr), 0);
    EXPECT_EQ(qftest::withoutUtf8Bom(qftest::readFile(out)),
              std::string(kChild) + kChild + "BeforeAfter");
    EXPECT_EQ(dir.count(), 2); // the input and the output
}

} // namespace

namespace {

// A LibreOffice-made Word document as the object, converted by the real
// Word filter from the build's library folder.
TEST(DxfEmbeddedDocument, WordTextJoinsTheOutput)
{
    const char* old = getenv("QUILLFRAME_FILTER_DIR");
    const std::string saved = old ? old : "";
    setenv("QUILLFRAME_FILTER_DIR", QF_DXF_PLUGIN_DIR, 1);
    Result r = extractFile(Build::Dxf2010, fixture("embedded_doc.dxf"),
                           qftest::textInfo("UTF-8", QF_OPT_EMBED), qftest::docInfo(1000, 18008));
    if (old)
        setenv("QUILLFRAME_FILTER_DIR", saved.c_str(), 1);
    else
        unsetenv("QUILLFRAME_FILTER_DIR");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text.rfind("First paragraph.\r\n", 0), 0u) << r.text.substr(0, 40);
    const std::string tail = "BeforeAfter";
    ASSERT_GE(r.text.size(), tail.size());
    EXPECT_EQ(r.text.substr(r.text.size() - tail.size()), tail);
}

} // namespace
