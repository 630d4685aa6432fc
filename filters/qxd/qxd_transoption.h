// The option word decoded as the QuarkXPress filter decodes it; the
// slide-show filter takes the same decoding from here.
#ifndef VYR_QXD_TRANSOPTION_H
#define VYR_QXD_TRANSOPTION_H

#include "vyr_protocol.h"

#include <cstdint>

namespace vyrdtp {

struct TRANSOPT {
    int32_t bEmbed;           // 0x1000
    int32_t bRefuseEmbed;     // 0x2000 without 0x1000
    int32_t bSameOutput;      // 0x4000 with 0x1000
    int32_t bContinueOnError; // 0x8000 with 0x1000
    int32_t nLineEnd;         // 1 to 5 from 0x8 .. 0x80, the lowest bit set; 1 for none
    int32_t bSizeLimit;       // 0x400000
};

inline void TransOption(TRANSOPT* opt, uint32_t o)
{
    opt->bEmbed = (o & 0x1000) ? 1 : 0;
    opt->bRefuseEmbed = (o & 0x2000) && !(o & 0x1000) ? 1 : 0;
    opt->bSameOutput = (o & 0x4000) && (o & 0x1000) ? 1 : 0;
    opt->bContinueOnError = (o & 0x8000) && (o & 0x1000) ? 1 : 0;
    opt->nLineEnd = (o & 0x8)    ? 1
                    : (o & 0x10) ? 2
                    : (o & 0x20) ? 3
                    : (o & 0x40) ? 4
                    : (o & 0x80) ? 5
                                 : 1;
    opt->bSizeLimit = (o & QF_OPT_LIMIT) ? 1 : 0;
}

} // namespace vyrdtp

#endif
