#ifndef ZTVYROSTREAMBUF_H
#define ZTVYROSTREAMBUF_H

#include <cstdint>
#include <istream>
#include <ostream>
#include <streambuf>

#include "ZtCommon.h"

namespace ZtCommonNS {

// Directory of the runtime converter's character-set tables; empty at load
// time. One process-wide value without a lock: a host sets it (through
// ZtVYRIStream::setVYRTablePath) before sinks or converting input streams
// are created from several threads.
extern UnicodeString s_VYRtblpath;

// The filters' text output sink. Filters write UTF-16 into an ostream built
// on it; the sink converts the text through the runtime library's converter
// into the caller's character set, byte order and line-end kind, writes the
// bytes to the caller's stream and counts them against an optional limit.
//
// Byte order of the text written in: big-endian on every host. Each UTF-16
// code unit is written as two bytes, high byte first (a child document's
// UTF-16BE output is copied into it as it is), and the sink declares its
// source big-endian to the converter.
//
// The output is cut at character boundaries: a character that does not fit
// under the limit is not written at all, and the count then passes the
// limit. A U+0000 directly followed by U+000A becomes a NUL of the output's
// width followed by the converted line end.
class ZtVYROStreamBuf : public std::streambuf {
public:
    // Line-end kinds of the plug-in protocol (option bits 0x8 to 0x80).
    enum LF_CONVERT { LF_CRLF = 1, LF_CR = 2, LF_LF = 3, LF_LS = 4, LF_PS = 5 };

    // bigEndian: byte order of 16- and 32-bit output units. flag: a
    // byte-order mark before the first output of a Unicode set. When the
    // converter cannot open the set the sink stays closed.
    ZtVYROStreamBuf(std::ostream* output, const char* charset, bool bigEndian, LF_CONVERT lineEnd,
                    bool flag);
    ~ZtVYROStreamBuf() override;

    ZtVYROStreamBuf(const ZtVYROStreamBuf&) = delete;
    ZtVYROStreamBuf& operator=(const ZtVYROStreamBuf&) = delete;

    bool is_open() const { return m_dstBuffer != nullptr; }
    // The size limit in bytes; 0 for none.
    void setLimit(unsigned long bytes) { m_limit = bytes; }
    // Converts what is buffered, then whether the count passed the limit.
    bool isLimitOver() const;
    // Bytes counted so far (written, or dropped beyond the limit), without
    // converting what is still buffered.
    unsigned long getOutputLength() const { return m_outputLength; }
    // Converts what is buffered and lends the caller's stream.
    std::ostream* getOutputStream() const;

    // Bytes written without conversion, cut at the limit (not at a
    // character boundary); the count grows by n in every case.
    void writeRawBuffer(const char* bytes, unsigned long n);
    // The rest of in, written without conversion within the limit.
    void writeRawStream(std::istream& in);

protected:
    int_type overflow(int_type c = traits_type::eof()) override;
    int sync() override;

    bool init(const char* charset, bool bigEndian, LF_CONVERT lineEnd, bool flag);
    void term();

private:
    // Converts a NUL that precedes a line feed: a space through the
    // converter, written back as zero bytes of the same width. Returns the
    // bytes produced; a pending byte-order mark stays as it is.
    int32_t convertNul(int32_t room);
    void put(const char* bytes, uint64_t n);

    // The converter's record (CCONV_ENCODE), owned here.
    alignas(8) unsigned char m_record[4328];
    std::ostream* m_output;
    uint64_t m_outputLength;
    uint64_t m_limit;
    char* m_putBuffer;
    char* m_dstBuffer;
};

} // namespace ZtCommonNS

#endif
