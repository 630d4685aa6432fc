// The OASYS filter's character mapping (oas_map.cpp), used by the text walk
// and the property reader (oas_text.cpp).
#ifndef VYR_OAS_INTERNAL_H
#define VYR_OAS_INTERNAL_H

#include "jpwp_common.h"

#include <cstdint>
#include <vector>

namespace vyroas {

// A line of "OASYS_ONLINE" units, two bytes each.
using Line = std::vector<uint8_t>;

bool isKEI(uint16_t code);
bool isARROW(uint16_t code);
bool isOASEXT(uint16_t code);

// Two half-width characters of a cell by the fixed table of the field type.
void HanConvert(Line& line, uint8_t c0, uint8_t c1, int type, int kanaMode);
// Two half-width characters by the document's own table at base.
void GetJisHan(Line& line, uint8_t c0, uint8_t c1, int page0, int page1, int64_t base,
               vyrjpwp::Input& in);
// A cell whose first byte is below 0x20.
void LowASCIIConvert(Line& line, uint8_t c0, uint8_t c1);
void KeitoJisKei(Line& line, uint16_t code);
void ArtoJisAr(Line& line, uint16_t code);
// The JIS X 0208 pair rewritten in Shift_JIS; false when it is none.
bool JistoSJis(uint8_t pair[2]);

} // namespace vyroas

#endif
