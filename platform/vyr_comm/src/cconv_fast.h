/*
 * The converter's direct paths: the Unicode sets, ISO-8859-1 and US-ASCII,
 * read and written in one pass without ICU. They give the same bytes as
 * the ICU road of cconv.cpp (the randomized differential test holds them
 * to it): the same line ends, byte-order mark, substitutes and whole
 * characters within the room.
 */
#ifndef VYR_CCONV_FAST_H
#define VYR_CCONV_FAST_H

#include <unicode/ucnv.h>

#include <cstdint>
#include <string>

namespace vyr_cconv {

enum class FastSet : uint8_t { None, Utf8, Utf16BE, Utf16LE, Utf32BE, Utf32LE, Latin1, Ascii };

/* The direct set behind one of our names (after icuNameFor), the byte
 * order of UTF-16/UTF-32 taken from bigEndian; None for any other set.
 * UTF-32 is an output set only. */
FastSet fastSetOfName(const std::string& name, bool bigEndian, bool output);

/* The same for a converter ICU opened under another alias. */
FastSet fastSetOfType(UConverterType type, bool bigEndian, bool output);

/* The byte-order mark of a Unicode set into mark; its length (0 for the
 * other sets). */
int32_t byteOrderMark(FastSet set, uint8_t mark[4]);

/* What the output side needs: its set, mark, line end and substitute, all
 * as bytes of the output set. */
struct FastOutput {
    FastSet set = FastSet::None;
    bool lineConv = false;
    uint8_t bom[4] = {};
    int32_t bomLen = 0;
    uint8_t lineEnd[8] = {};
    int32_t lineEndLen = 0;
    bool hasSubst = false; /* ISO-8859-1 and US-ASCII: a substitute byte */
    uint8_t subst = 0;
};

/* Fills out for a set: lineEnd is the line-end kind 1..5, subst1/subst2
 * the caller's substitutes (the second preferred when representable). */
void setUpFastOutput(FastOutput& out, FastSet set, bool lineConv, int32_t lineEnd, uint16_t subst1,
                     uint16_t subst2);

/* One step's moving parts. */
struct FastStep {
    const uint8_t* src;
    int32_t pos; /* advanced over whole characters */
    int32_t len;
    uint8_t* dst;    /* where this step writes */
    int64_t room;    /* the most bytes it may write */
    int64_t written; /* bytes written so far */
    bool cr;         /* a CR was the last character (its LF is swallowed) */
    bool bomPending; /* the mark goes before the first bytes produced */
};

/* Converts s.src[pos..len) until the source ends, it ends inside a
 * character or the next character does not fit. */
void runFast(FastSet source, const FastOutput& out, FastStep& s);

} // namespace vyr_cconv

#endif
