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
    void Fix(uint64_t n);
    void Add(char c)
    {
        if (start_ + length_ + 2 + 4 > capacity_)
            Fix(length_ + 2);
        data_[start_ + length_] = c;
        ++length_;
        data_[start_ + length_] = 0;
    }
    // Appends n bytes at once (NULs included).
    void Append(const char* bytes, uint64_t n);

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
    BinaryBuffer& erase(uint64_t pos, uint64_t count);
    int Compare(const BinaryBuffer& other) const;

    static constexpr uint64_t npos = ~uint64_t(0);

private:
    void Init();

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
