// Damaged documents: the structures read from the file are bounded by what
// is really there. Truncations, byte flips and extreme FIB values of every
// fixture end in a status code (the sanitizer build turns any memory fault
// into a failure), and a failure leaves no output behind.
#include "doc_builder.h"
#include "doc_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using namespace doctest;

namespace {

using qftest::Random;

const std::set<int>& kStatuses = qftest::filterStatuses();

std::vector<std::string> fixtureFiles()
{
    return qftest::filesWithExtension(QF_DOC_FIXTURES, ".doc");
}

// Options that take the walk through fields, deleted text, headers, objects
// and the limit, in turn.
const uint32_t kOptions[][2] = {
    {0, 0},
    {0x40000, 0x2000},
    {QF_OPT_EMBED | QF_OPT_CONTINUE | QF_OPT_GO_ON, 0},
    {0x80000 | QF_OPT_LIMIT | QF_OPT_WALK_LIMIT, 0x2000},
};

void check(const std::string& path, uint32_t option, uint32_t option1, const std::string& what)
{
    TEXTINFO_V5 ti = textInfo("UTF-8", option, option1);
    ti.Size = 300;
    Extracted r = extract(path, ti);
    EXPECT_TRUE(kStatuses.count(r.status)) << what << ": status " << r.status;
    // Under 0x8000 an object's failure is remembered with the output kept:
    // the codes of its filter, and the 3002 of no_pool.doc's object, whose
    // storage is not in the file.
    const bool objectFailed = (r.status >= QF_CHILD_UNKNOWN && r.status <= QF_CHILD_LIMIT2) ||
                              (r.status == QF_ERR_FORMAT && what.rfind("no_pool.doc", 0) == 0);
    bool kept =
        r.status == QF_OK || r.status == QF_ERR_LIMIT || ((option & QF_OPT_GO_ON) && objectFailed);
    if (!kept) {
        EXPECT_FALSE(r.exists) << what << ": status " << r.status;
    }
}

TEST(DocDamage, TruncatedFixtures)
{
    TempDir dir;
    for (const std::string& name : fixtureFiles()) {
        const std::string bytes = readFile(fixture(name));
        const size_t n = bytes.size();
        const size_t cuts[] = {1, 8, 511, 512, 513, 1024, n / 4, n / 2, n - 512, n - 100, n - 1};
        int k = 0;
        for (size_t cut : cuts) {
            if (cut == 0 || cut >= n)
                continue;
            std::string path = dir.write("cut.doc", bytes.substr(0, cut));
            const uint32_t* o = kOptions[k++ % 4];
            check(path, o[0], o[1], name + " cut at " + std::to_string(cut));
        }
    }
}

TEST(DocDamage, FlippedBytes)
{
    TempDir dir;
    Random rnd{0x5EED};
    for (const std::string& name : fixtureFiles()) {
        const std::string bytes = readFile(fixture(name));
        if (bytes.size() < 1024)
            continue;
        for (int round = 0; round < 24; ++round) {
            std::string damaged = bytes;
            // The compound-file header and directory stay mostly intact so
            // that the damage reaches the Word structures behind them.
            const int flips = 1 + static_cast<int>(rnd.next() % 6);
            for (int f = 0; f < flips; ++f) {
                size_t at = 512 + rnd.next() % (damaged.size() - 512);
                damaged[at] = static_cast<char>(rnd.next() & 0xFF);
            }
            std::string path = dir.write("flip.doc", damaged);
            const uint32_t* o = kOptions[round % 4];
            check(path, o[0], o[1], name + " round " + std::to_string(round));
        }
    }
}

// The file position of the FIB: the first identifier on a 64-byte boundary.
size_t fibAt(const std::string& bytes)
{
    for (size_t i = 0; i + 4 <= bytes.size(); i += 64) {
        unsigned char a = bytes[i], b = bytes[i + 1];
        if ((a == 0xEC || a == 0xDC) && b == 0xA5)
            return i;
        if (a == 0x97 && b == 0xA6)
            return i;
    }
    return std::string::npos;
}

TEST(DocDamage, ExtremeFibValues)
{
    TempDir dir;
    // Offsets of 32-bit FIB fields: Word 97 story counts, header, bin, CLX
    // and drawing tables; Word 6/95 counts and tables.
    const size_t word97[] = {24, 28, 76, 80, 84, 92, 100, 242, 246, 250, 254, 418, 422, 554, 558};
    const size_t word95[] = {24, 28, 52, 56, 60, 136, 140, 176, 180, 184, 188, 352, 356};
    const uint32_t values[] = {0, 1, 3, 0x7FFFFFFF, 0xFFFFFFFF, 0x10000};
    for (const char* name : {"complex.doc", "stories.doc", "wordart_records.doc", "word6.doc",
                             "word95_complex.doc", "word95_dbcs.doc", "headers.doc"}) {
        const std::string bytes = readFile(fixture(name));
        const size_t fib = fibAt(bytes);
        ASSERT_NE(std::string::npos, fib) << name;
        const bool is95 = static_cast<unsigned char>(bytes[fib]) != 0xEC;
        const size_t* fields = is95 ? word95 : word97;
        const size_t count =
            is95 ? sizeof word95 / sizeof word95[0] : sizeof word97 / sizeof word97[0];
        int k = 0;
        for (size_t f = 0; f < count; ++f) {
            for (uint32_t v : values) {
                std::string damaged = bytes;
                const uint32_t size = static_cast<uint32_t>(bytes.size());
                const uint32_t put = v == 0x10000 ? size - 1 : v;
                for (int i = 0; i < 4; ++i)
                    damaged[fib + fields[f] + i] = static_cast<char>((put >> (8 * i)) & 0xFF);
                std::string path = dir.write("fib.doc", damaged);
                const uint32_t* o = kOptions[k++ % 4];
                check(path, o[0], o[1],
                      std::string(name) + " field " + std::to_string(fields[f]) + " = " +
                          std::to_string(put));
            }
        }
    }
}

// Built documents whose tables contradict each other.
TEST(DocDamage, InconsistentTables)
{
    TempDir dir;
    WordDoc base;
    base.pieces = {{u16("One\r"), false}, {u16("two\r"), true}};
    base.runs = {{0, 2, std::string("\x55\x08\x01\x03\x6A\x00\xE1\xF5\x05", 9)}};
    // Story counts past the pieces, header tables of odd sizes, decreasing
    // header CPs, a multi-section header table, pieces out of order.
    std::vector<WordDoc> docs;
    for (bool complex : {false, true}) {
        WordDoc d = base;
        d.complex = complex;
        d.ccp[0] = 3;
        d.ccp[2] = 200;
        d.plcfHdd = {0, 0, 0, 0, 0, 0, 0, 0, 9, 4, 1, 0xFFFFFFFF, 3, 2};
        docs.push_back(d);
        d.plcfHdd = {0, 0, 0, 0, 0,  0,  0,  5,          1, 2, 3, 4, 5,
                     6, 7, 8, 9, 10, 11, 12, 0xFFFFFFFF, 3, 0, 0, 0};
        docs.push_back(d);
        d.plcfHdd = {1, 2, 3};
        d.ccp[2] = 1;
        d.streamOrder = {1, 0};
        docs.push_back(d);
    }
    int k = 0;
    for (const WordDoc& d : docs) {
        std::string path = dir.write("tables.doc", buildWord97(d));
        for (const uint32_t* o : {kOptions[0], kOptions[1], kOptions[2], kOptions[3]})
            check(path, o[0], o[1], "document " + std::to_string(k));
        ++k;
    }
}

} // namespace
