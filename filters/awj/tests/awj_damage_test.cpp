// Damaged documents of both builds: chunk, cell-record, column and style
// bounds crafted past what the file holds end in 3000, under the
// sanitizers, with no output left behind.
#include "awj_test_support.h"

#include <gtest/gtest.h>

using namespace awjtest;

namespace {

TEST(AwjDamage, CraftedBoundsGive3000)
{
    const char* stems[] = {
        "bad_cell_offset", // a cell record offset beyond its chunk
        "bad_chunk_len",   // a cell chunk longer than its block
        "bad_last_col",    // a last column above 255
        "bad_row_blocks",  // r1 - r0 of 1,024 or more
        "bad_styl_count",  // STYL entries past the record's end
        "bad_def_size",    // database definitions below 122 bytes
        "bad_db_style",    // database style entries past the chunk
    };
    for (const char* b : {"awj", "cwj"}) {
        const Plugin& p = plugin(b);
        for (const char* stem : stems) {
            const std::string name = std::string(stem) + "." + b;
            Extracted e = extract(p, fixture(name), textInfo(), docInfo(p));
            EXPECT_EQ(e.status, 3000) << name;
            EXPECT_FALSE(e.exists) << name;
            EXPECT_EQ(extractStream(p, fixture(name), textInfo(), docInfo(p)).status, 3000) << name;
        }
    }
}

TEST(AwjDamage, EveryPrefixEndsInAStatus)
{
    // Cut documents of every kind: the walk ends in a status, never a
    // crash or a hang.
    for (const char* b : {"awj", "cwj"}) {
        const Plugin& p = plugin(b);
        for (const char* stem : {"wp", "sheet", "db", "embedded", "formats"}) {
            const std::string whole = readFile(fixture(std::string(stem) + "." + b));
            TempDir dir;
            const std::string path = dir.file("cut");
            for (size_t n = 0; n < whole.size(); n += 7) {
                FILE* f = std::fopen(path.c_str(), "wb");
                ASSERT_TRUE(f);
                std::fwrite(whole.data(), 1, n, f);
                std::fclose(f);
                Extracted e =
                    extract(p, path, textInfo(QF_OPT_EMBED | QF_OPT_CONTINUE), docInfo(p));
                EXPECT_TRUE(e.status == 0 || e.status == 3000 || e.status == 3003 ||
                            e.status == 25 || e.status == 4001 || e.status == 12)
                    << stem << " " << n << " " << e.status;
            }
        }
    }
}

} // namespace
