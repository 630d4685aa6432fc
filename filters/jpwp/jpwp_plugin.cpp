// The exported entries of one Japanese word-processor plug-in; the build
// names the filter (QF_JPWP_BUILD: 0 JBW, 1 WRT, 2 OASYS). Nothing thrown
// crosses the C boundary.
#include "jpwp_internal.h"

#include <new>

namespace {

// Runs one filter call and turns exceptions into result codes. The bad_alloc handler must stay
// ahead of the catch-all, or lack of memory would be reported as QF_ERR_IO.
template <class F> int guarded(F&& f) noexcept
{
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return QF_ERR_MEMORY;
    } catch (...) {
        return QF_ERR_IO;
    }
}

// Passes the call to the filter chosen at build time. The entries set either dst or os and leave
// the other null, which is how the filter knows its target.
int text(const char* src, const char* dst, VYR_OSTREAM* os, TEXTINFO_V5* ti, VYR_DOCINFO* di,
         FEN* fen)
{
#if QF_JPWP_BUILD == 0
    (void)fen;
    return vyrjbw::jbwText(src, dst, os, ti, di);
#elif QF_JPWP_BUILD == 1
    (void)di;
    (void)fen;
    return vyrwrt::wrtText(src, dst, os, ti);
#else
    return vyroas::oasText(src, dst, os, ti, di, fen);
#endif
}

} // namespace

extern "C" {

QF_EXPORT int GetTextWithErrCallback(const char* src, const char* dst, TEXTINFO_V5* ti,
                                     VYR_DOCINFO* di, OleErrCallback)
{
    // A null dst would mean stream output further down, so it is refused here, where no stream is
    // given.
    if (!dst)
        return QF_ERR_ARGUMENT;
    return guarded([&] { return text(src, dst, nullptr, ti, di, nullptr); });
}

QF_EXPORT int GetTextStreamWithErrCallback(const char* src, VYR_OSTREAM* os, TEXTINFO_V5* ti,
                                           VYR_DOCINFO* di, OleErrCallback)
{
    if (!os)
        return QF_ERR_ARGUMENT;
    return guarded([&] { return text(src, nullptr, os, ti, di, nullptr); });
}

#if QF_JPWP_BUILD == 0
// The JBW property reader takes no document info, so that argument is dropped here.
QF_EXPORT int GetProperty(const char* src, TEXTINFO_V5* ti, VYR_PROPERTY* prop, VYR_DOCINFO*)
{
    return guarded([&] { return vyrjbw::jbwProperty(src, ti, prop); });
}
#elif QF_JPWP_BUILD == 2
QF_EXPORT int GetText5WithErrCallback(const char* src, const char* dst, TEXTINFO_V5* ti,
                                      VYR_DOCINFO* di, FEN* fen, OleErrCallback)
{
    if (!dst)
        return QF_ERR_ARGUMENT;
    // This entry alone hands on a FEN; the filter then logs to the caller's handle and can carry a
    // byte total between calls.
    return guarded([&] { return text(src, dst, nullptr, ti, di, fen); });
}

QF_EXPORT int GetProperty(const char* src, TEXTINFO_V5* ti, VYR_PROPERTY* prop, VYR_DOCINFO* di)
{
    return guarded([&] { return vyroas::oasProperty(src, ti, prop, di); });
}
#endif

} // extern "C"
