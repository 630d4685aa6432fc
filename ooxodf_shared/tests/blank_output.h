// Long white space of no short period in a package, and the bytes the
// allocator has out while the filter writes it: what a reader that builds
// such a text whole (or copies it) holds shows in the peak.
#ifndef QF_BLANK_OUTPUT_H
#define QF_BLANK_OUTPUT_H

#include "bytes_in_use.h"
#include "xml_plugin.h"

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string>

namespace xmltest {

// n characters (or a few more) of blocks of random length, each of one
// of space, tab and line feed: no pattern a parser could count.
inline std::string blockWhiteSpace(size_t n)
{
    static const char kBlanks[] = {' ', '\t', '\n'};
    uint64_t x = 12345;
    std::string out;
    out.reserve(n + 2000);
    while (out.size() < n) {
        x = x * 6364136223846793005u + 1442695040888963407u;
        const char c = kBlanks[(x >> 33) % 3];
        x = x * 6364136223846793005u + 1442695040888963407u;
        out.append(1 + (x >> 33) % 2000, c);
    }
    return out;
}

// Compares what is written with expected as it comes, holding none of it,
// and samples the bytes in use above base at each write.
class PeakAtWrites : public std::streambuf
{
public:
    PeakAtWrites(const std::string& expected, int64_t base) : m_expected(expected), m_base(base) {}
    int64_t peak = 0;
    uint64_t size = 0;
    bool same = true;
    std::string differs; // what was written where it first differed
    bool whole() const { return same && size == m_expected.size(); }

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        peak = std::max(peak, qftest::bytesInUse() - m_base);
        const size_t count = static_cast<size_t>(n);
        if (same &&
            (size + count > m_expected.size() || m_expected.compare(size, count, s, count) != 0)) {
            same = false;
            differs = std::to_string(size) + ": " + std::string(s, std::min<size_t>(count, 40));
        }
        size += count;
        return n;
    }
    int_type overflow(int_type c) override
    {
        char ch = static_cast<char>(c);
        xsputn(&ch, 1);
        return c;
    }

private:
    const std::string& m_expected;
    int64_t m_base;
};

struct BlankRun {
    int status;
    bool whole; // the output was expected, byte for byte
    int64_t peak;
    std::string differs;
};

// The file through the stream entry of lib, UTF-8 with LF line ends.
inline BlankRun runBlank(const std::string& lib, const std::string& file,
                         const std::string& expected)
{
    TEXTINFO_V5 ti = qftest::textInfo("UTF-8", QF_OPT_LINEEND_3);
    PeakAtWrites out(expected, qftest::bytesInUse());
    std::ostream os(&out);
    const int status = plugin(lib).getTextStream(file.c_str(), &os, &ti, nullptr, nullptr);
    os.flush();
    return {status, out.whole(), out.peak, out.differs};
}

} // namespace xmltest

#endif
