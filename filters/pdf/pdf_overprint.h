// Text drawn again over itself: a shadow or a contour drawn behind the
// text (shadowtext, bclogo, contour), a typewriter face that draws every
// glyph twice a little apart, headings made bold by drawing them again a
// fraction of a point aside. Each copy is the same text, one reader sees
// once.
#ifndef QF_PDF_OVERPRINT_H
#define QF_PDF_OVERPRINT_H

#include "pdf_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace vyrpdf {

// A hash of a text's bytes (FNV-1a), to find what was kept of it.
inline uint64_t textHash(const unsigned char* p, int32_t n)
{
    uint64_t h = 1469598103934665603ull;
    for (int32_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

class OverprintFilter
{
public:
    // Whether the block repeats a block drawn before on the page: the same
    // text at the same size and direction, moved along its baseline less
    // than half its width and by at most a fraction of its size either
    // way. The other blocks are kept to compare the later ones with; their
    // bytes must stay valid until the page ends (the engine's are).
    // hash: textHash of the block's text, which the caller has worked out.
    bool repeats(const tagBLOCKINFONODE& b, uint64_t hash)
    {
        if (!b.text || b.length <= 0 || !(b.fontSize > 0) || !std::isfinite(b.x) ||
            !std::isfinite(b.y))
            return false;
        SameText& same = slotOf(hash);
        const float reach = kReach * b.fontSize;
        // Rounding keeps order: a difference to the box's edge past the
        // reach is one to every block inside it.
        if (same.newest == kNone || b.x - same.right > reach || same.left - b.x > reach ||
            b.y - same.bottom > reach || same.top - b.y > reach) {
            keep(same, b);
            return false;
        }
        return near(same, b, reach);
    }
    // Forgets the blocks of the page before, keeping the room they took
    // (one document's pages draw alike), and takes room for the blocks a
    // page is expected to draw at once.
    void startPage(size_t blocks);

private:
    // One kept block, with the one of its text kept before it; and the
    // newest one of its text before it on another baseline (y) than its
    // own, with how many that passes over (this one included) and how far
    // those reach along x: a block too far across from one of a line's
    // blocks, or too far along from all of them, is so from each of them,
    // and the line's earlier pieces of the text are passed over at once.
    struct Kept {
        float x, y;
        const unsigned char* text;
        int32_t length;
        int32_t vertical;
        float width, size, a, b;
        uint32_t older;
        uint32_t otherBaseline;
        uint32_t onBaseline;
        float baselineLeft, baselineRight;
        // How far up and down the page this block and the older ones of
        // its text reach: a block beyond that by more than its reach has
        // none of them near, and the search back stops there.
        float fromTop, fromBottom;
    };
    bool sameText(const Kept& k, const tagBLOCKINFONODE& b) const;
    // The blocks kept by a hash of their text, with where each one stands
    // side by side: a page that draws one text again and again (a line of
    // one-glyph pieces, a column of one-character lines) passes over those
    // far off without working out their distances. Only the last few of a
    // text are ever compared with (kCompared), from the newest back.
    struct SameText {
        uint64_t hash = 0;
        uint32_t newest = kNone; // kNone: no block of the text kept yet
        uint32_t count = 0;
        // The page the slot was taken on: a slot of another page is free,
        // so that a page starts without emptying the table.
        uint32_t page = 0;
        // How far every block of the text reaches: a block beyond it by
        // more than its reach has none near (a line drawn on, a column of
        // lines going down the page).
        float left = 0, right = 0, top = 0, bottom = 0;
    };
    static constexpr uint32_t kNone = UINT32_MAX;
    // A copy stands from its text, along and across its baseline together,
    // less than this share of the size: the texts farther off either way
    // need no closer look.
    static constexpr float kReach = 0.6f;
    // An open table (a power of two long, at most half full) and the kept
    // blocks of every text in one pool: no allocation a block or a text.
    std::vector<SameText> table_ = std::vector<SameText>(64);
    size_t used_ = 0;
    uint32_t page_ = 1;
    std::vector<Kept> kept_;
    SameText& slotOf(uint64_t hash)
    {
        if (2 * (used_ + 1) > table_.size())
            grow();
        const size_t mask = table_.size() - 1;
        size_t i = size_t(hash) & mask;
        while (table_[i].page == page_ && table_[i].hash != hash)
            i = (i + 1) & mask;
        SameText& t = table_[i];
        if (t.page != page_) {
            t.page = page_;
            t.hash = hash;
            t.newest = kNone;
            t.count = 0;
            ++used_;
        }
        return t;
    }
    // Doubles the table (its texts of this page kept).
    void grow();
    // Whether a kept block of the text near enough is one the block
    // repeats; else keeps the block.
    bool near(SameText& same, const tagBLOCKINFONODE& b, float reach);
    void keep(SameText& same, const tagBLOCKINFONODE& b)
    {
        uint32_t otherBaseline = same.newest, onBaseline = 1;
        float left = b.x, right = b.x;
        float fromTop = b.y, fromBottom = b.y;
        if (same.newest == kNone) {
            same.left = same.right = b.x;
            same.top = same.bottom = b.y;
        } else {
            same.left = std::min(same.left, b.x);
            same.right = std::max(same.right, b.x);
            same.top = std::min(same.top, b.y);
            same.bottom = std::max(same.bottom, b.y);
            const Kept& before = kept_[same.newest];
            fromTop = std::min(fromTop, before.fromTop);
            fromBottom = std::max(fromBottom, before.fromBottom);
            if (before.y == b.y) {
                otherBaseline = before.otherBaseline;
                onBaseline = before.onBaseline + 1;
                left = std::min(left, before.baselineLeft);
                right = std::max(right, before.baselineRight);
            }
        }
        kept_.push_back(Kept{b.x, b.y, b.text, b.length, b.vertical, b.width, b.fontSize, b.a, b.b,
                             same.newest, otherBaseline, onBaseline, left, right, fromTop,
                             fromBottom});
        same.newest = uint32_t(kept_.size() - 1);
        ++same.count;
    }
};

} // namespace vyrpdf

#endif
