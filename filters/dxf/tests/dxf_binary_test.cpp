// The binary DXF reader: the sentinel, values by code range, damage.
#include "dxf_test_support.h"

#include <gtest/gtest.h>

using namespace dxftest;

namespace {

TEXTINFO_V5 utf8()
{
    return qftest::textInfo("UTF-8");
}

VYR_DOCINFO doc()
{
    return qftest::docInfo(1000, 18100);
}

Result runBinary(const std::string& bytes)
{
    return extract(Build::Dxf14b, bytes, utf8(), doc());
}

TEST(DxfBinary, FixtureGivesTheDrawingsTexts)
{
    Result r = extractFile(Build::Dxf14b, fixture("binary.dxf"), utf8(), doc());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text, "TitleLine one\r\nLine two \xC2\xB0XX");
}

TEST(DxfBinary, SentinelIsSkippedWhateverItHolds)
{
    std::string bytes = binary(entities(textEntity("x", 0, 0)));
    bytes.replace(0, 22, std::string(22, '\x01'));
    EXPECT_EQ(runBinary(bytes).text, "x");
}

TEST(DxfBinary, DoublesAreLittleEndian)
{
    // Two texts whose order depends on their y read as doubles.
    Pairs body = textEntity("low", 0, 1.5);
    Pairs high = textEntity("high", 0, 2.5);
    body.insert(body.end(), high.begin(), high.end());
    EXPECT_EQ(runBinary(binary(entities(body))).text, "highlow");
    const uint8_t b[8] = {0, 0, 0, 0, 0, 0, 0xF8, 0x3F};
    EXPECT_EQ(vyrdxf::GetDbl(b), 1.5);
}

TEST(DxfBinary, LongStringsKeepTheir256FirstBytes)
{
    Result r = runBinary(binary(entities(textEntity(std::string(300, 'q'), 0, 0))));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text, std::string(256, 'q'));
}

TEST(DxfBinary, CodeRangeAndDamage)
{
    Pairs body = textEntity("x", 0, 0);
    body.push_back({1071, "7"}); // a 4-byte integer
    std::string ok = binary(entities(body));
    EXPECT_EQ(runBinary(ok).text, "x");

    std::string bad = binary({{0, "SECTION"}});
    bad += std::string("\x30\x04", 2); // 1072
    bad += std::string(8, '\0');
    Result r = runBinary(bad);
    EXPECT_EQ(r.status, QF_ERR_FORMAT);
    EXPECT_FALSE(r.exists);

    std::string cut = binary({{0, "SECTION"}, {2, "ENTITIES"}});
    cut.push_back('\x01'); // half a group code
    r = runBinary(cut);
    EXPECT_EQ(r.status, QF_ERR_READ);
    EXPECT_FALSE(r.exists);

    std::string number = binary({{0, "SECTION"}, {2, "ENTITIES"}});
    number += std::string("\x0a\x00\x01\x02", 4); // code 10, 2 of 8 bytes
    EXPECT_EQ(runBinary(number).status, QF_ERR_FORMAT);
}

// A drawing written by another program (fixtures/make_ezdxf_r2000.py), so
// that the form of each group is that program's and not a copy of the
// reader's: each text after the first follows groups of the ranges it
// names, and a range read in a wrong form loses the texts after it.
TEST(DxfBinary, R2000DrawingOfAnotherWriter)
{
    const Result r = extractFile(Build::Dxf14b, fixture("ezdxf_r2000.dxf"), utf8(), doc());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text, "Start"
                      "after 160 and 169"
                      "after 290 and 299"
                      "after 420 and 429"
                      "after 440 to 459"
                      "after 460 and 469"
                      "after 410 to 419"
                      "after 430 to 439"
                      "after 470 to 481"
                      "in block");
}

// AC1015 drawings store booleans in one byte, 8-byte integers, colours and
// transparencies in four bytes, layout and colour names as strings: once
// the header names the version, every group keeps its place.
TEST(DxfBinary, ValueFormsOfR2000Drawings)
{
    const Result r = runBinary(binary(r2000Drawing(), true));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text, "Titlefirst chunk last\r\nlineinside blockattr value");
    // One form at a time, each group followed by a text that shows the
    // reader kept its place.
    const Pairs forms[] = {{{290, "1"}},       {{160, "5000000000"}}, {{420, "16711680"}},
                           {{440, "1"}},       {{450, "2"}},          {{460, "0.5"}},
                           {{410, "Layout1"}}, {{430, "RED"}},        {{470, "LINEAR"}},
                           {{481, "2B"}},      {{234, "1.25"}},       {{1071, "70000"}},
                           {{1004, "0102"}}};
    for (const Pairs& f : forms) {
        SCOPED_TRACE(f[0].first);
        Pairs p{{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1015"}, {0, "ENDSEC"}};
        Pairs body = textEntity("x", 0, 0);
        body.insert(body.begin() + 2, f.begin(), f.end());
        const Pairs e = entities(body);
        p.insert(p.end(), e.begin(), e.end());
        const Result one = runBinary(binary(p, true));
        EXPECT_EQ(one.status, 0);
        EXPECT_EQ(one.text, "x");
    }
}

// Drawings of R14 and before keep the forms they had: a code outside the
// ranges of those versions is two bytes, also after a header of AC1014.
TEST(DxfBinary, OlderDrawingsKeepTheirForms)
{
    for (const char* version : {"AC1014", "AC1009"}) {
        SCOPED_TRACE(version);
        Pairs p{{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, version}, {0, "ENDSEC"}};
        Pairs body = textEntity("x", 0, 0);
        body.insert(body.begin() + 2, {{290, "1"}, {420, "5"}, {160, "7"}});
        const Pairs e = entities(body);
        p.insert(p.end(), e.begin(), e.end());
        const Result r = runBinary(binary(p));
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.text, "x");
    }
}

} // namespace
