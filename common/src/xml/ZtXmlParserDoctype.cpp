// What follows "<!": CDATA sections and comments (read by the loop), the
// document type declaration with its internal subset and entity
// declarations. Of a DTD only the entity declarations are used; external
// DTDs are read by ZtXmlParserExternalDtd.cpp.
#include "ZtXmlParserImpl.h"

#include "ZtChar.h"
#include "ZtUri.h"

namespace ZtCommonNS {

namespace {

bool isQuote(int c)
{
    return c == '"' || c == '\'';
}

UnicodeString charArgument(int c)
{
    if (c == ZtXmlParserImpl::NOCHAR)
        return UnicodeString();
    return UnicodeString(static_cast<UChar32>(c));
}

// Builds the piece of a declaration that an error message quotes; the last two parts may be left
// out.
UnicodeString join(const char16_t* a, const UnicodeString& b, const char16_t* c = u"",
                   const UnicodeString& d = UnicodeString())
{
    UnicodeString text(a);
    text.append(b);
    text.append(UnicodeString(c));
    text.append(d);
    return text;
}

} // namespace

// Looks only at the text of the current token, from m_textStart on, so characters left from
// earlier text cannot complete a suffix. Callers that test before appendText() see the text
// without the character in hand.
bool ZtXmlParserImpl::textEndsWith(const char16_t* suffix) const
{
    size_t n = std::char_traits<char16_t>::length(suffix);
    size_t start = static_cast<size_t>(m_textStart);
    if (m_text.size() < start + n)
        return false;
    return m_text.compare(m_text.size() - n, n, suffix) == 0;
}

// The characters after "<!" choose the reader: "[" a CDATA section or a block to skip, "-" a
// comment, a name the document type. What fits none of them is reported and, if throwError()
// returns, marked with m_skippedToken.
void ZtXmlParserImpl::parseDeclEtc()
{
    m_state = STATE_NONE;
    int c = readChar();
    if (c == '[') {
        ZtName name = readNCName();
        if (name.getID() == ZtNAME_CDATA) {
            int d = readChar();
            if (d == '[') {
                parseCDSect();
                return;
            }
            // When throwError() returns, a CDATA without its second "[" is skipped like any other
            // bracket block.
            unreadChar(d);
            throwError(168, ZtEmptyString::EMPTY_VALUE, ZtEmptyString::EMPTY_VALUE);
        }
        skipBracketBlock();
        return;
    }
    if (c == '-') {
        int d = readChar();
        if (d == '-') {
            parseComment();
            return;
        }
        unreadChar(d);
        throwError(169, ZtEmptyString::EMPTY_VALUE, ZtEmptyString::EMPTY_VALUE);
        m_skippedToken = true;
        return;
    }
    unreadChar(c);
    ZtName name = readNCName();
    if (name.getID() == ZtNAME_DOCTYPE) {
        parseDocDecl();
        return;
    }
    // A DOCTYPE in another case is accepted only for the root html without a prefix, as HTML pages
    // write it. To learn the root, white space and name must be read first; both are then put back
    // for parseDocDecl() to read again. For "<!doctype HTML>" that is " HTML".
    UnicodeString upper(name.toString());
    upper.toUpper(Locale::getRoot());
    if (upper == UnicodeString(u"DOCTYPE")) {
        int d = readChar();
        if (ZtChar::isWhitespace(d)) {
            UnicodeString space;
            while (ZtChar::isWhitespace(d)) {
                space.append(static_cast<UChar>(d));
                d = readChar();
            }
            unreadChar(d);
            ZtName prefix, localName;
            readQName(prefix, localName);
            UnicodeString lower(localName.toString());
            lower.toLower(Locale::getRoot());
            if (prefix.isEmpty() && lower == UnicodeString(u"html")) {
                space.append(localName.toString());
                unreadBuffer(space);
                parseDocDecl();
                return;
            }
        } else {
            unreadChar(d);
        }
    }
    throwError(170, name.toString(), ZtEmptyString::EMPTY_VALUE);
    m_skippedToken = true;
}

// A "<![" block other than a CDATA section: skipped up to "]>".
void ZtXmlParserImpl::skipBracketBlock()
{
    int previous = 0;
    for (;;) {
        int c = readChar();
        if (c == NOCHAR) {
            throwError(145, ZtEmptyString::EMPTY_VALUE, ZtEmptyString::EMPTY_VALUE);
            break;
        }
        // Nested brackets are not counted; the first "]" directly followed by ">" ends the block,
        // so "<![X[a]]>" ends at its last two characters.
        if (c == '>' && previous == ']')
            break;
        previous = c;
    }
    m_skippedToken = true;
}

// Reads the root name and the identifiers itself and leaves the rest up to the closing ">" to
// scanDeclaration(). Only then are the identifiers used to choose namespaces and entity tables.
// m_doctypeSeen is set last, so the checks at the start see only an earlier declaration.
void ZtXmlParserImpl::parseDocDecl()
{
    m_eventType = DOCDECL;
    m_state = STATE_NONE;
    // A further document type after content has started is let through without an error while it
    // comes from a stacked stream and one was seen before. Otherwise a late one and a repeated one
    // are separate errors, and both can apply.
    if (!(m_contentStarted && m_doctypeSeen && !m_streamStack.empty())) {
        if (m_contentStarted)
            throwError(148, ZtEmptyString::EMPTY_VALUE, ZtEmptyString::EMPTY_VALUE);
        if (m_doctypeSeen)
            throwError(149, ZtEmptyString::EMPTY_VALUE, ZtEmptyString::EMPTY_VALUE);
    }
    UnicodeString publicId;
    UnicodeString systemId;
    if (!appendWhitespace())
        throwError(150, UnicodeString(u"<!DOCTYPE"), ZtEmptyString::EMPTY_VALUE);

    ZtName prefix, localName;
    if (!readQName(prefix, localName))
        throwError(131, ZtEmptyString::EMPTY_VALUE, ZtEmptyString::EMPTY_VALUE);
    UnicodeString root = qualifiedName(prefix, localName);
    // The lower-case form is only for m_doctypeName and the test for html; messages quote the root
    // as written.
    UnicodeString lowerRoot(root);
    lowerRoot.toLower(Locale::getRoot());
    m_doctypeName = ZtName(lowerRoot);
    bool htmlRoot = m_doctypeName.getID() == ZtNAME_html;

    // Stays true unless the ">" has been read already; scanning on then would run into the
    // document.
    bool scan = true;
    bool space = appendWhitespace();
    int c = readChar();
    if (!space && c != '[' && c != '>')
        throwError(150, join(u"<!DOCTYPE ", root), ZtEmptyString::EMPTY_VALUE);
    if (c == '>') {
        scan = false;
    } else if (c == '[') {
        // The bracket is plain text to scanDeclaration(), which counts only angle brackets; the
        // closing "]" is no different.
        appendText(c);
    } else {
        unreadChar(c);
        ZtName keyword = readNCName();
        UnicodeString keywordText = keyword.toString();
        bool isPublic = keyword.getID() == ZtNAME_PUBLIC;
        bool isSystem = keyword.getID() == ZtNAME_SYSTEM;
        // Keywords in another case, as in "<!DOCTYPE html public ...>", count only when the root
        // is html.
        if (htmlRoot) {
            isPublic = isPublic ||
                       keywordText.caseCompare(UnicodeString(u"PUBLIC"), U_FOLD_CASE_DEFAULT) == 0;
            isSystem = isSystem ||
                       keywordText.caseCompare(UnicodeString(u"SYSTEM"), U_FOLD_CASE_DEFAULT) == 0;
        }
        if (!isPublic && !isSystem) {
            throwError(151, join(u"<!DOCTYPE ", root), ZtEmptyString::EMPTY_VALUE);
        } else {
            if (!appendWhitespace())
                throwError(150, join(u"<!DOCTYPE ", root, u" ", keywordText),
                           ZtEmptyString::EMPTY_VALUE);
            c = peekChar();
            if (isPublic) {
                if (!isQuote(c)) {
                    throwError(152, join(u"<!DOCTYPE ", root, u" PUBLIC"),
                               ZtEmptyString::EMPTY_VALUE);
                } else {
                    publicId = readLiteral(LITERAL_DECL);
                    // After a public identifier the system identifier may be missing, so a ">"
                    // needs no white space before it.
                    if (!appendWhitespace() && peekChar() != '>') {
                        UnicodeString argument = join(u"<!DOCTYPE ", root, u" PUBLIC \"", publicId);
                        argument.append(static_cast<UChar>(u'"'));
                        throwError(150, argument, ZtEmptyString::EMPTY_VALUE);
                    }
                }
            } else if (!isQuote(c)) {
                throwError(153, join(u"<!DOCTYPE ", root, u" SYSTEM|PUBLIC"),
                           ZtEmptyString::EMPTY_VALUE);
            }
            // Shared by both keywords. PUBLIC without a second literal leaves systemId empty and
            // is no error here; SYSTEM without one was reported above.
            if (isQuote(peekChar()))
                systemId = readLiteral(LITERAL_DECL);
        }
    }
    if (scan)
        scanDeclaration(false);

    // What the identifiers tell.
    if (publicId.startsWith(UnicodeString(u"-//W3C//DTD SVG"))) {
        // Bound even with FEATURE_IGNORE_DTD, as nothing is fetched for it: names without a prefix
        // are then SVG, and "xlink:" resolves without a declaration.
        m_namespaces->addNamespace(ZtName(), ZtName(ZtNAME_NS_SVG));
        m_namespaces->addNamespace(ZtName(ZtNAME_xlink), ZtName(ZtNAME_NS_XLINK));
    }
    bool htmlPublic = publicId.startsWith(UnicodeString(u"-//W3C//DTD HTML "));
    if (!m_features[FEATURE_IGNORE_DTD] && !systemId.isEmpty()) {
        // A relative system identifier is resolved against the base URI first, since the tests
        // below compare the start of an absolute address. The known MathML and XHTML addresses get
        // built-in entity tables and cause no fetch; a public HTML identifier gets the XHTML table
        // whatever its system identifier, unless that is a MathML one.
        ZtUri base(m_baseUri, ZtUri::URISTR_AUTO);
        ZtUri resolved(base, systemId, ZtUri::URISTR_AUTO);
        const UnicodeString& u = resolved.m_uri;
        if (u.startsWith(UnicodeString(u"http://www.w3.org/Math/DTD/mathml")) ||
            u.startsWith(UnicodeString(u"http://www.w3.org/TR/MathML"))) {
            addStaticEntityStringMap(initMathMLEntityMap());
        } else if (u.startsWith(UnicodeString(u"http://www.w3.org/TR/xhtml")) ||
                   u.startsWith(UnicodeString(u"http://www.w3.org/MarkUp/DTD/xhtml")) ||
                   htmlPublic) {
            addStaticEntityStringMap(initXhtmlEntityMap());
            m_xhtmlEntities = true;
        } else if (!m_features[FEATURE_NO_EXTERNAL_ENTITIES]) {
            // Any other DTD is fetched only for a caller that allows
            // external resources.
            useExternalDTD(u);
        }
    } else if (!m_features[FEATURE_IGNORE_DTD] && htmlRoot && htmlPublic && !m_xhtmlEntities) {
        // Reached for an HTML public identifier that has no system identifier; the flag keeps the
        // table from being added a second time.
        m_xhtmlEntities = true;
        addStaticEntityStringMap(initXhtmlEntityMap());
    }
    m_publicId = publicId;
    m_systemId = systemId;
    m_publicIdHtml = publicId.indexOf(UnicodeString(u" HTML ")) >= 0;
    m_htmlType = -1;
    m_doctypeSeen = true;
}

// The rest of a declaration up to its closing ">": the internal subset with
// its quoted literals, comments, processing instructions, parameter-entity
// references and entity declarations.
void ZtXmlParserImpl::scanDeclaration(bool externalDtd)
{
    // Counts the open "<", starting with that of the declaration itself, which was read before. In
    // "<!DOCTYPE a [<!ELEMENT b (c)>]>" the inner "<" makes it 2, the inner ">" 1 and the last ">"
    // 0, which ends the scan. That last ">" is not added to the text.
    int depth = 1;
    int quote = 0;
    bool comment = false;
    bool pi = false;
    for (;;) {
        int c = readChar();
        if (c == NOCHAR) {
            // An external DTD simply ends with its input, whereas a document type in the document
            // must be closed.
            if (!externalDtd)
                throwError(154, UnicodeString(u"DOCTYPE"), ZtEmptyString::EMPTY_VALUE);
            return;
        }
        // Inside a literal only the same quote counts, so a ">" or "%" in a value neither closes
        // anything nor starts a reference.
        if (quote) {
            appendText(c);
            if (c == quote)
                quote = 0;
            continue;
        }
        if (comment || pi) {
            // The ">" also takes back the depth its "<" added. Within a comment or an instruction
            // quotes and "%" mean nothing, so an apostrophe in a comment opens no literal.
            if (c == '>' && textEndsWith(comment ? u"--" : u"?")) {
                comment = false;
                pi = false;
                if (--depth == 0)
                    return;
            }
            appendText(c);
            continue;
        }
        switch (c) {
        case '<':
            ++depth;
            appendText(c);
            break;
        case '>':
            if (--depth == 0)
                return;
            appendText(c);
            break;
        case '"':
        case '\'':
            quote = c;
            appendText(c);
            break;
        case '-':
            // Tested before the character is added: the text ends with "<!-" when the second "-"
            // arrives. The "?" below is tested the same way.
            if (textEndsWith(u"<!-"))
                comment = true;
            appendText(c);
            break;
        case '?':
            if (textEndsWith(u"<"))
                pi = true;
            appendText(c);
            break;
        case '%':
            // The reference is not added to the text. Its replacement becomes the next input, so
            // this loop reads it as if it stood here.
            referenceParameterEntity(externalDtd);
            break;
        case '[':
            appendText(c);
            // The "[" must be in the text already, as opensIgnoreSection() starts from it. Other
            // conditional sections are scanned like the rest, their "<" and ">" balancing the
            // depth.
            if (externalDtd && opensIgnoreSection())
                skipIgnoreSection();
            break;
        case 'Y':
            // This "Y" completes "<!ENTITY". parseEntityDecl() reads the closing ">" itself and
            // adds it to the text, so the depth is taken back here and not in the case for ">".
            if (textEndsWith(u"<!ENTIT")) {
                appendText(c);
                parseEntityDecl();
                if (textEndsWith(u">") && --depth == 0)
                    return;
            } else {
                appendText(c);
            }
            break;
        default:
            appendText(c);
            break;
        }
    }
}

// After "%" in a declaration: the parameter entity's text is read in place.
void ZtXmlParserImpl::referenceParameterEntity(bool externalDtd)
{
    ZtName name = readNCName();
    // A name is required, so a lone "%" is an error; if throwError() returns, the "%" is dropped
    // and the scan goes on.
    if (name.isEmpty()) {
        throwError(155, ZtEmptyString::EMPTY_VALUE, ZtEmptyString::EMPTY_VALUE);
        return;
    }
    int c = readChar();
    if (c != ';') {
        // The character belongs to what follows and goes back. When throwError() returns, the
        // entity is still looked up as if the ";" were there.
        unreadChar(c);
        UnicodeString argument(u"%");
        argument.append(name.toString());
        argument.append(charArgument(c));
        throwError(156, argument, ZtEmptyString::EMPTY_VALUE);
    }
    UnicodeString value = lookupEntityValue(name, true);
    // Bogus means not defined. An empty value is a defined entity and must not be reported.
    if (value.isBogus()) {
        // An external DTD may name entities its own includes define.
        if (!externalDtd)
            throwError(514, name.toString(), ZtEmptyString::EMPTY_VALUE);
        return;
    }
    expandParameterEntity(name, value, externalDtd);
}

// A defined parameter entity read in place: its value, or the resource its
// system identifier names.
void ZtXmlParserImpl::expandParameterEntity(ZtName name, const UnicodeString& value,
                                            bool externalDtd)
{
    // A name with an internal value uses that one; only a name known solely as external has a
    // system identifier in "value".
    if (m_entities.externalParameterEntities.count(name) &&
        !m_entities.parameterEntities.count(name)) {
        // External resources are read only when the caller allows DTDs and
        // external entities.
        if (m_features[FEATURE_IGNORE_DTD] || m_features[FEATURE_NO_EXTERNAL_ENTITIES])
            return;
        if (!beginExpansion(name, 0, true, true))
            return;
        // Compared after pushStream() to see whether a stream was really added. If none was, the
        // expansion begun above has nothing to read, and its entry is taken off again.
        int level = currentLevel();
        try {
            pushStream(value, ZtName(), ZtEmptyString::EMPTY_VALUE);
        } catch (const ZtError&) {
            // A failed load is passed over only in the document's own subset and only with
            // FEATURE_IGNORE_UNDEFINED_ENTITIES; in an external DTD it always goes on to the
            // caller.
            if (externalDtd || !m_features[FEATURE_IGNORE_UNDEFINED_ENTITIES])
                throw;
        }
        if (currentLevel() == level && !m_expansions.empty())
            m_expansions.pop_back();
        return;
    }
    // An empty value needs no expansion. beginExpansion() comes first because it may refuse, and
    // the value must not enter the input then.
    if (!value.isEmpty() && beginExpansion(name, value.length(), false, true))
        unreadBuffer(value);
}

// Whether the text ends with "<![", the keyword IGNORE and "[", white space
// allowed around the keyword. Only a short tail is looked at, so that a
// declaration full of brackets costs no quadratic time.
bool ZtXmlParserImpl::opensIgnoreSection() const
{
    std::u16string keyword;
    size_t floor = static_cast<size_t>(m_textStart);
    size_t i = m_text.size() - 1; // the "[" just appended
    // The limit i >= floor + 3 holds before the step back, so i - 2 in the comparison never falls
    // before the token's text.
    for (int budget = 64; budget > 0 && i >= floor + 3; --budget) {
        --i;
        char16_t c = m_text[i];
        if (c == u'[')
            return m_text.compare(i - 2, 3, u"<![") == 0 && keyword == u"ERONGI"; // reversed
        if (!ZtChar::isWhitespace(c))
            keyword.push_back(c);
    }
    return false;
}

// The body of an IGNORE section of an external DTD, up to "]]", taken
// without looking at it.
void ZtXmlParserImpl::skipIgnoreSection()
{
    // The "]]" is consumed but the ">" after it is left for scanDeclaration(), where it takes back
    // the depth of the "<" in "<![". Nothing skipped here enters the text.
    int previous = 0;
    for (int c = readChar(); c != NOCHAR; c = readChar()) {
        if (c == ']' && previous == ']')
            return;
        previous = c;
    }
}

// After "<!ENTITY" (already in the text buffer).
void ZtXmlParserImpl::parseEntityDecl()
{
    // The declaration is copied into the text while it is read. scanDeclaration() relies on that
    // copy, as it looks for the final ">" there.
    if (!appendWhitespace())
        throwError(150, UnicodeString(u"<!ENTITY"), ZtEmptyString::EMPTY_VALUE);
    // A "%" standing alone before the name declares a parameter entity. It has maps of its own, so
    // a general entity may bear the same name.
    bool parameter = peekChar() == '%';
    if (parameter) {
        appendText(readChar());
        if (!appendWhitespace())
            throwError(150, UnicodeString(u"<!ENTITY %"), ZtEmptyString::EMPTY_VALUE);
    }
    ZtName name = readNCName();
    if (name.isEmpty())
        throwError(159, UnicodeString(u"!ENTITY "), ZtEmptyString::EMPTY_VALUE);
    const UnicodeString& nameText = name.toString();
    appendText(nameText);
    if (!appendWhitespace())
        throwError(150, join(u"<!ENTITY ", nameText), ZtEmptyString::EMPTY_VALUE);
    // Both maps of a kind are asked before storing, so a later external declaration cannot replace
    // an earlier internal one, nor the reverse. A repeated declaration is still read to its end.
    EntityMap& internal = parameter ? m_entities.parameterEntities : m_entities.generalEntities;
    EntityMap& externalMap =
        parameter ? m_entities.externalParameterEntities : m_entities.externalGeneralEntities;
    // The first declaration of a name counts.
    bool store = !name.isEmpty() && !internal.count(name) && !externalMap.count(name);
    int c = peekChar();
    if (isQuote(c)) {
        // The value as written goes into the declaration's text, and is
        // then read again as an entity value.
        UnicodeString quoted;
        int quote = readChar();
        quoted.append(static_cast<UChar>(quote));
        appendText(quote);
        // Only the opening quote ends the value; in "it's" the apostrophe is part of it.
        do {
            c = readChar();
            if (c == NOCHAR) {
                throwError(154, UnicodeString(u"ENTITY"), ZtEmptyString::EMPTY_VALUE);
                return;
            }
            quoted.append(static_cast<UChar32>(c));
            appendText(c);
        } while (c != quote);
        // Both quotes go back with the value, since readLiteral() expects to start at the opening
        // one.
        unreadBuffer(quoted);
        UnicodeString value = readLiteral(LITERAL_ENTITY);
        if (store)
            internal[name] = value;
    } else {
        ZtName keyword = readNCName();
        bool isPublic = keyword.getID() == ZtNAME_PUBLIC;
        if (!isPublic && keyword.getID() != ZtNAME_SYSTEM) {
            throwError(151, join(u"<!ENTITY ", nameText), ZtEmptyString::EMPTY_VALUE);
        } else {
            if (!appendWhitespace())
                throwError(150, join(u"<!ENTITY ", nameText, u" ", keyword.toString()),
                           ZtEmptyString::EMPTY_VALUE);
            if (isPublic) {
                if (!isQuote(peekChar())) {
                    throwError(152, join(u"<!ENTITY ", nameText, u" PUBLIC"),
                               ZtEmptyString::EMPTY_VALUE);
                } else {
                    // The public identifier is read to get past it and serves only the message;
                    // what is stored is the system identifier.
                    UnicodeString publicId = readLiteral(LITERAL_ENTITY);
                    if (!appendWhitespace()) {
                        UnicodeString argument =
                            join(u"<!ENTITY ", nameText, u" PUBLIC\"", publicId);
                        argument.append(static_cast<UChar>(u'"'));
                        throwError(150, argument, ZtEmptyString::EMPTY_VALUE);
                    }
                }
            }
            UnicodeString systemId;
            if (!isQuote(peekChar()))
                throwError(153, join(u"<!ENTITY ", nameText, u" SYSTEM|PUBLIC"),
                           ZtEmptyString::EMPTY_VALUE);
            else
                systemId = readLiteral(LITERAL_DECL);
            if (store)
                externalMap[name] = systemId;
            // An unparsed entity: NDATA and the notation's name, dropped.
            if (!parameter && appendWhitespace() && peekChar() != '>') {
                // For <!ENTITY pic SYSTEM "a.gif" NDATA gif> the keyword and "gif" are read and
                // dropped, and pic keeps "a.gif". A parameter entity may have no such part: its
                // "N" is met as an unexpected character below and gives error 140.
                UnicodeString argument = join(u"<!ENTITY ", nameText, u" ... \"", systemId);
                argument.append(static_cast<UChar>(u'"'));
                if (readNCName().getID() != ZtNAME_NDATA)
                    throwError(160, argument, ZtEmptyString::EMPTY_VALUE);
                if (!ZtChar::isWhitespace(peekChar())) {
                    argument.append(u" NDATA");
                    throwError(150, argument, ZtEmptyString::EMPTY_VALUE);
                }
                skipWhitespace();
                readNCName();
            }
        }
    }
    appendWhitespace();
    c = readChar();
    if (c != '>')
        throwError(140, charArgument(c), ZtEmptyString::EMPTY_VALUE);
    // Adding the ">" tells scanDeclaration() that the declaration was closed; with any other
    // character here the depth is not taken back.
    if (c != NOCHAR)
        appendText(c);
}

} // namespace ZtCommonNS
