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

// The event type a declaration's reader set tells a comment or a CDATA
// section from the other declarations.
ZtXmlParserImpl::BreakPoint::Piece ZtXmlParserImpl::pieceBeingRead(StateType reading,
                                                                   EventType event)
{
    switch (reading) {
    case STATE_START_TAG:
        return BreakPoint::IN_START_TAG;
    case STATE_END_TAG:
        return BreakPoint::IN_END_TAG;
    case STATE_ENTITY_REF:
        return BreakPoint::IN_REFERENCE;
    case STATE_PI:
        return BreakPoint::IN_PI;
    case STATE_DECL:
        return event == COMMENT  ? BreakPoint::IN_COMMENT
               : event == CDSECT ? BreakPoint::IN_CDATA
                                 : BreakPoint::IN_DECLARATION;
    default:
        return BreakPoint::IN_TEXT;
    }
}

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
    // Where the input breaks, should this report end it: a start tag's
    // element is not open yet. Reports after a break (an input asked for
    // more) leave it where it was.
    if (m_state != STATE_ERROR) {
        m_break.piece = pieceBeingRead(static_cast<StateType>(m_reading), m_eventType);
        m_break.depth = m_reading == STATE_START_TAG ? m_tagDepth : getDepth();
        m_break.code = code;
        // The document element's own start tag (not a second one, 130)
        // has not begun it.
        const bool rootTag =
            m_reading == STATE_START_TAG && m_tagDepth <= m_includeDepthOffset && code != 130;
        m_break.rootStarted = m_contentStarted && !rootTag;
        m_break.name.clear();
        m_break.prefix = m_reading == STATE_START_TAG ? m_tagPrefix : ZtName();
        m_break.localName = m_reading == STATE_START_TAG ? m_tagLocalName : ZtName();
        m_break.tagRead = m_reading == STATE_START_TAG && m_tagRead;
        if (code == 134 || code == 513)
            m_break.name.assign(reinterpret_cast<const char16_t*>(text1.getBuffer()),
                                static_cast<size_t>(text1.length()));
    }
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
