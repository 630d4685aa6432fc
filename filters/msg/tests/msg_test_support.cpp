#include "msg_test_support.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace msgtest {

namespace {

const bool kStandIns = (mailtest::useStandInFilters(QF_MAIL_TEST_FILTERS), true);

PFN_GetTextWithErrCallback secondBuildEntry()
{
    static void* lib = dlopen(QF_MSG2007_PATH, RTLD_NOW | RTLD_LOCAL);
    return lib ? reinterpret_cast<PFN_GetTextWithErrCallback>(dlsym(lib, "GetTextWithErrCallback"))
               : nullptr;
}

} // namespace

std::string fixture(const std::string& name)
{
    return std::string(QF_MSG_FIXTURES) + "/" + name;
}

Extracted extract(const std::string& src, TEXTINFO_V5 ti, bool secondBuild)
{
    PFN_GetTextWithErrCallback fn = secondBuild ? secondBuildEntry() : &GetTextWithErrCallback;
    if (!fn)
        return Extracted{-1, false, std::string()};
    return mailtest::extract(fn, src, ti);
}

Extracted extractFixture(const std::string& name, uint32_t option, uint32_t option1,
                         const char* lang)
{
    return extract(fixture(name), mailtest::textInfo("UTF-8", option, option1, lang));
}

Extracted extractStream(const std::string& src, TEXTINFO_V5 ti)
{
    return qftest::extractStream(src, ti, VYR_DOCINFO{});
}

namespace {

void put32(std::string& s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Appends node (and what it holds) to entries; its index.
int32_t addNode(std::vector<CfbEntry>& entries, const CfbNode& node)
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

} // namespace

std::string compoundFile(const std::vector<CfbEntry>& entries)
{
    const uint32_t kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF;
    const uint32_t dirSectors = static_cast<uint32_t>((entries.size() + 3) / 4);
    std::vector<uint32_t> fat;
    for (uint32_t i = 0; i < dirSectors; ++i)
        fat.push_back(i + 1 < dirSectors ? i + 1 : kEnd);
    std::string data;
    std::vector<uint32_t> start(entries.size(), kEnd);
    for (size_t e = 0; e < entries.size(); ++e) {
        const uint32_t n = static_cast<uint32_t>((entries[e].data.size() + 511) / 512);
        if (n == 0)
            continue;
        start[e] = static_cast<uint32_t>(fat.size());
        for (uint32_t i = 0; i < n; ++i)
            fat.push_back(i + 1 < n ? static_cast<uint32_t>(fat.size()) + 1 : kEnd);
        std::string padded = entries[e].data;
        padded.resize(n * 512, '\0');
        data += padded;
    }
    uint32_t fatSectors = 1;
    while (fat.size() + fatSectors > 128 * fatSectors)
        ++fatSectors;
    const uint32_t fatAt = static_cast<uint32_t>(fat.size());
    for (uint32_t i = 0; i < fatSectors; ++i)
        fat.push_back(0xFFFFFFFD);
    std::string header(512, '\0');
    const unsigned char magic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(&header[0], magic, 8);
    header[0x18] = 0x3E;
    header[0x1A] = 3;
    header[0x1C] = static_cast<char>(0xFE);
    header[0x1D] = static_cast<char>(0xFF);
    header[0x1E] = 9;
    header[0x20] = 6;
    put32(header, 0x2C, fatSectors);
    put32(header, 0x30, 0);
    put32(header, 0x38, 0);
    put32(header, 0x3C, kEnd);
    put32(header, 0x44, kEnd);
    for (uint32_t i = 0; i < 109; ++i)
        put32(header, 0x4C + 4 * i, i < fatSectors ? fatAt + i : kFree);
    std::string dir(dirSectors * 512, '\0');
    for (size_t e = 0; e < dirSectors * 4; ++e) {
        const size_t at = 128 * e;
        put32(dir, at + 0x44, kFree);
        put32(dir, at + 0x48, kFree);
        put32(dir, at + 0x4C, kFree);
        if (e >= entries.size())
            continue;
        const CfbEntry& x = entries[e];
        for (size_t k = 0; k < x.name.size() && k < 31; ++k)
            dir[at + 2 * k] = x.name[k];
        dir[at + 0x40] = static_cast<char>(2 * (std::min<size_t>(x.name.size(), 31) + 1));
        dir[at + 0x42] = static_cast<char>(x.type);
        dir[at + 0x43] = 1;
        put32(dir, at + 0x44, static_cast<uint32_t>(x.left));
        put32(dir, at + 0x48, static_cast<uint32_t>(x.right));
        put32(dir, at + 0x4C, static_cast<uint32_t>(x.child));
        put32(dir, at + 0x74, start[e]);
        put32(dir, at + 0x78, static_cast<uint32_t>(x.data.size()));
    }
    std::string fatBytes(fatSectors * 512, '\0');
    for (size_t i = 0; i < fatSectors * 128; ++i)
        put32(fatBytes, 4 * i, i < fat.size() ? fat[i] : kFree);
    return header + dir + data + fatBytes;
}

int32_t siblingTree(std::vector<CfbEntry>& entries, const std::vector<int32_t>& members,
                    size_t first, size_t last)
{
    if (first >= last)
        return -1;
    const size_t mid = (first + last) / 2;
    CfbEntry& top = entries[static_cast<size_t>(members[mid])];
    top.left = siblingTree(entries, members, first, mid);
    top.right = siblingTree(entries, members, mid + 1, last);
    return members[mid];
}

std::string compoundFileOf(const std::vector<CfbNode>& rootMembers)
{
    std::vector<CfbEntry> entries;
    CfbNode root = storage("Root Entry", rootMembers);
    addNode(entries, root);
    entries[0].type = 5;
    return compoundFile(entries);
}

std::string utf16le(const std::string& ascii)
{
    std::string out;
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

} // namespace msgtest
