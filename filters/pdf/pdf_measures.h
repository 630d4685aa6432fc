// The measures of the PDF filter's page layout, in one place: every
// distance the rules that build words, lines and cells compare with, as a
// fraction of a font size (the size of the block the comment names), with
// what it means and where it was measured. The rules take them from here
// and nowhere else, so that a test can vary one and see which rule moves.
#ifndef QF_PDF_MEASURES_H
#define QF_PDF_MEASURES_H

#include <cstddef>

namespace vyrpdf {

struct LayoutMeasures {
    // ---- words: the gap between two blocks of a line ----------------------

    // The narrowest word gap of text set with blanks between its words:
    // TeX's and Distiller's justified lines shrink theirs to 0.16 of the
    // size (Times at 0.17, a Persian font's glue at 0.158). Kerning and
    // italic corrections (0.108 of the size after an italic f) stay below.
    float narrowWordGap = 0.12f;
    // Between two glyphs placed one by one nothing tells letter spacing from
    // a narrow word gap: there a gap must be as wide as a narrow blank (and
    // so in scripts without blanks between words).
    float glyphWordGap = 0.215f;
    // A piece its producer placed by itself (a text object of its own at a
    // position of its own): word processors draw the next cell of a table
    // closer than a word gap, and a tenth of the size keeps them apart.
    float placedWordGap = 0.1f;
    // A piece placed by itself where East Asian text gives way to narrow
    // text or back: LibreOffice spaces the scripts by a fifth of the size,
    // 0.217 at most after rounding; the narrowest blank a font draws (an
    // East Asian font's own) is 0.224.
    float scriptSwitchGap = 0.22f;
    // After a wide (Chinese or Japanese) character within a piece: text set
    // on a grid or justified spaces its characters far less than half.
    float wideWordGap = 0.5f;
    // How much wider than a run's letter spacing a gap must be to part
    // words: spaced scripts, scripts without word spaces (Thai, whose
    // blanks part phrases) and Chinese and Japanese.
    float spacedMargin = 0.12f;
    float unspacedMargin = 0.25f;
    float wideMargin = 0.45f;
    // Kerns stay within a twentieth of the size: glyphs so close touch.
    float kern = 0.05f;
    // A gap as wide as the font's blank within this share of it: the moves
    // that stand for a blank are written to three decimals of the size.
    float blankMatch = 0.05f;
    // A run's gaps agree on one letter spacing within this.
    float spacingAgree = 0.03f;
    // Letter spacing narrower than this is none (glyphs that touch).
    float leastLetterSpacing = 0.05f;
    // No producer spaces letters more than an em apart: glyphs so far apart
    // are the cells of a chart (a font's table, the labels of an axis), and
    // a letter's mark that far from it starts the next cell.
    float widestLetterSpacing = 1.0f;
    // A word gap of letter-spaced text is the spacing and a blank: wider by
    // a fifth of the size at least (a grid of letters set 0.6 apart, a few
    // of them 0.75, is a chart all the same).
    float spacedWordGap = 0.2f;
    // The gap a producer leaves between a raised or lowered mark and the
    // word it comes before when it means them apart: wider than touching
    // (TeX's script space is half a point, 0.02 to 0.07 of the size). So
    // too a raised number after a word read from the right, left of it:
    // XeTeX sets a footnote's 0.035 to 0.05 of the word's size off, and no
    // such number touched its word in the Debian documents (112 in 10).
    float markGap = 0.01f;
    // A blank drawn between spaced letters parts words only where the
    // stretches on both its sides are no longer than words: a table of a
    // font's glyphs draws its blank among 30 to 47 others, while the words
    // of letter-spaced text stay within 20 letters (glyphs).
    size_t longestWord = 20;
    // Letter gaps enough to tell whether a run's glyphs touch but for their
    // kerns (four), and those of a page's lines before a formula's line
    // tells nothing of its own (a score).
    size_t gapsThatTell = 4;
    size_t pageGapsThatTell = 20;

    // ---- cells: pieces of a table row ------------------------------------

    // The least gap between two columns of text (the size of the piece).
    float columnGap = 0.4f;
    // A justified line stretches its word gaps alike: a gap at a position
    // of its own is the next cell only where it is this many times wider
    // than the line's narrowest word gap (a natural one at most).
    float justifiedStretch = 2.5f;
    // No line stretches a word gap this wide: beyond it stands a cell.
    float widestWordGap = 2.0f;
    // A cell sits at the bottom of its row, so a font that reaches deeper
    // lifts its baseline (Calc sets an Arabic cell half the size above a
    // Latin one): a cell that far off the line's baseline is on its row.
    float cellOffBaseline = 0.6f;
    // A cell's piece moved to a position of its own inside the text object
    // of the row before it is told by its baseline: a cell in a font that
    // reaches deeper stands a tenth of the size above the row's other
    // cells (Hebrew cells beside Latin ones, all of a page's text in one
    // object), while the words of a line of one size share its baseline:
    // from half that to half as much again (further off stands another
    // line, such as one of a poem's two columns set a little apart).
    float cellBaselineShift = 0.05f;
    float cellBaselineShiftMost = 0.15f;

    // ---- lines: sizes, baselines, where a piece stands -------------------

    // Two sizes alike: within a tenth of the size (the last piece's, or the
    // larger one's where the rule says so).
    float sizeAlike = 0.1f;
    // The pieces of one run of a line keep their size within a hundredth
    // (a run is measured for its letter spacing alone).
    float runSizeAlike = 0.01f;
    // A tenth of the larger size apart still shares a baseline: LibreOffice
    // Calc centres a cell's Latin and East Asian runs on baselines half a
    // point apart. Further off, a piece is off the baseline.
    float baselineAlike = 0.1f;
    // Two ends (or starts) a tenth of the size apart meet: both are sums of
    // rounded advances. A piece that starts this far before another one's
    // end is drawn back over it.
    float endsMeet = 0.1f;
    // Two baselines' directions alike (their unit vectors' parts), and two
    // baselines parallel (the sine between them).
    float directionAlike = 0.000001f;
    float parallel = 0.0001f;
    // A baseline turned from another by more than 45 degrees (the cosine)
    // runs across it: a date set up the side of a table's rows.
    float acrossCosine = 0.7071f;
    // A piece half the size off the last one's baseline and half the size
    // aside from where it starts stands on another line (either size).
    float lineApart = 0.5f;
    // A piece drawn back to where the last one starts, of its size, half the
    // size off its baseline, stands over it (a chart's stacked labels); any
    // other piece 0.6 of the size off it (a mark stands closer, a
    // denominator further).
    float drawnBackApart = 0.5f;
    float offLine = 0.6f;
    // A number runs along its baseline: a digit right under a digit of its
    // size, half of it and more off its baseline, is the other number of a
    // stack (a fraction, a time signature).
    float digitStackApart = 0.5f;
    // Vertical text: a column half the size aside and more is another line.
    float verticalLineApart = 0.8f;
    // A turned line's next piece stands no further across it than this.
    float turnedAcross = 0.5f;
    // A piece wholly before the last one this far off its baseline (the
    // smaller size) is on a baseline of its own.
    float ownBaseline = 0.5f;
    // A title this many times a piece's size: the piece flush under it or
    // wholly under it is the line under the title, no lowered piece of it.
    float titleSize = 2.0f;
    // Flush, or wholly under: ends alike within a hundredth of the size.
    float flushAlike = 0.01f;
    // Glyphs set glyph under glyph (a word set upwards, marks piled over a
    // note) stand closer than this of the size (lines of text are set 1.15
    // apart and more), and no further aside than 0.345 of it.
    float stackStep = 1.1f;
    float stackAside = 0.345f;
    // A glyph this much larger than the last one, starting over it, is the
    // operator of limits drawn before it, no glyph of their stack.
    float operatorLarger = 1.1f;
    // Two sizes more than a fifth of the larger apart set two kinds of
    // text (a form's title and its columns' text, a running head and the
    // body): a piece of the one drawn back left of where a piece of the
    // other starts, on a baseline near its own, is another column's line.
    // Small capitals (0.7 to 0.8 of the size) are drawn forwards. Swept
    // over the 811 Debian documentation PDFs whose text a tenth changes:
    // against pdftotext, recall 0.9756 from no rule to 0.3; strictly
    // glued words 14,217 with no rule, 14,169 at 0.3, 14,164 at a fifth,
    // 14,159 at 0.15, 14,158 at 0.1, while a tenth changes 382 more
    // documents than a fifth for 6 words: a fifth.
    float sizesApart = 0.2f;
    // Two pieces of one word on one baseline touch: their gap is narrower
    // than this of the smaller size.
    float wordPiecesTouch = 0.12f;

    // ---- raised and lowered marks ----------------------------------------

    // Superscripts and subscripts are set at 0.58 (word processors) to 0.75
    // (TeX's footnote marks) of their text's size; the lines beside a large
    // initial, half its size or less, are no marks.
    float scriptSmallest = 0.55f;
    float scriptLargest = 0.85f;
    // Superscripts stand 0.3 to 0.57 of the text's size above its baseline,
    // subscripts 0.14 (word processors, TeX's lone subscript) to a third
    // below it.
    float scriptRiseLeast = 0.1f;
    float scriptRiseMost = 0.6f;
    // A raised letter set further than this back over the letter before it
    // is kerned under it, as LaTeX sets its logo's A (a third of an em and
    // more); a superscript starts at its base's end.
    float kernedUnder = 0.1f;
    // A subscript starts where its base ends (TeX adds no italic correction
    // before one, word processors place it at the base's advance): a
    // lowered run further off (digits set between the letters of a
    // hyphenation pattern) is spaced from it.
    float subscriptTouches = 0.02f;
    // A footnote mark touching the text beside it: no wider than twice its
    // size, kerned under the text by a quarter of its size at most (a
    // hundredth when the mark was drawn first), and no further from it
    // than TeX's script space.
    float markWidest = 2.0f;
    float markKernedUnder = 0.25f;
    float markDrawnFirstOverlap = 0.01f;
    float markSpace = 0.15f;
    // A raised number further than this (of the word's size) after a word
    // of letters is a footnote's mark, a word of its own: a driver sets one
    // 0.095 of the size after its word, while a math italic's correction
    // before an exponent after a word of two letters reaches 0.083 (ax²;
    // the Debian documents, 1,500 of them). After a single letter it is a
    // variable's exponent all the same (z² at 0.09).
    float footnoteMarkGap = 0.09f;
    // A raised glyph this close (of the larger size) to the glyph beside it
    // nearly touches it and stays in its word: a math italic capital's
    // correction before its prime or exponent reaches 0.107 of its size
    // (M′, 𝑟² 0.11), and TeX's script space (half a point, 0.05 of 10
    // points) parts a degree sign from its unit (°C).
    float markNearlyTouches = 0.11f;

    // ---- accents drawn by themselves -------------------------------------

    // A spacing accent drawn over the last glyph: starting no further back
    // than a glyph reaches (0.8 of the larger size) and no further off the
    // baseline than half of it (groff's letters it has no glyph for).
    float accentReach = 0.8f;
    float accentOffBaseline = 0.5f;
    // A letter drawn back under an accent (TeX's accent primitive) starts
    // from 0.02 to a size back from the accent's end, 0.15 above to 0.6
    // below its baseline. Less than a fifth back it is a narrow letter under
    // a lone accent of some advance (more than 0.05).
    float letterBackLeast = 0.02f;
    float letterBackMost = 1.0f;
    float letterRaisedMost = 0.15f;
    float letterDropMost = 0.6f;
    float narrowLetterBack = 0.2f;
    float accentNoAdvance = 0.05f;
    // A tatweel drawn back over the blank before it (XeTeX's Persian): by a
    // tenth of the size at least, no further than a blank reaches.
    float tatweelBackLeast = 0.1f;
    float tatweelBackMost = 0.6f;

    // ---- the order of a baseline's pieces --------------------------------

    // A glyph of no advance: narrower than a thousandth of its size. Two of
    // them over one letter stand within half the larger size; one at a
    // right-to-left glyph's origin within a hundredth of its size.
    float noAdvance = 0.001f;
    float marksOverOneLetter = 0.5f;
    float atOrigin = 0.01f;
    // The first word of a line ends at a gap of a fifth of the larger size.
    float wordBreak = 0.2f;
    // Rows this many sizes apart are rows of one table.
    float tableRows = 8.0f;
    // A line under a run stands more than this of the larger size under it
    // (a raised or lowered mark stands closer).
    float lineUnder = 0.6f;
    // Lines set flush with one side: their ends within half the size.
    float flushSide = 0.5f;
    // A cell's first word needs this of the size besides its width, and a
    // cell's padding on both sides two sizes of room.
    float wordPadding = 0.25f;
    float cellsPadding = 2.0f;
    // Lines of two columns start within half the size.
    float columnsAlike = 0.5f;
    // Two lines of one paragraph: sizes within a tenth of the larger one,
    // baselines within two and a half sizes (Arabic fonts set their lines
    // 2.1 sizes apart).
    float paragraphSizes = 0.1f;
    float paragraphLeading = 2.5f;
    // The ends of a table's cells line up from row to row within a fifth of
    // the size.
    float cellEdgesAlike = 0.2f;

    // ---- pieces drawn after their line -----------------------------------

    // A list's marker drawn after its items: on an item's baseline within a
    // tenth of its size, at most two sizes in front of it, its size within
    // half the larger one of the item's.
    float markerBaseline = 0.1f;
    float markerReach = 2.0f;
    float markerSize = 0.5f;
};

// The measures the filter works with.
inline constexpr LayoutMeasures kLayoutMeasures{};

} // namespace vyrpdf

#endif
