// TEMPORARY format probe of the dispatcher; the detection library replaces it.
//
// It reads the first 8 KiB of a file and, for compound files, the directory
// (following its sector chain through the FAT) and, for ZIP archives, the
// central directory at the end. Every offset, count and chain read from the
// file is checked against the file size in 64-bit arithmetic, and every walk
// has a visited set or a hard bound, so a damaged file ends as "unknown" or
// as the best guess from what could be read, never in a loop.
#include "probe.h"

#include "vyr_comm.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace txif {

namespace {

// The numbering of FormatCode is the dispatcher's own until the detection
// issue settles it. Fixed already: HTML 1000; Word 97-2003 5001 (the Word
// filter gives 5000 a meaning of its own: extract every embedded object);
// Excel in a compound file 6001 (6000 is a plain BIFF record file);
// PowerPoint 7001. The rest follow families: 1xxx text and markup, 2xxx PDF,
// 3xxx mail, 4xxx containers, 8xxx OOXML, 9xxx ODF.
const FormatRow kFormats[] = {
    {Format::Unknown, nullptr, 0, "", 0, -1},
    {Format::Text, "text", 1100, "TEXT", 0, 27},
    {Format::Html, "html", 1000, "HTML", 210, 1},
    {Format::Rtf, nullptr, 1200, "Microsoft RTF", 45, 1},
    {Format::Pdf, "pdf", 2000, "PDF unknown version", 200, 1},
    {Format::Eml, "eml", 3000, "EML", 367, 1},
    {Format::Msg, "msg", 3100, "MSG", 368, 1},
    {Format::Zip, nullptr, 4000, "ZIP", 373, 1},
    {Format::Compound, nullptr, 4100, "OLE Compound Document", 183, 8},
    {Format::Word, "doc", 5001, "Word 97", 308, 22},
    {Format::Excel, "xls", 6001, "Excel 97/2000/XP", 321, 2},
    {Format::Excel95, "xls", 6001, "Excel Ver.5/7(95)", 188, 2},
    {Format::PowerPoint, "ppt", 7001, "PowerPoint 97/2000/XP", 316, 6},
    {Format::Docx, "docx2016", 8000, "Word 2007", 386, 1},
    {Format::Xlsx, "xlsx", 8100, "Excel 2007", 391, 2},
    {Format::Pptx, "pptx2013", 8200, "PowerPoint 2007", 396, 6},
    {Format::Vsdx, "vsd2013", 8300, "Visio 2013", 444, 1},
    {Format::ProtectedOffice, nullptr, 8900, "Protected Microsoft Office Document", 443, 13},
    {Format::Odt, "odt", 9000, "Open Office 3.1 Writer", 406, 1},
    {Format::Ods, "ods", 9100, "Open Office 3.1 Calc", 403, 2},
    {Format::Odp, "odp", 9200, "Open Office 3.1 Presentation", 405, 6},
};

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void copyText(char* dst, size_t room, const char* src)
{
    size_t n = std::strlen(src);
    if (n >= room)
        n = room - 1;
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

// Random access to the probed file; every read must be wholly inside it.
class Input {
public:
    Input(int fd, uint64_t size) : fd_(fd), size_(size) {}
    uint64_t size() const { return size_; }

    bool readAt(uint64_t offset, void* buf, uint64_t n) const
    {
        if (offset > size_ || n > size_ - offset)
            return false;
        uint8_t* out = static_cast<uint8_t*>(buf);
        while (n > 0) {
            ssize_t got = pread(fd_, out, n, static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false; // an error, or the file shrank meanwhile
            out += got;
            offset += static_cast<uint64_t>(got);
            n -= static_cast<uint64_t>(got);
        }
        return true;
    }

private:
    int fd_;
    uint64_t size_;
};

bool startsWith(const std::string& s, const char* prefix)
{
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// ---- compound files -------------------------------------------------------

const uint8_t kOleMagic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr uint32_t kMaxRegularSector = 0xFFFFFFFA; // higher values mark chain ends and tables
constexpr uint32_t kNoStream = 0xFFFFFFFF;
constexpr uint32_t kHeaderDifatEntries = 109;

struct DirEntry {
    std::string name; // ASCII view of the UTF-16 name; other characters become '?'
    uint8_t type;
    uint32_t left, right, child;
};

class CompoundFile {
public:
    CompoundFile(const Input& in, const uint8_t* header) : in_(in)
    {
        std::memcpy(header_, header, sizeof header_);
        shift_ = le16(header_ + 0x1E);
    }

    // Only the two sector sizes the format defines are accepted; anything
    // else is damage, and a shift of 13 or more would make sizes explode.
    bool valid() const { return shift_ == 9 || shift_ == 12; }

    // Reads the directory along its chain. False when not even the first
    // directory sector can be read.
    bool readDirectory(std::vector<DirEntry>* entries) const
    {
        const uint64_t sectorSize = uint64_t(1) << shift_;
        const uint64_t maxSectors = uint64_t(kMaxDirectoryEntries) * 128 / sectorSize;
        std::vector<uint8_t> sector(sectorSize);
        std::unordered_set<uint32_t> visited;
        uint32_t s = le32(header_ + 0x30);
        while (s < kMaxRegularSector && visited.size() < maxSectors) {
            if (!visited.insert(s).second)
                break; // a loop in the chain: keep what was read
            uint64_t offset;
            if (!sectorOffset(s, &offset))
                break;
            uint64_t n = std::min<uint64_t>(sectorSize, in_.size() - offset);
            std::fill(sector.begin(), sector.end(), 0);
            if (!in_.readAt(offset, sector.data(), n))
                break;
            for (uint64_t pos = 0; pos + 128 <= n; pos += 128)
                entries->push_back(parseEntry(sector.data() + pos));
            if (!nextSector(s, &s))
                break;
        }
        return !entries->empty();
    }

private:
    static DirEntry parseEntry(const uint8_t* p)
    {
        DirEntry e;
        uint16_t nameBytes = le16(p + 0x40);
        // The stored length counts the terminating NUL; anything odd or over
        // the 64-byte field is damage and leaves the name empty.
        if (nameBytes >= 2 && nameBytes <= 64 && nameBytes % 2 == 0) {
            for (unsigned i = 0; i + 1 < nameBytes / 2u; ++i) {
                uint16_t u = le16(p + 2 * i);
                if (u == 0)
                    break;
                e.name += u < 0x80 ? static_cast<char>(u) : '?';
            }
        }
        e.type = p[0x42];
        e.left = le32(p + 0x44);
        e.right = le32(p + 0x48);
        e.child = le32(p + 0x4C);
        return e;
    }

    // Sector s lies at (s + 1) << shift; the last sector may be cut short
    // by the end of the file.
    bool sectorOffset(uint32_t s, uint64_t* offset) const
    {
        if (s >= kMaxRegularSector)
            return false;
        uint64_t o = (uint64_t(s) + 1) << shift_;
        if (o >= in_.size())
            return false;
        *offset = o;
        return true;
    }

    bool readU32(uint64_t offset, uint32_t* v) const
    {
        uint8_t b[4];
        if (!in_.readAt(offset, b, 4))
            return false;
        *v = le32(b);
        return true;
    }

    // The sector holding FAT block `index`: the first 109 are listed in the
    // header, the rest in the chain of DIFAT sectors.
    bool fatSector(uint64_t index, uint32_t* out) const
    {
        if (index < kHeaderDifatEntries) {
            *out = le32(header_ + 0x4C + 4 * index);
            return *out < kMaxRegularSector;
        }
        const uint64_t perDifat = (uint64_t(1) << shift_) / 4 - 1; // last slot links on
        uint64_t rest = index - kHeaderDifatEntries;
        uint32_t ds;
        uint64_t offset;
        if (!difatSector(rest / perDifat, &ds) || !sectorOffset(ds, &offset) ||
            !readU32(offset + (rest % perDifat) * 4, out))
            return false;
        return *out < kMaxRegularSector;
    }

    // The hop-th sector of the DIFAT chain. The chain is followed once and
    // remembered, with a visited set, and never further than the header's
    // count or than a file of this size could need.
    bool difatSector(uint64_t hop, uint32_t* out) const
    {
        const uint64_t perFat = (uint64_t(1) << shift_) / 4;
        const uint64_t perDifat = perFat - 1;
        const uint64_t fatSectors = (in_.size() >> shift_) / perFat + 1;
        const uint64_t needed = fatSectors > kHeaderDifatEntries
                                    ? (fatSectors - kHeaderDifatEntries) / perDifat + 1
                                    : 0;
        if (hop >= std::min<uint64_t>(le32(header_ + 0x48), needed))
            return false;
        while (difat_.size() <= hop) {
            if (difatEnded_)
                return false;
            uint32_t next = le32(header_ + 0x44);
            uint64_t offset;
            if (!difat_.empty() && (!sectorOffset(difat_.back(), &offset) ||
                                    !readU32(offset + perDifat * 4, &next)))
                next = kNoStream;
            if (next >= kMaxRegularSector || !difatSeen_.insert(next).second) {
                difatEnded_ = true; // the end, damage or a loop
                return false;
            }
            difat_.push_back(next);
        }
        *out = difat_[hop];
        return true;
    }

    bool nextSector(uint32_t s, uint32_t* next) const
    {
        const uint64_t perFat = (uint64_t(1) << shift_) / 4;
        uint32_t fs;
        uint64_t offset;
        if (!fatSector(s / perFat, &fs) || !sectorOffset(fs, &offset))
            return false;
        return readU32(offset + (s % perFat) * 4, next);
    }

    const Input& in_;
    uint8_t header_[512];
    uint16_t shift_;
    mutable std::vector<uint32_t> difat_;
    mutable std::unordered_set<uint32_t> difatSeen_;
    mutable bool difatEnded_ = false;
};

// Names of the root storage's direct children: the formats are told by the
// streams at the top (a Word document embedded in a workbook must not make
// the workbook a Word document).
std::vector<std::string> rootChildren(const std::vector<DirEntry>& entries)
{
    std::vector<std::string> names;
    if (entries.empty() || entries[0].type != 5)
        return names;
    std::vector<bool> seen(entries.size(), false);
    std::vector<uint32_t> todo{entries[0].child};
    while (!todo.empty()) {
        uint32_t id = todo.back();
        todo.pop_back();
        if (id == kNoStream || id >= entries.size() || seen[id])
            continue; // outside the directory, or a cycle in the sibling tree
        seen[id] = true;
        names.push_back(entries[id].name);
        todo.push_back(entries[id].left);
        todo.push_back(entries[id].right);
    }
    return names;
}

// The format of a compound document from the names of the entries of its
// storage (the root of a file, or an embedded object's storage). holdsZip
// tells whether the named stream holds a ZIP archive; null: not looked at.
Format classifyCompound(const std::vector<std::string>& names,
                        const std::function<bool(const std::string&, uint64_t)>& holdsZip)
{
    auto has = [&names](const char* n) {
        for (const std::string& s : names)
            if (s == n)
                return true;
        return false;
    };
    // The order follows the detection library's stream table.
    if (has("PowerPoint Document"))
        return Format::PowerPoint;
    if (has("WordDocument"))
        return Format::Word;
    if (has("Workbook"))
        return Format::Excel;
    if (has("Book"))
        return Format::Excel95;
    for (const std::string& s : names)
        if (startsWith(s, "__substg1.0_"))
            return Format::Msg;
    if (has("EncryptedPackage"))
        return Format::ProtectedOffice;
    // An embedded package: "Package" is the package itself, "\1Ole10Native"
    // a 4-byte length and then the data.
    if (holdsZip && ((has("Package") && holdsZip("Package", 0)) ||
                     (has("\001Ole10Native") && holdsZip("\001Ole10Native", 4))))
        return Format::Zip;
    return Format::Compound;
}

Format probeCompound(const Input& in, const uint8_t* head, uint64_t headLen)
{
    if (headLen < 512)
        return Format::Unknown;
    CompoundFile cf(in, head);
    if (!cf.valid())
        return Format::Unknown;
    std::vector<DirEntry> entries;
    if (!cf.readDirectory(&entries))
        return Format::Unknown;
    if (entries[0].type != 5)
        return Format::Unknown;
    // A package stream at the root of a file makes it no ZIP file: the
    // file stays a compound file.
    return classifyCompound(rootChildren(entries), nullptr);
}

// ---- ZIP archives ---------------------------------------------------------

struct ZipFacts {
    bool contentTypes = false, word = false, xl = false, ppt = false, visio = false;
    Format odf = Format::Unknown;
};

// An ODF package names its kind in the stored member "mimetype".
Format odfFromMimetype(const Input& in, uint64_t dataOffset, uint64_t size)
{
    if (size == 0 || size > 256)
        return Format::Unknown;
    char buf[257];
    if (!in.readAt(dataOffset, buf, size))
        return Format::Unknown;
    std::string m(buf, size);
    while (!m.empty() && (m.back() == '\n' || m.back() == '\r' || m.back() == ' '))
        m.pop_back();
    if (m == "application/vnd.oasis.opendocument.text")
        return Format::Odt;
    if (m == "application/vnd.oasis.opendocument.spreadsheet")
        return Format::Ods;
    if (m == "application/vnd.oasis.opendocument.presentation")
        return Format::Odp;
    return Format::Unknown;
}

void noteMember(const std::string& name, ZipFacts* f)
{
    if (name == "[Content_Types].xml")
        f->contentTypes = true;
    else if (startsWith(name, "word/"))
        f->word = true;
    else if (startsWith(name, "xl/"))
        f->xl = true;
    else if (startsWith(name, "ppt/"))
        f->ppt = true;
    else if (startsWith(name, "visio/"))
        f->visio = true;
}

// The "mimetype" member read through its local header.
Format odfAtLocalHeader(const Input& in, uint64_t localOffset, uint64_t storedSize)
{
    uint8_t lh[30];
    if (!in.readAt(localOffset, lh, sizeof lh) || le32(lh) != 0x04034B50 || le16(lh + 8) != 0)
        return Format::Unknown;
    return odfFromMimetype(in, localOffset + 30 + le16(lh + 26) + le16(lh + 28), storedSize);
}

// Local headers that lie wholly in the window, one after the other.
void scanLocalHeaders(const Input& in, const uint8_t* head, uint64_t headLen, ZipFacts* f)
{
    uint64_t pos = 0;
    while (pos + 30 <= headLen && le32(head + pos) == 0x04034B50) {
        uint16_t flags = le16(head + pos + 6);
        uint16_t method = le16(head + pos + 8);
        uint64_t csize = le32(head + pos + 18);
        uint64_t nameLen = le16(head + pos + 26);
        uint64_t extraLen = le16(head + pos + 28);
        if (pos + 30 + nameLen > headLen)
            break;
        std::string name(reinterpret_cast<const char*>(head + pos + 30), nameLen);
        noteMember(name, f);
        if (name == "mimetype" && method == 0 && f->odf == Format::Unknown)
            f->odf = odfFromMimetype(in, pos + 30 + nameLen + extraLen, csize);
        if (flags & 0x8)
            break; // sizes follow the data: the next header cannot be found
        pos += 30 + nameLen + extraLen + csize;
    }
}

// The central directory, found through the end record in the last 64 KiB.
void scanCentralDirectory(const Input& in, ZipFacts* f)
{
    const uint64_t size = in.size();
    const uint64_t tailLen = std::min<uint64_t>(size, 0xFFFF + 22);
    std::vector<uint8_t> tail(tailLen);
    if (tailLen < 22 || !in.readAt(size - tailLen, tail.data(), tailLen))
        return;
    uint64_t eocd = tailLen - 22;
    while (le32(tail.data() + eocd) != 0x06054B50) {
        if (eocd == 0)
            return;
        --eocd;
    }
    uint64_t cdSize = le32(tail.data() + eocd + 12);
    uint64_t cdOffset = le32(tail.data() + eocd + 16);
    if (cdOffset > size || cdSize > size - cdOffset)
        return; // damaged, or a ZIP64 archive: the local headers must do
    cdSize = std::min(cdSize, kMaxCentralDirectory);
    std::vector<uint8_t> cd(cdSize);
    if (!in.readAt(cdOffset, cd.data(), cdSize))
        return;
    uint64_t pos = 0;
    while (pos + 46 <= cdSize && le32(cd.data() + pos) == 0x02014B50) {
        const uint8_t* e = cd.data() + pos;
        uint64_t nameLen = le16(e + 28);
        uint64_t next = pos + 46 + nameLen + le16(e + 30) + le16(e + 32);
        if (pos + 46 + nameLen > cdSize)
            break;
        std::string name(reinterpret_cast<const char*>(e + 46), nameLen);
        noteMember(name, f);
        if (name == "mimetype" && le16(e + 10) == 0 && f->odf == Format::Unknown)
            f->odf = odfAtLocalHeader(in, le32(e + 42), le32(e + 20));
        pos = next;
    }
}

Format probeZip(const Input& in, const uint8_t* head, uint64_t headLen)
{
    ZipFacts f;
    scanLocalHeaders(in, head, headLen, &f);
    scanCentralDirectory(in, &f);
    if (f.contentTypes) {
        if (f.word)
            return Format::Docx;
        if (f.xl)
            return Format::Xlsx;
        if (f.ppt)
            return Format::Pptx;
        if (f.visio)
            return Format::Vsdx;
    }
    if (f.odf != Format::Unknown)
        return f.odf;
    return Format::Zip;
}

// ---- signatures and text ----------------------------------------------------

bool isSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

uint8_t lower(uint8_t c) { return (c >= 'A' && c <= 'Z') ? static_cast<uint8_t>(c + 32) : c; }

bool matchNoCase(const uint8_t* p, uint64_t len, const char* word)
{
    uint64_t n = std::strlen(word);
    if (n > len)
        return false;
    for (uint64_t i = 0; i < n; ++i)
        if (lower(p[i]) != static_cast<uint8_t>(word[i]))
            return false;
    return true;
}

// Finds `what` in p[0, len); returns its position or len.
uint64_t find(const uint8_t* p, uint64_t len, const char* what)
{
    uint64_t n = std::strlen(what);
    for (uint64_t i = 0; i + n <= len; ++i)
        if (std::memcmp(p + i, what, n) == 0)
            return i;
    return len;
}

// The PDF version text as the detection library names it.
void pdfVersion(const uint8_t* p, uint64_t len, char* out, size_t room)
{
    if (len >= 3 && p[0] == '1' && p[1] == '.' && p[2] >= '0' && p[2] <= '7') {
        char v[8] = {'P', 'D', 'F', '1', '.', static_cast<char>(p[2]), '\0'};
        copyText(out, room, v);
    } else {
        copyText(out, room, "PDF unknown version");
    }
}

bool isHtml(const uint8_t* head, uint64_t headLen)
{
    uint64_t len = std::min(headLen, kSignatureWindow);
    uint64_t i = 0;
    if (len >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF)
        i = 3;
    // White space, an XML declaration and comments may come first.
    for (;;) {
        while (i < len && isSpace(head[i]))
            ++i;
        if (matchNoCase(head + i, len - i, "<?xml")) {
            uint64_t end = find(head + i, len - i, "?>");
            if (end == len - i)
                return false;
            i += end + 2;
        } else if (matchNoCase(head + i, len - i, "<!--")) {
            uint64_t end = find(head + i, len - i, "-->");
            if (end == len - i)
                return false;
            i += end + 3;
        } else {
            break;
        }
    }
    const uint8_t* p = head + i;
    uint64_t rest = len - i;
    if (matchNoCase(p, rest, "<!doctype")) {
        uint64_t j = 9;
        if (j >= rest || !isSpace(p[j]))
            return false;
        while (j < rest && isSpace(p[j]))
            ++j;
        return matchNoCase(p + j, rest - j, "html");
    }
    for (const char* tag : {"<html", "<head", "<body"}) {
        if (matchNoCase(p, rest, tag)) {
            uint64_t n = std::strlen(tag);
            return n == rest || p[n] == '>' || isSpace(p[n]); // not "<header>"
        }
    }
    return false;
}

bool isMail(const uint8_t* head, uint64_t headLen)
{
    static const char* const known[] = {"from", "received", "return-path", "mime-version",
                                        "message-id", "subject", "date", "to", "cc",
                                        "reply-to", "sender", "delivered-to"};
    uint64_t pos = 0;
    int headers = 0;
    while (pos < headLen) {
        uint64_t end = pos;
        while (end < headLen && head[end] != '\n')
            ++end;
        if (end == headLen && headLen == kHeadBytes)
            break; // a line cut by the window is not judged
        uint64_t lineEnd = end;
        if (lineEnd > pos && head[lineEnd - 1] == '\r')
            --lineEnd;
        if (lineEnd == pos)
            break; // the blank line that ends the header block
        const uint8_t* line = head + pos;
        uint64_t n = lineEnd - pos;
        if (line[0] == ' ' || line[0] == '\t') {
            if (headers == 0)
                return false; // continuation of nothing
        } else {
            uint64_t colon = 0;
            while (colon < n && line[colon] > 32 && line[colon] < 127 && line[colon] != ':')
                ++colon;
            if (colon == 0 || colon == n || line[colon] != ':')
                return false;
            if (headers == 0) {
                bool ok = false;
                for (const char* k : known)
                    ok = ok || (std::strlen(k) == colon && matchNoCase(line, colon, k));
                if (!ok)
                    return false;
            }
            ++headers;
        }
        for (uint64_t k = 0; k < n; ++k)
            if (line[k] == 0)
                return false;
        pos = end + 1;
    }
    return headers >= 2;
}

// Strict UTF-8 (no overlong forms, surrogates or values above U+10FFFF); a
// sequence cut by the end of the window is accepted when the file goes on.
bool isUtf8(const uint8_t* p, uint64_t len, bool windowCut)
{
    uint64_t i = 0;
    while (i < len) {
        uint8_t c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int n;
        uint32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        for (int k = 1; k <= n; ++k) {
            if (i + k >= len)
                return windowCut;
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

// Text: no NUL bytes and few control characters, or a byte-order mark.
bool isText(const uint8_t* head, uint64_t headLen, bool windowCut, char* sub, size_t room)
{
    if (headLen >= 2 && ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF))) {
        copyText(sub, room, "UTF-16");
        return true;
    }
    uint64_t start = 0;
    if (headLen >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF)
        start = 3;
    uint64_t controls = 0;
    for (uint64_t i = start; i < headLen; ++i) {
        uint8_t c = head[i];
        if (c == 0)
            return false;
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0x0B &&
             c != 0x1B) || c == 0x7F)
            ++controls;
    }
    // A stray control character is tolerated; binary data has them by the dozen.
    if (controls * 50 > headLen - start)
        return false;
    if (isUtf8(head + start, headLen - start, windowCut))
        copyText(sub, room, "UTF-8");
    return true;
}

Format classify(const Input& in, const uint8_t* head, uint64_t headLen, ProbeResult* out)
{
    if (headLen == 0)
        return Format::Text; // empty files go to the text filter, which answers 3003
    if (headLen >= 8 && std::memcmp(head, kOleMagic, 8) == 0)
        return probeCompound(in, head, headLen);
    if (headLen >= 4 && std::memcmp(head, "PK\x03\x04", 4) == 0)
        return probeZip(in, head, headLen);
    uint64_t window = std::min(headLen, kSignatureWindow);
    uint64_t pdf = find(head, window, "%PDF-");
    if (pdf < window) {
        pdfVersion(head + pdf + 5, headLen - pdf - 5, out->docFormat, sizeof out->docFormat);
        return Format::Pdf;
    }
    if (headLen >= 5 && std::memcmp(head, "{\\rtf", 5) == 0)
        return Format::Rtf;
    if (isHtml(head, headLen))
        return Format::Html;
    if (isMail(head, headLen))
        return Format::Eml;
    if (isText(head, headLen, headLen < in.size(), out->subFormat, sizeof out->subFormat))
        return Format::Text;
    return Format::Unknown;
}

} // namespace

const FormatRow* lookupFormat(Format format)
{
    for (const FormatRow& row : kFormats)
        if (row.format == format)
            return &row;
    return &kFormats[0];
}

int probeStorage(tag_VYR_STORAGE* storage, ProbeResult* out)
{
    if (!out)
        return QF_ERR_ARGUMENT;
    std::memset(out, 0, sizeof *out);
    out->format = Format::Unknown;
    if (!storage)
        return QF_ERR_OPEN_INPUT;
    std::vector<std::string> names;
    char name[256];
    for (int i = 0; i < static_cast<int>(kMaxDirectoryEntries) &&
                    VYR_2OLEenumChild(storage, i, name, sizeof name, nullptr);
         ++i)
        names.push_back(name);
    auto holdsZip = [storage](const std::string& stream, uint64_t at) {
        VYR_2STREAM_STRUCT* s = VYR_2OLEopenStream(storage, stream.c_str());
        if (!s)
            return false;
        uint8_t b[8];
        int got = VYR_2OLEreadStream(s, b, sizeof b);
        VYR_2OLEcloseStream(s);
        return got >= 0 && static_cast<uint64_t>(got) >= at + 4 &&
               std::memcmp(b + at, "PK\x03\x04", 4) == 0;
    };
    Format f = classifyCompound(names, holdsZip);
    out->format = f;
    copyText(out->docFormat, sizeof out->docFormat, lookupFormat(f)->docFormat);
    // An embedded package waits for the filters of its contents; a storage
    // without any known stream is of no known format.
    if (f == Format::Zip || f == Format::Compound)
        return QF_ERR_NO_FILTER;
    return QF_OK;
}

int probeFile(const char* path, ProbeResult* out)
{
    if (!path || !out)
        return QF_ERR_ARGUMENT;
    std::memset(out, 0, sizeof *out);
    out->format = Format::Unknown;
    // O_NONBLOCK keeps a FIFO from blocking the open; only regular files
    // are probed.
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return QF_ERR_OPEN_INPUT;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        close(fd);
        return QF_ERR_OPEN_INPUT;
    }
    Input in(fd, static_cast<uint64_t>(st.st_size));
    uint8_t head[kHeadBytes];
    uint64_t headLen = std::min<uint64_t>(in.size(), sizeof head);
    if (!in.readAt(0, head, headLen)) {
        close(fd);
        return QF_ERR_OPEN_INPUT;
    }
    Format f = classify(in, head, headLen, out);
    close(fd);
    out->format = f;
    if (f == Format::Unknown)
        return QF_ERR_NO_FILTER;
    if (f != Format::Pdf)
        copyText(out->docFormat, sizeof out->docFormat, lookupFormat(f)->docFormat);
    return QF_OK;
}

} // namespace txif
