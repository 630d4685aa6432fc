/*
 * Keeps test files on disk or in memory and fills them with predictable bytes. A SparseSource
 * holds a sorted map of pieces and one read position, which Open resets and Read and Seek move
 * even though they are const. buildDifatFile lays out a whole compound file in it: it first fills
 * the sector table in memory, then puts the header, FAT, DIFAT, directory and stream sectors at
 * their offsets. The source's length is fixed at construction, so difatFileSize has to be asked
 * with the same FAT count beforehand.
 */
#include "fixtures.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace olecomptest {

std::string fixture(const std::string& name)
{
    return std::string(QF_OLECOMP_FIXTURES) + "/" + name;
}

std::string readFile(const std::string& path)
{
    // A file that cannot be opened gives an empty string, the same as an empty file.
    std::ifstream f(path, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string pattern(int seed, size_t n)
{
    std::string s(n, '\0');
    // The i >> 8 term shifts each 256-byte block by 7, so sectors read in the wrong order show up.
    // With seed 1, byte 0 is 29 and byte 256 is 36.
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((seed * 29 + i + 7 * (i >> 8) + 3 * (i >> 16)) & 0xFF);
    return s;
}

bool SparseSource::Open()
{
    flags |= FLAG_OPEN;
    size = length_;
    pos_ = 0;
    return true;
}

bool SparseSource::Close()
{
    flags &= ~FLAG_OPEN;
    return true;
}

int SparseSource::Read(char* buffer, int count) const
{
    // Counted before the early return, so reads at the end count too.
    ++reads;
    if (count <= 0 || pos_ >= length_)
        return 0;
    int64_t n = std::min<int64_t>(count, length_ - pos_);
    std::memset(buffer, 0, static_cast<size_t>(n));
    for (const auto& piece : pieces_) {
        // Only the overlap of piece and request is copied over the zeros. A 512-byte piece at 512,
        // read from 1000 for 100 bytes, gives its last 24 bytes, then zeros.
        int64_t from = std::max(piece.first, pos_);
        int64_t to = std::min<int64_t>(piece.first + static_cast<int64_t>(piece.second.size()), pos_ + n);
        if (from < to)
            std::memcpy(buffer + (from - pos_), piece.second.data() + (from - piece.first),
                        static_cast<size_t>(to - from));
    }
    pos_ += n;
    return static_cast<int>(n);
}

bool SparseSource::Seek(long offset, int whence) const
{
    // An unknown whence becomes -1 and fails with the position unchanged. Seeking past the end
    // succeeds, and the next Read returns 0.
    int64_t base = whence == 0 ? 0 : whence == 1 ? pos_ : whence == 2 ? length_ : -1;
    if (base < 0 || base + offset < 0)
        return false;
    pos_ = base + offset;
    return true;
}

namespace {

constexpr int64_t kSector = 512;
constexpr int64_t kPerFat = kSector / 4;

void put32(std::string& s, size_t at, int32_t v)
{
    for (int k = 0; k < 4; ++k)
        s[at + k] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * k)) & 0xFF);
}

int difatSectors(int fatSectors)
{
    // The header lists 109 FAT sectors and each DIFAT sector 127 more, rounded up: 236 need one,
    // 237 need two.
    return fatSectors > 109 ? (fatSectors - 109 + 126) / 127 : 0;
}

// Where "Far" starts: inside what the last FAT sector describes.
int64_t farStart(int fatSectors)
{
    return int64_t(fatSectors - 1) * kPerFat + 5;
}

} // namespace

int64_t difatFileSize(int fatSectors)
{
    // Ten sectors of "Far" plus one for the header, which stands before sector 0.
    return (farStart(fatSectors) + 10 + 1) * kSector;
}

void buildDifatFile(SparseSource& out, int fatSectors, bool difatLoop)
{
    const int nDifat = difatSectors(fatSectors);
    const int64_t dir = fatSectors + nDifat;
    const int64_t far = farStart(fatSectors);
    // Entries left at -1 are free sectors. At least two FAT sectors are needed to keep the streams
    // apart: with two, "Near" ends at sector 11 and "Far" begins at 133.
    std::vector<int32_t> fat(static_cast<size_t>(fatSectors * kPerFat), -1);
    for (int i = 0; i < fatSectors; ++i)
        fat[i] = -3;
    for (int j = 0; j < nDifat; ++j)
        fat[fatSectors + j] = -4;
    fat[dir] = -2;
    // "Near": 9 sectors right after the directory, in order.
    for (int k = 0; k < 9; ++k)
        fat[dir + 1 + k] = k < 8 ? static_cast<int32_t>(dir + 2 + k) : -2;
    // "Far": 10 sectors visited out of order.
    const int order[10] = {3, 0, 1, 2, 7, 8, 9, 4, 6, 5};
    for (int k = 0; k < 10; ++k)
        fat[far + order[k]] = k < 9 ? static_cast<int32_t>(far + order[k + 1]) : -2;

    std::string header(512, '\0');
    const unsigned char magic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(&header[0], magic, 8);
    header[24] = 0x3E;
    header[26] = 3;
    header[28] = '\xFE';
    header[29] = '\xFF';
    header[30] = 9;
    header[32] = 6;
    put32(header, 44, fatSectors);
    put32(header, 48, static_cast<int32_t>(dir));
    // Streams shorter than this go to the mini stream; both streams are longer, so none is built.
    put32(header, 56, 4096);
    put32(header, 60, -2);
    put32(header, 64, 0);
    put32(header, 68, nDifat > 0 ? fatSectors : -2);
    put32(header, 72, nDifat);
    for (int i = 0; i < 109; ++i)
        put32(header, 76 + 4 * i, i < fatSectors ? i : -1);
    out.put(0, header);

    auto sectorAt = [](int64_t n) { return (n + 1) * kSector; };
    for (int i = 0; i < fatSectors; ++i) {
        std::string s(kSector, '\0');
        for (int k = 0; k < kPerFat; ++k)
            put32(s, 4 * k, fat[i * kPerFat + k]);
        out.put(sectorAt(i), s);
    }
    for (int j = 0; j < nDifat; ++j) {
        std::string s(kSector, '\0');
        for (int k = 0; k < kPerFat - 1; ++k) {
            int64_t listed = 109 + int64_t(j) * (kPerFat - 1) + k;
            put32(s, 4 * k, listed < fatSectors ? static_cast<int32_t>(listed) : -1);
        }
        int32_t next = j + 1 < nDifat ? fatSectors + j + 1 : -2;
        if (difatLoop && j == 0)
            next = fatSectors;
        // The last slot links to the next DIFAT sector, which leaves 127 for the list.
        put32(s, 4 * (kPerFat - 1), next);
        out.put(sectorAt(fatSectors + j), s);
    }

    std::string d(kSector, '\0');
    auto entry = [&](int index, const char* name, int type, int32_t left, int32_t right,
                     int32_t child, int32_t start, int32_t size) {
        size_t at = static_cast<size_t>(index) * 128;
        size_t n = std::strlen(name);
        for (size_t k = 0; k < n; ++k)
            d[at + 2 * k] = name[k];
        // The name's length in bytes, counting its terminator: 8 for "Far".
        d[at + 64] = static_cast<char>(2 * (n + 1));
        d[at + 66] = static_cast<char>(type);
        d[at + 67] = 1;
        put32(d, at + 68, left);
        put32(d, at + 72, right);
        put32(d, at + 76, child);
        put32(d, at + 116, start);
        put32(d, at + 120, size);
    };
    entry(0, "Root Entry", 5, -1, -1, 1, -2, 0);
    entry(1, "Far", 2, -1, 2, -1, static_cast<int32_t>(far + order[0]), 5000);
    entry(2, "Near", 2, -1, -1, -1, static_cast<int32_t>(dir + 1), 4500);
    for (int i = 3; i < 4; ++i)
        for (int k = 0; k < 3; ++k)
            put32(d, i * 128 + 68 + 4 * k, -1);
    out.put(sectorAt(dir), d);

    std::string nearData = pattern(92, 4500);
    nearData.resize(9 * kSector, '\0');
    out.put(sectorAt(dir + 1), nearData);
    std::string farData = pattern(91, 5000);
    for (int k = 0; k < 10; ++k) {
        std::string piece = farData.substr(static_cast<size_t>(k) * kSector, kSector);
        piece.resize(kSector, '\0');
        // Piece k goes where the chain's step k leads, so following the chain restores the
        // pattern.
        out.put(sectorAt(far + order[k]), piece);
    }
}

} // namespace olecomptest
