// The six plug-ins loaded as the dispatcher loads them, each called through
// its exported entries on a drawing of its own kind; and a drawing routed
// by detection through the dispatcher.
#include "dxf_test_support.h"
#include "vyr_dtct.h"
#include "vyr_txif.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>

namespace {

struct Plugin {
    const char* file;
    const char* fixture;
    uint16_t format;
    const char* text;
};

const Plugin kPlugins[] = {
    {"libvyr_txdxf2010.so", "drawing.dxf", 18008, "TitleLine one\r\nLine two \xC2\xB0XX"},
    {"libvyr_txdxf2007.so", "drawing.dxf", 18006, "TitleLine one\r\nLine two \xC2\xB0XX"},
    {"libvyr_txdxf2k.so", "drawing.dxf", 18005, "TitleLine one\r\nLine two \xC2\xB0XX"},
    {"libvyr_txdxf14.so", "drawing_lf.dxf", 18004, "TitleLine one\r\nLine two \xC2\xB0XX"},
    {"libvyr_txdxf14b.so", "binary.dxf", 18100, "TitleLine one\r\nLine two \xC2\xB0XX"},
    {"libvyr_txigs.so", "notes.igs", 18200, "UpperLeftRight"},
};

TEST(DxfPlugins, EachPluginThroughItsExports)
{
    for (const Plugin& p : kPlugins) {
        const std::string path = std::string(QF_DXF_PLUGIN_DIR) + "/" + p.file;
        void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(h, nullptr) << dlerror();
        auto text =
            reinterpret_cast<PFN_GetTextWithErrCallback>(dlsym(h, "GetTextWithErrCallback"));
        auto prop = reinterpret_cast<PFN_GetProperty>(dlsym(h, "GetProperty"));
        ASSERT_NE(text, nullptr);
        ASSERT_NE(prop, nullptr);
        EXPECT_NE(dlsym(h, "GetTextStreamWithErrCallback"), nullptr);
        EXPECT_EQ(dlsym(h, "TextToFile"), nullptr);
        qftest::TempDir dir;
        const std::string out = dir.file("out.txt");
        TEXTINFO_V5 ti = qftest::textInfo("UTF-8");
        VYR_DOCINFO di = qftest::docInfo(1000, p.format);
        const std::string src = dxftest::fixture(p.fixture);
        EXPECT_EQ(text(src.c_str(), out.c_str(), &ti, &di, nullptr), 0) << p.file;
        EXPECT_EQ(qftest::withoutUtf8Bom(qftest::readFile(out)), p.text) << p.file;
        VYR_PROPERTY pr;
        EXPECT_EQ(prop(src.c_str(), &ti, &pr, &di), 0) << p.file;
        // The caller's record is never changed.
        TEXTINFO_V5 before = qftest::textInfo("UTF-8", QF_OPT_CSV_CHAR);
        before.Csv_c = ',';
        TEXTINFO_V5 after = before;
        text(src.c_str(), out.c_str(), &after, &di, nullptr);
        EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << p.file;
    }
}

// Comment pairs in front of the first section, as many writers put them:
// detection names the same drawing as without them, and the dispatcher
// hands it to the same filter, which writes the same text.
TEST(DxfPlugins, CommentsBeforeTheFirstSectionThroughTheDispatcher)
{
    qftest::FilterDirScope plugins(QF_DXF_PLUGIN_DIR);
    qftest::TempDir dir;
    std::string texts[2];
    const char* files[2] = {"drawing.dxf", "commented.dxf"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(files[i]);
        const std::string src = dxftest::fixture(files[i]);
        VYR_FILEINFO info;
        VYR_DTCTINFO detail;
        std::memset(&info, 0, sizeof info);
        std::memset(&detail, 0, sizeof detail);
        ASSERT_EQ(VYR_GetFileDtctInfo(src.c_str(), &info, &detail), 0);
        EXPECT_STREQ(detail.adFormatString, "AutoCAD 2000 DXF");
        const std::string out = dir.file(std::to_string(i) + ".txt");
        TEXTINFO_V5 ti = qftest::textInfo("UTF-8");
        ASSERT_EQ(VYR_GetText_V5(src.c_str(), out.c_str(), &ti, nullptr), 0);
        texts[i] = qftest::withoutUtf8Bom(qftest::readFile(out));
    }
    EXPECT_EQ(texts[0], "TitleLine one\r\nLine two \xC2\xB0XX");
    EXPECT_EQ(texts[1], texts[0]);
}

// The text of a drawing file through detection and the dispatcher, with
// the format detection gave it.
struct Dispatched {
    int status;
    std::string format;
    std::string text;
};

Dispatched throughDispatcher(const std::string& src, const std::string& out)
{
    Dispatched d;
    VYR_FILEINFO info;
    VYR_DTCTINFO detail;
    std::memset(&info, 0, sizeof info);
    std::memset(&detail, 0, sizeof detail);
    VYR_GetFileDtctInfo(src.c_str(), &info, &detail);
    d.format = detail.adFormatString;
    TEXTINFO_V5 ti = qftest::textInfo("UTF-8", QF_OPT_CSV_CHAR);
    ti.Csv_c = '|';
    d.status = VYR_GetText_V5(src.c_str(), out.c_str(), &ti, nullptr);
    d.text = qftest::withoutUtf8Bom(qftest::readFile(out));
    return d;
}

// Programs write the header's lines with CR LF or LF alone and the group
// codes padded to three columns or not; all four are one drawing.
TEST(DxfPlugins, FourLayoutsOfOneDrawingThroughTheDispatcher)
{
    qftest::FilterDirScope plugins(QF_DXF_PLUGIN_DIR);
    qftest::TempDir dir;
    dxftest::Pairs p{{0, "SECTION"},      {2, "HEADER"},    {9, "$ACADVER"}, {1, "AC1021"},
                     {9, "$DWGCODEPAGE"}, {3, "ANSI_1252"}, {0, "ENDSEC"}};
    dxftest::Pairs items = dxftest::textEntity("Title \xC3\xA9", 0, 5);
    items.insert(items.end(), {{0, "MTEXT"}, {100, "AcDbMText"}, {20, "1"}, {1, "A\\PB"}});
    const dxftest::Pairs body = dxftest::entities(items);
    p.insert(p.end(), body.begin(), body.end());
    const struct {
        const char* eol;
        bool padded;
    } layouts[] = {{"\r\n", true}, {"\n", true}, {"\r\n", false}, {"\n", false}};
    for (const auto& l : layouts) {
        SCOPED_TRACE(std::string(l.padded ? "padded " : "unpadded ") +
                     (l.eol[0] == '\r' ? "CR LF" : "LF"));
        const std::string src = dir.write("d.dxf", dxftest::ascii(p, l.eol, l.padded));
        const Dispatched d = throughDispatcher(src, dir.file("d.txt"));
        EXPECT_EQ(d.format, "AutoCAD 2007 DXF");
        EXPECT_EQ(d.status, 0);
        EXPECT_EQ(d.text, "Title \xC3\xA9|A\r\nB");
    }
}

// One R2000 drawing saved as ASCII and as binary DXF: detection sends the
// two to different filters, which write the same text.
TEST(DxfPlugins, AsciiAndBinaryR2000DrawingGiveTheSameText)
{
    qftest::FilterDirScope plugins(QF_DXF_PLUGIN_DIR);
    qftest::TempDir dir;
    const dxftest::Pairs p = dxftest::r2000Drawing();
    const Dispatched a =
        throughDispatcher(dir.write("a.dxf", dxftest::ascii(p)), dir.file("a.txt"));
    const Dispatched b =
        throughDispatcher(dir.write("b.dxf", dxftest::binary(p, true)), dir.file("b.txt"));
    EXPECT_EQ(a.format, "AutoCAD 2000 DXF");
    EXPECT_EQ(b.format, "AutoCAD 2000 DXF BIN");
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(b.status, 0);
    EXPECT_EQ(a.text, "Title|first chunk last\r\nline|inside block|attr value");
    EXPECT_EQ(b.text, a.text);
}

} // namespace
