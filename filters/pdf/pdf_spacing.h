// The spacing model of the PDF text filter: what the gaps of a line
// measure (the spacing the line applies between all its letters, and what
// is wider than that: word gaps), and the verdicts for a gap between two
// blocks of a line: whether it parts words (a blank between them) and
// whether it parts the cells of a table row. The line builder measures the
// gaps and keeps them until its line ends; the verdicts are taken here
// alone.
#ifndef QF_PDF_SPACING_H
#define QF_PDF_SPACING_H

#include "pdf_geometry.h"
#include "pdf_internal.h"
#include "pdf_measures.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vyrpdf {

// GapScript and GapRule (how the gap before a block is judged) and
// RunSpacing are in pdf_internal.h, where the line builder keeps them.

// The rule for the gap between last, the last block of the line, and n,
// the block that follows it; lastObjectReach is how far the text object of
// last reaches along its line; rightToLeftRow: the row the two stand on
// holds right-to-left text. Asked of every piece: inline.
inline GapRule gapRuleBefore(const tagBLOCKINFONODE& l, const tagBLOCKINFONODE& n,
                             float lastObjectReach, bool rightToLeftRow,
                             const LayoutMeasures& m = kLayoutMeasures)
{
    // A block that opens another text object at a position of its own is a
    // piece the producer placed by itself, such as the next cell of a
    // table; word processors draw those closer than a word gap, and a gap of
    // a tenth of the size already keeps them apart. Not so after a text
    // object that holds no more than a glyph (letter-spaced headings placed
    // glyph by glyph, a large initial) unless, in a row holding
    // right-to-left text, it was drawn after the wider piece that follows it
    // on the page (the row's cells drawn from its right end, a cell of one
    // digit among them; a diagram's labels drawn in any order keep the word
    // gap), nor after a wide character
    // (CJK text has no word gaps to tell) nor before one (a producer may
    // open a text object at every switch to an East Asian font), nor before
    // a closing mark (a period after an italic run's correction): those
    // keep the word gap.
    // Only Chinese and Japanese text goes without word gaps: every other
    // script, Korean included, keeps the word gap whatever its code.
    const bool wideEnd = l.wideEnd && !l.rightToLeftEnd;
    GapRule rule;
    rule.placed = n.ownPosition && n.textObject != l.textObject && !wideEnd && !n.joinsBefore &&
                  (lastObjectReach > l.fontSize ||
                   (rightToLeftRow && n.width > n.fontSize && n.drawn > 0 && l.drawn > n.drawn));
    rule.script = wideEnd || n.wideStart             ? GapScript::Wide
                  : l.unspacedEnd || n.unspacedStart ? GapScript::Unspaced
                                                     : GapScript::Spaced;
    // A piece placed by itself where one script gives way to the other
    // (East Asian after narrow text, or narrow text after Chinese or
    // Japanese) comes with the producer's spacing between the scripts:
    // one producer's is a fifth of the size, 0.217 of it at most after
    // rounding (or a move inside one text object keeps the place). A blank there is wider: the
    // narrowest a font draws, an East Asian font's own, is 0.224 of the size. Chinese or Japanese
    // placed by itself after Chinese or Japanese further than that is the next cell of a table:
    // text set on a grid or justified spaces its characters far less. Within a piece (character
    // spacing, adjustments between its strings) a wide end keeps the wide gap.
    const bool scriptSwitch =
        n.ownPosition && (wideEnd ? n.wideStart || !n.joinsBefore : n.wideStart);
    rule.wordGap = rule.placed                          ? m.placedWordGap
                   : scriptSwitch                       ? m.scriptSwitchGap
                   : wideEnd                            ? m.wideWordGap
                   : rule.script == GapScript::Unspaced ? m.glyphWordGap
                                                        : m.narrowWordGap;
    // Letter-spaced Thai stands its vowels apart from their consonants like
    // any glyph, by the adjustments of its string: the spacing parts no
    // cluster. A piece placed at a position of its own may be the next cell
    // all the same (one whose first letter's glyph its font does not map
    // starts with that letter's mark). Only there: Arabic and Hebrew drawn
    // glyph by glyph from the left put a word's last mark before its
    // letter, after the gap, and a chart of a font's marks shows them alone.
    rule.inCluster =
        ((n.clusterStart && l.unspacedEnd) || (l.clusterEnd && n.unspacedStart)) && !n.ownPosition;
    // A raised or lowered mark before a word in reading order: left of a
    // word read from the left, right of one read from the right. After its
    // word it stays on it (note¹, x², x₀, 1st), before a closing mark too.
    rule.afterMark = (n.letterStart && !n.rightToLeft && scriptMark(l, n, m)) ||
                     (l.letterEnd && l.rightToLeftEnd && scriptMark(n, l, m));
    return rule;
}

// The letter spacing of a run of a line (blocks of one size): the spacing
// its producer applies between all its letters (character spacing,
// tracking, CJK justification), as a fraction of the size. Fed with the
// glyphs of each block and their width (their own gaps are those the item
// set: none) and the gaps between the blocks.
class LetterSpacing
{
public:
    explicit LetterSpacing(const LayoutMeasures& m = kLayoutMeasures) : m_(&m) {}
    // A block of the given number of glyphs (0: not known, taken as a word)
    // and width (a fraction of the size), in a font whose blank advances
    // so far (a fraction of the size; 0: none, or not known).
    void addBlock(int32_t glyphs, float widthInSizes = 0, float blank = 0);
    // The gap (a fraction of the size) between two blocks of the run;
    // letters: between two letters (only those show the letter spacing,
    // the others whether the run holds wider gaps); inNumber: between a
    // digit and a point or sign of its number.
    void addGap(float gapInSizes, bool letters = true, bool inNumber = false);
    // The block added last draws a blank: its first glyph (atStart) or its
    // last one.
    void addBlank(bool atStart = false);
    // The spacing between all the letters; 0 when the run shows none (its
    // letters mostly touch, or its gaps disagree, or too few to tell). Wide:
    // the run is Chinese or Japanese, whose two gaps already tell.
    // Unspaced: the run is of a script written without blanks between its
    // words (Thai), which has no words to show besides its letters.
    RunSpacing measure(bool wide, bool unspaced = false);
    void clear();
    // Swaps the room the gaps are kept in with room (emptied): the lines of
    // a page measured in one room grow it once.
    void swapRoom(std::vector<float>& room)
    {
        gaps_.swap(room);
        gaps_.clear();
    }

private:
    float spacingOf(bool wide, bool unspaced);
    // Whether the run's blanks part words: stretches of a word's length.
    bool blanksPartWords() const;
    const LayoutMeasures* m_;
    std::vector<float> gaps_;
    size_t touching_ = 0, glyphs_ = 0, lastGlyphs_ = 0;
    // Gaps between a digit and a point or sign of its number within a kern.
    size_t touchingPoints_ = 0;
    // The glyphs since the last blank, and those between it and the blank
    // before it (or the run's start; none without a blank).
    size_t stretch_ = 0, beforeBlank_ = SIZE_MAX;
    bool blanksPart_ = false;
    // The blank of the run's fonts, while they agree on one (0: they do
    // not, or some font's is not known), and whether the run draws one.
    float blank_ = -1;
    bool drawsBlank_ = false;
    float widest_ = 0, width_ = 0;
};

// Fed for each block and gap of a line, inline: a page's lines call them
// for every piece.
inline void LetterSpacing::addBlock(int32_t glyphs, float widthInSizes, float blank)
{
    if (blank_ < 0)
        blank_ = blank > 0 ? blank : 0;
    else if (!sizesAlike(blank, blank_, m_->blankMatch, blank_))
        blank_ = 0;
    // A block of an unknown count is taken for a word of four letters.
    const size_t count = glyphs > 0 ? size_t(glyphs) : 4;
    touching_ += count - 1;
    stretch_ += count;
    lastGlyphs_ = count;
    if (std::isfinite(widthInSizes) && widthInSizes > 0) {
        glyphs_ += count;
        width_ += widthInSizes;
    }
}

inline void LetterSpacing::addGap(float gapInSizes, bool letters, bool inNumber)
{
    if (!std::isfinite(gapInSizes))
        return;
    if (letters)
        gaps_.push_back(gapInSizes);
    else if (inNumber && std::fabs(gapInSizes) < m_->kern)
        touchingPoints_++;
    widest_ = std::max(widest_, gapInSizes);
}

inline void LetterSpacing::addBlank(bool atStart)
{
    // The blank ends the stretch of glyphs before it; those of its block
    // after it begin the next one.
    const size_t after = atStart && lastGlyphs_ > 0 ? lastGlyphs_ - 1 : 0;
    const size_t stretch = stretch_ > after ? stretch_ - after - 1 : 0;
    drawsBlank_ = true;
    blanksPart_ = blanksPart_ || (beforeBlank_ <= m_->longestWord && stretch <= m_->longestWord);
    beforeBlank_ = stretch;
    stretch_ = after;
}

inline bool LetterSpacing::blanksPartWords() const
{
    return blanksPart_ || (beforeBlank_ <= m_->longestWord && stretch_ <= m_->longestWord);
}

// Whether letter gaps of which so many are within a kern show glyphs set
// touching but for their kerns: two thirds of them, and enough to tell.
bool kernedLetters(size_t kerned, size_t gaps, const LayoutMeasures& m = kLayoutMeasures);
// Whether so many letter gaps are enough to tell (four).
bool tellsKerns(size_t gaps, const LayoutMeasures& m = kLayoutMeasures);

// How much wider than a run's letter spacing a gap must be to part words.
// Scripts without word spaces take a blank only far beyond it.
inline float marginOver(GapScript s, const LayoutMeasures& m)
{
    switch (s) {
    case GapScript::Wide:
        return m.wideMargin;
    case GapScript::Unspaced:
        return m.unspacedMargin;
    default:
        return m.spacedMargin;
    }
}

// Whether a gap (a fraction of n's size, along the line) before a block
// parts words, on a run that spaces its letters so (LetterSpacing). Asked
// of every gap of a page: inline.
inline bool partsWords(const GapRule& rule, float gapInSizes, const RunSpacing& run,
                       const LayoutMeasures& m = kLayoutMeasures)
{
    // No producer spaces letters more than an em apart: further on stands
    // the next cell (a cell whose first letter's glyph its font does not
    // map starts with that letter's mark).
    if (rule.inCluster && gapInSizes <= m.widestLetterSpacing)
        return false;
    if (rule.stacked)
        return true;
    // Without letter spacing the rule's own width decides.
    float least = run.letters > 0 ? std::max(rule.wordGap, run.letters + marginOver(rule.script, m))
                                  : rule.wordGap;
    if (run.glyphByGlyph && rule.script == GapScript::Spaced)
        least = std::max(least, m.glyphWordGap);
    // Kerning and letter spacing keep the letters of one size on one
    // baseline together; between a raised or lowered mark and the word it
    // comes before neither applies. A producer sets a mark it means to
    // stand on its word touching it (or kerned under it, as a logo's
    // small A is), and anything wider is room it put there: a script
    // space of half a point (0.02 to 0.07 of the size). Only the run's own
    // letter spacing says more.
    if (rule.afterMark)
        least = run.letters > 0 ? std::max(m.markGap, run.letters + marginOver(rule.script, m))
                                : m.markGap;
    return !(gapInSizes <= least);
}

// Whether a gap before a block that parts words also starts a cell of a
// table row: a piece placed by itself, one at a position of its own further
// than the line's word gaps reach when justified (wordGap: the widest of
// the line's other word gaps, 0 for none), or any piece after a gap no line
// stretches a word gap to (the glyphs of a sheet that one text object
// draws, placed by their advances).
inline bool startsCell(const GapRule& rule, const tagBLOCKINFONODE& n, float gap, float wordGap,
                       const LayoutMeasures& m = kLayoutMeasures)
{
    // A justified line stretches its word gaps alike: a gap at a position
    // of its own is the next cell only where it is well wider than the
    // line's narrowest word gap (a natural one at most).
    const float column = columnGap(n.fontSize, m);
    const float justified = m.justifiedStretch * std::min(wordGap > 0 ? wordGap : column, column);
    return rule.placed || (n.ownPosition && gap > std::max(column, justified)) ||
           gap > m.widestWordGap * n.fontSize;
}

// The combining mark of a spacing diacritic (acute, double acute, cedilla,
// circumflex, tilde, diaeresis, breve, caron, ring, macron, ogonek, dot
// above, grave), 0 for any other character.
char16_t combiningMarkOf(int32_t c);

// The combining mark of an accent drawn before its letter: a spacing
// diacritic, or ASCII's circumflex and tilde, which old 7-bit text
// encodings name as their accents.
char16_t combiningMarkBefore(int32_t c);

} // namespace vyrpdf

#endif
