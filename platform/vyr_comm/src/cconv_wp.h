/*
 * The WordPerfect source sets of the converter: "JWPCODE", the two-byte text
 * codes of WordPerfect documents of language byte 128, and
 * "JWP_SPEC_CODE", the extended characters as the pair character-set
 * number, character number. ICU has neither; they are decoded here.
 */
#ifndef VYR_CCONV_WP_H
#define VYR_CCONV_WP_H

#include <unicode/umachine.h>

#include <cstdint>
#include <string>

namespace vyr_cconv {

enum class WpSet { None, Text, Extended };

/* The WordPerfect set a name (case-blind) stands for, or WpSet::None. */
WpSet wpSetOfName(const std::string& name);

/* The character of one code of a set, given as its first and second byte
 * in the order the set reads them; U+FFFD for a code the set does not
 * hold. */
UChar wpDecode(WpSet set, uint8_t first, uint8_t second);

} // namespace vyr_cconv

#endif
