// Text drawn again over itself: a shadow or a contour drawn behind the
// text (shadowtext, bclogo, contour), a typewriter face that draws every
// glyph twice a little apart, headings made bold by drawing them again a
// fraction of a point aside. Each copy is the same text, one reader sees
// once.
#ifndef QF_PDF_OVERPRINT_H
#define QF_PDF_OVERPRINT_H

#include "pdf_internal.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace vyrpdf {

// A hash of a text's bytes (FNV-1a), to find what was kept of it.
uint64_t textHash(const unsigned char* p, int32_t n);

class OverprintFilter
{
public:
    // Whether the block repeats a block drawn before on the page: the same
    // text at the same size and direction, moved along its baseline less
    // than half its width and by at most a fraction of its size either
    // way. The other blocks are kept to compare the later ones with; their
    // bytes must stay valid until the page ends (the engine's are).
    // hash: textHash of the block's text, which the caller has worked out.
    bool repeats(const tagBLOCKINFONODE& b, uint64_t hash);
    // Room for the blocks a page is expected to draw, taken at once.
    void expect(size_t blocks);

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
    };
    bool sameText(const Kept& k, const tagBLOCKINFONODE& b) const;
    // The blocks kept by a hash of their text, with where each one stands
    // side by side: a page that draws one text again and again (a line of
    // one-glyph pieces, a column of one-character lines) passes over those
    // far off without working out their distances. Only the last few of a
    // text are ever compared with (kCompared), from the newest back.
    struct SameText {
        uint64_t hash = 0;
        uint32_t newest = kNone; // kNone: the slot is free
        uint32_t count = 0;
        // How far every block of the text reaches: a block beyond it by
        // more than its reach has none near (a line drawn on, a column of
        // lines going down the page).
        float left = 0, right = 0, top = 0, bottom = 0;
    };
    static constexpr uint32_t kNone = UINT32_MAX;
    // An open table (a power of two long, at most half full) and the kept
    // blocks of every text in one pool: no allocation a block or a text.
    std::vector<SameText> table_;
    size_t used_ = 0;
    std::vector<Kept> kept_;
    SameText& slotOf(uint64_t hash);
    void keep(SameText& same, const tagBLOCKINFONODE& b);
};

} // namespace vyrpdf

#endif
