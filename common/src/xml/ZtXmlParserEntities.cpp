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
    if (recursive || static_cast<int>(m_expansions.size()) >= MAX_ENTITY_NESTING ||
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
