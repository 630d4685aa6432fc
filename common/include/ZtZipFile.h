#ifndef ZTZIPFILE_H
#define ZTZIPFILE_H

// Reader of ZIP archives held in a seekable input stream. It reads only.
//
// The OOXML and ODF package readers derive from ZtZipFile and override its
// two virtual operations: createZipFileEntry returns their own entry class
// (a ZtZipFileEntry subclass with a type number of its own, constructed from
// the archive stream standing at a local file header) and init clears their
// own state, then calls the base init. They walk m_entries in archive order
// and read each entry's m_name.
//
// Damage never raises an error: an archive that cannot be opened, is no ZIP
// archive or is damaged has fewer or no entries, and an entry whose data
// lies outside the archive gives no stream. Every offset and size taken from
// the archive is checked against its real length. A size or offset of
// 0xFFFFFFFF is read from the header's ZIP64 extra field (id 1), and the
// directory's place from the ZIP64 end records; encryption, methods other
// than deflate (handed out as stored) and CRC mismatches pass unnoticed.
// An archive and its entries are used by one thread at a time: every data
// read moves the shared archive stream.
//
// A small archive can decode to a great deal: deflate turns one byte into
// up to 1,032, and members may share their data (their headers pointing
// into the same bytes), so that each decodes the same bytes again. A member
// whose data lies within another member's gives no stream, and the content
// all members of one archive decode to together is bounded by the
// archive's decode budget (getDecodeBudget): a member's stream that would
// go past it ends there. An inflated member also ends at the smallest
// size any of its headers declares (the local header, the central
// directory, a data descriptor, each with its ZIP64 field): data that
// inflates past it is damaged, and a bomb declares a small size in one
// header and the largest there is in another. The
// archive tells of all three (isDecodeCut), so that its reader can answer
// that a part failed to decode. A member's compressed
// data is held only while a stream of it is being read: a stream that
// reaches its end lets go of it.

#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <vector>

#include "ZtCommon.h"
#include "ZtPtr.h"
#include "ZtStreamBuf.h"

namespace ZtCommonNS {

// Base of the archive's header records. Multi-byte numbers are
// little-endian; a field that cannot be read is 0.
class ZtZipEntry : public ZtRCObject {
public:
    static constexpr unsigned TYPE_ID = 0x3DBE4CC1u;

    static constexpr uint32_t LOCAL_HEADER_SIGNATURE = 0x04034B50u;      // "PK\3\4"
    static constexpr uint32_t DIRECTORY_SIGNATURE = 0x02014B50u;         // "PK\1\2"
    static constexpr uint32_t END_DIRECTORY_SIGNATURE = 0x06054B50u;     // "PK\5\6"
    static constexpr uint32_t DATA_DESCRIPTOR_SIGNATURE = 0x08074B50u;   // "PK\7\8"
    static constexpr uint32_t ZIP64_END_DIRECTORY_SIGNATURE = 0x06064B50u; // "PK\6\6"
    static constexpr uint32_t ZIP64_END_LOCATOR_SIGNATURE = 0x07064B50u;   // "PK\6\7"
    // A 32-bit size or offset of this value stands in the ZIP64 field.
    static constexpr uint32_t ZIP64_MARK = 0xFFFFFFFFu;

    // Records the position and reads the signature.
    explicit ZtZipEntry(std::istream& in);
    ~ZtZipEntry() override;

    unsigned getTypeID() const override;
    bool isA(unsigned id) const override;
    UnicodeString getTypeName() const override;

    // The next four bytes as a little-endian number, the stream put back
    // where it was; 0 at the end or when fewer than four bytes remain.
    static unsigned getSignature(std::istream& in);

    std::istream* m_stream;         // the stream the record came from; not owned
    std::streamoff m_headerPosition; // where the record starts
    uint32_t m_signature;

protected:
    static uint16_t read16(std::istream& in);
    static uint32_t read32(std::istream& in);
    static uint64_t read64(std::istream& in);
    // Reads the extra field of length bytes (the stream left behind it)
    // and replaces each of fields that is ZIP64_MARK, in order, by the next
    // 8-byte value of its ZIP64 field; true when there is such a field.
    // local: a local header's field holds both sizes whatever they say.
    static bool readZip64(std::istream& in, uint16_t length, uint64_t* const* fields, int count,
                          bool local);
};

class ZtZipDirectoryEntry;
class ZtZipExtheaderEntry;
class ZtZipMemberStream;
struct ZtZipDecodeBudget;

// One archive member, read from its local file header. Its data is read in
// one piece when a stream of it is made, and that stream holds it until it
// reaches its end.
class ZtZipFileEntry : public ZtZipEntry {
public:
    static constexpr unsigned TYPE_ID = 0xD8C59E0Cu;
    static constexpr uint16_t FLAG_DATA_DESCRIPTOR = 0x0008;
    static constexpr uint16_t FLAG_UTF8_NAME = 0x0800;
    static constexpr uint16_t METHOD_DEFLATE = 8;

    // Reads the local file header at the current position and leaves the
    // stream behind the member's data (as the header gives its size).
    explicit ZtZipFileEntry(std::istream& archive);
    ~ZtZipFileEntry() override;

    unsigned getTypeID() const override;
    bool isA(unsigned id) const override;
    UnicodeString getTypeName() const override;

    // Take CRC and the compressed size from the central directory or a
    // data descriptor; the content size becomes the smaller of the one
    // declared so far and theirs.
    void setDirectoryEntry(const ZtZipDirectoryEntry& dir);
    void setExtHeader(const ZtZipExtheaderEntry& ext);
    // A header declares the content size: the member ends at the smallest
    // size declared.
    void declareUncompressedSize(uint64_t size);

    // Loads the data when not yet loaded; false when the data lies outside
    // the archive or cannot be read. Loaded data goes to the next stream
    // made of this entry (which needs the archive no more).
    bool readCompressedData();
    // The data as stored. newStream: a new stream with its own copy, which
    // the caller deletes; otherwise the entry's own stream, rewound, which
    // lives as long as the entry (and reads the data again from the archive
    // when it had already let go of it). Null when the data cannot be
    // provided.
    std::istream* getCompressedStream(bool newStream);
    // The content: inflated for method 8 (up to m_uncompressedSize bytes),
    // otherwise as stored. Ownership as for getCompressedStream. Its bytes count against the archive's decode
    // budget, each byte of a member once however often it is read.
    std::istream* getUncompressedStream(bool newStream);

    // The archive stream is going away (the archive that owned it is
    // destroyed or reopened): data not loaded yet can no longer be read.
    void detachStream();

    uint16_t m_versionNeeded;
    uint16_t m_flags;
    uint16_t m_method;
    uint16_t m_modTime;
    uint16_t m_modDate;
    uint32_t m_crc32;
    uint64_t m_compressedSize;
    // The smallest content size the member's headers declare.
    uint64_t m_uncompressedSize;
    uint16_t m_nameLength;
    uint16_t m_extraLength;
    UnicodeString m_name;
    // The local header has a ZIP64 field: a data descriptor that follows
    // holds 8-byte sizes.
    bool m_zip64;

private:
    friend class ZtZipFile;
    // m_uncompressedSize was declared by a header (a local header that
    // says 0 for a member with data declares nothing).
    bool m_sizeDeclared;

    // Reads the data from the archive into out; false (and the entry marked
    // failed) when it lies outside the archive or cannot be read.
    bool readData(std::vector<char>& out);
    // The data for a new stream: what readCompressedData loaded, or a fresh
    // read.
    bool takeData(std::vector<char>& out);
    // The entry's own stream of the content (decoded) or of the data as
    // stored, or a new one.
    std::istream* openStream(bool decoded, bool newStream);

    std::vector<char> m_compressedData;
    bool m_dataLoaded;
    bool m_dataFailed;
    std::unique_ptr<ZtZipMemberStream> m_rawStream;
    std::unique_ptr<ZtZipMemberStream> m_inflaterStream;
    // The budget of the archive that read this entry (none for an entry
    // made outside an archive) and the entry's place in it.
    std::shared_ptr<ZtZipDecodeBudget> m_budget;
    size_t m_budgetSlot;
    // The entry's data overlaps another entry's: it is not decoded.
    bool m_sharesData;
};

// A central directory header.
class ZtZipDirectoryEntry : public ZtZipEntry {
public:
    // Reads the header and leaves the stream behind its name, extra field
    // and comment.
    explicit ZtZipDirectoryEntry(std::istream& in);
    ~ZtZipDirectoryEntry() override;

    uint16_t m_versionMadeBy;
    uint16_t m_versionNeeded;
    uint16_t m_flags;
    uint16_t m_method;
    uint16_t m_modTime;
    uint16_t m_modDate;
    uint32_t m_crc32;
    uint64_t m_compressedSize;
    uint64_t m_uncompressedSize;
    uint16_t m_nameLength;
    uint16_t m_extraLength;
    uint16_t m_commentLength;
    uint16_t m_diskNumberStart;
    uint16_t m_internalAttributes;
    uint32_t m_externalAttributes;
    uint64_t m_localHeaderOffset;
    UnicodeString m_name;
};

// The end-of-central-directory record (its comment is not read).
class ZtZipEndDirectoryEntry : public ZtZipEntry {
public:
    explicit ZtZipEndDirectoryEntry(std::istream& in);
    ~ZtZipEndDirectoryEntry() override;

    uint16_t m_diskNumber;
    uint16_t m_centralDirectoryDisk;
    uint16_t m_entriesOnDisk;
    uint16_t m_entriesTotal;
    uint32_t m_centralDirectorySize;
    uint32_t m_centralDirectoryOffset;
    uint16_t m_commentLength;
};

// A data descriptor with its signature (one without is not recognised).
// zip64: the sizes are 8 bytes each (the member's local header has a ZIP64
// field).
class ZtZipExtheaderEntry : public ZtZipEntry {
public:
    explicit ZtZipExtheaderEntry(std::istream& in, bool zip64 = false);
    ~ZtZipExtheaderEntry() override;

    uint32_t m_crc32;
    uint64_t m_compressedSize;
    uint64_t m_uncompressedSize;
};

class ZtZipFile {
public:
    ZtZipFile();
    virtual ~ZtZipFile();

    ZtZipFile(const ZtZipFile&) = delete;
    ZtZipFile& operator=(const ZtZipFile&) = delete;

    // Opens the file as a binary input stream the archive owns and reads
    // the directory.
    void open(const char* path);
    // Takes in (owned when own) and reads the directory. The archive's first
    // byte must be at the stream's current position, which should be 0:
    // local header offsets are absolute positions.
    void open(std::istream* in, bool own);

    // Reads the directory; releases the entries read before.
    virtual void init();
    // A new entry constructed from the archive stream, which stands at a
    // local file header.
    virtual ZtPtr<ZtZipFileEntry> createZipFileEntry();

    unsigned long getFileEntryCount() const { return static_cast<unsigned long>(m_entries.size()); }
    // The first entry of exactly that name, or null; the archive keeps it.
    ZtZipFileEntry* getFileEntry(const UnicodeString& name) const;
    ZtZipFileEntry* getFileEntry(unsigned index) const;

    // Whether the next four bytes are a local, central or end signature;
    // the position is kept.
    static bool isZipFile(std::istream* in);
    static bool isZipFile(const char* path);

    // The most bytes the members of this archive decode to together, each
    // member's content counted once however often it is read:
    // DECODE_BUDGET_RATIO times the archive's length, and never less than
    // MIN_DECODE_BUDGET. Documents compress to between a half and a
    // twentieth of their size; a package decoding to more than a hundred
    // times its length is made of long runs of the same bytes, which only
    // a bomb has in that quantity.
    uint64_t getDecodeBudget() const;
    // The bytes charged to the budget so far.
    uint64_t getDecodedBytes() const;
    // Whether a member's content was cut or refused: the budget ran out, a
    // member inflated past its declared size, or a member whose data lies
    // within another member's was asked for.
    bool isDecodeCut() const;
    // How many times that happened: a reader that notes the count before a
    // read tells whether that read was cut, whatever was cut before it.
    uint64_t getDecodeCuts() const;

    static constexpr uint64_t DECODE_BUDGET_RATIO = 100;
    static constexpr uint64_t MIN_DECODE_BUDGET = uint64_t(256) << 20;

protected:
    std::istream* m_stream;
    bool m_ownStream;
    std::vector<ZtPtr<ZtZipFileEntry>> m_entries;
    std::map<UnicodeString, ZtZipFileEntry*> m_entryMap;

private:
    void releaseEntries();
    void addEntry(const ZtPtr<ZtZipFileEntry>& entry);
    // What an entry takes from its central directory header. The headers
    // themselves go as soon as they are read: an archive of many members
    // would otherwise hold them all until every local header is read.
    struct DirectoryRecord {
        uint32_t crc32;
        uint64_t compressedSize;
        uint64_t uncompressedSize;
        uint64_t localHeaderOffset;
    };
    // Where the central directory starts as the ZIP64 end records give
    // it (the end record at endRecord says 0xFFFFFFFF); -1 when they
    // cannot be read.
    std::streamoff zip64DirectoryOffset(std::streamoff endRecord);
    bool readCentralDirectory(std::streamoff start, std::streamoff end,
                              std::vector<DirectoryRecord>& headers);
    void scanLocalHeaders(std::streamoff end);
    // Marks the entries whose data overlaps another entry's (data that ends
    // beyond end fails on its own).
    void markSharedData(std::streamoff end);
    // Positions the stream on the next data descriptor at or after the
    // current position; false (stream cleared, position kept) when none.
    bool findDataDescriptor(std::streamoff end);
    // Positions the stream on the next local, central, end or descriptor
    // signature at or after pos; false when none.
    bool skipToSignature(std::streamoff pos, std::streamoff end);

    // No descriptor signature lies at or after this position (a search
    // already went to the end), so later searches need not run again.
    std::streamoff m_noDescriptorFrom;
    // Shared with the entries and their streams, which may outlive the
    // archive; a new one for each reading of the directory.
    std::shared_ptr<ZtZipDecodeBudget> m_budget;
};

} // namespace ZtCommonNS

#endif
