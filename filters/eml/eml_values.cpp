// MIME header values: media type, boundary, charset and transfer encoding
// of the message and of its parts. Parameters are found by name (RFC 2045
// tokens unquoted or quoted strings), never by the position of a quote.
#include "eml_internal.h"

#include <strings.h>

#include <cctype>
#include <cstddef>

namespace vyreml {

namespace {

struct KindRow {
    const char* prefix;
    int32_t kind;
};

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

const KindRow kPartKinds[] = {
    {"MULTIPART/ALTERNATIVE", kKindAlternative},
    {"MULTIPART/RELATED", kKindAlternative},
    {"MULTIPART/MIXED", kKindMixed},
    {"APPLICATION", kKindApplication},
    {"TEXT/PLAIN", kKindPlain},
    {"TEXT/HTML", kKindHtml},
    {"TEXT/ENRICHED", kKindHtml},
    {"IMAGE/JPEG", kKindJpeg},
    {"IMAGE/GIF", kKindGif},
    {"MESSAGE/RFC822", kKindMessage},
    {"MESSAGE/DELIVERY-STATUS", kKindDeliveryStatus},
    {"MULTIPART/APPLEDOUBLE", kKindReport},
};

// The first 32 bytes of value behind its white space, upper-cased.
void upperHead(const char* value, char (&buf)[33])
{
    std::memset(buf, 0, sizeof buf);
    while (*value && IsSpace(static_cast<unsigned char>(*value)))
        ++value;
    for (int i = 0; i < 32 && value[i]; ++i)
        buf[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(value[i])));
}

template <size_t N> int32_t lookupKind(const KindRow (&rows)[N], const char* value, int32_t none)
{
    char buf[33];
    upperHead(value, buf);
    for (const KindRow& r : rows)
        if (std::strncmp(buf, r.prefix, std::strlen(r.prefix)) == 0)
            return r.kind;
    return none;
}

int32_t transferCode(const char* value)
{
    char buf[33];
    upperHead(value, buf);
    if (std::strncmp(buf, "BASE64", 6) == 0)
        return kXferBase64;
    if (std::strncmp(buf, "QUOTED-PRINTABLE", 16) == 0)
        return kXferQP;
    return kXferOther;
}

bool isTokenEnd(char c)
{
    return c == '\0' || c == ';' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Reads a parameter value at p: a quoted string (backslash escapes
// honoured; an unclosed one runs to the end of the text) or a token.
void readValue(const char* p, char* out, size_t room)
{
    std::string v;
    if (*p == '"') {
        for (++p; *p && *p != '"'; ++p) {
            if (*p == '\\' && p[1])
                ++p;
            v += *p;
        }
    } else {
        for (; !isTokenEnd(*p); ++p)
            v += *p;
    }
    copyField(out, room, v.data(), v.size());
}

// A part-level value also ends the same field of the other nesting level
// at its length: the walkers compare the two slots with each other.
void terminateOther(EmlHobj* h, size_t offsetInSlot, size_t len, size_t room)
{
    PartHeader& other = h->part[h->nested ? 0 : 1];
    if (len < room)
        reinterpret_cast<char*>(&other)[offsetInSlot + len] = '\0';
}

} // namespace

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

bool isDelimiter(const char* line, const char* boundary)
{
    const size_t n = std::strlen(boundary);
    return n > 0 && line[0] == '-' && line[1] == '-' && std::strncmp(line + 2, boundary, n) == 0;
}

bool isClosingDelimiter(const char* line, const char* boundary)
{
    const size_t n = std::strlen(boundary);
    return isDelimiter(line, boundary) && line[n + 2] == '-' && line[n + 3] == '-';
}

bool paramValue(const char* text, const char* name, char* out, size_t room)
{
    const size_t n = std::strlen(name);
    bool quoted = false;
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
                readValue(q, out, room);
                return true;
            }
        }
        prev = *p;
    }
    return false;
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
    h->contentKind = lookupKind(kMessageKinds, value, h->contentKind);
}

void analyzeContentType_pre(EmlHobj* h, const char* value)
{
    h->sel().kind = lookupKind(kPartKinds, value, kKindNone);
}

void findTransfer(EmlHobj* h, const char* value)
{
    h->transferEnc = transferCode(value);
}

void findTransfer_pre(EmlHobj* h, const char* value)
{
    h->sel().transfer = transferCode(value);
}

void findBoundary(EmlHobj* h, const char* line)
{
    paramValue(line, "boundary", h->boundary, sizeof h->boundary);
}

void findBoundary_pre(EmlHobj* h, const char* text)
{
    PartHeader& p = h->sel();
    if (!paramValue(text, "boundary", p.boundary, sizeof p.boundary))
        tokenValue(text, p.boundary, sizeof p.boundary);
    terminateOther(h, offsetof(PartHeader, boundary), std::strlen(p.boundary), sizeof p.boundary);
}

void findChartset(EmlHobj* h, const char* line)
{
    paramValue(line, "charset", h->charset, sizeof h->charset);
}

void findChartset_pre(EmlHobj* h, const char* text)
{
    PartHeader& p = h->sel();
    tokenValue(text, p.charset, sizeof p.charset);
    terminateOther(h, offsetof(PartHeader, charset), std::strlen(p.charset), sizeof p.charset);
}

void findChartset_pre_special(EmlHobj* h, const char* line)
{
    PartHeader& p = h->sel();
    if (!paramValue(line, "charset", p.charset, sizeof p.charset))
        return;
    terminateOther(h, offsetof(PartHeader, charset), std::strlen(p.charset), sizeof p.charset);
}

} // namespace vyreml
