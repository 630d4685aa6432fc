// The cross-reference checker reads its input through this memory-backed
// reader: the operations of an input stream that the checker uses (single
// bytes, put-back, integer and character extraction, block and line reads,
// position and seek, and the stream states), with their standard-library
// semantics, but over bytes held in memory, so that scanning a large file
// costs no virtual call or seek per byte.
#ifndef PDFPROOF_READER_H
#define PDFPROOF_READER_H

#include <cstdint>
#include <cstdlib>
#include <istream>
#include <memory>
#include <string>
#include <string_view>

namespace PDF_PROOF {

// Character classes of the token reader: white space (NUL, 7, 8, TAB, LF,
// 11, FF, CR, space), delimiters ( ) / < > [ ] { }, and regular bytes
// ("%" and every byte from 128 up included).
enum TokenClass : unsigned char { kRegular = 0, kWhite = 1, kDelimiter = 2 };
extern const unsigned char tokenArray[256];

class CByteReader
{
public:
    static constexpr unsigned goodbit = 0;
    static constexpr unsigned eofbit = 1;
    static constexpr unsigned failbit = 2;
    static constexpr unsigned badbit = 4;

    CByteReader() = default;
    explicit CByteReader(std::string bytes) : text_(std::move(bytes))
    {
        data_ = text_.data();
        size_ = static_cast<int64_t>(text_.size());
    }
    virtual ~CByteReader() = default;
    CByteReader(const CByteReader&) = delete;
    CByteReader& operator=(const CByteReader&) = delete;

    const unsigned char* bytes() const { return reinterpret_cast<const unsigned char*>(data_); }
    int64_t size() const { return size_; }
    std::string_view contents() const
    {
        return std::string_view(data_, static_cast<size_t>(size_));
    }

    bool good() const { return state_ == goodbit; }
    bool eof() const { return (state_ & eofbit) != 0; }
    bool fail() const { return (state_ & (failbit | badbit)) != 0; }
    bool bad() const { return (state_ & badbit) != 0; }
    explicit operator bool() const { return !fail(); }
    bool operator!() const { return fail(); }
    unsigned rdstate() const { return state_; }
    void clear(unsigned state = goodbit) { state_ = state; }
    void setstate(unsigned state) { state_ |= state; }

    // White-space skipping of the extractions (on at construction).
    void setSkipWhite(bool on) { skipws_ = on; }
    bool skipWhite() const { return skipws_; }

    // One byte, or -1 with eof and fail set at the end (fail when the state
    // was not good).
    int get();
    int peek();
    // Steps back one byte (eof is cleared first); fails when not good.
    void unget();
    void putback(char c);
    // -1 when failed.
    int64_t tellg() const { return fail() ? -1 : pos_; }
    // eof is cleared first; a failed reader does not move; a position
    // outside the data fails.
    void seekg(int64_t pos);

    // Integer extraction as std::num_get does it (sign, decimal digits; no
    // digits: fail and 0; out of range: fail and the nearest limit).
    CByteReader& operator>>(int& value);
    CByteReader& operator>>(long long& value);
    CByteReader& operator>>(char& c);
    // Up to n bytes; fewer: eof and fail.
    CByteReader& read(char* dest, int64_t n);
    int64_t gcount() const { return gcount_; }
    // std::istream::getline with LF as the delimiter.
    CByteReader& getline(char* dest, int n);

    // The token reader: the next token's bytes in token (see readPDFString).
    void readToken(std::string& token);
    // The same without building a string: the token is the *length bytes
    // of the data from offset *start, followed by one NUL byte when *nul is
    // set (a token that ran into the end; a lone NUL has length 0).
    void scanToken(int64_t* start, int64_t* length, bool* nul);

protected:
    // Storage for n bytes to be filled by the caller (a whole document):
    // not cleared first, and backed by large pages where the system offers
    // them, since the first touch of each page dominates loading large
    // inputs. Null when memory is exhausted.
    char* allocate(int64_t n);
    // The first n bytes of the storage are the contents; reading restarts.
    void setContents(int64_t n)
    {
        size_ = n;
        pos_ = 0;
        state_ = goodbit;
    }
    int64_t position() const { return pos_; }

private:
    // Skips C-locale white space for the extractions; false (eof, fail) at
    // the end.
    bool sentry();
    template <class T> CByteReader& extractInteger(T& value, long long lo, long long hi);

    struct FreeDeleter {
        void operator()(char* p) const { std::free(p); }
    };
    std::string text_;
    std::unique_ptr<char, FreeDeleter> large_;
    const char* data_ = "";
    int64_t size_ = 0;
    int64_t pos_ = 0;
    unsigned state_ = goodbit;
    bool skipws_ = true;
    int64_t gcount_ = 0;
};

// The token reader over the checker's reader or any input stream: white
// space is skipped; "<<" and ">>" are tokens, every other delimiter is a
// token of its own; a name is "/" and the following regular bytes; a run of
// regular bytes is a token; the byte that ends a token stays unread. A
// token that runs into the end of the input carries one NUL byte; at the
// end of the input the token is the last white-space byte skipped, or NUL.
// Comments are not skipped ("%" is a regular byte).
CByteReader& readPDFString(CByteReader& in, std::string& token);
std::istream& readPDFString(std::istream& in, std::string& token);
CByteReader& operator>>(CByteReader& in, std::string& token);
std::istream& operator>>(std::istream& in, std::string& token);

} // namespace PDF_PROOF

#endif
