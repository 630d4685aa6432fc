// What tells the plug-ins of this source tree apart. The reader is compiled
// once and shared by every plug-in; each plug-in's entry file (dwg_entry.cpp,
// compiled per plug-in with one definition) gives every context it makes
// its build kind:
//   DWG_BUILD_R2010   libvyr_txdwg2010: AC1021 and AC1024 drawings
//   DWG_BUILD_R2007   libvyr_txdwg2007: AC1021 drawings only; it puts the
//                     caller's separator behind each text as one UTF-16
//                     unit converted with the text
//   DWG_BUILD_R2000   libvyr_txdwg2k: AC1015 and AC1018 drawings, whose
//                     strings are 8-bit text in the document's code page
// A build reads the versions whose container reader the version table of
// dwg_sequence.cpp names for it; everything else is shared.
#ifndef VYR_DWG_BUILD_H
#define VYR_DWG_BUILD_H

namespace vyrdwg {

enum DwgBuildKind { kBuildR2010 = 0, kBuildR2007 = 1, kBuildR2000 = 2 };

// The engine tag of the error reports handed to the caller's callback.
inline const char* EngineTag(int build)
{
    return build == kBuildR2000 ? "dwg2004" : "dwg2007";
}
// The tag of the log file's name.
constexpr const char* kLogTag = "dwg";

} // namespace vyrdwg

#endif
