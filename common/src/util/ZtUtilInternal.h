#ifndef ZTUTILINTERNAL_H
#define ZTUTILINTERNAL_H

#include <string>

#include "ZtUtil.h"

namespace ZtCommonNS {
namespace ZtUtilInternal {

// Writes the decimal digits of a 64-bit value ("-" first when negative) at
// out, which has room for 21 characters, and returns the position behind the
// last character.
char* toString64Sub(char* out, long long value);
// Upper-case hexadecimal digits of value without leading zeros ("0" for 0).
std::string toString64HexSub(unsigned long long value);
// The global charset alias map (null after ZtUtil::cleanup).
EncodingMap* encodingMap();
// Frees the predefined counter styles and their map; the caller holds the
// global lock.
void freePredefinedCounterStyles();

} // namespace ZtUtilInternal
} // namespace ZtCommonNS

#endif
