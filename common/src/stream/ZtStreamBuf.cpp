// Memory input, raw inflate and the callback buffer. The gzip buffers are in
// ZtGzipStreamBuf.cpp, the ICU decoder in ZtICUIStreamBuf.cpp.
#include "ZtStreamBuf.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace ZtCommonNS {

namespace {

typedef std::char_traits<char> Traits;

// Put-back kept in front of each refill of the inflater and callback buffers.
constexpr size_t kPutBack = 10;

} // namespace

// ---- ZtStrStream ---------------------------------------------------------------

ZtStrStream::StrStreamBuf::StrStreamBuf(const char* begin, const char* end, bool copy)
    : m_own(nullptr), m_begin(nullptr), m_end(nullptr)
{
    size_t n = begin && end > begin ? static_cast<size_t>(end - begin) : 0;
    if (copy) {
        m_own = new char[n ? n : 1];
        if (n)
            std::memcpy(m_own, begin, n);
        m_begin = m_own;
    } else {
        // Only read: the get area never writes through these pointers.
        m_begin = const_cast<char*>(n ? begin : nullptr);
    }
    m_end = m_begin ? m_begin + n : nullptr;
    setg(m_begin, m_begin, m_end);
}

ZtStrStream::StrStreamBuf::~StrStreamBuf()
{
    delete[] m_own;
}

void ZtStrStream::StrStreamBuf::reset()
{
    setg(m_begin, m_begin, m_end);
}

ZtStrStream::ZtStrStream(const char* begin, const char* end, bool copy)
    : std::istream(nullptr), m_buf(begin, end, copy)
{
    std::istream::rdbuf(&m_buf);
}

ZtStrStream::~ZtStrStream() {}

void ZtStrStream::reset()
{
    // Also an end-of-file state alone: it would make the next read fail.
    clear();
    m_buf.reset();
}

// ---- ZtInflaterStreamBuf -----------------------------------------------------------

ZtInflaterStreamBuf::ZtInflaterStreamBuf(const char* data, unsigned long length, bool copy)
    : m_zstream(new z_stream_s), m_ownCopy(nullptr), m_input(data), m_length(data ? length : 0),
      m_fed(0), m_ownInput(copy), m_ready(false), m_ended(false)
{
    if (copy && m_length > 0) {
        m_ownCopy = new char[m_length];
        std::memcpy(m_ownCopy, data, m_length);
        m_input = m_ownCopy;
    }
    start();
}

ZtInflaterStreamBuf::~ZtInflaterStreamBuf()
{
    if (m_ready)
        inflateEnd(m_zstream.get());
    delete[] m_ownCopy;
}

void ZtInflaterStreamBuf::start()
{
    std::memset(m_zstream.get(), 0, sizeof(z_stream_s));
    // Raw deflate: ZIP members carry neither a zlib nor a gzip wrapper.
    m_ready = inflateInit2(m_zstream.get(), -15) == Z_OK;
    m_fed = 0;
    m_ended = !m_ready;
    setg(m_buffer, m_buffer, m_buffer);
}

void ZtInflaterStreamBuf::reset()
{
    if (m_ready)
        inflateEnd(m_zstream.get());
    start();
}

ZtInflaterStreamBuf::int_type ZtInflaterStreamBuf::underflow()
{
    if (gptr() < egptr())
        return Traits::to_int_type(*gptr());
    if (m_ended)
        return Traits::eof();

    size_t k = std::min(static_cast<size_t>(gptr() - eback()), kPutBack);
    std::memmove(m_buffer, gptr() - k, k);
    size_t produced = inflateInto(m_buffer + k, sizeof m_buffer - k);
    setg(m_buffer, m_buffer + k, m_buffer + k + produced);
    if (produced == 0)
        return Traits::eof();
    return Traits::to_int_type(*gptr());
}

size_t ZtInflaterStreamBuf::inflateInto(char* out, size_t size)
{
    z_stream_s* z = m_zstream.get();
    size_t produced = 0;
    while (produced < size && !m_ended) {
        const size_t room = std::min<size_t>(size - produced, 1u << 30);
        z->next_out = reinterpret_cast<Bytef*>(out + produced);
        z->avail_out = static_cast<uInt>(room);
        while (z->avail_out > 0) {
            if (z->avail_in == 0 && m_fed < m_length) {
                uint64_t piece = std::min<uint64_t>(m_length - m_fed, 1u << 30);
                z->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(m_input + m_fed));
                z->avail_in = static_cast<uInt>(piece);
                m_fed += piece;
            }
            // Without input left inflate either finishes the pending output or
            // reports that it cannot go on (a truncated stream).
            int r = inflate(z, Z_NO_FLUSH);
            if (r != Z_OK) {
                // Z_STREAM_END, or a damaged or truncated stream: what was
                // decoded before still goes out.
                m_ended = true;
                break;
            }
        }
        produced += room - z->avail_out;
    }
    if (produced == 0)
        m_ended = true;
    return produced;
}

std::streamsize ZtInflaterStreamBuf::xsgetn(char* s, std::streamsize n)
{
    if (n <= 0)
        return 0;
    std::streamsize got = std::min<std::streamsize>(egptr() - gptr(), n);
    if (got > 0) {
        std::memcpy(s, gptr(), static_cast<size_t>(got));
        gbump(static_cast<int>(got));
    }
    if (got == n || m_ended)
        return got;
    if (n - got < static_cast<std::streamsize>(sizeof m_buffer))
        return got + std::streambuf::xsgetn(s + got, n - got);
    got += static_cast<std::streamsize>(inflateInto(s + got, static_cast<size_t>(n - got)));
    // The last bytes read stay there to be put back.
    const size_t k = std::min(static_cast<size_t>(got), kPutBack);
    std::memcpy(m_buffer, s + got - k, k);
    setg(m_buffer, m_buffer + k, m_buffer + k);
    return got;
}

ZtInflaterStream::ZtInflaterStream(const char* data, unsigned long length, bool copy)
    : std::istream(nullptr), m_buf(data, length, copy)
{
    std::istream::rdbuf(&m_buf);
}

ZtInflaterStream::~ZtInflaterStream() {}

void ZtInflaterStream::reset()
{
    clear();
    m_buf.reset();
}

// ---- ZtCustomStreamBuf ---------------------------------------------------------------

namespace {

constexpr int kCustomRead = 8192;
constexpr int kCustomWriteArea = 8201;

} // namespace

ZtCustomStreamController::~ZtCustomStreamController() {}

ZtCustomStreamBuf::ZtCustomStreamBuf(ZtCustomStreamController* controller)
    : m_readBuffer(new char[kPutBack + kCustomRead]),
      m_writeBuffer(new char[kCustomWriteArea + 1]),
      m_controller(controller),
      m_written(0)
{
    setp(m_writeBuffer, m_writeBuffer + kCustomWriteArea);
}

ZtCustomStreamBuf::~ZtCustomStreamBuf()
{
    flushBuffer();
    delete[] m_readBuffer;
    delete[] m_writeBuffer;
}

ZtCustomStreamBuf::int_type ZtCustomStreamBuf::underflow()
{
    if (!m_readBuffer || !m_controller)
        return Traits::eof();
    if (gptr() < egptr())
        return Traits::to_int_type(*gptr());
    size_t k = eback() ? std::min(static_cast<size_t>(gptr() - eback()), kPutBack) : 0;
    if (k)
        std::memmove(m_readBuffer, gptr() - k, k);
    int n = m_controller->read(m_readBuffer + k, kCustomRead);
    if (n <= 0)
        return Traits::eof();
    n = std::min(n, kCustomRead);
    setg(m_readBuffer, m_readBuffer + k, m_readBuffer + k + n);
    return Traits::to_int_type(*gptr());
}

int ZtCustomStreamBuf::handOver()
{
    int n = static_cast<int>(pptr() - pbase());
    if (n == 0)
        return 0;
    int took = m_controller ? m_controller->write(pbase(), n) : 0;
    if (took == n) {
        setp(m_writeBuffer, m_writeBuffer + kCustomWriteArea);
        m_written += n;
        return n;
    }
    if (took > 0 && took < n) {
        // Bytes the controller took must not be offered again.
        std::memmove(m_writeBuffer, m_writeBuffer + took, static_cast<size_t>(n - took));
        setp(m_writeBuffer, m_writeBuffer + kCustomWriteArea);
        pbump(n - took);
        m_written += took;
    }
    return -1;
}

ZtCustomStreamBuf::int_type ZtCustomStreamBuf::overflow(int_type c)
{
    if (!m_writeBuffer)
        return Traits::eof();
    bool isEof = Traits::eq_int_type(c, Traits::eof());
    bool stored = false;
    // The byte behind the area is the one overflow stores; a write area
    // that stayed full after a short write has no room left for it.
    if (!isEof && pptr() <= epptr()) {
        *pptr() = Traits::to_char_type(c);
        pbump(1);
        stored = true;
    }
    if (pptr() == pbase())
        return Traits::not_eof(c);
    if (handOver() < 0)
        return Traits::eof();
    if (!isEof && !stored) {
        *pptr() = Traits::to_char_type(c);
        pbump(1);
    }
    return Traits::not_eof(c);
}

int ZtCustomStreamBuf::flushBuffer()
{
    if (!m_writeBuffer)
        return 0;
    return handOver();
}

std::streampos ZtCustomStreamBuf::seekoff(std::streamoff, std::ios_base::seekdir, std::ios_base::openmode)
{
    return std::streampos(m_written + (pptr() - pbase()));
}

} // namespace ZtCommonNS
