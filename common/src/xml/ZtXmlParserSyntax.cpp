// Which rules a document is read by (XML, XHTML or HTML), decided afresh at
// each question from the caller's settings, the content type, the file
// extension and what the document has shown of itself; the HTML tag rules
// the loop applies; and rewind().
#include "ZtXmlParserImpl.h"

#include <initializer_list>

#include "ZtChar.h"

namespace ZtCommonNS {

namespace {

// KIND_NONE stands for "not given" and lets the decision go on to the next source. KIND_OTHER
// stands for "given, but neither": for the content type that settles both questions with no, for
// the extension it is passed over.
enum Kind { KIND_NONE = 0, KIND_HTML = 1, KIND_XHTML = 2, KIND_OTHER = 3 };

bool isAnyOf(ZtNameEnum id, std::initializer_list<ZtNameEnum> names)
{
    for (ZtNameEnum n : names) {
        if (n == id)
            return true;
    }
    return false;
}

// The elements that belong in the head of an HTML document.
bool isHeadChildElement(ZtNameEnum name)
{
    return isAnyOf(name, {ZtNAME_base, ZtNAME_isindex, ZtNAME_link, ZtNAME_meta, ZtNAME_object,
                          ZtNAME_script, ZtNAME_style, ZtNAME_title});
}

// The element HTML lets a document leave out before next while current is
// the innermost open element (only html has such children: head and body).
ZtName isOptionalStartTag(ZtName current, ZtName next)
{
    if (current.getID() != ZtNAME_html)
        return ZtName();
    ZtNameEnum n = next.getID();
    // A written head or body tag is the one that could have been left out, so nothing is implied
    // before it.
    if (n == ZtNAME_head || n == ZtNAME_body)
        return ZtName();
    // Directly under html, title implies head and div implies body.
    return ZtName(isHeadChildElement(n) ? ZtNAME_head : ZtNAME_body);
}

// Whether a tag of next ends the open element current without its end tag.
bool isOptionalEndTag(ZtName current, ZtName next)
{
    ZtNameEnum c = current.getID();
    ZtNameEnum n = next.getID();
    // Only the innermost element is judged, one level at a time. With td innermost, a tr tag ends
    // the td; read again, it ends the old tr; read a third time, it starts the new row.
    switch (c) {
    case ZtNAME_dd:
    case ZtNAME_dt:
        return isAnyOf(n, {ZtNAME_dd, ZtNAME_dt});
    case ZtNAME_colgroup:
    case ZtNAME_marquee:
    case ZtNAME_nobr:
    case ZtNAME_optgroup:
    case ZtNAME_option:
        return n == c;
    // Any tag that does not belong in the head ends it, body included.
    case ZtNAME_head:
        return !isHeadChildElement(n);
    case ZtNAME_li:
        return n == ZtNAME_li;
    // These are block elements; an inline one such as span stays inside the paragraph.
    case ZtNAME_p:
        return isAnyOf(n, {ZtNAME_address, ZtNAME_blockquote, ZtNAME_div, ZtNAME_dl,
                           ZtNAME_fieldset, ZtNAME_form, ZtNAME_h1, ZtNAME_h2, ZtNAME_h3, ZtNAME_h4,
                           ZtNAME_h5, ZtNAME_h6, ZtNAME_hr, ZtNAME_menu, ZtNAME_ol, ZtNAME_p,
                           ZtNAME_pre, ZtNAME_table, ZtNAME_ul});
    case ZtNAME_rb:
    case ZtNAME_rp:
    case ZtNAME_rt:
        return isAnyOf(n, {ZtNAME_rb, ZtNAME_rp, ZtNAME_rt});
    case ZtNAME_tbody:
    case ZtNAME_tfoot:
    case ZtNAME_thead:
        return isAnyOf(n, {ZtNAME_tbody, ZtNAME_tfoot, ZtNAME_thead});
    case ZtNAME_td:
    case ZtNAME_th:
        return isAnyOf(n,
                       {ZtNAME_tbody, ZtNAME_td, ZtNAME_tfoot, ZtNAME_th, ZtNAME_thead, ZtNAME_tr});
    case ZtNAME_tr:
        return isAnyOf(n, {ZtNAME_tbody, ZtNAME_tfoot, ZtNAME_thead, ZtNAME_tr});
    default:
        return false;
    }
}

// Whether the end tag of child may be left out when the end tag of parent
// comes.
bool isOmitEndTag(ZtName child, ZtName parent)
{
    // The end tag that has arrived names the parent. An open li may be left unclosed at the end
    // tag of ul, but not at that of div.
    ZtNameEnum p = parent.getID();
    switch (child.getID()) {
    case ZtNAME_dd:
        return isAnyOf(p, {ZtNAME_dialog, ZtNAME_dl});
    case ZtNAME_dt:
        return p == ZtNAME_dl;
    case ZtNAME_p:
        return true;
    case ZtNAME_body:
    case ZtNAME_head:
        return p == ZtNAME_html;
    case ZtNAME_li:
        return isAnyOf(p, {ZtNAME_menu, ZtNAME_ol, ZtNAME_ul});
    case ZtNAME_optgroup:
    case ZtNAME_option:
        return p == ZtNAME_select;
    case ZtNAME_rb:
    case ZtNAME_rp:
    case ZtNAME_rt:
        return p == ZtNAME_ruby;
    case ZtNAME_tbody:
    case ZtNAME_tfoot:
    case ZtNAME_thead:
        return p == ZtNAME_table;
    // The table and its row groups are listed besides tr because their end tags can arrive while a
    // cell is still innermost. At the end tag of table, td, tr and tbody are then closed one after
    // another, the tag being read again after each.
    case ZtNAME_td:
    case ZtNAME_th:
        return isAnyOf(p, {ZtNAME_tr, ZtNAME_table, ZtNAME_tbody, ZtNAME_tfoot, ZtNAME_thead});
    case ZtNAME_tr:
        return isAnyOf(p, {ZtNAME_table, ZtNAME_tbody, ZtNAME_tfoot, ZtNAME_thead});
    default:
        return false;
    }
}

} // namespace

// Elements that never have content.
bool ZtXmlParserImpl::isHtmlVoidElement(ZtName name)
{
    return isAnyOf(name.getID(),
                   {ZtNAME_area,         ZtNAME_base,   ZtNAME_basefont, ZtNAME_bgsound,
                    ZtNAME_br,           ZtNAME_col,    ZtNAME_command,  ZtNAME_embed,
                    ZtNAME_event_source, ZtNAME_frame,  ZtNAME_hr,       ZtNAME_hype,
                    ZtNAME_img,          ZtNAME_input,  ZtNAME_isindex,  ZtNAME_keygen,
                    ZtNAME_link,         ZtNAME_meta,   ZtNAME_nest,     ZtNAME_param,
                    ZtNAME_source,       ZtNAME_spacer, ZtNAME_wbr});
}

// ---- The decision ---------------------------------------------------------------------

void ZtXmlParserImpl::classifyStreamType()
{
    // The comparison is exact, so a value with a parameter, such as "text/html; charset=utf-8",
    // counts as KIND_OTHER.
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
    // The inputs of the HTML decision have changed, so the stored answer goes back to -1.
    m_htmlType = -1;
}

bool ZtXmlParserImpl::isXhtmlFileType() const
{
    return m_extension == UnicodeString(u".xht") || m_extension == UnicodeString(u".xhtm") ||
           m_extension == UnicodeString(u".xhtml");
}

// The first source that has an opinion wins: parser type, content type, extension, public
// identifier, then the root's namespace. decideHtmlType() asks in the same order and must be kept
// in step, so that for the same facts at most one of the two says yes. Both may say no, for other
// XML.
bool ZtXmlParserImpl::isXhtmlType() const
{
    ZtNameEnum type = m_parserType.getID();
    if (type == ZtNAME_xhtml)
        return true;
    // Any explicit type but xhtml is a no; only an unset type or auto lets the later sources
    // speak.
    if (type != 0 && type != ZtNAME_auto)
        return false;
    // The content type beats the file name: a .xhtml file delivered as text/html is not XHTML.
    if (m_contentKind != KIND_NONE)
        return m_contentKind == KIND_XHTML;
    bool defaultHtml = m_defaultType.getID() == ZtNAME_html;
    // The extension counts only where the caller's default is HTML, and only if it is one of the
    // known ones; .xml, for example, falls through.
    if (defaultHtml && (m_extensionKind == KIND_XHTML || m_extensionKind == KIND_HTML))
        return m_extensionKind == KIND_XHTML;
    // With an XML declaration the HTML public identifier has no say.
    if (!m_hasXmlDecl && m_publicIdHtml)
        return false;
    // Until the root element is known its namespace cannot match, so this answer may turn from no
    // to yes while reading.
    if (m_defaultType.getID() == ZtNAME_xhtml)
        return m_documentElementNamespace.getID() == ZtNAME_NS_XHTML;
    return false;
}

bool ZtXmlParserImpl::decideHtmlType() const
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
    // isXhtmlType() says yes in exactly this case, so the answer here has to be no.
    if (m_defaultType.getID() == ZtNAME_xhtml &&
        m_documentElementNamespace.getID() == ZtNAME_NS_XHTML)
        return false;
    // From here on only the root's name is left to go by, and an XML declaration rules that out.
    // An explicit type, the content type or the extension has already had its chance to say HTML.
    if (m_hasXmlDecl)
        return false;
    // Only a root without a namespace is judged by its name. Before the root is read the name is
    // empty and the answer is no.
    if (m_documentElementNamespace.isEmpty() && !m_documentElementName.isEmpty()) {
        if (m_documentElementName.getID() == ZtNAME_html)
            return true;
        // The id test above settles the plain spelling without a copy; "HTML" or "Html" needs
        // lowering. The root locale keeps the result the same on every machine.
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
    // The new scope has to be pushed first, or the names below would overwrite those of the parent
    // element.
    m_namespaces->pushScope();
    m_attributeCount = 0;
    setOpenAttributes(attributesAbove(), 0);
    ZtNamespaceManager::NSScope& scope = m_namespaces->getCurrentScope();
    scope.namespaceUri = ZtName(ZtNAME_NS_XHTML);
    scope.prefix = ZtName();
    scope.localName = localName;
    // This sets only the event. The callers put the written tag back and set m_state, so that the
    // tag is read again after the implied one.
    m_eventType = START_TAG;
}

// At an HTML start tag without prefix, before its scope is pushed: a tag
// left out before it is reported first, and the tag is read again.
bool ZtXmlParserImpl::applyHtmlStartTagRules(ZtName, ZtName lower, const std::u16string& written)
{
    const UChar* text = reinterpret_cast<const UChar*>(written.data());
    int length = static_cast<int>(written.size());
    // Each call ends or starts at most one element, and true means that an event is ready. For a
    // div while head is innermost, the first call ends head, the second implies body, and the
    // third returns false so that the div itself starts.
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
    // With nothing open, html is implied only if the DOCTYPE named it; otherwise the tag becomes
    // the root itself.
    if (m_doctypeName.getID() == ZtNAME_html && lower.getID() != ZtNAME_html) {
        m_contentStarted = true;
        // The implied html is now the root. The HTML decision looks at the root's name, so its
        // stored answer is dropped as well.
        m_documentElementName = ZtName(ZtNAME_html);
        m_htmlType = -1;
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
    // This refers to the scope itself and is used only until pushScope() below; current is a copy.
    const ZtNamespaceManager::NSScope& top = m_namespaces->getCurrentScope();
    ZtName current = top.localName;
    bool open = false;
    // An end tag that could have been left out directly under the current element is not searched
    // for further out: open stays false and the tag can end up as a stray one.
    if (!isOmitEndTag(localName, current)) {
        open = m_namespaces->hasTagName(prefix, localName);
        // The wanted element is open further out and the innermost may go without its end tag, as
        // li at the end tag of ul. Result 1 means that the tag was put back to be read again.
        if (open && isOmitEndTag(current, localName)) {
            unreadBuffer(reinterpret_cast<const UChar*>(written.data()),
                         static_cast<int>(written.size()));
            m_state = STATE_END_TAG;
            return 1;
        }
    }
    // An innermost p gives way without a report even to the end tag of a div that is not open. In
    // other cases the mismatch is reported.
    if (!isOptionalEndTag(current, localName)) {
        throwError(513, qualifiedName(prefix, localName), qualifiedName(top.prefix, top.localName));
        if (!open) {
            // A stray end tag: reported as an empty element of its own.
            m_namespaces->pushScope();
            m_attributeCount = 0;
            setOpenAttributes(attributesAbove(), 0);
            ZtNamespaceManager::NSScope& scope = m_namespaces->getCurrentScope();
            scope.namespaceUri = ns;
            scope.prefix = prefix;
            scope.localName = localName;
            m_eventType = START_TAG;
            // The tag is used up here, unlike with result 1; this is the state that a void element
            // gets too.
            m_state = STATE_EMPTY_END;
            return 2;
        }
    }
    // In "<b><i></b>" the i is reported, then given up, and the tag read again finds b innermost.
    unreadBuffer(reinterpret_cast<const UChar*>(written.data()), static_cast<int>(written.size()));
    m_state = STATE_END_TAG;
    return 1;
}

// A void element's explicitly written end tag right behind it is its END_TAG.
void ZtXmlParserImpl::checkVoidElement(ZtName prefix, ZtName lower)
{
    // The assumption is that no end tag follows; only an exact match further down changes it.
    // Whatever is read ahead is collected and put back, so the input stands where it stood.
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
                // The parts are collected even if readQName() failed, since they have been taken
                // from the input.
                if (!p.isEmpty()) {
                    ahead.append(reinterpret_cast<const char16_t*>(p.toString().getBuffer()),
                                 static_cast<size_t>(p.toString().length()));
                    ahead.push_back(u':');
                }
                if (!l.isEmpty())
                    ahead.append(reinterpret_cast<const char16_t*>(l.toString().getBuffer()),
                                 static_cast<size_t>(l.toString().length()));
                // The element name is compared without regard to case, so "</BR>" belongs to
                // "<br>"; the prefix must match as written.
                UnicodeString lowered(l.toString());
                lowered.toLower(Locale::getRoot());
                if (read && p == prefix && lowered == lower.toString())
                    m_state = STATE_NONE;
            }
        } else if (d != NOCHAR) {
            // This goes back before the "<" does, since what is put back last is read first.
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
    // The same stream is used again, so ownership is taken out of the flag before closeStream()
    // and restored after init().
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
        // The error state must go first: seekg() does nothing on a stream that has failed, as one
        // read to its end usually has.
        main->clear();
        main->seekg(0, std::ios_base::beg);
    }
    // Copies carry the encoding and the addresses of the document over init().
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
    // Without a stream the parser stays initialised but has no input to check.
    if (!main)
        return;
    checkStream();
    setEncoding(name);
}

} // namespace ZtCommonNS
