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

void comp_exch(DwgCompEntry* list, int32_t a, int32_t b)
{
    if (less(list[b], list[a]))
        exch(list, a, b);
}

int32_t get_pivot(DwgCompEntry* list, int32_t lo, int32_t hi)
{
    if (hi - lo < 3)
        return hi;
    const int32_t mid = lo + (hi - lo) / 2;
    exch(list, mid, hi - 1);
    comp_exch(list, lo, hi - 1);
    comp_exch(list, lo, hi);
    comp_exch(list, hi - 1, hi);
    return hi - 1;
}

int32_t partition_sub(DwgCompEntry* list, int32_t l, int32_t r, int32_t p)
{
    const DwgCompEntry v = list[p];
    int32_t i = l, j = r;
    for (;;) {
        while (less(list[i], v) && i != r)
            ++i;
        --j;
        while (less(v, list[j]) && j != l)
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
    const int32_t p = get_pivot(list, lo, hi);
    if (hi - lo < 3)
        return partition_sub(list, lo, hi, p);
    return partition_sub(list, lo + 1, hi - 1, p);
}

namespace {

// The smaller part is sorted by the call, the larger by the loop, so the
// calls nest no deeper than the list's size in bits. Positions a drawing
// chose to defeat the median of three would make the passes quadratic:
// past twice the size in bits of partitions a range is sorted at once
// (drawings that do not aim at it never get there, so their order stays).
void quickSortBounded(DwgCompEntry* list, int32_t lo, int32_t hi, int depth)
{
    while (hi > lo && hi - lo > 9) {
        if (depth-- == 0) {
            std::stable_sort(list + lo, list + hi + 1, readsBefore);
            return;
        }
        const int32_t m = partition(list, lo, hi);
        if (m - lo > hi - m) {
            quickSortBounded(list, m + 1, hi, depth);
            hi = m - 1;
        } else {
            quickSortBounded(list, lo, m - 1, depth);
            lo = m + 1;
        }
    }
}

} // namespace

void quick_sort(DwgCompEntry* list, int32_t lo, int32_t hi)
{
    int depth = 0;
    for (int64_t n = int64_t(hi) - lo + 1; n > 1; n >>= 1)
        depth += 2;
    quickSortBounded(list, lo, hi, depth);
}

void insert_sort(DwgCompEntry* list, int32_t lo, int32_t hi)
{
    if (hi <= lo)
        return;
    for (int32_t k = hi; k > lo; --k)
        comp_exch(list, k - 1, k);
    for (int32_t k = lo + 2; k <= hi; ++k) {
        const DwgCompEntry v = list[k];
        int32_t j = k;
        // The first entry of the order stands at lo; the bound only matters
        // when NaN positions leave no such entry.
        while (j > lo && less(v, list[j - 1])) {
            list[j] = list[j - 1];
            --j;
        }
        list[j] = v;
    }
}

void dwg_sort(DwgCompEntry* list, int32_t lo, int32_t hi)
{
    quick_sort(list, lo, hi);
    insert_sort(list, lo, hi);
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
