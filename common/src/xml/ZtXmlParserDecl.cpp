// What follows "<?": the XML declaration (version, encoding, standalone) or
// a processing instruction.
#include "ZtXmlParserImpl.h"

#include "ZtChar.h"
#include "ZtUtil.h"

namespace ZtCommonNS {

namespace {

// The end of the input becomes an empty argument rather than a character; a code point above
// U+FFFF becomes a surrogate pair.
UnicodeString charArgument(int c)
{
    if (c == ZtXmlParserImpl::NOCHAR)
        return UnicodeString();
    return UnicodeString(static_cast<UChar32>(c));
}

} // namespace

// The target decides the way. The name xml goes to parseXmlDecl() while m_eventType still holds
// the event before it, because that method tests it for START_DOCUMENT; only an instruction may
// overwrite it here.
void ZtXmlParserImpl::parsePiOrXmlDecl()
{
    m_state = STATE_NONE;
    ZtName target = readNCName();
    if (target.getID() == ZtNAME_xml) {
        parseXmlDecl();
        return;
    }
    m_eventType = PROCESSING_INSTRUCTION;
    // The exact name has left above, so what still folds to "xml" is another spelling, such as
    // "XML" or "Xml".
    const UnicodeString& targetText = target.toString();
    if (targetText.caseCompare(UnicodeString(u"xml"), U_FOLD_CASE_DEFAULT) == 0)
        throwError(171, targetText, ZtEmptyString::EMPTY_VALUE);
    m_piTarget = target;
    // Set before the data is read, so "<?a?>" returns with a valid, empty text, as does an input
    // that ends inside the instruction when throwError() comes back.
    m_tokenText.remove();
    m_tokenTextValid = true;
    int c = readChar();
    if (c == '?') {
        int d = readChar();
        if (d == '>')
            return;
        throwError(172, targetText, ZtEmptyString::EMPTY_VALUE);
    } else if (!ZtChar::isWhitespace(c)) {
        throwError(172, targetText, ZtEmptyString::EMPTY_VALUE);
    }
    // An instruction next() folds away is read, not held: a package may
    // inflate to hundreds of megabytes of one.
    const bool keep = !m_folding || m_features[FEATURE_REPORT_PROCESSING_INSTRUCTIONS];
    UnicodeString data;
    for (;;) {
        c = readChar();
        if (c == NOCHAR) {
            throwError(173, ZtEmptyString::EMPTY_VALUE, ZtEmptyString::EMPTY_VALUE);
            return;
        }
        if (c == '?') {
            int d = readChar();
            if (d == '>')
                break;
            unreadChar(d);
        }
        if (keep)
            data.append(static_cast<UChar32>(c));
    }
    data.trim();
    m_tokenText = data;
}

// The parts are read in the fixed order version, encoding, standalone. "space" and "name" always
// describe the name read last: one that is not "encoding" is tested again as "standalone", and
// anything else must be the closing "?>". An encoding after standalone therefore ends in error
// 140.
void ZtXmlParserImpl::parseXmlDecl()
{
    if (m_eventType != START_DOCUMENT)
        throwError(161, ZtEmptyString::EMPTY_VALUE, ZtEmptyString::EMPTY_VALUE);
    m_state = STATE_NONE;
    if (!skipWhitespace())
        throwError(164, UnicodeString(u"<?xml"), ZtEmptyString::EMPTY_VALUE);
    if (readNCName().getID() != ZtNAME_version)
        throwError(162, ZtEmptyString::EMPTY_VALUE, ZtEmptyString::EMPTY_VALUE);
    skipWhitespace();
    int c = readChar();
    if (c != '=') {
        unreadChar(c);
        throwError(163, UnicodeString(u"<?xml version"), ZtEmptyString::EMPTY_VALUE);
    }
    skipWhitespace();
    // Any other version is reported, and m_xml11 keeps its value if throwError() returns.
    UnicodeString version = readLiteral(LITERAL_DECL);
    if (version == UnicodeString(u"1.0"))
        m_xml11 = false;
    else if (version == UnicodeString(u"1.1"))
        m_xml11 = true;
    else
        throwError(166, version, ZtEmptyString::EMPTY_VALUE);

    bool space = skipWhitespace();
    ZtName name = readNCName();
    if (name.getID() == ZtNAME_encoding) {
        if (!space)
            throwError(165, UnicodeString(u"encoding="), ZtEmptyString::EMPTY_VALUE);
        skipWhitespace();
        c = readChar();
        if (c != '=') {
            unreadChar(c);
            throwError(163, UnicodeString(u"encoding"), ZtEmptyString::EMPTY_VALUE);
        }
        skipWhitespace();
        UnicodeString encoding = readLiteral(LITERAL_DECL);
        // Both are taken before setEncoding() can change them; the check below compares the
        // declaration with what was found without it.
        int oldType = m_encodingType;
        bool decoded = hasDecodingStream();
        // A UTF-16 or UTF-32 input found from its first bytes keeps its
        // decoding: the declaration is only checked against it (a decoding
        // stream stacked on it would read its bytes as something else).
        bool wide = oldType >= ENC_UTF16 && oldType <= ENC_UTF32BE && !decoded;
        int newType;
        UnicodeString newName;
        if (wide) {
            newType = builtinEncodingType(encoding, oldType);
            newName = ZtUtil::getCanonicalEncoding(encoding);
        } else {
            setEncoding(encoding);
            // -2 stands for a decoding stream, which has no built-in type to compare, and so
            // passes the check below.
            newType = hasDecodingStream() ? -2 : m_encodingType;
            newName = m_encodingName;
        }
        // Only a byte order mark makes a different declaration an error. The mark may be more
        // exact than the declaration: ENC_UTF16LE with a declared ENC_UTF16 passes, with
        // ENC_UTF16BE it is error 185.
        if (!decoded && newType != -2 && newType != oldType && m_byteOrderMark) {
            bool widened =
                ((oldType == ENC_UTF16LE || oldType == ENC_UTF16BE) && newType == ENC_UTF16) ||
                ((oldType == ENC_UTF32LE || oldType == ENC_UTF32BE) && newType == ENC_UTF32);
            if (!widened)
                throwError(185, newName, ZtEmptyString::EMPTY_VALUE);
        }
        space = skipWhitespace();
        name = readNCName();
    }
    if (name.getID() == ZtNAME_standalone) {
        if (!space)
            throwError(165, UnicodeString(u"standalone="), ZtEmptyString::EMPTY_VALUE);
        skipWhitespace();
        c = readChar();
        if (c != '=') {
            unreadChar(c);
            throwError(163, UnicodeString(u"standalone"), ZtEmptyString::EMPTY_VALUE);
        }
        skipWhitespace();
        UnicodeString value = readLiteral(LITERAL_DECL);
        // The value is case-sensitive and only checked; nothing is kept of it.
        if (value != UnicodeString(u"yes") && value != UnicodeString(u"no"))
            throwError(167, ZtEmptyString::EMPTY_VALUE, ZtEmptyString::EMPTY_VALUE);
        skipWhitespace();
    }
    c = readChar();
    // Without a "?" the unexpected character itself is d, so the message names it in either case.
    int d = c == '?' ? readChar() : c;
    if (c != '?' || d != '>') {
        throwError(140, charArgument(d), ZtEmptyString::EMPTY_VALUE);
        // The rest of a broken declaration is not document text.
        int previous = d;
        while (d != NOCHAR && !(previous == '?' && d == '>')) {
            previous = d;
            d = readChar();
        }
    }
    if (m_eventType != START_DOCUMENT)
        m_skippedToken = true; // a misplaced declaration gives no event
    m_hasXmlDecl = true;
    m_htmlType = -1;
}

} // namespace ZtCommonNS
