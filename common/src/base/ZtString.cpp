/*
 * Converts a string's UTF-16 text to bytes of a named charset and keeps the result, so asking
 * again for unchanged text and charset converts nothing.
 */
#include "ZtString.h"

#include "ZtInitOrder.h"

namespace ZtCommonNS {

const ZtEmptyString ZtEmptyString::EMPTY_VALUE ZT_INIT_STRINGS;
const ZtBogusString ZtBogusString::BOGUS_VALUE ZT_INIT_STRINGS;

ZtEmptyString::~ZtEmptyString() {}

ZtBogusString::~ZtBogusString() {}

ZtCStr::~ZtCStr() {}

ZtUtfStr::~ZtUtfStr() {}

const std::string& ZtCStr::getMBString(const char* charset)
{
    if (!charset)
        charset = "UTF-8";
    // The text itself can change between calls, so it is compared with the copy taken at the last
    // conversion; m_hasCache covers the first call.
    if (m_convertedText != *this || !m_hasCache || m_charset != charset)
        return makeMBString(charset);
    return m_mbString;
}

const std::string& ZtCStr::makeMBString(const char* charset)
{
    if (!charset)
        charset = "UTF-8";
    // Preflight, then convert into a buffer of exactly that size.
    int32_t size = extract(0, length(), nullptr, 0, charset);
    if (size > 0) {
        m_mbString.assign(static_cast<size_t>(size), '\0');
        int32_t written = extract(0, length(), &m_mbString[0], static_cast<uint32_t>(size), charset);
        if (written < 0)
            written = 0;
        // Trims to the bytes really written, never beyond the buffer.
        m_mbString.resize(static_cast<size_t>(written < size ? written : size));
    } else {
        m_mbString.clear();
    }
    m_charset = charset;
    m_hasCache = true;
    m_convertedText = *this;
    return m_mbString;
}

} // namespace ZtCommonNS
