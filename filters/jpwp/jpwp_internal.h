// The entries of the three Japanese word-processor filters, as the plug-in
// units call them: JBW (block file chained through block-info blocks), WRT
// (linked 256-byte blocks) and OASYS (1024-byte blocks of line records).
#ifndef VYR_JPWP_INTERNAL_H
#define VYR_JPWP_INTERNAL_H

#include "vyr_protocol.h"

#include <ostream>

namespace vyrjbw {
// Text of src into the output file dst, or into os when dst is null.
int jbwText(const char* src, const char* dst, std::ostream* os, TEXTINFO_V5* ti, VYR_DOCINFO* di);
int jbwProperty(const char* src, TEXTINFO_V5* ti, VYR_PROPERTY* prop);
} // namespace vyrjbw

namespace vyrwrt {
int wrtText(const char* src, const char* dst, std::ostream* os, TEXTINFO_V5* ti);
} // namespace vyrwrt

namespace vyroas {
// fen: the caller's FEN (GetText5WithErrCallback), else null.
int oasText(const char* src, const char* dst, std::ostream* os, TEXTINFO_V5* ti, VYR_DOCINFO* di,
            FEN* fen);
int oasProperty(const char* src, TEXTINFO_V5* ti, VYR_PROPERTY* prop, VYR_DOCINFO* di);
} // namespace vyroas

#endif
