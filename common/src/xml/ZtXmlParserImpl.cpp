// The pull parser's interface: construction, features, input set-up and the
// queries at each event.
#include "ZtXmlParserImpl.h"

#include <unicode/utf16.h>

#include <algorithm>
#include <cstdio>

#include "ZtChar.h"
#include "ZtCommonError.h"
#include "ZtUtil.h"

namespace ZtCommonNS {

// ---- ZtXmlParser ---------------------------------------------------------------------

ZtXmlParser::~ZtXmlParser() {}

unsigned ZtXmlParser::getTypeID() const
{
    return TYPE_ID;
}

bool ZtXmlParser::isA(unsigned id) const
{
    return id == TYPE_ID || ZtRCObject::isA(id);
}

UnicodeString ZtXmlParser::getTypeName() const
{
    return UnicodeString(u"ZtXmlParser");
}

void ZtXmlParser::setStreamType(const ZtUri::ContentInfo*, const UnicodeString&) {}
void ZtXmlParser::setCallbackError(ErrorCallback, void*) {}
UnicodeString ZtXmlParser::getBaseUri() const
{
    return UnicodeString();
}
void ZtXmlParser::pushStream(const UnicodeString&, ZtName, const UnicodeString&) {}
void ZtXmlParser::throwError(unsigned short, const UnicodeString&, const UnicodeString&) {}
bool ZtXmlParser::popError(ZtError&)
{
    return false;
}
void ZtXmlParser::addMathMLEntities() {}
const void* ZtXmlParser::saveEntityMaps() const
{
    return nullptr;
}
void ZtXmlParser::recoverEntityMaps(const void*&) {}
void ZtXmlParser::rewind() {}
void ZtXmlParser::shareExpansionAccount(const std::shared_ptr<ZtXmlExpansionAccount>&) {}
void ZtXmlParser::setAutoClose(bool) {}
bool ZtXmlParser::isXML() const
{
    return false;
}
bool ZtXmlParser::isHTMLSyntax() const
{
    return false;
}
bool ZtXmlParser::isXHTMLSyntax() const
{
    return false;
}
void ZtXmlParser::setParserType(ZtName, ZtName) {}
void ZtXmlParser::setHtmlDefaultCharset(const UnicodeString&) {}
UnicodeString ZtXmlParser::getLanguage() const
{
    return UnicodeString();
}
UnicodeString ZtXmlParser::getPubidLiteral() const
{
    return UnicodeString();
}
UnicodeString ZtXmlParser::getExternalDTD() const
{
    return UnicodeString();
}

// ---- Construction -----------------------------------------------------------------------

ZtXmlParserImpl::ZtXmlParserImpl()
    : m_eventType(START_DOCUMENT), m_state(STATE_NONE), m_hasXmlDecl(false), m_doctypeSeen(false),
      m_contentStarted(false), m_documentElementSeen(false), m_textStart(0), m_repeatPeriod(0),
      m_repeatCount(0), m_repeatPhase(0), m_runsStart(0), m_runsLength(0), m_packing(false),
      m_tokenTextValid(false), m_attributeCount(0), m_savedEntities(nullptr), m_stream(nullptr),
      m_rawStream(nullptr), m_sb(nullptr), m_bottomOwned(false), m_literalLevel(false),
      m_includeDepthOffset(0), m_line(-1), m_column(-1), m_pushback(NOCHAR), m_unreadPos(0),
      m_afterCR(NOCHAR), m_pendingUnit(NOCHAR), m_literalPos(0), m_xml11(false),
      m_encodingType(ENC_NONE), m_byteOrderMark(false), m_fastBytes(false), m_autoClose(true),
      m_parserType(ZtNAME_auto), m_parserTypeCompanion(0), m_defaultType(ZtNAME_html),
      m_callback(nullptr), m_callbackData(nullptr), m_contentKind(0), m_extensionKind(0),
      m_publicIdHtml(false), m_xhtmlEntities(false), m_skippedToken(false), m_expandedUnits(0),
      m_charsRead(0), m_invalidChars(0)
{
    for (bool& f : m_features)
        f = false;
    m_tokenText.setToBogus();
    m_text.reserve(256);
    m_nameBuf.reserve(64);
    init();
}

ZtXmlParserImpl::~ZtXmlParserImpl()
{
    countInputRead();
    closeStream();
    delete m_savedEntities;
}

unsigned ZtXmlParserImpl::getTypeID() const
{
    return TYPE_ID;
}

bool ZtXmlParserImpl::isA(unsigned id) const
{
    return id == TYPE_ID || ZtXmlParser::isA(id);
}

UnicodeString ZtXmlParserImpl::getTypeName() const
{
    return UnicodeString(u"ZtXmlParserImpl");
}

// ---- Settings ---------------------------------------------------------------------------

void ZtXmlParserImpl::setFeature(Feature feature, bool on)
{
    int f = static_cast<int>(feature);
    if (f >= 0 && f < 10)
        m_features[f] = on;
    updateFastPath();
}

bool ZtXmlParserImpl::getFeature(Feature feature)
{
    int f = static_cast<int>(feature);
    return f >= 0 && f < 10 && m_features[f];
}

void ZtXmlParserImpl::setStreamType(const ZtUri::ContentInfo* info, const UnicodeString& extension)
{
    if (info) {
        m_contentType = info->contentType;
        m_contentType.toLower();
        m_language = info->contentLanguage;
    }
    m_extension = extension;
    m_extension.toLower();
    classifyStreamType();
}

void ZtXmlParserImpl::setCallbackError(ErrorCallback callback, void* data)
{
    m_callback = callback;
    m_callbackData = data;
}

void ZtXmlParserImpl::setParserType(ZtName type, ZtName second)
{
    m_parserType = type;
    m_parserTypeCompanion = 0;
    m_defaultType = second;
    m_htmlType = -1;
}

// ---- Input --------------------------------------------------------------------------------

void ZtXmlParserImpl::setInput(std::istream& in, const UnicodeString& encoding,
                               const UnicodeString& baseUri)
{
    closeStream();
    init();
    setEncoding(encoding);
    m_baseUri = baseUri;
    m_rawStream = &in;
    setCurrentStream(&in);
    int c = std::char_traits<char>::eof();
    bool failed = in.bad() || in.fail();
    if (!failed) {
        try {
            c = m_sb ? m_sb->sgetc() : std::char_traits<char>::eof();
        } catch (...) {
            failed = true;
        }
    }
    if (failed)
        throwCommonError(ZtCOMMON_ERR_INPUT_STREAM, ZtSRC_ZtXmlParserImpl_checkStream, m_uri);
    if (c == std::char_traits<char>::eof())
        throwCommonError(ZtCOMMON_ERR_END_OF_INPUT, ZtSRC_ZtXmlParserImpl_checkStream, m_uri);
    // An encoding that needs a decoding stream is set up now that there is
    // a stream to decode.
    if (!encoding.isEmpty() && !hasDecodingStream())
        setEncoding(encoding);
}

void ZtXmlParserImpl::setInput(ZtUri& uri, const UnicodeString& encoding,
                               const UnicodeString& baseUri)
{
    closeStream();
    init();
    setEncoding(encoding);
    ZtUri::ContentInfo info;
    std::istream* in = uri.getIStream(&info, nullptr);
    if (!in)
        throwCommonError(ZtCOMMON_ERR_OPEN_FILE, ZtSRC_ZtXmlParserImpl_setInput, uri.m_uri);
    m_uri = uri.m_uri;
    m_baseUri = baseUri.isEmpty() ? uri.getBaseString() : baseUri;
    m_rawStream = in;
    m_bottomOwned = true;
    setCurrentStream(in);
    checkStream();
    if (m_contentType.isEmpty()) {
        m_contentType = info.contentType;
        m_contentType.toLower();
    }
    m_extension = uri.getExtension();
    m_extension.toLower();
    m_language = info.contentLanguage;
    classifyStreamType();
    if (!encoding.isEmpty() && !hasDecodingStream())
        setEncoding(encoding);
}

UnicodeString ZtXmlParserImpl::getInputEncoding() const
{
    return m_encodingName;
}

// ---- Queries -------------------------------------------------------------------------------

int ZtXmlParserImpl::getNamespaceCount(int depth) const
{
    return m_namespaces->getNamespaceCount(depth);
}

ZtName ZtXmlParserImpl::getNamespacePrefix(int index) const
{
    return m_namespaces->getNamespacePrefix(index);
}

ZtName ZtXmlParserImpl::getNamespaceUri(int index) const
{
    return m_namespaces->getNamespaceUri(index);
}

ZtName ZtXmlParserImpl::getNamespace(ZtName prefix) const
{
    return m_namespaces->lookupNamespace(prefix);
}

ZtName ZtXmlParserImpl::getNamespace() const
{
    if (m_eventType != START_TAG && m_eventType != END_TAG)
        return ZtName();
    return m_namespaces->getCurrentScope().namespaceUri;
}

ZtName ZtXmlParserImpl::getPrefix() const
{
    if (m_eventType != START_TAG && m_eventType != END_TAG)
        return ZtName();
    return m_namespaces->getCurrentScope().prefix;
}

ZtName ZtXmlParserImpl::getName() const
{
    switch (m_eventType) {
    case START_TAG:
    case END_TAG:
        return m_namespaces->getCurrentScope().localName;
    case PROCESSING_INSTRUCTION:
        return m_piTarget;
    case ENTITY_REF: {
        if (!m_entityName.isEmpty())
            return m_entityName;
        if (m_textStart < 0 || m_textStart >= static_cast<int>(m_text.size()))
            return ZtName();
        int c = m_text[static_cast<size_t>(m_textStart)];
        if (U16_IS_LEAD(c) && m_textStart + 1 < static_cast<int>(m_text.size()))
            c = U16_GET_SUPPLEMENTARY(c, m_text[static_cast<size_t>(m_textStart + 1)]);
        char buf[16];
        std::snprintf(buf, sizeof buf, "#x%X", static_cast<unsigned>(c));
        return ZtName(UnicodeString(buf, -1, US_INV));
    }
    default:
        return ZtName();
    }
}

UnicodeString ZtXmlParserImpl::getText()
{
    if (m_tokenTextValid)
        return m_tokenText;
    if (m_eventType == ENTITY_REF && !m_entityName.isEmpty()) {
        EntityMap::const_iterator it = m_entities.generalEntities.find(m_entityName);
        if (it != m_entities.generalEntities.end()) {
            m_tokenText = it->second;
        } else {
            it = m_entities.externalGeneralEntities.find(m_entityName);
            if (it != m_entities.externalGeneralEntities.end())
                m_tokenText = it->second;
            else if (m_features[FEATURE_IGNORE_UNDEFINED_ENTITIES])
                m_tokenText.remove();
            else
                m_tokenText.setToBogus();
        }
    } else {
        int length = static_cast<int>(m_text.size());
        int start = m_textStart < 0 ? 0 : (m_textStart > length ? length : m_textStart);
        std::vector<ZtTextRun> runs;
        if ((m_runs.size() > m_runsStart || m_repeatCount != 0) && getTextRuns(runs)) {
            m_tokenText = UnicodeString(ZtTextRun::lengthOf(runs), 0, 0);
            ZtTextRun::appendAll(runs, m_tokenText);
        } else {
            m_tokenText.setTo(reinterpret_cast<const UChar*>(m_text.data()) + start,
                              length - start);
        }
    }
    m_tokenTextValid = true;
    return m_tokenText;
}

bool ZtXmlParserImpl::isWhitespace() const
{
    if (m_eventType == IGNORABLE_WHITESPACE)
        return true;
    if (m_eventType != TEXT && m_eventType != CDSECT)
        throwCommonError(ZtCOMMON_ERR_NODE_VALUE, ZtSRC_ZtXmlParserImpl_isWhitespace);
    for (size_t i = m_textStart < 0 ? 0 : static_cast<size_t>(m_textStart); i < m_text.size();
         ++i) {
        if (!ZtChar::isWhitespace(m_text[i]))
            return false;
    }
    // Counted characters repeat held ones.
    for (size_t r = m_runsStart; r < m_runs.size(); ++r) {
        const UnicodeString& head = m_runs[r].head;
        for (int32_t i = 0; i < head.length(); ++i) {
            if (!ZtChar::isWhitespace(head.charAt(i)))
                return false;
        }
    }
    return true;
}

bool ZtXmlParserImpl::isEmptyElementTag() const
{
    if (m_eventType != START_TAG)
        throwCommonError(ZtCOMMON_ERR_NODE_VALUE, ZtSRC_ZtXmlParserImpl_isEmptyElementTag);
    return m_state == STATE_EMPTY_END;
}

int ZtXmlParserImpl::getAttributeCount() const
{
    return m_eventType == START_TAG ? m_attributeCount : -1;
}

ZtName ZtXmlParserImpl::getAttributeNamespace(int index) const
{
    if (index < 0 || index >= getAttributeCount())
        throwCommonError(ZtCOMMON_ERR_OUT_OF_RANGE, ZtSRC_ZtXmlParserImpl_getAttributeNamespace);
    return m_attributes[static_cast<size_t>(index)].namespaceUri;
}

ZtName ZtXmlParserImpl::getAttributeName(int index) const
{
    if (index < 0 || index >= getAttributeCount())
        throwCommonError(ZtCOMMON_ERR_OUT_OF_RANGE, ZtSRC_ZtXmlParserImpl_getAttributeName);
    return m_attributes[static_cast<size_t>(index)].localName;
}

ZtName ZtXmlParserImpl::getAttributePrefix(int index) const
{
    if (index < 0 || index >= getAttributeCount())
        throwCommonError(ZtCOMMON_ERR_OUT_OF_RANGE, ZtSRC_ZtXmlParserImpl_getAttributePrefix);
    return m_attributes[static_cast<size_t>(index)].prefix;
}

UnicodeString ZtXmlParserImpl::getAttributeValue(int index) const
{
    if (index < 0 || index >= getAttributeCount())
        throwCommonError(ZtCOMMON_ERR_OUT_OF_RANGE, ZtSRC_ZtXmlParserImpl_getAttributeValue);
    return attributeText(m_attributes[static_cast<size_t>(index)]);
}

UnicodeString ZtXmlParserImpl::getAttributeValue(ZtName ns, ZtName name) const
{
    if (m_eventType != START_TAG)
        throwCommonError(ZtCOMMON_ERR_OUT_OF_RANGE, ZtSRC_ZtXmlParserImpl_getAttributeValue);
    for (int i = 0; i < m_attributeCount; ++i) {
        const Attribute& a = m_attributes[static_cast<size_t>(i)];
        if (a.localName == name && m_namespaces->lookupNamespace(a.prefix) == ns)
            return attributeText(a);
    }
    UnicodeString bogus;
    bogus.setToBogus();
    return bogus;
}

void ZtXmlParserImpl::defineEntityReplacementText(ZtName name, const UnicodeString& text)
{
    m_entities.generalEntities[name] = text;
}

UnicodeString ZtXmlParserImpl::getPositionDescription() const
{
    if (m_features[FEATURE_NO_POSITION_DESCRIPTION])
        return UnicodeString();
    UnicodeString text = getEventTypeStr(m_eventType);
    if (!m_uri.isEmpty()) {
        text.append(u", '");
        text.append(m_uri);
        text.append(static_cast<UChar>(u'\''));
    } else if (!m_baseUri.isEmpty()) {
        text.append(u", '");
        text.append(m_baseUri);
        text.append(static_cast<UChar>(u'\''));
    }
    if (m_line != -1) {
        text.append(u", Line ");
        text.append(ZtUtil::toString(m_line));
    }
    if (m_column != -1) {
        text.append(u", Col ");
        text.append(ZtUtil::toString(m_column));
    }
    text.append(static_cast<UChar>(u'.'));
    return text;
}

} // namespace ZtCommonNS
