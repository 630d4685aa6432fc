// Tables and columns: the cells of a line, which lines of a page share
// their columns (a table), and the direction each table reads in.
#include "pdf_layout.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace vyrpdf {

namespace {

LineShape shapeOf(LineSpan<const tagBLOCKINFONODE> line)
{
    LineShape s;
    s.y = line.front().y;
    for (size_t k = 0; k < line.size(); ++k) {
        const tagBLOCKINFONODE& b = line.first[k];
        s.upright = s.upright && upright(b);
        s.size = std::max(s.size, b.fontSize);
        if (k == 0 || b.cellStart) {
            s.cellFirst.push_back(k);
            s.cellStart.push_back(b.x);
            s.cellEnd.push_back(b.x + b.width);
        }
        s.cellStart.back() = std::min(s.cellStart.back(), b.x);
        s.cellEnd.back() = std::max(s.cellEnd.back(), b.x + b.width);
    }
    s.start = *std::min_element(s.cellStart.begin(), s.cellStart.end());
    s.end = *std::max_element(s.cellEnd.begin(), s.cellEnd.end());
    if (!s.upright) {
        s.cellFirst.resize(1);
        s.cellStart.resize(1);
        s.cellEnd.resize(1);
    }
    for (size_t k = 0; k < s.cellFirst.size(); ++k)
        s.cellStop.push_back(k + 1 < s.cellFirst.size() ? s.cellFirst[k + 1] : line.size());
    // A row's cell on a baseline of its own may have come before the cells
    // left of it.
    if (!std::is_sorted(s.cellStart.begin(), s.cellStart.end())) {
        std::vector<size_t> order(s.cellFirst.size());
        for (size_t k = 0; k < order.size(); ++k)
            order[k] = k;
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return s.cellStart[a] < s.cellStart[b]; });
        LineShape sorted = s;
        for (size_t k = 0; k < order.size(); ++k) {
            sorted.cellFirst[k] = s.cellFirst[order[k]];
            sorted.cellStop[k] = s.cellStop[order[k]];
            sorted.cellStart[k] = s.cellStart[order[k]];
            sorted.cellEnd[k] = s.cellEnd[order[k]];
        }
        s = std::move(sorted);
    }
    return s;
}

} // namespace

PageShapes shapesOfPage(const LineList& lines)
{
    const size_t count = lines.size();
    PageShapes page;
    page.lines.resize(count);
    bool anyUpright = false;
    for (size_t i = 0; i < count; ++i) {
        const LineSpan<const tagBLOCKINFONODE> span = lines[i];
        if (span.empty())
            continue;
        LineShape& s = page.lines[i];
        s = shapeOf(span);
        if (s.upright) {
            page.left = anyUpright ? std::min(page.left, s.start) : s.start;
            page.right = anyUpright ? std::max(page.right, s.end) : s.end;
            anyUpright = true;
        }
    }
    return page;
}

// The direction of table rows: which margin the rows keep to (a sheet
// narrower than the page starts at its first column), else which ends of
// the cells line up from row to row (a cell's paragraph starts where its
// direction starts); -1 when neither tells.
int tableDirection(const std::vector<const LineShape*>& shapes, float pageWidth)
{
    float left = 0, right = 0, size = 0;
    bool any = false;
    int starts = 0, ends = 0;
    const LineShape* before = nullptr;
    for (const LineShape* p : shapes) {
        const LineShape& s = *p;
        if (!s.upright || s.cellFirst.size() < 2)
            continue;
        left = any ? std::min(left, s.start) : s.start;
        right = any ? std::max(right, s.end) : s.end;
        size = std::max(size, s.size);
        any = true;
        if (before && before->cellFirst.size() == s.cellFirst.size()) {
            const float tolerance = kLayoutMeasures.cellEdgesAlike * s.size;
            for (size_t k = 0; k < s.cellFirst.size(); ++k) {
                starts += std::fabs(before->cellStart[k] - s.cellStart[k]) <= tolerance;
                ends += std::fabs(before->cellEnd[k] - s.cellEnd[k]) <= tolerance;
            }
        }
        before = &s;
    }
    if (!any)
        return -1;
    if (pageWidth > right) {
        const float leftRoom = left, rightRoom = pageWidth - right;
        if (rightRoom - leftRoom > 2 * size)
            return 0;
        if (leftRoom - rightRoom > 2 * size)
            return 1;
    }
    if (starts != ends)
        return starts > ends ? 0 : 1;
    return -1;
}

namespace {

// Two lines of a table: as many cells, each over the other's.
bool sameColumns(const LineShape& a, const LineShape& b)
{
    if (!a.upright || !b.upright || a.cellFirst.size() < 2 ||
        a.cellFirst.size() != b.cellFirst.size())
        return false;
    for (size_t k = 0; k < a.cellFirst.size(); ++k)
        if (a.cellEnd[k] < b.cellStart[k] || b.cellEnd[k] < a.cellStart[k])
            return false;
    return true;
}

// A line under a row with fewer cells than it, each of them under one of
// the row's cells alone: the rest of cells that wrap.
bool wrappedCells(const LineShape& line, const LineShape& row)
{
    if (!line.upright || line.cellFirst.empty() || line.cellFirst.size() >= row.cellFirst.size())
        return false;
    for (size_t c = 0; c < line.cellFirst.size(); ++c) {
        int columns = 0;
        for (size_t k = 0; k < row.cellFirst.size(); ++k)
            columns += line.cellEnd[c] >= row.cellStart[k] && line.cellStart[c] <= row.cellEnd[k];
        if (columns != 1)
            return false;
    }
    return true;
}

} // namespace

int drawnOrder(LineSpan<const tagBLOCKINFONODE> span, const LineShape& s)
{
    bool rising = true, falling = true;
    uint32_t before = 0;
    for (size_t k = 0; k < s.cellFirst.size(); ++k) {
        uint32_t first = UINT32_MAX;
        for (size_t b = s.cellFirst[k]; b < s.cellStop[k]; ++b)
            first = std::min(first, span.first[b].drawn);
        if (first == 0)
            return -1;
        if (k > 0) {
            rising = rising && first > before;
            falling = falling && first < before;
        }
        before = first;
    }
    return rising ? 0 : falling ? 1 : -1;
}

// The tables of a page, each read in its own direction: runs of lines that
// share their columns, with at most two lines of wrapping cells between
// two rows (those lines read as their table too). Producers draw a table's cells in the table's own
// order, whichever side of the page its first column stands on (one sets a right-to-left HTML
// table's first column at the left, its cells' text flush right; a word processor draws a
// right-to-left table from its right edge), so the order most of its rows were drawn in decides;
// else where the table stands (-1 when that does not tell either).
PageTables tablesOf(const LineList& lines, const std::vector<LineShape>& shapes, float pageWidth)
{
    PageTables t;
    t.of.assign(shapes.size(), -1);
    size_t lastRow = SIZE_MAX;
    int lastOrder = -1;
    for (size_t i = 0; i < shapes.size(); ++i) {
        if (shapes[i].cellFirst.size() < 2)
            continue;
        // A line drawn from the other side than the row above is no row of
        // its table: an Arabic paragraph under a left-to-right table, its
        // runs drawn from the right, whose justified line parts into as
        // many pieces as the table has columns.
        const int order = drawnOrder(lines[i], shapes[i]);
        bool joins = lastRow != SIZE_MAX && i - lastRow <= 3 &&
                     sameColumns(shapes[lastRow], shapes[i]) &&
                     !(order >= 0 && lastOrder >= 0 && order != lastOrder);
        for (size_t j = lastRow + 1; joins && j < i; ++j)
            joins = wrappedCells(shapes[j], shapes[lastRow]);
        if (joins) {
            if (t.of[lastRow] < 0) {
                t.of[lastRow] = int(t.direction.size());
                t.direction.push_back(-1);
            }
            t.of[i] = t.of[lastRow];
            for (size_t j = lastRow + 1; j < i; ++j)
                t.of[j] = t.of[i];
        }
        lastRow = i;
        lastOrder = order;
    }
    // Each table's rows and how many were drawn from either side.
    struct Votes {
        std::vector<const LineShape*> rows;
        int ltr = 0, rtl = 0;
    };
    std::vector<Votes> votes(t.direction.size());
    for (size_t i = 0; i < shapes.size(); ++i) {
        const int table = t.of[i];
        if (table < 0 || shapes[i].cellFirst.size() < 2)
            continue;
        Votes& v = votes[size_t(table)];
        v.rows.push_back(&shapes[i]);
        const int order = drawnOrder(lines[i], shapes[i]);
        v.ltr += order == 0;
        v.rtl += order == 1;
    }
    for (size_t k = 0; k < votes.size(); ++k)
        t.direction[k] = votes[k].ltr > votes[k].rtl   ? 0
                         : votes[k].rtl > votes[k].ltr ? 1
                                                       : tableDirection(votes[k].rows, pageWidth);
    return t;
}

namespace {

// Blanks off both ends of a cell, its glyphs moved with it.
bool trimBlanks(std::u16string& s, std::vector<GlyphSpan>& glyphs)
{
    const size_t a = s.find_first_not_of(u' ');
    if (a == std::u16string::npos) {
        s.clear();
        return false;
    }
    s = s.substr(a, s.find_last_not_of(u' ') - a + 1);
    std::vector<GlyphSpan> kept;
    for (GlyphSpan g : glyphs) {
        g.start -= int32_t(a);
        if (g.start >= 0 && size_t(g.start) + size_t(g.length) <= s.size())
            kept.push_back(g);
    }
    glyphs.swap(kept);
    return true;
}

// The UTF-16 text of bytes [from, to) of a line, which blocks [first, last)
// of the line hold, and where the glyphs that gave several characters
// stand in it. Blocks with such glyphs are converted one by one, to know
// where each starts; a block whose units do not add up to its glyphs' (the
// engine stripped a control character) gives none.
bool cellText(const LineList& lines, LineSpan<const tagBLOCKINFONODE> span, size_t first,
              size_t last, size_t from, size_t to, const TEXTINFO_V5& set, std::u16string& out,
              std::vector<GlyphSpan>& glyphs)
{
    glyphs.clear();
    bool any = false;
    for (size_t k = first; k < last && !any; ++k)
        any = span.first[k].glyphCount > 0;
    if (!any)
        return toUtf16(lines.text().data() + from, to - from, set, out);
    out.clear();
    std::u16string piece;
    for (size_t k = first; k < last; ++k) {
        const tagBLOCKINFONODE& b = span.first[k];
        const size_t a = std::max(from, b.offset);
        const size_t e = std::min(to, b.offset + size_t(b.length));
        if (e <= a)
            continue;
        if (!toUtf16(lines.text().data() + a, e - a, set, piece))
            return false;
        const int32_t start = int32_t(out.size());
        out += piece;
        if (b.glyphCount <= 0 || a != b.offset)
            continue;
        const uint8_t* units = lines.glyphsOf(b);
        size_t sum = 0;
        for (int32_t g = 0; g < b.glyphCount; ++g)
            sum += units[g];
        // The block's own text, and at most a blank the line builder put
        // after it.
        if (sum > piece.size() || piece.size() - sum > 1)
            continue;
        int32_t at = start;
        for (int32_t g = 0; g < b.glyphCount; ++g) {
            if (units[g] >= 2)
                glyphs.push_back({at, int32_t(units[g])});
            at += units[g];
        }
    }
    return true;
}

} // namespace

bool cellsOfLine(const LineList& lines, LineSpan<const tagBLOCKINFONODE> span, const LineShape& s,
                 size_t end, const TEXTINFO_V5& set, std::vector<std::u16string>& cells,
                 std::vector<std::vector<GlyphSpan>>& glyphs)
{
    bool ok = end > 0;
    for (size_t k = 0; k < s.cellFirst.size() && ok; ++k) {
        const size_t from = span.first[s.cellFirst[k]].offset;
        const size_t last = s.cellStop[k];
        const size_t to = last < span.size() ? span.first[last].offset : end;
        std::u16string cell;
        std::vector<GlyphSpan> cellGlyphs;
        ok = to >= from &&
             cellText(lines, span, s.cellFirst[k], last, from, to, set, cell, cellGlyphs);
        if (ok && (s.cellFirst.size() == 1 || trimBlanks(cell, cellGlyphs))) {
            cells.push_back(std::move(cell));
            glyphs.push_back(std::move(cellGlyphs));
        }
    }
    return ok && !cells.empty();
}

} // namespace vyrpdf
