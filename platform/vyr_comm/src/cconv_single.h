/*
 * The single-byte source sets that ICU, as Debian builds its data, lacks,
 * decoded by our own table: ISO-8859-16 (Latin-10), which mail and web
 * pages in Polish, Romanian, Croatian, Hungarian and Slovenian declare.
 */
#ifndef VYR_CCONV_SINGLE_H
#define VYR_CCONV_SINGLE_H

#include <unicode/umachine.h>

#include <string>

namespace vyr_cconv {

struct SingleSet;

/* The set a name (one of its IANA names, any case) stands for, or null. */
const SingleSet* singleSetOfName(const std::string& name);

/* Our name of the set ("ISO-8859-16"). */
const char* singleSetName(const SingleSet& set);

/* The character of one byte; every byte of these sets has one. */
UChar singleDecode(const SingleSet& set, unsigned char byte);

} // namespace vyr_cconv

#endif
