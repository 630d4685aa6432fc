// The memory-stream function interface over the common library's memory
// stream.
#include "streamio.h"

#include "ZtMemStream.h"

#include <climits>
#include <cstdint>
#include <iostream>
#include <new>

namespace {

std::ios_base::seekdir dirOf(int origin)
{
    return origin == 0 ? std::ios_base::beg : origin == 1 ? std::ios_base::cur : std::ios_base::end;
}

int clampPos(std::streampos p)
{
    std::streamoff o = p;
    if (o < 0)
        return -1;
    return o > INT_MAX ? INT_MAX : static_cast<int>(o);
}

// size x count as the byte count of one call, held within an int.
std::streamsize byteCount(unsigned long size, unsigned long count)
{
    if (size == 0 || count == 0)
        return 0;
    if (count > static_cast<unsigned long>(INT_MAX) / size)
        return INT_MAX;
    return static_cast<std::streamsize>(size * count);
}

} // namespace

unsigned long streamchunksize(unsigned long n)
{
    if (n == 0)
        return 8192;
    // The parts are computed without overflow for any n.
    unsigned long c = n / 32 >= ULONG_MAX / 32 - 1 ? ULONG_MAX : (n / 32 + 1) * 32;
    if (c <= 8192)
        return c;
    unsigned long k = n / 8192 + (n % 8192 != 0);
    unsigned long p = n / k + (n % k != 0);
    return (p / 32 + 1) * 32;
}

std::iostream* streamcreate(unsigned long n)
{
    return new ZtCommonNS::ZtMemStream(nullptr, streamchunksize(n), false);
}

int streamdestroy(std::iostream* s)
{
    delete s;
    return 0;
}

unsigned long streamread(void* buffer, unsigned long size, unsigned long count, std::iostream* s)
{
    if (!s || !buffer || s->eof())
        return 0;
    s->read(static_cast<char*>(buffer), byteCount(size, count));
    return static_cast<unsigned long>(s->gcount());
}

unsigned long streamwrite(const void* buffer, unsigned long size, unsigned long count,
                          std::iostream* s)
{
    std::streamsize n = byteCount(size, count);
    if (s && buffer && n > 0)
        s->write(static_cast<const char*>(buffer), n);
    return static_cast<unsigned long>(n);
}

int streamseek(std::iostream* s, long offset, int origin)
{
    if (!s || origin < 0 || origin > 2)
        return 1;
    s->seekg(offset, dirOf(origin));
    return 0;
}

int streamseekp(std::iostream* s, long offset, int origin)
{
    if (!s || origin < 0 || origin > 2)
        return 1;
    s->seekp(offset, dirOf(origin));
    return 0;
}

int streamtell(std::iostream* s)
{
    return s ? clampPos(s->tellg()) : -1;
}

int streamtellp(std::iostream* s)
{
    return s ? clampPos(s->tellp()) : -1;
}

int streamlength(std::iostream* s)
{
    int here = streamtell(s);
    streamseek(s, 0, 2);
    int end = streamtell(s);
    streamseek(s, here, 0);
    return end;
}

int streamlengthp(std::iostream* s)
{
    int here = streamtellp(s);
    streamseekp(s, 0, 2);
    int end = streamtellp(s);
    streamseekp(s, here, 0);
    return end;
}

int streamflush(std::iostream* s)
{
    if (s)
        s->flush();
    return 0;
}

int streamerror(std::iostream* s)
{
    return s && s->bad() ? 1 : 0;
}

extern "C" {

std::iostream* c_streamcreate(void)
{
    try {
        return streamcreate(0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

int c_streamdestroy(std::iostream* s)
{
    return streamdestroy(s);
}

unsigned long c_streamread(void* buffer, unsigned long size, unsigned long count, std::iostream* s)
{
    return streamread(buffer, size, count, s);
}

unsigned long c_streamwrite(const void* buffer, unsigned long size, unsigned long count,
                            std::iostream* s)
{
    return streamwrite(buffer, size, count, s);
}

int c_streamseek(std::iostream* s, long offset, int origin)
{
    return streamseek(s, offset, origin);
}

int c_streamseekp(std::iostream* s, long offset, int origin)
{
    return streamseekp(s, offset, origin);
}

int c_streamtell(std::iostream* s)
{
    return streamtell(s);
}

int c_streamtellp(std::iostream* s)
{
    return streamtellp(s);
}

int c_streamlength(std::iostream* s)
{
    return streamlength(s);
}

int c_streamlengthp(std::iostream* s)
{
    return streamlengthp(s);
}

int c_streamflush(std::iostream* s)
{
    return streamflush(s);
}

int c_streamerror(std::iostream* s)
{
    return streamerror(s);
}

} // extern "C"
