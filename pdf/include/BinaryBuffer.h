// The PDF engine's byte string: every token, name, string value and
// dictionary key of the engine lives in one, and it keys the engine's
// ordered maps. It holds any bytes (NUL included), always keeps a NUL after
// them so that c_str() can be handed to C string functions, grows by
// doubling and drops bytes from its front in constant time by moving a
// start offset.
#ifndef PDF_BINARYBUFFER_H
#define PDF_BINARYBUFFER_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace DER_OVOZOZUZU {

class BinaryBuffer
{
public:
    BinaryBuffer() { Init(); }
    BinaryBuffer(const char* s);
    BinaryBuffer(const char* bytes, unsigned long n);
    BinaryBuffer(const BinaryBuffer& other);
    virtual ~BinaryBuffer();

    BinaryBuffer& operator=(const BinaryBuffer& other);
    BinaryBuffer& operator=(const char* s);
    BinaryBuffer& operator=(char c);

    void Empty()
    {
        length_ = 0;
        start_ = 0;
        data_[0] = 0;
    }
    // Room for n bytes after the start, plus four spare bytes so that a
    // tokenizer can append a byte and its terminator without growing.
    void Fix(uint64_t n)
    {
        if (start_ + n + 4 > capacity_)
            Grow(n);
    }
    void Add(char c)
    {
        if (start_ + length_ + 2 + 4 > capacity_)
            Fix(length_ + 2);
        data_[start_ + length_] = c;
        ++length_;
        data_[start_ + length_] = 0;
    }
    // Appends n bytes at once (NULs included).
    void Append(const char* bytes, uint64_t n)
    {
        if (n == 0)
            return;
        if (bytes >= data_ && bytes < data_ + capacity_) {
            AppendOwn(bytes, n);
            return;
        }
        Fix(length_ + n + 1);
        CopyBytes(data_ + start_ + length_, bytes, n);
        length_ += n;
        data_[start_ + length_] = 0;
    }
    // Replaces the content with n bytes that do not lie in this buffer (a
    // tokenizer's token taken from its input at once).
    void AssignFrom(const char* bytes, uint64_t n)
    {
        start_ = 0;
        length_ = 0;
        if (n + 5 > capacity_)
            Reallocate(n + 1);
        CopyBytes(data_, bytes, n);
        length_ = n;
        data_[n] = 0;
    }

    BinaryBuffer& operator+=(char c)
    {
        Add(c);
        return *this;
    }
    BinaryBuffer& operator+=(const char* s);
    BinaryBuffer& operator+=(const BinaryBuffer& other);

    const char* c_str() const { return data_ + start_; }
    uint64_t length() const { return length_; }
    char& operator[](uint64_t i) { return data_[start_ + i]; }
    char operator[](uint64_t i) const { return data_[start_ + i]; }
    void reserve(uint64_t n) { Fix(n + 1); }
    // count == npos (or reaching the end) removes everything from pos on.
    BinaryBuffer& erase(uint64_t pos, uint64_t count)
    {
        if (pos >= length_ || count == 0)
            return *this;
        if (count == npos || pos + count >= length_) {
            if (pos == 0) {
                Empty();
            } else {
                length_ = pos;
                data_[start_ + length_] = 0;
            }
            return *this;
        }
        if (pos == 0) {
            start_ += count;
            length_ -= count;
            return *this;
        }
        EraseInside(pos, count);
        return *this;
    }
    int Compare(const BinaryBuffer& other) const;

    static constexpr uint64_t npos = ~uint64_t(0);

private:
    void Init();
    // Fix's slow part: moves the bytes to the front or reallocates.
    void Grow(uint64_t n);
    // A fresh allocation holding the content (start_ 0) and room for n
    // bytes plus the spare four.
    void Reallocate(uint64_t n);
    void EraseInside(uint64_t pos, uint64_t count);
    // Append's way for bytes that lie in this buffer.
    void AppendOwn(const char* bytes, uint64_t n);
    // Copies n bytes (one to two words' worth) as a word from each end.
    template <class Word> static void CopyEnds(char* to, const char* from, uint64_t n)
    {
        Word head, tail;
        std::memcpy(&head, from, sizeof(Word));
        std::memcpy(&tail, from + n - sizeof(Word), sizeof(Word));
        std::memcpy(to, &head, sizeof(Word));
        std::memcpy(to + n - sizeof(Word), &tail, sizeof(Word));
    }
    // Copies n bytes between two places that do not overlap; a token's few
    // bytes without a call.
    static void CopyBytes(char* to, const char* from, uint64_t n)
    {
        if (n > 16) {
            std::memcpy(to, from, n);
        } else if (n >= 8) {
            CopyEnds<uint64_t>(to, from, n);
        } else if (n >= 4) {
            CopyEnds<uint32_t>(to, from, n);
        } else if (n > 0) {
            to[0] = from[0];
            to[n / 2] = from[n / 2];
            to[n - 1] = from[n - 1];
        }
    }

    char* data_ = nullptr;
    uint64_t length_ = 0;
    uint64_t capacity_ = 0;
    uint64_t start_ = 0;
};

inline bool operator==(const BinaryBuffer& a, const BinaryBuffer& b)
{
    return a.Compare(b) == 0;
}
inline bool operator!=(const BinaryBuffer& a, const BinaryBuffer& b)
{
    return a.Compare(b) != 0;
}
inline bool operator<(const BinaryBuffer& a, const BinaryBuffer& b)
{
    return a.Compare(b) < 0;
}
inline bool operator<=(const BinaryBuffer& a, const BinaryBuffer& b)
{
    return a.Compare(b) <= 0;
}
inline bool operator>(const BinaryBuffer& a, const BinaryBuffer& b)
{
    return a.Compare(b) > 0;
}
inline bool operator>=(const BinaryBuffer& a, const BinaryBuffer& b)
{
    return a.Compare(b) >= 0;
}

} // namespace DER_OVOZOZUZU

#endif
