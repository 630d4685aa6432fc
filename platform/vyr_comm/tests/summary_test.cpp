// SummaryInfo on the compound-file fixtures of olecomp/tests/fixtures
// (make_cfb.py), LibreOffice's files there (office/make_office.py) and the
// long properties of tests/fixtures (make_props.py).
#include "vyr_comm.h"

#include <gtest/gtest.h>
#include <unicode/unistr.h>

#include <cstring>
#include <string>

namespace {

std::string fixture(const std::string& name)
{
    return std::string(QF_OLECOMP_FIXTURES) + "/" + name;
}

std::string ownFixture(const std::string& name)
{
    return std::string(QF_VYR_COMM_FIXTURES) + "/" + name;
}

// Zeroes the whole record first, so fields that a test does not set are 0 and not stack contents.
// A set name too long for GroupName is cut and still ends in a NUL.
TEXTINFO_V5 textInfo(const char* set, int bigEndian = 0)
{
    TEXTINFO_V5 ti;
    std::memset(&ti, 0, sizeof ti);
    std::snprintf(ti.GroupName, sizeof ti.GroupName, "%s", set);
    ti.bBigEndian = bigEndian;
    return ti;
}

// A slot's bytes up to its NUL of the given width.
template <size_t N>
std::string slot(const char (&s)[N], int width = 1)
{
    size_t n = 0;
    // Steps by whole units, so in UTF-16 a single zero byte does not end the text: 00 43 00 61 00
    // 00 is "Ca", 4 bytes long. The bound keeps the last unit inside the slot, and a slot without
    // a NUL is returned up to its last whole unit.
    while (n + width <= N) {
        bool nul = true;
        for (int k = 0; k < width; ++k)
            nul = nul && s[n + k] == 0;
        if (nul)
            break;
        n += width;
    }
    return std::string(s, n);
}

// Every byte of a slot after its text is zero.
template <size_t N>
bool zeroAfter(const char (&s)[N], size_t n)
{
    for (size_t i = n; i < N; ++i)
        if (s[i] != 0)
            return false;
    return true;
}

// Builds the expected bytes with ICU, apart from the code under test. It goes by UTF-16 units,
// high byte first, so a character beyond U+FFFF comes out as a surrogate pair of 4 bytes.
std::string utf16be(const std::string& utf8)
{
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(utf8);
    std::string out;
    for (int32_t i = 0; i < u.length(); ++i) {
        out.push_back(static_cast<char>(u.charAt(i) >> 8));
        out.push_back(static_cast<char>(u.charAt(i) & 0xFF));
    }
    return out;
}

struct Expect {
    const char* name;
    // A plain function pointer is enough, because the lambdas made by SLOT capture nothing.
    std::string (*get)(const VYR_PROPERTY&, int);
    const char* utf8;
};

// The length of a slot is part of its type, so one pointer to member could not cover slots of
// different lengths. A small lambda for each field hides the length and gives the table a single
// signature.
#define SLOT(f) [](const VYR_PROPERTY& p, int w) { return slot(p.f, w); }

TEST(SummaryInfo, EveryPropertyOfBothSetsInUtf8AndUtf16BE)
{
    // The last three rows expect empty text. As the record is filled with 'x' before the call,
    // they prove that properties the file lacks are cleared and not just left alone.
    const Expect expected[] = {
        {"title", SLOT(title), "Caf\xC3\xA9 title"},
        {"subject", SLOT(subject), "The subject"},
        {"author", SLOT(author), "Ann Author"},
        {"keyword", SLOT(keyword), "alpha, beta"},
        {"comment", SLOT(comment), "A comment"},
        {"lastrevisor", SLOT(lastrevisor), "Rob Reviser"},
        {"revision", SLOT(revision), "42"},
        {"revisioncount", SLOT(revisioncount), "42"},
        {"edittime", SLOT(edittime), "125 minutes"},
        {"createdate", SLOT(createdate), "2001-02-03 04:05:06"},
        {"lastsavetime", SLOT(lastsavetime), "2002-12-31 23:59:59"},
        {"lastprintdate", SLOT(lastprintdate), "2003-04-05 06:07:08"},
        {"creator", SLOT(creator), "Writer App"},
        {"category", SLOT(category), "Reports"},
        {"manager", SLOT(manager), "Meg Manager"},
        {"company", SLOT(company), "Example Corp"},
        {"bytes", SLOT(bytes), "123456"},
        {"slides", SLOT(slides), "9"},
        {"notes", SLOT(notes), "3"},
        {"paragraphs", SLOT(paragraphs), "17"},
        {"producer", SLOT(producer), ""},
        {"presentation", SLOT(presentation), ""},
        {"owner", SLOT(owner), ""},
    };
    for (int bigEndian : {0, 1}) {
        SCOPED_TRACE(bigEndian ? "UTF-16BE" : "UTF-8");
        TEXTINFO_V5 ti = bigEndian ? textInfo("UTF-16", 1) : textInfo("UTF-8");
        VYR_PROPERTY prop;
        // Fills the record with a byte that is not zero, so a slot the call forgets to write shows
        // up as a run of 'x'.
        std::memset(&prop, 'x', sizeof prop);
        ASSERT_EQ(0, SummaryInfo(fixture("basic.cfb").c_str(), &ti, &prop, nullptr));
        const int width = bigEndian ? 2 : 1;
        for (const Expect& e : expected) {
            std::string want = bigEndian ? utf16be(e.utf8) : std::string(e.utf8);
            EXPECT_EQ(want, e.get(prop, width)) << e.name;
        }
        // "Café title" has 10 characters: 11 bytes in UTF-8, where the accented letter takes two,
        // and 20 bytes in UTF-16. Everything behind the text must be zero, not just the first NUL.
        EXPECT_TRUE(zeroAfter(prop.title, bigEndian ? 20 : 11));
        EXPECT_TRUE(zeroAfter(prop.version_number, 0));
    }
}

TEST(SummaryInfo, LibreOfficeFiles)
{
    struct Case {
        const char* file;
        const char* title;
        const char* author;
        const char* lastrevisor;
        const char* revision;
        const char* edittime;
        const char* createdate;
        const char* lastsavetime;
    };
    const Case cases[] = {
        {"office/sample.doc",
         "\xE5\x9B\x9B\xE5\x8D\x8A\xE6\x9C\x9F\xE5\xA0\xB1\xE5\x91\x8A\xF0\xA0\xAE\xB7\xE3\x81\xA7"
         "\xE3\x81\x99",
         "Ann Author", "Rob Reviser", "7", "123 minutes", "2021-03-04 05:06:07",
         "2022-08-09 10:11:12"},
        {"office/sample.xls", "Caf\xC3\xA9 budget", "Cleo Creator", "Dan Editor", "3",
         "45 minutes", "2020-01-02 03:04:05", "2020-06-07 08:09:10"},
        {"office/sample.ppt", "Slide show", "Eve Speaker", "Eve Speaker", "2", "10 minutes",
         "2019-05-06 07:08:09", "2019-05-06 09:10:11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TEXTINFO_V5 ti = textInfo("UTF-8");
        VYR_PROPERTY prop;
        ASSERT_EQ(0, SummaryInfo(fixture(c.file).c_str(), &ti, &prop, nullptr));
        EXPECT_EQ(std::string(c.title), slot(prop.title));
        EXPECT_EQ(std::string(c.author), slot(prop.author));
        EXPECT_EQ(std::string(c.lastrevisor), slot(prop.lastrevisor));
        EXPECT_EQ(std::string(c.revision), slot(prop.revision));
        EXPECT_EQ(std::string(c.edittime), slot(prop.edittime));
        EXPECT_EQ(std::string(c.createdate), slot(prop.createdate));
        EXPECT_EQ(std::string(c.lastsavetime), slot(prop.lastsavetime));
        // A document that was never printed must give an empty slot, not a formatted zero date.
        EXPECT_EQ("", slot(prop.lastprintdate)) << "never printed";
    }
    // The Word file's title in UTF-16BE keeps its surrogate pair; its
    // 600-character comment is cut to what the slot holds.
    TEXTINFO_V5 ti = textInfo("UTF-16", 1);
    VYR_PROPERTY prop;
    ASSERT_EQ(0, SummaryInfo(fixture("office/sample.doc").c_str(), &ti, &prop, nullptr));
    // The title holds a character that takes 4 bytes in UTF-8 and two units in UTF-16, so a
    // conversion limited to single units would break it.
    EXPECT_EQ(utf16be(cases[0].title), slot(prop.title, 2));
    // 513 units of 2 bytes are 1026 bytes; with the 2-byte NUL the slot needs 1028.
    EXPECT_EQ(1026u, slot(prop.comment, 2).size()) << "513 characters and a 2-byte NUL";
    EXPECT_EQ(utf16be("Quarterly numbers"), slot(prop.subject, 2));
    ti = textInfo("UTF-8");
    ASSERT_EQ(0, SummaryInfo(fixture("office/sample.doc").c_str(), &ti, &prop, nullptr));
    // 342 times 3 is also 1026, but for another reason: a 343rd character would need 1029 bytes
    // before its NUL.
    EXPECT_EQ(1026u, slot(prop.comment).size()) << "342 characters of 3 bytes";
}

TEST(SummaryInfo, SlotsAreCutAtCharacterBoundaries)
{
    // The two characters differ in width in each set: this one takes 4 bytes in UTF-8 and 4 in
    // UTF-16, the kana 3 and 2. The cut therefore falls at a different place for title and
    // subject.
    const std::string wide = "\xF0\xA0\xAE\xB7"; // U+20BB7
    const std::string kana = "\xE3\x81\x82";     // U+3042
    struct Case {
        const char* set;
        int bigEndian;
        int width;
        std::string title, subject; // expected, in the output set's bytes
    };
    std::string titleUtf8 = "AB", subjectUtf8 = "AB";
    for (int i = 0; i < 256; ++i)
        titleUtf8 += wide; // 2 + 1024 bytes: one more would pass 1027
    for (int i = 0; i < 341; ++i)
        subjectUtf8 += kana; // 2 + 1023 bytes
    // Both strings start with the 4 bytes of "AB". After 255 pairs the title is at 1024 bytes, and
    // 2 more would fit before the NUL, but they would hold only half a pair. The subject uses
    // those 2 bytes and reaches 1026.
    std::string title16 = utf16be("AB"), subject16 = utf16be("AB");
    for (int i = 0; i < 255; ++i)
        title16 += utf16be(wide); // 4 + 1020 bytes: the next pair would split at 1026
    for (int i = 0; i < 511; ++i)
        subject16 += utf16be(kana); // 4 + 1022 bytes
    // In this set both characters take 2 bytes, so title and subject stop at the same length,
    // 1026. One byte stays free because the next character needs two.
    std::string titleSjis = "AB", subjectSjis = "AB";
    for (int i = 0; i < 512; ++i)
        titleSjis += "\x81\xAC"; // the geta mark, 2 + 1024 bytes
    for (int i = 0; i < 512; ++i)
        subjectSjis += "\x82\xA0"; // 2 + 1024 bytes: the next would end at 1028
    const Case cases[] = {
        {"UTF-8", 0, 1, titleUtf8, subjectUtf8},
        {"UTF-16", 1, 2, title16, subject16},
        // U+20BB7 is not in WINDOWS31J: each becomes the set's substitute.
        {"WINDOWS31J", 0, 1, titleSjis, subjectSjis},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        TEXTINFO_V5 ti = textInfo(c.set, c.bigEndian);
        VYR_PROPERTY prop;
        ASSERT_EQ(0, SummaryInfo(ownFixture("long_props.cfb").c_str(), &ti, &prop, nullptr));
        EXPECT_EQ(c.title, slot(prop.title, c.width));
        EXPECT_EQ(c.subject, slot(prop.subject, c.width));
        // The NUL has the width of the set's unit, so UTF-16 text must leave 2 bytes free and the
        // others 1.
        EXPECT_LE(slot(prop.title, c.width).size() + c.width, sizeof prop.title);
        // The tail has to be zero right behind the cut, so no part of the character that did not
        // fit may remain there.
        EXPECT_TRUE(zeroAfter(prop.subject, c.subject.size()));
    }
    // Line breaks inside a property are kept as they are.
    TEXTINFO_V5 ti = textInfo("UTF-8");
    VYR_PROPERTY prop;
    ASSERT_EQ(0, SummaryInfo(ownFixture("long_props.cfb").c_str(), &ti, &prop, nullptr));
    // The break comes through as both of its bytes, so a caller that needs a single line has to
    // replace it.
    EXPECT_EQ("Line one\r\nLine two", slot(prop.author));
}

TEST(SummaryInfo, StatusCodes)
{
    TEXTINFO_V5 ti = textInfo("UTF-8");
    VYR_PROPERTY prop;
    struct Case {
        std::string path;
        int status;
    };
    // Separates files that cannot be opened, files that are no usable compound file, and files
    // that open but have property sets that are absent or unusable. The last kind still counts as
    // success, with empty slots.
    const Case cases[] = {
        {fixture("no_such.doc"), QF_ERR_OPEN_INPUT},
        {fixture("office"), QF_ERR_OPEN_INPUT}, // a directory
        {fixture("make_cfb.py"), QF_ERR_FORMAT},
        {fixture("dirloop.cfb"), QF_ERR_FORMAT}, // damaged beyond opening
        {fixture("shift12.cfb"), QF_OK},         // no property sets: empty slots
        {fixture("ps_badsection.cfb"), QF_OK},   // a set that cannot be parsed is left out
        {fixture("ps_hugestring.cfb"), QF_OK},
        {fixture("ps_docsummary_only.cfb"), QF_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Refilled for each case, so the checks below show that the record is zeroed on the
        // failing paths too. Callers may read the slots whatever the status is.
        std::memset(&prop, 'x', sizeof prop);
        EXPECT_EQ(c.status, SummaryInfo(c.path.c_str(), &ti, &prop, nullptr));
        EXPECT_EQ("", slot(prop.title));
        EXPECT_EQ("", slot(prop.author));
        EXPECT_TRUE(zeroAfter(prop.version_number, 0)) << "the record is zeroed";
    }
    std::memset(&prop, 'x', sizeof prop);
    ASSERT_EQ(0, SummaryInfo(fixture("ps_docsummary_only.cfb").c_str(), &ti, &prop, nullptr));
    // This file gives an empty title and author in the loop above but does have a category, so one
    // property set is read even when the other is absent.
    EXPECT_EQ("Reports", slot(prop.category));
    // Each required pointer is checked in turn. A null path is an argument error, distinct from a
    // path that cannot be opened. The last parameter is null in the successful calls too, so it is
    // optional.
    EXPECT_EQ(QF_ERR_ARGUMENT, SummaryInfo(nullptr, &ti, &prop, nullptr));
    EXPECT_EQ(QF_ERR_ARGUMENT, SummaryInfo(fixture("basic.cfb").c_str(), nullptr, &prop, nullptr));
    EXPECT_EQ(QF_ERR_ARGUMENT, SummaryInfo(fixture("basic.cfb").c_str(), &ti, nullptr, nullptr));
}

} // namespace
