// The character a glyph's own name stands for, from the "post" table of an
// embedded TrueType program, for the codes of a CID font that its
// ToUnicode map leaves out. Shaping engines choose glyph variants (the
// narrow or lowered forms of Thai marks, for one) that no character maps
// to, and producers that build the ToUnicode map from the font's character
// map leave those glyphs out; the variants' names (uni0E47.narrow) still
// say which character they draw.
//
// The program is decoded once per font, on the first code that needs it,
// and only its table directory and "post" table are read.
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

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1; // the names use upper-case digits only
}

// The character of a glyph name: "uniXXXX" or "uXXXX" to "uXXXXXX", the
// part before the first period (a variant's suffix) taken. 0 for any other
// name, a ligature's among them.
uint32_t characterOfName(const unsigned char* s, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (s[i] == '.') {
            n = i;
            break;
        }
    }
    size_t from, digits;
    if (n == 7 && std::memcmp(s, "uni", 3) == 0) {
        from = 3;
        digits = 4;
    } else if (n >= 5 && n <= 7 && s[0] == 'u') {
        from = 1;
        digits = n - 1;
    } else {
        return 0;
    }
    uint32_t c = 0;
    for (size_t i = 0; i < digits; ++i) {
        const int v = hexValue(static_cast<char>(s[from + i]));
        if (v < 0)
            return 0;
        c = c << 4 | uint32_t(v);
    }
    if (c < 0x20 || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        return 0;
    return c;
}

// The characters of the glyphs a TrueType program's "post" table (format
// 2) names, by glyph id; empty when the program has no such table.
std::vector<uint32_t> charactersOfProgram(const unsigned char* d, size_t n)
{
    std::vector<uint32_t> out;
    if (n < 12)
        return out;
    const uint32_t tables = be16(d + 4);
    size_t post = 0, postLength = 0;
    for (uint32_t i = 0; i < tables; ++i) {
        const size_t at = 12 + size_t(i) * 16;
        if (at + 16 > n)
            return out;
        if (std::memcmp(d + at, "post", 4) == 0) {
            post = be32(d + at + 8);
            postLength = be32(d + at + 12);
            break;
        }
    }
    if (post == 0 || post >= n || postLength > n - post || postLength < 34 ||
        be32(d + post) != 0x00020000)
        return out;
    const unsigned char* p = d + post;
    const size_t end = postLength;
    const uint32_t glyphs = std::min<uint32_t>(be16(p + 32), kMaxGlyphs);
    if (34 + size_t(glyphs) * 2 > end)
        return out;
    // The names of the table in order, each a length byte and its bytes.
    std::vector<std::pair<size_t, size_t>> names;
    for (size_t at = 34 + size_t(glyphs) * 2; at < end && names.size() < kMaxGlyphs;) {
        const size_t length = p[at];
        if (at + 1 + length > end)
            break;
        names.emplace_back(at + 1, length);
        at += 1 + length;
    }
    out.assign(glyphs, 0);
    for (uint32_t g = 0; g < glyphs; ++g) {
        const uint32_t index = be16(p + 34 + size_t(g) * 2);
        // The first 258 are the standard Macintosh names, which the
        // character maps of fonts cover.
        if (index < 258 || index - 258 >= names.size())
            continue;
        const auto& name = names[index - 258];
        out[g] = characterOfName(p + name.first, name.second);
    }
    return out;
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

} // namespace

uint32_t GlyphNameCharacter(WorkInfoTD* work, FontTD* font, uint32_t cid)
{
    if (!font || font->programRef.objNum < 1)
        return 0;
    if (!font->glyphNamesRead) {
        font->glyphNamesRead = true;
        CMemBlockTD data = {0, 0, 0, nullptr};
        loadProgram(work, font->programRef, data);
        if (data.data && data.length > 0)
            font->glyphNames = charactersOfProgram(data.data, size_t(data.length));
        MemClear(&data);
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
    return gid < font->glyphNames.size() ? font->glyphNames[gid] : 0;
}

} // namespace DER_OVOZOZUZU
