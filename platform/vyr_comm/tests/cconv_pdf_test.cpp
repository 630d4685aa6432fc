// The PDF engine's source sets: its CMap names on their ICU converters and
// the CID collections through the generated cidToUnicode tables.
#include "vyr_comm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Bytes of a source set into UTF-8 (or another output set), one step with
// room to spare.
std::string convert(const char* set, const std::string& src, const char* out = "UTF-8",
                    int bigEndian = 1, int* rc = nullptr)
{
    CCONV_ENCODE st;
    std::memset(&st, 0, sizeof st);
    CCONV_DSTOPTION dst = {};
    dst.BigEndian = 1;
    dst.One = 1;
    dst.LineEnd = 1;
    if (cconvInitConvert(&st, &dst, out) != 0)
        return "<no output>";
    CCONV_SRCOPTION so = {};
    so.BigEndian = bigEndian;
    so.One = 1;
    if (cconvChgCharset(&st, &so, set) != 0) {
        cconvTermConvert(&st);
        return "<no source>";
    }
    std::string buffer(src.size() * 4 + 16, '\0');
    st.Src = src.data();
    st.SrcLen = int32_t(src.size());
    st.Dst = &buffer[0];
    st.Room = int32_t(buffer.size());
    const int r = cconvConvert(&st);
    if (rc)
        *rc = r;
    buffer.resize(size_t(st.Produced));
    cconvTermConvert(&st);
    return buffer;
}

std::string cids(std::initializer_list<unsigned> values)
{
    std::string s;
    for (unsigned v : values) {
        s += char(v >> 8);
        s += char(v & 0xFF);
    }
    return s;
}

} // namespace

TEST(CconvPdfSets, CMapNamesOnTheirConverters)
{
    const struct {
        const char* set;
        std::string src;
        const char* want;
    } cases[] = {
        {"90MS-RKSJ-H", "\x93\xfa\x96\x7b\xb6", "日本ｶ"},
        {"90MS-RKSJ-V", "\x93\xfa", "日"},
        {"83PV-RKSJ-H", "\x93\xfa", "日"},
        {"ADD-RKSJ-H", "\x93\xfa", "日"},
        {"EXT-RKSJ-V", "\x93\xfa", "日"},
        {"EUC-H", "\xc6\xfc", "日"},
        {"EUC-V", "\xc6\xfc", "日"},
        {"H", "\x46\x7c", "日"}, // JIS X 0208 row/cell
        {"V", "\x46\x7c", "日"},
        {"GBK-EUC-H", "\xbc\xf2", "简"},
        {"GB-EUC-V", "\xbc\xf2", "简"},
        {"GBpc-EUC-H", "\xbc\xf2", "简"},
        {"GBKp-EUC-H", "\xbc\xf2", "简"},
        {"ETen-B5-H", "\xc1\x63", "繁"},
        {"ETenms-B5-V", "\xc1\x63", "繁"},
        {"B5pc-H", "\xc1\x63", "繁"},
        {"CNS-EUC-H", "\xc4\xa1", "一"},
        {"KSC-EUC-H", "\xc7\xd1", "한"},
        {"KSC-EUC-V", "\xc7\xd1", "한"},
        {"KSCpc-EUC-H", "\xc7\xd1", "한"},
        {"KSCms-UHC-H", "\xc7\xd1", "한"},
        {"KSCms-UHC-HW-V", "\xc7\xd1", "한"},
        {"UNIJIS-UCS2-H", std::string("\x65\xe5", 2), "日"},
        {"UNIGB-UCS2-V", std::string("\x65\xe5", 2), "日"},
        {"UNIKS-UCS2-H", std::string("\xd5\x5c", 2), "한"},
        {"UNICNS-UCS2-H", std::string("\x7e\x41", 2), "繁"},
        {"ISO-10646-UCS-2", std::string("\0A\x20\xac", 4), "A€"},
        {"ISO-8859-1", "caf\xe9", "café"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        EXPECT_EQ(convert(c.set, c.src), c.want);
    }
}

TEST(CconvPdfSets, CidCollections)
{
    const struct {
        const char* set;
        std::string src;
        const char* want;
    } cases[] = {
        {"ADOBE-JAPAN-1", cids({34, 843, 1000}), "Aあレ"},
        {"adobe-japan-1", cids({7641}), "\U00028CDD"}, // beyond the BMP
        {"ADOBE-GB-1", cids({34, 1000}), "A拜"},
        {"ADOBE-GB-1", cids({22048}), "\U00020087"},
        {"ADOBE-KS-1", cids({34, 843}), "A²"},
        {"ADOBE-CNS-1", cids({34, 1000}), "A汗"},
        {"ADOBE-CNS-1", cids({14000}), "\U000200CC"},
        // No character: U+FFFD; CID 0, .notdef, draws nothing and gives
        // nothing.
        {"ADOBE-JAPAN-1", cids({0, 60000}), "\xEF\xBF\xBD"},
        {"ADOBE-GB-1", cids({1000, 0, 1000}), "拜拜"},
        {"ADOBE-JAPAN-2", cids({5}), "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.set) + " " + std::to_string(c.src.size()));
        EXPECT_EQ(convert(c.set, c.src), c.want);
    }
    // Little-endian CIDs when the source option says so; a lone last byte
    // stays unconsumed.
    EXPECT_EQ(convert("ADOBE-JAPAN-1", std::string("\x22\x00", 2), "UTF-8", 0), "A");
    EXPECT_EQ(convert("ADOBE-JAPAN-1", std::string("\x00\x22\x03", 3)), "A");
    // Into UTF-16 and a legacy set.
    EXPECT_EQ(convert("ADOBE-JAPAN-1", cids({843}), "UTF-16"), "\x30\x42");
    EXPECT_EQ(convert("ADOBE-JAPAN-1", cids({843}), "WINDOWS31J"), "\x82\xa0");
}

TEST(CconvPdfSets, NeverWritesPastTheRoomGiven)
{
    // Four bytes of room per source byte is what the PDF engine gives; a
    // smaller room stops at whole characters.
    CCONV_ENCODE st;
    std::memset(&st, 0, sizeof st);
    CCONV_DSTOPTION dst = {};
    dst.One = 1;
    ASSERT_EQ(cconvInitConvert(&st, &dst, "UTF-8"), 0);
    CCONV_SRCOPTION so = {1, 0, 1};
    ASSERT_EQ(cconvChgCharset(&st, &so, "ADOBE-JAPAN-1"), 0);
    const std::string src = cids({843, 843, 7641});
    char out[16];
    std::memset(out, 0x55, sizeof out);
    st.Src = src.data();
    st.SrcLen = int32_t(src.size());
    st.Dst = out;
    st.Room = 7;
    cconvConvert(&st);
    EXPECT_EQ(st.Produced, 6);
    EXPECT_EQ(st.SrcPos, 4);
    EXPECT_EQ(static_cast<unsigned char>(out[6]), 0x55);
    cconvTermConvert(&st);
}
