// The plug-in through its exported entries on the drawings that
// fixtures/gen_dwg.py writes: texts, order, statuses and output removal.
#include "dwg_test_support.h"

#include <gtest/gtest.h>

using namespace dwgtest;

TEST(DwgEntry, TextsInReadingOrder)
{
    struct Case {
        const char* file;
        std::string want;
    } cases[] = {
        {"order.dwg", bom8("C2A0B5")},
        // One position: the pre-pass leaves A, B, C as B, C, A.
        {"same_position.dwg", bom8("BCA")},
        // TEXT, MTEXT, TOLERANCE, then the model-space attribute definition's
        // tag; the attribute of an insert is not written on its own.
        {"kinds.dwg", bom8("Title \xCF\x86"
                           "25Text\r\n2nd\xCF\x86"
                           "0.5DEFTAG")},
        // Only attributes: the fallback writes them in position order,
        // leaving out the attribute that carries its tag.
        {"attributes.dwg", bom8("DEFlow")},
        {"codes.dwg", bom8("Ac\xE3\x82\xA3\xE3\x81\x82"
                           "abc")},
        {"cjk.dwg", bom8("\xE3\x81\x82")},
        {"empty_first.dwg", bom8("abcde")},
        {"factor2.dwg", bom8("paged")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Extracted e = extract(fixture(c.file), textInfo());
        EXPECT_EQ(e.status, QF_OK);
        EXPECT_EQ(e.bytes, c.want);
        const Extracted s = extractStream(fixture(c.file), textInfo());
        EXPECT_EQ(s.status, QF_OK);
        EXPECT_EQ(s.bytes, c.want);
    }
}

TEST(DwgEntry, ManyTextsSortWithAnAllocatedStack)
{
    const Extracted e = extract(fixture("many.dwg"), textInfo());
    ASSERT_EQ(e.status, QF_OK);
    std::string want;
    for (int y = 1000; y >= 0; --y) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "t%04d;", y);
        want += buf;
    }
    EXPECT_EQ(e.bytes, bom8(want));
}

TEST(DwgEntry, NoTextRemovesTheOutput)
{
    for (const char* file : {"notext.dwg", "nosections.dwg"}) {
        SCOPED_TRACE(file);
        const Extracted e = extract(fixture(file), textInfo());
        EXPECT_EQ(e.status, QF_ERR_NO_TEXT);
        EXPECT_FALSE(e.exists);
        const Extracted s = extractStream(fixture(file), textInfo());
        EXPECT_EQ(s.status, QF_ERR_NO_TEXT);
        EXPECT_EQ(s.bytes, "");
    }
}

TEST(DwgEntry, VersionsAndShortFiles)
{
    const std::string drawing = readFile(fixture("order.dwg"));
    struct Case {
        const char* name;
        std::string bytes;
        int status;
    } cases[] = {
        {"AC1024 followed by a non-zero byte", "AC1024\x01" + drawing.substr(7), -1},
        // Read as AC1024: its header block finds no page map.
        {"AC1024 with another version's body", std::string("AC1024\0", 7) + drawing.substr(7),
         QF_ERR_NO_TEXT},
        {"AC1015", std::string("AC1015\0", 7) + drawing.substr(7), -1},
        {"AC1018", std::string("AC1018\0", 7) + drawing.substr(7), -1},
        {"not a drawing", "hello world, this is text", -1},
        {"under seven bytes", "AC102", QF_ERR_READ},
        {"empty", "", QF_ERR_READ},
        {"signature only", std::string("AC1021\0", 7), QF_ERR_READ},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Extracted e = extractBytes(c.bytes, textInfo());
        EXPECT_EQ(e.status, c.status);
        EXPECT_FALSE(e.exists);
    }
}

TEST(DwgEntry, OpenFailures)
{
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di{};
    TempDir dir;
    // An output in a folder that does not exist.
    EXPECT_EQ(GetTextWithErrCallback(fixture("order.dwg").c_str(), dir.file("none/out.txt").c_str(),
                                     &ti, &di, nullptr),
              QF_ERR_OPEN_OUTPUT);
    // A missing input.
    EXPECT_EQ(GetTextWithErrCallback(dir.file("missing.dwg").c_str(), dir.file("out.txt").c_str(),
                                     &ti, &di, nullptr),
              QF_ERR_OPEN_OUTPUT);
    EXPECT_FALSE(fileExists(dir.file("out.txt")));
    EXPECT_EQ(GetTextWithErrCallback(nullptr, dir.file("out.txt").c_str(), &ti, &di, nullptr),
              QF_ERR_ARGUMENT);
}
