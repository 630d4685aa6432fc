#ifndef OOXNAMETABLE_H
#define OOXNAMETABLE_H

#include "OoxNameEnum.h"

namespace OoxCommon {

// The texts of the OOXML name table, indexed by id (generated from
// tables/oox_names.txt).
extern const char16_t* const kOXNameTexts[OX_NAME_COUNT];

} // namespace OoxCommon

#endif
