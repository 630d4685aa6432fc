#ifndef ZTMESSAGE_H
#define ZTMESSAGE_H

#include "ZtCommon.h"
#include "ZtString.h"

namespace ZtCommonNS {

// A string formatted from an ICU MessageFormat pattern ({0} to {4}, an
// apostrophe quotes) with five string arguments. A pattern ICU rejects
// leaves whatever ICU appended.
class ZtMessage : public UnicodeString {
public:
    ZtMessage(const UnicodeString& pattern, const UnicodeString& a0 = ZtEmptyString::EMPTY_VALUE,
              const UnicodeString& a1 = ZtEmptyString::EMPTY_VALUE,
              const UnicodeString& a2 = ZtEmptyString::EMPTY_VALUE,
              const UnicodeString& a3 = ZtEmptyString::EMPTY_VALUE,
              const UnicodeString& a4 = ZtEmptyString::EMPTY_VALUE);
    // The pattern is converted with ICU's default converter first.
    ZtMessage(const char* pattern, const UnicodeString& a0 = ZtEmptyString::EMPTY_VALUE,
              const UnicodeString& a1 = ZtEmptyString::EMPTY_VALUE,
              const UnicodeString& a2 = ZtEmptyString::EMPTY_VALUE,
              const UnicodeString& a3 = ZtEmptyString::EMPTY_VALUE,
              const UnicodeString& a4 = ZtEmptyString::EMPTY_VALUE);

private:
    void format(const UnicodeString& pattern, const UnicodeString& a0, const UnicodeString& a1,
                const UnicodeString& a2, const UnicodeString& a3, const UnicodeString& a4);
};

} // namespace ZtCommonNS

#endif
