/*
 * Exercises an in-memory stream that keeps its bytes in chunks of a chosen size and can draw them
 * on demand from queued source streams. Its constructor takes a source, the chunk size and whether
 * the source is owned. Reading and writing have separate positions, so data can be written and
 * then read without a seek. Many tests use tiny chunks to push an operation across chunk edges.
 * Reading to the end sets the fail state, so a test calls clear() or begin(), or goes straight to
 * the buffer, before it continues.
 */
#include "ZtMemStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using namespace ZtCommonNS;

namespace {

// The k / 251 term shifts the sequence so that it does not simply repeat every 26 bytes, and a
// chunk that is lost or repeated shows up. For example, k = 251 gives (1757 + 1) % 26 = 16, a 'Q',
// where the plain sequence would have 'P'.
std::string pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t k = 0; k < n; ++k)
        s[k] = static_cast<char>('A' + (k * 7 + k / 251) % 26);
    return s;
}

std::string readAll(std::istream& in)
{
    std::string out;
    char buf[1000];
    // The last short read fails but still delivers bytes, which gcount() reports; without the
    // second condition the tail would be lost. With 8193 bytes, eight reads are full and the ninth
    // brings 193. The stream is left with its eof and fail bits set.
    while (in.read(buf, sizeof buf) || in.gcount() > 0)
        out.append(buf, static_cast<size_t>(in.gcount()));
    return out;
}

// Counts its own destruction, to prove an owned source is deleted once.
class CountedSource : public std::istringstream {
public:
    // The counter belongs to the test and must outlive the source, whose destructor writes to it.
    CountedSource(const std::string& s, int* deaths) : std::istringstream(s), m_deaths(deaths) {}
    ~CountedSource() override { ++*m_deaths; }

private:
    int* m_deaths;
};

// The loop variable is unsigned, so bytes from 0x80 up do not become negative indexes into the
// digit table.
std::string hex(const std::string& s)
{
    static const char d[] = "0123456789abcdef";
    std::string h;
    for (unsigned char c : s) {
        h += d[c >> 4];
        h += d[c & 15];
    }
    return h;
}

} // namespace

TEST(ZtMemStream, RoundTripAcrossChunkEdge)
{
    const std::string data = pattern(8193);
    ZtMemStream ms(nullptr, 8192, false);
    ms.write(data.data(), static_cast<std::streamsize>(data.size()));
    ASSERT_TRUE(ms.good());
    EXPECT_EQ(ms.length(), 8193u);
    EXPECT_EQ(readAll(ms), data);

    // Two chunks, the second holding one byte.
    ms.rdbuf()->pubseekpos(0, std::ios_base::in);
    const char* p;
    // getBuffer() hands out the rest of the current chunk without copying and moves the read
    // position past it. A return of 0 marks the end.
    EXPECT_EQ(ms.rdbuf()->getBuffer(p), 8192u);
    EXPECT_EQ(std::string(p, 8192), data.substr(0, 8192));
    EXPECT_EQ(ms.rdbuf()->getBuffer(p), 1u);
    EXPECT_EQ(*p, data[8192]);
    EXPECT_EQ(ms.rdbuf()->getBuffer(p), 0u);
}

TEST(ZtMemStream, SourceIsTakenLazilyAndCompletely)
{
    // Sizes around the chunk size of 16, including exact multiples, which
    // leave the source queued until a read meets its end.
    for (size_t n : {0u, 1u, 15u, 16u, 17u, 32u, 100u}) {
        const std::string data = pattern(n);
        ZtMemStream ms(new std::istringstream(data), 16, true);
        // The length is known only once the source has been read to its end, yet finding it must
        // not move the read position.
        EXPECT_EQ(ms.length(), n) << n;
        EXPECT_EQ(ms.tellg(), 0) << n;
        EXPECT_EQ(readAll(ms), data) << n;
    }
    // Read without asking for the length first, and with recycled chunks.
    for (bool keep : {true, false}) {
        const std::string data = pattern(1000);
        ZtMemStream ms(new std::istringstream(data), 64, true);
        ms.rdbuf()->setKeepMemory(keep);
        EXPECT_EQ(readAll(ms), data) << keep;
    }
}

TEST(ZtMemStream, SeekToEndAndBeyond)
{
    ZtMemStream ms(nullptr, 8192, false);
    ms.write("abc", 3);
    // The position just behind the last byte is valid for reading, although the next read meets
    // the end.
    ms.seekg(3);
    ASSERT_TRUE(ms.good());
    EXPECT_EQ(ms.get(), std::char_traits<char>::eof());

    // One byte beyond: reading fails, writing may go there.
    ms.clear();
    // The refused seek goes through the buffer, so it leaves the stream state good. A failing
    // seekg() would set the fail bit and make the following seekp() do nothing.
    EXPECT_EQ(ms.rdbuf()->pubseekpos(4, std::ios_base::in), std::streampos(-1));
    ms.seekp(4);
    ASSERT_TRUE(ms.good());
    // The byte lands at index 4, and the skipped index 3 has to read as zero. That is why the
    // length becomes 5.
    ms.put('z');
    ms.flush();
    EXPECT_EQ(ms.length(), 5u);
    ms.seekg(0);
    // The length is passed explicitly because the literal contains a zero byte, at which a plain C
    // string would end.
    EXPECT_EQ(readAll(ms), std::string("abc\0z", 5));

    // Negative positions and a seek from the end.
    ms.clear();
    EXPECT_EQ(ms.rdbuf()->pubseekpos(-1, std::ios_base::in), std::streampos(-1));
    // Two back from the length of 5 is position 3, the zero byte.
    EXPECT_EQ(ms.rdbuf()->pubseekoff(-2, std::ios_base::end, std::ios_base::in), std::streampos(3));
    EXPECT_EQ(ms.get(), '\0');
}

TEST(ZtMemStream, BytesSkippedByWriteSeekAreZero)
{
    // Stale bytes stay in a kept chunk after trim; a later write beyond the
    // end must not expose them, nor uninitialised chunks further on.
    ZtMemStream ms(nullptr, 64, false);
    // Three full chunks hold 192 bytes of 'S'. Position 50 lies in the first, among stale bytes,
    // while position 300 is in a fifth chunk that does not exist yet. The result is 10 bytes of
    // 'S', 40 zeros, 'x' at 50, 249 zeros and 'y' at 300, 301 bytes in all.
    ms.write(std::string(64 * 3, 'S').data(), 64 * 3);
    ms.rdbuf()->trim(10);
    EXPECT_EQ(ms.length(), 10u);
    ms.seekp(50);
    ms.put('x');
    ms.seekp(300);
    ms.put('y');
    ms.flush();
    ASSERT_EQ(ms.length(), 301u);
    ms.seekg(0);
    std::string got = readAll(ms);
    std::string want = std::string(10, 'S') + std::string(40, '\0') + "x" + std::string(249, '\0') + "y";
    EXPECT_EQ(got, want);
}

TEST(ZtMemStream, ReadsWhatWasWrittenWithoutSeeking)
{
    ZtMemStream ms(nullptr, 4, false);
    ms << "hello world";
    ms.flush();
    EXPECT_EQ(readAll(ms), "hello world");
    // Appending behind a read area that reached the end extends it.
    ms.clear();
    ms << "!";
    EXPECT_EQ(ms.get(), '!');
}

TEST(ZtMemStream, Trim)
{
    const std::string data = pattern(20000);
    ZtMemStream ms(nullptr, 8192, false);
    ms.write(data.data(), 20000);

    // Trimming to the present length or beyond it changes nothing, so trim() cannot be used to
    // enlarge the stream.
    ms.rdbuf()->trim(20000);
    ms.rdbuf()->trim(50000);
    EXPECT_EQ(ms.length(), 20000u);

    // Both positions, 10000 for reading and 20000 for writing, lie behind the new end and must be
    // pulled back to it. The cut falls exactly on a chunk edge.
    ms.seekg(10000);
    ms.rdbuf()->trim(8192);
    EXPECT_EQ(ms.length(), 8192u);
    EXPECT_EQ(ms.tellg(), 8192);
    EXPECT_EQ(ms.get(), std::char_traits<char>::eof());
    // The read at the end set the fail bit, and tellp() returns -1 as long as it is set.
    ms.clear();
    EXPECT_EQ(ms.tellp(), 8192);
    ms.seekg(8190);
    EXPECT_EQ(readAll(ms), data.substr(8190, 2));

    ms.clear();
    // A stream trimmed to nothing must stay usable, so new text is written and read back
    // afterwards.
    ms.rdbuf()->trim(0);
    EXPECT_EQ(ms.length(), 0u);
    EXPECT_EQ(ms.tellg(), 0);
    EXPECT_EQ(ms.tellp(), 0);
    ms << "new";
    ms.seekg(0);
    EXPECT_EQ(readAll(ms), "new");
}

TEST(ZtMemStream, SearchSkipAndEndOfLine)
{
    // A search stops at the start of the match, while a skip needs the pattern right at the read
    // position and stops behind it. If either fails, or a search pattern is empty, the position
    // stays at start and the after field is not used. In "aab" the search for "ab" has to step
    // back after the second 'a' and match at 1.
    struct Case {
        const char* content;
        size_t start;
        const char* op; // "search", "skip"
        const char* pattern;
        bool found;
        std::streamoff after;
    } cases[] = {
        {"xxabc", 0, "search", "abc", true, 2},
        {"xxabc", 0, "skip", "xx", true, 2},
        {"xxabc", 0, "skip", "xy", false, 0},
        {"xxabc", 0, "search", "", false, 0},
        {"xxabc", 0, "search", "abd", false, 0},
        {"xxabc", 0, "search", "bcd", false, 0},
        {"aab", 0, "search", "ab", true, 1},
        {"abab", 1, "search", "ab", true, 2},
        // spans several 4-byte chunks
        {"0123456789PK\x05\x06xyz", 0, "search", "PK\x05\x06", true, 10},
        {"0123456789PK\x05\x06xyz", 3, "skip", "3456789", true, 10},
    };
    for (const Case& c : cases) {
        // Each case runs on bytes already in memory and on bytes still in the source, since a
        // search may have to fetch more chunks to complete a match.
        for (bool lazy : {false, true}) {
            std::string content(c.content);
            ZtMemStream ms(lazy ? new std::istringstream(content) : nullptr, 4, lazy);
            if (!lazy)
                ms << content;
            ms.seekg(static_cast<std::streamoff>(c.start));
            bool found = std::strcmp(c.op, "search") == 0 ? ms.rdbuf()->searchSeek(c.pattern)
                                                          : ms.rdbuf()->skipSeek(c.pattern);
            EXPECT_EQ(found, c.found) << c.op << " " << c.pattern << " in " << content;
            std::streamoff want = c.found ? c.after : static_cast<std::streamoff>(c.start);
            EXPECT_EQ(ms.tellg(), want) << c.op << " " << c.pattern << " lazy " << lazy;
        }
    }

    // seekEOL() passes the first line end and all CR and LF bytes directly behind it, so blank
    // lines are skipped too: "ab\r\n\r\ncd" ends at 6, on the 'c'. Without a line end it stops at
    // the end of the data, and a lone CR counts as a line end.
    struct EolCase {
        std::string content;
        std::streamoff after;
    } eols[] = {
        {"ab\r\n\r\ncd", 6},
        {"ab\ncd", 3},
        {"ab\n\n\n", 5},
        {"abcd", 4},
        {"\rx", 1},
    };
    for (const EolCase& e : eols) {
        ZtMemStream ms(new std::istringstream(e.content), 2, true);
        ms.rdbuf()->seekEOL();
        EXPECT_EQ(ms.tellg(), e.after) << e.content;
    }
}

TEST(ZtMemStream, PutBackAtChunkBoundary)
{
    const std::string data = pattern(9000);
    ZtMemStream ms(nullptr, 8192, false);
    ms.write(data.data(), 9000);
    ms.seekg(0);
    // There is nothing before position 0 to step back to.
    EXPECT_EQ(ms.rdbuf()->sputbackc('x'), std::char_traits<char>::eof());

    ms.seekg(8192);
    // Position 8192 starts the second chunk, so the step back has to change chunks. The pattern
    // holds capital letters only, so 'x' certainly differs from the stored byte.
    EXPECT_EQ(ms.rdbuf()->sputbackc('x'), 'x');
    EXPECT_EQ(ms.tellg(), 8191);
    // The byte in the buffer is not replaced.
    EXPECT_EQ(ms.get(), static_cast<unsigned char>(data[8191]));
    EXPECT_EQ(ms.get(), static_cast<unsigned char>(data[8192]));

    ms.seekg(8192);
    // Without a character to put back, the step across the chunk edge is refused, and the position
    // must stay where it was.
    EXPECT_EQ(ms.rdbuf()->sungetc(), std::char_traits<char>::eof());
    EXPECT_EQ(ms.tellg(), 8192);
}

TEST(ZtMemStream, Digests)
{
    ZtMemStream empty(nullptr, 8192, false);
    // This is the MD5 digest of empty input, so a stream without a chunk must be digested as zero
    // bytes.
    EXPECT_EQ(hex(empty.rdbuf()->getMD5()), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(empty.rdbuf()->calcOTFTableChecksum(), 0u);

    ZtMemStream abc(nullptr, 8192, false);
    abc << "abc";
    // The checksum adds big-endian 32-bit words and fills a short last word with zeros: the bytes
    // 61 62 63 become 0x61626300.
    EXPECT_EQ(abc.rdbuf()->calcOTFTableChecksum(), 0x61626300u);
    EXPECT_EQ(hex(abc.rdbuf()->getMD5()), "900150983cd24fb0d6963f7d28e17f72");

    // From the read position on, across chunks and through a source; the
    // position does not move.
    std::string text = "12345The quick brown fox jumps over the lazy dog";
    // The five leading digits are read first and must stay out of the digest, which is that of the
    // sentence alone.
    ZtMemStream ms(new std::istringstream(text), 8, true);
    char skip[5];
    ms.read(skip, 5);
    EXPECT_EQ(hex(ms.rdbuf()->getMD5()), "9e107d9d372bb6826bd81d3542a419d6");
    EXPECT_EQ(ms.tellg(), 5);

    // Words across chunk edges: 8-byte chunks of 0x01 bytes plus a tail.
    ZtMemStream words(nullptr, 8, false);
    words << std::string(18, '\x01');
    // 18 bytes make four full words and a tail of two bytes, which counts as 0x01010000.
    EXPECT_EQ(words.rdbuf()->calcOTFTableChecksum(), 4u * 0x01010101u + 0x01010000u);
}

TEST(ZtMemStream, OwnedSourceDeletedExactlyOnce)
{
    int deaths = 0;
    {
        // Three bytes fit well into a chunk of 16, so taking them meets the end of the source,
        // which is deleted at once. The check after the block shows that the destructor does not
        // delete it again.
        ZtMemStream ms(new CountedSource("abc", &deaths), 16, true);
        EXPECT_EQ(ms.length(), 3u); // drained
        EXPECT_EQ(deaths, 1);
    }
    EXPECT_EQ(deaths, 1);

    deaths = 0;
    {
        ZtMemStream ms(new CountedSource("abc", &deaths), 16, true);
        // Both remove() and, in the next block, clear() must delete a source that is still unread.
        ms.rdbuf()->remove();
        EXPECT_EQ(deaths, 1);
    }
    EXPECT_EQ(deaths, 1);

    deaths = 0;
    {
        ZtMemStream ms(new CountedSource("abc", &deaths), 16, true);
        ms.rdbuf()->clear();
        EXPECT_EQ(deaths, 1);
    }
    EXPECT_EQ(deaths, 1);

    deaths = 0;
    { ZtMemStream ms(new CountedSource("abc", &deaths), 16, true); }
    // Here nothing was read, and the stream's destructor alone deletes the source.
    EXPECT_EQ(deaths, 1);

    // Not owned: never deleted.
    deaths = 0;
    // This source lives on the stack, so deleting it would be invalid. It is declared after the
    // counter and is therefore destroyed first, while the counter still exists.
    CountedSource keep("abc", &deaths);
    { ZtMemStream ms(&keep, 16, false); EXPECT_EQ(ms.length(), 3u); }
    EXPECT_EQ(deaths, 0);
}

TEST(ZtMemStream, SourcesQueueAndTopUp)
{
    ZtMemStream ms(new std::istringstream("abc"), 8, true);
    EXPECT_EQ(ms.rdbuf()->getSource() != nullptr, true);
    // A further source queues behind the first, and its bytes follow without a gap. A null source
    // is ignored.
    ms.rdbuf()->setSource(new std::istringstream("defghijkl"), true);
    ms.rdbuf()->setSource(nullptr, true);
    EXPECT_EQ(readAll(ms), "abcdefghijkl");
    EXPECT_EQ(ms.rdbuf()->getSource(), nullptr);
    // The string receives the whole content, although the read position is already at the end, and
    // what it held before is kept.
    std::string s = "<";
    ms.rdbuf()->appendToString(s);
    EXPECT_EQ(s, "<abcdefghijkl");
}

TEST(ZtMemStream, CopyStreamIntoOneChunk)
{
    const std::string data = pattern(30000);
    std::istringstream in(data);
    ZtMemStream ms(nullptr, 8192, false);
    // The chunk size must be set before the first chunk exists. With 30000 bytes, the whole input
    // lies in one piece of memory, and a single getBuffer() call returns it.
    ms.rdbuf()->setGrowBytes(30000);
    EXPECT_EQ(ms.rdbuf()->copyStream(in, 30000), 30000u);
    ms.rdbuf()->setGrowBytes(5); // ignored: a chunk exists
    EXPECT_EQ(ms.rdbuf()->getGrowBytes(), 30000u);
    const char* p;
    EXPECT_EQ(ms.rdbuf()->getBuffer(p), 30000u);
    EXPECT_EQ(std::string(p, 30000), data);

    // Across chunks and with a short input.
    std::istringstream in2(data.substr(0, 100));
    ZtMemStream ms2(nullptr, 16, false);
    // The result is the number of bytes actually copied, which a short input makes smaller than
    // the number asked for.
    EXPECT_EQ(ms2.rdbuf()->copyStream(in2, 1000), 100u);
    EXPECT_EQ(ms2.rdbuf()->copyStream(in2, 10), 0u); // in is at its end
    EXPECT_EQ(ms2.length(), 100u);
    EXPECT_EQ(readAll(ms2), data.substr(0, 100));

    std::istringstream in3(data);
    ZtMemStream ms3(nullptr, 16, false);
    // 32 bytes fill two chunks exactly, so the next write has to start a new chunk right behind
    // them.
    EXPECT_EQ(ms3.rdbuf()->copyStream(in3, 32), 32u);
    ms3 << "+";
    EXPECT_EQ(readAll(ms3), data.substr(0, 32) + "+");
}

TEST(ZtMemStream, CopyAndAssign)
{
    ZtMemStream a(nullptr, 8, false);
    // 17 bytes take chunks of 8, 8 and 1. The copy receives all of them and both positions, and
    // moving its read position leaves the original alone.
    a << "0123456789abcdef!";
    a.seekg(3);
    a.seekp(5);
    ZtMemStream b(a);
    EXPECT_EQ(b.length(), 17u);
    EXPECT_EQ(b.tellg(), 3);
    EXPECT_EQ(b.tellp(), 5);
    EXPECT_EQ(a.tellg(), 3);
    b.seekg(0);
    EXPECT_EQ(readAll(b), "0123456789abcdef!");

    // An empty stream assigned changes nothing.
    ZtMemStream empty(nullptr, 8, false);
    b.clear();
    b = empty;
    EXPECT_EQ(b.length(), 17u);

    // Assignment writes at the write position, without emptying first.
    ZtMemStream c(nullptr, 8, false);
    c << "XY";
    // All 17 bytes of the other stream are appended, whatever its read position, which gives 2 +
    // 17 = 19.
    c = a;
    EXPECT_EQ(c.length(), 19u);
    c.seekg(0);
    EXPECT_EQ(readAll(c), "XY0123456789abcdef!");
}

TEST(ZtMemStream, BufferAssignmentWithOtherChunkSize)
{
    ZtMemStreamBuf small(nullptr, 4, false);
    small.sputn("abcdefgh", 8);
    ZtMemStreamBuf big(nullptr, 64, false);
    // Assigning a buffer differs from assigning a stream: the old eight bytes are gone even though
    // the other buffer is empty, and its chunk size is taken over. The 100 bytes then need two
    // chunks of 64, so a size kept from before would show here.
    small = big;
    EXPECT_EQ(small.getGrowBytes(), 64u);
    std::string s(100, 'q');
    EXPECT_EQ(small.sputn(s.data(), 100), 100);
    EXPECT_EQ(small.length(), 100u);
}

TEST(ZtMemStream, BeginAndAbandon)
{
    ZtMemStream ms(nullptr, 4, false);
    ms << "abcdefghij";
    // The text is not needed; reading it brings the stream into its fail state, which begin() has
    // to clear as well as going back to the first byte.
    readAll(ms);
    EXPECT_TRUE(ms.fail());
    ms.begin();
    EXPECT_TRUE(ms.good());
    EXPECT_EQ(ms.get(), 'a');

    // The chunks are "abcd", "efgh" and "ij", and position 9 is in the third. Dropping the first
    // two takes 8 off each position, so 9 becomes 1.
    ms.seekg(9);
    ms.rdbuf()->abandonBuffer();
    // Chunks before the read area's chunk are gone; positions count from it.
    EXPECT_EQ(ms.length(), 2u);
    EXPECT_EQ(ms.tellg(), 1);
    EXPECT_EQ(ms.get(), 'j');
}
