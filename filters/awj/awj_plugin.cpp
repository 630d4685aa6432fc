// The exported entries of one plug-in: libvyr_txawj or libvyr_txcwj, as
// QF_AWJ_BUILD_CWJ says. The reader is shared; only the traits differ.
#include "awj_internal.h"

using namespace vyrawj;

namespace {

#if QF_AWJ_BUILD_CWJ
const AwjTraits& kTraits = kCwjTraits;
#else
const AwjTraits& kTraits = kAwjTraits;
#endif

} // namespace

extern "C" {

QF_EXPORT int GetTextWithErrCallback(const char* src, const char* dst, TEXTINFO_V5* ti,
                                     VYR_DOCINFO* di, OleErrCallback cb)
{
    return RunTextFile(kTraits, src, dst, ti, di, cb);
}

QF_EXPORT int GetTextStreamWithErrCallback(const char* src, VYR_OSTREAM* os, TEXTINFO_V5* ti,
                                           VYR_DOCINFO* di, OleErrCallback cb)
{
    return RunTextStream(kTraits, src, os, ti, di, cb);
}

QF_EXPORT int GetProperty(const char* src, TEXTINFO_V5* ti, VYR_PROPERTY* prop, VYR_DOCINFO* di)
{
    return RunProperty(kTraits, src, ti, prop, di);
}

#if QF_AWJ_BUILD_CWJ
// Kept for hosts that look the name up; it has nothing to do.
QF_EXPORT int GetWptblDSET()
{
    return 0;
}
#endif

} // extern "C"
