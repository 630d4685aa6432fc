// What the two plug-ins' entry tests share: the exported entries as a host
// declares them, the fixtures, the caller's records and the output files.
#ifndef VYR_LOTUS_ENTRY_SUPPORT_H
#define VYR_LOTUS_ENTRY_SUPPORT_H

#include "vyr_protocol.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

extern "C" {
int GetTextWithErrCallback(const char*, const char*, TEXTINFO_V5*, VYR_DOCINFO*, OleErrCallback);
int GetTextStreamWithErrCallback(const char*, std::ostream*, TEXTINFO_V5*, VYR_DOCINFO*,
                                 OleErrCallback);
int GetPageTextWithErrCallback(const char*, const char*, TEXTINFO_V5*, int*, VYR_DOCINFO*,
                               OleErrCallback);
int GetPageTextStreamWithErrCallback(const char*, std::ostream*, TEXTINFO_V5*, int*, VYR_DOCINFO*,
                                     OleErrCallback);
int GetProperty(const char*, TEXTINFO_V5*, VYR_PROPERTY*, VYR_DOCINFO*);
}

namespace lotustest {

inline std::string fixture(const char* name)
{
    // The macro has to be a string literal set by the build, as it is joined to the slash at
    // compile time.
    return std::string(QF_LOTUS_FIXTURES "/") + name;
}

inline TEXTINFO_V5 textInfo(uint32_t option = 0)
{
    TEXTINFO_V5 ti;
    // Clears every field, so a test sets only what it needs.
    std::memset(&ti, 0, sizeof ti);
    std::strcpy(ti.GroupName, "UTF-8");
    ti.Option = option;
    return ti;
}

inline VYR_DOCINFO docInfoOf(uint16_t formatCode, int16_t lang)
{
    VYR_DOCINFO di;
    std::memset(&di, 0, sizeof di);
    di.FormatCode = formatCode;
    di.LangCode = lang;
    return di;
}

// exists tells an output file that was never written from one that is empty.
struct Out {
    int status;
    bool exists;
    std::string bytes;
};

inline std::string outPath()
{
    // The process id keeps test programs running side by side apart, and the counter does so for
    // calls within one.
    static int n = 0;
    return testing::TempDir() + "lotus_" + std::to_string(getpid()) + "_" + std::to_string(++n) +
           ".txt";
}

// Takes the entry's status along, so that a test can check the result and the output together.
inline Out readOut(int status, const std::string& path)
{
    Out o{status, false, {}};
    std::ifstream f(path, std::ios::binary);
    if (f) {
        o.exists = true;
        std::stringstream ss;
        ss << f.rdbuf();
        o.bytes = ss.str();
    }
    // Removed after reading, so each path can be read only once; for a missing file the call
    // merely fails.
    std::remove(path.c_str());
    return o;
}

} // namespace lotustest

#endif
