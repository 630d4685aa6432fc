// The CMap library: name search over the version sets, the code-to-CID
// lookup with its parent fallback, and concurrent first calls.
#include "pdfres.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

struct FindCase {
    const char* name;
    int version;
    bool alsoHigher;
    int result;
    int index;
    int supplement;
    int wmode;
    const char* ordering;
};

TEST(CMapFind, Table)
{
    const FindCase cases[] = {
        {"UniJIS-UCS2-H", 16, true, 0, 96, 4, 0, "Japan1"},
        {"UniJIS-UCS2-H", 1, true, 0, 42, 2, 0, "Japan1"},
        {"UniJIS-UCS2-H", 2, true, 0, 71, 4, 0, "Japan1"},
        {"UniJIS-UTF16-V", 8, true, 0, 110, 6, 1, "Japan1"},
        {"UniCNS-UTF16-V", 8, true, 0, 106, 4, 1, "CNS1"},
        // A PDF 1.3 document naming a PDF 1.5 CMap gets it through the
        // upward search, and only with it.
        {"UniJIS-UTF16-H", 1, true, 0, 100, 5, 0, "Japan1"},
        {"UniJIS-UTF16-H", 1, false, 1, 0, 0, 0, ""},
        {"Identity-H", 16, true, 0, 29, 0, 0, "Identity"},
        {"Identity-V", 4, true, 0, 30, 0, 1, "Identity"},
        {"UniKS-UTF16-V", 16, true, 0, 132, 1, 1, "Korea1"},
        // Letter case counts; unknown names and flags below 1 find nothing.
        {"unijis-ucs2-h", 16, true, 1, 0, 0, 0, ""},
        {"UNIJIS-UCS2-H", 4, true, 1, 0, 0, 0, ""},
        {"No-Such-CMap", 16, true, 1, 0, 0, 0, ""},
        {"UniJIS-UCS2-H", 0, true, 1, 0, 0, 0, ""},
        {"UniJIS-UCS2-H", -4, true, 1, 0, 0, 0, ""},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " v" + std::to_string(c.version));
        ResCMapTD out;
        std::memset(&out, 0x5A, sizeof out);
        ASSERT_EQ(pr_FindCmap(c.name, c.version, &out, c.alsoHigher), c.result);
        if (c.result != 0) {
            EXPECT_EQ(out.index, 0x5A5A5A5A); // untouched
            continue;
        }
        EXPECT_EQ(out.index, c.index);
        EXPECT_EQ(out.supplement, c.supplement);
        EXPECT_EQ(out.wmode, c.wmode);
        EXPECT_STREQ(out.registry, "Adobe");
        EXPECT_STREQ(out.ordering, c.ordering);
    }
    EXPECT_EQ(pr_FindCmap(nullptr, 16, nullptr, true), 1);
}

TEST(CMapCid, IdentityMapsTwoByteCodesToThemselves)
{
    for (int row : {29, 30}) {
        EXPECT_EQ(pr_FindCid(row, 0x1234), 0x1234u);
        EXPECT_EQ(pr_FindCid(row, 0x0000), 0u);
        EXPECT_EQ(pr_FindCid(row, 0xFFFF), 0xFFFFu);
        EXPECT_EQ(pr_FindCid(row, 0x10000), 0u);
        EXPECT_EQ(pr_FindCid(row, 0xFFFFFFFFu), 0u);
    }
}

TEST(CMapCid, VerticalRowsFallBackToTheirParents)
{
    ResCMapTD out{};
    ASSERT_EQ(pr_FindCmap("UniJIS-UTF16-V", 8, &out, true), 0);
    // A vertical form of its own...
    EXPECT_EQ(pr_FindCid(out.index, 0x3001), 7887u);
    EXPECT_NE(pr_FindCid(109, 0x3001), 7887u);
    // ... and a code only the horizontal parent maps.
    EXPECT_EQ(pr_FindCid(out.index, 0x4E00), 1200u);
    EXPECT_EQ(pr_FindCid(109, 0x4E00), 1200u);

    // ETenms-B5-V (15) -> ETenms-B5-H (14) -> ETen-B5-H (12).
    EXPECT_EQ(pr_FindCid(15, 0xA14B), 13646u); // row 15's own
    EXPECT_NE(pr_FindCid(14, 0xA14B), 13646u);
    EXPECT_EQ(pr_FindCid(15, 0x41), 34u); // row 14's proportional Latin
    EXPECT_EQ(pr_FindCid(14, 0x41), 34u);
    EXPECT_EQ(pr_FindCid(15, 0xA140), 99u); // only row 12
    EXPECT_EQ(pr_FindCid(12, 0xA140), 99u);
}

TEST(CMapCid, UnmappedCodesAndBadRowsGiveZero)
{
    EXPECT_EQ(pr_FindCid(-1, 0x41), 0u);
    EXPECT_EQ(pr_FindCid(133, 0x41), 0u);
    EXPECT_EQ(pr_FindCid(1000000, 0x41), 0u);
    EXPECT_EQ(pr_FindCid(12, 0xFFFFFFFFu), 0u);
    // Every row has a table that maps something.
    int empty = 0;
    for (int row = 0; row < PR_CMAP_ROWS; ++row) {
        bool any = false;
        for (unsigned code : {0x20u, 0x41u, 0x4E00u, 0x8140u, 0xA140u, 0xB0A1u, 0xA1A1u, 0x3000u,
                              0xE38081u, 0x2121u})
            any = any || pr_FindCid(row, code) != 0;
        empty += any ? 0 : 1;
        EXPECT_TRUE(any) << "row " << row;
    }
    EXPECT_EQ(empty, 0);
}

TEST(CMapFind, ThreadsRacingTheFirstCallAgree)
{
    // CTest runs each test in a process of its own, so these are the
    // process's first calls: the index and the tables are built while the
    // threads race.
    std::vector<std::thread> threads;
    std::vector<int> index(8, -1);
    std::vector<unsigned> cid(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &index, &cid] {
            ResCMapTD out{};
            if (pr_FindCmap("UniGB-UTF16-V", 16, &out, true) == 0)
                index[size_t(t)] = out.index;
            cid[size_t(t)] = pr_FindCid(out.index, 0x4E00);
        });
    }
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < 8; ++t) {
        EXPECT_EQ(index[size_t(t)], 124);
        EXPECT_EQ(cid[size_t(t)], cid[0]);
    }
    EXPECT_NE(cid[0], 0u);
}

} // namespace
