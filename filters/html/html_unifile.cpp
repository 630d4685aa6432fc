// Code-point text helpers and the character reader and writer of the HTML
// filter. Both convert through the outside converter with code points in
// the host's byte order on their side, and both work on one fixed buffer
// per call that slides down as the text moves on, so that nothing is
// allocated while a page is processed.
#include "html_internal.h"

#include "vyr_oscomm.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vyrhtml {

// ---- TUniChar ---------------------------------------------------------------

int TUniChar::GetLength(const uint32_t* text)
{
    // Counts code points up to the zero terminator, which is not counted, so an empty text gives
    // 0. The text must be terminated, as nothing else bounds the scan.
    int n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

// With n negative the whole texts must match, length included. Otherwise at most n characters are
// compared, and a shared terminator ends the comparison early as equal: "BR" against "br" without
// case and n = 5 gives 1 at the third step, while "BRX" with n = 3 gives 0 there.
int TUniChar::EqualsWithAsciiNoCaseSub(const uint32_t* text, const char* ascii, int n, bool noCase)
{
    if (n < 0) {
        const int length = GetLength(text);
        if (static_cast<size_t>(length) != std::strlen(ascii))
            return 0;
        n = length;
    }
    for (int i = 0; i < n; ++i) {
        uint32_t t = text[i];
        // The cast keeps bytes from 0x80 up as 128 to 255. A signed char would widen to a huge
        // value and match no such code point.
        uint32_t a = static_cast<unsigned char>(ascii[i]);
        if (t == 0 && a == 0)
            return 1;
        if (noCase) {
            // Only the 26 ASCII letters are folded, on both sides, so accented letters still have
            // to match exactly.
            if (t >= 'a' && t <= 'z')
                t -= 'a' - 'A';
            if (a >= 'a' && a <= 'z')
                a -= 'a' - 'A';
        }
        if (t != a)
            return 0; // also where the ASCII text ends first
    }
    return 1;
}

int TUniChar::EqualsWithAscii(const uint32_t* text, const char* ascii, int n)
{
    return EqualsWithAsciiNoCaseSub(text, ascii, n, false);
}

int TUniChar::EqualsWithAsciiNoCase(const uint32_t* text, const char* ascii, int n)
{
    return EqualsWithAsciiNoCaseSub(text, ascii, n, true);
}

// Settled at compile time. A compiler that does not define the byte-order macros gets the
// little-endian answer.
int32_t HostIsBigEndian()
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return 1;
#else
    return 0;
#endif
}

// The one set name for the code-point side: the reader converts into it and the writer out of it.
// Its units are four bytes wide, which the divisions and multiplications by 4 below depend on.
const char* UnitSetName()
{
    return "ISO-10646-UCS-4";
}

// ---- TUniFileCConv ----------------------------------------------------------

TUniFileCConv::TUniFileCConv(const char* srcName, int32_t srcBigEndian, const char* dstName,
                             int32_t dstBigEndian)
{
    m_error = 0;
    std::memset(&m_context, 0, sizeof m_context);
    std::memset(&m_dstOption, 0, sizeof m_dstOption);
    m_dstOption.BigEndian = dstBigEndian;
    m_dstOption.One = 1;
    VYR_SetFilterSubstitutes(&m_dstOption);
    // The writer makes every line end itself (PutCRLF), so the converter
    // passes CR and LF through as they are.
    m_dstOption.LineConv = 0;
    // The byte order matters on both sides: one side is the file's text, the other the host-order
    // buffer.
    m_srcOption.BigEndian = srcBigEndian;
    m_srcOption.Ext = 0;
    m_srcOption.One = 1;
    if (cconvInitConvert(&m_context, &m_dstOption, dstName) != 0) {
        m_error = QF_ERR_IO;
        return;
    }
    if (cconvChgCharset(&m_context, &m_srcOption, srcName) != 0) {
        // The context is already open here and must be ended now, because the destructor ends it
        // only when m_error is 0.
        cconvTermConvert(&m_context);
        m_error = QF_ERR_IO;
    }
}

TUniFileCConv::~TUniFileCConv()
{
    if (m_error == 0)
        cconvTermConvert(&m_context);
}

// ---- TUniFileReader ---------------------------------------------------------

TUniFileReader::TUniFileReader() : m_file(nullptr), m_buffer(nullptr), m_conv(nullptr)
{
    // Init sets only counters and flags. The three owned pointers have to be null beforehand,
    // since Close acts on them.
    Init();
}

TUniFileReader::~TUniFileReader()
{
    Detach();
}

void TUniFileReader::Init()
{
    m_pos = 0;
    m_absPos = 0;
    m_count = 0;
    m_bytesRead = 0;
    m_fileSize = 0;
    m_srcBigEndian = 1;
    m_error = 0;
    m_blockLen = 0;
}

// Close comes before Init so that an earlier file is released first. The set name and byte order
// must be stored before Open, which builds the converter from them.
int TUniFileReader::Attach(const char* path, const char* srcName, int32_t srcBigEndian)
{
    Close();
    Init();
    SetSrcGroupName(srcName);
    SetSrcBigEndian(srcBigEndian);
    return Open(path);
}

int TUniFileReader::Detach()
{
    return Close();
}

int TUniFileReader::Open(const char* path)
{
    m_path = path ? path : "";
    // The size is asked for first, and a negative answer keeps the open from being tried at all.
    m_fileSize = VYR_GetFileSizeByPath(path);
    m_file = m_fileSize < 0 ? nullptr : VYR_FileOpen(path, "rb");
    if (!m_file) {
        m_fileSize = 0;
        // The failure stays in m_error, which makes FillBuffer do nothing. Whatever was acquired
        // before a later failure is left for Close to release.
        return m_error = QF_ERR_OPEN_INPUT;
    }
    m_buffer = new (std::nothrow) uint32_t[kBufUnits]();
    if (!m_buffer)
        return m_error = QF_ERR_MEMORY;
    m_conv = new (std::nothrow) TUniFileCConv(VYR_ReadingSetOf(m_srcName.c_str()), m_srcBigEndian,
                                              UnitSetName(), HostIsBigEndian());
    if (!m_conv)
        return m_error = QF_ERR_MEMORY;
    return m_error = m_conv->GetError();
}

// Releases all three owned objects and nulls them, so a repeated call finds nothing to do. The
// result covers only the closing of the file, not an earlier m_error.
int TUniFileReader::Close()
{
    int status = 0;
    if (m_file && VYR_FileClose(m_file) != 0)
        status = QF_ERR_IO;
    m_file = nullptr;
    delete[] m_buffer;
    m_buffer = nullptr;
    delete m_conv;
    m_conv = nullptr;
    return status;
}

// Goes back to the start of the same file for another pass, reusing the open file and the buffer.
// The known file size is kept, including one lowered by a file that ended early.
int TUniFileReader::Reset()
{
    m_pos = 0;
    m_absPos = 0;
    m_count = 0;
    m_bytesRead = 0;
    m_blockLen = 0;
    if (!m_file || !m_buffer)
        return m_error;
    std::fill(m_buffer, m_buffer + kBufUnits, 0u);
    VYR_FileSeek(m_file, 0, 0);
    // A new converter is made so that no conversion state from the earlier pass carries over to
    // the first bytes.
    delete m_conv;
    m_conv = new (std::nothrow) TUniFileCConv(VYR_ReadingSetOf(m_srcName.c_str()), m_srcBigEndian,
                                              UnitSetName(), HostIsBigEndian());
    if (!m_conv)
        return m_error = QF_ERR_MEMORY;
    return m_error = m_conv->GetError();
}

// Converts the bytes of the read block into code points at the count; 0
// when there was nothing left to read.
int TUniFileReader::ConvertBlock()
{
    // m_bytesRead counts bytes already converted, not bytes fetched; those fetched but not yet
    // converted are in m_blockLen. With a size of 100, 60 converted and 3 left over, 37 are still
    // unread.
    const int64_t unread = m_fileSize - (m_bytesRead + m_blockLen);
    const int64_t want = std::min<int64_t>(kReadBlock - m_blockLen, unread);
    if (want > 0) {
        const int got = VYR_FileRead(m_block + m_blockLen, 1, static_cast<size_t>(want), m_file);
        m_blockLen += std::max(got, 0);
        if (got < want)
            m_fileSize = m_bytesRead + m_blockLen; // the file ended early
    }
    if (m_blockLen == 0) {
        m_fileSize = m_bytesRead;
        return 0;
    }
    CCONV_ENCODE& c = m_conv->Context();
    int32_t skip = 0;
    for (;;) {
        c.Src = m_block;
        c.SrcPos = skip;
        c.SrcLen = m_blockLen;
        c.Dst = m_buffer + m_count;
        c.Produced = 0;
        // Room is in bytes, while m_count and kBufFill are in code points.
        c.Room = (kBufFill - m_count) * 4;
        cconvConvert(&c);
        if (c.SrcPos > skip || c.Produced > 0)
            break;
        // Nothing could be taken here (a character cut by the end of the
        // file): pass the byte over and go on behind it.
        if (++skip >= m_blockLen) {
            c.SrcPos = m_blockLen;
            c.Produced = 0;
            break;
        }
    }
    // Bytes passed over count as consumed too, otherwise the next call would meet them again.
    const int32_t consumed = std::min(std::max(c.SrcPos, skip), m_blockLen);
    // Rounded down to whole code points: 10 bytes produced count as 8, that is, two units.
    const int32_t produced = (c.Produced / 4) * 4;
    if (produced > 0) {
        // Control codes are stripped in place, which can shorten the text. The units freed at its
        // end are zeroed so that no stale characters lie beyond m_count.
        const int kept = VYR_CopyStripControlCode(m_buffer + m_count, m_buffer + m_count, produced,
                                                  4, HostIsBigEndian());
        const int32_t units = kept / 4;
        std::fill(m_buffer + m_count + units, m_buffer + m_count + produced / 4, 0u);
        m_count += units;
    }
    m_blockLen -= consumed;
    // An incomplete character at the end of the block moves to the front, where the next read
    // completes it. The ranges can overlap, hence memmove.
    if (m_blockLen > 0)
        std::memmove(m_block, m_block + consumed, static_cast<size_t>(m_blockLen));
    m_bytesRead += consumed;
    return 1;
}

// Does nothing while characters remain ahead and the position is below the slide mark. Past the
// mark the text moves down first, so pointers into the buffer taken earlier no longer point at the
// same characters.
void TUniFileReader::FillBuffer()
{
    if (m_error || !m_buffer || m_bytesRead >= m_fileSize ||
        (m_pos < m_count && m_pos < kBufSlideAt))
        return;
    if (m_pos > kBufSlideAt) {
        // The characters behind the position stay for stepping back.
        std::memmove(m_buffer, m_buffer + kBufSlide,
                     static_cast<size_t>(m_count - kBufSlide) * sizeof *m_buffer);
        std::fill(m_buffer + m_count - kBufSlide, m_buffer + m_count, 0u);
        // Position and count drop by the same amount and so still name the same characters.
        // m_absPos is left alone, as it counts from the start of the text.
        m_pos -= kBufSlide;
        m_count -= kBufSlide;
    }
    // A block is converted only while more than kReadBlock units are free, which leaves room even
    // if every byte becomes a code point of its own.
    while (m_bytesRead < m_fileSize && kBufFill - m_count > kReadBlock) {
        if (!ConvertBlock())
            break;
    }
}

int TUniFileReader::GetUniChar(uint32_t* c)
{
    const uint32_t* p = GetUniPtr();
    if (m_pos >= m_count) {
        *c = 0xFFFFFFFFu;
        // The end gives 0xFFFFFFFF, which is no code point, and the position does not move, so a
        // repeated call at the end fails likewise.
        return -1;
    }
    *c = *p;
    ++m_pos;
    ++m_absPos;
    return 0;
}

// Steps one character at a time so that the buffer can be refilled on the way. If the text ends
// first the result is 0, but the steps already made stand.
int TUniFileReader::IncPosSlow(int n)
{
    for (int i = 0; i < n; ++i) {
        if (m_pos >= m_count || m_pos >= kBufSlideAt)
            FillBuffer();
        if (m_pos >= m_count)
            return 0;
        ++m_pos;
        ++m_absPos;
    }
    return 1;
}

// Can step back only over characters still in the buffer. From position 2 with n = 5 it moves 2
// back and returns 0.
int TUniFileReader::DecPos(int n)
{
    for (int i = 0; i < n; ++i) {
        if (m_pos <= 0)
            return 0;
        --m_pos;
        --m_absPos;
    }
    return 1;
}

// ---- TUniFileWriter ---------------------------------------------------------

TUniFileWriter::TUniFileWriter()
    : m_textInfo(nullptr), m_file(nullptr), m_stream(nullptr), m_buffer(nullptr), m_conv(nullptr),
      m_attached(false), m_createdFile(false)
{
    Init();
}

TUniFileWriter::~TUniFileWriter()
{
    Detach();
}

void TUniFileWriter::Init()
{
    m_count = 0;
    m_written = 0;
    m_absPos = 0;
    m_total = 0;
    m_dstBigEndian = 0;
    m_option = 0;
    m_error = 0;
    // A new output begins in the same state that PutCRLF leaves behind, as if a line had just
    // ended.
    m_justCRLF = 1;
    m_justTab = 0;
    m_justAsteriskOrPeriod = 0;
    m_justSpace = 0;
    m_startOfOutput = 0;
    m_lineEnd[0] = 0x0D;
    m_lineEnd[1] = 0x0A;
    m_lineEndLen = 2;
}

int TUniFileWriter::SetupSub(const char* dstName, int32_t dstBigEndian, uint32_t option)
{
    // Close may still flush text of an earlier output and needs the old counters and converter for
    // it, so it must run before Init.
    Close();
    Init();
    m_option = option;
    m_dstName = dstName ? dstName : "";
    m_dstBigEndian = dstBigEndian;
    // The first option found wins. With none of them the CR LF pair from Init stays; the others
    // are one unit long, so the second entry goes unused.
    if (option & QF_OPT_LINEEND_2) {
        m_lineEnd[0] = 0x0D;
        m_lineEndLen = 1;
    } else if (option & QF_OPT_LINEEND_3) {
        m_lineEnd[0] = 0x0A;
        m_lineEndLen = 1;
    } else if (option & QF_OPT_LINEEND_4) {
        m_lineEnd[0] = 0x2028;
        m_lineEndLen = 1;
    } else if (option & QF_OPT_LINEEND_5) {
        m_lineEnd[0] = 0x2029;
        m_lineEndLen = 1;
    }
    // Set before the allocations, so that Close also cleans up after a setup that failed halfway.
    m_attached = true;
    m_buffer = new (std::nothrow) uint32_t[kBufUnits]();
    if (!m_buffer)
        return m_error = QF_ERR_MEMORY;
    m_conv = new (std::nothrow)
        TUniFileCConv(UnitSetName(), HostIsBigEndian(), m_dstName.c_str(), m_dstBigEndian);
    if (!m_conv)
        return m_error = QF_ERR_MEMORY;
    return m_error = m_conv->GetError();
}

int TUniFileWriter::Attach(const char* path, const char* dstName, int32_t dstBigEndian,
                           uint32_t option)
{
    if (int st = SetupSub(dstName, dstBigEndian, option))
        return st;
    // A new file starts with the byte-order mark of a Unicode output set;
    // the converter writes it in front of the first bytes it produces. A
    // child whose text goes on in its parent's output (0x4000 with 0x1000)
    // writes none: that output has its mark at its start already.
    QF_OPTIONS o;
    qf_DecodeOptions(option, &o);
    m_startOfOutput = o.ContinueParent ? 0 : 1;
    // Has to follow SetupSub, which creates the converter, and precede the first conversion.
    m_conv->Context().StartOfOutput = m_startOfOutput;
    return Open(path);
}

int TUniFileWriter::Attach(std::ostream* stream, const char* dstName, int32_t dstBigEndian,
                           uint32_t option)
{
    if (int st = SetupSub(dstName, dstBigEndian, option))
        return st;
    m_startOfOutput = 0;
    // The stream stays the caller's: Close only drops the pointer.
    m_stream = stream;
    return 0;
}

int TUniFileWriter::Open(const char* path)
{
    m_path = path ? path : "";
    m_file = VYR_FileOpen(path, "wb");
    if (!m_file)
        return m_error = QF_ERR_OPEN_INPUT;
    // Set only once the file has really been opened. Neither Init nor Close clears it.
    m_createdFile = true;
    return 0;
}

int TUniFileWriter::Detach()
{
    return Close();
}

int TUniFileWriter::Close()
{
    // Without an attached output there is nothing to flush, so a second call returns 0. On the
    // first, the flush must precede closing the file and freeing the buffer, and the earliest
    // failure is the one returned.
    if (!m_attached)
        return 0;
    m_attached = false;
    // Text held back is written unless a failure or the limit stopped the
    // output: nothing may follow the cut.
    int status = m_error;
    if (status == 0 && m_buffer && m_conv)
        status = FlushBuffer(1);
    if (m_file) {
        if (VYR_FileClose(m_file) != 0 && status == 0)
            status = QF_ERR_IO;
        m_file = nullptr;
    }
    m_stream = nullptr;
    delete[] m_buffer;
    m_buffer = nullptr;
    delete m_conv;
    m_conv = nullptr;
    return status;
}

// Writes exactly n characters, zeros included, and stops at the first failure.
int TUniFileWriter::PutUniPtr(const uint32_t* text, int n)
{
    for (int i = 0; i < n; ++i)
        if (PutUniChar(text[i], 0))
            break;
    return m_error;
}

int TUniFileWriter::PutAsciiPtr(const char* ascii, int n)
{
    if (n < 0)
        n = static_cast<int>(std::strlen(ascii));
    for (int i = 0; i < n; ++i)
        if (PutUniChar(static_cast<unsigned char>(ascii[i]), 0))
            break;
    return m_error;
}

int TUniFileWriter::PutCRLF()
{
    if (m_option & kOptNulBeforeLineEnd)
        PutUniChar(0, 0);
    for (int i = 0; i + 1 < m_lineEndLen; ++i)
        PutUniChar(m_lineEnd[i], 0);
    // Only the last unit of a line end is passed with 1: for CR LF the calls are (0x0D, 0) and
    // then (0x0A, 1). A one-unit line end skips the loop.
    PutUniChar(m_lineEnd[m_lineEndLen - 1], 1);
    m_justCRLF = 1;
    return m_error;
}

// A count of zero or less writes nothing, so an indent of 0 less one simply gives no tabs.
int TUniFileWriter::PutTab(int n)
{
    for (int i = 0; i < n; ++i)
        PutUniChar(0x09, 0);
    return m_error;
}

// n = 1 is the last character put. The index is held at the buffer's start: with 3 characters, n =
// 1 gives index 2 and n = 5 gives index 0. Callers that must tell these apart check the held count
// first.
const uint32_t* TUniFileWriter::GetBackUniPtr(int n) const
{
    return m_buffer + std::max(m_count - n, 0);
}

// Sends bytes to the stream if there is one, else to the file, where a short write counts as a
// failure. It leaves m_error to the caller.
int TUniFileWriter::Emit(const uint8_t* bytes, int32_t n)
{
    if (n <= 0)
        return 0;
    if (m_stream) {
        if (VYR_WriteStream(m_stream, static_cast<uint32_t>(n),
                            reinterpret_cast<const char*>(bytes)) != 0)
            return QF_ERR_WRITE;
    } else if (!m_file || VYR_FileWrite(bytes, 1, static_cast<size_t>(n), m_file) != n) {
        return QF_ERR_WRITE;
    }
    return 0;
}

// Converts and writes the buffered characters from m_written up to, but not including, index n.
// Any failure is kept in m_error and blocks all later writing.
int TUniFileWriter::WriteBuffer(int n)
{
    if (m_error)
        return m_error;
    if (m_written >= n)
        return 0;
    CCONV_ENCODE& c = m_conv->Context();
    uint8_t block[1040];
    c.Src = m_buffer;
    c.SrcPos = m_written * 4;
    c.SrcLen = n * 4;
    while (c.SrcPos < c.SrcLen) {
        const int32_t before = c.SrcPos;
        c.Dst = block;
        c.Produced = 0;
        c.Room = 1024;
        const int r = cconvConvert(&c);
        // A pass that takes no input and gives no output would repeat forever, so it ends as an
        // error.
        if ((r != 0 && r != 12) || (c.SrcPos == before && c.Produced == 0))
            return m_error = QF_ERR_IO;
        int32_t e = c.Produced;
        m_written = c.SrcPos / 4;
        const int64_t before64 = m_total;
        m_total += e;
        int result = 0;
        if ((m_option & QF_OPT_LIMIT) && m_textInfo) {
            const int64_t size = std::max<int64_t>(m_textInfo->Size, 0);
            // With a size of 100, 90 bytes already produced and 30 more now, CutStr gets a room of
            // 20 and the limit is reported. Ending exactly at 100 is not over it.
            if (before64 + e > size) {
                const int64_t room = std::max<int64_t>(size - before64, 0);
                e = room == 0 ? 0
                              : CutStr(block, e, static_cast<int>(std::min<int64_t>(room, e)),
                                       m_textInfo);
                result = QF_ERR_LIMIT;
            }
        }
        // The part that still fits is written before the limit error is returned.
        if (Emit(block, e) != 0)
            return m_error = QF_ERR_WRITE;
        if (result)
            return m_error = result; // nothing follows the cut
    }
    return 0;
}

int TUniFileWriter::FlushBuffer(int final)
{
    if (m_error)
        return m_error;
    if (final)
        return WriteBuffer(m_count);
    // Below the mark the text is just held, which keeps recent characters available to
    // GetBackUniPtr.
    if (m_count < kBufSlideAt)
        return 0;
    // Everything below kBufSlide is about to be overwritten, so it must have been written out
    // first.
    if (m_written < kBufSlide) {
        // Written up to an ASCII character past the slide point where there
        // is one, else everything held.
        int i = kBufSlide;
        // If the characters at kBufSlide and the next are 0x80 or above and the third is "a", i
        // stops at kBufSlide + 2 and the "a" is written too.
        while (i < m_count && m_buffer[i] >= 0x80)
            ++i;
        if (i < m_count && WriteBuffer(i + 1) != 0)
            return m_error;
        if (m_written < kBufSlide && WriteBuffer(m_count) != 0)
            return m_error;
    }
    std::memmove(m_buffer, m_buffer + kBufSlide,
                 static_cast<size_t>(m_count - kBufSlide) * sizeof *m_buffer);
    std::fill(m_buffer + m_count - kBufSlide, m_buffer + m_count, 0u);
    m_count -= kBufSlide;
    // Cannot go negative, as the steps above brought m_written to at least kBufSlide.
    m_written -= kBufSlide;
    return 0;
}

} // namespace vyrhtml
