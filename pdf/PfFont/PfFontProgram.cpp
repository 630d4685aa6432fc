// What the engine reads of embedded font programs: the glyph names of a
// TrueType program's "post" table, for the codes of a CID font that its
// ToUnicode map leaves out, and the encoding a Type 1 program carries, for
// a simple font whose dictionary gives none (or only Differences over it).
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

#include <cstring>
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

// The characters of the glyphs a TrueType program's "post" table (format
// 2) names, by glyph id; nothing when the program has no such table.
void readPostNames(FontProgramTD& out, const unsigned char* d, size_t n)
{
    if (n < 12)
        return;
    const uint32_t tables = be16(d + 4);
    size_t post = 0, postLength = 0;
    for (uint32_t i = 0; i < tables; ++i) {
        const size_t at = 12 + size_t(i) * 16;
        if (at + 16 > n)
            return;
        if (std::memcmp(d + at, "post", 4) == 0) {
            post = be32(d + at + 8);
            postLength = be32(d + at + 12);
            break;
        }
    }
    if (post == 0 || post >= n || postLength > n - post || postLength < 34 ||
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
                    ResolveGlyphName(reinterpret_cast<const char*>(prev[1]) + 1, prevLen[1] - 1);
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
// decode); the read position and object are as they were afterwards.
void loadProgram(WorkInfoTD* work, const objrTDEx& ref, CMemBlockTD& data)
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
    chain.decodedLimit = kFontProgramBytes;
    chain.forDocument = true;
    chain.documentRoom = &work->fontProgramRoom;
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

int GlyphNameText(WorkInfoTD* work, FontTD* font, uint32_t cid, const uint16_t** units)
{
    *units = nullptr;
    FontProgramTD* program = font && font->programKind == 2 ? programOf(work, font) : nullptr;
    if (!program)
        return 0;
    if (!program->namesRead) {
        program->namesRead = true;
        readProgram(work, font,
                    [&](const unsigned char* d, size_t n) { readPostNames(*program, d, n); });
    }
    // The glyph of the CID: through the CIDToGIDMap stream when there is
    // one (two bytes a CID), else the CID itself.
    uint32_t gid = cid;
    const CMemBlockTD& map = font->info.cidToGidMap;
    if (map.data && map.length > 0) {
        const int64_t at = int64_t(cid) * 2;
        if (at + 1 >= map.length)
            return 0;
        gid = be16(map.data + at);
    }
    if (size_t(gid) + 1 >= program->at.size())
        return 0;
    const uint32_t from = program->at[gid], to = program->at[size_t(gid) + 1];
    if (to <= from || to > program->units.size())
        return 0;
    *units = program->units.data() + from;
    return static_cast<int>(to - from);
}

const FontProgramTD* ProgramEncoding(WorkInfoTD* work, FontTD* font)
{
    FontProgramTD* program = font && font->programKind == 1 ? programOf(work, font) : nullptr;
    if (!program)
        return nullptr;
    if (!program->encodingRead) {
        program->encodingRead = true;
        readProgram(work, font,
                    [&](const unsigned char* d, size_t n) { readType1Encoding(*program, d, n); });
    }
    return program->hasEncoding ? program : nullptr;
}

} // namespace DER_OVOZOZUZU
