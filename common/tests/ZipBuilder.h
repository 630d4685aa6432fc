// ZIP archives built in the tests, byte by byte, with the shapes a damaged
// or hostile archive may take: stored and deflated members, and members
// whose local headers all lead to one copy of their data.
#ifndef ZT_TESTS_ZIP_BUILDER_H
#define ZT_TESTS_ZIP_BUILDER_H

#include <zlib.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace ziptest {

// Raw deflate (no zlib wrapper) of data, as ZIP members hold it.
inline std::string deflateRaw(const std::string& data)
{
    z_stream z = {};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

class ZipBuilder
{
public:
    ZipBuilder& add(const std::string& name, const std::string& data, bool deflated = false)
    {
        return addShared({name}, data, deflated);
    }

    // Members named names whose data is one copy of data: each local header
    // is followed by the next ones inside its extra field, so that all of
    // them lead to the same bytes.
    ZipBuilder& addShared(const std::vector<std::string>& names, const std::string& data,
                          bool deflated = true)
    {
        m_groups.push_back({names, deflated ? deflateRaw(data) : data,
                            static_cast<uint32_t>(data.size()), crcOf(data), deflated});
        return *this;
    }

    // A member whose data is already deflated, standing for size bytes.
    ZipBuilder& addDeflated(const std::string& name, const std::string& deflated, uint32_t size)
    {
        m_groups.push_back({{name}, deflated, size, 0, true});
        return *this;
    }

    std::string bytes() const
    {
        std::string out, directory;
        uint16_t count = 0;
        for (const Group& g : m_groups) {
            size_t headers = 0;
            for (const std::string& name : g.names)
                headers += 30 + name.size();
            size_t before = 0;
            for (const std::string& name : g.names) {
                const uint32_t offset = static_cast<uint32_t>(out.size());
                before += 30 + name.size();
                member(out, 0x04034B50u, g, name, static_cast<uint16_t>(headers - before));
                member(directory, 0x02014B50u, g, name, 0, offset);
                ++count;
            }
            out += g.stored;
        }
        const uint32_t start = static_cast<uint32_t>(out.size());
        out += directory;
        put32(out, 0x06054B50u);
        put16(out, 0);
        put16(out, 0);
        put16(out, count);
        put16(out, count);
        put32(out, static_cast<uint32_t>(directory.size()));
        put32(out, start);
        put16(out, 0);
        return out;
    }

private:
    struct Group {
        std::vector<std::string> names;
        std::string stored; // the data as the archive holds it
        uint32_t size;
        uint32_t crc;
        bool deflated;
    };

    static uint32_t crcOf(const std::string& data)
    {
        return static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    }

    // A local header (extra: the length of its extra field, whose bytes are
    // the headers that follow) or a central directory header.
    static void member(std::string& out, uint32_t signature, const Group& g, const std::string& name,
                       uint16_t extra, uint32_t offset = 0)
    {
        const bool central = signature == 0x02014B50u;
        put32(out, signature);
        if (central)
            put16(out, 20);
        put16(out, 20);
        put16(out, 0x0800); // UTF-8 names
        put16(out, g.deflated ? 8 : 0);
        put16(out, 0);
        put16(out, 0x21);
        put32(out, g.crc);
        put32(out, static_cast<uint32_t>(g.stored.size()));
        put32(out, g.size);
        put16(out, static_cast<uint16_t>(name.size()));
        put16(out, extra);
        if (central) {
            put16(out, 0);
            put16(out, 0);
            put16(out, 0);
            put32(out, 0);
            put32(out, offset);
        }
        out += name;
    }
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

    std::vector<Group> m_groups;
};

// One deflated member laid out as a bomb may lay it out: the sizes of its
// local header, its ZIP64 fields, a data descriptor and the central
// directory each chosen apart.
struct Zip64Layout {
    uint32_t localSize;          // the local header's content size
    std::string localExtra;      // its extra field
    bool descriptor;             // flag 8, with a signed descriptor after the data
    std::string descriptorSizes; // the descriptor's two sizes as written
    bool directory;              // a central directory and end record
    uint32_t centralSize;        // the directory's content size
    uint32_t centralOffset;      // the directory's local header offset
    std::string centralExtra;    // its extra field
    bool zip64End;               // the end record sends to ZIP64 end records
};

inline std::string le(uint64_t v, int bytes)
{
    std::string out;
    for (int k = 0; k < bytes; ++k)
        out += static_cast<char>(v >> (8 * k));
    return out;
}

// A ZIP64 extra field holding the values given.
inline std::string zip64Field(std::initializer_list<uint64_t> values)
{
    std::string data;
    for (uint64_t v : values)
        data += le(v, 8);
    return le(1, 2) + le(data.size(), 2) + data;
}

inline std::string zip64Archive(const Zip64Layout& l, const std::string& deflated)
{
    const std::string name = "word/document.xml";
    const uint32_t method = 8, flags = l.descriptor ? 8 : 0;
    std::string out = le(0x04034B50u, 4) + le(20, 2) + le(flags, 2) + le(method, 2) + le(0, 4) +
                      le(0, 4) + le(l.descriptor ? 0 : deflated.size(), 4) + le(l.localSize, 4) +
                      le(name.size(), 2) + le(l.localExtra.size(), 2) + name + l.localExtra +
                      deflated;
    if (l.descriptor)
        out += le(0x08074B50u, 4) + le(0, 4) + l.descriptorSizes;
    if (!l.directory)
        return out;
    const uint64_t start = out.size();
    const std::string central = le(0x02014B50u, 4) + le(45, 2) + le(45, 2) + le(flags, 2) +
                                le(method, 2) + le(0, 4) + le(0, 4) + le(deflated.size(), 4) +
                                le(l.centralSize, 4) + le(name.size(), 2) +
                                le(l.centralExtra.size(), 2) + le(0, 2) + le(0, 2) + le(0, 2) +
                                le(0, 4) + le(l.centralOffset, 4) + name + l.centralExtra;
    out += central;
    if (l.zip64End) {
        const uint64_t record = out.size();
        out += le(0x06064B50u, 4) + le(44, 8) + le(45, 2) + le(45, 2) + le(0, 4) + le(0, 4) +
               le(1, 8) + le(1, 8) + le(central.size(), 8) + le(start, 8);
        out += le(0x07064B50u, 4) + le(0, 4) + le(record, 8) + le(1, 4);
    }
    return out + le(0x06054B50u, 4) + le(0, 2) + le(0, 2) + le(1, 2) + le(1, 2) +
           le(central.size(), 4) + le(l.zip64End ? 0xFFFFFFFFu : start, 4) + le(0, 2);
}

} // namespace ziptest

#endif
