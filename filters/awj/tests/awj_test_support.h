// What the integrated-document tests share beside the filters' common test
// helpers: both plug-ins loaded as a host loads them (the two export the
// same entry names), the caller's records, and one-call extraction through
// the file and the stream entries of either build.
#ifndef AWJ_TEST_SUPPORT_H
#define AWJ_TEST_SUPPORT_H

#include "filter_test_support.h"
#include "vyr_protocol.h"

#include <cstdint>
#include <ostream>
#include <string>

namespace awjtest {

struct Plugin {
    const char* name; // "awj" or "cwj": the fixtures' extension too
    uint16_t code;    // the dispatcher's FormatCode
    PFN_GetTextWithErrCallback text;
    PFN_GetTextStreamWithErrCallback stream;
    PFN_GetProperty property;
};

const Plugin& plugin(const std::string& name);
const Plugin& awj();
const Plugin& cwj();

std::string fixture(const std::string& name);

using qftest::FailingStream;
using qftest::fileExists;
using qftest::readFile;
using qftest::TempDir;

TEXTINFO_V5 textInfo(uint32_t option = 0, uint32_t option1 = 0, const char* set = "UTF-8");
VYR_DOCINFO docInfo(const Plugin& p, int16_t lang = 2000);

// The UTF-8 output of text written with "\n" for each line end.
inline std::string utf8(const std::string& text)
{
    return qftest::utf8Output(text);
}

struct Extracted {
    int status;
    bool exists;
    std::string bytes;
};

Extracted extract(const Plugin& p, const std::string& src, TEXTINFO_V5 ti, VYR_DOCINFO di);
Extracted extractStream(const Plugin& p, const std::string& src, TEXTINFO_V5 ti, VYR_DOCINFO di);

} // namespace awjtest

#endif
