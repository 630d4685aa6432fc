// The XML writer: events in, well-nested markup out, with the namespace
// declarations each start tag needs and the text in the output encoding.
#include "ZtXmlSerializerImpl.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <cstdio>
#include <fstream>

#include "ZtCommonError.h"
#include "ZtDomInternal.h"
#include "ZtString.h"
#include "ZtXmlUtil.h"

namespace ZtCommonNS {

namespace {

// An attribute in this namespace is a namespace declaration; attributeSub() turns it into a
// binding.
const char16_t kXmlnsNamespace[] = u"http://www.w3.org/2000/xmlns/";

// Escaped bytes are gathered here before they go to the stream in one write.
class ByteRun
{
public:
    explicit ByteRun(std::ostream& out) : m_out(out), m_length(0) {}
    // The destructor does not write what is left: whoever fills a run must call flush() at the
    // end.
    ~ByteRun() = default;

    void put(char c)
    {
        // The full buffer is emptied before the byte is stored, so m_length never passes 512.
        if (m_length == sizeof m_bytes)
            flush();
        m_bytes[m_length++] = c;
    }
    void put(const char* text)
    {
        while (*text)
            put(*text++);
    }
    void flush()
    {
        // A failed write is not reported here; the next checkStream() notices it.
        if (m_length) {
            m_out.write(m_bytes, static_cast<std::streamsize>(m_length));
            m_length = 0;
        }
    }

private:
    std::ostream& m_out;
    char m_bytes[512];
    size_t m_length;
};

void putCharRef(ByteRun& run, uint32_t codePoint)
{
    // The largest code point, 1114111, takes ten characters and the closing zero, so 16 are
    // enough.
    char ref[16];
    std::snprintf(ref, sizeof ref, "&#%u;", codePoint);
    run.put(ref);
}

void putUtf8(ByteRun& run, uint32_t c)
{
    // For code points from 0x80 up only, as writeText() handles ASCII itself. U+20AC takes the
    // three-byte branch and becomes E2 82 AC.
    if (c < 0x800) {
        run.put(static_cast<char>(0xC0 | (c >> 6)));
        run.put(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        run.put(static_cast<char>(0xE0 | (c >> 12)));
        run.put(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        run.put(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        run.put(static_cast<char>(0xF0 | (c >> 18)));
        run.put(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        run.put(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        run.put(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

} // namespace

// ---- ZtXmlSerializer --------------------------------------------------------------------

ZtXmlSerializer::~ZtXmlSerializer() {}

unsigned ZtXmlSerializer::getTypeID() const
{
    return TYPE_ID;
}

bool ZtXmlSerializer::isA(unsigned id) const
{
    return id == TYPE_ID || ZtRCObject::isA(id);
}

// ---- Construction -----------------------------------------------------------------------

ZtXmlSerializerImpl::ZtXmlSerializerImpl()
    : m_state(STATE_RESET), m_namespaces(new ZtNamespaceManager()), m_output(nullptr),
      m_ownsOutput(false), m_omitXmlDeclaration(false), m_encodingClass(ENCODING_UTF8)
{}

// Elements still open are not ended here; only endDocument() does that.
ZtXmlSerializerImpl::~ZtXmlSerializerImpl()
{
    closeStream();
}

unsigned ZtXmlSerializerImpl::getTypeID() const
{
    return TYPE_ID;
}

bool ZtXmlSerializerImpl::isA(unsigned id) const
{
    return id == TYPE_ID || ZtXmlSerializer::isA(id);
}

UnicodeString ZtXmlSerializerImpl::getTypeName() const
{
    return UnicodeString(u"ZtXmlSerializerImpl");
}

void ZtXmlSerializerImpl::setFeature(Feature feature, bool value)
{
    // Other features are ignored without an error, and getFeature() answers false for them. The
    // value is read in startDocument(), so a later change has no effect on that document.
    if (feature == FEATURE_OMIT_XML_DECLARATION)
        m_omitXmlDeclaration = value;
}

bool ZtXmlSerializerImpl::getFeature(Feature feature)
{
    return feature == FEATURE_OMIT_XML_DECLARATION && m_omitXmlDeclaration;
}

void ZtXmlSerializerImpl::setGenerator(const UnicodeString& text)
{
    m_generator = text;
}

// ---- Output -----------------------------------------------------------------------------

ZtXmlSerializerImpl::EncodingClass ZtXmlSerializerImpl::classifyEncoding(const UnicodeString& name)
{
    // The names are compared exactly and in upper case. startDocument() trims and raises the name
    // before it classifies it again.
    static const char16_t* const ascii[] = {
        u"ANSI_X3.4", u"ANSI_X3.4-1968", u"ANSI_X3.4-1986",   u"ASCII",
        u"ISO646-US", u"ISO_646.IRV",    u"ISO_646.IRV:1991", u"US-ASCII"};
    static const char16_t* const shiftJis[] = {u"SHIFT-JIS", u"SHIFT_JIS", u"WINDOWS31J"};
    for (const char16_t* n : ascii) {
        if (name == UnicodeString(n))
            return ENCODING_ASCII;
    }
    for (const char16_t* n : shiftJis) {
        if (name == UnicodeString(n))
            return ENCODING_SHIFT_JIS;
    }
    // Every other name, the empty one included, is written as UTF-8.
    return ENCODING_UTF8;
}

void ZtXmlSerializerImpl::reset()
{
    // popScope() returns false once no scope is left.
    while (m_namespaces->popScope()) {
    }
    m_state = STATE_RESET;
    // The stream is only forgotten, neither flushed nor deleted, so closeStream() has to run
    // before this or an owned file would leak.
    m_output = nullptr;
    m_ownsOutput = false;
}

void ZtXmlSerializerImpl::closeStream()
{
    if (m_output) {
        // Also run by the destructor: a stream that failed is closed
        // without a report.
        try {
            // This also finishes a start tag that is still pending, with its namespace
            // declarations, and therefore needs m_output to be set still.
            flush();
        } catch (const ZtError&) {
        }
        if (m_ownsOutput)
            delete m_output;
    }
    m_output = nullptr;
    m_ownsOutput = false;
    // startDocument() refuses this state, so writing a new document begins with setOutput().
    m_state = STATE_CLOSED;
}

void ZtXmlSerializerImpl::setOutput(std::ostream& out, const UnicodeString& encoding,
                                    const UnicodeString& standalone)
{
    closeStream();
    reset();
    // By now the former output is closed, so after this error the serializer has none at all.
    if (out.bad() || out.fail())
        throwCommonError(ZtCOMMON_ERR_OUTPUT_STREAM, ZtSRC_ZtXmlSerializerImpl_checkStream);
    // The stream stays the caller's: reset() has left m_ownsOutput false. It must live until the
    // serializer is closed or given another output.
    m_output = &out;
    m_state = STATE_OUTPUT_SET;
    m_encoding = encoding;
    m_standalone = standalone;
    m_encodingClass = classifyEncoding(m_encoding);
}

void ZtXmlSerializerImpl::setOutput(const UnicodeString& path, const UnicodeString& encoding,
                                    const UnicodeString& standalone)
{
    closeStream();
    reset();
    ZtCStr mbPath(path);
    // Binary mode keeps the bytes as they are written, without line end translation, and an
    // existing file is emptied.
    std::ofstream* file =
        new std::ofstream(mbPath.getMBString(nullptr),
                          std::ios_base::out | std::ios_base::binary | std::ios_base::trunc);
    if (!file->is_open()) {
        // m_output does not hold the file yet, so nothing else would delete it.
        delete file;
        throwCommonError(ZtCOMMON_ERR_OPEN_FILE, ZtSRC_ZtXmlSerializerImpl_setOutput, path);
    }
    m_output = file;
    m_ownsOutput = true;
    m_state = STATE_OUTPUT_SET;
    m_encoding = encoding;
    m_standalone = standalone;
    m_encodingClass = classifyEncoding(m_encoding);
}

void ZtXmlSerializerImpl::checkStream() const
{
    if (!m_output)
        throwCommonError(ZtCOMMON_ERR_NO_OUTPUT_STREAM, ZtSRC_ZtXmlSerializerImpl_checkStream);
    // Since stream errors stay set, a write that failed in one call is reported by the next one
    // that checks.
    if (m_output->bad() || m_output->fail())
        throwCommonError(ZtCOMMON_ERR_OUTPUT_STREAM, ZtSRC_ZtXmlSerializerImpl_checkStream);
}

// For markup in plain ASCII: the bytes go out without escaping or conversion.
void ZtXmlSerializerImpl::writeRaw(const char* bytes)
{
    checkStream();
    m_output->write(bytes, static_cast<std::streamsize>(std::char_traits<char>::length(bytes)));
}

void ZtXmlSerializerImpl::writeName(ZtName name)
{
    writeText(name.toString(), ESCAPE_NONE);
}

// The core writer: each UTF-16 unit by the escaping mode and the encoding.
void ZtXmlSerializerImpl::writeText(const UChar* text, int length, unsigned mode)
{
    // The check comes before the test for empty text, so a broken stream is reported even if there
    // is nothing to write.
    checkStream();
    if (!text || length <= 0)
        return;
    ByteRun run(*m_output);
    for (int i = 0; i < length; ++i) {
        uint32_t c = text[i];
        // Every case in here ends with continue, which goes on with the loop; the code behind this
        // block sees only characters from 0x80 up.
        if (c < 0x80) {
            switch (c) {
            case '&':
                // Any mode other than ESCAPE_NONE escapes these three; the quotes each need their
                // own bit.
                run.put(mode ? "&amp;" : "&");
                continue;
            case '<':
                run.put(mode ? "&lt;" : "<");
                continue;
            case '>':
                run.put(mode ? "&gt;" : ">");
                continue;
            case '"':
                run.put((mode & ESCAPE_QUOT) ? "&quot;" : "\"");
                continue;
            case '\'':
                // The number is used because HTML 4 does not know "&apos;".
                run.put((mode & ESCAPE_APOS) ? "&#39;" : "'");
                continue;
            case 9:
            case 10:
            case 13:
                // A reader turns a bare carriage return into a line feed, and in attribute values
                // tabs and line ends into spaces. As references they survive.
                if (mode & (ESCAPE_CONTROLS | ESCAPE_LINE_ENDS))
                    putCharRef(run, c);
                else
                    run.put(static_cast<char>(c));
                continue;
            case 0x7F:
                if (mode & ESCAPE_CONTROLS)
                    putCharRef(run, c);
                else
                    run.put(static_cast<char>(c));
                continue;
            default:
                if (c >= 0x20)
                    run.put(static_cast<char>(c));
                else if (mode & ESCAPE_CONTROLS)
                    putCharRef(run, c);
                // Other controls are no XML characters: dropped.
                continue;
            }
        }
        // D83D DE00 becomes 1F600 and the second unit is skipped. A pair must lie within one call:
        // split over two, each half counts as a lone surrogate.
        if (U16_IS_LEAD(c) && i + 1 < length && U16_IS_TRAIL(text[i + 1])) {
            c = U16_GET_SUPPLEMENTARY(c, text[i + 1]);
            ++i;
        } else if (U16_IS_SURROGATE(c)) {
            // A lone surrogate has no encoding that a reader accepts.
            c = 0xFFFD;
        }
        // ASCII and Shift-JIS output holds only ASCII bytes: U+00E9 becomes "&#233;" in every
        // mode, even ESCAPE_NONE. cdsect() has to allow for this.
        if (m_encodingClass == ENCODING_UTF8)
            putUtf8(run, c);
        else
            putCharRef(run, c);
    }
    run.flush();
}

// ---- Document ---------------------------------------------------------------------------

void ZtXmlSerializerImpl::startDocument(const UnicodeString& encoding,
                                        const UnicodeString& standalone)
{
    // Only allowed straight after setOutput(), hence once for each output.
    if (m_state != STATE_OUTPUT_SET)
        throwCommonError(ZtCOMMON_ERR_SERIALIZER_ORDER, ZtSRC_ZtXmlSerializerImpl_startDocumen);
    // Empty arguments keep what setOutput() was given.
    if (!encoding.isEmpty())
        m_encoding = encoding;
    if (!standalone.isEmpty())
        m_standalone = standalone;
    m_encoding.trim();
    // This must come before the classification, whose names are in upper case. With a Turkish
    // locale the "i" in "us-ascii" would become a dotted capital and match nothing.
    m_encoding.toUpper(Locale::getRoot());
    m_encodingClass = classifyEncoding(m_encoding);
    // This stays null if no encoding is to be declared. ASCII needs none, because its bytes are
    // valid UTF-8, which readers assume. A name such as ISO-8859-1 is dropped, since the text is
    // really written as UTF-8.
    const char* declared = nullptr;
    if (m_encodingClass == ENCODING_SHIFT_JIS)
        declared = "SHIFT_JIS";
    else if (m_encoding == UnicodeString(u"UTF-8"))
        declared = "UTF-8";
    else if (m_encodingClass == ENCODING_UTF8)
        m_encoding.remove(); // not written in any other encoding
    checkStream();
    if (!m_omitXmlDeclaration) {
        writeRaw("<?xml version=\"1.0\"");
        if (declared) {
            writeRaw(" encoding=\"");
            writeRaw(declared);
            writeRaw("\"");
        }
        if (!m_standalone.isEmpty()) {
            writeRaw(" standalone=\"");
            writeText(m_standalone, ESCAPE_NONE);
            writeRaw("\"");
        }
        writeRaw("?>");
    }
    if (!m_generator.isEmpty()) {
        writeRaw("<!-- ");
        writeText(m_generator, ESCAPE_NONE);
        writeRaw(" -->");
    }
    // docdecl() is accepted only in this state.
    m_state = STATE_DOCUMENT_STARTED;
}

void ZtXmlSerializerImpl::endDocument()
{
    checkStream();
    // Each endTag() pops one scope, and it gets the names stored in that scope, so its comparison
    // succeeds.
    while (getDepth() > 0)
        endTag(getNamespace(), getName());
    // Flushed here, a broken stream is reported to the caller; closeStream() would swallow the
    // error.
    flush();
    closeStream();
    // This comes last because closeStream() sets a state of its own.
    m_state = STATE_DOCUMENT_ENDED;
}

void ZtXmlSerializerImpl::flush()
{
    // This checks the stream too, so m_output is not null below. A pending start tag is finished,
    // and attributes can no longer be added to it.
    closeStartTag(false);
    m_output->flush();
}

// ---- Namespaces -------------------------------------------------------------------------

void ZtXmlSerializerImpl::setPrefix(ZtName prefix, ZtName namespaceUri)
{
    closeStartTag(false);
    // The first call opens the scope of the coming element and further calls add to it.
    // startTagSub() sees the state and does not push another, so two prefixes and a start tag
    // share one scope. These calls belong directly before the start tag.
    if (m_state != STATE_PREFIXES)
        m_namespaces->pushScope();
    m_namespaces->addNamespace(prefix, namespaceUri);
    m_state = STATE_PREFIXES;
}

ZtName ZtXmlSerializerImpl::makePrefix() const
{
    char text[16];
    // The first free name wins: with ns1 bound here or further out, the result is ns2. The name is
    // not bound yet, so the caller must add it, or the next call returns the same one.
    for (int n = 1;; ++n) {
        std::snprintf(text, sizeof text, "ns%d", n);
        ZtName prefix(UnicodeString(text, -1, US_INV));
        if (m_namespaces->lookupNamespace(prefix).isEmpty())
            return prefix;
    }
}

ZtName ZtXmlSerializerImpl::getPrefix(ZtName namespaceUri, bool generatePrefix) const
{
    if (namespaceUri.isEmpty())
        return ZtName();
    ZtName prefix = m_namespaces->lookupPrefix(namespaceUri);
    // A prefix bound again further in names another namespace here.
    if (!prefix.isEmpty() && m_namespaces->lookupNamespace(prefix) != namespaceUri)
        prefix = ZtName();
    // The default namespace gives an empty prefix, which is enough for elements but not for
    // attributes. A new prefix is bound in the current scope although the method is const, so the
    // element's scope must already be pushed.
    if (prefix.isEmpty() && generatePrefix && namespaceUri != getDefaultNamespace()) {
        prefix = makePrefix();
        m_namespaces->addNamespace(prefix, namespaceUri);
    }
    return prefix;
}

int ZtXmlSerializerImpl::getDepth() const
{
    return m_namespaces->getScopeDepth();
}

ZtName ZtXmlSerializerImpl::getNamespace() const
{
    return m_namespaces->getCurrentScope().namespaceUri;
}

ZtName ZtXmlSerializerImpl::getDefaultNamespace() const
{
    return m_namespaces->getDefaultNamespace();
}

ZtName ZtXmlSerializerImpl::getName() const
{
    return m_namespaces->getCurrentScope().localName;
}

// ---- Elements ---------------------------------------------------------------------------

ZtXmlSerializer& ZtXmlSerializerImpl::startTag(ZtName namespaceUri, ZtName localName)
{
    return startTagSub(namespaceUri, ZtName(), localName, true);
}

ZtXmlSerializer& ZtXmlSerializerImpl::startTag(ZtName namespaceUri, ZtName prefix, ZtName localName)
{
    // The given prefix is bound as it is; an empty one makes the namespace the default.
    return startTagSub(namespaceUri, prefix, localName, false);
}

ZtXmlSerializer& ZtXmlSerializerImpl::startTagSub(ZtName namespaceUri, ZtName prefix,
                                                  ZtName localName, bool generatePrefix)
{
    // The parent's tag must be finished before the push, because closeStartTag() prints the
    // declarations of the current scope.
    closeStartTag(false);
    if (m_state != STATE_PREFIXES)
        m_namespaces->pushScope();
    if (namespaceUri.isEmpty()) {
        // An element without namespace undeclares a default namespace.
        if (!getDefaultNamespace().isEmpty())
            m_namespaces->addNamespace(ZtName(), ZtName());
    } else if (generatePrefix) {
        prefix = getPrefix(namespaceUri, true);
    } else {
        m_namespaces->addNamespace(prefix, namespaceUri);
    }
    // endTag() compares its arguments with these names and builds the end tag from them.
    ZtNamespaceManager::NSScope& scope = m_namespaces->getCurrentScope();
    scope.namespaceUri = namespaceUri;
    scope.prefix = prefix;
    scope.localName = localName;
    checkStream();
    writeRaw("<");
    if (!prefix.isEmpty()) {
        writeName(prefix);
        writeRaw(":");
    }
    writeName(localName);
    // The tag stays open without its ">", as attributes may still add both text and namespace
    // bindings.
    m_state = STATE_START_TAG;
    return *this;
}

ZtXmlSerializer& ZtXmlSerializerImpl::attribute(ZtName namespaceUri, ZtName localName,
                                                const UnicodeString& value)
{
    return attributeSub(namespaceUri, ZtName(), localName, value, true);
}

ZtXmlSerializer& ZtXmlSerializerImpl::attribute(ZtName namespaceUri, ZtName prefix,
                                                ZtName localName, const UnicodeString& value)
{
    return attributeSub(namespaceUri, prefix, localName, value, false);
}

ZtXmlSerializer& ZtXmlSerializerImpl::attributeSub(ZtName namespaceUri, ZtName prefix,
                                                   ZtName localName, const UnicodeString& value,
                                                   bool generatePrefix)
{
    // Content, or a flush(), finishes the start tag, and after that attributes are refused.
    if (m_state != STATE_START_TAG && m_state != STATE_ATTRIBUTES)
        throwCommonError(ZtCOMMON_ERR_ATTRIBUTE_OUTSIDE_TAG,
                         ZtSRC_ZtXmlSerializerImpl_attributeSub);
    // Namespace declarations become bindings, printed when the tag closes.
    if (namespaceUri.toString() == UnicodeString(kXmlnsNamespace)) {
        // In this namespace the local name is the prefix being declared, except that xmlns itself
        // stands for the default namespace. Nothing is written, and the state stays as it is.
        m_namespaces->addNamespace(localName.getID() == ZtNAME_xmlns ? ZtName() : localName,
                                   ZtName(value));
        return *this;
    }
    // Callers that pass no namespace are recognised by the name or, below, by the prefix xmlns.
    if (localName.getID() == ZtNAME_xmlns) {
        m_namespaces->addNamespace(ZtName(), ZtName(value));
        return *this;
    }
    if (prefix.getID() == ZtNAME_xmlns) {
        m_namespaces->addNamespace(localName, ZtName(value));
        return *this;
    }
    if (generatePrefix) {
        prefix = getPrefix(namespaceUri, true);
        // The default namespace does not reach attributes: one in a
        // namespace always needs a prefix.
        if (prefix.isEmpty() && !namespaceUri.isEmpty()) {
            prefix = makePrefix();
            m_namespaces->addNamespace(prefix, namespaceUri);
        }
    } else if (!prefix.isEmpty() && !namespaceUri.isEmpty()) {
        // The declaration appears behind the attribute that uses it, which XML allows, since the
        // order within a tag does not matter.
        m_namespaces->addNamespace(prefix, namespaceUri);
    }
    writeRaw(" ");
    if (!prefix.isEmpty()) {
        writeName(prefix);
        writeRaw(":");
    }
    writeName(localName);
    writeRaw("=\"");
    writeText(value, ESCAPE_ATTRIBUTE);
    writeRaw("\"");
    m_state = STATE_ATTRIBUTES;
    return *this;
}

bool ZtXmlSerializerImpl::closeStartTag(bool empty)
{
    checkStream();
    // False means that no start tag was pending; endTag() then knows that it has to write a full
    // end tag.
    if (m_state != STATE_START_TAG && m_state != STATE_ATTRIBUTES)
        return false;
    // Only the bindings of this element's own scope are printed. An empty prefix gives
    // xmlns="...", and with an empty address as well it undeclares the default namespace.
    if (const ZtNamespaceMap* map = m_namespaces->getNamespaceMap()) {
        for (int i = 0; i < map->getCount(); ++i) {
            ZtName prefix = map->getNamespacePrefix(i);
            writeRaw(" xmlns");
            if (!prefix.isEmpty()) {
                writeRaw(":");
                writeName(prefix);
            }
            writeRaw("=\"");
            writeText(map->getNamespaceUri(i).toString(), ESCAPE_URI);
            writeRaw("\"");
        }
    }
    if (empty) {
        writeRaw("/>");
        m_state = STATE_EMPTY_END;
    } else {
        writeRaw(">");
        m_state = STATE_CONTENT;
    }
    return true;
}

ZtXmlSerializer& ZtXmlSerializerImpl::endTag(ZtName namespaceUri, ZtName localName)
{
    if (getDepth() < 1)
        throwCommonError(ZtCOMMON_ERR_UNEXPECTED_END_TAG, ZtSRC_ZtXmlSerializerImpl_endTagt);
    const ZtNamespaceManager::NSScope& scope = m_namespaces->getCurrentScope();
    // The name is copied as text before the scope is popped.
    UnicodeString current = qualifiedNameText(scope.prefix, scope.localName);
    // The comparison comes before any output, so a mismatch leaves the document as it was.
    if (localName != scope.localName || namespaceUri != scope.namespaceUri) {
        UnicodeString given =
            namespaceUri == scope.namespaceUri
                ? qualifiedNameText(scope.prefix, localName)
                : ZtXmlUtil::makeNSQNameStr(namespaceUri.toString(), localName.toString());
        throwCommonError(ZtCOMMON_ERR_END_TAG_MISMATCH, ZtSRC_ZtXmlSerializerImpl_endTagt, given,
                         current);
    }
    // An element without content becomes "<a/>". After text(), even with an empty string, the
    // start tag is already finished and the result is "<a></a>".
    if (!closeStartTag(true)) {
        writeRaw("</");
        writeText(current, ESCAPE_NONE);
        writeRaw(">");
        m_state = STATE_END_TAG;
    }
    // The scope goes last, as closeStartTag() still needs its declarations.
    m_namespaces->popScope();
    return *this;
}

// ---- Content ----------------------------------------------------------------------------

ZtXmlSerializer& ZtXmlSerializerImpl::text(const UnicodeString& text)
{
    closeStartTag(false);
    writeText(text, ESCAPE_TEXT);
    m_state = STATE_TEXT;
    return *this;
}

ZtXmlSerializer& ZtXmlSerializerImpl::text(const UChar* buffer, int start, int length)
{
    closeStartTag(false);
    // With a null buffer or a negative start nothing is written, but the start tag is finished all
    // the same.
    if (buffer && start >= 0)
        writeText(buffer + start, length, ESCAPE_TEXT);
    m_state = STATE_TEXT;
    return *this;
}

void ZtXmlSerializerImpl::cdsect(const UnicodeString& text)
{
    closeStartTag(false);
    writeRaw("<![CDATA[");
    // "]]>" would end the section early: the ">" goes into a second one.
    // Where the encoding cannot hold a character, a reference would be read
    // as text inside the section: it stands between two sections instead.
    const UChar* units = text.getBuffer();
    const int32_t n = text.length();
    bool ascii = m_encodingClass != ENCODING_UTF8;
    int32_t from = 0;
    for (int32_t i = 0; i < n; ++i) {
        // For "a]]>b" the first section gets "a]]" and the next begins with ">": the output is
        // "<![CDATA[a]]]]><![CDATA[>b]]>".
        if (units[i] == u']' && i + 2 < n && units[i + 1] == u']' && units[i + 2] == u'>') {
            writeText(units + from, i + 2 - from, ESCAPE_NONE);
            writeRaw("]]><![CDATA[");
            from = i + 2;
            ++i;
        } else if (ascii && units[i] >= 0x80) {
            // The whole run is taken at once, which keeps surrogate pairs together in one
            // writeText(). In ASCII output, U+00E9 between a and b becomes
            // "<![CDATA[a]]>&#233;<![CDATA[b]]>".
            int32_t end = i + 1;
            while (end < n && units[end] >= 0x80)
                ++end;
            writeText(units + from, i - from, ESCAPE_NONE);
            writeRaw("]]>");
            writeText(units + i, end - i, ESCAPE_NONE);
            writeRaw("<![CDATA[");
            from = end;
            // The loop adds one, so it goes on exactly at end.
            i = end - 1;
        }
    }
    // The remainder may be empty, and writeText() then writes nothing.
    writeText(units + from, n - from, ESCAPE_NONE);
    writeRaw("]]>");
}

void ZtXmlSerializerImpl::entityRef(const UnicodeString& name)
{
    closeStartTag(false);
    // The name comes without "&" and ";", which are added here.
    writeRaw("&");
    writeText(name, ESCAPE_NONE);
    writeRaw(";");
}

void ZtXmlSerializerImpl::processingInstruction(ZtName target, const UnicodeString& data)
{
    UnicodeString trimmed(data);
    trimmed.trim();
    // Data holding "?>" cannot be written: it would end the instruction.
    if (trimmed.indexOf(u"?>", 2, 0) >= 0)
        throwCommonError(ZtCOMMON_ERR_PI_DATA, ZtSRC_ZtXmlSerializerImpl_processingInstruction);
    // The start tag is finished only after the data has passed, so a refused instruction leaves no
    // trace in the output.
    closeStartTag(false);
    writeRaw("<?");
    writeName(target);
    if (!trimmed.isEmpty()) {
        writeRaw(" ");
        writeText(trimmed, ESCAPE_NONE);
    }
    writeRaw("?>");
}

void ZtXmlSerializerImpl::comment(const UnicodeString& text)
{
    closeStartTag(false);
    // "--" may not stand in a comment, nor "-" at its end: a space goes
    // between.
    UnicodeString body;
    const int32_t n = text.length();
    for (int32_t i = 0; i < n; ++i) {
        UChar c = text.charAt(i);
        body.append(c);
        // "a--b-" becomes "a- -b- ".
        if (c == u'-' && (i + 1 == n || text.charAt(i + 1) == u'-'))
            body.append(static_cast<UChar>(u' '));
    }
    writeRaw("<!--");
    writeText(body, ESCAPE_NONE);
    writeRaw("-->");
}

void ZtXmlSerializerImpl::docdecl(const UnicodeString& text)
{
    // The DOCTYPE comes after startDocument() and before the first element. Comments and
    // processing instructions may precede it, as they leave this state unchanged.
    if (m_state != STATE_DOCUMENT_STARTED)
        throwCommonError(ZtCOMMON_ERR_UNEXPECTED_DOCDECL, ZtSRC_NONE_23);
    checkStream();
    writeRaw("<!DOCTYPE");
    // The text is what follows the keyword: "html" gives "<!DOCTYPE html>", and text that brings
    // its own leading space gets no second one.
    if (text.isEmpty() || !u_isspace(text.char32At(0)))
        writeRaw(" ");
    writeText(text, ESCAPE_NONE);
    writeRaw(">");
}

void ZtXmlSerializerImpl::ignorableWhitespace(const UnicodeString& text)
{
    closeStartTag(false);
    // Without escaping, tabs and line ends go out as they are.
    writeText(text, ESCAPE_NONE);
}

} // namespace ZtCommonNS
