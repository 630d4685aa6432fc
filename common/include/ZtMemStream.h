#ifndef ZTMEMSTREAM_H
#define ZTMEMSTREAM_H

#include <cstdint>
#include <deque>
#include <istream>
#include <ostream>
#include <streambuf>
#include <string>

namespace ZtCommonNS {

// The library's general in-memory file: a byte stream buffer whose content
// lies in equally sized chunks and that can take its content lazily from a
// queue of source streams. It reads and writes at independent positions.
//
// Content is never moved once written: growth appends chunks. The read area
// always lies in one chunk and ends at that chunk's fill; the write area lies
// in one chunk and stops one byte short of its end, so that overflow stores
// the chunk's last byte itself. Positions are byte offsets from the start of
// the first chunk held; with keepMemory false, reading through the sources
// recycles chunks so that at most two are held, and the positions then count
// from the front chunk.
//
// Bytes between the old end of the content and a write position set beyond
// it read as zero (decrypted documents are written through this class; no
// earlier heap contents may show through).
class ZtMemStreamBuf : public std::streambuf {
public:
    // An empty buffer with chunks of growBytes bytes (at least 1); a non-null
    // source is queued. Nothing is read yet and no chunk exists.
    ZtMemStreamBuf(std::istream* source, unsigned long growBytes, bool ownSource);
    // An empty buffer with the other's chunk size and memory mode; neither
    // content nor sources are copied.
    ZtMemStreamBuf(const ZtMemStreamBuf& other);
    // Empties this buffer (remove) and takes the other's chunk size and
    // memory mode; the content is not copied.
    ZtMemStreamBuf& operator=(const ZtMemStreamBuf& other);
    ~ZtMemStreamBuf() override;

    void setKeepMemory(bool keep) { m_keepMemory = keep; }
    unsigned long getGrowBytes() const { return m_growBytes; }
    // Takes effect only while no chunk is held (the PDF reader sets the file
    // size here so that the whole file lands in one chunk).
    void setGrowBytes(unsigned long growBytes);

    // Queues another source; a null source is ignored. The last chunk is
    // topped up from it at once and the new bytes become readable.
    void setSource(std::istream* source, bool own);
    std::istream* getSource() const { return m_sources.empty() ? nullptr : m_sources.front(); }

    // Drains every source; the number of content bytes.
    unsigned long length();

    // Empty, keeping one chunk for reuse; both positions at 0.
    void remove();
    // Back to the state of a new buffer without sources.
    void clear();
    // Cuts the content to n bytes (nothing when n is at or beyond the length).
    void trim(unsigned long n);
    // Frees the chunks before the read area's chunk; positions then count
    // from that chunk.
    void abandonBuffer();

    // Appends the whole content, from position 0, to s.
    void appendToString(std::string& s);

    // Moves the read position to the first match of the pattern at or after
    // it; false (position unchanged) when there is none. An n of 0 means the
    // pattern's string length; an empty pattern never matches.
    bool searchSeek(const char* pattern, unsigned long n = 0);
    // Moves the read position past the pattern when the bytes there are the
    // pattern; otherwise false with the position unchanged.
    bool skipSeek(const char* pattern, unsigned long n = 0);
    // Passes the next line end and every CR and LF right after it; stops on
    // the next other byte or at the end of the content.
    void seekEOL();

    // Bytes left in the current read area (not in the whole content).
    unsigned long getRemains() const { return static_cast<unsigned long>(egptr() - gptr()); }
    // p = the read position; returns the contiguous bytes from there to the
    // end of the read area and moves the read position past them. 0 at the
    // end of the content.
    unsigned long getBuffer(const char*& p);
    // Writes up to max bytes read from in at the write position; the number
    // of bytes read.
    unsigned long copyStream(std::istream& in, unsigned long max);

    // The OpenType table checksum of the whole content (big-endian words,
    // the last one zero-padded).
    uint32_t calcOTFTableChecksum();
    // The 16 raw MD5 bytes of the content from the read position on; empty
    // when the read area's chunk is not held.
    std::string getMD5();

protected:
    std::streampos seekoff(std::streamoff off, std::ios_base::seekdir dir,
                           std::ios_base::openmode which = std::ios_base::in | std::ios_base::out) override;
    std::streampos seekpos(std::streampos pos,
                           std::ios_base::openmode which = std::ios_base::in | std::ios_base::out) override;
    int_type underflow() override;
    int_type overflow(int_type c = traits_type::eof()) override;
    int_type pbackfail(int_type c = traits_type::eof()) override;

    // Adds a chunk (recycling the front one when keep is false and two or
    // more are held) and fills it from the queued sources.
    void appendBuffer(bool keep);
    // Commits the write area into the last chunk's fill.
    void flushBuffer();
    // Index of the held chunk starting at chunkStart, or all bits set.
    unsigned long getIndex(const char* chunkStart);

private:
    static constexpr unsigned long NO_INDEX = ~0ul;

    uint64_t fillOf(uint64_t index) const
    {
        return index + 1 == m_chunks.size() ? m_lastFill : m_growBytes;
    }
    uint64_t contentLength() const
    {
        return m_chunks.empty() ? 0 : (m_chunks.size() - 1) * m_growBytes + m_lastFill;
    }
    // Reads the front sources into the last chunk until it is full or no
    // source is left.
    void fillFromSources();
    void dropFrontSource();
    void dropAllSources();
    // Positions of the areas; -1 when the area's chunk is not held, 0 when
    // the area does not exist.
    int64_t readPosition();
    int64_t writePosition();
    // Makes pos readable when the sources can supply it; false at the end.
    bool ensureAvailable(uint64_t pos);
    void zeroRange(uint64_t from, uint64_t to);
    void freeChunk(char* chunk);
    void setReadArea(uint64_t index, uint64_t offset);
    void setWriteArea(uint64_t index, uint64_t offset);
    void forgetWriteAreaIn(const char* chunk);

    std::deque<char*> m_chunks;
    uint64_t m_currentChunk;
    uint64_t m_lastFill;
    std::deque<std::istream*> m_sources;
    std::deque<bool> m_ownSource;
    uint64_t m_growBytes;
    bool m_keepMemory;
};

// The iostream that owns one ZtMemStreamBuf.
class ZtMemStream : public std::iostream {
public:
    ZtMemStream(std::istream* source, unsigned long growBytes, bool ownSource);
    // A copy of the other's content with its two positions.
    ZtMemStream(const ZtMemStream& other);
    // Writes the other's content at this stream's write position and takes
    // its positions; an empty other changes nothing.
    ZtMemStream& operator=(const ZtMemStream& other);
    ~ZtMemStream() override;

    unsigned long length() const { return m_buf.length(); }
    // Clears a failed state and sets the read position to 0.
    ZtMemStream& begin();

    ZtMemStreamBuf* rdbuf() const { return &m_buf; }

private:
    void copyFrom(const ZtMemStream& other);

    mutable ZtMemStreamBuf m_buf;
};

} // namespace ZtCommonNS

#endif
