// The parser's event loop: nextToken() reads one token of markup or text,
// next() folds everything that is not structure into single TEXT events;
// the readers of start tags, end tags, text, CDATA sections and comments.
#include "ZtXmlParserImpl.h"

#include <unicode/utf16.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_set>
#include <vector>

#include "ZtChar.h"
#include "ZtDomInternal.h"
#include "ZtTokenizer.h"

namespace ZtCommonNS {

namespace {

bool allWhitespace(const std::u16string& text, size_t from)
{
    for (size_t i = from; i < text.size(); ++i) {
        if (!ZtChar::isWhitespace(text[i]))
            return false;
    }
    return true;
}

} // namespace

ZtName ZtXmlParserImpl::lowerName(ZtName name)
{
    const UnicodeString& text = name.toString();
    for (int32_t i = 0; i < text.length(); ++i) {
        UChar c = text.charAt(i);
        if (c >= 'A' && c <= 'Z') {
            UnicodeString lower(text);
            lower.toLower(Locale::getRoot());
            return internText(lower);
        }
        if (c >= 0x80) {
            UnicodeString lower(text);
            lower.toLower(Locale::getRoot());
            return lower == text ? name : internText(lower);
        }
    }
    return name;
}

// ---- Helpers ----------------------------------------------------------------------------

bool ZtXmlParserImpl::appendWhitespace()
{
    int c = readChar();
    bool any = ZtChar::isWhitespace(c);
    while (ZtChar::isWhitespace(c)) {
        appendText(c);
        c = readChar();
    }
    unreadChar(c);
    return any;
}

void ZtXmlParserImpl::appendText(int c)
{
    if (c > 0x10FFFF) {
        m_text.push_back(u'\uFFFD'); // beyond the code space (reported as 179)
    } else if (c > 0xFFFF) {
        m_text.push_back(static_cast<char16_t>(U16_LEAD(c)));
        m_text.push_back(static_cast<char16_t>(U16_TRAIL(c)));
    } else {
        m_text.push_back(static_cast<char16_t>(c));
    }
}

void ZtXmlParserImpl::appendText(const UnicodeString& text)
{
    m_text.append(reinterpret_cast<const char16_t*>(text.getBuffer()),
                  static_cast<size_t>(text.length()));
}

namespace {

// A run of white space is held in full up to this many characters; then,
// when its last kRepeatWindow characters repeat a pattern of at most
// kRepeatWindow / 2, the rest of the run that keeps to the pattern is only
// counted. Deflate repeats what lies up to 32,768 bytes back, so a package
// that inflates to a long run of white space holds such a pattern.
constexpr size_t kRepeatAfter = 64 * 1024;
constexpr size_t kRepeatWindow = 64 * 1024;
// A text is a UnicodeString: its length is a 32-bit count.
constexpr size_t kMaxTextLength = INT32_MAX;

// The bytes of text taken from the stream buffer as they are: printable
// ASCII but markup, a reference and "]" (which may end "]]>"), and the
// blank, whose runs are watched.
enum : uint8_t { kOtherByte = 0, kPlainByte = 1, kBlankByte = 2 };

struct TextBytes {
    uint8_t at[256];
    constexpr TextBytes() : at()
    {
        for (int c = 0x21; c < 0x7F; ++c)
            at[c] = c == '<' || c == '&' || c == ']' ? kOtherByte : kPlainByte;
        at[0x20] = kBlankByte;
    }
};

constexpr TextBytes kTextBytes;

// The bytes that end a plain attribute value's scan, per quote ('"', then
// '\''): the quote itself, and anything the value cannot be taken as it
// stands with (controls, non-ASCII, a reference, '<').
struct ValueBytes {
    uint8_t at[2][256];
    constexpr ValueBytes() : at()
    {
        for (int q = 0; q < 2; ++q) {
            for (int c = 0; c < 256; ++c)
                at[q][c] = c < 0x20 || c >= 0x7F || c == '&' || c == '<';
            at[q][q == 0 ? 0x22 : 0x27] = 1;
        }
    }
};

constexpr ValueBytes kValueBytes;

} // namespace

bool ZtXmlParserImpl::startRepeat(size_t first)
{
    const size_t size = m_text.size();
    if (first > size || size - first < kRepeatWindow)
        return false;
    // The shortest period of the window, from its prefix function.
    const char16_t* w = m_text.data() + size - kRepeatWindow;
    std::vector<uint32_t> prefix(kRepeatWindow, 0);
    for (size_t i = 1; i < kRepeatWindow; ++i) {
        uint32_t k = prefix[i - 1];
        while (k > 0 && w[i] != w[k])
            k = prefix[k - 1];
        if (w[i] == w[k])
            ++k;
        prefix[i] = k;
    }
    const size_t period = kRepeatWindow - prefix[kRepeatWindow - 1];
    if (period > kRepeatWindow / 2)
        return false;
    // Where the pattern began: the buffer keeps what came before and the
    // pattern once; the rest is counted.
    size_t begin = size - kRepeatWindow;
    while (begin > first && m_text[begin - 1] == m_text[begin - 1 + period])
        --begin;
    const size_t keep = begin + period;
    m_repeatPeriod = period;
    m_repeatCount = size - keep;
    m_repeatPhase = m_repeatCount % period;
    m_text.resize(keep);
    return true;
}

void ZtXmlParserImpl::startPacking(size_t first)
{
    // The run's first character stays in the head, so that the stretch
    // begins with what the run is.
    ZtTextRun run;
    run.head.setTo(reinterpret_cast<const UChar*>(m_text.data()), static_cast<int32_t>(first + 1));
    run.blanks = std::make_shared<ZtPackedBlanks>();
    for (size_t i = first + 1; i < m_text.size(); ++i)
        run.appendBlank(ZtTextRun::blankCode(m_text[i]));
    m_runsLength += m_text.size();
    m_runs.push_back(std::move(run));
    m_text.clear();
    m_textStart = 0;
    m_packing = true;
}

void ZtXmlParserImpl::setRunApart()
{
    ZtTextRun run;
    run.head.setTo(reinterpret_cast<const UChar*>(m_text.data()),
                   static_cast<int32_t>(m_text.size()));
    run.period = static_cast<int32_t>(m_repeatPeriod);
    run.count = static_cast<int32_t>(m_repeatCount);
    m_runsLength += m_text.size() + m_repeatCount;
    m_runs.push_back(std::move(run));
    m_text.clear();
    m_textStart = 0;
    dropRepeat();
}

void ZtXmlParserImpl::dropRuns()
{
    m_runs.resize(m_runsStart);
    countRuns();
}

void ZtXmlParserImpl::countRuns()
{
    m_runsLength = 0;
    for (const ZtTextRun& run : m_runs)
        m_runsLength += static_cast<size_t>(run.head.length()) + static_cast<size_t>(run.count) +
                        static_cast<size_t>(run.blankCount);
}

void ZtXmlParserImpl::cutTextBack(size_t runs, size_t units)
{
    m_packing = false;
    dropRepeat();
    if (m_runs.size() > runs) {
        // The first run set apart since began with the whole buffer of
        // then (setRunApart and startPacking take the buffer from its
        // start, and nothing cut the buffer below its length of then).
        const UnicodeString& head = m_runs[runs].head;
        const size_t kept = std::min(units, static_cast<size_t>(head.length()));
        m_text.assign(reinterpret_cast<const char16_t*>(head.getBuffer()), kept);
        m_runs.resize(runs);
        countRuns();
    } else if (m_text.size() > units) {
        m_text.resize(units);
    }
    m_textStart = static_cast<int>(m_text.size());
    m_runsStart = m_runs.size();
}

bool ZtXmlParserImpl::getTextRuns(std::vector<ZtTextRun>& runs) const
{
    if (m_runs.size() <= m_runsStart && m_repeatCount == 0)
        return false;
    if (m_eventType != TEXT && m_eventType != IGNORABLE_WHITESPACE)
        return false;
    runs.assign(m_runs.begin() + static_cast<std::ptrdiff_t>(m_runsStart), m_runs.end());
    const size_t start = std::min(m_text.size(), static_cast<size_t>(std::max(m_textStart, 0)));
    if (start < m_text.size()) {
        ZtTextRun last;
        last.head.setTo(reinterpret_cast<const UChar*>(m_text.data()) + start,
                        static_cast<int32_t>(m_text.size() - start));
        last.period = static_cast<int32_t>(m_repeatPeriod);
        last.count = static_cast<int32_t>(m_repeatCount);
        runs.push_back(std::move(last));
    }
    return true;
}

void ZtXmlParserImpl::setAttributeValue(Attribute& a, const std::u16string& text,
                                        const std::vector<BlankGap>& gaps)
{
    a.runs.clear();
    if (gaps.empty()) {
        // The value is a new string of its exact length: a string set in
        // place grows by a quarter and 128 characters more, which whoever
        // keeps the value (a tree, a package's relationships) would hold
        // for every attribute; one short enough lives inside the string
        // itself.
        const UChar* chars = reinterpret_cast<const UChar*>(text.data());
        const int32_t length = static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX));
        UnicodeString exact(length, 0, 0);
        exact.append(chars, length);
        a.value = std::move(exact);
        return;
    }
    // Each counted run of blanks is a stretch repeating its first blank.
    a.value.remove();
    size_t from = 0;
    int64_t length = 0;
    auto add = [&a, &text, &length](size_t start, size_t end, int64_t blanks) {
        ZtTextRun run;
        const int64_t room = INT32_MAX - length - (blanks > 0 ? 1 : 0);
        const int32_t n = static_cast<int32_t>(
            std::max<int64_t>(0, std::min<int64_t>(static_cast<int64_t>(end - start), room)));
        run.head.setTo(reinterpret_cast<const UChar*>(text.data()) + start, n);
        if (blanks > 0 && length + n < INT32_MAX) {
            run.head.append(static_cast<UChar>(u' '));
            run.period = 1;
            run.count = static_cast<int32_t>(std::min<int64_t>(blanks - 1, room - n));
        }
        length += run.head.length() + run.count;
        a.runs.push_back(std::move(run));
    };
    for (const BlankGap& gap : gaps) {
        add(from, gap.at, gap.count);
        from = gap.at;
    }
    if (from < text.size())
        add(from, text.size(), 0);
}

// The value is what readLiteralInto makes of it: nothing in it is folded,
// expanded, reported or held apart (its blanks are fewer than
// LITERAL_BLANKS_HELD), and the characters read are counted as readChar
// counts them. The opening quote may already be given back when it is the
// byte just before the buffer's position.
bool ZtXmlParserImpl::readAttributeValueFast(Attribute& a)
{
    if (!m_fastBytes || m_unreadPos < static_cast<int>(m_unread.size()))
        return false;
    const char* const next = ZtGetArea::next(m_sb);
    const char* const end = ZtGetArea::end(m_sb);
    const char* body = next;
    int quote = m_pushback;
    if (quote == NOCHAR) {
        if (next >= end)
            return false;
        quote = static_cast<unsigned char>(*next);
        ++body;
    } else if (next <= ZtGetArea::begin(m_sb) || next[-1] != static_cast<char>(quote)) {
        return false;
    }
    if (quote != '"' && quote != '\'')
        return false;
    const char* const stop =
        end - body > static_cast<ptrdiff_t>(LITERAL_BLANKS_HELD) ? body + LITERAL_BLANKS_HELD : end;
    const uint8_t* const table = kValueBytes.at[quote == '"' ? 0 : 1];
    const char* p = body;
    while (p < stop && !table[static_cast<unsigned char>(*p)])
        ++p;
    if (p >= stop || *p != static_cast<char>(quote))
        return false;
    const size_t length = static_cast<size_t>(p - body);
    if (length > 0 && length <= Attribute::PLAIN_MAX) {
        std::memcpy(a.plain, body, length);
        a.plainLength = static_cast<uint8_t>(length);
    } else {
        // A value short enough to live inside the string itself is appended to
        // the emptied string that lives there already: the string
        // setAttributeValue would move in is the same.
        static const int32_t kInline = UnicodeString().getCapacity();
        UChar units[64];
        if (length <= 64 && static_cast<int32_t>(length) <= kInline && a.value.isEmpty() &&
            a.runs.empty() && a.value.getCapacity() == kInline) {
            for (size_t i = 0; i < length; ++i)
                units[i] = static_cast<unsigned char>(body[i]);
            a.value.append(units, static_cast<int32_t>(length));
        } else {
            // Widened in place: assigning from char iterators builds a temporary.
            m_literalBuf.resize(length);
            char16_t* const units = &m_literalBuf[0];
            for (size_t i = 0; i < length; ++i)
                units[i] = static_cast<unsigned char>(body[i]);
            m_literalGaps.clear();
            setAttributeValue(a, m_literalBuf, m_literalGaps);
        }
    }
    const int taken = static_cast<int>(p + 1 - next);
    ZtGetArea::advance(m_sb, taken);
    m_column += taken;
    m_charsRead += taken;
    m_pushback = NOCHAR;
    return true;
}

UnicodeString ZtXmlParserImpl::attributeText(const Attribute& a)
{
    if (a.plainLength > 0) {
        UChar units[Attribute::PLAIN_MAX];
        for (size_t i = 0; i < a.plainLength; ++i)
            units[i] = static_cast<unsigned char>(a.plain[i]);
        return UnicodeString(units, static_cast<int32_t>(a.plainLength));
    }
    if (a.runs.empty())
        return a.value;
    UnicodeString text(ZtTextRun::lengthOf(a.runs), 0, 0);
    ZtTextRun::appendAll(a.runs, text);
    return text;
}

bool ZtXmlParserImpl::getAttributeRuns(int index, std::vector<ZtTextRun>& runs) const
{
    if (index < 0 || index >= getAttributeCount())
        return false;
    const Attribute& a = m_attributes[static_cast<size_t>(index)];
    if (a.runs.empty())
        return false;
    runs = a.runs;
    return true;
}

UnicodeString ZtXmlParserImpl::qualifiedName(ZtName prefix, ZtName localName) const
{
    return qualifiedNameText(prefix, localName);
}

UnicodeString ZtXmlParserImpl::codePointArgument(int c)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
    UnicodeString text(buf, -1, US_INV);
    return text;
}

bool ZtXmlParserImpl::isRawTextOpen(bool html, bool xhtml) const
{
    if (!html && !xhtml)
        return false;
    if (m_namespaces->getScopeDepth() <= 0)
        return false;
    ZtNameEnum name = m_namespaces->getCurrentScope().localName.getID();
    return name == ZtNAME_script || name == ZtNAME_style;
}

// ---- nextToken and next -------------------------------------------------------------------

ZtXmlParser::EventType ZtXmlParserImpl::nextToken()
{
    m_folding = false;
    return readNextToken();
}

ZtXmlParser::EventType ZtXmlParserImpl::readNextToken()
{
    cutText();
    m_tokenTextValid = false;
    m_entityName = ZtName();
    switch (m_eventType) {
    case START_DOCUMENT:
        parseStart();
        if (m_eventType == PROCESSING_INSTRUCTION)
            return m_eventType;
        break;
    case END_DOCUMENT:
        parseEnd();
        return m_eventType;
    case START_TAG:
        if (m_state == STATE_EMPTY_END) {
            m_state = STATE_NONE;
            m_eventType = END_TAG;
            return m_eventType;
        }
        break;
    case END_TAG:
        m_namespaces->popScope();
        break;
    default:
        break;
    }
    return readToken();
}

ZtXmlParser::EventType ZtXmlParserImpl::readToken()
{
    do {
        m_skippedToken = false;
        const StateType next = whatsNext();
        m_reading = static_cast<uint8_t>(next);
        switch (next) {
        case STATE_START_TAG:
            parseStartTag();
            break;
        case STATE_END_TAG:
            parseEndTag();
            break;
        case STATE_TEXT:
            parseText();
            break;
        case STATE_PI:
            parsePiOrXmlDecl();
            break;
        case STATE_DECL:
            parseDeclEtc();
            break;
        case STATE_ENTITY_REF:
            parseEntityRef();
            break;
        default:
            m_reading = STATE_NONE;
            parseEnd();
            break;
        }
        m_reading = STATE_NONE;
    } while (m_skippedToken);
    return m_eventType;
}

void ZtXmlParserImpl::parseStart()
{
    m_state = STATE_NONE;
    if (m_stream) {
        m_line = 1;
        m_column = 0;
        detectEncoding(false);
        if (m_pushback != NOCHAR)
            m_column = 1;
    }
    if (whatsNext() == STATE_PI)
        parsePiOrXmlDecl();
}

void ZtXmlParserImpl::parseEnd()
{
    if (getDepth() > 0) {
        if (isHtmlType()) {
            m_state = STATE_NONE;
            m_eventType = END_TAG;
            return;
        }
        throwError(129, ZtEmptyString::EMPTY_VALUE, ZtEmptyString::EMPTY_VALUE);
    }
    m_state = STATE_NONE;
    m_eventType = END_DOCUMENT;
    if (m_autoClose)
        closeStream();
}

void ZtXmlParserImpl::parseEntityRef()
{
    m_eventType = ENTITY_REF;
    m_state = STATE_NONE;
    UnicodeString text = readCharEntityRef(m_entityName, false);
    if (m_entityName.isEmpty())
        appendText(text);
}

inline void ZtXmlParserImpl::clearEventText()
{
    ++m_textEvents;
    m_text.clear();
    dropRepeat();
    m_packing = false;
    m_runs.clear();
    m_runsStart = 0;
    m_runsLength = 0;
    if (m_text.capacity() > 4 * kRepeatAfter)
        std::u16string().swap(m_text);
}

ZtXmlParser::EventType ZtXmlParserImpl::next()
{
    if (m_heldBreak)
        throwHeldBreak();
    m_folding = true;
    try {
        return readNextEvent();
    } catch (const ZtError& error) {
        // A break met while a text was gathered: the text read before it
        // is the event, the break the next one.
        if (!holdBreakBehindText(error))
            throw;
        return TEXT;
    }
}

inline ZtXmlParser::EventType ZtXmlParserImpl::readNextEvent()
{
    const EventType last = m_eventType;
    if (last != START_TAG && last != END_TAG)
        return readNext();
    // After a tag, what readNext and nextToken do before they read the
    // next token comes down to this; a tag that follows is read at once.
    clearEventText();
    m_textStart = 0;
    m_tokenTextValid = false;
    m_entityName = ZtName();
    if (last == END_TAG) {
        m_namespaces->popScope();
    } else if (m_state == STATE_EMPTY_END) {
        m_state = STATE_NONE;
        m_eventType = END_TAG;
        return END_TAG;
    }
    EventType t;
    if (m_state == STATE_NONE && tagAhead()) {
        m_skippedToken = false;
        m_reading = static_cast<uint8_t>(m_state);
        if (m_state == STATE_START_TAG)
            parseStartTag();
        else
            parseEndTag();
        m_reading = STATE_NONE;
        t = m_skippedToken ? readToken() : m_eventType;
    } else {
        t = readToken();
    }
    return t == START_TAG || t == END_TAG ? t : readNext(t);
}

ZT_XML_RARE ZtXmlParser::EventType ZtXmlParserImpl::readNext(int first)
{
    if (first < 0)
        clearEventText();
    for (;;) {
        EventType t;
        if (first >= 0) {
            // The first token was read by next.
            t = static_cast<EventType>(first);
            first = -1;
        } else {
            // More text follows a run being counted: the run is set apart.
            if (m_repeatPeriod != 0)
                setRunApart();
            m_textStart = static_cast<int>(m_text.size());
            m_runsStart = m_runs.size();
            t = readNextToken();
        }
        bool fold = true; // step on to the look-ahead; false: drop the token
        switch (t) {
        case START_DOCUMENT:
        case END_DOCUMENT:
        case START_TAG:
        case END_TAG:
            return t;
        case ENTITY_REF:
            if (!m_entityName.isEmpty()) {
                m_reading = STATE_ENTITY_REF;
                expandEntityReference();
                m_reading = STATE_NONE;
                fold = false;
            } else {
                m_eventType = TEXT;
            }
            break;
        case PROCESSING_INSTRUCTION:
            if (m_features[FEATURE_REPORT_PROCESSING_INSTRUCTIONS])
                return t;
            m_tokenTextValid = false;
            fold = false;
            break;
        case COMMENT:
            if (isRawTextOpen(isHtmlType(), isXhtmlType())) {
                // A comment in script or style is part of its text.
                std::u16string comment = m_text.substr(static_cast<size_t>(m_textStart));
                cutText();
                m_text.append(u"<!--");
                m_text.append(comment);
                m_text.append(u"-->");
                m_eventType = TEXT;
                m_textStart = static_cast<int>(m_text.size());
            } else {
                fold = false;
            }
            break;
        case TEXT:
        case CDSECT:
            m_eventType = TEXT;
            break;
        default:
            fold = false;
            break;
        }
        if (!fold) {
            cutText();
            if (m_text.empty() && m_runs.empty())
                continue;
            m_eventType = TEXT;
        }
        StateType s = whatsNext();
        if (s == STATE_TEXT || s == STATE_ENTITY_REF || s == STATE_DECL)
            continue;
        if (s == STATE_PI && !m_features[FEATURE_REPORT_PROCESSING_INSTRUCTIONS])
            continue;
        break;
    }
    m_textStart = 0;
    m_runsStart = 0;
    m_tokenTextValid = false;
    return TEXT;
}

// The reference of an ENTITY_REF token is read in place: an internal value
// as if it stood in the document, an external entity as its resource.
void ZtXmlParserImpl::expandEntityReference()
{
    ZtName name = m_entityName;
    UnicodeString value;
    bool external = false;
    EntityMap::const_iterator it = m_entities.generalEntities.find(name);
    if (it != m_entities.generalEntities.end()) {
        value = it->second;
    } else {
        it = m_entities.externalGeneralEntities.find(name);
        if (it != m_entities.externalGeneralEntities.end()) {
            value = it->second;
            external = true;
        } else if (!m_features[FEATURE_IGNORE_UNDEFINED_ENTITIES]) {
            throwError(515, name.toString(), ZtEmptyString::EMPTY_VALUE);
        }
    }
    if (!external) {
        if (!value.isEmpty() && beginExpansion(name, value.length(), false))
            unreadBuffer(value);
        return;
    }
    if (m_features[FEATURE_NO_EXTERNAL_ENTITIES]) {
        UnicodeString argument(u"<!ENTITY ");
        argument.append(name.toString());
        argument.append(u" ... \"");
        argument.append(value);
        argument.append(static_cast<UChar>(u'"'));
        throwError(516, argument, ZtEmptyString::EMPTY_VALUE);
        return;
    }
    if (beginExpansion(name, 0, true)) {
        int level = currentLevel();
        pushStream(value, ZtName(), ZtEmptyString::EMPTY_VALUE);
        if (currentLevel() == level)
            m_expansions.pop_back(); // nothing was opened
    }
}

// ---- Tags ---------------------------------------------------------------------------

// The name of a start or end tag (error: the code for a missing name).
void ZtXmlParserImpl::readTagName(ZtName& prefix, ZtName& localName, unsigned short error)
{
    prefix = ZtName();
    localName = ZtName();
    if (!readNCNameText()) {
        throwError(error, ZtEmptyString::EMPTY_VALUE, ZtEmptyString::EMPTY_VALUE);
        return;
    }
    ZtName first = internName(m_nameBuf);
    int c = readChar();
    if (c != ':') {
        unreadChar(c);
        localName = first;
        return;
    }
    prefix = first;
    if (!readNCNameText()) {
        throwError(error, ZtEmptyString::EMPTY_VALUE, ZtEmptyString::EMPTY_VALUE);
        return;
    }
    localName = internName(m_nameBuf);
}

// A tag's name as written, for the HTML rules that give it back: the
// names keep the exact text they were read from, so it is put together
// only when those rules ask.
const std::u16string& ZtXmlParserImpl::writtenTagName(ZtName prefix, ZtName localName)
{
    std::u16string& written = m_tagText;
    written.clear();
    auto append = [&written](ZtName name) {
        const UnicodeString& text = name.toString();
        written.append(reinterpret_cast<const char16_t*>(text.getBuffer()),
                       static_cast<size_t>(text.length()));
    };
    if (!prefix.isEmpty()) {
        append(prefix);
        written.push_back(u':');
    }
    if (!localName.isEmpty())
        append(localName);
    return written;
}

void ZtXmlParserImpl::parseStartTag()
{
    m_eventType = START_TAG;
    m_state = STATE_NONE;
    m_tagDepth = getDepth();
    m_tagLocalName = ZtName();
    m_tagRead = false;
    if (getDepth() == m_includeDepthOffset && m_documentElementSeen)
        throwError(130, ZtEmptyString::EMPTY_VALUE, ZtEmptyString::EMPTY_VALUE);
    if (ZtChar::isWhitespace(peekChar()))
        throwError(141, UnicodeString(u"<"), ZtEmptyString::EMPTY_VALUE);

    // The name, and its text as written for the HTML rules that give it back.
    ZtName prefix, localName;
    if (!readQNameFast(prefix, localName))
        readTagName(prefix, localName, 132);
    m_tagPrefix = prefix;
    m_tagLocalName = localName;
    const uint16_t nameSlot = m_qnameSlot;
    if (!m_contentStarted) {
        m_documentElementName = localName;
        m_htmlType = -1;
    }
    m_documentElementSeen = true;

    bool html = isHtmlType();
    ZtName lower = html ? lowerName(localName) : localName;
    if (html && prefix.isEmpty() &&
        applyHtmlStartTagRules(localName, lower, writtenTagName(prefix, localName)))
        return;

    m_namespaces->pushScope();
    m_attributeCount = 0;
    // What the open elements above keep leaves this one its room.
    const uint32_t above = attributesAbove();
    const uint32_t room = above < MAX_OPEN_ATTRIBUTES ? MAX_OPEN_ATTRIBUTES - above : 0;
    // One unkept prefix bound per tag: the declarations of names past the
    // name budget all bind that one name.
    bool unkeptPrefixBound = false;
    if (html) {
        if (lower.getID() == ZtNAME_svg) {
            m_namespaces->addNamespace(ZtName(), ZtName(ZtNAME_NS_SVG));
            m_namespaces->addNamespace(ZtName(ZtNAME_xlink), ZtName(ZtNAME_NS_XLINK));
        } else if (lower.getID() == ZtNAME_math) {
            m_namespaces->addNamespace(ZtName(), ZtName(ZtNAME_NS_MATHML));
        }
    }

    // Attributes.
    bool meta = html && lower.getID() == ZtNAME_meta;
    // What a meta element says of the encoding; only meta builds them.
    struct MetaValues {
        UnicodeString httpEquiv, content, charset;
    };
    std::unique_ptr<MetaValues> metaValues(meta ? new MetaValues() : nullptr);
    // A character given back that is no white space spares the call.
    bool more = skipWhitespace() || html;
    while (more) {
        int c = peekChar();
        if (c == '>' || c == '/' || c == NOCHAR)
            break;
        if (m_attributeCount == static_cast<int>(m_attributes.size()))
            m_attributes.emplace_back();
        Attribute& a = m_attributes[static_cast<size_t>(m_attributeCount)];
        a.prefix = ZtName();
        a.localName = ZtName();
        a.namespaceUri = ZtName();
        a.writtenName = ZtName();
        a.value.remove();
        a.runs.clear();
        a.plainLength = 0;
        ZtName ap, al;
        if (!readQName(ap, al)) {
            if (!ap.isEmpty()) {
                UnicodeString argument(ap.toString());
                argument.append(static_cast<UChar>(u':'));
                throwError(137, argument, ZtEmptyString::EMPTY_VALUE);
            } else if (html && c != '"' && c != '\'') {
                UnicodeString text = readLiteral(LITERAL_HTML_NAME);
                text.toLower(Locale::getRoot());
                al = internText(text);
            } else {
                UnicodeString text = readLiteral(LITERAL_BAD_NAME);
                throwError(189, text, ZtEmptyString::EMPTY_VALUE);
            }
        } else if (html && ap.isEmpty()) {
            ZtName l = lowerName(al);
            if (l != al) {
                a.writtenName = al;
                al = l;
            }
        }
        a.prefix = ap;
        a.localName = al;
        skipWhitespace();
        c = readChar();
        if (c == '=') {
            if (!readAttributeValueFast(a)) {
                skipWhitespace();
                readLiteralInto(LITERAL_ATTRIBUTE, m_literalBuf, &m_literalGaps);
                setAttributeValue(a, m_literalBuf, m_literalGaps);
            }
        } else if (html) {
            unreadChar(c);
        } else {
            unreadChar(c);
            throwError(138, ZtEmptyString::EMPTY_VALUE, ZtEmptyString::EMPTY_VALUE);
            skipWhitespace();
            readLiteralInto(LITERAL_ATTRIBUTE, m_literalBuf, &m_literalGaps);
            setAttributeValue(a, m_literalBuf, m_literalGaps);
        }
        // A name past the budget is left out with its attribute (kept, a
        // second one would read as a duplicate of the first); so is every
        // attribute past the open elements' room. A namespace declaration
        // left out still binds, so that the names it scopes resolve.
        const bool unkeptName = m_nameCache.isUnkept(ap) || m_nameCache.isUnkept(al);
        const bool kept = !unkeptName && static_cast<uint32_t>(m_attributeCount) < room;
        if (ap.getID() == ZtNAME_xmlns) {
            if (!m_nameCache.isUnkept(al) || !unkeptPrefixBound)
                m_namespaces->addNamespace(al, internText(attributeText(a)));
            unkeptPrefixBound = unkeptPrefixBound || m_nameCache.isUnkept(al);
            a.namespaceUri = ZtName(ZtNAME_NS_XMLNS);
        } else if (ap.isEmpty() && al.getID() == ZtNAME_xmlns) {
            m_namespaces->addNamespace(ZtName(), internText(attributeText(a)));
            a.namespaceUri = ZtName(ZtNAME_NS_XMLNS);
        }
        if (kept)
            ++m_attributeCount;
        else if (!unkeptName)
            m_attributesLeftOut = true;
        if (meta && ap.isEmpty()) {
            if (al.getID() == ZtNAME_http_equiv) {
                metaValues->httpEquiv = attributeText(a);
                metaValues->httpEquiv.toLower(Locale::getRoot());
            } else if (al.getID() == ZtNAME_content) {
                metaValues->content = attributeText(a);
                metaValues->content.toLower(Locale::getRoot());
            } else if (al.getID() == ZtNAME_charset) {
                metaValues->charset = attributeText(a);
                metaValues->charset.toLower(Locale::getRoot());
            }
        }
        more = skipWhitespace() || html;
    }

    // The end of the tag.
    bool emptyTag = false;
    int c = readChar();
    if (c == '/') {
        emptyTag = true;
        int d = readChar();
        if (d == '>') {
            // The usual "/>": nothing to report whatever the syntax.
        } else if (html || isXhtmlType()) {
            bool reported141 = false;
            bool reported140 = false;
            while (d != '>') {
                if (d == NOCHAR) {
                    throwError(146, ZtEmptyString::EMPTY_VALUE, ZtEmptyString::EMPTY_VALUE);
                    if (!reported140)
                        throwError(140, ZtEmptyString::EMPTY_VALUE, ZtEmptyString::EMPTY_VALUE);
                    break;
                }
                if (ZtChar::isWhitespace(d)) {
                    if (!reported141)
                        throwError(141, UnicodeString(u"/"), ZtEmptyString::EMPTY_VALUE);
                    reported141 = true;
                } else if (!reported140) {
                    throwError(140, UnicodeString(static_cast<UChar32>(d)),
                               ZtEmptyString::EMPTY_VALUE);
                    reported140 = true;
                }
                d = readChar();
            }
        } else if (d != '>') {
            if (ZtChar::isWhitespace(d))
                throwError(141, UnicodeString(u"/"), ZtEmptyString::EMPTY_VALUE);
            else
                throwError(140,
                           d == NOCHAR ? UnicodeString() : UnicodeString(static_cast<UChar32>(d)),
                           ZtEmptyString::EMPTY_VALUE);
        }
        m_state = STATE_EMPTY_END;
    } else if (c != '>') {
        if (c != NOCHAR && ZtChar::isNameStartChar(c))
            throwError(139, ZtEmptyString::EMPTY_VALUE, ZtEmptyString::EMPTY_VALUE);
        else
            throwError(140, c == NOCHAR ? UnicodeString() : UnicodeString(static_cast<UChar32>(c)),
                       ZtEmptyString::EMPTY_VALUE);
    }
    m_tagRead = true;

    // Namespaces the document element gets without declaring them.
    if (getDepth() == 1) {
        ZtNameEnum ns = lower.getID() == ZtNAME_svg     ? ZtNAME_NS_SVG
                        : lower.getID() == ZtNAME_chart ? ZtNAME_NS_CHARTML
                                                        : 0;
        if (ns) {
            if (prefix.isEmpty() && m_namespaces->lookupNamespace(ZtName()).isEmpty())
                m_namespaces->addNamespace(ZtName(), ZtName(ns));
            if (m_namespaces->lookupNamespace(ZtName(ZtNAME_xlink)).isEmpty())
                m_namespaces->addNamespace(ZtName(ZtNAME_xlink), ZtName(ZtNAME_NS_XLINK));
        }
    }
    bool firstTag = !m_contentStarted;
    if (firstTag) {
        m_documentElementNamespace = m_namespaces->lookupNamespace(prefix);
        m_htmlType = -1;
        html = isHtmlType();
        if (html) {
            addDocumentEntityTables(true, false);
            if (m_documentElementNamespace.isEmpty())
                m_namespaces->addNamespace(prefix, ZtName(ZtNAME_NS_XHTML));
        } else if (isXhtmlType()) {
            addDocumentEntityTables(false, true);
        }
    }
    ZtName ns = m_namespaces->lookupNamespace(prefix);
    if (!prefix.isEmpty() && ns.isEmpty() && !html)
        throwError(135, prefix.toString(), ZtEmptyString::EMPTY_VALUE);
    if (html) {
        if (meta)
            applyMetaCharset(metaValues->httpEquiv, metaValues->content, metaValues->charset);
        if (ns.getID() == ZtNAME_NS_XHTML && !emptyTag && isHtmlVoidElement(lower))
            checkVoidElement(prefix, lower);
    }
    if (html && ns.getID() == ZtNAME_NS_XHTML)
        localName = lower;
    ZtNamespaceManager::NSScope& scope = m_namespaces->getCurrentScope();
    scope.namespaceUri = ns;
    scope.prefix = prefix;
    scope.localName = localName;
    setOpenAttributes(above, static_cast<uint32_t>(m_attributeCount));
    if (m_state != STATE_EMPTY_END) {
        // Where readEndTagFast looks for the name of the end tag to come.
        const size_t depth = static_cast<size_t>(m_namespaces->getScopeDepth());
        if (depth >= m_tagSlots.size())
            m_tagSlots.resize(depth + 64);
        m_tagSlots[depth] = nameSlot;
    }

    bool math = !m_features[FEATURE_IGNORE_DTD] && ns.getID() == ZtNAME_NS_MATHML &&
                localName.getID() == ZtNAME_math;
    if (firstTag) {
        m_contentStarted = true;
        if (math && !m_doctypeSeen)
            addMathMLEntities();
        if (html && !hasDecodingStream() && !m_byteOrderMark &&
            (m_encodingType < ENC_UTF16 || m_encodingType > ENC_UTF32BE) &&
            !m_htmlDefaultCharset.isEmpty())
            setEncoding(m_htmlDefaultCharset);
    } else if (math && getDepth() > 1 && !m_entities.mathMLEntitiesAdded) {
        delete m_savedEntities;
        m_savedEntities = new EntityMaps(m_entities);
        addMathMLEntities();
    }

    // Attribute namespaces and duplicates.
    bool allowUndeclared = m_features[FEATURE_ALLOW_UNDECLARED_ATTRIBUTE_PREFIXES] || html;
    for (int i = 0; i < m_attributeCount; ++i) {
        Attribute& a = m_attributes[static_cast<size_t>(i)];
        if (a.prefix.isEmpty()) {
            if (!a.writtenName.isEmpty() && (!html || ns.getID() != ZtNAME_NS_XHTML))
                a.localName = a.writtenName;
        } else if (a.namespaceUri.isEmpty()) {
            a.namespaceUri = m_namespaces->lookupNamespace(a.prefix);
            if (a.namespaceUri.isEmpty()) {
                if (allowUndeclared)
                    a.namespaceUri = a.prefix;
                else
                    throwError(135, a.prefix.toString(), ZtEmptyString::EMPTY_VALUE);
            }
        }
    }
    if (m_attributeCount > 1) {
        // Pairwise for the usual few attributes; a set for a tag with very
        // many, so that a hostile tag cannot cost quadratic time.
        if (m_attributeCount <= 32) {
            for (int i = 1; i < m_attributeCount; ++i) {
                const Attribute& a = m_attributes[static_cast<size_t>(i)];
                for (int j = 0; j < i; ++j) {
                    const Attribute& b = m_attributes[static_cast<size_t>(j)];
                    if (a.localName == b.localName && a.namespaceUri == b.namespaceUri)
                        throwError(136, qualifiedName(a.prefix, a.localName),
                                   ZtEmptyString::EMPTY_VALUE);
                }
            }
        } else {
            std::unordered_set<uint64_t> seen;
            for (int i = 0; i < m_attributeCount; ++i) {
                const Attribute& a = m_attributes[static_cast<size_t>(i)];
                uint64_t key =
                    (static_cast<uint64_t>(static_cast<uint32_t>(a.localName.getID())) << 32) |
                    static_cast<uint32_t>(a.namespaceUri.getID());
                if (!seen.insert(key).second)
                    throwError(136, qualifiedName(a.prefix, a.localName),
                               ZtEmptyString::EMPTY_VALUE);
            }
        }
    }
}

void ZtXmlParserImpl::applyMetaCharset(const UnicodeString& httpEquiv, const UnicodeString& content,
                                       const UnicodeString& charsetAttribute)
{
    UnicodeString charset = charsetAttribute;
    if (httpEquiv == UnicodeString(u"content-type")) {
        ZtTokenizer tokenizer(content, ZtTokenizer::TOKENIZER_GENERIC);
        tokenizer.nextSeparatedValue(u';');
        while (charset.isEmpty() && tokenizer.m_lastToken != ZtTokenizer::TOKEN_END) {
            UnicodeString part = tokenizer.nextSeparatedValue(u';');
            if (tokenizer.m_lastToken == ZtTokenizer::TOKEN_END)
                break;
            int32_t eq = part.indexOf(static_cast<UChar>(u'='));
            if (eq < 0)
                continue;
            UnicodeString key = part.tempSubString(0, eq);
            key.trim();
            if (key != UnicodeString(u"charset"))
                continue;
            UnicodeString value = part.tempSubString(eq + 1);
            int32_t comma = value.indexOf(static_cast<UChar>(u','));
            if (comma >= 0)
                value.truncate(comma);
            value.trim();
            charset = value;
            break;
        }
    } else if (httpEquiv == UnicodeString(u"content-language")) {
        m_language = content;
        m_language.trim();
    }
    if (!charset.isEmpty())
        setEncoding(charset);
}

// ---- End tags ---------------------------------------------------------------------------------

// The end tag's name is the open element's, written as its start tag
// wrote it (the entry of the start tag's cache slot still holds the
// element's names, and the bytes match it), and ">" follows at once: the
// long way would find the names equal, report nothing, step past the same
// characters and leave nothing given back.
bool ZtXmlParserImpl::readEndTagFast()
{
    if (!m_fastBytes || m_pushback != NOCHAR || m_unreadPos < static_cast<int>(m_unread.size()) ||
        m_entities.mathMLEntitiesAdded)
        return false;
    const size_t depth = static_cast<size_t>(m_namespaces->getScopeDepth());
    if (depth == 0 || depth >= m_tagSlots.size())
        return false;
    const ZtXmlQNameCache::Entry* e = m_qnameCache.at(m_tagSlots[depth]);
    if (!e || e->length == 0)
        return false;
    const ZtNamespaceManager::NSScope& top = m_namespaces->getCurrentScope();
    if (e->localName != top.localName.getID() || e->prefix != top.prefix.getID())
        return false;
    const char* const next = ZtGetArea::next(m_sb);
    const size_t length = e->length;
    const size_t available = static_cast<size_t>(ZtGetArea::end(m_sb) - next);
    if (available <= length || next[length] != '>' ||
        ZtXmlQNameCache::headOf(next, length, available) != e->head ||
        (length > ZtXmlQNameCache::WORD_LENGTH &&
         std::memcmp(next + ZtXmlQNameCache::WORD_LENGTH, e->bytes + ZtXmlQNameCache::WORD_LENGTH,
                     length - ZtXmlQNameCache::WORD_LENGTH) != 0))
        return false;
    const int taken = static_cast<int>(length + 1);
    ZtGetArea::advance(m_sb, taken);
    m_column += taken;
    m_charsRead += taken;
    return true;
}

void ZtXmlParserImpl::parseEndTag()
{
    m_eventType = END_TAG;
    m_state = STATE_NONE;
    if (readEndTagFast())
        return;
    if (ZtChar::isWhitespace(peekChar()))
        throwError(141, UnicodeString(u"</"), ZtEmptyString::EMPTY_VALUE);
    ZtName prefix, localName;
    if (!readQNameFast(prefix, localName))
        readTagName(prefix, localName, 133);
    const ZtName writtenLocal = localName;
    bool html = isHtmlType();
    ZtName ns = m_namespaces->lookupNamespace(prefix);
    if (html && ns.getID() == ZtNAME_NS_XHTML)
        localName = lowerName(localName);
    const ZtNamespaceManager::NSScope& top = m_namespaces->getCurrentScope();
    bool stray = false;
    if (prefix != top.prefix || localName != top.localName) {
        if (html && ns.getID() == ZtNAME_NS_XHTML) {
            int handled =
                applyHtmlEndTagRules(prefix, localName, ns, writtenTagName(prefix, writtenLocal));
            if (handled == 1)
                return;
            stray = handled == 2;
        } else {
            throwError(134, qualifiedName(prefix, localName),
                       qualifiedName(top.prefix, top.localName));
        }
    }
    if (!stray && getDepth() > 1 && m_entities.mathMLEntitiesAdded &&
        !m_features[FEATURE_IGNORE_DTD] && ns.getID() == ZtNAME_NS_MATHML &&
        localName.getID() == ZtNAME_math && m_savedEntities) {
        const void* saved = m_savedEntities;
        m_savedEntities = nullptr;
        recoverEntityMaps(saved);
    }
    skipWhitespace();
    int c = readChar();
    if (c != '>')
        throwError(140, c == NOCHAR ? UnicodeString() : UnicodeString(static_cast<UChar32>(c)),
                   ZtEmptyString::EMPTY_VALUE);
}

// ---- Text
// -----------------------------------------------------------------------------------------

void ZtXmlParserImpl::parseText()
{
    m_state = STATE_NONE;
    m_eventType = TEXT;
    if (m_parserType.getID() == ZtNAME_text) {
        for (int c = readChar(); c != NOCHAR; c = readChar())
            appendText(c);
        popStream();
        return;
    }
    bool html = isHtmlType();
    bool xhtml = isXhtmlType();
    bool raw = isRawTextOpen(html, xhtml);
    int depth = getDepth();
    bool checkTop = depth == 0 && !(html && !m_contentStarted);
    bool reported = false;
    bool first = true;
    size_t tokenStart = static_cast<size_t>(m_textStart);
    // A long run of white space may be counted rather than held
    // (startRepeat), but not where the text may be given back for an
    // implied element, nor at the top level after anything but white space
    // (the text there is trimmed and reported).
    const bool top = depth == m_includeDepthOffset;
    bool mayCount =
        !(html && (top || depth == 1)) && !(top && (!m_text.empty() || !m_runs.empty()));
    size_t blankFrom = SIZE_MAX; // where the white space ending the buffer begins
    m_packing = false;
    // Text inside an element that nothing is counted or set apart in yet.
    const bool plainText = mayCount && !top && !raw && (!checkTop || reported);
    for (;;) {
        if (plainText && !first && !m_packing && m_repeatPeriod == 0 && m_runs.empty() &&
            m_fastBytes && m_pushback == NOCHAR &&
            m_unreadPos >= static_cast<int>(m_unread.size())) {
            // A stretch of printable ASCII is taken from the stream buffer
            // at once, as the loop below would take it byte by byte: up to
            // markup, a reference, "]" (which may end "]]>"), any other
            // byte, or a run of blanks grown long enough to be counted.
            const char* const next = ZtGetArea::next(m_sb);
            const char* const end = ZtGetArea::end(m_sb);
            const char* p = next;
            const size_t base = m_text.size();
            size_t blank = blankFrom;
            for (;;) {
                const char* q = p;
                while (q < end && kTextBytes.at[static_cast<unsigned char>(*q)] == kPlainByte)
                    ++q;
                if (q != p) {
                    blank = SIZE_MAX;
                    p = q;
                }
                if (p >= end || kTextBytes.at[static_cast<unsigned char>(*p)] != kBlankByte)
                    break;
                const size_t at = base + static_cast<size_t>(p - next);
                const size_t from = blank == SIZE_MAX ? at : blank;
                if (at + 1 - from >= kRepeatAfter)
                    break;
                blank = from;
                ++p;
            }
            const size_t n = static_cast<size_t>(p - next);
            if (n > 0) {
                const size_t old = m_text.size();
                // The buffer grows as it grows character by character, so
                // that it holds no more than it did.
                size_t capacity = m_text.capacity();
                if (old + n > capacity) {
                    while (capacity < old + n)
                        capacity *= 2;
                    m_text.reserve(capacity);
                }
                m_text.resize(old + n);
                char16_t* const units = &m_text[old];
                for (size_t i = 0; i < n; ++i)
                    units[i] = static_cast<unsigned char>(next[i]);
                ZtGetArea::advance(m_sb, static_cast<int>(n));
                m_column += static_cast<int>(n);
                m_charsRead += static_cast<int64_t>(n);
                blankFrom = blank;
            }
        }
        int c = readChar();
        if (c == NOCHAR)
            break;
        if (m_packing) {
            const int code = ZtTextRun::blankCode(c);
            if (code >= 0) {
                // Beyond the longest text there is, the run is cut.
                if (textLength() < kMaxTextLength) {
                    m_runs.back().appendBlank(code);
                    ++m_runsLength;
                }
                continue;
            }
            m_packing = false;
            m_runs.back().trimBlanks();
        }
        if (m_repeatPeriod != 0 && c == m_text[m_text.size() - m_repeatPeriod + m_repeatPhase]) {
            // Beyond the longest text there is, the run is cut.
            if (textLength() < kMaxTextLength)
                ++m_repeatCount;
            if (++m_repeatPhase == m_repeatPeriod)
                m_repeatPhase = 0;
            continue;
        }
        if (c == '<') {
            if (!first) {
                unreadChar(c);
                break;
            }
        } else if (c == '&') {
            if (!(html && !xhtml && raw)) {
                unreadChar(c);
                break;
            }
        } else if (c == ']') {
            if (!raw) {
                int d = readChar();
                if (d == ']') {
                    int e = readChar();
                    if (e == '>')
                        throwError(144, ZtEmptyString::EMPTY_VALUE, ZtEmptyString::EMPTY_VALUE);
                    unreadChar(e);
                }
                unreadChar(d);
            }
        } else if (c == '[' && xhtml && raw && m_text.size() >= tokenStart + 8 &&
                   m_text.compare(m_text.size() - 8, 8, u"<![CDATA") == 0) {
            m_text.resize(m_text.size() - 8);
            parseCDSect();
            m_eventType = TEXT;
            first = false;
            continue;
        }
        first = false;
        if (checkTop && !reported && !ZtChar::isWhitespace(c)) {
            reported = true;
            throwError(142,
                       codePointArgument(c) + u" (" + UnicodeString(static_cast<UChar32>(c)) + u")",
                       ZtEmptyString::EMPTY_VALUE);
        }
        if (mayCount) {
            const bool white = ZtChar::isWhitespace(c);
            if (!white && m_repeatPeriod == 0 && !top && m_runs.empty()) {
                // The common case: nothing to count or to set apart.
                blankFrom = SIZE_MAX;
                appendText(c);
                continue;
            }
            if (top && !white) {
                // All before is white space, which the trimming below
                // takes away.
                if (m_repeatPeriod != 0 || !m_runs.empty()) {
                    m_text.clear();
                    dropRuns();
                    dropRepeat();
                    tokenStart = 0;
                }
                mayCount = false;
            } else if (m_repeatPeriod != 0) {
                // Something other than the pattern: the run is set apart and
                // the buffer begins anew.
                setRunApart();
                tokenStart = 0;
            }
            if (!white) {
                blankFrom = SIZE_MAX;
            } else if (blankFrom == SIZE_MAX) {
                blankFrom = m_text.size();
            }
            // Beyond the longest text there is, the text is cut.
            if (!m_runs.empty() && textLength() >= kMaxTextLength)
                continue;
            appendText(c);
            if (white && m_text.size() - blankFrom >= kRepeatAfter) {
                // A pattern is counted; any other run of white space is
                // packed, whatever its shape (blocks of random lengths,
                // copies from random distances).
                if (!startRepeat(blankFrom)) {
                    startPacking(blankFrom);
                    tokenStart = 0;
                }
                blankFrom = SIZE_MAX;
            }
            continue;
        }
        appendText(c);
    }

    if (m_packing) {
        m_runs.back().trimBlanks();
        m_packing = false;
    }
    bool blank = allWhitespace(m_text, tokenStart);
    for (size_t r = m_runsStart; blank && r < m_runs.size(); ++r)
        blank = ZtChar::isEmptyOrWhitespace(m_runs[r].head);
    if (depth == m_includeDepthOffset) {
        if (blank) {
            m_eventType = IGNORABLE_WHITESPACE;
        } else if (html && m_doctypeName.getID() == ZtNAME_html && !m_contentStarted) {
            unreadBuffer(reinterpret_cast<const UChar*>(m_text.data()) + tokenStart,
                         static_cast<int>(m_text.size() - tokenStart));
            cutText();
            m_contentStarted = true;
            m_documentElementName = ZtName(ZtNAME_html);
            m_htmlType = -1;
            startImpliedElement(ZtName(ZtNAME_html));
            addDocumentEntityTables(true, false);
            m_state = STATE_TEXT;
        } else {
            size_t begin = tokenStart;
            while (begin < m_text.size() && ZtChar::isWhitespace(m_text[begin]))
                ++begin;
            size_t end = m_text.size();
            while (end > begin && ZtChar::isWhitespace(m_text[end - 1]))
                --end;
            m_text.erase(end);
            m_text.erase(tokenStart, begin - tokenStart);
            if (!reported && m_text.size() > tokenStart) {
                int c = m_text[tokenStart];
                if (U16_IS_LEAD(c) && m_text.size() > tokenStart + 1)
                    c = U16_GET_SUPPLEMENTARY(c, m_text[tokenStart + 1]);
                throwError(142,
                           codePointArgument(c) + u" (" + UnicodeString(static_cast<UChar32>(c)) +
                               u")",
                           ZtEmptyString::EMPTY_VALUE);
            }
        }
    } else if (depth == 1 && !blank && html && m_doctypeName.getID() == ZtNAME_html) {
        unreadBuffer(reinterpret_cast<const UChar*>(m_text.data()) + tokenStart,
                     static_cast<int>(m_text.size() - tokenStart));
        cutText();
        startImpliedElement(ZtName(ZtNAME_body));
        m_state = STATE_TEXT;
    }
}

// ---- CDATA sections and comments
// ------------------------------------------------------------------

void ZtXmlParserImpl::parseCDSect()
{
    m_eventType = CDSECT;
    m_state = STATE_NONE;
    for (;;) {
        int c = readChar();
        if (c == NOCHAR) {
            throwError(145, ZtEmptyString::EMPTY_VALUE, ZtEmptyString::EMPTY_VALUE);
            return;
        }
        if (c == ']') {
            int d = readChar();
            if (d == ']') {
                int e = readChar();
                if (e == '>')
                    return;
                unreadChar(e);
            }
            unreadChar(d);
        }
        appendText(c);
    }
}

void ZtXmlParserImpl::parseComment()
{
    m_eventType = COMMENT;
    m_state = STATE_NONE;
    bool xml = !isHtmlType() && !isXhtmlType();
    // A comment next() folds away is read, not held: a package may inflate
    // to hundreds of megabytes of one. Only inside script or style is it
    // text.
    const bool keep = !m_folding || isRawTextOpen(!xml && isHtmlType(), !xml && isXhtmlType());
    auto append = [this, keep](int c) {
        if (keep)
            appendText(c);
    };
    auto appendAll = [this, keep](const char16_t* text) {
        if (keep)
            m_text.append(text);
    };
    int c = readChar();
    if (c == '>') {
        throwError(897, UnicodeString(u">"), ZtEmptyString::EMPTY_VALUE);
        append(c);
    } else {
        unreadChar(c);
    }
    for (;;) {
        c = readChar();
        if (c == NOCHAR) {
            // The scan reads three more times at the end of input.
            for (int i = 0; i < 3; ++i)
                throwError(146, ZtEmptyString::EMPTY_VALUE, ZtEmptyString::EMPTY_VALUE);
            return;
        }
        if (c != '-') {
            append(c);
            continue;
        }
        int d = readChar();
        if (d == NOCHAR) {
            append('-');
            for (int i = 0; i < 2; ++i)
                throwError(146, ZtEmptyString::EMPTY_VALUE, ZtEmptyString::EMPTY_VALUE);
            return;
        }
        if (d != '-') {
            append('-');
            unreadChar(d);
            continue;
        }
        // "--": only ">" may follow.
        for (;;) {
            int e = readChar();
            if (e == '>')
                return;
            if (e == NOCHAR) {
                appendAll(u"--");
                throwError(146, ZtEmptyString::EMPTY_VALUE, ZtEmptyString::EMPTY_VALUE);
                return;
            }
            if (e == '-') {
                if (xml) {
                    throwError(147, ZtEmptyString::EMPTY_VALUE, ZtEmptyString::EMPTY_VALUE);
                    appendAll(u"---");
                    break;
                }
                // HTML and XHTML accept a run of hyphens: one goes into the
                // text and the last two may still end the comment.
                append('-');
                continue;
            }
            if (xml)
                throwError(147, ZtEmptyString::EMPTY_VALUE, ZtEmptyString::EMPTY_VALUE);
            appendAll(u"--");
            append(e);
            break;
        }
    }
}

} // namespace ZtCommonNS
