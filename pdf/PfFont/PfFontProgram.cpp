// What the engine reads of embedded font programs: the glyph names of a
// TrueType program's "post" table and the characters its "cmap" table
// maps to its glyphs, for the codes of a CID font that its ToUnicode map
// leaves out (or that has no map: cups-filters prints text with whole
// TrueType fonts as Identity-H CID fonts without one), and the encoding a
// Type 1 program carries, for a simple font whose dictionary gives none
// (or only Differences over it).
//
// Shaping engines choose glyph variants (the narrow or lowered forms of
// Thai marks, for one) that no character maps to, and producers that build
// the ToUnicode map from the font's character map leave those glyphs out;
// the variants' names (uni0E47.narrow) still say which character they
// draw. TeX's Type 1 fonts (Greek, Polish, Vietnamese, the Computer Modern
// text fonts) place their glyphs by an encoding of their own, which
// pdfTeX does not repeat in the font dictionary.
//
// A program is decoded once per document, on the first font that needs
// it, whatever number of fonts embed it; its decoding is charged to the
// document's room for font programs, not to any page's.
#include "PdfFont.h"
#include "PdfObjLayer.h"
#include "pf_internal.h"
#include "pffont_internal.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <queue>
#include <vector>

namespace DER_OVOZOZUZU {

namespace {

// Glyphs whose names are kept: far more than a TrueType font may hold.
constexpr uint32_t kMaxGlyphs = 65536;

uint32_t be16(const unsigned char* p)
{
    return uint32_t(p[0]) << 8 | p[1];
}

uint32_t be32(const unsigned char* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Where a TrueType program's table tag lies: false when the program has
// none, or one that does not fit inside it.
bool findTable(const unsigned char* d, size_t n, const char* tag, size_t& at, size_t& length)
{
    if (n < 12)
        return false;
    const uint32_t tables = be16(d + 4);
    for (uint32_t i = 0; i < tables; ++i) {
        const size_t entry = 12 + size_t(i) * 16;
        if (entry + 16 > n)
            return false;
        if (std::memcmp(d + entry, tag, 4) == 0) {
            at = be32(d + entry + 8);
            length = be32(d + entry + 12);
            return at > 0 && at < n && length <= n - at;
        }
    }
    return false;
}

// The characters of the glyphs a TrueType program's "post" table (format
// 2) names, by glyph id; nothing when the program has no such table.
void readPostNames(FontProgramTD& out, const unsigned char* d, size_t n)
{
    size_t post = 0, postLength = 0;
    if (!findTable(d, n, "post", post, postLength) || postLength < 34 ||
        be32(d + post) != 0x00020000)
        return;
    const unsigned char* p = d + post;
    const size_t end = postLength;
    const uint32_t glyphs = std::min<uint32_t>(be16(p + 32), kMaxGlyphs);
    if (34 + size_t(glyphs) * 2 > end)
        return;
    // The names of the table in order, each a length byte and its bytes.
    std::vector<std::pair<size_t, size_t>> names;
    for (size_t at = 34 + size_t(glyphs) * 2; at < end && names.size() < kMaxGlyphs;) {
        const size_t length = p[at];
        if (at + 1 + length > end)
            break;
        names.emplace_back(at + 1, length);
        at += 1 + length;
    }
    out.at.assign(size_t(glyphs) + 1, 0);
    uint16_t units[kMaxNameUnits];
    for (uint32_t g = 0; g < glyphs; ++g) {
        out.at[g] = static_cast<uint32_t>(out.units.size());
        const uint32_t index = be16(p + 34 + size_t(g) * 2);
        // The first 258 are the standard Macintosh names, which the
        // character maps of fonts cover.
        if (index < 258 || index - 258 >= names.size())
            continue;
        const auto& name = names[index - 258];
        const int k = GlyphNameUnits(reinterpret_cast<const char*>(p + name.first), name.second,
                                     units, kMaxNameUnits);
        out.units.insert(out.units.end(), units, units + k);
    }
    out.at[glyphs] = static_cast<uint32_t>(out.units.size());
}

// The characters a glyph may stand for: no control (a font maps the
// carriage return or the tab to its space glyph too) and no surrogate.
constexpr uint32_t kDrawn[][2] = {{0x20, 0x7E}, {0xA0, 0xD7FF}, {0xE000, 0x10FFFF}};

// The characters a cmap table's ranges may cover in all: every character
// twice over (its ranges may overlap); what passes that is not read. A
// format 4 table, whose glyph arrays are read a character at a time,
// covers the 65,536 characters of the first plane only.
constexpr int64_t kCmapSteps = int64_t(0x110000) * 2;
constexpr int64_t kCmap4Steps = int64_t(0x10000) * 2;

// The runs of glyphs to characters a table gives, in the order the table
// gives them: a glyph that several characters share takes the first.
// Ranges are noted whole, never character by character: a range of a
// hostile table may cover every character, and a document may embed
// thousands of programs.
struct CmapRuns {
    std::vector<GlyphCharRun> walk;

    // Notes that glyphs g .. g + n - 1 draw c .. c + n - 1 (no glyph past
    // the table's 65,536), leaving out glyph 0 and the characters no
    // glyph stands for.
    void note(uint32_t g, uint32_t c, uint32_t n)
    {
        if (g == 0 && n > 0) {
            ++g;
            ++c;
            --n;
        }
        if (g >= kMaxGlyphs)
            return;
        n = std::min<uint32_t>(n, kMaxGlyphs - g);
        for (const auto& drawn : kDrawn) {
            const uint64_t from = std::max<uint64_t>(c, drawn[0]);
            const uint64_t to = std::min<uint64_t>(uint64_t(c) + n, uint64_t(drawn[1]) + 1);
            if (from >= to)
                continue;
            const uint32_t glyph = g + uint32_t(from - c), count = uint32_t(to - from);
            GlyphCharRun* last = walk.empty() ? nullptr : &walk.back();
            // The characters of a glyph array come one at a time: one
            // that follows the run before joins it.
            if (last && last->first + last->count == glyph && last->c + last->count == from)
                last->count += count;
            else
                walk.push_back({glyph, count, uint32_t(from)});
        }
    }

    // The first character of each glyph, over every run noted: the
    // glyphs are swept in order, the earliest run over each stretch of
    // them wins.
    std::vector<GlyphCharRun> firstOfEach() const
    {
        std::vector<GlyphCharRun> out;
        if (walk.empty())
            return out;
        std::vector<uint32_t> byFirst(walk.size());
        std::vector<uint32_t> bounds;
        bounds.reserve(walk.size() * 2);
        for (uint32_t i = 0; i < walk.size(); ++i) {
            byFirst[i] = i;
            bounds.push_back(walk[i].first);
            bounds.push_back(walk[i].first + walk[i].count);
        }
        std::stable_sort(byFirst.begin(), byFirst.end(),
                         [&](uint32_t a, uint32_t b) { return walk[a].first < walk[b].first; });
        std::sort(bounds.begin(), bounds.end());
        bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
        // The runs over the current stretch, the earliest on top (runs
        // that ended are dropped when they come to the top).
        std::priority_queue<uint32_t, std::vector<uint32_t>, std::greater<uint32_t>> open;
        size_t next = 0;
        for (size_t b = 0; b + 1 < bounds.size(); ++b) {
            const uint32_t from = bounds[b], count = bounds[b + 1] - from;
            while (next < byFirst.size() && walk[byFirst[next]].first <= from)
                open.push(byFirst[next++]);
            while (!open.empty() && walk[open.top()].first + walk[open.top()].count <= from)
                open.pop();
            if (open.empty())
                continue;
            const GlyphCharRun& w = walk[open.top()];
            const uint32_t c = w.c + (from - w.first);
            if (!out.empty() && out.back().first + out.back().count == from &&
                out.back().c + out.back().count == c)
                out.back().count += count;
            else
                out.push_back({from, count, c});
        }
        out.shrink_to_fit();
        return out;
    }
};

// A format 4 subtable (segments of 16-bit characters) at p, n bytes.
void readCmap4(CmapRuns& out, const unsigned char* p, size_t n)
{
    int64_t steps = kCmap4Steps;
    if (n < 14)
        return;
    const size_t segments = be16(p + 6) / 2;
    const size_t ends = 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments,
                 offsets = deltas + 2 * segments;
    if (offsets + 2 * segments > n)
        return;
    for (size_t s = 0; s < segments && steps > 1; ++s) {
        const uint32_t end = std::min<uint32_t>(be16(p + ends + 2 * s), 0xFFFE);
        const uint32_t start = be16(p + starts + 2 * s);
        const uint32_t delta = be16(p + deltas + 2 * s);
        const uint32_t rangeOffset = be16(p + offsets + 2 * s);
        if (start > end)
            continue;
        if (rangeOffset == 0) {
            // A step a character; the last step of the budget notes none.
            // The glyphs climb with the characters and wrap past 0xFFFF.
            const uint32_t walked = uint32_t(std::min<int64_t>(end - start + 1, steps));
            const uint32_t noted = uint32_t(std::min<int64_t>(walked, steps - 1));
            steps -= walked;
            const uint32_t g = (start + delta) & 0xFFFF;
            const uint32_t before = std::min<uint32_t>(noted, 0x10000 - g);
            out.note(g, start, before);
            out.note(0, start + before, noted - before);
            continue;
        }
        for (uint32_t c = start; c <= end && --steps > 0; ++c) {
            // The glyph's place counts from the range offset's own.
            const size_t at = offsets + 2 * s + rangeOffset + 2 * size_t(c - start);
            if (at + 2 > n)
                break;
            const uint32_t g = be16(p + at);
            if (g != 0)
                out.note((g + delta) & 0xFFFF, c, 1);
        }
    }
}

// A format 12 subtable (groups of characters of any plane) at p, n bytes.
void readCmap12(CmapRuns& out, const unsigned char* p, size_t n)
{
    if (n < 16)
        return;
    int64_t steps = kCmapSteps;
    const size_t groups = be32(p + 12);
    if (groups > (n - 16) / 12)
        return;
    for (size_t k = 0; k < groups && steps > 1; ++k) {
        const unsigned char* g = p + 16 + 12 * k;
        const uint32_t first = be32(g), last = std::min<uint32_t>(be32(g + 4), 0x10FFFF);
        const uint32_t glyph = be32(g + 8);
        if (first > last || glyph >= kMaxGlyphs)
            continue;
        // A step a character up to the last glyph; the last step of the
        // budget notes none.
        const int64_t walked =
            std::min<int64_t>({int64_t(last - first) + 1, int64_t(kMaxGlyphs - glyph), steps});
        out.note(glyph, first, uint32_t(std::min<int64_t>(walked, steps - 1)));
        steps -= walked;
    }
}

// The characters a TrueType program's "cmap" table maps to its glyphs, by
// glyph id: of its Unicode subtables the widest, the first character of
// each glyph (a glyph that several characters share takes the first).
void readCmap(FontProgramTD& program, const unsigned char* d, size_t n)
{
    size_t cmap = 0, length = 0;
    if (!findTable(d, n, "cmap", cmap, length) || length < 4)
        return;
    const unsigned char* p = d + cmap;
    const size_t tables = be16(p + 2);
    size_t best = 0;
    int bestRank = 0;
    for (size_t i = 0; i < tables && 4 + 8 * (i + 1) <= length; ++i) {
        const uint32_t platform = be16(p + 4 + 8 * i), encoding = be16(p + 6 + 8 * i);
        const size_t at = be32(p + 8 + 8 * i);
        if (at + 4 > length)
            continue;
        const uint32_t format = be16(p + at);
        // Unicode subtables only: a symbol font's (3, 0) characters are
        // its codes moved to U+F000.
        const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
        const int rank = !unicode ? 0 : format == 12 ? 2 : format == 4 ? 1 : 0;
        if (rank > bestRank) {
            best = at;
            bestRank = rank;
        }
    }
    if (bestRank == 0)
        return;
    const size_t room = length - best;
    CmapRuns out;
    if (bestRank == 2) {
        const size_t size = room >= 8 ? std::min<size_t>(be32(p + best + 4), room) : 0;
        readCmap12(out, p + best, size);
    } else {
        const size_t size = std::min<size_t>(be16(p + best + 2), room);
        readCmap4(out, p + best, size);
    }
    program.glyphRuns = out.firstOfEach();
}

// ---- the clear text of a Type 1 program ----

bool psSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == 0;
}

bool psDelimiter(unsigned char c)
{
    return c == '/' || c == '[' || c == ']' || c == '{' || c == '}' || c == '(' || c == ')' ||
           c == '<' || c == '>' || c == '%';
}

// The tokens of PostScript text: names keep their slash, a delimiter
// other than the slash is a token of its own, comments are passed over.
struct PsTokens {
    const unsigned char* d;
    size_t n;
    size_t at = 0;

    bool next(const unsigned char*& tok, size_t& len)
    {
        for (;;) {
            while (at < n && psSpace(d[at]))
                ++at;
            if (at >= n)
                return false;
            if (d[at] != '%')
                break;
            while (at < n && d[at] != '\r' && d[at] != '\n')
                ++at;
        }
        const size_t start = at;
        if (d[at] == '/') {
            ++at;
        } else if (psDelimiter(d[at])) {
            ++at;
            tok = d + start;
            len = 1;
            return true;
        }
        while (at < n && !psSpace(d[at]) && !psDelimiter(d[at]))
            ++at;
        tok = d + start;
        len = at - start;
        return true;
    }
};

bool tokenEquals(const unsigned char* tok, size_t len, const char* s)
{
    return std::strlen(s) == len && std::memcmp(tok, s, len) == 0;
}

// The code of a "dup CODE /name put" entry: a decimal integer or a
// PostScript radix one (8#101, 16#41: base 2 to 36, digits and letters of
// either case), in 0..255; else -1.
int codeOf(const unsigned char* tok, size_t len)
{
    auto digitOf = [](unsigned char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'Z')
            return c - 'A' + 10;
        return 99;
    };
    // A value in base over the bytes [from, to); -1 when one is no digit
    // of it or the value passes 255.
    auto valueOf = [&](size_t from, size_t to, int base) {
        if (from >= to)
            return -1;
        int v = 0;
        for (size_t i = from; i < to; ++i) {
            const int d = digitOf(tok[i]);
            if (d >= base)
                return -1;
            v = v * base + d;
            if (v > 255)
                return -1;
        }
        return v;
    };
    const unsigned char* hash = static_cast<const unsigned char*>(std::memchr(tok, '#', len));
    if (!hash)
        return valueOf(0, len, 10);
    const int base = valueOf(0, size_t(hash - tok), 10);
    if (base < 2 || base > 36)
        return -1;
    return valueOf(size_t(hash - tok) + 1, len, base);
}

// The encoding the clear text of a Type 1 program defines: "/Encoding
// StandardEncoding def", or an array filled by "dup CODE /name put".
void readType1Encoding(FontProgramTD& out, const unsigned char* d, size_t n)
{
    // A program in the PFB layout starts with a segment header.
    if (n >= 6 && d[0] == 0x80 && d[1] == 0x01) {
        const size_t segment =
            size_t(d[2]) | size_t(d[3]) << 8 | size_t(d[4]) << 16 | size_t(d[5]) << 24;
        d += 6;
        n = std::min(n - 6, segment);
    }
    PsTokens ts{d, n};
    const unsigned char* tok = nullptr;
    size_t len = 0;
    bool found = false;
    while (ts.next(tok, len)) {
        if (tokenEquals(tok, len, "eexec"))
            return;
        if (tokenEquals(tok, len, "/Encoding")) {
            found = true;
            break;
        }
    }
    if (!found || !ts.next(tok, len))
        return;
    if (tokenEquals(tok, len, "StandardEncoding")) {
        out.hasEncoding = true;
        out.standardEncoding = true;
        return;
    }
    out.encoding.assign(256, NamedGlyph());
    const unsigned char* prev[2] = {nullptr, nullptr};
    size_t prevLen[2] = {0, 0};
    // A program cut before its encoding ends, with no entry read, says
    // nothing of it.
    bool closed = false, any = false;
    while (ts.next(tok, len)) {
        if (tokenEquals(tok, len, "def") || tokenEquals(tok, len, "readonly")) {
            closed = true;
            break;
        }
        if (tokenEquals(tok, len, "eexec"))
            break;
        // "dup CODE /name put": the two tokens before "put".
        if (tokenEquals(tok, len, "put") && prev[0] && prev[1] && prevLen[1] > 1 &&
            prev[1][0] == '/') {
            const int code = codeOf(prev[0], prevLen[0]);
            if (code >= 0) {
                // Resolved here, once for every font over the program.
                out.encoding[size_t(code)] =
                    ResolveGlyphName(reinterpret_cast<const char*>(prev[1]) + 1, prevLen[1] - 1, code);
                any = true;
            }
        }
        prev[0] = prev[1];
        prevLen[0] = prevLen[1];
        prev[1] = tok;
        prevLen[1] = len;
    }
    out.hasEncoding = closed || any;
    if (!out.hasEncoding)
        out.encoding.clear();
}

// The decoded stream of the font program at ref (empty when it does not
// decode); the read position and object are as they were afterwards. With
// a prefix, only that many bytes of its start are decoded (as far as its
// filters can stop there), outside the document's room for font programs.
void loadProgram(WorkInfoTD* work, const objrTDEx& ref, CMemBlockTD& data, int64_t prefix = 0)
{
    std::istream* s = work->stream;
    const std::streamoff behind = pftell(s);
    const CurObjTD savedObj = work->pageInfo.curObj;
    const int32_t savedLength = work->streamLength;
    if (MovetoObj(work, ref) != PF_OK) {
        work->stream->clear();
        pfseek(work->stream, behind, 0);
        work->pageInfo.curObj = savedObj;
        return;
    }
    CFilterListTD chain;
    chain.decodedLimit = prefix > 0 ? prefix : kFontProgramBytes;
    chain.forDocument = true;
    chain.documentRoom = prefix > 0 ? nullptr : &work->fontProgramRoom;
    chain.keepPrefix = prefix > 0;
    BinaryBuffer t, body;
    walkStart(work);
    for (int64_t budget = kLoopBudget; budget > 0 && walkStep(work); --budget) {
        s = work->stream;
        if (GetKey(s, t) != PF_OK || t.length() == 0 || tokenIs(t, "endobj"))
            break;
        int rc = PF_OK;
        if (tokenIs(t, "stream")) {
            objrTDEx key = ref;
            if (ProcStreamForCS(work, data, &chain, 0, &key) != PF_OK)
                MemClear(&data);
            break;
        }
        if (tokenIs(t, "Filter")) {
            if (pfReadFilter(work, &chain) != PF_OK)
                break; // a filter the engine cannot decode
        } else if (tokenIs(t, "Length") || tokenIs(t, "DecodeParms")) {
            rc = ReadFilterParameter(work, chain, t);
        } else if (opensString(t)) {
            rc = readStringBody(s, t, body);
        }
        if (rc != PF_OK)
            break;
    }
    work->streamLength = savedLength;
    RestoreFileStatus(work, std::streampos(behind));
    work->pageInfo.curObj = savedObj;
}

// The document's record of the font's program, made on first use.
FontProgramTD* programOf(WorkInfoTD* work, FontTD* font)
{
    if (!font || font->programRef.objNum < 1)
        return nullptr;
    if (!font->program) {
        const int64_t key =
            int64_t(font->programRef.objNum) << 32 | uint32_t(font->programRef.genNum);
        std::shared_ptr<FontProgramTD>& shared = work->fontPrograms[key];
        if (!shared)
            shared = std::make_shared<FontProgramTD>();
        font->program = shared;
    }
    return font->program.get();
}

// Decodes the program once to read what read() takes of it.
template <class Read> void readProgram(WorkInfoTD* work, const FontTD* font, Read read)
{
    CMemBlockTD data = {0, 0, 0, nullptr};
    loadProgram(work, font->programRef, data);
    if (data.data && data.length > 0)
        read(data.data, size_t(data.length));
    MemClear(&data);
}

} // namespace

namespace {

// The TrueType program of the font with its tables read (on first use),
// or null.
FontProgramTD* trueTypeOf(WorkInfoTD* work, FontTD* font)
{
    FontProgramTD* program = font && font->programKind == 2 ? programOf(work, font) : nullptr;
    if (program && !program->tablesRead) {
        program->tablesRead = true;
        readProgram(work, font, [&](const unsigned char* d, size_t n) {
            readPostNames(*program, d, n);
            readCmap(*program, d, n);
        });
    }
    return program;
}

// The glyph of the CID: through the CIDToGIDMap stream when there is one
// (two bytes a CID), else the CID itself. False when the map has none.
bool glyphOf(WorkInfoTD* work, FontTD* font, uint32_t cid, uint32_t& gid)
{
    gid = cid;
    const CMemBlockTD& map = CidToGidMapOf(work, font);
    if (map.data && map.length > 0) {
        const int64_t at = int64_t(cid) * 2;
        if (at + 1 >= map.length)
            return false;
        gid = be16(map.data + at);
    }
    return true;
}

} // namespace

int GlyphNameText(WorkInfoTD* work, FontTD* font, uint32_t cid, const uint16_t** units)
{
    *units = nullptr;
    const FontProgramTD* program = trueTypeOf(work, font);
    uint32_t gid = 0;
    if (!program || !glyphOf(work, font, cid, gid) || size_t(gid) + 1 >= program->at.size())
        return 0;
    const uint32_t from = program->at[gid], to = program->at[size_t(gid) + 1];
    if (to <= from || to > program->units.size())
        return 0;
    *units = program->units.data() + from;
    return static_cast<int>(to - from);
}

uint32_t GlyphCmapChar(WorkInfoTD* work, FontTD* font, uint32_t cid)
{
    const FontProgramTD* program = trueTypeOf(work, font);
    uint32_t gid = 0;
    if (!program || !glyphOf(work, font, cid, gid))
        return 0;
    const auto& runs = program->glyphRuns;
    auto run = std::upper_bound(runs.begin(), runs.end(), gid,
                                [](uint32_t g, const GlyphCharRun& r) { return g < r.first; });
    if (run == runs.begin() || gid - (--run)->first >= run->count)
        return 0;
    return run->c + (gid - run->first);
}

bool HasGlyphCmap(WorkInfoTD* work, FontTD* font)
{
    const FontProgramTD* program = trueTypeOf(work, font);
    return program && !program->glyphRuns.empty();
}

namespace {

// The bytes of a glyph procedure read for its box: its first seven tokens,
// of at most 32 bytes each, with the blanks between them.
constexpr int64_t kType3BoxPrefix = 1024;

int64_t objectKey(const objrTDEx& ref)
{
    return int64_t(ref.objNum) << 32 | uint32_t(ref.genNum);
}

// The procedures a CharProcs dictionary names, read once per document.
const std::map<std::string, objrTDEx>& charProcsOf(WorkInfoTD* work, const objrTDEx& dict)
{
    const auto known = work->charProcsNames.find(objectKey(dict));
    if (known != work->charProcsNames.end())
        return known->second;
    std::map<std::string, objrTDEx>& procs = work->charProcsNames[objectKey(dict)];
    // The read position and object are as they were afterwards.
    std::istream* s = work->stream;
    const std::streamoff behind = pftell(s);
    const CurObjTD savedObj = work->pageInfo.curObj;
    const int32_t savedLength = work->streamLength;
    if (MovetoObj(work, dict) == PF_OK && FindKey(work->stream, "<<", 1) == PF_OK) {
        walkDict(work, 1, [&](const BinaryBuffer& key) -> int {
            std::istream* in = work->stream;
            const std::streamoff at = pftell(in);
            objrTDEx ref;
            *in >> ref;
            in->clear();
            if (ref.objNum > 0)
                procs.emplace(std::string(key.c_str()), ref); // its value read
            else
                pfseek(in, at, 0);
            return PF_OK;
        });
        work->streamLength = savedLength;
        RestoreFileStatus(work, std::streampos(behind));
    } else {
        work->stream->clear();
        pfseek(work->stream, behind, 0);
    }
    work->pageInfo.curObj = savedObj;
    return procs;
}

// The box a glyph procedure opens with, read once per procedure object
// from the start of its stream.
const WorkInfoTD::Type3BoxTD& type3BoxOf(WorkInfoTD* work, const objrTDEx& ref)
{
    const auto known = work->type3Boxes.find(objectKey(ref));
    if (known != work->type3Boxes.end())
        return known->second;
    WorkInfoTD::Type3BoxTD& box = work->type3Boxes[objectKey(ref)];
    CMemBlockTD data = {0, 0, 0, nullptr};
    loadProgram(work, ref, data, kType3BoxPrefix);
    // "wx wy llx lly urx ury d1" opens the procedure of a glyph that sets
    // no colour of its own.
    const char* p = data.data ? reinterpret_cast<const char*>(data.data) : "";
    const char* end = p + (data.data ? std::clamp<int64_t>(data.length, 0, kType3BoxPrefix) : 0);
    std::string tokens[7];
    int n = 0;
    while (p < end && n < 7) {
        while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t'))
            ++p;
        const char* from = p;
        while (p < end && *p != ' ' && *p != '\n' && *p != '\r' && *p != '\t' && p - from < 32)
            ++p;
        if (p == from)
            break;
        tokens[n++].assign(from, size_t(p - from));
    }
    MemClear(&data);
    if (n < 7 || tokens[6] != "d1")
        return box;
    BinaryBuffer llx(tokens[2].c_str()), urx(tokens[4].c_str());
    if (!IsNum(llx) || !IsNum(urx))
        return box;
    box.found = true;
    box.llx = toFloat(llx);
    box.urx = toFloat(urx);
    return box;
}

} // namespace

void Type3GlyphExtents(WorkInfoTD* work, const FontTD* font,
                       const std::vector<std::string>& names, std::vector<bool>& found,
                       std::vector<std::pair<float, float>>& extents)
{
    found.assign(names.size(), false);
    extents.assign(names.size(), {0.0f, 0.0f});
    if (!font || font->charProcsRef.objNum < 1 || names.empty())
        return;
    const std::map<std::string, objrTDEx>& procs = charProcsOf(work, font->charProcsRef);
    for (size_t i = 0; i < names.size(); ++i) {
        const auto proc = procs.find(names[i]);
        if (proc == procs.end())
            continue;
        const WorkInfoTD::Type3BoxTD& box = type3BoxOf(work, proc->second);
        if (!box.found)
            continue;
        extents[i] = {box.llx, box.urx};
        found[i] = true;
    }
}

const FontProgramTD* ProgramEncoding(WorkInfoTD* work, FontTD* font)
{
    // Type 1 programs (FontFile) and compact ones (FontFile3).
    const bool type1 = font && font->programKind == 1, compact = font && font->programKind == 3;
    FontProgramTD* program = type1 || compact ? programOf(work, font) : nullptr;
    if (!program)
        return nullptr;
    if (!program->encodingRead) {
        program->encodingRead = true;
        readProgram(work, font, [&](const unsigned char* d, size_t n) {
            if (compact)
                ReadCffEncoding(*program, d, n);
            else
                readType1Encoding(*program, d, n);
        });
    }
    return program->hasEncoding ? program : nullptr;
}

} // namespace DER_OVOZOZUZU
