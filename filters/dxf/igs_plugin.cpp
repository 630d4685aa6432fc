// The exported entries of libvyr_txigs. The error callback is accepted and
// never called: IGES files embed no objects.
#include "igs_internal.h"

extern "C" {

QF_EXPORT int GetTextWithErrCallback(const char* src, const char* dst, TEXTINFO_V5* ti,
                                     VYR_DOCINFO* di, OleErrCallback)
{
    return vyrigs::TextToFile(src, dst, ti, di);
}

QF_EXPORT int GetTextStreamWithErrCallback(const char* src, VYR_OSTREAM* os, TEXTINFO_V5* ti,
                                           VYR_DOCINFO* di, OleErrCallback)
{
    return vyrigs::TextToStream(src, os, ti, di);
}

QF_EXPORT int GetProperty(const char* src, TEXTINFO_V5* ti, VYR_PROPERTY* prop, VYR_DOCINFO* di)
{
    return vyrigs::PropertyOf(src, ti, prop, di);
}

} // extern "C"
