// Summary property sets: code pages, value types, vectors, byte orders and
// damaged sets (fixtures/make_cfb.py), and LibreOffice's files.
#include "ZtOleSummaryInformation.h"

#include "fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace OleCompNS;
using namespace olecomptest;
using ZtCommonNS::ZtValue;

namespace {

const UnicodeString kJapanese = UnicodeString::fromUTF8("\xE5\x9B\x9B\xE5\x8D\x8A\xE6\x9C\x9F\xE5\xA0\xB1\xE5\x91\x8A");

std::string utf8(const UnicodeString& s)
{
    std::string out;
    s.toUTF8String(out);
    return out;
}

// The property as text ("int:<n>" for integers), or "-" when getProperty fails.
std::string prop(ZtOleSummaryInformation& si, unsigned id)
{
    ZtValue v;
    if (si.getProperty(id, v) <= 0)
        return "-";
    if (v.isInteger())
        return "int:" + std::to_string(v.getInt64Value());
    return utf8(v.getStringValue());
}

struct Opened {
    explicit Opened(const char* name) { ok = file.OLEopen(fixture(name).c_str()); }
    ZtOleCompFile file;
    bool ok;
};

TEST(ZtOleSummaryInformation, CodePagesDecideThe8BitCharacterSet)
{
    struct Case {
        const char* file;
        const char* charset;
        UnicodeString title;
    };
    const Case cases[] = {
        {"ps_cp1252.cfb", "cp1252", UnicodeString::fromUTF8("Caf\xC3\xA9 title")},
        {"ps_nocp.cfb", "cp932", kJapanese},  // no code page: cp932
        {"ps_utf8.cfb", "UTF-8", kJapanese},  // 65001
        {"ps_cp1200.cfb", "cp1200", kJapanese + " A"}, // UTF-16 strings
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Opened o(c.file);
        ASSERT_TRUE(o.ok);
        ZtOleSummaryInformation si;
        EXPECT_EQ(1, si.initSummaryInformation(&o.file));
        EXPECT_EQ(std::string(c.charset), utf8(si.getCharset()));
        EXPECT_EQ(utf8(c.title), prop(si, 2));
    }
}

TEST(ZtOleSummaryInformation, PropertiesOfTheSummarySet)
{
    Opened o("ps_cp1252.cfb");
    ASSERT_TRUE(o.ok);
    ZtOleSummaryInformation si;
    ASSERT_EQ(1, si.initSummaryInformation(&o.file));
    struct Case {
        unsigned id;
        const char* expected;
    };
    const Case cases[] = {
        {1, "int:1252"}, {2, "Caf\xC3\xA9 title"}, {3, "The subject"}, {4, "Ann Author"},
        {5, "alpha, beta"}, {6, "A comment"}, {8, "Rob Reviser"}, {9, "42"},
        {18, "Writer App"},
        // Time stamps, the thumbnail, absent ids and ids out of range never come.
        {10, "-"}, {11, "-"}, {12, "-"}, {13, "-"}, {17, "-"}, {14, "-"}, {0, "-"},
        {20, "-"}, {0x80000000u, "-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(c.expected), prop(si, c.id)) << c.id;

    // Every type through the general accessor.
    ZtOlePropertyValue v;
    ASSERT_EQ(1, si.getPropertyValue(12, v));
    EXPECT_EQ(ZtOlePropertyValue::KIND_FILETIME, v.kind);
    EXPECT_EQ((int64_t(981173106) + 11644473600LL) * 10000000, v.integer); // 2001-02-03 04:05:06
    ASSERT_EQ(1, si.getPropertyValue(10, v));
    EXPECT_EQ((125 * 60 + 59) * int64_t(10000000), v.integer);
    ASSERT_EQ(1, si.getPropertyValue(4, v));
    EXPECT_EQ(ZtOlePropertyValue::KIND_TEXT, v.kind);
    EXPECT_EQ(UnicodeString("Ann Author"), v.text);
    EXPECT_EQ(-1, si.getPropertyValue(14, v));
}

TEST(ZtOleSummaryInformation, VectorsStringsWithoutNulAndWideStrings)
{
    Opened o("ps_vector.cfb");
    ASSERT_TRUE(o.ok);
    ZtOleSummaryInformation si;
    ASSERT_EQ(1, si.initSummaryInformation(&o.file));
    EXPECT_EQ("last one", prop(si, 2)) << "a vector gives its last element";
    EXPECT_EQ("sub", prop(si, 3));
    EXPECT_EQ("no nul", prop(si, 4));
    EXPECT_EQ("-", prop(si, 5)) << "wide strings are not among getProperty's types";
    EXPECT_EQ("int:77", prop(si, 14));
    // A VT_I2 is its 16-bit value, as code pages above 32767 need it.
    EXPECT_EQ("int:65531", prop(si, 15));
    ZtOlePropertyValue v;
    ASSERT_EQ(1, si.getPropertyValue(5, v));
    EXPECT_EQ(UnicodeString("wide keywords"), v.text);
}

TEST(ZtOleSummaryInformation, BigEndianSetsAreReadInTheirOrder)
{
    Opened o("ps_bigendian.cfb");
    ASSERT_TRUE(o.ok);
    ZtOleSummaryInformation si;
    ASSERT_EQ(1, si.initSummaryInformation(&o.file));
    EXPECT_EQ("int:1252", prop(si, 1));
    EXPECT_EQ("cp1252", utf8(si.getCharset()));
    EXPECT_EQ("Big title", prop(si, 2));
    EXPECT_EQ("Big author", prop(si, 4));
    EXPECT_EQ("int:16909060", prop(si, 14));
}

TEST(ZtOleSummaryInformation, DamagedSetsFailWithoutReadingPastTheStream)
{
    {
        // The second of three sections points outside the stream: the
        // first stays usable, the third is not taken, the parse fails.
        Opened o("ps_badsection.cfb");
        ASSERT_TRUE(o.ok);
        ZtOleSummaryInformation si;
        EXPECT_EQ(-1, si.initSummaryInformation(&o.file));
        EXPECT_EQ(1u, si.getSections().size());
        EXPECT_EQ("First title", prop(si, 2));
        EXPECT_EQ("-", prop(si, 4));
        ZtOlePropertySet set;
        set.init(&o.file);
        EXPECT_TRUE(set.getTitle().isEmpty()) << "a failed parse stores nothing";
    }
    struct Case {
        const char* file;
        int init;
        unsigned id;
    };
    const Case cases[] = {
        {"ps_hugecount.cfb", -1, 2},    // 0x10000000 properties in a small stream
        {"ps_hugestring.cfb", 1, 2},    // a string longer than the stream
        {"ps_hugestring.cfb", 1, 3},    // a vector of 0x40000000 strings
        {"ps_hugesections.cfb", -1, 3}, // 0x0FFFFFFF sections
        {"ps_notaset.cfb", -1, 2},      // no byte-order mark
        {"ps_docsummary_only.cfb", -1, 2}, // no SummaryInformation stream
        {"basic.cfb", 1, 7},            // the property is simply absent
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.id));
        Opened o(c.file);
        ASSERT_TRUE(o.ok);
        ZtOleSummaryInformation si;
        EXPECT_EQ(c.init, si.initSummaryInformation(&o.file));
        EXPECT_EQ("-", prop(si, c.id));
        ZtOlePropertyValue v;
        EXPECT_EQ(-1, si.getPropertyValue(c.id, v));
    }
    ZtOleSummaryInformation none;
    EXPECT_EQ(-1, none.initSummaryInformation(nullptr));
    EXPECT_EQ("cp932", utf8(none.getCharset()));
    EXPECT_EQ("-", prop(none, 2));
}

// Hands out the reader's streams through a wrapper that keeps the largest
// read asked of them.
class ReadSizeFile : public ZtOleCompFile
{
public:
    using ZtOleCompFile::OLEopenStream;
    ZtOleCompStream* OLEopenStream(const ZtOleDirPath* path) const override
    {
        ZtOleCompStream* inner = ZtOleCompFile::OLEopenStream(path);
        return inner ? new Wrapper(inner, &largestRead) : nullptr;
    }
    mutable unsigned largestRead = 0;

private:
    struct Wrapper : ZtOleCompStream {
        Wrapper(ZtOleCompStream* s, unsigned* l) : ZtOleCompStream(nullptr), inner(s), largest(l) {}
        ~Wrapper() override { delete inner; }
        int OLEseek(int offset, int whence) override { return inner->OLEseek(offset, whence); }
        int OLEtell() override { return inner->OLEtell(); }
        int OLEread(unsigned char* buffer, unsigned count) override
        {
            *largest = std::max(*largest, count);
            return inner->OLEread(buffer, count);
        }
        int GetStreamSize() const override { return inner->GetStreamSize(); }
        ZtOleCompStream* inner;
        unsigned* largest;
    };
};

TEST(ZtOleSummaryInformation, CountsAreMeasuredAgainstTheBytesTheChainHolds)
{
    // The directory states 0x7FFFFF00 bytes, the chain holds one sector: a
    // string of 0x7FFFF000 bytes and a vector of 0x3FFFF000 values are
    // measured against that sector, so no read (and no buffer) is sized by
    // them.
    ReadSizeFile file;
    ASSERT_TRUE(file.OLEopen(fixture("ps_statedsize.cfb").c_str()));
    ZtOleSummaryInformation si;
    EXPECT_EQ(1, si.initSummaryInformation(&file));
    EXPECT_EQ("cp1252", utf8(si.getCharset()));
    ZtOlePropertyValue v;
    EXPECT_EQ(-1, si.getPropertyValue(2, v));
    EXPECT_EQ(-1, si.getPropertyValue(3, v));
    EXPECT_EQ("-", prop(si, 2));
    EXPECT_LE(file.largestRead, 512u);
}

TEST(ZtOleSummaryInformation, DocumentSummarySetsAndDictionaries)
{
    Opened o("basic.cfb");
    ASSERT_TRUE(o.ok);
    ZtOleSummaryInformation dsi;
    ASSERT_EQ(1, dsi.initDocumentSummaryInformation(&o.file));
    EXPECT_EQ("-", prop(dsi, 2)) << "getProperty answers for the summary set only";
    EXPECT_TRUE(dsi.getCharset().isEmpty());
    ASSERT_EQ(2u, dsi.getSections().size());
    const ZtOleSISection* user = dsi.getSections()[1];
    EXPECT_TRUE(user->hasDictionary);
    ASSERT_EQ(2u, user->dictionary.size());
    EXPECT_EQ(2u, user->dictionary[0].id);
    EXPECT_EQ("Client", user->dictionary[0].name);
    EXPECT_EQ("_PID_HLINKS", user->dictionary[1].name);
    struct Case {
        unsigned id;
        const char* text;
        int64_t integer;
    };
    const Case cases[] = {
        {2, "Reports", 0}, {14, "Meg Manager", 0}, {15, "Example Corp", 0},
        {4, nullptr, 123456}, {6, nullptr, 17}, {7, nullptr, 9}, {8, nullptr, 3},
    };
    for (const Case& c : cases) {
        ZtOlePropertyValue v;
        ASSERT_EQ(1, dsi.getPropertyValue(c.id, v)) << c.id;
        if (c.text)
            EXPECT_EQ(std::string(c.text), utf8(v.text));
        else
            EXPECT_EQ(c.integer, v.integer);
    }
}

TEST(ZtOleSummaryInformation, PaddingOfI2ValuesIsNotPartOfTheValue)
{
    // The two bytes after a VT_I2 are padding whatever they hold, in both
    // byte orders.
    for (const char* name : {"ps_i2pad.cfb", "ps_i2pad_be.cfb"}) {
        SCOPED_TRACE(name);
        Opened o(name);
        ASSERT_TRUE(o.ok);
        ZtOleSummaryInformation si;
        ASSERT_EQ(1, si.initSummaryInformation(&o.file));
        EXPECT_EQ("cp1252", utf8(si.getCharset()));
        EXPECT_EQ("int:1252", prop(si, 1));
        EXPECT_EQ("Padded", prop(si, 2));
        EXPECT_EQ("int:65534", prop(si, 14));
        EXPECT_EQ("int:300", prop(si, 15));
    }
}

TEST(ZtOleSummaryInformation, HyperlinksOfTheUserSection)
{
    struct Case {
        const char* file;
        int result;
        std::vector<const char*> links;
    };
    const Case cases[] = {
        // Targets and locations in order, empty texts left out; an odd
        // count of code units is padded to an even one.
        {"ps_hlinks.cfb", 1, {"http://example.com/a", "_Toc1", "mailto:x@example.org", "odd"}},
        {"ps_hlinks_be.cfb", 1, {"http://example.com/a", "_Toc1", "mailto:x@example.org", "odd"}},
        // Another type is passed over without its value, which is then
        // read as the next element.
        {"ps_hlinks_other.cfb", 1, {"ok"}},
        {"ps_hlinks_cut.cfb", -1, {}},    // a text running past the blob
        {"ps_hlinks_count.cfb", -1, {}},  // more elements than the blob holds
        {"ps_hlinks_string.cfb", -1, {}}, // the name on a string, not a blob
        {"basic.cfb", -1, {}},            // the name without a property
        {"ps_cp1252.cfb", -1, {}},        // no dictionary at all
        {"office/link_base.doc", -1, {}}, // a hyperlink base, but no list
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Opened o(c.file);
        ASSERT_TRUE(o.ok);
        ZtOleSummaryInformation dsi;
        dsi.initDocumentSummaryInformation(&o.file);
        std::vector<UnicodeString> out{UnicodeString("before")};
        EXPECT_EQ(c.result, dsi.getHyperLinks(out));
        std::vector<std::string> got;
        for (size_t i = 1; i < out.size(); ++i)
            got.push_back(utf8(out[i]));
        EXPECT_EQ(std::vector<std::string>(c.links.begin(), c.links.end()), got);
        EXPECT_EQ("before", utf8(out[0])) << "texts are appended";
    }
    ZtOleSummaryInformation none;
    std::vector<UnicodeString> out;
    EXPECT_EQ(-1, none.getHyperLinks(out));
}

TEST(ZtOleSummaryInformation, LibreOfficeKeepsTheHyperlinkBaseAsAUserProperty)
{
    Opened o("office/link_base.doc");
    ASSERT_TRUE(o.ok);
    ZtOleSummaryInformation dsi;
    ASSERT_EQ(1, dsi.initDocumentSummaryInformation(&o.file));
    ASSERT_EQ(2u, dsi.getSections().size());
    const ZtOleSISection* user = dsi.getSections()[1];
    ASSERT_TRUE(user->hasDictionary);
    ASSERT_EQ(1u, user->dictionary.size());
    EXPECT_EQ("HyperlinkBase", user->dictionary[0].name);
    ZtOleSummaryInformation si;
    ASSERT_EQ(1, si.initSummaryInformation(&o.file));
    EXPECT_EQ("Links", prop(si, 2));
    EXPECT_EQ("UTF-8", utf8(si.getCharset()));
}

TEST(ZtOleSummaryInformation, SingleValueReadersFollowTheSetsByteOrder)
{
    // After the header the stream stands at the first section's format
    // identifier (FMTID_SUMMARY, e0 85 9f f2 ...) and offset (48).
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        Opened o(big ? "ps_i2pad_be.cfb" : "ps_i2pad.cfb");
        ASSERT_TRUE(o.ok);
        ZtOleSummaryInformation si;
        ASSERT_EQ(1, si.initSummaryInformation(&o.file));
        ASSERT_TRUE(si.getPropHeader());
        wchar_t units[2] = {0, 0};
        ASSERT_TRUE(si.getWSTR(units, 2));
        EXPECT_EQ(big ? 0xE085 : 0x85E0, static_cast<int>(units[0]));
        EXPECT_EQ(big ? 0x9FF2 : 0xF29F, static_cast<int>(units[1]));
        unsigned char skip[12];
        ASSERT_TRUE(si.getReverse(skip, 12));
        unsigned char offset[4];
        ASSERT_TRUE(si.getReverse(offset, 4));
        // Reversed, a big-endian value reads as a little-endian one.
        const uint32_t v =
            offset[0] | (offset[1] << 8) | (offset[2] << 16) | (uint32_t(offset[3]) << 24);
        EXPECT_EQ(big ? 48u : 0x30000000u, v);
        ASSERT_TRUE(si.getPropHeader());
        ASSERT_TRUE(si.getWSTR(units, 0));
        EXPECT_FALSE(si.getWSTR(units, 0x40000000)) << "more than the stream holds";
        EXPECT_FALSE(si.getReverse(offset, -1));
    }
    Opened bad("ps_notaset.cfb");
    ASSERT_TRUE(bad.ok);
    ZtOleSummaryInformation si;
    EXPECT_EQ(-1, si.initSummaryInformation(&bad.file));
    EXPECT_FALSE(si.getPropHeader()) << "no byte-order mark";
    EXPECT_FALSE(si.checkEndian());
}

TEST(ZtOlePropertySet, TitleSubjectAuthorKeywordsOfLibreOfficeFiles)
{
    struct Case {
        const char* file;
        UnicodeString title;
        const char* subject;
        const char* author;
        const char* keywords;
    };
    const Case cases[] = {
        {"office/sample.doc",
         UnicodeString::fromUTF8("\xE5\x9B\x9B\xE5\x8D\x8A\xE6\x9C\x9F\xE5\xA0\xB1\xE5\x91\x8A"
                                 "\xF0\xA0\xAE\xB7\xE3\x81\xA7\xE3\x81\x99"),
         "Quarterly numbers", "Ann Author", "alpha, beta"},
        {"office/sample.xls", UnicodeString::fromUTF8("Caf\xC3\xA9 budget"), "Numbers",
         "Cleo Creator", "sheet"},
        {"office/sample.ppt", "Slide show", "Talk", "Eve Speaker", "slides, talk"},
        {"basic.cfb", UnicodeString::fromUTF8("Caf\xC3\xA9 title"), "The subject", "Ann Author",
         "alpha, beta"},
        {"shift12.cfb", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Opened o(c.file);
        ASSERT_TRUE(o.ok);
        ZtOlePropertySet set;
        set.init(&o.file);
        EXPECT_EQ(utf8(c.title), utf8(set.getTitle()));
        EXPECT_EQ(std::string(c.subject), utf8(set.getSubject()));
        EXPECT_EQ(std::string(c.author), utf8(set.getAuthor()));
        EXPECT_EQ(std::string(c.keywords), utf8(set.getKeywords()));
    }
}

} // namespace
