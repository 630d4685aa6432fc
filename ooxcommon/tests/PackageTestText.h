// Text helpers of the package-library tests (OOXML and ODF): tests write
// their expectations as UTF-8 literals.
#ifndef OOX_TESTS_PACKAGE_TEST_TEXT_H
#define OOX_TESTS_PACKAGE_TEST_TEXT_H

#include <string>

#include "ZtCommon.h"
#include "ZtName.h"

namespace packagetest {

inline std::string utf8(const icu::UnicodeString& s)
{
    std::string out;
    s.toUTF8String(out);
    return out;
}

inline icu::UnicodeString u(const std::string& s)
{
    return icu::UnicodeString::fromUTF8(s);
}

inline ZtCommonNS::ZtName name(const char* text)
{
    return ZtCommonNS::ZtName(icu::UnicodeString::fromUTF8(text));
}

} // namespace packagetest

#endif
