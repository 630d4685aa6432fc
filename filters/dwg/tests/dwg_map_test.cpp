// Handle references, modular chars, the object map and the walk limits, on
// hand-made bytes.
#include "dwg_internal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using namespace vyrdwg;

namespace {

DwgBitReader readerOn(const std::vector<uint8_t>& b, int64_t objSize)
{
    DwgBitReader r;
    r.reset(b.data(), b.size(), objSize);
    return r;
}

} // namespace

TEST(DwgHandles, CodesCountsAndValues)
{
    {
        const std::vector<uint8_t> b = {0x30};
        DwgBitReader r = readerOn(b, 8);
        r.HandleValue = 77;
        ReadHandle(r);
        EXPECT_EQ(r.HandleCode, 3);
        EXPECT_EQ(r.HandleValue, 0u);
    }
    {
        const std::vector<uint8_t> b = {0x52, 0x12, 0x34};
        DwgBitReader r = readerOn(b, 8);
        ReadHandle(r);
        EXPECT_EQ(r.HandleCode, 5);
        EXPECT_EQ(r.HandleCount, 2);
        EXPECT_EQ(r.HandleValue, 0x1234u);
    }
    {
        // Six bytes, but the object ends after three: only code and count.
        const std::vector<uint8_t> b = {0x46, 1, 2, 3, 4, 5, 6};
        DwgBitReader r = readerOn(b, 4);
        r.HandleValue = 99;
        ReadHandle(r);
        EXPECT_EQ(r.HandleValue, 99u);
        EXPECT_EQ(r.Pos, 8u);
        // Inside the object: the low four bytes.
        DwgBitReader r2 = readerOn(b, 7);
        ReadHandle(r2);
        EXPECT_EQ(r2.HandleValue, 0x03040506u);
    }
    {
        // The jogged reader refuses code 8 with five bytes.
        const std::vector<uint8_t> b = {0x85, 1, 2, 3, 4, 5};
        DwgBitReader r = readerOn(b, 6);
        r.HandleValue = 7;
        ReadJoggedHandle(r);
        EXPECT_EQ(r.HandleValue, 7u);
        EXPECT_EQ(r.Pos, 8u);
    }
}

TEST(DwgMap, ModularChars)
{
    struct Case {
        std::vector<uint8_t> bytes;
        bool magnitude;
        int32_t want;
        size_t last;
    } cases[] = {
        {{0x45}, false, 69, 0},         // one byte: all seven bits
        {{0x81, 0x41}, false, -129, 1}, // sign in the last byte
        {{0x81, 0x41}, true, 129, 1},   // read as a magnitude
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, false, -1, 4},
        {{0x81}, false, 1, 0}, // cut by the buffer's end
    };
    for (const Case& c : cases) {
        size_t i = 0;
        EXPECT_EQ(ReadModularChar(c.bytes.data(), c.bytes.size(), &i, c.magnitude), c.want);
        EXPECT_EQ(i, c.last);
    }
    const std::vector<uint8_t> u = {0x82, 0x01};
    size_t i = 0;
    EXPECT_EQ(ReadUnsignedModularChar(u.data(), u.size(), &i), 130);
    EXPECT_EQ(i, 1u);
}

namespace {

std::vector<uint8_t> block(const std::vector<uint8_t>& pairs)
{
    std::vector<uint8_t> b;
    const size_t z = pairs.size() + 2;
    b.push_back(static_cast<uint8_t>(z >> 8));
    b.push_back(static_cast<uint8_t>(z & 0xFF));
    b.insert(b.end(), pairs.begin(), pairs.end());
    b.push_back(0xAA);
    b.push_back(0xBB);
    return b;
}

const std::vector<uint8_t> kEnd = {0x00, 0x02, 0x00, 0x00};

} // namespace

TEST(DwgMap, Pairs)
{
    DwgContext ctx;
    // First pair absolute: handle 0x10 at 0x45 = 69; then +1 and 0x45 = -5;
    // then a two-byte handle delta and a two-byte offset delta.
    std::vector<uint8_t> h = block({0x10, 0x45, 0x01, 0x45, 0x81, 0x01, 0x82, 0x00});
    h.insert(h.end(), kEnd.begin(), kEnd.end());
    ctx.Section[kSecHandles] = h;
    ctx.Section[kSecObjects].assign(200, 0);
    ASSERT_EQ(ReadObjMap(&ctx), QF_OK);
    ASSERT_EQ(ctx.ObjMap.size(), 3u);
    EXPECT_EQ(ctx.ObjMap[0].handle, 0x10);
    EXPECT_EQ(ctx.ObjMap[0].offset, 69u);
    EXPECT_EQ(ctx.ObjMap[1].handle, 0x11);
    EXPECT_EQ(ctx.ObjMap[1].offset, 64u);
    EXPECT_EQ(ctx.ObjMap[2].handle, 0x11 + 129);
    EXPECT_EQ(ctx.ObjMap[2].offset, 64u + 2);

    // A closing block first: no entries.
    ctx.Section[kSecHandles] = kEnd;
    ASSERT_EQ(ReadObjMap(&ctx), QF_OK);
    EXPECT_TRUE(ctx.ObjMap.empty());

    // An offset beyond the object data.
    ctx.Section[kSecHandles] = block({0x10, 0x81, 0x7F});
    EXPECT_EQ(ReadObjMap(&ctx), QF_ERR_FORMAT);

    // A block whose size runs past the section ends with the section.
    std::vector<uint8_t> cut = block({0x10, 0x05, 0x01, 0x01});
    cut[1] = 0x40;
    ctx.Section[kSecHandles] = cut;
    EXPECT_EQ(ReadObjMap(&ctx), QF_OK);
    EXPECT_GE(ctx.ObjMap.size(), 2u);
}

TEST(DwgMap, WalkLimit)
{
    DwgContext ctx;
    TEXTINFO_V5 ti{};
    std::strcpy(ti.GroupName, "UTF-8");
    Initial3(&ctx, &ti, nullptr);
    // One small object (a type that no reader takes) that every entry names.
    ctx.Section[kSecObjects] = {0x04, 0x00, 0x40 | 0x33 >> 2, 0x33 << 6 & 0xFF, 0, 0, 0, 0};
    ctx.ObjMap.assign(0x80001, ObjMapEntry{});
    ctx.Option = QF_OPT_WALK_LIMIT;
    EXPECT_EQ(ReadObj(&ctx), QF_ERR_WALK_LIMIT);
    ctx.ObjMap.resize(0x80000);
    EXPECT_EQ(ReadObj(&ctx), QF_OK);
    ctx.Option = 0;
    ctx.ObjMap.resize(0x80001);
    EXPECT_EQ(ReadObj(&ctx), QF_OK);
    EXPECT_TRUE(ctx.Items.empty());
}

TEST(DwgSort, PositionsAndTies)
{
    auto entry = [](double x, double y, int item) {
        DwgCompEntry e;
        e.CompX = x;
        e.CompY = y;
        e.CompItem = item;
        return e;
    };
    std::vector<DwgCompEntry> list = {entry(0, 10, 0), entry(5, 10, 1), entry(2, 20, 2)};
    dwg_qsort(list, 0, 2);
    EXPECT_EQ(list[0].CompItem, 2);
    EXPECT_EQ(list[1].CompItem, 0);
    EXPECT_EQ(list[2].CompItem, 1);

    list = {entry(1, 1, 0), entry(1, 1, 1), entry(1, 1, 2)};
    dwg_qsort(list, 0, 2);
    EXPECT_EQ(list[0].CompItem, 1);
    EXPECT_EQ(list[1].CompItem, 2);
    EXPECT_EQ(list[2].CompItem, 0);

    // Two at one position keep their order.
    list = {entry(1, 1, 0), entry(1, 1, 1)};
    dwg_qsort(list, 0, 1);
    EXPECT_EQ(list[0].CompItem, 0);

    // NaN positions take part without breaking the sort.
    list.clear();
    for (int i = 0; i < 50; ++i)
        list.push_back(entry(i % 3, (i % 7 == 0) ? NAN : i % 11, i));
    dwg_qsort(list, 0, 49);
    EXPECT_EQ(list.size(), 50u);
    EXPECT_EQ(dwg_compare(entry(0, NAN, 0), entry(0, 1, 1)), 0);
}

namespace {

DwgCompEntry sortEntry(double x, double y, int item)
{
    DwgCompEntry e;
    e.CompX = x;
    e.CompY = y;
    e.CompItem = item;
    return e;
}

bool plainBefore(const DwgCompEntry& a, const DwgCompEntry& b, void*)
{
    return less(a, b);
}

std::vector<int> itemsOf(const std::vector<DwgCompEntry>& list)
{
    std::vector<int> items;
    for (const DwgCompEntry& e : list)
        items.push_back(e.CompItem);
    return items;
}

// The R2000/R2004 sort as its passes go without any bound.
std::vector<int> plainOrder(std::vector<DwgCompEntry> list, int64_t* comparisons)
{
    const int32_t hi = static_cast<int32_t>(list.size()) - 1;
    *comparisons = quick_sort_plain(list.data(), 0, hi, plainBefore, nullptr);
    insert_sort(list.data(), 0, hi);
    return itemsOf(list);
}

// McIlroy's adversary: every entry starts as "gas" and is given a value
// only when a comparison needs one, always so that the pivot candidate
// loses. The values it hands out, as positions, make an order the passes
// split as badly as they can.
struct Adversary {
    std::vector<int> val;
    int gas;
    int solid = 0;
    int candidate = 0;

    explicit Adversary(int n) : val(static_cast<size_t>(n), n), gas(n) {}

    static bool before(const DwgCompEntry& a, const DwgCompEntry& b, void* arg)
    {
        Adversary* s = static_cast<Adversary*>(arg);
        const int x = a.CompItem, y = b.CompItem;
        if (s->val[x] == s->gas && s->val[y] == s->gas)
            s->val[x == s->candidate ? x : y] = s->solid++;
        if (s->val[x] == s->gas)
            s->candidate = x;
        else if (s->val[y] == s->gas)
            s->candidate = y;
        return s->val[x] < s->val[y];
    }
};

} // namespace

// Rows that rise and then fall, with several texts at each position and
// some positions that are no number: the budget of the R2000/R2004 sort is
// never reached, so the entries at one position come out as the plain
// passes leave them.
TEST(DwgSort, R2000OrdinaryListsKeepThePlainOrder)
{
    const int n = 100000;
    std::vector<DwgCompEntry> pipe;
    for (int i = 0; i < n; ++i) {
        const int rise = std::min(i, n - 1 - i) / 3;
        pipe.push_back(sortEntry(i % 2, i % 997 == 0 ? NAN : rise, i));
    }
    int64_t plain = 0;
    const std::vector<int> want = plainOrder(pipe, &plain);
    std::vector<DwgCompEntry> list = pipe;
    const int64_t used = quick_sort(list.data(), 0, n - 1);
    insert_sort(list.data(), 0, n - 1);
    EXPECT_EQ(itemsOf(list), want);
    EXPECT_LT(used, SortBudget(n));

    // Random positions with many ties.
    std::mt19937 rnd(7);
    for (int round = 0; round < 50; ++round) {
        std::vector<DwgCompEntry> r;
        for (int i = 0; i < 1000; ++i)
            r.push_back(sortEntry(rnd() % 4, rnd() % 40, i));
        std::vector<DwgCompEntry> sorted = r;
        dwg_sort(sorted.data(), 0, 999);
        EXPECT_EQ(itemsOf(sorted), plainOrder(r, &plain)) << round;
    }
}

// An order built against the median of three makes the plain passes
// quadratic; the sort still ends in n log n comparisons, in reading order.
TEST(DwgSort, R2000ListAgainstTheMedianOfThree)
{
    const int n = 8192;
    std::vector<DwgCompEntry> list;
    for (int i = 0; i < n; ++i)
        list.push_back(sortEntry(0, 0, i));
    // The adversary's run is the run of the plain passes on the order it
    // builds: the same comparisons, the same answers.
    Adversary adv(n);
    std::vector<DwgCompEntry> work = list;
    const int64_t plain = quick_sort_plain(work.data(), 0, n - 1, Adversary::before, &adv);
    for (int& v : adv.val)
        if (v == adv.gas)
            v = adv.solid++;
    for (int i = 0; i < n; ++i)
        list[i].CompY = n - adv.val[i];
    EXPECT_GT(plain, int64_t(n) * n / 8);

    const int64_t used = dwg_sort(list.data(), 0, n - 1);
    const int64_t nlogn = int64_t(n) * 13; // log2 8192
    EXPECT_LE(used, 40 * nlogn);
    for (int i = 1; i < n; ++i)
        ASSERT_GT(list[i - 1].CompY, list[i].CompY) << i;
}

TEST(DwgContainer, SectionsAndClasses)
{
    DwgContext ctx;
    TEXTINFO_V5 ti{};
    std::strcpy(ti.GroupName, "UTF-8");
    ASSERT_EQ(Initial2(&ctx, QF_DWG_FIXTURES "/kinds.dwg", &ti, nullptr), QF_OK);
    ctx.Version = 21;
    ASSERT_EQ(AnalysisFileStruct2007(&ctx), QF_OK);
    EXPECT_FALSE(ctx.Section[kSecHandles].empty());
    EXPECT_FALSE(ctx.Section[kSecObjects].empty());
    EXPECT_FALSE(ctx.FileBuf); // given back once the sections are built
    ASSERT_EQ(ReadClass(&ctx), QF_OK);
    // The arc dimension class has one instance; the radial one none.
    EXPECT_EQ(ctx.ArcDimClassSet, 1);
    EXPECT_EQ(ctx.ArcDimClass, 500);
    EXPECT_EQ(ctx.RadialLargeClassSet, 0);
    ASSERT_EQ(ReadObjMap(&ctx), QF_OK);
    ASSERT_EQ(ctx.ObjMap.size(), 6u);
    EXPECT_EQ(ctx.ObjMap[0].handle, 0x100);
    EXPECT_EQ(ctx.ObjMap[5].handle, 0x105);
    Dwg_Close(&ctx);
}

TEST(DwgContainer, FindStringAndInterleave)
{
    const uint8_t buf[] = {'x', 'A', 'B', 'C'};
    const uint8_t name[] = {'B', 'C'};
    // A name that ends at the buffer's end is not tried.
    EXPECT_EQ(FindString(buf, 4, name, 2), -1);
    EXPECT_EQ(FindString(buf, 4, name, 1), 2);
    // Two code words, three data bytes each: byte j of word i at j * 2 + i.
    uint8_t src[2 * 255] = {};
    for (int j = 0; j < 3; ++j) {
        src[j * 2] = static_cast<uint8_t>(10 + j);
        src[j * 2 + 1] = static_cast<uint8_t>(20 + j);
    }
    uint8_t dst[5] = {};
    PrevTreatData(src, dst, 2, 5, 3);
    const uint8_t want[] = {10, 11, 12, 20, 21};
    EXPECT_EQ(0, std::memcmp(dst, want, 5));
}

TEST(DwgMap, ObjectSizeBeyondTheSection)
{
    DwgContext ctx;
    TEXTINFO_V5 ti{};
    std::strcpy(ti.GroupName, "UTF-8");
    Initial3(&ctx, &ti, nullptr);
    // A two-word size of about 1 GiB in front of an ATTRIB type: the object
    // is read only as far as the section holds it.
    ctx.Section[kSecObjects] = {0xFF, 0xFF, 0xFF, 0x7F, 0x40, 0x80, 0xFF, 0xFF, 0xFF, 0xFF};
    ctx.ObjMap.assign(3, ObjMapEntry{});
    ASSERT_EQ(ReadObj(&ctx), QF_OK);
    EXPECT_LE(ctx.ReadBuffer.size(), 160u);
    EXPECT_LE(ctx.Bits.ObjSize, 8);
}
