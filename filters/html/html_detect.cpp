// The META charset declaration that settles a page's character set, and
// the tag readers of the extractor: element names, skipping to a text,
// attribute values.
#include "html_internal.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace vyrhtml {

namespace {

constexpr int kMaxElemName = 128;

bool isNameEnd(uint32_t c)
{
    // "/" ends a name too, so that <br/> is a BR.
    return c == 0 || c == 0x09 || c == 0x0A || c == 0x0D || c == ' ' || c == '>' || c == '/';
}

bool equalsNoCase(uint32_t c, char a)
{
    uint32_t u = static_cast<unsigned char>(a);
    if (c >= 'a' && c <= 'z')
        c -= 'a' - 'A';
    if (u >= 'a' && u <= 'z')
        u -= 'a' - 'A';
    return c == u;
}

} // namespace

// ---- the declaration --------------------------------------------------------

int THtmlExtractor::IrsFindCharset()
{
    // An XHTML page names its set in the XML declaration; a META charset
    // overrules it.
    const std::string xmlEncoding = ReadXmlDeclarationEncoding();
    while (!m_reader->IsEOF()) {
        const uint32_t* p = m_reader->GetUniPtr();
        if (p[0] == '<' && p[1] == '/') {
            m_reader->IncPos(2);
            GetElemType();
            SkipTagRest();
        } else if (p[0] == '<') {
            m_reader->IncPos(1);
            const int id = GetElemType();
            Log("Get elem type: %i\r\n", id);
            if (id == kElemMeta) {
                if (Htm_getcharset())
                    return 0;
            } else {
                SkipTagRest();
            }
        } else if (!m_reader->IncPos(1)) {
            break;
        }
    }
    if (!xmlEncoding.empty()) {
        std::snprintf(m_driver->m_charset, sizeof m_driver->m_charset, "%.*s",
                      static_cast<int>(sizeof m_driver->m_charset) - 1, xmlEncoding.c_str());
        ToUpperString(m_driver->m_charset);
        TakeCharsetLabel();
    }
    return 0;
}

// The encoding an XML declaration at the start of the page names
// (<?xml version="1.0" encoding="windows-1251"?>), empty without one. The
// reader ends past the declaration, or where it stood.
std::string THtmlExtractor::ReadXmlDeclarationEncoding()
{
    constexpr int kMaxDeclaration = 1024;
    const uint32_t* p = m_reader->GetUniPtr();
    if (p[0] == 0xFEFF) {
        m_reader->IncPos(1);
        p = m_reader->GetUniPtr();
    }
    if (!TUniChar::EqualsWithAscii(p, "<?xml", 5))
        return std::string();
    m_reader->IncPos(5);
    // The declaration up to "?>", narrowed to bytes: its names and values
    // are ASCII.
    std::string decl;
    for (int n = 0; n < kMaxDeclaration && !m_reader->IsEOF(); ++n) {
        const uint32_t* q = m_reader->GetUniPtr();
        if (q[0] == '?' && q[1] == '>') {
            m_reader->IncPos(2);
            break;
        }
        if (q[0] == '>' || q[0] == '<')
            break;
        decl += static_cast<char>(q[0] & 0xFF);
        if (!m_reader->IncPos(1))
            break;
    }
    const size_t at = decl.find("encoding");
    if (at == std::string::npos)
        return std::string();
    size_t i = at + 8;
    while (i < decl.size() &&
           (decl[i] == ' ' || decl[i] == '\t' || decl[i] == '\r' || decl[i] == '\n'))
        ++i;
    if (i >= decl.size() || decl[i] != '=')
        return std::string();
    ++i;
    while (i < decl.size() &&
           (decl[i] == ' ' || decl[i] == '\t' || decl[i] == '\r' || decl[i] == '\n'))
        ++i;
    if (i >= decl.size() || (decl[i] != '"' && decl[i] != '\''))
        return std::string();
    const size_t end = decl.find(decl[i], i + 1);
    return end == std::string::npos ? std::string() : decl.substr(i + 1, end - i - 1);
}

int THtmlExtractor::Htm_getcharset()
{
    if (!ReadMetaCharset())
        return 0;
    TakeCharsetLabel();
    return 1;
}

// The set the label in the driver's charset value names, taken as the
// page's where it may overrule the sniff.
void THtmlExtractor::TakeCharsetLabel()
{
    const char* v = m_driver->m_charset;
    // A page the sniff found to be UTF-16 is UTF-16 whatever it declares: its
    // declaration was read out of UTF-16 text, and 8-bit decoding of it
    // would give nothing readable.
    if (m_driver->SourceSetIs("UTF-16"))
        return;
    // The label table of browsers and mail programs names the decoder.
    // A declared Chinese or Korean set, HZ or UTF-7 wins even over bytes
    // the sniff took for UTF-8 (their pages are often mislabelled the other
    // way round); any other declaration leaves a sniffed UTF-8 as it is.
    const char* decoder = VYR_LookupCharsetLabel(v);
    if (decoder &&
        NameIsAnyOf(decoder, {"GB18030", "Big5-HKSCS", "KoreanKSC", "HZ-GB-2312", "UTF-7"})) {
        m_driver->SetSourceSet(decoder);
        return;
    }
    if (m_driver->SourceSetIs("UTF-8"))
        return;
    if (decoder) {
        // A page read as 8-bit text that names a 16-bit set is not in one:
        // browsers take it for UTF-8.
        m_driver->SetSourceSet(VYR_GetGroupCharWidth(decoder) == 1 ? decoder : "UTF-8");
        return;
    }
    // Names of the converter's own sets beyond the table.
    if (NameIsAnyOf(v, {"WINDOWS31J", "X-WIN31J"}))
        m_driver->SetSourceSet("WINDOWS31J");
    else if (NameIsAnyOf(v, {"ISO-2022-JP-2004"}))
        m_driver->SetSourceSet("ISO-2022-JP-2004");
    else if (NameIsAnyOf(v, {"EUC-JIS-2004"}))
        m_driver->SetSourceSet("EUC-JIS-2004");
    else if (NameIsAnyOf(v, {"Shift_JIS-2004"}))
        m_driver->SetSourceSet("Shift_JIS-2004");
    else if (NameIsAnyOf(v, {"X-EUC-JP-FIX", "EUC-JP-FIX"}))
        m_driver->SetSourceSet("EUC-JP");
    else
        TakeDeclaredSet(v);
}

namespace {

bool isSpace(uint32_t c)
{
    return c == ' ' || c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D;
}

bool equalsAscii(const std::string& a, const char* b)
{
    return VYR_stricmp(a.c_str(), b) == 0;
}

// The charset a CONTENT value names ("text/html; charset=koi8-r"), as
// browsers find it: after "charset", blanks, "=" and blanks, a quoted value
// or one that runs to a blank or ";". Empty when it names none.
std::string charsetOfContent(const std::string& content)
{
    for (size_t at = 0; at + 7 <= content.size(); ++at) {
        if (strncasecmp(content.c_str() + at, "charset", 7) != 0)
            continue;
        size_t i = at + 7;
        while (i < content.size() && isSpace(static_cast<unsigned char>(content[i])))
            ++i;
        if (i >= content.size() || content[i] != '=')
            continue;
        ++i;
        while (i < content.size() && isSpace(static_cast<unsigned char>(content[i])))
            ++i;
        if (i >= content.size())
            return std::string();
        const char q = content[i];
        if (q == '"' || q == '\'') {
            const size_t end = content.find(q, i + 1);
            return end == std::string::npos ? std::string() : content.substr(i + 1, end - i - 1);
        }
        size_t end = i;
        while (end < content.size() && !isSpace(static_cast<unsigned char>(content[end])) &&
               content[end] != ';')
            ++end;
        return content.substr(i, end - i);
    }
    return std::string();
}

} // namespace

// The attributes of the META tag at the reader, as browsers read them
// before the page: a CHARSET attribute names the set; a CONTENT attribute
// names it only beside HTTP-EQUIV="Content-Type" (a CONTENT of a NAME
// attribute is data, whatever it holds). The label goes into the driver's
// charset value, upper-cased; false when the tag names none. The reader
// ends past the tag.
bool THtmlExtractor::ReadMetaCharset()
{
    constexpr size_t kMaxAttr = 1024; // longer names and values are cut
    std::string charset, content;
    bool haveCharset = false, contentType = false;
    auto peek = [this]() { return *m_reader->GetUniPtr(); };
    auto atEnd = [this, &peek]() { return peek() == 0 && m_reader->IsEOF(); };
    for (int attrs = 0; attrs < 256 && !atEnd(); ++attrs) {
        while (!atEnd() && (isSpace(peek()) || peek() == '/'))
            m_reader->IncPos(1);
        if (atEnd() || peek() == '>')
            break;
        std::string name, value;
        while (!atEnd() && !isSpace(peek()) && peek() != '>' && peek() != '=' &&
               (name.empty() || peek() != '/')) {
            if (name.size() < kMaxAttr)
                name += static_cast<char>(peek() & 0xFF);
            m_reader->IncPos(1);
        }
        while (!atEnd() && isSpace(peek()))
            m_reader->IncPos(1);
        if (!atEnd() && peek() == '=') {
            m_reader->IncPos(1);
            while (!atEnd() && isSpace(peek()))
                m_reader->IncPos(1);
            const uint32_t q = peek();
            if (q == '"' || q == '\'') {
                m_reader->IncPos(1);
                while (!atEnd() && peek() != q) {
                    if (value.size() < kMaxAttr)
                        value += static_cast<char>(peek() & 0xFF);
                    m_reader->IncPos(1);
                }
                if (!atEnd())
                    m_reader->IncPos(1);
            } else {
                while (!atEnd() && !isSpace(peek()) && peek() != '>') {
                    if (value.size() < kMaxAttr)
                        value += static_cast<char>(peek() & 0xFF);
                    m_reader->IncPos(1);
                }
            }
        }
        if (equalsAscii(name, "charset") && !haveCharset) {
            haveCharset = true;
            charset = value;
        } else if (equalsAscii(name, "content") && content.empty()) {
            content = value;
        } else if (equalsAscii(name, "http-equiv")) {
            contentType = contentType || equalsAscii(value, "content-type");
        }
    }
    SkipTagRest();
    if (!haveCharset && contentType)
        charset = charsetOfContent(content);
    // Blanks around the label are no part of it.
    while (!charset.empty() && isSpace(static_cast<unsigned char>(charset.back())))
        charset.pop_back();
    const size_t first = charset.find_first_not_of(" \t\r\n\f");
    if (charset.empty() || first == std::string::npos)
        return false;
    std::snprintf(m_driver->m_charset, sizeof m_driver->m_charset, "%.*s",
                  static_cast<int>(sizeof m_driver->m_charset) - 1, charset.c_str() + first);
    ToUpperString(m_driver->m_charset);
    return true;
}

// Any other set the converter reads, under any of its names: a Cyrillic,
// Greek, Thai, Central or Western European page is written in the set it
// declares, and read in any other it gives nothing readable. Bytes the
// sniff found to spell UTF-8 never come here: no 8-bit set, Latin-1 under
// any of its names included, replaces UTF-8. A name the converter
// does not know changes nothing. Neither does a 16- or 32-bit set: the
// declaration was just read as 8-bit text, so the page is not in one. Nor
// does ASCII: pages that declare it hold Latin-1 letters all the same.
void THtmlExtractor::TakeDeclaredSet(const char* value)
{
    char set[sizeof m_driver->m_srcInfo->GroupName] = {};
    if (VYR_GetGroupName(value, set, sizeof set) <= 0)
        return;
    if (VYR_GetGroupCharWidth(set) != 1 || VYR_stricmp(set, "US-ASCII") == 0)
        return;
    TUniFileCConv probe(set, 1, UnitSetName(), HostIsBigEndian());
    if (probe.GetError() == 0)
        m_driver->SetSourceSet(set);
}

// ---- tag readers --------------------------------------------------------------

int THtmlExtractor::IsBlank(uint32_t c)
{
    return c == 0x09 || c == 0x0A || c == 0x0D || c == ' ' || c == '"' || c == '\'';
}

int THtmlExtractor::GetElemType()
{
    const uint32_t* p = m_reader->GetUniPtr();
    int length = 0;
    if (TUniChar::EqualsWithAscii(p, "!--", 3)) {
        length = 3;
    } else {
        while (length < kMaxElemName && !isNameEnd(p[length]))
            ++length;
        if (length >= kMaxElemName || length == 0)
            return kElemNone;
    }
    const uint32_t first = p[0] >= 'a' && p[0] <= 'z' ? p[0] - ('a' - 'A') : p[0];
    for (const ELEMENT* e = theElements; e->name; ++e) {
        // Equal over the name's length and no longer: a whole name.
        if (static_cast<unsigned char>(e->name[0]) == first &&
            TUniChar::EqualsWithAsciiNoCase(p, e->name, length) && e->name[length] == '\0') {
            m_reader->IncPos(length);
            return e->id;
        }
    }
    return kElemNone;
}

int THtmlExtractor::HtmlElemSeek(const char* text)
{
    const int n = static_cast<int>(std::strlen(text));
    const uint32_t first = static_cast<unsigned char>(text[0]);
    const uint32_t firstLower = first >= 'A' && first <= 'Z' ? first + ('a' - 'A') : first;
    for (;;) {
        const uint32_t* p = m_reader->GetUniPtr();
        if ((p[0] == first || p[0] == firstLower) && TUniChar::EqualsWithAsciiNoCase(p, text, n)) {
            m_reader->IncPos(n);
            return 1;
        }
        if (!m_reader->IncPos(1))
            return 0;
    }
}

// Moves past the ">" that ends the current tag; a ">" inside a quoted
// attribute value (script in an onclick, JSON in a data attribute) is part
// of the value. A quote opens a value only right after "=", as browsers
// read it. A value whose closing quote does not come within kMaxQuoted
// characters, or before the end of the page, is taken for a stray quote:
// the tag then ends at the first ">" after it, so that one broken
// attribute does not swallow the page.
int THtmlExtractor::SkipTagRest()
{
    constexpr int64_t kMaxQuoted = 0x4000; // well inside the reader's slide
    uint32_t quote = 0, last = 0;
    int64_t quoteAt = 0;
    // Back to the stray quote: the tag ends at the first ">" after it.
    auto stray = [&]() {
        m_reader->DecPos(static_cast<int>(m_reader->GetAbsolutePos() - quoteAt - 1));
        return HtmlElemSeek(">");
    };
    for (;;) {
        const uint32_t c = *m_reader->GetUniPtr();
        if (c == 0 && m_reader->IsEOF())
            return quote ? stray() : 0;
        if (quote) {
            if (c == quote)
                quote = 0;
            else if (m_reader->GetAbsolutePos() - quoteAt > kMaxQuoted)
                return stray();
        } else if (c == '>') {
            m_reader->IncPos(1);
            return 1;
        } else if ((c == '"' || c == '\'') && last == '=') {
            quote = c;
            quoteAt = m_reader->GetAbsolutePos();
        }
        if (!(c == ' ' || c == 0x09 || c == 0x0A || c == 0x0D || c == 0x0C))
            last = c;
        if (!m_reader->IncPos(1))
            return quote ? stray() : 0;
    }
}

int THtmlExtractor::ReaderPosEqualsAttributeName(const char* name, int* length)
{
    const uint32_t* p = m_reader->GetUniPtr();
    int i = 0;
    for (const char* q = name; *q; ++q) {
        for (;;) {
            const uint32_t c = p[i];
            if (c == 0)
                return 0; // the end of the decoded characters
            ++i;
            if (equalsNoCase(c, *q))
                break;
            if (!IsBlank(c))
                return 0;
        }
    }
    *length = i;
    return 1;
}

int THtmlExtractor::HtmlAttrSeek(const char* name)
{
    for (;;) {
        const uint32_t c = *m_reader->GetUniPtr();
        if (c == '>' || (c == 0 && m_reader->IsEOF()))
            return 0;
        int length = 0;
        // A match that starts at a blank is the one at the next character,
        // so blanks are stepped over here and not searched from.
        if (!IsBlank(c) && ReaderPosEqualsAttributeName(name, &length)) {
            m_reader->IncPos(length);
            break;
        }
        if (!m_reader->IncPos(1))
            return 0;
    }
    auto peek = [this]() { return *m_reader->GetUniPtr(); };
    if (std::strcmp(name, "CHARSET=") == 0) {
        char* value = m_driver->m_charset;
        std::memset(m_driver->m_charset, 0, sizeof m_driver->m_charset);
        // Quotes around the value (charset="utf-8") are stripped.
        while (IsBlank(peek()))
            m_reader->IncPos(1);
        int n = 0;
        while (n < static_cast<int>(sizeof m_driver->m_charset) - 1) {
            const uint32_t c = peek();
            if (c == '>' || (c == 0 && m_reader->IsEOF()))
                break;
            m_reader->IncPos(1);
            if (IsBlank(c) || c == ';' || c == ',' || c == '/')
                break;
            value[n++] = static_cast<char>(c & 0xFF);
        }
        value[n] = '\0';
        ToUpperString(value);
        return 1;
    }
    if (std::strcmp(name, "TYPE=") == 0) {
        while (IsBlank(peek()))
            m_reader->IncPos(1);
        const uint32_t c = peek();
        if (c == '>' || c == 0)
            return 0;
        m_reader->IncPos(1);
        const int type = c == 'A' ? 3 : c == 'a' ? 2 : c == 'I' ? 5 : c == 'i' ? 4 : 1;
        const uint32_t next = peek();
        return next == '>' || IsBlank(next) ? type : 0;
    }
    if (std::strcmp(name, "START=") == 0 || std::strcmp(name, "VALUE=") == 0) {
        while (IsBlank(peek()) || peek() == '0')
            m_reader->IncPos(1);
        char digits[10];
        int n = 0;
        for (;;) {
            const uint32_t c = peek();
            if (c >= '0' && c <= '9' && n < 9) {
                digits[n++] = static_cast<char>(c);
                m_reader->IncPos(1);
                continue;
            }
            if (c == '>' || c == 0 || IsBlank(c))
                break;
            return 0; // anything else voids the value
        }
        digits[n] = '\0';
        return n > 0 ? std::atoi(digits) : 0;
    }
    if (std::strcmp(name, "COMPACT") == 0)
        return 1;
    return 0;
}

// The value of an attribute of the tag whose name ended at tagStart, in
// whatever order the tag's attributes stand; the reader is left where the
// search stopped.
int THtmlExtractor::AttrFromTagStart(const char* name, int64_t tagStart)
{
    const int64_t back = m_reader->GetAbsolutePos() - tagStart;
    if (back > 0 && back <= kBufSlide)
        m_reader->DecPos(static_cast<int>(back));
    return HtmlAttrSeek(name);
}

} // namespace vyrhtml
