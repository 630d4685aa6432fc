// The PowerPoint 95 reader on ppt95.ppt (script-made): a master slide
// container first, then slide 1 with its header and footer, its notes
// container after it, and slide 2 with Shift_JIS text. The document's
// 8-bit set comes from the code page its summary names, else from
// LangCode; -1, the dispatcher's "no language", means WINDOWS31J.
#include "compound_builder.h"
#include "ppt_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace ppttest;

namespace {

const char kSlide1[] = "Header 95\nFooter 95\nFirst 95 slide\nsecond line\n"
                       "Its don't stop \xEF\xBF\xA1x\n";
const char kSlide2[] = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\n"; // Japanese, as Shift_JIS

struct Case95 {
    const char* label;
    uint32_t option;
    std::string text;
};

void PrintTo(const Case95& c, std::ostream* os)
{
    *os << c.label;
}

const Case95 kWhole[] = {
    {"plain", 0, std::string(kSlide1) + kSlide2 + "Notes 95\n"},
    // tags open a slide or notes page and take no line end; none closes one
    {"tags", 0x2,
     std::string("<slide><headerfooter>Header 95</headerfooter>\n"
                 "<headerfooter>Footer 95</headerfooter>\nFirst 95 slide\nsecond line\n"
                 "Its don't stop \xEF\xBF\xA1x\n<slide>") +
         kSlide2 + "<notes>Notes 95\n"},
    // the master comes first, so the first slide written gets a mark too
    {"page_marks", 0x40000,
     std::string("<SlideFooter:Header 95>\n<SlideFooter:Footer 95>\n<page>\nFirst 95 slide\n"
                 "second line\nIts don't stop \xEF\xBF\xA1x\n<page>\n") +
         kSlide2 + "Notes 95\n"},
    // neither headers and footers nor notes text
    {"no_headers_footers", 0x80000,
     std::string("First 95 slide\nsecond line\nIts don't stop \xEF\xBF\xA1x\n") + kSlide2},
};

class Ppt95Whole : public ::testing::TestWithParam<Case95>
{};

TEST_P(Ppt95Whole, Text)
{
    const Case95& c = GetParam();
    Extracted r = extractFixture("ppt95.ppt", c.option);
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(utf8Output(c.text), r.bytes);
    Extracted stream = extractStream(fixture("ppt95.ppt"), textInfo("UTF-8", c.option));
    EXPECT_EQ(r.bytes, stream.bytes);
}

INSTANTIATE_TEST_SUITE_P(Options, Ppt95Whole, ::testing::ValuesIn(kWhole),
                         [](const ::testing::TestParamInfo<Case95>& i) {
                             return std::string(i.param.label);
                         });

TEST(Ppt95Pages, TheMasterIsNoPage)
{
    int page = 0;
    Extracted count = extractPage(fixture("ppt95.ppt"), &page, textInfo());
    EXPECT_EQ(QF_OK, count.status);
    EXPECT_EQ(2, page);
    EXPECT_FALSE(count.exists);

    // page 1 is the second slide container, with the notes that follow it
    page = 1;
    Extracted first = extractPage(fixture("ppt95.ppt"), &page, textInfo());
    EXPECT_EQ(QF_OK, first.status);
    EXPECT_EQ(utf8Output(std::string(kSlide1) + "Notes 95\n"), first.bytes);
    page = 2;
    EXPECT_EQ(utf8Output(kSlide2), extractPage(fixture("ppt95.ppt"), &page, textInfo()).bytes);

    page = 3;
    Extracted beyond = extractPage(fixture("ppt95.ppt"), &page, textInfo());
    EXPECT_EQ(QF_ERR_NO_TEXT, beyond.status);
    EXPECT_FALSE(beyond.exists);

    std::ostringstream os;
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di = docInfo();
    page = 2;
    EXPECT_EQ(QF_OK, GetPageTextStreamWithErrCallback(fixture("ppt95.ppt").c_str(), &os, &ti, &page,
                                                      &di, nullptr));
    EXPECT_EQ(utf8Output(kSlide2), os.str());
}

TEST(Ppt95Charset, LanguageCodeChoosesTheDocumentsSet)
{
    // -1 and 2000 read Shift_JIS; 1000 reads ISO-8859-1, where the 0x92
    // after 0x81 stays a character of its own
    EXPECT_EQ(extract(fixture("ppt95.ppt"), textInfo(), docInfo(2000)).bytes,
              extractFixture("ppt95.ppt").bytes);
    Extracted latin1 = extract(fixture("ppt95.ppt"), textInfo(), docInfo(1000));
    EXPECT_EQ(QF_OK, latin1.status);
    EXPECT_EQ(utf8Output("Header 95\nFooter 95\nFirst 95 slide\nsecond line\n"
                         "Its don't stop \xC2\x81\xC2\x92x\n"
                         "\xC2\x93\xC3\xBA\xC2\x96{\xC2\x8C\xC3\xAA\nNotes 95\n"),
              latin1.bytes);
}

// PowerPoint 95 records: a 16-byte header (type, 0xFFFF for a container,
// body length, reserved), little-endian.
std::string record95(uint32_t type, const std::string& body, bool container = false)
{
    std::string r(16, '\0');
    cfbtest::put32(r, 0, type);
    cfbtest::put32(r, 4, container ? 0xFFFF : 0);
    cfbtest::put32(r, 8, static_cast<uint32_t>(body.size()));
    return r + body;
}

// One slide holding one text: slide container, slide atom, text container.
std::string deck95(const std::string& text)
{
    std::string atom(8, '\0');
    cfbtest::put32(atom, 0, 1);
    const std::string slide =
        record95(1006, record95(1007, atom) + record95(4064, record95(2030, text), true), true);
    return slide + record95(1002, "");
}

// The "Header" stream with the PowerPoint token at offset 47.
std::string header95()
{
    std::string h(64, '\0');
    cfbtest::put32(h, 47, 0xE391C05F);
    return h;
}

TEST(Ppt95Check, ShortCurrentUserIsNoPowerPoint97Token)
{
    // PowerPoint 95 writes the user's name and its length there, 15 bytes
    // for an 11-letter name; no 97 token fits in fewer than 16 bytes.
    const struct {
        const char* label;
        std::string user;
    } cases[] = {
        {"length and name", std::string("\x0B\0\0\0Daniel Noll", 15)},
        {"three bytes at 12", std::string("\x0A\0\0\0Ann Smith\0", 14)},
        {"shorter than 12", std::string("\x03\0\0\0Ann", 7)},
        {"empty", std::string()},
        {"no token in 32 bytes", std::string(32, '\0')},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path =
            dir.write("short_user.ppt", cfbtest::buildCompoundFile({
                                            {"Header", header95()},
                                            {"Current User", c.user},
                                            {"PowerPoint Document", deck95("Short user deck")},
                                        }));
        Extracted r = extract(path, textInfo());
        EXPECT_EQ(QF_OK, r.status);
        EXPECT_EQ(utf8Output("Short user deck\n"), r.bytes);
        int page = 0;
        EXPECT_EQ(QF_OK, extractPage(path, &page, textInfo()).status);
        EXPECT_EQ(1, page);
    }
}

// A SummaryInformation set with the code page (VT_I2) as its only property.
std::string summaryWithCodePage(uint16_t codePage)
{
    std::string section(24, '\0');
    cfbtest::put32(section, 0, 24);
    cfbtest::put32(section, 4, 1);
    cfbtest::put32(section, 8, 1);   // PID_CODEPAGE
    cfbtest::put32(section, 12, 16); // its offset in the section
    cfbtest::put32(section, 16, 2);  // VT_I2
    cfbtest::put16(section, 20, codePage);
    const char fmtid[] = "\xE0\x85\x9F\xF2\xF9\x4F\x68\x10\xAB\x91\x08\x00\x2B\x27\xB3\xD9";
    std::string head(48, '\0');
    cfbtest::put16(head, 0, 0xFFFE);
    cfbtest::put32(head, 4, 0x00020006);
    cfbtest::put32(head, 24, 1);
    head.replace(28, 16, std::string(fmtid, 16));
    cfbtest::put32(head, 44, 48);
    return head + section;
}

TEST(Ppt95Charset, TheSummarysCodePageChoosesTheSet)
{
    // The caller names no language: without a code page in the summary the
    // 8-bit text stays Shift_JIS, as before.
    const struct {
        const char* label;
        int codePage; // 0: no summary stream
        std::string text;
        const char* expected;
    } cases[] = {
        {"1252 curly quotes", 1252, "\x93muddle\x94", "\xE2\x80\x9Cmuddle\xE2\x80\x9D"},
        {"1251 Cyrillic", 1251, "\xCA\xEE\xEC\xEF\xE0\xED\xE8\xFF",
         "\xD0\x9A\xD0\xBE\xD0\xBC\xD0\xBF\xD0\xB0\xD0\xBD\xD0\xB8\xD1\x8F"},
        {"1250 Polish", 1250,
         "\xB3\xF3\x9C"
         "d\x9F",
         "\xC5\x82\xC3\xB3\xC5\x9B"
         "d\xC5\xBA"},
        {"932 Japanese", 932, "\x93\xFA\x96{\x8C\xEA", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
        {"936 Chinese", 936, "\xD6\xD0\xCE\xC4", "\xE4\xB8\xAD\xE6\x96\x87"},
        {"none: the caller's set", 0, "\x93\xFA\x96{\x8C\xEA",
         "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
        {"a set for wide text: the caller's set", 1200, "\x93\xFA\x96{\x8C\xEA",
         "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<cfbtest::CfbStream> streams = {
            {"Header", header95()},
            {"Current User", std::string("\x03\0\0\0Ann", 7)},
            {"PowerPoint Document", deck95(c.text)},
        };
        if (c.codePage)
            streams.push_back(
                {"\x05SummaryInformation", summaryWithCodePage(static_cast<uint16_t>(c.codePage))});
        const std::string path = dir.write("summary_cp.ppt", cfbtest::buildCompoundFile(streams));
        Extracted r = extract(path, textInfo());
        EXPECT_EQ(QF_OK, r.status);
        EXPECT_EQ(utf8Output(std::string(c.expected) + "\n"), r.bytes);
    }
}

TEST(Ppt95Limit, CutAtTheLimit)
{
    TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_LIMIT);
    ti.Size = 8;
    Extracted r = extract(fixture("ppt95.ppt"), ti);
    EXPECT_EQ(QF_ERR_LIMIT, r.status);
    EXPECT_EQ("\xEF\xBB\xBFHeade", r.bytes);
}

} // namespace
