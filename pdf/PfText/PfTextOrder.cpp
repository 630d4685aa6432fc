// Optional passes over a page's converted text items: reading order (top
// of the page downwards, left to right within a line) and the removal of
// text drawn twice at almost the same place to imitate a bold face.
//
// The order is a merge sort over the precedence rule rather than a
// selection sort: a page of many thousand items sorts in milliseconds, and
// the sort stays within the list however odd the positions (the rule is no
// strict ordering for overlapping items).
#include "PdfText.h"
#include "pf_internal.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace DER_OVOZOZUZU {

namespace {

// Takes the larger of the two vertical matrix terms, so text turned by 90 degrees, where d is 0,
// still gets a height: size 10 with d = 1.2 gives 12.
double lineHeight(const TxtTD& q)
{
    const CmTD& m = q.prop.matrix;
    const double c = std::fabs(m.c), d = std::fabs(m.d);
    return double(q.prop.fontSize) * (c > d ? c : d);
}

double middle(const TxtTD& q)
{
    return double(q.prop.y) + 0.5 * lineHeight(q);
}

bool xRule(const TxtTD& p, const TxtTD& q)
{
    const double xp = p.prop.x, xq = q.prop.x;
    if (xp > xq)
        return xp - xq > 0.6 * lineHeight(p);
    if (xp < xq)
        return xp + double(p.prop.width) > xq + double(q.prop.width);
    return false;
}

// Whether q comes before p.
bool precedes(const TxtTD& q, const TxtTD& p)
{
    const float yp = p.prop.y, yq = q.prop.y;
    if (yp == yq)
        return p.prop.x > q.prop.x;
    const double h = lineHeight(p);
    const double dy = std::fabs(double(yp) - double(yq));
    // Within 0.4 of p's height both count as one line: at height 10, baselines 3 apart are ordered
    // by x. If the starts nearly coincide, an item less than half as wide as p goes first.
    if (dy < 0.4 * h) {
        return p.prop.x > q.prop.x || (std::fabs(double(p.prop.x) - double(q.prop.x)) < 0.2 * h &&
                                       double(p.prop.width) > 2.0 * double(q.prop.width));
    }
    if (yp < yq) {
        // y grows upwards, so q is the higher one here. It goes first outright once p's top is
        // below q's middle: p at 100 and q at 106, both 10 high, give 110 < 111.
        if (double(yp) + h < middle(q))
            return true;
        return middle(p) > middle(q) && xRule(p, q);
    }
    return middle(p) < middle(q) && xRule(p, q);
}

// Moves p to c's place and style; p keeps its own codes, codeCount and codeOffsets.
void takeAttributes(TxtTD* p, const TxtTD* c)
{
    std::memcpy(p->prop.charsetName, c->prop.charsetName, sizeof p->prop.charsetName);
    std::memcpy(p->prop.langName, c->prop.langName, sizeof p->prop.langName);
    p->prop.fontSize = c->prop.fontSize;
    p->prop.fontIndex = c->prop.fontIndex;
    p->prop.charSpace = c->prop.charSpace;
    p->prop.wordSpace = c->prop.wordSpace;
    p->prop.x = c->prop.x;
    p->prop.y = c->prop.y;
    p->prop.width = c->prop.width;
    p->prop.matrix = c->prop.matrix;
    p->prop.vertical = c->prop.vertical;
    p->codeSet = c->codeSet;
    p->textObjectNo = c->textObjectNo;
}

// The entry stays in the list and keeps its buffer; only its text is gone.
void emptyItem(TxtTD* item)
{
    item->codes.length = 0;
    item->codes.position = 0;
    if (item->codes.data)
        item->codes.data[0] = 0;
}

int codeLength(const TxtTD* item)
{
    return item->codes.data && item->codes.length > 0 ? item->codes.length : 0;
}

} // namespace

// Merges runs of width 1, 2, 4 and so on, keeping the left item on ties. Entries must not be null,
// since precedes dereferences them.
int OrderTextByYXAxis(WorkInfoTD* work)
{
    std::vector<TxtTD*>& list = work->pageInfo.txtList;
    const size_t n = list.size();
    if (n < 2)
        return PF_OK;
    std::vector<TxtTD*> buffer(n);
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            const size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) {
                // An item of the right run goes first only when it precedes.
                if (precedes(*list[j], *list[i]))
                    buffer[k++] = list[j++];
                else
                    buffer[k++] = list[i++];
            }
            while (i < mid)
                buffer[k++] = list[i++];
            while (j < hi)
                buffer[k++] = list[j++];
        }
        // The merged pass becomes the input of the next one, and after the last pass the page's
        // own list holds the result.
        list.swap(buffer);
    }
    return PF_OK;
}

// Compares each item only with p, the last one kept for comparison, so copies are found only when
// they are near neighbours in the list.
int ProcBoldText(WorkInfoTD* work)
{
    std::vector<TxtTD*>& list = work->pageInfo.txtList;
    if (list.size() < 2)
        return PF_OK;
    TxtTD* p = list[0];
    for (size_t k = 1; k < list.size(); ++k) {
        TxtTD* c = list[k];
        if (!p || !c) {
            p = c ? c : p;
            continue;
        }
        const int lc = codeLength(c), lp = codeLength(p);
        // Past this test c's data pointer is not null, which the comparisons below rely on.
        if (lc < 2 && (!c->codes.data || c->codes.data[0] == 0)) {
            emptyItem(c);
            takeAttributes(p, c);
            continue;
        }
        // A lone space leaves p as it is, so a space between two drawings of a word does not hide
        // the repeat.
        if (lc < 2 && lc > 0 && c->codes.data[0] == 0x20)
            continue;
        const float size = c->prop.fontSize;
        const CmTD& m = c->prop.matrix;
        // The tolerance is 15 percent of the scaled size, 1.5 units at size 10 and scale 1. For
        // text turned by 90 degrees a and d vanish, so b and c stand in.
        const double tolX =
            std::fabs(m.a) > 0.01 ? 0.15 * size * std::fabs(m.a) : 0.15 * size * std::fabs(m.b);
        const double tolY =
            std::fabs(m.d) > 0.01 ? 0.15 * size * std::fabs(m.d) : 0.15 * size * std::fabs(m.c);
        const double dx = std::fabs(double(p->prop.x) - double(c->prop.x));
        const double dy = std::fabs(double(p->prop.y) - double(c->prop.y));
        const double de =
            std::fabs((double(p->prop.x) + p->prop.width) - (double(c->prop.x) + c->prop.width));
        bool sameEnd = false;
        if (dx < tolX && dy < tolY) {
            if (lp == lc &&
                (lp == 0 || std::memcmp(p->codes.data, c->codes.data, size_t(lp)) == 0)) {
                if (lp > 0) {
                    emptyItem(c);
                    // Moving p to the latest copy lets a drifting series match: with tolerance
                    // 1.5, copies at 100, 101 and 102 all collapse, though the last is 2 from the
                    // first.
                    takeAttributes(p, c);
                } else {
                    emptyItem(p);
                    p = c;
                }
                continue;
            }
            if (lp < lc && std::memcmp(p->codes.data, c->codes.data, size_t(lp)) == 0) {
                // c begins with p's text, so that part is cut from c. The shift is p's width with
                // c's character spacing in place of p's: width 30, 5 codes and spacing 0 against
                // 0.2 give 31. c's right end stays put.
                const float shift = p->prop.width - p->prop.charSpace * float(p->codeCount) +
                                    c->prop.charSpace * float(p->codeCount);
                c->prop.x += shift;
                c->prop.width -= shift;
                c->codeCount -= p->codeCount;
                c->prop.y = p->prop.y;
                const int rest = lc - lp;
                // Source and target overlap, hence memmove. The terminator fits because rest is
                // less than the old length.
                std::memmove(c->codes.data, c->codes.data + lp, size_t(rest));
                c->codes.data[rest] = 0;
                c->codes.length = c->codes.position = rest;
                p = c;
                continue;
            }
            sameEnd = true;
        } else if (dx >= tolX) {
            if (de < tolX && dy < tolY)
                sameEnd = true;
            else {
                p = c;
                continue;
            }
        } else {
            p = c;
            continue;
        }
        if (sameEnd) {
            // Only a strictly longer p whose right end meets c's can hold c as its tail.
            if (de >= tolX || lp <= lc) {
                p = c;
                continue;
            }
            if (std::memcmp(p->codes.data + (lp - lc), c->codes.data, size_t(lc)) == 0) {
                // The tail is cut from p and stays in c, its width converted to p's spacing. With
                // equal spacing, a five-byte p of width 50 and a two-byte c of width 20 leave p
                // three bytes and width 30.
                p->prop.width -= c->prop.width - c->prop.charSpace * float(c->codeCount) +
                                 float(c->codeCount) * p->prop.charSpace;
                p->codeCount -= c->codeCount;
                std::memset(p->codes.data + (lp - lc), 0, size_t(lc));
                p->codes.length = p->codes.position = lp - lc;
            }
            p = c;
        }
    }
    return PF_OK;
}

} // namespace DER_OVOZOZUZU
