#ifndef ZTTOKENIZERINTERNAL_H
#define ZTTOKENIZERINTERNAL_H

#include "ZtTokenizer.h"

namespace ZtCommonNS {
namespace ZtTokenizerInternal {

// The XML 1.0 (fifth edition) name characters without the colon, for
// single UTF-16 units: surrogates are never name characters.
bool isNameStartUnit(UChar c);
bool isNameUnit(UChar c);
// The quoting style of the variant's strings (7, 43 or 3).
ZtUtil::QuoteMode quoteModeOf(ZtTokenizer::TokenizerType type);

} // namespace ZtTokenizerInternal
} // namespace ZtCommonNS

#endif
