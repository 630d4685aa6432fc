// The fast path of the cell pass. A sheet part is mostly its sheetData:
// building a document tree for millions of row, c and v elements costs
// more than everything else the filter does. The part is read once into
// memory; the sheetData body is cut out and read here by a small pull
// reader, and the rest (a few elements) goes through the tree as before,
// for the header/footer pass and for the cell pass.
//
// The reader only takes bodies it reads exactly as the tree would: one
// namespace prefix (that of sheetData), no namespace declarations, known
// element names, no comments, CDATA or instructions, well-formed tags and
// references, valid UTF-8. A body it does not take, and a part it cannot
// split cleanly, go through the tree whole.
#include "xlsx_internal.h"

#include "OoxOdfUtil.h"

#include <unicode/utf8.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string_view>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace Vyr_Txxlsx {

using namespace OoxCommon;

namespace {

// Parts larger than this are walked through the tree, which never holds
// the whole part.
constexpr size_t kMaxInMemoryPart = size_t(256) << 20;
constexpr size_t kMaxDepth = 64;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c == ':';
}

struct NameCharTable {
    bool name[256];
    NameCharTable()
    {
        for (int c = 0; c < 256; ++c)
            name[c] = isNameChar(static_cast<char>(c));
    }
};
const NameCharTable kNameChars;

// The local names a body may hold: those of cells, values, formulas,
// inline and phonetic strings with their run properties, and extensions.
bool knownLocalName(std::string_view n)
{
    if (n == "c" || n == "v" || n == "row")
        return true;
    static const char* const kNames[] = {
        "f",      "is",       "t",      "r",       "rPh",    "rPr",        "b",         "i",
        "strike", "condense", "extend", "outline", "shadow", "u",          "vertAlign", "sz",
        "color",  "rFont",    "family", "charset", "scheme", "phoneticPr", "extLst",    "ext"};
    for (const char* k : kNames)
        if (n == k)
            return true;
    return false;
}

// memchr for the short spans between the marks of a body (the text
// between two tags is mostly empty, an attribute value a few bytes): a
// call per span costs more than the first bytes looked at in place.
const char* findChar(const char* p, const char* end, char c)
{
    const char* near = end - p > 16 ? p + 16 : end;
    for (; p < near; ++p)
        if (*p == c)
            return p;
    if (p == end)
        return nullptr;
    return static_cast<const char*>(std::memchr(p, c, static_cast<size_t>(end - p)));
}

// The colon of a name, looked for in place (names are a few bytes).
size_t colonOf(std::string_view name)
{
    for (size_t i = 0; i < name.size(); ++i)
        if (name[i] == ':')
            return i;
    return std::string_view::npos;
}

// Names are a few bytes: compared in place rather than through memcmp.
bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// The bytes an attribute value or a text holds as they are: not a quote,
// markup, reference, line end, control or the start of a multi-byte
// character.
struct PlainTable {
    bool plain[256];
    PlainTable()
    {
        for (int c = 0; c < 256; ++c)
            plain[c] =
                c >= 0x20 && c < 0x80 && c != '"' && c != '\'' && c != '<' && c != '&' && c != '>';
    }
};
const PlainTable kPlain;

bool validXmlChar(uint32_t v)
{
    return v == 0x9 || v == 0xA || v == 0xD || (v >= 0x20 && v <= 0xD7FF) ||
           (v >= 0xE000 && v <= 0xFFFD) || (v >= 0x10000 && v <= 0x10FFFF);
}

void appendUtf8(std::string& out, uint32_t v)
{
    char buf[U8_MAX_LENGTH];
    int32_t n = 0;
    U8_APPEND_UNSAFE(buf, n, static_cast<UChar32>(v));
    out.append(buf, static_cast<size_t>(n));
}

// The reference at p (just after '&'); its length up to and with ';' in
// len, its code point in v. False for anything the tree would not take.
bool readReference(const char* p, const char* end, size_t& len, uint32_t& v)
{
    static const struct {
        const char* name;
        char value;
    } kEntities[] = {{"lt;", '<'}, {"gt;", '>'}, {"amp;", '&'}, {"quot;", '"'}, {"apos;", '\''}};
    const size_t avail = static_cast<size_t>(end - p);
    for (const auto& e : kEntities) {
        const size_t n = std::strlen(e.name);
        if (avail >= n && std::memcmp(p, e.name, n) == 0) {
            len = n;
            v = static_cast<unsigned char>(e.value);
            return true;
        }
    }
    if (avail < 3 || p[0] != '#')
        return false;
    size_t i = 1;
    const bool hex = p[1] == 'x';
    if (hex)
        ++i;
    uint64_t value = 0;
    const size_t digits = i;
    for (; i < avail && p[i] != ';'; ++i) {
        const char c = p[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        value = value * (hex ? 16 : 10) + static_cast<uint64_t>(d);
        if (value > 0x10FFFF)
            return false;
    }
    if (i == digits || i >= avail || !validXmlChar(static_cast<uint32_t>(value)))
        return false;
    len = i + 1;
    v = static_cast<uint32_t>(value);
    return true;
}

// Whether [p, end) is valid UTF-8 of XML characters.
bool validUtf8(const unsigned char* p, const unsigned char* end)
{
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                return false;
            ++p;
            continue;
        }
        size_t n;
        uint32_t v;
        if ((c & 0xE0) == 0xC0) {
            n = 1;
            v = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2;
            v = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3;
            v = c & 0x07;
        } else {
            return false;
        }
        if (static_cast<size_t>(end - p) <= n)
            return false;
        for (size_t k = 1; k <= n; ++k) {
            if ((p[k] & 0xC0) != 0x80)
                return false;
            v = (v << 6) | (p[k] & 0x3F);
        }
        static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (v < kMin[n] || !validXmlChar(v))
            return false;
        p += n + 1;
    }
    return true;
}

// Character data of the body, checked; decoded into out when out is set
// (references resolved, line ends made line feeds, as the tree reads it).
bool readText(const char* p, const char* end, std::string* out)
{
    bool plain = true;
    for (const char* q = p; q < end; ++q) {
        const unsigned char c = static_cast<unsigned char>(*q);
        if (c == '&' || c == '\r' || c >= 0x80 || c < 0x20 || c == '>') {
            plain = false;
            break;
        }
    }
    if (plain) {
        if (out)
            out->append(p, end);
        return true;
    }
    if (!validUtf8(reinterpret_cast<const unsigned char*>(p),
                   reinterpret_cast<const unsigned char*>(end)))
        return false;
    // "]]>" is not allowed in character data.
    if (std::string_view(p, static_cast<size_t>(end - p)).find("]]>") != std::string_view::npos)
        return false;
    while (p < end) {
        const char c = *p;
        if (c == '&') {
            size_t len;
            uint32_t v;
            if (!readReference(p + 1, end, len, v))
                return false;
            if (out)
                appendUtf8(*out, v);
            p += 1 + len;
            continue;
        }
        if (c == '\r') {
            if (out)
                *out += '\n';
            ++p;
            if (p < end && *p == '\n')
                ++p;
            continue;
        }
        if (out)
            *out += c;
        ++p;
    }
    return true;
}

struct Attr {
    std::string_view name;
    std::string_view raw;
};

// One element event of the body.
struct Tag {
    std::string_view local;
    bool end = false;   // an end tag
    bool empty = false; // a start tag that closes itself
    Attr attrs[8];
    size_t attrCount = 0;
};

class BodyReader
{
public:
    // head: the part before the body, where the prefixes of attributes
    // must be declared.
    BodyReader(const char* begin, const char* end, std::string_view prefix, std::string_view head)
        : m_p(begin), m_end(end), m_prefix(prefix), m_head(head)
    {}

    // Reads the next event: text before a tag into text (its range), then
    // the tag. False at the end of the body or on anything not taken
    // (then failed() is true).
    bool next(const char*& textBegin, const char*& textEnd, Tag& tag)
    {
        textBegin = m_p;
        const char* lt = findChar(m_p, m_end, '<');
        textEnd = lt ? lt : m_end;
        m_p = textEnd;
        if (!lt)
            return false;
        ++m_p;
        // Field by field: clearing the whole tag, attribute slots and all,
        // for every element costs more than reading the element.
        tag.local = std::string_view();
        tag.end = false;
        tag.empty = false;
        tag.attrCount = 0;
        if (m_p < m_end && *m_p == '/') {
            ++m_p;
            std::string_view q;
            if (!readName(q))
                return fail();
            skipSpace();
            if (m_p >= m_end || *m_p != '>')
                return fail();
            if (m_depth == 0 && !m_closeName.empty() && q == m_closeName) {
                m_closed = true;
                return false;
            }
            if (m_depth == 0 || !sameName(m_stack[m_depth - 1], q))
                return fail();
            ++m_p;
            --m_depth;
            tag.end = true;
            tag.local = localOf(q);
            return true;
        }
        std::string_view q;
        if (!readName(q))
            return fail();
        const size_t colon = colonOf(q);
        const std::string_view prefix =
            colon == std::string_view::npos ? std::string_view() : q.substr(0, colon);
        tag.local = colon == std::string_view::npos ? q : q.substr(colon + 1);
        if (prefix != m_prefix || (!m_checked && !knownLocalName(tag.local)))
            return fail();
        for (;;) {
            const bool spaced = skipSpace();
            if (m_p >= m_end)
                return fail();
            if (*m_p == '>') {
                ++m_p;
                break;
            }
            if (*m_p == '/') {
                if (m_p + 1 >= m_end || m_p[1] != '>')
                    return fail();
                m_p += 2;
                tag.empty = true;
                break;
            }
            std::string_view name;
            if (!spaced || !readName(name) ||
                (!m_checked && (name.substr(0, 5) == "xmlns" || !attributePrefixDeclared(name))))
                return fail();
            skipSpace();
            if (m_p >= m_end || *m_p != '=')
                return fail();
            ++m_p;
            skipSpace();
            if (m_p >= m_end || (*m_p != '"' && *m_p != '\''))
                return fail();
            const char quote = *m_p++;
            const char* valueEnd;
            if (m_checked) {
                valueEnd = findChar(m_p, m_end, quote);
                if (!valueEnd)
                    return fail();
            } else {
                // One scan to the closing quote: a '<' before it is not
                // taken, anything else not plain is read as text.
                const char* v = m_p;
                bool plain = true;
                for (; v < m_end; ++v) {
                    const unsigned char c = static_cast<unsigned char>(*v);
                    if (kPlain.plain[c])
                        continue;
                    if (c == static_cast<unsigned char>(quote))
                        break;
                    if (c == '<')
                        return fail();
                    plain = false;
                }
                if (v >= m_end)
                    return fail();
                valueEnd = v;
                if (!plain && !readText(m_p, valueEnd, nullptr))
                    return fail();
                for (size_t k = 0; k < tag.attrCount; ++k)
                    if (sameName(tag.attrs[k].name, name))
                        return fail();
            }
            if (tag.attrCount == sizeof(tag.attrs) / sizeof(tag.attrs[0]))
                return fail();
            tag.attrs[tag.attrCount++] = Attr{name, std::string_view(m_p, valueEnd - m_p)};
            m_p = valueEnd + 1;
        }
        if (!tag.empty) {
            if (m_depth == kMaxDepth)
                return fail();
            m_stack[m_depth++] = q;
        }
        return true;
    }

    bool failed() const { return m_failed; }
    size_t depth() const { return m_depth; }

    // Makes an end tag of this name at the outer level end the body (then
    // closed() is true, and position() is at its '>'), rather than fail.
    void stopAt(std::string_view closeName) { m_closeName = closeName; }
    bool closed() const { return m_closed; }
    // For a body that already read cleanly: what a first pass checked
    // (attribute values, names) is not checked again.
    void bodyChecked() { m_checked = true; }
    const char* position() const { return m_p; }

private:
    bool fail()
    {
        m_failed = true;
        return false;
    }

    // Both scan with a local pointer: stepping the member itself stores
    // it on every byte, as a char store may alias it.
    bool skipSpace()
    {
        const char* p = m_p;
        while (p < m_end && isSpace(*p))
            ++p;
        const bool moved = p != m_p;
        m_p = p;
        return moved;
    }

    bool readName(std::string_view& name)
    {
        const char* start = m_p;
        const char* p = start;
        while (p < m_end && kNameChars.name[static_cast<unsigned char>(*p)])
            ++p;
        m_p = p;
        if (p == start || (*start >= '0' && *start <= '9') || *start == '-' || *start == '.')
            return false;
        name = std::string_view(start, static_cast<size_t>(p - start));
        return true;
    }

    bool attributePrefixDeclared(std::string_view name)
    {
        const size_t colon = colonOf(name);
        if (colon == std::string_view::npos || m_head.data() == nullptr)
            return true;
        const std::string_view p = name.substr(0, colon);
        if (p == "xml")
            return true;
        if (p == m_lastPrefix)
            return true;
        std::string decl("xmlns:");
        decl.append(p).append("=");
        if (m_head.find(decl) == std::string_view::npos)
            return false;
        m_lastPrefix = p;
        return true;
    }

    static std::string_view localOf(std::string_view q)
    {
        const size_t colon = colonOf(q);
        return colon == std::string_view::npos ? q : q.substr(colon + 1);
    }

    const char* m_p;
    const char* m_end;
    std::string_view m_prefix;
    std::string_view m_head;
    std::string_view m_lastPrefix;
    std::string_view m_stack[kMaxDepth];
    std::string_view m_closeName;
    size_t m_depth = 0;
    bool m_failed = false;
    bool m_closed = false;
    bool m_checked = false;
};

// Reads the body from begin up to the end tag closeName at the outer
// level: whether it reads cleanly, with every text well formed. The end
// tag's start goes to bodyEnd, its '>' to closeAt. One pass finds the end
// and checks what stands before it: no '<' of the body can hide from the
// reader (text and attribute values hold none), so the first such end tag
// is the one the reader stops at.
bool bodyTaken(const char* begin, const char* end, std::string_view prefix, std::string_view head,
               std::string_view closeName, const char*& bodyEnd, const char*& closeAt)
{
    BodyReader reader(begin, end, prefix, head);
    reader.stopAt(closeName);
    const char* tb;
    const char* te;
    Tag tag;
    for (;;) {
        const bool more = reader.next(tb, te, tag);
        if (tb != te && !readText(tb, te, nullptr))
            return false;
        if (!more)
            break;
    }
    if (reader.failed() || !reader.closed())
        return false;
    bodyEnd = te;
    closeAt = reader.position();
    return true;
}

OXName nameOfLocal(std::string_view local)
{
    if (local == "r")
        return OXName(OX_r);
    if (local == "rPh")
        return OXName(OX_rPh);
    if (local == "is")
        return OXName(OX_is);
    return OXName();
}

// Finds the first start tag of sheetData (any prefix) in [b, e).
const char* findSheetDataTag(const char* b, const char* e, std::string_view& prefix)
{
    static const std::string_view kName("sheetData");
    std::string_view all(b, static_cast<size_t>(e - b));
    for (size_t at = all.find(kName); at != std::string_view::npos; at = all.find(kName, at + 1)) {
        const size_t after = at + kName.size();
        if (after >= all.size() || !(isSpace(all[after]) || all[after] == '>' || all[after] == '/'))
            continue;
        if (at >= 1 && all[at - 1] == '<') {
            prefix = std::string_view();
            return b + at - 1;
        }
        if (at >= 2 && all[at - 1] == ':') {
            size_t s = at - 1;
            while (s > 0 && isNameChar(all[s - 1]) && all[s - 1] != ':')
                --s;
            if (s > 0 && all[s - 1] == '<' && s < at - 1) {
                prefix = all.substr(s, at - 1 - s);
                return b + s - 1;
            }
        }
    }
    return nullptr;
}

// An attribute's value as the tree reads it, in UTF-8: most values need
// no decoding and are their own bytes; others are decoded into scratch.
std::string_view attrText(std::string_view raw, std::string& scratch)
{
    for (char c : raw)
        if (c == '&' || c == '\t' || c == '\n' || c == '\r') {
            scratch.clear();
            readText(raw.data(), raw.data() + raw.size(), &scratch);
            for (char& k : scratch)
                if (k == '\t' || k == '\n' || k == '\r')
                    k = ' ';
            return scratch;
        }
    return raw;
}

void startStreamed(OoxXlsDocument& d, const Tag& tag)
{
    std::string scratch;
    auto attr = [&tag, &scratch](std::string_view name, bool& present) {
        for (size_t k = 0; k < tag.attrCount; ++k) {
            if (tag.attrs[k].name == name) {
                present = true;
                return attrText(tag.attrs[k].raw, scratch);
            }
        }
        present = false;
        return std::string_view();
    };
    bool present;
    if (tag.local == "c") {
        d.colNo = OoxXlsDocument::getColNumber(attr("r", present));
        d.setCellType(attr("t", present));
        d.setCellStyle(attr("s", present));
    } else if (tag.local == "row") {
        const std::string_view r = attr("r", present);
        d.rowStart(present, r);
    } else if (tag.local == "is") {
        d.inlineText.remove();
        d.inlinePhonetic.remove();
    }
}

// The end of a gathered value (open[depth] is v or t, its parents below).
void finishCapture(OoxXlsDocument& d, const std::string_view* open, size_t depth,
                   const std::string& text)
{
    if (open[depth] == "v") {
        d.cellValue(text, nullptr);
        return;
    }
    const UnicodeString s = UnicodeString::fromUTF8(text);
    const OXName p = depth >= 1 ? nameOfLocal(open[depth - 1]) : OXName();
    const OXName gp = depth >= 2 ? nameOfLocal(open[depth - 2]) : OXName();
    UnicodeString t(s);
    OoxXlsDocument::parseHexCode(t);
    d.textRun(t, p, gp);
}

// Whether the XML declaration at the start of head names no encoding
// other than UTF-8.
bool declaredUtf8(std::string_view head)
{
    if (head.substr(0, 3) == "\xEF\xBB\xBF")
        head.remove_prefix(3);
    if (head.substr(0, 5) != "<?xml")
        return true;
    const size_t close = head.find("?>");
    if (close == std::string_view::npos)
        return false;
    const std::string_view decl = head.substr(0, close);
    const size_t at = decl.find("encoding");
    if (at == std::string_view::npos)
        return true;
    size_t i = at + 8;
    while (i < decl.size() && isSpace(decl[i]))
        ++i;
    if (i >= decl.size() || decl[i] != '=')
        return false;
    ++i;
    while (i < decl.size() && isSpace(decl[i]))
        ++i;
    if (i >= decl.size() || (decl[i] != '"' && decl[i] != '\''))
        return false;
    const char quote = decl[i++];
    const size_t end = decl.find(quote, i);
    if (end == std::string_view::npos)
        return false;
    std::string name(decl.substr(i, end - i));
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name == "utf-8" || name == "utf8";
}

// Asks for the pages of a grown buffer in one call: taking a fault on
// the first write to each page costs as much as inflating into it.
void prefault(char* p, size_t size)
{
#ifdef MADV_POPULATE_WRITE
    constexpr uintptr_t kPage = 4096;
    const uintptr_t b = (reinterpret_cast<uintptr_t>(p) + kPage - 1) & ~(kPage - 1);
    const uintptr_t e = (reinterpret_cast<uintptr_t>(p) + size) & ~(kPage - 1);
    if (e > b)
        (void)madvise(reinterpret_cast<void*>(b), e - b, MADV_POPULATE_WRITE);
#else
    (void)p;
    (void)size;
#endif
}

} // namespace

bool OoxXlsDocument::splitSheetPart(const UnicodeString& target, SheetPart& part) const
{
    std::istream* in = target.isEmpty() ? nullptr : getRelationshipStream(target);
    if (!in)
        return false;
    // Read straight into one malloc'd buffer: growing a large block with
    // realloc moves its pages instead of copying them.
    size_t capacity = 0;
    for (;;) {
        if (part.size == capacity) {
            const size_t grown = capacity ? capacity * 2 : size_t(1) << 20;
            if (capacity >= kMaxInMemoryPart + 1)
                return false;
            const size_t next = grown > kMaxInMemoryPart + 1 ? kMaxInMemoryPart + 1 : grown;
            char* moved = static_cast<char*>(std::realloc(part.data.get(), next));
            if (!moved)
                return false;
            (void)part.data.release();
            part.data.reset(moved);
            prefault(moved + capacity, next - capacity);
            capacity = next;
        }
        in->read(part.data.get() + part.size, static_cast<std::streamsize>(capacity - part.size));
        const size_t got = static_cast<size_t>(in->gcount());
        part.size += got;
        if (part.size > kMaxInMemoryPart)
            return false;
        if (got == 0 || !*in)
            break;
    }
    // The body is held as pointers into the buffer: no change to it after this.
    const char* b = part.data.get();
    if (!b)
        return false;
    const char* e = b + part.size;
    std::string_view prefix;
    const char* tag = findSheetDataTag(b, e, prefix);
    if (!tag)
        return false;
    // What stands before the cells must be plain markup in UTF-8.
    const std::string_view head(b, static_cast<size_t>(tag - b));
    if (head.find("<!") != std::string_view::npos ||
        head.find("AlternateContent") != std::string_view::npos)
        return false;
    if (!head.empty() && head[0] != '<' && head.substr(0, 3) != "\xEF\xBB\xBF")
        return false;
    if (!declaredUtf8(head))
        return false;
    // The end of the start tag: attribute values hold no '>' unquoted.
    const char* p = tag + 1;
    char quote = 0;
    for (; p < e; ++p) {
        if (quote) {
            if (*p == quote)
                quote = 0;
        } else if (*p == '"' || *p == '\'') {
            quote = *p;
        } else if (*p == '>') {
            break;
        }
    }
    if (p >= e)
        return false;
    const char* tagEnd = p + 1;
    const bool selfClosed = p[-1] == '/';
    const char* bodyEnd = tagEnd;
    const char* after = tagEnd;
    if (!selfClosed) {
        std::string close;
        if (!prefix.empty())
            close.append(prefix).append(":");
        close.append("sheetData");
        const char* closeAt = nullptr;
        // The start tag of sheetData may declare prefixes too.
        if (!bodyTaken(tagEnd, e, prefix, std::string_view(b, static_cast<size_t>(tagEnd - b)),
                       close, bodyEnd, closeAt))
            return false;
        after = closeAt + 1;
    }
    part.skeleton.assign(b, static_cast<size_t>(tag - b));
    part.skeleton.append(tag, static_cast<size_t>((selfClosed ? p - 1 : p) - tag));
    part.skeleton.append("/>");
    part.skeleton.append(after, static_cast<size_t>(e - after));
    part.bodyBegin = tagEnd;
    part.bodyEnd = bodyEnd;
    part.prefix.assign(prefix.data(), prefix.size());
    return true;
}

void OoxXlsDocument::loadSkeleton(const UnicodeString& target, const std::string& skeleton)
{
    const OoxZipFile* package = getPackage();
    ZtCommonNS::ZtZipFileEntry* entry = package ? package->getFileEntry(target) : nullptr;
    closePart();
    m_savedWalks.clear();
    m_partEntry = entry;
    if (!entry)
        return;
    m_skeleton.reset(new std::istringstream(skeleton));
    // A break of the skeleton is the sheet part's, not one of the workbook
    // whose handler reads the sheet.
    loadEntryFrom(entry, package, *m_skeleton);
    setParse();
}

void OoxXlsDocument::streamCells()
{
    OoxXlsDocument& d = *this;
    const char* b = m_cellsBegin;
    const char* e = m_cellsEnd;
    m_cellsBegin = m_cellsEnd = nullptr;
    // The body was checked whole when the part was split.
    BodyReader reader(b, e, m_cellsPrefix, std::string_view());
    reader.bodyChecked();
    const char* tb;
    const char* te;
    Tag tag;
    // The open elements' local names, for the parents a text run looks at.
    std::string_view open[kMaxDepth + 1];
    size_t depth = 0;
    // Inside a value or text element: its text is gathered, its children
    // have no events of their own.
    size_t captureDepth = 0;
    std::string text;
    for (;;) {
        const bool more = reader.next(tb, te, tag);
        if (captureDepth)
            readText(tb, te, &text);
        if (!more)
            break;
        if (tag.end) {
            if (depth == 0)
                break;
            --depth;
            if (captureDepth) {
                if (depth + 1 > captureDepth)
                    continue;
                captureDepth = 0;
                finishCapture(*this, open, depth, text);
                continue;
            }
            if (tag.local == "is")
                d.inlineEnd();
            continue;
        }
        if (captureDepth) {
            if (!tag.empty)
                open[depth++] = tag.local;
            continue;
        }
        startStreamed(*this, tag);
        if (tag.local == "v" || tag.local == "t") {
            text.clear();
            if (tag.empty) {
                open[depth] = tag.local;
                finishCapture(*this, open, depth, text);
            } else {
                open[depth++] = tag.local;
                captureDepth = depth;
            }
            continue;
        }
        if (tag.empty) {
            if (tag.local == "is")
                d.inlineEnd();
            continue;
        }
        open[depth++] = tag.local;
    }
    // The body read cleanly when the part was split: anything else is a
    // fault of this reader, never a reason to drop cells silently.
    if (reader.failed())
        throw OoxOdfUtil::OoxOdfError(QF_ERR_FORMAT);
}

} // namespace Vyr_Txxlsx
