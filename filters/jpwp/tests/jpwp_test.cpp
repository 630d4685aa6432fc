// The JBW, WRT and OASYS plug-ins through their exported entries, each
// loaded as the dispatcher loads it, and through the dispatcher: the text
// of the generated documents in three output sets, notes, titles and
// times, the output limit, the link-table walk of damaged JBW files, and
// the statuses with their output rule.
#include "filter_test_support.h"
#include "vyr_comm.h"
#include "vyr_txif.h"

#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

using namespace qftest;

namespace {

using Plugin = LoadedPlugin;

const Plugin& jbw()
{
    static Plugin p(QF_JBW_PLUGIN);
    return p;
}
const Plugin& wrt()
{
    static Plugin p(QF_WRT_PLUGIN);
    return p;
}
const Plugin& oas()
{
    static Plugin p(QF_OAS_PLUGIN);
    return p;
}

std::string fixture(const char* name)
{
    return std::string(QF_JPWP_FIXTURES) + "/" + name;
}

// UTF-16 little-endian with its byte-order mark, from UTF-8 text with "\n"
// line ends.
std::string utf16Output(const std::string& text)
{
    std::string out = "\xFF\xFE";
    auto unit = [&](uint32_t u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    };
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        uint32_t cp;
        int n;
        if (c < 0x80) {
            cp = c;
            n = 1;
        } else if (c < 0xE0) {
            cp = c & 0x1F;
            n = 2;
        } else if (c < 0xF0) {
            cp = c & 0x0F;
            n = 3;
        } else {
            cp = c & 0x07;
            n = 4;
        }
        for (int k = 1; k < n; ++k)
            cp = cp << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += n;
        if (cp == '\n') {
            unit('\r');
            unit('\n');
        } else if (cp >= 0x10000) {
            cp -= 0x10000;
            unit(0xD800 + (cp >> 10));
            unit(0xDC00 + (cp & 0x3FF));
        } else {
            unit(cp);
        }
    }
    return out;
}

// Shift_JIS from UTF-8 through the runtime's converter (its Shift_JIS side
// is tested on its own).
std::string sjisOf(const std::string& utf8)
{
    CCONV_DSTOPTION opt;
    std::memset(&opt, 0, sizeof opt);
    opt.One = 1;
    opt.LineConv = 1;
    opt.LineEnd = 1;
    CCONV_ENCODE st;
    std::memset(&st, 0, sizeof st);
    std::string out(utf8.size() * 2 + 16, '\0');
    if (cconvInitConvert(&st, &opt, "WINDOWS31J") == 0) {
        CCONV_SRCOPTION so = {1, 0, 1};
        cconvChgCharset(&st, &so, "UTF-8");
        std::string in;
        for (char c : utf8)
            in += c == '\n' ? std::string("\r\n") : std::string(1, c);
        st.Src = in.data();
        st.SrcLen = static_cast<int32_t>(in.size());
        st.Dst = &out[0];
        st.Room = static_cast<int32_t>(out.size());
        cconvConvert(&st);
        out.resize(static_cast<size_t>(st.Produced));
    }
    cconvTermConvert(&st);
    return out;
}

const char* const kJbw4Text = "日本語の文書です。\n第二行\nText line three\nＡＢＣ全角\n"
                              "カタカナとひらがな\n漢字仮名交じり文の最後の行です。\nEnd of main "
                              "text.\n\nヘッダー\nFooter 1\n注一の本文\nSecond note\n";
// Every date and time style: a date after 2000, the Showa year 63, the
// first Heisei year with its weekday, a weekday, 12:00 as 0:0 PM, half past
// midnight in the morning, a time without leading zeros; a stamp of 0
// shows nothing.
const char* const kWrtText = "日本語のテキスト\n作成日:2005年5月3日\n時刻 10:5\n5.5.3\n"
                             "昭和63年6月1日\n平成1年2月1日水曜日\n2005年5月3日火曜日\n0:0 PM\n"
                             "午前0時30分\n23時59分\n表\nセル一\n\nセル二\n\n表の後\n最後の段落\n";
const char* const kOasText = "日本語文書\nHi\n改行\n　表　\nチツ\n終わり→\nあ チA\n";

std::string jbw6Text()
{
    std::string s;
    for (int i = 0; i < 20; ++i)
        s += "これは新しい形式の文書です。\n";
    return s + "\n";
}

struct Doc {
    const char* name;
    const Plugin& (*plugin)();
    const char* file;
    uint16_t formatCode;
    std::string text; // UTF-8, "\n" for each line end
};

std::vector<Doc> documents()
{
    return {{"jbw16", jbw, "jbw4.jsw", 9001, kJbw4Text},
            {"jbw32", jbw, "jbw6.jtw", 9003, jbw6Text()},
            {"wrt", wrt, "doc.wrt", 0, kWrtText},
            {"oasys", oas, "doc.oas", 10003, kOasText}};
}

TEST(JpwpPlugins, EachExportsItsEntries)
{
    for (const Plugin* p : {&jbw(), &wrt(), &oas()}) {
        ASSERT_NE(nullptr, p->handle) << dlerror();
        EXPECT_NE(nullptr, p->text);
        EXPECT_NE(nullptr, p->stream);
    }
    EXPECT_NE(nullptr, jbw().property);
    EXPECT_EQ(nullptr, wrt().property);
    EXPECT_NE(nullptr, oas().property);
    EXPECT_NE(nullptr, oas().text5);
    EXPECT_EQ(nullptr, jbw().text5);
}

TEST(JpwpText, JapaneseTextInThreeOutputSets)
{
    for (const Doc& d : documents()) {
        const struct {
            const char* set;
            std::string want;
        } outputs[] = {{"UTF-8", utf8Output(d.text)},
                       {"UTF-16", utf16Output(d.text)},
                       {"WINDOWS31J", sjisOf(d.text)}};
        for (const auto& o : outputs) {
            SCOPED_TRACE(std::string(d.name) + " -> " + o.set);
            const VYR_DOCINFO di = docInfo(2000, d.formatCode);
            Extracted r = d.plugin().file(fixture(d.file), textInfo(o.set), di);
            EXPECT_EQ(QF_OK, r.status);
            EXPECT_EQ(o.want, r.bytes);
            Extracted s = d.plugin().toStream(fixture(d.file), textInfo(o.set), di);
            EXPECT_EQ(QF_OK, s.status);
            EXPECT_EQ(o.want, s.bytes);
        }
    }
}

TEST(JpwpText, SizeLimit)
{
    // The empty output under a limit of 0 is each filter's own: WRT answers
    // that nothing was written, JBW and OASYS that the limit cut the text;
    // none keeps an empty file. A limit inside the first line cuts it on a
    // character boundary and keeps it.
    const struct {
        const Plugin& (*plugin)();
        const char* file;
        uint16_t formatCode;
        const char* set;
        int64_t size;
        int status;
        bool exists;
        std::string bytes;
    } cases[] = {
        {jbw, "jbw4.jsw", 9001, "UTF-8", 0, QF_ERR_LIMIT, false, ""},
        {wrt, "doc.wrt", 0, "UTF-8", 0, QF_ERR_NO_TEXT, false, ""},
        {oas, "doc.oas", 10003, "UTF-8", 0, QF_ERR_LIMIT, false, ""},
        {jbw, "jbw4.jsw", 9001, "UTF-8", 8, QF_ERR_LIMIT, true, "\xEF\xBB\xBF日"},
        {wrt, "doc.wrt", 0, "UTF-8", 8, QF_ERR_LIMIT, true, "\xEF\xBB\xBF日"},
        {oas, "doc.oas", 10003, "UTF-8", 8, QF_ERR_LIMIT, true, "\xEF\xBB\xBF日"},
        {jbw, "jbw6.jtw", 9003, "WINDOWS31J", 3, QF_ERR_LIMIT, true, "\x82\xB1"},
        {wrt, "doc.wrt", 0, "WINDOWS31J", 3, QF_ERR_LIMIT, true, "\x93\xFA"},
        {oas, "doc.oas", 10003, "WINDOWS31J", 3, QF_ERR_LIMIT, true, "\x93\xFA"},
        // 64-bit limits pass unchanged: five billion bytes are no limit of
        // 705,032,704
        {oas, "doc.oas", 10003, "UTF-8", 5000000000LL, QF_OK, true, utf8Output(kOasText)},
        {wrt, "doc.wrt", 0, "UTF-8", 5000000000LL, QF_OK, true, utf8Output(kWrtText)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.set + " " + std::to_string(c.size));
        TEXTINFO_V5 ti = textInfo(c.set, QF_OPT_LIMIT);
        ti.Size = c.size;
        Extracted r = c.plugin().file(fixture(c.file), ti, docInfo(2000, c.formatCode));
        EXPECT_EQ(c.status, r.status);
        EXPECT_EQ(c.exists, r.exists);
        EXPECT_EQ(c.bytes, r.bytes);
    }
}

TEST(JpwpJbw, LinkTableWalksEnd)
{
    // A link naming a block beyond the table whose next table block is the
    // table itself, and a block linking to itself: both walks end, with the
    // text of the blocks that could be read.
    const std::string firstLines = [] {
        std::string s;
        for (int i = 0; i < 17; ++i)
            s += "これは新しい形式の文書です。\n";
        return utf8Output(s);
    }();
    for (const char* file : {"jbw6_loop.jtw", "jbw6_self.jtw"}) {
        SCOPED_TRACE(file);
        Extracted r = jbw().file(fixture(file), textInfo(), docInfo(2000, 9003));
        EXPECT_EQ(QF_OK, r.status);
        EXPECT_EQ(firstLines, r.bytes.substr(0, firstLines.size()));
    }
}

std::string patched(const TempDir& dir, const char* file, size_t at, const std::string& bytes)
{
    std::string data = readFile(fixture(file));
    if (at + bytes.size() > data.size())
        data.resize(at + bytes.size());
    data.replace(at, bytes.size(), bytes);
    return dir.write(std::string("patched_") + file, data);
}

TEST(JpwpJbw, DamagedHeadersAndMainText)
{
    TempDir dir;
    const struct {
        const char* name;
        size_t at;
        std::string bytes;
    } cases[] = {
        // the main text's length word differs from the directory
        {"length mismatch", 384, std::string("\x05\x00\x00\x00", 4)},
        // a block size of 0
        {"block size 0", 232, std::string("\x00\x00", 2)},
        // a block-info block that is its own next one fills the chain list
        {"block info loop", 260, std::string("\x00\x00", 2)},
        // the main text longer than the file
        {"text longer than file", 896 + 12, std::string("\x00\x10\x00\x00", 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string src = patched(dir, "jbw4.jsw", c.at, c.bytes);
        Extracted r = jbw().file(src, textInfo(), docInfo(2000, 9001));
        EXPECT_EQ(QF_ERR_FORMAT, r.status);
        EXPECT_FALSE(r.exists);
    }
}

TEST(JpwpJbw, NoteListStopsAtItsTable)
{
    // A list that claims more notes than the table holds: the notes the
    // table holds are written, nothing is read past them.
    TempDir dir;
    const std::string src = patched(dir, "jbw4.jsw", 768 + 14, std::string("\xC8\x00", 2));
    Extracted r = jbw().file(src, textInfo(), docInfo(2000, 9001));
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_NE(std::string::npos, r.bytes.find("ヘッダー"));
}

TEST(JpwpJbw, TextBoxesWithNestedDocuments)
{
    // A text-box record naming nested documents: their headers are read
    // (one of them damaged), their text is not written.
    TempDir dir;
    std::string nested = std::string("\x02\x41", 2) + std::string(4, '\0') +
                         std::string("\x40\x00\x00\x00", 4) + "DOC" + std::string(40, '\x7F');
    const std::string src = patched(dir, "jbw4.jsw", 1408, std::string(12, '\0') + nested);
    std::string data = readFile(src);
    // the note part is the text-box part: point it at the record
    data.replace(896 + 128 + 8, 2, std::string("\x09\x00", 2));
    data.replace(896 + 128 + 12, 4, std::string("\x60\x00\x00\x00", 4));
    const std::string doc = dir.write("boxes.jsw", data);
    Extracted r = jbw().file(doc, textInfo(), docInfo(2000, 9001));
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(0u, r.bytes.find(utf8Output("日本語の文書です。\n")));
}

TEST(JpwpJbw, TitleAndLastSavedTime)
{
    VYR_PROPERTY p;
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di = docInfo(2000, 9001);
    ASSERT_EQ(QF_OK, jbw().property(fixture("jbw4.jsw").c_str(), &ti, &p, &di));
    EXPECT_STREQ("テスト文書", p.title); // no byte-order mark inside the slot
    EXPECT_STREQ("15/10/28 13:45:09", p.lastsavetime);

    // A title longer than its slot is cut on a character boundary.
    TempDir dir;
    std::string longTitle;
    for (int i = 0; i < 600; ++i)
        longTitle += "\x82\xA0"; // あ
    const std::string src = patched(dir, "jbw4.jsw", 64, longTitle + std::string(1, '\0'));
    ASSERT_EQ(QF_OK, jbw().property(src.c_str(), &ti, &p, &di));
    const size_t n = std::strlen(p.title);
    EXPECT_LT(n, sizeof p.title);
    EXPECT_GT(n, 1000u);
    EXPECT_EQ(0u, n % 3);
    EXPECT_EQ(0, std::memcmp(p.title, "あ", 3));

    TEXTINFO_V5 u16 = textInfo("UTF-16");
    ASSERT_EQ(QF_OK, jbw().property(fixture("jbw4.jsw").c_str(), &u16, &p, &di));
    EXPECT_EQ(0, std::memcmp(p.title, "\xC6\x30\xB9\x30", 4)); // テス, no FF FE

    EXPECT_EQ(QF_ERR_OPEN_INPUT, jbw().property(dir.file("missing").c_str(), &ti, &p, &di));
    EXPECT_EQ('\0', p.title[0]);
}

TEST(JpwpOasys, OtherFormatCodesAreRefused)
{
    TempDir dir;
    const std::string out = dir.file("out.txt");
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di = docInfo(2000, 10002);
    const std::string src = fixture("doc.oas");
    EXPECT_EQ(QF_ERR_FORMAT, oas().text(src.c_str(), out.c_str(), &ti, &di, nullptr));
    EXPECT_FALSE(fileExists(out));
    FEN fen;
    std::memset(&fen, 0, sizeof fen);
    EXPECT_EQ(QF_ERR_FORMAT, oas().text5(src.c_str(), out.c_str(), &ti, &di, &fen, nullptr));
    EXPECT_FALSE(fileExists(out));
    std::ostringstream os;
    EXPECT_EQ(QF_ERR_FORMAT, oas().stream(src.c_str(), &os, &ti, &di, nullptr));
    EXPECT_EQ("", os.str());
    VYR_PROPERTY p;
    EXPECT_EQ(QF_ERR_FORMAT, oas().property(src.c_str(), &ti, &p, &di));
    EXPECT_EQ(0, dir.count());
}

TEST(JpwpOasys, RuledLinesAsCharacters)
{
    Extracted r = oas().file(fixture("doc.oas"), textInfo("UTF-8", 0x1), docInfo(2000, 10003));
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_NE(std::string::npos, r.bytes.find("\n┌表┘\r\n")) << r.bytes;
}

TEST(JpwpOasys, Properties)
{
    VYR_PROPERTY p;
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di = docInfo(2000, 10003);
    ASSERT_EQ(QF_OK, oas().property(fixture("doc.oas").c_str(), &ti, &p, &di));
    EXPECT_STREQ("題名", p.title);
    EXPECT_STREQ("OASYS", p.doctype);
    EXPECT_STREQ("15年08月21日14時35分", p.lastsavetime);
    EXPECT_STREQ("98年01月02日03時04分", p.createdate);

    // A title marker other than 0 leaves the title empty.
    TempDir dir;
    const std::string src = patched(dir, "doc.oas", 522, std::string(1, '\x01'));
    ASSERT_EQ(QF_OK, oas().property(src.c_str(), &ti, &p, &di));
    EXPECT_STREQ("", p.title);
    EXPECT_STREQ("OASYS", p.doctype);
}

TEST(JpwpOasys, ParentTotalAndLog)
{
    TempDir dir;
    const std::string out = dir.file("out.txt");
    TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_CONTINUE);
    VYR_DOCINFO di = docInfo(2000, 10003);
    FEN fen;
    std::memset(&fen, 0, sizeof fen);
    fen.OutBytes = 100;
    FILE* log = std::fopen(dir.file("parent.log").c_str(), "w");
    fen.LogHandle = log;
    ASSERT_EQ(QF_OK, oas().text5(fixture("doc.oas").c_str(), out.c_str(), &ti, &di, &fen, nullptr));
    EXPECT_EQ(100 + static_cast<int64_t>(readFile(out).size()), fen.OutBytes);
    EXPECT_EQ(0, std::fputs("still open", log) < 0);
    std::fclose(log);
}

TEST(JpwpOasys, DocumentsWithoutText)
{
    TempDir dir;
    const struct {
        const char* name;
        size_t at;
        std::string bytes;
    } cases[] = {
        // no line records in the only block
        {"no lines", 512, std::string(1, '\0')},
        // the first block is a skipped block
        {"skipped block", 768, std::string("\xFF\x00", 2)},
        // a file too short to hold a block
        {"short", 1700, std::string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string src = patched(dir, "doc.oas", c.at, c.bytes);
        if (c.bytes.empty()) {
            std::string data = readFile(src).substr(0, c.at);
            src = dir.write("short.oas", data);
        }
        Extracted r = oas().file(src, textInfo(), docInfo(2000, 10003));
        EXPECT_EQ(QF_ERR_NO_TEXT, r.status);
        EXPECT_FALSE(r.exists);
    }
    // A line flag that is not 0 ends the walk with a failure; the file goes.
    const std::string bad = patched(dir, "doc.oas", 768 + 44, std::string(1, '\x01'));
    Extracted r = oas().file(bad, textInfo(), docInfo(2000, 10003));
    EXPECT_EQ(QF_ERR_NO_TEXT, r.status);
    EXPECT_FALSE(r.exists);
}

TEST(JpwpOasys, DamagedLineWords)
{
    // A half-width cell whose line does not announce its extended-field
    // line fails after the lines before it were written; the output goes.
    TempDir dir;
    const std::string src = patched(dir, "doc.oas", 768 + 4 * 45 + 40, std::string(2, '\0'));
    Extracted r = oas().file(src, textInfo(), docInfo(2000, 10003));
    EXPECT_EQ(QF_ERR_IO, r.status);
    EXPECT_FALSE(r.exists);
    Extracted s = oas().toStream(src, textInfo(), docInfo(2000, 10003));
    EXPECT_EQ(QF_ERR_IO, s.status);
}

TEST(JpwpText, FailingStreamGives24)
{
    for (const Doc& d : documents()) {
        SCOPED_TRACE(d.name);
        FailingStream os;
        TEXTINFO_V5 ti = textInfo();
        VYR_DOCINFO di = docInfo(2000, d.formatCode);
        EXPECT_EQ(QF_ERR_WRITE, d.plugin().stream(fixture(d.file).c_str(), &os, &ti, &di, nullptr));
    }
}

TEST(JpwpWrt, DamagedChainsAndFiles)
{
    TempDir dir;
    const struct {
        const char* name;
        size_t at;
        std::string bytes;
        int status;
    } cases[] = {
        // the index chain's link names the block just read
        {"backward link", 3 * 256 - 2, std::string("\x00\x03", 2), QF_ERR_READ},
        // a segment block past the end: in the second text the read error
        // stands, in the first nothing was written
        {"second segment past end", 8 * 256 + 8, std::string("\x7F\x00", 2), QF_ERR_READ},
        {"first segment past end", 6 * 256 + 8, std::string("\x7F\x00", 2), QF_ERR_NO_TEXT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string src = patched(dir, "doc.wrt", c.at, c.bytes);
        Extracted r = wrt().file(src, textInfo(), docInfo(2000, 0));
        EXPECT_EQ(c.status, r.status);
        EXPECT_FALSE(r.exists);
    }
    Extracted r = wrt().file(dir.file("missing.wrt"), textInfo(), docInfo(2000, 0));
    EXPECT_EQ(QF_ERR_OPEN_INPUT, r.status);
    EXPECT_FALSE(r.exists);
}

// Entries of the runtime's private temporary folder.
int temporaries()
{
    char name[1024] = {};
    if (!VYR_ASC_tmpnam(name))
        return -1;
    VYR_ASC_remove(name);
    std::string dir(name);
    dir.resize(dir.rfind('/'));
    int n = 0;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                ++n;
        closedir(d);
    }
    return n;
}

TEST(JpwpWrt, TemporaryFilesGoOnEveryPath)
{
    TempDir dir;
    const std::string damaged = patched(dir, "doc.wrt", 8 * 256 + 8, std::string("\x7F\x00", 2));
    const int before = temporaries();
    ASSERT_GE(before, 0);
    for (uint32_t option1 : {0u, static_cast<uint32_t>(QF_OPT1_TMPNAM1)}) {
        SCOPED_TRACE(option1);
        EXPECT_EQ(
            QF_OK,
            wrt().file(fixture("doc.wrt"), textInfo("UTF-8", 0, option1), docInfo(2000, 0)).status);
        EXPECT_EQ(before, temporaries());
        EXPECT_EQ(QF_ERR_READ,
                  wrt().file(damaged, textInfo("UTF-8", 0, option1), docInfo(2000, 0)).status);
        EXPECT_EQ(before, temporaries());
        EXPECT_EQ(QF_OK,
                  wrt()
                      .toStream(fixture("doc.wrt"), textInfo("UTF-8", 0, option1), docInfo(2000, 0))
                      .status);
        EXPECT_EQ(before, temporaries());
    }
}

// A 16-bit JBW document whose main text is `text`, in one run of blocks,
// the part directory after it.
std::string jbwDocument(const std::string& text)
{
    const size_t dir = (388 + text.size() + 15) / 16 * 16;
    std::string f(std::max<size_t>(dir + 512, 2048), '\0');
    auto u16 = [&](size_t at, uint16_t v) {
        f[at] = static_cast<char>(v & 0xFF);
        f[at + 1] = static_cast<char>(v >> 8);
    };
    auto u32 = [&](size_t at, uint32_t v) {
        u16(at, static_cast<uint16_t>(v));
        u16(at + 2, static_cast<uint16_t>(v >> 16));
    };
    f.replace(0, 3, "DOC");
    u16(224, 256);                        // block-info block
    u16(226, static_cast<uint16_t>(dir)); // part directory
    u16(230, 384);                        // block 0
    u16(232, 128);                        // block size
    u16(256, 0);                          // blocks 0..1, no next block-info block, no links
    u16(258, 1);
    u16(260, 0xFFFF);
    u16(272, 0xFFFF);
    u16(274, 0xFFFF);
    u32(384, static_cast<uint32_t>(text.size() + 4));
    f.replace(388, text.size(), text);
    u16(dir, 1);
    u16(dir + 2, 2);
    u16(dir + 8, 1);
    u32(dir + 12, static_cast<uint32_t>(text.size() + 4));
    return f;
}

TEST(JpwpJbw, FullPendingTextKeepsItsCharacters)
{
    // The pending text is converted once it passes 16,382 bytes; a lead
    // byte at that point waits for its trail byte.
    std::string text;
    for (int i = 0; i < 8200; ++i)
        text += "\x82\xA0";
    TempDir dir;
    const std::string src = dir.write("long.jsw", jbwDocument(text));
    Extracted r = jbw().file(src, textInfo("WINDOWS31J"), docInfo(2000, 9001));
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_TRUE(r.bytes == text + "\r\n") << r.bytes.size();
}

TEST(JpwpJbw, ControlCodesAndRuledLines)
{
    const struct {
        const char* name;
        std::string text;
        uint32_t option;
        std::string want; // WINDOWS31J
    } cases[] = {
        {"empty main text", "", 0, "\r\n"},
        {"FE A ends a line",
         "a\xFE"
         "Ab",
         0, "a\r\nb\r\n"},
        {"FE E flushes without a line end",
         "a\xFE"
         "Eb\n",
         0, "ab\r\n\r\n"},
        {"records are skipped",
         std::string("\x11xy"
                     "a\x1F\x00\x04z"
                     "b\x1E\x01\x05\x00qc\x1E\x09"
                     "d",
                     18),
         0, "abcd\r\n"},
        {"boxed text", "\xFD#ab\xFD#", 0x1,
         "\x84\xAB"
         "ab \x84\xAB\r\n"},
        {"two horizontal codes give one", "\xFD,\xFD,x", 0x1, "\x84\xAAx\r\n"},
        {"one horizontal code", "\xFD,yz", 0x1, "\x84\xAAyz\r\n"},
        {"flag with bit 0x80", "\xFD\x8B", 0x1, "\x84\xB2\r\n"},
        {"blanks without the option",
         "\xFD\x81"
         "a",
         0, "   a\r\n"},
        {"record at the end of the text", "ab\x1E\x00\xFF\xFF", 0, "ab\r\n"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string src = dir.write("doc.jsw", jbwDocument(c.text));
        Extracted r = jbw().file(src, textInfo("WINDOWS31J", c.option), docInfo(2000, 9001));
        EXPECT_EQ(QF_OK, r.status);
        EXPECT_EQ(c.want, r.bytes);
    }
    // A text that starts with a NUL converts to nothing; the empty output goes.
    const std::string src = dir.write("nul.jsw", jbwDocument(std::string("\0abc", 4)));
    Extracted r = jbw().file(src, textInfo("WINDOWS31J"), docInfo(2000, 9001));
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_FALSE(r.exists);
}

TEST(JpwpDispatcher, RoutesTheThreeFormats)
{
    for (const Doc& d : documents()) {
        SCOPED_TRACE(d.name);
        TempDir dir;
        const std::string out = dir.file("out.txt");
        TEXTINFO_V5 ti = textInfo();
        ASSERT_EQ(QF_OK, VYR_GetText_V5(fixture(d.file).c_str(), out.c_str(), &ti, nullptr));
        EXPECT_EQ(utf8Output(d.text), readFile(out));
    }
}

TEST(JpwpDispatcher, OasysDosFilesAreRefused)
{
    // Detection names this header an OASYS DOS file (FormatCode 10002),
    // which the filter does not read.
    TempDir dir;
    std::string data = readFile(fixture("doc.oas"));
    data.replace(0, 8, "\xF0\xF2\xF2\xD6\xC1\xE7\xF0\xF0");
    data.replace(107, 2, "\xF2\xF1");
    data.replace(117, 2, "\xF2\xF1");
    const std::string src = dir.write("dos.oas", data);
    const std::string out = dir.file("out.txt");
    TEXTINFO_V5 ti = textInfo();
    EXPECT_EQ(QF_ERR_FORMAT, VYR_GetText_V5(src.c_str(), out.c_str(), &ti, nullptr));
    EXPECT_FALSE(fileExists(out));
    VYR_PROPERTY p;
    EXPECT_EQ(QF_ERR_FORMAT, VYR_GetProperty_V5(src.c_str(), &ti, &p));
}

TEST(JpwpDispatcher, PropertiesThroughTheDispatcher)
{
    TEXTINFO_V5 ti = textInfo();
    VYR_PROPERTY p;
    ASSERT_EQ(QF_OK, VYR_GetProperty_V5(fixture("jbw6.jtw").c_str(), &ti, &p));
    EXPECT_STREQ("新形式", p.title);
    ASSERT_EQ(QF_OK, VYR_GetProperty_V5(fixture("doc.oas").c_str(), &ti, &p));
    EXPECT_STREQ("題名", p.title);
}

} // namespace
