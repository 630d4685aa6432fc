#ifndef ZTXMLSERIALIZERIMPL_H
#define ZTXMLSERIALIZERIMPL_H

#include <cstdint>
#include <ostream>

#include "ZtNamespaceManager.h"
#include "ZtPtr.h"
#include "ZtXmlSerializer.h"

namespace ZtCommonNS {

// The writer's implementation, private to the library (users obtain one
// through ZtXmlUtil::createXmlSerializer).
class ZtXmlSerializerImpl : public ZtXmlSerializer
{
public:
    static constexpr unsigned TYPE_ID = 0x40058898u;

    // Where the output is (the values are those of the writer's design).
    enum State {
        STATE_RESET = 0,
        STATE_OUTPUT_SET = 1,
        STATE_DOCUMENT_STARTED = 2,
        STATE_DOCUMENT_ENDED = 3,
        STATE_CLOSED = 4,
        STATE_PREFIXES = 5,   // bindings recorded for the coming start tag
        STATE_START_TAG = 6,  // start tag open, no attribute yet
        STATE_ATTRIBUTES = 7, // start tag open, attributes written
        STATE_CONTENT = 8,    // start tag closed with ">"
        STATE_END_TAG = 9,
        STATE_EMPTY_END = 10, // element closed with "/>"
        STATE_TEXT = 11
    };

    // How characters above U+007F are written.
    enum EncodingClass { ENCODING_UTF8 = 0, ENCODING_ASCII = 1, ENCODING_SHIFT_JIS = 2 };

    // Escaping modes of the core writer (bit sets).
    enum Escape : unsigned {
        ESCAPE_NONE = 0,
        ESCAPE_MARKUP = 1,     // "&", "<" and ">"
        ESCAPE_QUOT = 2,       // the quotation mark
        ESCAPE_APOS = 4,       // the apostrophe
        ESCAPE_CONTROLS = 8,   // every control character as a reference
        ESCAPE_LINE_ENDS = 16, // TAB, LF and CR as references
        ESCAPE_TEXT = ESCAPE_MARKUP,
        ESCAPE_URI = ESCAPE_MARKUP | ESCAPE_QUOT,
        ESCAPE_ATTRIBUTE = ESCAPE_MARKUP | ESCAPE_QUOT | ESCAPE_LINE_ENDS
    };

    ZtXmlSerializerImpl();
    ~ZtXmlSerializerImpl() override;

    unsigned getTypeID() const override;
    bool isA(unsigned id) const override;
    UnicodeString getTypeName() const override;

    void setFeature(Feature feature, bool value) override;
    bool getFeature(Feature feature) override;
    void setOutput(std::ostream& out, const UnicodeString& encoding,
                   const UnicodeString& standalone) override;
    void setOutput(const UnicodeString& path, const UnicodeString& encoding,
                   const UnicodeString& standalone) override;
    void startDocument(const UnicodeString& encoding, const UnicodeString& standalone) override;
    void endDocument() override;
    void setPrefix(ZtName prefix, ZtName namespaceUri) override;
    ZtName getPrefix(ZtName namespaceUri, bool generatePrefix) const override;
    int getDepth() const override;
    ZtName getNamespace() const override;
    ZtName getDefaultNamespace() const override;
    ZtName getName() const override;
    ZtXmlSerializer& startTag(ZtName namespaceUri, ZtName localName) override;
    ZtXmlSerializer& startTag(ZtName namespaceUri, ZtName prefix, ZtName localName) override;
    ZtXmlSerializer& attribute(ZtName namespaceUri, ZtName localName,
                               const UnicodeString& value) override;
    ZtXmlSerializer& attribute(ZtName namespaceUri, ZtName prefix, ZtName localName,
                               const UnicodeString& value) override;
    ZtXmlSerializer& endTag(ZtName namespaceUri, ZtName localName) override;
    ZtXmlSerializer& text(const UnicodeString& text) override;
    ZtXmlSerializer& text(const UChar* buffer, int start, int length) override;
    void cdsect(const UnicodeString& text) override;
    void entityRef(const UnicodeString& name) override;
    void processingInstruction(ZtName target, const UnicodeString& data) override;
    void comment(const UnicodeString& text) override;
    void docdecl(const UnicodeString& text) override;
    void ignorableWhitespace(const UnicodeString& text) override;
    void flush() override;
    void setGenerator(const UnicodeString& text) override;

    // Flushes what is pending and lets go of the output (closing a file the
    // writer opened); errors of a failed stream are dropped. The
    // document's save operations call it when an error leaves a save, so
    // that the writer keeps no pointer to a stream that may die.
    void closeStream();

    State getState() const { return static_cast<State>(m_state); }
    EncodingClass getEncodingClass() const { return m_encodingClass; }

private:
    // Output primitives (raw bytes and the escaping core writer); each
    // checks the stream first.
    void checkStream() const;
    void writeRaw(const char* bytes);
    void writeText(const UChar* text, int length, unsigned mode);
    void writeText(const UnicodeString& text, unsigned mode)
    {
        writeText(text.getBuffer(), text.length(), mode);
    }
    void writeName(ZtName name);

    ZtXmlSerializer& startTagSub(ZtName namespaceUri, ZtName prefix, ZtName localName,
                                 bool generatePrefix);
    ZtXmlSerializer& attributeSub(ZtName namespaceUri, ZtName prefix, ZtName localName,
                                  const UnicodeString& value, bool generatePrefix);
    bool closeStartTag(bool empty);
    void reset();
    // A prefix bound in no open scope, for a namespace without one.
    ZtName makePrefix() const;
    static EncodingClass classifyEncoding(const UnicodeString& upperName);

    int32_t m_state;
    ZtPtr<ZtNamespaceManager> m_namespaces;
    std::ostream* m_output;
    bool m_ownsOutput;
    UnicodeString m_encoding;
    UnicodeString m_standalone;
    UnicodeString m_generator;
    bool m_omitXmlDeclaration;
    EncodingClass m_encodingClass;
};

} // namespace ZtCommonNS

#endif
