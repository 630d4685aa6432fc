/*
 * Lays the file out as header, directory, stream data in sorted order and allocation table last,
 * so every sector number is settled before any byte is written. Sector n begins at byte 512 * (n +
 * 1), because the header takes the first 512 bytes. The start and count arrays follow the sorted
 * stream order, and the directory entries, the data and the table chains all rely on it.
 */
#ifndef OOX_TEST_COMPOUNDBUILDER_H
#define OOX_TEST_COMPOUNDBUILDER_H

// Builds a small compound file as bytes for the tests that need one made
// at run time (a password-protected package whose descriptor names the
// port of a test's listener): streams at the root only, each in regular
// 512-byte sectors (the header's mini-stream cutoff is 0), one sector
// allocation table of up to 109 sectors.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace ooxtest {

struct CompoundStream {
    std::string name; // ASCII
    std::string data;
};

inline std::string buildCompoundFile(std::vector<CompoundStream> streams)
{
    const uint32_t kFree = 0xFFFFFFFFu, kEnd = 0xFFFFFFFEu, kFatSector = 0xFFFFFFFDu;
    // Writes low byte first over existing bytes and never grows the string, so the buffer must
    // already reach past the offset.
    auto put16 = [](std::string& s, size_t at, uint32_t v) {
        s[at] = static_cast<char>(v & 0xFF);
        s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
    };
    auto put32 = [&](std::string& s, size_t at, uint32_t v) {
        put16(s, at, v & 0xFFFF);
        put16(s, at + 2, v >> 16);
    };
    auto upper = [](std::string s) {
        for (char& c : s)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    };
    // The directory's red-black tree orders names by length, then case-blind;
    // a chain of right siblings in that order is a valid tree.
    std::sort(streams.begin(), streams.end(),
              [&](const CompoundStream& a, const CompoundStream& b) {
                  if (a.name.size() != b.name.size())
                      return a.name.size() < b.name.size();
                  return upper(a.name) < upper(b.name);
              });
    const uint32_t entries = static_cast<uint32_t>(streams.size()) + 1;
    // Four 128-byte entries fill a sector: four streams plus the root make 5 entries, and (5 + 3)
    // / 4 gives 2 sectors.
    const uint32_t dirSectors = (entries + 3) / 4;
    // An empty stream takes no sector and keeps kEnd as its start.
    std::vector<uint32_t> start(streams.size(), kEnd), count(streams.size(), 0);
    uint32_t next = dirSectors;
    for (size_t i = 0; i < streams.size(); ++i) {
        count[i] = static_cast<uint32_t>((streams[i].data.size() + 511) / 512);
        if (count[i]) {
            start[i] = next;
            next += count[i];
        }
    }
    // The table must also cover its own sectors, so its size is found by trial. With next = 127
    // one sector suffices (128 entries); with next = 128 it takes two, since 129 exceeds 128.
    uint32_t fatSectors = 1;
    while (next + fatSectors > 128 * fatSectors)
        ++fatSectors;
    if (fatSectors > 109)
        throw std::runtime_error("test compound file too large");

    std::string file(512, '\0');
    const unsigned char magic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    for (int i = 0; i < 8; ++i)
        file[i] = static_cast<char>(magic[i]);
    put16(file, 0x18, 0x3E);
    put16(file, 0x1A, 3);
    put16(file, 0x1C, 0xFFFE);
    put16(file, 0x1E, 9);
    put16(file, 0x20, 6);
    put32(file, 0x2C, fatSectors);
    put32(file, 0x30, 0);
    put32(file, 0x38, 0);
    put32(file, 0x3C, kEnd);
    put32(file, 0x44, kEnd);
    for (uint32_t i = 0; i < 109; ++i)
        put32(file, 0x4C + 4 * i, i < fatSectors ? next + i : kFree);

    std::string dir(static_cast<size_t>(dirSectors) * 512, '\0');
    // Entries left over in the last directory sector need these links set too, as a zero would
    // point at entry 0, the root.
    for (uint32_t i = 0; i < dirSectors * 4; ++i)
        for (size_t field : {0x44, 0x48, 0x4C})
            put32(dir, 128 * static_cast<size_t>(i) + field, kFree);
    auto entry = [&](uint32_t index, const std::string& name, uint8_t type, uint32_t child,
                     uint32_t right, uint32_t sector, uint32_t size) {
        size_t at = 128 * static_cast<size_t>(index);
        size_t length = std::min<size_t>(name.size(), 31);
        for (size_t k = 0; k < length; ++k)
            put16(dir, at + 2 * k, static_cast<unsigned char>(name[k]));
        // The length is in bytes and counts the terminating null, which the zero-filled buffer
        // supplies: "Root Entry" gives 2 * 11 = 22.
        put16(dir, at + 0x40, static_cast<uint32_t>(2 * (length + 1)));
        dir[at + 0x42] = static_cast<char>(type);
        dir[at + 0x43] = 1; // black
        put32(dir, at + 0x44, kFree);
        put32(dir, at + 0x48, right);
        put32(dir, at + 0x4C, child);
        put32(dir, at + 0x74, sector);
        put32(dir, at + 0x78, size);
    };
    entry(0, "Root Entry", 5, streams.empty() ? kFree : 1, kFree, kEnd, 0);
    // Stream i is entry i + 1, since the root is entry 0, so its right sibling is entry i + 2.
    for (size_t i = 0; i < streams.size(); ++i)
        entry(static_cast<uint32_t>(i + 1), streams[i].name, 2, kFree,
              i + 1 < streams.size() ? static_cast<uint32_t>(i + 2) : kFree, start[i],
              static_cast<uint32_t>(streams[i].data.size()));
    file += dir;
    for (const CompoundStream& s : streams) {
        file += s.data;
        // The outer remainder keeps data that already ends on a sector boundary from gaining an
        // extra sector, which would shift later streams off their computed starts.
        file.append((512 - file.size() % 512) % 512, '\0');
    }
    std::vector<uint32_t> fat(128 * static_cast<size_t>(fatSectors), kFree);
    for (uint32_t i = 0; i < dirSectors; ++i)
        fat[i] = i + 1 < dirSectors ? i + 1 : kEnd;
    // A stream of three sectors starting at 1 gives fat[1] = 2, fat[2] = 3, fat[3] = kEnd.
    for (size_t i = 0; i < streams.size(); ++i)
        for (uint32_t k = 0; k < count[i]; ++k)
            fat[start[i] + k] = k + 1 < count[i] ? start[i] + k + 1 : kEnd;
    for (uint32_t i = 0; i < fatSectors; ++i)
        fat[next + i] = kFatSector;
    for (uint32_t v : fat) {
        std::string word(4, '\0');
        put32(word, 0, v);
        file += word;
    }
    return file;
}

} // namespace ooxtest

#endif
