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

class OverprintFilter
{
public:
    // Whether the block repeats a block drawn before on the page: the same
    // text at the same size and direction, moved along its baseline less
    // than half its width and by at most a fraction of its size either
    // way. The other blocks are kept to compare the later ones with; their
    // bytes must stay valid until the page ends (the engine's are).
    bool repeats(const tagBLOCKINFONODE& b);

private:
    struct Kept {
        const unsigned char* text;
        int32_t length;
        float x, y, width, size, a, b;
        int32_t vertical;
    };
    bool sameText(const Kept& k, const tagBLOCKINFONODE& b) const;
    // The blocks kept by a hash of their text, with where each one stands
    // side by side: a page that draws one text again and again (a line of
    // one-glyph pieces, a column of one-character lines) passes over those
    // far off without working out their distances. Only the last few of a
    // text are ever compared with: each text keeps no more, the oldest
    // giving way, so that a page of one text drawn a million times keeps
    // no million blocks.
    struct SameText {
        // Where each stands is in its record: one allocation a text, most
        // texts of a page being drawn once.
        std::vector<Kept> kept;
        size_t next = 0; // where the next block goes once kept is full
        // How far every block ever kept reaches (those given way too): a
        // block beyond it by more than its reach has none near (a line
        // drawn on, a column of lines going down the page).
        float left = 0, right = 0, top = 0, bottom = 0;
    };
    std::unordered_map<uint64_t, SameText> byText_;
    static void keep(SameText& same, const tagBLOCKINFONODE& b);
};

} // namespace vyrpdf

#endif
