#include "ZtVYROStreamBuf.h"

#include <cstring>
#include <new>

#include "vyr_comm.h"

#include "ZtMemStream.h"
#include "ZtString.h"
#include "ZtVYRInternal.h"

namespace ZtCommonNS {

// The sink keeps the record inline, as raw storage of exactly this size.
static_assert(sizeof(CCONV_ENCODE) == 4328 && alignof(CCONV_ENCODE) <= 8, "converter record layout");

UnicodeString s_VYRtblpath;

bool loadVYR()
{
    if (!s_VYRtblpath.isEmpty()) {
        ZtCStr path(s_VYRtblpath);
        VYR_setCharsetPath(path.getMBString().c_str());
    }
    return true;
}

namespace {

constexpr int32_t kBufferSize = 4096;
// The put area stops one byte short of the buffer: overflow stores the last
// byte itself, so that a pass sees whole 16-bit units.
constexpr int32_t kPutArea = kBufferSize - 1;

inline CCONV_ENCODE* recordOf(unsigned char* raw)
{
    return reinterpret_cast<CCONV_ENCODE*>(raw);
}

inline unsigned unitAt(const unsigned char* b, int32_t byteOffset)
{
    return (unsigned(b[byteOffset]) << 8) | b[byteOffset + 1];
}

// Byte offset of the next U+0000 U+000A pair that starts at or after pos
// and ends by end (both even), or -1.
int32_t findNulLineFeed(const unsigned char* b, int32_t pos, int32_t end)
{
    const unsigned char* p = b + pos + 3;
    const unsigned char* stop = b + end;
    while (p < stop) {
        const void* hit = std::memchr(p, '\n', static_cast<size_t>(stop - p));
        if (!hit)
            return -1;
        const unsigned char* h = static_cast<const unsigned char*>(hit);
        int32_t off = static_cast<int32_t>(h - b);
        if ((off & 1) && h[-1] == 0 && h[-2] == 0 && h[-3] == 0)
            return off - 3;
        p = h + 1;
    }
    return -1;
}

} // namespace

ZtVYROStreamBuf::ZtVYROStreamBuf(std::ostream* output, const char* charset, bool bigEndian,
                                 LF_CONVERT lineEnd, bool flag)
    : m_output(output), m_outputLength(0), m_limit(0), m_putBuffer(nullptr), m_dstBuffer(nullptr)
{
    new (m_record) CCONV_ENCODE();
    loadVYR();
    if (!init(charset, bigEndian, lineEnd, flag))
        return;
    m_dstBuffer = new char[kBufferSize];
    m_putBuffer = new char[kBufferSize];
    setp(m_putBuffer, m_putBuffer + kPutArea);
    CCONV_ENCODE* rec = recordOf(m_record);
    rec->Src = m_putBuffer;
    rec->SrcPos = 0;
    rec->SrcLen = 0;
    rec->Dst = m_dstBuffer;
    rec->Produced = 0;
    rec->Room = kBufferSize;
}

ZtVYROStreamBuf::~ZtVYROStreamBuf()
{
    sync();
    if (is_open())
        term();
    delete[] m_putBuffer;
    delete[] m_dstBuffer;
}

bool ZtVYROStreamBuf::init(const char* charset, bool bigEndian, LF_CONVERT lineEnd, bool flag)
{
    CCONV_ENCODE* rec = recordOf(m_record);
    std::memset(rec, 0, sizeof *rec);
    CCONV_DSTOPTION options;
    std::memset(&options, 0, sizeof options);
    options.BigEndian = bigEndian ? 1 : 0;
    options.WriteBom = flag ? 1 : 0;
    options.One = 1;
    VYR_SetFilterSubstitutes(&options);
    options.LineConv = 1;
    options.LineEnd = static_cast<int32_t>(lineEnd);
    options.Flag = 0;
    if (cconvInitConvert(rec, &options, charset ? charset : "") != 0)
        return false;
    // The text comes in as big-endian UTF-16 whatever the host.
    CCONV_SRCOPTION source = {1, 0, 1};
    if (cconvChgCharset(rec, &source, "UTF-16") != 0) {
        cconvTermConvert(rec);
        return false;
    }
    return true;
}

void ZtVYROStreamBuf::term()
{
    cconvTermConvert(recordOf(m_record));
}

void ZtVYROStreamBuf::put(const char* bytes, uint64_t n)
{
    if (m_output && n > 0)
        m_output->write(bytes, static_cast<std::streamsize>(n));
}

ZtVYROStreamBuf::int_type ZtVYROStreamBuf::overflow(int_type c)
{
    if (!pbase() || traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::eof();
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    sync();
    return c;
}

int32_t ZtVYROStreamBuf::convertNul(int32_t room)
{
    static const unsigned char space[2] = {0x00, 0x20};
    CCONV_ENCODE* rec = recordOf(m_record);
    bool markPending = rec->StartOfOutput != 0;
    const void* savedSrc = rec->Src;
    int32_t savedLen = rec->SrcLen;
    rec->Src = space;
    rec->SrcPos = 0;
    rec->SrcLen = 2;
    rec->Produced = 0;
    rec->Room = room;
    cconvConvert(rec);
    int32_t produced = rec->Produced;
    bool consumed = rec->SrcPos == 2;
    int32_t width = produced;
    if (markPending && produced > 0) {
        // The mark went out in front of the space; measure the space alone
        // (into the unused rest of the buffer) so that the mark survives.
        rec->SrcPos = 0;
        rec->Room = kBufferSize - produced;
        cconvConvert(rec);
        width = rec->Produced - produced;
        rec->Produced = produced;
        if (width < 0 || width > produced)
            width = 0;
    }
    std::memset(m_dstBuffer + produced - width, 0, static_cast<size_t>(width));
    rec->Src = savedSrc;
    rec->SrcLen = savedLen;
    rec->SrcPos = consumed ? 2 : 0;
    return produced;
}

int ZtVYROStreamBuf::sync()
{
    if (!pbase())
        return -1;
    CCONV_ENCODE* rec = recordOf(m_record);
    const int32_t n = static_cast<int32_t>(pptr() - pbase());
    if (n < 2)
        return 0;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(m_putBuffer);

    // A final U+0000 or high surrogate waits for the next pass, so that a
    // NUL + line feed pair or a surrogate pair split between passes stays
    // together.
    int32_t end = n & ~1;
    unsigned last = unitAt(b, end - 2);
    if (last == 0 || (last >= 0xD800 && last <= 0xDBFF))
        end -= 2;

    rec->Src = m_putBuffer;
    rec->SrcLen = end;
    rec->Dst = m_dstBuffer;
    int32_t pos = 0;
    int32_t pair = -2; // not searched yet
    while (pos < end) {
        int32_t room = kBufferSize;
        if (m_limit) {
            if (m_outputLength > m_limit)
                break;
            uint64_t left = m_limit - m_outputLength;
            if (left >= 1 && left < static_cast<uint64_t>(kBufferSize))
                room = static_cast<int32_t>(left);
        }
        if (pair != -1 && pair < pos)
            pair = findNulLineFeed(b, pos, end);

        int32_t next;
        int32_t produced;
        if (pair == pos) {
            produced = convertNul(room);
            next = pos + rec->SrcPos;
            rec->SrcPos = next;
        } else {
            rec->SrcPos = pos;
            rec->SrcLen = pair > pos ? pair : end;
            rec->Produced = 0;
            rec->Room = room;
            cconvConvert(rec);
            rec->SrcLen = end;
            next = rec->SrcPos;
            produced = rec->Produced;
        }

        if (produced > 0) {
            if (!m_limit || m_outputLength + static_cast<uint64_t>(produced) <= m_limit)
                put(m_dstBuffer, static_cast<uint64_t>(produced));
            m_outputLength += static_cast<uint64_t>(produced);
        } else if (next <= pos) {
            // Nothing fitted: under a limit the next character does not fit
            // the room left, which ends the text. Without one the unit
            // cannot be converted at all; it is dropped so that the pass
            // always moves on.
            if (m_limit)
                m_outputLength = m_limit + 1;
            else
                next = pos + 2;
        }
        pos = next > pos ? next : pos;
    }
    rec->Produced = 0;

    // Carry the held-back unit (and an odd byte of a unit written in two
    // pieces) to the start of the buffer.
    int32_t keep = n - end;
    if (keep > 0)
        std::memmove(m_putBuffer, m_putBuffer + end, static_cast<size_t>(keep));
    setp(m_putBuffer, m_putBuffer + kPutArea);
    pbump(keep);
    return 0;
}

bool ZtVYROStreamBuf::isLimitOver() const
{
    const_cast<ZtVYROStreamBuf*>(this)->sync();
    return m_limit && m_outputLength > m_limit;
}

std::ostream* ZtVYROStreamBuf::getOutputStream() const
{
    const_cast<ZtVYROStreamBuf*>(this)->sync();
    return m_output;
}

void ZtVYROStreamBuf::writeRawBuffer(const char* bytes, unsigned long n)
{
    sync();
    if (m_limit && m_outputLength + n > m_limit) {
        if (m_outputLength < m_limit)
            put(bytes, m_limit - m_outputLength);
    } else {
        put(bytes, n);
    }
    m_outputLength += n;
}

void ZtVYROStreamBuf::writeRawStream(std::istream& in)
{
    sync();
    if (!m_limit) {
        char buf[8192];
        while (in.read(buf, sizeof buf) || in.gcount() > 0) {
            put(buf, static_cast<uint64_t>(in.gcount()));
            m_outputLength += static_cast<uint64_t>(in.gcount());
        }
        return;
    }
    if (m_outputLength > m_limit)
        return;
    ZtMemStream ms(&in, 8192, false);
    uint64_t len = ms.length();
    if (m_outputLength + len <= m_limit) {
        const char* p;
        unsigned long k;
        while ((k = ms.rdbuf()->getBuffer(p)) > 0)
            put(p, k);
        m_outputLength += len;
        return;
    }
    const char* p;
    unsigned long k;
    while ((k = ms.rdbuf()->getBuffer(p)) > 0) {
        uint64_t before = m_outputLength;
        m_outputLength += k;
        if (m_outputLength > m_limit) {
            if (before < m_limit)
                put(p, m_limit - before);
            break;
        }
        put(p, k);
    }
}

} // namespace ZtCommonNS
