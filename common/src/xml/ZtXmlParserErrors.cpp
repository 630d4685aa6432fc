// Every diagnostic of the parser goes through throwError: to the user's
// callback, thrown, or (warnings without a callback) queued for popError.
#include "ZtXmlParserImpl.h"

#include "ZtXmlTables.h"

namespace ZtCommonNS {

namespace {

const char16_t* const kSource = u"ZtCommonNS::ZtXmlParserImpl";

// The code whose message a warning shares, for the table.
unsigned short messageCode(unsigned short code)
{
    switch (code) {
    case 513:
        return 134;
    case 514:
        return 157;
    case 515:
        return 158;
    case 516:
        return 188;
    case 770:
    case 898:
        return 141;
    case 771:
    case 899:
        return 147;
    case 897:
        return 140;
    default:
        return code;
    }
}

// The code a warning is thrown as when no callback takes it; 0 for the
// warnings that are only queued.
unsigned short thrownCode(unsigned short code)
{
    switch (code) {
    case 513:
        return 134;
    case 514:
        return 157;
    case 515:
        return 158;
    case 897:
        return 140;
    case 898:
        return 141;
    default:
        return code;
    }
}

} // namespace

UnicodeString ZtXmlParserImpl::getErrorMessage(unsigned short code, const UnicodeString& text1,
                                               const UnicodeString& text2)
{
    int index = static_cast<int>(messageCode(code)) - kXmlParserFirstCode;
    const char* pattern =
        index >= 0 && index < kXmlParserMessageCount ? kXmlParserMessages[index] : nullptr;
    if (!pattern)
        return UnicodeString(u"XML parser error.");
    UnicodeString message;
    for (const char* p = pattern; *p; ++p) {
        if (*p == '%' && p[1] == '1') {
            message.append(text1);
            ++p;
        } else if (*p == '%' && p[1] == '2') {
            message.append(text2);
            ++p;
        } else if (*p == '%' && p[1] == '%') {
            message.append(static_cast<UChar>(u'%'));
            ++p;
        } else {
            message.append(static_cast<UChar>(static_cast<unsigned char>(*p)));
        }
    }
    return message;
}

void ZtXmlParserImpl::throwError(unsigned short code, const UnicodeString& text1,
                                 const UnicodeString& text2)
{
    UnicodeString message = getErrorMessage(code, text1, text2);
    int state = m_state;
    m_state = STATE_ERROR;
    if (m_callback) {
        {
            ZtError error(code, message, UnicodeString(kSource), m_line, m_column, m_uri);
            // A callback that throws leaves the state at STATE_ERROR, which
            // ends the input like a thrown error.
            m_callback(error, m_callbackData);
        }
        m_state = state;
        return;
    }
    UnicodeString position = getPositionDescription();
    int line = m_line;
    int column = m_column;
    UnicodeString uri = m_uri;
    if (!position.isEmpty()) {
        message.append(static_cast<UChar>(u'\n'));
        message.append(position);
        line = -1;
        column = -1;
        uri.remove();
    }
    ZtError error(thrownCode(code), message, UnicodeString(kSource), line, column, uri);
    error.throwFatalError();
    // Queued warnings are bounded: a document repeating one problem
    // endlessly must not fill the memory with reports of it.
    if (m_errors.size() < MAX_QUEUED_ERRORS)
        m_errors.push_back(error);
    m_state = state;
}

bool ZtXmlParserImpl::popError(ZtError& error)
{
    if (m_errors.empty())
        return false;
    error = m_errors.front();
    m_errors.pop_front();
    return true;
}

} // namespace ZtCommonNS
