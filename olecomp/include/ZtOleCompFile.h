// The reader of OLE compound files: header, FAT (with its DIFAT chain),
// MiniFAT and directory, and the streams it hands out.
//
// Failure is reported by false, null or -1; nothing is thrown. A reader and
// its streams share one byte source and its position: one thread at a time.
#ifndef ZTOLECOMPFILE_H
#define ZTOLECOMPFILE_H

#include "OleCompApi.h"
#include "ZtKvIOobj.h"

#include <unicode/unistr.h>

namespace ZtCommonNS {
class ZtUri;
}

#include <cstdint>
#include <istream>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace OleCompNS {

using icu::UnicodeString;

class ZtOleCompStream;

// A 16- or 32-bit field, little-endian when the flag is set, else most
// significant byte first.
OLECOMP_API unsigned short GetShort(const unsigned char* p, int littleEndian);
OLECOMP_API int32_t GetLong(const unsigned char* p, int littleEndian);

// The special sector numbers.
enum {
    OLE_FREESECT = -1,
    OLE_ENDOFCHAIN = -2,
    OLE_FATSECT = -3,
    OLE_DIFSECT = -4
};

// One directory entry.
struct OLECOMP_API ZtOleDirInfo {
    enum { TYPE_EMPTY = 0, TYPE_STORAGE = 1, TYPE_STREAM = 2, TYPE_LOCKBYTES = 3,
           TYPE_PROPERTY = 4, TYPE_ROOT = 5 };

    ZtOleDirInfo()
        : type(0), color(0), leftSibling(-1), rightSibling(-1), child(-1), stateBits(0),
          startSector(-1), size(0), index(0)
    {
        for (int i = 0; i < 16; ++i)
            clsid[i] = 0;
        for (int i = 0; i < 8; ++i)
            createTime[i] = modifyTime[i] = 0;
    }

    UnicodeString name;
    int32_t type;
    int32_t color;
    int32_t leftSibling;
    int32_t rightSibling;
    int32_t child;
    unsigned char clsid[16];
    int32_t stateBits;
    unsigned char createTime[8];
    unsigned char modifyTime[8];
    int32_t startSector;
    int32_t size;
    int32_t index; // its own position in the directory
};

// The path of an entry from the root storage: the first count names, the
// first one looked up among the root's children.
struct ZtOleDirPath {
    int32_t count;
    const char* names[4];
};

// What detectOLEDocument finds, tested in this order of the streams present.
enum OLEDOCUMENT_TYPE {
    OLEDOC_NONE = 0,               // none of the streams below, or no compound file
    OLEDOC_WORD = 1,               // "WordDocument"
    OLEDOC_EXCEL = 2,              // "Workbook"
    OLEDOC_POWERPOINT = 3,         // "Current User" and "PowerPoint Document"
    OLEDOC_VIEW_STYLES = 4,        // "DocumentViewStyles"
    OLEDOC_ENCRYPTED_PACKAGE = 11, // "EncryptedPackage" and "EncryptionInfo"
    OLEDOC_BOOK = 12,              // "Book"
    OLEDOC_SIZED_CURRENT_USER = 13 // "Current User" that starts with its own length
};

class OLECOMP_API ZtOleCompFile {
public:
    ZtOleCompFile();
    virtual ~ZtOleCompFile();

    // The stream at the path, positioned at 0, or null (also for a stream
    // of size 0). Decrypting subclasses override it.
    virtual ZtOleCompStream* OLEopenStream(const ZtOleDirPath* path) const;

    // Open a path (the reader owns the file source it makes) or a caller's
    // source (borrowed: closed at destruction, never deleted). True when the
    // header, FAT, MiniFAT and directory were all read.
    bool OLEopen(const char* path);
    bool OLEopen(const UnicodeString& path);
    bool OLEopen(ZtKvIOobj* io);

    // The child storage of parent (the root entry when null) with that
    // name, or null when none has it or it is no storage. Names match
    // case-insensitively.
    const ZtOleDirInfo* OLEopenStorage(const ZtOleDirInfo* parent, const char* name) const;
    // The stream of that name among the children of parent (root when null),
    // positioned at 0, or null.
    ZtOleCompStream* OLEopenStream(const ZtOleDirInfo* parent, const char* name) const;
    // One stream of the storage at the path (which must have children),
    // positioned at 0, or null. Starting at the storage's child, the chain
    // of right siblings is followed: the first entry named "\002OlePres000"
    // that still has a right sibling is taken; otherwise the entry before
    // the last of the chain (the child itself when it has no right sibling).
    ZtOleCompStream* OLEopenObject(const ZtOleDirPath* path) const;
    // Deletes a stream this reader handed out; null is ignored.
    void OLEcloseStream(ZtOleCompStream* stream) const;

    // Classifies a compound file by the streams it holds (0 when it is none
    // or cannot be read). The stream form reads the caller's stream from its
    // start; the source form opens the source and closes it again.
    static OLEDOCUMENT_TYPE detectOLEDocument(std::istream& in);
    static OLEDOCUMENT_TYPE detectOLEDocument(ZtKvIOobj* io);
    static OLEDOCUMENT_TYPE detectOLEDocument(const char* path);
    // The same for any URI the stream access opens (0 when it does not open).
    static OLEDOCUMENT_TYPE detectOLEDocument(const ZtCommonNS::ZtUri& uri);

    // Whether the input starts with the compound-file signature: at least 512
    // bytes can be read and the first 8 are the magic. The stream form
    // consumes those 512 bytes; the URI form opens and deletes its stream.
    static bool isOLEUri(std::istream& in);
    static bool isOLEUri(const ZtCommonNS::ZtUri& uri);

    // ---- the directory, for callers that walk it ---------------------------

    long getDirCount() const { return static_cast<long>(dirEntries.size()); }
    // The entry at index, or null.
    const ZtOleDirInfo* getDirInfo(long index) const;
    // The index of the child of parent (root when null) whose name is
    // exactly name (exactCase) or matches it case-insensitively; -1 when
    // there is none.
    long findChild(const ZtOleDirInfo* parent, const UnicodeString& name, bool exactCase) const;
    // The indexes of the children of parent (root when null) in the order
    // of the sibling tree, each once.
    void listChildren(const ZtOleDirInfo* parent, std::vector<long>& out) const;
    // A new stream bound to the stream entry at index, positioned at 0; an
    // entry of size 0 gives a stream too when allowEmpty. Null otherwise.
    ZtOleCompStream* openStreamAt(long index, bool allowEmpty) const;
    // Directory entries visited and names compared by the look-ups and
    // listings so far: what a directory of many entries costs to search.
    uint64_t lookupSteps() const { return steps; }
    // Whether a damaged directory, linking the same entries into many
    // sibling trees, made a walk stop before its end: some children were
    // then neither found nor listed.
    bool lookupsCut() const { return walksCut; }

    // ---- geometry, for the streams -----------------------------------------

    int64_t getSectorSize() const { return sectorSize; }
    int64_t getMiniSectorSize() const { return miniSectorSize; }
    int64_t getMiniStreamCutoff() const { return miniStreamCutoff; }
    // The first sector of the mini stream (-1 when the file has no root entry).
    int64_t getMiniStreamStart() const { return miniStreamStart; }
    ZtKvIOobj* getIO() const { return io; }
    // The file offset of sector n, or -1 when n is no sector of the file.
    int64_t sectorOffset(int64_t n) const;
    // The FAT (or MiniFAT) entry of n; -1 for anything outside the table.
    int64_t getNextBlock(int64_t n, bool mini) const;
    // The number of entries of the FAT (or MiniFAT).
    int64_t blockCount(bool mini) const
    {
        return static_cast<int64_t>(mini ? miniFat.size() : fat.size());
    }
    // The file offset of mini sector m, or -1 when the mini stream does not
    // reach it.
    int64_t miniSectorOffset(int64_t m) const;

protected:
    bool OLEopenSub();
    bool parseHeader();
    bool readBlock(int64_t sector);
    bool buildFAT();
    bool buildMiniFAT();
    bool buildDirInfo();
    long getDirIndex(const ZtOleDirPath* path) const;
    long findDirEntryByName(long start, const UnicodeString& name, bool exactCase) const;
    bool namesMatch(long index, const UnicodeString& name, const UnicodeString& upper,
                    bool exactCase) const;
    const UnicodeString& upperName(long index) const;
    // The entries of the sibling tree under start, each once, in the order
    // of a depth-first walk (the entry, its left subtree, its right one).
    const std::vector<long>& treeMembers(long start) const;
    // A fresh mark for a walk over walkMarks.
    uint32_t newWalk() const;
    bool extendMiniContainer(int64_t n) const;

    ZtKvIOobj* io;
    bool ownsIO;

    bool littleEndian;
    uint16_t sectorShift;
    uint16_t miniSectorShift;
    int64_t firstDirSector;
    int64_t miniStreamCutoff;
    int64_t firstMiniFATSector;
    int64_t numMiniFATSectors;
    int64_t firstDIFATSector;
    int64_t numFATSectors;

    int64_t sectorSize;
    int64_t miniSectorSize;
    int64_t miniPerSector;
    int64_t entriesPerSector;
    int64_t fileSize;
    int64_t sectorsInFile; // whole or partial sectors after the header block

    std::vector<int64_t> fatSectorList;
    std::vector<int32_t> fat;
    std::vector<int32_t> miniFat;
    std::vector<ZtOleDirInfo> dirEntries;
    int64_t miniStreamStart;
    std::vector<unsigned char> sectorBuffer;

    // The sectors of the mini stream, followed as far as a read needed them.
    mutable std::vector<int32_t> miniContainer;
    mutable std::unordered_set<int32_t> miniContainerSeen;
    mutable bool miniContainerEnded;
    mutable bool miniContainerBroken;
    // Upper-case names for case-insensitive lookups, made on first use.
    mutable std::vector<UnicodeString> upperNames;
    // The names of each sibling tree looked up in, by the tree's top entry:
    // (hash of the name, entry) in the order of the walk, sorted by hash.
    // A message with many attachments looks each one up by name; searching
    // the whole tree every time made that quadratic.
    using NameIndex = std::vector<std::pair<int32_t, int32_t>>;
    mutable std::unordered_map<long, NameIndex> exactIndexes;
    mutable std::unordered_map<long, NameIndex> foldedIndexes;
    const NameIndex& nameIndex(long start, bool exactCase) const;
    // The entries of each sibling tree walked, by its top entry.
    mutable std::unordered_map<long, std::vector<long>> walkedTrees;
    // Marks of the walks: an entry belongs to the walk whose number it holds.
    mutable std::vector<uint32_t> walkMarks;
    mutable uint32_t walkNumber = 0;
    // Entries all the walks may still visit. Each entry of a sound file is in
    // one tree; a damaged one may link one subtree into many trees.
    mutable uint64_t walkBudget = 0;
    mutable bool walksCut = false;
    mutable uint64_t steps = 0;

private:
    ZtOleCompFile(const ZtOleCompFile&) = delete;
    ZtOleCompFile& operator=(const ZtOleCompFile&) = delete;
};

// One stream of a compound file, read from regular sectors or from the mini
// stream. Its chain is followed only as far as a seek or read needs it.
class OLECOMP_API ZtOleCompStream {
public:
    explicit ZtOleCompStream(const ZtOleCompFile* file);
    virtual ~ZtOleCompStream();

    // whence 0 from the start, 1 from the current position, 2 offset bytes
    // back from the end; the target is clamped to 0..size. The new
    // position, or -1 (any other whence, or a position the chain cannot
    // reach).
    virtual int OLEseek(int offset, int whence);
    virtual int OLEtell();
    // Bytes delivered (0 at the end); stops early where the chain breaks.
    virtual int OLEread(unsigned char* buffer, unsigned count);
    virtual int GetStreamSize() const;
    // Copies the stream, minus its leading header, to the caller's file:
    // the first two bytes (little-endian) give the header's length L and
    // the bytes from L on are written, in blocks of 10,240 bytes. The file
    // is created with permission 0600 (an existing one is replaced, a
    // symbolic link refused) and closed on every path. True when the whole
    // rest of the stream was written.
    virtual bool CopyToFile(const unsigned char* path);
    // Binds the object to a stream entry.
    virtual bool GetStreamChain(int dirIndex);
    // Makes sure the chain reaches chain index n (or its end).
    virtual bool GetStreamChainIndex(int64_t n);

protected:
    // The file offset of stream position pos, or -1.
    int64_t fileOffsetAt(int64_t pos);

    const ZtOleCompFile* file;
    std::vector<int32_t> chain;
    // The sectors of the chain so far, one bit per entry of the table (a
    // sector outside it has no successor, so it cannot close a loop).
    std::vector<bool> chainSeen;
    int64_t nextSector;
    bool chainEnded;
    bool chainBroken;
    int64_t size;
    bool isMini;
    int64_t position;

private:
    ZtOleCompStream(const ZtOleCompStream&) = delete;
    ZtOleCompStream& operator=(const ZtOleCompStream&) = delete;
};

} // namespace OleCompNS

#endif
