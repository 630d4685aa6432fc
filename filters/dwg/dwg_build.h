// What tells the plug-ins of this source tree apart. Each plug-in target
// compiles the same sources with one definition:
//   DWG_BUILD_R2010   libvyr_txdwg2010: AC1021 and AC1024 drawings
//   DWG_BUILD_R2007   libvyr_txdwg2007: AC1021 drawings only; it puts the
//                     caller's separator behind each text as one UTF-16
//                     unit converted with the text
// A build reads the versions whose container reader it names in the
// version table of dwg_entry.cpp; everything else is shared.
#ifndef VYR_DWG_BUILD_H
#define VYR_DWG_BUILD_H

#if defined(DWG_BUILD_R2007)
#define DWG_R2007_ONLY 1
#elif !defined(DWG_BUILD_R2010)
#error "a DWG plug-in is compiled with its build definition"
#endif

namespace vyrdwg {

// The engine tag of the error reports handed to the caller's callback.
constexpr const char* kEngineTag = "dwg2007";
// The tag of the log file's name.
constexpr const char* kLogTag = "dwg";

} // namespace vyrdwg

#endif
