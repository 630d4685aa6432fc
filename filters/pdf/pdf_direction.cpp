// Direction: the strong characters of a text, the direction a line reads
// in, and the page step that puts lines holding right-to-left text (and
// rows whose cells came out of order) into reading order.
#include "pdf_layout.h"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace vyrpdf {

// A strong right-to-left character (Hebrew, Arabic, Syriac, Thaana, ...);
// nothing below U+0590 is one.
bool rightToLeftCharacter(int32_t c)
{
    if (c < 0x0590)
        return false;
    const UCharDirection d = u_charDirection(c);
    return d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC;
}

int32_t firstCharacter(const unsigned char* p, int n, UnitForm form)
{
    if (!p || n <= 0)
        return -1;
    UChar32 c = -1;
    if (form == UnitForm::Utf8) {
        int32_t i = 0;
        U8_NEXT(p, i, n, c);
        return c < 0 ? -1 : c;
    }
    if (n < 2)
        return -1;
    const bool big = form == UnitForm::Utf16BE;
    auto unit = [&](int i) -> UChar {
        return UChar(big ? (p[i] << 8 | p[i + 1]) : (p[i + 1] << 8 | p[i]));
    };
    c = unit(0);
    if (U16_IS_LEAD(c) && n >= 4 && U16_IS_TRAIL(unit(2)))
        c = U16_GET_SUPPLEMENTARY(UChar(c), unit(2));
    return c;
}

namespace {

// 0 none, 1 left to right, 2 right to left.
int strongKind(UChar32 c)
{
    return rightToLeftCharacter(c) ? 2 : u_charDirection(c) == U_LEFT_TO_RIGHT ? 1 : 0;
}

// The words a line in page order holds of each direction (a word counts
// for the direction of its first strong character: an address such as
// info@example.com is one word, however many dots part its letters), and
// the kinds of its leftmost and rightmost strong characters.
struct Strong {
    int rtl = 0, ltr = 0, leftmost = 0, rightmost = 0;
};

Strong strongOf(const std::u16string& line)
{
    Strong s;
    const int32_t n = int32_t(line.size());
    bool counted = false;
    for (int32_t i = 0; i < n;) {
        UChar32 c;
        U16_NEXT(line.data(), i, n, c);
        if (u_isUWhiteSpace(c)) {
            counted = false;
            continue;
        }
        const int kind = strongKind(c);
        if (kind && !counted) {
            ++(kind == 2 ? s.rtl : s.ltr);
            counted = true;
        }
        if (kind && !s.leftmost)
            s.leftmost = kind;
        if (kind)
            s.rightmost = kind;
    }
    return s;
}

// The first strong character of either reading: the rightmost one read
// from the right, the leftmost one read from the left. When both ends are
// of one direction they tell it; a line that starts one way and ends the
// other could be either (-1).
int firstStrongDirection(const std::u16string& line)
{
    const Strong s = strongOf(line);
    if (s.leftmost == s.rightmost && s.leftmost)
        return s.leftmost == 2 ? 1 : 0;
    return -1;
}

// A mark that ends a sentence or a clause.
bool closingMark(UChar32 c)
{
    switch (c) {
    case '.':
    case ',':
    case ':':
    case ';':
    case '!':
    case '?':
    case 0x2026: // horizontal ellipsis
    case 0x060C: // Arabic comma
    case 0x061B: // Arabic semicolon
    case 0x061F: // Arabic question mark
    case 0x06D4: // Arabic full stop
        return true;
    default:
        return false;
    }
}

// The end a line's reading stops at: a closing mark at one end of the
// line as it stands on the page, touching the text beside it, a letter or a
// digit at the other. A full stop at the left end closes a line read from
// the right (1), at the right end one read from the left (0); -1 when the
// ends do not tell. A mark a blank apart from the text closes nothing: it
// is a list's marker, set at the end the line starts from.
int closingDirection(const std::u16string& line)
{
    const int32_t n = int32_t(line.size());
    UChar32 left = -1, right = -1;
    // The characters next to the end ones, inwards (-1: none).
    UChar32 afterLeft = -1, beforeRight = -1;
    for (int32_t i = 0; i < n && afterLeft < 0;) {
        UChar32 c;
        U16_NEXT(line.data(), i, n, c);
        if (left >= 0)
            afterLeft = c;
        else if (!u_isUWhiteSpace(c))
            left = c;
    }
    for (int32_t i = n; i > 0 && beforeRight < 0;) {
        UChar32 c;
        U16_PREV(line.data(), 0, i, c);
        if (right >= 0)
            beforeRight = c;
        else if (!u_isUWhiteSpace(c))
            right = c;
    }
    auto wordEnd = [](UChar32 c) { return u_isalnum(c) || (U_GET_GC_MASK(c) & U_GC_M_MASK); };
    auto touching = [](UChar32 c) { return c >= 0 && !u_isUWhiteSpace(c); };
    if (left < 0)
        return -1;
    if (closingMark(left) && touching(afterLeft) && wordEnd(right))
        return 1;
    if (closingMark(right) && touching(beforeRight) && wordEnd(left))
        return 0;
    return -1;
}

} // namespace

int textDirection(const std::u16string& line)
{
    const Strong s = strongOf(line);
    if (s.leftmost == s.rightmost && s.leftmost)
        return s.leftmost == 2 ? 1 : 0;
    // The words decide, ties right to left: a Hebrew sentence naming a
    // Latin product or giving addresses reads from the right, an English
    // one quoting a Hebrew word from the left.
    return s.rtl >= s.ltr ? 1 : 0;
}

bool holdsRightToLeft(const unsigned char* p, int n, UnitForm form)
{
    if (!p || n <= 0)
        return false;
    if (form == UnitForm::Utf8) {
        for (int32_t i = 0; i < n;) {
            // ASCII, trail bytes and the leads of U+0080..U+057F.
            if (p[i] < 0xD6) {
                ++i;
                continue;
            }
            UChar32 c;
            U8_NEXT(p, i, n, c);
            if (rightToLeftCharacter(c))
                return true;
        }
        return false;
    }
    const bool big = form == UnitForm::Utf16BE;
    auto unit = [&](int i) -> UChar {
        return UChar(big ? (p[i] << 8 | p[i + 1]) : (p[i + 1] << 8 | p[i]));
    };
    for (int i = 0; i + 1 < n; i += 2) {
        const UChar u = unit(i);
        if (u < 0x0590)
            continue;
        UChar32 c = u;
        if (U16_IS_LEAD(u) && i + 3 < n && U16_IS_TRAIL(unit(i + 2))) {
            c = U16_GET_SUPPLEMENTARY(u, unit(i + 2));
            i += 2;
        }
        if (rightToLeftCharacter(c))
            return true;
    }
    return false;
}

namespace {

// How an Arabic letter drawn in a presentation form joins its neighbours
// in reading order: 1 it joins the letter after it (an initial form), 2
// both (a medial form), 3 the letter before it (a final form); 4 for a
// kashida (tatweel), which stretches the joint between two such letters;
// 0 for any other character, an isolated form included.
int joiningForm(char16_t c)
{
    if (c == 0x0640)
        return 4;
    if (c < 0xFB50 || c > 0xFEFC || (c > 0xFDFF && c < 0xFE70))
        return 0;
    switch (u_getIntPropertyValue(c, UCHAR_DECOMPOSITION_TYPE)) {
    case U_DT_INITIAL:
        return 1;
    case U_DT_MEDIAL:
        return 2;
    case U_DT_FINAL:
        return 3;
    default:
        return 0;
    }
}

// Drops the blanks between two letters of one word. A letter in a form that
// joins the letter after it, followed by one in a form that joins the
// letter before it, are two letters of a word whatever stands between them:
// A kashida stretched by leaders is drawn as boxes of blanks and rules
// between the letters it stretches apart. The letters at the ends of a word
// are isolated or face away from their neighbours, so no blank between two
// words goes; and the pieces so joined must make a word, one that neither
// starts with a letter joined to one before it nor ends with one joined to
// one after it (a chart of a font's forms sets them apart, medial beside
// medial). A kashida glyph joins a letter on one side only: kashidas
// standing apart are carriers of vowel marks set out one by one.
void joinShapedLetters(std::u16string& line)
{
    // Most lines hold no presentation form: they are left at one look.
    if (std::none_of(line.begin(), line.end(),
                     [](char16_t c) { return c == 0x0640 || (c >= 0xFB50 && c <= 0xFEFC); }))
        return;
    // The pieces of the line between its blanks: [start, end) each.
    std::vector<std::pair<size_t, size_t>> pieces;
    for (size_t i = 0; i < line.size();) {
        if (line[i] == u' ') {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < line.size() && line[j] != u' ')
            ++j;
        pieces.emplace_back(i, j);
        i = j;
    }
    auto joins = [&](size_t k) {
        const int before = joiningForm(line[pieces[k].second - 1]);
        const int after = joiningForm(line[pieces[k + 1].first]);
        return (before == 1 || before == 2 || before == 4) && after >= 2 &&
               !(before == 4 && after == 4);
    };
    std::vector<bool> drop(pieces.size(), false); // the blanks after piece k go
    bool any = false, lettersTogether = false;
    for (size_t k = 0; k + 1 < pieces.size();) {
        if (!joins(k)) {
            ++k;
            continue;
        }
        size_t last = k + 1;
        while (last + 1 < pieces.size() && joins(last))
            ++last;
        const int first = joiningForm(line[pieces[k].first]);
        const int end = joiningForm(line[pieces[last].second - 1]);
        if (first != 2 && first != 3 && first != 4 && end != 1 && end != 2 && end != 4) {
            for (size_t m = k; m < last; ++m) {
                drop[m] = true;
                lettersTogether = lettersTogether || pieces[m].second - pieces[m].first > 1;
            }
            lettersTogether = lettersTogether || pieces[last].second - pieces[last].first > 1;
            any = true;
        }
        k = last;
    }
    // A line whose joined pieces are all single glyphs is a chart of the
    // forms (a font's table, drawn a cell apart): words stretched by a
    // kashida show letters drawn together besides.
    if (!any || !lettersTogether)
        return;
    std::u16string out;
    out.reserve(line.size());
    size_t from = 0;
    for (size_t k = 0; k < pieces.size(); ++k) {
        out.append(line, from, pieces[k].second - from);
        from = drop[k] ? pieces[k + 1].first : pieces[k].second;
    }
    out.append(line, from, std::u16string::npos);
    line.swap(out);
}

} // namespace

bool toReadingOrder(std::u16string& line, int direction, const std::vector<GlyphSpan>& glyphs)
{
    if (line.empty() || line.size() > size_t(INT32_MAX))
        return false;
    const int32_t n = int32_t(line.size());
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<UBiDi, void (*)(UBiDi*)> bidi(ubidi_openSized(n, 0, &err), ubidi_close);
    if (U_FAILURE(err) || !bidi)
        return false;
    // Digits stay in the order they are drawn in: a number reads from left
    // to right in right-to-left text too.
    ubidi_setReorderingMode(bidi.get(), UBIDI_REORDER_INVERSE_NUMBERS_AS_L);
    const UBiDiLevel level = UBiDiLevel(direction < 0 ? textDirection(line) : direction);
    ubidi_setPara(bidi.get(), line.data(), n, level, nullptr, &err);
    std::u16string out(line.size(), u'\0');
    const int32_t m = ubidi_writeReordered(bidi.get(), &out[0], n, 0, &err);
    if (U_FAILURE(err) || m != n)
        return false;
    if (!glyphs.empty()) {
        // A glyph that stands for several characters (a ligature) gives
        // them in their own order: reversing its run turned them round.
        std::vector<int32_t> map(size_t(n), 0);
        ubidi_getLogicalMap(bidi.get(), map.data(), &err);
        if (U_FAILURE(err))
            return false;
        for (const GlyphSpan& g : glyphs) {
            if (g.start < 0 || g.length < 2 || g.start > n - g.length)
                continue;
            const auto [lo, hi] =
                std::minmax_element(map.begin() + g.start, map.begin() + g.start + g.length);
            if (*lo >= 0 && *hi - *lo + 1 == g.length)
                std::copy(line.begin() + g.start, line.begin() + g.start + g.length,
                          out.begin() + *lo);
        }
    }
    line.swap(out);
    joinShapedLetters(line);
    return true;
}

namespace {

// A line on its way into reading order.
struct Work {
    size_t line, end;
    std::vector<std::u16string> cells;
    std::vector<std::vector<GlyphSpan>> glyphs;
    int direction = -1;
    // A line holding right-to-left letters that is no row of a table and
    // was drawn from its right end.
    bool drawnFromTheRight = false;
    bool paragraph = false;
    // The line as it stands on the page, its cells one blank apart.
    std::u16string visual() const
    {
        std::u16string all;
        for (const std::u16string& cell : cells) {
            if (!all.empty())
                all += u' ';
            all += cell;
        }
        return all;
    }
};

// Where the text of each line held for reordering ends (0: not held).
template <class Pending>
std::vector<size_t> heldEnds(const std::vector<Pending>& pending, size_t count)
{
    std::vector<size_t> held(count, 0);
    for (const Pending& p : pending)
        if (p.line < count)
            held[p.line] = p.end;
    return held;
}

// The direction of a line of a paragraph (one cell, or pieces placed apart
// that are no row of a table) from the line alone: the end its closing
// mark stands at (a full stop at the left end of an Arabic sentence that
// ends with an address); a line whose both ends read one way; the rest of
// a wrapping cell reads as its table (tableDirection, -1 for none); else a
// paragraph set flush with one side of the column and not the other reads
// from that side. -1 when none of them tells.
int paragraphDirection(const Work& w, const LineShape& s, int tableDirection,
                       const PageShapes& page)
{
    const std::u16string visual = w.visual();
    int direction = closingDirection(visual);
    if (direction < 0)
        direction = firstStrongDirection(visual);
    if (direction < 0)
        direction = tableDirection;
    if (direction < 0 && s.upright && page.lines.size() > 1) {
        const float tolerance = kLayoutMeasures.flushSide * s.size;
        const bool atLeft = s.start - page.left <= tolerance;
        const bool atRight = page.right - s.end <= tolerance;
        if (atLeft != atRight)
            direction = atRight ? 1 : 0;
    }
    return direction;
}

// Two lines one after the other that may be lines of one paragraph: of
// one size (a heading's line, or a line quoting a word of the other
// direction above a paragraph, is not) within a loose line's height of
// each other (Arabic fonts set their lines 2.1 sizes apart).
bool oneParagraph(const std::vector<LineShape>& shapes, size_t a, size_t b)
{
    const LineShape& s = shapes[a];
    const LineShape& t = shapes[b];
    const float size = std::max(s.size, t.size);
    return (a + 1 == b || b + 1 == a) && s.upright && t.upright &&
           std::fabs(s.size - t.size) <= kLayoutMeasures.paragraphSizes * size &&
           std::fabs(s.y - t.y) <= kLayoutMeasures.paragraphLeading * size;
}

// A line that fills the column or stands in its middle takes the direction
// of the paragraph it belongs to: of the line before or after it, down and
// up the page; a line that none of them tells reads in the direction of
// its own text.
void spreadDirections(std::vector<Work>& work, const std::vector<LineShape>& shapes)
{
    auto near = [&](const Work& a, const Work& b) {
        return a.paragraph && b.paragraph && oneParagraph(shapes, a.line, b.line);
    };
    for (size_t k = 1; k < work.size(); ++k)
        if (work[k].direction < 0 && work[k - 1].direction >= 0 && near(work[k], work[k - 1]))
            work[k].direction = work[k - 1].direction;
    for (size_t k = work.size(); k-- > 1;)
        if (work[k - 1].direction < 0 && work[k].direction >= 0 && near(work[k - 1], work[k]))
            work[k - 1].direction = work[k].direction;
    for (Work& w : work)
        if (w.paragraph && w.direction < 0)
            w.direction = textDirection(w.visual());
}

// The lines of right-to-left paragraphs that hold no right-to-left letter
// but close with a mark at their left end (the address that ends an Arabic
// sentence, wrapped onto a line of its own: .www.example.org), beside a
// line of their paragraph that reads from the right and ends where they
// end, at the paragraph's right side: they read from the right too (not
// so a line of code such as .gitignore set from the left). ends gives
// where each line's text ends; held, the lines in work. The lines are
// added to work, which stays in line order.
void addRightToLeftRests(std::vector<Work>& work, const LineList& page, const PageTables& tables,
                         const std::vector<LineShape>& shapes, const std::vector<size_t>& ends,
                         std::vector<size_t> held, const TEXTINFO_V5& set)
{
    std::vector<Work> rests;
    for (const Work& w : work) {
        if (w.direction != 1 || !w.paragraph)
            continue;
        for (const size_t j : {w.line - 1, w.line + 1}) {
            if (j >= shapes.size() || held[j] || tables.of[j] >= 0 ||
                shapes[j].cellFirst.size() != 1 || !oneParagraph(shapes, w.line, j) ||
                std::fabs(shapes[j].end - shapes[w.line].end) >
                    kLayoutMeasures.flushSide * shapes[j].size)
                continue;
            Work r;
            r.line = j;
            r.end = ends[j];
            const LineSpan<const tagBLOCKINFONODE> span = page[j];
            if (span.empty() ||
                !cellsOfLine(page, span, shapes[j], r.end, set, r.cells, r.glyphs) ||
                closingDirection(r.visual()) != 1)
                continue;
            r.direction = 1;
            r.paragraph = true;
            held[j] = r.end;
            rests.push_back(std::move(r));
        }
    }
    if (rests.empty())
        return;
    for (Work& r : rests)
        work.push_back(std::move(r));
    std::sort(work.begin(), work.end(),
              [](const Work& a, const Work& b) { return a.line < b.line; });
}

// The direction most lines of a page take that are no row of a table (a
// line not held for reordering reads left to right), ties left to right.
int mostLinesDirection(const std::vector<Work>& work, const std::vector<LineShape>& shapes)
{
    int rtl = 0, ltr = 0;
    size_t next = 0;
    for (size_t i = 0; i < shapes.size(); ++i) {
        while (next < work.size() && work[next].line < i)
            ++next;
        const bool isHeld = next < work.size() && work[next].line == i;
        if (shapes[i].cellFirst.size() > 1)
            continue;
        if (isHeld ? work[next].direction == 1 : false)
            ++rtl;
        else
            ++ltr;
    }
    return rtl > ltr ? 1 : 0;
}

// A line's text in reading order. A line of a paragraph whose pieces no
// table's direction orders (own and pageTables below 0) reads as one text
// in its own direction, its pieces a blank apart; the cells of a row go in
// the direction of their table (own), else from the right when a line of
// right-to-left text was drawn from its right end (a word processor draws an Arabic
// paragraph's runs so, also under a table that reads from the left; drawn
// from the left tells nothing, as some producers draw every line so, nor does
// a line of Latin text, whose note in the margin is drawn after it), else
// in the direction
// of the page's tables (pageTables), else of the page (page), each cell
// read in its own. False when a whole line cannot be reordered.
bool readingOrderOf(Work& w, int own, int pageTables, int page, std::u16string& line)
{
    const bool whole = w.cells.size() == 1 || (own < 0 && pageTables < 0 && w.paragraph);
    if (whole) {
        std::vector<GlyphSpan> glyphs;
        for (size_t k = 0; k < w.cells.size(); ++k) {
            if (!line.empty())
                line += u' ';
            for (GlyphSpan g : w.glyphs[k]) {
                g.start += int32_t(line.size());
                glyphs.push_back(g);
            }
            line += w.cells[k];
        }
        return toReadingOrder(line, w.direction, glyphs);
    }
    const int order = own >= 0              ? own
                      : w.drawnFromTheRight ? 1
                      : pageTables >= 0     ? pageTables
                                            : page;
    for (size_t k = 0; k < w.cells.size(); ++k) {
        const size_t c = order == 1 ? w.cells.size() - 1 - k : k;
        std::u16string& cell = w.cells[c];
        // A cell of numbers and signs alone reads in its table's direction.
        const Strong strong = strongOf(cell);
        toReadingOrder(cell, strong.ltr || strong.rtl ? -1 : order, w.glyphs[c]);
        if (!line.empty())
            line += u' ';
        line += cell;
    }
    return true;
}

} // namespace

void CPdfText::finishPage()
{
    if (!latePieces.empty())
        insertLatePieces();
    if (pending.empty())
        return;
    const LineList& page = lines;
    const size_t count = page.size();
    const PageShapes shapes = shapesOfPage(page);
    // Cells go in their table's direction, else in the one the page's
    // tables keep to; else a line parted by wide gaps that is no row of a
    // table (a paragraph line of pieces placed apart) reads in its own
    // direction, and a table's row in the one most lines of the page take.
    const PageTables tables = tablesOf(page, shapes.lines, pageWidth);
    const std::vector<size_t> held = heldEnds(pending, count);
    std::vector<Work> work;
    for (size_t i = 0; i < count; ++i) {
        // The rows of a right-to-left table are read from the right even
        // when they hold no right-to-left letter.
        const int table = tables.of[i];
        const int own = table >= 0 ? tables.direction[size_t(table)] : -1;
        if (!held[i] && !(own == 1 && scratch->lineInfo.size() == count))
            continue;
        const LineSpan<const tagBLOCKINFONODE> span = page[i];
        if (span.empty())
            continue;
        Work w;
        w.line = i;
        w.end = held[i] ? held[i] : scratch->lineInfo[i].textEnd;
        if (!cellsOfLine(page, span, shapes.lines[i], w.end, outputSet, w.cells, w.glyphs))
            continue;
        w.paragraph = w.cells.size() == 1 || table < 0;
        w.drawnFromTheRight = table < 0 && shapes.lines[i].cellFirst.size() > 1 &&
                              drawnOrder(span, shapes.lines[i]) == 1 &&
                              strongOf(w.visual()).rtl > 0;
        if (w.paragraph)
            w.direction = paragraphDirection(w, shapes.lines[i], own, shapes);
        work.push_back(std::move(w));
    }
    spreadDirections(work, shapes.lines);
    if (scratch->lineInfo.size() == count) {
        std::vector<size_t> ends(count);
        for (size_t i = 0; i < count; ++i)
            ends[i] = scratch->lineInfo[i].textEnd;
        addRightToLeftRests(work, page, tables, shapes.lines, ends, held, outputSet);
    }
    std::vector<const LineShape*> all;
    for (const LineShape& s : shapes.lines)
        all.push_back(&s);
    const int pageTables = tableDirection(all, pageWidth);
    const int pageDirection = pageTables >= 0 ? pageTables : mostLinesDirection(work, shapes.lines);
    std::vector<LineList::Rewrite> rewrites;
    for (Work& w : work) {
        const int table = tables.of[w.line];
        const int own = table >= 0 ? tables.direction[size_t(table)] : -1;
        std::u16string line;
        if (!readingOrderOf(w, own, pageTables, pageDirection, line))
            continue;
        LineList::Rewrite r;
        r.line = w.line;
        r.end = w.end;
        if (fromUtf16(line, outputSet, r.bytes))
            rewrites.push_back(std::move(r));
    }
    pending.clear();
    lines.rewriteLines(rewrites);
}

} // namespace vyrpdf
