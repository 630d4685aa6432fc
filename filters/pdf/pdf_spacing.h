// The spacing model of the PDF text filter: what decides whether the gap
// between two blocks of a line parts words (a blank between them), and
// whether it parts the cells of a table row. The line builder measures the
// gaps; the verdicts are taken here alone.
#ifndef QF_PDF_SPACING_H
#define QF_PDF_SPACING_H

#include "pdf_internal.h"

namespace vyrpdf {

// How the gap before a block is judged.
struct GapRule {
    // The block is a piece its producer placed by itself (a text object of
    // its own at a position of its own), such as the next cell of a table.
    bool placed = false;
    // A gap wider than this fraction of the block's size parts words.
    float wordGap = 0;
};

// The rule for the gap between last, the last block of the line, and n,
// the block that follows it; lastObjectReach is how far the text object of
// last reaches along its line.
GapRule gapRuleBefore(const tagBLOCKINFONODE& last, const tagBLOCKINFONODE& n,
                      float lastObjectReach);

// Whether a gap (in page units, along the line) before n parts words.
bool partsWords(const GapRule& rule, const tagBLOCKINFONODE& n, float gap);

// Whether a gap before n that parts words also starts a cell of a table
// row.
bool startsCell(const GapRule& rule, const tagBLOCKINFONODE& n, float gap);

// The least gap between two columns of text of the given size.
float columnGap(float size);

} // namespace vyrpdf

#endif
