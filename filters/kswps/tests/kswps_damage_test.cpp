// Damaged documents end in a status code: bytes of every fixture changed at
// random (the same on every run), as a host would hand them over.
#include "kswps_test_support.h"

#include <gtest/gtest.h>

#include <set>

using namespace kswpstest;
using namespace qftest;
using namespace vyrkswps;

namespace {

TEST(KswpsDamage, RandomlyChangedFixturesEndInAStatus)
{
    const char* const files[] = {"minimal.wps", "notes.wps", "tables.wps", "embedded.wps",
                                 "embedded_frame.wps"};
    // 2001: a record without its '[' signature, a status of this filter.
    std::set<int> statuses = filterStatuses();
    statuses.insert(QF_ERR_ENCODING);
    Random rnd{42};
    TempDir dir;
    for (const char* name : files) {
        SCOPED_TRACE(name);
        const std::string original = readFile(fixture(name));
        for (int round = 0; round < 80; ++round) {
            std::string bytes = original;
            const int changes = 1 + static_cast<int>(rnd.next() % 8);
            for (int i = 0; i < changes; ++i) {
                // Mostly the streams' bytes, which follow the compound
                // file's first sectors.
                const size_t at = 512 + rnd.next() % (bytes.size() - 512);
                bytes[at] = static_cast<char>(rnd.next() & 0xFF);
            }
            const std::string src = dir.write("damaged.wps", bytes);
            const uint32_t option1 = round % 2 ? (kOpt1Extract | kOpt1GoOn) : 0;
            Result r = extractFile(src, round % 3 ? kCode2002 : kCode2003,
                                   round % 4 ? 0 : QF_OPT_LIMIT, option1, 200);
            EXPECT_TRUE(statuses.count(r.status)) << r.status;
            TEXTINFO_V5 ti = textInfo();
            VYR_DOCINFO di = docInfo(3000, kCode2002);
            VYR_PROPERTY p;
            const int ps = GetProperty(src.c_str(), &ti, &p, &di);
            EXPECT_TRUE(statuses.count(ps)) << ps;
        }
    }
}

} // namespace
