// Embedded objects handed to the dispatcher, which routes an embedded
// workbook's storage to the Excel filter: here a stand-in that names the
// storage it was given (fake_xls_plugin.cpp).
#include "doc_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace doctest;

namespace {

const char kChildText[] = "[xls: Workbook 1668 bytes]\r\n";

class DocEmbedded : public ::testing::Test
{
protected:
    void SetUp() override { use(QF_DOC_TEST_FILTERS); }
    void TearDown() override
    {
        if (had_)
            setenv("QUILLFRAME_FILTER_DIR", saved_.c_str(), 1);
        else
            unsetenv("QUILLFRAME_FILTER_DIR");
    }
    void use(const std::string& folder)
    {
        if (!touched_) {
            const char* old = getenv("QUILLFRAME_FILTER_DIR");
            had_ = old != nullptr;
            saved_ = old ? old : "";
            touched_ = true;
        }
        setenv("QUILLFRAME_FILTER_DIR", folder.c_str(), 1);
    }

private:
    bool touched_ = false, had_ = false;
    std::string saved_;
};

TEST_F(DocEmbedded, ObjectTextFollowsTheDocumentsInTheSharedOutput)
{
    Extracted r = extractFixture("embedded.doc", QF_OPT_EMBED | QF_OPT_CONTINUE);
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(utf8Output("Before object.\n\nAfter object.\n") + kChildText, r.bytes);
    // Every object when the dispatcher says 5000.
    Extracted all = extract(fixture("embedded.doc"),
                            textInfo("UTF-8", QF_OPT_EMBED | QF_OPT_CONTINUE), docInfo(2000, 5000));
    EXPECT_EQ(r.bytes, all.bytes);
}

TEST_F(DocEmbedded, ObjectOfAPasswordOpenedDocumentComesFromTheRootStorage)
{
    // The document's streams are encrypted, its object storage is not: the
    // object reaches the dispatcher as a storage of the same file.
    const std::string file = fixture("encrypted_embedded.doc");
    const std::string text = utf8Output("Before object.\n\nAfter object.\n");
    Extracted shared =
        extract(file, textInfo("UTF-8", QF_OPT_EMBED | QF_OPT_CONTINUE), docInfo(), "Embed pw1");
    EXPECT_EQ(QF_OK, shared.status);
    EXPECT_EQ(text + kChildText, shared.bytes);

    TempDir dir;
    std::string out = dir.file("out.txt");
    TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_EMBED);
    VYR_DOCINFO di = docInfo();
    ASSERT_EQ(QF_OK,
              GetText3WithErrCallback(file.c_str(), out.c_str(), &ti, &di, "Embed pw1", nullptr));
    EXPECT_EQ(text, readFile(out));
    EXPECT_EQ(kChildText, childOutput(dir.path()));

    Extracted wrong =
        extract(file, textInfo("UTF-8", QF_OPT_EMBED | QF_OPT_CONTINUE), docInfo(), "wrong");
    EXPECT_EQ(QF_ERR_PASSWORD, wrong.status);
    EXPECT_FALSE(wrong.exists);
}

TEST_F(DocEmbedded, ObjectsFollowInTheOrderOfTheirAnchors)
{
    // objects_order.doc: the object anchored first (a workbook of 1,768
    // bytes) has the higher number and the later storage; the one anchored
    // second holds 1,968 bytes.
    const std::string first = "[xls: Workbook 1768 bytes]\r\n",
                      second = "[xls: Workbook 1968 bytes]\r\n";
    const std::string text = utf8Output("First  middle  last.\n");
    EXPECT_EQ(text + first + second,
              extractFixture("objects_order.doc", QF_OPT_EMBED | QF_OPT_CONTINUE).bytes);
    Extracted all = extract(fixture("objects_order.doc"),
                            textInfo("UTF-8", QF_OPT_EMBED | QF_OPT_CONTINUE), docInfo(2000, 5000));
    EXPECT_EQ(text + first + second, all.bytes);

    // Written apart, each object's text is numbered by its place in the
    // document: FILE.emb2-0.txt for the first, FILE.emb2-1.txt for the
    // second, as a host that lists them by name expects.
    TempDir dir;
    const std::string out = dir.file("out.txt");
    TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_EMBED);
    VYR_DOCINFO di = docInfo();
    ASSERT_EQ(QF_OK, GetTextWithErrCallback(fixture("objects_order.doc").c_str(), out.c_str(), &ti,
                                            &di, nullptr));
    EXPECT_EQ(text, readFile(out));
    EXPECT_EQ((std::vector<std::string>{"out.txt", "out.txt.emb2-0.txt", "out.txt.emb2-1.txt"}),
              qftest::filesWithExtension(dir.path(), ".txt"));
    EXPECT_EQ(first, readFile(dir.file("out.txt.emb2-0.txt")));
    EXPECT_EQ(second, readFile(dir.file("out.txt.emb2-1.txt")));
}

TEST_F(DocEmbedded, StreamOutputIsSharedToo)
{
    std::ostringstream os;
    TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_EMBED | QF_OPT_CONTINUE);
    VYR_DOCINFO di = docInfo();
    EXPECT_EQ(QF_OK, GetTextStreamWithErrCallback(fixture("embedded.doc").c_str(), &os, &ti, &di,
                                                  nullptr));
    EXPECT_EQ(utf8Output("Before object.\n\nAfter object.\n") + kChildText, os.str());
}

TEST_F(DocEmbedded, WithoutContinuationTheChildWritesItsOwnFile)
{
    TempDir dir;
    std::string out = dir.file("out.txt");
    TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_EMBED);
    VYR_DOCINFO di = docInfo();
    ASSERT_EQ(QF_OK, GetTextWithErrCallback(fixture("embedded.doc").c_str(), out.c_str(), &ti, &di,
                                            nullptr));
    EXPECT_EQ(utf8Output("Before object.\n\nAfter object.\n"), readFile(out));
    EXPECT_EQ(kChildText, childOutput(dir.path()));
}

TEST_F(DocEmbedded, ObjectsLeftAloneOrRefused)
{
    // Without 0x1000 objects are not extracted; 0x2000 refuses the
    // document; 0x2000 is void with 0x1000.
    EXPECT_EQ(utf8Output("Before object.\n\nAfter object.\n"),
              extractFixture("embedded.doc").bytes);
    Extracted refused = extractFixture("embedded.doc", QF_OPT_REFUSE_EMBED);
    EXPECT_EQ(QF_ERR_EMBED_REFUSED, refused.status);
    EXPECT_FALSE(refused.exists);
    Extracted both =
        extractFixture("embedded.doc", QF_OPT_EMBED | QF_OPT_REFUSE_EMBED | QF_OPT_CONTINUE);
    EXPECT_EQ(QF_OK, both.status);
    EXPECT_EQ(QF_OK, extractFixture("basic.doc", QF_OPT_REFUSE_EMBED).status);
}

// The reports the error callback received, as {nesting level, code}.
std::vector<std::pair<int, int>> g_reports;

int recordReport(LDVYR_OLEERR* e)
{
    g_reports.emplace_back(e->LevNum, e->ErrCode);
    EXPECT_STREQ("doc", e->DtctResult);
    return 1; // not forgiven: the answer must not decide the call's status
}

TEST_F(DocEmbedded, FailingChildFailsAlone)
{
    // A linked object cannot be opened, and with no filter in the plug-in
    // folder the workbook cannot be either (4001); no_pool.doc names an
    // object whose storage is not in the file (3002). Without 0x8000 each
    // fails alone (one report of its code, the document's text and status
    // stand); with 0x8000 the call answers the object's code, with the
    // text kept and no report.
    TempDir empty;
    const std::string body = utf8Output("Before object.\n\nAfter object.\n");
    struct Case {
        const char* file;
        bool noFilters;
        uint32_t option;
        int code;
        bool goOn;
    } cases[] = {
        {"linked.doc", false, QF_OPT_EMBED, QF_CHILD_OPEN, false},
        {"linked.doc", false, QF_OPT_EMBED | QF_OPT_CONTINUE, QF_CHILD_OPEN, false},
        {"linked.doc", false, QF_OPT_EMBED | QF_OPT_GO_ON, QF_CHILD_OPEN, true},
        {"embedded.doc", true, QF_OPT_EMBED | QF_OPT_CONTINUE, QF_CHILD_OPEN, false},
        {"embedded.doc", true, QF_OPT_EMBED, QF_CHILD_OPEN, false},
        {"embedded.doc", true, QF_OPT_EMBED | QF_OPT_CONTINUE | QF_OPT_GO_ON, QF_CHILD_OPEN, true},
        {"no_pool.doc", false, QF_OPT_EMBED | QF_OPT_CONTINUE, QF_ERR_FORMAT, false},
        {"no_pool.doc", false, QF_OPT_EMBED | QF_OPT_CONTINUE | QF_OPT_GO_ON, QF_ERR_FORMAT, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " option " + std::to_string(c.option));
        use(c.noFilters ? empty.path() : std::string(QF_DOC_TEST_FILTERS));
        TempDir dir;
        const std::string out = dir.file("out.txt");
        TEXTINFO_V5 ti = textInfo("UTF-8", c.option);
        VYR_DOCINFO di = docInfo();
        g_reports.clear();
        const int status = c.goOn ? c.code : QF_OK;
        EXPECT_EQ(status, GetTextWithErrCallback(fixture(c.file).c_str(), out.c_str(), &ti, &di,
                                                 recordReport));
        EXPECT_EQ(body, readFile(out));
        const std::vector<std::pair<int, int>> expected(c.goOn ? 0 : 1, {0, c.code});
        EXPECT_EQ(expected, g_reports);

        std::ostringstream os;
        g_reports.clear();
        EXPECT_EQ(status, GetTextStreamWithErrCallback(fixture(c.file).c_str(), &os, &ti, &di,
                                                       recordReport));
        EXPECT_EQ(body, os.str());
        EXPECT_EQ(expected, g_reports);
    }
}

} // namespace
