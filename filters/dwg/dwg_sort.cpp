// Reading order of the texts: higher y first, then lower x. A quicksort
// pre-pass leaves ranges of ten entries or fewer alone and an insertion
// sort finishes the list; entries at one position come out in the order
// the pre-pass leaves them, which hosts see in their output.
#include "dwg_internal.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vyrdwg {

namespace {

double sortKey(double v)
{
    return std::isnan(v) ? -HUGE_VAL : v;
}

// True when a sorts strictly before b in the final reading order.
bool readsBefore(const DwgCompEntry& a, const DwgCompEntry& b)
{
    const double ya = sortKey(a.CompY), yb = sortKey(b.CompY);
    if (ya != yb)
        return ya > yb;
    return sortKey(a.CompX) < sortKey(b.CompX);
}

} // namespace

int dwg_compare(const DwgCompEntry& a, const DwgCompEntry& b)
{
    if (a.CompY < b.CompY)
        return 1;
    if (a.CompY == b.CompY && a.CompX >= b.CompX)
        return 1;
    return 0;
}

void dwg_qsort(std::vector<DwgCompEntry>& list, int32_t low, int32_t high)
{
    if (high <= low)
        return;
    // One range a pushed pair; the stack never holds more pairs than the
    // list has entries.
    std::vector<std::pair<int32_t, int32_t>> stack;
    stack.reserve(list.size() <= 1000 ? 1000 : list.size());
    stack.emplace_back(low, high);
    const int32_t n = high - low + 1;
    while (!stack.empty()) {
        const int32_t lo = stack.back().first, hi = stack.back().second;
        stack.pop_back();
        const int32_t m = lo + (hi - lo) / 2;
        std::swap(list[m], list[hi]);
        int32_t i = lo - 1, j = hi;
        do {
            if (i + 1 <= hi)
                ++i;
            while (dwg_compare(list[i], list[m]) == 0 && i + 1 <= hi)
                ++i;
            if (j != 0)
                --j;
            while (dwg_compare(list[j], list[m]) == 1 && j != 0)
                --j;
            std::swap(list[i], list[j]);
        } while (i < j);
        std::swap(list[i], list[j]);
        std::swap(list[i], list[hi]);
        if (i - lo > 9)
            stack.emplace_back(lo, i - 1);
        if (hi - i > 9)
            stack.emplace_back(i + 1, hi);
    }
    dwg_inssort(list, n);
}

// The insertion sort moves an entry down while it sorts strictly before
// its predecessor, so entries at one position keep the order the pre-pass
// left them in: that is a stable sort, done here in n log n steps (the
// pre-pass may leave entries far from their place, and moving them one by
// one took seconds on large drawings). A position that is no number sorts
// last.
void dwg_inssort(std::vector<DwgCompEntry>& list, int32_t count)
{
    std::stable_sort(list.begin(), list.begin() + count, readsBefore);
}

namespace {

// Where no two entries share a position the reading order is fully decided
// by the positions, whatever the pre-pass does to the list; only entries
// at one position depend on it. So a list without such ties is sorted
// directly, and one that is already in reading order is left alone (the
// usual case for generated drawings, where the pre-pass took longest).
bool sortWithoutTies(std::vector<DwgCompEntry>& list)
{
    bool ordered = true;
    for (size_t k = 1; k < list.size(); ++k) {
        if (!readsBefore(list[k - 1], list[k])) {
            ordered = false;
            break;
        }
    }
    if (ordered)
        return true;
    std::vector<DwgCompEntry> sorted(list);
    std::sort(sorted.begin(), sorted.end(), readsBefore);
    for (size_t k = 1; k < sorted.size(); ++k) {
        if (!readsBefore(sorted[k - 1], sorted[k]))
            return false;
    }
    list.swap(sorted);
    return true;
}

} // namespace

// ---- the R2000/R2004 build's own sort --------------------------------------------------
// A median-of-three quicksort that leaves ranges of ten entries or fewer to
// an insertion sort. Entries whose y are unordered (a NaN) count as equal,
// so they stay where the passes leave them; hosts see that order.

int compare(const DwgCompEntry& a, const DwgCompEntry& b)
{
    if (a.CompY > b.CompY)
        return -1;
    if (a.CompY < b.CompY)
        return 1;
    if (!(a.CompY == b.CompY))
        return 0;
    if (a.CompX < b.CompX)
        return -1;
    if (a.CompX > b.CompX)
        return 1;
    return 0;
}

bool less(const DwgCompEntry& a, const DwgCompEntry& b)
{
    return compare(a, b) == -1;
}

void exch(DwgCompEntry* list, int32_t a, int32_t b)
{
    std::swap(list[a], list[b]);
}

namespace {

// The steps of the quicksort with the comparison given, every comparison
// counted. Positions a drawing chose against the median of three would
// make the passes quadratic; once the whole sort has spent its budget of
// comparisons, each range still to be split is sorted at once instead.
// Ordinary lists (random ones, rows that rise and fall, many equal or NaN
// positions) stay far below the budget, so their order is the plain
// algorithm's; a negative budget means none.
template <class Before> struct QuickSort {
    Before before;
    int64_t budget;
    int64_t count = 0;

    bool lessThan(const DwgCompEntry& a, const DwgCompEntry& b)
    {
        ++count;
        return before(a, b);
    }

    void compExch(DwgCompEntry* list, int32_t a, int32_t b)
    {
        if (lessThan(list[b], list[a]))
            exch(list, a, b);
    }

    int32_t pivot(DwgCompEntry* list, int32_t lo, int32_t hi)
    {
        if (hi - lo < 3)
            return hi;
        const int32_t mid = lo + (hi - lo) / 2;
        exch(list, mid, hi - 1);
        compExch(list, lo, hi - 1);
        compExch(list, lo, hi);
        compExch(list, hi - 1, hi);
        return hi - 1;
    }

    int32_t partitionSub(DwgCompEntry* list, int32_t l, int32_t r, int32_t p)
    {
        const DwgCompEntry v = list[p];
        int32_t i = l, j = r;
        for (;;) {
            while (lessThan(list[i], v) && i != r)
                ++i;
            --j;
            while (lessThan(v, list[j]) && j != l)
                --j;
            if (i >= j)
                break;
            exch(list, i, j);
            ++i;
        }
        exch(list, i, r);
        return i;
    }

    int32_t partition(DwgCompEntry* list, int32_t lo, int32_t hi)
    {
        const int32_t p = pivot(list, lo, hi);
        if (hi - lo < 3)
            return partitionSub(list, lo, hi, p);
        return partitionSub(list, lo + 1, hi - 1, p);
    }

    // The smaller part is sorted by the call, the larger by the loop, so
    // the calls nest no deeper than the list's size in bits.
    void run(DwgCompEntry* list, int32_t lo, int32_t hi)
    {
        while (hi > lo && hi - lo > 9) {
            if (budget >= 0 && count > budget) {
                std::stable_sort(list + lo, list + hi + 1,
                                 [this](const DwgCompEntry& a, const DwgCompEntry& b) {
                                     ++count;
                                     return readsBefore(a, b);
                                 });
                return;
            }
            const int32_t m = partition(list, lo, hi);
            if (m - lo > hi - m) {
                run(list, m + 1, hi);
                hi = m - 1;
            } else {
                run(list, lo, m - 1);
                lo = m + 1;
            }
        }
    }
};

struct PlainLess {
    bool operator()(const DwgCompEntry& a, const DwgCompEntry& b) const { return less(a, b); }
};

struct GivenLess {
    EntryBefore before;
    void* arg;
    bool operator()(const DwgCompEntry& a, const DwgCompEntry& b) const
    {
        return before(a, b, arg);
    }
};

QuickSort<PlainLess> plainSteps()
{
    return QuickSort<PlainLess>{PlainLess(), -1};
}

} // namespace

void comp_exch(DwgCompEntry* list, int32_t a, int32_t b)
{
    plainSteps().compExch(list, a, b);
}

int32_t get_pivot(DwgCompEntry* list, int32_t lo, int32_t hi)
{
    return plainSteps().pivot(list, lo, hi);
}

int32_t partition_sub(DwgCompEntry* list, int32_t l, int32_t r, int32_t p)
{
    return plainSteps().partitionSub(list, l, r, p);
}

int32_t partition(DwgCompEntry* list, int32_t lo, int32_t hi)
{
    return plainSteps().partition(list, lo, hi);
}

int64_t SortBudget(int64_t n)
{
    // 32 n log2 n: the plain passes take about n log2 n comparisons on
    // random positions and 2 to 4 n log2 n on rows that rise and fall
    // (1,000 to 1,000,000 entries), so no drawing that does not aim at the
    // median of three comes near it.
    int64_t bits = 1;
    for (int64_t k = n; k > 1; k >>= 1)
        ++bits;
    return 32 * n * bits;
}

int64_t quick_sort(DwgCompEntry* list, int32_t lo, int32_t hi)
{
    if (hi <= lo)
        return 0;
    QuickSort<PlainLess> q{PlainLess(), SortBudget(int64_t(hi) - lo + 1)};
    q.run(list, lo, hi);
    return q.count;
}

int64_t quick_sort_plain(DwgCompEntry* list, int32_t lo, int32_t hi, EntryBefore before, void* arg)
{
    QuickSort<GivenLess> q{GivenLess{before, arg}, -1};
    q.run(list, lo, hi);
    return q.count;
}

int64_t insert_sort(DwgCompEntry* list, int32_t lo, int32_t hi)
{
    if (hi <= lo)
        return 0;
    QuickSort<PlainLess> q = plainSteps();
    for (int32_t k = hi; k > lo; --k)
        q.compExch(list, k - 1, k);
    for (int32_t k = lo + 2; k <= hi; ++k) {
        const DwgCompEntry v = list[k];
        int32_t j = k;
        // The first entry of the order stands at lo; the bound only matters
        // when NaN positions leave no such entry.
        while (j > lo && q.lessThan(v, list[j - 1])) {
            list[j] = list[j - 1];
            --j;
        }
        list[j] = v;
    }
    return q.count;
}

int64_t dwg_sort(DwgCompEntry* list, int32_t lo, int32_t hi)
{
    const int64_t n = quick_sort(list, lo, hi);
    return n + insert_sort(list, lo, hi);
}

int order_comp(DwgContext* ctx)
{
    if (ctx->CompList.size() < 2)
        return QF_OK;
    if (ctx->Build == kBuildR2000) {
        dwg_sort(ctx->CompList.data(), 0, static_cast<int32_t>(ctx->CompList.size()) - 1);
        return QF_OK;
    }
    if (sortWithoutTies(ctx->CompList))
        return QF_OK;
    dwg_qsort(ctx->CompList, 0, static_cast<int32_t>(ctx->CompList.size()) - 1);
    return QF_OK;
}

} // namespace vyrdwg
