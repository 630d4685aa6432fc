// The exported entries of one DXF plug-in. This file is compiled once per
// plug-in with DXF_BUILD naming the build (dxf_build.h); the reader behind
// it is shared.
#include "dxf_internal.h"

#ifndef DXF_BUILD
#error "a DXF plug-in is compiled with its build number"
#endif

namespace {
constexpr vyrdxf::Build kBuild = static_cast<vyrdxf::Build>(DXF_BUILD);
}

extern "C" {

QF_EXPORT int GetTextWithErrCallback(const char* src, const char* dst, TEXTINFO_V5* ti,
                                     VYR_DOCINFO* di, OleErrCallback cb)
{
    return vyrdxf::TextToFile(kBuild, src, dst, ti, di, cb);
}

QF_EXPORT int GetTextStreamWithErrCallback(const char* src, VYR_OSTREAM* os, TEXTINFO_V5* ti,
                                           VYR_DOCINFO* di, OleErrCallback cb)
{
    return vyrdxf::TextToStream(kBuild, src, os, ti, di, cb);
}

QF_EXPORT int GetProperty(const char* src, TEXTINFO_V5* ti, VYR_PROPERTY* prop, VYR_DOCINFO* di)
{
    return vyrdxf::PropertyOf(kBuild, src, ti, prop, di);
}

} // extern "C"
