/*
 * Holds an error's code, message, source and position, and derives the severity from bits of the
 * code. The position is stored apart from the message and is joined to it when the message is
 * read, which is why setting a message first strips a position already at its end.
 */
#include "ZtError.h"

#include "ZtString.h"
#include "ZtUtil.h"

namespace ZtCommonNS {

// Bits are tested from 0x200 down, and the first clear one decides: 67 (0x43) is an error, 517
// (0x205) has only 0x200 of the three and is a plain warning.
ZtErrorLevel getErrorLevel(unsigned short code)
{
    if (!(code & 0x200))
        return ZtERRORLEVEL_ERROR;
    if (!(code & 0x100))
        return ZtERRORLEVEL_WARNING;
    if (!(code & 0x80))
        return ZtERRORLEVEL_WARNING_2;
    return ZtERRORLEVEL_WARNING_3;
}

ZtError::ZtError() : m_code(0), m_line(-1), m_column(-1) {}

ZtError::ZtError(unsigned short code, const UnicodeString& message, const UnicodeString& source, int line,
                 int column, const UnicodeString& uri)
    : m_code(code), m_message(message), m_source(source), m_line(line), m_column(column), m_uri(uri)
{
}

// Codes 1 and 2, used here and below, have bit 0x200 clear and so rank as errors.
ZtError::ZtError(std::bad_alloc&, const UnicodeString& source)
    : m_code(1), m_message(u"SYSTEM ERROR: Out of memory."), m_source(source), m_line(-1), m_column(-1)
{
}

ZtError::ZtError(std::exception& e, const UnicodeString& source)
    : m_code(2), m_message(u"SYSTEM ERROR: Standard exception caught: "), m_source(source), m_line(-1),
      m_column(-1)
{
    m_message.append(ZtCStr(e.what(), "UTF-8"));
}

ZtError::ZtError(const ZtError& other) = default;

ZtError& ZtError::operator=(const ZtError& other) = default;

ZtError::~ZtError() {}

void ZtError::setMessage(const UnicodeString& message)
{
    m_message = message;
    UnicodeString position = getPositionDescription();
    if (position.isEmpty())
        return;
    // Without this, text taken from getMessage() and set again would show the position twice. The
    // suffix is built from the current line, column and URI, so only that exact position is
    // removed.
    UnicodeString suffix(static_cast<UChar>(u'\n'));
    suffix.append(position);
    if (m_message.endsWith(suffix))
        m_message.truncate(m_message.length() - suffix.length());
}

void ZtError::appendMessage(const UnicodeString& text)
{
    if (text.isEmpty())
        return;
    if (!m_message.isEmpty())
        m_message.append(static_cast<UChar>(u'\n'));
    m_message.append(text);
}

UnicodeString ZtError::getMessage() const
{
    UnicodeString result(m_message);
    UnicodeString position = getPositionDescription();
    if (!position.isEmpty()) {
        result.append(static_cast<UChar>(u'\n'));
        result.append(position);
    }
    return result;
}

UnicodeString ZtError::getPositionDescription() const
{
    UnicodeString result;
    if (m_line > 0) {
        result.append(u"Line ");
        result.append(ZtUtil::toString(m_line));
        result.append(u", ");
    }
    if (m_column > 0) {
        result.append(u"Col ");
        result.append(ZtUtil::toString(m_column));
        result.append(u", ");
    }
    result.append(m_uri);
    return result;
}

// Returns normally for code 0 and for warnings; otherwise throws a copy of this object.
void ZtError::throwFatalError() const
{
    if (m_code != 0 && ZtCommonNS::getErrorLevel(m_code) == ZtERRORLEVEL_ERROR)
        throw ZtError(*this);
}

} // namespace ZtCommonNS
