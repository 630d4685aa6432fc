#ifndef ZTUTILCOUNTERSTYLETABLE_H
#define ZTUTILCOUNTERSTYLETABLE_H

#include <cstdint>

#include "ZtBuiltinNames.h"

namespace ZtCommonNS {

// The table holds no pointers (texts are offsets into one array), so that
// nothing in it is relocated when the library loads.
struct AdditiveTupleDef {
    int32_t weight;
    uint32_t text; // offset in kCounterStyleTexts
};

// One predefined counter style; everything not given keeps the defaults of
// a new CounterStyle.
struct PredefinedCounterStyleDef {
    uint32_t name;   // offset in kCounterStyleNames; lower case, the table sorted by it
    int32_t system;  // builtin name id
    int32_t symbols; // first entry of its list in kCounterStyleSymbols, or -1
    int32_t tuples;  // first entry in kCounterStyleTuples (in the order added), or -1
    int32_t tupleCount;
    int32_t suffix;   // offset in kCounterStyleTexts; -1: the default ". "
    int32_t negative; // offset in kCounterStyleTexts; -1: the default "-"
    int32_t fallback; // builtin name id
    int32_t first;
    bool hasRange;
    long long rangeLower;
    long long rangeUpper;
};

// Ends each list of symbols in kCounterStyleSymbols.
constexpr uint32_t kCounterStyleListEnd = 0xFFFFFFFFu;

extern const char kCounterStyleNames[];     // NUL-terminated names
extern const char16_t kCounterStyleTexts[]; // NUL-terminated texts
extern const uint32_t kCounterStyleSymbols[];
extern const AdditiveTupleDef kCounterStyleTuples[];

constexpr int kPredefinedCounterStyleCount = 137;
extern const PredefinedCounterStyleDef kPredefinedCounterStyles[kPredefinedCounterStyleCount];

} // namespace ZtCommonNS

#endif
