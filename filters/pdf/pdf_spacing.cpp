// The spacing model: what a block's ends tell the gap decision (wide text,
// closing marks, blanks), and the verdict for the gap between two blocks of
// a line, as fixed fractions of the size.
#include "pdf_spacing.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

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

} // namespace

void markEnd(tagBLOCKINFONODE& b, int32_t c)
{
    b.endsWithSpace = c == 0x20;
    // Text set without word gaps: Chinese and Japanese. Hangul is wide too,
    // but Korean parts its words with blanks, as every alphabet does.
    UErrorCode err = U_ZERO_ERROR;
    b.wideEnd = eastAsianWide(c) && uscript_getScript(c, &err) != USCRIPT_HANGUL;
    b.rightToLeftEnd = rightToLeftCharacter(c);
}

void markStart(tagBLOCKINFONODE& b, int32_t c)
{
    b.startsWithSpace = c == 0x20;
    bool joins = false;
    if (c >= 0x1100) {
        joins = eastAsianWide(c);
    } else if (c > 0x20) {
        const int8_t type = u_charType(c);
        joins = c == '.' || c == ',' || c == ';' || c == ':' || c == '!' || c == '?' ||
                type == U_END_PUNCTUATION || type == U_FINAL_PUNCTUATION;
    }
    b.joinsBefore = joins;
    b.wideStart = joins && c >= 0x1100;
}

GapRule gapRuleBefore(const tagBLOCKINFONODE& l, const tagBLOCKINFONODE& n, float lastObjectReach)
{
    // A block that opens another text object at a position of its own is a
    // piece the producer placed by itself, such as the next cell of a
    // table; word processors draw those closer than a word gap, and a gap of
    // a tenth of the size already keeps them apart. Not so after a text
    // object that holds no more than a glyph (letter-spaced headings placed
    // glyph by glyph) nor after a wide character (CJK text has no word gaps
    // to tell) nor before one (LibreOffice opens a text object at every
    // switch to an East Asian font), nor before a closing mark (a period
    // after an italic run's correction): those keep the word gap.
    // Only Chinese and Japanese text goes without word gaps: every other
    // script, Korean included, keeps the word gap whatever its code.
    const bool wideEnd = l.wideEnd && !l.rightToLeftEnd;
    GapRule rule;
    rule.placed = n.ownPosition && n.textObject != l.textObject && !wideEnd && !n.joinsBefore &&
                  lastObjectReach > l.fontSize;
    // A piece placed by itself where one script gives way to the other
    // (East Asian after narrow text, or narrow text after Chinese or
    // Japanese) comes with the producer's spacing between the scripts:
    // LibreOffice's is a fifth of the size, 0.217 of it at most after
    // rounding (ghostscript keeps the place with a move inside its one text
    // object). A blank there is wider: the narrowest a font draws, an East
    // Asian font's own, is 0.224 of the size. Chinese or Japanese placed by
    // itself after Chinese or Japanese further than that is the next cell
    // of a table: text set on a grid or justified spaces its characters
    // far less. Within a piece (character spacing, adjustments between its
    // strings) a wide end keeps the wide gap.
    const bool scriptSwitch =
        n.ownPosition && (wideEnd ? n.wideStart || !n.joinsBefore : n.wideStart);
    rule.wordGap = rule.placed ? 0.1f : scriptSwitch ? 0.22f : wideEnd ? 0.5f : 0.215f;
    return rule;
}

bool partsWords(const GapRule& rule, const tagBLOCKINFONODE& n, float gap)
{
    return !(gap <= rule.wordGap * n.fontSize);
}

bool startsCell(const GapRule& rule, const tagBLOCKINFONODE& n, float gap)
{
    // A piece placed by itself, or at a position of its own further than a
    // word gap goes, or any piece after a gap no justified line stretches a
    // word gap to (the glyphs of a sheet that one text object draws, placed
    // by their advances).
    return rule.placed || (n.ownPosition && gap > columnGap(n.fontSize)) || gap > 2 * n.fontSize;
}

float columnGap(float size)
{
    return 0.4f * size;
}

} // namespace vyrpdf
