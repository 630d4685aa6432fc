/*
 * Character-set names of the converter: our own names, the ICU converter
 * behind each, and the byte layout helpers that need no converter state.
 */
#ifndef VYR_CCONV_NAMES_H
#define VYR_CCONV_NAMES_H

#include <unicode/ucnv.h>

#include <cstddef>
#include <string>

namespace vyr_cconv {

/* How the bytes of a set are laid out, as far as the converter, CutStr and
 * the control-code strip care. */
enum class Layout {
    Utf8,
    Utf16,      /* byte order from the caller's flag */
    Utf16BE,
    Utf16LE,
    Utf32,      /* byte order from the caller's flag */
    Utf32BE,
    Utf32LE,
    Single,     /* one byte per character */
    ShiftJis,
    EucJp,
    DoubleByte, /* lead 0x81..0xFE followed by one byte (GBK, Big5, UHC, EUC-KR) */
    Gb18030,
    TwoByte,    /* two bytes per code (the WordPerfect sets, the CID collections) */
    Other       /* ask ICU */
};

/* The longest set name we accept; longer names are unknown. */
constexpr size_t kMaxSetName = 255;

/* Copies a NUL-terminated set name of at most kMaxSetName bytes into out;
 * false for null, empty or overlong names. */
bool readSetName(const void* name, std::string& out);

/* The ICU converter name for one of our names (case-blind) or, failing
 * that, the name as given, for ICU to resolve. */
std::string icuNameFor(const std::string& name);

/* The layout of a set, from our table or, for other names, from the type of
 * the ICU converter; Layout::Other when ICU does not know the name. */
Layout layoutOf(const std::string& name);

/* Opens the ICU converter of a set; null when ICU does not know it. The
 * caller closes it. */
UConverter* openIcu(const std::string& name);

/* Our name of the set that name opens ("ISO-8859-1" for latin1, l1 or
 * ISO8859-1, "WINDOWS31J" for Shift_JIS or cp932, "UTF-16" for UCS-2);
 * empty when ICU knows the set under none of our names, or not at all. */
std::string ownNameFor(const std::string& name);

/* ICU types whose conversions carry no state from one character to the
 * next (besides a partial character). */
bool isStatelessType(UConverterType type);

} // namespace vyr_cconv

#endif
