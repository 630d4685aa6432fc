// The parser's character source: a stack of input levels (the document,
// included documents and texts, literals read a second time), decoding,
// line-end folding, the character check and line/column counting.
#include "ZtXmlParserImpl.h"

#include <unicode/utf16.h>

#include "ZtChar.h"
#include "ZtCommonError.h"
#include "ZtUri.h"
#include "ZtXmlTables.h"

namespace ZtCommonNS {

namespace {

// Turns the bytes or literal text of the current level into characters for the rest of the parser.
// A new character goes from getChar, through decodeByte or decodeUtf16 where there is a stream, to
// finishChar, which folds, checks and counts it. Text given back waits in m_pushback and, behind
// that, in m_unread. pushStream and pushLiteralLevel save the level in m_streamStack before they
// replace it, and popStream brings it back. updateFastPath must follow a change of buffer,
// encoding, m_afterCR or m_pendingUnit, because the name readers take bytes straight from the
// buffer while m_fastBytes is set.
void appendCodePoint(std::u16string& text, int c)
{
    if (c > 0xFFFF) {
        text.push_back(static_cast<char16_t>(U16_LEAD(c)));
        text.push_back(static_cast<char16_t>(U16_TRAIL(c)));
    } else {
        text.push_back(static_cast<char16_t>(c));
    }
}

// The index follows the names array in init: lt, gt, amp, apos, quot. The values of lt and amp are
// themselves character references because an expansion is put back and read again: a bare < would
// be met as markup and a bare & as the start of a reference, while &#60; ends as the plain
// character.
const UnicodeString& predefinedValue(int i)
{
    static const UnicodeString values[5] = {UnicodeString(u"&#60;"), UnicodeString(u">"),
                                            UnicodeString(u"&#38;"), UnicodeString(u"'"),
                                            UnicodeString(u"\"")};
    return values[i];
}

} // namespace

// ---- Reading ------------------------------------------------------------------

int ZtXmlParserImpl::readUnread()
{
    const std::u16string& buf = m_unread;
    int length = static_cast<int>(buf.size());
    // The caller must know that unread text is left, since the position is not checked here. Line
    // and column stay as they are.
    int c = buf[static_cast<size_t>(m_unreadPos++)];
    if (U16_IS_LEAD(c) && m_unreadPos < length &&
        U16_IS_TRAIL(buf[static_cast<size_t>(m_unreadPos)]))
        c = U16_GET_SUPPLEMENTARY(c, buf[static_cast<size_t>(m_unreadPos++)]);
    if (m_unreadPos >= length) {
        m_unread.clear();
        m_unreadPos = 0;
    }
    return c;
}

int ZtXmlParserImpl::readCharSlow()
{
    if (!m_stream && !m_literalLevel)
        return NOCHAR;
    return finishChar(getChar());
}

int ZtXmlParserImpl::finishChar(int c)
{
    if (c == NOCHAR)
        return NOCHAR;
    bool folded = false;
    if (c == 0x0D) {
        // A CR needs the character after it: CR LF gives one line feed, while CR followed by "a"
        // gives a line feed now and keeps "a" in m_afterCR for the next getChar. At the end of
        // input n is NOCHAR, which leaves m_afterCR empty.
        int n = getChar();
        if (n != 0x0A && n != 0x85) {
            m_afterCR = n;
            updateFastPath();
        }
        c = 0x0A;
        folded = true;
    } else if ((c == 0x85 || c == 0x2028) && m_xml11) {
        c = 0x0A;
        folded = true;
    }
    if (!folded && c != 0x0A && !m_features[FEATURE_NO_CHARACTER_CHECK] && !isAllowedChar(c))
        reportInvalidChar(c);
    if (c == 0x0A) {
        ++m_line;
        m_column = 0;
    } else {
        ++m_column;
    }
    return c;
}

// Surrogates, U+FFFE and U+FFFF fall between the ranges in both versions. XML 1.1 also refuses
// 0x7F to 0x9F except 0x85, which 1.0 lets through. The value 0x110000, by which decodeByte and
// readCharEntityRef mark a number beyond the code space, fails here as well.
bool ZtXmlParserImpl::isAllowedChar(int c) const
{
    if (c == 0x09 || c == 0x0A || c == 0x0D)
        return true;
    if (m_xml11) {
        if ((c >= 0x20 && c <= 0x7E) || c == 0x85 || (c >= 0xA0 && c <= 0xD7FF))
            return true;
    } else if (c >= 0x20 && c <= 0xD7FF) {
        return true;
    }
    if ((c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF))
        return true;
    return m_html5Entities.getID() == ZtNAME_html && ZtChar::isCssWhitespace(c);
}

void ZtXmlParserImpl::reportInvalidChar(int c)
{
    // readLiteralInto compares this count before and after its first pass. If it rose, the literal
    // is not copied as it stands but read again in the second pass.
    ++m_invalidChars;
    throwError(179, codePointArgument(c), ZtEmptyString::EMPTY_VALUE);
}

int ZtXmlParserImpl::getChar()
{
    // m_afterCR must go before m_pendingUnit, as both can be set at once. In UTF-16, a CR followed
    // by the units D800 0041 leaves U+FFFD in m_afterCR and 0041 in m_pendingUnit, and they have
    // to come out in that order.
    if (m_afterCR != NOCHAR) {
        int c = m_afterCR;
        m_afterCR = NOCHAR;
        updateFastPath();
        return c;
    }
    if (m_pendingUnit != NOCHAR) {
        int unit = m_pendingUnit;
        m_pendingUnit = NOCHAR;
        updateFastPath();
        // The kept unit may be a high surrogate itself, so it goes through decodeUtf16 again and
        // can still find its partner in the stream.
        return m_sb ? decodeUtf16(unit) : unit;
    }
    if (m_sb)
        return decodeByte(m_sb->sbumpc());
    if (m_literalLevel) {
        int length = static_cast<int>(m_literalText.size());
        if (m_literalPos >= length)
            return NOCHAR;
        int c = m_literalText[static_cast<size_t>(m_literalPos++)];
        if (U16_IS_LEAD(c) && m_literalPos < length &&
            U16_IS_TRAIL(m_literalText[static_cast<size_t>(m_literalPos)]))
            c = U16_GET_SUPPLEMENTARY(c, m_literalText[static_cast<size_t>(m_literalPos++)]);
        ++m_charsRead;
        return c;
    }
    return NOCHAR;
}

int ZtXmlParserImpl::endOfLevel()
{
    // Bytes are taken from the stream buffer directly, which leaves the stream's own state bits
    // untouched. They are set here because readWhatsNext asks fail() to tell the real end of input
    // from a U+FFFF in the text.
    if (m_stream)
        m_stream->setstate(std::ios_base::eofbit | std::ios_base::failbit);
    // An included text ends with NOCHAR and stays the current level until it is popped. An
    // included document is popped at once and reading goes on in the level below, so its end is
    // not visible to the caller.
    if (m_literalLevel || m_parserType.getID() == ZtNAME_text || m_streamStack.empty())
        return NOCHAR;
    popStream();
    return readChar();
}

// unit is the first UTF-16 unit of a character; its partner (when it is a
// high surrogate) comes from the stream.
int ZtXmlParserImpl::decodeUtf16(int unit)
{
    typedef std::char_traits<char> traits;
    // A low surrogate with no partner before it also leaves here unchanged, and isAllowedChar
    // refuses it.
    if (!U16_IS_LEAD(unit))
        return unit;
    int b3 = m_sb->sbumpc();
    if (b3 == traits::eof())
        return 0xFFFD;
    int b4 = m_sb->sbumpc();
    if (b4 == traits::eof())
        return 0xFFFD;
    // For the little-endian bytes 3D D8 00 DE, unit is D83D and unit2 becomes DE00, which together
    // give U+1F600.
    int unit2 = m_encodingType == ENC_UTF16LE ? (b3 | (b4 << 8)) : ((b3 << 8) | b4);
    if (U16_IS_TRAIL(unit2))
        return U16_GET_SUPPLEMENTARY(unit, unit2);
    // The second unit is a character of its own; keep it for the next read
    // instead of dropping it with the broken pair.
    m_pendingUnit = unit2;
    updateFastPath();
    return 0xFFFD;
}

// b is the byte just taken from the current stream (or EOF).
int ZtXmlParserImpl::decodeByte(int b)
{
    typedef std::char_traits<char> traits;
    if (b == traits::eof())
        return endOfLevel();
    ++m_charsRead;
    switch (m_encodingType) {
    case ENC_UTF8: {
        if (b < 0x80)
            return b;
        int count;
        int c;
        // The lead byte gives the number of bytes to follow and the top bits. For E2 82 AC, c
        // starts as 2, becomes 0x82 after the second byte and 0x20AC after the third.
        if ((b & 0xE0) == 0xC0) {
            count = 1;
            c = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            count = 2;
            c = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            count = 3;
            c = b & 0x07;
        } else {
            // A continuation byte with no lead, or a byte from F8 up, is replaced by itself; the
            // byte after it is decoded afresh.
            return 0xFFFD;
        }
        // A byte that breaks the sequence is not taken: it starts the next
        // character, so that one bad byte costs one character, not two.
        for (int i = 0; i < count; ++i) {
            int n = m_sb->sgetc();
            if (n == traits::eof() || (n & 0xC0) != 0x80)
                return 0xFFFD;
            m_sb->sbumpc();
            c = (c << 6) | (n & 0x3F);
        }
        return c;
    }
    case ENC_UTF16LE:
    case ENC_UTF16BE: {
        int b2 = m_sb->sbumpc();
        if (b2 == traits::eof())
            return 0xFFFD;
        return decodeUtf16(m_encodingType == ENC_UTF16LE ? (b | (b2 << 8)) : ((b << 8) | b2));
    }
    case ENC_UTF32LE:
    case ENC_UTF32BE: {
        int bytes[4] = {b, 0, 0, 0};
        for (int i = 1; i < 4; ++i) {
            bytes[i] = m_sb->sbumpc();
            if (bytes[i] == traits::eof())
                return 0xFFFD;
        }
        // The shifts are done unsigned, because a fourth byte of 0x80 or more would reach the sign
        // bit of an int and the test against 0x10FFFF below would see a negative number.
        uint32_t v = m_encodingType == ENC_UTF32LE
                         ? (uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 |
                            uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24)
                         : (uint32_t(bytes[3]) | uint32_t(bytes[2]) << 8 |
                            uint32_t(bytes[1]) << 16 | uint32_t(bytes[0]) << 24);
        // Values beyond the code space are invalid characters, not wrapped.
        return v > 0x10FFFF ? 0x110000 : static_cast<int>(v);
    }
    default:
        // The table has one row for each encoding in the order of the enum, and one column for
        // each byte from 0xA0. Byte 0xA1 under ENC_ISO8859_2 is row 0, column 1. Lower bytes, and
        // the encodings without a row, give the byte's own value.
        if (m_encodingType >= ENC_ISO8859_2 && m_encodingType <= ENC_ISO8859_16 && b >= 0xA0)
            return kIso8859HighHalves[m_encodingType - ENC_ISO8859_2][b - 0xA0];
        return b;
    }
}

// UTF-8 counts as single-byte here, since the fast readers stop at the first byte from 0x80 up. A
// character held in m_afterCR or m_pendingUnit turns the flag off: it stands before the buffer's
// next byte, and a reader going straight to the buffer would pass over it.
void ZtXmlParserImpl::updateFastPath()
{
    bool singleByte = m_encodingType != ENC_UTF16LE && m_encodingType != ENC_UTF16BE &&
                      m_encodingType != ENC_UTF32LE && m_encodingType != ENC_UTF32BE;
    m_fastBytes = m_sb && singleByte && m_afterCR == NOCHAR && m_pendingUnit == NOCHAR;
}

void ZtXmlParserImpl::setCurrentStream(std::istream* stream)
{
    m_stream = stream;
    m_sb = stream ? stream->rdbuf() : nullptr;
    updateFastPath();
}

void ZtXmlParserImpl::unreadCharSlow(int c)
{
    if (c == NOCHAR || c < 0)
        return; // the end of input is found again by reading
    // A value beyond the code space has no UTF-16 form and could not be stored in m_unread.
    if (c > 0x10FFFF)
        c = 0xFFFD;
    if (m_pushback == NOCHAR) {
        m_pushback = c;
        return;
    }
    // The one-character slot is taken, so both characters move to m_unread, the newer in front.
    // With "b" in m_pushback and "cd" unread, giving back "a" leaves "abcd" and an empty
    // m_pushback.
    UChar units[2];
    int n = 0;
    U16_APPEND_UNSAFE(units, n, c);
    unreadBuffer(units, n);
}

void ZtXmlParserImpl::unreadBuffer(const UnicodeString& text)
{
    unreadBuffer(text.getBuffer(), text.length());
}

void ZtXmlParserImpl::unreadBuffer(const UChar* text, int length)
{
    if (!text || length <= 0)
        return;
    // The units already read are dropped; what is left stays behind the
    // given text.
    if (m_unreadPos >= static_cast<int>(m_unread.size()))
        m_unread.assign(text, static_cast<size_t>(length));
    else
        m_unread.replace(0, static_cast<size_t>(m_unreadPos), text, static_cast<size_t>(length));
    m_unreadPos = 0;
    // The character in m_pushback is due before the rest of m_unread but after the text given now,
    // hence the insertion at length.
    if (m_pushback != NOCHAR) {
        std::u16string c;
        appendCodePoint(c, m_pushback);
        m_unread.insert(static_cast<size_t>(length), c);
        m_pushback = NOCHAR;
    }
}

// ---- Levels ---------------------------------------------------------------------

void ZtXmlParserImpl::saveLevel(StreamState& s)
{
    s.stream = m_stream;
    s.ownedStream = m_rawStream;
    s.literalLevel = m_literalLevel;
    s.byteOrderMark = m_byteOrderMark;
    s.documentElementSeen = m_documentElementSeen;
    s.encodingType = m_encodingType;
    s.encodingName = m_encodingName;
    s.parserType = m_parserType;
    s.parserTypeCompanion = m_parserTypeCompanion;
    s.uri = m_uri;
    s.baseUri = m_baseUri;
    s.includeDepthOffset = m_includeDepthOffset;
    s.line = m_line;
    s.column = m_column;
    s.pushback = m_pushback;
    s.unread.swap(m_unread);
    m_unread.clear();
    s.unreadPos = m_unreadPos;
    s.pendingUnit = m_pendingUnit;
    s.literalText.swap(m_literalText);
    m_literalText.clear();
    s.literalPos = m_literalPos;
}

void ZtXmlParserImpl::restoreLevel(StreamState& s)
{
    m_rawStream = s.ownedStream;
    m_literalLevel = s.literalLevel;
    m_byteOrderMark = s.byteOrderMark;
    m_documentElementSeen = s.documentElementSeen;
    m_encodingType = s.encodingType;
    m_encodingName = s.encodingName;
    m_parserType = s.parserType;
    m_htmlType = -1;
    m_parserTypeCompanion = s.parserTypeCompanion;
    m_uri = s.uri;
    m_baseUri = s.baseUri;
    m_includeDepthOffset = s.includeDepthOffset;
    m_line = s.line;
    m_column = s.column;
    m_pushback = s.pushback;
    m_unread.swap(s.unread);
    m_unreadPos = s.unreadPos;
    m_pendingUnit = s.pendingUnit;
    m_literalText.swap(s.literalText);
    m_literalPos = s.literalPos;
    // This comes last because setCurrentStream works out m_fastBytes from the encoding and pending
    // unit restored above.
    setCurrentStream(s.stream);
}

void ZtXmlParserImpl::deleteLevelStreams()
{
    // m_stream may be a separate stream set over m_rawStream. It is deleted first, while the raw
    // one still exists, and not at all when both are the same object. m_fastBytes is out of date
    // afterwards until the caller restores a level or updates it.
    if (m_stream && m_stream != m_rawStream)
        delete m_stream;
    delete m_rawStream;
    m_stream = nullptr;
    m_rawStream = nullptr;
    m_sb = nullptr;
}

void ZtXmlParserImpl::popStream()
{
    if (m_streamStack.empty())
        return;
    deleteLevelStreams();
    // The state is moved out before pop_back destroys the element that holds it.
    StreamState s = std::move(m_streamStack.back());
    m_streamStack.pop_back();
    restoreLevel(s);
    pruneExpansions();
}

void ZtXmlParserImpl::closeStream()
{
    if (m_stream || m_literalLevel || !m_streamStack.empty()) {
        while (!m_streamStack.empty()) {
            deleteLevelStreams();
            StreamState s = std::move(m_streamStack.back());
            m_streamStack.pop_back();
            restoreLevel(s);
        }
        if (m_stream && m_stream != m_rawStream)
            delete m_stream;
        // Levels above the bottom own their raw stream and were deleted in the loop. The bottom
        // one is deleted only when m_bottomOwned says so; otherwise just the pointer is dropped.
        if (m_bottomOwned)
            delete m_rawStream;
        m_bottomOwned = false;
        m_literalLevel = false;
    }
    m_stream = nullptr;
    m_rawStream = nullptr;
    m_sb = nullptr;
    m_expansions.clear();
    updateFastPath();
}

void ZtXmlParserImpl::abandonInput()
{
    // This has to come first: unwinding the levels brings back the pushback and unread text of the
    // bottom one, which would survive if the fields were cleared before.
    closeStream();
    m_pushback = NOCHAR;
    m_unread.clear();
    m_unreadPos = 0;
    m_afterCR = NOCHAR;
    m_pendingUnit = NOCHAR;
    m_literalText.clear();
    m_literalPos = 0;
    updateFastPath();
}

// The caller must call popStream when it has read NOCHAR, because a literal level does not pop
// itself. text must not be m_literalText, which saveLevel empties before the copy is made. line
// and column are the literal's place in the document, so that positions go on from there.
void ZtXmlParserImpl::pushLiteralLevel(const std::u16string& text, int line, int column)
{
    m_streamStack.emplace_back();
    saveLevel(m_streamStack.back());
    m_stream = nullptr;
    m_rawStream = nullptr;
    m_sb = nullptr;
    m_literalLevel = true;
    m_literalText = text;
    m_literalPos = 0;
    m_pushback = NOCHAR;
    m_unreadPos = 0;
    m_pendingUnit = NOCHAR;
    m_line = line;
    m_column = column;
    updateFastPath();
}

void ZtXmlParserImpl::checkStream()
{
    if (!m_stream)
        throwCommonError(ZtCOMMON_ERR_NODE_VALUE, ZtSRC_ZtXmlParserImpl_checkStream, m_uri);
    if (m_stream->bad() || m_stream->fail())
        throwCommonError(ZtCOMMON_ERR_INPUT_STREAM, ZtSRC_ZtXmlParserImpl_checkStream, m_uri);
    int c;
    try {
        // sgetc looks at the first byte without taking it, so the check loses no input. An
        // exception from the buffer is reported as an input error.
        c = m_sb ? m_sb->sgetc() : std::char_traits<char>::eof();
    } catch (...) {
        throwCommonError(ZtCOMMON_ERR_INPUT_STREAM, ZtSRC_ZtXmlParserImpl_checkStream, m_uri);
    }
    if (c == std::char_traits<char>::eof())
        throwCommonError(ZtCOMMON_ERR_END_OF_INPUT, ZtSRC_ZtXmlParserImpl_checkStream, m_uri);
}

void ZtXmlParserImpl::pushStream(const UnicodeString& href, ZtName parse,
                                 const UnicodeString& encoding)
{
    // The limit ends a chain of documents that include each other, which would otherwise open
    // streams without end.
    if (currentLevel() >= MAX_STREAM_LEVELS) {
        throwError(ERR_ENTITY_EXPANSION, href, ZtEmptyString::EMPTY_VALUE);
        return;
    }
    ZtUri base(m_baseUri, ZtUri::URISTR_AUTO);
    ZtUri uri(base, href, ZtUri::URISTR_AUTO);
    std::istream* in = uri.getIStream(nullptr, nullptr);
    if (!in) {
        if (uri.isFile())
            throwCommonError(ZtCOMMON_ERR_OPEN_FILE, ZtSRC_ZtXmlParserImpl_pushStream, uri.m_uri);
        return;
    }
    // The level is saved only once the stream is open, so a failed inclusion leaves the current
    // input as it was.
    m_streamStack.emplace_back();
    saveLevel(m_streamStack.back());
    m_rawStream = in;
    m_literalLevel = false;
    m_uri = uri.m_uri;
    if (uri.isAbsolute())
        m_baseUri = uri.getBaseString();
    m_line = 1;
    m_column = 0;
    m_pushback = NOCHAR;
    m_unreadPos = 0;
    m_pendingUnit = NOCHAR;
    // The encoding of the including document is still set at this point. It must be cleared before
    // setCurrentStream, which derives m_fastBytes from it.
    m_encodingType = ENC_NONE;
    m_encodingName.remove();
    m_byteOrderMark = false;
    setCurrentStream(in);
    // Included text is not searched for a declaration: a leading <?xml is part of its content.
    if (parse.getID() == ZtNAME_text) {
        setEncoding(encoding);
        setParserType(ZtName(ZtNAME_text), ZtName(ZtNAME_html));
        detectEncoding(true);
        return;
    }
    if (parse.getID() == ZtNAME_xml) {
        m_documentElementSeen = false;
        m_includeDepthOffset = getDepth() - 1;
    }
    detectEncoding(false);
    // The text declaration of an included document.
    std::u16string head;
    int c = NOCHAR;
    // Six units are enough to decide. "<?xml " stops at the space with the five-unit head that
    // matches, while "<?xml-stylesheet" fills head with "<?xml-", which does not match and is put
    // back.
    while (head.size() < 6) {
        c = readChar();
        if (c == NOCHAR || ZtChar::isWhitespace(c))
            break;
        appendCodePoint(head, c);
    }
    if (c != NOCHAR && head == u"<?xml") {
        readTextDecl();
        return;
    }
    // The white space that ended the loop is not in head yet and would be lost from the content.
    if (c != NOCHAR && ZtChar::isWhitespace(c))
        appendCodePoint(head, c);
    unreadBuffer(reinterpret_cast<const UChar*>(head.data()), static_cast<int>(head.size()));
}

// After "<?xml" and one white-space character of an included document.
void ZtXmlParserImpl::readTextDecl()
{
    static const struct {
        ZtNameEnum name;
        const char16_t* argument;
    } parts[] = {{ZtNAME_version, u"<?xml version"},
                 {ZtNAME_encoding, u"encoding"},
                 {ZtNAME_standalone, u"standalone"}};
    int detectedType = m_encodingType;
    UnicodeString detectedName = m_encodingName;
    skipWhitespace();
    ZtName name = readNCName();
    // Each part is tried once and in this order, and an absent one is passed over. With encoding
    // before version, the name version is left after the loop, is put back, and its "v" raises
    // error 140 below.
    for (const auto& part : parts) {
        if (name.getID() != part.name)
            continue;
        skipWhitespace();
        int c = readChar();
        if (c != '=') {
            unreadChar(c);
            throwError(163, UnicodeString(part.argument), ZtEmptyString::EMPTY_VALUE);
        }
        skipWhitespace();
        UnicodeString value = readLiteral(LITERAL_DECL);
        if (part.name == ZtNAME_encoding) {
            setEncoding(value);
            // The declaration has just been read in the detected 16- or 32-bit form, so a declared
            // name cannot change the width. If ENC_UTF16LE was detected and the declaration says
            // UTF-8, the detected type and name are put back.
            bool typeFixed = detectedType == ENC_UTF16LE || detectedType == ENC_UTF16BE ||
                             detectedType == ENC_UTF32LE || detectedType == ENC_UTF32BE;
            if (!hasDecodingStream() && typeFixed && m_encodingType != detectedType) {
                m_encodingType = detectedType;
                m_encodingName = detectedName;
                updateFastPath();
            }
        }
        skipWhitespace();
        name = readNCName();
    }
    if (!name.isEmpty())
        unreadBuffer(name.toString());
    skipWhitespace();
    int c = readChar();
    if (c == '?') {
        int d = readChar();
        if (d == '>')
            return;
        c = d;
    }
    throwError(140, codePointArgument(c), ZtEmptyString::EMPTY_VALUE);
}

void ZtXmlParserImpl::init()
{
    m_eventType = START_DOCUMENT;
    m_state = STATE_NONE;
    m_hasXmlDecl = false;
    m_doctypeSeen = false;
    m_contentStarted = false;
    m_documentElementSeen = false;
    m_documentElementNamespace = ZtName();
    m_documentElementName = ZtName();
    m_text.clear();
    dropRepeat();
    m_runs.clear();
    m_runsStart = 0;
    m_runsLength = 0;
    m_packing = false;
    m_textStart = 0;
    m_attributeCount = 0;
    // The budgets of names and attributes are the input's: what a name
    // maps to may change with them.
    m_nameCache.clear();
    m_qnameCache.clear();
    m_openAttributes.clear();
    m_attributesLeftOut = false;
    m_entityName = ZtName();
    EntityMap& general = m_entities.generalEntities;
    // A size of five is taken to mean the predefined entities alone, which are then kept from one
    // input to the next.
    if (general.size() != 5) {
        general.clear();
        static const ZtNameEnum names[5] = {ZtNAME_lt, ZtNAME_gt, ZtNAME_amp, ZtNAME_apos,
                                            ZtNAME_quot};
        for (int i = 0; i < 5; ++i)
            general[ZtName(names[i])] = predefinedValue(i);
    }
    m_entities.parameterEntities.clear();
    m_entities.externalGeneralEntities.clear();
    m_entities.externalParameterEntities.clear();
    m_entities.mathMLEntitiesAdded = false;
    if (!m_namespaces)
        m_namespaces = new ZtNamespaceManager();
    while (m_namespaces->popScope()) {
    }
    m_doctypeName = ZtName();
    m_publicId.remove();
    m_systemId.remove();
    m_publicIdHtml = false;
    m_htmlType = -1;
    m_html5Entities = ZtName();
    m_xhtmlEntities = false;
    m_xml11 = false;
    m_encodingType = ENC_NONE;
    m_encodingName.remove();
    m_byteOrderMark = false;
    // The pointers are dropped without deleting anything, and m_streamStack is not touched, so
    // closeStream must have dealt with an earlier input before this runs.
    m_stream = nullptr;
    m_rawStream = nullptr;
    m_sb = nullptr;
    m_bottomOwned = false;
    m_literalLevel = false;
    m_includeDepthOffset = 0;
    m_line = -1;
    m_column = -1;
    m_uri.remove();
    m_baseUri.remove();
    m_unread.clear();
    m_unreadPos = 0;
    m_pushback = NOCHAR;
    m_afterCR = NOCHAR;
    m_pendingUnit = NOCHAR;
    m_literalText.clear();
    m_literalPos = 0;
    m_expansions.clear();
    m_expandedUnits = 0;
    // This must run before the two counters are set to zero, while they still hold the numbers of
    // the input before.
    countInputRead();
    m_charsRead = 0;
    m_charsCounted = 0;
    m_break = BreakPoint();
    m_heldBreak.reset();
    updateFastPath();
}

} // namespace ZtCommonNS
