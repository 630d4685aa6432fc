// The parser's lexical readers: names, white space, literals, character and
// entity references, and the decision which kind of markup comes next.
#include "ZtXmlParserImpl.h"

#include <unicode/utf16.h>

#include <cstring>

#include "ZtChar.h"
#include "ZtNameTable.h"

namespace ZtCommonNS {

namespace {

bool isNameStart(int c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    return c != ZtXmlParserImpl::NOCHAR && ZtChar::isNCNameStartChar(c);
}

// The ASCII characters that continue an NCName.
constexpr bool isAsciiNameChar(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

struct AsciiNameChars {
    bool at[0x80];
    constexpr AsciiNameChars() : at()
    {
        for (int c = 0; c < 0x80; ++c)
            at[c] = isAsciiNameChar(c);
    }
    constexpr bool operator[](int c) const { return at[c]; }
};

constexpr AsciiNameChars kAsciiNameChar;

bool isNameChar(int c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-' || c == '.';
    return c != ZtXmlParserImpl::NOCHAR && ZtChar::isNCNameChar(c);
}

void appendCodePoint(std::u16string& text, int c)
{
    if (c == ZtXmlParserImpl::NOCHAR || c < 0)
        return;
    if (c > 0xFFFF && c <= 0x10FFFF) {
        text.push_back(static_cast<char16_t>(U16_LEAD(c)));
        text.push_back(static_cast<char16_t>(U16_TRAIL(c)));
    } else if (c <= 0xFFFF) {
        text.push_back(static_cast<char16_t>(c));
    }
}

int hexDigit(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

UnicodeString toUnicode(const std::u16string& text)
{
    return UnicodeString(reinterpret_cast<const UChar*>(text.data()),
                         static_cast<int32_t>(text.size()));
}

} // namespace

// ---- Readers over a string --------------------------------------------------------

ZtName ZtXmlParserImpl::readNCName(const UnicodeString& text, int& pos)
{
    int32_t length = text.length();
    if (pos < 0 || pos >= length)
        return ZtName();
    const UChar* s = text.getBuffer();
    int32_t i = pos;
    UChar32 c;
    U16_NEXT(s, i, length, c);
    if (!ZtChar::isNCNameStartChar(c))
        return ZtName();
    int32_t end = i;
    while (end < length) {
        int32_t next = end;
        U16_NEXT(s, next, length, c);
        if (!ZtChar::isNCNameChar(c))
            break;
        end = next;
    }
    // Builtin names (the usual case) are found without building a string.
    ZtNameEnum id = ZtNameTable::getBuiltinNameEnum(s + pos, end - pos);
    ZtName name = id ? ZtName(id) : ZtName(UnicodeString(s + pos, end - pos));
    pos = end;
    return name;
}

bool ZtXmlParserImpl::skipWhitespace(const UnicodeString& text, int& pos)
{
    int32_t length = text.length();
    if (pos < 0 || pos >= length)
        return false;
    int32_t start = pos;
    while (pos < length && ZtChar::isWhitespace(text.charAt(pos)))
        ++pos;
    return pos > start;
}

UnicodeString ZtXmlParserImpl::getEventTypeStr(EventType type)
{
    static const char16_t* const names[] = {u"START_DOCUMENT",
                                            u"END_DOCUMENT",
                                            u"START_TAG",
                                            u"END_TAG",
                                            u"TEXT",
                                            u"CDSECT",
                                            u"ENTITY_REF",
                                            u"IGNORABLE_WHITESPACE",
                                            u"PROCESSING_INSTRUCTION",
                                            u"COMMENT",
                                            u"DOCDECL"};
    int i = static_cast<int>(type);
    if (i < 0 || i > DOCDECL)
        return UnicodeString();
    return UnicodeString(names[i]);
}

// ---- Names ------------------------------------------------------------------------------

bool ZtXmlParserImpl::readNCNameText()
{
    m_nameBuf.clear();
    m_nameHashed = false;
    int c = readChar();
    if (!isNameStart(c)) {
        unreadChar(c);
        return false;
    }
    if (c < 0x80 && m_fastBytes && m_pushback == NOCHAR &&
        m_unreadPos >= static_cast<int>(m_unread.size())) {
        // Names are nearly always ASCII: their bytes are taken straight
        // from the stream buffer and hashed for the name cache on the way,
        // counted as readChar counts them. Any other byte goes the long way.
        uint32_t hash = ZtXmlNameCache::hashStep(ZtXmlNameCache::HASH_START, static_cast<UChar>(c));
        m_nameBuf.push_back(static_cast<char16_t>(c));
        int64_t count = 0;
        int b;
        for (;;) {
            b = m_sb->sbumpc();
            if (b < 0 || b >= 0x80 || !kAsciiNameChar[b])
                break;
            m_nameBuf.push_back(static_cast<char16_t>(b));
            hash = ZtXmlNameCache::hashStep(hash, static_cast<UChar>(b));
            ++count;
        }
        m_column += static_cast<int>(count);
        m_charsRead += count;
        if (b >= 0x20 && b < 0x7F) {
            ++m_column;
            ++m_charsRead;
            m_pushback = b;
            m_nameHash = hash;
            m_nameHashed = true;
            return true;
        }
        c = finishChar(decodeByte(b));
        while (isNameChar(c)) {
            appendCodePoint(m_nameBuf, c);
            c = readChar();
        }
        unreadChar(c);
        return true;
    }
    do {
        appendCodePoint(m_nameBuf, c);
        c = readChar();
    } while (isNameChar(c));
    unreadChar(c);
    return true;
}

namespace {

// The bytes of a qualified name written in ASCII: kNameByte marks those
// that may continue one (the colon too), kStartByte those that may start
// either half.
enum : uint8_t { kNameByte = 1, kStartByte = 2 };

struct NameBytes {
    uint8_t at[256];
    constexpr NameBytes() : at()
    {
        for (int c = 0; c < 0x80; ++c) {
            if (isAsciiNameChar(c) || c == ':')
                at[c] |= kNameByte;
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_')
                at[c] |= kStartByte;
        }
    }
};

constexpr NameBytes kNameBytes;

} // namespace

// Tag and attribute names are nearly always ASCII and lie whole in the
// stream buffer: their bytes are read there and looked up as one qualified
// name, and the character after the name is taken and given back as
// readChar and unreadChar would leave it (counted, in the pushback). The
// name's first character may already be in the pushback when it is the
// byte just before the buffer's position. A name that reaches the buffer's
// end, holds or is followed by any byte but printable ASCII, or whose
// colons do not make one prefix and one local part goes the long way,
// which reads, counts and reports it as ever.
bool ZtXmlParserImpl::readQNameFast(ZtName& prefix, ZtName& localName)
{
    if (!m_fastBytes || m_unreadPos < static_cast<int>(m_unread.size()))
        return false;
    const char* const next = ZtGetArea::next(m_sb);
    const char* const end = ZtGetArea::end(m_sb);
    const char* start = next;
    if (m_pushback != NOCHAR) {
        if (m_pushback >= 0x80 || next <= ZtGetArea::begin(m_sb) ||
            next[-1] != static_cast<char>(m_pushback))
            return false;
        start = next - 1;
    }
    const uint8_t* const table = kNameBytes.at;
    if (start >= end || !(table[static_cast<unsigned char>(*start)] & kStartByte))
        return false;
    const char* p = start + 1;
    while (p < end && (table[static_cast<unsigned char>(*p)] & kNameByte))
        ++p;
    if (p >= end)
        return false;
    const int c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c >= 0x7F)
        return false;
    const size_t length = static_cast<size_t>(p - start);
    const uint64_t head = ZtXmlQNameCache::headOf(start, length, static_cast<size_t>(end - start));
    const uint32_t hash = ZtXmlQNameCache::hashOf(start, length, head);
    if (const ZtXmlQNameCache::Entry* e = m_qnameCache.find(start, length, head, hash)) {
        prefix = ZtName(e->prefix);
        localName = ZtName(e->localName);
        m_qnameSlot = m_qnameCache.slotOf(e);
    } else if (!internQName(start, length, head, hash, prefix, localName)) {
        return false;
    }
    const int taken = static_cast<int>(p + 1 - next);
    ZtGetArea::advance(m_sb, taken);
    m_column += taken;
    m_charsRead += taken;
    m_pushback = c;
    return true;
}

// The name is checked (one colon at most, with a start character after
// it) and interned half by half as the long way does, in the same order.
ZT_XML_RARE bool ZtXmlParserImpl::internQName(const char* start, size_t length, uint64_t head,
                                              uint32_t hash, ZtName& prefix, ZtName& localName)
{
    const char* const p = start + length;
    const char* colon = static_cast<const char*>(std::memchr(start, ':', length));
    if (colon &&
        (colon + 1 == p || !(kNameBytes.at[static_cast<unsigned char>(colon[1])] & kStartByte) ||
         std::memchr(colon + 1, ':', static_cast<size_t>(p - colon - 1))))
        return false;
    m_nameBuf.resize(length);
    for (size_t i = 0; i < length; ++i)
        m_nameBuf[i] = static_cast<unsigned char>(start[i]);
    m_nameHashed = false;
    const UChar* units = reinterpret_cast<const UChar*>(m_nameBuf.data());
    const int32_t first =
        colon ? static_cast<int32_t>(colon - start) : static_cast<int32_t>(length);
    ZtName name = m_nameCache.intern(units, first);
    if (colon) {
        prefix = name;
        localName = m_nameCache.intern(units + first + 1, static_cast<int32_t>(length) - first - 1);
    } else {
        prefix = ZtName();
        localName = name;
    }
    const int slot = m_qnameCache.add(start, length, head, hash, prefix, localName);
    // Not held: a slot whose entry cannot match (readEndTagFast compares).
    m_qnameSlot = static_cast<uint16_t>(slot >= 0 ? slot : 0);
    return true;
}

ZtName ZtXmlParserImpl::internName(const std::u16string& text)
{
    const UChar* units = reinterpret_cast<const UChar*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    if (&text == &m_nameBuf && m_nameHashed)
        return m_nameCache.intern(units, length, m_nameHash);
    return m_nameCache.intern(units, length);
}

ZtName ZtXmlParserImpl::readNCName()
{
    if (!readNCNameText())
        return ZtName();
    return internName(m_nameBuf);
}

bool ZtXmlParserImpl::readQName(ZtName& prefix, ZtName& localName)
{
    if (readQNameFast(prefix, localName))
        return true;
    ZtName first = readNCName();
    if (first.isEmpty()) {
        prefix = ZtName();
        localName = ZtName();
        return false;
    }
    int c = readChar();
    if (c == ':') {
        prefix = first;
        localName = readNCName();
        return !localName.isEmpty();
    }
    unreadChar(c);
    prefix = ZtName();
    localName = first;
    return true;
}

bool ZtXmlParserImpl::skipWhitespaceSlow()
{
    int c = readChar();
    if (!ZtChar::isWhitespace(c)) {
        unreadChar(c);
        return false;
    }
    do
        c = readChar();
    while (ZtChar::isWhitespace(c));
    unreadChar(c);
    return true;
}

// ---- Literals ---------------------------------------------------------------------------

UnicodeString ZtXmlParserImpl::readLiteral(LiteralType type)
{
    readLiteralInto(type, m_literalBuf);
    return toUnicode(m_literalBuf);
}

// First pass: the literal as written (line ends already folded), up to its
// closing delimiter or, unquoted, up to what ends it. A quoted literal's
// run of white space longer than LITERAL_BLANKS_HELD characters is counted
// (a gap) from its second character on: a document may hold hundreds of
// megabytes of it in one attribute, or many runs each just past the
// threshold, which would each keep the threshold's worth of blanks. The
// first character stays, so that whatever stands before the run (a
// reference cut short) meets the character it met before.
void ZtXmlParserImpl::readRawLiteral(LiteralType type, int quote, std::u16string& raw, bool& closed,
                                     std::vector<BlankGap>& gaps)
{
    raw.clear();
    gaps.clear();
    closed = false;
    size_t blanks = 0; // white space at the end of raw
    for (;;) {
        int c = readChar();
        if (c == NOCHAR) {
            if (type != LITERAL_HTML_NAME && type != LITERAL_BAD_NAME) {
                UnicodeString delimiter;
                if (quote)
                    delimiter.append(static_cast<UChar>(quote));
                throwError(175, delimiter, ZtEmptyString::EMPTY_VALUE);
            }
            return;
        }
        if (quote) {
            if (c == quote) {
                closed = true;
                return;
            }
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                if (blanks >= LITERAL_BLANKS_HELD) {
                    if (gaps.empty() || gaps.back().at != raw.size()) {
                        const size_t second = raw.size() - blanks + 1;
                        bool folds = false;
                        for (size_t i = second; i < raw.size(); ++i)
                            folds = folds || raw[i] != u' ';
                        const int64_t moved = static_cast<int64_t>(raw.size() - second);
                        raw.resize(second);
                        gaps.push_back(BlankGap{raw.size(), moved, 0, 0, folds});
                    }
                    BlankGap& gap = gaps.back();
                    ++gap.count;
                    gap.line = m_line;
                    gap.column = m_column;
                    gap.folds = gap.folds || c != ' ';
                    continue;
                }
                ++blanks;
            } else {
                blanks = 0;
            }
        } else {
            if (ZtChar::isWhitespace(c) || c == '>' ||
                (type == LITERAL_HTML_NAME && (c == '"' || c == '\''))) {
                unreadChar(c);
                return;
            }
            if (c == '/') {
                int d = readChar();
                if (d == '>' || type == LITERAL_HTML_NAME) {
                    unreadChar(d);
                    unreadChar('/');
                    return;
                }
                unreadChar(d);
            }
        }
        appendCodePoint(raw, c);
    }
}

void ZtXmlParserImpl::readLiteralInto(LiteralType type, std::u16string& out,
                                      std::vector<BlankGap>* gaps)
{
    out.clear();
    if (gaps)
        gaps->clear();
    int c = readChar();
    int quote = 0;
    if (c == '"' || c == '\'') {
        quote = c;
    } else {
        unreadChar(c);
        bool silent = type == LITERAL_HTML_NAME || type == LITERAL_BAD_NAME ||
                      (type == LITERAL_ATTRIBUTE && isHtmlType());
        if (!silent)
            throwError(174, ZtEmptyString::EMPTY_VALUE, ZtEmptyString::EMPTY_VALUE);
    }
    int line = m_line;
    int column = m_column;
    int64_t invalidBefore = m_invalidChars;
    std::u16string& raw = m_rawBuf;
    std::vector<BlankGap>& rawGaps = m_rawGaps;
    bool closed = false;
    readRawLiteral(type, quote, raw, closed, rawGaps);

    // Counted white space is read as blanks: a gap of out, or blanks in it.
    auto addBlanks = [&out, gaps](int64_t count) {
        if (!gaps) {
            out.append(static_cast<size_t>(count), u' ');
        } else if (!gaps->empty() && gaps->back().at == out.size()) {
            gaps->back().count += count;
        } else {
            gaps->push_back(BlankGap{out.size(), count, 0, 0, false});
        }
    };

    // Second pass, only where it can change something: white space becomes
    // a space and references are expanded, all read again under the rules
    // of the literal's type.
    bool references = type == LITERAL_ATTRIBUTE || type == LITERAL_ENTITY;
    bool simple = m_invalidChars == invalidBefore;
    for (size_t i = 0; simple && i < raw.size(); ++i) {
        char16_t u = raw[i];
        if (u == '\t' || u == '\n' || u == '\r' || (references && (u == '&' || u == '<')))
            simple = false;
    }
    for (size_t g = 0; simple && g < rawGaps.size(); ++g)
        simple = !rawGaps[g].folds;
    if (simple && rawGaps.empty()) {
        out = raw;
    } else if (simple) {
        size_t from = 0;
        for (const BlankGap& gap : rawGaps) {
            out.append(raw, from, gap.at - from);
            addBlanks(gap.count);
            from = gap.at;
        }
        out.append(raw, from, std::u16string::npos);
    } else {
        bool html = isHtmlType();
        // Expansions read to their end on this level go before the literal
        // opens a level of its own, from which they could no longer be
        // judged: the same reference in the text before and in this value
        // is no nesting.
        pruneExpansions();
        // The text between two gaps is read as a level of its own (a gap
        // follows LITERAL_BLANKS_HELD characters of white space, which end
        // any reference before it); a gap gives its blanks and moves the
        // position over what it counted.
        size_t from = 0;
        for (size_t g = 0; g <= rawGaps.size(); ++g) {
            if (rawGaps.empty()) {
                pushLiteralLevel(raw, line, column);
            } else {
                const size_t to = g < rawGaps.size() ? rawGaps[g].at : raw.size();
                m_segmentBuf.assign(raw, from, to - from);
                pushLiteralLevel(m_segmentBuf, line, column);
                from = to;
            }
            for (;;) {
                c = readChar();
                if (c == NOCHAR)
                    break;
                if (c == '\t' || c == '\n' || c == '\r') {
                    out.push_back(u' ');
                    continue;
                }
                if (c == '<' && type == LITERAL_ATTRIBUTE && !html)
                    throwError(176, ZtEmptyString::EMPTY_VALUE, ZtEmptyString::EMPTY_VALUE);
                if (c != '&' || !references) {
                    appendCodePoint(out, c);
                    continue;
                }
                ZtName name;
                // A general entity named in an entity value is bypassed
                // (XML 1.0, 4.4.7): it is looked up where the value is
                // used, so that it may be declared later, or be the entity
                // itself (a loop is refused where the value expands).
                const bool bypassed = type == LITERAL_ENTITY;
                UnicodeString value = readCharEntityRef(name, !bypassed);
                if (value.isBogus() && !bypassed) {
                    throwError(515, name.toString(), ZtEmptyString::EMPTY_VALUE);
                    if (type == LITERAL_ATTRIBUTE)
                        continue;
                }
                if (name.isEmpty()) {
                    out.append(reinterpret_cast<const char16_t*>(value.getBuffer()),
                               static_cast<size_t>(value.length()));
                } else if (type == LITERAL_ATTRIBUTE) {
                    if (beginExpansion(name, value.length(), false))
                        unreadBuffer(value);
                } else {
                    out.push_back(u'&');
                    const UnicodeString& n = name.toString();
                    out.append(reinterpret_cast<const char16_t*>(n.getBuffer()),
                               static_cast<size_t>(n.length()));
                    out.push_back(u';');
                }
            }
            popStream();
            if (g < rawGaps.size()) {
                const BlankGap& gap = rawGaps[g];
                addBlanks(gap.count);
                // As if read again, as the text around them is.
                m_charsRead += gap.count;
                line = gap.line;
                column = gap.column;
            }
        }
        m_segmentBuf.clear();
    }
    if (type == LITERAL_BAD_NAME && quote) {
        out.insert(out.begin(), static_cast<char16_t>(quote));
        if (closed)
            out.push_back(static_cast<char16_t>(quote));
    }
    // A long literal leaves no long buffers behind.
    constexpr size_t kKept = 1 << 16;
    if (raw.capacity() > kKept)
        std::u16string().swap(raw);
    if (rawGaps.capacity() > 256)
        std::vector<BlankGap>().swap(rawGaps);
    if (m_segmentBuf.capacity() > kKept)
        std::u16string().swap(m_segmentBuf);
}

// ---- References ---------------------------------------------------------------------

UnicodeString ZtXmlParserImpl::readCharEntityRef(ZtName& name, bool expand)
{
    bool html = isHtmlType();
    int c = readChar();
    if (c == '#') {
        UnicodeString raw;
        int first = readChar();
        bool hex = first == 'x' || (html && first == 'X');
        // Saturates: any value beyond the code space stays beyond it, so
        // that no number of digits wraps around to a valid character.
        uint32_t value = 0;
        int digits = 0;
        int end;
        if (hex) {
            raw.append(static_cast<UChar>(first));
            int d;
            while ((d = hexDigit(c = readChar())) >= 0) {
                value = value > 0x10FFFF ? 0x110000 : value * 16 + static_cast<uint32_t>(d);
                ++digits;
                raw.append(static_cast<UChar>(c));
            }
            end = c;
        } else {
            c = first;
            while (c >= '0' && c <= '9') {
                value = value > 0x10FFFF ? 0x110000 : value * 10 + static_cast<uint32_t>(c - '0');
                ++digits;
                raw.append(static_cast<UChar>(c));
                c = readChar();
            }
            end = c;
        }
        if (value > 0x10FFFF)
            value = 0x110000;
        if (digits == 0 || end != ';') {
            if (html) {
                unreadChar(end);
                if (digits == 0) {
                    name = ZtName();
                    UnicodeString text(u"&#");
                    text.append(raw);
                    return text;
                }
            } else {
                if (end != NOCHAR)
                    raw.append(end);
                throwError(ZtChar::isWhitespace(end) ? 177 : 178, raw, ZtEmptyString::EMPTY_VALUE);
            }
        }
        name = ZtName();
        int v = static_cast<int>(value);
        if (!m_features[FEATURE_NO_CHARACTER_CHECK] && !isAllowedChar(v)) {
            UnicodeString argument(u"&#");
            argument.append(raw);
            argument.append(static_cast<UChar>(u';'));
            throwError(179, argument, ZtEmptyString::EMPTY_VALUE);
        }
        UnicodeString text;
        if (value <= 0x10FFFF)
            text.append(static_cast<UChar32>(v));
        return text;
    }
    unreadChar(c);
    ZtName n = readNCName();
    if (n.isEmpty()) {
        name = ZtName();
        if (html)
            return UnicodeString(u"&");
        throwError(155, ZtEmptyString::EMPTY_VALUE, ZtEmptyString::EMPTY_VALUE);
        return UnicodeString();
    }
    c = readChar();
    bool semicolon = c == ';';
    if (!semicolon) {
        if (html) {
            unreadChar(c);
        } else {
            UnicodeString argument(u"&");
            argument.append(n.toString());
            if (c != NOCHAR)
                argument.append(c);
            throwError(156, argument, ZtEmptyString::EMPTY_VALUE);
        }
    }
    if (html) {
        UnicodeString value = lookupEntityValue(n, false);
        if (value.isEmpty()) {
            name = ZtName();
            UnicodeString text(u"&");
            text.append(n.toString());
            if (semicolon)
                text.append(static_cast<UChar>(u';'));
            return text;
        }
        name = n;
        if (expand)
            return value;
        UnicodeString bogus;
        bogus.setToBogus();
        return bogus;
    }
    name = n;
    if (expand)
        return lookupEntityValue(n, false);
    UnicodeString bogus;
    bogus.setToBogus();
    return bogus;
}

UnicodeString ZtXmlParserImpl::lookupEntityValue(ZtName name, bool parameter)
{
    const EntityMap& internal =
        parameter ? m_entities.parameterEntities : m_entities.generalEntities;
    EntityMap::const_iterator it = internal.find(name);
    if (it != internal.end())
        return it->second;
    const EntityMap& external =
        parameter ? m_entities.externalParameterEntities : m_entities.externalGeneralEntities;
    it = external.find(name);
    if (it != external.end())
        return it->second;
    UnicodeString result;
    if (!m_features[FEATURE_IGNORE_UNDEFINED_ENTITIES])
        result.setToBogus();
    return result;
}

// ---- What comes next --------------------------------------------------------------------

ZtXmlParserImpl::StateType ZtXmlParserImpl::readWhatsNext()
{
    int c = readChar();
    if (m_parserType.getID() == ZtNAME_text && c != NOCHAR) {
        unreadChar(c);
        m_state = STATE_TEXT;
        return STATE_TEXT;
    }
    if (c == '<') {
        int d = readChar();
        // The document kind is only asked inside an element whose content
        // could be raw text: most tags are read without it.
        bool html = false;
        bool xhtml = false;
        bool kindKnown = false;
        if (m_namespaces->getScopeDepth() > 0) {
            ZtNameEnum open = m_namespaces->getCurrentScope().localName.getID();
            if (open == ZtNAME_script || open == ZtNAME_style) {
                html = isHtmlType();
                xhtml = isXhtmlType();
                kindKnown = true;
            }
        }
        if ((html || xhtml) && isRawTextOpen(html, xhtml)) {
            // Inside script and style only their own end tag is markup
            // (and, in XHTML, a comment).
            std::u16string text(u"<");
            appendCodePoint(text, d);
            bool nameMatches = false;
            if (d == '/') {
                int e = readChar();
                unreadChar(e);
                if (!ZtChar::isWhitespace(e)) {
                    ZtName prefix, localName;
                    bool read = readQName(prefix, localName);
                    if (!prefix.isEmpty()) {
                        const UnicodeString& p = prefix.toString();
                        text.append(reinterpret_cast<const char16_t*>(p.getBuffer()),
                                    static_cast<size_t>(p.length()));
                        text.push_back(u':');
                    }
                    if (!localName.isEmpty()) {
                        const UnicodeString& l = localName.toString();
                        text.append(reinterpret_cast<const char16_t*>(l.getBuffer()),
                                    static_cast<size_t>(l.length()));
                    }
                    int last;
                    do {
                        last = readChar();
                        appendCodePoint(text, last);
                    } while (ZtChar::isWhitespace(last));
                    if (read && last == '>') {
                        if (html) {
                            UnicodeString lower(localName.toString());
                            lower.toLower();
                            localName = internName(
                                std::u16string(reinterpret_cast<const char16_t*>(lower.getBuffer()),
                                               static_cast<size_t>(lower.length())));
                        }
                        const ZtNamespaceManager::NSScope& top = m_namespaces->getCurrentScope();
                        nameMatches = prefix == top.prefix && localName == top.localName;
                    }
                }
            } else if (d == '!' && !html) {
                for (;;) {
                    int e = readChar();
                    if (ZtChar::isWhitespace(e) || e == NOCHAR || text.size() >= 4) {
                        unreadChar(e);
                        break;
                    }
                    appendCodePoint(text, e);
                }
            }
            if (text != u"<!--" && !nameMatches) {
                unreadBuffer(reinterpret_cast<const UChar*>(text.data()),
                             static_cast<int>(text.size()));
                m_state = STATE_TEXT;
                return STATE_TEXT;
            }
            unreadBuffer(reinterpret_cast<const UChar*>(text.data()) + 2,
                         static_cast<int>(text.size()) - 2);
            d = text[1];
        }
        if (d == '/') {
            m_state = STATE_END_TAG;
        } else if (d == '?') {
            m_state = STATE_PI;
        } else if (d == '!') {
            m_state = STATE_DECL;
        } else {
            unreadChar(d);
            if (isNameStart(d) || !(kindKnown ? html : isHtmlType())) {
                m_state = STATE_START_TAG;
            } else {
                unreadChar('<');
                m_state = STATE_TEXT;
            }
        }
        return static_cast<StateType>(m_state);
    }
    if (c == '&') {
        if (isHtmlType() && !isXhtmlType() && isRawTextOpen(true, false)) {
            unreadChar(c);
            m_state = STATE_TEXT;
        } else {
            m_state = STATE_ENTITY_REF;
        }
        return static_cast<StateType>(m_state);
    }
    if (c == NOCHAR) {
        // U+FFFF read from a stream that has not ended is no character.
        if (m_stream && !m_stream->fail())
            throwError(180, ZtEmptyString::EMPTY_VALUE, ZtEmptyString::EMPTY_VALUE);
        m_state = STATE_END;
        return STATE_END;
    }
    unreadChar(c);
    m_state = STATE_TEXT;
    return STATE_TEXT;
}

} // namespace ZtCommonNS
