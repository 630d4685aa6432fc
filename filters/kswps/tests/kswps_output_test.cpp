// Conversion, line ends, the cut at Size, and embedded documents handed to
// the dispatcher under the Option1 switches.
#include "kswps_test_support.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace kswpstest;
using namespace qftest;
using namespace vyrkswps;

namespace {

TEST(KswpsOutput, SizeCutFallsOnACharacterBoundary)
{
    {
        Harness h(QF_OPT_LIMIT);
        h.ti.Size = 10;
        WPSWrite("abcdef", &h.c);
        EXPECT_FALSE(h.c.sizeOver);
        WPSWrite("ghijkl", &h.c);
        EXPECT_TRUE(h.c.sizeOver);
        WPSWrite("more", &h.c);
        WriteEntertoText(&h.c);
        EXPECT_EQ(h.text(), "abcdefghij");
        EXPECT_EQ(h.c.outBytes, 10u);
    }
    {
        // Two-byte characters: the cut keeps whole characters only.
        Harness h(QF_OPT_LIMIT);
        h.ti.Size = 10;
        WPSWrite("abcde", &h.c);
        const uint8_t e3[12] = {0xE9, 0, 0, 0, 0xE9, 0, 0, 0, 0xE9, 0, 0, 0};
        WPSWrite(e3, sizeof e3, &h.c, 2);
        EXPECT_EQ(h.text(), "abcde\xC3\xA9\xC3\xA9");
        EXPECT_TRUE(h.c.sizeOver);
    }
    {
        // Without the switch nothing is cut and nothing counted.
        Harness h;
        h.ti.Size = 10;
        WPSWrite("abcdef", &h.c);
        WPSWrite("ghijkl", &h.c);
        EXPECT_EQ(h.text(), "abcdefghijkl");
        EXPECT_EQ(h.c.outBytes, 0u);
        EXPECT_FALSE(h.c.sizeOver);
    }
}

TEST(KswpsOutput, DocumentCutAtSizeKeepsItsOutput)
{
    Result r = extractFile(fixture("notes.wps"), kCode2002, QF_OPT_LIMIT, 0, 40);
    EXPECT_EQ(r.status, QF_ERR_LIMIT);
    EXPECT_TRUE(r.exists);
    EXPECT_EQ(r.text.size(), 37u); // 40 bytes less the byte-order mark
}

TEST(KswpsOutput, LineEndKindsAndSubstitution)
{
    const struct {
        uint32_t option;
        const char* end;
    } cases[] = {{0, "\r\n"},        {0x8, "\r\n"},          {0x10, "\r"},
                 {0x20, "\n"},       {0x40, "\xE2\x80\xA8"}, {0x80, "\xE2\x80\xA9"},
                 {0x20 | 0x10, "\r"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.option);
        Harness h(k.option);
        WriteEntertoText(&h.c);
        EXPECT_EQ(h.text(), k.end);
    }
    Harness latin(0, 0, "ISO-8859-1");
    WriteCharCell(&latin.c, 0x4E2D);
    WriteCharCell(&latin.c, 'x');
    EXPECT_EQ(latin.text(), "?x");
    Harness utf8;
    WriteCharCell(&utf8.c, 0x4E2D);
    EXPECT_EQ(utf8.text(), "\xE4\xB8\xAD");
    // GBK source bytes of the markers and names.
    Harness gbk;
    WPSWrite("\xD6\xD0", 2, &gbk.c, 1);
    EXPECT_EQ(gbk.text(), "\xE4\xB8\xAD");
}

TEST(KswpsOutput, FirstOutputStartsWithTheByteOrderMarkOnly)
{
    TempDir dir;
    const std::string out = dir.file("out.txt");
    TEXTINFO_V5 ti = textInfo("UTF-8");
    VYR_DOCINFO di = docInfo(3000, kCode2002);
    ASSERT_EQ(
        GetTextWithErrCallback(fixture("minimal.wps").c_str(), out.c_str(), &ti, &di, nullptr), 0);
    const std::string bytes = readFile(out);
    EXPECT_EQ(bytes.substr(0, 12), "\xEF\xBB\xBF[WpsText]");
    EXPECT_EQ(bytes.find("\xEF\xBB\xBF", 3), std::string::npos);
}

const char* const kParent = "[WpsText]\nParent text\n[FootNote]\n\n[AnchorObj]\n"
                            "[PageHeader and PageFooter]\n[Postil]\n[Obj]\n";

TEST(KswpsOutput, EmbeddedObjectSwitches)
{
    {
        // Neither extracted nor refused: passed over.
        Result r = extractFile(fixture("embedded.wps"), kCode2002, 0, 0);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.text, lines(kParent));
    }
    {
        Result r = extractFile(fixture("embedded.wps"), kCode2002, 0, kOpt1Refuse);
        EXPECT_EQ(r.status, QF_ERR_EMBED_REFUSED);
        EXPECT_FALSE(r.exists);
    }
    {
        Result r = extractFile(fixture("embedded.wps"), kCode2002, 0, kOpt1Extract | kOpt1Refuse);
        EXPECT_EQ(r.status, QF_ERR_EMBED_REFUSED);
        EXPECT_FALSE(r.exists);
    }
    {
        // A raw file and the data of an Ole10Native item of type 2.
        Result r = extractFile(fixture("embedded.wps"), kCode2002, 0, kOpt1Extract);
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.text.find("Embedded hello"), std::string::npos);
        EXPECT_NE(r.text.find("Native hello"), std::string::npos);
        EXPECT_LT(r.text.find("[Obj]"), r.text.find("Embedded hello"));
    }
    {
        // The "Contents" stream of an object inside an OLE frame.
        Result r = extractFile(fixture("embedded_frame.wps"), kCode2002, 0, kOpt1Extract);
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.text.find("Contents hello"), std::string::npos);
    }
    {
        // An Ole10Native item of type 3 adds nothing.
        Result r = extractFile(fixture("embedded_type3.wps"), kCode2002, 0, kOpt1Extract);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.text, lines(kParent));
    }
}

// The reports the error callback received, as {nesting level, code}.
std::vector<std::pair<int, int>> g_reports;

int recordReport(LDVYR_OLEERR* e)
{
    g_reports.emplace_back(e->LevNum, e->ErrCode);
    EXPECT_STREQ("kswps", e->DtctResult);
    return 1; // not forgiven: the answer must not decide the call's status
}

TEST(KswpsOutput, FailingEmbeddedObjectFailsAlone)
{
    // embedded_fail.wps: a compound file no filter reads (4001), then a raw
    // text file. Without 0x10 the failing object is reported once and left
    // out, and the document's text, the next object and its answer stand;
    // with 0x10 the call answers the object's code and reports nothing.
    for (uint32_t option1 : {uint32_t(kOpt1Extract), uint32_t(kOpt1Extract | kOpt1GoOn)}) {
        SCOPED_TRACE(option1);
        const bool goOn = (option1 & kOpt1GoOn) != 0;
        const std::vector<std::pair<int, int>> expected(goOn ? 0 : 1, {0, QF_CHILD_OPEN});
        TEXTINFO_V5 ti = textInfo("UTF-8", 0, option1);
        VYR_DOCINFO di = docInfo(3000, kCode2002);
        TempDir dir;
        const std::string out = dir.file("out.txt");
        g_reports.clear();
        EXPECT_EQ(goOn ? QF_CHILD_OPEN : QF_OK,
                  GetTextWithErrCallback(fixture("embedded_fail.wps").c_str(), out.c_str(), &ti,
                                         &di, recordReport));
        const std::string text = withoutUtf8Bom(readFile(out));
        EXPECT_EQ(0u, text.find("[WpsText]\r\nParent text\r\n")) << text;
        EXPECT_NE(std::string::npos, text.find("Embedded hello")) << text;
        EXPECT_EQ(expected, g_reports);

        std::ostringstream os;
        g_reports.clear();
        EXPECT_EQ(goOn ? QF_CHILD_OPEN : QF_OK,
                  GetTextStreamWithErrCallback(fixture("embedded_fail.wps").c_str(), &os, &ti, &di,
                                               recordReport));
        EXPECT_NE(std::string::npos, os.str().find("Embedded hello")) << os.str();
        EXPECT_EQ(expected, g_reports);
    }
    // Neither extracted nor refused: nothing fails.
    EXPECT_EQ(0, extractFile(fixture("embedded_fail.wps"), kCode2002, 0, 0).status);
}

TEST(KswpsOutput, EmbeddedObjectsThroughTheStreamEntry)
{
    // The stream entry has no output path: temporary names come from the
    // private folder even when 0x1 asks for names from the output.
    TEXTINFO_V5 ti = textInfo("UTF-8", 0, kOpt1Extract | kOpt1TmpFromOutput);
    VYR_DOCINFO di = docInfo(3000, kCode2002);
    std::ostringstream os;
    EXPECT_EQ(GetTextStreamWithErrCallback(fixture("embedded.wps").c_str(), &os, &ti, &di, nullptr),
              0);
    EXPECT_NE(os.str().find("Native hello"), std::string::npos);
}

// The entries of the runtime's private folder of temporary files.
int temporaries(std::string* dir)
{
    char name[1024];
    if (dir->empty()) {
        if (!VYR_ASC_tmpnam(name))
            return -1;
        *dir = name;
        dir->resize(dir->rfind('/'));
        VYR_ASC_remove(name);
    }
    int n = 0;
    if (DIR* d = opendir(dir->c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                ++n;
        closedir(d);
    }
    return n;
}

TEST(KswpsOutput, TemporaryFilesOfEmbeddedObjectsAreRemoved)
{
    std::string dir;
    const int before = temporaries(&dir);
    ASSERT_GE(before, 0);
    const struct {
        const char* file;
        uint32_t option1;
    } cases[] = {{"embedded.wps", kOpt1Extract | kOpt1TmpFromOutput},
                 {"embedded_type3.wps", kOpt1Extract},
                 {"embedded_frame.wps", kOpt1Extract},
                 {"embedded_fail.wps", kOpt1Extract},
                 {"embedded_fail.wps", kOpt1Extract | kOpt1GoOn}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.file);
        extractFile(fixture(k.file), kCode2002, 0, k.option1);
        EXPECT_EQ(temporaries(&dir), before);
    }
}

} // namespace
