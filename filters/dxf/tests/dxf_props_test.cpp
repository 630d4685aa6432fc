// Dates, editing times and the summary strings of GetProperty.
#include "dxf_test_support.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace dxftest;

namespace {

// Lang 0 gives the year-first style and 1000 the month-first one, so each test picks its style
// through this one argument.
std::string date(double v, uint16_t lang)
{
    return vyrdxf::FormatJulianDate(v, lang);
}

TEST(DxfDates, JulianDatesInBothStyles)
{
    // The whole part of the value is the calendar day and the fraction counts from midnight:
    // 2451544 is 1999/12/31 and .75 of 24 hours is 18:00.
    EXPECT_EQ(date(2415019 + 36525.75, 0), "1999/12/31 18:00:00");
    EXPECT_EQ(date(2415019 + 36525.75, 1000), "12/31/1999 18:00:00");
    // The fraction is 79114.99997 seconds, which has to be rounded to 79115 (21:58:35); cutting it
    // off would show 34 seconds.
    EXPECT_EQ(date(2415019 + 36525.91568287, 0), "1999/12/31 21:58:35");
    // Gregorian leap years: 1900 and 2100 have no 29 February.
    EXPECT_EQ(date(2415019 + 60, 0), "1900/02/28 00:00:00");
    EXPECT_EQ(date(2415019 + 61, 0), "1900/03/01 00:00:00");
    EXPECT_EQ(date(2488128, 0), "2100/02/28 00:00:00");
    EXPECT_EQ(date(2488129, 0), "2100/03/01 00:00:00");
    EXPECT_EQ(date(2451604, 0), "2000/02/29 00:00:00");
    // A time that rounds to midnight belongs to the next day.
    EXPECT_EQ(date(2451544.999999, 0), "2000/01/01 00:00:00");
    // A negative day number gives an empty string, not a date.
    EXPECT_EQ(date(-5, 0), "");
}

TEST(DxfDates, EditingTimes)
{
    // 0.09375 days are 2.25 hours. The short form has no seconds and no days, so its hours run
    // past 24 (1.5 days are 36 hours); the long form splits off days. Both leave out leading units
    // that are zero, and 0.0005 days, 43.2 seconds, come out as whole seconds.
    EXPECT_EQ(vyrdxf::FormatEditTime(0.09375, false), "2 hours,15 minutes");
    EXPECT_EQ(vyrdxf::FormatEditTime(0.09375, true), "2 hours 15 minutes 0 seconds");
    EXPECT_EQ(vyrdxf::FormatEditTime(1.5, false), "36 hours,0 minutes");
    EXPECT_EQ(vyrdxf::FormatEditTime(1.5, true), "1 days 12 hours 0 minutes 0 seconds");
    EXPECT_EQ(vyrdxf::FormatEditTime(0.0005, false), "0 minutes");
    EXPECT_EQ(vyrdxf::FormatEditTime(0.0005, true), "43 seconds");
}

TEST(DxfDates, RemoveProEnter)
{
    // Only ^M and ^J turn into their control characters; a caret before another letter, or at the
    // end with nothing after it, stays as it is.
    std::string s = "A^MB^JC^x^";
    vyrdxf::RemoveProEnter(s);
    EXPECT_EQ(s, "A\rB\nC^x^");
    // The same call also limits the length: 300 bytes are cut to 255.
    std::string longer(300, 'a');
    vyrdxf::RemoveProEnter(longer);
    EXPECT_EQ(longer.size(), 255u);
}

TEST(DxfProperties, FixtureInEveryBuild)
{
    // The binary build cannot share the ASCII fixture, so it gets its own file, and both have to
    // yield the same dates and editing time.
    const std::string ascii = qftest::readFile(fixture("drawing.dxf"));
    const std::string bin = qftest::readFile(fixture("binary.dxf"));
    for (Build b : kAll) {
        VYR_PROPERTY prop;
        TEXTINFO_V5 ti = qftest::textInfo("UTF-8");
        const int st = properties(b, b == Build::Dxf14b ? bin : ascii, &prop, ti,
                                  qftest::docInfo(1000, 18008));
        ASSERT_EQ(st, 0) << nameOf(b);
        EXPECT_STREQ(prop.createdate, "12/31/1999 18:00:00") << nameOf(b);
        EXPECT_STREQ(prop.revision_date, "01/01/2000 12:00:00") << nameOf(b);
        const bool longForm = vyrdxf::traitsOf(b).longEditTime;
        EXPECT_STREQ(prop.edittime,
                     longForm ? "2 hours 15 minutes 0 seconds" : "2 hours,15 minutes")
            << nameOf(b);
        // The summary strings are filled only by builds whose traits have readObjects set; the
        // others still succeed and leave the slots empty.
        if (vyrdxf::traitsOf(b).readObjects) {
            EXPECT_STREQ(prop.title, "Site plan");
            EXPECT_STREQ(prop.subject, "Ground floor");
            EXPECT_STREQ(prop.author, "Alice\r\nSmith");
            EXPECT_STREQ(prop.comment, "First draft");
            EXPECT_STREQ(prop.keyword, "plan");
            EXPECT_STREQ(prop.lastrevisor, "Bob");
        } else {
            EXPECT_STREQ(prop.title, "") << nameOf(b);
            EXPECT_STREQ(prop.author, "") << nameOf(b);
        }
    }
}

// The first two UTF-16 characters of "12/31/1999" are compared as four bytes with an explicit
// length, because each second byte is NUL. The expected literal is split so that \0 and the digit
// 2 are not read as one octal escape.
TEST(DxfProperties, LangCode1000DateStyle)
{
    VYR_PROPERTY prop;
    const std::string ascii = qftest::readFile(fixture("drawing.dxf"));
    ASSERT_EQ(properties(Build::Dxf2k, ascii, &prop, qftest::textInfo("UTF-16"),
                         qftest::docInfo(1000, 0)),
              0);
    // UTF-16 output, no byte-order mark in a slot.
    EXPECT_EQ(std::string(prop.createdate, 4), std::string("1\0"
                                                           "2\0",
                                                           4));
}

TEST(DxfProperties, NoPropertiesGivesAZeroedRecord)
{
    VYR_PROPERTY prop;
    // Filling the record with 0x55 first lets the comparison of all its bytes catch a slot that
    // the call left unwritten.
    std::memset(&prop, 0x55, sizeof prop);
    const std::string bytes = ascii(entities(textEntity("x", 0, 0)));
    ASSERT_EQ(properties(Build::Dxf2010, bytes, &prop, qftest::textInfo("UTF-8"),
                         qftest::docInfo(1000, 0)),
              0);
    VYR_PROPERTY zero;
    std::memset(&zero, 0, sizeof zero);
    EXPECT_EQ(std::memcmp(&prop, &zero, sizeof prop), 0);
}

TEST(DxfProperties, EndsecUnderAnotherCodeInTheHeader)
{
    VYR_PROPERTY prop;
    // The keyword stands under code 9 instead of 0, and the pass reports a format error although a
    // proper EOF pair follows.
    const std::string bytes = ascii({{0, "SECTION"}, {2, "HEADER"}, {9, "ENDSEC"}, {0, "EOF"}});
    EXPECT_EQ(
        properties(Build::Dxf2k, bytes, &prop, qftest::textInfo("UTF-8"), qftest::docInfo(1000, 0)),
        QF_ERR_FORMAT);
}

TEST(DxfProperties, MissingInputGives22)
{
    VYR_PROPERTY prop;
    TEXTINFO_V5 ti = qftest::textInfo("UTF-8");
    VYR_DOCINFO di = qftest::docInfo(1000, 0);
    // PropertyOf is called directly because the properties helper writes its input first, so its
    // path would exist.
    EXPECT_EQ(vyrdxf::PropertyOf(Build::Dxf2k, "/nonexistent/x.dxf", &ti, &prop, &di),
              QF_ERR_OPEN_INPUT);
}

} // namespace
