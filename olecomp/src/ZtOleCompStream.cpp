#include "ZtOleCompFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace OleCompNS {

namespace {

// One source read never asks for more than this, so that its count fits
// the int of ZtKvIOobj::Read.
constexpr int64_t kMaxPiece = int64_t(1) << 30;

// CopyToFile moves the stream in blocks of this many bytes.
constexpr int kCopyBlock = 10240;

// Writes all n bytes, going on after partial writes; false on an error.
bool writeAll(const ZtKvIOobj& out, const char* data, int n)
{
    while (n > 0) {
        int done = out.Write(data, n);
        if (done <= 0)
            return false;
        data += done;
        n -= done;
    }
    return true;
}

} // namespace

ZtOleCompStream::ZtOleCompStream(const ZtOleCompFile* f)
    : file(f), nextSector(OLE_ENDOFCHAIN), chainEnded(false), chainBroken(false), size(0),
      isMini(false), position(-1)
{}

ZtOleCompStream::~ZtOleCompStream() {}

bool ZtOleCompStream::GetStreamChain(int dirIndex)
{
    if (!file)
        return false;
    const ZtOleDirInfo* e = file->getDirInfo(dirIndex);
    if (!e || e->type != ZtOleDirInfo::TYPE_STREAM || e->size < 0)
        return false;
    size = e->size;
    isMini = size < file->getMiniStreamCutoff();
    if (isMini && file->getMiniStreamStart() == -1)
        return false;
    chain.clear();
    chainSeen.clear();
    // The whole chain at once (bounded by the table): growing it step by
    // step would copy it several times.
    const int64_t unit = isMini ? file->getMiniSectorSize() : file->getSectorSize();
    if (unit > 0)
        chain.reserve(
            static_cast<size_t>(std::min<int64_t>(size / unit + 1, file->blockCount(isMini) + 1)));
    nextSector = e->startSector;
    chainEnded = false;
    chainBroken = false;
    position = 0;
    return true;
}

bool ZtOleCompStream::GetStreamChainIndex(int64_t n)
{
    if (n < static_cast<int64_t>(chain.size()) || chainEnded)
        return true;
    if (chainBroken || !file)
        return false;
    for (;;) {
        if (nextSector < 0) {
            // The end-of-chain mark ends it (some writers put the FAT mark
            // there); a free or DIFAT mark is damage.
            if (nextSector == OLE_ENDOFCHAIN || nextSector == OLE_FATSECT) {
                chainEnded = true;
                return true;
            }
            chainBroken = true;
            return false;
        }
        if (nextSector < file->blockCount(isMini)) {
            if (chainSeen.empty())
                chainSeen.assign(static_cast<size_t>(file->blockCount(isMini)), false);
            if (chainSeen[static_cast<size_t>(nextSector)]) {
                chainBroken = true; // the chain comes back to itself
                return false;
            }
            chainSeen[static_cast<size_t>(nextSector)] = true;
        }
        chain.push_back(static_cast<int32_t>(nextSector));
        nextSector = file->getNextBlock(nextSector, isMini);
        if (static_cast<int64_t>(chain.size()) > n)
            return true;
    }
}

int64_t ZtOleCompStream::fileOffsetAt(int64_t pos)
{
    if (!file || position < 0)
        return -1;
    const int64_t unit = isMini ? file->getMiniSectorSize() : file->getSectorSize();
    if (unit <= 0)
        return -1;
    int64_t k = pos / unit;
    int64_t offset = pos % unit;
    if (!GetStreamChainIndex(k))
        return -1;
    int64_t sector;
    const int64_t have = static_cast<int64_t>(chain.size());
    if (k < have) {
        sector = chain[static_cast<size_t>(k)];
    } else if (offset == 0 && k > 0 && k == have && pos == size) {
        // The end of a stream that fills its last sector: the end of that sector.
        sector = chain[static_cast<size_t>(k - 1)];
        offset = unit;
    } else {
        return -1; // the chain ends before the stream does
    }
    int64_t base = isMini ? file->miniSectorOffset(sector) : file->sectorOffset(sector);
    return base < 0 ? -1 : base + offset;
}

int ZtOleCompStream::OLEseek(int offset, int whence)
{
    if (!file || position < 0)
        return -1;
    int64_t target;
    switch (whence) {
    case 0:
        target = offset;
        break;
    case 1:
        target = position + offset;
        break;
    case 2:
        target = size - offset;
        break;
    default:
        return -1;
    }
    position = std::max<int64_t>(0, std::min<int64_t>(target, size));
    try {
        int64_t at = fileOffsetAt(position);
        if (at < 0 || !file->getIO() || !file->getIO()->Seek(static_cast<long>(at), 0))
            return -1;
    } catch (...) {
        return -1;
    }
    return static_cast<int>(position);
}

int ZtOleCompStream::OLEtell()
{
    return static_cast<int>(position);
}

int ZtOleCompStream::OLEread(unsigned char* buffer, unsigned count)
{
    if (!file || !buffer || position < 0 || !file->getIO())
        return 0;
    const int64_t want = std::min<int64_t>(count, size - position);
    if (want <= 0)
        return 0;
    ZtKvIOobj* io = file->getIO();
    const int64_t unit = isMini ? file->getMiniSectorSize() : file->getSectorSize();
    int64_t done = 0;
    try {
        while (done < want) {
            int64_t at = fileOffsetAt(position);
            if (at < 0)
                break;
            int64_t piece = std::min(unit - position % unit, want - done);
            // Sectors that follow each other in the file are read at once.
            while (done + piece < want && piece < kMaxPiece) {
                if (fileOffsetAt(position + piece) != at + piece)
                    break;
                piece += std::min(unit, want - done - piece);
            }
            piece = std::min(piece, kMaxPiece);
            if (!io->Seek(static_cast<long>(at), 0))
                break;
            int got = io->Read(reinterpret_cast<char*>(buffer + done), static_cast<int>(piece));
            if (got <= 0)
                break;
            done += got;
            position += got;
            if (got < piece)
                break;
        }
    } catch (...) {
        // memory for the chain: deliver what was read
    }
    return static_cast<int>(done);
}

int ZtOleCompStream::GetStreamSize() const
{
    return static_cast<int>(size);
}

bool ZtOleCompStream::CopyToFile(const unsigned char* path)
{
    if (!path)
        return false;
    // The path is the caller's: the file is made private, a symbolic link
    // planted there is not followed, and an existing file is replaced so
    // that no bytes of its old content stay behind the copy.
    int fd = ::open(reinterpret_cast<const char*>(path),
                    O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ZtKvFileIOobj out(fd, "wb"); // once open, closes the descriptor on every path out
    if (!out.Open()) {
        ::close(fd);
        return false;
    }
    try {
        unsigned char head[2];
        if (OLEseek(0, 0) != 0 || OLEread(head, 2) != 2)
            return false;
        // The first two bytes give the length of the header, themselves
        // included.
        const int headerLength = head[0] | (head[1] << 8);
        if (OLEseek(headerLength - 2, 1) < 0)
            return false;
        std::vector<unsigned char> block(kCopyBlock);
        for (;;) {
            const int got = OLEread(block.data(), kCopyBlock);
            if (got > 0 && !writeAll(out, reinterpret_cast<const char*>(block.data()), got))
                return false;
            if (got < kCopyBlock)
                break;
        }
        // A block cut short before the end of the stream is a broken chain,
        // not the end of the data.
        return OLEtell() >= GetStreamSize();
    } catch (...) {
        return false;
    }
}

} // namespace OleCompNS
