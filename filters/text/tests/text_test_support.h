// Helpers of the plain-text filter tests: the entries as a host declares
// them, the conversion bit and the fixtures.
#ifndef VYR_TEXT_TEST_SUPPORT_H
#define VYR_TEXT_TEST_SUPPORT_H

#include "filter_test_support.h"

#include <string>

extern "C" {
int GetTextWithErrCallback(const char*, const char*, TEXTINFO_V5*, VYR_DOCINFO*, OleErrCallback);
int GetTextStreamWithErrCallback(const char*, std::ostream*, TEXTINFO_V5*, VYR_DOCINFO*,
                                 OleErrCallback);
}

namespace texttest {

inline const qftest::Entries kEntries{GetTextWithErrCallback, GetTextStreamWithErrCallback};
constexpr uint32_t kConvert = 0x10000;

inline std::string fixture(const std::string& name)
{
    return std::string(QF_TEXT_FIXTURES) + "/" + name;
}

} // namespace texttest

#endif
