// Private declarations shared by the page-layout files of the PDF filter:
// lines and gaps (pdf_lines.cpp), tables and columns (pdf_tables.cpp),
// direction and reading order (pdf_direction.cpp) and the output set
// (pdf_output.cpp).
#ifndef QF_PDF_LAYOUT_H
#define QF_PDF_LAYOUT_H

#include "pdf_geometry.h"
#include "pdf_internal.h"

#include <string>
#include <vector>

namespace vyrpdf {

// ---- the output set (pdf_output.cpp) ---------------------------------------

// Bytes in the output set and UTF-16 both ways: UTF-8 directly, any other
// set through the converter.
bool toUtf16(const unsigned char* bytes, size_t n, const TEXTINFO_V5& set, std::u16string& out);
bool fromUtf16(const std::u16string& text, const TEXTINFO_V5& set, std::vector<unsigned char>& out);

// ---- tables and columns (pdf_tables.cpp) -----------------------------------

// Where a line stands on its page, and its cells (a single one but in a
// table row): each cell's first block and its left and right ends.
struct LineShape {
    float start = 0, end = 0, size = 0, y = 0;
    bool upright = true;
    // Cells from left to right: the blocks [cellFirst, cellStop) of each.
    std::vector<size_t> cellFirst, cellStop;
    std::vector<float> cellStart, cellEnd;
};

// The shapes of a page's lines (an empty line's is left as made), and how
// far its upright lines reach along x.
struct PageShapes {
    std::vector<LineShape> lines;
    float left = 0, right = 0;
};
PageShapes shapesOfPage(const LineList& lines);

// The direction of table rows from where they stand: 0 left to right, 1
// right to left, -1 when that does not tell.
int tableDirection(const std::vector<const LineShape*>& shapes, float pageWidth);

// The order the cells of a line were drawn in: from the left (0), from the
// right (1), or neither (-1).
int drawnOrder(LineSpan<const tagBLOCKINFONODE> span, const LineShape& s);

// The tables of a page and the direction each one reads in.
struct PageTables {
    std::vector<int> of;        // each line's table, -1 for none
    std::vector<int> direction; // each table's: 0 left to right, 1 right to left, -1
};
PageTables tablesOf(const LineList& lines, const std::vector<LineShape>& shapes, float pageWidth);

// The UTF-16 text of each cell of a line whose text ends at end (an offset
// in the list's bytes), and where the glyphs that gave several characters
// stand in each; the cells of a row lose their blanks at both ends, and
// blank cells of a row are left out. False when the text cannot be had or
// no cell is left.
bool cellsOfLine(const LineList& lines, LineSpan<const tagBLOCKINFONODE> span, const LineShape& s,
                 size_t end, const TEXTINFO_V5& set, std::vector<std::u16string>& cells,
                 std::vector<std::vector<GlyphSpan>>& glyphs);

} // namespace vyrpdf

#endif
