/*
 * Creates the XML parser and writer and peeks at a document's root, or at the element with a given
 * id, without loading the document. The peeking functions all go through scanRoot, which pulls
 * events from a parser restricted by setScanFeatures and stops on the wanted start tag, so names
 * and attributes can be read from it there. Stylesheet detection may scan twice and therefore
 * needs a seekable stream. Two string helpers at the end build qualified names and escape XMP
 * keys.
 */
#include "ZtXmlUtil.h"

#include <unicode/utf16.h>

#include <cstdio>
#include <istream>
#include <memory>

#include "ZtChar.h"
#include "ZtDocument.h"
#include "ZtMemStream.h"
#include "ZtXmlParserImpl.h"
#include "ZtXmlSerializerImpl.h"

namespace ZtCommonNS {

namespace {

// Positions the parser on the target element's START_TAG; null at the end.
ZtXmlParser* scanRoot(ZtXmlParser* parser, const UnicodeString& idValue)
{
    for (;;) {
        ZtXmlParser::EventType t;
        do {
            t = parser->next();
            if (t == ZtXmlParser::END_DOCUMENT)
                return nullptr;
        } while (t != ZtXmlParser::START_TAG);
        // Without an id, the first start tag is taken, which is the root element.
        if (idValue.isEmpty())
            return parser;
        // Only attributes whose local name is id count, whatever their namespace; the value must
        // match exactly.
        for (int i = parser->getAttributeCount() - 1; i >= 0; --i) {
            if (parser->getAttributeName(i).getID() == ZtNAME_id &&
                parser->getAttributeValue(i) == idValue)
                return parser;
        }
    }
}

// The root scans touch nothing but their input.
void setScanFeatures(ZtXmlParser* parser)
{
    ZtXmlUtil::denyOutsideResources(parser);
    parser->setFeature(ZtXmlParser::FEATURE_IGNORE_UNDEFINED_ENTITIES, true);
    parser->setFeature(ZtXmlParser::FEATURE_ALLOW_UNDECLARED_ATTRIBUTE_PREFIXES, true);
    parser->setFeature(ZtXmlParser::FEATURE_RAW_BYTES_FOR_UNKNOWN_ENCODING, true);
}

// A null parser, meaning no matching element, yields null names for both results. Otherwise the
// parser must still stand on the start tag.
ZtName rootOf(const ZtPtr<ZtXmlParser>& parser, ZtName& localName)
{
    if (!parser) {
        localName = ZtName();
        return ZtName();
    }
    localName = parser->getName();
    return parser->getNamespace();
}

} // namespace

ZtPtr<ZtXmlParser> ZtXmlUtil::createXmlParser()
{
    return ZtPtr<ZtXmlParser>(new ZtXmlParserImpl());
}

ZtPtr<ZtXmlSerializer> ZtXmlUtil::createXmlSerializer()
{
    return ZtPtr<ZtXmlSerializer>(new ZtXmlSerializerImpl());
}

void ZtXmlUtil::denyOutsideResources(ZtXmlParser* parser)
{
    // Ignoring the DTD keeps the external subset unread; the second feature
    // refuses external entities and the external parameter entities of the
    // internal subset.
    parser->setFeature(ZtXmlParser::FEATURE_IGNORE_DTD, true);
    parser->setFeature(ZtXmlParser::FEATURE_NO_EXTERNAL_ENTITIES, true);
}

bool ZtXmlUtil::isMarkupCut(const ZtXmlParser* parser)
{
    // The type check must come before the cast: a null parser or another implementation answers
    // false.
    return parser && parser->isA(ZtXmlParserImpl::TYPE_ID) &&
           static_cast<const ZtXmlParserImpl*>(parser)->isMarkupCut();
}

void ZtXmlUtil::denyOutsideResources(ZtDocument* document)
{
    // XInclude is switched off on the document itself, separately from the two parser features.
    document->setXIncludeEnabled(false);
    denyOutsideResources(document->getParser());
}

ZtPtr<ZtXmlParser> ZtXmlUtil::getRootParser(std::istream& in, const ZtUri::ContentInfo* info,
                                            const UnicodeString& extension,
                                            const UnicodeString& idValue)
{
    ZtPtr<ZtXmlParser> parser = createXmlParser();
    setScanFeatures(parser.get());
    parser->setStreamType(info, extension);
    parser->setInput(in, UnicodeString(), UnicodeString());
    // The result is made from the raw pointer while the local pointer still holds the parser, so a
    // found element keeps it alive. A null scan result lets the parser go on return.
    return ZtPtr<ZtXmlParser>(scanRoot(parser.get(), idValue));
}

ZtPtr<ZtXmlParser> ZtXmlUtil::getRootParser(const UnicodeString& path, const UnicodeString& idValue)
{
    if (path.isEmpty())
        return ZtPtr<ZtXmlParser>();
    ZtPtr<ZtXmlParser> parser = createXmlParser();
    setScanFeatures(parser.get());
    ZtUri uri(path, ZtUri::URISTR_AUTO);
    parser->setInput(uri, UnicodeString(), UnicodeString());
    return ZtPtr<ZtXmlParser>(scanRoot(parser.get(), idValue));
}

ZtName ZtXmlUtil::getRootName(ZtName& localName, std::istream& in, const ZtUri::ContentInfo* info,
                              const UnicodeString& extension, const UnicodeString& idValue)
{
    return rootOf(getRootParser(in, info, extension, idValue), localName);
}

ZtName ZtXmlUtil::getRootName(ZtName& localName, const UnicodeString& path,
                              const UnicodeString& idValue)
{
    if (path.isEmpty()) {
        localName = ZtName();
        return ZtName();
    }
    return rootOf(getRootParser(path, idValue), localName);
}

// A literal fo:root element carrying an xsl:version attribute is itself a stylesheet, so the XSLT
// namespace is returned for it, while localName stays "root". Other roots return their own
// namespace.
ZtName ZtXmlUtil::getXSLStylesheetNamespace(ZtName& localName, std::istream& in)
{
    ZtName ns = rootOf(getRootParser(in, nullptr, UnicodeString(), UnicodeString()), localName);
    if (ns.getID() != ZtNAME_NS_XSL_FO || localName.getID() != ZtNAME_root)
        return ns;
    // The first scan may have left an end-of-file state, and its parser is already gone. The state
    // is cleared and the stream rewound to position 0 to read the attributes.
    in.clear();
    in.seekg(0, std::ios_base::beg);
    ZtPtr<ZtXmlParser> parser = getRootParser(in, nullptr, UnicodeString(), UnicodeString());
    if (!parser)
        return ns;
    for (int i = parser->getAttributeCount() - 1; i >= 0; --i) {
        if (parser->getAttributeName(i).getID() == ZtNAME_version &&
            parser->getAttributeNamespace(i).getID() == ZtNAME_NS_XSLT)
            return ZtName(ZtNAME_NS_XSLT);
    }
    return ns;
}

ZtName ZtXmlUtil::getXSLStylesheetNamespace(ZtName& localName, const UnicodeString& path)
{
    ZtUri uri(path, ZtUri::URISTR_AUTO);
    ZtUri::ContentInfo info;
    std::istream* source = uri.getIStream(&info, nullptr);
    // The overload called below may seek back to the start, so the source is read through a memory
    // stream.
    ZtMemStream memory(source, 8192, true);
    return getXSLStylesheetNamespace(localName, memory);
}

// Gives "name" without a namespace, "xml:name" or "xmlns:name" for the two reserved ones, and
// "{uri}:name" otherwise.
UnicodeString ZtXmlUtil::makeNSQNameStr(const UnicodeString& ns, const UnicodeString& localName)
{
    if (ns.isEmpty())
        return localName;
    UnicodeString text;
    if (ns == ZtName(ZtNAME_NS_XML).toString()) {
        text.append(u"xml:");
    } else if (ns == ZtName(ZtNAME_NS_XMLNS).toString()) {
        // The default namespace declaration is plain "xmlns", not "xmlns:xmlns".
        if (localName == UnicodeString(u"xmlns"))
            return localName;
        text.append(u"xmlns:");
    } else {
        text.append(static_cast<UChar>(u'{'));
        text.append(ns);
        text.append(u"}:");
    }
    text.append(localName);
    return text;
}

// Turns any key into a name without colons: "a b" becomes "a", U+2182, "0020", "b". U+2182 is
// escaped too, so that it marks only escapes in the result.
UnicodeString ZtXmlUtil::escapeXmpUserDefinedKey(const UnicodeString& key)
{
    UnicodeString result;
    int32_t length = key.length();
    const UChar* s = key.getBuffer();
    for (int32_t i = 0; i < length;) {
        int32_t start = i;
        UChar32 c;
        U16_NEXT(s, i, length, c);
        // The first character has the stricter rule: a leading digit is escaped, a later one is
        // kept.
        bool plain = c != ':' && c != 0x2182 &&
                     (start == 0 ? ZtChar::isNameStartChar(c) : ZtChar::isNameChar(c));
        if (plain) {
            result.append(s + start, i - start);
            continue;
        }
        // Escapes go by UTF-16 unit, so a surrogate pair gives two of them, each with exactly four
        // hex digits.
        for (int32_t j = start; j < i; ++j) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(s[j]));
            result.append(static_cast<UChar>(0x2182));
            result.append(UnicodeString(buf, -1, US_INV));
        }
    }
    return result;
}

} // namespace ZtCommonNS
