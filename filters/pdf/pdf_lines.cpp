// Line collectors: how blocks join into lines, the bytes between them, the
// conversions that make those bytes, and the writing with the size limit.
#include "pdf_internal.h"
#include "vyr_oscomm.h"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace vyrpdf {

namespace {

constexpr int kIsoAscii = 2001;

bool toUtf16(const unsigned char* bytes, size_t n, const TEXTINFO_V5& set, std::u16string& out);

} // namespace

void copyBounded(char* dst, const char* src, size_t max)
{
    size_t n = 0;
    while (src && n < max && src[n])
        ++n;
    if (n)
        std::memcpy(dst, src, n);
    dst[n] = 0;
}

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

namespace {

// A baseline whose text runs left to right along the page's x: upright
// horizontal blocks on an unturned page.
bool upright(const tagBLOCKINFONODE& b)
{
    return !b.vertical && b.quarterTurns == 0 && b.a > 0 && b.b == 0;
}

} // namespace

void CPdfText::openLine(const tagBLOCKINFONODE& n)
{
    addLineWith(n);
    rightToLeftInLine = n.rightToLeft != 0;
    cellBeforeLine = false;
    lineLeft = n.x;
    lineRight = n.x + n.width;
    lineSize = n.fontSize;
}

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
    if (!last) {
        openLine(n);
        return;
    }
    tagBLOCKINFONODE& l = *last;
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
    const bool placed = n.ownPosition && n.textObject != l.textObject && !wideEnd &&
                        !n.joinsBefore && lastObjectReach > l.fontSize;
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
    const float g = placed ? 0.1f : scriptSwitch ? 0.22f : wideEnd ? 0.5f : 0.215f;
    enum { Join, Blank, NewLine } verdict = NewLine;
    bool decided = false;

    // Turned text: a column (same line by x) or a row (same line by y).
    if (std::fabs(l.b) > 0 && std::fabs(l.a - n.a) < 0.000001f &&
        std::fabs(l.b - n.b) < 0.000001f) {
        const bool odd = (n.quarterTurns % 2) != 0;
        const bool column =
            (std::fabs(l.b) <= std::fabs(l.a) && odd) || (std::fabs(l.b) > std::fabs(l.a) && !odd);
        const float across = column ? std::fabs(l.x - n.x) : std::fabs(l.y - n.y);
        if (!(across > 0.5f * n.fontSize)) {
            const float gap = (column ? std::fabs(l.y - n.y) : std::fabs(l.x - n.x)) - l.width;
            verdict = gap <= g * n.fontSize ? Join : Blank;
            decided = true;
        }
    }
    if (!decided) {
        const float dy = l.y - n.y;
        // The fourth test below compares like coordinates (x with x): the
        // new block's x against the last block's, scaled by the new size.
        const float dx = std::fabs(l.x - n.x);
        // The next cell of a table row may stand on a baseline of its own:
        // a cell sits at the bottom of its row, so a font that reaches
        // deeper lifts its baseline (Calc sets an Arabic cell half the size
        // above a Latin one). A piece placed by itself, a column gap clear
        // of the line so far on either side and less than 0.6 of the size
        // off its baseline, is such a cell.
        const float clear = 0.4f * n.fontSize;
        const bool rowCell = placed && upright(n) && upright(l) &&
                             std::fabs(dy) <= 0.6f * n.fontSize &&
                             std::fabs(dy) <= 0.6f * l.fontSize &&
                             (n.x + n.width + clear <= lineLeft || n.x >= lineRight + clear);
        if (rowCell) {
            verdict = Blank;
            n.cellStart = 1;
            cellBeforeLine = cellBeforeLine || n.x < lineLeft;
        } else if (std::fabs(dy) > 0.5f * n.fontSize && std::fabs(dy) > 0.5f * l.fontSize &&
                   dx > 0.5f * l.fontSize && dx > 0.5f * n.fontSize) {
            verdict = NewLine;
        } else {
            bool newLine = false;
            bool toGap = true;
            if (!n.vertical) {
                if (std::fabs(dy) > 0.6f * l.fontSize && std::fabs(dy) > 0.6f * n.fontSize) {
                    // A single character right under another one, at most
                    // a loose line below it, is the next glyph of a stack
                    // (text set glyph under glyph) and joins it; under a
                    // longer piece (a heading over a paragraph opening
                    // with a letter and an apostrophe) or further down (a
                    // column of one-character lines) it starts a line.
                    const bool stacked = !cheakCodeNum(n.length, n.text, charset) &&
                                         !cheakCodeNum(l.length, lines.textOf(l), charset) &&
                                         std::fabs(dy) <= 1.5f * std::max(l.fontSize, n.fontSize);
                    if (dx > 0.345f * n.fontSize || !stacked)
                        newLine = true;
                }
            } else if (dx > 0.8f * l.fontSize && dx > 0.8f * n.fontSize) {
                newLine = true;
            }
            if (newLine) {
                verdict = NewLine;
                toGap = false;
            }
            if (toGap) {
                const float gap = n.x - (l.x + l.width);
                verdict = gap <= g * n.fontSize ? Join : Blank;
                // The next cell of a table: a piece placed by itself with
                // a gap, or at a position of its own further than a word
                // gap goes, or any piece after a gap no justified line
                // stretches a word gap to (the glyphs of a sheet that one
                // text object draws, placed by their advances). Such
                // pieces are put into reading order apart.
                n.cellStart =
                    verdict == Blank && !n.vertical &&
                    (placed || (n.ownPosition && gap > 0.4f * n.fontSize) || gap > 2 * n.fontSize);
            }
        }
    }

    if (verdict == NewLine) {
        if (!placeLatePiece(n))
            openLine(n);
        return;
    }
    // A piece that brings its own blank needs none more.
    if (verdict == Blank && !l.endsWithSpace && !n.startsWithSpace) {
        if (n.isoFlag == 1 && previousState == kIsoAscii) {
            // The blank's own designation would repeat the ASCII state.
            if (blankLength == 4)
                lines.appendToLast(blank + 3, 1);
            else
                lines.appendToLast(blank, blankLength);
        } else if (n.isoFlag == 1) {
            lines.appendToLast(blank, blankLength);
            unsigned char esc[3];
            if (n.isoState == previousState && AddBasicCode(esc, previousState))
                lines.appendToLast(esc, 3);
        } else {
            lines.appendToLast(blank, blankLength);
        }
    }
    appendToLast(n);
    rightToLeftInLine = rightToLeftInLine || n.rightToLeft != 0;
    lineLeft = std::min(lineLeft, n.x);
    lineRight = std::max(lineRight, n.x + n.width);
    lineSize = std::max(lineSize, n.fontSize);
}

namespace {

// A tenth of the size apart still shares a baseline: LibreOffice Calc
// centres a cell's Latin and East Asian runs on baselines half a point
// apart, and a row's cells drawn out of order must still be put in order.
bool sameBaseline(const tagBLOCKINFONODE& run, const tagBLOCKINFONODE& n)
{
    return upright(run) && upright(n) && std::fabs(run.a - n.a) < 0.000001f &&
           std::fabs(run.y - n.y) <= 0.1f * std::max(run.fontSize, n.fontSize);
}

// n stands wholly left of b: it starts before b and ends where b starts
// (within a tenth of its size: the two ends are sums of rounded advances).
// Blocks that overlap, such as an accent drawn over its letter, keep their
// drawing order; but a glyph of no advance drawn at the origin of a
// right-to-left one (the second glyph of a lam-alef as a shaper draws it)
// stands at its left end, after it in reading order.
bool whollyBefore(const tagBLOCKINFONODE& n, const tagBLOCKINFONODE& b)
{
    // Two marks of no advance over one letter (a Thai vowel and its tone
    // mark) keep the order they are drawn in, however the producer nudged
    // them apart.
    if (!b.rightToLeft && n.width <= 0.001f * n.fontSize && b.width <= 0.001f * b.fontSize &&
        std::fabs(n.x - b.x) <= 0.5f * std::max(n.fontSize, b.fontSize))
        return false;
    if (n.x < b.x && n.x + n.width <= b.x + 0.1f * n.fontSize)
        return true;
    return b.rightToLeft && (n.rightToLeft || n.length == 0) && n.width <= 0.001f * n.fontSize &&
           std::fabs(n.x - b.x) <= 0.01f * n.fontSize;
}

// How many blocks a new block is compared with on its way back from the
// end of the run, which keeps any drawing order linear. A block that would
// go further back goes to the front when it stands wholly left of the first
// block there (a baseline drawn backwards from end to start, as
// right-to-left text may be), else where the search stopped.
constexpr size_t kMoveBack = 256;

// How many baselines stay open for a block to come back to: a row of a
// table and the lines of its cells that wrap.
constexpr size_t kOpenRuns = 4;

} // namespace

size_t BaselineRun::returnedTo(const tagBLOCKINFONODE& block) const
{
    for (size_t k = runs_.size() - 1; k-- > 0;) {
        const Run& r = runs_[k];
        const tagBLOCKINFONODE& first = r.held.front();
        if (!sameBaseline(first, block))
            continue;
        const float gap = 0.4f * block.fontSize;
        if (!(block.x >= r.right + gap || block.x + block.width + gap <= r.left))
            return SIZE_MAX;
        // Every run since is a line or more under it (not a raised or
        // lowered mark) and within its reach (the rest of its cells, not
        // another column); y grows down the page.
        for (size_t j = k + 1; j < runs_.size(); ++j) {
            const Run& other = runs_[j];
            const tagBLOCKINFONODE& o = other.held.front();
            if (o.y - first.y <= 0.6f * std::max(o.fontSize, first.fontSize) ||
                other.right < r.left || other.left > r.right)
                return SIZE_MAX;
        }
        return k;
    }
    return SIZE_MAX;
}

void BaselineRun::add(tagBLOCKINFONODE& block, CPdfText& text)
{
    block.drawn = ++drawn_;
    if (!upright(block)) {
        flush(text);
        text.AddBlock(block);
        if (block.isoFlag)
            text.previousState = block.isoState;
        return;
    }
    // The run of the block before (a cell that went back up goes on
    // there), else the last one, else one it goes back to.
    size_t into = SIZE_MAX;
    if (lastRun_ < runs_.size() && sameBaseline(runs_[lastRun_].held.front(), block))
        into = lastRun_;
    else if (!runs_.empty() && sameBaseline(runs_.back().held.front(), block))
        into = runs_.size() - 1;
    else if (!runs_.empty())
        into = returnedTo(block);
    if (into == SIZE_MAX) {
        if (runs_.size() >= kOpenRuns)
            flushOldest(text);
        if (spare_.empty()) {
            runs_.emplace_back();
        } else {
            runs_.push_back(std::move(spare_.back()));
            spare_.pop_back();
        }
        into = runs_.size() - 1;
        runs_.back().left = block.x;
        runs_.back().right = block.x + block.width;
    }
    lastRun_ = into;
    Run& r = runs_[into];
    r.left = std::min(r.left, block.x);
    r.right = std::max(r.right, block.x + block.width);
    const uint32_t index = uint32_t(r.held.size());
    size_t at = r.order.size();
    const size_t stop = at > kMoveBack ? at - kMoveBack : 0;
    while (at > stop && whollyBefore(block, r.held[r.order[at - 1]]))
        --at;
    if (at == stop && stop > 0 && whollyBefore(block, r.held[r.order.front()]))
        at = 0;
    r.order.insert(r.order.begin() + std::ptrdiff_t(at), index);
    r.held.push_back(block);
}

void BaselineRun::flushOldest(CPdfText& text)
{
    Run& r = runs_.front();
    for (uint32_t i : r.order) {
        text.AddBlock(r.held[i]);
        // The state line building compares the next block with.
        if (r.held[i].isoFlag)
            text.previousState = r.held[i].isoState;
    }
    r.held.clear();
    r.order.clear();
    spare_.push_back(std::move(r));
    runs_.pop_front();
    lastRun_ = lastRun_ > 0 ? lastRun_ - 1 : runs_.size();
}

void BaselineRun::flush(CPdfText& text)
{
    while (!runs_.empty())
        flushOldest(text);
}

// A strong right-to-left character (Hebrew, Arabic, Syriac, Thaana, ...);
// nothing below U+0590 is one.
bool rightToLeftCharacter(int32_t c)
{
    if (c < 0x0590)
        return false;
    const UCharDirection d = u_charDirection(c);
    return d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC;
}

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

TEXTINFO_V5 utf16BigEndian()
{
    TEXTINFO_V5 t;
    std::memset(&t, 0, sizeof t);
    std::strcpy(t.GroupName, "UTF-16");
    t.bBigEndian = 1;
    return t;
}

} // namespace

namespace {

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
    return true;
}

void CPdfText::finishLine()
{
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
    for (const tagBLOCKINFONODE& b : span)
        info.upright = info.upright && upright(b);
    if (lineInfo.size() == line) {
        lineInfo.push_back(info);
        if (info.upright)
            linesByBaseline.emplace(info.y, line);
    }
    if (!rightToLeftInLine && !cellBeforeLine)
        return;
    rightToLeftInLine = false;
    cellBeforeLine = false;
    pending.push_back({line, info.textEnd});
}

bool CPdfText::placeLatePiece(const tagBLOCKINFONODE& n)
{
    if (n.isoFlag || !upright(n) || n.length <= 0 || n.length > 64 || linesByBaseline.empty())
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
    // On the baseline of a line drawn before, right in front of it: left of
    // its start, or right of its end when it reads from the right. A
    // bullet stands within two sizes of its item.
    const float tolerance = 0.1f * n.fontSize, reach = 2 * n.fontSize;
    const float nEnd = n.x + n.width;
    auto it = linesByBaseline.lower_bound(n.y - tolerance);
    for (int looked = 0; it != linesByBaseline.end() && it->first <= n.y + tolerance && looked < 16;
         ++it, ++looked) {
        const LineInfo& line = lineInfo[it->second];
        if (std::fabs(line.size - n.fontSize) > 0.5f * std::max(line.size, n.fontSize))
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
    if (lineInfo.size() != lines.size())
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
    std::vector<size_t> ends(lineInfo.size());
    for (size_t i = 0; i < ends.size(); ++i)
        ends[i] = lineInfo[i].textEnd;
    lines.insertBlocks(latePieces, ends);
    for (size_t i = 0; i < ends.size(); ++i)
        lineInfo[i].textEnd = ends[i];
    for (Pending& p : pending)
        p.end = ends[p.line];
    latePieces.clear();
}

namespace {

// Bytes in the output set and UTF-16 both ways: UTF-8 directly, any other
// set through the converter.
bool toUtf16(const unsigned char* bytes, size_t n, const TEXTINFO_V5& set, std::u16string& out)
{
    out.clear();
    if (n == 0)
        return true;
    if (n > size_t(INT32_MAX / 8))
        return false;
    if (std::strcmp(set.GroupName, "UTF-8") == 0) {
        const char* text = reinterpret_cast<const char*>(bytes);
        UErrorCode err = U_ZERO_ERROR;
        int32_t units = 0;
        u_strFromUTF8(nullptr, 0, &units, text, int32_t(n), &err);
        if (err != U_BUFFER_OVERFLOW_ERROR || units <= 0)
            return false;
        out.resize(size_t(units));
        err = U_ZERO_ERROR;
        u_strFromUTF8(&out[0], units, nullptr, text, int32_t(n), &err);
        return U_SUCCESS(err);
    }
    const TEXTINFO_V5 utf16 = utf16BigEndian();
    std::vector<unsigned char> be(n * 4 + 5);
    int m = 0;
    if (!CConvConvert(be.data(), m, bytes, int(n), set, utf16) || m < 2 || m % 2)
        return false;
    for (int i = 0; i < m; i += 2)
        out += char16_t(be[size_t(i)] << 8 | be[size_t(i) + 1]);
    return true;
}

bool fromUtf16(const std::u16string& text, const TEXTINFO_V5& set, std::vector<unsigned char>& out)
{
    out.clear();
    if (text.empty())
        return true;
    if (text.size() > size_t(INT32_MAX / 8))
        return false;
    if (std::strcmp(set.GroupName, "UTF-8") == 0) {
        UErrorCode err = U_ZERO_ERROR;
        int32_t n = 0;
        u_strToUTF8(nullptr, 0, &n, text.data(), int32_t(text.size()), &err);
        if (err != U_BUFFER_OVERFLOW_ERROR || n <= 0)
            return false;
        out.resize(size_t(n));
        err = U_ZERO_ERROR;
        u_strToUTF8(reinterpret_cast<char*>(out.data()), n, nullptr, text.data(),
                    int32_t(text.size()), &err);
        return U_SUCCESS(err);
    }
    const TEXTINFO_V5 utf16 = utf16BigEndian();
    std::vector<unsigned char> be(text.size() * 2);
    for (size_t i = 0; i < text.size(); ++i) {
        be[2 * i] = static_cast<unsigned char>(text[i] >> 8);
        be[2 * i + 1] = static_cast<unsigned char>(text[i] & 0xFF);
    }
    out.resize(be.size() * 4 + 5);
    int k = 0;
    if (!CConvConvert(out.data(), k, be.data(), int(be.size()), utf16, set) || k <= 0)
        return false;
    out.resize(size_t(k));
    return true;
}

// Where a line stands on its page, and its cells (a single one but in a
// table row): each cell's first block and its left and right ends.
struct LineShape {
    float start = 0, end = 0, size = 0, y = 0;
    bool upright = true;
    // Cells from left to right: the blocks [cellFirst, cellStop) of each.
    std::vector<size_t> cellFirst, cellStop;
    std::vector<float> cellStart, cellEnd;
};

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
            const float tolerance = 0.2f * s.size;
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

// The order a row's cells were drawn in: from the left (0), from the right
// (1), or neither (-1).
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
// order, whichever side of the page its first column stands on (mutool sets a right-to-left HTML
// table's first column at the left, its cells' text flush right; Writer draws a right-to-left table
// from its right edge), so the order most of its rows were drawn in decides; else where the table
// stands (-1 when that does not tell either).
struct PageTables {
    std::vector<int> of;        // each line's table, -1 for none
    std::vector<int> direction; // each table's: 0 left to right, 1 right to left, -1
};

PageTables tablesOf(const LineList& lines, const std::vector<LineShape>& shapes, float pageWidth)
{
    PageTables t;
    t.of.assign(shapes.size(), -1);
    size_t lastRow = SIZE_MAX;
    for (size_t i = 0; i < shapes.size(); ++i) {
        if (shapes[i].cellFirst.size() < 2)
            continue;
        bool joins =
            lastRow != SIZE_MAX && i - lastRow <= 3 && sameColumns(shapes[lastRow], shapes[i]);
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

void CPdfText::finishPage()
{
    if (!latePieces.empty())
        insertLatePieces();
    if (pending.empty())
        return;
    const size_t count = lines.size();
    std::vector<LineShape> shapes(count);
    float columnLeft = 0, columnRight = 0;
    bool anyUpright = false;
    for (size_t i = 0; i < count; ++i) {
        const LineSpan<const tagBLOCKINFONODE> span = static_cast<const LineList&>(lines)[i];
        if (span.empty())
            continue;
        shapes[i] = shapeOf(span);
        if (shapes[i].upright) {
            columnLeft = anyUpright ? std::min(columnLeft, shapes[i].start) : shapes[i].start;
            columnRight = anyUpright ? std::max(columnRight, shapes[i].end) : shapes[i].end;
            anyUpright = true;
        }
    }
    // Cells go in their table's direction, else in the one the page's
    // tables keep to; else a line parted by wide gaps that is no row of a
    // table (a paragraph line of pieces placed apart) reads in its own
    // direction, and a table's row in the one most lines of the page take.
    const PageTables tables = tablesOf(static_cast<const LineList&>(lines), shapes, pageWidth);
    // Where the text of each line held for reordering ends (0: not held).
    std::vector<size_t> held(count, 0);
    for (const Pending& p : pending)
        if (p.line < count)
            held[p.line] = p.end;
    struct Work {
        size_t line, end;
        std::vector<std::u16string> cells;
        std::vector<std::vector<GlyphSpan>> glyphs;
        int direction = -1;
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
    std::vector<Work> work;
    for (size_t i = 0; i < count; ++i) {
        // The rows of a right-to-left table are read from the right even
        // when they hold no right-to-left letter.
        const int table = tables.of[i];
        const bool rightToLeftRow = table >= 0 && tables.direction[size_t(table)] == 1;
        if (!held[i] && !(rightToLeftRow && lineInfo.size() == count))
            continue;
        const LineSpan<const tagBLOCKINFONODE> span = static_cast<const LineList&>(lines)[i];
        if (span.empty())
            continue;
        const LineShape& s = shapes[i];
        Work w;
        w.line = i;
        w.end = held[i] ? held[i] : lineInfo[i].textEnd;
        bool ok = w.end > 0;
        for (size_t k = 0; k < s.cellFirst.size() && ok; ++k) {
            const size_t from = span.first[s.cellFirst[k]].offset;
            const size_t last = s.cellStop[k];
            const size_t to = last < span.size() ? span.first[last].offset : w.end;
            std::u16string cell;
            std::vector<GlyphSpan> glyphs;
            ok = to >= from &&
                 cellText(lines, span, s.cellFirst[k], last, from, to, outputSet, cell, glyphs);
            if (ok && (s.cellFirst.size() == 1 || trimBlanks(cell, glyphs))) {
                w.cells.push_back(std::move(cell));
                w.glyphs.push_back(std::move(glyphs));
            }
        }
        if (!ok || w.cells.empty())
            continue;
        // A line of a paragraph (one cell, or pieces placed apart that are
        // no row of a table) reads in its own direction: a line whose both
        // ends read one way tells it; else a paragraph set flush with one
        // side of the column and not the other reads from that side.
        w.paragraph = w.cells.size() == 1 || table < 0;
        if (w.paragraph) {
            w.direction = firstStrongDirection(w.visual());
            // The rest of a wrapping cell reads as its table.
            if (w.direction < 0 && table >= 0)
                w.direction = tables.direction[size_t(table)];
            if (w.direction < 0 && s.upright && count > 1) {
                const float tolerance = 0.5f * s.size;
                const bool atLeft = s.start - columnLeft <= tolerance;
                const bool atRight = columnRight - s.end <= tolerance;
                if (atLeft != atRight)
                    w.direction = atRight ? 1 : 0;
            }
        }
        work.push_back(std::move(w));
    }
    // A line that fills the column or stands in its middle takes the
    // direction of the paragraph it belongs to: of the line before or after
    // it (within two line heights), down and up the page.
    auto near = [&](const Work& a, const Work& b) {
        const LineShape& s = shapes[a.line];
        const LineShape& t = shapes[b.line];
        return (a.line + 1 == b.line || b.line + 1 == a.line) && a.paragraph && b.paragraph &&
               s.upright && t.upright && std::fabs(s.y - t.y) <= 2 * std::max(s.size, t.size);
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
    std::vector<const LineShape*> all;
    for (const LineShape& s : shapes)
        all.push_back(&s);
    const int pageTables = tableDirection(all, pageWidth);
    int page = pageTables;
    if (page < 0) {
        int rtl = 0, ltr = 0;
        size_t next = 0;
        for (size_t i = 0; i < count; ++i) {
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
        page = rtl > ltr ? 1 : 0;
    }
    std::vector<LineList::Rewrite> rewrites;
    for (Work& w : work) {
        std::u16string line;
        const int table = tables.of[w.line];
        const int own = table >= 0 ? tables.direction[size_t(table)] : -1;
        // A line of a paragraph whose pieces no table's direction orders
        // reads as one text in its own direction, its pieces a blank apart.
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
            if (!toReadingOrder(line, w.direction, glyphs))
                continue;
        } else {
            const int order = own >= 0 ? own : pageTables >= 0 ? pageTables : page;
            for (size_t k = 0; k < w.cells.size(); ++k) {
                const size_t c = order == 1 ? w.cells.size() - 1 - k : k;
                std::u16string& cell = w.cells[c];
                // A cell of numbers and signs alone reads in its table's
                // direction.
                const Strong strong = strongOf(cell);
                toReadingOrder(cell, strong.ltr || strong.rtl ? -1 : order, w.glyphs[c]);
                if (!line.empty())
                    line += u' ';
                line += cell;
            }
        }
        LineList::Rewrite r;
        r.line = w.line;
        r.end = w.end;
        if (fromUtf16(line, outputSet, r.bytes))
            rewrites.push_back(std::move(r));
    }
    pending.clear();
    lines.rewriteLines(rewrites);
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

int TransCrlfOption(const TEXTINFO_V5& ti)
{
    static const uint32_t bits[] = {0x8, 0x10, 0x20, 0x40, 0x80};
    for (int i = 0; i < 5; ++i)
        if (ti.Option & bits[i])
            return i + 1;
    return 1;
}

int CConvConvert(unsigned char* out, int& outLen, const unsigned char* in, int inLen,
                 const TEXTINFO_V5& source, const TEXTINFO_V5& destination)
{
    CCONV_DSTOPTION dst;
    std::memset(&dst, 0, sizeof dst);
    dst.BigEndian = destination.bBigEndian;
    dst.WriteBom = outLen == -1 ? 1 : 0;
    dst.One = 1;
    VYR_SetFilterSubstitutes(&dst);
    std::strncpy(dst.LangName, destination.DefLangName, sizeof dst.LangName - 1);
    dst.LineConv = 1;
    dst.LineEnd = TransCrlfOption(destination);
    outLen = 0;
    if (inLen < 0)
        return 0;
    CCONV_SRCOPTION src = {source.bBigEndian, 0, 1};
    char dstName[1024] = {}, srcName[1024] = {};
    std::strncpy(dstName, destination.GroupName, sizeof dstName - 1);
    std::strncpy(srcName, source.GroupName, sizeof srcName - 1);
    std::unique_ptr<CCONV_ENCODE> st(new CCONV_ENCODE);
    std::memset(st.get(), 0, sizeof *st);
    if (cconvInitConvert(st.get(), &dst, dstName) != 0)
        return 0;
    int ok = 0;
    if (cconvChgCharset(st.get(), &src, srcName) == 0) {
        st->Src = in;
        st->SrcPos = 0;
        st->SrcLen = inLen;
        st->Dst = out;
        st->Produced = 0;
        st->Room = inLen * 4 + 4;
        if (cconvConvert(st.get()) == 0 && st->Result == 0) {
            const int width = VYR_GetGroupCharWidth(destination.GroupName);
            const int n =
                VYR_CopyStripControlCode(out, out, st->Produced, width, destination.bBigEndian);
            out[n] = 0;
            outLen = n;
            ok = 1;
        }
    }
    cconvTermConvert(st.get());
    return ok;
}

int CPdfPageBase::GetCrlfData(const TEXTINFO_V5& ti)
{
    outputSet = ti;
    TEXTINFO_V5 src;
    std::memset(&src, 0, sizeof src);
    std::strcpy(src.GroupName, "UTF-16");
    src.bBigEndian = 1;
    static const unsigned char kCrLf[4] = {0, 0x0D, 0, 0x0A};
    static const unsigned char kSpace[2] = {0, 0x20};
    unsigned char buf[64] = {};
    int n = 0;
    CConvConvert(buf, n, kCrLf, 4, src, ti);
    crlfLength = n;
    std::memcpy(crlf, buf, sizeof crlf);
    n = 0;
    std::memset(buf, 0, sizeof buf);
    CConvConvert(buf, n, kSpace, 2, src, ti);
    blankLength = n;
    std::memcpy(blank, buf, sizeof blank);
    n = -1;
    std::memset(buf, 0, sizeof buf);
    const int ok = CConvConvert(buf, n, kSpace, 2, src, ti);
    // Whatever a first output carries ahead of the blank is the lead-in; a
    // failed or short conversion gives none.
    if (ok && n >= blankLength) {
        leadLength = n - blankLength;
        std::memset(lead, 0, sizeof lead);
        std::memcpy(lead, buf, size_t(leadLength));
    } else {
        leadLength = 0;
    }
    return ok;
}

bool CPdfPageBase::cheakCodeNum(int length, const unsigned char* text, const char* set)
{
    if (length < 2 || !text)
        return false;
    if (std::strcmp(set, "WINDOWS31J") == 0 || std::strcmp(set, "Shift_JIS") == 0)
        return length != 2 || text[0] < 0x80;
    if (std::strcmp(set, "UTF-8") == 0) {
        const unsigned char c = text[0];
        if (c >= 0xF0)
            return length > 5;
        if (c >= 0xE0)
            return length > 3;
        if (c >= 0xC2)
            return length > 2;
        return c < 0x80;
    }
    return length > 3;
}

int AddBasicCode(unsigned char* out, int state)
{
    const char* esc = nullptr;
    switch (state) {
    case 2002:
        esc = "\x1B\x28\x4A";
        break;
    case 2003:
        esc = "\x1B\x28\x49";
        break;
    case 2004:
        esc = "\x1B\x24\x40";
        break;
    case 2005:
    case 2006:
        esc = "\x1B\x24\x42";
        break;
    default:
        return 0;
    }
    std::memcpy(out, esc, 3);
    return 1;
}

int LengthOfUCharString(const unsigned char* units, int maxUnits)
{
    int n = 0;
    while (n < maxUnits && (units[2 * n] || units[2 * n + 1]))
        ++n;
    return n;
}

namespace {

// 0, or 24 when the bytes could not be written.
int writeBytes(std::ostream* os, FILE* file, const unsigned char* p, int n)
{
    if (n <= 0)
        return 0;
    if (os)
        return VYR_WriteStream(os, uint32_t(n), reinterpret_cast<const char*>(p)) ? QF_ERR_WRITE
                                                                                  : 0;
    if (file)
        return VYR_FileWrite(p, size_t(n), 1, file) == 1 ? 0 : QF_ERR_WRITE;
    return 0;
}

} // namespace

int OutPutTextContent(const CPdfPageBase& c, std::ostream* os, FILE* file, const TEXTINFO_V5& ti,
                      int64_t* written)
{
    if (c.lines.empty())
        return 0;
    if (*written == 0 && c.leadLength > 0) {
        if (int st = writeBytes(os, file, c.lead, c.leadLength))
            return st;
        *written += c.leadLength;
    }
    const bool limited = (ti.Option & QF_OPT_LIMIT) && ti.Size != 0;
    const ByteRun& run = c.lines.text();
    const int64_t total = int64_t(run.size());
    if ((!limited || *written + total <= ti.Size) && total <= INT32_MAX) {
        // One write for the whole collector: the writes behind a stream or
        // a file cost far more per call than per byte.
        if (int st = writeBytes(os, file, run.data(), int(total)))
            return st;
        *written += total;
        return 0;
    }
    for (const tagBLOCKINFONODE& b : c.lines.all()) {
        const unsigned char* text = c.lines.textOf(b);
        if (limited && *written + b.length > ti.Size) {
            const int64_t room = ti.Size - *written;
            const int n = room <= 0 ? 0 : CutStr(text, b.length, int(room), &ti);
            if (int st = writeBytes(os, file, text, n))
                return st;
            *written += n;
            return QF_ERR_LIMIT;
        }
        if (int st = writeBytes(os, file, text, b.length))
            return st;
        *written += b.length;
    }
    return 0;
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

int ErrorInfoMap(int r)
{
    switch (r) {
    case 0:
        return 0;
    case 12:
        return 12;
    case 22:
    case 24:
    case 25:
        return r;
    case 1000:
    case 1001:
    case 1002:
    case 2000:
    case 2001:
    case 4000:
    case 4001:
    case 4002:
    case 4003:
    case 5001:
    case 5004:
    case 7000:
        return QF_ERR_FORMAT;
    case 1004:
        return 27;
    case 3000:
    case 3001:
    case 3002:
    case 3104:
    case 3116:
    case 5002:
        return QF_ERR_PASSWORD;
    case 5000:
        return QF_ERR_MEMORY;
    case 5003:
        return 11;
    default:
        return QF_ERR_IO;
    }
}

} // namespace vyrpdf
