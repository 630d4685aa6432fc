// Font programs the PDF tests embed, built as bytes: TrueType programs of
// the tables the engine reads (glyph names of a "post" table, the
// characters of a "cmap" table). Shared by the engine's tests and the
// filter's.
#ifndef PDF_FONT_PROGRAMS_H
#define PDF_FONT_PROGRAMS_H

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace pdftest {

inline void putU16(std::string& o, uint32_t v)
{
    o.push_back(static_cast<char>((v >> 8) & 0xFF));
    o.push_back(static_cast<char>(v & 0xFF));
}

inline void putU32(std::string& o, uint32_t v)
{
    putU16(o, v >> 16);
    putU16(o, v & 0xFFFF);
}

// A TrueType program of the given tables (tag to bytes), in tag order.
inline std::string trueTypeOf(const std::map<std::string, std::string>& tables)
{
    std::string program;
    putU32(program, 0x00010000);
    putU16(program, uint32_t(tables.size()));
    putU16(program, 16);
    putU16(program, 0);
    putU16(program, 0);
    uint32_t at = 12 + 16 * uint32_t(tables.size());
    std::string bodies;
    for (const auto& t : tables) {
        program += t.first;
        putU32(program, 0);
        putU32(program, at);
        putU32(program, uint32_t(t.second.size()));
        bodies += t.second;
        at += uint32_t(t.second.size());
    }
    return program + bodies;
}

// A TrueType program of one table, "post" (format 2), naming glyphs 1, 2,
// ... by the names given (glyph 0 is .notdef).
inline std::string programNaming(const std::vector<std::string>& names)
{
    std::string post;
    putU32(post, 0x00020000);
    post.append(28, '\0');
    putU16(post, uint32_t(names.size()) + 1);
    putU16(post, 0);
    for (size_t i = 0; i < names.size(); ++i)
        putU16(post, 258 + uint32_t(i));
    for (const std::string& n : names) {
        post.push_back(static_cast<char>(n.size()));
        post += n;
    }
    return trueTypeOf({{"post", post}});
}

// A TrueType program of one table, "cmap", with a Unicode subtable
// (platform 3, encoding 1, format 4) mapping each character given to its
// glyph, one segment a character.
inline std::string programMapping(const std::vector<std::pair<uint16_t, uint16_t>>& charGlyphs)
{
    std::map<uint16_t, uint16_t> sorted(charGlyphs.begin(), charGlyphs.end());
    sorted[0xFFFF] = 0; // the segment that ends every format 4 table
    const uint32_t segments = uint32_t(sorted.size());
    std::string sub;
    putU16(sub, 4);
    putU16(sub, 16 + 8 * segments);
    putU16(sub, 0);
    putU16(sub, 2 * segments);
    putU16(sub, 0);
    putU16(sub, 0);
    putU16(sub, 0);
    for (const auto& m : sorted)
        putU16(sub, m.first); // end codes
    putU16(sub, 0);
    for (const auto& m : sorted)
        putU16(sub, m.first); // start codes
    for (const auto& m : sorted)
        putU16(sub, m.first == 0xFFFF ? 1 : uint16_t(m.second - m.first)); // deltas
    for (size_t i = 0; i < sorted.size(); ++i)
        putU16(sub, 0); // range offsets
    std::string cmap;
    putU16(cmap, 0);
    putU16(cmap, 1);
    putU16(cmap, 3);
    putU16(cmap, 1);
    putU32(cmap, 12);
    return trueTypeOf({{"cmap", cmap + sub}});
}

// A TrueType program of one table, "cmap", whose one Unicode subtable
// (platform 3, encoding 10) is sub, a subtable of any format.
inline std::string programOfCmapSubtable(const std::string& sub)
{
    std::string cmap;
    putU16(cmap, 0);
    putU16(cmap, 1);
    putU16(cmap, 3);
    putU16(cmap, 10);
    putU32(cmap, 12);
    return trueTypeOf({{"cmap", cmap + sub}});
}

// A format 12 subtable of the groups given: first character, last
// character, first glyph.
inline std::string cmapFormat12(const std::vector<std::vector<uint32_t>>& groups)
{
    std::string sub;
    putU16(sub, 12);
    putU16(sub, 0);
    putU32(sub, 16 + 12 * uint32_t(groups.size()));
    putU32(sub, 0);
    putU32(sub, uint32_t(groups.size()));
    for (const auto& g : groups)
        for (uint32_t v : g)
            putU32(sub, v);
    return sub;
}

} // namespace pdftest

#endif
