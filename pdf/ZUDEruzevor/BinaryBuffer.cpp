/*
 * Keeps a byte string in one heap block: length_ bytes from data_ + start_, with a zero after
 * them. Constructors set up an empty 16-byte block and then append, while assignments empty the
 * buffer and append. Grow reuses the room in front of start_ before it turns to Reallocate for a
 * larger block.
 */
#include "BinaryBuffer.h"

#include <cstring>

namespace DER_OVOZOZUZU {

void BinaryBuffer::Init()
{
    capacity_ = 16;
    data_ = new char[capacity_];
    length_ = 0;
    start_ = 0;
    data_[0] = 0;
}

BinaryBuffer::BinaryBuffer(const char* s)
{
    Init();
    if (s)
        Append(s, std::strlen(s));
}

BinaryBuffer::BinaryBuffer(const char* bytes, unsigned long n)
{
    Init();
    if (bytes)
        Append(bytes, n);
}

BinaryBuffer::BinaryBuffer(const BinaryBuffer& other)
{
    Init();
    Append(other.c_str(), other.length_);
}

BinaryBuffer::~BinaryBuffer()
{
    delete[] data_;
}

BinaryBuffer& BinaryBuffer::operator=(const BinaryBuffer& other)
{
    // Emptying first would lose the very bytes to be copied.
    if (this == &other)
        return *this;
    Empty();
    Append(other.c_str(), other.length_);
    return *this;
}

BinaryBuffer& BinaryBuffer::operator=(const char* s)
{
    // s may point into this buffer: copy through a temporary.
    if (s && s >= data_ && s < data_ + capacity_) {
        BinaryBuffer copy(s);
        return *this = copy;
    }
    Empty();
    // A null s leaves the buffer empty, since += ignores it.
    return *this += s;
}

BinaryBuffer& BinaryBuffer::operator=(char c)
{
    Empty();
    Add(c);
    return *this;
}

void BinaryBuffer::Grow(uint64_t n)
{
    const uint64_t need = n + 4;
    if (start_ + need <= capacity_)
        return;
    // With capacity 16 and start_ 6, n = 12 needs 16, which fits once the bytes slide to the
    // front; n = 13 needs 17 and reallocates to 32.
    if (need <= capacity_) {
        std::memmove(data_, data_ + start_, length_);
        start_ = 0;
        data_[length_] = 0;
        return;
    }
    Reallocate(n);
}

void BinaryBuffer::Reallocate(uint64_t n)
{
    const uint64_t need = n + 4;
    uint64_t cap = capacity_ ? capacity_ : 16;
    while (cap < need)
        cap *= 2;
    // Allocated before the old block is freed, so a throwing new leaves the buffer as it was.
    char* fresh = new char[cap];
    std::memcpy(fresh, data_ + start_, length_);
    fresh[length_] = 0;
    delete[] data_;
    data_ = fresh;
    capacity_ = cap;
    start_ = 0;
}

void BinaryBuffer::AppendOwn(const char* bytes, uint64_t n)
{
    // Growing can slide or free the storage that bytes points into, hence the copy.
    BinaryBuffer copy(bytes, n);
    Append(copy.c_str(), n);
}

BinaryBuffer& BinaryBuffer::operator+=(const char* s)
{
    if (s)
        Append(s, std::strlen(s));
    return *this;
}

BinaryBuffer& BinaryBuffer::operator+=(const BinaryBuffer& other)
{
    Append(other.c_str(), other.length_);
    return *this;
}

void BinaryBuffer::EraseInside(uint64_t pos, uint64_t count)
{
    // pos + count must not exceed length_, or the unsigned tail length wraps.
    std::memmove(data_ + start_ + pos, data_ + start_ + pos + count, length_ - pos - count);
    length_ -= count;
    data_[start_ + length_] = 0;
}

int BinaryBuffer::Compare(const BinaryBuffer& other) const
{
    if (length_ == 0 || other.length_ == 0)
        return length_ == other.length_ ? 0 : (length_ == 0 ? -1 : 1);
    // Over the shared length bytes compare as unsigned, zeros included; on a tie the shorter
    // buffer sorts first.
    const uint64_t n = length_ < other.length_ ? length_ : other.length_;
    const int c = std::memcmp(c_str(), other.c_str(), n);
    if (c != 0)
        return c;
    return length_ == other.length_ ? 0 : (length_ < other.length_ ? -1 : 1);
}

} // namespace DER_OVOZOZUZU
