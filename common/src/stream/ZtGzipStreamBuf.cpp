/*
 * Reads and writes gzip data through standard stream buffers, using zlib. Input comes either from
 * a path, where zlib's own file reader does the decoding, or from a borrowed istream, whose gzip
 * header is parsed here before the body goes to raw inflate; a stream without that header is
 * passed through unchanged. underflow picks between these sources using the state the constructor
 * left. On the output side, characters collect in m_buffer, encodeBuffer deflates them into
 * m_outBuffer, and writeOut hands the result to m_output. close must run before the output is
 * complete, and the destructor calls it.
 */
#include "ZtStreamBuf.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>

#include "ZtString.h"

namespace ZtCommonNS {

namespace {

typedef std::char_traits<char> Traits;

// Up to this many characters already read stay in front of each new block, so unget still works
// across a refill.
constexpr size_t kPutBack = 10;
constexpr size_t kBlock = 4096;

// Puts in back at pos with a usable state (a short read may have ended it).
void rewindTo(std::istream& in, std::streampos pos)
{
    in.clear();
    // tellg reports -1 when it fails, and there is then no position to return to.
    if (pos != std::streampos(-1))
        in.seekg(pos);
}

} // namespace

// ---- reading -----------------------------------------------------------------

ZtGzipIStreamBuf::ZtGzipIStreamBuf(const UnicodeString& path)
    : m_buffer(nullptr), m_gzFile(nullptr), m_input(nullptr), m_inputBuffer(nullptr),
      m_inflating(false), m_ended(false)
{
    ZtCStr p(path);
    open(p.getMBString().c_str());
}

ZtGzipIStreamBuf::ZtGzipIStreamBuf(const char* path)
    : m_buffer(nullptr), m_gzFile(nullptr), m_input(nullptr), m_inputBuffer(nullptr),
      m_inflating(false), m_ended(false)
{
    open(path);
}

ZtGzipIStreamBuf::ZtGzipIStreamBuf(std::istream& in)
    : m_buffer(nullptr), m_gzFile(nullptr), m_input(&in), m_inputBuffer(nullptr),
      m_inflating(false), m_ended(false)
{
    // Reading starts at offset 0 wherever the caller left the stream. The state is cleared first
    // because seekg does nothing useful on a failed stream. The stream is borrowed, so it must
    // outlive this buffer.
    in.clear();
    in.seekg(0);
    m_buffer = new char[kPutBack + kBlock];
    setg(m_buffer, m_buffer, m_buffer);
    if (checkHeader(in)) {
        m_zstream.reset(new z_stream_s);
        // The zeroed fields select zlib's default allocators, and avail_in of 0 makes the first
        // underflow read input before it decodes.
        std::memset(m_zstream.get(), 0, sizeof(z_stream_s));
        // The header is parsed here; zlib only sees the raw deflate data.
        if (inflateInit2(m_zstream.get(), -15) == Z_OK) {
            m_inputBuffer = new char[kBlock];
            m_inflating = true;
        } else {
            // Without this, underflow would take the pass-through branch and hand out compressed
            // bytes as if they were plain text.
            m_ended = true;
        }
    }
}

ZtGzipIStreamBuf::~ZtGzipIStreamBuf()
{
    delete[] m_inputBuffer;
    delete[] m_buffer;
    closeFile();
    // m_inflating stays set after the data ends, so it means that inflateInit2 succeeded and its
    // state still has to be released here.
    if (m_inflating)
        inflateEnd(m_zstream.get());
}

void ZtGzipIStreamBuf::closeFile()
{
    if (m_gzFile) {
        gzclose(m_gzFile);
        m_gzFile = nullptr;
    }
}

bool ZtGzipIStreamBuf::open(const char* path)
{
    closeFile();
    if (!path)
        return false;
    // zlib's gzip file reading also returns the bytes of a file that is not
    // compressed.
    m_gzFile = gzopen(path, "rb");
    if (!m_gzFile)
        return false;
    if (!m_buffer)
        m_buffer = new char[kPutBack + kBlock];
    // An empty get area sends the first read to underflow.
    setg(m_buffer, m_buffer, m_buffer);
    m_ended = false;
    return true;
}

// On true, the stream stands at the first byte of deflate data; on false, it has been rewound so
// that the bytes just tested can be read as plain content.
bool ZtGzipIStreamBuf::checkHeader(std::istream& in)
{
    if (in.eof())
        return false;
    std::streampos start = in.tellg();
    unsigned char h[4];
    in.read(reinterpret_cast<char*>(h), 2);
    if (in.gcount() != 2 || h[0] != 0x1F || h[1] != 0x8B) {
        rewindTo(in, start);
        return false;
    }
    in.read(reinterpret_cast<char*>(h + 2), 2);
    // Method 8 (deflate) and no reserved flag bits.
    if (in.gcount() != 2 || h[2] != 8 || (h[3] & 0xE0) != 0) {
        rewindTo(in, start);
        return false;
    }
    unsigned flags = h[3];
    in.ignore(6); // modification time, extra flags, operating system
    // The optional fields must be skipped in this order, as the gzip format stores them: extra
    // field, name, comment, header CRC.
    if (flags & 0x04) {
        unsigned char len[2];
        in.read(reinterpret_cast<char*>(len), 2);
        // The length is little-endian: bytes 0x34 0x12 give 0x1234, so 4660 bytes are skipped.
        if (in.gcount() == 2)
            in.ignore(len[0] | (len[1] << 8));
    }
    // The maximum count removes the length limit, so ignore stops after consuming the terminating
    // zero byte, or at end of input.
    if (flags & 0x08)
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\0');
    if (flags & 0x10)
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\0');
    if (flags & 0x02)
        in.ignore(2); // header CRC, not verified
    return true;
}

ZtGzipIStreamBuf::int_type ZtGzipIStreamBuf::underflow()
{
    if (!m_buffer)
        return Traits::eof();
    if (gptr() < egptr())
        return Traits::to_int_type(*gptr());
    if (m_ended || (!m_gzFile && !m_input))
        return Traits::eof();

    // Keeps the tail of the old block for putback. On the first call k is 0; after a full block it
    // is 10, so new data starts at m_buffer + 10 and 4096 bytes exactly fill the allocation.
    // memmove is needed because the ranges can overlap after a short block.
    size_t k = std::min(static_cast<size_t>(gptr() - eback()), kPutBack);
    std::memmove(m_buffer, gptr() - k, k);
    char* out = m_buffer + k;
    size_t n = 0;
    if (m_gzFile) {
        int got = gzread(m_gzFile, out, static_cast<unsigned>(kBlock));
        n = got > 0 ? static_cast<size_t>(got) : 0;
        if (got <= 0)
            m_ended = true;
    } else if (m_inflating) {
        z_stream_s* z = m_zstream.get();
        z->next_out = reinterpret_cast<Bytef*>(out);
        z->avail_out = static_cast<uInt>(kBlock);
        while (z->avail_out > 0) {
            if (z->avail_in == 0 && !m_input->eof()) {
                m_input->read(m_inputBuffer, static_cast<std::streamsize>(kBlock));
                z->next_in = reinterpret_cast<Bytef*>(m_inputBuffer);
                z->avail_in = static_cast<uInt>(std::max<std::streamsize>(m_input->gcount(), 0));
            }
            // Called even when no input is left, since zlib may still hold decoded output. If it
            // can make no progress it returns Z_BUF_ERROR, which ends the loop.
            int r = inflate(z, Z_NO_FLUSH);
            if (r != Z_OK) {
                // The end of the deflate data (the trailer and anything after
                // it are not read), or a damaged or cut stream: the bytes
                // decoded before still go out.
                m_ended = true;
                break;
            }
        }
        n = kBlock - z->avail_out;
    } else {
        if (!m_input->eof()) {
            m_input->read(out, static_cast<std::streamsize>(kBlock));
            n = static_cast<size_t>(std::max<std::streamsize>(m_input->gcount(), 0));
        }
    }
    // eback is set to m_buffer, not out, which makes the k saved characters available to unget.
    setg(m_buffer, out, out + n);
    if (n == 0) {
        m_ended = true;
        closeFile();
        return Traits::eof();
    }
    return Traits::to_int_type(*gptr());
}

ZtGzipIStream::ZtGzipIStream(const UnicodeString& path) : std::istream(nullptr), m_buf(path)
{
    // The base is built before m_buf exists, so it starts with a null buffer and badbit set.
    // Attaching the buffer here also clears that state. A path that could not be opened therefore
    // shows up as end of file on the first read.
    std::istream::rdbuf(&m_buf);
}

ZtGzipIStream::ZtGzipIStream(const char* path) : std::istream(nullptr), m_buf(path)
{
    std::istream::rdbuf(&m_buf);
}

ZtGzipIStream::ZtGzipIStream(std::istream& in) : std::istream(nullptr), m_buf(in)
{
    std::istream::rdbuf(&m_buf);
}

ZtGzipIStream::~ZtGzipIStream() {}

// ---- writing -----------------------------------------------------------------

ZtGzipOStreamBuf::ZtGzipOStreamBuf(const UnicodeString& path)
    : m_output(nullptr), m_ownOutput(true), m_open(false), m_failed(false)
{
    ZtCStr p(path);
    m_output = new std::ofstream(p.getMBString().c_str(),
                                 std::ios_base::out | std::ios_base::trunc | std::ios_base::binary);
    std::memset(m_buffer, 0, sizeof m_buffer);
    setp(m_buffer, m_buffer + sizeof m_buffer);
    initZStream();
}

ZtGzipOStreamBuf::ZtGzipOStreamBuf(std::ostream& out)
    : m_output(&out), m_ownOutput(false), m_open(false), m_failed(false)
{
    std::memset(m_buffer, 0, sizeof m_buffer);
    setp(m_buffer, m_buffer + sizeof m_buffer);
    initZStream();
}

ZtGzipOStreamBuf::~ZtGzipOStreamBuf()
{
    close();
}

bool ZtGzipOStreamBuf::initZStream()
{
    m_zstream.reset(new z_stream_s);
    std::memset(m_zstream.get(), 0, sizeof(z_stream_s));
    // Window bits 15 + 16: zlib writes the gzip header and trailer.
    m_open = deflateInit2(m_zstream.get(), 9, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY) == Z_OK;
    m_failed = !m_open;
    // writeOut derives the pending byte count from avail_out, so next_out and avail_out must
    // always describe the free tail of m_outBuffer.
    m_zstream->next_out = reinterpret_cast<Bytef*>(m_outBuffer);
    m_zstream->avail_out = sizeof m_outBuffer;
    return m_open;
}

void ZtGzipOStreamBuf::writeOut()
{
    z_stream_s* z = m_zstream.get();
    size_t have = sizeof m_outBuffer - z->avail_out;
    if (have > 0 && m_output)
        m_output->write(m_outBuffer, static_cast<std::streamsize>(have));
    z->next_out = reinterpret_cast<Bytef*>(m_outBuffer);
    z->avail_out = sizeof m_outBuffer;
}

// Deflates everything between pbase and pptr and returns 0, or -1 on failure. It leaves the put
// area alone, so callers must reset it afterwards or the same characters would be compressed
// again.
int ZtGzipOStreamBuf::encodeBuffer(int flush)
{
    if (!m_open)
        return -1;
    z_stream_s* z = m_zstream.get();
    z->next_in = reinterpret_cast<Bytef*>(pbase());
    z->avail_in = static_cast<uInt>(pptr() - pbase());
    for (;;) {
        int r = deflate(z, flush);
        // Z_BUF_ERROR only says that no progress was possible, which happens when the previous
        // round filled the output exactly and nothing was left over.
        if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR) {
            // Each path that ends the zlib state also clears m_open, so deflateEnd runs once and
            // later calls are refused at the top.
            deflateEnd(z);
            m_open = false;
            m_failed = true;
            return -1;
        }
        bool full = z->avail_out == 0;
        // Without a flush the output waits in outBuffer until it is full.
        if (full || flush != Z_NO_FLUSH)
            writeOut();
        if (r == Z_STREAM_END) {
            deflateEnd(z);
            m_open = false;
            return 0;
        }
        // A full output buffer may mean zlib has more to deliver, so the loop goes round again.
        // Z_FINISH has to continue until Z_STREAM_END.
        if (!full && z->avail_in == 0 && flush != Z_FINISH)
            return 0;
        if (r == Z_BUF_ERROR && !full) {
            if (flush != Z_FINISH)
                return 0;
            deflateEnd(z);
            m_open = false;
            m_failed = true;
            return -1;
        }
    }
}

ZtGzipOStreamBuf::int_type ZtGzipOStreamBuf::overflow(int_type c)
{
    if (!m_open)
        return Traits::eof();
    if (encodeBuffer(Z_NO_FLUSH) < 0)
        return Traits::eof();
    // The put area covers all of m_buffer with no slot reserved for c, so c can be stored only
    // after the buffer has been emptied.
    setp(m_buffer, m_buffer + sizeof m_buffer);
    if (!Traits::eq_int_type(c, Traits::eof())) {
        *pptr() = Traits::to_char_type(c);
        pbump(1);
    }
    // not_eof keeps a call with eof, which only empties the buffer, from looking like a failure.
    return Traits::not_eof(c);
}

int ZtGzipOStreamBuf::sync()
{
    // After a successful close both pointers are null and therefore equal, so flushing a closed
    // buffer still reports success.
    if (!m_open)
        return pptr() == pbase() && !m_failed ? 0 : -1;
    // A sync flush, not the end of the member: what is written later still
    // belongs to the same gzip data.
    int r = encodeBuffer(Z_SYNC_FLUSH);
    setp(m_buffer, m_buffer + sizeof m_buffer);
    if (m_output)
        m_output->flush();
    return r;
}

// May be called repeatedly: later calls skip the finished steps and return the same result. An
// owned stream is deleted, which closes its file, while a borrowed one is only flushed.
bool ZtGzipOStreamBuf::close()
{
    if (m_open) {
        // The return value can be ignored because encodeBuffer records a failure in m_failed.
        encodeBuffer(Z_FINISH);
        if (m_output)
            m_output->flush();
    }
    // No put area from now on: every later write reaches overflow and fails.
    setp(nullptr, nullptr);
    if (m_ownOutput) {
        delete m_output;
        m_output = nullptr;
        m_ownOutput = false;
    }
    return !m_failed;
}

} // namespace ZtCommonNS
