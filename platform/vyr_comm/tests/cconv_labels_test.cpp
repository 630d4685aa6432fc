// The label table: every label senders write reads its sample text through
// the decoder the table names.
#include "labels_fixture.h"
#include "vyr_comm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

const std::string kLabels = std::string(QF_VYR_COMM_FIXTURES) + "/labels.tsv";

// Decodes bytes from set into UTF-8 in one step, as the filters' readers do.
std::string decode(const char* set, const std::string& bytes)
{
    CCONV_ENCODE st;
    std::memset(&st, 0, sizeof st);
    CCONV_DSTOPTION opt;
    std::memset(&opt, 0, sizeof opt);
    opt.One = 1;
    if (cconvInitConvert(&st, &opt, "UTF-8") != 0)
        return "<no output set>";
    const CCONV_SRCOPTION src = {1, 0, 1};
    if (cconvChgCharset(&st, &src, set) != 0) {
        cconvTermConvert(&st);
        return "<no source set>";
    }
    std::string buf(bytes.size() * 8 + 16, '\0');
    st.Src = bytes.data();
    st.SrcLen = static_cast<int32_t>(bytes.size());
    st.Dst = &buf[0];
    st.Room = static_cast<int32_t>(buf.size());
    cconvConvert(&st);
    buf.resize(static_cast<size_t>(st.Produced));
    cconvTermConvert(&st);
    return buf;
}

TEST(CconvLabels, EveryLabelReadsItsSampleThroughItsDecoder)
{
    const auto rows = qflabels::loadLabelSamples(kLabels);
    ASSERT_GE(rows.size(), 230u);
    for (const auto& row : rows) {
        const char* decoder = VYR_LookupCharsetLabel(row.label.c_str());
        ASSERT_NE(decoder, nullptr) << row.label;
        EXPECT_EQ(decode(VYR_ReadingSetOf(decoder), row.bytes), row.text)
            << row.label << " -> " << decoder;
    }
}

TEST(CconvLabels, BlanksAndCaseDoNotMatterAndUnknownLabelsAreNull)
{
    ASSERT_NE(VYR_LookupCharsetLabel("  Big5\t"), nullptr);
    EXPECT_STREQ(VYR_LookupCharsetLabel("  Big5\t"), VYR_LookupCharsetLabel("big5"));
    EXPECT_EQ(VYR_LookupCharsetLabel("x-user-defined"), nullptr);
    EXPECT_EQ(VYR_LookupCharsetLabel("unknown-8bit"), nullptr);
    EXPECT_EQ(VYR_LookupCharsetLabel(""), nullptr);
    EXPECT_EQ(VYR_LookupCharsetLabel(nullptr), nullptr);
}

// Our own names of the legacy sets, which language defaults and the
// encoding probe give, read as the supersets too: Hong Kong characters
// under "ChineseBIG5", four-byte GB18030 under "ChineseGBK".
TEST(CconvLabels, OwnNamesOfLegacySetsReadAsTheirSupersets)
{
    EXPECT_EQ(decode(VYR_ReadingSetOf("ChineseBIG5"), "\x92\x5D"), "\xE5\x93\x8B"); // U+54CB
    EXPECT_EQ(decode(VYR_ReadingSetOf("ChineseGBK"), "\x81\x39\xEE\x39"),
              "\xE3\x90\x80"); // U+3400
    EXPECT_STREQ(VYR_ReadingSetOf("UTF-16"), "UTF-16");
}

} // namespace
