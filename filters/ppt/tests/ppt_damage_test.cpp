// Damaged presentations: every structure read from the file is bounded by
// what is really there. Truncations and byte flips of every fixture end in
// a status code (the sanitizer build turns any memory fault into a
// failure), and a failure leaves no output behind; a few hand-made faults
// end in the exact status.
#include "ppt_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using namespace ppttest;

namespace {

using qftest::Random;

const std::set<int>& kStatuses = qftest::filterStatuses();

std::vector<std::string> fixtureFiles()
{
    return qftest::filesWithExtension(QF_PPT_FIXTURES, ".ppt");
}

// Options that take the walk through tags, page marks, objects and the limit.
const uint32_t kOptions[] = {
    0,
    0x40002,
    QF_OPT_EMBED | QF_OPT_CONTINUE | QF_OPT_GO_ON,
    0x80000 | QF_OPT_LIMIT | QF_OPT_WALK_LIMIT,
};

void check(const std::string& path, int round, const std::string& what)
{
    TEXTINFO_V5 ti = textInfo((round & 4) ? "UTF-16" : "UTF-8", kOptions[round % 4]);
    ti.Size = 300;
    VYR_DOCINFO di = docInfo((round & 8) ? 1000 : -1);
    Extracted r = (round & 16) ? extract(path, ti, di, "fixture") : extract(path, ti, di);
    EXPECT_TRUE(kStatuses.count(r.status)) << what << ": status " << r.status;
    // Under 0x8000 an object's failure is kept with the output: the codes of
    // its filter, and the 3002 of bad_object.ppt's damaged object record.
    const bool objectFailed = (r.status >= QF_CHILD_UNKNOWN && r.status <= QF_CHILD_NO_TEXT) ||
                              (r.status == QF_ERR_FORMAT && (kOptions[round % 4] & QF_OPT_GO_ON) &&
                               what.rfind("bad_object.ppt", 0) == 0);
    const bool kept = r.status == QF_OK || r.status == QF_ERR_LIMIT || objectFailed;
    if (!kept) {
        EXPECT_FALSE(r.exists) << what << ": status " << r.status;
    }
    if (round % 3 == 0) {
        int page = round % 2;
        Extracted p = extractPage(path, &page, ti, di);
        EXPECT_TRUE(kStatuses.count(p.status)) << what << " (page): status " << p.status;
    }
}

TEST(PptDamage, TruncationsAndFlipsEndInAStatus)
{
    TempDir dir;
    Random rnd{20240601};
    for (const std::string& name : fixtureFiles()) {
        const std::string bytes = readFile(fixture(name));
        if (bytes.empty())
            continue;
        int round = 0;
        for (size_t cut :
             {bytes.size() / 2, bytes.size() - 1, bytes.size() - 512, bytes.size() * 3 / 4}) {
            if (cut >= bytes.size())
                continue;
            const std::string path = dir.write("cut.ppt", bytes.substr(0, cut));
            check(path, round++, name + " cut at " + std::to_string(cut));
        }
        // Flips in the second half, where the document stream and the
        // directory usually lie, and anywhere.
        for (int i = 0; i < 24; ++i) {
            std::string damaged = bytes;
            const int n = 1 + static_cast<int>(rnd.next() % 4);
            for (int k = 0; k < n; ++k) {
                size_t at = (i & 1) ? rnd.next() % damaged.size()
                                    : damaged.size() / 2 + rnd.next() % (damaged.size() / 2);
                damaged[at] = static_cast<char>(damaged[at] ^ (1u << (rnd.next() % 8)));
            }
            const std::string path = dir.write("flip.ppt", damaged);
            check(path, round++, name + " flip " + std::to_string(i));
        }
    }
}

TEST(PptDamage, RecordsLongerThanTheirStream)
{
    // A document stream whose first record claims more bytes than there
    // are: the length is refused before anything is allocated for it.
    const std::string bytes = readFile(fixture("writer.ppt"));
    TempDir dir;
    Random rnd{7};
    int damaged = 0, seen = 0;
    for (size_t at = 0; at + 8 <= bytes.size() && damaged < 64; ++at) {
        // text atoms of writer.ppt: TextCharsAtom type 0x0FA0, version 0;
        // the first is the master's placeholder, whose walk loses only its
        // own text
        if (bytes.compare(at, 4, std::string("\x00\x00\xA0\x0F", 4)) != 0 || seen++ == 0)
            continue;
        std::string copy = bytes;
        uint32_t len = 0x7FFFFF00u + (rnd.next() & 0xFF);
        for (int k = 0; k < 4; ++k)
            copy[at + 4 + k] = static_cast<char>(len >> (8 * k));
        Extracted r = extract(dir.write("long.ppt", copy), textInfo());
        EXPECT_EQ(QF_ERR_FORMAT, r.status) << at;
        EXPECT_FALSE(r.exists);
        ++damaged;
    }
    EXPECT_GT(damaged, 0);
}

} // namespace
