// The OOXML or ODF package that an embedded object keeps in a storage of a
// compound-file document, handed over as a memory stream. Used by the
// package filters for a document held in a storage of its parent, and by
// detection itself.
#ifndef VYR_DTCTCOMM_H
#define VYR_DTCTCOMM_H

#include "vyr_protocol.h"

namespace ZtCommonNS {
class ZtMemStream;
}

namespace VYR_dtctcomm_cpp {

// Writes the package held in the storage ("\1Ole10Native" native data, or
// the whole "Package" or "package_stream" stream) to the output side of
// out; false, with nothing written, when none of those streams opens or
// holds a package, or memory runs out. The storage stays the caller's.
QF_EXPORT bool getOoxOdfDataAsMemStream(tag_VYR_STORAGE* storage, ZtCommonNS::ZtMemStream& out);

} // namespace VYR_dtctcomm_cpp

#endif
