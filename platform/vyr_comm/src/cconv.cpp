/*
 * The character-set converter (cconvInitConvert, cconvChgCharset,
 * cconvConvert, cconvTermConvert), on ICU.
 *
 * Line ends. When the line-end flag of the output options (offset 1040) is
 * non-zero, CR LF, a lone CR and a lone LF each become the line end of the
 * requested kind (offset 1044), encoded in the output set and byte order:
 *   1 CR LF, 2 CR, 3 LF, 4 U+2028, 5 U+2029; 0 or any other value acts as 1.
 * With the flag clear, CR and LF pass as they are. The line end of a CR is
 * written at once; an LF right after it is then swallowed, also when it
 * opens the next buffer: the CR is remembered in Carry[0] (1 = CR last,
 * 2 = not), which callers save and restore across separate records, and in
 * bit 24 of the state word at offset 120, which other callers keep from one
 * call to the next while clearing Carry. A Carry[0] of 0 defers to that word.
 *
 * Byte-order marks. Only the Unicode sets have one: UTF-8 EF BB BF;
 * UTF-16/UCS-2 FE FF or FF FE and UTF-32/UCS-4 00 00 FE FF or FF FE 00 00,
 * per the output byte order. The start-of-output flag (WriteBom of the
 * options, kept at offset 3248, where callers may also set it before a step)
 * puts the mark in front of the first bytes produced and is then cleared;
 * no other set gets anything. A U+FEFF in the text is converted like any
 * character, except that a set which cannot represent it drops it instead
 * of writing a substitute.
 *
 * Substitutes. A character the output set lacks becomes the first of the
 * caller's Subst2 and Subst1 that the set holds, else nothing (0 asks for
 * none); whatever name the set goes by, the set itself answers. The filters
 * all ask for the geta mark, then '?' (VYR_SetFilterSubstitutes), so that
 * one set writes the same substitute from every format. The Unicode sets
 * hold every character and write U+FFFD for what cannot be converted. Bytes
 * the source set cannot decode become U+FFFD first, which then goes the
 * same way.
 *
 * Direct paths. Between UTF-8, UTF-16 (either order), ISO-8859-1 and
 * US-ASCII and into those and UTF-32, text is converted in one pass without
 * ICU (cconv_fast.cpp), with the same result as the ICU road below, which
 * serves every other pair. A step of UTF-16 text that is printable ASCII
 * alone, into a set that only ICU writes, takes the set's own bytes for
 * those characters from a table made once with ICU (when the set writes
 * each of them as one byte of its own), as document filters hand over
 * their text a few characters at a time. QUILLFRAME_CCONV_ICU_ONLY=1 in
 * the environment at cconvInitConvert sends a record through ICU for all
 * sets, so that tests hold the two roads to each other.
 *
 * Set names. Our names match case-blind and map to ICU converters, the
 * table and the reasons beside it in cconv_names.cpp: WINDOWS31J and
 * Shift_JIS windows-31j, EUC-JP and EUC-JP-FIX EUC-JP, ChineseGBK and GB2312
 * windows-936, ChineseBIG5 windows-950, KoreanKSC windows-949, ISO-646IRV
 * US-ASCII, UCS-2 UTF-16, UCS-4 UTF-32, ISO8859-n ISO-8859-n; any other name
 * goes to ICU as it is. The WordPerfect sets "JWPCODE" and "JWP_SPEC_CODE",
 * which ICU lacks, are source sets decoded by our own table (cconv_wp.cpp);
 * so is ISO-8859-16, which ICU names but Debian's ICU data leaves out
 * (cconv_single.cpp).
 *
 * The record. Callers own it and may lose the heap state between steps: the
 * Word filter terminates after every buffer and switches the source again
 * with cconvChgCharset. So the output options live in the record itself
 * (offset 128, away from the words at 120 and 3248 that callers touch) and
 * only the ICU converters and work buffers are on the heap (Impl); a later
 * cconvChgCharset sets them up again. Termination parks them with the
 * thread (a few per thread, the oldest closed first), and setting up takes
 * back a parked one opened for the same output options, so that such
 * callers open their ICU converters once rather than per buffer.
 *
 * ISO-2022 sources keep their shift state in the state word at offset 120
 * (plain-text callers carry it between records); other stateful sources (UTF-7, HZ, SCSU, ...)
 * start every step in their initial state. Stateful output sets (ISO-2022-JP) end every step with
 * their closing shift, so that each step's bytes stand alone whatever the caller does between
 * steps.
 */
#include "cconv_cid.h"
#include "cconv_fast.h"
#include "cconv_names.h"
#include "cconv_single.h"
#include "cconv_wp.h"
#include "vyr_comm.h"

#include <unicode/ucnv.h>
#include <unicode/utf16.h>

#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

using namespace vyr_cconv;

namespace {

constexpr size_t kStateWordOffset = offsetof(CCONV_ENCODE, StateWord);
constexpr size_t kStartOfOutputOffset = offsetof(CCONV_ENCODE, StartOfOutput);
constexpr size_t kRecordStateOffset = 128;
constexpr size_t kPrivateStart = offsetof(CCONV_ENCODE, Carry);

constexpr uint32_t kMagic = 0x31766363; // "ccv1"
constexpr uint32_t kWordValid = 1u << 30;
constexpr uint32_t kWordCr = 1u << 24;
constexpr uint32_t kWordIsoMask = (1u << 21) - 1;


constexpr int kConvertDone = 0;
constexpr int kConvertStopped = 12;
constexpr int kConvertFailed = 1;

/* What the record itself keeps (at kRecordStateOffset). */
struct RecordState {
    uint32_t magic;
    int32_t sourceSet;
    uint64_t cookie; /* ties Impl to this record, so that a copied record never frees it */
    int32_t outBigEndian;
    int32_t lineConv;
    int32_t lineEnd;
    uint16_t subst1;
    uint16_t subst2;
    int32_t srcBigEndian;
    int32_t icuOnly; /* every set through ICU (tests compare the two roads) */
    char outName[kMaxSetName + 1];
    char srcName[kMaxSetName + 1];
};
static_assert(kRecordStateOffset >= kStateWordOffset + 4, "record state after the state word");
static_assert(kRecordStateOffset + sizeof(RecordState) <= kStartOfOutputOffset,
              "record state before the start-of-output word");

unsigned char* rawOf(CCONV_ENCODE* st)
{
    return reinterpret_cast<unsigned char*>(st);
}

/* The fields of the record state a step reads: a step copies only these. */
struct RecordHead {
    uint32_t magic;
    int32_t sourceSet;
    uint64_t cookie;
};
static_assert(offsetof(RecordState, magic) == offsetof(RecordHead, magic) &&
                  offsetof(RecordState, sourceSet) == offsetof(RecordHead, sourceSet) &&
                  offsetof(RecordState, cookie) == offsetof(RecordHead, cookie),
              "the head is the start of the record state");

RecordHead loadHead(CCONV_ENCODE* st)
{
    RecordHead h;
    std::memcpy(&h, rawOf(st) + kRecordStateOffset, sizeof h);
    return h;
}

RecordState loadState(CCONV_ENCODE* st)
{
    RecordState rs;
    std::memcpy(&rs, rawOf(st) + kRecordStateOffset, sizeof rs);
    return rs;
}

void storeState(CCONV_ENCODE* st, const RecordState& rs)
{
    std::memcpy(rawOf(st) + kRecordStateOffset, &rs, sizeof rs);
}

int32_t loadWord(CCONV_ENCODE* st, size_t offset)
{
    int32_t v;
    std::memcpy(&v, rawOf(st) + offset, sizeof v);
    return v;
}

void storeWord(CCONV_ENCODE* st, size_t offset, int32_t v)
{
    std::memcpy(rawOf(st) + offset, &v, sizeof v);
}

uint64_t cookieOf(const CCONV_ENCODE* st, const void* impl)
{
    return (reinterpret_cast<uintptr_t>(st) * 0x9E3779B97F4A7C15ull) ^
           reinterpret_cast<uintptr_t>(impl) ^ 0x5A5AC3C3A5A53C3Cull;
}

/* ---- ISO-2022 shift state ------------------------------------------------ */

/* The designations (bytes after ESC) that ICU's ISO-2022 decoders keep, each
 * with the graphic set it loads (0..3). Their 1-based index is what the
 * state word stores, 5 bits per graphic set, plus a shift-out bit. */
struct Designation {
    const char* seq;
    int slot;
    const char* probe; /* a character of the set loaded into G0 */
};
const Designation kDesignations[] = {
    {"(B", 0, "!"},  {"(J", 0, "!"},   {"(I", 0, "!"},   {"$@", 0, "!!"},  {"$B", 0, "!!"},
    {"$A", 0, "!!"}, {"$(C", 0, "!!"}, {"$(D", 0, "0!"}, {"$(B", 0, "!!"}, {"$(@", 0, "!!"},
    {".A", 2, ""},   {".F", 2, ""},    {"$)C", 1, ""},   {"$)A", 1, ""},   {"$)G", 1, ""},
    {"$)E", 1, ""},  {"$*H", 2, ""},   {"$+I", 3, ""},   {"$+J", 3, ""},   {"$+K", 3, ""},
    {"$+L", 3, ""},  {"$+M", 3, ""},
};
constexpr uint32_t kDesignationCount = sizeof kDesignations / sizeof kDesignations[0];
constexpr uint32_t kIsoShiftOut = 1u << 20;
constexpr uint32_t kJisRoman = 2; /* index + 1 of "(J" */

enum class IsoFamily { Japanese, Korean, Chinese };

uint32_t isoSlot(uint32_t state, int slot)
{
    return (state >> (5 * slot)) & 31u;
}

uint32_t withIsoSlot(uint32_t state, int slot, uint32_t id)
{
    return (state & ~(31u << (5 * slot))) | (id << (5 * slot));
}

bool validIsoState(uint32_t state)
{
    for (int slot = 0; slot < 4; ++slot)
        if (isoSlot(state, slot) > kDesignationCount)
            return false;
    return true;
}

/* Follows src[from..to) the way ICU's decoder changes its state, so that the
 * next step can start where this one stopped. */
uint32_t scanIso2022(uint32_t state, IsoFamily family, const uint8_t* src, int32_t from, int32_t to)
{
    for (int32_t i = from; i < to; ++i) {
        uint8_t b = src[i];
        if (b == 0x1B) {
            for (uint32_t d = 0; d < kDesignationCount; ++d) {
                size_t n = std::strlen(kDesignations[d].seq);
                if (static_cast<int64_t>(i) + 1 + static_cast<int64_t>(n) <= to &&
                    std::memcmp(src + i + 1, kDesignations[d].seq, n) == 0) {
                    state = withIsoSlot(state, kDesignations[d].slot, d + 1);
                    i += static_cast<int32_t>(n);
                    break;
                }
            }
        } else if (b == 0x0E && family != IsoFamily::Japanese) {
            state |= kIsoShiftOut;
        } else if (b == 0x0F && family != IsoFamily::Japanese) {
            state &= ~kIsoShiftOut;
        } else if (b == 0x0D || b == 0x0A) {
            // ICU drops back to single bytes at a line end: Japanese keeps
            // JIS-Roman and forgets G2; Chinese forgets everything.
            if (family == IsoFamily::Japanese) {
                if (isoSlot(state, 0) != kJisRoman)
                    state = withIsoSlot(state, 0, 0);
                state = withIsoSlot(state, 2, 0);
            } else if (family == IsoFamily::Chinese) {
                state = 0;
            }
        }
    }
    return state;
}

/* ---- the heap part of a record ------------------------------------------ */

enum class OutKind { Utf8, Utf16BE, Utf16LE, Utf32BE, Utf32LE, Icu, IcuStateful };
enum class SrcKind { Icu, Iso2022, OtherStateful, WordPerfect, Cid, Single };

struct Converter {
    bool icuOnly = false;
    // output side
    FastOutput fast; /* fast.set: the output set has a direct path */
    UConverter* out = nullptr;
    std::string outName;
    OutKind outKind = OutKind::Utf8;
    bool outAsciiFix = false;
    int32_t outMaxChar = 4;
    int32_t outMinChar = 1; /* fewest bytes per character, to size a decode */
    uint8_t bom[4] = {};
    int32_t bomLen = 0;
    UChar subst = 0; /* the substitute in force, 0 = drop */
    bool lineConv = false;
    UChar lineEnd[2] = {0x0D, 0x0A};
    int32_t lineEndLen = 2;
    // source side
    bool sourceReady = false;
    FastSet fastSrc = FastSet::None; /* with fast.set: the direct path, no ICU */
    bool srcBigEndian = true;
    UConverter* src = nullptr;
    SrcKind srcKind = SrcKind::Icu;
    IsoFamily isoFamily = IsoFamily::Japanese;
    WpSet wpSet = WpSet::None; /* SrcKind::WordPerfect: the set decoded here */
    const std::vector<uint32_t>* cidTable = nullptr; /* SrcKind::Cid: the collection's table */
    const SingleSet* single = nullptr;               /* SrcKind::Single: the set decoded here */
    /* JIS X 0208 row/cell codes ("H", "V"): decoded as EUC-JP with the high
     * bit of each graphic byte set (hb holds the shifted source). */
    bool srcHighBit = false;
    std::vector<uint8_t> hb;
    bool srcAsciiFix = false;
    /* A UTF-16 source decoded by ICU (0 other sets, 1 big-endian, 2
     * little-endian): a step of printable ASCII alone may take the ASCII
     * table of the output below instead. */
    uint8_t srcUtf16 = 0;
    std::string srcKey;
    /* An ICU output set's byte for each printable ASCII character that it
     * writes as one byte of its own whatever stands around it (-1 for the
     * others); built on first use (asciiKnown). */
    bool asciiKnown = false;
    int16_t asciiByte[0x80];
    // work buffers, reused from step to step
    std::vector<UChar> u;      /* decoded text */
    std::vector<int32_t> uoff; /* source offset of each decoded unit */
    std::vector<UChar> v;      /* text to encode, line ends applied */
    std::vector<int32_t> gSrc; /* per character: source offset where it starts */
    std::vector<int32_t> gV;   /* per character: its first unit in v */
    std::vector<uint8_t> gCr;  /* per character: "CR last" after it */
    std::vector<int32_t> gEnd; /* per character: bytes of t up to its end */
    std::vector<char> t;       /* encoded text */
    std::vector<int32_t> toff; /* unit of v each byte of t came from */

    ~Converter()
    {
        if (out)
            ucnv_close(out);
        if (src)
            ucnv_close(src);
    }
};

void closeSource(Converter& c)
{
    if (c.src)
        ucnv_close(c.src);
    c.src = nullptr;
    c.srcKey.clear();
    c.sourceReady = false;
    c.fastSrc = FastSet::None;
    c.srcUtf16 = 0;
}

/* The sets whose table moves a few C0 controls (0x1A, 0x1C, 0x7F, the IBM
 * way) but keeps every printable ASCII character: the converter keeps all of
 * 0x00..0x7F one to one for them, as the Windows code pages do. */
bool asciiRotated(const uint8_t map[128])
{
    bool moved = false;
    for (int ch = 0; ch < 128; ++ch) {
        if (map[ch] >= 0x80)
            return false;
        if (map[ch] != ch) {
            if ((ch >= 0x20 && ch < 0x7F) || ch == 0x09 || ch == 0x0A || ch == 0x0D)
                return false;
            moved = true;
        }
    }
    return moved;
}

bool outputAsciiRotated(UConverter* cnv)
{
    UChar in[128];
    for (int ch = 0; ch < 128; ++ch)
        in[ch] = static_cast<UChar>(ch);
    char bytes[1024];
    UErrorCode err = U_ZERO_ERROR;
    ucnv_resetFromUnicode(cnv);
    int32_t n = ucnv_fromUChars(cnv, bytes, sizeof bytes, in, 128, &err);
    ucnv_resetFromUnicode(cnv);
    if (U_FAILURE(err) || n != 128)
        return false;
    return asciiRotated(reinterpret_cast<const uint8_t*>(bytes));
}

bool sourceAsciiRotated(UConverter* cnv)
{
    char in[128];
    for (int ch = 0; ch < 128; ++ch)
        in[ch] = static_cast<char>(ch);
    UChar units[256];
    UErrorCode err = U_ZERO_ERROR;
    ucnv_resetToUnicode(cnv);
    int32_t n = ucnv_toUChars(cnv, units, 256, in, 128, &err);
    ucnv_resetToUnicode(cnv);
    if (U_FAILURE(err) || n != 128)
        return false;
    uint8_t map[128];
    for (int ch = 0; ch < 128; ++ch) {
        if (units[ch] >= 0x80)
            return false;
        map[ch] = static_cast<uint8_t>(units[ch]);
    }
    return asciiRotated(map);
}

bool icuRepresents(UConverter* cnv, UChar ch)
{
    if (ch == 0 || U16_IS_SURROGATE(ch))
        return false;
    char bytes[32];
    UErrorCode err = U_ZERO_ERROR;
    ucnv_resetFromUnicode(cnv);
    int32_t n = ucnv_fromUChars(cnv, bytes, sizeof bytes, &ch, 1, &err);
    ucnv_resetFromUnicode(cnv);
    return U_SUCCESS(err) && n > 0;
}

/* The ICU converter of an output set without a direct writer (ICU
 * sources into ISO-8859-1 or US-ASCII open it only when first needed). */
bool openIcuOutput(Converter& c, UConverter* cnv)
{
    UErrorCode err = U_ZERO_ERROR;
    ucnv_setFromUCallBack(cnv, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    if (U_FAILURE(err)) {
        ucnv_close(cnv);
        return false;
    }
    c.out = cnv;
    c.outMaxChar = std::max<int32_t>(ucnv_getMaxCharSize(cnv), 4);
    c.outAsciiFix = c.outKind == OutKind::Icu && outputAsciiRotated(cnv);
    return true;
}

bool ensureIcuOutput(Converter& c)
{
    if (c.out || (c.outKind != OutKind::Icu && c.outKind != OutKind::IcuStateful))
        return true;
    UConverter* cnv = openIcu(c.outName);
    return cnv && openIcuOutput(c, cnv);
}

OutKind unicodeKind(FastSet set)
{
    switch (set) {
    case FastSet::Utf16BE:
        return OutKind::Utf16BE;
    case FastSet::Utf16LE:
        return OutKind::Utf16LE;
    case FastSet::Utf32BE:
        return OutKind::Utf32BE;
    case FastSet::Utf32LE:
        return OutKind::Utf32LE;
    default:
        return OutKind::Utf8;
    }
}

bool openOutput(Converter& c, const RecordState& rs)
{
    const bool big = rs.outBigEndian != 0;
    c.icuOnly = rs.icuOnly != 0;
    c.outName = rs.outName;
    // Our own names of the direct sets need no ICU at all; any other name is
    // opened, and an alias of a direct set is known by its converter's type.
    // The Unicode sets are written without ICU on both roads.
    FastSet set = c.icuOnly ? FastSet::None : fastSetOfName(rs.outName, big, true);
    UConverter* cnv = nullptr;
    UConverterType type = UCNV_UNSUPPORTED_CONVERTER;
    if (set == FastSet::None) {
        cnv = openIcu(rs.outName);
        if (!cnv)
            return false;
        type = ucnv_getType(cnv);
        set = fastSetOfType(type, big, true);
    }
    const bool unicode = set != FastSet::None && set != FastSet::Latin1 && set != FastSet::Ascii;
    if (unicode)
        c.outKind = unicodeKind(set);
    else if (cnv)
        c.outKind = isStatelessType(type) ? OutKind::Icu : OutKind::IcuStateful;
    else
        c.outKind = OutKind::Icu; // ISO-8859-1 or US-ASCII by our name: ICU when needed
    const FastSet fast = c.icuOnly ? FastSet::None : set;
    if (!unicode) {
        c.bomLen = 0;
        if (cnv) {
            if (!openIcuOutput(c, cnv))
                return false;
            if (icuRepresents(cnv, rs.subst2))
                c.subst = rs.subst2;
            else if (icuRepresents(cnv, rs.subst1))
                c.subst = rs.subst1;
            else
                c.subst = 0;
        } else {
            // The two sets hold exactly the characters up to their limit.
            const uint32_t limit = set == FastSet::Latin1 ? 0xFF : 0x7F;
            auto holds = [limit](uint16_t ch) { return ch != 0 && ch <= limit; };
            c.subst = holds(rs.subst2) ? rs.subst2 : holds(rs.subst1) ? rs.subst1 : 0;
            c.outMaxChar = 4;
        }
    } else {
        if (cnv)
            ucnv_close(cnv);
        c.bomLen = byteOrderMark(set, c.bom);
        c.outMaxChar = 4;
        c.outMinChar = c.outKind == OutKind::Utf8                                       ? 1
                       : c.outKind == OutKind::Utf16BE || c.outKind == OutKind::Utf16LE ? 2
                                                                                        : 4;
        c.subst = 0xFFFD; // the Unicode sets' own replacement character
    }
    c.lineConv = rs.lineConv != 0;
    switch (rs.lineEnd) {
    case 2:
        c.lineEnd[0] = 0x0D;
        c.lineEndLen = 1;
        break;
    case 3:
        c.lineEnd[0] = 0x0A;
        c.lineEndLen = 1;
        break;
    case 4:
        c.lineEnd[0] = 0x2028;
        c.lineEndLen = 1;
        break;
    case 5:
        c.lineEnd[0] = 0x2029;
        c.lineEndLen = 1;
        break;
    default:
        c.lineEnd[0] = 0x0D;
        c.lineEnd[1] = 0x0A;
        c.lineEndLen = 2;
        break;
    }
    if (fast != FastSet::None)
        setUpFastOutput(c.fast, fast, c.lineConv, rs.lineEnd, rs.subst1, rs.subst2);
    else
        c.fast = FastOutput();
    return true;
}

bool openSource(Converter& c, const std::string& name, bool bigEndian)
{
    const bool highBit = strcasecmp(name.c_str(), "H") == 0 || strcasecmp(name.c_str(), "V") == 0;
    std::string key = (highBit ? "JISX0208|" : "") + icuNameFor(name) + (bigEndian ? "|BE" : "|LE");
    if (c.sourceReady && key == c.srcKey)
        return true;
    closeSource(c);
    c.srcHighBit = highBit;
    const bool direct = c.fast.set != FastSet::None;
    FastSet fast = direct ? fastSetOfName(name, bigEndian, false) : FastSet::None;
    if (fast != FastSet::None) {
        // Both sides direct: no ICU converter at all.
        c.fastSrc = fast;
        c.srcBigEndian = bigEndian;
        c.srcKey = key;
        c.sourceReady = true;
        return true;
    }
    // The sets decoded by our own tables: only the output side may need ICU.
    auto ownTable = [&](SrcKind kind) {
        if (!ensureIcuOutput(c))
            return false;
        c.srcKind = kind;
        c.srcBigEndian = bigEndian;
        c.srcAsciiFix = false;
        c.srcKey = key;
        c.sourceReady = true;
        return true;
    };
    const WpSet wp = wpSetOfName(name);
    if (wp != WpSet::None) {
        c.wpSet = wp;
        return ownTable(SrcKind::WordPerfect);
    }
    const int cid = cidCollectionOfName(name);
    if (cid >= 0) {
        c.cidTable = &cidTable(cid);
        return ownTable(SrcKind::Cid);
    }
    if (const SingleSet* single = singleSetOfName(name)) {
        c.single = single;
        return ownTable(SrcKind::Single);
    }
    UConverter* cnv = openIcu(name);
    if (!cnv)
        return false;
    UConverterType type = ucnv_getType(cnv);
    if (type == UCNV_UTF16 || type == UCNV_UTF32) {
        // The flag decides the byte order; ICU's own UTF-16/UTF-32 would
        // sniff and swallow a byte-order mark instead.
        ucnv_close(cnv);
        const char* fixed = type == UCNV_UTF16 ? (bigEndian ? "UTF-16BE" : "UTF-16LE")
                                               : (bigEndian ? "UTF-32BE" : "UTF-32LE");
        cnv = openIcu(fixed);
        if (!cnv)
            return false;
        type = ucnv_getType(cnv);
    }
    if (direct && (fast = fastSetOfType(type, bigEndian, false)) != FastSet::None) {
        ucnv_close(cnv);
        c.fastSrc = fast;
        c.srcBigEndian = bigEndian;
        c.srcKey = key;
        c.sourceReady = true;
        return true;
    }
    if (!ensureIcuOutput(c)) {
        ucnv_close(cnv);
        return false;
    }
    UErrorCode err = U_ZERO_ERROR;
    ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    if (U_FAILURE(err)) {
        ucnv_close(cnv);
        return false;
    }
    c.src = cnv;
    c.srcKey = key;
    c.sourceReady = true;
    c.srcAsciiFix = false;
    c.srcUtf16 = c.icuOnly                              ? 0
                 : type == UCNV_UTF16_BigEndian    ? 1
                 : type == UCNV_UTF16_LittleEndian ? 2
                                                   : 0;
    if (isStatelessType(type)) {
        c.srcKind = SrcKind::Icu;
        c.srcAsciiFix = sourceAsciiRotated(cnv);
    } else if (type == UCNV_ISO_2022) {
        c.srcKind = SrcKind::Iso2022;
        err = U_ZERO_ERROR;
        const char* icu = ucnv_getName(cnv, &err);
        if (U_SUCCESS(err) && icu && std::strstr(icu, "locale=ko"))
            c.isoFamily = IsoFamily::Korean;
        else if (U_SUCCESS(err) && icu && std::strstr(icu, "locale=zh"))
            c.isoFamily = IsoFamily::Chinese;
        else
            c.isoFamily = IsoFamily::Japanese;
    } else {
        c.srcKind = SrcKind::OtherStateful;
    }
    return true;
}

/* Feeds the designations of an ISO-2022 state to a reset decoder, its
 * output thrown away. ICU refuses an escape sequence that directly follows
 * another, so each is followed by one character of the set then in G0
 * (G1 to G3 first, while G0 still holds ASCII); the source that follows
 * may then start with an escape sequence of its own. */
void primeIso2022(Converter& c, uint32_t state)
{
    char seq[64];
    size_t n = 0;
    for (int slot : {1, 2, 3, 0}) {
        uint32_t id = isoSlot(state, slot);
        if (id == 0 || id > kDesignationCount)
            continue;
        const Designation& d = kDesignations[id - 1];
        seq[n++] = 0x1B;
        for (const char* p = d.seq; *p; ++p)
            seq[n++] = *p;
        for (const char* p = slot == 0 ? d.probe : "!"; *p; ++p)
            seq[n++] = *p;
    }
    if (state & kIsoShiftOut) {
        seq[n++] = 0x0E;
        seq[n++] = '!';
        seq[n++] = '!';
    }
    if (n == 0)
        return;
    UChar scratch[32];
    const char* s = seq;
    const char* sEnd = seq + n;
    for (int guard = 0; s < sEnd && guard < 16; ++guard) {
        UChar* t = scratch;
        UErrorCode err = U_ZERO_ERROR;
        ucnv_toUnicode(c.src, &t, scratch + 32, &s, sEnd, nullptr, false, &err);
    }
}

/* ---- decoding ------------------------------------------------------------ */

enum class Decoded { Ok, Overflow, Failed };

/* Decodes src[pos..end) into c.u (at most cap units) with the source offset
 * of every unit in c.uoff. n is the number of units kept; complete is the
 * source offset up to which every character is in them. Undecodable bytes
 * become U+FFFD and are consumed. */
Decoded decode(Converter& c, const uint8_t* src, int32_t pos, int32_t end, size_t cap, bool flush,
               size_t& n, int32_t& complete)
{
    c.u.resize(cap);
    c.uoff.resize(cap);
    n = 0;
    const char* base = reinterpret_cast<const char*>(src);
    const char* s = base + pos;
    const char* sEnd = base + end;
    for (;;) {
        UChar* t = c.u.data() + n;
        int32_t* offs = c.uoff.data() + n;
        int32_t from = static_cast<int32_t>(s - base);
        UErrorCode err = U_ZERO_ERROR;
        ucnv_toUnicode(c.src, &t, c.u.data() + cap, &s, sEnd, offs, flush, &err);
        size_t got = static_cast<size_t>(t - (c.u.data() + n));
        for (size_t i = 0; i < got; ++i)
            offs[i] = offs[i] < 0 ? -1 : offs[i] + from;
        n += got;
        if (err == U_BUFFER_OVERFLOW_ERROR) {
            complete = static_cast<int32_t>(s - base);
            return Decoded::Overflow;
        }
        if (err == U_TRUNCATED_CHAR_FOUND || err == U_INVALID_CHAR_FOUND ||
            err == U_ILLEGAL_CHAR_FOUND || err == U_ILLEGAL_ESCAPE_SEQUENCE ||
            err == U_UNSUPPORTED_ESCAPE_SEQUENCE) {
            char bad[32];
            int8_t badLen = sizeof bad;
            UErrorCode e2 = U_ZERO_ERROR;
            ucnv_getInvalidChars(c.src, bad, &badLen, &e2);
            if (U_FAILURE(e2) || badLen < 0)
                badLen = 0;
            int32_t at = static_cast<int32_t>(s - base) - badLen;
            if (at < pos)
                at = pos;
            if (err == U_TRUNCATED_CHAR_FOUND) {
                // only at the very end with flush: the character is left for later
                complete = at;
                return Decoded::Ok;
            }
            if (n == cap) {
                complete = at;
                return Decoded::Overflow;
            }
            c.u[n] = 0xFFFD;
            c.uoff[n] = at;
            ++n;
            continue;
        }
        if (U_FAILURE(err))
            return Decoded::Failed;
        UErrorCode e2 = U_ZERO_ERROR;
        int32_t pending = flush ? 0 : ucnv_toUCountPending(c.src, &e2);
        if (U_FAILURE(e2) || pending < 0)
            pending = 0;
        complete = end - std::min(pending, end - pos);
        return Decoded::Ok;
    }
}

/* The WordPerfect sets: two bytes per code, in the order the source's
 * byte-order flag gives. As decode(), for a stateless source; a lone last
 * byte stays for later. */
Decoded decodeWp(Converter& c, const uint8_t* src, int32_t pos, int32_t end, size_t cap, size_t& n,
                 int32_t& complete)
{
    c.u.resize(cap);
    c.uoff.resize(cap);
    n = 0;
    int32_t i = pos;
    while (end - i >= 2 && n < cap) {
        const uint8_t a = src[i], b = src[i + 1];
        c.u[n] = c.srcBigEndian ? wpDecode(c.wpSet, a, b) : wpDecode(c.wpSet, b, a);
        c.uoff[n] = i;
        ++n;
        i += 2;
    }
    complete = i;
    return end - i >= 2 ? Decoded::Overflow : Decoded::Ok;
}

/* The CID collections: two bytes per CID, in the order the source's
 * byte-order flag gives; a CID beyond the BMP gives a surrogate pair, both
 * units at the CID's offset. CID 0 is .notdef in every collection: it
 * draws nothing, or the missing-glyph box where a producer had no glyph
 * for a character, and gives no text. As decodeWp(). */
Decoded decodeCid(Converter& c, const uint8_t* src, int32_t pos, int32_t end, size_t cap, size_t& n,
                  int32_t& complete)
{
    c.u.resize(cap);
    c.uoff.resize(cap);
    n = 0;
    int32_t i = pos;
    while (end - i >= 2 && n + 2 <= cap) {
        const uint32_t cid = c.srcBigEndian ? (uint32_t(src[i]) << 8 | src[i + 1])
                                            : (uint32_t(src[i + 1]) << 8 | src[i]);
        if (cid == 0) {
            i += 2;
            continue;
        }
        const uint32_t u = cidDecode(*c.cidTable, cid);
        if (u > 0xFFFF) {
            c.u[n] = U16_LEAD(u);
            c.uoff[n++] = i;
            c.u[n] = U16_TRAIL(u);
            c.uoff[n++] = i;
        } else {
            c.u[n] = static_cast<UChar>(u);
            c.uoff[n++] = i;
        }
        i += 2;
    }
    complete = i;
    return end - i >= 2 ? Decoded::Overflow : Decoded::Ok;
}

/* The single-byte sets of our own table: one unit per byte. As decodeWp(). */
Decoded decodeSingle(Converter& c, const uint8_t* src, int32_t pos, int32_t end, size_t cap,
                     size_t& n, int32_t& complete)
{
    c.u.resize(cap);
    c.uoff.resize(cap);
    n = 0;
    int32_t i = pos;
    for (; i < end && n < cap; ++i, ++n) {
        c.u[n] = singleDecode(*c.single, src[i]);
        c.uoff[n] = i;
    }
    complete = i;
    return i < end ? Decoded::Overflow : Decoded::Ok;
}

/* Index of the first unit of the last character in c.u[0..n). */
size_t lastCharStart(const Converter& c, size_t n)
{
    size_t i = n - 1;
    while (i > 0 && (c.uoff[i] < 0 || c.uoff[i] == c.uoff[i - 1] ||
                     (U16_IS_TRAIL(c.u[i]) && U16_IS_LEAD(c.u[i - 1]))))
        --i;
    return i;
}

/* ---- characters and line ends -------------------------------------------- */

/* Splits c.u[0..n) into characters (units sharing a source offset) and lays
 * out the text to encode in c.v, line ends applied. Returns the count. */
size_t buildChars(Converter& c, const uint8_t* src, size_t n, int32_t pos, int32_t complete,
                  bool& cr)
{
    c.gSrc.resize(n + 1);
    c.gV.resize(n + 1);
    c.gCr.resize(n + 1);
    c.v.resize(2 * n + 2);
    size_t g = 0;
    size_t vn = 0;
    int32_t last = pos;
    for (size_t i = 0; i < n;) {
        int32_t start = std::max(c.uoff[i] >= 0 ? c.uoff[i] : last, last);
        // Units of one character share its offset; a surrogate pair stays
        // together even where a decoder (UTF-7) gives its halves apart.
        size_t j = i + 1;
        while (j < n && (c.uoff[j] < 0 || c.uoff[j] <= start ||
                         (U16_IS_LEAD(c.u[j - 1]) && U16_IS_TRAIL(c.u[j]))))
            ++j;
        int32_t next = j < n ? c.uoff[j] : complete;
        if (c.srcAsciiFix && j == i + 1 && next - start == 1 && src[start] < 0x80)
            c.u[i] = src[start];
        c.gSrc[g] = start;
        c.gV[g] = static_cast<int32_t>(vn);
        UChar ch = c.u[i];
        if (c.lineConv && j == i + 1 && (ch == 0x0D || ch == 0x0A)) {
            if (!(ch == 0x0A && cr))
                for (int32_t k = 0; k < c.lineEndLen; ++k)
                    c.v[vn++] = c.lineEnd[k];
            cr = ch == 0x0D;
        } else {
            if (vn + (j - i) > c.v.size())
                c.v.resize(vn + (j - i) + n);
            for (size_t k = i; k < j; ++k)
                c.v[vn++] = c.u[k];
            cr = false;
        }
        c.gCr[g] = cr ? 1 : 0;
        ++g;
        last = start;
        i = j;
    }
    c.gSrc[g] = complete;
    c.gV[g] = static_cast<int32_t>(vn);
    c.v.resize(vn);
    return g;
}

/* ---- encoding ------------------------------------------------------------ */

size_t putUnicode(OutKind kind, UChar32 cp, char* p)
{
    uint8_t* o = reinterpret_cast<uint8_t*>(p);
    switch (kind) {
    case OutKind::Utf8:
        if (cp < 0x80) {
            o[0] = static_cast<uint8_t>(cp);
            return 1;
        }
        if (cp < 0x800) {
            o[0] = static_cast<uint8_t>(0xC0 | (cp >> 6));
            o[1] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
            return 2;
        }
        if (cp < 0x10000) {
            o[0] = static_cast<uint8_t>(0xE0 | (cp >> 12));
            o[1] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
            o[2] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
            return 3;
        }
        o[0] = static_cast<uint8_t>(0xF0 | (cp >> 18));
        o[1] = static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F));
        o[2] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
        o[3] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        return 4;
    case OutKind::Utf16BE:
    case OutKind::Utf16LE: {
        UChar units[2];
        size_t count = 1;
        if (cp < 0x10000) {
            units[0] = static_cast<UChar>(cp);
        } else {
            units[0] = U16_LEAD(cp);
            units[1] = U16_TRAIL(cp);
            count = 2;
        }
        for (size_t k = 0; k < count; ++k) {
            uint8_t hi = static_cast<uint8_t>(units[k] >> 8), lo = static_cast<uint8_t>(units[k]);
            o[2 * k] = kind == OutKind::Utf16BE ? hi : lo;
            o[2 * k + 1] = kind == OutKind::Utf16BE ? lo : hi;
        }
        return 2 * count;
    }
    case OutKind::Utf32BE:
        o[0] = 0;
        o[1] = static_cast<uint8_t>(cp >> 16);
        o[2] = static_cast<uint8_t>(cp >> 8);
        o[3] = static_cast<uint8_t>(cp);
        return 4;
    default:
        o[0] = static_cast<uint8_t>(cp);
        o[1] = static_cast<uint8_t>(cp >> 8);
        o[2] = static_cast<uint8_t>(cp >> 16);
        o[3] = 0;
        return 4;
    }
}

/* The Unicode sets, without ICU: fills c.t and c.gEnd. */
void encodeUnicode(Converter& c, size_t chars)
{
    c.t.resize(c.v.size() * 4 + 8);
    c.gEnd.resize(chars);
    char* p = c.t.data();
    size_t used = 0;
    for (size_t g = 0; g < chars; ++g) {
        int32_t k = c.gV[g], e = c.gV[g + 1];
        while (k < e) {
            UChar32 cp = c.v[k++];
            if (U16_IS_LEAD(cp) && k < e && U16_IS_TRAIL(c.v[k])) {
                cp = U16_GET_SUPPLEMENTARY(cp, c.v[k++]);
            } else if (U16_IS_SURROGATE(cp)) {
                // a lone surrogate has no encoding in any Unicode form
                if (!c.subst)
                    continue;
                cp = c.subst;
            }
            used += putUnicode(c.outKind, cp, p + used);
        }
        c.gEnd[g] = static_cast<int32_t>(used);
    }
}

/* Encodes c.v[0..vEnd) with ICU from the initial state, flushing at the end,
 * into c.t (offsets in c.toff); the length in len. */
bool encodeIcu(Converter& c, size_t vEnd, size_t& len)
{
    size_t cap = vEnd * static_cast<size_t>(c.outMaxChar) + 64;
    for (int attempt = 0; attempt < 8; ++attempt, cap *= 2) {
        c.t.resize(cap);
        c.toff.resize(cap);
        ucnv_resetFromUnicode(c.out);
        const UChar* vBase = c.v.data();
        const UChar* s = vBase;
        const UChar* sEnd = vBase + vEnd;
        char* tBase = c.t.data();
        char* t = tBase;
        char* tEnd = tBase + cap;
        bool overflow = false;
        for (int guard = 0;; ++guard) {
            int32_t from = static_cast<int32_t>(s - vBase);
            char* t0 = t;
            int32_t* offs = c.toff.data() + (t - tBase);
            UErrorCode err = U_ZERO_ERROR;
            ucnv_fromUnicode(c.out, &t, tEnd, &s, sEnd, offs, true, &err);
            for (char* q = t0; q < t; ++q, ++offs)
                *offs = *offs < 0 ? -1 : *offs + from;
            if (err == U_BUFFER_OVERFLOW_ERROR) {
                overflow = true;
                break;
            }
            if (err == U_INVALID_CHAR_FOUND || err == U_ILLEGAL_CHAR_FOUND ||
                err == U_TRUNCATED_CHAR_FOUND) {
                if (guard > static_cast<int>(vEnd) + 4)
                    return false;
                UChar bad[32];
                int8_t badLen = 32;
                UErrorCode e2 = U_ZERO_ERROR;
                ucnv_getInvalidUChars(c.out, bad, &badLen, &e2);
                if (U_FAILURE(e2) || badLen < 0)
                    badLen = 0;
                int32_t at = std::max<int32_t>(static_cast<int32_t>(s - vBase) - badLen, 0);
                UChar32 cp = badLen > 0 ? bad[0] : 0xFFFD;
                if (badLen == 2 && U16_IS_LEAD(bad[0]) && U16_IS_TRAIL(bad[1]))
                    cp = U16_GET_SUPPLEMENTARY(bad[0], bad[1]);
                if (cp != 0xFEFF && c.subst) {
                    const UChar* ss = &c.subst;
                    char* t1 = t;
                    e2 = U_ZERO_ERROR;
                    ucnv_fromUnicode(c.out, &t, tEnd, &ss, ss + 1, nullptr, false, &e2);
                    if (e2 == U_BUFFER_OVERFLOW_ERROR) {
                        overflow = true;
                        break;
                    }
                    for (char* q = t1; q < t; ++q)
                        c.toff[static_cast<size_t>(q - tBase)] = at;
                }
                continue;
            }
            if (U_FAILURE(err))
                return false;
            break;
        }
        if (!overflow) {
            len = static_cast<size_t>(t - tBase);
            return true;
        }
    }
    return false;
}

/* Byte ends per character from the offsets of an ICU encoding. */
void mapIcuBytes(Converter& c, size_t chars, size_t len)
{
    c.gEnd.resize(chars);
    size_t j = 0;
    for (size_t g = 0; g < chars; ++g) {
        int32_t limit = c.gV[g + 1];
        while (j < len && c.toff[j] < limit)
            ++j;
        c.gEnd[g] = static_cast<int32_t>(j);
    }
    if (chars > 0)
        c.gEnd[chars - 1] = static_cast<int32_t>(len); // a flushed tail goes with the last
    if (c.outAsciiFix) {
        int32_t prev = 0;
        for (size_t g = 0; g < chars; ++g) {
            if (c.gEnd[g] - prev == 1 && c.gV[g + 1] - c.gV[g] == 1 && c.v[c.gV[g]] < 0x80)
                c.t[static_cast<size_t>(prev)] = static_cast<char>(c.v[c.gV[g]]);
            prev = c.gEnd[g];
        }
    }
}

/* ---- one step ------------------------------------------------------------ */

/* The line-end and mark state a step starts from. */
bool startCr(CCONV_ENCODE* st, const Converter& c, uint32_t word)
{
    int32_t carry = st->Carry[0];
    bool cr = carry == 1 ? true : carry == 2 ? false : (word & kWordCr) != 0;
    return c.lineConv && cr;
}

int finishStep(CCONV_ENCODE* st, int32_t pos, int64_t written, bool cr, uint32_t iso,
               bool bomPending, bool failed)
{
    st->SrcPos = pos;
    st->Produced += static_cast<int32_t>(written);
    st->Carry[0] = cr ? 1 : 2;
    storeWord(st, kStateWordOffset,
              static_cast<int32_t>(kWordValid | (cr ? kWordCr : 0u) | (iso & kWordIsoMask)));
    storeWord(st, kStartOfOutputOffset, bomPending ? 1 : 0);
    if (failed) {
        st->Result = 1;
        return kConvertFailed;
    }
    st->Result = 0;
    return pos >= st->SrcLen ? kConvertDone : kConvertStopped;
}

int convertDirect(CCONV_ENCODE* st, Converter& c)
{
    uint32_t word = static_cast<uint32_t>(loadWord(st, kStateWordOffset));
    if (!(word & kWordValid))
        word = 0;
    FastStep s;
    s.src = static_cast<const uint8_t*>(st->Src);
    s.pos = st->SrcPos;
    s.len = st->SrcLen;
    int64_t room = std::max<int32_t>(st->Room, 0);
    s.room = std::min<int64_t>(room, static_cast<int64_t>(INT32_MAX) - st->Produced);
    s.dst = static_cast<uint8_t*>(st->Dst) + st->Produced;
    s.written = 0;
    s.cr = startCr(st, c, word);
    s.bomPending = loadWord(st, kStartOfOutputOffset) != 0;
    runFast(c.fastSrc, c.fast, s);
    return finishStep(st, s.pos, s.written, s.cr, 0, s.bomPending, false);
}

/* Fills c.asciiByte: the byte of each printable ASCII character that the
 * ICU output writes as that one byte from its initial state, without a
 * substitute and without a shift, with the byte the ICU road then writes
 * (see mapIcuBytes). A set that writes a run of them otherwise than byte
 * by byte gets an empty table. */
void buildAsciiBytes(Converter& c)
{
    c.asciiKnown = true;
    std::fill(std::begin(c.asciiByte), std::end(c.asciiByte), int16_t(-1));
    if (!c.out || (c.outKind != OutKind::Icu && c.outKind != OutKind::IcuStateful))
        return;
    UChar run[0x80];
    char want[0x80];
    int32_t count = 0;
    for (UChar ch = 0x20; ch < 0x7F; ++ch) {
        char bytes[32];
        UErrorCode err = U_ZERO_ERROR;
        const int32_t n = ucnv_fromUChars(c.out, bytes, sizeof bytes, &ch, 1, &err);
        if (U_FAILURE(err) || n != 1)
            continue;
        c.asciiByte[ch] = static_cast<uint8_t>(c.outAsciiFix ? static_cast<char>(ch) : bytes[0]);
        run[count] = ch;
        want[count++] = bytes[0];
    }
    char got[4 * 0x80 + 32];
    UErrorCode err = U_ZERO_ERROR;
    const int32_t n = ucnv_fromUChars(c.out, got, sizeof got, run, count, &err);
    ucnv_resetFromUnicode(c.out);
    if (U_FAILURE(err) || n != count || std::memcmp(got, want, size_t(count)) != 0)
        std::fill(std::begin(c.asciiByte), std::end(c.asciiByte), int16_t(-1));
}

/* A step of UTF-16 text that is printable ASCII alone, into an ICU output
 * set that writes each such character as one byte of its own: the bytes
 * of the ICU road without ICU (most pieces of text a document filter
 * converts one by one are short runs of ASCII). Gives -1, having done
 * nothing, for any other step. */
int convertAscii(CCONV_ENCODE* st, Converter& c)
{
    const int32_t pos = st->SrcPos;
    const int32_t len = st->SrcLen;
    if ((len - pos) % 2 != 0)
        return -1;
    const int64_t count = (len - pos) / 2;
    int64_t room = std::max<int32_t>(st->Room, 0);
    room = std::min<int64_t>(room, static_cast<int64_t>(INT32_MAX) - st->Produced);
    if (count > room)
        return -1;
    if (!c.asciiKnown)
        buildAsciiBytes(c);
    const uint8_t* src = static_cast<const uint8_t*>(st->Src) + pos;
    const int hi = c.srcUtf16 == 1 ? 0 : 1;
    for (int64_t i = 0; i < count; ++i) {
        const uint8_t* u = src + 2 * i;
        if (u[hi] != 0 || u[1 - hi] >= 0x80 || c.asciiByte[u[1 - hi]] < 0)
            return -1;
    }
    uint8_t* dst = static_cast<uint8_t*>(st->Dst) + st->Produced;
    for (int64_t i = 0; i < count; ++i)
        dst[i] = static_cast<uint8_t>(c.asciiByte[src[2 * i + 1 - hi]]);
    // As the ICU road leaves it: no CR last, no ISO-2022 source state, and
    // the mark (none in these sets) settled by the first bytes.
    const bool bomPending = count == 0 && loadWord(st, kStartOfOutputOffset) != 0;
    return finishStep(st, len, count, false, 0, bomPending, false);
}

int convertStep(CCONV_ENCODE* st, Converter& c)
{
    if (c.fastSrc != FastSet::None && c.fast.set != FastSet::None)
        return convertDirect(st, c);
    if (c.srcUtf16 && !c.srcHighBit) {
        const int rc = convertAscii(st, c);
        if (rc >= 0)
            return rc;
    }

    const uint8_t* src = static_cast<const uint8_t*>(st->Src);
    const int32_t len = st->SrcLen;
    int32_t pos = st->SrcPos;
    if (c.srcHighBit) {
        c.hb.assign(src, src + len);
        for (uint8_t& b : c.hb)
            if (b >= 0x21 && b <= 0x7E)
                b |= 0x80;
        src = c.hb.data();
    }
    int64_t room = std::max<int32_t>(st->Room, 0);
    room = std::min<int64_t>(room, static_cast<int64_t>(INT32_MAX) - st->Produced);
    uint8_t* dst = static_cast<uint8_t*>(st->Dst) + st->Produced;
    int64_t written = 0;

    uint32_t word = static_cast<uint32_t>(loadWord(st, kStateWordOffset));
    if (!(word & kWordValid))
        word = 0;
    bool cr = startCr(st, c, word);
    uint32_t iso = word & kWordIsoMask;
    if (c.srcKind != SrcKind::Iso2022 || !validIsoState(iso))
        iso = 0;
    bool bomPending = loadWord(st, kStartOfOutputOffset) != 0;

    bool stopped = false;
    bool failed = false;
    while (pos < len && !stopped) {
        int64_t avail = room - written;
        bool tailIncomplete = false;
        size_t n = 0;
        int32_t complete = pos;
        if (c.srcKind == SrcKind::Icu || c.srcKind == SrcKind::WordPerfect ||
            c.srcKind == SrcKind::Cid || c.srcKind == SrcKind::Single) {
            // Every chunk starts afresh; a cut character is decoded again
            // by the next chunk from its first byte.
            size_t cap =
                static_cast<size_t>(std::clamp<int64_t>(avail / c.outMinChar + 64, 256, 8192));
            Decoded d;
            if (c.srcKind == SrcKind::WordPerfect) {
                d = decodeWp(c, src, pos, len, cap, n, complete);
            } else if (c.srcKind == SrcKind::Cid) {
                d = decodeCid(c, src, pos, len, cap, n, complete);
            } else if (c.srcKind == SrcKind::Single) {
                d = decodeSingle(c, src, pos, len, cap, n, complete);
            } else {
                ucnv_resetToUnicode(c.src);
                d = decode(c, src, pos, len, cap, true, n, complete);
            }
            if (d == Decoded::Failed) {
                failed = true;
                break;
            }
            if (d == Decoded::Overflow && n > 0) {
                size_t keep = lastCharStart(c, n);
                complete = std::max(c.uoff[keep], pos);
                n = keep;
            }
        } else {
            // Stateful sources decode a slice in one go (the buffer grows
            // rather than cutting a shifted run); ISO-2022 restarts from the
            // state that the consumed bytes left.
            int32_t sliceEnd = len;
            if (c.srcKind == SrcKind::Iso2022) {
                int64_t slice = std::clamp<int64_t>(avail + 64, 256, 8192);
                sliceEnd = static_cast<int32_t>(std::min<int64_t>(len, pos + slice));
            }
            size_t cap = 2 * static_cast<size_t>(sliceEnd - pos) + 64;
            Decoded d;
            for (;;) {
                ucnv_resetToUnicode(c.src);
                if (c.srcKind == SrcKind::Iso2022)
                    primeIso2022(c, iso);
                d = decode(c, src, pos, sliceEnd, cap, false, n, complete);
                if (d != Decoded::Overflow || cap > (1u << 28))
                    break;
                cap *= 2;
            }
            if (d != Decoded::Ok) {
                failed = true;
                break;
            }
            // A partial character at the very end stays inside the decoder;
            // decoding it again from a reset state could misread it.
            tailIncomplete = sliceEnd == len && complete < len;
        }
        if (n == 0) {
            if (complete > pos) {
                // bytes that decode to nothing, such as shift sequences
                if (c.srcKind == SrcKind::Iso2022)
                    iso = scanIso2022(iso, c.isoFamily, src, pos, complete);
                pos = complete;
                if (!tailIncomplete)
                    continue;
            }
            break; // the source ends inside a character
        }

        bool crBefore = cr;
        size_t chars = buildChars(c, src, n, pos, complete, cr);
        cr = crBefore;
        size_t tLen = 0;
        if (c.outKind == OutKind::Icu || c.outKind == OutKind::IcuStateful) {
            if (!encodeIcu(c, c.v.size(), tLen)) {
                failed = true;
                break;
            }
            mapIcuBytes(c, chars, tLen);
        } else {
            encodeUnicode(c, chars);
        }

        size_t k = 0;
        size_t bytes = 0;
        if (c.outKind == OutKind::IcuStateful && c.gEnd[chars - 1] > avail) {
            // A shifted encoding is only complete with its closing shift:
            // encode shorter prefixes until one fits with it. The cut goes
            // before an ASCII character where it can, so that the next step
            // does not open with a shift right behind this one's closing
            // shift (strict decoders flag back-to-back escapes).
            while (k < chars && c.gEnd[k] <= avail)
                ++k;
            size_t ascii = k;
            while (ascii > 0 && c.gV[ascii] < c.gV[ascii + 1] && c.v[c.gV[ascii]] >= 0x80)
                --ascii;
            if (ascii > 0)
                k = ascii;
            while (k > 0) {
                if (!encodeIcu(c, static_cast<size_t>(c.gV[k]), tLen)) {
                    failed = true;
                    break;
                }
                if (static_cast<int64_t>(tLen) <= avail)
                    break;
                --k;
            }
            if (failed)
                break;
            bytes = k > 0 ? tLen : 0;
        } else {
            for (; k < chars; ++k) {
                int64_t need = c.gEnd[k] + ((bomPending && c.gEnd[k] > 0) ? c.bomLen : 0);
                if (need > avail)
                    break;
            }
            bytes = k > 0 ? static_cast<size_t>(c.gEnd[k - 1]) : 0;
        }
        if (bytes > 0) {
            if (bomPending) {
                std::memcpy(dst + written, c.bom, static_cast<size_t>(c.bomLen));
                written += c.bomLen;
                bomPending = false;
            }
            std::memcpy(dst + written, c.t.data(), bytes);
            written += static_cast<int64_t>(bytes);
        }
        if (k > 0)
            cr = c.gCr[k - 1] != 0;
        int32_t next = k < chars ? c.gSrc[k] : complete;
        if (c.srcKind == SrcKind::Iso2022)
            iso = scanIso2022(iso, c.isoFamily, src, pos, next);
        pos = next;
        if (k < chars || tailIncomplete)
            stopped = true;
    }

    return finishStep(st, pos, written, cr, iso, bomPending, failed);
}

/* The heap state when it belongs to this very record. */
template <class Record> Converter* ownedImpl(CCONV_ENCODE* st, const Record& rs)
{
    if (rs.magic != kMagic || !st->Impl || rs.cookie != cookieOf(st, st->Impl))
        return nullptr;
    return static_cast<Converter*>(st->Impl);
}

/* The output options a converter was opened for. Compared field by field:
 * callers that convert a piece at a time open and terminate a record for
 * every piece. */
struct OutputKey {
    int32_t outBigEndian = 0, lineConv = 0, lineEnd = 0, icuOnly = 0;
    uint16_t subst1 = 0, subst2 = 0;
    char outName[kMaxSetName + 1] = {};

    bool operator==(const OutputKey& o) const
    {
        return outBigEndian == o.outBigEndian && lineConv == o.lineConv && lineEnd == o.lineEnd &&
               icuOnly == o.icuOnly && subst1 == o.subst1 && subst2 == o.subst2 &&
               std::strcmp(outName, o.outName) == 0;
    }
};

OutputKey outputKey(const RecordState& rs)
{
    OutputKey k;
    k.outBigEndian = rs.outBigEndian;
    k.lineConv = rs.lineConv;
    k.lineEnd = rs.lineEnd;
    k.icuOnly = rs.icuOnly;
    k.subst1 = rs.subst1;
    k.subst2 = rs.subst2;
    const size_t n = strnlen(rs.outName, kMaxSetName);
    std::memcpy(k.outName, rs.outName, n);
    return k;
}

/* Converters of terminated records, kept by the thread that terminated
 * them. Callers that terminate after every buffer and then switch the
 * source again (the Word filter's contract, the text sinks) get the same
 * ICU converters back instead of opening them for every buffer. */
class ParkedConverters
{
public:
    ~ParkedConverters()
    {
        for (Slot& s : slots_)
            delete s.c;
    }

    Converter* take(const OutputKey& key)
    {
        for (Slot& s : slots_) {
            if (s.c && s.key == key) {
                Converter* c = s.c;
                s.c = nullptr;
                return c;
            }
        }
        return nullptr;
    }

    void park(Converter* c, const OutputKey& key)
    {
        // A stateful source may have grown the work buffers to a whole
        // buffer's size: those are not kept.
        size_t held = (c->u.capacity() + c->v.capacity()) * sizeof(UChar) +
                      (c->uoff.capacity() + c->gSrc.capacity() + c->gV.capacity() +
                       c->gEnd.capacity() + c->toff.capacity()) *
                          sizeof(int32_t) +
                      c->gCr.capacity() + c->t.capacity();
        if (held > (1u << 20))
            shrink(*c);
        Slot* slot = &slots_[0];
        for (Slot& s : slots_) {
            if (!s.c) {
                slot = &s;
                break;
            }
            if (s.age < slot->age)
                slot = &s;
        }
        delete slot->c;
        slot->c = c;
        slot->key = key;
        slot->age = ++clock_;
    }

private:
    static void shrink(Converter& c)
    {
        std::vector<UChar>().swap(c.u);
        std::vector<UChar>().swap(c.v);
        std::vector<int32_t>().swap(c.uoff);
        std::vector<int32_t>().swap(c.gSrc);
        std::vector<int32_t>().swap(c.gV);
        std::vector<int32_t>().swap(c.gEnd);
        std::vector<int32_t>().swap(c.toff);
        std::vector<uint8_t>().swap(c.gCr);
        std::vector<char>().swap(c.t);
    }

    struct Slot {
        Converter* c = nullptr;
        OutputKey key;
        uint64_t age = 0;
    };
    Slot slots_[4];
    uint64_t clock_ = 0;
};

thread_local ParkedConverters t_parked;

void releaseImpl(CCONV_ENCODE* st, RecordState& rs)
{
    if (Converter* c = ownedImpl(st, rs)) {
        try {
            t_parked.park(c, outputKey(rs));
        } catch (...) {
            delete c;
        }
    }
    st->Impl = nullptr;
    rs.cookie = 0;
}

Converter* createImpl(CCONV_ENCODE* st, RecordState& rs)
{
    std::unique_ptr<Converter> c(t_parked.take(outputKey(rs)));
    if (!c) {
        c.reset(new (std::nothrow) Converter);
        if (!c || !openOutput(*c, rs))
            return nullptr;
    }
    st->Impl = c.release();
    rs.cookie = cookieOf(st, st->Impl);
    return static_cast<Converter*>(st->Impl);
}

} // namespace

extern "C" {

int cconvInitConvert(CCONV_ENCODE* st, const CCONV_DSTOPTION* opt, const void* outName)
{
    if (!st)
        return 1;
    RecordState rs = loadState(st);
    if (rs.magic == kMagic)
        releaseImpl(st, rs);
    std::memset(rawOf(st) + kPrivateStart, 0, sizeof(CCONV_ENCODE) - kPrivateStart);
    std::string name;
    if (!opt || !readSetName(outName, name))
        return 1;
    rs = RecordState();
    rs.magic = kMagic;
    rs.outBigEndian = opt->BigEndian != 0;
    rs.lineConv = opt->LineConv != 0;
    rs.lineEnd = opt->LineEnd >= 1 && opt->LineEnd <= 5 ? opt->LineEnd : 1;
    rs.subst1 = opt->Subst1;
    rs.subst2 = opt->Subst2;
    // Tests and comparisons send every set through ICU with this variable.
    const char* icuOnly = std::getenv("QUILLFRAME_CCONV_ICU_ONLY");
    rs.icuOnly = icuOnly && *icuOnly && std::strcmp(icuOnly, "0") != 0;
    std::memcpy(rs.outName, name.c_str(), name.size() + 1);
    try {
        if (!createImpl(st, rs)) {
            std::memset(rawOf(st) + kPrivateStart, 0, sizeof(CCONV_ENCODE) - kPrivateStart);
            return 1;
        }
    } catch (...) {
        return 1;
    }
    storeState(st, rs);
    storeWord(st, kStartOfOutputOffset, opt->WriteBom ? 1 : 0);
    return 0;
}

int cconvChgCharset(CCONV_ENCODE* st, const CCONV_SRCOPTION* opt, const void* srcName)
{
    if (!st)
        return 1;
    RecordState rs = loadState(st);
    if (rs.magic != kMagic)
        return 1;
    int result = 1;
    try {
        Converter* c = ownedImpl(st, rs);
        if (!c) {
            st->Impl = nullptr;
            c = createImpl(st, rs);
        }
        std::string name;
        bool bigEndian = opt ? opt->BigEndian != 0 : true;
        if (c && readSetName(srcName, name) && openSource(*c, name, bigEndian)) {
            rs.sourceSet = 1;
            rs.srcBigEndian = bigEndian;
            std::memcpy(rs.srcName, name.c_str(), name.size() + 1);
            result = 0;
        } else {
            if (c)
                closeSource(*c);
            rs.sourceSet = 0;
        }
    } catch (...) {
        rs.sourceSet = 0;
    }
    storeState(st, rs);
    return result;
}

int cconvConvert(CCONV_ENCODE* st)
{
    if (!st)
        return kConvertFailed;
    const RecordHead rs = loadHead(st);
    Converter* c = ownedImpl(st, rs);
    if (!c || !c->sourceReady || !rs.sourceSet || st->SrcLen < 0 || st->SrcPos < 0 ||
        st->SrcPos > st->SrcLen || (!st->Src && st->SrcPos < st->SrcLen) || !st->Dst ||
        st->Produced < 0) {
        st->Result = 1;
        return kConvertFailed;
    }
    if (st->SrcPos == st->SrcLen) {
        st->Result = 0;
        return kConvertDone;
    }
    try {
        return convertStep(st, *c);
    } catch (...) {
        st->Result = 1;
        return kConvertFailed;
    }
}

// The set is found as openOutput finds it, so the answer is the mark a
// conversion into it starts with.
int VYR_GetGroupByteOrderMark(const char* setName, int bigEndian, unsigned char mark[4])
{
    std::string name;
    if (!mark || !readSetName(setName, name))
        return 0;
    FastSet set = fastSetOfName(name, bigEndian != 0, true);
    if (set == FastSet::None) {
        UConverter* cnv = openIcu(name);
        if (!cnv)
            return 0;
        set = fastSetOfType(ucnv_getType(cnv), bigEndian != 0, true);
        ucnv_close(cnv);
    }
    return byteOrderMark(set, mark);
}

int VYR_GetGroupName(const char* setName, char* buf, int size)
{
    std::string name;
    if (!buf || size <= 0 || !readSetName(setName, name))
        return 0;
    try {
        std::string ours = ownNameFor(name);
        if (ours.empty())
            ours = name;
        if (ours.size() + 1 > static_cast<size_t>(size))
            return 0;
        std::memcpy(buf, ours.c_str(), ours.size() + 1);
        return static_cast<int>(ours.size());
    } catch (...) {
        return 0;
    }
}

int cconvTermConvert(CCONV_ENCODE* st)
{
    if (!st)
        return 0;
    RecordState rs = loadState(st);
    if (rs.magic == kMagic) {
        releaseImpl(st, rs);
        storeState(st, rs);
    }
    return 0;
}

} // extern "C"
