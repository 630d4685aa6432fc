// Entity definitions: the document's four maps, the built-in tables of
// named characters (XHTML, HTML5, MathML) and the bounds on expansion.
#include "ZtXmlParserImpl.h"

#include <algorithm>
#include <cstring>

#include "ZtXmlTables.h"

namespace ZtCommonNS {

ZtLock s_entityLock;

namespace {

ZtXmlParserImpl::EntityStringMap* s_xhtmlEntities = nullptr;
ZtXmlParserImpl::EntityStringMap* s_html5Entities = nullptr;
ZtXmlParserImpl::EntityStringMap* s_mathMLEntities = nullptr;

UnicodeString valueOf(const XmlEntityRow& row, bool second)
{
    UnicodeString value;
    value.append(static_cast<UChar32>(row.first));
    if (second && row.second)
        value.append(static_cast<UChar32>(row.second));
    return value;
}

bool excludedFromMathML(const char* name)
{
    for (int i = 0; i < kMathMLExcludedNameCount; ++i) {
        if (std::strcmp(kMathMLExcludedNames[i], name) == 0)
            return true;
    }
    return false;
}

// What the expansion of an internal general entity will charge against the
// budget, found before any of its text is read: its value and, as the
// parser will read them, the values of the entities it names, down to the
// last. A reference whose value gives markup would otherwise deliver
// elements (paragraphs) before a nested reference spends the budget, and
// what was delivered cannot be taken back.
class ExpansionCost
{
public:
    typedef std::map<ZtName, UnicodeString> Entities;

    ExpansionCost(const Entities& entities, int64_t room, int maxNesting)
        : m_entities(entities), m_room(room), m_maxNesting(maxNesting)
    {}

    // The units charged, or more than the room when the expansion is
    // refused somewhere inside (a loop, nesting too deep, the room spent).
    int64_t of(ZtName name, const UnicodeString& value) { return cost(name, value, 1); }

private:
    int64_t cost(ZtName name, const UnicodeString& value, int depth)
    {
        const int64_t refused = m_room + 1;
        if (depth > m_maxNesting || std::find(m_path.begin(), m_path.end(), name) != m_path.end())
            return refused;
        auto known = m_done.find(name);
        if (known != m_done.end())
            return known->second;
        m_path.push_back(name);
        int64_t total = value.length();
        const int32_t n = value.length();
        for (int32_t i = 0; i < n && total <= m_room; ++i) {
            const UChar c = value.charAt(i);
            if (c == u'<') {
                i = skipUnparsed(value, i);
                continue;
            }
            if (c != u'&' || i + 1 >= n || value.charAt(i + 1) == u'#')
                continue;
            int32_t end = i + 1;
            while (end < n && end - i <= kMaxNameUnits && isNameUnit(value.charAt(end)))
                ++end;
            if (end >= n || end == i + 1 || value.charAt(end) != u';')
                continue;
            const ZtName inner(value.tempSubString(i + 1, end - i - 1));
            auto it = m_entities.find(inner);
            if (it != m_entities.end())
                total += cost(inner, it->second, depth + 1);
            i = end;
        }
        m_path.pop_back();
        total = std::min(total, refused);
        m_done[name] = total;
        return total;
    }

    // Comments, CDATA sections and processing instructions name no
    // entity: the position of their last unit (i itself for other markup).
    static int32_t skipUnparsed(const UnicodeString& value, int32_t i)
    {
        static const struct {
            const char16_t* open;
            const char16_t* close;
        } kinds[] = {{u"<!--", u"-->"}, {u"<![CDATA[", u"]]>"}, {u"<?", u"?>"}};
        for (const auto& k : kinds) {
            const UnicodeString open(k.open), close(k.close);
            if (value.compare(i, open.length(), open) != 0)
                continue;
            const int32_t at = value.indexOf(close, i + open.length());
            return at < 0 ? value.length() : at + close.length() - 1;
        }
        return i;
    }

    static bool isNameUnit(UChar c)
    {
        return c > u' ' && c != u'&' && c != u';' && c != u'<' && c != u'>' && c != u'"' &&
               c != u'\'';
    }

    static constexpr int32_t kMaxNameUnits = 1024;
    const Entities& m_entities;
    const int64_t m_room;
    const int m_maxNesting;
    std::vector<ZtName> m_path;
    std::map<ZtName, int64_t> m_done;
};

} // namespace

// ---- Built-in tables --------------------------------------------------------------------

const ZtXmlParserImpl::EntityStringMap* ZtXmlParserImpl::initXhtmlEntityMap()
{
    ZtMutex guard(&s_entityLock);
    if (!s_xhtmlEntities) {
        EntityStringMap* map = new EntityStringMap();
        for (int i = 0; i < kXhtmlEntityRowCount; ++i)
            (*map)[UnicodeString(kXhtmlEntityRows[i].name, -1, US_INV)] =
                valueOf(kXhtmlEntityRows[i], false);
        s_xhtmlEntities = map;
    }
    return s_xhtmlEntities;
}

const ZtXmlParserImpl::EntityStringMap* ZtXmlParserImpl::initHtml5EntityMap()
{
    ZtMutex guard(&s_entityLock);
    if (!s_html5Entities) {
        EntityStringMap* map = new EntityStringMap();
        for (int i = 0; i < kHtml5EntityRowCount; ++i)
            (*map)[UnicodeString(kHtml5EntityRows[i].name, -1, US_INV)] =
                valueOf(kHtml5EntityRows[i], true);
        s_html5Entities = map;
    }
    return s_html5Entities;
}

const ZtXmlParserImpl::EntityStringMap* ZtXmlParserImpl::initMathMLEntityMap()
{
    ZtMutex guard(&s_entityLock);
    if (!s_mathMLEntities) {
        EntityStringMap* map = new EntityStringMap();
        for (int i = 0; i < kHtml5EntityRowCount; ++i) {
            if (!excludedFromMathML(kHtml5EntityRows[i].name))
                (*map)[UnicodeString(kHtml5EntityRows[i].name, -1, US_INV)] =
                    valueOf(kHtml5EntityRows[i], true);
        }
        // An entry no adder takes over (its name is empty).
        (*map)[UnicodeString()] = UnicodeString();
        s_mathMLEntities = map;
    }
    return s_mathMLEntities;
}

void ZtXmlParserImpl::addStaticEntityStringMap(const EntityStringMap* table)
{
    if (!table)
        return;
    ZtMutex guard(&s_entityLock);
    for (const auto& entry : *table) {
        ZtName name(entry.first);
        if (name.isEmpty())
            continue;
        if (m_entities.externalGeneralEntities.count(name))
            continue;
        m_entities.generalEntities.emplace(name, entry.second);
    }
}

void ZtXmlParserImpl::addMathMLEntities()
{
    if (m_entities.mathMLEntitiesAdded)
        return;
    addStaticEntityStringMap(initMathMLEntityMap());
    m_entities.mathMLEntitiesAdded = true;
}

// The tables an HTML or XHTML document brings with its first element.
void ZtXmlParserImpl::addDocumentEntityTables(bool html, bool xhtml)
{
    if (html && m_html5Entities.getID() != ZtNAME_html) {
        addStaticEntityStringMap(initHtml5EntityMap());
        m_html5Entities = ZtName(ZtNAME_html);
    }
    if (xhtml && !m_xhtmlEntities) {
        addStaticEntityStringMap(initXhtmlEntityMap());
        m_xhtmlEntities = true;
    }
}

const void* ZtXmlParserImpl::saveEntityMaps() const
{
    return new EntityMaps(m_entities);
}

void ZtXmlParserImpl::recoverEntityMaps(const void*& maps)
{
    if (!maps)
        return;
    const EntityMaps* saved = static_cast<const EntityMaps*>(maps);
    m_entities = *saved;
    delete saved;
    maps = nullptr;
}

// ---- Bounds on expansion ------------------------------------------------------------------

void ZtXmlParserImpl::pruneExpansions()
{
    int level = currentLevel();
    int remaining = static_cast<int>(m_unread.size()) - m_unreadPos;
    while (!m_expansions.empty()) {
        const Expansion& e = m_expansions.back();
        if (e.level > level) {
            m_expansions.pop_back();
            continue;
        }
        if (e.level < level || e.tail < 0)
            break;
        // The text is over once a character behind it has been read: from
        // the units behind it, or (when none were) from the input itself.
        bool over = remaining < e.tail ||
                    (remaining == e.tail && e.tail == 0 && m_charsRead != e.sourceMark);
        if (!over)
            break;
        m_expansions.pop_back();
    }
}

bool ZtXmlParserImpl::beginExpansion(ZtName name, int length, bool stream, bool parameter)
{
    pruneExpansions();
    bool recursive = std::any_of(m_expansions.begin(), m_expansions.end(), [&](const Expansion& e) {
        return e.name == name && e.parameter == parameter;
    });
    m_expandedUnits += length;
    int64_t expanded = m_expandedUnits;
    int64_t read = m_charsRead;
    if (m_account) {
        m_account->expanded += length;
        expanded = m_account->expanded;
        read = m_account->read + (m_charsRead - m_charsCounted);
    }
    const int64_t budget = std::max<int64_t>(MIN_EXPANSION_BUDGET, EXPANSION_FACTOR * read);
    // A reference of the document's own text or attribute is refused whole
    // when anything its expansion reads would be: none of its text is given.
    bool refusedInside = false;
    if (m_expansions.empty() && !stream && !parameter) {
        auto it = m_entities.generalEntities.find(name);
        if (it != m_entities.generalEntities.end() && it->second.length() == length) {
            const int64_t room = budget - (expanded - length);
            refusedInside = ExpansionCost(m_entities.generalEntities, room, MAX_ENTITY_NESTING)
                                .of(name, it->second) > room;
        }
    }
    if (recursive || refusedInside || static_cast<int>(m_expansions.size()) >= MAX_ENTITY_NESTING ||
        expanded > budget) {
        if (m_reading == STATE_ENTITY_REF)
            dropRefusedText();
        throwError(ERR_ENTITY_EXPANSION, name.toString(), ZtEmptyString::EMPTY_VALUE);
        // Fatal even when a callback lets parsing go on: the rest of the
        // input is dropped, so the document ends here.
        abandonInput();
        return false;
    }
    Expansion e;
    e.name = name;
    e.parameter = parameter;
    if (stream) {
        e.level = currentLevel() + 1;
        e.tail = -1;
    } else {
        e.level = currentLevel();
        e.tail = static_cast<int>(m_unread.size()) - m_unreadPos + (m_pushback != NOCHAR ? 1 : 0);
    }
    e.sourceMark = m_charsRead;
    e.textEvent = m_textEvents;
    e.textRuns = m_runs.size();
    e.textUnits = m_text.size();
    m_expansions.push_back(e);
    return true;
}

void ZtXmlParserImpl::shareExpansionAccount(const std::shared_ptr<ZtXmlExpansionAccount>& account)
{
    countInputRead();
    m_account = account;
    // The characters the current input read so far count into the new
    // account too.
    m_charsCounted = 0;
}

void ZtXmlParserImpl::countInputRead()
{
    if (!m_account)
        return;
    m_account->read += m_charsRead - m_charsCounted;
    m_charsCounted = m_charsRead;
}

void ZtXmlParserImpl::dropRefusedText()
{
    // The expansions still being read nest: the first stands in the
    // document's own text. None: the refused reference is the document's
    // own, and nothing of it was read.
    if (m_expansions.empty() || m_expansions.front().parameter)
        return;
    const Expansion& outer = m_expansions.front();
    // Since a text event after the one it began in (its value gave
    // markup), the whole text is the expansion's.
    if (outer.textEvent == m_textEvents)
        cutTextBack(outer.textRuns, outer.textUnits);
    else
        cutTextBack(0, 0);
}

} // namespace ZtCommonNS
