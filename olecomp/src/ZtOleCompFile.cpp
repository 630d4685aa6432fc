/*
 * Opens an OLE compound document, loads its tables into memory, and then finds entries by name and
 * opens their streams. The OLEopen overloads only choose the byte source; OLEopenSub then reads
 * the header, the FAT, the MiniFAT and the directory in that order, because each step follows
 * links loaded by the one before. These steps share sectorBuffer, which holds just the last sector
 * read. Look-ups start at a storage's child link and go through treeMembers and nameIndex, whose
 * results are cached on first use. The const look-ups therefore change shared state, and
 * concurrent calls on one object need a lock outside.
 */
#include "ZtOleCompFile.h"

#include <unicode/locid.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_set>
#include <utility>

namespace OleCompNS {

namespace {

const unsigned char kOleMagic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
// The header's own list of FAT sectors starts at byte 76 and fills the 512 bytes: 76 + 109 * 4 =
// 512.
constexpr int64_t kHeaderFatEntries = 109;
constexpr int64_t kDirEntrySize = 128;
// The name field holds 64 bytes, that is 32 UTF-16 units, and its length field follows directly at
// offset 64.
constexpr unsigned kMaxNameBytes = 64;

// Names given as byte strings are UTF-8.
UnicodeString nameFrom(const char* bytes)
{
    return UnicodeString::fromUTF8(bytes);
}

// Case-insensitive matching upper-cases in the root locale, so that the
// result does not depend on the host's locale (a Turkish default locale
// would make "i" and "I" differ).
UnicodeString upperOf(const UnicodeString& s)
{
    UnicodeString u(s);
    u.toUpper(icu::Locale::getRoot());
    return u;
}

} // namespace

unsigned short GetShort(const unsigned char* p, int littleEndian)
{
    return littleEndian ? static_cast<unsigned short>(p[0] | (p[1] << 8))
                        : static_cast<unsigned short>((p[0] << 8) | p[1]);
}

// The bytes are joined as unsigned because shifting a high byte into the sign bit of an int is
// trouble. The final cast makes the chain marks negative: FE FF FF FF reads as -2, so callers can
// tell marks from sector numbers by sign.
int32_t GetLong(const unsigned char* p, int littleEndian)
{
    uint32_t v = littleEndian ? (uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
                                 (uint32_t(p[3]) << 24))
                              : ((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) |
                                 (uint32_t(p[2]) << 8) | uint32_t(p[3]));
    return static_cast<int32_t>(v);
}

// Until a header is parsed, the zero sizes make sectorOffset and miniSectorOffset answer -1
// instead of dividing by zero or giving a false position.
ZtOleCompFile::ZtOleCompFile()
    : io(nullptr), ownsIO(false), littleEndian(true), sectorShift(0), miniSectorShift(0),
      firstDirSector(-1), miniStreamCutoff(0), firstMiniFATSector(-2), numMiniFATSectors(0),
      firstDIFATSector(-2), numFATSectors(0), sectorSize(0), miniSectorSize(0), miniPerSector(0),
      entriesPerSector(0), fileSize(0), sectorsInFile(0), miniStreamStart(-1),
      miniContainerEnded(false), miniContainerBroken(false)
{
}

// A source handed in by the caller is closed here but not deleted, so it must outlive this object.
ZtOleCompFile::~ZtOleCompFile()
{
    if (io) {
        io->Close();
        if (ownsIO)
            delete io;
    }
}

// An object opens one source in its life: io stays set even after a failed open, and later calls
// to an OLEopen overload that takes a source return false.
bool ZtOleCompFile::OLEopen(const char* path)
{
    if (io || !path)
        return false;
    io = new (std::nothrow) ZtKvFileIOobj(path, "rb");
    ownsIO = true;
    return OLEopenSub();
}

bool ZtOleCompFile::OLEopen(const UnicodeString& path)
{
    if (io || path.isEmpty())
        return false;
    io = new (std::nothrow) ZtKvFileIOobj(path, "rb");
    ownsIO = true;
    return OLEopenSub();
}

bool ZtOleCompFile::OLEopen(ZtKvIOobj* source)
{
    if (io || !source)
        return false;
    io = source;
    ownsIO = false;
    return OLEopenSub();
}

// A null io here means the nothrow new in OLEopen failed. The chain of && stops at the first
// failing step, so no step runs on tables that were not loaded.
bool ZtOleCompFile::OLEopenSub()
{
    if (!io || !io->Open())
        return false;
    try {
        return parseHeader() && buildFAT() && buildMiniFAT() && buildDirInfo();
    } catch (...) {
        return false; // memory: the tables are bounded by the file, but the file may be large
    }
}

// Reads the fixed 512-byte header, derives the sizes, and on success leaves exactly numFATSectors
// entries in fatSectorList for buildFAT.
bool ZtOleCompFile::parseHeader()
{
    unsigned char h[512];
    if (!io->Seek(0, 0) || io->Read(reinterpret_cast<char*>(h), sizeof h) != int(sizeof h))
        return false;
    if (std::memcmp(h, kOleMagic, sizeof kOleMagic) != 0)
        return false;
    // The byte order mark is always joined low byte first, since the order is not known yet: FE FF
    // gives 0xFFFE and means little-endian. Anything else is read as big-endian.
    littleEndian = (h[28] | (h[29] << 8)) == 0xFFFE;
    const int le = littleEndian ? 1 : 0;
    sectorShift = GetShort(h + 30, le);
    miniSectorShift = GetShort(h + 32, le);
    numFATSectors = GetLong(h + 44, le);
    firstDirSector = GetLong(h + 48, le);
    miniStreamCutoff = GetLong(h + 56, le);
    firstMiniFATSector = GetLong(h + 60, le);
    numMiniFATSectors = GetLong(h + 64, le);
    firstDIFATSector = GetLong(h + 68, le);

    // The format has two sector sizes and one mini-sector size; any other
    // shift is damage, and large ones would make every size explode.
    if ((sectorShift != 9 && sectorShift != 12) || miniSectorShift != 6)
        return false;
    if (firstDirSector < 0)
        return false;
    if (firstMiniFATSector < 0 && firstMiniFATSector != OLE_ENDOFCHAIN)
        return false;
    if (numFATSectors > kHeaderFatEntries && firstDIFATSector < 0 &&
        firstDIFATSector != OLE_ENDOFCHAIN)
        return false;

    // Shift 9 gives 512-byte sectors, 8 mini sectors per sector and 128 table entries; shift 12
    // gives 4096, 64 and 1024.
    sectorSize = int64_t(1) << sectorShift;
    miniSectorSize = int64_t(1) << miniSectorShift;
    miniPerSector = int64_t(1) << (sectorShift - miniSectorShift);
    entriesPerSector = sectorSize / 4;
    fileSize = io->getSize();
    // The header takes the first sector, and a partial last sector still counts. With 512-byte
    // sectors, 1536 bytes hold 2 sectors and 1537 bytes hold 3.
    sectorsInFile = fileSize > sectorSize ? (fileSize - 1) / sectorSize : 0;

    // Each FAT and MiniFAT sector is a sector of the file: counts beyond
    // that are damage, and would otherwise size the tables.
    if (numFATSectors < 0)
        numFATSectors = 0;
    if (numMiniFATSectors < 0)
        numMiniFATSectors = 0;
    if (numFATSectors > sectorsInFile || numMiniFATSectors > sectorsInFile)
        return false;

    // readBlock fills this buffer without resizing it, so it must have its full size before the
    // DIFAT walk below.
    sectorBuffer.assign(static_cast<size_t>(sectorSize), 0);
    if (numFATSectors == 0)
        return true;
    const int64_t inHeader = std::min(numFATSectors, kHeaderFatEntries);
    fatSectorList.reserve(static_cast<size_t>(numFATSectors));
    for (int64_t i = 0; i < inHeader; ++i)
        fatSectorList.push_back(GetLong(h + 76 + 4 * i, le));
    if (numFATSectors <= kHeaderFatEntries)
        return true;

    // The rest of the list is in the DIFAT chain; the last entry of each
    // DIFAT sector names the next one.
    if (firstDIFATSector < 0)
        return false;
    // Remembering visited sectors makes a chain that loops fail the open instead of filling the
    // list with repeats.
    std::unordered_set<int64_t> seen;
    int64_t next = firstDIFATSector;
    // With 512-byte sectors a DIFAT sector lists 127 FAT sectors and one link. For 300 FAT
    // sectors, 109 come from the header, 127 from the first DIFAT sector and 64 from the second.
    while (static_cast<int64_t>(fatSectorList.size()) < numFATSectors) {
        if (next < 0 || !seen.insert(next).second || !readBlock(next))
            return false;
        for (int64_t k = 0;
             k < entriesPerSector - 1 && static_cast<int64_t>(fatSectorList.size()) < numFATSectors;
             ++k)
            fatSectorList.push_back(GetLong(&sectorBuffer[4 * k], le));
        // The link must be taken before the next readBlock overwrites the buffer.
        next = GetLong(&sectorBuffer[4 * (entriesPerSector - 1)], le);
    }
    return true;
}

// Sector 0 begins right after the header sector, hence n + 1: with 512-byte sectors, sector 3
// starts at 2048. A negative n, which covers the chain marks, and a sector past the end give -1.
int64_t ZtOleCompFile::sectorOffset(int64_t n) const
{
    if (n < 0 || sectorSize == 0)
        return -1;
    int64_t offset = (n + 1) * sectorSize;
    if (n >= sectorsInFile || offset >= fileSize)
        return -1;
    return offset;
}

// Loads one whole sector into sectorBuffer and replaces what was there. A last sector cut short by
// the end of the file has an offset but is refused here.
bool ZtOleCompFile::readBlock(int64_t sector)
{
    int64_t offset = sectorOffset(sector);
    if (offset < 0 || offset + sectorSize > fileSize)
        return false;
    return io->Seek(static_cast<long>(offset), 0) &&
           io->Read(reinterpret_cast<char*>(sectorBuffer.data()), static_cast<int>(sectorSize)) ==
               static_cast<int>(sectorSize);
}

// Joins the FAT sectors into one table in which the index is a sector number and the value is the
// next sector of its chain. With 128 entries per sector, entry 5 of the second FAT sector lands at
// 133 and so holds the link of sector 133.
bool ZtOleCompFile::buildFAT()
{
    const int le = littleEndian ? 1 : 0;
    fat.assign(static_cast<size_t>(numFATSectors * entriesPerSector), OLE_FREESECT);
    for (int64_t i = 0; i < numFATSectors; ++i) {
        if (!readBlock(fatSectorList[static_cast<size_t>(i)]))
            return false;
        for (int64_t k = 0; k < entriesPerSector; ++k)
            fat[static_cast<size_t>(i * entriesPerSector + k)] = GetLong(&sectorBuffer[4 * k], le);
    }
    return true;
}

// The MiniFAT's own sectors form a chain in the FAT, so buildFAT must have run. A count of zero
// leaves the table empty, and getNextBlock then answers OLE_FREESECT for mini sectors.
bool ZtOleCompFile::buildMiniFAT()
{
    if (numMiniFATSectors == 0)
        return true;
    const int le = littleEndian ? 1 : 0;
    miniFat.assign(static_cast<size_t>(numMiniFATSectors * entriesPerSector), OLE_FREESECT);
    std::unordered_set<int64_t> seen;
    int64_t sector = firstMiniFATSector;
    for (int64_t i = 0; i < numMiniFATSectors; ++i) {
        if (sector < 0 || !seen.insert(sector).second || !readBlock(sector))
            return false;
        for (int64_t k = 0; k < entriesPerSector; ++k)
            miniFat[static_cast<size_t>(i * entriesPerSector + k)] =
                GetLong(&sectorBuffer[4 * k], le);
        // The false picks the FAT: these are whole sectors, although their content describes mini
        // sectors.
        sector = getNextBlock(sector, false);
    }
    return true;
}

// Entries of any type are stored, even unused ones, because the sibling and child links are
// positions in this sequence. Dropping one would shift the target of the links after it.
bool ZtOleCompFile::buildDirInfo()
{
    const int le = littleEndian ? 1 : 0;
    std::unordered_set<int64_t> seen;
    int64_t sector = firstDirSector;
    // The entries are counted first, so that a directory of many entries is
    // not moved again and again as it grows (a loop stops the count at the
    // size of the table; the walk below then fails the open).
    int64_t sectors = 0;
    for (int64_t s = sector; s >= 0 && sectors <= static_cast<int64_t>(fat.size());
         s = getNextBlock(s, false))
        ++sectors;
    // The count is capped by the sectors in the file, so a looping chain cannot ask for a huge
    // reserve. Three 512-byte sectors reserve 12 entries.
    dirEntries.reserve(
        static_cast<size_t>(std::min(sectors, sectorsInFile) * (sectorSize / kDirEntrySize)));
    // The chain must end on the end-of-chain mark; a loop or a free sector
    // on the way is damage and fails the open.
    while (sector != OLE_ENDOFCHAIN) {
        if (sector < 0 || !seen.insert(sector).second || !readBlock(sector))
            return false;
        for (int64_t k = 0; k < sectorSize / kDirEntrySize; ++k) {
            const unsigned char* p = &sectorBuffer[static_cast<size_t>(k * kDirEntrySize)];
            // The length is in bytes and includes the terminating zero: 22 bytes are 11 units, and
            // the zero is dropped below to leave a 10-letter name. The limit also keeps the local
            // array from overflowing.
            unsigned nameBytes = GetShort(p + 64, le);
            if (nameBytes > kMaxNameBytes)
                return false;
            ZtOleDirInfo d;
            // The name is set in one step: appended unit by unit, the names
            // of a large directory took most of the time of opening it.
            UChar name[kMaxNameBytes / 2];
            int32_t units = 0;
            for (unsigned u = 0; u < nameBytes / 2; ++u) {
                UChar c = GetShort(p + 2 * u, le);
                if (c != 0)
                    name[units++] = c;
            }
            d.name.setTo(name, units);
            // An unknown type becomes 0 but the entry stays, so the indexes still match the links.
            d.type = (p[66] >= 1 && p[66] <= 5) ? p[66] : 0;
            d.color = p[67];
            d.leftSibling = GetLong(p + 68, le);
            d.rightSibling = GetLong(p + 72, le);
            d.child = GetLong(p + 76, le);
            if (d.type == ZtOleDirInfo::TYPE_STORAGE || d.type == ZtOleDirInfo::TYPE_ROOT) {
                std::memcpy(d.clsid, p + 80, 16);
                d.stateBits = GetLong(p + 96, le);
                std::memcpy(d.createTime, p + 100, 8);
                std::memcpy(d.modifyTime, p + 108, 8);
            }
            if (d.type == ZtOleDirInfo::TYPE_STREAM || d.type == ZtOleDirInfo::TYPE_ROOT) {
                d.startSector = GetLong(p + 116, le);
                d.size = GetLong(p + 120, le);
            }
            d.index = static_cast<int32_t>(dirEntries.size());
            // The root entry's start sector begins the chain of ordinary sectors that together
            // hold the mini sectors; miniSectorOffset starts from it.
            if (d.type == ZtOleDirInfo::TYPE_ROOT)
                miniStreamStart = d.startSector;
            dirEntries.push_back(std::move(d));
        }
        sector = getNextBlock(sector, false);
    }
    // A root that starts on the end mark has an empty mini stream, which is recorded as ended and
    // not as broken.
    miniContainerEnded = miniStreamStart == OLE_ENDOFCHAIN;
    return !dirEntries.empty();
}

// Returns the stored value, which may be a mark. A number outside the table gives OLE_FREESECT, so
// a walker that stops on negative values also stops on a link out of range.
int64_t ZtOleCompFile::getNextBlock(int64_t n, bool mini) const
{
    const std::vector<int32_t>& table = mini ? miniFat : fat;
    if (n < 0 || n >= static_cast<int64_t>(table.size()))
        return OLE_FREESECT;
    return table[static_cast<size_t>(n)];
}

// Grows miniContainer on demand until it has element n, where element k is the k-th sector of the
// root's chain. Both outcome flags are lasting: once the chain has ended or proved broken, later
// calls for a missing element fail without walking again.
bool ZtOleCompFile::extendMiniContainer(int64_t n) const
{
    while (static_cast<int64_t>(miniContainer.size()) <= n) {
        if (miniContainerEnded || miniContainerBroken)
            return false;
        // The first sector comes from the root entry, and later ones from the FAT link of the last
        // sector found.
        int64_t next =
            miniContainer.empty() ? miniStreamStart : getNextBlock(miniContainer.back(), false);
        if (next == OLE_ENDOFCHAIN) {
            miniContainerEnded = true;
            return false;
        }
        if (next < 0 || !miniContainerSeen.insert(static_cast<int32_t>(next)).second) {
            miniContainerBroken = true; // a free sector or a loop
            return false;
        }
        miniContainer.push_back(static_cast<int32_t>(next));
    }
    return true;
}

// Turns a mini sector number into a file offset. With 8 mini sectors of 64 bytes per sector, m =
// 10 gives k = 1 and remainder 2, so the result is 128 bytes into the second container sector.
int64_t ZtOleCompFile::miniSectorOffset(int64_t m) const
{
    if (m < 0 || miniPerSector == 0 || miniStreamStart < 0)
        return -1;
    int64_t k = m / miniPerSector;
    if (!extendMiniContainer(k))
        return -1;
    int64_t base = sectorOffset(miniContainer[static_cast<size_t>(k)]);
    if (base < 0)
        return -1;
    return base + (m % miniPerSector) * miniSectorSize;
}

// Answers null for -1, so the results of findChild and getDirIndex can be passed in unchecked. The
// pointer refers into dirEntries, which grows only while the file is being opened.
const ZtOleDirInfo* ZtOleCompFile::getDirInfo(long index) const
{
    if (index < 0 || index >= static_cast<long>(dirEntries.size()))
        return nullptr;
    return &dirEntries[static_cast<size_t>(index)];
}

// Upper-cases all names on the first call, so later look-ups fold only the name asked for. The
// index is not checked; callers pass one already known to be in range.
const UnicodeString& ZtOleCompFile::upperName(long index) const
{
    if (upperNames.size() != dirEntries.size()) {
        upperNames.clear();
        upperNames.reserve(dirEntries.size());
        for (const ZtOleDirInfo& d : dirEntries)
            upperNames.push_back(upperOf(d.name));
    }
    return upperNames[static_cast<size_t>(index)];
}

// Only one of the two names is used: name as given for an exact match, or upper, which the caller
// must already have folded with upperOf.
bool ZtOleCompFile::namesMatch(long index, const UnicodeString& name, const UnicodeString& upper,
                               bool exactCase) const
{
    ++steps;
    if (exactCase)
        return dirEntries[static_cast<size_t>(index)].name == name;
    return upperName(index) == upper;
}

// Starts a walk by handing out a new number, so marks of earlier walks lapse without clearing the
// table. The budget is set once and then shared by the walks of treeMembers: 1000 entries allow
// 5024 visits in total.
uint32_t ZtOleCompFile::newWalk() const
{
    if (walkMarks.size() != dirEntries.size()) {
        walkMarks.assign(dirEntries.size(), 0);
        walkNumber = 0;
        walkBudget = 4 * static_cast<uint64_t>(dirEntries.size()) + 1024;
    }
    // When the counter wraps to 0, old marks could equal new numbers, so the table is cleared.
    // Zero is never handed out and can stand for "not marked".
    if (++walkNumber == 0) {
        std::fill(walkMarks.begin(), walkMarks.end(), 0);
        walkNumber = 1;
    }
    return walkNumber;
}

// Not an ordered walk: writers do not all keep the order the format asks
// for. Links that form a cycle are followed once. Each tree is walked once:
// its look-ups and its listing share the entries that walk met.
const std::vector<long>& ZtOleCompFile::treeMembers(long start) const
{
    auto known = walkedTrees.find(start);
    if (known != walkedTrees.end())
        return known->second;
    const long n = static_cast<long>(dirEntries.size());
    const uint32_t mark = newWalk();
    std::vector<long> out;
    std::vector<long> todo{start};
    while (!todo.empty()) {
        long i = todo.back();
        todo.pop_back();
        if (i < 0 || i >= n || walkMarks[static_cast<size_t>(i)] == mark)
            continue;
        // A walk that runs out of budget keeps what it has met so far, and that shorter list is
        // cached like a full one; walksCut records it.
        if (walkBudget == 0) {
            walksCut = true;
            break;
        }
        --walkBudget;
        ++steps;
        walkMarks[static_cast<size_t>(i)] = mark;
        out.push_back(i);
        // The right link is pushed first so that the left one is popped first: the order is the
        // entry, its left subtree, then its right subtree.
        todo.push_back(dirEntries[static_cast<size_t>(i)].rightSibling);
        todo.push_back(dirEntries[static_cast<size_t>(i)].leftSibling);
    }
    return walkedTrees.emplace(start, std::move(out)).first->second;
}

// Builds pairs of name hash and entry number sorted by hash, one index per tree and per kind of
// matching, so a look-up is a binary search. The returned reference stays good because an
// unordered_map does not move its elements when it grows.
const ZtOleCompFile::NameIndex& ZtOleCompFile::nameIndex(long start, bool exactCase) const
{
    std::unordered_map<long, NameIndex>& indexes = exactCase ? exactIndexes : foldedIndexes;
    auto found = indexes.find(start);
    if (found != indexes.end())
        return found->second;
    const std::vector<long>& members = treeMembers(start);
    NameIndex index;
    index.reserve(members.size());
    for (long i : members) {
        const UnicodeString& name =
            exactCase ? dirEntries[static_cast<size_t>(i)].name : upperName(i);
        index.emplace_back(name.hashCode(), static_cast<int32_t>(i));
    }
    // Stable: of two entries of one name, the one the walk met first is found.
    std::stable_sort(index.begin(), index.end(),
                     [](const std::pair<int32_t, int32_t>& a,
                        const std::pair<int32_t, int32_t>& b) { return a.first < b.first; });
    return indexes.emplace(start, std::move(index)).first->second;
}

// Here start is the top of a sibling tree, that is a storage's child link and not the storage
// itself. A storage without children passes a negative link and gets -1.
long ZtOleCompFile::findDirEntryByName(long start, const UnicodeString& name, bool exactCase) const
{
    const long n = static_cast<long>(dirEntries.size());
    if (start < 0 || start >= n)
        return -1;
    const UnicodeString upper = exactCase ? UnicodeString() : upperOf(name);
    const NameIndex& index = nameIndex(start, exactCase);
    const int32_t hash = (exactCase ? name : upper).hashCode();
    auto at = std::lower_bound(
        index.begin(), index.end(), hash,
        [](const std::pair<int32_t, int32_t>& a, int32_t h) { return a.first < h; });
    // Different names can share a hash, so all entries with an equal hash are compared by name
    // until one matches.
    for (; at != index.end() && at->first == hash; ++at)
        if (namesMatch(at->second, name, upper, exactCase))
            return at->second;
    return -1;
}

long ZtOleCompFile::findChild(const ZtOleDirInfo* parent, const UnicodeString& name,
                              bool exactCase) const
{
    // A null parent means entry 0, the root. From a given parent only the index is used.
    long p = parent ? parent->index : 0;
    const ZtOleDirInfo* entry = getDirInfo(p);
    if (!entry)
        return -1;
    // Building the caches may throw for lack of memory, which callers see as a name not found.
    try {
        return findDirEntryByName(entry->child, name, exactCase);
    } catch (...) {
        return -1;
    }
}

void ZtOleCompFile::listChildren(const ZtOleDirInfo* parent, std::vector<long>& out) const
{
    const ZtOleDirInfo* entry = getDirInfo(parent ? parent->index : 0);
    if (!entry)
        return;
    const std::vector<long>& members = treeMembers(entry->child);
    // The mark has to be taken after treeMembers, because that call may start a walk of its own
    // and use up a number.
    const uint32_t mine = newWalk();
    for (long i : members)
        walkMarks[static_cast<size_t>(i)] = mine;
    // In-order: left subtree, the entry, right subtree, over the entries the
    // walk met (each once, whatever cycles the links form).
    std::vector<std::pair<long, bool>> todo{{entry->child, false}};
    while (!todo.empty()) {
        std::pair<long, bool> t = todo.back();
        todo.pop_back();
        long i = t.first;
        if (i < 0 || i >= static_cast<long>(dirEntries.size()))
            continue;
        if (t.second) {
            out.push_back(i);
            continue;
        }
        if (walkMarks[static_cast<size_t>(i)] != mine)
            continue;
        // Clearing the mark lets an entry be expanded once, so a cycle ends here.
        walkMarks[static_cast<size_t>(i)] = 0;
        const ZtOleDirInfo& d = dirEntries[static_cast<size_t>(i)];
        // The stack reverses the order of the pushes: an entry 5 with left 2 and right 8 is listed
        // as 2, 5, 8.
        todo.push_back({d.rightSibling, false});
        todo.push_back({i, true});
        todo.push_back({d.leftSibling, false});
    }
}

// Resolves a path of one to four names from the root's children downwards, ignoring case. For two
// names, the first is looked up under the root and the second among the children of the entry
// found; a missing name at any level gives -1.
long ZtOleCompFile::getDirIndex(const ZtOleDirPath* path) const
{
    if (!path || path->count < 1 || path->count > 4 || dirEntries.empty())
        return -1;
    long current = dirEntries[0].child;
    for (int32_t i = 0; i < path->count; ++i) {
        if (!path->names[i])
            return -1;
        long found = findDirEntryByName(current, nameFrom(path->names[i]), false);
        if (found < 0 || i == path->count - 1)
            return found;
        current = dirEntries[static_cast<size_t>(found)].child;
    }
    return -1;
}

// The caller owns the returned stream and gives it back through OLEcloseStream. With allowEmpty, a
// stream of size 0 is accepted without the trial seek to its start; otherwise a failed seek makes
// the open fail.
ZtOleCompStream* ZtOleCompFile::openStreamAt(long index, bool allowEmpty) const
{
    try {
        ZtOleCompStream* s = new ZtOleCompStream(this);
        if (!s->GetStreamChain(static_cast<int>(index)) ||
            (!(allowEmpty && s->GetStreamSize() == 0) && s->OLEseek(0, 0) < 0)) {
            delete s;
            return nullptr;
        }
        return s;
    } catch (...) {
        return nullptr;
    }
}

ZtOleCompStream* ZtOleCompFile::OLEopenStream(const ZtOleDirPath* path) const
{
    long index;
    try {
        index = getDirIndex(path);
    } catch (...) {
        return nullptr;
    }
    return index < 0 ? nullptr : openStreamAt(index, false);
}

const ZtOleDirInfo* ZtOleCompFile::OLEopenStorage(const ZtOleDirInfo* parent,
                                                  const char* name) const
{
    if (!name)
        return nullptr;
    const ZtOleDirInfo* e = getDirInfo(findChild(parent, nameFrom(name), false));
    // A stream that bears the name is not a storage, so it gives null just like a missing name.
    return e && e->type == ZtOleDirInfo::TYPE_STORAGE ? e : nullptr;
}

ZtOleCompStream* ZtOleCompFile::OLEopenStream(const ZtOleDirInfo* parent, const char* name) const
{
    if (!name)
        return nullptr;
    long index = findChild(parent, nameFrom(name), false);
    return index < 0 ? nullptr : openStreamAt(index, false);
}

// Chooses a stream inside the storage by following right links from its first child, without
// searching the left sides.
ZtOleCompStream* ZtOleCompFile::OLEopenObject(const ZtOleDirPath* path) const
{
    long chosen = -1;
    try {
        const ZtOleDirInfo* storage = getDirInfo(getDirIndex(path));
        if (!storage || storage->type != ZtOleDirInfo::TYPE_STORAGE)
            return nullptr;
        const long n = static_cast<long>(dirEntries.size());
        auto valid = [n](long i) { return i >= 0 && i < n; };
        long current = storage->child;
        if (!valid(current))
            return nullptr;
        // namesMatch compares with upper-cased names, so the constant is folded the same way
        // first.
        const UnicodeString presentation = upperOf(nameFrom("\002OlePres000"));
        // A damaged directory may link the chain back into itself: each
        // entry is visited once, and a chain that never ends opens nothing.
        std::vector<char> visited(static_cast<size_t>(n), 0);
        long previous = -1;
        for (;;) {
            visited[static_cast<size_t>(current)] = 1;
            const long right = dirEntries[static_cast<size_t>(current)].rightSibling;
            if (!valid(right)) {
                // At the end of the links the entry before the last is taken: for A, B, C with no
                // match the choice is B. A lone entry is chosen itself.
                chosen = previous >= 0 ? previous : current;
                break;
            }
            if (namesMatch(current, UnicodeString(), presentation, false)) {
                chosen = current;
                break;
            }
            if (visited[static_cast<size_t>(right)])
                return nullptr;
            previous = current;
            current = right;
        }
    } catch (...) {
        return nullptr;
    }
    return openStreamAt(chosen, false);
}

void ZtOleCompFile::OLEcloseStream(ZtOleCompStream* stream) const
{
    delete stream;
}

} // namespace OleCompNS
