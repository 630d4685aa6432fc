#ifndef ZTXMLPARSER_H
#define ZTXMLPARSER_H

#include <cstdint>
#include <iosfwd>
#include <memory>

#include "ZtCommon.h"
#include "ZtError.h"
#include "ZtName.h"
#include "ZtPtr.h"
#include "ZtString.h"
#include "ZtUri.h"

namespace ZtCommonNS {

// Entity expansion counted over several inputs. The parsers reading the
// parts of one document share one, so that the parts together stay within
// the expansion one input may make (see ZtXmlParser::shareExpansionAccount):
// a package of a thousand parts, each naming a bomb, does not get a
// thousand budgets.
struct ZtXmlExpansionAccount {
    int64_t expanded = 0; // UTF-16 units the shared inputs expanded
    int64_t read = 0;     // characters they read, as far as told
};

// The library's one XML reader: a pull parser for XML 1.0 and 1.1, XHTML and
// HTML. Obtain one from ZtXmlUtil::createXmlParser(), optionally set
// features, the error callback and the stream type, give it an input with
// setInput, then call next() (or the finer nextToken()) until END_DOCUMENT,
// asking at each event for its name, namespace, attributes and text.
//
// Without an error callback the first error found in the document is thrown
// as a ZtError and parsing of that input ends; warnings are queued for
// popError. With a callback every error and warning goes to the callback and
// parsing goes on. Misuse of a query and input set-up failures always throw
// common errors.
class ZtXmlParser : public ZtRCObject
{
public:
    static constexpr unsigned TYPE_ID = 0x34A5686Cu;

    enum EventType {
        START_DOCUMENT = 0,
        END_DOCUMENT = 1,
        START_TAG = 2,
        END_TAG = 3,
        TEXT = 4,
        CDSECT = 5,               // nextToken() only
        ENTITY_REF = 6,           // nextToken() only
        IGNORABLE_WHITESPACE = 7, // nextToken() only
        PROCESSING_INSTRUCTION = 8,
        COMMENT = 9, // nextToken() only
        DOCDECL = 10 // nextToken() only
    };

    // Switches, all off in a new parser and kept across inputs.
    enum Feature {
        FEATURE_IGNORE_DTD = 0,
        FEATURE_IGNORE_UNDEFINED_ENTITIES = 1,
        FEATURE_ALLOW_UNDECLARED_ATTRIBUTE_PREFIXES = 2,
        FEATURE_IGNORE_EXTERNAL_DTD_ERRORS = 3,
        FEATURE_RAW_BYTES_FOR_UNKNOWN_ENCODING = 4,
        FEATURE_REPORT_NON_BUILTIN_ENCODINGS = 5,
        FEATURE_NO_POSITION_DESCRIPTION = 6,
        FEATURE_NO_CHARACTER_CHECK = 7,
        FEATURE_REPORT_PROCESSING_INSTRUCTIONS = 8,
        FEATURE_NO_EXTERNAL_ENTITIES = 9
    };

    typedef void (*ErrorCallback)(const ZtError& error, void* data);

    ZtXmlParser() {}
    ~ZtXmlParser() override;

    unsigned getTypeID() const override;
    bool isA(unsigned id) const override;
    UnicodeString getTypeName() const override;

    virtual void setFeature(Feature feature, bool on) = 0;
    virtual bool getFeature(Feature feature) = 0;
    // Content type (lower-cased) and language from info when given, and the
    // input's file-name extension with its dot; they steer the HTML/XHTML
    // decision. Call before setInput.
    virtual void setStreamType(const ZtUri::ContentInfo* info, const UnicodeString& extension);
    virtual void setCallbackError(ErrorCallback callback, void* data);
    // The stream stays the caller's. An empty encoding leaves it to the
    // byte-order mark, the first bytes and the XML declaration.
    virtual void setInput(std::istream& in, const UnicodeString& encoding,
                          const UnicodeString& baseUri) = 0;
    virtual void setInput(ZtUri& uri, const UnicodeString& encoding,
                          const UnicodeString& baseUri) = 0;
    virtual void closeStream() = 0;
    virtual UnicodeString getInputEncoding() const = 0;
    virtual void defineEntityReplacementText(ZtName name, const UnicodeString& text) = 0;
    virtual int getNamespaceCount(int depth) const = 0;
    virtual ZtName getNamespacePrefix(int index) const = 0;
    virtual ZtName getNamespaceUri(int index) const = 0;
    virtual ZtName getNamespace(ZtName prefix) const = 0;
    virtual int getDepth() const = 0;
    virtual UnicodeString getPositionDescription() const = 0;
    virtual int getLineNumber() const = 0;
    virtual int getColumnNumber() const = 0;
    virtual bool isWhitespace() const = 0;
    virtual UnicodeString getText() = 0;
    virtual ZtName getTarget() const = 0;
    virtual bool hasXmlDecl() const = 0;
    virtual ZtName getNamespace() const = 0;
    virtual ZtName getName() const = 0;
    virtual ZtName getPrefix() const = 0;
    virtual bool isEmptyElementTag() const = 0;
    virtual int getAttributeCount() const = 0;
    virtual ZtName getAttributeNamespace(int index) const = 0;
    virtual ZtName getAttributeName(int index) const = 0;
    virtual ZtName getAttributePrefix(int index) const = 0;
    virtual UnicodeString getAttributeValue(int index) const = 0;
    // A bogus string when the start tag has no such attribute.
    virtual UnicodeString getAttributeValue(ZtName ns, ZtName name) const = 0;
    virtual EventType getEventType() const = 0;
    virtual EventType next() = 0;
    virtual EventType nextToken() = 0;
    virtual UnicodeString getBaseUri() const;
    // Reads the resource href (resolved against the base URI) in place of
    // the current position; parse is "xml" or "text".
    virtual void pushStream(const UnicodeString& href, ZtName parse, const UnicodeString& encoding);
    virtual void throwError(unsigned short code, const UnicodeString& argument,
                            const UnicodeString& argument2);
    // The oldest queued warning; false when there is none.
    virtual bool popError(ZtError& error);
    virtual void addMathMLEntities();
    // A snapshot of the entity definitions, owned by the caller until it is
    // handed back to recoverEntityMaps.
    virtual const void* saveEntityMaps() const;
    virtual void recoverEntityMaps(const void*& maps);
    // Reads the same input again from its start, keeping its encoding.
    virtual void rewind();
    virtual void setAutoClose(bool on);
    virtual bool isXML() const;
    virtual bool isHTMLSyntax() const;
    virtual bool isXHTMLSyntax() const;
    // type: "auto" (or 0), "html", "xhtml", or any other name for XML;
    // second: how an undecided document is taken ("html" or "xhtml").
    virtual void setParserType(ZtName type, ZtName second);
    virtual void setHtmlDefaultCharset(const UnicodeString& charset);
    virtual UnicodeString getLanguage() const;
    virtual UnicodeString getPubidLiteral() const;
    virtual UnicodeString getExternalDTD() const;
    // Counts this parser's entity expansion and input, from its current
    // input on, into account together with the other parsers sharing it:
    // the expansion budget is the one of their inputs taken as one. Null
    // goes back to a budget per input.
    virtual void shareExpansionAccount(const std::shared_ptr<ZtXmlExpansionAccount>& account);
};

} // namespace ZtCommonNS

#endif
