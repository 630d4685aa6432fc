// The geometric questions the page-layout rules ask of two blocks, each
// answered once: sizes alike, baselines alike, overlap along the line,
// wholly before, a script's rise within the script window, and where a
// block stands along a turned line. The distances come from the measures
// (pdf_measures.h); y grows down the page.
//
// Where a coordinate is not a number every comparison is false: a rule that
// asks "apart" (offBaseline) and one that asks "alike" (sameBaseline) are
// then both false, as the rules were measured with.
#ifndef QF_PDF_GEOMETRY_H
#define QF_PDF_GEOMETRY_H

#include "pdf_internal.h"
#include "pdf_measures.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vyrpdf {

// A baseline whose text runs left to right along the page's x: upright
// horizontal blocks on an unturned page.
inline bool uprightFrom(const tagBLOCKINFONODE& b)
{
    return !b.vertical && b.quarterTurns == 0 && b.a > 0 && b.b == 0;
}

// The same, as the driver stored it once per block (the layout asks it of
// each pair of blocks many times).
inline bool upright(const tagBLOCKINFONODE& b)
{
    return b.uprightKnown >= 0 ? b.uprightKnown != 0 : uprightFrom(b);
}

// The length of a baseline's direction (a, b): hypot's, without its cost
// where the baseline runs along an axis, as nearly every one does (there
// hypot is exactly the other's magnitude).
inline float lengthOf(float a, float b)
{
    return b == 0 ? std::fabs(a) : a == 0 ? std::fabs(b) : std::hypot(a, b);
}

// Two baselines run the same way: their directions' unit vectors alike. A
// text matrix may carry the size (a font of size 1 scaled by 14), which
// turns no baseline.
inline bool sameDirection(const tagBLOCKINFONODE& p, const tagBLOCKINFONODE& q,
                          const LayoutMeasures& m)
{
    // Both rightwards along x, as nearly every pair runs: a / |a| is 1.
    if (p.b == 0 && q.b == 0 && p.a > 0 && q.a > 0 && std::isfinite(p.a) && std::isfinite(q.a) &&
        m.directionAlike > 0)
        return true;
    const float pn = lengthOf(p.a, p.b), qn = lengthOf(q.a, q.b);
    if (!(pn > 0) || !(qn > 0))
        return p.a == q.a && p.b == q.b;
    return std::fabs(p.a / pn - q.a / qn) < m.directionAlike &&
           std::fabs(p.b / pn - q.b / qn) < m.directionAlike;
}

// Where a block ends along x.
inline float endOf(const tagBLOCKINFONODE& b)
{
    return b.x + b.width;
}

// Where a block's middle stands along x.
inline float middleOf(const tagBLOCKINFONODE& b)
{
    return b.x + 0.5f * b.width;
}

// Two sizes (or any two lengths) within `within` of the size `of`.
inline bool sizesAlike(float a, float b, float within, float of)
{
    return std::fabs(a - b) <= within * of;
}

// Two blocks' baselines within `within` of the size `of`, and further off
// than `by` of it.
inline bool sameBaseline(const tagBLOCKINFONODE& p, const tagBLOCKINFONODE& q, float within,
                         float of)
{
    return std::fabs(p.y - q.y) <= within * of;
}
inline bool offBaseline(const tagBLOCKINFONODE& p, const tagBLOCKINFONODE& q, float by, float of)
{
    return std::fabs(p.y - q.y) > by * of;
}

// The two blocks share some stretch along x.
inline bool overlapAlong(const tagBLOCKINFONODE& p, const tagBLOCKINFONODE& q)
{
    return p.x < endOf(q) && q.x < endOf(p);
}

// The smaller of two sizes within the script window of the larger: the
// size superscripts and subscripts are set at.
inline bool inScriptWindow(float small, float large, const LayoutMeasures& m)
{
    return small > m.scriptSmallest * large && small <= m.scriptLargest * large;
}

// n stands wholly left of b: it starts before b and ends where b starts
// (the two ends meet: they are sums of rounded advances). Blocks that
// overlap, such as an accent drawn over its letter, keep their drawing
// order; but a glyph of no advance drawn at the origin of a right-to-left
// one (the second glyph of a lam-alef as a shaper draws it) stands at its
// left end, after it in reading order.
inline bool whollyBefore(const tagBLOCKINFONODE& n, const tagBLOCKINFONODE& b,
                         const LayoutMeasures& m)
{
    // Two marks of no advance over one letter (a Thai vowel and its tone
    // mark) keep the order they are drawn in, however the producer nudged
    // them apart.
    if (!b.rightToLeft && n.width <= m.noAdvance * n.fontSize &&
        b.width <= m.noAdvance * b.fontSize &&
        std::fabs(n.x - b.x) <= m.marksOverOneLetter * std::max(n.fontSize, b.fontSize))
        return false;
    if (n.x < b.x && endOf(n) <= b.x + m.endsMeet * n.fontSize)
        return true;
    return b.rightToLeft && (n.rightToLeft || n.length == 0) &&
           n.width <= m.noAdvance * n.fontSize && std::fabs(n.x - b.x) <= m.atOrigin * n.fontSize;
}

// n stands beside text as a raised or lowered mark of it would, either
// of them the mark: its size in the script window of the other's, its
// baseline within a script's most rise, less than the larger size before
// it (a title drawn after a smaller block far to its right is no mark).
inline bool markBeside(const tagBLOCKINFONODE& l, const tagBLOCKINFONODE& n,
                       const LayoutMeasures& m)
{
    const float small = std::min(l.fontSize, n.fontSize), large = std::max(l.fontSize, n.fontSize);
    return inScriptWindow(small, large, m) && std::fabs(l.y - n.y) <= m.scriptRiseMost * large &&
           l.x - endOf(n) < large;
}

// Marks that go on a letter (an accent, a combining mark) or right-to-left
// text, whose pieces come from its right end, at the meeting of l and n:
// those are drawn back over or before the last piece and stay as drawn.
inline bool drawnBackAsWritten(const tagBLOCKINFONODE& l, const tagBLOCKINFONODE& n)
{
    return n.clusterStart || l.clusterStart || n.accentStart || l.accentEnd || n.rightToLeft ||
           l.rightToLeftEnd;
}

// n, drawn after l, stands wholly left of where l starts, in a size more
// than a fifth off l's, on a baseline within a line of l's: the line of
// another column, whichever side of l's baseline (three columns drawn
// across, a title drawn after the running head beside it). l is the text
// the last piece stands on (textUnder); n in the last piece's own size on
// its baseline goes on with that piece, whatever it stands beside (an
// axis's tick labels drawn leftwards from the one beside its name). A
// piece that reaches over l (a radical over its index, a delimiter round
// it) is of its formula. Not a mark beside its text, nor what
// drawnBackAsWritten keeps.
inline bool anotherSizeDrawnLeftwards(const tagBLOCKINFONODE& l, const tagBLOCKINFONODE& last,
                                      const tagBLOCKINFONODE& n, const LayoutMeasures& m)
{
    // Where it starts first: most pieces are drawn on to the right.
    const float large = std::max(l.fontSize, n.fontSize);
    if (!(n.x < l.x))
        return false;
    const float lastLarge = std::max(last.fontSize, n.fontSize);
    if (sizesAlike(last.fontSize, n.fontSize, m.sizeAlike, lastLarge) &&
        sameBaseline(last, n, m.baselineAlike, lastLarge))
        return false;
    return upright(l) && upright(n) && endOf(n) <= l.x + m.endsMeet * n.fontSize &&
           !sizesAlike(l.fontSize, n.fontSize, m.sizesApart, large) &&
           std::fabs(l.y - n.y) < large && !markBeside(l, n, m) && !drawnBackAsWritten(l, n);
}

// Where a block's origin stands when its line is turned upright: x along
// its line, y across it, growing towards the lines that follow.
struct LinePoint {
    float x, y;
};
inline LinePoint alongLine(const tagBLOCKINFONODE& b)
{
    float ux = b.a, uy = -b.b;
    switch (((b.quarterTurns % 4) + 4) % 4) {
    case 1:
        ux = b.b;
        uy = b.a;
        break;
    case 2:
        ux = -b.a;
        uy = b.b;
        break;
    case 3:
        ux = -b.b;
        uy = -b.a;
        break;
    default:
        break;
    }
    const float norm = lengthOf(ux, uy);
    if (!(norm > 0))
        return {b.x, b.y};
    ux /= norm;
    uy /= norm;
    return {b.x * ux + b.y * uy, b.y * ux - b.x * uy};
}

// A turned block as an upright page would hold it (alongLine).
inline tagBLOCKINFONODE alongItsLine(const tagBLOCKINFONODE& b)
{
    tagBLOCKINFONODE t = b;
    const LinePoint p = alongLine(b);
    t.x = p.x;
    t.y = p.y;
    return t;
}

// How far a smaller run's baseline stands above text's (below it where
// negative), in text's size, or NaN where the run is no script of text's:
// both along one baseline (a turned line holds its marks as an upright
// one does, measured across it, whatever each one's own width: a font
// expanded to justify a line), mark's size within the script window.
// Out of line: the rules ask it only of sizes in the window (rare), and
// inlined its turns would weigh on every rule that may ask it.
[[gnu::noinline]] inline float scriptRise(const tagBLOCKINFONODE& mark,
                                          const tagBLOCKINFONODE& text, const LayoutMeasures& m)
{
    // The cheap tests first: most pairs are of one size.
    if (mark.vertical || text.vertical || mark.quarterTurns != text.quarterTurns ||
        !inScriptWindow(mark.fontSize, text.fontSize, m))
        return std::numeric_limits<float>::quiet_NaN();
    const float markLength = lengthOf(mark.a, mark.b), textLength = lengthOf(text.a, text.b);
    if (!(markLength > 0) || !(textLength > 0) ||
        std::fabs(mark.a * text.b - mark.b * text.a) > m.parallel * markLength * textLength ||
        !(mark.a * text.a + mark.b * text.b > 0))
        return std::numeric_limits<float>::quiet_NaN();
    return (alongLine(text).y - alongLine(mark).y) / text.fontSize;
}

// Whether mark is a raised smaller run over text's baseline, as
// superscripts are set (a footnote or an affiliation mark, an exponent).
inline bool raisedMark(const tagBLOCKINFONODE& mark, const tagBLOCKINFONODE& text,
                       const LayoutMeasures& m = kLayoutMeasures)
{
    // Most pairs are of one size: no script's (scriptRise would say NaN).
    if (!inScriptWindow(mark.fontSize, text.fontSize, m))
        return false;
    const float up = scriptRise(mark, text, m);
    return up >= m.scriptRiseLeast && up <= m.scriptRiseMost;
}

// Whether mark is a raised or a lowered smaller run beside text, as
// superscripts and subscripts are set.
inline bool scriptMark(const tagBLOCKINFONODE& mark, const tagBLOCKINFONODE& text,
                       const LayoutMeasures& m = kLayoutMeasures)
{
    if (!inScriptWindow(mark.fontSize, text.fontSize, m))
        return false;
    const float up = std::fabs(scriptRise(mark, text, m));
    return up >= m.scriptRiseLeast && up <= m.scriptRiseMost;
}

// The text a piece stands on: the piece, or the one before it where the
// piece is a raised or lowered mark of that (a mark's size is its text's).
inline const tagBLOCKINFONODE& textUnder(const tagBLOCKINFONODE& piece,
                                         const tagBLOCKINFONODE* before,
                                         const LayoutMeasures& m = kLayoutMeasures)
{
    return before && scriptMark(piece, *before, m) ? *before : piece;
}

// The least gap between two columns of text of the given size.
inline float columnGap(float size, const LayoutMeasures& m = kLayoutMeasures)
{
    return m.columnGap * size;
}

} // namespace vyrpdf

#endif
