// Classifying compound files by their streams, and the stream buffer.
#include "ZtOleCompFile.h"
#include "ZtOleStreamBuf.h"
#include "ZtUri.h"
#include "ZtUtil.h"

#include "fixtures.h"

#include <gtest/gtest.h>

#include <istream>
#include <iterator>
#include <sstream>

using namespace OleCompNS;
using namespace olecomptest;

namespace {

// Each row is classified twice, by path and through a stream over the file's bytes, and both ways
// must agree.
TEST(DetectOLEDocument, StreamTable)
{
    struct Case {
        const char* file;
        OLEDOCUMENT_TYPE expected;
    };
    // Rows whose file holds several known streams fix which one wins: encryption before Word, and
    // Word before the older workbook. The last three rows cover a damaged directory, a file of
    // another kind and a missing file, which give "none" and no error of their own.
    const Case cases[] = {
        {"detect_encrypted.cfb", OLEDOC_ENCRYPTED_PACKAGE}, // even with "WordDocument"
        {"detect_encrypted_half.cfb", OLEDOC_EXCEL},
        {"detect_word_and_book.cfb", OLEDOC_WORD},
        {"detect_book.cfb", OLEDOC_BOOK},
        {"detect_cu_sized.cfb", OLEDOC_SIZED_CURRENT_USER}, // 24 bytes that say 20
        {"detect_ppt.cfb", OLEDOC_POWERPOINT},
        {"detect_ppt_dual.cfb", OLEDOC_POWERPOINT},
        {"detect_dual_sized.cfb", OLEDOC_SIZED_CURRENT_USER},
        {"detect_cu_no_ppt.cfb", OLEDOC_VIEW_STYLES},
        {"detect_ppt_empty_cu.cfb", OLEDOC_VIEW_STYLES}, // an empty stream counts as absent
        {"detect_viewstyles.cfb", OLEDOC_VIEW_STYLES},
        {"detect_lower_case.cfb", OLEDOC_EXCEL}, // names match case-insensitively
        {"detect_nothing.cfb", OLEDOC_NONE},
        {"office/sample.doc", OLEDOC_WORD},
        {"office/sample.xls", OLEDOC_EXCEL},
        {"office/sample.ppt", OLEDOC_POWERPOINT},
        {"dirloop.cfb", OLEDOC_NONE},
        {"make_cfb.py", OLEDOC_NONE},
        {"no_such_file", OLEDOC_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(c.expected, ZtOleCompFile::detectOLEDocument(fixture(c.file).c_str()));
        std::istringstream in(readFile(fixture(c.file)));
        EXPECT_EQ(c.expected, ZtOleCompFile::detectOLEDocument(in));
    }
    // A bare nullptr would fit both pointer overloads, so the cast picks the one under test.
    EXPECT_EQ(OLEDOC_NONE, ZtOleCompFile::detectOLEDocument(static_cast<ZtKvIOobj*>(nullptr)));
    EXPECT_EQ(OLEDOC_NONE, ZtOleCompFile::detectOLEDocument(static_cast<const char*>(nullptr)));
}

TEST(DetectOLEDocument, ReadsACallersStreamWhereverItStands)
{
    std::istringstream in(readFile(fixture("office/sample.xls")));
    // The signature stands at offset 0, so detection has to go back there itself and must not read
    // from the caller's position.
    in.seekg(1000);
    EXPECT_EQ(OLEDOC_EXCEL, ZtOleCompFile::detectOLEDocument(in));
    ZtKvFileIOobj io(fixture("office/sample.ppt").c_str(), "rb");
    EXPECT_EQ(OLEDOC_POWERPOINT, ZtOleCompFile::detectOLEDocument(&io));
}

// The URI forms open their input through the stream access, so a compound
// file inside a data: URI or behind a file path classifies alike.
TEST(DetectOLEDocument, UrisOfEverySchemeTheStreamAccessOpens)
{
    using ZtCommonNS::ZtUri;
    std::string xls = readFile(fixture("office/sample.xls"));
    std::istringstream raw(xls);
    // Packs the whole workbook into the URI, so this case needs no file to open.
    UnicodeString data = UnicodeString("data:application/octet-stream;base64,") +
                         ZtCommonNS::ZtUtil::encodeBase64(raw, static_cast<int>(xls.size()));
    struct Case {
        UnicodeString uri;
        OLEDOCUMENT_TYPE type;
        bool ole;
    };
    const Case cases[] = {
        {UnicodeString::fromUTF8(fixture("office/sample.doc")), OLEDOC_WORD, true},
        {data, OLEDOC_EXCEL, true},
        {UnicodeString::fromUTF8(fixture("make_cfb.py")), OLEDOC_NONE, false},
        {UnicodeString::fromUTF8(fixture("no_such_file")), OLEDOC_NONE, false},
        {"https://example.invalid/a.doc", OLEDOC_NONE, false},
    };
    for (const Case& c : cases) {
        std::string text;
        c.uri.toUTF8String(text);
        // The data: URI contains an entire file, so the trace shows only its first 80 bytes.
        SCOPED_TRACE(text.substr(0, 80));
        ZtUri uri(c.uri, ZtUri::URISTR_AUTO);
        EXPECT_EQ(c.type, ZtOleCompFile::detectOLEDocument(uri));
        EXPECT_EQ(c.ole, ZtOleCompFile::isOLEUri(uri));
    }
}

TEST(IsOLEUri, NeedsTheSignatureAndAWholeHeader)
{
    std::string doc = readFile(fixture("office/sample.doc"));
    std::istringstream whole(doc);
    EXPECT_TRUE(ZtOleCompFile::isOLEUri(whole));
    // The position is not put back, so a caller that goes on to read the file has to seek to the
    // start first.
    EXPECT_EQ(512, whole.tellg()); // the header is consumed
    std::istringstream short511(doc.substr(0, 511));
    EXPECT_FALSE(ZtOleCompFile::isOLEUri(short511));
    std::string flipped = doc.substr(0, 512);
    // Changes the last of the eight signature bytes, which a comparison of fewer bytes would miss.
    flipped[7] = 0;
    std::istringstream bad(flipped);
    EXPECT_FALSE(ZtOleCompFile::isOLEUri(bad));
    std::istringstream atEnd(doc);
    // The bytes are all there, but a stream already marked as ended fails its reads, and the check
    // must not clear that mark to get a result.
    atEnd.setstate(std::ios::eofbit);
    EXPECT_FALSE(ZtOleCompFile::isOLEUri(atEnd));
}

// These iterators take characters straight from the buffer until it reports the end, so white
// space and zero bytes come through unchanged.
std::string drain(std::streambuf& buf)
{
    std::istream in(&buf);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ZtOleStreamBuf, DeliversTheStreamUpToTheLimit)
{
    ZtOleCompFile f;
    ASSERT_TRUE(f.OLEopen(fixture("shift12.cfb").c_str()));
    ZtOleDirPath path = {1, {"Big", nullptr, nullptr, nullptr}};
    // A plain pointer, closed by hand at the end, because the stream outlives several buffers:
    // each buffer only borrows it and leaves it open.
    ZtOleCompStream* s = f.OLEopenStream(&path);
    ASSERT_NE(nullptr, s);
    const std::string big = pattern(11, 20000);
    {
        ZtOleStreamBuf buf(s, 5000); // 4096 bytes, then 904, then the end
        EXPECT_EQ(big.substr(0, 5000), drain(buf));
    }
    // The buffer may not read ahead past its limit. Filling a second whole block would leave the
    // stream at 8192, and the next buffer would miss bytes 5000 to 8191.
    EXPECT_EQ(5000, s->OLEtell());
    {
        ZtOleStreamBuf buf(s, -1); // the rest, from where the stream stands
        EXPECT_EQ(big.substr(5000), drain(buf));
    }
    // Back at the start there are 20000 bytes to read, so the empty result below comes from the
    // limit of 0 and not from the stream's end.
    ASSERT_EQ(0, s->OLEseek(0, 0));
    {
        ZtOleStreamBuf buf(s, 0);
        EXPECT_EQ("", drain(buf));
    }
    {
        // Without a stream the buffer behaves like an empty one, even with no limit set.
        ZtOleStreamBuf none(nullptr, -1);
        EXPECT_EQ("", drain(none));
    }
    f.OLEcloseStream(s);
}

} // namespace
