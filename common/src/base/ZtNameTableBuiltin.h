#ifndef ZTNAMETABLEBUILTIN_H
#define ZTNAMETABLEBUILTIN_H

namespace ZtCommonNS {

// Number of builtin name entries, the empty entry 0 included.
constexpr int kBuiltinNameCount = 2842;
// NUL-terminated texts of the builtin names, index = id; entry 0 is empty.
extern const char16_t* const kBuiltinNameTexts[kBuiltinNameCount];

} // namespace ZtCommonNS

#endif
