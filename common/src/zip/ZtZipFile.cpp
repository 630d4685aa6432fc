#include "ZtZipFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

namespace ZtCommonNS {

namespace {

// Fixed part of a local file header, before the name.
constexpr std::streamoff kLocalHeaderSize = 30;
// The end record is looked for in windows of 32, 64, ... 320 bytes from the
// archive end: an archive comment of at most 298 bytes.
constexpr int kEndWindow = 32;
constexpr int kEndWindows = 10;

inline uint32_t le32(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Decodes an archive name: UTF-8 when flagged, else the process's default
// character set (ICU's default converter).
UnicodeString decodeName(const std::string& bytes, bool utf8)
{
    if (bytes.empty())
        return UnicodeString();
    if (utf8)
        return UnicodeString::fromUTF8(icu::StringPiece(bytes.data(), static_cast<int32_t>(bytes.size())));
    return UnicodeString(bytes.data(), static_cast<int32_t>(bytes.size()), static_cast<const char*>(nullptr));
}

// Reads n name bytes; empty when they cannot all be read.
std::string readName(std::istream& in, uint16_t n)
{
    if (n == 0 || !in.good())
        return std::string();
    std::string s(n, '\0');
    in.read(&s[0], n);
    if (in.gcount() != n)
        return std::string();
    return s;
}

// The position of the first "P", "K", x, y at or after from and before end
// whose four bytes form one of the signatures, or -1.
std::streamoff findSignature(std::istream& in, std::streamoff from, std::streamoff end,
                             std::initializer_list<uint32_t> signatures)
{
    const size_t kBlock = 8192;
    char buf[kBlock + 3];
    size_t carried = 0; // bytes kept from the previous block (its last 3)
    std::streamoff bufStart = from;
    in.clear();
    in.seekg(from);
    while (bufStart + static_cast<std::streamoff>(carried) < end) {
        size_t want = static_cast<size_t>(
            std::min<std::streamoff>(kBlock, end - bufStart - static_cast<std::streamoff>(carried)));
        in.read(buf + carried, static_cast<std::streamsize>(want));
        size_t got = static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0));
        size_t have = carried + got;
        for (size_t i = 0; i + 4 <= have; ++i) {
            if (buf[i] != 'P' || buf[i + 1] != 'K')
                continue;
            uint32_t sig = le32(reinterpret_cast<const unsigned char*>(buf + i));
            for (uint32_t s : signatures) {
                if (sig == s)
                    return bufStart + static_cast<std::streamoff>(i);
            }
        }
        if (got < want)
            break;
        carried = std::min<size_t>(3, have);
        std::memmove(buf, buf + have - carried, carried);
        bufStart += static_cast<std::streamoff>(have - carried);
    }
    return -1;
}

// The stream's length from its start, its position kept; -1 when unknown.
std::streamoff streamEnd(std::istream& in)
{
    in.clear();
    std::streampos here = in.tellg();
    if (here == std::streampos(-1))
        return -1;
    in.seekg(0, std::ios_base::end);
    std::streampos end = in.tellg();
    in.clear();
    in.seekg(here);
    return end == std::streampos(-1) ? -1 : std::streamoff(end);
}

// The archive file of open(path). Reading the directory seeks to every
// header and asks for its position again and again; a file stream answers
// each such call with a system call and drops its buffer on every seek, so
// an archive of many small members cost several system calls per member.
// This buffer moves within the block it holds without asking the system,
// and reads the next block (or a large read directly) with pread.
class ArchiveFileBuf : public std::streambuf
{
public:
    ArchiveFileBuf() : m_fd(-1), m_base(0) { setg(m_block, m_block, m_block); }
    ~ArchiveFileBuf() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ArchiveFileBuf(const ArchiveFileBuf&) = delete;
    ArchiveFileBuf& operator=(const ArchiveFileBuf&) = delete;

    bool open(const char* path)
    {
        m_fd = ::open(path, O_RDONLY | O_CLOEXEC);
        return m_fd >= 0;
    }

protected:
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        const off_t at = position();
        const ssize_t got = readAt(m_block, sizeof m_block, at);
        m_base = at;
        setg(m_block, m_block, m_block + std::max<ssize_t>(got, 0));
        return got > 0 ? traits_type::to_int_type(*gptr()) : traits_type::eof();
    }

    std::streamsize xsgetn(char* s, std::streamsize n) override
    {
        std::streamsize got =
            std::min<std::streamsize>(std::max<std::streamsize>(n, 0), egptr() - gptr());
        std::memcpy(s, gptr(), static_cast<size_t>(got));
        gbump(static_cast<int>(got));
        if (got == n)
            return got;
        if (n - got < static_cast<std::streamsize>(sizeof m_block))
            return got + std::streambuf::xsgetn(s + got, n - got);
        // A member's data: straight into the caller's memory.
        const off_t at = position();
        const ssize_t more = readAt(s + got, static_cast<size_t>(n - got), at);
        m_base = at + std::max<ssize_t>(more, 0);
        setg(m_block, m_block, m_block);
        return got + std::max<ssize_t>(more, 0);
    }

    pos_type seekoff(off_type off, std::ios_base::seekdir dir,
                     std::ios_base::openmode which) override
    {
        off_type from = 0;
        if (dir == std::ios_base::cur) {
            from = position();
        } else if (dir == std::ios_base::end) {
            struct stat st;
            if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
                return pos_type(off_type(-1));
            from = st.st_size;
        }
        return seekpos(pos_type(from + off), which);
    }

    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override
    {
        const off_type target = pos;
        if (m_fd < 0 || !(which & std::ios_base::in) || target < 0)
            return pos_type(off_type(-1));
        if (target >= m_base && target <= m_base + (egptr() - eback())) {
            setg(eback(), eback() + (target - m_base), egptr());
        } else {
            m_base = target;
            setg(m_block, m_block, m_block);
        }
        return pos;
    }

private:
    off_t position() const { return m_base + (gptr() - eback()); }

    ssize_t readAt(char* into, size_t size, off_t at)
    {
        size_t done = 0;
        while (done < size) {
            ssize_t got = ::pread(m_fd, into + done, size - done, at + static_cast<off_t>(done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += static_cast<size_t>(got);
        }
        return static_cast<ssize_t>(done);
    }

    int m_fd;
    off_t m_base; // file position of m_block's first byte
    char m_block[65536];
};

class ArchiveFileStream : public std::istream
{
public:
    explicit ArchiveFileStream(const char* path) : std::istream(nullptr)
    {
        std::istream::rdbuf(&m_buf);
        if (!path || !m_buf.open(path))
            setstate(std::ios_base::failbit);
    }

private:
    ArchiveFileBuf m_buf;
};

} // namespace

// ---- Decode budget and member streams ---------------------------------------------

struct ZtZipDecodeBudget {
    explicit ZtZipDecodeBudget(uint64_t budget) : limit(budget) {}

    // How many of count bytes, decoded at position of the member in slot,
    // may go out: bytes a stream of that member has handed out before are
    // free, new ones are charged until the budget is spent.
    uint64_t grant(size_t slot, uint64_t position, uint64_t count)
    {
        if (slot >= reached.size())
            return count;
        uint64_t& mark = reached[slot];
        const uint64_t from = std::max(mark, position);
        const uint64_t end = position + count;
        if (end <= from)
            return count;
        const uint64_t room = limit - spent;
        if (end - from <= room) {
            spent += end - from;
            mark = end;
            return count;
        }
        ++cuts;
        spent = limit;
        mark = from + room;
        return from + room - position;
    }

    const uint64_t limit;
    uint64_t spent = 0;
    // How many times a member's content was cut or refused.
    uint64_t cuts = 0;
    std::vector<uint64_t> reached; // per member: the furthest byte charged
};

// The bytes of one member as a stream, decoded (inflated, or as stored) and
// charged to the archive's budget, or the data as stored. The data is held
// only until the stream reaches its end; rewinding then needs it again.
// Inflated content ends at the size the member's headers declare: deflate
// data that goes on past it is damaged, and a bomb is made of exactly that
// (a few bytes declared, a gigabyte inflated).
class ZtZipMemberStreamBuf : public std::streambuf
{
public:
    ZtZipMemberStreamBuf(bool inflate, uint64_t declared, std::shared_ptr<ZtZipDecodeBudget> budget,
                         size_t slot)
        : m_inflate(inflate), m_limit(inflate ? declared : UINT64_MAX), m_budget(std::move(budget)),
          m_slot(slot), m_position(0), m_ended(true)
    {
        setg(m_tail, m_tail, m_tail);
    }

    // Reads from the first byte of data (the member's bytes as stored).
    void restart(std::vector<char>&& data)
    {
        m_inner.reset();
        m_data = std::move(data);
        const char* begin = m_data.data();
        if (m_inflate)
            m_inner.reset(new ZtInflaterStreamBuf(begin, m_data.size(), false));
        else
            m_inner.reset(new ZtStrStream::StrStreamBuf(begin, begin + m_data.size(), false));
        if (!m_buffer)
            m_buffer.reset(new char[kBufferSize]);
        m_position = 0;
        m_ended = false;
        setg(m_buffer.get(), m_buffer.get(), m_buffer.get());
    }

    // Reads again from the first byte; false when the data is gone.
    bool rewind()
    {
        if (!m_inner)
            return false;
        std::vector<char> data = std::move(m_data);
        restart(std::move(data));
        return true;
    }

protected:
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        if (m_ended) {
            // The last bytes came short of a full buffer: it goes now.
            if (m_buffer)
                release(gptr());
            return traits_type::eof();
        }
        const size_t k = std::min(static_cast<size_t>(gptr() - eback()), kPutBack);
        std::memmove(m_buffer.get(), gptr() - k, k);
        const size_t got = produce(m_buffer.get() + k, kBufferSize - k);
        if (got == 0) {
            release(m_buffer.get() + k);
            return traits_type::eof();
        }
        setg(m_buffer.get(), m_buffer.get() + k, m_buffer.get() + k + got);
        return traits_type::to_int_type(*gptr());
    }

    std::streamsize xsgetn(char* s, std::streamsize n) override
    {
        if (n <= 0)
            return 0;
        std::streamsize got = std::min<std::streamsize>(egptr() - gptr(), n);
        if (got > 0) {
            std::memcpy(s, gptr(), static_cast<size_t>(got));
            gbump(static_cast<int>(got));
        }
        if (m_ended) {
            if (m_buffer && gptr() == egptr())
                release(gptr());
            return got;
        }
        if (got == n)
            return got;
        if (n - got < static_cast<std::streamsize>(kBufferSize))
            return got + std::streambuf::xsgetn(s + got, n - got);
        // Large reads go straight into the caller's memory; the last bytes
        // stay behind to be put back.
        got += static_cast<std::streamsize>(produce(s + got, static_cast<size_t>(n - got)));
        const size_t k = std::min(static_cast<size_t>(got), kPutBack);
        if (m_ended) {
            std::memcpy(m_tail, s + got - k, k);
            setg(m_tail, m_tail + k, m_tail + k);
            m_buffer.reset();
        } else {
            std::memcpy(m_buffer.get(), s + got - k, k);
            setg(m_buffer.get(), m_buffer.get() + k, m_buffer.get() + k);
        }
        return got;
    }

private:
    static constexpr size_t kBufferSize = 4096;
    static constexpr size_t kPutBack = 10;

    // Up to size more bytes from the member, within the budget; a short
    // count ends the stream.
    size_t produce(char* out, size_t size)
    {
        size_t got = static_cast<size_t>(
            std::max<std::streamsize>(0, m_inner->sgetn(out, static_cast<std::streamsize>(size))));
        bool past = false;
        if (got > m_limit - m_position) {
            got = static_cast<size_t>(m_limit - m_position);
            past = true;
        }
        if (m_budget) {
            got = static_cast<size_t>(m_budget->grant(m_slot, m_position, got));
            if (past)
                ++m_budget->cuts;
        }
        m_position += got;
        if (got < size || past)
            finish();
        return got;
    }

    // The end: the data and the decoder go.
    void finish()
    {
        m_ended = true;
        m_inner.reset();
        std::vector<char>().swap(m_data);
    }

    // At the end of the data: keeps the put-back bytes before end and lets
    // go of the buffer.
    void release(const char* end)
    {
        const size_t k = std::min(static_cast<size_t>(end - eback()), kPutBack);
        std::memmove(m_tail, end - k, k);
        setg(m_tail, m_tail + k, m_tail + k);
        m_buffer.reset();
        finish();
    }

    const bool m_inflate;
    const uint64_t m_limit; // the most bytes the member may hand out
    const std::shared_ptr<ZtZipDecodeBudget> m_budget;
    const size_t m_slot;
    std::vector<char> m_data;
    std::unique_ptr<std::streambuf> m_inner;
    std::unique_ptr<char[]> m_buffer;
    char m_tail[kPutBack];
    uint64_t m_position; // bytes handed out since the first
    bool m_ended;
};

class ZtZipMemberStream : public std::istream
{
public:
    ZtZipMemberStream(bool inflate, uint64_t declared, std::shared_ptr<ZtZipDecodeBudget> budget,
                      size_t slot)
        : std::istream(nullptr), m_buf(inflate, declared, std::move(budget), slot)
    {
        std::istream::rdbuf(&m_buf);
    }

    void restart(std::vector<char>&& data)
    {
        clear();
        m_buf.restart(std::move(data));
    }

    bool rewind()
    {
        clear();
        return m_buf.rewind();
    }

private:
    ZtZipMemberStreamBuf m_buf;
};

// ---- ZtZipEntry -----------------------------------------------------------------

ZtZipEntry::ZtZipEntry(std::istream& in) : m_stream(&in), m_headerPosition(-1), m_signature(0)
{
    std::streampos pos = in.tellg();
    m_headerPosition = pos == std::streampos(-1) ? -1 : std::streamoff(pos);
    m_signature = read32(in);
}

ZtZipEntry::~ZtZipEntry() {}

unsigned ZtZipEntry::getTypeID() const
{
    return TYPE_ID;
}

bool ZtZipEntry::isA(unsigned id) const
{
    return id == TYPE_ID || ZtRCObject::isA(id);
}

UnicodeString ZtZipEntry::getTypeName() const
{
    return UnicodeString(u"ZtZipEntry");
}

uint16_t ZtZipEntry::read16(std::istream& in)
{
    unsigned char b[2];
    in.read(reinterpret_cast<char*>(b), 2);
    if (in.gcount() != 2)
        return 0;
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t ZtZipEntry::read32(std::istream& in)
{
    unsigned char b[4];
    in.read(reinterpret_cast<char*>(b), 4);
    if (in.gcount() != 4)
        return 0;
    return le32(b);
}

uint64_t ZtZipEntry::read64(std::istream& in)
{
    unsigned char b[8];
    in.read(reinterpret_cast<char*>(b), 8);
    if (in.gcount() != 8)
        return 0;
    return le32(b) | (uint64_t(le32(b + 4)) << 32);
}

bool ZtZipEntry::readZip64(std::istream& in, uint16_t length, uint64_t* const* fields, int count,
                           bool local)
{
    if (length == 0 || !in.good())
        return false;
    std::string extra(length, '\0');
    in.read(&extra[0], length);
    extra.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    const unsigned char* p = reinterpret_cast<const unsigned char*>(extra.data());
    for (size_t at = 0; at + 4 <= extra.size();) {
        const unsigned id = p[at] | (p[at + 1] << 8);
        const size_t size = p[at + 2] | (p[at + 3] << 8);
        const size_t data = at + 4;
        const size_t end = std::min(extra.size(), data + size);
        if (id != 1) {
            at = data + size;
            continue;
        }
        // A local header's field holds both sizes, a directory header's
        // only the values it marks, in their order; a value not marked
        // keeps what the header says.
        const bool both = local && end - data >= 16;
        for (int i = 0, next = 0; i < count; ++i) {
            const bool marked = *fields[i] == ZIP64_MARK;
            if (!marked && !(both && i < 2))
                continue;
            const size_t at8 = data + 8 * static_cast<size_t>(next++);
            if (at8 + 8 > end)
                break;
            if (marked)
                *fields[i] = le32(p + at8) | (uint64_t(le32(p + at8 + 4)) << 32);
        }
        return true;
    }
    return false;
}

unsigned ZtZipEntry::getSignature(std::istream& in)
{
    if (in.fail())
        return 0;
    in.clear(); // an end-of-file state alone
    std::streampos pos = in.tellg();
    if (pos == std::streampos(-1))
        return 0;
    unsigned char b[4];
    in.read(reinterpret_cast<char*>(b), 4);
    std::streamsize got = in.gcount();
    in.clear();
    in.seekg(pos);
    return got == 4 ? le32(b) : 0;
}

// ---- ZtZipFileEntry -----------------------------------------------------------------

ZtZipFileEntry::ZtZipFileEntry(std::istream& archive)
    : ZtZipEntry(archive), m_zip64(false), m_sizeDeclared(false), m_dataLoaded(false),
      m_dataFailed(false), m_budgetSlot(0), m_sharesData(false)
{
    m_versionNeeded = read16(archive);
    m_flags = read16(archive);
    m_method = read16(archive);
    m_modTime = read16(archive);
    m_modDate = read16(archive);
    m_crc32 = read32(archive);
    m_compressedSize = read32(archive);
    m_uncompressedSize = read32(archive);
    m_nameLength = read16(archive);
    m_extraLength = read16(archive);
    m_name = decodeName(readName(archive, m_nameLength), (m_flags & FLAG_UTF8_NAME) != 0);
    uint64_t* const sizes[] = {&m_uncompressedSize, &m_compressedSize};
    m_zip64 = readZip64(archive, m_extraLength, sizes, 2, true);
    // A member whose sizes follow its data says 0 here, and so do writers
    // that put the sizes in the directory only: 0 declares an empty member
    // only when there is no data either.
    m_sizeDeclared =
        m_uncompressedSize != 0 || (!(m_flags & FLAG_DATA_DESCRIPTOR) && m_compressedSize == 0);
    // Behind the data when the sizes are in the local header; a member
    // with a data descriptor is followed up by the archive's scan.
    const std::streamoff start = m_headerPosition + kLocalHeaderSize + m_nameLength + m_extraLength;
    if (archive.good() && m_headerPosition >= 0)
        archive.seekg(start + static_cast<std::streamoff>(
                                  std::min<uint64_t>(m_compressedSize, INT64_MAX - start)));
}

ZtZipFileEntry::~ZtZipFileEntry() {}

unsigned ZtZipFileEntry::getTypeID() const
{
    return TYPE_ID;
}

bool ZtZipFileEntry::isA(unsigned id) const
{
    return id == TYPE_ID || ZtZipEntry::isA(id);
}

UnicodeString ZtZipFileEntry::getTypeName() const
{
    return UnicodeString(u"ZtZipFileEntry");
}

void ZtZipFileEntry::setDirectoryEntry(const ZtZipDirectoryEntry& dir)
{
    m_crc32 = dir.m_crc32;
    m_compressedSize = dir.m_compressedSize;
    declareUncompressedSize(dir.m_uncompressedSize);
}

void ZtZipFileEntry::setExtHeader(const ZtZipExtheaderEntry& ext)
{
    m_crc32 = ext.m_crc32;
    m_compressedSize = ext.m_compressedSize;
    declareUncompressedSize(ext.m_uncompressedSize);
}

void ZtZipFileEntry::declareUncompressedSize(uint64_t size)
{
    // Headers that disagree are damaged, or made to make a reader believe
    // the largest of them: the member is taken at the smallest.
    m_uncompressedSize = m_sizeDeclared ? std::min(m_uncompressedSize, size) : size;
    m_sizeDeclared = true;
}

void ZtZipFileEntry::detachStream()
{
    m_stream = nullptr;
}

bool ZtZipFileEntry::readCompressedData()
{
    if (m_dataLoaded)
        return true;
    if (!readData(m_compressedData))
        return false;
    m_dataLoaded = true;
    return true;
}

bool ZtZipFileEntry::readData(std::vector<char>& out)
{
    out.clear();
    if (m_dataFailed || !m_stream || m_headerPosition < 0)
        return false;
    std::istream& in = *m_stream;
    // The size may come from the central directory or a descriptor: it is
    // checked against what the archive really holds before anything is
    // allocated for it.
    std::streamoff end = streamEnd(in);
    std::streamoff start = m_headerPosition + kLocalHeaderSize + m_nameLength + m_extraLength;
    if (end < 0 || start > end || m_compressedSize > static_cast<uint64_t>(end - start)) {
        m_dataFailed = true;
        return false;
    }
    out.resize(m_compressedSize);
    in.clear();
    in.seekg(start);
    if (m_compressedSize > 0)
        in.read(out.data(), static_cast<std::streamsize>(m_compressedSize));
    if (m_compressedSize > 0 && in.gcount() != static_cast<std::streamsize>(m_compressedSize)) {
        in.clear();
        std::vector<char>().swap(out);
        m_dataFailed = true;
        return false;
    }
    return true;
}

bool ZtZipFileEntry::takeData(std::vector<char>& out)
{
    if (!m_dataLoaded)
        return readData(out);
    out = std::move(m_compressedData);
    std::vector<char>().swap(m_compressedData);
    m_dataLoaded = false;
    return true;
}

std::istream* ZtZipFileEntry::openStream(bool decoded, bool newStream)
{
    if (m_sharesData) {
        // Decoding the same bytes once per member that claims them is how a
        // small archive is made to decode to a great deal.
        if (m_budget)
            ++m_budget->cuts;
        return nullptr;
    }
    const bool inflate = decoded && m_method == METHOD_DEFLATE;
    // A stored member's data is its content; a deflated member's data as
    // stored is not what it decodes to and costs nothing.
    std::shared_ptr<ZtZipDecodeBudget> budget =
        inflate || m_method != METHOD_DEFLATE ? m_budget : nullptr;
    if (newStream) {
        std::vector<char> data;
        if (!takeData(data))
            return nullptr;
        ZtZipMemberStream* stream = new ZtZipMemberStream(inflate, m_uncompressedSize, budget, m_budgetSlot);
        stream->restart(std::move(data));
        return stream;
    }
    std::unique_ptr<ZtZipMemberStream>& own = inflate ? m_inflaterStream : m_rawStream;
    if (own && own->rewind())
        return own.get();
    std::vector<char> data;
    if (!takeData(data))
        return nullptr;
    if (!own)
        own.reset(new ZtZipMemberStream(inflate, m_uncompressedSize, budget, m_budgetSlot));
    own->restart(std::move(data));
    return own.get();
}

std::istream* ZtZipFileEntry::getCompressedStream(bool newStream)
{
    return openStream(false, newStream);
}

std::istream* ZtZipFileEntry::getUncompressedStream(bool newStream)
{
    return openStream(true, newStream);
}

// ---- the other records ------------------------------------------------------------------

ZtZipDirectoryEntry::ZtZipDirectoryEntry(std::istream& in) : ZtZipEntry(in)
{
    m_versionMadeBy = read16(in);
    m_versionNeeded = read16(in);
    m_flags = read16(in);
    m_method = read16(in);
    m_modTime = read16(in);
    m_modDate = read16(in);
    m_crc32 = read32(in);
    m_compressedSize = read32(in);
    m_uncompressedSize = read32(in);
    m_nameLength = read16(in);
    m_extraLength = read16(in);
    m_commentLength = read16(in);
    m_diskNumberStart = read16(in);
    m_internalAttributes = read16(in);
    m_externalAttributes = read32(in);
    m_localHeaderOffset = read32(in);
    // The directory's names always come in the default character set; the
    // entries take theirs from the local headers.
    m_name = decodeName(readName(in, m_nameLength), false);
    uint64_t* const fields[] = {&m_uncompressedSize, &m_compressedSize, &m_localHeaderOffset};
    readZip64(in, m_extraLength, fields, 3, false);
    if (in.good())
        in.seekg(static_cast<std::streamoff>(m_commentLength), std::ios_base::cur);
}

ZtZipDirectoryEntry::~ZtZipDirectoryEntry() {}

ZtZipEndDirectoryEntry::ZtZipEndDirectoryEntry(std::istream& in) : ZtZipEntry(in)
{
    m_diskNumber = read16(in);
    m_centralDirectoryDisk = read16(in);
    m_entriesOnDisk = read16(in);
    m_entriesTotal = read16(in);
    m_centralDirectorySize = read32(in);
    m_centralDirectoryOffset = read32(in);
    m_commentLength = read16(in);
}

ZtZipEndDirectoryEntry::~ZtZipEndDirectoryEntry() {}

ZtZipExtheaderEntry::ZtZipExtheaderEntry(std::istream& in, bool zip64) : ZtZipEntry(in)
{
    m_crc32 = read32(in);
    m_compressedSize = zip64 ? read64(in) : read32(in);
    m_uncompressedSize = zip64 ? read64(in) : read32(in);
}

ZtZipExtheaderEntry::~ZtZipExtheaderEntry() {}

// ---- ZtZipFile ------------------------------------------------------------------------

ZtZipFile::ZtZipFile()
    : m_stream(nullptr), m_ownStream(false), m_noDescriptorFrom(-1),
      m_budget(std::make_shared<ZtZipDecodeBudget>(MIN_DECODE_BUDGET))
{}

ZtZipFile::~ZtZipFile()
{
    if (m_ownStream) {
        for (const ZtPtr<ZtZipFileEntry>& e : m_entries)
            e->detachStream();
        delete m_stream;
    }
    m_stream = nullptr;
    m_entryMap.clear();
    m_entries.clear();
}

void ZtZipFile::open(const char* path)
{
    open(new ArchiveFileStream(path), true);
}

void ZtZipFile::open(std::istream* in, bool own)
{
    if (m_ownStream && m_stream && m_stream != in) {
        // Entries that somebody still holds must not read a deleted stream.
        for (const ZtPtr<ZtZipFileEntry>& e : m_entries)
            e->detachStream();
        delete m_stream;
    }
    m_stream = in;
    m_ownStream = own;
    init();
}

void ZtZipFile::releaseEntries()
{
    m_entryMap.clear();
    m_entries.clear();
}

ZtPtr<ZtZipFileEntry> ZtZipFile::createZipFileEntry()
{
    return ZtPtr<ZtZipFileEntry>(new ZtZipFileEntry(*m_stream));
}

void ZtZipFile::addEntry(const ZtPtr<ZtZipFileEntry>& entry)
{
    entry->m_budget = m_budget;
    entry->m_budgetSlot = m_budget->reached.size();
    m_budget->reached.push_back(0);
    m_entries.push_back(entry);
    // A name seen before keeps its first entry; the list keeps both.
    m_entryMap.emplace(entry->m_name, entry.get());
}

ZtZipFileEntry* ZtZipFile::getFileEntry(const UnicodeString& name) const
{
    auto it = m_entryMap.find(name);
    return it == m_entryMap.end() ? nullptr : it->second;
}

ZtZipFileEntry* ZtZipFile::getFileEntry(unsigned index) const
{
    return index < m_entries.size() ? m_entries[index].get() : nullptr;
}

uint64_t ZtZipFile::getDecodeBudget() const
{
    return m_budget->limit;
}

uint64_t ZtZipFile::getDecodedBytes() const
{
    return m_budget->spent;
}

bool ZtZipFile::isDecodeCut() const
{
    return m_budget->cuts != 0;
}

uint64_t ZtZipFile::getDecodeCuts() const
{
    return m_budget->cuts;
}

bool ZtZipFile::isZipFile(std::istream* in)
{
    if (!in)
        return false;
    unsigned sig = ZtZipEntry::getSignature(*in);
    return sig == ZtZipEntry::DIRECTORY_SIGNATURE || sig == ZtZipEntry::LOCAL_HEADER_SIGNATURE ||
           sig == ZtZipEntry::END_DIRECTORY_SIGNATURE;
}

bool ZtZipFile::isZipFile(const char* path)
{
    if (!path)
        return false;
    std::ifstream in(path, std::ios_base::in | std::ios_base::binary);
    return in.is_open() && isZipFile(&in);
}

void ZtZipFile::init()
{
    releaseEntries();
    m_noDescriptorFrom = -1;
    m_budget = std::make_shared<ZtZipDecodeBudget>(MIN_DECODE_BUDGET);
    if (!m_stream)
        return;
    std::istream& in = *m_stream;
    in.clear();
    std::streampos startPos = in.tellg();
    if (startPos == std::streampos(-1))
        return;
    std::streamoff start = startPos;
    in.seekg(0, std::ios_base::end);
    std::streampos endPos = in.tellg();
    in.clear();
    if (endPos == std::streampos(-1) || std::streamoff(endPos) < start)
        return;
    std::streamoff end = endPos;
    const uint64_t length = static_cast<uint64_t>(end - start);
    if (length > MIN_DECODE_BUDGET / DECODE_BUDGET_RATIO)
        m_budget = std::make_shared<ZtZipDecodeBudget>(length * DECODE_BUDGET_RATIO);

    // The end record: its signature in the last 320 bytes, the earliest
    // occurrence within the first (smallest) window that holds one.
    std::streamoff tailLen = std::min<std::streamoff>(end - start, kEndWindow * kEndWindows);
    std::string tail(static_cast<size_t>(tailLen), '\0');
    in.seekg(end - tailLen);
    in.read(&tail[0], tailLen);
    tail.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    in.clear();
    std::streamoff endRecord = -1;
    static const char kEndSig[4] = {'P', 'K', 5, 6};
    for (int i = 0; i < kEndWindows && endRecord < 0; ++i) {
        std::streamoff from = std::max<std::streamoff>(0, tailLen - kEndWindow * (i + 1));
        if (tail.size() < 4)
            break;
        for (std::streamoff k = from; k + 4 <= static_cast<std::streamoff>(tail.size()); ++k) {
            if (std::memcmp(&tail[static_cast<size_t>(k)], kEndSig, 4) == 0) {
                endRecord = end - tailLen + k;
                break;
            }
        }
    }

    std::vector<DirectoryRecord> headers;
    if (endRecord >= 0) {
        in.seekg(endRecord);
        ZtPtr<ZtZipEndDirectoryEntry> record(new ZtZipEndDirectoryEntry(in));
        in.clear();
        std::streamoff directory = start + static_cast<std::streamoff>(record->m_centralDirectoryOffset);
        if (record->m_centralDirectoryOffset == ZtZipEntry::ZIP64_MARK) {
            const std::streamoff offset = zip64DirectoryOffset(endRecord);
            if (offset >= 0)
                directory = start + offset;
        }
        if (directory < end)
            readCentralDirectory(directory, end, headers);
    }
    in.clear();

    if (!headers.empty()) {
        m_entries.reserve(headers.size());
        m_budget->reached.reserve(headers.size());
        for (const DirectoryRecord& h : headers) {
            if (h.localHeaderOffset > static_cast<uint64_t>(end))
                continue;
            std::streamoff local = static_cast<std::streamoff>(h.localHeaderOffset);
            if (local + kLocalHeaderSize > end)
                continue;
            in.clear();
            in.seekg(local);
            // An offset that does not lead to a local header would make an
            // entry of arbitrary bytes.
            if (ZtZipEntry::getSignature(in) != ZtZipEntry::LOCAL_HEADER_SIGNATURE)
                continue;
            ZtPtr<ZtZipFileEntry> entry = createZipFileEntry();
            if (!entry)
                continue;
            addEntry(entry);
            // As setDirectoryEntry with the header.
            entry->m_crc32 = h.crc32;
            entry->m_compressedSize = h.compressedSize;
            entry->declareUncompressedSize(h.uncompressedSize);
        }
    } else {
        scanLocalHeaders(end);
    }
    in.clear();
    markSharedData(end);
}

void ZtZipFile::markSharedData(std::streamoff end)
{
    struct Range {
        std::streamoff start;
        std::streamoff stop;
        ZtZipFileEntry* entry;
    };
    std::vector<Range> ranges;
    ranges.reserve(m_entries.size());
    for (const ZtPtr<ZtZipFileEntry>& e : m_entries) {
        if (e->m_headerPosition < 0 || e->m_compressedSize == 0 ||
            e->m_compressedSize > static_cast<uint64_t>(end))
            continue;
        std::streamoff start =
            e->m_headerPosition + kLocalHeaderSize + e->m_nameLength + e->m_extraLength;
        std::streamoff stop = start + static_cast<std::streamoff>(e->m_compressedSize);
        if (stop <= end)
            ranges.push_back({start, stop, e.get()});
    }
    std::sort(ranges.begin(), ranges.end(),
              [](const Range& a, const Range& b) { return a.start < b.start; });
    // In the order of their starts, a range that begins before the furthest
    // end so far overlaps the range that reaches it.
    const Range* furthest = nullptr;
    for (const Range& r : ranges) {
        if (furthest && r.start < furthest->stop) {
            r.entry->m_sharesData = true;
            furthest->entry->m_sharesData = true;
        }
        if (!furthest || r.stop > furthest->stop)
            furthest = &r;
    }
}

std::streamoff ZtZipFile::zip64DirectoryOffset(std::streamoff endRecord)
{
    // The locator stands right before the end record and gives the place
    // of the ZIP64 end record, which gives the directory's.
    constexpr std::streamoff kLocatorSize = 20;
    std::istream& in = *m_stream;
    if (endRecord < kLocatorSize)
        return -1;
    in.clear();
    in.seekg(endRecord - kLocatorSize);
    if (ZtZipEntry::getSignature(in) != ZtZipEntry::ZIP64_END_LOCATOR_SIGNATURE)
        return -1;
    in.seekg(endRecord - kLocatorSize + 8);
    unsigned char b[8];
    in.read(reinterpret_cast<char*>(b), 8);
    const uint64_t record = le32(b) | (uint64_t(le32(b + 4)) << 32);
    if (in.gcount() != 8 || record >= static_cast<uint64_t>(endRecord))
        return -1;
    in.seekg(static_cast<std::streamoff>(record));
    if (ZtZipEntry::getSignature(in) != ZtZipEntry::ZIP64_END_DIRECTORY_SIGNATURE)
        return -1;
    in.seekg(static_cast<std::streamoff>(record) + 48);
    in.read(reinterpret_cast<char*>(b), 8);
    const uint64_t offset = le32(b) | (uint64_t(le32(b + 4)) << 32);
    in.clear();
    return in.gcount() == 8 && offset < static_cast<uint64_t>(endRecord)
               ? static_cast<std::streamoff>(offset)
               : -1;
}

bool ZtZipFile::readCentralDirectory(std::streamoff start, std::streamoff end,
                                     std::vector<DirectoryRecord>& headers)
{
    std::istream& in = *m_stream;
    in.clear();
    in.seekg(start);
    for (;;) {
        std::streampos pos = in.tellg();
        if (pos == std::streampos(-1) || std::streamoff(pos) >= end)
            break;
        if (ZtZipEntry::getSignature(in) != ZtZipEntry::DIRECTORY_SIGNATURE)
            break;
        ZtZipDirectoryEntry header(in);
        headers.push_back({header.m_crc32, header.m_compressedSize, header.m_uncompressedSize,
                           header.m_localHeaderOffset});
        if (!in.good())
            break;
    }
    in.clear();
    return !headers.empty();
}

void ZtZipFile::scanLocalHeaders(std::streamoff end)
{
    std::istream& in = *m_stream;
    in.clear();
    in.seekg(0);
    while (in.good()) {
        unsigned sig = ZtZipEntry::getSignature(in);
        if (sig == ZtZipEntry::END_DIRECTORY_SIGNATURE || sig == ZtZipEntry::DIRECTORY_SIGNATURE)
            break;
        if (sig == ZtZipEntry::DATA_DESCRIPTOR_SIGNATURE) {
            ZtPtr<ZtZipExtheaderEntry> ext(
                new ZtZipExtheaderEntry(in, !m_entries.empty() && m_entries.back()->m_zip64));
            if (!m_entries.empty())
                m_entries.back()->setExtHeader(*ext);
            continue;
        }
        if (sig == ZtZipEntry::LOCAL_HEADER_SIGNATURE) {
            ZtPtr<ZtZipFileEntry> entry = createZipFileEntry();
            if (!entry)
                break;
            addEntry(entry);
            // The sizes follow the data: the next step reads the descriptor.
            if (entry->m_flags & ZtZipFileEntry::FLAG_DATA_DESCRIPTOR)
                findDataDescriptor(end);
            continue;
        }
        // Bytes before the first local header end the scan; bytes between a
        // member and the next record are passed over.
        if (m_entries.empty())
            break;
        std::streampos pos = in.tellg();
        if (pos == std::streampos(-1) || !skipToSignature(std::streamoff(pos) + 1, end))
            break;
    }
}

bool ZtZipFile::findDataDescriptor(std::streamoff end)
{
    std::istream& in = *m_stream;
    in.clear();
    std::streampos here = in.tellg();
    if (here == std::streampos(-1))
        return false;
    std::streamoff from = here;
    std::streamoff found = -1;
    if (m_noDescriptorFrom < 0 || from < m_noDescriptorFrom)
        found = findSignature(in, from, end, {ZtZipEntry::DATA_DESCRIPTOR_SIGNATURE});
    in.clear();
    if (found < 0) {
        // Without a signed descriptor the member keeps the local sizes; the
        // scan goes on from behind its header rather than from the end.
        if (m_noDescriptorFrom < 0 || from < m_noDescriptorFrom)
            m_noDescriptorFrom = from;
        in.seekg(from);
        return false;
    }
    in.seekg(found);
    return true;
}

bool ZtZipFile::skipToSignature(std::streamoff pos, std::streamoff end)
{
    std::istream& in = *m_stream;
    std::streamoff found = findSignature(in, pos, end,
                                         {ZtZipEntry::LOCAL_HEADER_SIGNATURE, ZtZipEntry::DIRECTORY_SIGNATURE,
                                          ZtZipEntry::END_DIRECTORY_SIGNATURE,
                                          ZtZipEntry::DATA_DESCRIPTOR_SIGNATURE});
    in.clear();
    if (found < 0)
        return false;
    in.seekg(found);
    return true;
}

} // namespace ZtCommonNS
