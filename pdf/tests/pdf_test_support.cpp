/*
 * Makes the inputs of the engine tests and runs the stream codecs over them. Fixture files come in
 * as raw bytes, small documents are assembled with offsets measured as they are written, and long
 * zlib streams are built from one repeated compressed piece. The codec wrappers copy bytes into a
 * Block, call the engine and hand back its status with a copy of the output. A failed setup step
 * is recorded with EXPECT, which fails the test but lets the helper go on and return.
 */
#include "pdf_test_support.h"

#include <cstdio>

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace pdftest {

using namespace ZtGraphicService_NS;

std::string fixturePath(const std::string& name)
{
    return std::string(QF_PDF_FIXTURES) + "/" + name;
}

Bytes fixture(const std::string& name)
{
    std::ifstream in(fixturePath(name), std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string fixtureText(const std::string& name)
{
    Bytes b = fixture(name);
    return std::string(b.begin(), b.end());
}

std::string assemblePdf(const std::map<int, std::string>& objects, const std::string& version)
{
    std::string out = "%PDF-" + version + "\n%\xe2\xe3\xcf\xd3\n";
    std::map<int, size_t> at;
    for (const auto& kv : objects) {
        // The offset is taken before the object's header is written, since a table entry must
        // point at the object number itself.
        at[kv.first] = out.size();
        out += std::to_string(kv.first) + " 0 obj\n" + kv.second + "\nendobj\n";
    }
    // The map is ordered, so its last key is the highest number. With objects 1 and 4 the table
    // has 5 entries, and 2 and 3 become free ones.
    const int max = objects.empty() ? 0 : objects.rbegin()->first;
    const size_t xref = out.size();
    out += "xref\n0 " + std::to_string(max + 1) + "\n0000000000 65535 f\r\n";
    for (int n = 1; n <= max; ++n) {
        char line[32];
        auto it = at.find(n);
        // Digits, spaces, letter and CR LF make exactly 20 bytes, the fixed size that lets a
        // reader find an entry by its number.
        std::snprintf(line, sizeof line, "%010zu 00000 %c\r\n", it == at.end() ? 0 : it->second,
                      it == at.end() ? 'f' : 'n');
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(max + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

Bytes flateOf(const std::string& head, unsigned char fill, uint64_t count)
{
    z_stream zs{};
    EXPECT_EQ(deflateInit(&zs, 9), Z_OK);
    auto run = [&zs](const unsigned char* p, size_t n, int flush) {
        Bytes b;
        unsigned char buf[1 << 16];
        zs.next_in = const_cast<Bytef*>(p);
        zs.avail_in = static_cast<uInt>(n);
        int z;
        do {
            zs.next_out = buf;
            zs.avail_out = sizeof buf;
            // The namespace's own deflate hides zlib's from ordinary lookup; this call still
            // reaches zlib's because z_stream is a type of the global namespace.
            z = deflate(&zs, flush);
            b.insert(b.end(), buf, buf + (sizeof buf - zs.avail_out));
        } while (flush == Z_FINISH ? z != Z_STREAM_END : zs.avail_out == 0);
        return b;
    };
    const size_t headBytes = std::min<uint64_t>(head.size(), count);
    const auto* h = reinterpret_cast<const unsigned char*>(head.data());
    // A full flush starts every piece afresh: the same megabyte always
    // compresses to the same bytes, which can simply be repeated.
    Bytes out = run(h, headBytes, Z_FULL_FLUSH);
    uLong check = adler32(adler32(0, nullptr, 0), h, uInt(headBytes));
    constexpr uint64_t kPiece = 1 << 20;
    const Bytes piece(kPiece, fill);
    // For a count of 2,621,440 and a head of 10 bytes, rest is 2,621,430: two whole pieces are
    // repeated and the tail compresses the last 524,278 bytes.
    const uint64_t rest = count - headBytes;
    if (rest >= kPiece) {
        const Bytes packed = run(piece.data(), kPiece, Z_FULL_FLUSH);
        const uLong pieceCheck = adler32(adler32(0, nullptr, 0), piece.data(), uInt(kPiece));
        out.reserve(out.size() + packed.size() * (rest / kPiece) + 64);
        for (uint64_t i = 0; i < rest / kPiece; ++i) {
            out.insert(out.end(), packed.begin(), packed.end());
            check = adler32_combine(check, pieceCheck, z_off_t(kPiece));
        }
    }
    const Bytes tail = run(piece.data(), size_t(rest % kPiece), Z_FINISH);
    check = adler32(check, piece.data(), uInt(rest % kPiece));
    deflateEnd(&zs);
    // The tail ends with the four bytes of zlib's Adler-32, left out here in favour of the
    // combined one.
    out.insert(out.end(), tail.begin(), tail.end() - 4);
    // zlib's own check covers only what it saw once.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(check >> shift));
    return out;
}

Bytes bytesOf(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

Bytes hexBytes(const char* hex)
{
    Bytes b;
    // Holds the first digit of a pair, or -1 between pairs. "41" stores 4, then pushes 4 * 16 + 1
    // = 0x41; an odd digit at the end is dropped.
    int pending = -1;
    for (const char* p = hex; *p; ++p) {
        if (!std::isxdigit(static_cast<unsigned char>(*p)))
            continue;
        int d =
            std::isdigit(static_cast<unsigned char>(*p)) ? *p - '0' : std::tolower(*p) - 'a' + 10;
        if (pending < 0) {
            pending = d;
        } else {
            b.push_back(static_cast<unsigned char>(pending * 16 + d));
            pending = -1;
        }
    }
    return b;
}

Block::Block(const Bytes& contents) : Block()
{
    if (!contents.empty()) {
        EXPECT_EQ(Ft_MemWriteData(&b_, contents.data(), static_cast<int32_t>(contents.size())), 0);
    }
}

Block::~Block()
{
    Ft_MemClear(&b_);
}

Bytes Block::bytes() const
{
    if (!b_.data || b_.length <= 0)
        return {};
    return Bytes(b_.data, b_.data + b_.length);
}

FilterPropTD stageOf(FILTER_TYPE type)
{
    FilterPropTD s;
    std::memset(&s, 0, sizeof(s));
    s.type = type;
    return s;
}

Decoded inflate(const Bytes& data, const FilterPropTD& stage)
{
    Block in(data);
    Block out;
    int rc = Ft_InflateStream(in.get(), out.get(), &stage);
    return {rc, out.bytes()};
}

Decoded deflate(const Bytes& data, const FilterPropTD& stage, int a85Mode)
{
    Block in(data);
    Block out;
    int rc = Ft_DeflateStream(in.get(), out.get(), &stage, a85Mode);
    return {rc, out.bytes()};
}

} // namespace pdftest
