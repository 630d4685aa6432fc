// Past a break of the input: the text read before a document error kept
// as an event of its own, and the tolerant reading of what follows the
// error, which tells whether the break may have cost a reader text.
#include "ZtXmlParserImpl.h"

#include <unicode/utf16.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ZtChar.h"

namespace ZtCommonNS {

namespace {

// A name in the rest of the input longer than this is not looked at: it
// counts as content whatever it names.
constexpr size_t kRestNameMax = 256;
// The attributes of a start tag the scan keeps, and the longest value.
constexpr size_t kRestAttributesMax = 64;
constexpr size_t kRestValueMax = 256;
// The elements open inside one passed over that the scan follows; deeper
// it counts as content.
constexpr size_t kRestPassDepthMax = 256;

bool isBlank(int c)
{
    return c == 0x20 || c == 0x09 || c == 0x0A || c == 0x0D;
}

// A character a reader could take as text: no white space, no control
// character and none of the non-characters a broken input pads with.
bool isTextChar(int c)
{
    return c > 0x20 && c != 0x7F && c != 0xFFFE && c != 0xFFFF;
}

std::u16string toChars(const UnicodeString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.getBuffer()),
                          static_cast<size_t>(text.length()));
}

} // namespace

bool ZtXmlParserImpl::holdBreakBehindText(const ZtError& error)
{
    const BreakPoint::Piece piece = pieceBeingRead(static_cast<StateType>(m_reading), m_eventType);
    m_reading = STATE_NONE;
    // Text at the top level is trimmed and reported, no event of its own.
    if (getDepth() <= m_includeDepthOffset)
        return false;
    // What the broken token had read is text in a text or a CDATA section;
    // a comment's, an instruction's or a reference's characters are not.
    if (piece == BreakPoint::IN_TEXT || piece == BreakPoint::IN_CDATA) {
        if (m_packing) {
            m_runs.back().trimBlanks();
            m_packing = false;
        }
    } else {
        cutText();
    }
    if (textLength() == 0)
        return false;
    m_eventType = TEXT;
    m_textStart = 0;
    m_runsStart = 0;
    m_tokenTextValid = false;
    m_heldBreak.reset(new ZtError(error));
    return true;
}

void ZtXmlParserImpl::throwHeldBreak()
{
    const ZtError error(*m_heldBreak);
    m_heldBreak.reset();
    throw error;
}

// ---- The rest of the input --------------------------------------------------------

int ZtXmlParserImpl::readRestChar()
{
    for (;;) {
        const int c = readChar();
        if (c != NOCHAR || !m_literalLevel || m_streamStack.empty())
            return c;
        // A literal read a second time broke: the input goes on below it.
        popStream();
    }
}

void ZtXmlParserImpl::readRestName(std::u16string& name)
{
    name.clear();
    for (int c = readRestChar(); c != NOCHAR; c = readRestChar()) {
        if (c == '>' || c == '/' || isBlank(c)) {
            unreadChar(c);
            return;
        }
        // Past the length looked at only the length counts.
        if (name.size() <= kRestNameMax) {
            if (c > 0xFFFF) {
                name.push_back(static_cast<char16_t>(U16_LEAD(c)));
                name.push_back(static_cast<char16_t>(U16_TRAIL(c)));
            } else {
                name.push_back(static_cast<char16_t>(c));
            }
        }
    }
}

bool ZtXmlParserImpl::skipRestOfTag(bool* closed, RestTag* tag)
{
    if (closed)
        *closed = false;
    static const char kXmlns[] = "xmlns";
    bool declares = false;
    int quote = 0;
    // The characters of an attribute name read so far, as far as they
    // match "xmlns"; -1 once they do not.
    int matched = 0;
    // For tag: the name of the attribute being read (kept until its value
    // or the next name) and its value; a value too long, or read otherwise
    // by the parser, is not kept. last: the last character outside values.
    std::u16string name, value;
    bool inName = false, keepValue = false;
    int last = 0;
    for (int c = readRestChar(); c != NOCHAR; c = readRestChar()) {
        if (quote) {
            if (c == quote) {
                quote = 0;
                if (tag && keepValue && !name.empty() &&
                    tag->attributes.size() < kRestAttributesMax)
                    tag->attributes.emplace_back(name, value);
                name.clear();
            } else if (tag && keepValue) {
                keepValue = c != '&' && c != '<' && c != '\t' && c != '\n' && c != '\r' &&
                            c <= 0xFFFF && value.size() < kRestValueMax;
                value.push_back(static_cast<char16_t>(c));
            }
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            inName = false;
            keepValue = true;
            value.clear();
        } else if (c == '>') {
            if (closed)
                *closed = true;
            break;
        } else if (isBlank(c)) {
            matched = 0;
            inName = false;
            continue;
        } else {
            if (matched >= 0 && matched < 5 && c == kXmlns[matched]) {
                if (++matched == 5)
                    declares = true;
            } else {
                matched = -1;
            }
            if (tag && c != '=' && c != '/') {
                if (!inName)
                    name.clear();
                inName = true;
                if (name.size() <= kRestNameMax && c <= 0xFFFF)
                    name.push_back(static_cast<char16_t>(c));
            } else {
                inName = false;
            }
        }
        last = c;
    }
    if (tag)
        tag->empty = last == '/';
    return declares;
}

UnicodeString ZtXmlParserImpl::restAttribute(const RestTag& tag, ZtName ns, ZtName local)
{
    for (const auto& a : tag.attributes) {
        const size_t colon = a.first.find(u':');
        const std::u16string attributeLocal =
            colon == std::u16string::npos ? a.first : a.first.substr(colon + 1);
        if (toChars(local.toString()) != attributeLocal)
            continue;
        // An attribute without a prefix is in no namespace.
        ZtName attributeNs;
        if (colon != std::u16string::npos) {
            const ZtName prefix = m_nameCache.intern(reinterpret_cast<const UChar*>(a.first.data()),
                                                     static_cast<int32_t>(colon));
            attributeNs =
                m_nameCache.isUnkept(prefix) ? ZtName() : m_namespaces->lookupNamespace(prefix);
            if (attributeNs.isEmpty())
                continue;
        }
        if (attributeNs == ns)
            return UnicodeString(reinterpret_cast<const UChar*>(a.second.data()),
                                 static_cast<int32_t>(a.second.size()));
    }
    UnicodeString none;
    none.setToBogus();
    return none;
}

void ZtXmlParserImpl::skipPast(const char16_t* terminator)
{
    // The terminators ("-->", "?>") repeat no prefix of themselves but
    // their first character, which a mismatch may start again with.
    int at = 0;
    for (int c = readRestChar(); c != NOCHAR; c = readRestChar()) {
        if (c == terminator[at]) {
            if (terminator[++at] == 0)
                return;
        } else if (c == terminator[0]) {
            at = terminator[1] == terminator[0] ? at : 1;
        } else {
            at = 0;
        }
    }
}

bool ZtXmlParserImpl::readCDataPast()
{
    bool text = false;
    int brackets = 0;
    for (int c = readRestChar(); c != NOCHAR; c = readRestChar()) {
        if (c == ']') {
            ++brackets;
            continue;
        }
        if (c == '>' && brackets >= 2)
            return text || brackets > 2;
        text = text || brackets > 0 || isTextChar(c);
        brackets = 0;
    }
    return text || brackets > 0;
}

bool ZtXmlParserImpl::contentFollowsBreak(
    int skipDepth, const std::function<bool(ZtName ns, ZtName local)>& givesText,
    const std::function<bool(ZtName ns, ZtName local, const RestAttribute& attribute)>& passedOver)
{
    const BreakPoint at = m_break;
    // Nothing after the document element is the document's: a second one,
    // padding, whatever a writer left there. Only the parser's own reading
    // tells that it ended: the end tags after a break cannot (a writer that
    // left one stray may leave more).
    if (at.rootStarted && at.depth <= m_includeDepthOffset)
        return false;
    // Before it, the whole document is lost. A refused expansion cuts its
    // reference short, and the input is dropped with it.
    if (!at.rootStarted || at.code == ERR_ENTITY_EXPANSION)
        return true;

    // The rest of the skipped element is passed over up to an end tag that
    // names it or an element it stands in (which closes it too). Its depth
    // is not counted for it: a damaged part closes elements by other names.
    std::vector<std::u16string> skipEnds;
    for (int d = 1; d <= skipDepth && d <= getDepth(); ++d) {
        if (const ZtNamespaceManager::NSScope* scope = m_namespaces->getScope(d))
            skipEnds.push_back(toChars(qualifiedName(scope->prefix, scope->localName)));
    }
    bool skipping = !skipEnds.empty();
    auto endsSkip = [&skipEnds](const std::u16string& name) {
        return std::find(skipEnds.begin(), skipEnds.end(), name) != skipEnds.end();
    };
    // The input may end before the document element does: the rest of the
    // document is missing then, whatever the break was (a part cut short).
    // An end tag that names it closes it, a stray one too; what follows is
    // looked at all the same.
    const int rootDepth = m_includeDepthOffset + 1;
    std::u16string rootName;
    if (const ZtNamespaceManager::NSScope* scope = m_namespaces->getScope(rootDepth))
        rootName = toChars(qualifiedName(scope->prefix, scope->localName));
    bool rootClosed = false;
    // An element after the break that the reader passes over (passedOver),
    // up to its end tag, or one of an element open at the break, which
    // closes it too: its name as written, then those of the elements open
    // inside it.
    std::vector<std::u16string> passOpen;
    std::vector<std::u16string> openNames;
    for (int d = 1; d <= getDepth(); ++d) {
        if (const ZtNamespaceManager::NSScope* scope = m_namespaces->getScope(d))
            openNames.push_back(toChars(qualifiedName(scope->prefix, scope->localName)));
    }
    RestTag tag;

    // Read as it stands: nothing is checked or reported on the way.
    bool& noCheck = m_features[FEATURE_NO_CHARACTER_CHECK];
    struct Restore {
        bool& flag;
        bool value;
        ~Restore() { flag = value; }
    } restore{noCheck, noCheck};
    noCheck = true;

    std::u16string name;
    // The piece the error broke.
    switch (at.piece) {
    case BreakPoint::IN_START_TAG:
        // Its element is lost: one that gives text, or of a name not read.
        if (!skipping && startTagGivesText(at.prefix, at.localName, false, givesText))
            return true;
        // Its names and attributes are checked once it was read whole.
        if (!at.tagRead)
            skipRestOfTag();
        break;
    case BreakPoint::IN_END_TAG: {
        // It closes the open element at least, whatever it names (a writer
        // that closes an element with another's tag may mean one further
        // out).
        bool closed = false;
        skipRestOfTag(&closed);
        skipping = skipping && at.depth > skipDepth && !endsSkip(at.name);
        // The document element's own end tag, unless it named another or
        // the input ended inside it.
        rootClosed = closed && at.depth <= rootDepth && (at.name.empty() || at.name == rootName);
        break;
    }
    case BreakPoint::IN_COMMENT:
        skipPast(u"-->");
        break;
    case BreakPoint::IN_PI:
        skipPast(u"?>");
        break;
    case BreakPoint::IN_CDATA:
        if (readCDataPast() && !skipping)
            return true;
        break;
    case BreakPoint::IN_DECLARATION:
        skipRestOfTag();
        break;
    case BreakPoint::IN_REFERENCE:
        // A reference stands for text that is not known.
        if (!skipping)
            return true;
        break;
    case BreakPoint::IN_TEXT:
        // "]]>" in text is characters a writer meant; an invalid character,
        // or the end of the input, is none.
        if (at.code == 144 && !skipping)
            return true;
        break;
    }

    for (int c = readRestChar(); c != NOCHAR; c = readRestChar()) {
        // Nothing is read inside the element skipped at the break, nor
        // inside one passed over after it.
        const bool ignoring = skipping || !passOpen.empty();
        if (c != '<') {
            // A reference, or a character of text.
            if ((c == '&' || isTextChar(c)) && !ignoring)
                return true;
            continue;
        }
        const int d = readRestChar();
        if (d == '/') {
            readRestName(name);
            skipRestOfTag();
            if (skipping && endsSkip(name))
                skipping = false;
            if (!passOpen.empty()) {
                // It closes the element of its name and those left open in
                // it; a stray one closes nothing.
                const auto open = std::find(passOpen.rbegin(), passOpen.rend(), name);
                if (open != passOpen.rend())
                    passOpen.erase(open.base() - 1, passOpen.end());
                else if (std::find(openNames.begin(), openNames.end(), name) != openNames.end())
                    passOpen.clear();
            }
            rootClosed = rootClosed || name == rootName;
            continue;
        }
        if (d == '?') {
            skipPast(u"?>");
            continue;
        }
        if (d == '!') {
            const int e = readRestChar();
            if (e == '-' && readRestChar() == '-') {
                skipPast(u"-->");
            } else if (e == '[') {
                // "<![CDATA[": the characters of the section are text.
                int f = readRestChar();
                while (f != NOCHAR && f != '[')
                    f = readRestChar();
                if (readCDataPast() && !ignoring)
                    return true;
            } else {
                skipRestOfTag();
            }
            continue;
        }
        if (d == NOCHAR)
            break;
        if (!ZtChar::isNameStartChar(d)) {
            // A "<" that opens nothing is a character of text.
            if (!ignoring)
                return true;
            continue;
        }
        unreadChar(d);
        readRestName(name);
        tag.attributes.clear();
        const bool declares = skipRestOfTag(nullptr, passedOver ? &tag : nullptr);
        if (!passOpen.empty() && !tag.empty) {
            if (passOpen.size() >= kRestPassDepthMax)
                return true;
            passOpen.push_back(name);
        }
        if (ignoring)
            continue;
        // An element of a name too long to look at, or of a prefix this
        // part declares after the break, gives text unasked.
        if (declares || name.size() > kRestNameMax)
            return true;
        const size_t colon = name.find(u':');
        const UChar* const chars = reinterpret_cast<const UChar*>(name.data());
        ZtName prefix, local;
        if (colon == std::u16string::npos) {
            local = m_nameCache.intern(chars, static_cast<int32_t>(name.size()));
        } else {
            prefix = m_nameCache.intern(chars, static_cast<int32_t>(colon));
            local = m_nameCache.intern(chars + colon + 1,
                                       static_cast<int32_t>(name.size() - colon - 1));
        }
        if (passedOver && !m_nameCache.isUnkept(prefix) && !m_nameCache.isUnkept(local)) {
            const ZtName ns = m_namespaces->lookupNamespace(prefix);
            const bool resolved = prefix.isEmpty() || !ns.isEmpty();
            if (resolved && passedOver(ns, local, [&](ZtName attributeNs, ZtName attributeLocal) {
                    return restAttribute(tag, attributeNs, attributeLocal);
                })) {
                if (!tag.empty)
                    passOpen.push_back(name);
                continue;
            }
        }
        if (startTagGivesText(prefix, local, m_nameCache.isUnkept(prefix), givesText))
            return true;
    }
    return !rootClosed;
}

bool ZtXmlParserImpl::startTagGivesText(
    ZtName prefix, ZtName localName, bool unkept,
    const std::function<bool(ZtName ns, ZtName local)>& givesText) const
{
    if (unkept || localName.isEmpty() || m_nameCache.isUnkept(localName))
        return true;
    const ZtName ns = m_namespaces->lookupNamespace(prefix);
    return (!prefix.isEmpty() && ns.isEmpty()) || givesText(ns, localName);
}

} // namespace ZtCommonNS
