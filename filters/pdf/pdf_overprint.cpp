// Text drawn again over itself (pdf_overprint.h).
#include "pdf_overprint.h"

#include "pdf_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vyrpdf {

namespace {

// How far a copy may stand from the text it repeats, in the text's size,
// along its baseline and across it. Measured over Debian's documentation:
// shadows stand up to 0.2 along and 0.4 across (shadowtext's offset of
// 4 pt at 10 pt), a typewriter face's copies and contours up to 0.07 each
// way, bold by overstrike within 0.05. A single glyph is held closer:
// tall delimiters, chess boards and diagrams stack one glyph 0.2 to 0.45
// of its size apart, and a stack is no copy.
constexpr float kAlong = 0.3f;
constexpr float kAcross = 0.5f;
constexpr float kGlyphNear = 0.15f;
// A copy's baseline turns from its text's by less than this (in its unit
// vector, about 14 degrees): the typewriter face tilts each copy of a
// glyph by up to 8 degrees at random, the two copies up to 16 apart at the
// most, 11 on the pages measured.
constexpr float kTurn = 0.25f;
// A copy's size differs from its text's by less than this share.
constexpr float kSizeShare = 0.05f;
// The earlier blocks of the same text a block is compared with: a contour
// draws a line a dozen times around itself; a page of dot leaders draws
// one text thousands of times.
constexpr size_t kCompared = 64;

} // namespace

bool OverprintFilter::sameText(const Kept& k, const tagBLOCKINFONODE& b) const
{
    return k.length == b.length && k.vertical == b.vertical &&
           std::memcmp(k.text, b.text, size_t(b.length)) == 0;
}

void OverprintFilter::startPage(size_t blocks)
{
    kept_.clear();
    used_ = 0;
    if (++page_ == 0) {
        // The count went round: every slot is made free at once.
        std::fill(table_.begin(), table_.end(), SameText());
        page_ = 1;
    }
    // A page of more grows as it goes.
    blocks = std::min<size_t>(blocks, size_t(1) << 16);
    if (2 * blocks + 2 > table_.size()) {
        size_t slots = table_.size();
        while (slots < 2 * blocks + 2)
            slots *= 2;
        table_.assign(slots, SameText());
    }
    if (kept_.capacity() < blocks)
        kept_.reserve(blocks);
}

void OverprintFilter::grow()
{
    std::vector<SameText> old(2 * table_.size());
    old.swap(table_);
    const size_t mask = table_.size() - 1;
    for (const SameText& t : old) {
        if (t.page != page_)
            continue;
        size_t i = size_t(t.hash) & mask;
        while (table_[i].page == page_)
            i = (i + 1) & mask;
        table_[i] = t;
    }
}

bool OverprintFilter::near(SameText& same, const tagBLOCKINFONODE& b, float reach)
{
    static_assert(kReach * kReach > kAlong * kAlong + kAcross * kAcross &&
                      kReach * kReach > 2 * kGlyphNear * kGlyphNear,
                  "the reach holds every copy");
    // The baseline's direction, as a unit vector, once a kept block near
    // enough has the same text.
    float ua = 1, ub = 0;
    bool unit = false;
    // From the newest kept block back. A copy stands within the reach
    // either way (kReach): the others need no closer look.
    const uint32_t count = std::min<uint32_t>(same.count, kCompared);
    uint32_t at = same.newest;
    for (uint32_t back = 0; back < count;) {
        const Kept& k = kept_[at];
        // Rounding keeps order here too: past the reach of where k and the
        // older ones stand across is past that of each of them.
        if (b.y - k.fromBottom > reach || k.fromTop - b.y > reach)
            break;
        if (!(std::fabs(k.y - b.y) <= reach) || b.x - k.baselineRight > reach ||
            k.baselineLeft - b.x > reach) {
            // So are the older ones on k's baseline (rounding keeps
            // order, as with the box): on to the next one.
            back += k.onBaseline;
            at = k.otherBaseline;
            continue;
        }
        ++back;
        at = k.older;
        if (!(std::fabs(k.x - b.x) <= reach) || !sameText(k, b) ||
            std::fabs(k.size - b.fontSize) > kSizeShare * b.fontSize)
            continue;
        if (!unit) {
            const float norm = lengthOf(b.a, b.b);
            ua = norm > 0 ? b.a / norm : 1;
            ub = norm > 0 ? b.b / norm : 0;
            unit = true;
        }
        const float kn = lengthOf(k.a, k.b);
        if (std::fabs((kn > 0 ? k.a / kn : 1) - ua) > kTurn ||
            std::fabs((kn > 0 ? k.b / kn : 0) - ub) > kTurn)
            continue;
        const float dx = b.x - k.x, dy = b.y - k.y;
        float along = dx * ua + dy * ub, across = dy * ua - dx * ub;
        if (b.vertical)
            std::swap(along, across);
        along = std::fabs(along);
        across = std::fabs(across);
        const float width = std::max(b.width, k.width);
        const bool glyph = b.shown == 1;
        if (along <= (glyph ? kGlyphNear : kAlong) * b.fontSize && along < 0.5f * width &&
            across <= (glyph ? kGlyphNear : kAcross) * b.fontSize) {
            return true;
        }
    }
    keep(same, b);
    return false;
}

} // namespace vyrpdf
