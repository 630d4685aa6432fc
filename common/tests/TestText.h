// Text conversions the common library's tests share.
#ifndef ZT_TESTS_TEST_TEXT_H
#define ZT_TESTS_TEST_TEXT_H

#include <unicode/unistr.h>

#include <string>

inline std::string utf8(const icu::UnicodeString& s)
{
    std::string out;
    s.toUTF8String(out);
    return out;
}

inline icu::UnicodeString u(const char* s)
{
    return icu::UnicodeString::fromUTF8(s);
}

#endif
