/*
 * Converts the bytes of an input stream from a charset to UTF-16 code units, which the reader
 * receives as plain chars in the machine's byte order. underflow reads raw blocks, converts them
 * into an area behind a put-back zone and leaves unconverted bytes for its next call. With no
 * converter open, it reports the end.
 */
#include "ZtStreamBuf.h"

#include <algorithm>
#include <cstring>

namespace ZtCommonNS {

namespace {

typedef std::char_traits<char> Traits;

} // namespace

ZtICUIStreamBuf::ZtICUIStreamBuf(std::istream* input, const char* charset)
    : m_input(input), m_converter(nullptr), m_rawStart(0), m_rawEnd(0), m_error(U_ZERO_ERROR)
{
    char* out = m_area + PUTBACK;
    setg(out, out, out);
    if (!m_input)
        return;
    init(charset);
}

ZtICUIStreamBuf::~ZtICUIStreamBuf()
{
    term();
}

bool ZtICUIStreamBuf::init(const char* charset)
{
    if (!charset || !*charset)
        return false;
    term();
    m_error = U_ZERO_ERROR;
    m_converter = ucnv_open(charset, &m_error);
    if (U_FAILURE(m_error) && m_converter) {
        ucnv_close(m_converter);
        m_converter = nullptr;
    }
    return m_converter != nullptr;
}

void ZtICUIStreamBuf::term()
{
    if (m_converter)
        ucnv_close(m_converter);
    m_converter = nullptr;
}

ZtICUIStreamBuf::int_type ZtICUIStreamBuf::underflow()
{
    if (gptr() < egptr())
        return Traits::to_int_type(*gptr());
    if (!m_converter || !m_input)
        return Traits::eof();

    char* out = m_area + PUTBACK;
    // The last k bytes already read move in front of the new output so they can be put back. After
    // a short output the two ranges can overlap, hence memmove.
    size_t k = std::min(static_cast<size_t>(gptr() - eback()), static_cast<size_t>(PUTBACK));
    std::memmove(out - k, gptr() - k, k);
    UChar* const targetStart = reinterpret_cast<UChar*>(out);
    UChar* const targetLimit = reinterpret_cast<UChar*>(out + OUTPUT);
    for (;;) {
        if (m_rawStart == m_rawEnd) {
            if (m_input->eof())
                break;
            m_input->read(m_raw, RAW);
            m_rawStart = 0;
            m_rawEnd = static_cast<int>(std::max<std::streamsize>(m_input->gcount(), 0));
            if (m_rawEnd == 0)
                break;
        }
        UChar* target = targetStart;
        const char* source = m_raw + m_rawStart;
        // ICU functions return at once when handed a failure code, such as the overflow left by a
        // full output area.
        m_error = U_ZERO_ERROR;
        // Bytes that did not fit (a full output area) stay for the next
        // call; the flush comes with the last bytes of the input.
        ucnv_toUnicode(m_converter, &target, targetLimit, &source, m_raw + m_rawEnd, nullptr,
                       m_input->eof(), &m_error);
        int consumed = static_cast<int>(source - (m_raw + m_rawStart));
        m_rawStart += consumed;
        if (target > targetStart) {
            setg(out - k, out, reinterpret_cast<char*>(target));
            return Traits::to_int_type(*gptr());
        }
        // Bytes consumed without output are normal when a block ends inside a multi-byte
        // character: the converter holds them and the loop reads on.
        if (consumed == 0 && m_rawStart < m_rawEnd)
            break; // ICU refuses the bytes: stop rather than spin
    }
    term();
    setg(out - k, out, out);
    return Traits::eof();
}

ZtICUIStream::ZtICUIStream(std::istream* input, const char* charset)
    : std::istream(nullptr), m_buf(input, charset)
{
    // m_buf is built after the istream base, so it is attached here; rdbuf also clears the badbit
    // set by the null buffer.
    std::istream::rdbuf(&m_buf);
}

ZtICUIStream::~ZtICUIStream() {}

} // namespace ZtCommonNS
