// Helpers the object layer's units share: the byte reads of the tokenizers
// (pgetc and ppushc inlined), the step counter of option 0x20000, and the
// small token tests.
#ifndef PF_INTERNAL_H
#define PF_INTERNAL_H

#include "PdfObjLayer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <istream>

namespace DER_OVOZOZUZU {

inline int pfGet(std::istream* s, char& c)
{
    c = 0;
    if (!s->good()) {
        s->setstate(std::ios_base::failbit);
        return PF_ERR_READ;
    }
    const int ch = s->rdbuf()->sbumpc();
    if (ch == std::char_traits<char>::eof()) {
        s->setstate(std::ios_base::eofbit | std::ios_base::failbit);
        return PF_ERR_READ;
    }
    c = static_cast<char>(ch);
    return PF_OK;
}

inline int pfBack(std::istream* s)
{
    if (!s->fail() && s->rdbuf()->sungetc() != std::char_traits<char>::eof())
        return PF_OK;
    const char c = 0;
    return ppushc(s, c);
}

inline bool isDelimiter(char c)
{
    switch (c) {
    case '(':
    case ')':
    case '<':
    case '>':
    case '[':
    case ']':
    case '{':
    case '}':
        return true;
    default:
        return false;
    }
}

inline bool isSpace(char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A plain decimal (digits, a point, digits: no sign, no exponent) read from
// s up to end (nullptr: up to the first byte of another kind): with at most
// 18 digits whose integer a double holds exactly, that integer over an
// exact power of ten gives, in one correctly rounded division, the double
// the general reading gives. Returns where the number stops; nullptr for
// any other number (no digit, more digits, an exponent).
inline const char* plainDecimal(const char* s, const char* end, double& value)
{
    static constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,
                                                   1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13,
                                                   1e14, 1e15, 1e16, 1e17, 1e18};
    uint64_t mantissa = 0;
    int digits = 0;
    int fraction = 0;
    for (; s != end && isDigit(*s); ++s, ++digits)
        mantissa = mantissa * 10 + uint64_t(*s - '0');
    if (s != end && *s == '.') {
        for (++s; s != end && isDigit(*s); ++s, ++digits, ++fraction)
            mantissa = mantissa * 10 + uint64_t(*s - '0');
    }
    if (digits == 0 || digits > 18 || (s != end && (*s == 'e' || *s == 'E')) ||
        mantissa > (uint64_t(1) << 53))
        return nullptr;
    value = fraction ? double(mantissa) / kExactPowersOfTen[fraction] : double(mantissa);
    return s;
}

inline bool tokenIs(const BinaryBuffer& t, const char* s)
{
    return t.length() > 0 && std::strcmp(t.c_str(), s) == 0;
}

// A token that opens a literal or a hex string.
inline bool opensString(const BinaryBuffer& t)
{
    return tokenIs(t, "(") || tokenIs(t, "<");
}

// Reads the body of the string that the token t opened (see opensString).
inline int readStringBody(std::istream* s, const BinaryBuffer& t, BinaryBuffer& body)
{
    const bool literal = t[0] == '(';
    return GetMatchKey(s, literal ? "(" : "<", literal ? ")" : ">", body);
}

// Frees an entry of the input-source stack that reads from memory: its
// reader and its memory stream, which may be one object.
inline void freeMemorySource(const IStreamBuf& e)
{
    if (e.stream != e.mem)
        delete e.stream;
    delete e.mem;
}

// The step counter of option 0x20000: a bounded walk resets it when it
// starts (walkStart) and ends quietly, as if its input had ended, once a
// step (walkStep) takes it past 0x80000.
inline bool walkLimited(const WorkInfoTD* work)
{
    return (work->textInfo.Option & PF_OPT_WALK_LIMIT) != 0;
}
inline void walkStart(WorkInfoTD* work)
{
    if (walkLimited(work))
        work->stepCount = 0;
}
inline bool walkStep(WorkInfoTD* work)
{
    return !walkLimited(work) || ++work->stepCount <= PF_MAX_STEPS;
}

// Every loop over untrusted data has this budget besides the optional step
// limit: far more tokens than any sound dictionary holds.
constexpr int64_t kLoopBudget = int64_t(1) << 26;

inline int toInt(const BinaryBuffer& t)
{
    return std::atoi(t.c_str());
}

// A number token as float, whatever the host's locale ("-.5", "3.", "1.2.3"
// reads as 1.2).
float toFloat(const char* s);
inline float toFloat(const BinaryBuffer& t)
{
    return toFloat(t.c_str());
}

// The cross-reference entry of an object, or null.
inline XRefTD* lookupXref(WorkInfoTD* work, int32_t num, int32_t gen)
{
    if (gen < 0 || gen >= static_cast<int32_t>(work->xrefTables.size()))
        return nullptr;
    auto& m = work->xrefTables[gen].entries;
    auto it = m.find(num);
    return it == m.end() ? nullptr : &it->second;
}

// Generations above this mark the entry bad: no table grows to a
// generation the file gives.
constexpr int32_t kMaxGeneration = 65535;

// Makes room for generation gen in the tables; false for a bad generation.
inline bool growTables(WorkInfoTD* work, int32_t gen)
{
    if (gen < 0 || gen > kMaxGeneration)
        return false;
    if (gen >= static_cast<int32_t>(work->xrefTables.size()))
        work->xrefTables.resize(static_cast<size_t>(gen) + 1);
    return true;
}

// Adds the header offset to the file positions of the classic and stream
// entries (their offsets count from the header) and sets it to 0, so that
// the positions count from the start of the file and a second call adds
// nothing.
void addHeaderOffset(WorkInfoTD* work);

// Skips the end of line after the keyword "stream" (the tokenizer has
// consumed the byte that ended the keyword).
int skipStreamEol(WorkInfoTD* work, std::istream* s);

// Reads a direct dictionary's tokens up to its closing ">>" (the "<<" was
// read), or to "obj"/"endobj"; strings are read over whole.
int skipDictionary(WorkInfoTD* work);
// The same for a direct array (the "[" was read): up to its own "]", over
// the arrays and dictionaries inside it.
int skipArray(WorkInfoTD* work);

// Reads a direct /Info dictionary (the reader stands after its "<<") into
// the document-information record.
int readDirectInfo(WorkInfoTD* work);

// Decrypts a string value read raw (without its delimiters) for the object
// key: the decryption takes the value with its delimiters and gives the
// plain bytes back in value. The decryption's status.
int decryptStringValue(WorkInfoTD* work, const objrTDEx* key, BinaryBuffer& value, char open,
                       char close);

// The bytes of a hex string's body (read without its delimiters):
// decrypted for the object key when the document is encrypted, else the
// hex digits decoded. The decryption's status.
int hexStringValue(WorkInfoTD* work, const objrTDEx* key, BinaryBuffer& value);

// Converter run shared by the string converters.
int convertBytes(WorkInfoTD* work, const char* outputGroup, const char* sourceName,
                 int sourceBigEndian, int srcExt, const unsigned char* in, int inLength,
                 BinaryBuffer& out, int dstSecondWord);

// Hex digit values by byte, 0xFF for a byte that is no hex digit: the
// text readers test every byte of every hex string.
struct HexDigitTable {
    unsigned char value[256];
    constexpr HexDigitTable() : value()
    {
        for (int i = 0; i < 256; ++i)
            value[i] = 0xFF;
        for (int i = 0; i < 10; ++i)
            value['0' + i] = static_cast<unsigned char>(i);
        for (int i = 0; i < 6; ++i) {
            value['a' + i] = static_cast<unsigned char>(10 + i);
            value['A' + i] = static_cast<unsigned char>(10 + i);
        }
    }
};
inline constexpr HexDigitTable kHexDigits;

// The value of a hexadecimal digit, or -1.
inline int hexDigitValue(char c)
{
    const unsigned char v = kHexDigits.value[static_cast<unsigned char>(c)];
    return v == 0xFF ? -1 : v;
}

inline bool isHexDigit(char c)
{
    return kHexDigits.value[static_cast<unsigned char>(c)] != 0xFF;
}

} // namespace DER_OVOZOZUZU

#endif
