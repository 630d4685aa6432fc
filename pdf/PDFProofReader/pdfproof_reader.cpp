/*
 * Sorts byte values into three classes and reads integers, lines, blocks and PDF tokens from a
 * byte array in memory. Each operation works on one shared offset and one set of state bits, and a
 * failure stays set until clear() is called, so later reads return without moving. The integer and
 * character extractions first pass through sentry, which skips white space, while the token
 * scanner skips its own, wider set by the class table. scanToken finds a token as a range of the
 * data and readToken copies it into a string. A second tokenizer applies the same rules to a
 * standard stream, byte by byte.
 */
#include "pdfproof_reader.h"

#include <sys/mman.h>

#include <climits>
#include <cstring>

namespace PDF_PROOF {

namespace {

constexpr unsigned char W = kWhite;
constexpr unsigned char D = kDelimiter;

// Build-time table: the classes of all 256 byte values.
struct ClassTable {
    unsigned char v[256] = {};
    constexpr ClassTable()
    {
        for (unsigned c : {0u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 32u})
            v[c] = W;
        for (unsigned char c : {'(', ')', '/', '<', '>', '[', ']', '{', '}'})
            v[c] = D;
    }
};
constexpr ClassTable kClasses;

// White space of the extractions (the C locale's isspace).
inline bool isCSpace(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace

// Filled from constant expressions, so the table is ready before any static constructor runs. Each
// ROW gives 8 entries, and 32 rows make the 256.
const unsigned char tokenArray[256] = {
#define ROW(i)                                                                                     \
    kClasses.v[i], kClasses.v[i + 1], kClasses.v[i + 2], kClasses.v[i + 3], kClasses.v[i + 4],     \
        kClasses.v[i + 5], kClasses.v[i + 6], kClasses.v[i + 7]
    ROW(0),   ROW(8),   ROW(16),  ROW(24),  ROW(32),  ROW(40),  ROW(48),  ROW(56),
    ROW(64),  ROW(72),  ROW(80),  ROW(88),  ROW(96),  ROW(104), ROW(112), ROW(120),
    ROW(128), ROW(136), ROW(144), ROW(152), ROW(160), ROW(168), ROW(176), ROW(184),
    ROW(192), ROW(200), ROW(208), ROW(216), ROW(224), ROW(232), ROW(240), ROW(248),
#undef ROW
};

// Replaces the storage and returns it for filling. The previous block is freed, so pointers from
// bytes() or contents() into it end here, and the reader counts as empty until setContents is
// called.
char* CByteReader::allocate(int64_t n)
{
    constexpr size_t kLargePage = size_t(2) << 20;
    size_t want = n > 0 ? static_cast<size_t>(n) : 1;
    char* p = nullptr;
    if (want >= kLargePage) {
        // aligned_alloc wants a size that is a multiple of the alignment: a request of 3 MiB
        // becomes 4 MiB.
        size_t rounded = (want + kLargePage - 1) / kLargePage * kLargePage;
        p = static_cast<char*>(std::aligned_alloc(kLargePage, rounded));
        if (p)
            madvise(p, rounded, MADV_HUGEPAGE); // advice only: failure changes nothing
    } else {
        p = static_cast<char*>(std::malloc(want));
    }
    large_.reset(p);
    // Points at an empty literal on failure, so data_ is never null.
    data_ = p ? p : "";
    size_ = 0;
    pos_ = 0;
    return p;
}

int CByteReader::get()
{
    gcount_ = 0;
    if (!good()) {
        setstate(failbit);
        return -1;
    }
    if (pos_ >= size()) {
        setstate(eofbit | failbit);
        return -1;
    }
    // The byte comes back unsigned, 0 to 255, so 0xFF cannot be mistaken for the -1 of a failure.
    gcount_ = 1;
    return bytes()[pos_++];
}

int CByteReader::peek()
{
    gcount_ = 0;
    if (!good()) {
        setstate(failbit);
        return -1;
    }
    if (pos_ >= size()) {
        // Only eof is set, not fail: the reader still tests true, but good() is false and the next
        // get() fails.
        setstate(eofbit);
        return -1;
    }
    return bytes()[pos_];
}

void CByteReader::unget()
{
    gcount_ = 0;
    // After a peek() at the end this makes the step back possible. After a get() at the end it
    // does not, since fail is set as well.
    state_ &= ~eofbit;
    if (!good()) {
        setstate(failbit);
        return;
    }
    if (pos_ == 0) {
        setstate(badbit);
        return;
    }
    --pos_;
}

void CByteReader::putback(char c)
{
    gcount_ = 0;
    state_ &= ~eofbit;
    if (!good()) {
        setstate(failbit);
        return;
    }
    // The data is never written to, so only the byte that really stands before the offset can be
    // put back; another one sets bad.
    if (pos_ == 0 || data_[pos_ - 1] != c) {
        setstate(badbit);
        return;
    }
    --pos_;
}

void CByteReader::seekg(int64_t pos)
{
    state_ &= ~eofbit;
    if (fail())
        return;
    // The offset just past the last byte is allowed; the next read there reports the end.
    if (pos < 0 || pos > size()) {
        setstate(failbit);
        return;
    }
    pos_ = pos;
}

bool CByteReader::sentry()
{
    if (!good()) {
        setstate(failbit);
        return false;
    }
    if (skipws_) {
        const unsigned char* b = bytes();
        int64_t n = size();
        while (pos_ < n && isCSpace(b[pos_]))
            ++pos_;
        // Checked only while skipping is on. With skipping off, sentry returns true even at the
        // end, and the callers test for it themselves.
        if (pos_ >= n) {
            setstate(eofbit | failbit);
            return false;
        }
    }
    return true;
}

template <class T> CByteReader& CByteReader::extractInteger(T& value, long long lo, long long hi)
{
    gcount_ = 0;
    if (!sentry())
        return *this;
    const unsigned char* b = bytes();
    int64_t n = size();
    int64_t p = pos_;
    bool negative = false;
    if (p < n && (b[p] == '+' || b[p] == '-')) {
        negative = b[p] == '-';
        ++p;
    }
    bool any = false;
    bool overflow = false;
    unsigned long long v = 0;
    while (p < n && b[p] >= '0' && b[p] <= '9') {
        any = true;
        unsigned d = b[p] - '0';
        // Tests before multiplying, so v cannot wrap. With v at 1844674407370955161 a further
        // digit 5 still fits in 64 bits and a 6 does not. Later digits are still consumed, so the
        // reader ends behind the whole number.
        if (v > (ULLONG_MAX - d) / 10)
            overflow = true;
        else
            v = v * 10 + d;
        ++p;
    }
    pos_ = p;
    // A number that touches the end of the data is still valid: "12" gives 12 with eof set and
    // fail clear. Callers that need something to follow test good().
    if (p >= n)
        setstate(eofbit);
    // A sign without digits has been consumed by now.
    if (!any) {
        value = 0;
        setstate(failbit);
        return *this;
    }
    // Out of range: the nearest limit and failure.
    if (!negative && (overflow || v > static_cast<unsigned long long>(hi))) {
        value = static_cast<T>(hi);
        setstate(failbit);
    } else if (negative && (overflow || v > static_cast<unsigned long long>(-(lo + 1)) + 1)) {
        value = static_cast<T>(lo);
        setstate(failbit);
    } else {
        // Subtracting one first keeps the lowest value in range: 2147483648 becomes -2147483647 -
        // 1. For "-0", v - 1 wraps and converts to -1, and the result is 0.
        value = negative ? static_cast<T>(-static_cast<long long>(v - 1) - 1) : static_cast<T>(v);
    }
    return *this;
}

CByteReader& CByteReader::operator>>(int& value)
{
    return extractInteger(value, INT_MIN, INT_MAX);
}

CByteReader& CByteReader::operator>>(long long& value)
{
    return extractInteger(value, LLONG_MIN, LLONG_MAX);
}

CByteReader& CByteReader::operator>>(char& c)
{
    gcount_ = 0;
    if (!sentry())
        return *this;
    // Reached at the end only with skipping off, since sentry has failed otherwise.
    if (pos_ >= size()) {
        setstate(eofbit | failbit);
        return *this;
    }
    c = static_cast<char>(bytes()[pos_++]);
    gcount_ = 1;
    return *this;
}

CByteReader& CByteReader::read(char* dest, int64_t n)
{
    gcount_ = 0;
    if (!good()) {
        setstate(failbit);
        return *this;
    }
    int64_t k = n < size() - pos_ ? n : size() - pos_;
    if (k > 0) {
        std::memcpy(dest, data_ + pos_, static_cast<size_t>(k));
        pos_ += k;
    }
    gcount_ = k > 0 ? k : 0;
    // A short read still delivers the bytes that were left; gcount() tells how many.
    if (k < n)
        setstate(eofbit | failbit);
    return *this;
}

CByteReader& CByteReader::getline(char* dest, int n)
{
    gcount_ = 0;
    if (n > 0)
        dest[0] = 0;
    if (!good()) {
        setstate(failbit);
        return *this;
    }
    const unsigned char* b = bytes();
    int64_t size_ = size();
    int count = 0;
    for (;;) {
        if (pos_ >= size_) {
            setstate(eofbit);
            break;
        }
        unsigned char c = b[pos_];
        // Tested before the room check, so a line of exactly n - 1 bytes fits. The LF is counted
        // but not stored: "ab" and LF give a gcount of 3.
        if (c == '\n') {
            ++pos_;
            ++gcount_;
            break;
        }
        // The byte that found no room stays unread, so after clear() the next call continues the
        // same line.
        if (count + 1 >= n) {
            setstate(failbit);
            break;
        }
        dest[count++] = static_cast<char>(c);
        ++pos_;
        ++gcount_;
    }
    if (n > 0)
        dest[count] = 0;
    if (gcount_ == 0)
        setstate(failbit);
    return *this;
}

void CByteReader::scanToken(int64_t* start, int64_t* length, bool* nul)
{
    *nul = false;
    gcount_ = 0;
    if (!good()) {
        setstate(failbit);
        *start = pos_;
        *length = 0;
        *nul = true;
        return;
    }
    const unsigned char* b = bytes();
    const int64_t n = size();
    int64_t lastWhite = -1;
    // lastWhite remembers the last byte skipped, which becomes the token if nothing else follows.
    while (pos_ < n && tokenArray[b[pos_]] == kWhite)
        lastWhite = pos_++;
    if (pos_ >= n) {
        // Nothing before the end: the last white byte skipped, or NUL.
        setstate(eofbit | failbit);
        if (lastWhite >= 0) {
            *start = lastWhite;
            *length = 1;
        } else {
            *start = pos_;
            *length = 0;
            *nul = true;
        }
        return;
    }
    const int64_t s = pos_;
    const unsigned char b0 = b[pos_++];
    *start = s;
    if (pos_ >= n) {
        // The byte after the first one does not exist: a one-byte token.
        setstate(eofbit | failbit);
        *length = 1;
        return;
    }
    const unsigned char b1 = b[pos_++];
    if (tokenArray[b0] != kRegular) {
        // Both bytes are consumed without touching the state, so a ">>" that closes the data
        // leaves the reader good.
        if (b1 == b0 && (b0 == '<' || b0 == '>')) {
            *length = 2;
            return;
        }
        if (b0 != '/') {
            // The second byte was read only to look for a pair, so it goes back.
            --pos_;
            *length = 1;
            return;
        }
    }
    // Starts again at the second byte, which has not been classified yet. For "/Size 5" the run
    // stops at the space and the length is 5; for "/" before a space it is 1.
    int64_t j = pos_ - 1;
    while (j < n && tokenArray[b[j]] == kRegular)
        ++j;
    // "obj" as the very last bytes yields four bytes, the fourth a NUL, and so does not equal
    // "obj".
    if (j >= n) {
        // The run reached the end: it ends with the unfilled NUL.
        pos_ = n;
        setstate(eofbit | failbit);
        *length = n - s;
        *nul = true;
        return;
    }
    pos_ = j;
    *length = j - s;
}

void CByteReader::readToken(std::string& token)
{
    int64_t start, length;
    bool nul;
    scanToken(&start, &length, &nul);
    token.assign(data_ + start, static_cast<size_t>(length));
    if (nul)
        token.push_back('\0');
}

CByteReader& readPDFString(CByteReader& in, std::string& token)
{
    in.readToken(token);
    return in;
}

CByteReader& operator>>(CByteReader& in, std::string& token)
{
    return readPDFString(in, token);
}

std::istream& readPDFString(std::istream& in, std::string& token)
{
    // The same token rules over a standard stream, one get per byte.
    std::string b;
    char c = 0;
    char last = 0;
    bool any = false;
    while (in.get(c)) {
        if (tokenArray[static_cast<unsigned char>(c)] != kWhite)
            break;
        last = c;
        any = true;
    }
    // The stream ended, or had already failed, before a token began.
    if (!in) {
        token.assign(1, any ? last : '\0');
        return in;
    }
    const char b0 = c;
    char b1 = 0;
    bool haveB1 = static_cast<bool>(in.get(b1));
    const unsigned char k0 = tokenArray[static_cast<unsigned char>(b0)];
    if (k0 != kRegular) {
        if (haveB1 && b1 == b0 && (b0 == '<' || b0 == '>')) {
            token.assign({b0, b1});
            return in;
        }
        if (b0 != '/') {
            // Without a second byte there is nothing to give back, and the stream keeps its end
            // state.
            if (haveB1)
                in.unget();
            token.assign(1, b0);
            return in;
        }
    }
    b.push_back(b0);
    if (!haveB1) {
        token = b;
        return in;
    }
    char cur = b1;
    for (;;) {
        if (tokenArray[static_cast<unsigned char>(cur)] != kRegular) {
            in.unget();
            token = b;
            return in;
        }
        b.push_back(cur);
        if (!in.get(cur)) {
            // The NUL marks the end of the input only; a read that fails for another reason adds
            // none.
            if (in.eof())
                b.push_back('\0');
            token = b;
            return in;
        }
    }
}

// For a std::istream this overload is preferred to the library's template, so in this namespace >>
// into a string reads a PDF token, not a word.
std::istream& operator>>(std::istream& in, std::string& token)
{
    return readPDFString(in, token);
}

} // namespace PDF_PROOF
