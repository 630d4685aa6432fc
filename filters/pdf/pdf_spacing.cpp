// The spacing model: what a block's ends tell the gap decision (wide text,
// scripts without word spaces, closing marks, blanks, accents), the letter
// spacing a line's gaps show, and the verdicts for a gap between two blocks
// of a line.
#include "pdf_spacing.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vyrpdf {

namespace {

// A wide or fullwidth East Asian character (ideographs, kana, Hangul,
// fullwidth forms).
bool eastAsianWide(int32_t c)
{
    if (c < 0x1100)
        return false;
    const int w = u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH);
    return w == U_EA_WIDE || w == U_EA_FULLWIDTH;
}

// A letter of a script written without blanks between its words.
bool unspacedScript(int32_t c)
{
    if (c < 0x0E00 || c > 0x109F)
        return false;
    UErrorCode err = U_ZERO_ERROR;
    const UScriptCode s = uscript_getScript(c, &err);
    return s == USCRIPT_THAI || s == USCRIPT_LAO || s == USCRIPT_KHMER || s == USCRIPT_MYANMAR;
}

// A letter, a digit or a mark (a Thai vowel drawn over its consonant).
bool letterLike(int32_t c)
{
    // ASCII (most characters) needs no property look-up: no marks there.
    if (c < 0x80)
        return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
    return c > 0x20 && (u_isalnum(c) || (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0);
}

// 1 for a decimal digit, 2 for a sign a number holds (a point, a comma,
// a minus or a hyphen), 0 for any other character.
int8_t numberPart(int32_t c)
{
    if (c < 0x80)
        return c >= '0' && c <= '9' ? 1 : c == '.' || c == ',' || c == '-' ? 2 : 0;
    if (u_isdigit(c))
        return 1;
    return c == '.' || c == ',' || c == '-' || c == 0x2212 ? 2 : 0;
}

// A character that belongs to the letter before it and never starts a
// word: a combining mark, or a Thai or Lao vowel written after its
// consonant that cannot stand alone (sara a, sara aa, sara am,
// lakkhangyao; their Lao forms), which Unicode makes letters.
bool goesOnTheLetterBefore(int32_t c)
{
    if (c < 0x0300)
        return false;
    if ((U_GET_GC_MASK(c) & U_GC_M_MASK) != 0)
        return true;
    return c == 0x0E30 || c == 0x0E32 || c == 0x0E33 || c == 0x0E45 || c == 0x0EB0 ||
           c == 0x0EB2 || c == 0x0EB3;
}

// A Thai or Lao vowel written before the consonant it is read after: it
// never ends a word.
bool goesOnTheLetterAfter(int32_t c)
{
    return (c >= 0x0E40 && c <= 0x0E44) || (c >= 0x0EC0 && c <= 0x0EC4);
}

} // namespace

bool tellsKerns(size_t gaps, const LayoutMeasures& m)
{
    return gaps >= m.gapsThatTell;
}

bool kernedLetters(size_t kerned, size_t gaps, const LayoutMeasures& m)
{
    return tellsKerns(kerned, m) && kerned * 3 >= gaps * 2;
}

void markEnd(tagBLOCKINFONODE& b, int32_t c)
{
    b.endsWithSpace = c == 0x20;
    // Text set without word gaps: Chinese and Japanese. Hangul is wide too,
    // but Korean parts its words with blanks, as every alphabet does.
    UErrorCode err = U_ZERO_ERROR;
    b.wideEnd = eastAsianWide(c) && uscript_getScript(c, &err) != USCRIPT_HANGUL;
    b.rightToLeftEnd = rightToLeftCharacter(c);
    b.unspacedEnd = unspacedScript(c);
    b.letterEnd = letterLike(c);
    b.numberEnd = numberPart(c);
    b.accentEnd = combiningMarkBefore(c) != 0;
    b.clusterEnd = goesOnTheLetterAfter(c);
}

void markStart(tagBLOCKINFONODE& b, int32_t c)
{
    b.startsWithSpace = c == 0x20;
    bool joins = false;
    if (c >= 0x1100) {
        joins = eastAsianWide(c);
    } else if (c > 0x20 && c < 0x80) {
        // ASCII's closing marks: its only closing punctuation is brackets.
        joins = c == '.' || c == ',' || c == ';' || c == ':' || c == '!' || c == '?' || c == ')' ||
                c == ']' || c == '}';
    } else if (c > 0x20) {
        const int8_t type = u_charType(c);
        joins = c == '.' || c == ',' || c == ';' || c == ':' || c == '!' || c == '?' ||
                type == U_END_PUNCTUATION || type == U_FINAL_PUNCTUATION;
    }
    b.joinsBefore = joins;
    b.wideStart = joins && c >= 0x1100;
    b.unspacedStart = unspacedScript(c);
    b.accentStart = combiningMarkOf(c) != 0;
    b.letterStart = letterLike(c);
    b.numberStart = numberPart(c);
    b.clusterStart = goesOnTheLetterBefore(c);
}

void LetterSpacing::clear()
{
    gaps_.clear();
    touching_ = 0;
    touchingPoints_ = 0;
    glyphs_ = 0;
    lastGlyphs_ = 0;
    stretch_ = 0;
    beforeBlank_ = SIZE_MAX;
    blanksPart_ = false;
    blank_ = -1;
    drawsBlank_ = false;
    widest_ = 0;
    width_ = 0;
}

RunSpacing LetterSpacing::measure(bool wide, bool unspaced)
{
    RunSpacing run;
    // Glyphs placed one by one whose letters touch but for their kerns (a
    // driver that shows every glyph with its own kern) show that they are
    // set without letter spacing: there a narrow word gap is one, as in a string of letters.
    // Two thirds of the letter gaps and four at least tell.
    const float kern = m_->kern;
    const size_t kerned = size_t(
        std::count_if(gaps_.begin(), gaps_.end(), [kern](float g) { return std::fabs(g) < kern; }));
    run.glyphByGlyph = touching_ == 0 && !kernedLetters(kerned, gaps_.size(), *m_);
    run.gaps = uint32_t(gaps_.size());
    run.kerned = uint32_t(kerned);
    run.letters = spacingOf(wide, unspaced);
    return run;
}

float LetterSpacing::spacingOf(bool wide, bool unspaced)
{
    // The spacing between all letters is what most of the run's letter
    // boundaries show (its glyphs inside a block touch): the lower middle
    // of them all, held only where two thirds of them agree on it. Lines
    // of words placed one by one (their gaps all word gaps, their letters
    // touching) and math set with its own spaces between the signs (gaps
    // of two widths) show none. Three gaps at least, or two between wide
    // glyphs, tell spacing from a few word gaps of a like width.
    // A number's point or sign touching a digit beside it (the decimal
    // point in a font of its own between the digits of a chart's labels)
    // shows as much as glyphs touching inside a block: letter spacing
    // spaces a number's glyphs alike, its point too. Other signs may touch
    // the letters of spaced text (a listing's backslash in a font of its
    // own), and signs further apart say nothing (a leader's dots, math
    // spacing around an operator).
    const size_t touching = touching_ + touchingPoints_;
    const size_t total = gaps_.size() + touching;
    if (gaps_.size() < 2)
        return 0;
    // The gaps in order, the touching ones among them at 0: only the middle
    // one is wanted, and only where it is a gap of the run's own.
    const size_t below =
        size_t(std::count_if(gaps_.begin(), gaps_.end(), [](float g) { return g < 0.0f; }));
    const size_t middle = (total - 1) / 2;
    float spacing = 0;
    if (middle < below || middle >= below + touching) {
        const size_t at = middle < below ? middle : middle - touching;
        std::nth_element(gaps_.begin(), gaps_.begin() + std::ptrdiff_t(at), gaps_.end());
        spacing = gaps_[at];
    }
    if (spacing < m_->leastLetterSpacing)
        return 0;
    // A producer that moves over its blanks instead of drawing them (one
    // letter words, each glyph placed by itself, the move to the next one
    // as wide as the font's blank) shows word gaps, not letter spacing:
    // no font's letters are tracked out by exactly its own blank. Where the
    // run draws blanks of its own, gaps as wide are its letter spacing, as
    // they are in scripts without blanks between words (Chinese and
    // Japanese spread to a width, letter-spaced Thai).
    if (!wide && !unspaced && blank_ > 0 && !drawsBlank_ &&
        sizesAlike(spacing, blank_, m_->blankMatch, blank_))
        return 0;
    const float least = spacing - m_->spacingAgree, most = spacing + m_->spacingAgree;
    const size_t agree = size_t(std::count_if(gaps_.begin(), gaps_.end(),
                                              [&](float g) { return g >= least && g <= most; }));
    if (agree < (wide ? 2u : 3u) || agree * 3 < total * 2)
        return 0;
    // No producer spaces letters more than an em apart: glyphs so far apart
    // are the cells of a chart (a font's table, the labels of an axis).
    // Chinese and Japanese titles spread to a width are words all the same.
    // Where the glyphs are wider than that the size is no em of theirs (a
    // Type 3 font's matrix it leaves out): there the glyphs' own width is.
    const float advance = glyphs_ > 0 ? width_ / float(glyphs_) : 0;
    if (!wide && spacing > std::max(m_->widestLetterSpacing, advance))
        return 0;
    // Glyphs a like gap apart are letters spaced apart only where the run
    // shows words besides: its blanks drawn (as word processors draw them)
    // between stretches no longer than words, or wider gaps between some
    // of them. A chart of single characters, each a word gap from the next,
    // shows neither. Chinese and Japanese have no words to show, nor has
    // Thai, whose blanks part phrases: a phrase spaced out shows none.
    // A word gap of letter-spaced text is the spacing and a blank: wider
    // by a fifth of the size at least (a grid of letters set 0.6 of the
    // size apart, a few of them 0.75, is a chart all the same).
    if (!wide && !unspaced && !blanksPartWords() && !(widest_ > spacing + m_->spacedWordGap))
        return 0;
    return spacing;
}

char16_t combiningMarkBefore(int32_t c)
{
    // OT1 keeps its circumflex and tilde accents at ASCII's codes, and the
    // names a font gives them read as ASCII's where no map says otherwise;
    // the ring accent's name reads as the degree sign. Only the letter
    // drawn back under them tells them from a caret, a tilde or a degree
    // sign of their own.
    return c == '^'      ? 0x0302
           : c == '~'    ? 0x0303
           : c == 0x00B0 ? 0x030A
                         : combiningMarkOf(c);
}

char16_t combiningMarkOf(int32_t c)
{
    switch (c) {
    case 0x0060:
        return 0x0300;
    case 0x00A8:
        return 0x0308;
    case 0x00AF:
        return 0x0304;
    case 0x00B4:
        return 0x0301;
    case 0x00B8:
        return 0x0327;
    case 0x02C6:
        return 0x0302;
    case 0x02C7:
        return 0x030C;
    case 0x02D8:
        return 0x0306;
    case 0x02D9:
        return 0x0307;
    case 0x02DA:
        return 0x030A;
    case 0x02DB:
        return 0x0328;
    case 0x02DC:
        return 0x0303;
    case 0x02DD:
        return 0x030B;
    default:
        return 0;
    }
}

} // namespace vyrpdf
