// Character references: the per-call hash table of reference names, the
// readers of named, decimal and hexadecimal references, and the digit
// writer of list-item numbers.
#include "html_internal.h"

#include <cstdlib>
#include <cstring>

namespace vyrhtml {

namespace {

constexpr int kNameBuffer = 10;
constexpr int kMaxNameChars = 8;
constexpr uint32_t kReplacement = 0xFFFD;

bool isAsciiAlnum(uint32_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

int hexValue(uint32_t c)
{
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0');
    if (c >= 'A' && c <= 'F')
        return static_cast<int>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return static_cast<int>(c - 'a' + 10);
    return -1;
}

// Digits of a numeric reference after its leading zeros, as many as can
// matter; a longer run only says that the value is out of range.
struct DigitRun {
    char digits[12];
    int count = 0;
    bool overflow = false;

    void add(char d, int maxDigits)
    {
        if (count == 0 && d == '0')
            return;
        if (count < maxDigits)
            digits[count++] = d;
        else
            overflow = true;
    }
};

// A code point the output can hold: beyond Unicode, surrogates and
// overflowing digit runs become U+FFFD.
// References to 0x80..0x9F mean the windows-1252 characters of those
// bytes (pages written on Windows refer to quotation marks and dashes so),
// as the HTML Standard reads them; the five bytes windows-1252 leaves
// undefined stay the control characters they are.
uint32_t checkedCode(uint32_t value, bool overflow)
{
    static const uint16_t kC1[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    if (overflow || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return kReplacement;
    if (value >= 0x80 && value <= 0x9F)
        return kC1[value - 0x80];
    return value;
}

} // namespace

int hash(const char* name)
{
    unsigned h = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
        h = (*p + 256u * h) % kHashBuckets;
    return static_cast<int>(h);
}

int insertHash(node** buckets, const CHARREFS* row)
{
    node** link = &buckets[hash(row->name)];
    while (*link) {
        const int cmp = VYR_stricmp(row->name, (*link)->name);
        if (cmp == 0)
            return 1;
        link = cmp < 0 ? &(*link)->left : &(*link)->right;
    }
    node* n = static_cast<node*>(std::malloc(sizeof(node)));
    if (!n)
        return 0;
    n->name = static_cast<char*>(std::calloc(kNameBuffer, 1));
    if (!n->name) {
        std::free(n);
        return 0;
    }
    std::strncpy(n->name, row->name, kNameBuffer - 1);
    n->left = nullptr;
    n->right = nullptr;
    n->code = row->code;
    *link = n;
    return 1;
}

uint16_t srcHash(node** buckets, const char* name)
{
    // The bucket comes from the exact bytes, so only the table's spelling
    // finds its row ("AMP" is not "amp").
    const node* n = buckets[hash(name)];
    while (n) {
        const int cmp = VYR_stricmp(name, n->name);
        if (cmp == 0)
            return n->code;
        n = cmp < 0 ? n->left : n->right;
    }
    return 0;
}

void KillHash(node* root)
{
    if (!root)
        return;
    KillHash(root->left);
    KillHash(root->right);
    std::free(root->name);
    std::free(root);
}

int itoch(int value, char* out, int base, int radix)
{
    unsigned v = value > 0 ? static_cast<unsigned>(value) : 0;
    int n = 0;
    while (v > 0 && n < 10) {
        out[n++] = static_cast<char>(base + static_cast<int>(v % static_cast<unsigned>(radix)));
        v /= static_cast<unsigned>(radix);
    }
    return n;
}

uint32_t THtmlExtractor::GetDWordFromDec(const char* digits, int count)
{
    uint64_t v = 0;
    for (int i = 0; i < count; ++i) {
        v = v * 10 +
            static_cast<uint64_t>(digits[i] >= '0' && digits[i] <= '9' ? digits[i] - '0' : 0);
        if (v > 0xFFFFFFFFu)
            return 0xFFFFFFFFu; // saturates: the caller turns it into U+FFFD
    }
    return static_cast<uint32_t>(v);
}

uint32_t THtmlExtractor::GetDWordFromHex(const char* digits, int count)
{
    uint64_t v = 0;
    for (int i = 0; i < count; ++i) {
        const int d = hexValue(static_cast<unsigned char>(digits[i]));
        v = v * 16 + static_cast<uint64_t>(d < 0 ? 0 : d);
        if (v > 0xFFFFFFFFu)
            return 0xFFFFFFFFu;
    }
    return static_cast<uint32_t>(v);
}

int THtmlExtractor::IsReturnCode(uint32_t c)
{
    return c == 0x0A || c == 0x0D || c == 0x2028 || c == 0x2029;
}

int THtmlExtractor::CrStringToUCS4(node** buckets, uint32_t* code)
{
    const uint32_t* p = m_reader->GetUniPtr();
    char name[kMaxNameChars + 1];
    int n = 0;
    while (isAsciiAlnum(p[n])) {
        if (n == kMaxNameChars)
            return 0; // a ninth character: no name of the table is that long
        name[n] = static_cast<char>(p[n]);
        ++n;
    }
    name[n] = '\0';
    if (n == 0)
        return 0;
    const bool semicolon = p[n] == ';';
    const uint16_t value = srcHash(buckets, name);
    if (value == 0)
        return 0;
    *code = value;
    m_reader->IncPos(n + (semicolon ? 1 : 0));
    return 1;
}

int THtmlExtractor::CvtDecChToUCS4(uint32_t* code)
{
    const uint32_t first = *m_reader->GetUniPtr();
    if (first < '0' || first > '9')
        return 0;
    DigitRun run;
    for (uint32_t c = first; c >= '0' && c <= '9'; c = *m_reader->GetUniPtr()) {
        run.add(static_cast<char>(c), 10);
        m_reader->IncPos(1);
    }
    if (*m_reader->GetUniPtr() == ';')
        m_reader->IncPos(1);
    *code = checkedCode(GetDWordFromDec(run.digits, run.count), run.overflow);
    return 1;
}

int THtmlExtractor::CvtHexChToUCS4(uint32_t* code)
{
    const uint32_t first = *m_reader->GetUniPtr();
    if (hexValue(first) < 0)
        return 0;
    DigitRun run;
    for (uint32_t c = first; hexValue(c) >= 0; c = *m_reader->GetUniPtr()) {
        run.add(static_cast<char>(c >= 'a' ? c - ('a' - 'A') : c), 8);
        m_reader->IncPos(1);
    }
    if (*m_reader->GetUniPtr() == ';')
        m_reader->IncPos(1);
    *code = checkedCode(GetDWordFromHex(run.digits, run.count), run.overflow);
    return 1;
}

int THtmlExtractor::BuildHash()
{
    for (const CHARREFS* row = theChrefs; row->name; ++row) {
        if (!insertHash(m_buckets, row)) {
            ReleaseHash();
            return 0;
        }
    }
    m_hashBuilt = 1;
    return 1;
}

void THtmlExtractor::ReleaseHash()
{
    for (node*& root : m_buckets) {
        KillHash(root);
        root = nullptr;
    }
    m_hashBuilt = 0;
}

} // namespace vyrhtml
