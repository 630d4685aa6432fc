#ifndef ZTVALUEINTERNAL_H
#define ZTVALUEINTERNAL_H

#include "ZtValue.h"

namespace ZtCommonNS {
namespace ZtValueInternal {

// Nesting bound of the walks over values inside values (text forms, lengths,
// colours, element-wise arithmetic): values are shared by reference, so a
// container can end up holding itself, and a walk must still end.
constexpr int kMaxDepth = 64;

// A float rounded by the caller, as int: NaN gives 0, values beyond the
// 32-bit range the nearest end of it.
int roundToInt(float r);

// The colour of a text that parses as a colour value; otherwise
// RGB_INVALID with svgForm, RGB_TRANSPARENT without.
ZtColor parseColorText(const UnicodeString& text, bool svgForm);

} // namespace ZtValueInternal
} // namespace ZtCommonNS

#endif
