#ifndef ZTXMLPARSERIMPL_H
#define ZTXMLPARSERIMPL_H

#include <cstdint>
#include <deque>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ZtCommon.h"
#include "ZtName.h"
#include "ZtNamespaceManager.h"
#include "ZtTextNode.h"
#include "ZtXmlNameCache.h"
#include "ZtXmlParser.h"

// Keeps a rare road out of the function that calls it, so that the usual
// road stays short.
#if defined(__GNUC__)
#define ZT_XML_RARE __attribute__((noinline))
#else
#define ZT_XML_RARE
#endif

namespace ZtCommonNS {

// Guards the building of the built-in entity tables and every pass over them.
extern ZtLock s_entityLock;

// The get area of a stream buffer, for readers that look at the bytes
// already buffered instead of taking them one call at a time. The
// accessors are protected: pointers to them are taken in a derived class.
struct ZtGetArea : std::streambuf {
    static const char* begin(std::streambuf* sb) { return (sb->*&ZtGetArea::eback)(); }
    static const char* next(std::streambuf* sb) { return (sb->*&ZtGetArea::gptr)(); }
    static const char* end(std::streambuf* sb) { return (sb->*&ZtGetArea::egptr)(); }
    static void advance(std::streambuf* sb, int n) { (sb->*&ZtGetArea::gbump)(n); }
};

// The pull parser's implementation, private to the library (users obtain a
// parser through ZtXmlUtil::createXmlParser). Its sources are split by
// concern: the interface and queries (ZtXmlParserImpl.cpp), the character
// source (ZtXmlParserInput.cpp), encodings (ZtXmlParserEncoding.cpp), names,
// literals and references (ZtXmlParserLexer.cpp), the event loop
// (ZtXmlParserLoop.cpp), declarations and processing instructions
// (ZtXmlParserDecl.cpp), document type declarations (ZtXmlParserDoctype.cpp)
// and the external DTDs they name (ZtXmlParserExternalDtd.cpp), entities
// (ZtXmlParserEntities.cpp), errors (ZtXmlParserErrors.cpp) and the HTML/XHTML
// decision with its tag rules (ZtXmlParserSyntax.cpp).
//
// The readers are public so that the library's own tests can drive them;
// the class itself is never seen outside the library.
class ZtXmlParserImpl : public ZtXmlParser
{
public:
    static constexpr unsigned TYPE_ID = 0xC6714BC2u;

    // The value read at the end of input, and the "empty" mark of the
    // look-ahead slots; never a character.
    static constexpr int NOCHAR = 0xFFFF;

    // What the next token is, when already known.
    enum StateType {
        STATE_NONE = 0,
        STATE_ERROR = 1,     // an error report is running
        STATE_EMPTY_END = 2, // the END_TAG of an empty element is pending
        STATE_START_TAG = 3, // "<" consumed
        STATE_END_TAG = 4,   // "</" consumed
        STATE_TEXT = 5,
        STATE_ENTITY_REF = 6, // "&" consumed
        STATE_PI = 7,         // "<?" consumed
        STATE_DECL = 8,       // "<!" consumed
        STATE_END = 9
    };

    // How the bytes of the current stream are decoded.
    enum EncodingType {
        ENC_NONE = 0, // one byte per character
        ENC_UTF8 = 1,
        ENC_UTF16 = 2, // byte order not known yet: one byte per character
        ENC_UTF16LE = 3,
        ENC_UTF16BE = 4,
        ENC_UTF32 = 5, // byte order not known yet: one byte per character
        ENC_UTF32LE = 6,
        ENC_UTF32BE = 7,
        ENC_ASCII = 8,
        ENC_LATIN1 = 9,
        ENC_ISO8859_2 = 10, // 10 to 23: ISO-8859-2 to -11, -13 to -16
        ENC_ISO8859_16 = 23
    };

    enum LiteralType {
        LITERAL_DECL = 0,      // declaration values: quotes required, no references
        LITERAL_ATTRIBUTE = 1, // attribute values: references expanded
        LITERAL_ENTITY = 2,    // entity values: character references expanded
        LITERAL_HTML_NAME = 3, // an HTML attribute name that is no XML name
        LITERAL_BAD_NAME = 4   // a bad attribute name, read for a message
    };

    // One attribute of the current start tag.
    struct Attribute {
        ZtName prefix;
        ZtName localName;
        ZtName namespaceUri;
        UnicodeString value;
        // The local name as written when HTML lower-cased it, else 0.
        ZtName writtenName;
        // A value holding a long run of white space is held here instead
        // (value empty): each run, normalised to blanks, is a count.
        std::vector<ZtTextRun> runs;
        // A short value of printable ASCII is kept as its bytes (value
        // empty) and made a string only when asked: most attributes of a
        // large document belong to elements nobody looks at.
        static constexpr size_t PLAIN_MAX = 24;
        uint8_t plainLength = 0;
        char plain[PLAIN_MAX];
    };

    typedef std::map<ZtName, UnicodeString> EntityMap;

    // The entity definitions of a document.
    struct EntityMaps {
        EntityMap generalEntities;
        EntityMap parameterEntities;
        EntityMap externalGeneralEntities;   // name to system identifier
        EntityMap externalParameterEntities; // name to system identifier
        bool mathMLEntitiesAdded = false;
    };

    // A suspended input level.
    struct StreamState {
        std::istream* stream;
        std::istream* ownedStream;
        bool literalLevel;
        bool byteOrderMark;
        bool documentElementSeen;
        int encodingType;
        UnicodeString encodingName;
        ZtName parserType;
        int parserTypeCompanion;
        UnicodeString uri;
        UnicodeString baseUri;
        int includeDepthOffset;
        int line;
        int column;
        int pushback;
        std::u16string unread;
        int unreadPos;
        // What only this implementation keeps per level: the unit a broken
        // UTF-16 pair left over, and the text of a literal level.
        int pendingUnit;
        std::u16string literalText;
        int literalPos;
    };

    typedef std::map<UnicodeString, UnicodeString> EntityStringMap;

    // The entity declarations of an external DTD in text form, as the
    // process-wide cache keeps them. A map exists only when the DTD
    // declares an entity of its kind.
    struct EntityStringMaps {
        std::unique_ptr<EntityStringMap> generalEntities;
        std::unique_ptr<EntityStringMap> parameterEntities;
        std::unique_ptr<EntityStringMap> externalGeneralEntities;
        std::unique_ptr<EntityStringMap> externalParameterEntities;
    };

    // Suspends a parser's error callback for its lifetime, so that every
    // error in between is thrown (reading an external DTD must end at its
    // first error, whatever the document's callback would do).
    class ForceThrow
    {
    public:
        explicit ForceThrow(ZtXmlParserImpl* parser);
        ~ForceThrow();
        ForceThrow(const ForceThrow&) = delete;
        ForceThrow& operator=(const ForceThrow&) = delete;

    private:
        ZtXmlParserImpl* m_parser;
        ErrorCallback m_callback;
    };

    // Bounds of entity expansion: a document whose references expand
    // themselves (directly or through others) or multiply ("billion laughs")
    // ends with error ERR_ENTITY_EXPANSION instead of looping or filling the
    // memory.
    static constexpr int MAX_ENTITY_NESTING = 32;
    static constexpr int64_t MIN_EXPANSION_BUDGET = 5 * 1024 * 1024; // UTF-16 units (10 MB)
    static constexpr int64_t EXPANSION_FACTOR = 20;                  // times the characters read
    // Included documents nest at most this deep.
    static constexpr int MAX_STREAM_LEVELS = 64;
    static constexpr unsigned short ERR_ENTITY_EXPANSION = 184;
    static constexpr size_t MAX_QUEUED_ERRORS = 10000;

    ZtXmlParserImpl();
    ~ZtXmlParserImpl() override;

    unsigned getTypeID() const override;
    bool isA(unsigned id) const override;
    UnicodeString getTypeName() const override;

    // ---- The interface ------------------------------------------------------

    void setFeature(Feature feature, bool on) override;
    bool getFeature(Feature feature) override;
    void setStreamType(const ZtUri::ContentInfo* info, const UnicodeString& extension) override;
    void setCallbackError(ErrorCallback callback, void* data) override;
    void setInput(std::istream& in, const UnicodeString& encoding,
                  const UnicodeString& baseUri) override;
    void setInput(ZtUri& uri, const UnicodeString& encoding, const UnicodeString& baseUri) override;
    void closeStream() override;
    UnicodeString getInputEncoding() const override;
    void defineEntityReplacementText(ZtName name, const UnicodeString& text) override;
    int getNamespaceCount(int depth) const override;
    ZtName getNamespacePrefix(int index) const override;
    ZtName getNamespaceUri(int index) const override;
    ZtName getNamespace(ZtName prefix) const override;
    int getDepth() const override { return m_namespaces->getScopeDepth(); }
    UnicodeString getPositionDescription() const override;
    int getLineNumber() const override { return m_line; }
    int getColumnNumber() const override { return m_column; }
    bool isWhitespace() const override;
    UnicodeString getText() override;
    ZtName getTarget() const override { return m_piTarget; }
    bool hasXmlDecl() const override { return m_hasXmlDecl; }
    ZtName getNamespace() const override;
    ZtName getName() const override;
    ZtName getPrefix() const override;
    bool isEmptyElementTag() const override;
    int getAttributeCount() const override;
    ZtName getAttributeNamespace(int index) const override;
    ZtName getAttributeName(int index) const override;
    ZtName getAttributePrefix(int index) const override;
    UnicodeString getAttributeValue(int index) const override;
    UnicodeString getAttributeValue(ZtName ns, ZtName name) const override;
    EventType getEventType() const override { return m_eventType; }
    EventType next() override;
    EventType nextToken() override;
    UnicodeString getBaseUri() const override { return m_baseUri; }
    void pushStream(const UnicodeString& href, ZtName parse,
                    const UnicodeString& encoding) override;
    void throwError(unsigned short code, const UnicodeString& argument,
                    const UnicodeString& argument2) override;
    bool popError(ZtError& error) override;
    void addMathMLEntities() override;
    const void* saveEntityMaps() const override;
    void recoverEntityMaps(const void*& maps) override;
    void rewind() override;
    void setAutoClose(bool on) override { m_autoClose = on; }
    void shareExpansionAccount(const std::shared_ptr<ZtXmlExpansionAccount>& account) override;
    bool isXML() const override;
    bool isHTMLSyntax() const override { return isHtmlType(); }
    bool isXHTMLSyntax() const override { return isXhtmlType(); }
    void setParserType(ZtName type, ZtName second) override;
    void setHtmlDefaultCharset(const UnicodeString& charset) override
    {
        m_htmlDefaultCharset = charset;
    }
    UnicodeString getLanguage() const override { return m_language; }
    UnicodeString getPubidLiteral() const override { return m_publicId; }
    UnicodeString getExternalDTD() const override { return m_systemId; }

    // ---- Readers over a string (also used by the value parser) ------------

    // When the code point at pos starts an NCName, reads the whole NCName,
    // moves pos behind it (by whole code points) and returns it interned;
    // otherwise returns the empty name and leaves pos unchanged.
    static ZtName readNCName(const UnicodeString& text, int& pos);
    // Moves pos over TAB, LF, CR and SPACE; true when it moved at least once.
    static bool skipWhitespace(const UnicodeString& text, int& pos);
    // "START_DOCUMENT" to "DOCDECL"; empty for any other value.
    static UnicodeString getEventTypeStr(EventType type);
    // The message of a parser error code with its two arguments.
    static UnicodeString getErrorMessage(unsigned short code, const UnicodeString& text1,
                                         const UnicodeString& text2);

    // ---- Character source -----------------------------------------------

    // The next character after line-end folding, the validity check and
    // counting; NOCHAR at the end of input.
    int readChar()
    {
        if (m_pushback != NOCHAR) {
            int c = m_pushback;
            m_pushback = NOCHAR;
            return c;
        }
        if (m_unreadPos < static_cast<int>(m_unread.size()))
            return readUnread();
        if (m_fastBytes) {
            int b = m_sb->sbumpc();
            if (b >= 0x20 && b < 0x7F) {
                ++m_column;
                ++m_charsRead;
                return b;
            }
            return finishChar(decodeByte(b));
        }
        return readCharSlow();
    }
    void unreadChar(int c)
    {
        if (m_pushback == NOCHAR && c >= 0 && c < NOCHAR) {
            m_pushback = c;
            return;
        }
        unreadCharSlow(c);
    }
    // The next character, given back at once (a character already given
    // back is the answer as it stands).
    int peekChar()
    {
        if (m_pushback != NOCHAR)
            return m_pushback;
        int c = readChar();
        unreadChar(c);
        return c;
    }
    void unreadBuffer(const UnicodeString& text);
    void unreadBuffer(const UChar* text, int length);
    // The next decoded character of the current level, without folding,
    // check or counting; pops an included level at its end.
    int getChar();
    void popStream();
    void checkStream();
    void init();

    // ---- Encodings ------------------------------------------------------------

    void detectEncoding(bool textMode);
    void setDetectedEncoding(EncodingType type, bool byteOrderMark);
    void setEncoding(const UnicodeString& name);
    EncodingType getEncodingType() const { return static_cast<EncodingType>(m_encodingType); }
    bool hasByteOrderMark() const { return m_byteOrderMark; }
    bool hasDecodingStream() const { return m_stream && m_stream != m_rawStream; }

    // ---- Names, literals and references -------------------------------------

    ZtName readNCName();
    bool readQName(ZtName& prefix, ZtName& localName);
    bool skipWhitespace()
    {
        // A character given back that is no white space ends it at once;
        // so does, after at most one blank given back, a printable ASCII
        // byte of the buffer (taken and given back as the loop would).
        const int c = m_pushback;
        if (c != NOCHAR && c > ' ')
            return false;
        if ((c == NOCHAR || c == ' ') && m_fastBytes &&
            m_unreadPos >= static_cast<int>(m_unread.size())) {
            const char* const next = ZtGetArea::next(m_sb);
            if (next < ZtGetArea::end(m_sb)) {
                const int b = static_cast<unsigned char>(*next);
                if (b > ' ' && b < 0x7F) {
                    ZtGetArea::advance(m_sb, 1);
                    ++m_column;
                    ++m_charsRead;
                    m_pushback = b;
                    return c == ' ';
                }
            }
        }
        return skipWhitespaceSlow();
    }
    UnicodeString readLiteral(LiteralType type);
    UnicodeString readCharEntityRef(ZtName& name, bool expand);
    UnicodeString lookupEntityValue(ZtName name, bool parameter);
    StateType whatsNext()
    {
        if (m_state == STATE_ERROR || (m_state >= STATE_START_TAG && m_state <= STATE_END))
            return static_cast<StateType>(m_state);
        if (tagAhead())
            return static_cast<StateType>(m_state);
        return readWhatsNext();
    }

    // ---- The loop ---------------------------------------------------------------

    void parseStart();
    void parseEnd();
    void parseStartTag();
    void parseEndTag();
    void parseText();
    void parseCDSect();
    void parseComment();
    void parseEntityRef();
    void parsePiOrXmlDecl();
    void parseXmlDecl();
    void parseDeclEtc();
    void parseDocDecl();
    void parseEntityDecl();
    // Reads a whole external DTD from this parser's input (a parser made
    // for the purpose): its entity declarations fill this parser's maps.
    void parseExternalDTD();

    // ---- Entities ---------------------------------------------------------------

    static const EntityStringMap* initXhtmlEntityMap();
    static const EntityStringMap* initHtml5EntityMap();
    static const EntityStringMap* initMathMLEntityMap();
    void addStaticEntityStringMap(const EntityStringMap* table);
    const EntityMaps& getEntityMaps() const { return m_entities; }

    // ---- Syntax decision --------------------------------------------------------

    bool isHtmlType() const
    {
        if (m_htmlType < 0)
            m_htmlType = decideHtmlType() ? 1 : 0;
        return m_htmlType != 0;
    }
    bool decideHtmlType() const;
    bool isXhtmlType() const;
    bool isXhtmlFileType() const;
    // Inside an open script or style element of an HTML or XHTML document.
    bool isCDATAElement() const;

    StateType getState() const { return static_cast<StateType>(m_state); }
    // The characters the parser holds for the last part of the current
    // text; long runs of white space that repeat a pattern are held apart
    // (see getTextRuns).
    const std::u16string& getTextBuffer() const { return m_text; }
    // At a TEXT event holding a long run of white space that repeats a
    // pattern: its text as stretches (ZtTextRun), each run counted, not
    // held. False for any other text, which getText answers as ever
    // (getText answers this one too, in full).
    bool getTextRuns(std::vector<ZtTextRun>& runs) const;
    // The value of attribute index as stretches when it holds a long run of
    // white space (getAttributeValue answers it in full); false otherwise.
    bool getAttributeRuns(int index, std::vector<ZtTextRun>& runs) const;
    // White space at which a literal's run of it stops being held and is
    // counted instead.
    static constexpr size_t LITERAL_BLANKS_HELD = 1024;

    // Attributes the open elements keep together, on the whole path from
    // the document element down: every attribute kept costs its tree a node
    // of a few hundred bytes, so one start tag of millions of them (or a
    // deep nest of such tags) would hold gigabytes for a few megabytes of
    // input. Attributes past it are read and left out (a namespace
    // declaration among them still binds its prefix), and the parser
    // records the cut. No real document comes near it: a package's
    // document element declares some fifty namespaces.
    static constexpr uint32_t MAX_OPEN_ATTRIBUTES = 32768;
    // Since the input was set: attributes were left out past
    // MAX_OPEN_ATTRIBUTES, or names past the name budget (ZtXmlNameCache)
    // were not kept (their attributes left out, their elements nameless).
    // The text is read all the same; the user tells the cut.
    bool isMarkupCut() const { return m_attributesLeftOut || m_nameCache.refusedNames(); }

    // ---- Past a break ---------------------------------------------------------------
    //
    // A document error thrown while next() gathered a text (an undefined
    // reference, a "]]>", an invalid character) would lose the characters
    // read before it with the event. The text read so far is answered as
    // the event instead, and the next call of next() throws the error.
    //
    // After a thrown document error: whether the rest of the input holds
    // anything a reader of the document may take as text, read tolerantly
    // (markup recognised, nothing checked or reported, the input used up).
    // What counts: the token the error broke when it stood for text (a
    // reference, a start tag), text that is not white space, and start tags
    // that givesText accepts (an element of a prefix it cannot resolve is
    // taken unasked), none of them inside the rest of the open element at
    // parser depth skipDepth (0: none), whose content nobody reads. Before
    // the document element, everything counts; after it (as the parser
    // read it before the break), nothing.
    //
    // passedOver, when given, is asked first of each start tag: whether the
    // reader passes over the element and all it holds, reading nothing of
    // it (a note nothing refers to). It gets the tag's attributes as
    // written, through a lookup answering a bogus string for one the tag
    // lacks (or one whose value holds a reference or a line end, which the
    // scan does not read as the parser would).
    using RestAttribute = std::function<UnicodeString(ZtName ns, ZtName local)>;
    bool contentFollowsBreak(
        int skipDepth, const std::function<bool(ZtName ns, ZtName local)>& givesText,
        const std::function<bool(ZtName ns, ZtName local, const RestAttribute& attribute)>&
            passedOver = nullptr);

private:
    struct Expansion {
        ZtName name;
        bool parameter;
        int level;          // the input level the expansion was made on
        int tail;           // units of the unread buffer behind its text; -1: the level
        int64_t sourceMark; // m_charsRead when it began
        // The text gathered when it began, for a reference in content: the
        // text event it began in, the runs set apart and the units of
        // m_text then.
        uint64_t textEvent;
        size_t textRuns;
        size_t textUnits;
    };

    // Where the last document error was thrown: in what (a token's reader,
    // or a reference being expanded; text between tokens), the elements
    // open before it, its code, and whether the document element had begun.
    struct BreakPoint {
        enum Piece {
            IN_TEXT,
            IN_REFERENCE,
            IN_START_TAG,
            IN_END_TAG,
            IN_COMMENT,
            IN_PI,
            IN_CDATA,
            IN_DECLARATION
        };
        Piece piece = IN_TEXT;
        int depth = 0;
        unsigned short code = 0;
        bool rootStarted = false;
        // An end tag's name as written when it names another element than
        // the open one (code 134 or its warning, 513).
        std::u16string name;
        // A start tag's names, when they were read, and whether it was read
        // to its end.
        ZtName prefix;
        ZtName localName;
        bool tagRead = false;
    };

    // ---- Past a break internals ----------------------------------------------------

    // What a report made while reading breaks (see BreakPoint).
    static BreakPoint::Piece pieceBeingRead(StateType reading, EventType event);

    // next() without the holding of a break behind a text.
    EventType readNextEvent();
    // Inside a catch of error, thrown while next() gathered a text: keeps
    // the text read before it as a TEXT event and holds the error for the
    // next call; false when there is no such text (error goes on).
    bool holdBreakBehindText(const ZtError& error);
    ZT_XML_RARE void throwHeldBreak();
    // The next character of the rest of the input as the scan past a break
    // reads it: literal levels left at their end; NOCHAR at the end.
    int readRestChar();
    // The name that starts here, as written (its first kRestNameMax
    // units and one more, which tells it is longer).
    void readRestName(std::u16string& name);
    // A start tag's rest as the scan past a break reads it: whether it
    // ends in "/>", and its first attributes with their values as written.
    struct RestTag {
        bool empty = false;
        std::vector<std::pair<std::u16string, std::u16string>> attributes;
    };
    // Reads past a tag's rest up to its ">" (quoted values passed over);
    // whether an attribute name in it began with "xmlns". closed: whether
    // the ">" came before the end of the input; tag: what the rest holds.
    bool skipRestOfTag(bool* closed = nullptr, RestTag* tag = nullptr);
    // The value of tag's attribute of these names as written; bogus when
    // it has none (its prefix resolves as declared before the break).
    UnicodeString restAttribute(const RestTag& tag, ZtName ns, ZtName local);
    // Reads past the end of a comment ("-->"), a processing instruction
    // ("?>") or a CDATA section ("]]>"); for the CDATA section, whether it
    // held any character that is no white space.
    void skipPast(const char16_t* terminator);
    bool readCDataPast();
    // Whether an element of these names gives text: givesText's answer,
    // true without asking for a name not read or not kept (unkept: the
    // prefix was not) or a prefix not declared.
    bool startTagGivesText(ZtName prefix, ZtName localName, bool unkept,
                           const std::function<bool(ZtName ns, ZtName local)>& givesText) const;

    // ---- Character source internals -------------------------------------------

    int readUnread();
    // A start or end tag told from the buffered bytes: "<" (and "/") are
    // taken as readChar takes them, a start tag's first character is given
    // back, and the state is set. False, with nothing read, for anything
    // else, and inside script or style, whose content readWhatsNext looks
    // at.
    bool tagAhead()
    {
        if (!m_fastBytes || (m_pushback != NOCHAR && m_pushback != '<') ||
            m_unreadPos < static_cast<int>(m_unread.size()) || m_parserType.getID() == ZtNAME_text)
            return false;
        const char* const next = ZtGetArea::next(m_sb);
        const char* const end = ZtGetArea::end(m_sb);
        const char* p = next;
        if (m_pushback == NOCHAR) {
            if (p >= end || *p != '<')
                return false;
            ++p;
        }
        if (p >= end)
            return false;
        const int d = static_cast<unsigned char>(*p);
        // A to Z, "_" and a to z, as bits 65 to 122.
        const bool start =
            d >= 64 && d < 128 && ((uint64_t(0x07FFFFFE87FFFFFE) >> (d - 64)) & 1) != 0;
        if (!start && d != '/')
            return false;
        if (m_namespaces->getScopeDepth() > 0) {
            ZtNameEnum open = m_namespaces->getCurrentScope().localName.getID();
            if (open == ZtNAME_script || open == ZtNAME_style)
                return false;
        }
        const int taken = static_cast<int>(p + 1 - next);
        ZtGetArea::advance(m_sb, taken);
        m_column += taken;
        m_charsRead += taken;
        m_pushback = start ? d : NOCHAR;
        m_state = start ? STATE_START_TAG : STATE_END_TAG;
        return true;
    }
    StateType readWhatsNext();
    // next() the long way; first: the type of a token next() has read
    // already (its text kept), or -1.
    EventType readNext(int first = -1);
    // nextToken without setting who reads (m_folding).
    EventType readNextToken();
    // The tokens of nextToken from the first one not skipped on.
    EventType readToken();
    // An attribute value after its "=": a quoted value of printable ASCII
    // without references or "<" that lies whole in the stream buffer is
    // taken from there; false, with nothing read, for any other.
    bool readAttributeValueFast(Attribute& a);
    // An end tag that writes the open element's name as its start tag did,
    // with ">" right after it, read at once; false, with nothing read, for
    // any other.
    bool readEndTagFast();
    // The name bytes of readQNameFast that its cache does not hold.
    bool internQName(const char* start, size_t length, uint64_t head, uint32_t hash, ZtName& prefix,
                     ZtName& localName);
    void unreadCharSlow(int c);
    bool skipWhitespaceSlow();
    int readCharSlow();
    // Folds line ends, checks and counts a character that getChar delivered.
    int finishChar(int c);
    int decodeByte(int b);
    int decodeUtf16(int unit);
    int endOfLevel();
    bool isAllowedChar(int c) const;
    void updateFastPath();
    void setCurrentStream(std::istream* stream);
    void saveLevel(StreamState& state);
    void restoreLevel(StreamState& state);
    void pushLiteralLevel(const std::u16string& text, int line, int column);
    void deleteLevelStreams();
    // Drops all input: every further read finds the end.
    void abandonInput();
    int currentLevel() const { return static_cast<int>(m_streamStack.size()); }
    // Bytes read straight from the current stream (detection only).
    int readByte();
    void putBackByte(int b);
    void reportInvalidChar(int c);
    void readTextDecl();

    // ---- Lexer internals --------------------------------------------------------

    // Reads an NCName into m_nameBuf; false when none starts here.
    bool readNCNameText();
    // A qualified name written in ASCII, read straight from the stream
    // buffer (see the definition); false, with nothing read, when it is not
    // all there.
    bool readQNameFast(ZtName& prefix, ZtName& localName);
    ZtName internName(const std::u16string& text);
    // White space of a literal counted, not held: count characters at
    // position at of the text, read up to line and column. A literal's
    // white space becomes blanks when it is read, so only how many there
    // are matters (and whether any was no blank: folds).
    struct BlankGap {
        size_t at;
        int64_t count;
        int line;
        int column;
        bool folds;
    };
    // With gaps, the runs of white space past LITERAL_BLANKS_HELD become
    // gaps of out rather than blanks in it.
    void readLiteralInto(LiteralType type, std::u16string& out,
                         std::vector<BlankGap>* gaps = nullptr);
    void readRawLiteral(LiteralType type, int quote, std::u16string& raw, bool& closed,
                        std::vector<BlankGap>& gaps);

    // ---- Loop internals ---------------------------------------------------------

    void readTagName(ZtName& prefix, ZtName& localName, unsigned short error);
    const std::u16string& writtenTagName(ZtName prefix, ZtName localName);
    // Interns text through the name cache and its budget.
    ZtName internText(const UnicodeString& text)
    {
        return m_nameCache.intern(text.getBuffer(), text.length());
    }
    ZtName lowerName(ZtName name);
    // The attributes the open elements above the new top scope hold
    // together (MAX_OPEN_ATTRIBUTES), and the record of the top scope's
    // kept ones. Inline: every start tag asks.
    uint32_t attributesAbove() const
    {
        const size_t depth = static_cast<size_t>(m_namespaces->getScopeDepth());
        return depth > 1 && depth - 1 < m_openAttributes.size() ? m_openAttributes[depth - 1] : 0;
    }
    void setOpenAttributes(uint32_t above, uint32_t kept)
    {
        const size_t depth = static_cast<size_t>(m_namespaces->getScopeDepth());
        if (depth >= m_openAttributes.size())
            m_openAttributes.resize(depth + 64);
        m_openAttributes[depth] = above + kept;
    }
    // Appends a run of white space to the text buffer; false when none.
    bool appendWhitespace();
    void appendText(int c);
    void appendText(const UnicodeString& text);
    // Drops the current token's text. A run being counted was begun by it
    // (a token starts after the runs before it are set apart).
    void cutText()
    {
        m_packing = false;
        if (m_text.size() != static_cast<size_t>(m_textStart))
            m_text.resize(static_cast<size_t>(m_textStart));
        if (m_runs.size() > m_runsStart)
            dropRuns();
        dropRepeat();
    }
    // A run of white space at the end of the text buffer that has grown
    // long, from first on: when it repeats a pattern, the buffer keeps the
    // pattern once and the characters that go on repeating it are counted,
    // not held.
    bool startRepeat(size_t first);
    // A run of white space at the end of the text buffer, from first on,
    // that grew long without repeating a pattern: it becomes a stretch of
    // m_runs that holds it packed (with the text before it), and the white
    // space that follows in the token is packed there too (m_packing).
    void startPacking(size_t first);
    // The buffer and the run being counted become a stretch of m_runs and
    // the buffer starts again empty (something other than the pattern
    // follows, or the token ends).
    void setRunApart();
    // Drops the runs set apart by the current token.
    void dropRuns();
    // m_runsLength counted again from m_runs.
    void countRuns();
    // The characters of the current text, counted ones included.
    size_t textLength() const { return m_runsLength + m_text.size() + m_repeatCount; }
    void dropRepeat()
    {
        m_repeatPeriod = 0;
        m_repeatCount = 0;
        m_repeatPhase = 0;
    }
    // An event's text starts empty; a long text of the previous event does
    // not stay held by the buffer.
    void clearEventText();
    static void setAttributeValue(Attribute& a, const std::u16string& text,
                                  const std::vector<BlankGap>& gaps);
    static UnicodeString attributeText(const Attribute& a);
    bool isRawTextOpen(bool html, bool xhtml) const;
    UnicodeString qualifiedName(ZtName prefix, ZtName localName) const;
    static UnicodeString codePointArgument(int c);
    void addDocumentEntityTables(bool html, bool xhtml);
    void startImpliedElement(ZtName localName);
    bool applyHtmlStartTagRules(ZtName localName, ZtName lowerName, const std::u16string& written);
    // 0: not resolved here; 1: an event was produced; 2: a stray end tag
    // became an empty element.
    int applyHtmlEndTagRules(ZtName prefix, ZtName localName, ZtName ns,
                             const std::u16string& written);
    void checkVoidElement(ZtName prefix, ZtName lowerName);
    static bool isHtmlVoidElement(ZtName name);
    void applyMetaCharset(const UnicodeString& httpEquiv, const UnicodeString& content,
                          const UnicodeString& charset);
    // True when the reference may be expanded; reports the error otherwise.
    bool beginExpansion(ZtName name, int length, bool stream, bool parameter = false);
    // A reference in content whose expansion is refused gives none of its
    // text: the text gathered goes back to where the reference of the
    // document's own text that the refused one stands in began.
    void dropRefusedText();
    // Adds the characters read since they were last counted to the shared
    // account, if there is one.
    void countInputRead();
    // The current text goes back to runs set apart and units of m_text,
    // what it held before anything was appended that is cut now.
    void cutTextBack(size_t runs, size_t units);
    void pruneExpansions();
    void expandEntityReference();

    // ---- Syntax internals -------------------------------------------------------

    void classifyStreamType();
    bool textEndsWith(const char16_t* suffix) const;
    void skipBracketBlock();
    // externalDtd: the declaration stands in an external DTD read by
    // parseExternalDTD, not in a document's internal subset.
    void scanDeclaration(bool externalDtd);
    void referenceParameterEntity(bool externalDtd);
    void expandParameterEntity(ZtName name, const UnicodeString& value, bool externalDtd);
    bool opensIgnoreSection() const;
    void skipIgnoreSection();
    // The entity declarations of the external DTD at uri, read once per
    // process and merged under what this document already defines.
    void useExternalDTD(const UnicodeString& uri);
    void mergeEntityStringMaps(const EntityStringMaps& maps);
    static int builtinEncodingType(const UnicodeString& name, int current);

    // ---- Members ------------------------------------------------------------------

    bool m_features[10];
    EventType m_eventType;
    int m_state; // StateType
    bool m_hasXmlDecl;
    bool m_doctypeSeen;
    bool m_contentStarted;
    bool m_documentElementSeen;
    ZtName m_documentElementNamespace;
    ZtName m_documentElementName;
    std::u16string m_text;
    int m_textStart;
    // Characters of the current text beyond m_text: m_repeatCount of them,
    // each equal to the one m_repeatPeriod places before it (0: none).
    // m_repeatPhase is the place of the next one within the pattern.
    size_t m_repeatPeriod;
    size_t m_repeatCount;
    size_t m_repeatPhase;
    // The current text before m_text: runs set apart (setRunApart), those
    // from m_runsStart on belonging to the current token, m_runsLength
    // characters in all.
    std::vector<ZtTextRun> m_runs;
    size_t m_runsStart;
    size_t m_runsLength;
    // The last of m_runs is a run of white space the current token packs
    // (startPacking); m_text is empty meanwhile.
    bool m_packing;
    UnicodeString m_tokenText;
    bool m_tokenTextValid;
    ZtPtr<ZtNamespaceManager> m_namespaces;
    std::vector<Attribute> m_attributes; // grows; m_attributeCount are in use
    int m_attributeCount;
    ZtName m_entityName;
    EntityMaps m_entities;
    EntityMaps* m_savedEntities;
    ZtName m_piTarget;

    // Reading state of the current level.
    std::istream* m_stream;
    std::istream* m_rawStream;
    std::streambuf* m_sb; // m_stream's buffer
    bool m_bottomOwned;
    bool m_literalLevel;
    int m_includeDepthOffset;
    int m_line;
    int m_column;
    UnicodeString m_uri;
    UnicodeString m_baseUri;
    int m_pushback;
    std::u16string m_unread;
    int m_unreadPos;
    int m_afterCR;
    int m_pendingUnit;
    std::u16string m_literalText;
    int m_literalPos;
    bool m_xml11;
    int m_encodingType;
    UnicodeString m_encodingName;
    bool m_byteOrderMark;
    // ASCII bytes of the current stream are characters as they are.
    bool m_fastBytes;

    bool m_autoClose;
    ZtName m_parserType;
    int m_parserTypeCompanion;
    ZtName m_defaultType;
    UnicodeString m_htmlDefaultCharset;
    UnicodeString m_language;
    std::vector<StreamState> m_streamStack;
    ErrorCallback m_callback;
    void* m_callbackData;
    std::deque<ZtError> m_errors;
    UnicodeString m_contentType;
    UnicodeString m_extension;
    // The content type and extension in classified form (see
    // classifyStreamType): 0 none, 1 text/html or .htm(l), 2 XHTML, 3 other.
    int m_contentKind;
    int m_extensionKind;
    ZtName m_doctypeName;
    UnicodeString m_publicId;
    UnicodeString m_systemId;
    bool m_publicIdHtml; // the public identifier contains " HTML "
    ZtName m_html5Entities;
    bool m_xhtmlEntities;
    // The markup just read produced no token (a skipped "<![" block or a
    // declaration that was reported): nextToken reads on.
    bool m_skippedToken;

    // Entity expansion bookkeeping.
    std::vector<Expansion> m_expansions;
    // Text events begun (clearEventText), to tell the text an expansion
    // began in from a later one.
    uint64_t m_textEvents = 0;
    int64_t m_expandedUnits;
    int64_t m_charsRead;    // characters taken from streams and literal levels
    // The account shared with other parsers (null: the budget is this
    // input's), and how many of m_charsRead it was told of.
    std::shared_ptr<ZtXmlExpansionAccount> m_account;
    int64_t m_charsCounted = 0;
    int64_t m_invalidChars; // reports of error 179 so far

    // Scratch buffers reused from token to token.
    std::u16string m_nameBuf;
    // m_nameBuf's hash for the name cache, taken while it was read.
    uint32_t m_nameHash = 0;
    bool m_nameHashed = false;
    std::u16string m_literalBuf;
    std::u16string m_rawBuf;
    std::vector<BlankGap> m_rawGaps;
    std::vector<BlankGap> m_literalGaps;
    std::u16string m_segmentBuf;
    std::u16string m_tagText; // a tag's name as written
    ZtXmlNameCache m_nameCache;
    ZtXmlQNameCache m_qnameCache;
    // The cache slot of the last name readQNameFast read, and per open
    // element (by depth) the slot of its start tag's name: only a hint for
    // readEndTagFast, which checks the entry there against the element.
    uint16_t m_qnameSlot = 0;
    // isHtmlType's answer, asked once per change of what it is decided
    // by (every place that sets one of those members sets this to -1);
    // -1: not known.
    mutable int8_t m_htmlType = -1;
    std::vector<uint16_t> m_tagSlots;
    // Per depth, the attributes kept by the open elements down to that
    // depth (an entry is good while its element is open).
    std::vector<uint32_t> m_openAttributes;
    bool m_attributesLeftOut = false;
    // The elements open before the start tag being read, and its names
    // once read.
    int m_tagDepth = 0;
    ZtName m_tagPrefix;
    ZtName m_tagLocalName;
    // The start tag being read was read to its ">" (its names and
    // attributes are checked after).
    bool m_tagRead = false;
    // The tokens are read for next(), which folds comments and (unless
    // asked to report them) processing instructions away: their text is
    // not held.
    bool m_folding = false;
    // The state (StateType) whose token is being read, or a reference
    // being expanded (STATE_ENTITY_REF); STATE_NONE between them.
    uint8_t m_reading = STATE_NONE;
    BreakPoint m_break;
    // The error a text event was answered in place of (see next()).
    std::unique_ptr<ZtError> m_heldBreak;
};

} // namespace ZtCommonNS

#endif
