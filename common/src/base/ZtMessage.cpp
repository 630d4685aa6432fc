#include "ZtMessage.h"

#include <unicode/fmtable.h>
#include <unicode/msgfmt.h>

namespace ZtCommonNS {

ZtMessage::ZtMessage(const UnicodeString& pattern, const UnicodeString& a0, const UnicodeString& a1,
                     const UnicodeString& a2, const UnicodeString& a3, const UnicodeString& a4)
{
    format(pattern, a0, a1, a2, a3, a4);
}

ZtMessage::ZtMessage(const char* pattern, const UnicodeString& a0, const UnicodeString& a1,
                     const UnicodeString& a2, const UnicodeString& a3, const UnicodeString& a4)
{
    format(pattern ? UnicodeString(pattern) : UnicodeString(), a0, a1, a2, a3, a4);
}

void ZtMessage::format(const UnicodeString& pattern, const UnicodeString& a0, const UnicodeString& a1,
                       const UnicodeString& a2, const UnicodeString& a3, const UnicodeString& a4)
{
    icu::Formattable args[5] = {icu::Formattable(a0), icu::Formattable(a1), icu::Formattable(a2),
                                icu::Formattable(a3), icu::Formattable(a4)};
    UErrorCode status = U_ZERO_ERROR;
    icu::MessageFormat::format(pattern, args, 5, *this, status);
}

} // namespace ZtCommonNS
