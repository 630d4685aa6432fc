#ifndef ZTSTREAMBUF_H
#define ZTSTREAMBUF_H

// The small stream buffers of the common library: memory input, raw-deflate
// decompression, callbacks, gzip reading and writing, and ICU decoding. All
// of them work in fixed blocks and keep at most a few bytes of put-back.

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <streambuf>

#include <unicode/ucnv.h>

#include "ZtCommon.h"

struct z_stream_s;
struct gzFile_s;

namespace ZtCommonNS {

// ---- memory input ---------------------------------------------------------

// An input stream over a block of memory: the caller's bytes, or a copy that
// the stream owns and frees.
class ZtStrStream : public std::istream {
public:
    class StrStreamBuf : public std::streambuf {
    public:
        StrStreamBuf(const char* begin, const char* end, bool copy);
        ~StrStreamBuf() override;
        StrStreamBuf(const StrStreamBuf&) = delete;
        StrStreamBuf& operator=(const StrStreamBuf&) = delete;

        // Reads again from the first byte.
        void reset();

    private:
        char* m_own;
        char* m_begin;
        char* m_end;
    };

    ZtStrStream(const char* begin, const char* end, bool copy = false);
    ~ZtStrStream() override;

    // Clears the stream state and reads again from the first byte.
    void reset();

private:
    StrStreamBuf m_buf;
};

// ---- raw inflate ------------------------------------------------------------

// Inflates a block of raw deflate data (no zlib or gzip wrapper) held in
// memory, 4,096 bytes per refill with up to 10 bytes of put-back. Damaged or
// truncated data ends the stream after the bytes decoded before the fault.
class ZtInflaterStreamBuf : public std::streambuf {
public:
    // copy: the buffer keeps its own copy of the input; otherwise the
    // caller's bytes must outlive it.
    ZtInflaterStreamBuf(const char* data, unsigned long length, bool copy);
    ~ZtInflaterStreamBuf() override;
    ZtInflaterStreamBuf(const ZtInflaterStreamBuf&) = delete;
    ZtInflaterStreamBuf& operator=(const ZtInflaterStreamBuf&) = delete;

    // Restarts from the first input byte.
    void reset();

protected:
    int_type underflow() override;
    // Reads of a buffer's size or more inflate straight into the caller's
    // memory rather than through the buffer.
    std::streamsize xsgetn(char* s, std::streamsize n) override;

private:
    void start();
    // Inflates into [out, out + size); how many bytes came out.
    size_t inflateInto(char* out, size_t size);

    char m_buffer[4096];
    std::unique_ptr<z_stream_s> m_zstream;
    char* m_ownCopy;
    const char* m_input;
    uint64_t m_length;
    uint64_t m_fed;    // input bytes handed to zlib so far
    bool m_ownInput;
    bool m_ready;      // zlib initialised
    bool m_ended;      // end of data, or a fault
};

class ZtInflaterStream : public std::istream {
public:
    ZtInflaterStream(const char* data, unsigned long length, bool copy);
    ~ZtInflaterStream() override;

    // Clears the stream state and restarts from the first input byte.
    void reset();

private:
    ZtInflaterStreamBuf m_buf;
};

// ---- callbacks --------------------------------------------------------------

// The application's side of a ZtCustomStreamBuf.
class ZtCustomStreamController {
public:
    virtual ~ZtCustomStreamController();
    // Fills at most size bytes; how many. 0 or less is the end of input.
    virtual int read(char* into, int size) = 0;
    // Takes bytes; how many it took.
    virtual int write(const char* bytes, int size) = 0;
};

// Reads from and writes to an application object through two callbacks,
// 8,192 bytes per read with up to 10 bytes of put-back. Written bytes reach
// the controller when the write area is full, through flushBuffer and at
// destruction (sync hands nothing over).
class ZtCustomStreamBuf : public std::streambuf {
public:
    explicit ZtCustomStreamBuf(ZtCustomStreamController* controller);
    ~ZtCustomStreamBuf() override;
    ZtCustomStreamBuf(const ZtCustomStreamBuf&) = delete;
    ZtCustomStreamBuf& operator=(const ZtCustomStreamBuf&) = delete;

    bool is_open() const { return m_readBuffer != nullptr; }
    // Hands the written bytes to the controller: their number, 0 when there
    // were none, -1 when the controller took fewer (those it took are gone
    // from the buffer, the rest stay).
    int flushBuffer();

protected:
    int_type underflow() override;
    int_type overflow(int_type c = traits_type::eof()) override;
    // The output position (for tellp), whatever the arguments.
    std::streampos seekoff(std::streamoff off, std::ios_base::seekdir dir,
                           std::ios_base::openmode which = std::ios_base::in | std::ios_base::out) override;

private:
    // Offers the write area; the count taken, or -1 when short.
    int handOver();

    char* m_readBuffer;  // up to 10 bytes of put-back, then up to 8,192 read
    char* m_writeBuffer; // 8,201 bytes of write area plus the byte overflow stores
    ZtCustomStreamController* m_controller;
    int64_t m_written;
};

// ---- gzip -------------------------------------------------------------------

// Decompresses gzip data: from a file through zlib's gzip file functions, or
// from a stream through raw inflate after the member header (RFC 1952) has
// been read here. Data without a gzip header passes through unchanged. Only
// the first member of a stream is read; its trailer is not verified.
class ZtGzipIStreamBuf : public std::streambuf {
public:
    explicit ZtGzipIStreamBuf(const UnicodeString& path);
    explicit ZtGzipIStreamBuf(const char* path);
    // Reads in from its start; in is not owned.
    explicit ZtGzipIStreamBuf(std::istream& in);
    ~ZtGzipIStreamBuf() override;
    ZtGzipIStreamBuf(const ZtGzipIStreamBuf&) = delete;
    ZtGzipIStreamBuf& operator=(const ZtGzipIStreamBuf&) = delete;

    bool open(const char* path);
    bool is_open() const { return m_buffer != nullptr; }
    // Skips a gzip member header; false (in back where it was) when in does
    // not start with one.
    static bool checkHeader(std::istream& in);

protected:
    int_type underflow() override;

private:
    void closeFile();

    char* m_buffer; // up to 10 bytes of put-back, then up to 4,096 bytes
    gzFile_s* m_gzFile;
    std::istream* m_input;
    std::unique_ptr<z_stream_s> m_zstream;
    char* m_inputBuffer;
    bool m_inflating;
    bool m_ended;
};

class ZtGzipIStream : public std::istream {
public:
    explicit ZtGzipIStream(const UnicodeString& path);
    explicit ZtGzipIStream(const char* path);
    explicit ZtGzipIStream(std::istream& in);
    ~ZtGzipIStream() override;

    bool is_open() const { return m_buf.is_open(); }

private:
    ZtGzipIStreamBuf m_buf;
};

// Compresses into the gzip format (deflate level 9), to a file it creates or
// to a caller's stream. Flushing pushes everything written so far through
// the compressor (a sync flush) without ending the gzip member; close()
// (and the destructor) ends it. Writes after close fail.
class ZtGzipOStreamBuf : public std::streambuf {
public:
    explicit ZtGzipOStreamBuf(const UnicodeString& path);
    explicit ZtGzipOStreamBuf(std::ostream& out);
    ~ZtGzipOStreamBuf() override;
    ZtGzipOStreamBuf(const ZtGzipOStreamBuf&) = delete;
    ZtGzipOStreamBuf& operator=(const ZtGzipOStreamBuf&) = delete;

    // Compresses what is buffered, writes the end of the member (CRC-32 and
    // length) and flushes the output; a file the buffer created is closed.
    // False when the compressor had failed.
    bool close();

protected:
    bool initZStream();
    // Hands the write area to deflate with a zlib flush mode; 0, or -1 when
    // deflate failed (the compressor is then closed). The area is not reset.
    int encodeBuffer(int flush);
    int_type overflow(int_type c = traits_type::eof()) override;
    int sync() override;

private:
    void writeOut();

    char m_buffer[4096];
    char m_outBuffer[4096];
    std::ostream* m_output;
    bool m_ownOutput;
    std::unique_ptr<z_stream_s> m_zstream;
    bool m_open;   // deflate is initialised and the member not ended
    bool m_failed;
};

// ---- ICU decoding -------------------------------------------------------------

// Decodes bytes of a named character set into UTF-16 with an ICU converter
// and delivers the code units as ICU stores them, in host byte order. Reads
// 4,096 bytes at a time; up to 8 bytes of put-back. ICU's default callbacks
// substitute illegal or unmappable input.
class ZtICUIStreamBuf : public std::streambuf {
public:
    ZtICUIStreamBuf(std::istream* input, const char* charset);
    ~ZtICUIStreamBuf() override;
    ZtICUIStreamBuf(const ZtICUIStreamBuf&) = delete;
    ZtICUIStreamBuf& operator=(const ZtICUIStreamBuf&) = delete;

    // False for a null or empty name or one ICU does not know.
    bool init(const char* charset);
    void term();
    // The converter is open; it closes at the end of the input.
    bool is_open() const { return m_converter != nullptr; }

protected:
    int_type underflow() override;

private:
    static constexpr int PUTBACK = 8;
    static constexpr int OUTPUT = 8192;
    static constexpr int RAW = 4096;

    std::istream* m_input;
    UConverter* m_converter;
    alignas(2) char m_area[PUTBACK + OUTPUT];
    char m_raw[RAW];
    int m_rawStart; // bytes of m_raw not yet decoded: [m_rawStart, m_rawEnd)
    int m_rawEnd;
    UErrorCode m_error;
};

class ZtICUIStream : public std::istream {
public:
    ZtICUIStream(std::istream* input, const char* charset);
    ~ZtICUIStream() override;

    bool is_open() const { return m_buf.is_open(); }

private:
    ZtICUIStreamBuf m_buf;
};

} // namespace ZtCommonNS

#endif
