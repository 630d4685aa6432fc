/*
 * Keeps stream content in equally sized chunks, filled on demand from a queue of source streams,
 * that can be read, overwritten and extended. Position p lies in chunk p / m_growBytes at offset p
 * % m_growBytes, counted from the first chunk still held; m_lastFill is the content size of the
 * last chunk, and earlier ones count as full. The get and put areas each cover one chunk, not
 * necessarily the same one. Written bytes enter m_lastFill only through flushBuffer, which must
 * run before sizes are used or chunks appended.
 */
#include "ZtMemStream.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "ZtHash.h"

namespace ZtCommonNS {

namespace {

typedef std::char_traits<char> Traits;

// pbump and gbump take an int; chunks may be larger than that (the PDF
// reader puts a whole file into one chunk).
template <class Bump>
void bumpBy(uint64_t n, Bump bump)
{
    // With n = 5,000,000,000 this bumps twice by 2,147,483,647 and then by the remaining
    // 705,032,706.
    while (n > static_cast<uint64_t>(INT_MAX)) {
        bump(INT_MAX);
        n -= INT_MAX;
    }
    bump(static_cast<int>(n));
}

} // namespace

// ---- construction ----------------------------------------------------------

ZtMemStreamBuf::ZtMemStreamBuf(std::istream* source, unsigned long growBytes, bool ownSource)
    : m_currentChunk(0), m_lastFill(0), m_growBytes(growBytes ? growBytes : 1), m_keepMemory(true)
{
    // The source is only queued; reading starts when the first chunk is appended. A growBytes of 0
    // has become 1, since positions are divided by it.
    if (source) {
        m_sources.push_back(source);
        m_ownSource.push_back(ownSource);
    }
}

// Takes over the settings only, neither chunks nor sources. ZtMemStream copies the content
// separately in copyFrom.
ZtMemStreamBuf::ZtMemStreamBuf(const ZtMemStreamBuf& other)
    : std::streambuf(), m_currentChunk(0), m_lastFill(0), m_growBytes(other.m_growBytes),
      m_keepMemory(other.m_keepMemory)
{
}

// Empties this buffer and adopts the other's settings; the content of the other is not copied.
ZtMemStreamBuf& ZtMemStreamBuf::operator=(const ZtMemStreamBuf& other)
{
    if (this == &other)
        return *this;
    remove();
    // remove() keeps one chunk for reuse; it is only reusable when the chunk
    // size stays the same.
    if (other.m_growBytes != m_growBytes) {
        // remove() has left both areas pointing into the kept chunk, so they must go before it is
        // freed.
        setg(nullptr, nullptr, nullptr);
        setp(nullptr, nullptr);
        for (char* c : m_chunks)
            delete[] c;
        m_chunks.clear();
    }
    m_growBytes = other.m_growBytes;
    m_keepMemory = other.m_keepMemory;
    m_currentChunk = 0;
    m_lastFill = 0;
    return *this;
}

ZtMemStreamBuf::~ZtMemStreamBuf()
{
    for (char* c : m_chunks)
        delete[] c;
    m_chunks.clear();
    dropAllSources();
}

// The chunk size is fixed once a chunk exists: allocations and the mapping from position to chunk
// both depend on it.
void ZtMemStreamBuf::setGrowBytes(unsigned long growBytes)
{
    if (m_chunks.empty())
        m_growBytes = growBytes ? growBytes : 1;
}

// ---- sources -----------------------------------------------------------------

void ZtMemStreamBuf::dropFrontSource()
{
    // The two queues run in parallel, one ownership flag per source, and must be popped together.
    if (m_ownSource.front())
        delete m_sources.front();
    m_sources.pop_front();
    m_ownSource.pop_front();
}

void ZtMemStreamBuf::dropAllSources()
{
    while (!m_sources.empty())
        dropFrontSource();
}

// Tops up the last chunk, joining sources without a gap. With 10-byte chunks and sources of 4 and
// 8 bytes, the first chunk takes 4 + 6 bytes and the next one the remaining 2. A source that ends
// exactly on a chunk boundary may stay queued until a later read yields nothing, so an appended
// chunk can turn out empty.
void ZtMemStreamBuf::fillFromSources()
{
    if (m_chunks.empty())
        return;
    char* chunk = m_chunks.back();
    while (!m_sources.empty() && m_lastFill < m_growBytes) {
        std::istream* s = m_sources.front();
        s->read(chunk + m_lastFill, static_cast<std::streamsize>(m_growBytes - m_lastFill));
        std::streamsize got = s->gcount();
        if (got > 0)
            m_lastFill += static_cast<uint64_t>(got);
        // A read error counts as the end of that source.
        if (s->eof() || !s->good() || m_lastFill < m_growBytes)
            dropFrontSource();
    }
}

void ZtMemStreamBuf::setSource(std::istream* source, bool own)
{
    if (!source)
        return;
    // Written bytes must be counted first, or the new source would be read over them.
    flushBuffer();
    m_sources.push_back(source);
    m_ownSource.push_back(own);
    if (!m_chunks.empty() && m_lastFill < m_growBytes)
        fillFromSources();
    // Re-establishes the get area at the same position so that its end takes in the bytes just
    // loaded.
    seekoff(0, std::ios_base::cur, std::ios_base::in);
}

// ---- chunks ------------------------------------------------------------------

void ZtMemStreamBuf::forgetWriteAreaIn(const char* chunk)
{
    // Despite the name, both areas are dropped if they start in this chunk, because its memory is
    // about to be freed or reused.
    if (pbase() == chunk)
        setp(nullptr, nullptr);
    if (eback() == chunk)
        setg(nullptr, nullptr, nullptr);
}

void ZtMemStreamBuf::freeChunk(char* chunk)
{
    forgetWriteAreaIn(chunk);
    delete[] chunk;
}

// Adds a last chunk and loads it from the sources. With keep false, at most two chunks remain: the
// one before stays for stepping back, and an older one is recycled. Callers must have flushed,
// because written bytes not yet counted in m_lastFill would be zeroed here.
void ZtMemStreamBuf::appendBuffer(bool keep)
{
    // The last chunk becomes a full one; whatever it has not received yet
    // must not surface as content.
    if (!m_chunks.empty() && m_lastFill < m_growBytes)
        std::memset(m_chunks.back() + m_lastFill, 0, m_growBytes - m_lastFill);

    char* chunk;
    if (keep || m_chunks.size() < 2) {
        chunk = new char[m_growBytes];
    } else {
        // From chunks A B C D, A and B are freed and C moves to the back, leaving D C. Position 0
        // is now the start of D.
        while (m_chunks.size() > 2) {
            freeChunk(m_chunks.front());
            m_chunks.pop_front();
        }
        chunk = m_chunks.front();
        forgetWriteAreaIn(chunk);
        m_chunks.pop_front();
    }
    m_chunks.push_back(chunk);
    m_lastFill = 0;
    m_currentChunk = m_chunks.size() - 1;
    fillFromSources();
}

// Counts bytes written through the put area. Only the last chunk matters, and the fill never
// shrinks: with m_lastFill 80 and the put pointer moved back to 30, it stays 80.
void ZtMemStreamBuf::flushBuffer()
{
    if (!m_chunks.empty() && pbase() && pbase() == m_chunks.back()) {
        uint64_t written = static_cast<uint64_t>(pptr() - pbase());
        if (written > m_lastFill)
            m_lastFill = written;
    }
}

// Finds a chunk by its address, since indexes shift when front chunks are dropped. The search
// starts at the last chunk used, goes forward and then back, so sequential access hits almost at
// once. m_currentChunk is only a hint and is clamped because the list may have shrunk.
unsigned long ZtMemStreamBuf::getIndex(const char* chunkStart)
{
    if (!chunkStart || m_chunks.empty())
        return NO_INDEX;
    uint64_t n = m_chunks.size();
    uint64_t start = std::min<uint64_t>(m_currentChunk, n - 1);
    for (uint64_t i = start; i < n; ++i) {
        if (m_chunks[i] == chunkStart) {
            m_currentChunk = i;
            return i;
        }
    }
    for (uint64_t i = start; i-- > 0;) {
        if (m_chunks[i] == chunkStart) {
            m_currentChunk = i;
            return i;
        }
    }
    return NO_INDEX;
}

void ZtMemStreamBuf::setReadArea(uint64_t index, uint64_t offset)
{
    char* s = m_chunks[index];
    // The get area ends at the fill, not at the chunk end, so bytes never filled stay invisible;
    // offsets beyond it are clamped.
    uint64_t fill = fillOf(index);
    setg(s, s + std::min(offset, fill), s + fill);
    m_currentChunk = index;
}

void ZtMemStreamBuf::setWriteArea(uint64_t index, uint64_t offset)
{
    char* s = m_chunks[index];
    // Ending one byte early sends the chunk's last byte through overflow, which then switches
    // chunks. With one-byte chunks the area is empty and each byte takes that path.
    setp(s, s + m_growBytes - 1);
    bumpBy(offset, [this](int n) { pbump(n); });
    m_currentChunk = index;
}

// Chunk index times chunk size plus the offset in the get area: index 2, offset 37 and 100-byte
// chunks give 237. Without a get area the position is 0; -1 means the area's chunk is no longer in
// the list.
int64_t ZtMemStreamBuf::readPosition()
{
    if (!eback())
        return 0;
    unsigned long idx = getIndex(eback());
    if (idx == NO_INDEX)
        return -1;
    return static_cast<int64_t>(idx * m_growBytes + static_cast<uint64_t>(gptr() - eback()));
}

int64_t ZtMemStreamBuf::writePosition()
{
    if (!pbase())
        return 0;
    unsigned long idx = getIndex(pbase());
    if (idx == NO_INDEX)
        return -1;
    return static_cast<int64_t>(idx * m_growBytes + static_cast<uint64_t>(pptr() - pbase()));
}

// Loads chunks until pos is covered or the sources run out. Chunks are kept, so positions and
// indexes that callers hold stay valid.
bool ZtMemStreamBuf::ensureAvailable(uint64_t pos)
{
    while (pos >= contentLength() && !m_sources.empty())
        appendBuffer(true);
    return pos < contentLength();
}

// Clears the half-open range from..to across chunks. With 100-byte chunks, 250 to 420 takes 50
// bytes in chunk 2, 100 in chunk 3 and 20 in chunk 4.
void ZtMemStreamBuf::zeroRange(uint64_t from, uint64_t to)
{
    while (from < to) {
        uint64_t idx = from / m_growBytes;
        uint64_t off = from % m_growBytes;
        if (idx >= m_chunks.size())
            break;
        uint64_t n = std::min(m_growBytes - off, to - from);
        std::memset(m_chunks[idx] + off, 0, n);
        from += n;
    }
}

// ---- size and shrinking --------------------------------------------------------

unsigned long ZtMemStreamBuf::length()
{
    // The length is known only once the sources are used up, so this pulls their whole content
    // into memory.
    flushBuffer();
    while (!m_sources.empty())
        appendBuffer(true);
    return contentLength();
}

// Drops content and sources but keeps one chunk to save a new allocation; clear() frees that one
// as well.
void ZtMemStreamBuf::remove()
{
    while (m_chunks.size() > 1) {
        freeChunk(m_chunks.back());
        m_chunks.pop_back();
    }
    dropAllSources();
    m_lastFill = 0;
    m_currentChunk = 0;
    // The put area must go before seekpos, whose flush would otherwise count the old written bytes
    // as content again.
    setp(nullptr, nullptr);
    setg(nullptr, nullptr, nullptr);
    if (!m_chunks.empty())
        seekpos(0, std::ios_base::in | std::ios_base::out);
}

void ZtMemStreamBuf::clear()
{
    setg(nullptr, nullptr, nullptr);
    setp(nullptr, nullptr);
    for (char* c : m_chunks)
        delete[] c;
    m_chunks.clear();
    dropAllSources();
    m_currentChunk = 0;
    m_lastFill = 0;
    m_keepMemory = true;
}

// Cuts the content to its first n bytes, loading the sources first; an n at or beyond the length
// changes nothing else. Read and write positions beyond the cut move to n.
void ZtMemStreamBuf::trim(unsigned long n)
{
    uint64_t len = length();
    if (n >= len)
        return;
    bool hadRead = eback() != nullptr;
    bool hadWrite = pbase() != nullptr;
    // Positions are derived from the areas, so they have to be taken before the areas are reset.
    int64_t rp = readPosition();
    int64_t wp = writePosition();
    if (rp < 0 || static_cast<uint64_t>(rp) > n)
        rp = static_cast<int64_t>(n);
    if (wp < 0 || static_cast<uint64_t>(wp) > n)
        wp = static_cast<int64_t>(n);

    // No area may refer to a chunk about to be freed.
    setg(nullptr, nullptr, nullptr);
    setp(nullptr, nullptr);
    // Rounded up: with 100-byte chunks, n = 250 keeps 3 chunks with a last fill of 50. For n = 200
    // it keeps 2, and the remainder 0 has to become a full 100.
    uint64_t keep = (n + m_growBytes - 1) / m_growBytes;
    while (m_chunks.size() > keep) {
        delete[] m_chunks.back();
        m_chunks.pop_back();
    }
    m_lastFill = n % m_growBytes;
    if (m_lastFill == 0 && n > 0)
        m_lastFill = m_growBytes;
    m_currentChunk = 0;
    // An area is restored only if it existed before. At a chunk boundary seekpos appends an empty
    // chunk to hold the position.
    if (hadRead)
        seekpos(rp, std::ios_base::in);
    if (hadWrite)
        seekpos(wp, std::ios_base::out);
}

// Frees the chunks in front of the one being read. The get area stays as it is, but positions now
// count from the start of its chunk, so ones saved earlier no longer fit.
void ZtMemStreamBuf::abandonBuffer()
{
    unsigned long idx = getIndex(eback());
    if (idx != NO_INDEX) {
        for (unsigned long i = 0; i < idx; ++i) {
            char* c = m_chunks.front();
            if (pbase() == c)
                setp(nullptr, nullptr);
            delete[] c;
            m_chunks.pop_front();
        }
    }
    m_currentChunk = 0;
}

// ---- whole-content operations --------------------------------------------------

void ZtMemStreamBuf::appendToString(std::string& s)
{
    // length() flushes and loads the sources, so the chunk fills used below are final.
    uint64_t n = length();
    if (n == 0)
        return;
    s.reserve(s.size() + n);
    for (uint64_t i = 0; i < m_chunks.size(); ++i)
        s.append(m_chunks[i], fillOf(i));
}

// Adds up the content as big-endian 32-bit words, modulo 2^32.
uint32_t ZtMemStreamBuf::calcOTFTableChecksum()
{
    if (length() == 0)
        return 0;
    uint32_t sum = 0;
    for (uint64_t i = 0; i < m_chunks.size(); ++i) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(m_chunks[i]);
        uint64_t fill = fillOf(i);
        uint64_t words = fill / 4;
        for (uint64_t w = 0; w < words; ++w, p += 4)
            sum += (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
        if (i + 1 == m_chunks.size() && fill % 4 != 0) {
            // Trailing bytes are padded with zeros on the right: 01 02 counts as 0x01020000.
            uint32_t last = 0;
            for (uint64_t k = 0; k < fill % 4; ++k)
                last |= uint32_t(p[k]) << (24 - 8 * k);
            sum += last;
        }
    }
    return sum;
}

// Digests from the read position to the end, loading sources as needed, and leaves that position
// where it was. The result is 16 raw bytes, not hex text.
std::string ZtMemStreamBuf::getMD5()
{
    seekoff(0, std::ios_base::cur, std::ios_base::in);
    unsigned long idx = getIndex(eback());
    if (idx == NO_INDEX)
        return std::string();
    MD5_CTX ctx;
    ctx.Update(reinterpret_cast<const unsigned char*>(gptr()),
               static_cast<unsigned long>(egptr() - gptr()));
    for (uint64_t i = idx + 1;; ++i) {
        if (i >= m_chunks.size()) {
            if (m_sources.empty())
                break;
            // Chunks must be kept here; recycling would shift the indexes and i would skip
            // content.
            appendBuffer(true);
            if (i >= m_chunks.size())
                break;
        }
        ctx.Update(reinterpret_cast<const unsigned char*>(m_chunks[i]), fillOf(i));
    }
    unsigned char digest[16];
    ctx.Final(digest);
    return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

// ---- searching -----------------------------------------------------------------

bool ZtMemStreamBuf::searchSeek(const char* pattern, unsigned long n)
{
    if (!pattern)
        return false;
    // A length of 0 means a null-terminated pattern; patterns containing zero bytes need an
    // explicit length.
    if (n == 0)
        n = std::strlen(pattern);
    if (n == 0)
        return false;
    seekoff(0, std::ios_base::cur, std::ios_base::in);
    int64_t rp = readPosition();
    if (rp < 0 || getIndex(eback()) == NO_INDEX)
        return false;
    uint64_t p = static_cast<uint64_t>(rp);
    // memchr finds the first pattern byte within one chunk; the rest is compared by absolute
    // position, so a match may span chunks. With 100-byte chunks, a 4-byte match at 98 uses two
    // bytes from each of two chunks. The read position moves only on success, to the start of the
    // match.
    for (;;) {
        if (!ensureAvailable(p))
            return false;
        uint64_t idx = p / m_growBytes;
        uint64_t off = p % m_growBytes;
        const char* s = m_chunks[idx];
        uint64_t fill = fillOf(idx);
        const void* hit = std::memchr(s + off, pattern[0], fill - off);
        if (!hit) {
            // This is the start of the next chunk or the end of the content; ensureAvailable
            // decides whether more follows.
            p = idx * m_growBytes + fill;
            continue;
        }
        uint64_t cand = idx * m_growBytes + static_cast<uint64_t>(static_cast<const char*>(hit) - s);
        uint64_t k = 1;
        for (; k < n; ++k) {
            uint64_t q = cand + k;
            if (!ensureAvailable(q))
                return false; // the content ends inside every later candidate too
            if (m_chunks[q / m_growBytes][q % m_growBytes] != pattern[k])
                break;
        }
        if (k == n) {
            seekpos(static_cast<std::streamoff>(cand), std::ios_base::in);
            return true;
        }
        // Advancing by one keeps overlapping candidates: "aab" in "aaab" fails at 0 and matches at
        // 1.
        p = cand + 1;
    }
}

bool ZtMemStreamBuf::skipSeek(const char* pattern, unsigned long n)
{
    if (!pattern)
        return false;
    if (n == 0)
        n = std::strlen(pattern);
    if (n == 0)
        return false;
    seekoff(0, std::ios_base::cur, std::ios_base::in);
    int64_t rp = readPosition();
    if (rp < 0 || getIndex(eback()) == NO_INDEX)
        return false;
    uint64_t start = static_cast<uint64_t>(rp);
    // Matches at the read position only. The position moves behind the pattern on success and
    // stays put on a mismatch or when the content ends early.
    for (uint64_t k = 0; k < n; ++k) {
        uint64_t q = start + k;
        if (!ensureAvailable(q) || m_chunks[q / m_growBytes][q % m_growBytes] != pattern[k])
            return false;
    }
    seekpos(static_cast<std::streamoff>(start + n), std::ios_base::in);
    return true;
}

void ZtMemStreamBuf::seekEOL()
{
    seekoff(0, std::ios_base::cur, std::ios_base::in);
    int64_t rp = readPosition();
    if (rp < 0)
        return;
    uint64_t p = static_cast<uint64_t>(rp);
    // Stops at the first byte after a whole run of CR and LF, so blank lines are swallowed too:
    // from the start of "ab\r\n\r\ncd" it stops at 6, the 'c'. Without a line end it stops at the
    // end of the content.
    bool passed = false;
    while (ensureAvailable(p)) {
        char b = m_chunks[p / m_growBytes][p % m_growBytes];
        bool eol = b == '\r' || b == '\n';
        if (passed && !eol)
            break;
        passed = passed || eol;
        ++p;
    }
    seekpos(static_cast<std::streamoff>(p), std::ios_base::in);
}

// ---- block access ----------------------------------------------------------------

unsigned long ZtMemStreamBuf::getBuffer(const char*& p)
{
    // Hands out the rest of the current chunk without copying and moves behind it, so repeated
    // calls walk the content until 0 is returned. The seek also steps from a chunk's end to the
    // next chunk. The pointer is valid only as long as the chunk is held.
    seekoff(0, std::ios_base::cur, std::ios_base::in);
    p = gptr();
    uint64_t n = static_cast<uint64_t>(egptr() - gptr());
    if (n > 0)
        seekoff(static_cast<std::streamoff>(n), std::ios_base::cur, std::ios_base::in);
    return n;
}

unsigned long ZtMemStreamBuf::copyStream(std::istream& in, unsigned long max)
{
    if (!in.good() || max == 0)
        return 0;
    uint64_t total = 0;
    for (;;) {
        // Flushes what the previous round stored and, if that filled the chunk, moves to the next
        // one.
        if (seekoff(0, std::ios_base::cur, std::ios_base::out) == std::streampos(-1) || !pbase())
            break;
        // Counts the chunk's last byte too, although the put area excludes it, so whole chunks are
        // filled directly.
        uint64_t room = m_growBytes - static_cast<uint64_t>(pptr() - pbase());
        uint64_t want = max - total;
        in.read(pptr(), static_cast<std::streamsize>(std::min(want, room)));
        uint64_t got = static_cast<uint64_t>(std::max<std::streamsize>(in.gcount(), 0));
        // The area ends one byte short of the chunk; a read that fills the
        // chunk leaves the write position on the chunk end, and the next
        // re-establishment moves on to a fresh chunk.
        bumpBy(got, [this](int k) { pbump(k); });
        total += got;
        if (!in.good() || got == want)
            break;
    }
    // Otherwise the put pointer would be left beyond the end of its area, where standard put
    // operations do not expect it.
    if (pbase() && static_cast<uint64_t>(pptr() - pbase()) == m_growBytes)
        seekoff(0, std::ios_base::cur, std::ios_base::out);
    return total;
}

// ---- the standard stream-buffer operations -----------------------------------------

std::streampos ZtMemStreamBuf::seekoff(std::streamoff off, std::ios_base::seekdir dir,
                                       std::ios_base::openmode which)
{
    flushBuffer();
    int64_t base;
    if (dir == std::ios_base::beg) {
        base = 0;
    } else if (dir == std::ios_base::cur) {
        // Only a request for in alone counts from the read position; with both modes set, the
        // write position is the base and both areas move there.
        base = which == std::ios_base::in ? readPosition() : writePosition();
        if (base < 0)
            return std::streampos(-1);
    } else if (dir == std::ios_base::end) {
        while (!m_sources.empty())
            appendBuffer(true);
        base = static_cast<int64_t>(contentLength());
    } else {
        return std::streampos(-1);
    }
    // Checked before adding, since signed overflow is undefined; positions before the start are
    // refused.
    if ((off > 0 && base > INT64_MAX - off) || base + off < 0)
        return std::streampos(-1);
    return seekpos(std::streampos(base + off), which);
}

std::streampos ZtMemStreamBuf::seekpos(std::streampos sp, std::ios_base::openmode which)
{
    int64_t spos = static_cast<int64_t>(std::streamoff(sp));
    if (spos < 0)
        return std::streampos(-1);
    uint64_t pos = static_cast<uint64_t>(spos);
    flushBuffer();
    if (m_chunks.empty())
        appendBuffer(true);
    uint64_t total = contentLength();
    // Sources are loaded even for pos equal to the total, so a reader placed there finds the next
    // bytes if there are more.
    while (pos >= total && !m_sources.empty()) {
        appendBuffer(true);
        total = contentLength();
    }
    // The end itself is a valid read position with an empty get area; going beyond it requires
    // writing.
    if (pos > total && !(which & std::ios_base::out))
        return std::streampos(-1);

    uint64_t idx = pos / m_growBytes;
    uint64_t off = pos % m_growBytes;
    // A position on the boundary behind a full last chunk also needs a new one: 300 with three
    // 100-byte chunks is offset 0 of chunk 3.
    while (idx >= m_chunks.size())
        appendBuffer(true);
    // New chunks are uninitialised, and a later write raises the fill over the gap, so the gap
    // must be zeroed now.
    if (pos > total)
        zeroRange(total, pos);
    if (which & std::ios_base::in)
        setReadArea(idx, off);
    if (which & std::ios_base::out)
        setWriteArea(idx, off);
    return sp;
}

ZtMemStreamBuf::int_type ZtMemStreamBuf::underflow()
{
    // Makes bytes just written to the last chunk visible to the reader.
    flushBuffer();
    if (!eback()) {
        if (m_chunks.empty())
            appendBuffer(m_keepMemory);
        setReadArea(0, 0);
    }
    if (gptr() == egptr()) {
        // At the end of the area there are three ways on: extend it over newly written bytes,
        // enter the next chunk, or load a chunk from the sources.
        unsigned long idx = getIndex(eback());
        if (idx != NO_INDEX && m_chunks[idx] + fillOf(idx) > egptr()) {
            // Bytes were written behind the read area's end.
            setg(eback(), gptr(), m_chunks[idx] + fillOf(idx));
        } else {
            uint64_t next = idx == NO_INDEX ? m_chunks.size() : idx + 1;
            if (next < m_chunks.size()) {
                setReadArea(next, 0);
            } else if (!m_sources.empty()) {
                appendBuffer(m_keepMemory);
                // Recycling may have shifted the indexes, so the new chunk is addressed as the
                // last one rather than as next.
                setReadArea(m_chunks.size() - 1, 0);
            }
        }
    }
    // Still empty if nothing was left, or if the sources ended without delivering another byte.
    if (gptr() == egptr())
        return Traits::eof();
    return Traits::to_int_type(*gptr());
}

ZtMemStreamBuf::int_type ZtMemStreamBuf::overflow(int_type c)
{
    if (!pbase()) {
        // A stream never positioned for writing writes from position 0.
        if (m_chunks.empty())
            appendBuffer(true);
        setWriteArea(0, 0);
    }
    unsigned long idx = getIndex(pbase());
    if (idx == NO_INDEX)
        return Traits::eof();
    // The area stops one byte short of the chunk end: that byte is stored
    // here, and a full chunk hands over to the next one.
    if (!Traits::eq_int_type(c, Traits::eof()) &&
        static_cast<uint64_t>(pptr() - pbase()) < m_growBytes) {
        *pptr() = Traits::to_char_type(c);
        pbump(1);
    }
    // Must come before appendBuffer, which zeroes the last chunk behind m_lastFill and would wipe
    // the bytes just written.
    flushBuffer();
    if (static_cast<uint64_t>(pptr() - pbase()) == m_growBytes) {
        // In the middle of the content the following chunk already exists and is overwritten in
        // place.
        if (idx + 1 == m_chunks.size())
            appendBuffer(true);
        setWriteArea(idx + 1, 0);
    }
    return c;
}

ZtMemStreamBuf::int_type ZtMemStreamBuf::pbackfail(int_type c)
{
    if (!eback() || Traits::eq_int_type(c, Traits::eof()))
        return Traits::eof();
    unsigned long idx = getIndex(eback());
    if (idx == NO_INDEX)
        return Traits::eof();
    if (gptr() > eback()) {
        gbump(-1);
        return c;
    }
    if (idx == 0)
        return Traits::eof();
    // The previous chunk is full, so offset m_growBytes is its end and the step back lands on its
    // last byte.
    setReadArea(idx - 1, m_growBytes);
    gbump(-1);
    return c;
}

// ---- ZtMemStream ------------------------------------------------------------------

ZtMemStream::ZtMemStream(std::istream* source, unsigned long growBytes, bool ownSource)
    : std::iostream(nullptr), m_buf(source, growBytes, ownSource)
{
    std::iostream::rdbuf(&m_buf);
}

// Copying m_buf brings only its settings; copyFrom then replays the content.
ZtMemStream::ZtMemStream(const ZtMemStream& other)
    : std::basic_ios<char>(), std::iostream(nullptr), m_buf(other.m_buf)
{
    std::iostream::rdbuf(&m_buf);
    copyFrom(other);
}

ZtMemStream& ZtMemStream::operator=(const ZtMemStream& other)
{
    if (this != &other)
        copyFrom(other);
    return *this;
}

ZtMemStream::~ZtMemStream()
{
    m_buf.remove();
}

// Reads the other buffer chunk by chunk and writes it through this one. Although other is const,
// its sources are loaded into memory and its read position moves while copying; an empty other
// returns at once.
void ZtMemStream::copyFrom(const ZtMemStream& other)
{
    ZtMemStreamBuf& from = other.m_buf;
    if (from.length() == 0)
        return;
    // Both positions are saved before the walk, to be reproduced in the copy.
    std::streampos rp = from.pubseekoff(0, std::ios_base::cur, std::ios_base::in);
    std::streampos wp = from.pubseekoff(0, std::ios_base::cur, std::ios_base::out);
    from.pubseekpos(0, std::ios_base::in);
    const char* p;
    unsigned long n;
    while ((n = from.getBuffer(p)) > 0) {
        if (m_buf.sputn(p, static_cast<std::streamsize>(n)) != static_cast<std::streamsize>(n)) {
            setstate(std::ios_base::badbit);
            break;
        }
    }
    if (!(rdstate() & (std::ios_base::badbit | std::ios_base::failbit))) {
        seekg(rp);
        if (!(rdstate() & (std::ios_base::badbit | std::ios_base::failbit)))
            m_buf.pubseekpos(wp, std::ios_base::out);
    }
    // Only the read position needs restoring, since the walk seeks with in alone and leaves the
    // put area where it was.
    from.pubseekpos(rp, std::ios_base::in);
}

ZtMemStream& ZtMemStream::begin()
{
    // seekg does nothing on a stream in a failed state, so the error bits must be cleared first.
    if (rdstate() & (std::ios_base::badbit | std::ios_base::failbit))
        clear();
    seekg(0);
    return *this;
}

} // namespace ZtCommonNS
