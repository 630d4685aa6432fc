// Helpers of the plain-text filter tests: the conversion bit and the
// fixtures (the entries and the generic helpers are those of
// filters/testsupport).
#ifndef VYR_TEXT_TEST_SUPPORT_H
#define VYR_TEXT_TEST_SUPPORT_H

#include "filter_test_support.h"

#include <string>

namespace texttest {

constexpr uint32_t kConvert = 0x10000;

inline std::string fixture(const std::string& name)
{
    return std::string(QF_TEXT_FIXTURES) + "/" + name;
}

} // namespace texttest

#endif
