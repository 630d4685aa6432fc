// Lines and gaps: how blocks join into lines (a blank between them where
// the spacing model sees a word gap, a line end where they stand on
// different lines), the blocks of a baseline put into page order, the
// pieces drawn after their line, and the store that holds the lines.
#include "pdf_layout.h"
#include "pdf_spacing.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace vyrpdf {

namespace {

constexpr int kIsoAscii = 2001;

// The rule for a gap as between words: a mark before it aside.
GapRule wordsOnly(GapRule rule)
{
    rule.afterMark = false;
    return rule;
}

} // namespace

void ByteRun::grow(size_t n)
{
    size_t want = cap ? cap * 2 : 64 * 1024;
    while (want - used < n)
        want *= 2;
    std::unique_ptr<unsigned char[]> more(new unsigned char[want]);
    if (used)
        std::memcpy(more.get(), bytes.get(), used);
    bytes = std::move(more);
    cap = want;
}

CPdfPageBase::~CPdfPageBase() = default;

CPdfPageBaseArray::~CPdfPageBaseArray()
{
    for (CPdfPageBase* c : items)
        delete c;
}

void CPdfPageBase::addLineWith(const tagBLOCKINFONODE& block)
{
    if (lines.lastBlock())
        finishLine();
    if (const tagBLOCKINFONODE* last = lines.lastBlock())
        endLine(*last, &block);
    lines.addLine();
    current = int(lines.size()) - 1;
    appendToLast(block);
}

void CPdfPageBase::endLine(const tagBLOCKINFONODE& b, const tagBLOCKINFONODE* next)
{
    if (b.isoFlag == 1 && b.isoState == kIsoAscii) {
        if (crlfLength == 5)
            lines.appendToLast(crlf + 3, 2);
        else
            lines.appendToLast(crlf, crlfLength);
    } else if (b.isoFlag == 1) {
        lines.appendToLast(crlf, crlfLength);
        unsigned char esc[3];
        if (next && next->isoState == b.isoState && AddBasicCode(esc, b.isoState))
            lines.appendToLast(esc, 3);
    } else {
        lines.appendToLast(crlf, crlfLength);
    }
}

void CPdfAcroform::AddBlock(tagBLOCKINFONODE& block)
{
    addLineWith(block);
}

void CPdfAnnots::AddBlock(tagBLOCKINFONODE& block)
{
    addLineWith(block);
}

void CPdfText::openLine(const tagBLOCKINFONODE& n)
{
    addLineWith(n);
    rightToLeftInLine = n.rightToLeft != 0;
    cellBeforeLine = false;
    lineLeft = n.x;
    lineRight = n.x + n.width;
    lineSize = n.fontSize;
}

namespace {

// Turned text: a column (same line by x) or a row (same line by y): text
// turned by its matrix, upside down (its words run right to left along the
// page's x) or on a turned page (a landscape slide's lines run along y).
// Whether n goes on the turned line of l, and if so the gap between them
// along it.
bool sameTurn(const tagBLOCKINFONODE& l, const tagBLOCKINFONODE& n, const LayoutMeasures& m)
{
    return (std::fabs(l.b) > 0 || (!l.vertical && !upright(l))) &&
           n.quarterTurns == l.quarterTurns && sameDirection(l, n, m);
}

// A piece wholly before the last along the line and on a baseline of its
// own does not carry the line on: a calendar's month beside its year's
// large figures, the line under a large title that the title's size alone
// would let pass for a lowered piece of it. On an upright page only a
// piece lower by more than its own size: a mark drawn after its word, a
// little above or below it, stays with it as drawn.
bool backOnOwnBaseline(const tagBLOCKINFONODE& l, const tagBLOCKINFONODE& n,
                       const LayoutMeasures& m)
{
    return endOf(n) < l.x && offBaseline(l, n, m.ownBaseline, std::min(l.fontSize, n.fontSize));
}

// On an upright page, a piece lower than the last by more than its own
// size: wholly before it, or, under a piece twice its size and more,
// starting where that does (a song's author set flush under its title) or
// wholly under it (a glyph chart's code centred under its glyph).
// Both are lines under a title that the title's size alone would let pass
// for lowered pieces of it. A lowered piece starts after its word; a
// fraction's denominator and the limit under a sum, which start under the
// piece before them, are of its size or little smaller; a mark drawn
// after its word, a little above or below it, stays with it as drawn.
bool leavesUprightLine(const tagBLOCKINFONODE& l, const tagBLOCKINFONODE& n,
                       const LayoutMeasures& m)
{
    if (l.vertical || n.vertical || !(n.y - l.y > n.fontSize))
        return false;
    if (backOnOwnBaseline(l, n, m))
        return true;
    // A right-to-left line starts at its right end.
    const float tolerance = m.flushAlike * n.fontSize;
    const bool flush = n.rightToLeft || l.rightToLeftEnd ? endOf(n) >= endOf(l) - tolerance
                                                         : n.x <= l.x + tolerance;
    const bool under = n.x >= l.x - tolerance && endOf(n) <= endOf(l) + tolerance;
    return l.fontSize >= m.titleSize * n.fontSize && (flush || under);
}

// Text whose baseline runs across the last one's (a date set up the side
// of a table's rows beside its upright cells) shares no word with it,
// wherever its origin falls: its width runs along another direction than
// the gap would be measured in. Glyphs set along a curve turn a little
// from one to the next and stay words, and so does a glyph drawn mirrored
// (a logo's reflected letter), whose baseline runs back along the line.
bool acrossBaselines(const tagBLOCKINFONODE& l, const tagBLOCKINFONODE& n, const LayoutMeasures& m)
{
    if (l.vertical || n.vertical || l.quarterTurns != n.quarterTurns)
        return false;
    const float dot = l.a * n.a + l.b * n.b;
    const float norms = lengthOf(l.a, l.b) * lengthOf(n.a, n.b);
    return norms > 0 && std::fabs(dot) < m.acrossCosine * norms;
}

bool turnedGap(const tagBLOCKINFONODE& l, const tagBLOCKINFONODE& n, float& gap,
               const LayoutMeasures& m)
{
    if (sameTurn(l, n, m)) {
        const bool odd = (n.quarterTurns % 2) != 0;
        const bool column =
            (std::fabs(l.b) <= std::fabs(l.a) && odd) || (std::fabs(l.b) > std::fabs(l.a) && !odd);
        const float across = column ? std::fabs(l.x - n.x) : std::fabs(l.y - n.y);
        if (!(across > m.turnedAcross * n.fontSize)) {
            gap = (column ? std::fabs(l.y - n.y) : std::fabs(l.x - n.x)) - l.width;
            return true;
        }
    }
    return false;
}

// Two glyphs side by side on one baseline, letters or digits each, in two
// fonts of a like size: where an operator's name (cos, in the text font)
// meets its argument (α, in the math font), or a word of one font
// another's. A glyph half the size of the other or less (a tile's value
// beside its letter, a point's marker beside its label) is none of that.
// The sizes of two blocks are those of a raised or lowered mark and its
// text, whichever of them is the mark.
bool markAndTextSizes(const tagBLOCKINFONODE& l, const tagBLOCKINFONODE& n, const LayoutMeasures& m)
{
    return inScriptWindow(n.fontSize, l.fontSize, m) || inScriptWindow(l.fontSize, n.fontSize, m);
}

bool lettersOfTwoFonts(const tagBLOCKINFONODE& l, const tagBLOCKINFONODE& n,
                       const LayoutMeasures& m)
{
    const float small = std::min(l.fontSize, n.fontSize), large = std::max(l.fontSize, n.fontSize);
    return l.font >= 0 && n.font >= 0 && l.font != n.font && l.letterEnd && n.letterStart &&
           upright(l) && upright(n) && small > m.scriptSmallest * large && !scriptMark(l, n, m) &&
           !scriptMark(n, l, m);
}

} // namespace

void CPdfText::AddBlock(tagBLOCKINFONODE& n)
{
    tagBLOCKINFONODE* last = lines.lastBlock();
    // How far the text object of the last block reaches along its line.
    const float lastObjectReach =
        last ? std::max(last->width, last->x + last->width - lastTextObjectStart) : 0;
    if (n.textObject != lastTextObject || !last) {
        lastTextObject = n.textObject;
        lastTextObjectStart = n.x;
    }
    tabAsBlank(n);
    if (!last) {
        openLine(n);
        return;
    }
    // The blank either rule takes out is one that l brings and n does not
    // (a blank drawn over), or one that n brings and l does not.
    if (last->endsWithSpace && !n.startsWithSpace)
        dropBlankDrawnOver(*last, n);
    else if (n.startsWithSpace && !last->endsWithSpace)
        dropBlankInsideGlyph(*last, n);
    const tagBLOCKINFONODE& l = *last;
    const GapRule rule = gapRuleBefore(l, n, lastObjectReach, rightToLeftAround(n), measures);
    // The open line, l its last block.
    const LineSpan<tagBLOCKINFONODE> open = lines.back();
    Joining j{l, n, rule, open.size() > 1 ? &open.back() - 1 : nullptr, measures};
    // The classifier is asked from this one place (it is inline here):
    // where a rule leaves the piece to the rules after it, those go on.
    for (size_t from = 0;;) {
        const size_t k = classify(j, from);
        from = k + 1;
        switch (kJoinRules[k].relation) {
        case Relation::SameLine:
        case Relation::StackedMark: {
            GapRule gapRule = rule;
            gapRule.stacked = kJoinRules[k].relation == Relation::StackedMark;
            markGap(l, n, j.gap, gapRule, open.size());
            extendLine(n);
            return;
        }
        case Relation::NewLine:
            openLine(n);
            return;
        case Relation::NewLineOrMarker:
            if (!placeLatePiece(n))
                openLine(n);
            return;
        case Relation::RowCell:
            n.cellStart = 1;
            cellBeforeLine = cellBeforeLine || n.x < lineLeft;
            joinWithBlank(l, n);
            return;
        case Relation::PlacedCell:
            n.cellStart = 1;
            joinWithBlank(l, n);
            return;
        case Relation::AcrossBaselines:
        case Relation::DigitOverDigit:
        case Relation::Label:
            joinWithBlank(l, n);
            return;
        // Where the texts make no one letter, the rules after decide.
        case Relation::AccentBefore:
            if (composeAccentBefore(*last, n))
                return;
            break;
        case Relation::AccentOver:
            if (composeAccent(l, n))
                return;
            break;
        }
    }
}

// ---- how a new piece relates to the open line ----------------------------
//
// The rules in the order they are asked; the first that holds decides. Each
// names the cases that pin it down (the LineBuilding, BaselineOrder and
// VariedMeasure cases of pdf_lines_test.cpp, the Spacing and PiecesApart
// cases of pdf_spacing_test.cpp, the pages of pdf_direction_test.cpp).
const CPdfText::JoinRule CPdfText::kJoinRules[14] = {
    // Along a turned column or row (text turned by its matrix, upside down,
    // or on a turned page), within half the size across it: the gap along
    // it decides. turned_column, turned_row, words_upside_down.
    {"along a turned line", Relation::SameLine, JoinTest::AlongTurnedLine, kLastTurned},
    // Lines of a turned page part as an upright page's do, measured along
    // and across them: lines that start at the same place (a listing's)
    // are lines all the same. listing_on_a_page_turned_90,
    // listing_on_a_page_turned_270, words_of_a_turned_page.
    {"off a turned page's line", Relation::NewLine, JoinTest::OffTurnedLine, kLastTurned},
    {"on a turned page's line", Relation::SameLine, JoinTest::OnTurnedLine, kLastTurned},
    // A piece in a size more than a fifth off the last one's, drawn back
    // left of where that starts on a baseline near its own, is another
    // column's line. another_size_drawn_leftwards,
    // another_size_drawn_leftwards_lower, title_drawn_after_a_smaller_block_far_right,
    // axis_name_drawn_after_a_smaller_caption, nodes_drawn_back_past_a_subscript,
    // tick_labels_drawn_leftwards_after_their_axis_name.
    {"another size drawn leftwards", Relation::NewLine, JoinTest::AnotherSizeLeftwards,
     kNextUpright | kDrawnBack},
    // The next cell of a row on a baseline of its own: a font that reaches
    // deeper lifts its cell's baseline. row_on_two_baselines,
    // left_to_right_table_in_one_object, labels_drawn_leftwards.
    {"cell on a baseline of its own", Relation::RowCell, JoinTest::CellOfRow,
     kBothUpright | kCellCandidate},
    // Marks stacked before a symbol or after it, wider than a glyph
    // (²³¹₉₁Pa, x²₁₀), stand a line's leading apart and less: they stay on
    // the line, a blank apart as two marks. stacked_marks_before_their_symbol,
    // stacked_numbers_before_an_element, two_lines_of_a_smaller_cell.
    {"stacked mark", Relation::StackedMark, JoinTest::StackedMark, kBothUpright | kMarksOfBefore},
    // On another line; a list's marker drawn after its item goes in front
    // of it. lower_20_many, stacked_single, line_under_large_title,
    // one_character_lines_at_leading, list_marker_right_of_a_hebrew_item,
    // index_letter_over_its_first_entry.
    {"off the line", Relation::NewLineOrMarker, JoinTest::OffTheLine, kAnyPiece},
    // Text whose baseline runs across the last one's shares no word with
    // it. turned_date_beside_upright_cells,
    // upright_comma_after_a_turned_digit, glyphs_along_a_curve.
    {"across the baseline", Relation::AcrossBaselines, JoinTest::AcrossTheBaseline,
     kNotBothUpright},
    // digit_over_digit, fraction_in_a_line.
    {"digit over digit", Relation::DigitOverDigit, JoinTest::DigitUnderDigit,
     kBothUpright | kDigitPair},
    // An accent drawn before its letter and the letter drawn back under it
    // (an accent set over a letter the font lacks), or one drawn over the
    // last glyph: one
    // letter where their texts make one. dieresis_before_its_letter,
    // ascii_tilde_and_circumflex_before_their_letter, acute_over_c,
    // dieresis_over_a_narrower_letter.
    {"accent before its letter", Relation::AccentBefore, JoinTest::AccentBeforeLetter,
     kAccentFirst},
    {"accent over the last letter", Relation::AccentOver, JoinTest::AccentOverLetter, kAccentNext},
    // label_wholly_before_off_its_baseline,
    // mass_number_drawn_after_its_element.
    {"label before the last piece", Relation::Label, JoinTest::LabelBefore,
     kBothUpright | kEndsBefore},
    // cell_after_cyrillic, chinese_cell_after_chinese, number_cell_after_chinese.
    {"placed cell", Relation::PlacedCell, JoinTest::PlacedCell, kPlaced},
    // gap1, gap3, distiller_justified.
    {"on the line", Relation::SameLine, JoinTest::OnTheLine, kAnyPiece},
};

inline CPdfText::Joining::Joining(const tagBLOCKINFONODE& last, const tagBLOCKINFONODE& next,
                                  const GapRule& r, const tagBLOCKINFONODE* beforeLast,
                                  const LayoutMeasures& m)
    : l(last), n(next), rule(r), before(beforeLast)
{
    const bool lastUpright = upright(l), nextUpright = upright(n);
    const bool bothUpright = lastUpright && nextUpright;
    facts = uint16_t((lastUpright ? 0 : kLastTurned) | (nextUpright ? kNextUpright : 0) |
                     (bothUpright ? kBothUpright : 0) |
                     (!bothUpright || !(m.acrossCosine <= 1) ? kNotBothUpright : 0) |
                     (rule.placed ? kPlaced : 0) |
                     (l.numberEnd == 1 && n.numberStart == 1 ? kDigitPair : 0) |
                     (l.accentEnd && n.letterStart ? kAccentFirst : 0) |
                     (n.accentStart ? kAccentNext : 0) | (endOf(n) < l.x ? kEndsBefore : 0) |
                     (n.x < l.x || (before && n.x < before->x) ? kDrawnBack : 0) |
                     (rule.placed || (n.ownPosition && n.textObject == l.textObject &&
                                      (n.rightToLeft != 0) != (l.rightToLeft != 0))
                          ? kCellCandidate
                          : 0) |
                     (before && inScriptWindow(l.fontSize, before->fontSize, m) &&
                              inScriptWindow(n.fontSize, before->fontSize, m)
                          ? kMarksOfBefore
                          : 0));
}

// Inline: asked of every piece, from AddBlock alone.
inline size_t CPdfText::classify(Joining& j, size_t from) const
{
    constexpr size_t count = sizeof kJoinRules / sizeof kJoinRules[0];
    static_assert(count <= 16, "a rule a bit of a mask");
    // The rules (but the last) whose needs each combination of facts
    // meets, worked out once from the table: a piece is asked those alone.
    static const std::array<uint16_t, kFactCombinations> asked = [] {
        std::array<uint16_t, kFactCombinations> masks{};
        for (size_t facts = 0; facts < masks.size(); ++facts)
            for (size_t k = 0; k + 1 < count; ++k)
                if ((kJoinRules[k].needs & ~facts) == 0)
                    masks[facts] = uint16_t(masks[facts] | (1u << k));
        return masks;
    }();
    for (uint32_t left = uint32_t(asked[j.facts]) >> from << from; left != 0; left &= left - 1) {
        const size_t k = size_t(__builtin_ctz(left));
        if (holds(kJoinRules[k].test, j))
            return k;
    }
    onTheLine(j);
    return count - 1;
}

inline bool CPdfText::holds(JoinTest test, Joining& j) const
{
    switch (test) {
    case JoinTest::AlongTurnedLine:
        return alongTurnedLine(j);
    case JoinTest::OffTurnedLine:
        return offTurnedLine(j);
    case JoinTest::OnTurnedLine:
        return onTurnedLine(j);
    case JoinTest::AnotherSizeLeftwards:
        return anotherSizeLeftwards(j);
    case JoinTest::CellOfRow:
        return cellOfRow(j);
    case JoinTest::StackedMark:
        return stackedMark(j);
    case JoinTest::OffTheLine:
        return offTheLine(j);
    case JoinTest::AcrossTheBaseline:
        return acrossTheBaseline(j);
    case JoinTest::DigitUnderDigit:
        return digitUnderDigit(j);
    case JoinTest::AccentBeforeLetter:
        return accentBeforeLetter(j);
    case JoinTest::AccentOverLetter:
        return accentOverLetter(j);
    case JoinTest::LabelBefore:
        return labelBefore(j);
    case JoinTest::PlacedCell:
        return placedCell(j);
    case JoinTest::OnTheLine:
        return onTheLine(j);
    }
    return false;
}

bool CPdfText::alongTurnedLine(Joining& j) const
{
    return turnedGap(j.l, j.n, j.gap, measures);
}

bool CPdfText::offTurnedLine(Joining& j) const
{
    if (!sameTurn(j.l, j.n, measures) || j.l.vertical || j.n.vertical)
        return false;
    const tagBLOCKINFONODE lt = alongItsLine(j.l), nt = alongItsLine(j.n);
    return backOnOwnBaseline(lt, nt, measures) || startsLine(lt, nt);
}

bool CPdfText::onTurnedLine(Joining& j) const
{
    if (!sameTurn(j.l, j.n, measures) || j.l.vertical || j.n.vertical)
        return false;
    j.gap = alongLine(j.n).x - (alongLine(j.l).x + j.l.width);
    return true;
}

bool CPdfText::anotherSizeLeftwards(Joining& j) const
{
    // A piece drawn on to the right of both blocks it may be measured
    // against (the last one, or the text before it where that is a mark of
    // it) is no such line: most pieces, told without a script's rise.
    if (!(j.n.x < j.l.x) && !(j.before && j.n.x < j.before->x))
        return false;
    return anotherSizeDrawnLeftwards(textUnder(j.l, j.before, measures), j.l, j.n, measures);
}

bool CPdfText::cellOfRow(Joining& j) const
{
    return rowCell(j.l, j.n, j.rule);
}

bool CPdfText::stackedMark(Joining& j) const
{
    if (!offTheLine(j) || !stackedMarks(j.l, j.n, j.before))
        return false;
    j.gap = j.n.x - endOf(j.l);
    return true;
}

inline bool CPdfText::offTheLine(Joining& j) const
{
    if (j.off < 0)
        j.off = leavesUprightLine(j.l, j.n, measures) || startsLine(j.l, j.n, true);
    return j.off != 0;
}

bool CPdfText::acrossTheBaseline(Joining& j) const
{
    // A closing mark stays on what it closes, whichever way either is
    // turned (vertical Japanese sets Latin text turned, its commas and
    // quotes upright), and Chinese and Japanese have no word gaps.
    return !j.n.joinsBefore && !j.l.wideEnd && !j.n.wideStart &&
           acrossBaselines(j.l, j.n, measures);
}

bool CPdfText::digitUnderDigit(Joining& j) const
{
    return digitOverDigit(j.l, j.n, j.before);
}

bool CPdfText::accentBeforeLetter(Joining& j) const
{
    return j.l.accentEnd && j.n.letterStart;
}

bool CPdfText::accentOverLetter(Joining& j) const
{
    return j.n.accentStart;
}

bool CPdfText::labelBefore(Joining& j) const
{
    // A piece wholly before the last one and off its baseline (the labels
    // of a figure drawn in any order) goes on no word of it; pieces of one
    // baseline come here in page order. Not so a raised or lowered mark
    // beside its text (in the script window, within its most rise off its
    // baseline, and less than the larger size from it: a title drawn after
    // a smaller block far to its right, or an axis name after the legend,
    // is no mark of it), an accent or a combining mark (a Quran's small
    // high meem after its word, a math accent before its letter), nor
    // right-to-left text, whose pieces come from its right end: those stay
    // as drawn.
    const LayoutMeasures& m = measures;
    const tagBLOCKINFONODE &l = j.l, &n = j.n;
    if (!(endOf(n) < l.x) || !upright(l) || !upright(n))
        return false;
    return !markBeside(l, n, m) && !drawnBackAsWritten(l, n) &&
           offBaseline(l, n, m.baselineAlike, std::max(l.fontSize, n.fontSize));
}

bool CPdfText::placedCell(Joining& j) const
{
    // A piece placed by itself a word gap apart is the next cell of a table
    // (or text beside it): that needs no line to tell.
    const float gap = j.n.x - endOf(j.l);
    return j.rule.placed && !j.n.vertical &&
           partsWords(wordsOnly(j.rule), gap / j.n.fontSize, RunSpacing(), measures);
}

bool CPdfText::onTheLine(Joining& j) const
{
    j.gap = j.n.x - endOf(j.l);
    return true;
}

void CPdfText::dropBlankDrawnOver(tagBLOCKINFONODE& l, const tagBLOCKINFONODE& n)
{
    // The invisible characters of a Persian or Arabic word (a zero-width
    // non-joiner) may be drawn as the font's blank with the advance that
    // glyph has; inside a string an adjustment takes the advance back (the typesetter
    // leaves such a blank out), but where it stretches a joint of the word
    // with tatweel glyphs the string ends with the blank and the tatweel is
    // placed back where the blank starts. A tatweel only ever lengthens the
    // joint between two letters of one word, and the letter before it in
    // the line's drawing order (the word's next letter, right to left)
    // joins it: a blank there parts nothing. Only a tatweel drawn back over
    // the blank by a tenth of the size at least and no further than a
    // blank reaches (0.6 of the size): a blank whose room the page leaves
    // free stays, and so does any blank before a letter (a word gap drawn
    // as the font's blank that the next word's position shrinks, as
    // xepersian's tables of commands set theirs, or a Latin one).
    constexpr char16_t kTatweel = 0x0640;
    const LayoutMeasures& m = measures;
    const float size = std::max(l.fontSize, n.fontSize);
    const float back = endOf(l) - n.x;
    if (!l.endsWithSpace || n.startsWithSpace || !l.rightToLeft || !n.rightToLeft || l.isoFlag ||
        l.glyphCount > 0 || l.vertical || n.vertical || l.quarterTurns != n.quarterTurns ||
        !(l.a > 0) || !(n.a > 0) || l.b != 0 || n.b != 0 || !(size > 0) ||
        std::fabs(l.fontSize - n.fontSize) > m.sizeAlike * size ||
        offBaseline(l, n, m.baselineAlike, size) ||
        !(back >= m.tatweelBackLeast * size && back <= m.tatweelBackMost * size) || !(n.x > l.x))
        return;
    std::u16string before, after;
    if (!toUtf16(lines.textOf(l), size_t(l.length), outputSet, before) || before.size() < 2 ||
        before.back() != u' ' || !toUtf16(n.text, size_t(n.length), outputSet, after) ||
        after.empty() || after[0] != kTatweel)
        return;
    int32_t at = int32_t(before.size()) - 1;
    UChar32 last;
    U16_PREV(before.data(), 0, at, last);
    if (!rightToLeftCharacter(last))
        return;
    std::vector<unsigned char> bytes;
    if (!fromUtf16(before.substr(0, before.size() - 1), outputSet, bytes))
        return;
    lines.replaceLast(bytes.data(), bytes.size());
    // The glyph count stays: the blank was drawn in the string of its
    // letters, which no driver placed glyph by glyph.
    l.width -= back;
    markEnd(l, last);
}

void CPdfText::dropBlankInsideGlyph(const tagBLOCKINFONODE& l, tagBLOCKINFONODE& n)
{
    // A driver that draws a ligature, moves back into it and draws a
    // string that starts with a blank (fi, then " ling" from 0.278 of the
    // size after the ligature's start) puts the blank inside the box of the
    // glyph before it: a blank drawn over a glyph parts nothing there, and
    // the string's letters start where the glyph ends. Only a blank that
    // starts after the piece before starts and ends where that one ends
    // (the two ends meet) or before; one that reaches out of it is room the
    // page shows.
    const LayoutMeasures& m = measures;
    const float size = std::max(l.fontSize, n.fontSize);
    const float blankWidth = n.blank * n.fontSize;
    if (!n.startsWithSpace || l.endsWithSpace || n.isoFlag || n.glyphCount > 0 || !n.text ||
        blankLength <= 0 || n.length <= blankLength || !upright(l) || !upright(n) ||
        n.rightToLeft || l.rightToLeftEnd || !(size > 0) || !(blankWidth > 0) ||
        !sizesAlike(l.fontSize, n.fontSize, m.sizeAlike, size) ||
        !sameBaseline(l, n, m.baselineAlike, size) || !(n.x > l.x) ||
        !(n.x + blankWidth <= endOf(l) + m.endsMeet * size) ||
        std::memcmp(n.text, blank, size_t(blankLength)) != 0)
        return;
    std::u16string after;
    if (!toUtf16(n.text + blankLength, size_t(n.length - blankLength), outputSet, after) ||
        after.empty())
        return;
    UChar32 first;
    int32_t at = 0;
    U16_NEXT(after.data(), at, int32_t(after.size()), first);
    n.text += blankLength;
    n.length -= blankLength;
    n.x += blankWidth;
    n.width = std::max(0.0f, n.width - blankWidth);
    if (n.shown > 0)
        --n.shown;
    markStart(n, first);
}

void CPdfText::joinWithBlank(const tagBLOCKINFONODE& l, const tagBLOCKINFONODE& n)
{
    // A piece that brings its own blank needs none more.
    if (!l.endsWithSpace && !n.startsWithSpace)
        addBlank(n);
    extendLine(n);
}

// Inline: asked of most pieces, from AddBlock alone.
inline void CPdfText::markGap(const tagBLOCKINFONODE& l, const tagBLOCKINFONODE& n, float gap,
                              const GapRule& rule, size_t at)
{
    GapMark& m = scratch->marks.emplace_back();
    m.block = uint32_t(at);
    m.gap = gap;
    m.size = n.fontSize;
    m.rule = rule;
    m.blank = !l.endsWithSpace && !n.startsWithSpace;
    m.letters = l.letterEnd && n.letterStart;
    m.inNumber =
        (l.numberEnd == 1 && n.numberStart == 2) || (l.numberEnd == 2 && n.numberStart == 1);
    m.scriptSizes = markAndTextSizes(l, n, measures);
    lineScriptSizes = lineScriptSizes || m.scriptSizes;
    lineAfterMarks = lineAfterMarks || rule.afterMark;
    // Most blanks are the collector's own, which stays as it is until the
    // line is settled: only an ISO-2022-JP block's are kept aside.
    m.keptBlank = n.isoFlag != 1;
    m.from = uint32_t(scratch->markBlanks.size());
    size_t length = 0;
    if (m.blank && m.keptBlank) {
        length = size_t(std::clamp(blankLength, 0, int(sizeof blank)));
    } else if (m.blank) {
        unsigned char bytes[sizeof blank + 3];
        length = isoBlankBytes(n, bytes);
        scratch->markBlanks.insert(scratch->markBlanks.end(), bytes, bytes + length);
    }
    m.length = uint16_t(length);
}

void CPdfText::settleGaps()
{
    if (scratch->marks.empty())
        return;
    const LineSpan<tagBLOCKINFONODE> line = lines.back();
    const bool kernedPage = measureRuns(line);
    decideGaps();
    if (kernedPage)
        partFontsOnKernedPage(line);
    if (lineScriptSizes)
        settleMarksBesideWords(line);
    if (lineAfterMarks)
        correctAfterMarks(line);
    putBlanksAndCells(line);
}

bool CPdfText::measureRuns(LineSpan<tagBLOCKINFONODE> line)
{
    // The letter spacing of each run of one size and text object (a word
    // processor draws each run of a format in an object of its own), from
    // the gaps inside it between letters: the dots of a leader stand apart
    // alike, and spacing of theirs is none the words of the line share.
    const LayoutMeasures& lm = measures;
    std::vector<GapMark>& marks = scratch->marks;
    std::vector<RunSpacing>& spacing = scratch->runSpacing;
    spacing.clear();
    LetterSpacing letters(lm);
    letters.swapRoom(scratch->letterGaps);
    size_t k = 0, kerned = 0, gaps = 0;
    for (size_t from = 0; from < line.size();) {
        size_t to = from + 1;
        const tagBLOCKINFONODE& first = line.first[from];
        while (to < line.size() && line.first[to].textObject == first.textObject &&
               sizesAlike(line.first[to].fontSize, first.fontSize, lm.runSizeAlike, first.fontSize))
            ++to;
        letters.clear();
        bool wide = true, unspaced = true;
        for (size_t b = from; b < to; ++b) {
            const tagBLOCKINFONODE& block = line.first[b];
            letters.addBlock(block.shown, block.fontSize > 0 ? block.width / block.fontSize : 0,
                             block.blank);
            if (block.startsWithSpace && (block.shown != 1 || !block.endsWithSpace))
                letters.addBlank(true);
            if (block.endsWithSpace)
                letters.addBlank();
        }
        for (; k < marks.size() && marks[k].block < to; ++k) {
            marks[k].run = uint32_t(spacing.size());
            if (marks[k].block > from && marks[k].size > 0) {
                // A mark drawn back over its letter shows nothing of the
                // spacing between letters.
                const GapMark& m = marks[k];
                if (!(m.rule.inCluster && m.gap < 0) && !m.rule.stacked)
                    letters.addGap(m.gap / m.size, m.letters, m.inNumber);
                wide = wide && marks[k].rule.script == GapScript::Wide;
                unspaced = unspaced && marks[k].rule.script == GapScript::Unspaced;
            }
        }
        const RunSpacing measured = letters.measure(wide, unspaced);
        kerned += measured.kerned;
        gaps += measured.gaps;
        spacing.push_back(measured);
        from = to;
    }
    // A run of a glyph or two (a word in another font, a typewriter word)
    // shows too few letter gaps to tell whether its glyphs touch but for
    // their kerns; the line's runs tell for it.
    if (kernedLetters(kerned, gaps, lm)) {
        for (RunSpacing& run : spacing)
            run.glyphByGlyph = run.glyphByGlyph && tellsKerns(run.gaps, lm);
    }
    // Whether the page's lines before this one, a score of their gaps and
    // more, show glyphs that touch but for their kerns (partFontsOnKernedPage).
    const bool kernedPage =
        pageLetterGaps >= lm.pageGapsThatTell && kernedLetters(pageKerned, pageLetterGaps, lm);
    pageKerned += kerned;
    pageLetterGaps += gaps;
    letters.swapRoom(scratch->letterGaps);
    return kernedPage;
}

void CPdfText::decideGaps()
{
    const std::vector<RunSpacing>& spacing = scratch->runSpacing;
    for (GapMark& m : scratch->marks)
        m.parts = m.size > 0 && partsWords(m.rule, m.gap / m.size, spacing[m.run], measures);
}

void CPdfText::partFontsOnKernedPage(LineSpan<tagBLOCKINFONODE> line)
{
    // A formula's line (cos α, a matrix's row) shows more thin spaces than
    // kerns and tells nothing; the page's lines before it, a score of their
    // gaps and more kerned, tell that its glyphs touch but for their kerns.
    // Only where the font changes, between letters on one baseline, does
    // that part words at a narrow gap: the thin space between an operator's
    // name and its argument. Within one font a gap as wide is a math italic
    // letter's correction (up to 0.17 of the size in an OpenType math font)
    // or a listing's letter spacing, and before or after a script it is the
    // correction the script stands after.
    const std::vector<RunSpacing>& spacing = scratch->runSpacing;
    // Only a run of glyphs placed one by one: most lines have none.
    if (std::none_of(spacing.begin(), spacing.end(),
                     [](const RunSpacing& run) { return run.glyphByGlyph; }))
        return;
    for (GapMark& m : scratch->marks) {
        if (!m.parts && m.size > 0 && spacing[m.run].glyphByGlyph && m.block > 0 &&
            lettersOfTwoFonts(line.first[m.block - 1], line.first[m.block], measures)) {
            RunSpacing touching = spacing[m.run];
            touching.glyphByGlyph = false;
            m.parts = partsWords(m.rule, m.gap / m.size, touching, measures);
        }
    }
}

namespace {

// The last code points of a text, the last one first.
size_t lastCodePoints(const std::u16string& text, UChar32* out, size_t count)
{
    int32_t at = int32_t(text.size());
    size_t n = 0;
    while (at > 0 && n < count) {
        UChar32 c;
        U16_PREV(text.data(), 0, at, c);
        out[n++] = c;
    }
    return n;
}

// A letter of text: math's alphanumeric symbols (𝑑𝑟, a product of two
// variables) make no word.
bool textLetter(UChar32 c)
{
    return u_isalpha(c) && !(c >= 0x1D400 && c <= 0x1D7FF);
}

// A degree sign, as fonts draw it or math sets it (a raised ring operator
// or white bullet): it stands on the unit after it.
bool degreeSign(UChar32 c)
{
    return c == 0x00B0 || c == 0x2218 || c == 0x25E6;
}

} // namespace

void CPdfText::settleMarksBesideWords(LineSpan<tagBLOCKINFONODE> line)
{
    // Between a word and a raised mark after it the run's letter spacing
    // says nothing (the mark is a run of its own): the gap itself does. A
    // raised number a clear gap after a word of letters is a footnote's
    // mark, a word of its own (syllables ¹); a raised glyph that touches or
    // nearly touches the glyph before it stays on its word (note¹, x², a
    // prime after a math italic capital's correction: M′). A degree sign
    // set apart from its number nearly touching the unit after it is a
    // piece of the unit (−30 °C), where any other mark before a word is
    // one of its own at that gap (¹ what a note).
    const LayoutMeasures& lm = measures;
    std::vector<GapMark>& marks = scratch->marks;
    std::u16string text;
    UChar32 last[2];
    auto lastOf = [&](const tagBLOCKINFONODE& b) -> size_t {
        if (!toUtf16(lines.textOf(b), size_t(b.length), outputSet, text))
            return 0;
        return lastCodePoints(text, last, 2);
    };
    for (size_t k = 0; k < marks.size(); ++k) {
        GapMark& m = marks[k];
        // Every verdict below is about a raised mark beside text: most gaps
        // are between two blocks neither of which is in the other's script
        // window.
        if (!m.scriptSizes || m.block == 0 || !(m.size > 0))
            continue;
        const tagBLOCKINFONODE& left = line.first[m.block - 1];
        const tagBLOCKINFONODE& right = line.first[m.block];
        if (left.endsWithSpace || right.startsWithSpace || !upright(left) || !upright(right))
            continue;
        const float nearly = lm.markNearlyTouches * std::max(left.fontSize, right.fontSize);
        // The flags first: most gaps are between letters of one line.
        if (left.letterEnd && left.numberEnd != 1 && !left.rightToLeftEnd && !right.rightToLeft &&
            raisedMark(right, left, lm)) {
            if (right.numberStart == 1 && m.gap > lm.footnoteMarkGap * left.fontSize) {
                // A word of letters: its last two glyphs letters, in the
                // block or across a gap that parts nothing.
                const GapMark* before =
                    k > 0 && marks[k - 1].block + 1 == m.block ? &marks[k - 1] : nullptr;
                const bool word =
                    left.shown == 1
                        ? before && !before->parts && lastOf(left) > 0 && textLetter(last[0]) &&
                              lastOf(line.first[m.block - 2]) > 0 && textLetter(last[0])
                        : lastOf(left) == 2 && textLetter(last[0]) && textLetter(last[1]);
                if (word) {
                    m.parts = true;
                    continue;
                }
            }
            // Only a letter's own script: a letter, a digit or a prime (or
            // the apostrophe a font without one draws for it)
            // after a letter (a bracketed citation or a starred note
            // nearly touching its word is a mark of its own).
            if (m.gap <= nearly && lastOf(left) > 0 && u_isalpha(last[0]) &&
                toUtf16(lines.textOf(right), size_t(right.length), outputSet, text) &&
                !text.empty() &&
                (u_isalnum(text[0]) || text[0] == 0x27 || (text[0] >= 0x2032 && text[0] <= 0x2037)))
                m.parts = false;
        } else if (!m.parts && left.numberStart == 1 && left.numberEnd == 1 &&
                   right.rightToLeft && right.letterStart &&
                   m.gap > lm.markGap * right.fontSize && raisedMark(left, right, lm) &&
                   toUtf16(lines.textOf(right), size_t(right.length), outputSet, text) &&
                   !text.empty() && rightToLeftCharacter(text[0])) {
            // A word read from the right ends at its left: a raised number
            // left of it is after it in reading order, and no italic
            // correction stands between them. Clear of it, it is a
            // footnote's mark, a word of its own (such marks stand a
            // script space, half a point, off their word).
            m.parts = true;
        } else if (m.parts && m.rule.afterMark && right.letterStart && right.numberStart != 1 &&
                   m.gap <= nearly && raisedMark(left, right, lm) && lastOf(left) > 0 &&
                   degreeSign(last[0])) {
            m.parts = false;
        }
    }
}

void CPdfText::correctAfterMarks(LineSpan<tagBLOCKINFONODE> line)
{
    // A mark kerned under the word on its other side is a piece of that
    // word (a logo whose small A is kerned under the L), none before the
    // next one. One that merely touches it (x², 1s², k₀) stays on it, and
    // the script space after it parts it from the next word as a mark's own
    // gap does: 1s² 2s², m² K, 10⁸ m, k₀ r₀. A lowered one is a subscript
    // only where it touches the letter before it: spaced from it, or
    // starting a word, the gap after it is judged as any. One stacked
    // under a raised mark is one of a pair of marks, as a single one. The
    // gap after a lowered run parts two runs of unlike sizes on two
    // baselines (a fraction's denominator and the pi after it): how the
    // run after it places its glyphs says nothing of it, only a letter
    // spacing the run shows does. The gaps are taken from the left: the
    // verdict on the gap before a mark is this pass's where it was one.
    const LayoutMeasures& lm = measures;
    std::vector<GapMark>& marks = scratch->marks;
    const std::vector<RunSpacing>& spacing = scratch->runSpacing;
    for (size_t k = 0; k < marks.size(); ++k) {
        GapMark& m = marks[k];
        if (!m.parts || !m.rule.afterMark || m.block == 0)
            continue;
        const tagBLOCKINFONODE& left = line.first[m.block - 1];
        const tagBLOCKINFONODE& right = line.first[m.block];
        const bool markLeft = scriptMark(left, right, lm);
        const GapMark* other = nullptr;
        if (markLeft && k > 0 && marks[k - 1].block + 1 == m.block)
            other = &marks[k - 1];
        else if (!markLeft && k + 1 < marks.size() && marks[k + 1].block == m.block + 1)
            other = &marks[k + 1];
        const bool onWord = other && other->blank && !other->parts;
        // Kerned under a word the mark is a script of: a mark set back under
        // another one (the lower of two stacked) is none.
        const tagBLOCKINFONODE& mark = markLeft ? left : right;
        const tagBLOCKINFONODE* beyond = !other     ? nullptr
                                         : markLeft ? &line.first[m.block - 2]
                                                    : &line.first[m.block + 1];
        const bool kernedUnder =
            onWord && other->gap < -lm.kernedUnder * other->size && scriptMark(mark, *beyond, lm);
        const bool touches = onWord && other->gap <= lm.subscriptTouches * other->size;
        const bool lowered = markLeft ? !raisedMark(left, right, lm) : !raisedMark(right, left, lm);
        const bool stackedOn = other && other->rule.stacked;
        if (!stackedOn && kernedUnder) {
            m.parts = partsWords(wordsOnly(m.rule), m.gap / m.size, spacing[m.run], lm);
        } else if (!stackedOn && lowered && !touches) {
            RunSpacing after = spacing[m.run];
            after.glyphByGlyph = false;
            m.parts = partsWords(wordsOnly(m.rule), m.gap / m.size, after, lm);
        }
    }
}

void CPdfText::putBlanksAndCells(LineSpan<tagBLOCKINFONODE> line)
{
    // The narrowest word gap of the line tells a justified line's gaps from
    // the cells of a row. A mark's gap before its word is none of the
    // line's word gaps, nor a cell's start unless one would be.
    const LayoutMeasures& lm = measures;
    std::vector<GapMark>& marks = scratch->marks;
    const std::vector<RunSpacing>& spacing = scratch->runSpacing;
    float narrowest = 0;
    for (GapMark& m : marks) {
        m.wordGap = m.parts && (!m.rule.afterMark ||
                                partsWords(wordsOnly(m.rule), m.gap / m.size, spacing[m.run], lm));
        if (m.wordGap && (narrowest == 0 || m.gap < narrowest))
            narrowest = m.gap;
    }
    std::vector<LineList::Between>& blanks = scratch->lineBlanks;
    blanks.clear();
    for (const GapMark& m : marks) {
        if (!m.parts)
            continue;
        tagBLOCKINFONODE& n = line.first[m.block];
        n.cellStart = m.wordGap && upright(n) && startsCell(m.rule, n, m.gap, narrowest, lm);
        if (m.blank && m.length > 0)
            blanks.push_back(
                {m.block, m.keptBlank ? blank : scratch->markBlanks.data() + m.from, m.length});
    }
    lines.insertIntoLast(blanks, scratch->lineScratch);
    marks.clear();
    lineScriptSizes = lineAfterMarks = false;
    scratch->markBlanks.clear();
}

bool CPdfText::rowCell(const tagBLOCKINFONODE& l, const tagBLOCKINFONODE& n,
                       const GapRule& rule) const
{
    // The next cell of a table row may stand on a baseline of its own: a
    // cell sits at the bottom of its row, so a font that reaches deeper
    // lifts its baseline (an Arabic cell may stand half the size above a
    // Latin one). A piece placed by itself, a column gap clear of the line
    // so far on either side and less than 0.6 of the size off its
    // baseline, is such a cell. Where one of two pieces of a size holds
    // right-to-left text and the other none, so is the one moved to a
    // position of its own within the last one's text object, the
    // right-to-left one set a little above the other (a line's words of one
    // size share its baseline; a left-to-right diagram's labels on
    // baselines a little apart, and a right-to-left paragraph's words and
    // marks, keep their line).
    const LayoutMeasures& m = measures;
    const float clear = columnGap(n.fontSize, m);
    // Of the two, the right-to-left piece is the one lifted (its font
    // reaches deeper); marks drawn by themselves have no extent.
    const bool rightToLeftLifted =
        (n.rightToLeft != 0) != (l.rightToLeft != 0) && (n.rightToLeft ? n.y < l.y : l.y < n.y);
    const bool movedCell =
        n.ownPosition && n.textObject == l.textObject && rightToLeftLifted && l.width > 0 &&
        n.width > 0 &&
        sizesAlike(l.fontSize, n.fontSize, m.sizeAlike, std::max(l.fontSize, n.fontSize)) &&
        offBaseline(l, n, m.cellBaselineShift, n.fontSize) &&
        sameBaseline(l, n, m.cellBaselineShiftMost, n.fontSize);
    return (rule.placed || movedCell) && upright(n) && upright(l) &&
           sameBaseline(l, n, m.cellOffBaseline, n.fontSize) &&
           sameBaseline(l, n, m.cellOffBaseline, l.fontSize) &&
           (endOf(n) + clear <= lineLeft || n.x >= lineRight + clear);
}

bool CPdfText::endsWordOnItsBaseline() const
{
    const tagBLOCKINFONODE* before = blockBeforeLast();
    if (!before)
        return false;
    const tagBLOCKINFONODE& p = *before;
    const tagBLOCKINFONODE& l = before[1];
    const float size = std::max(p.fontSize, l.fontSize);
    return !p.endsWithSpace && !l.startsWithSpace &&
           std::fabs(l.x - endOf(p)) <
               measures.wordPiecesTouch * std::min(p.fontSize, l.fontSize) &&
           sameBaseline(p, l, measures.baselineAlike, size) && upright(p) && upright(l);
}

bool CPdfText::stackedMarks(const tagBLOCKINFONODE& l, const tagBLOCKINFONODE& n,
                            const tagBLOCKINFONODE* before) const
{
    if (!before)
        return false;
    const tagBLOCKINFONODE& p = *before;
    const LayoutMeasures& m = measures;
    return upright(p) && upright(l) && upright(n) &&
           sizesAlike(n.fontSize, l.fontSize, m.sizeAlike, l.fontSize) && scriptMark(l, p, m) &&
           scriptMark(n, p, m) && raisedMark(l, p, m) != raisedMark(n, p, m) &&
           overlapAlong(n, l) && std::fabs(n.y - l.y) < m.stackStep * n.fontSize;
}

bool CPdfText::digitOverDigit(const tagBLOCKINFONODE& l, const tagBLOCKINFONODE& n,
                              const tagBLOCKINFONODE* before) const
{
    // A number runs along its baseline, never digit under digit: a digit
    // right under a digit of its size, half of it and more off its
    // baseline, is the other number of a stack (a fraction's numerator
    // and denominator, a time signature's 4 over 4). Not so a subscript
    // set under the superscript of the glyph before (x²₁): there the
    // upper digit is a script of that glyph.
    const LayoutMeasures& m = measures;
    const float size = std::max(l.fontSize, n.fontSize);
    if (l.numberEnd != 1 || n.numberStart != 1 || !upright(l) || !upright(n) ||
        std::fabs(l.fontSize - n.fontSize) > m.sizeAlike * size ||
        !offBaseline(l, n, m.digitStackApart, size) || !overlapAlong(n, l))
        return false;
    return !before || !scriptMark(l, *before, m);
}

inline bool CPdfText::startsLine(const tagBLOCKINFONODE& l, const tagBLOCKINFONODE& n,
                                 bool askLastEndsWord) const
{
    const LayoutMeasures& m = measures;
    const float dy = l.y - n.y;
    // The fourth test below compares like coordinates (x with x): the new
    // block's x against the last block's, scaled by the new size.
    const float dx = std::fabs(l.x - n.x);
    if (offBaseline(l, n, m.lineApart, n.fontSize) && offBaseline(l, n, m.lineApart, l.fontSize) &&
        dx > m.lineApart * l.fontSize && dx > m.lineApart * n.fontSize)
        return true;
    if (!n.vertical) {
        // A piece of the last one's size that goes back to where that one
        // starts, half the size off its baseline, is drawn over it: the
        // next of a stack of labels closer than lines are set (a chart's
        // ticks where the chart was scaled down and its labels were not).
        // A mark stands after its word, a denominator under its numerator
        // is further off, and a smaller piece under a large word may be a
        // lowered piece of it.
        const bool back = n.x <= l.x + m.endsMeet * n.fontSize &&
                          sizesAlike(n.fontSize, l.fontSize, m.sizeAlike, l.fontSize);
        const float off = back ? m.drawnBackApart : m.offLine;
        if (offBaseline(l, n, off, l.fontSize) && offBaseline(l, n, off, n.fontSize)) {
            // A single character right under another one, closer than
            // lines of text are set (their leading is 1.15 of the size and
            // more), is the next glyph of a stack (text set glyph under
            // glyph) and joins it; under a longer piece (a heading over a
            // paragraph opening with a letter and an apostrophe) or a
            // line's leading down (a column of one-character lines) it
            // starts a line.
            // A stack drawn from the bottom up (a word set upwards glyph
            // over glyph, marks piled over a note) sets its glyphs closer
            // than their size: a glyph drawn further above the last one is
            // a label of its own (labels either side of an arrow, the lower
            // drawn first). Glyphs of unlike sizes stack as an
            // operator and its limits: a letter or a digit above or under a
            // smaller glyph drawn before it and starting over it (a label
            // over the subscript of the last one, a fraction's denominator
            // under the inner fraction's in its numerator) is none of
            // theirs; the operator is a symbol. A large delimiter after a
            // subscript is drawn higher, after its end, and stays. Nor is a
            // smaller glyph under a letter or a digit, further under it than
            // glyphs of its own size are stacked: the line under a heading
            // (an index's letter over its first entry, whose first glyph a
            // kern sets apart); limits stand under a symbol. y grows down
            // the page.
            // The texts are read last: most lines stand a leading apart.
            const float larger = std::max(l.fontSize, n.fontSize);
            if (dx > m.stackAside * n.fontSize || l.y - n.y > larger ||
                !(std::fabs(dy) < m.stackStep * larger) ||
                (n.fontSize > m.operatorLarger * l.fontSize && n.letterStart &&
                 n.x < endOf(l) - m.endsMeet * l.fontSize) ||
                (l.fontSize > m.operatorLarger * n.fontSize && l.letterEnd &&
                 n.y - l.y > m.stackStep * n.fontSize))
                return true;
            // A stack starts with a glyph of its own: the last glyph of a
            // word set along its baseline is none (a chart's axis label set
            // under the last tick label's last digit). A larger glyph there
            // is a delimiter after a subscript, drawn higher, and one that
            // starts after the glyph's end a delimiter after its word.
            const bool underWord =
                askLastEndsWord && sizesAlike(n.fontSize, l.fontSize, m.sizeAlike, l.fontSize) &&
                n.x < endOf(l) - m.endsMeet * l.fontSize && endsWordOnItsBaseline();
            return underWord ||
                   !(oneCharacter(n.text, n.length) && oneCharacter(lines.textOf(l), l.length));
        }
        return false;
    }
    return dx > m.verticalLineApart * l.fontSize && dx > m.verticalLineApart * n.fontSize;
}

namespace {

// The characters of UTF-16 or UTF-32 text of n bytes read straight from
// it (each the starting unit's value, a surrogate pair as one), when the
// converter would give them as they are: every one a valid character
// past the controls (the converter drops or turns those), no byte-order
// mark first. False: the converter must tell.
template <class Each>
bool plainUnits(const unsigned char* p, size_t n, size_t width, bool bigEndian, Each each)
{
    if (n % width != 0)
        return false;
    auto unit = [&](size_t i) -> uint32_t {
        if (width == 2)
            return bigEndian ? uint32_t(p[i]) << 8 | p[i + 1] : uint32_t(p[i + 1]) << 8 | p[i];
        return bigEndian ? uint32_t(p[i]) << 24 | uint32_t(p[i + 1]) << 16 |
                               uint32_t(p[i + 2]) << 8 | p[i + 3]
                         : uint32_t(p[i + 3]) << 24 | uint32_t(p[i + 2]) << 16 |
                               uint32_t(p[i + 1]) << 8 | p[i];
    };
    for (size_t i = 0; i < n; i += width) {
        uint32_t c = unit(i);
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c > 0x10FFFF || (i == 0 && c == 0xFEFF) ||
            (c >= 0xDC00 && c <= 0xDFFF))
            return false;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (width != 2 || i + 2 >= n)
                return false;
            const uint32_t low = unit(i + 2);
            if (low < 0xDC00 || low > 0xDFFF)
                return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        each(c);
    }
    return true;
}

// One character and the marks composed with it.
struct OneCharacterCount {
    int32_t characters = 0;
    bool markAfterFirst = true;
    void add(int32_t c)
    {
        if (characters++ > 0 && (U_GET_GC_MASK(c) & U_GC_MN_MASK) == 0)
            markAfterFirst = false;
    }
    bool one() const { return characters > 0 && markAfterFirst; }
};

} // namespace

bool CPdfText::oneCharacter(const unsigned char* text, int32_t length) const
{
    if (!cheakCodeNum(length, text, charset))
        return true;
    if (length > 32)
        return false;
    // UTF-16 and UTF-32 need no converter.
    const bool utf16 = std::strcmp(charset, "UTF-16") == 0;
    if (utf16 || std::strcmp(charset, "UCS-4") == 0 || std::strcmp(charset, "UTF-32") == 0) {
        OneCharacterCount count;
        if (plainUnits(text, size_t(length), utf16 ? 2 : 4, outputSet.bBigEndian != 0,
                       [&](uint32_t c) { count.add(int32_t(c)); }))
            return count.one();
    }
    const bool converted = std::strcmp(outputSet.GroupName, "UTF-8") != 0;
    if (converted) {
        for (const OneCharacterAnswer& a : oneCharacterAnswers)
            if (a.length == length && std::memcmp(a.bytes, text, size_t(length)) == 0)
                return a.one;
    }
    // A letter an accent was composed with: the marks after it are part of
    // its one glyph.
    std::u16string s;
    OneCharacterCount count;
    if (toUtf16(text, size_t(length), outputSet, s)) {
        for (int32_t at = 0; at < int32_t(s.size());) {
            UChar32 c;
            U16_NEXT(s.data(), at, int32_t(s.size()), c);
            count.add(c);
        }
    }
    const bool one = count.one();
    if (converted) {
        // The oldest of the last 16 answers gives way.
        if (oneCharacterAnswers.size() >= 16)
            oneCharacterAnswers.erase(oneCharacterAnswers.begin());
        OneCharacterAnswer a;
        a.length = uint8_t(length);
        a.one = one;
        std::memcpy(a.bytes, text, size_t(length));
        oneCharacterAnswers.push_back(a);
    }
    return one;
}

size_t CPdfText::isoBlankBytes(const tagBLOCKINFONODE& n, unsigned char* out) const
{
    size_t length = 0;
    auto put = [&](const unsigned char* bytes, size_t count) {
        std::memcpy(out + length, bytes, count);
        length += count;
    };
    const size_t blankSize = size_t(std::clamp(blankLength, 0, int(sizeof blank)));
    if (previousState == kIsoAscii) {
        // The blank's own designation would repeat the ASCII state.
        if (blankSize == 4)
            put(blank + 3, 1);
        else
            put(blank, blankSize);
    } else {
        put(blank, blankSize);
        unsigned char esc[3];
        if (n.isoState == previousState && AddBasicCode(esc, previousState))
            put(esc, 3);
    }
    return length;
}

void CPdfText::addBlank(const tagBLOCKINFONODE& n)
{
    unsigned char bytes[sizeof blank + 3];
    lines.appendToLast(bytes, int(blankBytes(n, bytes)));
}

namespace {

// The bytes of a tab in the output set (at most room of them), and their
// count; 0 where the set has none, or one that holds no 0x09 byte (such a
// tab is not looked for). Once a document: kept out of the per-block path.
[[gnu::noinline]] int tabInSet(const TEXTINFO_V5& set, unsigned char* out, size_t room)
{
    std::vector<unsigned char> bytes;
    if (!fromUtf16(u"\t", set, bytes) || bytes.empty() || bytes.size() > room ||
        std::find(bytes.begin(), bytes.end(), 0x09) == bytes.end())
        return 0;
    std::memcpy(out, bytes.data(), bytes.size());
    return int(bytes.size());
}

} // namespace

void CPdfText::tabAsBlank(tagBLOCKINFONODE& n)
{
    // The output set's tab, worked out at the first block: most blocks are
    // of another length and need no look at their bytes.
    if (tabLength < 0)
        tabLength = tabInSet(outputSet, tabBytes, sizeof tabBytes);
    // Qt draws a word gap as a glyph that stands for a tab in fonts that
    // hold no blank; the page shows a word gap, nothing like a column.
    if (tabLength <= 0 || n.length != tabLength || n.isoFlag || !n.text ||
        n.text[0] != tabBytes[0] || std::memcmp(n.text, tabBytes, size_t(tabLength)))
        return;
    n.text = blank;
    n.length = blankLength;
    n.startsWithSpace = n.endsWithSpace = 1;
}

namespace {

// The character of s at [at, at + length) and the combining mark made one:
// the letter that holds the mark where Unicode has one, else the letter and
// the mark.
void addMark(std::u16string& s, int32_t at, int32_t length, char16_t mark)
{
    UErrorCode err = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(err);
    icu::UnicodeString letter(s.data() + at, length);
    // A dotless i or j under a mark above it is the i or j: fonts draw the
    // accented letter so only because the dot gives way to the mark, and
    // the text the page means is î, ï, ǰ.
    const bool below = mark == 0x0327 || mark == 0x0328;
    if (length == 1 && !below && (letter[0] == 0x0131 || letter[0] == 0x0237))
        letter.setCharAt(0, letter[0] == 0x0131 ? u'i' : u'j');
    letter.append(mark);
    if (U_SUCCESS(err)) {
        const icu::UnicodeString composed = nfc->normalize(letter, err);
        if (U_SUCCESS(err))
            letter = composed;
    }
    s.replace(size_t(at), size_t(length), reinterpret_cast<const char16_t*>(letter.getBuffer()),
              size_t(letter.length()));
}

} // namespace

bool CPdfText::composeAccent(const tagBLOCKINFONODE& l, tagBLOCKINFONODE& n)
{
    // Drawn over the last glyph of l (a letter the font has no glyph for,
    // such as c with an acute, set as the letter with a spacing accent
    // drawn over it): starting inside l, no further back than a glyph
    // reaches, on its baseline or raised over it.
    const LayoutMeasures& m = measures;
    const float end = endOf(l), middle = middleOf(n);
    if (n.isoFlag || l.glyphCount > 0 || n.glyphCount > 0 || !upright(l) || !upright(n) ||
        !(n.x < end - m.endsMeet * n.fontSize && middle >= l.x &&
          n.x >= end - m.accentReach * std::max(l.fontSize, n.fontSize) &&
          sameBaseline(l, n, m.accentOffBaseline, std::max(l.fontSize, n.fontSize))))
        return false;
    std::u16string before, accent;
    if (!toUtf16(lines.textOf(l), size_t(l.length), outputSet, before) || before.empty() ||
        !toUtf16(n.text, size_t(n.length), outputSet, accent) || accent.empty())
        return false;
    UChar32 last;
    int32_t at = int32_t(before.size());
    U16_PREV(before.data(), 0, at, last);
    const char16_t mark = combiningMarkOf(accent[0]);
    if (!mark || !u_isalpha(last))
        return false;
    // An accent drawn by itself stands over the glyph its middle stands
    // over: an accent wider than its letter starts left of it, and one
    // centred over the letter drawn next (a dotless i), its left end
    // reaching back over the glyph before.
    if (accent.size() == 1 ? !(middle >= l.x && middle < end) : n.x < l.x)
        return false;
    addMark(before, at, int32_t(before.size()) - at, mark);
    std::vector<unsigned char> bytes, rest;
    if (!fromUtf16(before, outputSet, bytes) ||
        (accent.size() > 1 && !fromUtf16(accent.substr(1), outputSet, rest)))
        return false;
    lines.replaceLast(bytes.data(), bytes.size());
    if (rest.empty()) {
        lineLeft = std::min(lineLeft, n.x);
        lineRight = std::max(lineRight, n.x + n.width);
        return true;
    }
    // What the block draws after the accent joins the letter.
    accentRest.swap(rest);
    n.text = accentRest.data();
    n.length = int32_t(accentRest.size());
    n.accentStart = 0;
    n.startsWithSpace = accent[1] == u' ';
    extendLine(n);
    return true;
}

bool CPdfText::composeAccentBefore(tagBLOCKINFONODE& l, tagBLOCKINFONODE& n)
{
    // An accented letter the font has no glyph for (every accented letter
    // of a font in an old 7-bit text encoding) may be drawn accent first, centred over where the
    // letter will stand, and then moves back to draw the letter under it: on the accent's baseline,
    // or a little lower where the accent was raised over a capital or a tall letter. The letter
    // starts from a fifth of the size (a narrow accent over a narrow letter) to a size back from
    // the accent's end. A mark of no advance tells nothing of its reach:
    // any letter that starts left of it stands under it. y grows down the
    // page.
    const LayoutMeasures& m = measures;
    const float size = l.fontSize;
    const float back = endOf(l) - n.x;
    const float drop = n.y - l.y;
    if (n.isoFlag || l.glyphCount > 0 || n.glyphCount > 0 || !upright(l) || !upright(n) ||
        !(back > m.letterBackLeast * size && back <= m.letterBackMost * size) ||
        !(drop >= -m.letterRaisedMost * size && drop <= m.letterDropMost * size))
        return false;
    std::u16string accent, letter;
    if (!toUtf16(lines.textOf(l), size_t(l.length), outputSet, accent) || accent.empty() ||
        !toUtf16(n.text, size_t(n.length), outputSet, letter) || letter.empty())
        return false;
    UChar32 last, first;
    int32_t at = int32_t(accent.size()), after = 0;
    U16_PREV(accent.data(), 0, at, last);
    U16_NEXT(letter.data(), after, int32_t(letter.size()), first);
    // The letter is no accent itself (those are modifier letters): an
    // accent stacked over another composes with its letter, not the accent.
    const char16_t mark = combiningMarkBefore(last);
    if (!mark || !u_isalpha(first) || u_charType(first) == U_MODIFIER_LETTER ||
        (back < m.narrowLetterBack * size && (at > 0 || l.width > m.accentNoAdvance * size)))
        return false;
    addMark(letter, 0, after, mark);
    std::vector<unsigned char> bytes, kept;
    if (!fromUtf16(letter, outputSet, bytes) ||
        (at > 0 && !fromUtf16(accent.substr(0, size_t(at)), outputSet, kept)))
        return false;
    if (at > 0) {
        // The accent ends a piece (drawn right after its glyph before): the
        // letter goes on from that glyph, in the same word.
        lines.replaceLast(kept.data(), kept.size());
        accentRest.swap(bytes);
        n.text = accentRest.data();
        n.length = int32_t(accentRest.size());
        extendLine(n);
        return true;
    }
    // The accent alone: the letter takes its place, and the gap before it
    // is the one before the letter, wherever the accent stood over it.
    LineSpan<tagBLOCKINFONODE> line = lines.back();
    const uint32_t index = uint32_t(line.size() - 1);
    std::vector<GapMark>& marks = scratch->marks;
    if (!marks.empty() && marks.back().block == index) {
        GapMark& m = marks.back();
        m.gap += n.x - l.x;
        m.letters = index > 0 && line.first[index - 1].letterEnd && n.letterStart;
        const tagBLOCKINFONODE& before = line.first[index > 0 ? index - 1 : 0];
        m.inNumber = index > 0 && ((before.numberEnd == 1 && n.numberStart == 2) ||
                                   (before.numberEnd == 2 && n.numberStart == 1));
        m.scriptSizes = index > 0 && markAndTextSizes(before, n, measures);
        lineScriptSizes = lineScriptSizes || m.scriptSizes;
    }
    const size_t offset = l.offset, glyphOffset = l.glyphOffset;
    const int32_t cellStart = l.cellStart;
    l = n;
    l.text = nullptr;
    l.glyphs = nullptr;
    l.offset = offset;
    l.glyphOffset = glyphOffset;
    l.cellStart = cellStart;
    lines.replaceLast(bytes.data(), bytes.size());
    if (index == 0) {
        lineLeft = n.x;
        lineRight = n.x + n.width;
        lineSize = n.fontSize;
    }
    widenLine(n);
    return true;
}

void LineList::insertIntoLast(const std::vector<Between>& between,
                              std::vector<unsigned char>& scratch)
{
    if (between.empty() || s->starts.empty())
        return;
    const size_t first = s->starts.back();
    const size_t from = s->blocks[first + between.front().before].offset;
    scratch.assign(s->text.data() + from, s->text.data() + s->text.size());
    s->text.truncate(from);
    size_t next = 0;
    for (size_t k = first + between.front().before; k < s->blocks.size(); ++k) {
        tagBLOCKINFONODE& b = s->blocks[k];
        const size_t old = b.offset - from;
        if (next < between.size() && first + between[next].before == k) {
            const Between& in = between[next++];
            if (in.length > 0) {
                copyBytes(s->text.extend(in.length), in.bytes, in.length);
                s->blocks[k - 1].length += int32_t(in.length);
            }
        }
        b.offset = s->text.size();
        if (b.length > 0)
            copyBytes(s->text.extend(size_t(b.length)), scratch.data() + old, size_t(b.length));
    }
}

void CPdfText::extendLine(const tagBLOCKINFONODE& n)
{
    appendToLast(n);
    widenLine(n);
}

void CPdfText::widenLine(const tagBLOCKINFONODE& n)
{
    rightToLeftInLine = rightToLeftInLine || n.rightToLeft != 0;
    lineLeft = std::min(lineLeft, n.x);
    lineRight = std::max(lineRight, n.x + n.width);
    lineSize = std::max(lineSize, n.fontSize);
}

namespace {

// Pieces of one baseline, to be put in page order: upright, of one
// direction, their baselines alike (a cell's Latin and East Asian runs
// may be centred on baselines half a point apart, and a row's cells
// drawn out of order must still be put in order).
bool onOneBaseline(const tagBLOCKINFONODE& run, const tagBLOCKINFONODE& n, const LayoutMeasures& m)
{
    // The baseline first: the runs of other lines fail it.
    return sameBaseline(run, n, m.baselineAlike, std::max(run.fontSize, n.fontSize)) &&
           upright(run) && upright(n) && sameDirection(run, n, m);
}

// A footnote or an affiliation mark raised over text's baseline touching
// one end of what stands beside it (from left to right): no wider than
// twice its size (a few characters), the gap between their near ends no
// wider than a script space (half a point). A mark drawn after the text may be kerned
// under its end; text drawn after the mark and kerned back under it makes
// the two one word, whose pieces keep their drawing order.
bool markTouching(const tagBLOCKINFONODE& mark, float left, float right,
                  const tagBLOCKINFONODE& text, bool markDrawnFirst, const LayoutMeasures& m)
{
    if (!(mark.width <= m.markWidest * mark.fontSize) || !raisedMark(mark, text, m))
        return false;
    const float gap = std::max(mark.x - right, left - endOf(mark));
    const float overlap = markDrawnFirst ? m.markDrawnFirstOverlap : m.markKernedUnder;
    return gap >= -overlap * text.fontSize && gap <= m.markSpace * text.fontSize;
}

// How many blocks a new block is compared with on its way back from the
// end of the run, which keeps any drawing order linear. A block that would
// go further back goes to the front when it stands wholly left of the first
// block there (a baseline drawn backwards from end to start, as
// right-to-left text may be), else where the search stopped.
constexpr size_t kMoveBack = 256;

// How many cells of the rows above a line (the last ones) are kept to
// bound the room its cell leaves before the next one.
constexpr size_t kRowColumns = 64;

// How wide the first word of a line is, read from its left end (forward)
// or from its right end: up to a blank at either end of a piece or a gap
// of a word's size between two pieces. order gives the pieces in page
// order.
template <class Order>
float firstWordWidth(const HeldBlocks& held, const Order& order, bool forward,
                     const LayoutMeasures& m)
{
    const size_t n = order.size();
    const tagBLOCKINFONODE& start = held[order[forward ? 0 : n - 1]];
    float from = start.x, to = start.x + start.width;
    for (size_t i = 1; i < n; ++i) {
        const tagBLOCKINFONODE& before = held[order[forward ? i - 1 : n - i]];
        const tagBLOCKINFONODE& b = held[order[forward ? i : n - 1 - i]];
        const float gap = forward ? b.x - to : from - (b.x + b.width);
        if (before.startsWithSpace || before.endsWithSpace || b.startsWithSpace ||
            b.endsWithSpace || gap > m.wordBreak * std::max(before.fontSize, b.fontSize))
            break;
        from = std::min(from, b.x);
        to = std::max(to, b.x + b.width);
    }
    return to - from;
}

} // namespace

float BaselineRun::roomBefore(const Run& r, const tagBLOCKINFONODE& block, bool forward) const
{
    float room = forward ? block.x - r.right : r.left - (block.x + block.width);
    // A column of the table above that starts (or, drawn from the right,
    // ends) between them bounds the room: an empty cell of the row, or the
    // next cell's text set away from its start.
    auto bound = [&](const std::vector<float>& starts, const std::vector<float>& ends, float y,
                     float size) {
        const tagBLOCKINFONODE& first = r.held.front();
        if (!(y < first.y && first.y - y <= m_->tableRows * std::max(size, first.fontSize)))
            return;
        for (const float x : forward ? starts : ends)
            if (forward ? x > r.right && x < block.x : x < r.left && x > block.x + block.width)
                room = std::min(room, forward ? x - r.right : r.left - x);
    };
    if (!lastRow_.starts.empty())
        bound(lastRow_.starts, lastRow_.ends, lastRow_.y, lastRow_.size);
    for (size_t k = 0; k < runs_.size(); ++k) {
        const Run& other = runs_[k];
        if (&other != &r && other.cells >= 2)
            bound(other.cellStarts, other.cellEnds, other.held.front().y,
                  other.held.front().fontSize);
    }
    return room;
}

size_t BaselineRun::returnedTo(const tagBLOCKINFONODE& block, const char* charset,
                               bool& undecided) const
{
    undecided = false;
    for (size_t k = runs_.size() - 1; k-- > 0;) {
        const Run& r = runs_[k];
        const tagBLOCKINFONODE& first = r.held.front();
        if (!onOneBaseline(first, block, *m_))
            continue;
        const float gap = columnGap(block.fontSize, *m_);
        const bool forward = block.x >= r.right + gap;
        if (!forward && !(block.x + block.width + gap <= r.left))
            return SIZE_MAX;
        // Every run since is a line or more under it (not a raised or
        // lowered mark), within its reach and clear of the block (the rest
        // of its cells, not another column); y grows down the page.
        for (size_t j = k + 1; j < runs_.size(); ++j) {
            const Run& other = runs_[j];
            const tagBLOCKINFONODE& o = other.held.front();
            if (o.y - first.y <= m_->lineUnder * std::max(o.fontSize, first.fontSize) ||
                other.right < r.left || other.left > r.right ||
                (forward ? other.right > block.x : other.left < block.x + block.width))
                return SIZE_MAX;
        }
        // A run of two cells or more is a table's row, and a line under a
        // row and within its reach (an open one, or the rows last handed
        // on, a few lines up) is a line of the same table: the rest of a
        // row whose cells wrap, or the next row.
        bool inTable =
            !lastRow_.starts.empty() && lastRow_.y < first.y &&
            first.y - lastRow_.y <= m_->tableRows * std::max(lastRow_.size, first.fontSize) &&
            r.left >= lastRow_.left - gap && r.right <= lastRow_.right + gap;
        for (size_t j = 0; j < k && !inTable; ++j) {
            const Run& above = runs_[j];
            inTable = above.cells >= 2 && above.held.front().y < first.y &&
                      r.left >= above.left - gap && r.right <= above.right + gap;
        }
        // Else lines under a run of one piece are the rest of a cell that
        // wraps only when the first of them goes on from it: its first word
        // would not have fitted before the block (less the cells' padding);
        // else they are a column, and the block starts the next one (a
        // section of two address blocks). The room tells only where the
        // lines are set flush with the side away from the block, so that
        // what the first one leaves free faces it (not so a centred cell,
        // or an Arabic one set from the left in a table drawn from the
        // right).
        if (r.cells < 2 && !inTable) {
            const Run& under = runs_[k + 1];
            const float size = std::max(first.fontSize, block.fontSize);
            const bool flush = forward ? sizesAlike(under.left, r.left, m_->flushSide, size)
                                       : sizesAlike(under.right, r.right, m_->flushSide, size);
            // A glyph alone under another glyph alone, closer than lines
            // are set, is a pair of stacked labels (1 over 2 beside a
            // module of a diagram), no column's lines: the block goes on
            // beside it. Measured by the glyphs' own sizes: a large mark
            // beside an address says nothing of how close its lines are.
            // A third glyph under them makes a word set glyph under glyph,
            // which stays whole.
            auto glyphUnder = [&](const Run& upper, size_t j) {
                if (j >= runs_.size() || upper.held.size() != 1 || runs_[j].held.size() != 1)
                    return false;
                const tagBLOCKINFONODE& a = upper.held.front();
                const tagBLOCKINFONODE& b = runs_[j].held.front();
                return !CPdfPageBase::cheakCodeNum(a.length, a.text, charset) &&
                       !CPdfPageBase::cheakCodeNum(b.length, b.text, charset) &&
                       b.y - a.y < m_->stackStep * std::max(a.fontSize, b.fontSize);
            };
            const bool stacked = glyphUnder(r, k + 1) && !glyphUnder(under, k + 2);
            if (!stacked && flush &&
                firstWordWidth(under.held, under.order, forward, *m_) + m_->wordPadding * size <=
                    roomBefore(r, block, forward) - m_->cellsPadding * size)
                return SIZE_MAX;
            // Lines set flush towards the block leave their room on the
            // far side, out of sight: the lines the block starts may tell.
            undecided = !stacked;
        }
        return k;
    }
    return SIZE_MAX;
}

// A raised or lowered mark opens a run of its own, and the text after it
// on the baseline another: the line is then handed on as those runs. A
// block drawn last and kerned back wholly before the line's first run
// (xsim's and exsheets' item label "a)", set after its line's formula with
// a large backward kern) belongs before all of them: it goes to the front
// of that first run when every run between is a mark over or under its
// line (no line of its own) and the run it was given is the line's too.
// Not once the line's start has been handed on (a line of more runs than
// stay open): its front is gone, and the oldest run left starts mid-line.
// Most blocks end after the run they go to starts: that is asked first.
inline size_t BaselineRun::backBeforeMarks(size_t into, const tagBLOCKINFONODE& block) const
{
    if (into == SIZE_MAX || into == 0 || into >= runs_.size() ||
        !(endOf(block) <= runs_[into].left + m_->endsMeet * block.fontSize))
        return into;
    return backBeforeMarksOf(into, block);
}

size_t BaselineRun::backBeforeMarksOf(size_t into, const tagBLOCKINFONODE& block) const
{
    if ((handedOn_ && onOneBaseline(handed_, block, *m_)) ||
        !onOneBaseline(runs_[into].held.front(), block, *m_))
        return into;
    size_t found = into;
    for (size_t k = into; k-- > 0;) {
        const Run& r = runs_[k];
        const tagBLOCKINFONODE& first = r.held.front();
        if (onOneBaseline(first, block, *m_)) {
            if (!(endOf(block) <= r.left + m_->endsMeet * block.fontSize))
                break;
            found = k;
            continue;
        }
        // Between: only marks raised over or set under the line, within
        // its reach.
        if (!(std::fabs(first.y - block.y) <
              m_->lineUnder * std::max(first.fontSize, block.fontSize)) ||
            !(first.fontSize < block.fontSize))
            break;
    }
    return found;
}

void BaselineRun::addCell(Run& r, const tagBLOCKINFONODE& block)
{
    ++r.cells;
    r.cellStarts.push_back(block.x);
    r.cellEnds.push_back(block.x + block.width);
}

inline void BaselineRun::reach(Run& r, const tagBLOCKINFONODE& block, const LayoutMeasures& m)
{
    const float gap = columnGap(block.fontSize, m);
    if (r.cells == 0 || block.x >= r.right + gap || block.x + block.width + gap <= r.left)
        addCell(r, block);
    r.left = std::min(r.left, block.x);
    r.right = std::max(r.right, block.x + block.width);
    r.rightToLeft = r.rightToLeft || block.rightToLeft;
}

void BaselineRun::add(tagBLOCKINFONODE& block, CPdfText& text)
{
    m_ = &text.measures;
    block.drawn = ++drawn_;
    if (!upright(block)) {
        flush(text);
        text.AddBlock(block);
        if (block.isoFlag)
            text.previousState = block.isoState;
        return;
    }
    // The run of the block before (a cell that went back up goes on
    // there), else the last one, else one it goes back to. A mark raised
    // over a right-to-left line goes on the line's run, in page order with
    // its text, whichever is drawn first: such text is drawn from its right
    // end, its footnote number after it at its left end, a note's number
    // first at its right end. Text drawn from the left is in page order as
    // drawn.
    size_t into = SIZE_MAX;
    tagBLOCKINFONODE* adding = &block;
    // Another column's line drawn back beside the last block goes on a
    // run of its own, however near their baselines (the line builder's
    // rule of that name parts it from the line).
    const tagBLOCKINFONODE* before = drawnText_ ? &lastText() : nullptr;
    const bool otherColumn = before && anotherSizeDrawnLeftwards(*before, lastDrawn_, block, *m_);
    if (&textUnder(block, before, *m_) == &block) {
        textIsDrawn_ = true;
    } else if (textIsDrawn_) {
        // A mark over the block drawn last: that block stays the text.
        lastText_ = lastDrawn_;
        textIsDrawn_ = false;
    }
    lastDrawn_ = block;
    drawnText_ = true;
    if (otherColumn) {
        // It opens a run below.
    } else if (lastRun_ < runs_.size() && onOneBaseline(runs_[lastRun_].held.front(), block, *m_))
        into = lastRun_;
    else if (lastRun_ < runs_.size() &&
             (runs_[lastRun_].held.front().rightToLeft ||
              runs_[lastRun_].held[runs_[lastRun_].held.size() - 1].rightToLeft) &&
             markTouching(block, runs_[lastRun_].left, runs_[lastRun_].right,
                          runs_[lastRun_].held.front(), false, *m_))
        into = lastRun_;
    else if (block.rightToLeft && lastRun_ < runs_.size() && runs_[lastRun_].held.size() == 1 &&
             markTouching(runs_[lastRun_].held.front(), block.x, endOf(block), block, true, *m_)) {
        // The run holds the mark alone: the text takes its baseline, and
        // the mark goes on it as though drawn after.
        into = lastRun_;
        Run& r = runs_[into];
        mark_ = r.held.front();
        r.held.front() = block;
        r.startAt(block);
        reach(r, block, *m_);
        adding = &mark_;
    } else if (!runs_.empty() && lastRun_ != runs_.size() - 1 &&
               onOneBaseline(runs_.back().held.front(), block, *m_))
        into = runs_.size() - 1;
    else if (!runs_.empty()) {
        bool undecided = false;
        into = returnedTo(block, text.charset, undecided);
        if (undecided && runs_[into].besideFrom == 0)
            runs_[into].besideFrom = block.drawn;
    }
    into = backBeforeMarks(into, *adding);
    if (into == SIZE_MAX) {
        if (runs_.size() >= kOpenRuns)
            flushOldest(text);
        Run& opened = runs_.open();
        into = runs_.size() - 1;
        opened.startAt(block);
        opened.besideFrom = 0;
    }
    lastRun_ = into;
    Run& r = runs_[into];
    reach(r, *adding, *m_);
    const uint32_t index = uint32_t(r.held.size());
    size_t at = r.order.size();
    const size_t stop = at > kMoveBack ? at - kMoveBack : 0;
    // Most blocks go on at the end: the last in page order is asked first
    // without indexing the order.
    if (at > stop && whollyBefore(*adding, r.held[r.order.back()], *m_))
        for (--at; at > stop && whollyBefore(*adding, r.held[r.order[at - 1]], *m_);)
            --at;
    if (at == stop && stop > 0 && whollyBefore(*adding, r.held[r.order.front()], *m_))
        at = 0;
    r.order.insert(at, index);
    r.held.push_back(*adding);
}

bool BaselineRun::secondColumn() const
{
    if (runs_.size() < 2)
        return false;
    const Run& line = runs_[0];
    const Run& next = runs_[1];
    const uint32_t from = line.besideFrom;
    // Where the lines reach on the two baselines: the first column's
    // (drawn before from) and the second's.
    struct Reach {
        float left = INFINITY, right = -INFINITY, size = 0;
        size_t blocks = 0;
        bool rightToLeft = false;
        void add(const tagBLOCKINFONODE& b)
        {
            left = std::min(left, b.x);
            right = std::max(right, b.x + b.width);
            size = std::max(size, b.fontSize);
            rightToLeft = rightToLeft || b.rightToLeft;
            ++blocks;
        }
    } first1, second1, first2, second2;
    for (const tagBLOCKINFONODE& b : line.held)
        (b.drawn < from ? first1 : second1).add(b);
    std::vector<uint32_t> order;
    for (uint32_t i : next.order) {
        const tagBLOCKINFONODE& b = next.held[i];
        (b.drawn < from ? first2 : second2).add(b);
        if (b.drawn >= from)
            order.push_back(i);
    }
    if (!first1.blocks || !second1.blocks || !first2.blocks || !second2.blocks)
        return false;
    const float size = std::max(first1.size, second1.size);
    const float gap = columnGap(size, *m_), tolerance = m_->columnsAlike * size;
    const bool forward = second1.left >= first1.right;
    // The ends of a line towards the other column and away from it.
    auto nearEnd = [&](const Reach& r, bool first) { return forward == first ? r.right : r.left; };
    auto farEnd = [&](const Reach& r, bool first) { return forward == first ? r.left : r.right; };
    // The second column's first two lines stand clear of the first's, on
    // its first two baselines, after them in the direction the first one
    // reads (a column drawn first is read first only where it comes
    // first). The first column keeps to the side towards the second and
    // the second to the far side, each with lines a size or more apart in
    // length (a centred or justified pair of lines keeps to both sides or
    // to neither: a diagram's labels, a tree's nodes), so that the room
    // the second one's first line leaves faces the first column.
    // Its second line is a line of its own when its end word on that side
    // would have fitted there (less two cells' padding): a cell that wraps
    // breaks only before a word that does not.
    const bool clear =
        forward ? second1.left >= first1.right + gap && second2.left >= first2.right + gap
                : second1.right + gap <= first1.left && second2.right + gap <= first2.left;
    if (!clear || (first1.rightToLeft || first2.rightToLeft) == forward ||
        std::fabs(nearEnd(first1, true) - nearEnd(first2, true)) > tolerance ||
        std::fabs(farEnd(first1, true) - farEnd(first2, true)) <= size ||
        std::fabs(farEnd(second1, false) - farEnd(second2, false)) > tolerance ||
        std::fabs(nearEnd(second1, false) - nearEnd(second2, false)) <= size)
        return false;
    const float room = forward ? second1.left - std::max(first1.right, first2.right)
                               : std::min(first1.left, first2.left) - second1.right;
    return firstWordWidth(next.held, order, forward, *m_) + m_->wordPadding * size <=
           room - m_->cellsPadding * size;
}

void BaselineRun::handOnFirstColumn(CPdfText& text)
{
    const uint32_t from = runs_.front().besideFrom;
    for (size_t k = 0; k < runs_.size(); ++k) {
        Run& r = runs_[k];
        std::vector<uint32_t> kept(r.held.size(), UINT32_MAX);
        uint32_t count = 0;
        for (uint32_t i : r.order) {
            if (r.held[i].drawn >= from)
                continue;
            text.AddBlock(r.held[i]);
            if (r.held[i].isoFlag)
                text.previousState = r.held[i].isoState;
        }
        for (size_t i = 0; i < r.held.size(); ++i) {
            if (r.held[i].drawn >= from) {
                kept[i] = count;
                r.held[count++] = r.held[i];
            }
        }
        r.held.shorten(count);
        IndexRow order;
        for (uint32_t i : r.order)
            if (kept[i] != UINT32_MAX)
                order.push_back(kept[i]);
        std::swap(r.order, order);
        r.besideFrom = 0;
        r.cells = 0;
        r.rightToLeft = false;
        r.cellStarts.clear();
        r.cellEnds.clear();
        if (count > 0) {
            r.left = r.held.front().x;
            r.right = r.held.front().x + r.held.front().width;
        }
        for (const tagBLOCKINFONODE& b : r.held)
            reach(r, b, *m_);
    }
    // Lines of the first column alone close; the oldest run holds the
    // second column's first line.
    for (size_t k = runs_.size(); k-- > 1;) {
        if (!runs_[k].held.empty())
            continue;
        runs_.erase(k);
        if (lastRun_ == k)
            lastRun_ = runs_.size();
        else if (lastRun_ > k)
            --lastRun_;
    }
}

void BaselineRun::flushOldest(CPdfText& text)
{
    handed_ = runs_.front().held.front();
    handedOn_ = true;
    if (runs_.front().besideFrom != 0 && secondColumn())
        handOnFirstColumn(text);
    Run& r = runs_.front();
    if (r.cells >= 2) {
        // Rows a few lines apart are rows of one table: their columns add
        // up. Runs go in the order they were opened, not always down the
        // page (a cell centred on a row's lines opens before them).
        const tagBLOCKINFONODE& first = r.held.front();
        const bool sameTable =
            !lastRow_.starts.empty() && std::fabs(first.y - lastRow_.y) <=
                                            m_->tableRows * std::max(lastRow_.size, first.fontSize);
        if (!sameTable) {
            lastRow_.starts.clear();
            lastRow_.ends.clear();
            lastRow_.y = first.y;
            lastRow_.left = r.left;
            lastRow_.right = r.right;
        }
        lastRow_.y = std::max(lastRow_.y, first.y);
        lastRow_.size = first.fontSize;
        lastRow_.left = std::min(lastRow_.left, r.left);
        lastRow_.right = std::max(lastRow_.right, r.right);
        lastRow_.starts.insert(lastRow_.starts.end(), r.cellStarts.begin(), r.cellStarts.end());
        lastRow_.ends.insert(lastRow_.ends.end(), r.cellEnds.begin(), r.cellEnds.end());
        if (lastRow_.starts.size() > kRowColumns) {
            const auto drop = std::ptrdiff_t(lastRow_.starts.size() - kRowColumns);
            lastRow_.starts.erase(lastRow_.starts.begin(), lastRow_.starts.begin() + drop);
            lastRow_.ends.erase(lastRow_.ends.begin(), lastRow_.ends.begin() + drop);
        }
    }
    text.reserveBlocks(r.held.size());
    text.rightToLeftRow = r.rightToLeft;
    for (uint32_t i : r.order) {
        text.AddBlock(r.held[i]);
        // The state line building compares the next block with.
        if (r.held[i].isoFlag)
            text.previousState = r.held[i].isoState;
    }
    text.rightToLeftRow = false;
    r.held.clear();
    r.order.clear();
    runs_.popFront();
    lastRun_ = lastRun_ > 0 ? lastRun_ - 1 : runs_.size();
}

void BaselineRun::flush(CPdfText& text)
{
    m_ = &text.measures;
    while (!runs_.empty())
        flushOldest(text);
    lastRow_ = Row();
    handedOn_ = false;
}

void BaselineRun::startPage()
{
    for (; !runs_.empty(); runs_.popFront()) {
        runs_.front().held.clear();
        runs_.front().order.clear();
    }
    lastRow_ = Row();
    lastRun_ = 0;
    drawn_ = 0;
    handedOn_ = false;
    drawnText_ = false;
}

void CPdfText::finishLine()
{
    settleGaps();
    const size_t line = lines.size() - 1;
    LineInfo info;
    info.start = lineLeft;
    info.end = lineRight;
    info.size = lineSize;
    info.textEnd = lines.text().size();
    info.rightToLeft = rightToLeftInLine;
    const LineSpan<const tagBLOCKINFONODE> span = static_cast<const LineList&>(lines)[line];
    info.y = span.front().y;
    info.upright = true;
    bool drawnLeftwards = false;
    for (const tagBLOCKINFONODE& b : span) {
        info.upright = info.upright && upright(b);
        drawnLeftwards = drawnLeftwards || b.drawnLeftwards;
    }
    if (scratch->lineInfo.size() == line) {
        scratch->lineInfo.push_back(info);
        if (info.upright) {
            // A baseline that is no number orders with nothing: no piece is
            // then ruled out by the reach.
            const bool number = !std::isnan(info.y);
            const float low = number ? info.y : -INFINITY, high = number ? info.y : INFINITY;
            lowestLine = anyUpright ? std::min(lowestLine, low) : low;
            highestLine = anyUpright ? std::max(highestLine, high) : high;
            anyUpright = true;
        }
    }
    if (!rightToLeftInLine && !cellBeforeLine)
        return;
    // An OCR layer's right-to-left line is in reading order as drawn: its
    // words, each drawn leftwards through a mirror, and the upright ones
    // among them follow the sentence.
    const bool asDrawn = rightToLeftInLine && drawnLeftwards;
    rightToLeftInLine = false;
    cellBeforeLine = false;
    if (!asDrawn)
        pending.push_back({line, info.textEnd});
}

bool CPdfText::placeLatePiece(const tagBLOCKINFONODE& n)
{
    if (n.isoFlag || !upright(n) || n.length <= 0 || n.length > 64 || !anyUpright)
        return false;
    // On the baseline of a line drawn before, right in front of it: left of
    // its start, or right of its end when it reads from the right. A
    // bullet stands within two sizes of its item. Most pieces that start a
    // line have no line before on their baseline: that is known before
    // their text is read.
    const float tolerance = measures.markerBaseline * n.fontSize,
                reach = measures.markerReach * n.fontSize;
    if (!(n.y + tolerance >= lowestLine && n.y - tolerance <= highestLine))
        return false;
    for (; indexed < scratch->lineInfo.size(); ++indexed)
        if (scratch->lineInfo[indexed].upright)
            linesByBaseline.emplace(scratch->lineInfo[indexed].y, indexed);
    const auto first = linesByBaseline.lower_bound(n.y - tolerance);
    if (first == linesByBaseline.end() || first->first > n.y + tolerance)
        return false;
    // A list's marker: a bullet, a number, a letter and its mark.
    std::u16string text;
    if (!toUtf16(n.text, size_t(n.length), outputSet, text))
        return false;
    int32_t count = 0;
    for (int32_t i = 0; i < int32_t(text.size());) {
        UChar32 c;
        U16_NEXT(text.data(), i, int32_t(text.size()), c);
        count += !u_isUWhiteSpace(c);
    }
    if (count == 0 || count > 4)
        return false;
    const float nEnd = n.x + n.width;
    auto it = first;
    for (int looked = 0; it != linesByBaseline.end() && it->first <= n.y + tolerance && looked < 16;
         ++it, ++looked) {
        const LineInfo& line = scratch->lineInfo[it->second];
        if (std::fabs(line.size - n.fontSize) >
            measures.markerSize * std::max(line.size, n.fontSize))
            continue;
        const bool front = !line.rightToLeft && n.x < line.start &&
                           nEnd <= line.start + tolerance && nEnd >= line.start - reach;
        const bool back = line.rightToLeft && nEnd > line.end && n.x >= line.end - tolerance &&
                          n.x <= line.end + reach;
        if (!front && !back)
            continue;
        LineList::Insert piece;
        piece.line = it->second;
        piece.front = front;
        piece.block = n;
        piece.block.text = nullptr;
        piece.block.glyphs = nullptr;
        piece.block.glyphCount = 0;
        // The piece's own blanks stay on the side away from the line, one
        // blank parts them.
        const unsigned char* bytes = n.text;
        size_t length = size_t(n.length);
        const size_t blankBytes = size_t(blankLength);
        auto endsInBlank = [&] {
            return blankBytes > 0 && length > blankBytes &&
                   std::memcmp(bytes + length - blankBytes, blank, blankBytes) == 0;
        };
        if (front) {
            piece.bytes.assign(bytes, bytes + length);
            if (!endsInBlank())
                piece.bytes.insert(piece.bytes.end(), blank, blank + blankLength);
        } else {
            while (endsInBlank())
                length -= blankBytes;
            piece.bytes.assign(blank, blank + blankLength);
            piece.bytes.insert(piece.bytes.end(), bytes, bytes + length);
        }
        latePieces.push_back(std::move(piece));
        return true;
    }
    return false;
}

void CPdfText::insertLatePieces()
{
    if (scratch->lineInfo.size() != lines.size())
        return;
    // In line order, each line's front pieces from the left, then its back
    // ones from the left.
    std::stable_sort(latePieces.begin(), latePieces.end(),
                     [](const LineList::Insert& a, const LineList::Insert& b) {
                         if (a.line != b.line)
                             return a.line < b.line;
                         if (a.front != b.front)
                             return a.front;
                         return a.block.x < b.block.x;
                     });
    std::vector<size_t> ends(scratch->lineInfo.size());
    for (size_t i = 0; i < ends.size(); ++i)
        ends[i] = scratch->lineInfo[i].textEnd;
    lines.insertBlocks(latePieces, ends);
    for (size_t i = 0; i < ends.size(); ++i)
        scratch->lineInfo[i].textEnd = ends[i];
    for (Pending& p : pending)
        p.end = ends[p.line];
    latePieces.clear();
}

void LineList::rewriteLines(const std::vector<Rewrite>& rewrites)
{
    if (rewrites.empty())
        return;
    LineStore fresh;
    size_t r = 0;
    for (size_t i = 0; i < s->starts.size(); ++i) {
        const size_t from = s->starts[i], to = endOf(i);
        fresh.starts.push_back(fresh.blocks.size());
        if (from == to)
            continue;
        while (r < rewrites.size() && rewrites[r].line < i)
            ++r;
        if (r < rewrites.size() && rewrites[r].line == i) {
            const Rewrite& w = rewrites[r];
            const tagBLOCKINFONODE& last = s->blocks[to - 1];
            const size_t lineEnd = last.offset + size_t(last.length);
            const size_t tail = lineEnd > w.end ? lineEnd - w.end : 0;
            tagBLOCKINFONODE first = s->blocks[from];
            first.isoState = last.isoState;
            first.isoFlag = last.isoFlag;
            first.offset = fresh.text.size();
            first.length = int32_t(w.bytes.size() + tail);
            first.glyphCount = 0;
            unsigned char* p = fresh.text.extend(w.bytes.size() + tail);
            if (!w.bytes.empty())
                std::memcpy(p, w.bytes.data(), w.bytes.size());
            if (tail)
                std::memcpy(p + w.bytes.size(), s->text.data() + w.end, tail);
            fresh.blocks.push_back(first);
            continue;
        }
        for (size_t k = from; k < to; ++k) {
            tagBLOCKINFONODE b = s->blocks[k];
            const size_t old = b.offset;
            b.offset = fresh.text.size();
            if (b.length > 0)
                std::memcpy(fresh.text.extend(size_t(b.length)), s->text.data() + old,
                            size_t(b.length));
            if (b.glyphCount > 0) {
                const uint8_t* g = s->glyphs.data() + b.glyphOffset;
                b.glyphOffset = fresh.glyphs.size();
                fresh.glyphs.insert(fresh.glyphs.end(), g, g + b.glyphCount);
            }
            fresh.blocks.push_back(b);
        }
    }
    std::swap(s->blocks, fresh.blocks);
    std::swap(s->starts, fresh.starts);
    std::swap(s->text, fresh.text);
    std::swap(s->glyphs, fresh.glyphs);
}

void LineList::insertBlocks(const std::vector<Insert>& inserts, std::vector<size_t>& ends)
{
    if (inserts.empty())
        return;
    LineStore fresh;
    auto put = [&](const Insert& in) {
        tagBLOCKINFONODE b = in.block;
        b.text = nullptr;
        b.offset = fresh.text.size();
        b.length = int32_t(in.bytes.size());
        if (!in.bytes.empty())
            std::memcpy(fresh.text.extend(in.bytes.size()), in.bytes.data(), in.bytes.size());
        b.glyphs = nullptr;
        b.glyphCount = 0;
        b.glyphOffset = fresh.glyphs.size();
        fresh.blocks.push_back(b);
    };
    size_t k = 0;
    for (size_t i = 0; i < s->starts.size(); ++i) {
        const size_t from = s->starts[i], to = endOf(i);
        fresh.starts.push_back(fresh.blocks.size());
        while (k < inserts.size() && inserts[k].line < i)
            ++k;
        const size_t first = k;
        bool back = false;
        for (; k < inserts.size() && inserts[k].line == i; ++k) {
            if (inserts[k].front)
                put(inserts[k]);
            else
                back = true;
        }
        if (from == to)
            continue;
        const size_t end = i < ends.size() ? ends[i] : 0;
        const size_t lineStart = s->blocks[from].offset;
        const size_t freshStart = fresh.text.size();
        size_t tail = 0, tailLength = 0;
        for (size_t b = from; b < to; ++b) {
            tagBLOCKINFONODE block = s->blocks[b];
            const size_t old = block.offset;
            size_t length = size_t(std::max(block.length, 0));
            // The line end goes after the pieces put behind the line.
            if (back && b + 1 == to && end >= old && end <= old + length) {
                tail = end;
                tailLength = old + length - end;
                length = end - old;
            }
            block.offset = fresh.text.size();
            block.length = int32_t(length);
            if (length > 0)
                std::memcpy(fresh.text.extend(length), s->text.data() + old, length);
            if (block.glyphCount > 0) {
                const uint8_t* g = s->glyphs.data() + block.glyphOffset;
                block.glyphOffset = fresh.glyphs.size();
                fresh.glyphs.insert(fresh.glyphs.end(), g, g + block.glyphCount);
            }
            fresh.blocks.push_back(block);
        }
        if (i >= ends.size())
            continue;
        if (!back) {
            ends[i] = freshStart + (end >= lineStart ? end - lineStart : 0);
            continue;
        }
        for (size_t j = first; j < k; ++j)
            if (!inserts[j].front)
                put(inserts[j]);
        ends[i] = fresh.text.size();
        if (tailLength > 0) {
            std::memcpy(fresh.text.extend(tailLength), s->text.data() + tail, tailLength);
            fresh.blocks.back().length += int32_t(tailLength);
        }
    }
    std::swap(s->blocks, fresh.blocks);
    std::swap(s->starts, fresh.starts);
    std::swap(s->text, fresh.text);
    std::swap(s->glyphs, fresh.glyphs);
}

void CPdfPageBase::AddEnter()
{
    if (lines.lastBlock())
        finishLine();
    if (const tagBLOCKINFONODE* last = lines.lastBlock())
        endLine(*last, nullptr);
    finishPage();
}

int PushblockInfo(const unsigned char* bytes, int length, CPdfPageBase& collector)
{
    tagBLOCKINFONODE b;
    b.text = bytes;
    b.length = bytes && length > 0 ? length : 0;
    b.isoState = collector.pendingState;
    b.isoFlag = collector.pendingFlag;
    collector.AddBlock(b);
    return 0;
}

} // namespace vyrpdf
