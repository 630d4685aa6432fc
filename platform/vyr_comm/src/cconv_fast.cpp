/*
 * The converter's direct paths (see cconv_fast.h).
 *
 * Reading follows ICU's decoders byte for byte, because the ICU road is
 * the reference: UTF-16 takes a surrogate pair as one character and any
 * other surrogate unit as one undecodable unit; UTF-8 takes the longest
 * well-formed prefix of a sequence (the "maximal subpart") as one
 * undecodable unit, so C0 AF is two and E3 81 followed by "b" is one;
 * US-ASCII takes every byte from 0x80 as one. An undecodable unit becomes
 * U+FFFD. A character cut by the end of the source (a lead byte or
 * surrogate whose rest is missing) stays unread for the caller's next
 * buffer.
 *
 * Writing: the Unicode sets write every character; ISO-8859-1 and US-ASCII
 * write what they hold, drop the default-ignorable characters (U+FEFF, the
 * soft hyphen, zero-width and bidi controls, variation selectors, tags) and
 * write the substitute (or nothing) for the rest, the line end included.
 *
 * Runs of plain characters (ASCII without CR and LF for the byte sets, any
 * BMP character outside the surrogates for UTF-16 to UTF-16) are moved 8 or
 * 16 at a time; everything else goes one character at a time.
 */
#include "cconv_fast.h"

#include "cconv_names.h"

#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vyr_cconv {

namespace {

enum class Dec { Ok, Bad, Short };

constexpr bool isUtf16(FastSet s)
{
    return s == FastSet::Utf16BE || s == FastSet::Utf16LE;
}
constexpr bool isByteSet(FastSet s)
{
    return s == FastSet::Utf8 || s == FastSet::Latin1 || s == FastSet::Ascii;
}

/* ---- reading --------------------------------------------------------------- */

template <FastSet S> inline uint32_t unit16(const uint8_t* p)
{
    return S == FastSet::Utf16BE ? (uint32_t(p[0]) << 8) | p[1] : (uint32_t(p[1]) << 8) | p[0];
}

template <FastSet S> struct Reader;

template <> struct Reader<FastSet::Latin1> {
    static Dec next(const uint8_t* p, int32_t, uint32_t& cp, int32_t& n)
    {
        cp = p[0];
        n = 1;
        return Dec::Ok;
    }
};

template <> struct Reader<FastSet::Ascii> {
    static Dec next(const uint8_t* p, int32_t, uint32_t& cp, int32_t& n)
    {
        cp = p[0];
        n = 1;
        return cp < 0x80 ? Dec::Ok : Dec::Bad;
    }
};

template <FastSet S> struct Utf16Reader {
    static Dec next(const uint8_t* p, int32_t left, uint32_t& cp, int32_t& n)
    {
        if (left < 2)
            return Dec::Short;
        uint32_t u = unit16<S>(p);
        n = 2;
        if (u < 0xD800 || u > 0xDFFF) {
            cp = u;
            return Dec::Ok;
        }
        if (u >= 0xDC00)
            return Dec::Bad; // a trail surrogate without its lead
        if (left < 4)
            return Dec::Short;
        uint32_t t = unit16<S>(p + 2);
        if (t < 0xDC00 || t > 0xDFFF)
            return Dec::Bad; // the unit after the lead is read again on its own
        cp = 0x10000 + ((u - 0xD800) << 10) + (t - 0xDC00);
        n = 4;
        return Dec::Ok;
    }
};
template <> struct Reader<FastSet::Utf16BE> : Utf16Reader<FastSet::Utf16BE> {};
template <> struct Reader<FastSet::Utf16LE> : Utf16Reader<FastSet::Utf16LE> {};

template <> struct Reader<FastSet::Utf8> {
    static Dec next(const uint8_t* p, int32_t left, uint32_t& cp, int32_t& n)
    {
        uint32_t b = p[0];
        if (b < 0x80) {
            cp = b;
            n = 1;
            return Dec::Ok;
        }
        int32_t need;
        uint32_t lo = 0x80, hi = 0xBF; // the range of the second byte
        if (b >= 0xC2 && b <= 0xDF) {
            need = 2;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 3;
            cp = b & 0x0F;
            if (b == 0xE0)
                lo = 0xA0;
            else if (b == 0xED)
                hi = 0x9F; // no surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 4;
            cp = b & 0x07;
            if (b == 0xF0)
                lo = 0x90;
            else if (b == 0xF4)
                hi = 0x8F; // nothing above U+10FFFF
        } else {
            n = 1;
            return Dec::Bad;
        }
        for (int32_t i = 1; i < need; ++i) {
            if (i >= left)
                return Dec::Short; // a well-formed start cut by the end
            uint32_t t = p[i];
            if (i == 1 ? (t < lo || t > hi) : (t < 0x80 || t > 0xBF)) {
                n = i;
                return Dec::Bad;
            }
            cp = (cp << 6) | (t & 0x3F);
        }
        n = need;
        return Dec::Ok;
    }
};

/* ---- writing --------------------------------------------------------------- */

template <FastSet O> struct Writer;

template <> struct Writer<FastSet::Utf8> {
    static int32_t size(uint32_t cp, const FastOutput&)
    {
        return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    }
    static void put(uint32_t cp, uint8_t* o, const FastOutput&)
    {
        if (cp < 0x80) {
            o[0] = static_cast<uint8_t>(cp);
        } else if (cp < 0x800) {
            o[0] = static_cast<uint8_t>(0xC0 | (cp >> 6));
            o[1] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            o[0] = static_cast<uint8_t>(0xE0 | (cp >> 12));
            o[1] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
            o[2] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        } else {
            o[0] = static_cast<uint8_t>(0xF0 | (cp >> 18));
            o[1] = static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F));
            o[2] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
            o[3] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        }
    }
};

template <FastSet O> struct Utf16Writer {
    static int32_t size(uint32_t cp, const FastOutput&) { return cp < 0x10000 ? 2 : 4; }
    static void unit(uint32_t u, uint8_t* o)
    {
        o[O == FastSet::Utf16BE ? 0 : 1] = static_cast<uint8_t>(u >> 8);
        o[O == FastSet::Utf16BE ? 1 : 0] = static_cast<uint8_t>(u);
    }
    static void put(uint32_t cp, uint8_t* o, const FastOutput&)
    {
        if (cp < 0x10000) {
            unit(cp, o);
        } else {
            unit(0xD800 + ((cp - 0x10000) >> 10), o);
            unit(0xDC00 + (cp & 0x3FF), o + 2);
        }
    }
};
template <> struct Writer<FastSet::Utf16BE> : Utf16Writer<FastSet::Utf16BE> {};
template <> struct Writer<FastSet::Utf16LE> : Utf16Writer<FastSet::Utf16LE> {};

template <FastSet O> struct Utf32Writer {
    static int32_t size(uint32_t, const FastOutput&) { return 4; }
    static void put(uint32_t cp, uint8_t* o, const FastOutput&)
    {
        for (int i = 0; i < 4; ++i)
            o[O == FastSet::Utf32BE ? 3 - i : i] = static_cast<uint8_t>(cp >> (8 * i));
    }
};
template <> struct Writer<FastSet::Utf32BE> : Utf32Writer<FastSet::Utf32BE> {};
template <> struct Writer<FastSet::Utf32LE> : Utf32Writer<FastSet::Utf32LE> {};

/* The default-ignorable code points (U+FEFF among them): where the output
 * set lacks them they are dropped, never substituted, as ICU's converters
 * do. */
inline bool defaultIgnorable(uint32_t c)
{
    if (c < 0x3164)
        return c == 0x00AD || c == 0x034F || c == 0x061C || c == 0x115F || c == 0x1160 ||
               (c >= 0x17B4 && c <= 0x17B5) || (c >= 0x180B && c <= 0x180F) ||
               (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
               (c >= 0x2060 && c <= 0x206F);
    return c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || c == 0xFFA0 ||
           (c >= 0xFFF0 && c <= 0xFFF8) || (c >= 0x1BCA0 && c <= 0x1BCA3) ||
           (c >= 0x1D173 && c <= 0x1D17A) || (c >= 0xE0000 && c <= 0xE0FFF);
}

template <uint32_t Limit> struct NarrowWriter {
    static int32_t size(uint32_t cp, const FastOutput& f)
    {
        return cp <= Limit || (f.hasSubst && !defaultIgnorable(cp)) ? 1 : 0;
    }
    static void put(uint32_t cp, uint8_t* o, const FastOutput& f)
    {
        o[0] = cp <= Limit ? static_cast<uint8_t>(cp) : f.subst;
    }
};
template <> struct Writer<FastSet::Latin1> : NarrowWriter<0xFF> {};
template <> struct Writer<FastSet::Ascii> : NarrowWriter<0x7F> {};

/* ---- runs of plain characters ------------------------------------------------ */

/* Moves the plain characters at s.src + s.pos while the room lasts;
 * returns whether it moved any. Never called with a mark pending. */
template <FastSet S, FastSet O>
__attribute__((always_inline)) inline bool moveRun(const FastOutput& f, FastStep& s)
{
#if defined(__SSE2__)
    const uint8_t* src = s.src;
    int32_t pos = s.pos;
    int64_t w = s.written;
    if (s.len - pos < 16)
        return false;
    const __m128i cr = isUtf16(S) ? _mm_set1_epi16(0x0D) : _mm_set1_epi8(0x0D);
    const __m128i lf = isUtf16(S) ? _mm_set1_epi16(0x0A) : _mm_set1_epi8(0x0A);
    const bool lineConv = f.lineConv;
    if constexpr (isUtf16(S) && isByteSet(O)) {
        const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
        const int hiByte = S == FastSet::Utf16BE ? 0 : 1;
        for (;;) {
            const int32_t round = pos;
            // UTF-16 units below 0x80 become single bytes, eight at a time
            while (s.len - pos >= 16 && s.room - w >= 8 && src[pos + hiByte] == 0) {
                __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + pos));
                if (S == FastSet::Utf16BE)
                    v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
                __m128i ok = _mm_cmpeq_epi16(_mm_and_si128(v, high), _mm_setzero_si128());
                if (lineConv)
                    ok = _mm_andnot_si128(
                        _mm_or_si128(_mm_cmpeq_epi16(v, cr), _mm_cmpeq_epi16(v, lf)), ok);
                int mask = _mm_movemask_epi8(ok);
                if (mask != 0xFFFF) {
                    int plain = __builtin_ctz(~mask) / 2;
                    for (int i = 0; i < plain; ++i)
                        s.dst[w + i] = src[pos + 2 * i + 1 - hiByte];
                    pos += 2 * plain;
                    w += plain;
                    break;
                }
                _mm_storel_epi64(reinterpret_cast<__m128i*>(s.dst + w), _mm_packus_epi16(v, v));
                pos += 16;
                w += 8;
            }
            // A CR LF pair is the line end at once: the CR writes it and
            // swallows the LF, which leaves no CR pending.
            if (lineConv && s.len - pos >= 4 && unit16<S>(src + pos) == 0x0D &&
                unit16<S>(src + pos + 2) == 0x0A && s.room - w >= f.lineEndLen) {
                std::memcpy(s.dst + w, f.lineEnd, static_cast<size_t>(f.lineEndLen));
                w += f.lineEndLen;
                pos += 4;
                continue;
            }
            // So is a lone LF (text of many short lines, or empty ones),
            // unless it ends a CR LF whose CR the caller's loop wrote.
            if (lineConv && s.len - pos >= 2 && unit16<S>(src + pos) == 0x0A &&
                !(pos == s.pos && s.cr) && s.room - w >= f.lineEndLen) {
                std::memcpy(s.dst + w, f.lineEnd, static_cast<size_t>(f.lineEndLen));
                w += f.lineEndLen;
                pos += 2;
                continue;
            }
            if constexpr (O != FastSet::Utf8)
                break;
            // Into UTF-8 the other BMP characters go one at a time up to the
            // next run of ASCII; surrogates and line ends are left to the
            // caller's loop.
            while (s.len - pos >= 2 && s.room - w >= 3) {
                uint32_t u = unit16<S>(src + pos);
                if (u < 0x80) {
                    if (s.len - pos >= 16 || (lineConv && (u == 0x0D || u == 0x0A)))
                        break;
                    s.dst[w++] = static_cast<uint8_t>(u);
                } else if (u < 0x800) {
                    s.dst[w] = static_cast<uint8_t>(0xC0 | (u >> 6));
                    s.dst[w + 1] = static_cast<uint8_t>(0x80 | (u & 0x3F));
                    w += 2;
                } else if (u >= 0xD800 && u <= 0xDFFF) {
                    break;
                } else {
                    s.dst[w] = static_cast<uint8_t>(0xE0 | (u >> 12));
                    s.dst[w + 1] = static_cast<uint8_t>(0x80 | ((u >> 6) & 0x3F));
                    s.dst[w + 2] = static_cast<uint8_t>(0x80 | (u & 0x3F));
                    w += 3;
                }
                pos += 2;
            }
            if (pos == round)
                break;
        }
    } else if constexpr (isByteSet(S) && isByteSet(O)) {
        // ASCII bytes stay as they are
        if (src[pos] >= 0x80)
            return false;
        while (s.len - pos >= 16 && s.room - w >= 16) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + pos));
            __m128i bad = v; // the top bit marks a byte from 0x80
            if (lineConv)
                bad = _mm_or_si128(bad, _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
            int mask = _mm_movemask_epi8(bad);
            if (mask != 0) {
                int plain = __builtin_ctz(mask);
                std::memcpy(s.dst + w, src + pos, static_cast<size_t>(plain));
                pos += plain;
                w += plain;
                break;
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(s.dst + w), v);
            pos += 16;
            w += 16;
        }
    } else if constexpr (isUtf16(S) && isUtf16(O)) {
        // BMP units outside the surrogates keep their value
        const __m128i top = _mm_set1_epi16(static_cast<short>(0xF800));
        const __m128i sur = _mm_set1_epi16(static_cast<short>(0xD800));
        while (s.len - pos >= 16 && s.room - w >= 16) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + pos));
            __m128i u = S == FastSet::Utf16BE
                            ? _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8))
                            : v;
            __m128i bad = _mm_cmpeq_epi16(_mm_and_si128(u, top), sur);
            if (lineConv)
                bad =
                    _mm_or_si128(bad, _mm_or_si128(_mm_cmpeq_epi16(u, cr), _mm_cmpeq_epi16(u, lf)));
            int mask = _mm_movemask_epi8(bad);
            int plain = mask == 0 ? 8 : __builtin_ctz(mask) / 2;
            if (S == O) {
                std::memcpy(s.dst + w, src + pos, static_cast<size_t>(2 * plain));
            } else {
                for (int i = 0; i < plain; ++i) {
                    s.dst[w + 2 * i] = src[pos + 2 * i + 1];
                    s.dst[w + 2 * i + 1] = src[pos + 2 * i];
                }
            }
            pos += 2 * plain;
            w += 2 * plain;
            if (plain < 8)
                break;
        }
    } else {
        (void)f;
        return false;
    }
    bool moved = pos != s.pos;
    s.pos = pos;
    s.written = w;
    return moved;
#else
    (void)f;
    (void)s;
    return false;
#endif
}

/* ---- the loop ------------------------------------------------------------------ */

template <FastSet S, FastSet O> void loop(const FastOutput& out, FastStep& step)
{
    // Local copies: the bytes written through dst could alias the caller's
    // records, which would keep every field in memory.
    const FastOutput f = out;
    FastStep s = step;
    const uint8_t* const src = s.src;
    const int32_t len = s.len;
    uint8_t* const dst = s.dst;
    const int64_t room = s.room;
    while (s.pos < len) {
        if (!s.bomPending && moveRun<S, O>(f, s)) {
            s.cr = false;
            if (s.pos >= len)
                break;
        }
        uint32_t cp;
        int32_t n;
        Dec d = Reader<S>::next(src + s.pos, len - s.pos, cp, n);
        if (d == Dec::Short)
            break; // the caller brings the rest of the character
        if (d == Dec::Bad)
            cp = 0xFFFD;
        bool lineEnd = f.lineConv && (cp == 0x0D || cp == 0x0A);
        int32_t k;
        if (lineEnd)
            k = cp == 0x0A && s.cr ? 0 : f.lineEndLen; // the LF of a CR LF was written with the CR
        else
            k = Writer<O>::size(cp, f);
        if (k > 0) {
            int64_t need = k + (s.bomPending ? f.bomLen : 0);
            if (need > room - s.written)
                break;
            if (s.bomPending) {
                std::memcpy(dst + s.written, f.bom, static_cast<size_t>(f.bomLen));
                s.written += f.bomLen;
                s.bomPending = false;
            }
            if (lineEnd)
                std::memcpy(dst + s.written, f.lineEnd, static_cast<size_t>(k));
            else
                Writer<O>::put(cp, dst + s.written, f);
            s.written += k;
        }
        s.cr = lineEnd && cp == 0x0D;
        s.pos += n;
    }
    step = s;
}

/* Calls f with the set as a compile-time constant
 * (std::integral_constant<FastSet, set>); nothing for None. */
template <class F> void withSet(FastSet set, F&& f)
{
    using std::integral_constant;
    switch (set) {
    case FastSet::Utf8:
        return f(integral_constant<FastSet, FastSet::Utf8>());
    case FastSet::Utf16BE:
        return f(integral_constant<FastSet, FastSet::Utf16BE>());
    case FastSet::Utf16LE:
        return f(integral_constant<FastSet, FastSet::Utf16LE>());
    case FastSet::Utf32BE:
        return f(integral_constant<FastSet, FastSet::Utf32BE>());
    case FastSet::Utf32LE:
        return f(integral_constant<FastSet, FastSet::Utf32LE>());
    case FastSet::Latin1:
        return f(integral_constant<FastSet, FastSet::Latin1>());
    case FastSet::Ascii:
        return f(integral_constant<FastSet, FastSet::Ascii>());
    case FastSet::None:
        break;
    }
}

/* The bytes of one character in the output set, as a step would write it. */
int32_t encodeOne(FastSet set, uint32_t cp, const FastOutput& f, uint8_t* o)
{
    int32_t n = 0;
    withSet(set, [&](auto out) {
        using W = Writer<decltype(out)::value>;
        n = W::size(cp, f);
        if (n > 0)
            W::put(cp, o, f);
    });
    return n;
}

} // namespace

FastSet fastSetOfName(const std::string& name, bool bigEndian, bool output)
{
    const std::string icu = icuNameFor(name);
    if (icu == "UTF-8")
        return FastSet::Utf8;
    if (icu == "UTF-16")
        return bigEndian ? FastSet::Utf16BE : FastSet::Utf16LE;
    if (icu == "UTF-16BE")
        return FastSet::Utf16BE;
    if (icu == "UTF-16LE")
        return FastSet::Utf16LE;
    if (icu == "ISO-8859-1")
        return FastSet::Latin1;
    if (icu == "US-ASCII")
        return FastSet::Ascii;
    if (!output)
        return FastSet::None;
    if (icu == "UTF-32")
        return bigEndian ? FastSet::Utf32BE : FastSet::Utf32LE;
    if (icu == "UTF-32BE")
        return FastSet::Utf32BE;
    if (icu == "UTF-32LE")
        return FastSet::Utf32LE;
    return FastSet::None;
}

FastSet fastSetOfType(UConverterType type, bool bigEndian, bool output)
{
    switch (type) {
    case UCNV_UTF8:
        return FastSet::Utf8;
    case UCNV_UTF16:
        return bigEndian ? FastSet::Utf16BE : FastSet::Utf16LE;
    case UCNV_UTF16_BigEndian:
        return FastSet::Utf16BE;
    case UCNV_UTF16_LittleEndian:
        return FastSet::Utf16LE;
    case UCNV_LATIN_1:
        return FastSet::Latin1;
    case UCNV_US_ASCII:
        return FastSet::Ascii;
    case UCNV_UTF32:
        return output ? (bigEndian ? FastSet::Utf32BE : FastSet::Utf32LE) : FastSet::None;
    case UCNV_UTF32_BigEndian:
        return output ? FastSet::Utf32BE : FastSet::None;
    case UCNV_UTF32_LittleEndian:
        return output ? FastSet::Utf32LE : FastSet::None;
    default:
        return FastSet::None;
    }
}

int32_t byteOrderMark(FastSet set, uint8_t mark[4])
{
    static const uint8_t kMarks[][4] = {{0xEF, 0xBB, 0xBF, 0},
                                        {0xFE, 0xFF, 0, 0},
                                        {0xFF, 0xFE, 0, 0},
                                        {0, 0, 0xFE, 0xFF},
                                        {0xFF, 0xFE, 0, 0}};
    static const int32_t kLengths[] = {3, 2, 2, 4, 4};
    switch (set) {
    case FastSet::Utf8:
    case FastSet::Utf16BE:
    case FastSet::Utf16LE:
    case FastSet::Utf32BE:
    case FastSet::Utf32LE: {
        int i = static_cast<int>(set) - static_cast<int>(FastSet::Utf8);
        std::memcpy(mark, kMarks[i], 4);
        return kLengths[i];
    }
    default:
        return 0;
    }
}

void setUpFastOutput(FastOutput& out, FastSet set, bool lineConv, int32_t lineEnd, uint16_t subst1,
                     uint16_t subst2)
{
    out = FastOutput();
    out.set = set;
    out.lineConv = lineConv;
    out.bomLen = byteOrderMark(set, out.bom);
    if (set == FastSet::Latin1 || set == FastSet::Ascii) {
        // The preferred substitute when the set holds it, else the plain one.
        const uint32_t limit = set == FastSet::Latin1 ? 0xFF : 0x7F;
        auto holds = [limit](uint16_t ch) { return ch != 0 && ch <= limit; };
        if (holds(subst2) || holds(subst1)) {
            out.hasSubst = true;
            out.subst = static_cast<uint8_t>(holds(subst2) ? subst2 : subst1);
        }
    }
    uint32_t units[2] = {0x0D, 0x0A};
    int count = 2;
    switch (lineEnd) {
    case 2:
        count = 1;
        break;
    case 3:
        units[0] = 0x0A;
        count = 1;
        break;
    case 4:
        units[0] = 0x2028;
        count = 1;
        break;
    case 5:
        units[0] = 0x2029;
        count = 1;
        break;
    default:
        break;
    }
    for (int i = 0; i < count; ++i)
        out.lineEndLen += encodeOne(set, units[i], out, out.lineEnd + out.lineEndLen);
}

void runFast(FastSet source, const FastOutput& out, FastStep& s)
{
    withSet(source, [&](auto in) {
        constexpr FastSet S = decltype(in)::value;
        if constexpr (S != FastSet::Utf32BE && S != FastSet::Utf32LE) // output sets only
            withSet(out.set, [&](auto o) { loop<S, decltype(o)::value>(out, s); });
    });
}

} // namespace vyr_cconv
