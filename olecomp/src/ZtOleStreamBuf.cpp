/*
 * Lets standard stream input read a compound file stream block by block, each refill replacing
 * what the buffer held. The source stream is borrowed: the destructor frees the buffer alone.
 */
#include "ZtOleStreamBuf.h"

#include <algorithm>
#include <new>

namespace OleCompNS {

ZtOleStreamBuf::ZtOleStreamBuf(ZtOleCompStream* s, int lim)
    : stream(s), limit(lim), refills(0), buffer(nullptr)
{
}

ZtOleStreamBuf::~ZtOleStreamBuf()
{
    delete[] buffer;
}

ZtOleStreamBuf::int_type ZtOleStreamBuf::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    if (!stream)
        return traits_type::eof();
    if (!buffer) {
        buffer = new (std::nothrow) char[kBufferSize];
        if (!buffer)
            return traits_type::eof();
    }
    int64_t want = kBufferSize;
    if (limit >= 0) {
        // The limit counts every earlier refill as a full block, even a short one. If kBufferSize
        // were 1000 and the limit 2500, the third refill would ask for 500 bytes.
        int64_t delivered = refills * kBufferSize;
        if (delivered >= limit)
            return traits_type::eof();
        want = std::min<int64_t>(kBufferSize, limit - delivered);
    }
    int got = stream->OLEread(reinterpret_cast<unsigned char*>(buffer), static_cast<unsigned>(want));
    ++refills;
    if (got <= 0) {
        setg(buffer, buffer, buffer);
        return traits_type::eof();
    }
    setg(buffer, buffer, buffer + got);
    return traits_type::to_int_type(*gptr());
}

} // namespace OleCompNS
