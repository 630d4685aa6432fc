// Packages built in the tests: a ZIP archive of stored entries in memory, so
// that a test can show the XML it reads beside what it expects.
#ifndef OOX_TESTS_PACKAGE_BUILDER_H
#define OOX_TESTS_PACKAGE_BUILDER_H

#include <zlib.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace packagetest {

// Joins named byte strings into a ZIP archive held in memory. add collects the entries in order,
// bytes lays them out in one pass, and openStream wraps the result. Each entry's header and data
// go to one string and its directory record to another, which is appended after the last entry and
// followed by the end record. Building changes nothing in the object, so a stream holds the
// entries added up to its opening.
class PackageBuilder
{
public:
    // Returns the builder so that calls can be chained. Names are not compared: adding one twice
    // writes two entries.
    PackageBuilder& add(const std::string& name, const std::string& data)
    {
        m_entries.emplace_back(name, data);
        return *this;
    }

    std::string bytes() const
    {
        std::string out, directory;
        for (const auto& e : m_entries) {
            uint32_t crc =
                static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(e.second.data()),
                                            static_cast<uInt>(e.second.size())));
            // Taken before the header is written, as the directory must point to its first byte.
            // An empty entry named "c" fills 30 + 1 bytes, so the next begins at 31.
            uint32_t offset = static_cast<uint32_t>(out.size());
            put32(out, 0x04034B50u);
            put16(out, 20);
            put16(out, 0x0800); // UTF-8 names
            put16(out, 0);      // stored
            put16(out, 0);
            put16(out, 0x21);
            put32(out, crc);
            // Written twice, as packed and unpacked size are equal for stored data.
            put32(out, static_cast<uint32_t>(e.second.size()));
            put32(out, static_cast<uint32_t>(e.second.size()));
            put16(out, static_cast<uint16_t>(e.first.size()));
            put16(out, 0);
            out += e.first;
            out += e.second;

            put32(directory, 0x02014B50u);
            put16(directory, 20);
            put16(directory, 20);
            put16(directory, 0x0800);
            put16(directory, 0);
            put16(directory, 0);
            put16(directory, 0x21);
            put32(directory, crc);
            put32(directory, static_cast<uint32_t>(e.second.size()));
            put32(directory, static_cast<uint32_t>(e.second.size()));
            put16(directory, static_cast<uint16_t>(e.first.size()));
            put16(directory, 0);
            put16(directory, 0);
            put16(directory, 0);
            put16(directory, 0);
            put32(directory, 0);
            put32(directory, offset);
            directory += e.first;
        }
        // Must be taken before the directory is appended: the end record tells where it begins.
        uint32_t start = static_cast<uint32_t>(out.size());
        out += directory;
        put32(out, 0x06054B50u);
        put16(out, 0);
        put16(out, 0);
        put16(out, static_cast<uint16_t>(m_entries.size()));
        put16(out, static_cast<uint16_t>(m_entries.size()));
        put32(out, static_cast<uint32_t>(directory.size()));
        put32(out, start);
        put16(out, 0);
        return out;
    }

    // A new stream over the archive; the caller (or the package taking it
    // with own) deletes it.
    std::istream* openStream() const { return new std::istringstream(bytes()); }

private:
    // Low byte first, as ZIP wants: 0x0800 becomes 00 08.
    static void put16(std::string& out, uint16_t v)
    {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>(v >> 8);
    }
    static void put32(std::string& out, uint32_t v)
    {
        put16(out, static_cast<uint16_t>(v & 0xFFFF));
        put16(out, static_cast<uint16_t>(v >> 16));
    }

    std::vector<std::pair<std::string, std::string>> m_entries;
};

} // namespace packagetest

#endif
