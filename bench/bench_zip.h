// A ZIP file written member by member as the member's bytes are made, for
// the benchmarks whose packages inflate to hundreds of megabytes: no member
// is ever held whole. A member's local header is written first with empty
// sizes and again once they are known (32-bit sizes: members stay under
// 4 GB, which finish() checks).
#ifndef QF_BENCH_ZIP_H
#define QF_BENCH_ZIP_H

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace qfbench {

class StreamedZip
{
public:
    // Hands the member's bytes on, a piece at a time.
    using Sink = std::function<void(const char*, size_t)>;
    using Fill = std::function<void(const Sink&)>;

    explicit StreamedZip(const std::string& path, int level = 6)
        : m_file(std::fopen(path.c_str(), "wb")), m_level(level)
    {}
    ~StreamedZip() { finish(); }
    StreamedZip(const StreamedZip&) = delete;
    StreamedZip& operator=(const StreamedZip&) = delete;

    bool ok() const { return m_file != nullptr; }

    // A member (deflated or stored) whose bytes fill hands to its sink.
    void add(const std::string& name, bool deflated, const Fill& fill)
    {
        if (!m_file)
            return;
        const long at = std::ftell(m_file);
        Member m{name, deflated, 0, 0, 0, static_cast<uint32_t>(at)};
        write(header(m, false));
        z_stream z{};
        if (deflated)
            deflateInit2(&z, m_level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        std::vector<unsigned char> out(1 << 16);
        auto pump = [&](const char* p, size_t n, int flush) {
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(p));
            z.avail_in = static_cast<uInt>(n);
            do {
                z.next_out = out.data();
                z.avail_out = static_cast<uInt>(out.size());
                ::deflate(&z, flush);
                const size_t made = out.size() - z.avail_out;
                std::fwrite(out.data(), 1, made, m_file);
                m.packed += made;
            } while (z.avail_out == 0);
        };
        fill([&](const char* p, size_t n) {
            m.crc = static_cast<uint32_t>(crc32(static_cast<uLong>(m.crc),
                                                reinterpret_cast<const Bytef*>(p),
                                                static_cast<uInt>(n)));
            m.size += n;
            if (deflated) {
                pump(p, n, Z_NO_FLUSH);
            } else {
                std::fwrite(p, 1, n, m_file);
                m.packed += n;
            }
        });
        if (deflated) {
            pump("", 0, Z_FINISH);
            deflateEnd(&z);
        }
        const long end = std::ftell(m_file);
        std::fseek(m_file, at, SEEK_SET);
        write(header(m, false));
        std::fseek(m_file, end, SEEK_SET);
        m_tooLarge = m_tooLarge || m.size >= (uint64_t(1) << 32) || m.packed >= (uint64_t(1) << 32);
        m_central += header(m, true);
        ++m_count;
    }

    // Writes the central directory; whether every byte went out and every
    // member fitted its 32-bit sizes.
    bool finish()
    {
        if (!m_file)
            return false;
        const uint32_t at = static_cast<uint32_t>(std::ftell(m_file));
        std::string end;
        put(end, 0x06054B50u, 4);
        put(end, 0, 4);
        put(end, m_count, 2);
        put(end, m_count, 2);
        put(end, static_cast<uint32_t>(m_central.size()), 4);
        put(end, at, 4);
        put(end, 0, 2);
        write(m_central);
        write(end);
        const bool closed = std::fclose(m_file) == 0;
        m_file = nullptr;
        return closed && !m_tooLarge;
    }

private:
    struct Member {
        std::string name;
        bool deflated;
        uint32_t crc;
        uint64_t size;
        uint64_t packed;
        uint32_t offset;
    };

    static void put(std::string& out, uint32_t v, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>((v >> (8 * i)) & 0xFF);
    }

    // The local header, or (central) the directory's entry for it.
    static std::string header(const Member& m, bool central)
    {
        std::string h;
        put(h, central ? 0x02014B50u : 0x04034B50u, 4);
        if (central)
            put(h, 20, 2);
        put(h, 20, 2);
        put(h, 0, 2);
        put(h, m.deflated ? 8 : 0, 2);
        put(h, 0x58210000u, 4);
        put(h, m.crc, 4);
        put(h, static_cast<uint32_t>(m.packed), 4);
        put(h, static_cast<uint32_t>(m.size), 4);
        put(h, static_cast<uint32_t>(m.name.size()), 2);
        put(h, 0, central ? 4 : 2);
        if (central) {
            put(h, 0, 4);
            put(h, 0, 4);
            put(h, m.offset, 4);
        }
        return h + m.name;
    }

    void write(const std::string& bytes) { std::fwrite(bytes.data(), 1, bytes.size(), m_file); }

    std::FILE* m_file;
    int m_level;
    std::string m_central;
    uint16_t m_count = 0;
    bool m_tooLarge = false;
};

} // namespace qfbench

#endif
