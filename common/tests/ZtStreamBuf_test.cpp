/*
 * Drives the stream buffers through ordinary istream and ostream calls: memory, raw deflate, a
 * callback controller, gzip and ICU decoding. Helpers build deterministic text and compressed data
 * with zlib directly, so expected bytes don't come from the classes under test. Reading tests
 * drain a stream with readAll and compare, then repeat with resets, put-back, cuts or damage.
 * Writing tests depend on scope: the buffer lives in an inner block, and its destructor must
 * deliver the remaining bytes before the output is examined.
 */
#include "ZtStreamBuf.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace ZtCommonNS;

namespace {

// The last read usually falls short and sets failbit, so gcount keeps that piece from being lost.
// For 2,500 bytes the loop appends 1,000, 1,000 and 500; the next read on the failed stream has
// gcount 0 and ends it.
std::string readAll(std::istream& in)
{
    std::string out;
    char buf[1000];
    while (in.read(buf, sizeof buf) || in.gcount() > 0)
        out.append(buf, static_cast<size_t>(in.gcount()));
    return out;
}

// The fixed seed gives the same text on each run, so failures can be repeated. The final resize
// cuts to exactly n bytes, possibly inside the three-byte character.
std::string sampleText(size_t n)
{
    std::mt19937 rng(3);
    static const char* words[] = {"lorem ", "ipsum ", "dolor ", "sit ", "amet\n", "\xE3\x81\x82 "};
    std::string s;
    while (s.size() < n)
        s += words[rng() % 6];
    s.resize(n);
    return s;
}

// Raw deflate data (no wrapper) of s.
std::string deflateRaw(const std::string& s, int windowBits = -15)
{
    z_stream z;
    std::memset(&z, 0, sizeof z);
    // Negative window bits ask zlib for raw data; -15 is a 32 KB window without header or trailer.
    EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound covers the worst case, so a single Z_FINISH call must reach Z_STREAM_END.
    // total_out then trims the unused room.
    std::string out(deflateBound(&z, s.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(s.data()));
    z.avail_in = static_cast<uInt>(s.size());
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Decompresses gzip data with zlib's own gzip decoding (every member).
std::string gunzip(const std::string& gz, bool* ok)
{
    z_stream z;
    std::memset(&z, 0, sizeof z);
    // Adding 16 to the window bits makes zlib expect a gzip header and check the trailer.
    inflateInit2(&z, 15 + 16);
    std::string out;
    char buf[4096];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
    z.avail_in = static_cast<uInt>(gz.size());
    int r;
    // Input that stops before the trailer ends the loop with an error code, yet the bytes decoded
    // so far are returned. The flush test relies on this to look into an unfinished member; ok
    // becomes true only when the end was reached and no input is left over.
    do {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        r = inflate(&z, Z_NO_FLUSH);
        out.append(buf, sizeof buf - z.avail_out);
    } while (r == Z_OK);
    *ok = r == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return out;
}

// Low byte first, as gzip stores its numbers: 0x01020304 becomes 04 03 02 01.
std::string le32(uint32_t v)
{
    std::string s(4, '\0');
    for (int k = 0; k < 4; ++k)
        s[k] = static_cast<char>(v >> (8 * k));
    return s;
}

// A gzip member with every optional header part.
std::string gzipWithHeaderParts(const std::string& data)
{
    std::string h = std::string("\x1F\x8B\x08", 3);
    h += static_cast<char>(0x02 | 0x04 | 0x08 | 0x10); // FHCRC FEXTRA FNAME FCOMMENT
    // Four bytes of time, one of extra flags, one for the system. The explicit length keeps the
    // embedded zero, which would otherwise end the string.
    h += std::string("\x01\x02\x03\x04\x00\x03", 6);
    // The extra field starts with its length, 5, in two bytes, low byte first.
    h += std::string("\x05\x00", 2) + "EXTRA";
    // The lengths 9 and 10 count the closing zero that ends the name and the comment.
    h += std::string("name.txt\0", 9);
    h += std::string("a comment\0", 10);
    // The header CRC: not checked by the stream form, but zlib's file
    // reading does.
    uint32_t hcrc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(h.data()),
                                                static_cast<uInt>(h.size())));
    // The low 16 bits of a CRC over all header bytes so far, so it has to be computed after the
    // last optional part is added.
    h += le32(hcrc).substr(0, 2);
    uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()),
                                               static_cast<uInt>(data.size())));
    // The trailer holds the CRC and the length of the uncompressed data, not of the deflated
    // bytes.
    return h + deflateRaw(data) + le32(crc) + le32(static_cast<uint32_t>(data.size()));
}

// Owns a file for the length of a test: created by the constructor, removed by the destructor.
// Without content it leaves an empty file whose path a writer can open.
class TempFile {
public:
    explicit TempFile(const std::string& content = std::string())
    {
        // mkstemp replaces the X characters in place, so the name must be a writable array and is
        // copied to m_path only afterwards.
        char name[] = "/tmp/ztstreambuf_XXXXXX";
        int fd = mkstemp(name);
        EXPECT_GE(fd, 0);
        if (fd >= 0) {
            if (!content.empty()) {
                EXPECT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
            }
            close(fd);
        }
        m_path = name;
    }
    ~TempFile() { std::remove(m_path.c_str()); }
    const std::string& path() const { return m_path; }
    // Opens the file anew on each call, so a writer must have been destroyed or flushed before its
    // bytes show up here.
    std::string content() const
    {
        std::ifstream f(m_path, std::ios_base::binary);
        return readAll(f);
    }

private:
    std::string m_path;
};

} // namespace

// ---- memory and inflate ------------------------------------------------------

TEST(ZtStrStream, RefersOrCopiesAndRewinds)
{
    for (bool copy : {false, true}) {
        std::string text = "abcdef";
        // Without copy the stream points into text, which therefore has to outlive it.
        ZtStrStream s(text.data(), text.data() + text.size(), copy);
        text[0] = 'X'; // seen only through a stream that refers to the bytes
        const std::string want = copy ? "abcdef" : "Xbcdef";
        EXPECT_EQ(readAll(s), want);
        EXPECT_TRUE(s.eof());
        // readAll leaves eofbit and failbit set, so reset must clear the state as well as rewind.
        s.reset();
        EXPECT_TRUE(s.good());
        EXPECT_EQ(readAll(s), want);
    }
    // A null range counts as empty input: the first get already reports the end.
    ZtStrStream empty(nullptr, nullptr);
    EXPECT_EQ(empty.get(), std::char_traits<char>::eof());
}

TEST(ZtInflaterStream, InflatesResetsAndEndsEarlyOnDamage)
{
    const std::string text = sampleText(30000);
    const std::string packed = deflateRaw(text);
    for (bool copy : {false, true}) {
        ZtInflaterStream s(packed.data(), packed.size(), copy);
        EXPECT_TRUE(readAll(s) == text);
        s.reset();
        char head[10];
        // Stops after ten bytes so that the next reset happens in the middle of the data, not just
        // at its end.
        s.read(head, 10);
        EXPECT_EQ(std::string(head, 10), text.substr(0, 10));
        s.reset();
        EXPECT_TRUE(readAll(s) == text);
    }

    // Put-back across a refill.
    ZtInflaterStream s(packed.data(), packed.size(), false);
    std::string first(4096, '\0');
    s.read(&first[0], 4096);
    EXPECT_EQ(s.get(), static_cast<unsigned char>(text[4096]));
    // 4,097 bytes have been read, so ten steps back make offset 4,087 the next one; nine of those
    // bytes lie before offset 4,096.
    for (int k = 0; k < 10; ++k)
        EXPECT_TRUE(s.unget()) << k;
    EXPECT_EQ(s.get(), static_cast<unsigned char>(text[4087]));

    // Large reads: the buffered bytes first, then straight from inflate,
    // short at the end of the data.
    s.reset();
    // Takes one byte first, so the large read starts with a partly used buffer and covers offsets
    // 1 to 20,000.
    EXPECT_EQ(s.get(), static_cast<unsigned char>(text[0]));
    std::string big(20000, '\0');
    s.read(&big[0], static_cast<std::streamsize>(big.size()));
    EXPECT_EQ(s.gcount(), 20000);
    EXPECT_TRUE(big == text.substr(1, 20000));
    // Put-back must work after a large read too: the byte stepped back over is the last of the
    // block, text[20000].
    EXPECT_TRUE(s.unget());
    EXPECT_EQ(s.get(), static_cast<unsigned char>(text[20000]));
    std::string rest(20000, '\0');
    s.read(&rest[0], static_cast<std::streamsize>(rest.size()));
    // 20,001 bytes are gone, so 9,999 of the 20,000 requested remain; the short count and eof must
    // both be reported.
    EXPECT_EQ(static_cast<size_t>(s.gcount()), text.size() - 20001);
    EXPECT_TRUE(rest.substr(0, text.size() - 20001) == text.substr(20001));
    EXPECT_TRUE(s.eof());

    // Cut: the bytes decoded before the cut come out, then the end.
    for (size_t cut : {size_t(0), size_t(1), packed.size() / 2, packed.size() - 1}) {
        ZtInflaterStream cutStream(packed.data(), cut, true);
        std::string got = readAll(cutStream);
        EXPECT_LE(got.size(), text.size()) << cut;
        EXPECT_TRUE(got == text.substr(0, got.size())) << cut;
        // The prefix check alone would accept an empty result, so half of the packed data must
        // also give more than a quarter of the text.
        if (cut == packed.size() / 2) {
            EXPECT_GT(got.size(), text.size() / 4);
        }
    }
    // Not deflate data at all.
    std::string junk(100, '\xFF');
    // The low bits of 0xFF announce a block type that deflate reserves, so decoding fails at the
    // first block and nothing comes out.
    ZtInflaterStream bad(junk.data(), junk.size(), false);
    EXPECT_EQ(readAll(bad), "");
}

// ---- callbacks ----------------------------------------------------------------

namespace {

// The far end of a ZtCustomStreamBuf, held in memory. Tests set its fields to force short reads,
// refused or partial writes, and either way of reporting the end.
class StringController : public ZtCustomStreamController {
public:
    std::string input;
    size_t readPos = 0;
    // Most bytes one read hands over, even when more were asked for.
    int readPiece = 5000;
    int eofResult = 0; // what read answers at the end
    std::string output;
    int writeLimit = -1; // most bytes one write takes; -1: all
    int writes = 0;

    int read(char* into, int size) override
    {
        if (readPos >= input.size())
            return eofResult;
        int n = static_cast<int>(std::min<size_t>({static_cast<size_t>(size), input.size() - readPos,
                                                   static_cast<size_t>(readPiece)}));
        std::memcpy(into, input.data() + readPos, static_cast<size_t>(n));
        readPos += static_cast<size_t>(n);
        return n;
    }
    int write(const char* bytes, int size) override
    {
        ++writes;
        // A limit of 0 refuses everything by returning 0, without signalling an error of its own.
        int n = writeLimit < 0 ? size : std::min(size, writeLimit);
        output.append(bytes, static_cast<size_t>(n));
        return n;
    }
};

} // namespace

TEST(ZtCustomStreamBuf, ReadsThroughTheController)
{
    // Both 0 and -1 from the controller must count as the end of input.
    for (int eofResult : {0, -1}) {
        StringController c;
        c.input = sampleText(20000);
        c.eofResult = eofResult;
        ZtCustomStreamBuf buf(&c);
        EXPECT_TRUE(buf.is_open());
        std::istream in(&buf);
        EXPECT_TRUE(readAll(in) == c.input);
    }
    // Ten bytes of put-back across a refill.
    StringController c;
    c.input = sampleText(100);
    c.readPiece = 30;
    ZtCustomStreamBuf buf(&c);
    std::istream in(&buf);
    char first[30];
    in.read(first, 30);
    EXPECT_EQ(in.get(), c.input[30]);
    // 31 bytes were read. The first step back undoes the byte from the new piece and the other ten
    // reach into the previous one, so the next offset is 31 - 11 = 20.
    for (int k = 0; k < 11; ++k)
        EXPECT_TRUE(in.unget()) << k;
    EXPECT_EQ(in.get(), c.input[20]);
}

TEST(ZtCustomStreamBuf, WritesReachTheControllerWhole)
{
    StringController c;
    const std::string data = sampleText(10000);
    {
        ZtCustomStreamBuf buf(&c);
        std::ostream out(&buf);
        out.write(data.data(), 10000);
        // The position counts bytes still held in the buffer, not just those the controller has
        // received.
        EXPECT_EQ(out.tellp(), 10000);
        // sync hands nothing over; flushBuffer does.
        out.flush();
        EXPECT_EQ(c.output.size(), 8202u);
        // Returns the number of bytes handed over, here 1,798; a second call with nothing left
        // gives 0, which is not an error.
        EXPECT_EQ(buf.flushBuffer(), 10000 - 8202);
        EXPECT_EQ(buf.flushBuffer(), 0);
        // Left in the buffer on purpose: the destructor has to deliver it.
        out.write("tail", 4);
    }
    EXPECT_TRUE(c.output == data + "tail");

    // A controller that takes nothing: the overflow fails and the bytes
    // stay; one that takes part: those are not offered again.
    StringController none;
    none.writeLimit = 0;
    {
        ZtCustomStreamBuf buf(&none);
        std::ostream out(&buf);
        // 9,000 bytes exceed the 8,202 the buffer holds, so the write has to call on the
        // controller, which refuses.
        out.write(data.data(), 9000);
        EXPECT_TRUE(out.bad());
        EXPECT_EQ(buf.flushBuffer(), -1);
        EXPECT_EQ(buf.sputc('x'), std::char_traits<char>::eof()); // no room, no overrun
        none.writeLimit = -1;
        // Once the controller accepts, the held bytes go out. The other 798 and the 'x' were
        // refused earlier and don't appear.
        EXPECT_EQ(buf.flushBuffer(), 8202);
    }
    EXPECT_EQ(none.output, data.substr(0, 8202));

    StringController part;
    part.writeLimit = 1000;
    {
        ZtCustomStreamBuf buf(&part);
        std::ostream out(&buf);
        for (char ch : data) {
            if (buf.sputc(ch) == std::char_traits<char>::eof())
                break;
        }
        // The limit is lifted while buf still exists, so its destructor can hand over what
        // remains.
        part.writeLimit = -1;
    }
    // Every byte the controller took came exactly once, in order.
    EXPECT_EQ(part.output, data.substr(0, part.output.size()));
}

// ---- gzip ---------------------------------------------------------------------

TEST(ZtGzipIStreamBuf, HeaderPartsAreSkipped)
{
    const std::string text = sampleText(40000);
    const std::string gz = gzipWithHeaderParts(text);
    std::istringstream in(gz);
    in.get(); // the stream form starts from the first byte whatever the position
    ZtGzipIStream s(in);
    EXPECT_TRUE(s.is_open());
    EXPECT_TRUE(readAll(s) == text);

    // The file form uses zlib's gzip reader.
    TempFile f(gz);
    ZtGzipIStream file(f.path().c_str());
    EXPECT_TRUE(file.is_open());
    EXPECT_TRUE(readAll(file) == text);
    ZtGzipIStream byName(UnicodeString::fromUTF8(f.path()));
    EXPECT_TRUE(readAll(byName) == text);
}

TEST(ZtGzipIStreamBuf, DataWithoutGzipHeaderPassesThrough)
{
    const std::string deflated = deflateRaw("payload");
    const std::string cases[] = {
        "plain text, not compressed",
        "x",
        "",
        std::string("\x1F", 1),
        std::string("\x1F\x8B", 2),
        std::string("\x1F\x8B\x07\x00rest", 8),              // not deflate
        std::string("\x1F\x8B\x08\x20", 4) + std::string(6, '\0') + deflated, // reserved flag
        std::string(5000, 'q'),
    };
    for (const std::string& c : cases) {
        std::istringstream in(c);
        ZtGzipIStream s(in);
        // Bytes examined while looking for a header must still come out, even when the input ends
        // inside the header or a bad method or flag rejects it.
        EXPECT_EQ(readAll(s), c);
        std::istringstream probe(c);
        // A failed check must put the stream back at its start, so the caller can read the same
        // bytes as plain data. The empty input is exempt from the position check.
        EXPECT_FALSE(ZtGzipIStreamBuf::checkHeader(probe));
        if (!c.empty()) {
            EXPECT_EQ(probe.tellg(), 0);
        }
    }
    // A file that is not compressed reads as it is.
    TempFile f("uncompressed file content");
    ZtGzipIStream file(f.path().c_str());
    EXPECT_EQ(readAll(file), "uncompressed file content");
    // A file that can't be opened gives a closed stream that reads as empty.
    ZtGzipIStream missing("/nonexistent/file.gz");
    EXPECT_FALSE(missing.is_open());
    EXPECT_EQ(readAll(missing), "");
}

TEST(ZtGzipIStreamBuf, TruncatedAndCorruptData)
{
    const std::string text = sampleText(20000);
    const std::string gz = gzipWithHeaderParts(text);
    for (size_t cut = 0; cut < gz.size(); cut += 97) {
        std::istringstream in(gz.substr(0, cut));
        ZtGzipIStream s(in);
        std::string got = readAll(s);
        // The built header is 38 bytes long: 10 fixed, 7 extra, 9 name, 10 comment and 2 CRC. The
        // prefix check applies to cuts beyond it; with steps of 97 only the cut at 0 is left out.
        if (cut > 40) {
            EXPECT_TRUE(got == text.substr(0, got.size())) << cut;
        }
    }
    std::mt19937 rng(9);
    for (int round = 0; round < 200; ++round) {
        std::string bad = gz;
        // Changes one byte past the header, possibly in the trailer. The output isn't compared,
        // since damaged data may decode to other bytes; reading just has to come to an end.
        bad[40 + rng() % (bad.size() - 40)] = static_cast<char>(rng());
        std::istringstream in(bad);
        ZtGzipIStream s(in);
        readAll(s);
    }
}

TEST(ZtGzipOStreamBuf, FlushDoesNotEndTheMember)
{
    const std::string text = sampleText(100000);
    std::ostringstream out;
    {
        ZtGzipOStreamBuf buf(out);
        std::ostream os(&buf);
        os.write(text.data(), 30000);
        os.flush();
        ASSERT_TRUE(os.good());
        // Everything written so far can be decoded already.
        bool ok = false;
        // ok is ignored here because the member has no trailer yet; only the decoded bytes matter.
        std::string partial = gunzip(out.str(), &ok);
        EXPECT_TRUE(partial == text.substr(0, 30000));
        // A second flush with no new data: zlib can answer that with Z_BUF_ERROR, which must not
        // turn into a stream failure.
        os.flush();
        os.write(text.data() + 30000, 70000);
        os.flush();
        EXPECT_TRUE(os.good());
    }
    bool ok = false;
    EXPECT_TRUE(gunzip(out.str(), &ok) == text);
    EXPECT_TRUE(ok);

    // Writes after close fail instead of vanishing.
    std::ostringstream out2;
    ZtGzipOStreamBuf buf(out2);
    std::ostream os(&buf);
    os << "abc";
    EXPECT_TRUE(buf.close());
    os << "def";
    // "def" might merely have been buffered, so the flush makes the failure show before bad() is
    // asked.
    os.flush();
    EXPECT_TRUE(os.bad());
    EXPECT_EQ(gunzip(out2.str(), &ok), "abc");
    EXPECT_TRUE(ok);

    // Nothing written: still a complete, empty gzip member.
    std::ostringstream out3;
    { ZtGzipOStreamBuf empty(out3); }
    EXPECT_EQ(gunzip(out3.str(), &ok), "");
    EXPECT_TRUE(ok);
}

TEST(ZtGzipOStreamBuf, FileReadableByStandardTools)
{
    const std::string text = sampleText(50000);
    TempFile f;
    {
        ZtGzipOStreamBuf buf(UnicodeString::fromUTF8(f.path()));
        std::ostream os(&buf);
        os.write(text.data(), 20000);
        os.flush();
        // No flush follows; the destructor must write the rest and the trailer before the file is
        // read back.
        os.write(text.data() + 20000, 30000);
    }
    bool ok = false;
    EXPECT_TRUE(gunzip(f.content(), &ok) == text);
    EXPECT_TRUE(ok);
    // Our own reader, and python3's gzip module where python3 exists.
    ZtGzipIStream back(f.path().c_str());
    EXPECT_TRUE(readAll(back) == text);
    // The shell answers 0 only if python3 is found; elsewhere this part is skipped and the test
    // still passes.
    if (std::system("command -v python3 >/dev/null 2>&1") == 0) {
        TempFile plain;
        std::string cmd = "python3 -c \"import gzip,sys; open(sys.argv[2],'wb').write(gzip.open(sys.argv[1]).read())\" " +
                          f.path() + " " + plain.path();
        // ASSERT, because comparing the output file means nothing if the command failed.
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        EXPECT_TRUE(plain.content() == text);
    }
}

// ---- ICU decoding ---------------------------------------------------------------

namespace {

// The UTF-16 units as raw bytes in host order, two per unit, which is the form ZtICUIStream
// delivers: U+3042 is 42 30 on a little-endian machine.
std::string unitsOf(const UnicodeString& s)
{
    return std::string(reinterpret_cast<const char*>(s.getBuffer()), static_cast<size_t>(s.length()) * 2);
}

} // namespace

TEST(ZtICUIStreamBuf, DecodesIntoHostOrderUnits)
{
    struct Case {
        const char* charset;
        std::string bytes;
        const char16_t* text;
    } cases[] = {
        {"Shift_JIS", "\x82\xA0\x8A\xBF\x8E\x9A", u"\u3042\u6F22\u5B57"},
        {"UTF-8", "caf\xC3\xA9", u"caf\u00E9"},
        {"ISO-8859-1", "\xE9t\xE9", u"\u00E9t\u00E9"},
        {"UTF-8", "bad\xFF", u"bad\uFFFD"},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.bytes);
        ZtICUIStream s(&in, c.charset);
        // Must be asked before reading, since draining the stream closes it.
        ASSERT_TRUE(s.is_open()) << c.charset;
        EXPECT_EQ(readAll(s), unitsOf(UnicodeString(c.text))) << c.charset;
        EXPECT_FALSE(s.is_open()); // closed at the end of the input
    }

    // Characters cut by the 4,096-byte reads.
    const std::string text = sampleText(30001);
    // The converter has to carry an incomplete character from one read to the next; otherwise the
    // halves would decode to U+FFFD.
    std::istringstream in(text);
    ZtICUIStream s(&in, "UTF-8");
    EXPECT_EQ(readAll(s), unitsOf(UnicodeString::fromUTF8(text)));

    // The cast gives the list one element type, const char*. A null, empty or unknown charset must
    // leave the stream closed rather than pick a default.
    for (const char* name : {static_cast<const char*>(nullptr), "", "no-such-charset-x"}) {
        std::istringstream any("abc");
        ZtICUIStream closed(&any, name);
        EXPECT_FALSE(closed.is_open());
        EXPECT_EQ(readAll(closed), "");
    }
}
