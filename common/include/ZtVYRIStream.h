#ifndef ZTVYRISTREAM_H
#define ZTVYRISTREAM_H

#include <istream>
#include <streambuf>

#include "ZtCommon.h"

namespace ZtCommonNS {

// Reads bytes in any character set the runtime library's converter knows
// and delivers them as UTF-16, little-endian, two bytes per code unit. The
// source is read from its current position in blocks of 4,096 bytes; up to
// 16 bytes (8 units) can be put back after a refill. The input ends for good
// when a conversion step fails or nothing more can be converted; the
// converter is then closed, while is_open() stays true.
class ZtVYRIStreamBuf : public std::streambuf {
public:
    // A null charset is detected from the input (which is then rewound to
    // position 0). The buffer stays closed when the converter does not know
    // the set or the first conversion fails.
    ZtVYRIStreamBuf(std::istream* input, const char* charset);
    ~ZtVYRIStreamBuf() override;

    ZtVYRIStreamBuf(const ZtVYRIStreamBuf&) = delete;
    ZtVYRIStreamBuf& operator=(const ZtVYRIStreamBuf&) = delete;

    bool is_open() const { return m_dstBuffer != nullptr; }

protected:
    int_type underflow() override;

    // Opens the converter from the set's canonical name ("US-ASCII" is read
    // as "ISO-646IRV") into little-endian UTF-16.
    bool init(const char* charset, bool bigEndian);
    // One conversion step; false when it failed.
    bool convert();
    void term();

private:
    void endInput();
    // Moves the unconsumed source bytes to the front and reads more behind
    // them.
    void refillSource();

    // The converter's record (CCONV_ENCODE), owned here.
    alignas(8) unsigned char m_record[4328];
    std::istream* m_input;
    char* m_srcBuffer; // 4,096 raw bytes
    char* m_dstBuffer; // 16 bytes of put-back, then 4,096 converted bytes
};

class ZtVYRIStream : public std::istream {
public:
    ZtVYRIStream(std::istream* input, const char* charset);
    ~ZtVYRIStream() override;

    bool is_open() const { return m_buf.is_open(); }

    // Names the character set of the first 2,048 bytes of in (and checks
    // that its first 128 bytes read alike); bigEndian for 16- and 32-bit
    // text. The stream is always rewound to position 0.
    static bool detectEncoding(std::istream* in, UnicodeString& name, bool& bigEndian);
    static bool detectEncoding(const char* path, UnicodeString& name, bool& bigEndian);
    // The directory of the converter's tables, process-wide; handed to the
    // converter at once when not empty.
    static void setVYRTablePath(const UnicodeString& path);

private:
    ZtVYRIStreamBuf m_buf;
};

} // namespace ZtCommonNS

#endif
