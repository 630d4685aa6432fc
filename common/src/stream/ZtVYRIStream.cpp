/*
 * Turns bytes from another istream into UTF-16 while a reader pulls on it, with the charset named
 * by the caller or detected from a sample. The constructor opens the converter and runs a first
 * pass; later, underflow refills the source buffer and converts until new text appears. One
 * converter record carries the buffer positions from step to step. A non-null m_srcBuffer marks an
 * open converter, while m_dstBuffer outlives it so that delivered text can still be put back.
 */
#include "ZtVYRIStream.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "vyr_comm.h"

#include "ZtString.h"
#include "ZtUri.h"
#include "ZtUtil.h"
#include "ZtVYRInternal.h"
#include "ZtVYROStreamBuf.h"

namespace ZtCommonNS {

namespace {

constexpr int32_t kSourceSize = 4096;
constexpr int32_t kPutBack = 16;
constexpr int32_t kRoom = 4096;
constexpr int32_t kSampleSize = 2048;
constexpr int32_t kHeadSize = 128;

inline CCONV_ENCODE* recordOf(unsigned char* raw)
{
    return reinterpret_cast<CCONV_ENCODE*>(raw);
}

} // namespace

ZtVYRIStreamBuf::ZtVYRIStreamBuf(std::istream* input, const char* charset)
    : m_input(input), m_srcBuffer(nullptr), m_dstBuffer(nullptr)
{
    new (m_record) CCONV_ENCODE();
    loadVYR();
    if (!m_input)
        return;
    // Declared out here because charset may point into it until init returns.
    std::string detected;
    bool bigEndian = true;
    if (!charset) {
        UnicodeString name;
        if (ZtVYRIStream::detectEncoding(m_input, name, bigEndian)) {
            name.toUTF8String(detected);
            charset = detected.c_str();
        }
    }
    if (!init(charset, bigEndian))
        return;
    m_srcBuffer = new char[kSourceSize];
    m_dstBuffer = new char[kPutBack + kRoom];
    CCONV_ENCODE* rec = recordOf(m_record);
    rec->Src = m_srcBuffer;
    rec->SrcPos = 0;
    rec->SrcLen = 0;
    rec->Dst = m_dstBuffer;
    rec->Produced = 0;
    rec->Room = kRoom;
    if (!m_input->eof()) {
        m_input->read(m_srcBuffer, kSourceSize);
        rec->SrcLen = static_cast<int32_t>(std::max<std::streamsize>(m_input->gcount(), 0));
    }
    if (!convert()) {
        term();
        delete[] m_srcBuffer;
        delete[] m_dstBuffer;
        m_srcBuffer = nullptr;
        m_dstBuffer = nullptr;
        return;
    }
    setg(m_dstBuffer, m_dstBuffer, m_dstBuffer + rec->Produced);
}

ZtVYRIStreamBuf::~ZtVYRIStreamBuf()
{
    // Null means the converter never opened or is already closed, so term is skipped.
    if (m_srcBuffer) {
        term();
        delete[] m_srcBuffer;
    }
    delete[] m_dstBuffer;
}

// Opens the converter in two steps, target first, then source charset. On false nothing stays
// open, so the caller must not call term. A null charset is passed on as an empty name.
bool ZtVYRIStreamBuf::init(const char* charset, bool bigEndian)
{
    CCONV_ENCODE* rec = recordOf(m_record);
    std::memset(rec, 0, sizeof *rec);
    CCONV_DSTOPTION options;
    std::memset(&options, 0, sizeof options);
    options.One = 1;
    options.LineEnd = 3; // line ends pass unchanged: no line conversion is asked for
    // Byte order 0: little-endian UTF-16, as the XML parser reads it.
    if (cconvInitConvert(rec, &options, "UTF-16") != 0)
        return false;
    UnicodeString name;
    if (charset)
        name = ZtUtil::getCanonicalEncoding(UnicodeString::fromUTF8(charset));
    if (name == UnicodeString(u"US-ASCII"))
        name = UnicodeString(u"ISO-646IRV");
    std::string setName;
    name.toUTF8String(setName);
    CCONV_SRCOPTION source = {bigEndian ? 1 : 0, 1, 1};
    if (cconvChgCharset(rec, &source, setName.c_str()) != 0) {
        cconvTermConvert(rec);
        return false;
    }
    return true;
}

// Only Result 1 counts as failure; the caller reads the progress made from SrcPos and Produced.
bool ZtVYRIStreamBuf::convert()
{
    CCONV_ENCODE* rec = recordOf(m_record);
    cconvConvert(rec);
    return rec->Result != 1;
}

void ZtVYRIStreamBuf::term()
{
    cconvTermConvert(recordOf(m_record));
}

// Keeps m_dstBuffer, because the get area still points into it.
void ZtVYRIStreamBuf::endInput()
{
    term();
    delete[] m_srcBuffer;
    m_srcBuffer = nullptr;
}

// Moves unconverted bytes to the front and reads more behind them, so that a character cut by the
// buffer end is completed. With SrcLen 4096 and SrcPos 4093, three bytes move to offset 0 and up
// to 4093 are read.
void ZtVYRIStreamBuf::refillSource()
{
    CCONV_ENCODE* rec = recordOf(m_record);
    int32_t rest = rec->SrcLen - rec->SrcPos;
    if (rest > 0 && rec->SrcPos > 0)
        std::memmove(m_srcBuffer, m_srcBuffer + rec->SrcPos, static_cast<size_t>(rest));
    rec->SrcPos = 0;
    rec->SrcLen = rest;
    if (!m_input->eof()) {
        m_input->read(m_srcBuffer + rest, kSourceSize - rest);
        rec->SrcLen += static_cast<int32_t>(std::max<std::streamsize>(m_input->gcount(), 0));
    }
}

ZtVYRIStreamBuf::int_type ZtVYRIStreamBuf::underflow()
{
    if (!m_dstBuffer)
        return traits_type::eof();
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    if (!m_srcBuffer)
        return traits_type::eof();

    CCONV_ENCODE* rec = recordOf(m_record);
    int32_t k = static_cast<int32_t>(std::min<std::ptrdiff_t>(gptr() - eback(), kPutBack));
    std::memmove(m_dstBuffer, gptr() - k, static_cast<size_t>(k));
    rec->Dst = m_dstBuffer;
    // New text goes behind the put-back bytes: with k at its maximum of 16, 16 + 4096 bytes just
    // fill m_dstBuffer.
    rec->Produced = k;
    rec->Room = kRoom;
    for (;;) {
        refillSource();
        int32_t before = rec->SrcPos;
        if (!convert()) {
            endInput();
            setg(m_dstBuffer, m_dstBuffer + k, m_dstBuffer + k);
            return traits_type::eof();
        }
        if (rec->Produced > k)
            break;
        // Bytes that convert to nothing (shift sequences) were consumed:
        // the text may go on behind them.
        bool consumed = rec->SrcPos > before;
        bool more = rec->SrcPos < rec->SrcLen || !m_input->eof();
        // Without progress, another pass would meet the same bytes, such as a character cut off at
        // the end of the input, and the loop would not end.
        if (!consumed || !more) {
            endInput();
            setg(m_dstBuffer, m_dstBuffer + k, m_dstBuffer + k);
            return traits_type::eof();
        }
    }
    setg(m_dstBuffer, m_dstBuffer + k, m_dstBuffer + rec->Produced);
    return traits_type::to_int_type(*gptr());
}

// ---- ZtVYRIStream ---------------------------------------------------------------

ZtVYRIStream::ZtVYRIStream(std::istream* input, const char* charset)
    : std::istream(nullptr), m_buf(input, charset)
{
    // The base is built before m_buf and so starts with a null buffer; setting the real one also
    // clears the badbit this caused.
    std::istream::rdbuf(&m_buf);
}

ZtVYRIStream::~ZtVYRIStream() {}

// Rewinds to position 0, not to where the stream stood, so the input must be seekable to be read
// again. Both outputs are set before the second check and may have changed even when the result is
// false.
bool ZtVYRIStream::detectEncoding(std::istream* in, UnicodeString& name, bool& bigEndian)
{
    loadVYR();
    if (!in)
        return false;
    std::unique_ptr<char[]> sample(new (std::nothrow) char[kSampleSize]);
    if (!sample)
        return false;
    int32_t n = 0;
    if (!in->eof()) {
        in->read(sample.get(), kSampleSize);
        n = static_cast<int32_t>(std::max<std::streamsize>(in->gcount(), 0));
    }
    // Input shorter than the sample sets failbit, and seekg would then do nothing.
    if (in->rdstate() & (std::ios_base::badbit | std::ios_base::failbit))
        in->clear();
    in->seekg(0);
    if (n == 0)
        return false;

    CCONV_ENCODE rec;
    std::memset(&rec, 0, sizeof rec);
    rec.Sample = sample.get();
    rec.SampleLen = n;
    if (cconvChkEncode(&rec) != 1)
        return false;
    // The length is bounded in case the name fills its field without a terminator.
    name = UnicodeString::fromUTF8(icu::StringPiece(rec.Name, static_cast<int32_t>(strnlen(rec.Name, sizeof rec.Name))));
    bigEndian = rec.BigEndian != 0;
    // The first 128 bytes must be recognisable on their own as well.
    if (n > kHeadSize) {
        // A 2048-byte sample is checked twice; one of 100 bytes is decided by the first check
        // alone.
        rec.SampleLen = kHeadSize;
        return cconvChkEncode(&rec) != 0;
    }
    return true;
}

bool ZtVYRIStream::detectEncoding(const char* path, UnicodeString& name, bool& bigEndian)
{
    // A path or any URI the stream access opens (file, data:, jar:, http:).
    if (!path)
        return false;
    ZtUri uri(UnicodeString::fromUTF8(path), ZtUri::URISTR_AUTO);
    std::unique_ptr<std::istream> in(uri.getIStream(nullptr, nullptr));
    if (!in)
        return false;
    return detectEncoding(in.get(), name, bigEndian);
}

// The stored path is handed over again by each loadVYR call. An empty path only clears it and
// leaves the converter's current setting alone.
void ZtVYRIStream::setVYRTablePath(const UnicodeString& path)
{
    s_VYRtblpath = path;
    if (!path.isEmpty()) {
        ZtCStr utf8(path);
        VYR_setCharsetPath(utf8.getMBString().c_str());
    }
}

} // namespace ZtCommonNS
