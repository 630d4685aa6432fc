#include "ZtZipFile.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

namespace ZtCommonNS {

namespace {

// Fixed part of a local file header, before the name.
constexpr std::streamoff kLocalHeaderSize = 30;
// The end record is looked for in windows of 32, 64, ... 320 bytes from the
// archive end: an archive comment of at most 298 bytes.
constexpr int kEndWindow = 32;
constexpr int kEndWindows = 10;

inline uint32_t le32(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Decodes an archive name: UTF-8 when flagged, else the process's default
// character set (ICU's default converter).
UnicodeString decodeName(const std::string& bytes, bool utf8)
{
    if (bytes.empty())
        return UnicodeString();
    if (utf8)
        return UnicodeString::fromUTF8(icu::StringPiece(bytes.data(), static_cast<int32_t>(bytes.size())));
    return UnicodeString(bytes.data(), static_cast<int32_t>(bytes.size()), static_cast<const char*>(nullptr));
}

// Reads n name bytes; empty when they cannot all be read.
std::string readName(std::istream& in, uint16_t n)
{
    if (n == 0 || !in.good())
        return std::string();
    std::string s(n, '\0');
    in.read(&s[0], n);
    if (in.gcount() != n)
        return std::string();
    return s;
}

// The position of the first "P", "K", x, y at or after from and before end
// whose four bytes form one of the signatures, or -1.
std::streamoff findSignature(std::istream& in, std::streamoff from, std::streamoff end,
                             std::initializer_list<uint32_t> signatures)
{
    const size_t kBlock = 8192;
    char buf[kBlock + 3];
    size_t carried = 0; // bytes kept from the previous block (its last 3)
    std::streamoff bufStart = from;
    in.clear();
    in.seekg(from);
    while (bufStart + static_cast<std::streamoff>(carried) < end) {
        size_t want = static_cast<size_t>(
            std::min<std::streamoff>(kBlock, end - bufStart - static_cast<std::streamoff>(carried)));
        in.read(buf + carried, static_cast<std::streamsize>(want));
        size_t got = static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0));
        size_t have = carried + got;
        for (size_t i = 0; i + 4 <= have; ++i) {
            if (buf[i] != 'P' || buf[i + 1] != 'K')
                continue;
            uint32_t sig = le32(reinterpret_cast<const unsigned char*>(buf + i));
            for (uint32_t s : signatures) {
                if (sig == s)
                    return bufStart + static_cast<std::streamoff>(i);
            }
        }
        if (got < want)
            break;
        carried = std::min<size_t>(3, have);
        std::memmove(buf, buf + have - carried, carried);
        bufStart += static_cast<std::streamoff>(have - carried);
    }
    return -1;
}

// The stream's length from its start, its position kept; -1 when unknown.
std::streamoff streamEnd(std::istream& in)
{
    in.clear();
    std::streampos here = in.tellg();
    if (here == std::streampos(-1))
        return -1;
    in.seekg(0, std::ios_base::end);
    std::streampos end = in.tellg();
    in.clear();
    in.seekg(here);
    return end == std::streampos(-1) ? -1 : std::streamoff(end);
}

} // namespace

// ---- ZtZipEntry -----------------------------------------------------------------

ZtZipEntry::ZtZipEntry(std::istream& in) : m_stream(&in), m_headerPosition(-1), m_signature(0)
{
    std::streampos pos = in.tellg();
    m_headerPosition = pos == std::streampos(-1) ? -1 : std::streamoff(pos);
    m_signature = read32(in);
}

ZtZipEntry::~ZtZipEntry() {}

unsigned ZtZipEntry::getTypeID() const
{
    return TYPE_ID;
}

bool ZtZipEntry::isA(unsigned id) const
{
    return id == TYPE_ID || ZtRCObject::isA(id);
}

UnicodeString ZtZipEntry::getTypeName() const
{
    return UnicodeString(u"ZtZipEntry");
}

uint16_t ZtZipEntry::read16(std::istream& in)
{
    unsigned char b[2];
    in.read(reinterpret_cast<char*>(b), 2);
    if (in.gcount() != 2)
        return 0;
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t ZtZipEntry::read32(std::istream& in)
{
    unsigned char b[4];
    in.read(reinterpret_cast<char*>(b), 4);
    if (in.gcount() != 4)
        return 0;
    return le32(b);
}

unsigned ZtZipEntry::getSignature(std::istream& in)
{
    if (in.fail())
        return 0;
    in.clear(); // an end-of-file state alone
    std::streampos pos = in.tellg();
    if (pos == std::streampos(-1))
        return 0;
    unsigned char b[4];
    in.read(reinterpret_cast<char*>(b), 4);
    std::streamsize got = in.gcount();
    in.clear();
    in.seekg(pos);
    return got == 4 ? le32(b) : 0;
}

// ---- ZtZipFileEntry -----------------------------------------------------------------

ZtZipFileEntry::ZtZipFileEntry(std::istream& archive)
    : ZtZipEntry(archive), m_dataLoaded(false), m_dataFailed(false)
{
    m_versionNeeded = read16(archive);
    m_flags = read16(archive);
    m_method = read16(archive);
    m_modTime = read16(archive);
    m_modDate = read16(archive);
    m_crc32 = read32(archive);
    m_compressedSize = read32(archive);
    m_uncompressedSize = read32(archive);
    m_nameLength = read16(archive);
    m_extraLength = read16(archive);
    m_name = decodeName(readName(archive, m_nameLength), (m_flags & FLAG_UTF8_NAME) != 0);
    // Behind the data when the sizes are in the local header; a member
    // with a data descriptor is followed up by the archive's scan.
    if (archive.good())
        archive.seekg(static_cast<std::streamoff>(m_extraLength) + m_compressedSize, std::ios_base::cur);
}

ZtZipFileEntry::~ZtZipFileEntry() {}

unsigned ZtZipFileEntry::getTypeID() const
{
    return TYPE_ID;
}

bool ZtZipFileEntry::isA(unsigned id) const
{
    return id == TYPE_ID || ZtZipEntry::isA(id);
}

UnicodeString ZtZipFileEntry::getTypeName() const
{
    return UnicodeString(u"ZtZipFileEntry");
}

void ZtZipFileEntry::setDirectoryEntry(const ZtZipDirectoryEntry& dir)
{
    m_crc32 = dir.m_crc32;
    m_compressedSize = dir.m_compressedSize;
    m_uncompressedSize = dir.m_uncompressedSize;
}

void ZtZipFileEntry::setExtHeader(const ZtZipExtheaderEntry& ext)
{
    m_crc32 = ext.m_crc32;
    m_compressedSize = ext.m_compressedSize;
    m_uncompressedSize = ext.m_uncompressedSize;
}

void ZtZipFileEntry::detachStream()
{
    m_stream = nullptr;
}

bool ZtZipFileEntry::readCompressedData()
{
    if (m_dataLoaded)
        return true;
    if (m_dataFailed || !m_stream || m_headerPosition < 0)
        return false;
    std::istream& in = *m_stream;
    // The size may come from the central directory or a descriptor: it is
    // checked against what the archive really holds before anything is
    // allocated for it.
    std::streamoff end = streamEnd(in);
    std::streamoff start = m_headerPosition + kLocalHeaderSize + m_nameLength + m_extraLength;
    if (end < 0 || start > end || static_cast<std::streamoff>(m_compressedSize) > end - start) {
        m_dataFailed = true;
        return false;
    }
    m_compressedData.resize(m_compressedSize);
    in.clear();
    in.seekg(start);
    if (m_compressedSize > 0)
        in.read(m_compressedData.data(), static_cast<std::streamsize>(m_compressedSize));
    if (m_compressedSize > 0 && in.gcount() != static_cast<std::streamsize>(m_compressedSize)) {
        in.clear();
        std::vector<char>().swap(m_compressedData);
        m_dataFailed = true;
        return false;
    }
    m_dataLoaded = true;
    return true;
}

std::istream* ZtZipFileEntry::getCompressedStream(bool newStream)
{
    if (!readCompressedData())
        return nullptr;
    const char* begin = m_compressedData.data();
    const char* end = begin + m_compressedData.size();
    if (newStream)
        return new ZtStrStream(begin, end, true);
    if (!m_rawStream)
        m_rawStream.reset(new ZtStrStream(begin, end, false));
    else
        m_rawStream->reset();
    return m_rawStream.get();
}

std::istream* ZtZipFileEntry::getUncompressedStream(bool newStream)
{
    if (m_method != METHOD_DEFLATE)
        return getCompressedStream(newStream);
    if (!readCompressedData())
        return nullptr;
    if (newStream)
        return new ZtInflaterStream(m_compressedData.data(), m_compressedData.size(), true);
    if (!m_inflaterStream)
        m_inflaterStream.reset(new ZtInflaterStream(m_compressedData.data(), m_compressedData.size(), false));
    else
        m_inflaterStream->reset();
    return m_inflaterStream.get();
}

// ---- the other records ------------------------------------------------------------------

ZtZipDirectoryEntry::ZtZipDirectoryEntry(std::istream& in) : ZtZipEntry(in)
{
    m_versionMadeBy = read16(in);
    m_versionNeeded = read16(in);
    m_flags = read16(in);
    m_method = read16(in);
    m_modTime = read16(in);
    m_modDate = read16(in);
    m_crc32 = read32(in);
    m_compressedSize = read32(in);
    m_uncompressedSize = read32(in);
    m_nameLength = read16(in);
    m_extraLength = read16(in);
    m_commentLength = read16(in);
    m_diskNumberStart = read16(in);
    m_internalAttributes = read16(in);
    m_externalAttributes = read32(in);
    m_localHeaderOffset = read32(in);
    // The directory's names always come in the default character set; the
    // entries take theirs from the local headers.
    m_name = decodeName(readName(in, m_nameLength), false);
    if (in.good())
        in.seekg(static_cast<std::streamoff>(m_extraLength) + m_commentLength, std::ios_base::cur);
}

ZtZipDirectoryEntry::~ZtZipDirectoryEntry() {}

ZtZipEndDirectoryEntry::ZtZipEndDirectoryEntry(std::istream& in) : ZtZipEntry(in)
{
    m_diskNumber = read16(in);
    m_centralDirectoryDisk = read16(in);
    m_entriesOnDisk = read16(in);
    m_entriesTotal = read16(in);
    m_centralDirectorySize = read32(in);
    m_centralDirectoryOffset = read32(in);
    m_commentLength = read16(in);
}

ZtZipEndDirectoryEntry::~ZtZipEndDirectoryEntry() {}

ZtZipExtheaderEntry::ZtZipExtheaderEntry(std::istream& in) : ZtZipEntry(in)
{
    m_crc32 = read32(in);
    m_compressedSize = read32(in);
    m_uncompressedSize = read32(in);
}

ZtZipExtheaderEntry::~ZtZipExtheaderEntry() {}

// ---- ZtZipFile ------------------------------------------------------------------------

ZtZipFile::ZtZipFile() : m_stream(nullptr), m_ownStream(false), m_noDescriptorFrom(-1) {}

ZtZipFile::~ZtZipFile()
{
    if (m_ownStream) {
        for (const ZtPtr<ZtZipFileEntry>& e : m_entries)
            e->detachStream();
        delete m_stream;
    }
    m_stream = nullptr;
    m_entryMap.clear();
    m_entries.clear();
}

void ZtZipFile::open(const char* path)
{
    std::istream* in = new std::ifstream(path ? path : "", std::ios_base::in | std::ios_base::binary);
    open(in, true);
}

void ZtZipFile::open(std::istream* in, bool own)
{
    if (m_ownStream && m_stream && m_stream != in) {
        // Entries that somebody still holds must not read a deleted stream.
        for (const ZtPtr<ZtZipFileEntry>& e : m_entries)
            e->detachStream();
        delete m_stream;
    }
    m_stream = in;
    m_ownStream = own;
    init();
}

void ZtZipFile::releaseEntries()
{
    m_entryMap.clear();
    m_entries.clear();
}

ZtPtr<ZtZipFileEntry> ZtZipFile::createZipFileEntry()
{
    return ZtPtr<ZtZipFileEntry>(new ZtZipFileEntry(*m_stream));
}

void ZtZipFile::addEntry(const ZtPtr<ZtZipFileEntry>& entry)
{
    m_entries.push_back(entry);
    // A name seen before keeps its first entry; the list keeps both.
    m_entryMap.emplace(entry->m_name, entry.get());
}

ZtZipFileEntry* ZtZipFile::getFileEntry(const UnicodeString& name) const
{
    auto it = m_entryMap.find(name);
    return it == m_entryMap.end() ? nullptr : it->second;
}

ZtZipFileEntry* ZtZipFile::getFileEntry(unsigned index) const
{
    return index < m_entries.size() ? m_entries[index].get() : nullptr;
}

bool ZtZipFile::isZipFile(std::istream* in)
{
    if (!in)
        return false;
    unsigned sig = ZtZipEntry::getSignature(*in);
    return sig == ZtZipEntry::DIRECTORY_SIGNATURE || sig == ZtZipEntry::LOCAL_HEADER_SIGNATURE ||
           sig == ZtZipEntry::END_DIRECTORY_SIGNATURE;
}

bool ZtZipFile::isZipFile(const char* path)
{
    if (!path)
        return false;
    std::ifstream in(path, std::ios_base::in | std::ios_base::binary);
    return in.is_open() && isZipFile(&in);
}

void ZtZipFile::init()
{
    releaseEntries();
    m_noDescriptorFrom = -1;
    if (!m_stream)
        return;
    std::istream& in = *m_stream;
    in.clear();
    std::streampos startPos = in.tellg();
    if (startPos == std::streampos(-1))
        return;
    std::streamoff start = startPos;
    in.seekg(0, std::ios_base::end);
    std::streampos endPos = in.tellg();
    in.clear();
    if (endPos == std::streampos(-1) || std::streamoff(endPos) < start)
        return;
    std::streamoff end = endPos;

    // The end record: its signature in the last 320 bytes, the earliest
    // occurrence within the first (smallest) window that holds one.
    std::streamoff tailLen = std::min<std::streamoff>(end - start, kEndWindow * kEndWindows);
    std::string tail(static_cast<size_t>(tailLen), '\0');
    in.seekg(end - tailLen);
    in.read(&tail[0], tailLen);
    tail.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    in.clear();
    std::streamoff endRecord = -1;
    static const char kEndSig[4] = {'P', 'K', 5, 6};
    for (int i = 0; i < kEndWindows && endRecord < 0; ++i) {
        std::streamoff from = std::max<std::streamoff>(0, tailLen - kEndWindow * (i + 1));
        if (tail.size() < 4)
            break;
        for (std::streamoff k = from; k + 4 <= static_cast<std::streamoff>(tail.size()); ++k) {
            if (std::memcmp(&tail[static_cast<size_t>(k)], kEndSig, 4) == 0) {
                endRecord = end - tailLen + k;
                break;
            }
        }
    }

    std::vector<ZtPtr<ZtZipDirectoryEntry>> headers;
    if (endRecord >= 0) {
        in.seekg(endRecord);
        ZtPtr<ZtZipEndDirectoryEntry> record(new ZtZipEndDirectoryEntry(in));
        in.clear();
        std::streamoff directory = start + static_cast<std::streamoff>(record->m_centralDirectoryOffset);
        if (directory < end)
            readCentralDirectory(directory, end, headers);
    }
    in.clear();

    if (!headers.empty()) {
        for (const ZtPtr<ZtZipDirectoryEntry>& h : headers) {
            std::streamoff local = h->m_localHeaderOffset;
            if (local + kLocalHeaderSize > end)
                continue;
            in.clear();
            in.seekg(local);
            // An offset that does not lead to a local header would make an
            // entry of arbitrary bytes.
            if (ZtZipEntry::getSignature(in) != ZtZipEntry::LOCAL_HEADER_SIGNATURE)
                continue;
            ZtPtr<ZtZipFileEntry> entry = createZipFileEntry();
            if (!entry)
                continue;
            addEntry(entry);
            entry->setDirectoryEntry(*h);
        }
        in.clear();
        return;
    }
    scanLocalHeaders(end);
    in.clear();
}

bool ZtZipFile::readCentralDirectory(std::streamoff start, std::streamoff end,
                                     std::vector<ZtPtr<ZtZipDirectoryEntry>>& headers)
{
    std::istream& in = *m_stream;
    in.clear();
    in.seekg(start);
    for (;;) {
        std::streampos pos = in.tellg();
        if (pos == std::streampos(-1) || std::streamoff(pos) >= end)
            break;
        if (ZtZipEntry::getSignature(in) != ZtZipEntry::DIRECTORY_SIGNATURE)
            break;
        headers.push_back(ZtPtr<ZtZipDirectoryEntry>(new ZtZipDirectoryEntry(in)));
        if (!in.good())
            break;
    }
    in.clear();
    return !headers.empty();
}

void ZtZipFile::scanLocalHeaders(std::streamoff end)
{
    std::istream& in = *m_stream;
    in.clear();
    in.seekg(0);
    while (in.good()) {
        unsigned sig = ZtZipEntry::getSignature(in);
        if (sig == ZtZipEntry::END_DIRECTORY_SIGNATURE || sig == ZtZipEntry::DIRECTORY_SIGNATURE)
            break;
        if (sig == ZtZipEntry::DATA_DESCRIPTOR_SIGNATURE) {
            ZtPtr<ZtZipExtheaderEntry> ext(new ZtZipExtheaderEntry(in));
            if (!m_entries.empty())
                m_entries.back()->setExtHeader(*ext);
            continue;
        }
        if (sig == ZtZipEntry::LOCAL_HEADER_SIGNATURE) {
            ZtPtr<ZtZipFileEntry> entry = createZipFileEntry();
            if (!entry)
                break;
            addEntry(entry);
            // The sizes follow the data: the next step reads the descriptor.
            if (entry->m_flags & ZtZipFileEntry::FLAG_DATA_DESCRIPTOR)
                findDataDescriptor(end);
            continue;
        }
        // Bytes before the first local header end the scan; bytes between a
        // member and the next record are passed over.
        if (m_entries.empty())
            break;
        std::streampos pos = in.tellg();
        if (pos == std::streampos(-1) || !skipToSignature(std::streamoff(pos) + 1, end))
            break;
    }
}

bool ZtZipFile::findDataDescriptor(std::streamoff end)
{
    std::istream& in = *m_stream;
    in.clear();
    std::streampos here = in.tellg();
    if (here == std::streampos(-1))
        return false;
    std::streamoff from = here;
    std::streamoff found = -1;
    if (m_noDescriptorFrom < 0 || from < m_noDescriptorFrom)
        found = findSignature(in, from, end, {ZtZipEntry::DATA_DESCRIPTOR_SIGNATURE});
    in.clear();
    if (found < 0) {
        // Without a signed descriptor the member keeps the local sizes; the
        // scan goes on from behind its header rather than from the end.
        if (m_noDescriptorFrom < 0 || from < m_noDescriptorFrom)
            m_noDescriptorFrom = from;
        in.seekg(from);
        return false;
    }
    in.seekg(found);
    return true;
}

bool ZtZipFile::skipToSignature(std::streamoff pos, std::streamoff end)
{
    std::istream& in = *m_stream;
    std::streamoff found = findSignature(in, pos, end,
                                         {ZtZipEntry::LOCAL_HEADER_SIGNATURE, ZtZipEntry::DIRECTORY_SIGNATURE,
                                          ZtZipEntry::END_DIRECTORY_SIGNATURE,
                                          ZtZipEntry::DATA_DESCRIPTOR_SIGNATURE});
    in.clear();
    if (found < 0)
        return false;
    in.seekg(found);
    return true;
}

} // namespace ZtCommonNS
