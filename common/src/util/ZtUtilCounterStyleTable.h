#ifndef ZTUTILCOUNTERSTYLETABLE_H
#define ZTUTILCOUNTERSTYLETABLE_H

#include <cstdint>

#include "ZtBuiltinNames.h"

namespace ZtCommonNS {

struct AdditiveTupleDef {
    int32_t weight;
    const char16_t* text;
};

// One predefined counter style; everything not given keeps the defaults of
// a new CounterStyle.
struct PredefinedCounterStyleDef {
    const char* name;               // lower case; the table is sorted by it
    int32_t system;                 // builtin name id
    const char16_t* const* symbols; // null-terminated list of texts, or null
    const AdditiveTupleDef* tuples; // in the order added, or null
    int32_t tupleCount;
    const char16_t* suffix;   // null: the default ". "
    const char16_t* negative; // null: the default "-"
    int32_t fallback;         // builtin name id
    int32_t first;
    bool hasRange;
    long long rangeLower;
    long long rangeUpper;
};

constexpr int kPredefinedCounterStyleCount = 137;
extern const PredefinedCounterStyleDef kPredefinedCounterStyles[kPredefinedCounterStyleCount];

} // namespace ZtCommonNS

#endif
