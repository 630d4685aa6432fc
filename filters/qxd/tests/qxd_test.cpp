// The QuarkXPress filter through its exported entries, as a host calls
// them: both byte orders and both layouts, the clean-up and mapping of text
// bytes, the output limit, and damaged block files.
#include "filter_test_support.h"
#include "qxd_transoption.h"
#include "vyr_comm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

using namespace qftest;

namespace {

std::string fixture(const char* name)
{
    return std::string(QF_QXD_FIXTURES) + "/" + name;
}

// Tests that expect high bytes to be read as ISO-8859-1 pass 1000; the others keep the default of
// -1.
VYR_DOCINFO qxdInfo(int16_t lang = -1)
{
    return docInfo(lang, 20000);
}

// "Hello ", the quotes 0x93 and 0x94 mapped, 0xE9 to "?"; then the block
// whose zero byte and the letter after it became spaces.
const char kWin[] = "Hello \"World\" ?\nAB  D\n";

TEST(QxdText, BothByteOrdersAndBothLayouts)
{
    Extracted win = extract(fixture("win.qxd"), textInfo(), qxdInfo());
    EXPECT_EQ(QF_OK, win.status);
    EXPECT_EQ(utf8Output(kWin), win.bytes);
    // The stream entry must give byte for byte what the file entry gave for the same document.
    Extracted stream = extractStream(fixture("win.qxd"), textInfo(), qxdInfo());
    EXPECT_EQ(QF_OK, stream.status);
    EXPECT_EQ(win.bytes, stream.bytes);
    // Big-endian Windows layout: no entry list and no high-byte map, so
    // the bytes are read in the document's set (ISO-8859-1 here).
    Extracted be = extract(fixture("winbe.qxd"), textInfo(), qxdInfo(1000));
    EXPECT_EQ(QF_OK, be.status);
    // Read as ISO-8859-1, 0x93, 0x94 and 0xE9 become U+0093, U+0094 and U+00E9, hence the two-byte
    // UTF-8 pairs where kWin has plain quotes and "?".
    EXPECT_EQ(utf8Output("Hello \xC2\x93World\xC2\x94 \xC3\xA9\nAB  D\n"), be.bytes);
    Extracted mac = extract(fixture("mac.qxd"), textInfo(), qxdInfo());
    EXPECT_EQ(QF_OK, mac.status);
    EXPECT_EQ(utf8Output("Mac text\n"), mac.bytes);
}

TEST(QxdText, AnEntryOfTheSecondRangeKeepsHighBytes)
{
    Extracted r = extract(fixture("win_entries.qxd"), textInfo(), qxdInfo(1000));
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(utf8Output("Hello \xC2\x93World\xC2\x94 \xC3\xA9\nAB  D\n"), r.bytes);
}

TEST(QxdLimit, CutOutputReturns3005)
{
    TEXTINFO_V5 ti = textInfo("ISO-8859-1", QF_OPT_LIMIT);
    // Ten bytes are "Hello " (6), the mapped quote (1) and "Wor" (3). The cut text must stay in
    // the output file although the status is an error.
    ti.Size = 10;
    Extracted r = extract(fixture("win.qxd"), ti, qxdInfo());
    EXPECT_EQ(QF_ERR_LIMIT, r.status);
    EXPECT_TRUE(r.exists);
    EXPECT_EQ("Hello \"Wor", r.bytes);
    // A limit that the whole text fits is no cut.
    ti.Size = 100;
    // The whole text is 24 bytes with CR LF line ends, 17 for the first line and 7 for the second,
    // so 100 leaves room to spare.
    Extracted whole = extractStream(fixture("win.qxd"), ti, qxdInfo());
    EXPECT_EQ(QF_OK, whole.status);
    EXPECT_EQ("Hello \"World\" ?\r\nAB  D\r\n", whole.bytes);
    // Size is a 64-bit count: 4 GiB is no limit of 0.
    ti.Size = int64_t(1) << 32;
    Extracted big = extract(fixture("win.qxd"), ti, qxdInfo());
    EXPECT_EQ(QF_OK, big.status);
    EXPECT_EQ(whole.bytes, big.bytes);
}

TEST(QxdEntries, StatusesAndArguments)
{
    TempDir dir;
    EXPECT_EQ(QF_ERR_OPEN_INPUT, extract(dir.file("missing.qxd"), textInfo(), qxdInfo()).status);
    // Fewer than five whole blocks.
    for (size_t size : {1024u, 1279u}) {
        std::string small(size, '\0');
        // Five bytes replace five, so the string keeps the size under test.
        small.replace(0, 5, "IIXPR");
        Extracted r = extract(dir.write("small.qxd", small), textInfo(), qxdInfo());
        EXPECT_EQ(QF_ERR_FORMAT, r.status) << size;
        EXPECT_TRUE(r.exists) << "the output is kept";
    }
    int page = 1;
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di = qxdInfo();
    EXPECT_EQ(QF_ERR_NO_ENTRY,
              GetPageTextWithErrCallback(fixture("win.qxd").c_str(), dir.file("p").c_str(), &ti,
                                         &page, &di, nullptr));
    VYR_PROPERTY prop;
    EXPECT_EQ(QF_ERR_NO_ENTRY, GetProperty(fixture("win.qxd").c_str(), &ti, &prop, &di));
    const std::string out = dir.file("no/such/folder/out.txt");
    EXPECT_EQ(QF_ERR_OPEN_OUTPUT,
              GetTextWithErrCallback(fixture("win.qxd").c_str(), out.c_str(), &ti, &di, nullptr));
    // The last name alone has 1100 characters. This must be refused as a bad argument, unlike the
    // missing folder above, which is a failure to open the output.
    const std::string longPath = dir.path() + "/" + std::string(1100, 'x');
    EXPECT_EQ(QF_ERR_ARGUMENT, GetTextWithErrCallback(fixture("win.qxd").c_str(), longPath.c_str(),
                                                      &ti, &di, nullptr));
    FailingStream failing;
    EXPECT_EQ(QF_ERR_WRITE, GetTextStreamWithErrCallback(fixture("win.qxd").c_str(), &failing, &ti,
                                                         &di, nullptr));
}

TEST(QxdOptions, TheOptionWordDecoded)
{
    // The wanted values follow the field order of TRANSOPT. 0x3000 shows 0x1000 overriding the
    // refusal bit, 0xC000 shows that 0x4000 and 0x8000 count for nothing without 0x1000, and 0x18
    // and 0x30 show the lowest line-end bit winning: 0x30 holds 0x10 and 0x20 and gives 2.
    struct Case {
        uint32_t option;
        vyrdtp::TRANSOPT want;
    } cases[] = {
        {0x3000, {1, 0, 0, 0, 1, 0}},
        {0x2000, {0, 1, 0, 0, 1, 0}},
        {0xC000, {0, 0, 0, 0, 1, 0}},
        {0xD000, {1, 0, 1, 1, 1, 0}},
        {0x18, {0, 0, 0, 0, 1, 0}},
        {0x30, {0, 0, 0, 0, 2, 0}},
        {0x80 | QF_OPT_LIMIT, {0, 0, 0, 0, 5, 1}},
    };
    for (const Case& c : cases) {
        vyrdtp::TRANSOPT got;
        vyrdtp::TransOption(&got, c.option);
        // Comparing raw memory works because TRANSOPT is six int32_t fields with no padding, and
        // TransOption assigns each of them. A field of another width could bring in padding bytes
        // with indeterminate values.
        EXPECT_EQ(0, std::memcmp(&got, &c.want, sizeof got)) << std::hex << c.option;
    }
}

// Stores v low byte first whatever the host's byte order; -8 becomes F8 FF FF FF. The caller must
// keep at + 3 inside the string, since the index is not checked.
void putLe32(std::string& s, size_t at, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + static_cast<size_t>(i)] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
}

TEST(QxdDamage, ChainLoopsAndCraftedTables)
{
    TempDir dir;
    const std::string good = readFile(fixture("win.qxd"));
    // Offsets are block number times 256, counted from 0, and a block's link is its last four
    // bytes, at 252. Links count from 1 and a negative one names a run head: 3 leads to the block
    // at 2 * 256, -8 to the run at 7 * 256.
    struct Patch {
        const char* what;
        size_t at;
        int32_t value;
    } patches[] = {
        {"the run's last block links back to the run", 9 * 256 + 252, -8},
        {"block 5 links to block 2", 5 * 256 + 252, 3},
        {"block 2 links to itself", 2 * 256 + 252, 3},
        {"a run head beyond the file", 5 * 256 + 252, -1000},
        {"a run count beyond the file", 7 * 256, 0x7FFF},
        {"the entry list offset A beyond the payload", 2 * 256, 0x7FFFFFF0},
        {"a run table larger than the file", 12 * 256 + 4, 0x7FFFFFF8},
        {"a second table larger than the file", 12 * 256 + 16, 0x7FFFFFF8},
        {"a text length beyond the file", 13 * 256, 0x7FFFFFFF},
        {"a run length beyond the file", 13 * 256 + 12, 0x7FFFFF},
    };
    for (const Patch& p : patches) {
        // Each patch starts from a fresh copy, so a failure points to one kind of damage.
        std::string bad = good;
        putLe32(bad, p.at, p.value);
        Extracted r = extract(dir.write("bad.qxd", bad), textInfo(), qxdInfo());
        // No particular status is asked for: the call has to return, and with a status from the
        // filter's known set.
        EXPECT_TRUE(filterStatuses().count(r.status)) << p.what << " " << r.status;
    }
    // The constant seed lets the round number in a failure message identify the damaged file
    // again.
    Random rnd{47};
    for (int round = 0; round < 200; ++round) {
        // Up to eight bytes differ from the good file, fewer when a position repeats or the new
        // byte equals the old.
        std::string bad = good;
        for (int k = 0; k < 8; ++k)
            bad[rnd.next() % bad.size()] = static_cast<char>(rnd.next());
        std::ostringstream os;
        TEXTINFO_V5 ti = textInfo();
        VYR_DOCINFO di = qxdInfo();
        const std::string path = dir.write("r.qxd", bad);
        const int st = GetTextStreamWithErrCallback(path.c_str(), &os, &ti, &di, nullptr);
        EXPECT_TRUE(filterStatuses().count(st)) << round << " " << st;
    }
}

} // namespace
