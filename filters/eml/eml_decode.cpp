// Transfer decodings (RFC 2045 quoted-printable and base64, RFC 2047
// encoded words) and the normalisation of MIME charset names into the
// converter's names.
#include "eml_internal.h"

#include <cctype>

namespace vyreml {

namespace {

// The value of each byte in the base64 alphabet, -1 outside it.
struct Base64Table {
    signed char value[256];
    Base64Table()
    {
        static const char alphabet[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::memset(value, -1, sizeof value);
        for (int i = 0; i < 64; ++i)
            value[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
    }
};

const Base64Table kBase64;

// =XY with two hexadecimal digits is one byte; any other '=' stays as it is.
void qpDecode(const char* in, size_t n, bool underscoreIsSpace, std::string& out)
{
    const size_t at = out.size();
    out.resize(at + n);
    char* dst = &out[at];
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(in[i]);
        if (c == '=' && i + 2 < n) {
            int a = hexValue(static_cast<unsigned char>(in[i + 1]));
            int b = hexValue(static_cast<unsigned char>(in[i + 2]));
            if (a >= 0 && b >= 0) {
                *dst++ = static_cast<char>(a * 16 + b);
                i += 2;
                continue;
            }
        }
        *dst++ = (underscoreIsSpace && c == '_') ? ' ' : static_cast<char>(c);
    }
    out.resize(static_cast<size_t>(dst - out.data()));
}

struct CharsetRow {
    const char* prefix;
    const char* name;
};

const CharsetRow kCharsets[] = {
    {"ISO-2022-JP", "ISO-2022-JP"},
    {"GB2312", "ChineseGBK"},
    {"GBK", "ChineseGBK"},
    {"BIG5", "ChineseBIG5"},
    {"UTF-8", "UTF-8"},
    {"KS_C_5601-1987", "KoreanKSC"},
    {"EUC-KR", "KoreanKSC"},
    {"ISO-8859-1", "ISO-8859-1"},
    {"UNICODE", "UTF-16LE"},
    {"UTF-7", "UTF-7"},
    {"HZ-GB-2312", "HZ-GB-2312"},
};

} // namespace

int hexValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

void Base64State::decode(const char* text, size_t n, std::string& out)
{
    if (ended)
        return;
    // Bodies are megabytes of base64: the bytes go straight into room made
    // once per line.
    const size_t at = out.size();
    out.resize(at + n / 4 * 3 + 3);
    char* dst = &out[at];
    const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
    for (size_t i = 0; i < n; ++i) {
        // Whole groups of four alphabet characters, the usual case.
        while (count == 0 && i + 4 <= n) {
            const int a = kBase64.value[in[i]], b = kBase64.value[in[i + 1]],
                      c = kBase64.value[in[i + 2]], d = kBase64.value[in[i + 3]];
            if ((a | b | c | d) < 0)
                break;
            const uint32_t g = static_cast<uint32_t>(a << 18 | b << 12 | c << 6 | d);
            dst[0] = static_cast<char>((g >> 16) & 0xFF);
            dst[1] = static_cast<char>((g >> 8) & 0xFF);
            dst[2] = static_cast<char>(g & 0xFF);
            dst += 3;
            i += 4;
        }
        if (i >= n)
            break;
        const unsigned char c = in[i];
        const int v = kBase64.value[c];
        if (v < 0) {
            if (c != '=')
                continue; // outside the alphabet: skipped, as RFC 2045 says
            // Padding ends the data; what follows until the next part is
            // not base64 of this part.
            out.resize(static_cast<size_t>(dst - out.data()));
            finish(out);
            ended = true;
            return;
        }
        acc = (acc << 6) | static_cast<uint32_t>(v);
        if (++count == 4) {
            dst[0] = static_cast<char>((acc >> 16) & 0xFF);
            dst[1] = static_cast<char>((acc >> 8) & 0xFF);
            dst[2] = static_cast<char>(acc & 0xFF);
            dst += 3;
            acc = 0;
            count = 0;
        }
    }
    out.resize(static_cast<size_t>(dst - out.data()));
}

void Base64State::finish(std::string& out)
{
    if (count == 2) {
        out += static_cast<char>((acc >> 4) & 0xFF);
    } else if (count == 3) {
        out += static_cast<char>((acc >> 10) & 0xFF);
        out += static_cast<char>((acc >> 2) & 0xFF);
    }
    acc = 0;
    count = 0;
}

void resetDecoders(EmlHobj* h)
{
    h->b64.reset();
    h->uu.reset();
}

// A part whose text does not end its last line ends quoted-printable with a
// soft line break, or base64 without padding: that text is the part's own
// and is written at its end, never joined to the next part's first line.
int finishDecoders(EmlHobj* h, PartData* part)
{
    std::string rest;
    h->b64.finish(rest);
    if (!h->qpBuf.empty()) {
        qpDecode(h->qpBuf.data(), h->qpBuf.size(), false, rest);
        h->qpBuf.clear();
    }
    return writeRawTo(h, part, rest.data(), rest.size());
}

int atoi_my(const char* pair)
{
    int a = hexValue(static_cast<unsigned char>(pair[0]));
    int b = hexValue(static_cast<unsigned char>(pair[1]));
    return a >= 0 && b >= 0 ? a * 16 + b : -1;
}

int analyzeQF(EmlHobj* h, const char* text, int len, PartData* part)
{
    if (!part)
        return QF_OK;
    size_t n = len > 0 ? static_cast<size_t>(len) : 0;
    if (!h->lineEnded) {
        // A line cut by the line cap or at the window's end: the rest
        // follows as the next line.
        h->qpBuf.append(text, n);
        return QF_OK;
    }
    // Trailing white space was added in transport and is deleted.
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t'))
        --n;
    if (n > 0 && text[n - 1] == '=') {
        h->qpBuf.append(text, n - 1); // a soft line break
        return QF_OK;
    }
    h->qpBuf.append(text, n);
    std::string decoded;
    qpDecode(h->qpBuf.data(), h->qpBuf.size(), false, decoded);
    h->qpBuf.clear();
    int st = writeRawTo(h, part, decoded.data(), decoded.size());
    if (st != QF_OK)
        return st;
    const char last = decoded.empty() ? '\0' : decoded.back();
    if (last == '\r' || last == '\n')
        return QF_OK;
    return WriteCRLFToFile_tmp(h, part);
}

std::string decodeWord(const char* text, size_t n, int form)
{
    std::string decoded;
    if (form == 'B') {
        Base64State s;
        s.decode(text, n, decoded);
        s.finish(decoded);
    } else {
        qpDecode(text, n, true, decoded);
    }
    return decoded;
}

int analyzeBase64_tmpfile(EmlHobj* h, const char* line, int len, PartData* part)
{
    if (!part)
        return QF_OK;
    std::string decoded;
    h->b64.decode(line, len > 0 ? static_cast<size_t>(len) : 0, decoded);
    return writeRawTo(h, part, decoded.data(), decoded.size());
}

namespace {

bool uuBegin(const char* line, size_t n)
{
    // "begin", a blank, an octal mode, a blank, the name.
    if (n < 7 || std::strncmp(line, "begin ", 6) != 0)
        return false;
    size_t i = 6;
    const size_t digits = i;
    while (i < n && line[i] >= '0' && line[i] <= '7')
        ++i;
    return i > digits && (i == n || line[i] == ' ');
}

bool uuEnd(const char* line, size_t n)
{
    while (n > 0 && IsSpace(static_cast<unsigned char>(line[n - 1])))
        --n;
    return n == 3 && std::strncmp(line, "end", 3) == 0;
}

} // namespace

int analyzeUu(EmlHobj* h, const char* line, size_t n, PartData* part, bool lineEndAfterRaw)
{
    UuState& uu = h->uu;
    if (!uu.begun || uu.ended) {
        if (!uu.ended && uuBegin(line, n)) {
            uu.begun = true;
            return QF_OK;
        }
        // Text around the encoded lines (a body without a begin line is
        // all text): kept as it stands.
        int st = writeRawTo(h, part, line, n);
        if (st == QF_OK && lineEndAfterRaw)
            st = WriteCRLFToFile_tmp(h, part);
        return st;
    }
    if (uuEnd(line, n)) {
        uu.ended = true;
        return QF_OK;
    }
    if (n == 0)
        return QF_OK;
    // The first character gives the line's byte count; each four
    // characters after it give three bytes. Encoders that strip trailing
    // blanks leave groups short: the missing characters count as blanks.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(line);
    const size_t count = static_cast<size_t>((p[0] - 32) & 63);
    std::string out;
    out.reserve(count + 3);
    auto value = [&](size_t i) -> unsigned {
        return i < n ? static_cast<unsigned>((p[i] - 32) & 63) : 0u;
    };
    for (size_t i = 1; out.size() < count; i += 4) {
        const unsigned g = value(i) << 18 | value(i + 1) << 12 | value(i + 2) << 6 | value(i + 3);
        out += static_cast<char>((g >> 16) & 0xFF);
        out += static_cast<char>((g >> 8) & 0xFF);
        out += static_cast<char>(g & 0xFF);
    }
    out.resize(count);
    return writeRawTo(h, part, out.data(), out.size());
}

void normaliseCharset(char* name, size_t room)
{
    const char* p = name;
    while (*p && IsSpace(static_cast<unsigned char>(*p)))
        ++p;
    // The label table of browsers and mail programs first; the prefixes
    // below catch labels with something after the name.
    if (const char* decoder = VYR_LookupCharsetLabel(p)) {
        copyField(name, room, decoder, std::strlen(decoder));
        return;
    }
    char upper[32] = {};
    for (size_t i = 0; i < sizeof upper - 1 && p[i]; ++i)
        upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(p[i])));
    for (const CharsetRow& row : kCharsets) {
        size_t n = std::strlen(row.prefix);
        // A prefix names the set only when no digit continues it:
        // ISO-8859-15 is not ISO-8859-1.
        if (std::strncmp(upper, row.prefix, n) == 0 &&
            !std::isdigit(static_cast<unsigned char>(upper[n]))) {
            copyField(name, room, row.name, std::strlen(row.name));
            return;
        }
    }
    if (p != name)
        std::memmove(name, p, std::strlen(p) + 1);
}

int TranType(EmlHobj*, char* name)
{
    normaliseCharset(name, 32);
    return QF_OK;
}

} // namespace vyreml
