// Escapes of PDF literal strings and small string utilities. A string
// arrives from the tokenizer still written as in the file; the escape
// functions rewrite its first `length` bytes in place and set `length` to
// the count of the result.
#include "pf_internal.h"

namespace DER_OVOZOZUZU {

namespace {

struct EscapePair {
    char letter;
    char byte;
};
const EscapePair kNormal[] = {{'n', 0x0A},  {'r', 0x0D}, {'t', 0x09}, {'f', 0x0C},
                              {'\\', 0x5C}, {'(', 0x28}, {')', 0x29}};
const EscapePair kOctal[] = {{'n', 0x0A}, {'r', 0x0D},  {'t', 0x09}, {'b', 0x08},
                             {'f', 0x0C}, {'\\', 0x5C}, {'(', 0x28}, {')', 0x29}};

template <size_t N>
void resolve(BinaryBuffer& s, int& length, const EscapePair (&table)[N], bool octal)
{
    const int n = std::max(0, std::min<int>(length, static_cast<int>(s.length())));
    // A read one past the end sees the terminating NUL.
    auto at = [&](int i) { return i < n ? s[static_cast<uint64_t>(i)] : '\0'; };
    BinaryBuffer out;
    out.reserve(static_cast<uint64_t>(n) + 1);
    int i = 0;
    while (i < n) {
        const char c = at(i);
        if (c != '\\') {
            out.Add(c);
            ++i;
            continue;
        }
        const char d = at(i + 1);
        if (d == '\r') {
            i += 2;
            continue;
        }
        if (d == '\n') {
            i += 2;
            if (i < n && at(i) == '\r')
                ++i;
            continue;
        }
        if (octal && d >= '0' && d <= '7') {
            int value = d - '0';
            int used = 1;
            while (used < 3 && i + 1 + used < n && at(i + 1 + used) >= '0' &&
                   at(i + 1 + used) <= '7') {
                value = value * 8 + (at(i + 1 + used) - '0');
                ++used;
            }
            out.Add(static_cast<char>(value & 0xFF));
            i += 1 + used;
            continue;
        }
        bool mapped = false;
        for (const EscapePair& p : table) {
            if (p.letter == d) {
                out.Add(p.byte);
                mapped = true;
                break;
            }
        }
        if (!mapped) {
            // A backslash before a byte that is no escape is dropped in a
            // literal string as written (gropdf writes \[u0141] into its
            // titles). The letter escapes alone are resolved again in
            // decrypted text, whose backslashes are its own. (A backslash
            // that ends the string has nothing to escape: it stays.)
            if (!octal || i + 1 >= n)
                out.Add('\\');
            out.Add(d);
        }
        i += 2;
    }
    s = out;
    length = static_cast<int>(out.length());
}

} // namespace

void GetOctalCode(BinaryBuffer& s, int& length)
{
    resolve(s, length, kOctal, true);
}

void GetNormalCode(BinaryBuffer& s, int& length)
{
    resolve(s, length, kNormal, false);
}

void FilterTheSpecialChar(BinaryBuffer& s, int& length)
{
    const int n = std::max(0, std::min<int>(length, static_cast<int>(s.length())));
    BinaryBuffer out;
    int i = 0;
    while (i < n) {
        const char c = s[static_cast<uint64_t>(i)];
        if (c == '\\' && i % 2 == 0 && i + 1 < n) {
            const char d = s[static_cast<uint64_t>(i + 1)];
            if (d == '\\' || d == 'r' || d == 'n' || d == 'f') {
                out.Add(d);
                i += 2;
                continue;
            }
        }
        out.Add(c);
        ++i;
    }
    s = out;
    length = static_cast<int>(out.length());
}

int UserDefstricmp(const char* a, const char* b)
{
    const size_t la = std::strlen(a), lb = std::strlen(b);
    if (la != lb)
        return 1;
    for (size_t i = 0; i < la; ++i) {
        const unsigned char x = static_cast<unsigned char>(a[i]);
        const unsigned char y = static_cast<unsigned char>(b[i]);
        if (x == y)
            continue;
        const bool letters = ((x | 0x20) >= 'a' && (x | 0x20) <= 'z') && (x | 0x20) == (y | 0x20);
        if (!letters)
            return 1;
    }
    return 0;
}

int IsContainBuf(const char* text, const char* part)
{
    const size_t lt = std::strlen(text), lp = std::strlen(part);
    if (lp > lt)
        return 0;
    for (size_t i = 0; i + lp <= lt; ++i) {
        if (std::memcmp(text + i, part, lp) == 0)
            return 1;
    }
    return 0;
}

float DeriveFloatMax(float a, float b)
{
    return a > b ? a : b;
}

float DeriveFloatMin(float a, float b)
{
    return a < b ? a : b;
}

} // namespace DER_OVOZOZUZU
