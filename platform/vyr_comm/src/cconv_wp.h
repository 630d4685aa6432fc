/*
 * The two-byte source sets of the converter that ICU lacks, decoded here:
 * the WordPerfect sets "JWPCODE", the two-byte text codes of WordPerfect
 * documents of language byte 128, and "JWP_SPEC_CODE", the extended
 * characters as the pair character-set number, character number; and
 * "OASYS_ONLINE", the units the OASYS filter collects a line in (00 xx a
 * single-byte character, hh ll a JIS X 0208 character, (hh + 0x80) ll a
 * vendor character).
 */
#ifndef VYR_CCONV_WP_H
#define VYR_CCONV_WP_H

#include <unicode/umachine.h>

#include <cstdint>
#include <string>

namespace vyr_cconv {

enum class WpSet { None, Text, Extended, Oasys };

/* The two-byte set a name (case-blind) stands for, or WpSet::None. */
WpSet wpSetOfName(const std::string& name);

/* The character of one code of a set, given as its first and second byte
 * in the order the set reads them; U+FFFD for a code the set does not
 * hold. */
UChar wpDecode(WpSet set, uint8_t first, uint8_t second);

} // namespace vyr_cconv

#endif
