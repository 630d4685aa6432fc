// MIME header values: media type, boundary, charset and transfer encoding
// of the message and of its parts. Parameters are found by name (RFC 2045
// tokens unquoted or quoted strings), never by the position of a quote.
#include "eml_internal.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <vector>

namespace vyreml {

namespace {

struct KindRow {
    const char* prefix;
    int32_t kind;
};

// Rows are tried from the top and match as prefixes, so "APPLICATION" takes in every application
// subtype. The prefixes must be in upper case, as upperHead() delivers the value, and no longer
// than the 32 bytes it keeps.
const KindRow kMessageKinds[] = {
    {"MULTIPART/ALTERNATIVE", kKindAlternative},
    {"MULTIPART/REPORT", kKindReport},
    {"IMAGE/JPEG", kKindJpeg},
    {"IMAGE/GIF", kKindGif},
    {"MULTIPART/RELATED", kKindRelated},
    {"MULTIPART/MIXED", kKindMixed},
    {"APPLICATION", kKindApplication},
    {"TEXT/PLAIN", kKindPlain},
    {"TEXT/HTML", kKindHtml},
    {"MULTIPART/DIGEST", kKindDigest},
};

// The first 32 bytes of value behind its white space, upper-cased.
void upperHead(const char* value, char (&buf)[33])
{
    // With all 33 bytes cleared, the 32 copied at most are always followed by a terminator.
    std::memset(buf, 0, sizeof buf);
    while (*value && IsSpace(static_cast<unsigned char>(*value)))
        ++value;
    for (int i = 0; i < 32 && value[i]; ++i)
        buf[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(value[i])));
}

// Parameters behind the type do no harm, since only the prefix is compared: "text/plain;
// charset=x" finds the "TEXT/PLAIN" row. A value that fits no row gives none, which the caller
// chooses.
template <size_t N> int32_t lookupKind(const KindRow (&rows)[N], const char* value, int32_t none)
{
    char buf[33];
    upperHead(value, buf);
    for (const KindRow& r : rows)
        if (std::strncmp(buf, r.prefix, std::strlen(r.prefix)) == 0)
            return r.kind;
    return none;
}

bool isTokenEnd(char c)
{
    return c == '\0' || c == ';' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

int32_t transferCode(const char* value)
{
    char buf[33];
    upperHead(value, buf);
    if (std::strncmp(buf, "BASE64", 6) == 0)
        return kXferBase64;
    if (std::strncmp(buf, "QUOTED-PRINTABLE", 16) == 0)
        return kXferQP;
    // The names mail programs give uuencoded bodies (none of them standard).
    for (const char* uu : {"X-UUENCODE", "UUENCODE", "X-UUE", "UUE"}) {
        const size_t n = std::strlen(uu);
        // The name must end here, so "UUE" does not match "UUEX". The index is within buf, as the
        // longest name has 10 characters.
        if (std::strncmp(buf, uu, n) == 0 && isTokenEnd(buf[n]))
            return kXferUuencode;
    }
    return kXferOther;
}

// Reads a parameter value at p: a quoted string (backslash escapes
// honoured; an unclosed one runs to the end of the text) or a token.
void readValue(const char* p, std::string& v)
{
    v.clear();
    if (*p == '"') {
        for (++p; *p && *p != '"'; ++p) {
            // The character behind a backslash is taken as it is, so an escaped quote does not end
            // the value. A backslash that is the last character of the text is kept itself.
            if (*p == '\\' && p[1])
                ++p;
            v += *p;
        }
    } else {
        for (; !isTokenEnd(*p); ++p)
            v += *p;
    }
}

void readValue(const char* p, char* out, size_t room)
{
    std::string v;
    readValue(p, v);
    copyField(out, room, v.data(), v.size());
}

} // namespace

// Copies at most room - 1 bytes and terminates them; with no room nothing is written. Example: the
// bytes 61 62 C3 A9 with room 4 are first cut to 3, but src[3] is the continuation byte A9, so n
// drops to 2 and "ab" is left. Source and target may overlap.
void copyField(char* dst, size_t room, const char* src, size_t n)
{
    if (room == 0)
        return;
    if (n >= room) {
        n = room - 1;
        // Cut before a UTF-8 continuation byte, not inside a character.
        while (n > 0 && (static_cast<unsigned char>(src[n]) & 0xC0) == 0x80)
            --n;
    }
    std::memmove(dst, src, n);
    dst[n] = '\0';
}

// The field name is passed over by its length without being checked, so field must begin with
// "Content-Type:"; a shorter field gives an empty type. "Content-Type: Text/Plain; x=y" gives
// "text/plain".
std::string mediaTypeOf(const std::string& field)
{
    const char* p = field.c_str() + std::min(field.size(), std::strlen("Content-Type:"));
    while (*p == ' ' || *p == '\t')
        ++p;
    std::string t;
    for (; *p && *p != ';' && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n'; ++p)
        t += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return t;
}

const char* skipSpace(const char* p)
{
    while (*p && IsSpace(static_cast<unsigned char>(*p)))
        ++p;
    return p;
}

bool holds(const char* text, const char* what)
{
    return std::strstr(text, what) != nullptr;
}

bool startsWith(const char* text, const char* what)
{
    return std::strncmp(text, what, std::strlen(what)) == 0;
}

// The whole line must be the delimiter. For the boundary "ab", "--ab" and "--ab--" match, the
// second as closing, while "--abc" and "--ab-" do not. An empty boundary matches nothing, and
// closing is set only when the result is true.
bool isDelimiter(const std::string& line, const std::string& boundary, bool* closing)
{
    const size_t b = boundary.size();
    if (b == 0 || line.size() < b + 2 || line[0] != '-' || line[1] != '-' ||
        line.compare(2, b, boundary) != 0)
        return false;
    size_t i = b + 2;
    const bool close = line.size() >= i + 2 && line[i] == '-' && line[i + 1] == '-';
    if (close)
        i += 2;
    // Transport padding: blanks and tabs behind the boundary.
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    if (i != line.size())
        return false;
    if (closing)
        *closing = close;
    return true;
}

// The first parameter of that name wins, whatever its case. A name counts only outside quotes and
// behind a separator, and only if '=' follows: in x="charset=a"; charset=b the value is b, and
// "mycharset=" is passed over. Without a match out keeps what it held.
bool paramValue(const char* text, const char* name, std::string& out)
{
    const size_t n = std::strlen(name);
    bool quoted = false;
    // Starting as if behind a semicolon lets a name at the very start of the text match.
    char prev = ';';
    for (const char* p = text; *p; ++p) {
        if (*p == '"') {
            quoted = !quoted;
        } else if (!quoted && (prev == ';' || prev == ' ' || prev == '\t' || prev == ':') &&
                   strncasecmp(p, name, n) == 0) {
            const char* q = p + n;
            while (*q == ' ' || *q == '\t')
                ++q;
            if (*q == '=') {
                ++q;
                while (*q == ' ' || *q == '\t')
                    ++q;
                readValue(q, out);
                return true;
            }
        }
        prev = *p;
    }
    return false;
}

bool paramValue(const char* text, const char* name, char* out, size_t room)
{
    std::string v;
    if (!paramValue(text, name, v))
        return false;
    copyField(out, room, v.data(), v.size());
    return true;
}

bool namesAFile(const char* line)
{
    return holds(line, "filename=") || holds(line, "FileName=") || strcasestr(line, "filename*");
}

bool dispositionIsAttachment(const char* field)
{
    if (strncasecmp(field, "Content-Disposition:", 20) != 0)
        return false;
    const char* p = field + 20;
    while (*p == ' ' || *p == '\t')
        ++p;
    // The token must end behind the word, so "attachments" is not taken for "attachment".
    return strncasecmp(p, "attachment", 10) == 0 && isTokenEnd(p[10]);
}

namespace {

// %XX is one byte; anything else stands for itself.
void percentDecode(const std::string& in, std::string& out)
{
    for (size_t i = 0; i < in.size(); ++i) {
        int a, b;
        // Both hex digits must be there: "%41" becomes "A", while "%4" at the end of the text or
        // "%zz" is copied unchanged.
        if (in[i] == '%' && i + 2 < in.size() &&
            (a = hexValue(static_cast<unsigned char>(in[i + 1]))) >= 0 &&
            (b = hexValue(static_cast<unsigned char>(in[i + 2]))) >= 0) {
            out += static_cast<char>(a * 16 + b);
            i += 2;
        } else {
            out += in[i];
        }
    }
}

} // namespace

// Collects the sections in whatever order they come, then joins them by number. bytes receives the
// value in the charset named by set, not converted; set stays empty when no charset is given.
bool extendedParamValue(const char* text, const char* name, std::string& bytes, std::string& set)
{
    // Sections by number; -1 is the unnumbered "name*=". At most 100
    // sections, each at most one header line long.
    constexpr int kMaxSections = 100;
    struct Section {
        bool present = false;
        bool encoded = false;
        std::string value;
    };
    // Slot 0 is the unnumbered form and section k stands in slot k + 1, hence one slot more than
    // kMaxSections.
    std::vector<Section> sections(kMaxSections + 1);
    const size_t n = std::strlen(name);
    bool quoted = false;
    char prev = ';';
    for (const char* p = text; *p; ++p) {
        if (*p == '"') {
            quoted = !quoted;
        } else if (!quoted && (prev == ';' || prev == ' ' || prev == '\t' || prev == ':') &&
                   strncasecmp(p, name, n) == 0 && p[n] == '*') {
            const char* q = p + n + 1;
            int index = -1;
            bool encoded = false;
            if (*q == '=') {
                encoded = true;
            } else {
                int number = 0, digits = 0;
                // Stopping after 3 digits keeps number at 999 or less, so it cannot overflow; the
                // check below then refuses 100 and above.
                while (std::isdigit(static_cast<unsigned char>(*q)) && digits < 3) {
                    number = number * 10 + (*q - '0');
                    ++q;
                    ++digits;
                }
                if (digits == 0 || number >= kMaxSections)
                    continue;
                index = number;
                if (*q == '*') {
                    encoded = true;
                    ++q;
                }
                if (*q != '=')
                    continue;
            }
            ++q;
            while (*q == ' ' || *q == '\t')
                ++q;
            std::string value;
            readValue(q, value);
            Section& s = sections[static_cast<size_t>(index + 1)];
            // When a section number is repeated, the first one met is kept.
            if (!s.present) {
                s.present = true;
                s.encoded = encoded;
                s.value.swap(value);
            }
        }
        prev = *p;
    }
    bytes.clear();
    set.clear();
    // The unnumbered form wins; otherwise the sections from 0 on, up to the
    // first one missing.
    const bool single = sections[0].present;
    for (size_t i = single ? 0 : 1; i < sections.size() && sections[i].present; ++i) {
        const Section& s = sections[i];
        std::string value = s.value;
        // UTF-8''a%20b has its quotes at 5 and 6: set becomes "UTF-8", the first 7 characters are
        // erased, and "a%20b" decodes to "a b". Without two quotes the value is decoded whole.
        if (s.encoded && (single || i == 1)) {
            // charset'language'text: the first section names the set.
            const size_t a = value.find('\'');
            const size_t b = a == std::string::npos ? a : value.find('\'', a + 1);
            if (b != std::string::npos) {
                set = value.substr(0, a);
                value.erase(0, b + 1);
            }
        }
        // Encoded and plain sections may be mixed; in a plain one a percent sign stands for
        // itself.
        if (s.encoded)
            percentDecode(value, bytes);
        else
            bytes += value;
        if (single)
            break;
    }
    return single || sections[1].present;
}

bool tokenValue(const char* text, char* out, size_t room)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    readValue(text, out, room);
    return true;
}

void analyzeContentType(EmlHobj* h, const char* value)
{
    // The present kind is passed as the fallback, so a type without a row leaves contentKind
    // unchanged.
    h->contentKind = lookupKind(kMessageKinds, value, h->contentKind);
}

void findTransfer(EmlHobj* h, const char* value)
{
    h->transferEnc = transferCode(value);
}

int32_t transferOf(const char* value)
{
    return transferCode(value);
}

// Both fields keep their earlier value when the line names no boundary. h->boundary gets only as
// much as fits its array.
void findBoundary(EmlHobj* h, const char* line)
{
    // Kept whole: a delimiter line matches the boundary of any length.
    if (paramValue(line, "boundary", h->fullBoundary))
        copyField(h->boundary, sizeof h->boundary, h->fullBoundary.data(), h->fullBoundary.size());
}

// A line without a charset parameter leaves the current one in place.
void findChartset(EmlHobj* h, const char* line)
{
    paramValue(line, "charset", h->charset, sizeof h->charset);
}

} // namespace vyreml
