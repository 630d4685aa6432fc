// Generated file: do not edit by hand.
#ifndef ZTUTILENCODINGTABLE_H
#define ZTUTILENCODINGTABLE_H

#include <cstdint>

namespace ZtCommonNS {

struct EncodingAlias {
    const char16_t* alias;
    int32_t canonical; // builtin name id
};

constexpr int kEncodingAliasCount = 82;
extern const EncodingAlias kEncodingAliases[kEncodingAliasCount];

} // namespace ZtCommonNS

#endif
