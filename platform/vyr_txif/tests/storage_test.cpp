// Embedded objects held in storages of a compound file, routed by the
// streams they hold to the Word, Excel and PowerPoint test doubles
// (testplugin.cpp built as libvyr_txdoc.so, libvyr_txxls.so and
// libvyr_txppt.so). The storages are in fixtures/embedded.cfb
// (fixtures/make_storages.py).
#include "detect.h"
#include "test_support.h"
#include "vyr_comm.h"
#include "vyr_txif.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using namespace txiftest;

namespace {

std::string fixture(const char* name)
{
    return std::string(QF_TXIF_FIXTURES) + "/" + name;
}

// The root storage of embedded.cfb, closed at the end of the test.
class Container {
public:
    Container() : root_(VYR_2OLEopen(fixture("embedded.cfb").c_str())) {}
    ~Container() { VYR_2OLEclose(root_); }
    tag_VYR_STORAGE* root() const { return root_; }

private:
    tag_VYR_STORAGE* root_;
};

struct Report {
    int calls = 0;
    LDVYR_OLEERR last;
};
Report g_report;

int recordError(LDVYR_OLEERR* e)
{
    ++g_report.calls;
    g_report.last = *e;
    return 1; // keep the failure
}

FEN parentFen(const TempDir& dir)
{
    FEN fen;
    std::memset(&fen, 0, sizeof fen);
    std::snprintf(fen.OutPath, sizeof fen.OutPath, "%s", dir.file("parent.txt").c_str());
    std::snprintf(fen.EmbedLabel, sizeof fen.EmbedLabel, "emb");
    return fen;
}

TEST(StorageDetect, ClassifiesByTheStreamsOfTheStorage)
{
    Container c;
    ASSERT_NE(nullptr, c.root());
    struct Case {
        const char* storage;
        int formatId;
        const char* format;
    };
    // The streams hold scripts of the test double, not real records: the
    // Word streams have no Word 97 file-information block (Word 6), the
    // workbook no BOF record saying Excel 97, the current-user stream no
    // user-edit atom (PowerPoint 95).
    const Case cases[] = {
        {"Word", 189, "Word Ver.6"},
        {"Excel", 321, "Excel 98"},
        {"Excel95", 188, "Excel Ver.5/7(95)"},
        {"Ppt", 316, "PowerPoint 95"},
        {"Msg", 368, "MSG"},
        {"Nested", 189, "Word Ver.6"},
        // A package stream holding a ZIP archive: no filter takes it yet.
        {"Pkg", 373, "ZIP"},
        {"Native", 373, "ZIP"},
        {"NativeOther", 183, "OLE Compound Document"},
        {"Other", 183, "OLE Compound Document"},
        {"Empty", 183, "OLE Compound Document"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.storage);
        tag_VYR_STORAGE* s = VYR_2OLEopenStorage(c.root(), k.storage);
        ASSERT_NE(nullptr, s);
        txif::Detection d;
        EXPECT_EQ(QF_OK, txif::detectStorage(s, &d));
        EXPECT_EQ(k.formatId, d.info.adFormat);
        EXPECT_STREQ(k.format, d.info.adFormatString);
        VYR_2OLEcloseStorage(s);
    }
    txif::Detection d;
    EXPECT_EQ(QF_OK, txif::detectStorage(c.root(), &d)) << "the file's own root";
    EXPECT_EQ(189, d.info.adFormat);
    EXPECT_EQ(QF_ERR_OPEN_INPUT, txif::detectStorage(nullptr, &d));
    EXPECT_EQ(QF_ERR_ARGUMENT, txif::detectStorage(c.root(), nullptr));
}

TEST(StorageRouting, EachObjectReachesTheFilterOfItsFormat)
{
    struct Case {
        const char* storage;
        int status;
        const char* output; // what the child appends; "*" starts a prefix match
    };
    const Case cases[] = {
        {"Word", QF_OK, "*tag=doc\nin word\ngroup=UTF-8\n"},
        {"Excel", QF_OK, "tag=xls\nin excel\n"},
        {"Excel95", QF_OK, "tag=xls\nin book\n"},
        {"Ppt", QF_OK, "tag=ppt\nin ppt\n"},
        {"Nested", QF_OK, "tag=doc\nnested word\ntag=xls\ninner excel\nembedole=0\n"},
        {"Msg", QF_CHILD_OPEN, ""},      // no message filter in the test folder
        {"Pkg", QF_CHILD_UNKNOWN, ""},
        {"Native", QF_CHILD_UNKNOWN, ""},
        {"Other", QF_CHILD_UNKNOWN, ""},
        {"Empty", QF_CHILD_UNKNOWN, ""},
        {"Failing", QF_CHILD_PASSWORD, "partly\n"},
    };
    TempDir dir;
    Container c;
    ASSERT_NE(nullptr, c.root());
    TEXTINFO_V5 ti = textInfo(QF_OPT_EMBED);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.storage);
        tag_VYR_STORAGE* s = VYR_2OLEopenStorage(c.root(), k.storage);
        ASSERT_NE(nullptr, s);
        std::string expected = k.output[0] == '*' ? k.output + 1 : k.output;
        bool prefix = k.output[0] == '*';

        // Into the parent's open output file, after what the parent wrote.
        FEN fen = parentFen(dir);
        std::string path = dir.file(std::string(k.storage) + ".out");
        FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(nullptr, out);
        std::fputs("parent\n", out);
        g_report = Report();
        EXPECT_EQ(k.status, VYR_GetOleTextWithErrCallback(s, out, &ti, &fen, recordError));
        std::fclose(out);
        std::string got = readFile(path);
        ASSERT_EQ(0u, got.find("parent\n"));
        got = got.substr(7);
        if (prefix)
            EXPECT_EQ(expected, got.substr(0, expected.size()));
        else
            EXPECT_EQ(expected, got);
        EXPECT_EQ(0, fen.NestLevel) << "the parent's FEN keeps its level";

        // Into the parent's output stream.
        std::ostringstream os;
        EXPECT_EQ(k.status, VYR_GetOleTextStreamWithErrCallback(s, &os, &ti, &fen, recordError));
        if (prefix)
            EXPECT_EQ(expected, os.str().substr(0, expected.size()));
        else
            EXPECT_EQ(expected, os.str());
        VYR_2OLEcloseStorage(s);
    }
}

TEST(StorageRouting, TheChildReportsItsOwnFailureOneLevelDown)
{
    TempDir dir;
    Container c;
    tag_VYR_STORAGE* s = VYR_2OLEopenStorage(c.root(), "Failing");
    ASSERT_NE(nullptr, s);
    TEXTINFO_V5 ti = textInfo(QF_OPT_EMBED);
    FEN fen = parentFen(dir);
    fen.NestLevel = 2;
    std::ostringstream os;
    g_report = Report();
    EXPECT_EQ(QF_CHILD_PASSWORD, VYR_GetOleTextStreamWithErrCallback(s, &os, &ti, &fen, recordError));
    EXPECT_EQ(1, g_report.calls);
    EXPECT_EQ(3, g_report.last.LevNum) << "the child's parent FEN is one level below ours";
    EXPECT_STREQ("xls", g_report.last.DtctResult);
    EXPECT_EQ(QF_ERR_PASSWORD, g_report.last.ErrCode);
    VYR_2OLEcloseStorage(s);
}

std::string withoutOutBytes(const std::string& text)
{
    std::istringstream in(text);
    std::string out, line;
    while (std::getline(in, line))
        if (line.compare(0, 9, "outbytes=") != 0)
            out += line + "\n";
    return out;
}

TEST(StorageRouting, ADocumentEmbeddingStoragesEndToEnd)
{
    // The file's root holds "WordDocument": the Word double reads it and
    // hands its storages "Excel" and "Word" back to the dispatcher.
    TempDir dir;
    TEXTINFO_V5 ti = textInfo(QF_OPT_EMBED);
    std::string out = dir.file("out.txt");
    ASSERT_EQ(QF_OK, VYR_GetText_V5(fixture("embedded.cfb").c_str(), out.c_str(), &ti, nullptr));
    std::string text = readFile(out);
    EXPECT_EQ(0u, text.find("container\ntag=xls\nin excel\nembedole=0\ntag=doc\nin word\n")) << text;
    // The embedded "Word" storage holds no Word 97 file-information block:
    // it reaches the Word filter as a Word 6 document.
    EXPECT_NE(std::string::npos, text.find("formatcode=5002\n"));
    EXPECT_NE(std::string::npos, text.find("nest=1\n"));
    EXPECT_EQ(text.size() - 11, text.rfind("embedole=0\n"));

    // The same through the stream entries; the double's count of its own
    // bytes differs there (it cannot measure a stream it does not own).
    std::ostringstream os;
    ASSERT_EQ(QF_OK, VYR_GetTextStream_V5(fixture("embedded.cfb").c_str(), &os, &ti, nullptr));
    EXPECT_EQ(withoutOutBytes(text), withoutOutBytes(os.str()));
}

} // namespace
