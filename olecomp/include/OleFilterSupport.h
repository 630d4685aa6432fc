// What the filters that read Office documents through this library share:
// the status of what the decryption layer and the standard library throw,
// and the summary properties in the text slots of VYR_PROPERTY. Header
// only: it speaks the plug-in protocol, which this library does not link.
#ifndef OLEFILTERSUPPORT_H
#define OLEFILTERSUPPORT_H

#include "MsOleCompError.h"
#include "ZtOleSummaryInformation.h"
#include "vyr_protocol.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

namespace OleCompNS {

// Runs f; what it throws becomes a status, so that nothing crosses a C
// entry: a wrong password 3001, any other error of the decryption layer
// 3002, memory exhaustion 12, anything else 3000.
template <class F> int guardedFilterCall(F&& f) noexcept
{
    try {
        return f();
    } catch (const MsOleCompNS::MsOleCompError& e) {
        return e.isWrongPassword() ? QF_ERR_PASSWORD : QF_ERR_FORMAT;
    } catch (const std::bad_alloc&) {
        return QF_ERR_MEMORY;
    } catch (...) {
        return QF_ERR_IO;
    }
}

// Copies a text as UTF-8 into a property slot, cut so that it ends, with
// its NUL, inside the slot and never inside a character.
template <size_t N> void setSlotUtf8(char (&slot)[N], const icu::UnicodeString& text)
{
    std::string utf8;
    text.toUTF8String(utf8);
    size_t n = std::min(utf8.size(), N - 1);
    while (n > 0 && n < utf8.size() && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(slot, utf8.data(), n);
    slot[n] = '\0';
}

// Title, subject, author and keywords into their slots; the other slots
// keep what the caller put there.
inline void fillSummarySlots(const ZtOlePropertySet& set, VYR_PROPERTY* prop)
{
    setSlotUtf8(prop->title, set.getTitle());
    setSlotUtf8(prop->subject, set.getSubject());
    setSlotUtf8(prop->author, set.getAuthor());
    setSlotUtf8(prop->keyword, set.getKeywords());
}

} // namespace OleCompNS

#endif
