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

// A compact (CFF) program's glyphs: glyph 1, 2, ... named by string id
// (the format's standard strings below 391, the program's own strings
// from 391 on) and placed at a code.
struct CffGlyph {
    int code;
    uint16_t sid;
};

struct CffFont {
    std::vector<std::string> strings; // string ids 391, 392, ...
    std::vector<CffGlyph> glyphs;     // glyphs 1, 2, ...
    std::vector<CffGlyph> supplements;
    // 0: a list of codes; 1: ranges of codes (each glyph's code one more
    // than the one before starts no new range); -1: the predefined
    // standard encoding.
    int encodingFormat = 0;
    bool cidKeyed = false; // a CID-keyed program (the ROS operator)
};

// An INDEX of the given objects, with 4-byte offsets.
inline std::string cffIndex(const std::vector<std::string>& objects)
{
    std::string o;
    putU16(o, uint32_t(objects.size()));
    if (objects.empty())
        return o;
    o.push_back(4);
    uint32_t at = 1;
    putU32(o, at);
    for (const std::string& x : objects) {
        at += uint32_t(x.size());
        putU32(o, at);
    }
    for (const std::string& x : objects)
        o += x;
    return o;
}

// A DICT operand of five bytes (the 32-bit form), whatever its value.
inline std::string cffNumber(int32_t v)
{
    std::string o(1, '\x1d');
    putU32(o, uint32_t(v));
    return o;
}

inline std::string cffProgram(const CffFont& f)
{
    const size_t glyphs = f.glyphs.size() + 1;
    std::string charset(1, '\0'); // format 0: a string id a glyph
    for (const CffGlyph& g : f.glyphs)
        putU16(charset, g.sid);
    std::string encoding;
    const char sups = f.supplements.empty() ? 0 : char(0x80);
    if (f.encodingFormat == 0) {
        encoding.push_back(sups);
        encoding.push_back(char(f.glyphs.size()));
        for (const CffGlyph& g : f.glyphs)
            encoding.push_back(char(g.code));
    } else if (f.encodingFormat == 1) {
        std::vector<std::pair<int, int>> ranges; // first code, glyphs after it
        for (const CffGlyph& g : f.glyphs) {
            if (!ranges.empty() && ranges.back().first + ranges.back().second + 1 == g.code)
                ++ranges.back().second;
            else
                ranges.push_back({g.code, 0});
        }
        encoding.push_back(char(1 | sups));
        encoding.push_back(char(ranges.size()));
        for (const auto& r : ranges) {
            encoding.push_back(char(r.first));
            encoding.push_back(char(r.second));
        }
    }
    if (sups && f.encodingFormat >= 0) {
        encoding.push_back(char(f.supplements.size()));
        for (const CffGlyph& g : f.supplements) {
            encoding.push_back(char(g.code));
            putU16(encoding, g.sid);
        }
    }
    std::vector<std::string> charStrings(glyphs, std::string(1, '\x0e')); // endchar
    const std::string head = std::string("\x01\x00\x04\x04", 4) + cffIndex({"Test"});
    // The Top DICT's size does not depend on the offsets it holds.
    const size_t topSize = 3 * 6 + (f.cidKeyed ? 17 : 0);
    const std::string strings = cffIndex(f.strings) + cffIndex({});
    const size_t charStringsAt = head.size() + 2 + 1 + 8 + topSize + strings.size();
    const std::string charStringIndex = cffIndex(charStrings);
    const size_t charsetAt = charStringsAt + charStringIndex.size();
    const size_t encodingAt = charsetAt + charset.size();
    std::string top;
    if (f.cidKeyed)
        top += cffNumber(391) + cffNumber(392) + cffNumber(0) + "\x0c\x1e";
    top += cffNumber(int32_t(charsetAt)) + "\x0f";
    top += cffNumber(f.encodingFormat < 0 ? 0 : int32_t(encodingAt)) + "\x10";
    top += cffNumber(int32_t(charStringsAt)) + "\x11";
    return head + cffIndex({top}) + strings + charStringIndex + charset +
           (f.encodingFormat < 0 ? std::string() : encoding);
}

} // namespace pdftest

#endif
