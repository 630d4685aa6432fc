// The exported protocol entries of both 1-2-3 plug-ins; each plug-in's entry
// unit defines the runText and runProperty they call. Nothing thrown
// crosses the C boundary.
#include "lotus_output.h"
#include "vyr_protocol.h"

using vyrlotus::guardedCall;

extern "C" {

// The null stream selects file output and the null page the whole workbook. The callback parameter
// is accepted but not used.
QF_EXPORT int GetTextWithErrCallback(const char* src, const char* dst, TEXTINFO_V5* ti,
                                     VYR_DOCINFO* di, OleErrCallback)
{
    return guardedCall([&] { return vyrlotus::runText(src, dst, nullptr, ti, nullptr, di); });
}

// Here the path is null instead; runText answers 21 if the stream is null too.
QF_EXPORT int GetTextStreamWithErrCallback(const char* src, std::ostream* os, TEXTINFO_V5* ti,
                                           VYR_DOCINFO* di, OleErrCallback)
{
    return guardedCall([&] { return vyrlotus::runText(src, nullptr, os, ti, nullptr, di); });
}

QF_EXPORT int GetPageTextWithErrCallback(const char* src, const char* dst, TEXTINFO_V5* ti,
                                         int* page, VYR_DOCINFO* di, OleErrCallback)
{
    // Refused here because runText would take a null page as a request for the whole workbook.
    if (!page)
        return 21;
    return guardedCall([&] { return vyrlotus::runText(src, dst, nullptr, ti, page, di); });
}

QF_EXPORT int GetPageTextStreamWithErrCallback(const char* src, std::ostream* os, TEXTINFO_V5* ti,
                                               int* page, VYR_DOCINFO* di, OleErrCallback)
{
    // The same check as for the file form, again so that a missing page does not turn into a full
    // export.
    if (!page)
        return 21;
    return guardedCall([&] { return vyrlotus::runText(src, nullptr, os, ti, page, di); });
}

// Null arguments are left to runProperty, which returns 21 for a missing src, ti or prop.
QF_EXPORT int GetProperty(const char* src, TEXTINFO_V5* ti, VYR_PROPERTY* prop, VYR_DOCINFO* di)
{
    return guardedCall([&] { return vyrlotus::runProperty(src, ti, prop, di); });
}

} // extern "C"
