/*
 * Builds the text of a library error from table entries and throws it as a ZtError. The code
 * selects a list of message parts, which are joined with the caller's details, and the source
 * value selects the name of the failing operation.
 */
#include "ZtCommonError.h"

#include <algorithm>

#include "ZtCommonErrorTable.h"
#include "ZtError.h"

namespace ZtCommonNS {

// A value outside the table, or one whose entry is null, gives an empty string.
UnicodeString getCommonErrorSource(ZtCommonErrorSource source)
{
    int i = static_cast<int>(source);
    if (i < 0 || i >= kCommonErrorSourceCount || !kCommonErrorSources[i])
        return UnicodeString();
    UnicodeString text(u"ZtCommonNS::");
    text.append(kCommonErrorSources[i]);
    return text;
}

void throwCommonError(ZtErrorCodeCOMMON code, ZtCommonErrorSource source, const UnicodeString& detail,
                      const UnicodeString& detail2)
{
    int c = static_cast<int>(code);
    // lower_bound needs the table sorted by code and returns the first entry not below c: code 5
    // lands on the entry for 6, so the comparison below must send it to the default message.
    const CommonErrorMessage* entry = std::lower_bound(
        kCommonErrorMessages, kCommonErrorMessages + kCommonErrorMessageCount, c,
        [](const CommonErrorMessage& m, int v) { return m.code < v; });
    if (entry == kCommonErrorMessages + kCommonErrorMessageCount || entry->code != c)
        entry = &kCommonErrorDefault;

    UnicodeString message;
    if (entry->prefix)
        message.append(u"SYSTEM ERROR: ");
    // Code 15 with details "b" and "a" gives "SYSTEM ERROR: End tag 'b' does not match the start
    // tag 'a'."
    for (int i = 0; i < entry->partCount; ++i) {
        const CommonErrorPart& part = entry->parts[i];
        switch (part.kind) {
        case PART_TEXT:
            message.append(part.text);
            break;
        case PART_NAME:
            if (detail.isEmpty())
                message.append(u"arg");
            else
                message.append(detail);
            break;
        case PART_TAIL:
            if (detail.isEmpty()) {
                message.append(static_cast<UChar>(u'.'));
            } else {
                message.append(u": ");
                message.append(detail);
            }
            break;
        case PART_DETAIL:
            message.append(detail);
            break;
        case PART_DETAIL2:
            message.append(detail2);
            break;
        }
    }
    // The caller's code is kept even when the default message was used; -1 means no line or
    // column.
    throw ZtError(static_cast<unsigned short>(c & 0xFFFF), message, getCommonErrorSource(source), -1, -1,
                  ZtEmptyString::EMPTY_VALUE);
}

} // namespace ZtCommonNS
