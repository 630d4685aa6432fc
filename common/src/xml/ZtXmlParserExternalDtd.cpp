// External DTDs: read once per process by a parser of their own, their
// entity declarations kept in a cache shared by every parser and merged
// under the declarations a document makes itself.
#include "ZtXmlParserImpl.h"

#include "ZtChar.h"
#include "ZtUri.h"

namespace ZtCommonNS {

namespace {

typedef std::map<UnicodeString, std::unique_ptr<ZtXmlParserImpl::EntityStringMaps>> DtdCache;

// The cache is created on first use and lives as long as the process; its
// entries are complete before they are inserted and never change after, so
// a parser may read an entry it found without holding the lock.
DtdCache* s_extDTDs = nullptr;
ZtLock s_extDTDLock;

const ZtXmlParserImpl::EntityStringMaps* lookupCachedDTD(const UnicodeString& uri)
{
    ZtMutex guard(&s_extDTDLock);
    if (!s_extDTDs)
        return nullptr;
    DtdCache::const_iterator it = s_extDTDs->find(uri);
    return it == s_extDTDs->end() ? nullptr : it->second.get();
}

// Inserts a complete entry; when another parser inserted the same DTD in
// the meantime, its entry stays and is answered.
const ZtXmlParserImpl::EntityStringMaps*
insertCachedDTD(const UnicodeString& uri, std::unique_ptr<ZtXmlParserImpl::EntityStringMaps> maps)
{
    ZtMutex guard(&s_extDTDLock);
    if (!s_extDTDs)
        s_extDTDs = new DtdCache();
    return s_extDTDs->emplace(uri, std::move(maps)).first->second.get();
}

std::unique_ptr<ZtXmlParserImpl::EntityStringMap> toStringMap(const ZtXmlParserImpl::EntityMap& map)
{
    if (map.empty())
        return nullptr;
    std::unique_ptr<ZtXmlParserImpl::EntityStringMap> out(new ZtXmlParserImpl::EntityStringMap());
    for (const auto& entry : map)
        (*out)[entry.first.toString()] = entry.second;
    return out;
}

// Adds the cached entities whose names neither map of their kind defines.
void mergeMap(const ZtXmlParserImpl::EntityStringMap* cached, ZtXmlParserImpl::EntityMap& into,
              const ZtXmlParserImpl::EntityMap& other)
{
    if (!cached)
        return;
    for (const auto& entry : *cached) {
        ZtName name(entry.first);
        if (!into.count(name) && !other.count(name))
            into.emplace(name, entry.second);
    }
}

} // namespace

ZtXmlParserImpl::ForceThrow::ForceThrow(ZtXmlParserImpl* parser)
    : m_parser(parser), m_callback(parser->m_callback)
{
    parser->m_callback = nullptr;
}

ZtXmlParserImpl::ForceThrow::~ForceThrow()
{
    m_parser->m_callback = m_callback;
}

void ZtXmlParserImpl::useExternalDTD(const UnicodeString& uri)
{
    ForceThrow force(this);
    try {
        const EntityStringMaps* maps = lookupCachedDTD(uri);
        if (!maps) {
            std::unique_ptr<EntityStringMaps> read(new EntityStringMaps());
            {
                ZtPtr<ZtXmlParserImpl> reader(new ZtXmlParserImpl());
                ZtUri location(uri, ZtUri::URISTR_AUTO);
                if (location.isAbsolute())
                    reader->setInput(location, UnicodeString(), UnicodeString());
                else
                    reader->setInput(location, UnicodeString(), m_baseUri);
                reader->parseExternalDTD();
                const EntityMaps& found = reader->getEntityMaps();
                read->generalEntities = toStringMap(found.generalEntities);
                read->parameterEntities = toStringMap(found.parameterEntities);
                read->externalGeneralEntities = toStringMap(found.externalGeneralEntities);
                read->externalParameterEntities = toStringMap(found.externalParameterEntities);
            }
            maps = insertCachedDTD(uri, std::move(read));
        }
        mergeEntityStringMaps(*maps);
    } catch (const ZtError&) {
        if (!m_features[FEATURE_IGNORE_EXTERNAL_DTD_ERRORS])
            throw;
    }
}

void ZtXmlParserImpl::mergeEntityStringMaps(const EntityStringMaps& maps)
{
    mergeMap(maps.generalEntities.get(), m_entities.generalEntities,
             m_entities.externalGeneralEntities);
    mergeMap(maps.externalGeneralEntities.get(), m_entities.externalGeneralEntities,
             m_entities.generalEntities);
    mergeMap(maps.parameterEntities.get(), m_entities.parameterEntities,
             m_entities.externalParameterEntities);
    mergeMap(maps.externalParameterEntities.get(), m_entities.externalParameterEntities,
             m_entities.parameterEntities);
}

void ZtXmlParserImpl::parseExternalDTD()
{
    // The text declaration, as a document's XML declaration.
    parseStart();
    for (;;) {
        m_text.clear();
        m_textStart = 0;
        StateType s = whatsNext();
        m_state = STATE_NONE;
        if (s == STATE_TEXT) {
            // Between declarations only parameter-entity references count.
            if (readChar() != '%')
                continue;
            ZtName name = readNCName();
            if (name.isEmpty())
                continue;
            int c = readChar();
            if (c != ';') {
                unreadChar(c);
                continue;
            }
            UnicodeString value = lookupEntityValue(name, true);
            if (!value.isBogus())
                expandParameterEntity(name, value, true);
        } else if (s == STATE_PI) {
            parsePiOrXmlDecl();
        } else if (s == STATE_DECL) {
            m_text.append(u"<!");
            scanDeclaration(true);
        } else {
            break;
        }
    }
    m_text.clear();
    m_textStart = 0;
    parseEnd();
}

} // namespace ZtCommonNS
