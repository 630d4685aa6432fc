// Which rules a document is read by (XML, XHTML or HTML), decided afresh at
// each question from the caller's settings, the content type, the file
// extension and what the document has shown of itself; the HTML tag rules
// the loop applies; and rewind().
#include "ZtXmlParserImpl.h"

#include "ZtChar.h"

namespace ZtCommonNS {

namespace {

enum Kind { KIND_NONE = 0, KIND_HTML = 1, KIND_XHTML = 2, KIND_OTHER = 3 };

// The predicates over element names that imply HTML tags left out. Their
// tables are not filled in yet: every predicate answers "no rule", so an
// HTML document is read with the tags it writes.
ZtName isOptionalStartTag(ZtName /*current*/, ZtName /*next*/)
{
    return ZtName();
}

bool isOptionalEndTag(ZtName /*current*/, ZtName /*next*/)
{
    return false;
}

bool isOmitEndTag(ZtName /*child*/, ZtName /*parent*/)
{
    return false;
}

} // namespace

bool ZtXmlParserImpl::isHtmlVoidElement(ZtName /*name*/)
{
    return false;
}

// ---- The decision ---------------------------------------------------------------------

void ZtXmlParserImpl::classifyStreamType()
{
    if (m_contentType.isEmpty())
        m_contentKind = KIND_NONE;
    else if (m_contentType == UnicodeString(u"application/xhtml+xml"))
        m_contentKind = KIND_XHTML;
    else if (m_contentType == UnicodeString(u"text/html"))
        m_contentKind = KIND_HTML;
    else
        m_contentKind = KIND_OTHER;
    if (m_extension.isEmpty())
        m_extensionKind = KIND_NONE;
    else if (isXhtmlFileType())
        m_extensionKind = KIND_XHTML;
    else if (m_extension == UnicodeString(u".html") || m_extension == UnicodeString(u".htm"))
        m_extensionKind = KIND_HTML;
    else
        m_extensionKind = KIND_OTHER;
}

bool ZtXmlParserImpl::isXhtmlFileType() const
{
    return m_extension == UnicodeString(u".xht") || m_extension == UnicodeString(u".xhtm") ||
           m_extension == UnicodeString(u".xhtml");
}

bool ZtXmlParserImpl::isXhtmlType() const
{
    ZtNameEnum type = m_parserType.getID();
    if (type == ZtNAME_xhtml)
        return true;
    if (type != 0 && type != ZtNAME_auto)
        return false;
    if (m_contentKind != KIND_NONE)
        return m_contentKind == KIND_XHTML;
    bool defaultHtml = m_defaultType.getID() == ZtNAME_html;
    if (defaultHtml && (m_extensionKind == KIND_XHTML || m_extensionKind == KIND_HTML))
        return m_extensionKind == KIND_XHTML;
    if (!m_hasXmlDecl && m_publicIdHtml)
        return false;
    if (m_defaultType.getID() == ZtNAME_xhtml)
        return m_documentElementNamespace.getID() == ZtNAME_NS_XHTML;
    return false;
}

bool ZtXmlParserImpl::isHtmlType() const
{
    ZtNameEnum type = m_parserType.getID();
    if (type == ZtNAME_html)
        return true;
    if (type != 0 && type != ZtNAME_auto)
        return false;
    if (m_contentKind != KIND_NONE)
        return m_contentKind == KIND_HTML;
    bool defaultHtml = m_defaultType.getID() == ZtNAME_html;
    if (defaultHtml && (m_extensionKind == KIND_XHTML || m_extensionKind == KIND_HTML))
        return m_extensionKind == KIND_HTML;
    if (!m_hasXmlDecl && m_publicIdHtml)
        return true;
    if (m_defaultType.getID() == ZtNAME_xhtml &&
        m_documentElementNamespace.getID() == ZtNAME_NS_XHTML)
        return false;
    if (m_hasXmlDecl)
        return false;
    if (m_documentElementNamespace.isEmpty() && !m_documentElementName.isEmpty()) {
        if (m_documentElementName.getID() == ZtNAME_html)
            return true;
        UnicodeString lower(m_documentElementName.toString());
        lower.toLower(Locale::getRoot());
        return lower == UnicodeString(u"html");
    }
    return false;
}

bool ZtXmlParserImpl::isXML() const
{
    return !isHTMLSyntax();
}

bool ZtXmlParserImpl::isCDATAElement() const
{
    return isRawTextOpen(isHtmlType(), isXhtmlType());
}

// ---- HTML tag rules ---------------------------------------------------------------------

void ZtXmlParserImpl::startImpliedElement(ZtName localName)
{
    m_namespaces->pushScope();
    m_attributeCount = 0;
    ZtNamespaceManager::NSScope& scope = m_namespaces->getCurrentScope();
    scope.namespaceUri = ZtName(ZtNAME_NS_XHTML);
    scope.prefix = ZtName();
    scope.localName = localName;
    m_eventType = START_TAG;
}

// At an HTML start tag without prefix, before its scope is pushed: a tag
// left out before it is reported first, and the tag is read again.
bool ZtXmlParserImpl::applyHtmlStartTagRules(ZtName, ZtName lower, const std::u16string& written)
{
    const UChar* text = reinterpret_cast<const UChar*>(written.data());
    int length = static_cast<int>(written.size());
    if (getDepth() > 0) {
        ZtName current = m_namespaces->getCurrentScope().localName;
        if (isOptionalEndTag(current, lower)) {
            unreadBuffer(text, length);
            m_state = STATE_START_TAG;
            m_eventType = END_TAG;
            return true;
        }
        ZtName implied = isOptionalStartTag(current, lower);
        if (!implied.isEmpty()) {
            unreadBuffer(text, length);
            startImpliedElement(implied);
            m_state = STATE_START_TAG;
            return true;
        }
        return false;
    }
    if (m_doctypeName.getID() == ZtNAME_html && lower.getID() != ZtNAME_html) {
        m_contentStarted = true;
        m_documentElementName = ZtName(ZtNAME_html);
        unreadBuffer(text, length);
        startImpliedElement(ZtName(ZtNAME_html));
        addDocumentEntityTables(true, false);
        m_state = STATE_START_TAG;
        return true;
    }
    return false;
}

// At an HTML end tag that does not close the innermost element.
int ZtXmlParserImpl::applyHtmlEndTagRules(ZtName prefix, ZtName localName, ZtName ns,
                                          const std::u16string& written)
{
    const ZtNamespaceManager::NSScope& top = m_namespaces->getCurrentScope();
    ZtName current = top.localName;
    bool open = false;
    if (!isOmitEndTag(localName, current)) {
        open = m_namespaces->hasTagName(prefix, localName);
        if (open && isOmitEndTag(current, localName)) {
            unreadBuffer(reinterpret_cast<const UChar*>(written.data()),
                         static_cast<int>(written.size()));
            m_state = STATE_END_TAG;
            return 1;
        }
    }
    if (!isOptionalEndTag(current, localName)) {
        throwError(513, qualifiedName(prefix, localName), qualifiedName(top.prefix, top.localName));
        if (!open) {
            // A stray end tag: reported as an empty element of its own.
            m_namespaces->pushScope();
            m_attributeCount = 0;
            ZtNamespaceManager::NSScope& scope = m_namespaces->getCurrentScope();
            scope.namespaceUri = ns;
            scope.prefix = prefix;
            scope.localName = localName;
            m_eventType = START_TAG;
            m_state = STATE_EMPTY_END;
            return 2;
        }
    }
    unreadBuffer(reinterpret_cast<const UChar*>(written.data()), static_cast<int>(written.size()));
    m_state = STATE_END_TAG;
    return 1;
}

// A void element's explicitly written end tag right behind it is its END_TAG.
void ZtXmlParserImpl::checkVoidElement(ZtName prefix, ZtName lower)
{
    m_state = STATE_EMPTY_END;
    std::u16string ahead;
    int c = readChar();
    if (c == '<') {
        ahead.push_back(u'<');
        int d = readChar();
        if (d == '/') {
            ahead.push_back(u'/');
            int e = readChar();
            unreadChar(e);
            if (!ZtChar::isWhitespace(e) && e != NOCHAR) {
                ZtName p, l;
                bool read = readQName(p, l);
                if (!p.isEmpty()) {
                    ahead.append(reinterpret_cast<const char16_t*>(p.toString().getBuffer()),
                                 static_cast<size_t>(p.toString().length()));
                    ahead.push_back(u':');
                }
                if (!l.isEmpty())
                    ahead.append(reinterpret_cast<const char16_t*>(l.toString().getBuffer()),
                                 static_cast<size_t>(l.toString().length()));
                UnicodeString lowered(l.toString());
                lowered.toLower(Locale::getRoot());
                if (read && p == prefix && lowered == lower.toString())
                    m_state = STATE_NONE;
            }
        } else if (d != NOCHAR) {
            unreadChar(d);
        }
    } else if (c != NOCHAR) {
        unreadChar(c);
    }
    if (!ahead.empty())
        unreadBuffer(reinterpret_cast<const UChar*>(ahead.data()), static_cast<int>(ahead.size()));
}

// ---- rewind -----------------------------------------------------------------------------

void ZtXmlParserImpl::rewind()
{
    bool owned = m_bottomOwned;
    m_bottomOwned = false;
    std::istream* main = nullptr;
    // The bottom level's stream is the main input.
    if (!m_streamStack.empty())
        main = m_streamStack.front().ownedStream;
    else
        main = m_rawStream;
    closeStream();
    if (main) {
        main->clear();
        main->seekg(0, std::ios_base::beg);
    }
    int type = m_encodingType;
    UnicodeString name = m_encodingName;
    UnicodeString baseUri = m_baseUri;
    UnicodeString uri = m_uri;
    init();
    m_rawStream = main;
    m_bottomOwned = owned;
    m_encodingType = type;
    m_encodingName = name;
    m_baseUri = baseUri;
    m_uri = uri;
    setCurrentStream(main);
    if (!main)
        return;
    checkStream();
    setEncoding(name);
}

} // namespace ZtCommonNS
