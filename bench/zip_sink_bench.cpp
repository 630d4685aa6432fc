// Throughput of the two hot paths that every OOXML/ODF byte takes: inflating
// a package part through ZtZipFile, and converting text through the output
// sink. Each is set against the plain library call on the same data (zlib's
// inflate, the runtime converter in large steps).
//
// Usage: zip_sink_bench [megabytes] (default 32).
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <unicode/ucnv.h>

#include "bench_timing.h"
#include "vyr_comm.h"

#include "ZtMemStream.h"
#include "ZtVYROStreamBuf.h"
#include "ZtZipFile.h"

using namespace ZtCommonNS;

using qfbench::bestSeconds;

namespace {

// A stream buffer that counts and drops what it is given.
class NullBuf : public std::streambuf {
public:
    // Total bytes received through both entry points below, so it gives the output size without
    // storing anything.
    size_t count = 0;

protected:
    // Returning the full n tells the ostream that the whole write succeeded; a smaller value would
    // set badbit and stop later writes.
    std::streamsize xsputn(const char*, std::streamsize n) override
    {
        count += static_cast<size_t>(n);
        return n;
    }
    // No put area is ever set, so each single-character put ends up here. not_eof() turns even an
    // end-of-file argument into a success value.
    int_type overflow(int_type c) override
    {
        ++count;
        return traits_type::not_eof(c);
    }
};

// Document XML of the kind a word processor writes.
std::string makeXml(size_t n)
{
    static const char* runs[] = {
        "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/></w:pPr><w:r><w:t>",
        "The quick brown fox jumps over the lazy dog. ",
        "</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">",
        "Lorem ipsum dolor sit amet, consectetur adipiscing elit. ",
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87\xE7\xAB\xA0\xE3\x80\x82",
        "</w:t></w:r></w:p>\n",
    };
    std::string s;
    // The fixed seed makes the text identical in every run, so timings can be compared.
    unsigned k = 1;
    while (s.size() < n) {
        k = k * 1103515245u + 12345u;
        // The choice uses the upper bits because the low bits of such a generator repeat with
        // short periods. First round: k becomes 1103527590, k >> 16 is 16838, and 16838 % 6 picks
        // runs[2], followed by "590".
        s += runs[(k >> 16) % 6];
        s += std::to_string(k % 1000);
    }
    // Cuts to exactly n bytes, possibly inside a tag or a multi-byte character. The pieces do not
    // nest properly either, so this text suits byte-level work but not an XML parser.
    s.resize(n);
    return s;
}

std::string deflateRaw(const std::string& s)
{
    z_stream z;
    std::memset(&z, 0, sizeof z);
    // Negative window bits give a raw deflate stream without zlib header or checksum, which is the
    // form a ZIP member of method 8 holds.
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound() is an upper limit for the packed size, so the single Z_FINISH call below has
    // room for the whole stream; the string is then trimmed to total_out.
    std::string out(deflateBound(&z, s.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(s.data()));
    z.avail_in = static_cast<uInt>(s.size());
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Little-endian, as ZIP fields require: 0x0102 is written as 02 01. Bits above the lowest 16 are
// lost.
void put16(std::string& s, unsigned v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}

// Low half first, so the signature 0x04034B50 comes out as 50 4B 03 04.
void put32(std::string& s, uint32_t v)
{
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

// A one-member archive holding the deflated text.
std::string makeZip(const std::string& plain, const std::string& packed)
{
    const std::string name = "word/document.xml";
    // ZIP checksums cover the uncompressed bytes, hence plain and not packed.
    uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(plain.data()),
                                               static_cast<uInt>(plain.size())));
    std::string z;
    put32(z, 0x04034B50);
    // Version, flags, method, time and date. With flags 0 the checksum and sizes stand in this
    // header and no data descriptor follows the member.
    put16(z, 20); put16(z, 0); put16(z, 8); put16(z, 0); put16(z, 0);
    put32(z, crc); put32(z, static_cast<uint32_t>(packed.size())); put32(z, static_cast<uint32_t>(plain.size()));
    put16(z, static_cast<unsigned>(name.size())); put16(z, 0);
    z += name;
    z += packed;
    // The directory's offset has to be taken before its first byte is added. Here it is 30 header
    // bytes + 17 name bytes + the packed size.
    uint32_t cd = static_cast<uint32_t>(z.size());
    put32(z, 0x02014B50);
    put16(z, 20); put16(z, 20); put16(z, 0); put16(z, 8); put16(z, 0); put16(z, 0);
    put32(z, crc); put32(z, static_cast<uint32_t>(packed.size())); put32(z, static_cast<uint32_t>(plain.size()));
    put16(z, static_cast<unsigned>(name.size())); put16(z, 0); put16(z, 0); put16(z, 0); put16(z, 0);
    // The last field is the offset of the local header, 0 because the only member starts the
    // archive.
    put32(z, 0); put32(z, 0);
    z += name;
    // Measured before the end record is appended, so it covers the directory alone: 46 + 17 = 63
    // bytes.
    uint32_t cdSize = static_cast<uint32_t>(z.size()) - cd;
    put32(z, 0x06054B50);
    put16(z, 0); put16(z, 0); put16(z, 1); put16(z, 1);
    put32(z, cdSize); put32(z, cd); put16(z, 0);
    return z;
}

// Inflates into the same block again and again, keeping only the byte count. out must hold at
// least outBlock bytes.
size_t rawInflate(const std::string& packed, size_t outBlock, std::vector<char>& out)
{
    z_stream z;
    std::memset(&z, 0, sizeof z);
    inflateInit2(&z, -15);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = static_cast<uInt>(packed.size());
    size_t total = 0;
    int r;
    do {
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(outBlock);
        r = inflate(&z, Z_NO_FLUSH);
        // avail_out is the space left over, so the difference is what this call produced. The loop
        // ends at the end of the stream or on an error; after an error the total falls short,
        // which main() can detect.
        total += outBlock - z.avail_out;
    } while (r == Z_OK);
    inflateEnd(&z);
    return total;
}

// Text as the filters hand it to the sink: UTF-16, high byte first.
std::string toUtf16be(const std::string& utf8)
{
    // Works on UTF-16 code units, so a character outside the basic plane becomes two units of two
    // bytes each. Example: E6 97 A5 in UTF-8 is U+65E5 and is stored as 65 E5.
    UnicodeString u = UnicodeString::fromUTF8(utf8);
    std::string s;
    s.reserve(static_cast<size_t>(u.length()) * 2);
    for (int32_t i = 0; i < u.length(); ++i) {
        s += static_cast<char>(u.charAt(i) >> 8);
        s += static_cast<char>(u.charAt(i) & 0xFF);
    }
    return s;
}

size_t rawConvert(const std::string& be, std::vector<char>& dst)
{
    CCONV_ENCODE rec;
    std::memset(&rec, 0, sizeof rec);
    CCONV_DSTOPTION o;
    std::memset(&o, 0, sizeof o);
    o.BigEndian = 1; o.One = 1; o.Subst1 = 0x3F; o.Subst2 = 0x3013; o.LineConv = 1; o.LineEnd = 1;
    cconvInitConvert(&rec, &o, "UTF-8");
    CCONV_SRCOPTION src = {1, 0, 1};
    cconvChgCharset(&rec, &src, "UTF-16");
    rec.Src = be.data();
    // The length is a 32-bit signed field, so the input must stay below 2 GiB.
    rec.SrcLen = static_cast<int32_t>(be.size());
    rec.Dst = dst.data();
    size_t total = 0;
    while (rec.SrcPos < rec.SrcLen) {
        // Dst stays at the start of the buffer, so the count and the room are renewed for each
        // step and every step overwrites the last.
        rec.Produced = 0;
        rec.Room = static_cast<int32_t>(dst.size());
        // A step that consumes no input would repeat forever; comparing positions ends the loop in
        // that case.
        int32_t before = rec.SrcPos;
        cconvConvert(&rec);
        total += static_cast<size_t>(rec.Produced);
        if (rec.SrcPos == before)
            break;
    }
    cconvTermConvert(&rec);
    return total;
}

// ICU alone, for scale: the converter's own work on top of it is not the
// sink's.
size_t icuConvert(const std::string& be, std::vector<char>& dst)
{
    UErrorCode err = U_ZERO_ERROR;
    UConverter* from = ucnv_open("UTF-16BE", &err);
    UConverter* to = ucnv_open("UTF-8", &err);
    const char* src = be.data();
    const char* srcEnd = be.data() + be.size();
    std::vector<UChar> pivot(1 << 16);
    // Both pivot pointers live outside the loop because units already decoded may still wait in
    // the pivot when the target fills up; the next call resumes from them.
    UChar* pivotSource = pivot.data();
    UChar* pivotTarget = pivot.data();
    size_t total = 0;
    for (;;) {
        char* target = dst.data();
        // ICU functions return at once when handed a failure code, so the overflow of the previous
        // round must be cleared.
        err = U_ZERO_ERROR;
        // No reset, since converter state must survive between rounds; flush is true because the
        // source is complete from the first call.
        ucnv_convertEx(to, from, &target, dst.data() + dst.size(), &src, srcEnd, pivot.data(), &pivotSource,
                       &pivotTarget, pivot.data() + pivot.size(), false, true, &err);
        total += static_cast<size_t>(target - dst.data());
        if (err != U_BUFFER_OVERFLOW_ERROR)
            break;
    }
    ucnv_close(from);
    ucnv_close(to);
    return total;
}

// piece must be above zero or the loop would not advance. With 100 bytes and a piece of 40 the
// writes are 40, 40 and 20.
size_t sinkConvert(const std::string& be, size_t piece)
{
    NullBuf sinkOut;
    std::ostream out(&sinkOut);
    {
        // The inner block destroys the sink before the count is read, so anything written on
        // destruction is included, and while sinkOut still exists.
        ZtVYROStreamBuf sink(&out, "UTF-8", true, ZtVYROStreamBuf::LF_CRLF, false);
        std::ostream os(&sink);
        for (size_t i = 0; i < be.size(); i += piece)
            os.write(be.data() + i, static_cast<std::streamsize>(std::min(piece, be.size() - i)));
        os.flush();
    }
    return sinkOut.count;
}

// A baseline of 0 marks the row as the reference itself. Otherwise the last column is a time
// ratio: 0.10 s against 0.05 s prints 2.00x, so larger is slower.
void report(const char* what, size_t bytes, double seconds, double baseline)
{
    double mbs = static_cast<double>(bytes) / seconds / 1e6;
    if (baseline > 0)
        std::printf("  %-46s %8.1f MB/s  %6.3f s  %.2fx of baseline\n", what, mbs, seconds, seconds / baseline);
    else
        std::printf("  %-46s %8.1f MB/s  %6.3f s  (baseline)\n", what, mbs, seconds);
}

} // namespace

int main(int argc, char** argv)
{
    size_t mb = argc > 1 ? static_cast<size_t>(std::atoi(argv[1])) : 32;
    // atoi() gives 0 for text that is not a number, which falls back to the default as well.
    if (mb == 0)
        mb = 32;
    const int runs = 5;
    const std::string xml = makeXml(mb << 20);
    const std::string packed = deflateRaw(xml);
    const std::string zip = makeZip(xml, packed);
    std::printf("inflate: %zu bytes of XML, %zu deflated (best of %d runs)\n", xml.size(), packed.size(), runs);

    // Scratch block shared by the inflate and memory stream tests; its 64 KiB is the largest block
    // they ask for.
    std::vector<char> out(1 << 16);
    size_t check = 0;
    double base = bestSeconds(runs, [&] { check = rawInflate(packed, 1 << 16, out); });
    report("zlib inflate, 64 KiB output buffer", xml.size(), base, 0);
    if (check != xml.size())
        std::printf("  size mismatch %zu\n", check);
    double t4k = bestSeconds(runs, [&] { rawInflate(packed, 4096, out); });
    report("zlib inflate, 4 KiB output buffer", xml.size(), t4k, base);

    size_t got = 0;
    // The time includes copying the archive into the string stream and reading the directory, not
    // just inflating.
    double tzip = bestSeconds(runs, [&] {
        ZtZipFile archive;
        archive.open(new std::istringstream(zip), true);
        ZtZipFileEntry* e = archive.getFileEntry(UnicodeString("word/document.xml"));
        std::istream* in = e ? e->getUncompressedStream(false) : nullptr;
        // Reset in each run, so the check afterwards sees one run's total; a missing entry leaves
        // 0 and shows up as a mismatch.
        got = 0;
        if (in) {
            // A short last read sets failbit but still delivers bytes, hence the gcount() test.
            // For 100000 bytes: 65536, then 34464 with the stream failed, then 0, which ends the
            // loop.
            while (in->read(out.data(), 1 << 16) || in->gcount() > 0)
                got += static_cast<size_t>(in->gcount());
        }
    });
    report("ZtZipFile open + entry stream, read 64 KiB", xml.size(), tzip, base);
    if (got != xml.size())
        std::printf("  size mismatch %zu\n", got);
    double tget = bestSeconds(runs, [&] {
        ZtZipFile archive;
        archive.open(new std::istringstream(zip), true);
        // The unsigned literal selects the lookup by index; the archive has one member, at 0.
        std::istream* in = archive.getFileEntry(0u)->getUncompressedStream(false);
        std::streambuf* sb = in->rdbuf();
        got = 0;
        while (sb->sbumpc() != std::char_traits<char>::eof())
            ++got;
    });
    report("ZtZipFile entry stream, byte by byte", xml.size(), tget, base);

    // The memory stream that carries package parts: written once, read back.
    std::printf("memory stream: %zu bytes in 8 KiB chunks\n", xml.size());
    double tcopy = bestSeconds(runs, [&] {
        // the same two copies into and out of one flat buffer
        std::vector<char> flat(xml.begin(), xml.end());
        size_t n = 0;
        for (size_t i = 0; i < flat.size(); i += out.size()) {
            size_t k = std::min(out.size(), flat.size() - i);
            std::memcpy(out.data(), flat.data() + i, k);
            n += k;
        }
        // Multiplying by zero leaves got equal to n while still reading from the copied block.
        got = n + static_cast<unsigned char>(out[0]) * 0;
    });
    report("vector copy, then memcpy out in 64 KiB blocks", xml.size(), tcopy, 0);
    double tmem = bestSeconds(runs, [&] {
        ZtMemStream ms(nullptr, 8192, false);
        ms.write(xml.data(), static_cast<std::streamsize>(xml.size()));
        got = 0;
        while (ms.read(out.data(), static_cast<std::streamsize>(out.size())) || ms.gcount() > 0)
            got += static_cast<size_t>(ms.gcount());
    });
    report("ZtMemStream write, then read 64 KiB blocks", xml.size(), tmem, tcopy);

    const std::string be = toUtf16be(xml);
    std::printf("sink: %zu bytes of UTF-16BE to UTF-8 (CR LF line ends)\n", be.size());
    std::vector<char> dst(1 << 20);
    size_t rawOut = 0;
    double tconv = bestSeconds(runs, [&] { rawOut = rawConvert(be, dst); });
    report("converter, 1 MiB steps", be.size(), tconv, 0);
    double ticu = bestSeconds(runs, [&] { icuConvert(be, dst); });
    report("ICU ucnv_convertEx alone (no line ends), 1 MiB", be.size(), ticu, tconv);
    size_t sinkOut = 0;
    double tsink = bestSeconds(runs, [&] { sinkOut = sinkConvert(be, 1 << 16); });
    report("ZtVYROStreamBuf, writes of 64 KiB", be.size(), tsink, tconv);
    // 40 bytes are 20 UTF-16 units, so this run shows the overhead per write. It also overwrites
    // sinkOut, so the comparison below checks the small writes only.
    double tsmall = bestSeconds(runs, [&] { sinkOut = sinkConvert(be, 40); });
    report("ZtVYROStreamBuf, writes of 40 bytes", be.size(), tsmall, tconv);
    if (sinkOut != rawOut)
        std::printf("  output mismatch: sink %zu, converter %zu\n", sinkOut, rawOut);
    return 0;
}
