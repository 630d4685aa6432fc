#ifndef ZTXMLUTIL_H
#define ZTXMLUTIL_H

#include <iosfwd>

#include "ZtCommon.h"
#include "ZtName.h"
#include "ZtPtr.h"
#include "ZtUri.h"
#include "ZtXmlParser.h"
#include "ZtXmlSerializer.h"

namespace ZtCommonNS {

class ZtDocument;

// The factory of XML parsers and a few XML services. Static members only.
class ZtXmlUtil
{
public:
    ZtXmlUtil() = delete;

    // A new parser with default settings.
    static ZtPtr<ZtXmlParser> createXmlParser();
    // A new writer without output.
    static ZtPtr<ZtXmlSerializer> createXmlSerializer();

    // The set-up of every parser that reads XML out of a document: it reads
    // its input and nothing else, whatever the input declares. No external
    // DTD and no external entity is fetched; a reference to an external
    // entity is the parser's error 516. Call it before setInput.
    static void denyOutsideResources(ZtXmlParser* parser);
    // The same for a document that builds its tree from document content:
    // its parser (created here when it has none) as above, and XInclude
    // elements stay plain elements. A parser set later is not covered.
    static void denyOutsideResources(ZtDocument* document);

    // Whether parser (one of this library's) left attributes or names out
    // of what it read since its input was set: past its budgets of the
    // attributes open elements keep and of the names an input may add. Its
    // text is read all the same; a user that keeps the text of a document
    // tells such a cut. False for any other parser.
    static bool isMarkupCut(const ZtXmlParser* parser);

    // A parser positioned on the START_TAG of the document element (idValue
    // empty) or of the first element, in document order, with an attribute
    // of local name "id" whose value is idValue; null when there is none.
    // The scan reads nothing but the input (no DTD, no external entity).
    // Malformed input and input that cannot be opened throw ZtError.
    static ZtPtr<ZtXmlParser> getRootParser(std::istream& in, const ZtUri::ContentInfo* info,
                                            const UnicodeString& extension,
                                            const UnicodeString& idValue);
    // The same for a path or URI; null for an empty path.
    static ZtPtr<ZtXmlParser> getRootParser(const UnicodeString& path,
                                            const UnicodeString& idValue);
    // The namespace of that element, its local name in localName; both 0
    // when there is none.
    static ZtName getRootName(ZtName& localName, std::istream& in, const ZtUri::ContentInfo* info,
                              const UnicodeString& extension, const UnicodeString& idValue);
    static ZtName getRootName(ZtName& localName, const UnicodeString& path,
                              const UnicodeString& idValue);
    // The root element's namespace, except that a formatting-objects root
    // carrying the XSLT version attribute (a simplified stylesheet) answers
    // the XSLT namespace. The stream form reads in twice (from position 0).
    static ZtName getXSLStylesheetNamespace(ZtName& localName, std::istream& in);
    static ZtName getXSLStylesheetNamespace(ZtName& localName, const UnicodeString& path);

    // "{ns}:localName", with "xml:" and "xmlns:" for their namespaces.
    static UnicodeString makeNSQNameStr(const UnicodeString& ns, const UnicodeString& localName);
    // key as an XML name: each character that may not stand at its place,
    // ":" and U+2182 become U+2182 and the four hexadecimal digits of each
    // of its UTF-16 units.
    static UnicodeString escapeXmpUserDefinedKey(const UnicodeString& key);
};

} // namespace ZtCommonNS

#endif
