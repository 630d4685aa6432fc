// The PDF filter's shared unit: line collectors and their output (the
// bytes between blocks and lines, the size limit), the page step that turns
// the engine's page items into lines, and the document driver behind the
// exported entries. The engine is reached only through its Pdf_ functions.
#ifndef QF_PDF_INTERNAL_H
#define QF_PDF_INTERNAL_H

#include "PdfInterface.h"
#include "pdf_measures.h"
#include "vyr_comm.h"
#include "vyr_protocol.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace vyrpdf {

// One text item (or one form-field or annotation text) on its way to a line.
// A page of one-glyph pieces holds every one of them on its baseline and
// then in its line: the flags take a byte each, so that a block is a few
// cache lines less to copy.
struct tagBLOCKINFONODE {
    // The bytes to add, lent by the caller until AddBlock has copied them
    // into the collector; a block in a line keeps its bytes at offset.
    const unsigned char* text = nullptr;
    // When one of the text's glyphs gave several characters (a ligature's
    // letters): the UTF-16 units each glyph gave, lent as text is; a block
    // in a line keeps them at glyphOffset in its collector's store.
    const uint8_t* glyphs = nullptr;
    size_t glyphOffset = 0;
    size_t offset = 0; // where a block in a line starts in its collector's bytes
    float x = 0, y = 0, width = 0, fontSize = 0;
    float a = 0, b = 0; // direction of the item's baseline
    int32_t length = 0;
    int32_t isoState = 0; // ISO-2022-JP state the text ends in (2001..2006)
    int32_t quarterTurns = 0;
    int32_t textObject = 0; // the page's count of text objects when the item was shown
    int32_t shown = 0;      // the glyphs the item shows (0: not known)
    uint32_t drawn = 0; // the block's place in its page's drawing order (0: not known)
    int32_t glyphCount = 0;
    int32_t font = -1; // the font's index in its document (-1: not known)
    // The advance of the font's blank, a fraction of the size (0: the font
    // has none, or it is not known).
    float blank = 0;
    int8_t vertical = 0;
    // Whether the block runs left to right along an unturned page's x (1)
    // or not (0), set by the driver once its direction and turns are final;
    // -1: not known, worked out from them on each question.
    int8_t uprightKnown = -1;
    int8_t endsWithSpace = 0;
    int8_t wideEnd = 0;
    int8_t isoFlag = 0;         // 1 for ISO-2022-JP output
    int8_t rightToLeft = 0;     // the text holds a right-to-left letter (Hebrew, Arabic, ...)
    int8_t ownPosition = 0;     // 1: placed by its text object's matrix, not after the item before
    int8_t startsWithSpace = 0;
    // The text begins with a character that never starts a piece placed by
    // itself: a wide (East Asian) character or a closing mark (. , ) ...).
    int8_t joinsBefore = 0;
    int8_t wideStart = 0;      // the text begins with a wide (East Asian) character
    int8_t rightToLeftEnd = 0; // the text ends in a right-to-left letter
    int8_t cellStart = 0;      // set by the line builder: a column gap stands before the block
    // Unseen text drawn through a mirrored matrix: the glyphs advance
    // leftwards, and the characters are in reading order as drawn.
    int8_t drawnLeftwards = 0;
    // The text begins or ends with a letter of a script written without
    // blanks between its words (Thai, Lao, Khmer, Myanmar).
    int8_t unspacedStart = 0, unspacedEnd = 0;
    // The text begins with a spacing diacritic (an acute, a cedilla, ...),
    // or ends with one.
    int8_t accentStart = 0, accentEnd = 0;
    // The text begins or ends with a letter, a digit or a mark: a gap
    // between two such blocks is one a line's letter spacing shows in.
    int8_t letterStart = 0, letterEnd = 0;
    // The text begins or ends with a decimal digit (1), or with a sign a
    // number holds (2: a point, a comma, a minus or a hyphen).
    int8_t numberStart = 0, numberEnd = 0;
    // The text begins with a character that goes on the letter before it
    // (a combining mark, a Thai or Lao vowel written after its consonant),
    // or ends with one that goes on the letter after it (a Thai or Lao
    // vowel written before its consonant): no word gap stands there.
    int8_t clusterStart = 0, clusterEnd = 0;
};

// The blocks of one line: a stretch of a LineList.
template <class T> struct LineSpan {
    T* first;
    T* last;
    T* begin() const { return first; }
    T* end() const { return last; }
    bool empty() const { return first == last; }
    size_t size() const { return size_t(last - first); }
    T& front() const { return *first; }
    T& back() const { return last[-1]; }
};

// A growing run of bytes that keeps its memory when emptied.
class ByteRun
{
public:
    // Room for n more bytes at the end, counted as written.
    unsigned char* extend(size_t n)
    {
        if (cap - used < n)
            grow(n);
        unsigned char* p = bytes.get() + used;
        used += n;
        return p;
    }
    const unsigned char* data() const { return bytes.get(); }
    size_t size() const { return used; }
    void clear() { used = 0; }
    // Drops the bytes from n on.
    void truncate(size_t n) { used = n < used ? n : used; }

private:
    void grow(size_t n);
    std::unique_ptr<unsigned char[]> bytes;
    size_t used = 0, cap = 0;
};

// Where a LineList keeps its blocks, line starts and bytes.
struct LineStore {
    std::vector<tagBLOCKINFONODE> blocks;
    std::vector<size_t> starts;
    ByteRun text;
    std::vector<uint8_t> glyphs;
};

// A collector's lines: all blocks in one list in line order, the index
// where each line starts, and all bytes in that order in one run. Lines and
// blocks are only ever added at the end, and bytes only ever appended to the
// last block, so the run is the collector's output as it stands: writing it
// needs no gathering, and adding a block no buffer of its own.
class LineList
{
public:
    LineList() = default;
    LineList(const LineList&) = delete;
    LineList& operator=(const LineList&) = delete;

    size_t size() const { return s->starts.size(); }
    bool empty() const { return s->starts.empty(); }
    LineSpan<tagBLOCKINFONODE> operator[](size_t i)
    {
        return {s->blocks.data() + s->starts[i], s->blocks.data() + endOf(i)};
    }
    LineSpan<const tagBLOCKINFONODE> operator[](size_t i) const
    {
        return {s->blocks.data() + s->starts[i], s->blocks.data() + endOf(i)};
    }
    LineSpan<tagBLOCKINFONODE> back() { return (*this)[size() - 1]; }
    // The last block of the last line; none when there is no line or the
    // last one is empty.
    tagBLOCKINFONODE* lastBlock()
    {
        if (s->starts.empty() || s->starts.back() == s->blocks.size())
            return nullptr;
        return &s->blocks.back();
    }
    // An empty line at the end.
    void addLine() { s->starts.push_back(s->blocks.size()); }
    void reserveLines(size_t n)
    {
        if (s->starts.capacity() < n)
            s->starts.reserve(n);
    }
    // Room for n more blocks: a long baseline handed on at once grows the
    // list in one step, not through every size on the way.
    void reserveBlocks(size_t n)
    {
        if (s->blocks.capacity() - s->blocks.size() < n)
            s->blocks.reserve(std::max(s->blocks.size() + n, 2 * s->blocks.capacity()));
    }
    // Appends a block to the last line, its bytes copied.
    void pushBack(const tagBLOCKINFONODE& b)
    {
        s->blocks.push_back(b);
        tagBLOCKINFONODE& in = s->blocks.back();
        in.text = nullptr;
        in.offset = s->text.size();
        in.length = b.text && b.length > 0 ? b.length : 0;
        copyBytes(s->text.extend(size_t(in.length)), b.text, size_t(in.length));
        in.glyphs = nullptr;
        in.glyphOffset = s->glyphs.size();
        if (b.glyphs && b.glyphCount > 0)
            s->glyphs.insert(s->glyphs.end(), b.glyphs, b.glyphs + b.glyphCount);
        else
            in.glyphCount = 0;
    }
    // Appends bytes to the last block.
    void appendToLast(const unsigned char* bytes, int n)
    {
        if (n <= 0 || s->blocks.empty())
            return;
        copyBytes(s->text.extend(size_t(n)), bytes, size_t(n));
        s->blocks.back().length += n;
    }
    // A line's text replaced: the bytes of line `line` before `end` (an
    // offset in text()) by others; what follows them (the line end) stays.
    struct Rewrite {
        size_t line;
        size_t end;
        std::vector<unsigned char> bytes;
    };
    // Applies rewrites (in line order, a line at most once). A rewritten
    // line is held from then on by its first block alone (the line's
    // ISO-2022-JP state stays its last block's); later lines move with
    // their bytes.
    void rewriteLines(const std::vector<Rewrite>& rewrites);
    // A block put into a line: before its first block, or after its last
    // one, before its line end (the line's bytes from its end on).
    struct Insert {
        size_t line;
        bool front;
        tagBLOCKINFONODE block; // its text is bytes (a blank to part it
                                // from the line included)
        std::vector<unsigned char> bytes;
    };
    // Applies inserts (in line order; a line's front ones in the order they
    // go, then its back ones). ends holds where each line's text ends and
    // moves with the bytes.
    void insertBlocks(const std::vector<Insert>& inserts, std::vector<size_t>& ends);
    // Bytes put between two blocks of the last line: after the bytes of the
    // block before block `before` (an index in the line).
    struct Between {
        size_t before;
        const unsigned char* bytes;
        size_t length;
    };
    // Applies them (in block order, a block at most once); scratch holds
    // the line's bytes meanwhile.
    void insertIntoLast(const std::vector<Between>& between, std::vector<unsigned char>& scratch);
    // Replaces the bytes of the last block.
    void replaceLast(const unsigned char* bytes, size_t n)
    {
        if (s->blocks.empty())
            return;
        tagBLOCKINFONODE& b = s->blocks.back();
        s->text.truncate(b.offset);
        b.length = 0;
        appendToLast(bytes, int(n));
    }
    // Every block, line after line.
    const std::vector<tagBLOCKINFONODE>& all() const { return s->blocks; }
    // A block's bytes.
    const unsigned char* textOf(const tagBLOCKINFONODE& b) const
    {
        return s->text.data() + b.offset;
    }
    // A block's glyph units (glyphCount of them).
    const uint8_t* glyphsOf(const tagBLOCKINFONODE& b) const
    {
        return s->glyphs.data() + b.glyphOffset;
    }
    // Every block's bytes, block after block.
    const ByteRun& text() const { return s->text; }
    // Keeps the lines in a store that outlives this list (emptied first), so
    // that a driver reuses one page's lists for the next instead of growing
    // (and faulting in) new ones on every page.
    void useStore(LineStore* store)
    {
        store->blocks.clear();
        store->starts.clear();
        store->text.clear();
        store->glyphs.clear();
        s = store;
    }

private:
    // Most items are a glyph or two: those are copied without a library call.
    static void copyBytes(unsigned char* to, const unsigned char* from, size_t n)
    {
        if (n <= 16) {
            for (size_t i = 0; i < n; ++i)
                to[i] = from[i];
        } else {
            std::memcpy(to, from, n);
        }
    }
    size_t endOf(size_t i) const
    {
        return i + 1 < s->starts.size() ? s->starts[i + 1] : s->blocks.size();
    }
    LineStore own;
    LineStore* s = &own;
};

class CPdfPageBase
{
public:
    virtual ~CPdfPageBase();
    virtual void AddBlock(tagBLOCKINFONODE& block) = 0;

    // Ends the last line: its line end (and designation) after its last block.
    void AddEnter();
    int GetCrlfData(const TEXTINFO_V5& ti);
    static bool cheakCodeNum(int length, const unsigned char* text, const char* charset);

    LineList lines;
    int current = -1;
    // Set before the first block: a line gets its line end when the next
    // line starts (or at AddEnter).
    int crlfLength = 0;
    unsigned char crlf[64] = {};
    int blankLength = 0;
    unsigned char blank[64] = {};
    int leadLength = 0;
    unsigned char lead[64] = {};
    int32_t pendingState = 0, pendingFlag = 0;
    int32_t previousState = 0;
    char charset[256] = {};
    // The output set the bytes are in, as GetCrlfData was given it.
    TEXTINFO_V5 outputSet = {};

protected:
    // Called when the last line is complete, before its line end.
    virtual void finishLine() {}
    // Called when the page's last line has its line end.
    virtual void finishPage() {}
    // Starts a line with block: the last line, if any, gets its line end
    // first (the designation after it depends on the block that follows).
    void addLineWith(const tagBLOCKINFONODE& block);
    void appendToLast(const tagBLOCKINFONODE& block) { lines.pushBack(block); }
    // The line end after a line's last block; next is the first block of
    // the line that follows, or none.
    void endLine(const tagBLOCKINFONODE& last, const tagBLOCKINFONODE* next);
};

// ---- the spacing model's rules (pdf_spacing.h) ----------------------------

// What the gaps of a run of a line show.
struct RunSpacing {
    // The spacing between all its letters, a fraction of the size.
    float letters = 0;
    // Every block a single glyph: between two glyphs placed one by one
    // nothing tells letter spacing from a narrow word gap.
    bool glyphByGlyph = false;
    // Of its letter gaps, how many and how many within a kern.
    uint32_t gaps = 0, kerned = 0;
};

// The writing a gap stands in, by the characters on its two sides.
enum class GapScript : uint8_t {
    Spaced,   // scripts that part words with blanks (Latin, Cyrillic, Korean, ...)
    Unspaced, // Thai, Lao, Khmer, Myanmar: blanks part phrases, not words
    Wide,     // Chinese and Japanese: no blanks at all
};

// How the gap before a block is judged.
struct GapRule {
    // The block is a piece its producer placed by itself (a text object of
    // its own at a position of its own), such as the next cell of a table.
    bool placed = false;
    GapScript script = GapScript::Spaced;
    // A gap not wider than this fraction of the block's size never parts
    // words, whatever the line's letter spacing.
    float wordGap = 0;
    // The gap stands inside a letter (before a mark or a vowel that cannot
    // stand alone, after a vowel written before its consonant): it never
    // parts words.
    bool inCluster = false;
    // The gap parts a raised or lowered smaller run (a footnote or an
    // affiliation mark, an exponent, an index) from the word it comes
    // before in reading order.
    bool afterMark = false;
    // The block stands over or under the last one, both marks of the text
    // before them (the mass and atomic numbers before an element): a blank
    // parts them.
    bool stacked = false;
};

class CPdfText final : public CPdfPageBase
{
public:
    void AddBlock(tagBLOCKINFONODE& block) override;
    // The width of the page the blocks' x are measured on (0: not known):
    // which margin a table keeps to tells its direction.
    float pageWidth = 0;
    // The measures its rules compare with (a test varies one).
    LayoutMeasures measures;
    // The blocks being added are those of one baseline that holds
    // right-to-left text (set by whoever hands a baseline's blocks on):
    // the rules for a right-to-left row's cells are asked only there.
    bool rightToLeftRow = false;

private:
    // A line holding right-to-left text is put into reading order when the
    // page is complete: its direction, and a table's, depend on the lines
    // around it.
    void finishLine() override;
    void finishPage() override;
    // Starts a line with n.
    void openLine(const tagBLOCKINFONODE& n);
    // Adds n to the line after a blank (none when either brings its own).
    void joinWithBlank(const tagBLOCKINFONODE& l, const tagBLOCKINFONODE& n);
    // A block whose text is a tab character (a word gap drawn as a glyph
    // that stands for one) is a blank.
    void tabAsBlank(tagBLOCKINFONODE& n);
    unsigned char tabBytes[8] = {};
    int tabLength = -1; // not worked out yet
    // How a new piece relates to the open line: what AddBlock does with it.
    enum class Relation : uint8_t {
        SameLine,        // on the line; the gap before it waits for the line's verdict
        NewLine,         // starts a line
        NewLineOrMarker, // starts a line, or is a list's marker drawn after its item
        StackedMark,     // a mark stacked on the last one: on the line, a blank apart
        RowCell,         // the next cell of a row, on a baseline of its own
        PlacedCell,      // the next cell of a row, placed by itself
        AcrossBaselines, // its baseline runs across the last one's: a blank apart
        DigitOverDigit,  // the other number of a stack: a blank apart
        Label,           // a label wholly before the last piece: a blank apart
        AccentBefore,    // the letter under an accent drawn before it: one letter
        AccentOver,      // an accent drawn over the last letter: one letter
    };
    // What a rule's test needs to hold at all, told once for the piece by
    // a few cheap facts: a rule whose facts fail is not asked (its test
    // would say no), so that the upright pieces of most pages skip the
    // rules of turned lines and those of placed pieces, and most pieces
    // those of digits, accents and labels.
    enum JoinFacts : uint16_t {
        kAnyPiece = 0,
        kLastTurned = 1,     // l is no upright block (sameTurn needs that)
        kNextUpright = 2,    // n is upright
        kBothUpright = 4,    // l and n are upright
        kNotBothUpright = 8, // or baselines no cosine parts (acrossCosine past 1)
        kPlaced = 16,        // n is a piece placed by itself (GapRule::placed)
        kDigitPair = 32,     // l ends with a digit, n starts with one
        kAccentFirst = 64,   // l ends with an accent, n starts with a letter
        kAccentNext = 128,   // n starts with an accent
        kEndsBefore = 256,   // n ends before l starts
        // n starts left of where l starts, or of where the block before l
        // starts
        kDrawnBack = 512,
        // n is placed by itself, or moved to a position of its own in l's
        // text object where one of them holds right-to-left text (rowCell)
        kCellCandidate = 1024,
        // l and n are both of a size a mark of the block before l is set in
        kMarksOfBefore = 2048,
        kFactCombinations = 4096,
    };
    // What the rules know of the piece n against l, the line's last one.
    struct Joining {
        // Defined where the rules are (pdf_lines.cpp), the only place asking.
        inline Joining(const tagBLOCKINFONODE& last, const tagBLOCKINFONODE& next, const GapRule& r,
                       const tagBLOCKINFONODE* beforeLast, const LayoutMeasures& m);
        const tagBLOCKINFONODE& l;
        const tagBLOCKINFONODE& n;
        const GapRule& rule;
        // The block before l in the line (null: none), asked by the rules
        // that measure against the text a mark stands on.
        const tagBLOCKINFONODE* before;
        float gap = 0;      // the gap before n along the line (SameLine, StackedMark)
        int8_t off = -1;    // offTheLine, once asked
        uint16_t facts = 0; // JoinFacts that hold
    };
    // The tests of the rules, asked through holds().
    enum class JoinTest : uint8_t {
        AlongTurnedLine,
        OffTurnedLine,
        OnTurnedLine,
        AnotherSizeLeftwards,
        CellOfRow,
        StackedMark,
        OffTheLine,
        AcrossTheBaseline,
        DigitUnderDigit,
        AccentBeforeLetter,
        AccentOverLetter,
        LabelBefore,
        PlacedCell,
        OnTheLine,
    };
    struct JoinRule {
        const char* name;
        Relation relation;
        JoinTest test;
        uint16_t needs; // JoinFacts the test holds only under
    };
    // The rules in the order they are asked (pdf_lines.cpp).
    static const JoinRule kJoinRules[14];
    // The first of the rules from `from` on that holds for the piece; the
    // last one always does.
    size_t classify(Joining& j, size_t from = 0) const;
    inline bool holds(JoinTest test, Joining& j) const;
    bool alongTurnedLine(Joining& j) const;
    bool offTurnedLine(Joining& j) const;
    bool onTurnedLine(Joining& j) const;
    bool anotherSizeLeftwards(Joining& j) const;
    bool cellOfRow(Joining& j) const;
    bool stackedMark(Joining& j) const;
    bool offTheLine(Joining& j) const;
    bool acrossTheBaseline(Joining& j) const;
    bool digitUnderDigit(Joining& j) const;
    bool accentBeforeLetter(Joining& j) const;
    bool accentOverLetter(Joining& j) const;
    bool labelBefore(Joining& j) const;
    bool placedCell(Joining& j) const;
    bool onTheLine(Joining& j) const;
    // n is the next cell of a table row, on a baseline of its own.
    bool rowCell(const tagBLOCKINFONODE& l, const tagBLOCKINFONODE& n, const GapRule& rule) const;
    // n stands on another line than l.
    // askLastEndsWord: whether l, the last block of the line, ending a word
    // that runs along its baseline (endsWordOnItsBaseline) counts; asked
    // only where a stack's glyph would follow.
    bool startsLine(const tagBLOCKINFONODE& l, const tagBLOCKINFONODE& n,
                    bool askLastEndsWord = false) const;
    // Whether the last block of the line touches the one before it on
    // their baseline: both are pieces of one word set along it.
    bool endsWordOnItsBaseline() const;
    // The block before the last one of the open line (null: none); the
    // last one follows it.
    const tagBLOCKINFONODE* blockBeforeLast() const
    {
        if (lines.empty())
            return nullptr;
        const LineSpan<const tagBLOCKINFONODE> line = lines[lines.size() - 1];
        return line.size() < 2 ? nullptr : &line.first[line.size() - 2];
    }
    // Whether n stands over or under the last block of the line, a raised
    // and a lowered mark of the text before them, closer than lines are
    // set (two lines of a smaller cell of a table row are further apart).
    bool stackedMarks(const tagBLOCKINFONODE& l, const tagBLOCKINFONODE& n,
                      const tagBLOCKINFONODE* before) const;
    // Whether n is a digit right over or under l, the last block of the
    // line and a digit of its size on no script of the block before it.
    bool digitOverDigit(const tagBLOCKINFONODE& l, const tagBLOCKINFONODE& n,
                        const tagBLOCKINFONODE* before) const;
    // Whether the text (in the output set) is one character, the marks
    // composed with it included.
    bool oneCharacter(const unsigned char* text, int32_t length) const;
    // Its answers for the texts that needed the converter, the last few
    // (a page of one-character lines asks about every piece twice, and
    // most pieces are alike): a text of at most 32 bytes and its answer.
    struct OneCharacterAnswer {
        uint8_t length = 0;
        bool one = false;
        unsigned char bytes[32];
    };
    mutable std::vector<OneCharacterAnswer> oneCharacterAnswers;
    // The blank between two words of the line, before n: its bytes. Most
    // blocks are of no ISO-2022-JP state, whose blank is the one kept.
    size_t blankBytes(const tagBLOCKINFONODE& n, unsigned char* out) const
    {
        if (n.isoFlag == 1)
            return isoBlankBytes(n, out);
        const size_t blankSize = size_t(std::clamp(blankLength, 0, int(sizeof blank)));
        std::memcpy(out, blank, blankSize);
        return blankSize;
    }
    size_t isoBlankBytes(const tagBLOCKINFONODE& n, unsigned char* out) const;
    void addBlank(const tagBLOCKINFONODE& n);
    // A gap of the open line that may part words: its verdict waits until
    // the line is complete, when the line's own spacing is known.
    struct GapMark {
        uint32_t block;  // the block after the gap, an index in the line
        float gap, size; // page units; the size of the block after it
        GapRule rule;
        bool blank;    // a blank is wanted (none comes with the blocks)
        bool letters;  // between two letters: a gap letter spacing shows in
        bool inNumber; // between a digit and a point or sign beside it
        // The blocks on its two sides are of the sizes of a mark and its
        // text, either way round: only there may a mark beside a word
        // change the verdict.
        bool scriptSizes;
        // The run its block is in: its spacing, in runSpacing (measureRuns).
        uint32_t run = 0;
        // Its bytes: the collector's blank (most blocks), or those at from
        // in markBlanks (a blank after an ISO-2022-JP block, whose
        // designation depends on the state when the gap was marked).
        uint16_t length;
        bool keptBlank;
        uint32_t from;
        bool parts = false; // the verdict: a word gap
        // A word gap without a mark before it too: one that tells the
        // line's word gaps and its cells.
        bool wordGap = false;
    };

public:
    // Where each finished line of the page stands, and where its text ends
    // (before its line end): a short piece drawn after the page has moved
    // on (a list's bullets, drawn after all the items) still finds the
    // line it stands in front of.
    struct LineInfo {
        float y = 0, start = 0, end = 0, size = 0;
        size_t textEnd = 0;
        bool upright = false, rightToLeft = false;
    };
    // The room a line's gaps are worked out in. A line of one-glyph pieces
    // marks a gap at each: a driver keeps one for all its pages, so that
    // such a line does not grow it afresh (and fault it in) on every page.
    struct GapScratch {
        std::vector<GapMark> marks;
        std::vector<unsigned char> markBlanks, lineScratch;
        // Each run's spacing, in line order.
        std::vector<RunSpacing> runSpacing;
        // The room a run's letter gaps are measured in (LetterSpacing's).
        std::vector<float> letterGaps;
        std::vector<LineList::Between> lineBlanks;
        // The page's lines: a page of one-character lines has hundreds of
        // thousands.
        std::vector<LineInfo> lineInfo;
    };
    // Before the page's first block.
    // Room for n blocks more and the gaps before them, taken at once: a
    // baseline of one-glyph pieces handed on whole grows no list by
    // doubling (which holds the old and the new room at once).
    void reserveBlocks(size_t n)
    {
        lines.reserveBlocks(n);
        std::vector<GapMark>& marks = scratch->marks;
        if (marks.capacity() - marks.size() < n)
            marks.reserve(std::max(marks.size() + n, 2 * marks.capacity()));
    }
    // The page holds about n items: its lists take their room at once
    // (room never written is never faulted in) rather than doubling
    // through every size on the way to a page of hundreds of thousands of
    // lines.
    void expectItems(size_t n)
    {
        lines.reserveBlocks(n);
        lines.reserveLines(n);
        if (scratch->lineInfo.capacity() < n)
            scratch->lineInfo.reserve(n);
    }
    void useScratch(GapScratch* s)
    {
        s->marks.clear();
        s->markBlanks.clear();
        s->lineInfo.clear();
        scratch = s;
    }

private:
    GapScratch ownScratch;
    GapScratch* scratch = &ownScratch;
    // The letter gaps of the page's lines settled so far, and those of
    // them within a kern: a short line's own gaps tell too little.
    size_t pageKerned = 0, pageLetterGaps = 0;
    // Whether a gap of the open line stands between a mark's and its
    // text's sizes (scriptSizes), and whether one comes after a mark
    // (GapRule::afterMark): the passes about marks beside words are asked
    // only then. Set as gaps are marked, cleared with them.
    bool lineScriptSizes = false, lineAfterMarks = false;
    // Marks the gap before n, which goes into the open line at `at`.
    void markGap(const tagBLOCKINFONODE& l, const tagBLOCKINFONODE& n, float gap,
                 const GapRule& rule, size_t at);
    // Takes the verdicts of the open line's gaps and puts its blanks in,
    // in passes that each decide one thing: the letter spacing of each
    // run, the verdict of each gap by it, the verdict between letters of
    // two fonts on a page whose glyphs touch but for their kerns, the
    // verdict after a raised or lowered mark, and the line's word gaps and
    // cells with the blanks.
    void settleGaps();
    // Measures the letter spacing of each run of the line into
    // scratch->runSpacing; true when the page's lines before it show glyphs
    // that touch but for their kerns.
    bool measureRuns(LineSpan<tagBLOCKINFONODE> line);
    void decideGaps();
    void partFontsOnKernedPage(LineSpan<tagBLOCKINFONODE> line);
    void settleMarksBesideWords(LineSpan<tagBLOCKINFONODE> line);
    void correctAfterMarks(LineSpan<tagBLOCKINFONODE> line);
    void putBlanksAndCells(LineSpan<tagBLOCKINFONODE> line);
    // n begins with a spacing diacritic drawn over the last glyph of l:
    // the two made one letter; false when they are not.
    bool composeAccent(const tagBLOCKINFONODE& l, tagBLOCKINFONODE& n);
    // l ends with a spacing diacritic and n begins with the letter drawn
    // back under it: the two made one letter, in l's place when l holds the
    // accent alone; false when they are not.
    bool composeAccentBefore(tagBLOCKINFONODE& l, tagBLOCKINFONODE& n);
    // l, the last block, ends with a blank after a right-to-left letter
    // that n, a tatweel drawn next on its baseline, starts back over: the
    // blank is taken out of l (pdf_direction.cpp).
    void dropBlankDrawnOver(tagBLOCKINFONODE& l, const tagBLOCKINFONODE& n);
    void dropBlankInsideGlyph(const tagBLOCKINFONODE& l, tagBLOCKINFONODE& n);
    std::vector<unsigned char> accentRest;
    // Adds n to the line.
    void extendLine(const tagBLOCKINFONODE& n);
    // The line's reach, size and direction taken to hold n.
    void widenLine(const tagBLOCKINFONODE& n);
    bool rightToLeftInLine = false;
    // Whether n's row holds right-to-left text: its baseline, the line so
    // far, or n itself.
    bool rightToLeftAround(const tagBLOCKINFONODE& n) const
    {
        return rightToLeftRow || rightToLeftInLine || n.rightToLeft;
    }
    // A cell of the last line came before the cells left of it (a row's
    // cells on two baselines): the line's cells go into order at the end
    // of the page too.
    bool cellBeforeLine = false;
    // How far the last line reaches along x, and its largest size.
    float lineLeft = 0, lineRight = 0, lineSize = 0;
    // The lines that hold right-to-left text (or cells out of order), and
    // where each one's text ends (its line end follows).
    struct Pending {
        size_t line;
        size_t end;
    };
    std::vector<Pending> pending;
    // Where each finished line of the page stands: scratch->lineInfo.
    // The upright lines by baseline, those before line `indexed`; and how
    // far all upright lines' baselines reach. A page's lines mostly go down
    // it, and a piece outside that reach has no line on its baseline: it
    // needs neither the index nor its text read.
    std::multimap<float, size_t> linesByBaseline;
    size_t indexed = 0;
    float lowestLine = 0, highestLine = 0;
    bool anyUpright = false;
    // Such pieces, with their bytes, until the page is complete.
    std::vector<LineList::Insert> latePieces;
    // Whether n is such a piece; it is then kept for its line.
    bool placeLatePiece(const tagBLOCKINFONODE& n);
    void insertLatePieces();
    // The text object of the last block and where its first block began:
    // how far the piece before a new text object reaches.
    int32_t lastTextObject = -1;
    float lastTextObjectStart = 0;
};

// How a block's bytes hold their characters, for holdsRightToLeft.
enum class UnitForm { Utf8, Utf16BE, Utf16LE };
// Whether the text holds a letter of a right-to-left script.
bool holdsRightToLeft(const unsigned char* text, int length, UnitForm form);
// A right-to-left letter (Hebrew, Arabic, Syriac, Thaana, ...).
bool rightToLeftCharacter(int32_t c);
// Sets the block's flags that depend on its first character.
void markStart(tagBLOCKINFONODE& b, int32_t first);
// Sets the block's flags that depend on its last character.
void markEnd(tagBLOCKINFONODE& b, int32_t last);
// The first character of a text in the given form; -1 for none.
int32_t firstCharacter(const unsigned char* text, int length, UnitForm form);
// Puts a line given in page order (left to right) into reading order, by
// the bidirectional algorithm run backwards, as a paragraph of the given
// direction (-1: taken from its text). Each of glyphs (start and length in
// units) is one glyph's characters, kept in their order. False (and the
// line as it was) when the line cannot be reordered.
struct GlyphSpan {
    int32_t start, length;
};
bool toReadingOrder(std::u16string& line, int direction = -1,
                    const std::vector<GlyphSpan>& glyphs = {});
// The direction a line in page order reads in, from its text alone: its
// first strong character in reading order when that tells, else the
// direction most of its runs of strong characters take (ties right to
// left).
int textDirection(const std::u16string& line);
class CPdfAcroform : public CPdfPageBase
{
public:
    void AddBlock(tagBLOCKINFONODE& block) override;
};
class CPdfAnnots : public CPdfPageBase
{
public:
    void AddBlock(tagBLOCKINFONODE& block) override;
};

// Blocks kept in chunks that stay where they are: a run that grows to a
// page's every glyph (one long baseline of one-glyph pieces) is never
// copied into larger room on the way, and its chunks serve the next page.
class HeldBlocks
{
public:
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    size_t capacity() const { return chunks_.size() * kChunk; }
    tagBLOCKINFONODE& operator[](size_t i) { return chunks_[i / kChunk].get()[i % kChunk]; }
    const tagBLOCKINFONODE& operator[](size_t i) const
    {
        return chunks_[i / kChunk].get()[i % kChunk];
    }
    tagBLOCKINFONODE& front() { return *chunks_[0]; }
    const tagBLOCKINFONODE& front() const { return *chunks_[0]; }
    void push_back(const tagBLOCKINFONODE& b)
    {
        // A chunk's memory is taken as it fills: a page of a few blocks
        // touches no more than those.
        if (size_ == capacity())
            chunks_.emplace_back(
                static_cast<tagBLOCKINFONODE*>(::operator new(kChunk * sizeof(tagBLOCKINFONODE))));
        new (&(*this)[size_]) tagBLOCKINFONODE(b);
        ++size_;
    }
    // Empties (or shortens to n blocks) and keeps the room.
    void clear() { size_ = 0; }
    void shorten(size_t n) { size_ = n < size_ ? n : size_; }

    template <class Held, class Block> class Iterator
    {
    public:
        Iterator(Held* h, size_t i) : h_(h), i_(i) {}
        Block& operator*() const { return (*h_)[i_]; }
        Iterator& operator++()
        {
            ++i_;
            return *this;
        }
        bool operator!=(const Iterator& o) const { return i_ != o.i_; }

    private:
        Held* h_;
        size_t i_;
    };
    using const_iterator = Iterator<const HeldBlocks, const tagBLOCKINFONODE>;
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }

private:
    static_assert(std::is_trivially_copyable<tagBLOCKINFONODE>::value &&
                      std::is_trivially_destructible<tagBLOCKINFONODE>::value,
                  "blocks are copied into raw memory and never destroyed");
    struct Release {
        void operator()(tagBLOCKINFONODE* p) const { ::operator delete(p); }
    };
    static constexpr size_t kChunk = 4096;
    std::vector<std::unique_ptr<tagBLOCKINFONODE, Release>> chunks_;
    size_t size_ = 0;
};

// Indexes in one stretch of memory with room kept at both ends: most go
// on at the end, a baseline drawn backwards puts each at the front, and one
// put in between moves those on its shorter side.
class IndexRow
{
public:
    size_t size() const { return end_ - begin_; }
    bool empty() const { return end_ == begin_; }
    uint32_t operator[](size_t i) const { return row_[begin_ + i]; }
    uint32_t front() const { return row_[begin_]; }
    uint32_t back() const { return row_[end_ - 1]; }
    const uint32_t* begin() const { return row_.data() + begin_; }
    const uint32_t* end() const { return row_.data() + end_; }
    void push_back(uint32_t v)
    {
        if (end_ == row_.size())
            makeRoom();
        row_[end_++] = v;
    }
    // Puts v at place at (0..size()).
    void insert(size_t at, uint32_t v)
    {
        if (at == size()) {
            push_back(v);
            return;
        }
        if ((at < size() / 2 || end_ == row_.size()) && begin_ == 0)
            makeRoom();
        uint32_t* p = row_.data();
        if (begin_ > 0 && (at < size() / 2 || end_ == row_.size())) {
            std::memmove(p + begin_ - 1, p + begin_, at * sizeof *p);
            --begin_;
        } else {
            std::memmove(p + begin_ + at + 1, p + begin_ + at, (size() - at) * sizeof *p);
            ++end_;
        }
        p[begin_ + at] = v;
    }
    void clear() { begin_ = end_ = row_.size() / 4; }

private:
    // Room at both ends: the indexes go to the middle of a row at least
    // twice as long as they need.
    void makeRoom()
    {
        const size_t n = size();
        std::vector<uint32_t> row(std::max<size_t>(64, std::max(row_.size(), 2 * n + 2)));
        const size_t from = (row.size() - n) / 2;
        std::copy(begin(), end(), row.begin() + std::ptrdiff_t(from));
        row_.swap(row);
        begin_ = from;
        end_ = from + n;
    }
    std::vector<uint32_t> row_;
    size_t begin_ = 0, end_ = 0;
};

// The text blocks of one baseline on their way to the text collector, held
// back so that a block drawn after blocks that stand wholly to its right
// joins the line ahead of them. Producers draw the pieces of a line in any
// order: a word processor draws the blank that follows a run of a fallback
// font (a Japanese run in a Latin paragraph) before the run itself, and
// joined in drawing order that blank would stand ahead of the run.
class BaselineRun
{
public:
    // The block's bytes stay lent until the block is handed on (at the
    // latest by flush).
    void add(tagBLOCKINFONODE& block, CPdfText& text);
    // Hands every held block on, in order.
    void flush(CPdfText& text);
    // Drops whatever a page left held and starts the next page's drawing
    // order; what the runs allocated stays for it (a page of one long
    // baseline holds every block of the page at once).
    void startPage();

private:
    size_t backBeforeMarks(size_t into, const tagBLOCKINFONODE& block) const;
    size_t backBeforeMarksOf(size_t into, const tagBLOCKINFONODE& block) const;
    // The first block of the run handed on last (valid when handedOn_):
    // a baseline whose start has gone on to the lines takes nothing more
    // at its front.
    tagBLOCKINFONODE handed_;
    bool handedOn_ = false;
    // The text the last upright block drawn stands on (textUnder: marks
    // drawn after it pass), valid when drawnText_ is set: a piece of
    // another size drawn back left of it is another column's line; and
    // that block itself (a piece in its size on its baseline goes on
    // with it). The text is most often that block itself (textIsDrawn_),
    // which then is not copied twice.
    tagBLOCKINFONODE lastText_, lastDrawn_;
    bool drawnText_ = false, textIsDrawn_ = false;
    // A mark that gives way to the text drawn after it (add), held until it
    // goes on after that text.
    tagBLOCKINFONODE mark_;
    const tagBLOCKINFONODE& lastText() const { return textIsDrawn_ ? lastDrawn_ : lastText_; }
    struct Run {
        // In drawing order, but for a mark drawn before its text: the
        // first block is the text, whose baseline the run keeps.
        HeldBlocks held;
        IndexRow order;            // indexes of held in page order
        float left = 0, right = 0; // how far the run reaches along x
        int cells = 0;             // pieces a column gap apart: a row's cells
        bool rightToLeft = false;  // a held block holds right-to-left text
        // Where each of those cells starts and ends along x (its first
        // piece's ends: a row's cells are drawn from their own start).
        std::vector<float> cellStarts, cellEnds;
        // The first block drawn beside the line that went back up to it
        // when the room could not tell a second column from the next cell
        // of a row (0: none): the lines beside tell when the run is handed
        // on.
        uint32_t besideFrom = 0;
        // The run starts over from block, its first: no cells, no
        // right-to-left text yet.
        void startAt(const tagBLOCKINFONODE& block)
        {
            left = block.x;
            right = block.x + block.width;
            cells = 0;
            rightToLeft = false;
            cellStarts.clear();
            cellEnds.clear();
        }
    };
    // The last runs of two cells or more handed on, rows a few lines apart
    // (the table above a run): where the last one stands, how far they
    // reach, and where their cells start and end.
    struct Row {
        float y = 0, size = 0, left = 0, right = 0;
        std::vector<float> starts, ends;
    };
    // How much room a line of one piece leaves before the block, on the side
    // the block stands (forward: at its right), up to the next column of a
    // row above it.
    float roomBefore(const Run& r, const tagBLOCKINFONODE& block, bool forward) const;
    // The run a block goes back up (or down) to: an open run on its
    // baseline, not the last one, that it stands a column gap clear of,
    // when what was drawn since belongs to the same table row (the rest of
    // its cells that wrap, drawn before the next cell). SIZE_MAX: none.
    // charset: the one the held blocks' bytes are in; undecided: set when
    // the lines under the run may still be a column (besideFrom).
    size_t returnedTo(const tagBLOCKINFONODE& block, const char* charset, bool& undecided) const;
    // Whether what the oldest run holds from its besideFrom on, and what
    // the next run holds from there, are the first two lines of a second
    // column beside the lines drawn before.
    bool secondColumn() const;
    // Hands on every open run's blocks drawn before the oldest run's
    // besideFrom: the first column, whole, before the second.
    void handOnFirstColumn(CPdfText& text);
    // Widens r to the block, a cell more where it stands a column gap clear.
    static void reach(Run& r, const tagBLOCKINFONODE& block, const LayoutMeasures& m);
    static void addCell(Run& r, const tagBLOCKINFONODE& block);
    void flushOldest(CPdfText& text);
    // How many baselines stay open for a block to come back to: a row of a
    // table and the lines of its cells that wrap.
    static constexpr size_t kOpenRuns = 4;
    // The open runs, oldest first, in slots that stay put: a run handed on
    // keeps what it had allocated for the next baseline (a page of
    // one-character lines opens a run at every line).
    class OpenRuns
    {
    public:
        size_t size() const { return count_; }
        bool empty() const { return count_ == 0; }
        Run& operator[](size_t k) { return slots_[(head_ + k) % kOpenRuns]; }
        const Run& operator[](size_t k) const { return slots_[(head_ + k) % kOpenRuns]; }
        Run& front() { return (*this)[0]; }
        Run& back() { return (*this)[count_ - 1]; }
        const Run& back() const { return (*this)[count_ - 1]; }
        // The next free slot as the newest run; the caller keeps fewer
        // than kOpenRuns open before. It takes the room for blocks that
        // the free slots allocated the most of: a document of long
        // baselines reuses one allocation whatever slot its runs fall in.
        Run& open()
        {
            Run& r = (*this)[count_];
            for (size_t k = count_ + 1; k < kOpenRuns; ++k) {
                Run& spare = (*this)[k];
                if (spare.held.capacity() > r.held.capacity()) {
                    std::swap(r.held, spare.held);
                    std::swap(r.order, spare.order);
                }
            }
            ++count_;
            return r;
        }
        void popFront()
        {
            head_ = (head_ + 1) % kOpenRuns;
            --count_;
        }
        // Closes run k; its slot keeps what it had allocated.
        void erase(size_t k)
        {
            for (; k + 1 < count_; ++k)
                std::swap((*this)[k], (*this)[k + 1]);
            --count_;
        }

    private:
        Run slots_[kOpenRuns];
        size_t head_ = 0, count_ = 0;
    };
    OpenRuns runs_;
    // The measures of the collector the blocks go to.
    const LayoutMeasures* m_ = &kLayoutMeasures;
    Row lastRow_;
    size_t lastRun_ = 0; // the run the last block went to
    uint32_t drawn_ = 0; // blocks added so far
};

// Owns the collectors of one page.
struct CPdfPageBaseArray {
    std::vector<CPdfPageBase*> items;
    CPdfPageBaseArray() = default;
    CPdfPageBaseArray(const CPdfPageBaseArray&) = delete;
    CPdfPageBaseArray& operator=(const CPdfPageBaseArray&) = delete;
    ~CPdfPageBaseArray();
};

// Converts in[0..inLen) from source's set to destination's; out holds at
// least inLen * 4 + 5 bytes. outLen -1 on entry asks for the set's
// start-of-output bytes. 1 on success, 0 on failure.
int CConvConvert(unsigned char* out, int& outLen, const unsigned char* in, int inLen,
                 const TEXTINFO_V5& source, const TEXTINFO_V5& destination);

// Keeps the converter records CConvConvert opens in this thread, one for
// each pair of sets, open until it ends (scopes nest: each keeps its own):
// a document converts its pieces a glyph or a line at a time, and a record
// opened for each piece costs more than the piece's whole way to a line.
class ConverterScope
{
public:
    ConverterScope();
    ~ConverterScope();
    ConverterScope(const ConverterScope&) = delete;
    ConverterScope& operator=(const ConverterScope&) = delete;
    struct Shelf;

private:
    Shelf* shelf_;
    Shelf* outer_;
};

int TransCrlfOption(const TEXTINFO_V5& ti);
int AddBasicCode(unsigned char* out, int state);
int LengthOfUCharString(const unsigned char* units, int maxUnits);

// Writes a collector; written is the call's running count (64-bit, as the
// limit). 0, 3005 when the output was cut, 24 when a write failed.
int OutPutTextContent(const CPdfPageBase& c, std::ostream* os, FILE* file, const TEXTINFO_V5& ti,
                      int64_t* written);

// A block of the given bytes (copied), with the collector's pending state.
int PushblockInfo(const unsigned char* bytes, int length, CPdfPageBase& collector);

// Copies at most max bytes of a NUL-terminated text and a NUL.
void copyBounded(char* dst, const char* src, size_t max);

// Engine result -> status of the protocol.
int ErrorInfoMap(int engineResult);

// ---- the driver ----------------------------------------------------------

void InitTextInfoMP(DER_OVOZOZUZU::PDF_TEXTINFO& p, const TEXTINFO_V5& ti);

// The engine document of one call: the source file the engine read its
// bytes from, and the handle, ended and closed on every path.
struct Doc {
    std::ifstream file;
    PDFHANDLE h = nullptr;
    int encrypted = 0;
    bool open = false;

    Doc() = default;
    Doc(const Doc&) = delete;
    Doc& operator=(const Doc&) = delete;
    ~Doc();
    void close();
};

// Opens the source and hands it to the engine, which holds its bytes in
// one memory block: the engine's answer (0, 3100..3199 or a failure), or
// -22 when the source cannot be read.
int openDocument(Doc& d, const char* path, const TEXTINFO_V5& ti, FILE* log);

struct DriverArgs {
    const char* in = nullptr;
    const char* out = nullptr;
    std::ostream* os = nullptr;
    TEXTINFO_V5* ti = nullptr;
    const char* password = nullptr;
    int* page = nullptr;
    OleErrCallback cb = nullptr;
    FILE* outFile = nullptr;
    FEN* parent = nullptr;
    bool text4 = false;
};

int GetTextContent(const DriverArgs& a);
int GetPropertyComm(const char* in, TEXTINFO_V5* ti, VYR_PROPERTY* prop, const char* password);
// The temporary file of a storage in the parent's log: kind 1 writes
// "open file:PATH\r\n", kind 2 "close file:PATH\r\n", any other nothing.
constexpr int kLogFileOpened = 1;
constexpr int kLogFileClosed = 2;
void LOGWRITE(FILE* log, uint32_t option, const char* path, int reserved, int kind);
void LogFileOpen(FILE* log, uint32_t option, const char* path);
void LogFileClose(FILE* log, uint32_t option, const char* path);

// Prints the permission bits set in p, one line each, on the standard
// output: a diagnostic aid, not used by the extraction.
void printPerm(int32_t p);

int GetTextStream(tag_VYR_STORAGE* storage, FILE* out, std::ostream* os, TEXTINFO_V5* ti,
                  FEN* parent, OleErrCallback cb);

} // namespace vyrpdf

#endif
