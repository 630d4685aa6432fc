// Damaged drawings: truncations and byte changes of the generated fixtures
// end in a status, never a crash, a hang or unbounded memory (the test
// build runs under the address and undefined-behaviour checkers).
#include "dwg_test_support.h"

#include <gtest/gtest.h>

#include <set>

using namespace dwgtest;

namespace {

const std::set<int> kStatuses = {QF_OK,          -1,           QF_ERR_MEMORY,
                                 QF_ERR_READ,    QF_ERR_IO,    QF_ERR_FORMAT,
                                 QF_ERR_NO_TEXT, QF_ERR_LIMIT, QF_ERR_WALK_LIMIT};

struct Random {
    uint64_t state;
    uint32_t next()
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 33);
    }
};

} // namespace

TEST(DwgDamage, TruncationsAndFlips)
{
    for (const char* name : {"kinds.dwg", "factor2.dwg", "codes.dwg"}) {
        SCOPED_TRACE(name);
        const std::string good = readFile(fixture(name));
        ASSERT_FALSE(good.empty());
        Random rnd{std::hash<std::string>()(name)};
        for (int i = 0; i < 16; ++i) {
            const size_t cut = rnd.next() % good.size();
            const Extracted e = extractBytes(good.substr(0, cut), textInfo());
            EXPECT_TRUE(kStatuses.count(e.status)) << "cut at " << cut << ": " << e.status;
        }
        for (int i = 0; i < 50; ++i) {
            std::string bad = good;
            const int flips = 1 + rnd.next() % 8;
            for (int f = 0; f < flips; ++f) {
                // Mostly inside the header and the maps, where sizes live.
                const size_t at =
                    (rnd.next() % 2) ? 0x80 + rnd.next() % 0x400 : rnd.next() % bad.size();
                bad[at % bad.size()] = static_cast<char>(rnd.next());
            }
            const Extracted e = extractBytes(bad, textInfo());
            EXPECT_TRUE(kStatuses.count(e.status)) << "flip round " << i << ": " << e.status;
        }
    }
}
