#ifndef ZTXMLSERIALIZER_H
#define ZTXMLSERIALIZER_H

#include <iosfwd>

#include "ZtCommon.h"
#include "ZtName.h"

namespace ZtCommonNS {

// The library's event-driven XML writer. Obtain one from
// ZtXmlUtil::createXmlSerializer(), set the output, then announce the
// document in order: startDocument; comments, processing instructions and
// one docdecl; the elements (setPrefix calls before a startTag, attribute
// calls directly after it, the content, the endTag); endDocument. The
// writer chooses the namespace declarations each start tag needs, converts
// the text to the output encoding (UTF-8, or ASCII and Shift_JIS with
// character references above U+007F) and adds no white space of its own.
//
// It writes only well-formed markup: CDATA text holding "]]>" becomes two
// sections, a comment's "--" is broken up with a space, and processing
// instruction data holding "?>" is refused (common error 17). Calls out of
// order throw the common errors 12 to 16; an output that is missing or
// failed throws 69 or 71.
class ZtXmlSerializer : public ZtRCObject
{
public:
    static constexpr unsigned TYPE_ID = 0x5DCEE8F5u;

    enum Feature {
        // startDocument writes no XML declaration.
        FEATURE_OMIT_XML_DECLARATION = 0
    };

    ZtXmlSerializer() {}
    ~ZtXmlSerializer() override;

    unsigned getTypeID() const override;
    bool isA(unsigned id) const override;

    virtual void setFeature(Feature feature, bool value) = 0;
    virtual bool getFeature(Feature feature) = 0;
    // Writes to the caller's stream, which stays the caller's.
    virtual void setOutput(std::ostream& out, const UnicodeString& encoding,
                           const UnicodeString& standalone) = 0;
    // Creates or truncates the file and writes to it.
    virtual void setOutput(const UnicodeString& path, const UnicodeString& encoding,
                           const UnicodeString& standalone) = 0;
    // The XML declaration (non-empty arguments replace those of setOutput)
    // and the generator comment.
    virtual void startDocument(const UnicodeString& encoding, const UnicodeString& standalone) = 0;
    // Closes the open elements, flushes and closes the output.
    virtual void endDocument() = 0;
    // Declares a binding on the next start tag.
    virtual void setPrefix(ZtName prefix, ZtName namespaceUri) = 0;
    // The prefix bound to the namespace; with generatePrefix a new one is
    // declared on the current start tag when none is bound (the default
    // namespace in effect answers the empty name).
    virtual ZtName getPrefix(ZtName namespaceUri, bool generatePrefix) const = 0;
    virtual int getDepth() const = 0;
    virtual ZtName getNamespace() const = 0;
    virtual ZtName getDefaultNamespace() const = 0;
    virtual ZtName getName() const = 0;
    // The writer chooses the prefix.
    virtual ZtXmlSerializer& startTag(ZtName namespaceUri, ZtName localName) = 0;
    virtual ZtXmlSerializer& startTag(ZtName namespaceUri, ZtName prefix, ZtName localName) = 0;
    virtual ZtXmlSerializer& attribute(ZtName namespaceUri, ZtName localName,
                                       const UnicodeString& value) = 0;
    virtual ZtXmlSerializer& attribute(ZtName namespaceUri, ZtName prefix, ZtName localName,
                                       const UnicodeString& value) = 0;
    // Ends the innermost open element, as "/>" when it has no content.
    virtual ZtXmlSerializer& endTag(ZtName namespaceUri, ZtName localName) = 0;
    virtual ZtXmlSerializer& text(const UnicodeString& text) = 0;
    virtual ZtXmlSerializer& text(const UChar* buffer, int start, int length) = 0;
    virtual void cdsect(const UnicodeString& text) = 0;
    virtual void entityRef(const UnicodeString& name) = 0;
    virtual void processingInstruction(ZtName target, const UnicodeString& data) = 0;
    virtual void comment(const UnicodeString& text) = 0;
    // "<!DOCTYPE", the text and ">"; only right after startDocument (and
    // comments or processing instructions).
    virtual void docdecl(const UnicodeString& text) = 0;
    // Written as it is.
    virtual void ignorableWhitespace(const UnicodeString& text) = 0;
    virtual void flush() = 0;
    // Text of a comment written after the XML declaration; empty for none.
    virtual void setGenerator(const UnicodeString& text) = 0;
};

} // namespace ZtCommonNS

#endif
