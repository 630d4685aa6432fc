// Summary properties: the date and editing-time texts, and GetProperty on
// the drawings gen_dwg.py writes with a summary block.
#include "dwg_internal.h"
#include "dwg_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace dwgtest;
using namespace vyrdwg;

extern "C" int GetProperty(const char*, TEXTINFO_V5*, VYR_PROPERTY*, VYR_DOCINFO*);

namespace {

std::string dateOf(int64_t day, int64_t ms)
{
    DwgContext ctx;
    Get_Time(&ctx, day, ms);
    return DateText(&ctx);
}

struct Props {
    int status;
    std::unique_ptr<VYR_PROPERTY> p{new VYR_PROPERTY};
};

Props properties(const char* name, const char* set = "UTF-8")
{
    Props r;
    TEXTINFO_V5 ti = textInfo(set);
    VYR_DOCINFO di{};
    std::memset(r.p.get(), 0x55, sizeof *r.p);
    r.status = GetProperty(fixture(name).c_str(), &ti, r.p.get(), &di);
    return r;
}

} // namespace

TEST(DwgProperty, DateTexts)
{
    // Day and milliseconds as stored, the 8 hours already added.
    EXPECT_EQ(dateOf(2455198, 28800000), "2010-1-1 8:0:0 ");
    EXPECT_EQ(dateOf(2415021, 0), "1900-1-1 0:0:0 ");
    // 31 December of a common and of a leap year; 30 December of a leap year.
    EXPECT_EQ(dateOf(2455197, 0), "2009-12-31 0:0:0 ");
    EXPECT_EQ(dateOf(2455197 + 365 + 365 + 366, 0), "2012-12-31 0:0:0 ");
    EXPECT_EQ(dateOf(2455197 + 365 + 365 + 365, 0), "2012-12-30 0:0:0 ");
    // Day 0: only the time.
    EXPECT_EQ(dateOf(0, 28800000), "8 hours 0 minutes 0 seconds ");
    EXPECT_EQ(dateOf(0, 61000), "1 minutes 1 seconds ");
    EXPECT_EQ(dateOf(0, 5000), "5 seconds ");
}

TEST(DwgProperty, EditingTimeTexts)
{
    EXPECT_EQ(EditTimeText(3, 5400000), "73 hours 30 minutes ");
    EXPECT_EQ(EditTimeText(0, 1800000), "30 minutes ");
    // Milliseconds of a whole day or more carry into the days.
    EXPECT_EQ(EditTimeText(0, 86400000), "24 hours 0 minutes ");
    EXPECT_EQ(EditTimeText(0xFFFFFFFFu, 0), "103079215080 hours 0 minutes ");
}

TEST(DwgProperty, SummaryBlock)
{
    for (const char* name : {"props.dwg", "props2010.dwg"}) {
        SCOPED_TRACE(name);
        Props r = properties(name);
        ASSERT_EQ(r.status, QF_OK);
        const VYR_PROPERTY& p = *r.p;
        EXPECT_STREQ(p.title, "Title");
        EXPECT_STREQ(p.subject, "Subject");
        EXPECT_STREQ(p.author, "Author");
        EXPECT_STREQ(p.keyword, "Keys");
        EXPECT_STREQ(p.comment, "Comment");
        EXPECT_STREQ(p.manager, "Saver");
        EXPECT_STREQ(p.edittime, "73 hours 30 minutes ");
        // Day 2,455,198 at 0 ms is shown 8 hours later; 23:30 on 31
        // December 2009 carries into the next year.
        EXPECT_STREQ(p.createdate, "2010-1-1 8:0:0 ");
        EXPECT_STREQ(p.lastsavetime, "2010-1-1 7:30:0 ");
        // Everything else is cleared.
        EXPECT_EQ(p.company[0], '\0');
        EXPECT_EQ(p.revision[0], '\0');
    }
}

TEST(DwgProperty, ShortTextsAndTheDayBoundary)
{
    Props r = properties("props_short.dwg");
    ASSERT_EQ(r.status, QF_OK);
    // A one-byte title is kept.
    EXPECT_STREQ(r.p->title, "T");
    EXPECT_STREQ(r.p->subject, "");
    EXPECT_STREQ(r.p->edittime, "30 minutes ");
    EXPECT_STREQ(r.p->createdate, "8 hours 0 minutes 0 seconds ");
    // 16:00 plus 8 hours is the next day's midnight, not hour 24.
    EXPECT_STREQ(r.p->lastsavetime, "2010-1-2 0:0:0 ");
}

TEST(DwgProperty, Utf16SlotsKeepTheirWholeText)
{
    TEXTINFO_V5 ti = textInfo("UTF-16");
    ti.bBigEndian = 1;
    std::unique_ptr<VYR_PROPERTY> p(new VYR_PROPERTY);
    VYR_DOCINFO di{};
    ASSERT_EQ(GetProperty(fixture("props.dwg").c_str(), &ti, p.get(), &di), QF_OK);
    EXPECT_EQ(std::string(p->title, 10), std::string("\0T\0i\0t\0l\0e", 10));
    EXPECT_EQ(std::string(p->edittime, 6), std::string("\0007\0003\0 ", 6));
    EXPECT_EQ(std::string(p->edittime + 36, 4), std::string("\0s\0 ", 4));
}

TEST(DwgProperty, Statuses)
{
    // No summary block (address below 120), another version, no file.
    EXPECT_EQ(properties("order.dwg").status, QF_ERR_NO_TEXT);
    TempDir dir;
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di{};
    std::unique_ptr<VYR_PROPERTY> p(new VYR_PROPERTY);
    const std::string other =
        dir.write("other.dwg", std::string("AC1018\0", 7) + std::string(200, 0));
    EXPECT_EQ(GetProperty(other.c_str(), &ti, p.get(), &di), -1);
    EXPECT_EQ(GetProperty(dir.file("missing.dwg").c_str(), &ti, p.get(), &di), QF_ERR_OPEN_OUTPUT);
    // A block cut short: a read failure, the texts read so far kept.
    const std::string whole = readFile(fixture("props.dwg"));
    const std::string cut = dir.write("cut.dwg", whole.substr(0, whole.size() - 30));
    EXPECT_EQ(GetProperty(cut.c_str(), &ti, p.get(), &di), QF_ERR_READ);
    EXPECT_STREQ(p->title, "Title");
}
