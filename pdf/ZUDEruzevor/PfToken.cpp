// Tokenizers over the document's current input, key searches, the bodies of
// literal and hex strings, and the small token tests.
//
// The tokenizers are shallow: a string is not one token. The tokenizer
// returns its opening delimiter and the reader then reads the body with one
// of the GetMatch functions. The variants differ in whether a name keeps its
// slash, which bytes are white space and whether comments are skipped, and
// the readers compare tokens with keys written for one variant or the other.
#include "pf_internal.h"

#include <cstdlib>

namespace DER_OVOZOZUZU {

namespace {

void startToken(BinaryBuffer& out)
{
    out.erase(0, BinaryBuffer::npos);
    out.reserve(32);
}

// A delimiter that starts a token: "<<" and ">>" are one token.
int finishDelimiter(std::istream* s, char first, BinaryBuffer& out)
{
    char c;
    if (pfGet(s, c))
        return PF_ERR_READ;
    if (c == first && (c == '<' || c == '>'))
        out.Add(c);
    else if (pfBack(s))
        return PF_ERR_READ;
    return PF_OK;
}

} // namespace

int GetKey(std::istream* s, BinaryBuffer& out)
{
    startToken(out);
    char c;
    if (pfGet(s, c))
        return PF_ERR_READ;
    for (;;) {
        if (c == '%') {
            do {
                if (pfGet(s, c))
                    return PF_ERR_READ;
            } while (c != '\n' && c != '\r' && c != '/');
        }
        if (isSpace(c) || c == '/') {
            if (pfGet(s, c))
                return PF_ERR_READ;
            continue;
        }
        break;
    }
    out.Add(c);
    if (isDelimiter(c))
        return finishDelimiter(s, c, out);
    for (;;) {
        if (pfGet(s, c))
            return PF_ERR_READ;
        if (isSpace(c) || c == 0)
            return PF_OK;
        if (c == '/' || c == '%' || isDelimiter(c))
            return pfBack(s);
        out.Add(c);
    }
}

int GetKeyCSlash(std::istream* s, BinaryBuffer& out)
{
    startToken(out);
    char c;
    do {
        if (pfGet(s, c))
            return PF_ERR_READ;
    } while (isSpace(c));
    out.Add(c);
    if (isDelimiter(c))
        return finishDelimiter(s, c, out);
    for (;;) {
        if (out.length() >= 255)
            return PF_OK;
        if (pfGet(s, c))
            return PF_ERR_READ;
        if (isSpace(c))
            return PF_OK;
        if (c == '/' || isDelimiter(c))
            return pfBack(s);
        out.Add(c);
    }
}

int GetLongKey(std::istream* s, BinaryBuffer& out, char end)
{
    out.erase(0, BinaryBuffer::npos);
    char c;
    do {
        if (pfGet(s, c))
            return PF_ERR_READ;
    } while (isSpace(c) || c == '/');
    while (c != end) {
        out.Add(c);
        if (pfGet(s, c))
            return PF_ERR_READ;
    }
    return PF_OK;
}

int FindKey(std::istream* s, const char* key, int stop)
{
    BinaryBuffer t;
    for (;;) {
        if (int rc = GetKey(s, t))
            return rc;
        if (IsKey(t, key))
            return PF_OK;
        if (stop && tokenIs(t, "endobj"))
            return PF_ENDOBJ;
    }
}

int FindKeyCSlash(std::istream* s, const char* key, int stop)
{
    BinaryBuffer t;
    for (;;) {
        if (int rc = GetKeyCSlash(s, t))
            return rc;
        if (IsKey(t, key))
            return PF_OK;
        if (stop && tokenIs(t, "endobj"))
            return PF_ENDOBJ;
    }
}

int FindKeysCSlashInObject(std::istream* s, BinaryBuffer& out, const std::vector<const char*>& keys)
{
    if (keys.empty())
        return PF_ENDOBJ;
    for (;;) {
        if (int rc = GetKeyCSlash(s, out))
            return rc;
        for (const char* k : keys) {
            if (IsKey(out, k))
                return PF_OK;
        }
        if (tokenIs(out, "endobj"))
            return PF_ENDOBJ;
    }
}

// ---- string bodies ---------------------------------------------------------------------

namespace {

enum class Match { Key, NP, Info };

// The body of a literal or hex string after its opener. A delimiter is
// escaped when an odd run of backslashes stands before it; an opener raises
// the nesting and a closer lowers it, and the closer that would take the
// nesting below the depth the body started at ends the body and is not part
// of it. So "a(b)c)" gives a(b)c, and a backslash before the closer only
// escapes it when it is not itself escaped.
int matchBody(std::istream* s, char open, char close, BinaryBuffer& out, int* length, Match mode)
{
    out.erase(0, BinaryBuffer::npos);
    const int64_t cap = length && *length > 65535 ? *length : 65535;
    int depth = 0;
    int64_t run = 0; // backslashes directly before the byte being read
    int64_t read = 0;
    for (;;) {
        if (mode == Match::Key && read >= 1023)
            return PF_OK;
        if (mode == Match::NP && int64_t(out.length()) >= cap - 1) {
            *length = static_cast<int>(out.length()) - 1;
            return PF_OK;
        }
        if (mode == Match::Info && read >= cap - 1) {
            *length = static_cast<int>(read) - 1;
            return PF_OK;
        }
        char c;
        if (pfGet(s, c)) {
            if (length)
                *length = static_cast<int>(out.length());
            return PF_ERR_READ;
        }
        ++read;
        const bool escaped = (run % 2) == 1;
        if (c == close && !escaped) {
            if (depth == 0) {
                if (length)
                    *length = mode == Match::Info ? static_cast<int>(read) - 1
                                                  : static_cast<int>(out.length());
                return PF_OK;
            }
            --depth;
            out.Add(c);
        } else if (c == open && !escaped) {
            ++depth;
            out.Add(c);
        } else if ((c == open || c == close) && escaped && mode != Match::Info) {
            out.erase(out.length() - 1, 1); // the escaping backslash
            out.Add(c);
        } else if (c == '\r' && escaped && mode == Match::NP) {
            out.erase(out.length() - 1, 1); // a line continuation
        } else {
            out.Add(c);
        }
        run = c == '\\' ? run + 1 : 0;
    }
}

} // namespace

int GetMatchKey(std::istream* s, const char* open, const char* close, BinaryBuffer& out)
{
    return matchBody(s, open[0], close[0], out, nullptr, Match::Key);
}

int GetMatchNPKey(std::istream* s, const char* open, const char* close, BinaryBuffer& out,
                  int& length)
{
    return matchBody(s, open[0], close[0], out, &length, Match::NP);
}

int GetMatchInfoKey(std::istream* s, const char* open, const char* close, BinaryBuffer& out,
                    int& length)
{
    return matchBody(s, open[0], close[0], out, &length, Match::Info);
}

int GetMatchDelimited(std::istream* s, const char* open, const char* close, BinaryBuffer& out)
{
    out.erase(0, BinaryBuffer::npos);
    int depth = 0;
    int64_t run = 0;
    bool started = false;
    for (int64_t read = 0; read < 1023; ++read) {
        char c;
        if (pfGet(s, c))
            return PF_ERR_READ;
        out.Add(c);
        const bool escaped = (run % 2) == 1;
        if (!escaped && c == open[0]) {
            ++depth;
            started = true;
        } else if (!escaped && started && c == close[0] && --depth == 0) {
            return PF_OK;
        }
        run = c == '\\' ? run + 1 : 0;
    }
    return PF_OK;
}

// ---- token tests -----------------------------------------------------------------------

int IsKey(const char* a, const char* b)
{
    if (a == b)
        return 1;
    if (!a || !b)
        return 0;
    return std::strcmp(a, b) == 0 ? 1 : 0;
}

int IsKey(const BinaryBuffer& a, const char* b)
{
    if (a.length() == 0)
        return 0;
    return IsKey(a.c_str(), b);
}

int IsNum(const char* s)
{
    if (!s)
        return 0;
    if (*s == '-')
        ++s;
    if (!*s)
        return 0;
    for (; *s; ++s) {
        if (!isDigit(*s) && *s != '.')
            return 0;
    }
    return 1;
}

int IsNum(const BinaryBuffer& s)
{
    return s.length() == 0 ? 0 : IsNum(s.c_str());
}

int IsNumStr(const char* s, int kind)
{
    if (!s || !*s)
        return 1;
    for (const char* p = s; *p; ++p) {
        const char c = *p;
        bool ok;
        switch (kind) {
        case 1:
            ok = isDigit(c) || (p == s && c == '-');
            break;
        case 2:
            ok = isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
            break;
        case 3:
            ok = c >= '0' && c <= '7';
            break;
        case 4:
            ok = c == '0' || c == '1';
            break;
        case 6:
            ok = isDigit(c) || c == '-' || c == '.';
            break;
        default:
            return 1;
        }
        if (!ok)
            return 0;
    }
    return 1;
}

int HasPreTag(const char* bytes, int index)
{
    int n = 0;
    for (int i = index - 1; i >= 0 && bytes[i] == '\\'; --i)
        ++n;
    return n % 2;
}

uint16_t GetWord(int order, const char* bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return order == 1 ? static_cast<uint16_t>(b[1] * 256 + b[0])
                      : static_cast<uint16_t>(b[0] * 256 + b[1]);
}

int str2i(const char* s, int kind)
{
    if (!s)
        return 0;
    uint32_t v = 0;
    if (kind == 2 || kind == 3 || kind == 4) {
        const uint32_t base = kind == 2 ? 16 : kind == 3 ? 8 : 2;
        for (;; ++s) {
            uint32_t d;
            const char c = *s;
            if (c >= '0' && c <= '9')
                d = static_cast<uint32_t>(c - '0');
            else if (kind == 2 && c >= 'a' && c <= 'f')
                d = static_cast<uint32_t>(c - 'a' + 10);
            else if (kind == 2 && c >= 'A' && c <= 'F')
                d = static_cast<uint32_t>(c - 'A' + 10);
            else
                break;
            if (d >= base)
                break;
            v = v * base + d;
        }
        return static_cast<int>(v);
    }
    bool negative = false;
    if (*s == '-' && isDigit(s[1])) {
        negative = true;
        ++s;
    }
    for (; isDigit(*s); ++s)
        v = v * 10 + static_cast<uint32_t>(*s - '0');
    return static_cast<int>(negative ? 0u - v : v);
}

void LShiftOneBit(char* s)
{
    if (s && *s)
        std::memmove(s, s + 1, std::strlen(s));
}

void LShiftOneBit(BinaryBuffer& s)
{
    if (s.length() > 0)
        s.erase(0, 1);
}

} // namespace DER_OVOZOZUZU
