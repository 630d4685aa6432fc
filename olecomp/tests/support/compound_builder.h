// Builds compound files as bytes for the tests that need one made at run
// time: a layout no fixture has, a descriptor naming a test's own port, a
// directory thousands of entries wide, or a file damaged on purpose.
//
// The file is the header (one sector), the sector allocation table, the
// directory and the streams, in that order; every stream stands in regular
// sectors (the header's mini-stream cut-off is 0), and the table needs no
// DIFAT sectors (at most 109 sectors of it). Sectors are 512 bytes (major
// version 3) or 4,096 (shift 12, version 4). The layout is fixed, so that a
// test can damage a field where it stands (fatEntryAt, directoryEntryAt;
// the first directory sector is the header's field 0x30).
#ifndef QF_TEST_COMPOUND_BUILDER_H
#define QF_TEST_COMPOUND_BUILDER_H

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace cfbtest {

constexpr uint32_t kFree = 0xFFFFFFFFu; // a free sector; "no entry" in the directory
constexpr uint32_t kEnd = 0xFFFFFFFEu;  // the end of a sector chain
constexpr uint32_t kFatSector = 0xFFFFFFFDu;

// One directory entry; entries[0] is the root. The links are indexes into
// the entries, -1 for none.
struct CfbEntry {
    std::string name; // ASCII, at most 31 characters kept
    int type;         // 1 storage, 2 stream, 5 root
    int32_t left = -1, right = -1, child = -1;
    std::string data;
};

inline void put16(std::string& s, size_t at, uint32_t v)
{
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

inline void put32(std::string& s, size_t at, uint32_t v)
{
    put16(s, at, v & 0xFFFF);
    put16(s, at + 2, v >> 16);
}

// The compound file of the entries, the directory as the entries link it.
inline std::string compoundFile(const std::vector<CfbEntry>& entries, unsigned shift = 9)
{
    if (shift != 9 && shift != 12)
        throw std::invalid_argument("sector shift 9 or 12");
    const size_t sector = size_t(1) << shift;
    const uint32_t perFat = static_cast<uint32_t>(sector / 4);
    const uint32_t perDir = static_cast<uint32_t>(sector / 128);
    const uint32_t dirSectors =
        std::max<uint32_t>(1, static_cast<uint32_t>((entries.size() + perDir - 1) / perDir));
    std::vector<uint32_t> count(entries.size(), 0);
    uint32_t dataSectors = 0;
    for (size_t e = 0; e < entries.size(); ++e) {
        count[e] = static_cast<uint32_t>((entries[e].data.size() + sector - 1) / sector);
        dataSectors += count[e];
    }
    uint32_t fatSectors = 1;
    while (fatSectors + dirSectors + dataSectors > perFat * fatSectors)
        ++fatSectors;
    if (fatSectors > 109)
        throw std::runtime_error("test compound file too large");

    // Sectors: the table, the directory, then each stream's data.
    std::vector<uint32_t> fat(static_cast<size_t>(perFat) * fatSectors, kFree);
    for (uint32_t i = 0; i < fatSectors; ++i)
        fat[i] = kFatSector;
    for (uint32_t i = 0; i < dirSectors; ++i)
        fat[fatSectors + i] = i + 1 < dirSectors ? fatSectors + i + 1 : kEnd;
    std::vector<uint32_t> start(entries.size(), kEnd);
    uint32_t next = fatSectors + dirSectors;
    std::string data;
    for (size_t e = 0; e < entries.size(); ++e) {
        if (count[e] == 0)
            continue;
        start[e] = next;
        for (uint32_t k = 0; k < count[e]; ++k, ++next)
            fat[next] = k + 1 < count[e] ? next + 1 : kEnd;
        std::string padded = entries[e].data;
        padded.resize(count[e] * sector, '\0');
        data += padded;
    }

    std::string header(sector, '\0');
    const unsigned char magic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    for (int i = 0; i < 8; ++i)
        header[i] = static_cast<char>(magic[i]);
    put16(header, 0x18, 0x3E);
    put16(header, 0x1A, shift == 12 ? 4 : 3);
    put16(header, 0x1C, 0xFFFE);
    put16(header, 0x1E, shift);
    put16(header, 0x20, 6);
    put32(header, 0x2C, fatSectors);
    put32(header, 0x30, fatSectors); // the first directory sector
    put32(header, 0x38, 0);          // mini-stream cut-off: every stream in regular sectors
    put32(header, 0x3C, kEnd);       // no mini FAT
    put32(header, 0x44, kEnd);       // no DIFAT sectors
    for (uint32_t i = 0; i < 109; ++i)
        put32(header, 0x4C + 4 * static_cast<size_t>(i), i < fatSectors ? i : kFree);

    std::string fatBytes(static_cast<size_t>(fatSectors) * sector, '\0');
    for (size_t i = 0; i < fat.size(); ++i)
        put32(fatBytes, 4 * i, fat[i]);

    std::string dir(static_cast<size_t>(dirSectors) * sector, '\0');
    for (size_t e = 0; e < static_cast<size_t>(dirSectors) * perDir; ++e) {
        const size_t at = 128 * e;
        put32(dir, at + 0x44, kFree);
        put32(dir, at + 0x48, kFree);
        put32(dir, at + 0x4C, kFree);
        if (e >= entries.size())
            continue;
        const CfbEntry& x = entries[e];
        const size_t length = std::min<size_t>(x.name.size(), 31);
        for (size_t k = 0; k < length; ++k)
            put16(dir, at + 2 * k, static_cast<unsigned char>(x.name[k]));
        put16(dir, at + 0x40, static_cast<uint32_t>(2 * (length + 1)));
        dir[at + 0x42] = static_cast<char>(x.type);
        dir[at + 0x43] = 1; // black
        put32(dir, at + 0x44, static_cast<uint32_t>(x.left));
        put32(dir, at + 0x48, static_cast<uint32_t>(x.right));
        put32(dir, at + 0x4C, static_cast<uint32_t>(x.child));
        put32(dir, at + 0x74, start[e]);
        put32(dir, at + 0x78, static_cast<uint32_t>(x.data.size()));
    }
    return header + fatBytes + dir + data;
}

// Links members[first, last) into a balanced sibling tree; its top.
inline int32_t siblingTree(std::vector<CfbEntry>& entries, const std::vector<int32_t>& members,
                           size_t first, size_t last)
{
    if (first >= last)
        return -1;
    const size_t mid = (first + last) / 2;
    const int32_t top = members[mid];
    const int32_t left = siblingTree(entries, members, first, mid);
    const int32_t right = siblingTree(entries, members, mid + 1, last);
    entries[static_cast<size_t>(top)].left = left;
    entries[static_cast<size_t>(top)].right = right;
    return top;
}

// A storage or stream to be built, with what it holds.
struct CfbNode {
    std::string name;
    std::string data;
    std::vector<CfbNode> kids; // a storage's members
    bool storage = false;
};

inline CfbNode stream(const std::string& name, const std::string& data = std::string())
{
    return CfbNode{name, data, {}, false};
}

inline CfbNode storage(const std::string& name, std::vector<CfbNode> kids)
{
    return CfbNode{name, std::string(), std::move(kids), true};
}

// Appends node (and what it holds) to entries; its index.
inline int32_t addNode(std::vector<CfbEntry>& entries, const CfbNode& node)
{
    const int32_t self = static_cast<int32_t>(entries.size());
    entries.push_back({node.name, node.storage ? 1 : 2, -1, -1, -1, node.data});
    std::vector<int32_t> members;
    for (const CfbNode& kid : node.kids)
        members.push_back(addNode(entries, kid));
    // The directory orders the members of a storage by the length of their
    // names, then by their names in upper case.
    auto key = [&](int32_t i) {
        std::string n = entries[static_cast<size_t>(i)].name;
        for (char& c : n)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return std::make_pair(n.size(), n);
    };
    std::sort(members.begin(), members.end(),
              [&](int32_t a, int32_t b) { return key(a) < key(b); });
    entries[static_cast<size_t>(self)].child = siblingTree(entries, members, 0, members.size());
    return self;
}

// The compound file whose root storage holds these members, each storage's
// members in a balanced tree.
inline std::string compoundFileOf(const std::vector<CfbNode>& rootMembers, unsigned shift = 9)
{
    std::vector<CfbEntry> entries;
    addNode(entries, storage("Root Entry", rootMembers));
    entries[0].type = 5;
    return compoundFile(entries, shift);
}

// The compound file of streams at the root.
struct CfbStream {
    std::string name;
    std::string data;
};

inline std::string buildCompoundFile(const std::vector<CfbStream>& streams, unsigned shift = 9)
{
    std::vector<CfbNode> members;
    for (const CfbStream& s : streams)
        members.push_back(stream(s.name, s.data));
    return compoundFileOf(members, shift);
}

// Where the table's entry of a sector stands in a file built here (the
// table follows the header), to damage it.
inline size_t fatEntryAt(const std::string& file, uint32_t sectorNumber)
{
    const size_t sector = size_t(1) << static_cast<unsigned char>(file[0x1E]);
    return sector + 4 * static_cast<size_t>(sectorNumber);
}

// Where directory entry index stands in a file built here (the directory
// sectors follow each other; entries are numbered as compoundFile got them,
// compoundFileOf numbers the root 0 and then each member before the
// members it holds).
inline size_t directoryEntryAt(const std::string& file, uint32_t index)
{
    const size_t sector = size_t(1) << static_cast<unsigned char>(file[0x1E]);
    const uint32_t first = static_cast<uint32_t>(static_cast<unsigned char>(file[0x30])) |
                           (static_cast<uint32_t>(static_cast<unsigned char>(file[0x31])) << 8);
    return sector * (1 + static_cast<size_t>(first)) + 128 * static_cast<size_t>(index);
}

inline uint32_t get32(const std::string& s, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<size_t>(i)]);
    return v;
}

} // namespace cfbtest

#endif
