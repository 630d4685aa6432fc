// Classification of the compound files and ZIP archives that detection
// leaves unnamed; see containers.h. Compound files are read through the runtime's compound-file
// functions; ZIP archives by their local headers and central directory,
// every offset and size checked against the file in 64-bit arithmetic.
#include "containers.h"

#include "vyr_comm.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace txif {

namespace {

enum class Kind {
    None,
    Word,
    Excel,
    Excel95,
    PowerPoint,
    Msg,
    Protected,
    Compound,
    Docx,
    Xlsx,
    Pptx,
    Vsdx,
    Odt,
    Ods,
    Odp,
    Zip,
    WordPerfect,
    WorksWp,
    WorksDb
};

// How each kind is reported: as detection names it.
struct Report {
    Kind kind;
    int32_t formatId;
    int32_t major;
    const char* format;
    int32_t encrypted;
};

const Report kReports[] = {
    {Kind::Word, 308, 7, "Word 97", 0},
    {Kind::Excel, 321, 6, "Excel 97/2000/XP", 0},
    {Kind::Excel95, 188, 5, "Excel Ver.5/7(95)", 0},
    {Kind::PowerPoint, 316, 7, "PowerPoint 97/2000/XP", 0},
    {Kind::Msg, 368, 0, "MSG", 0},
    {Kind::Protected, 443, 0, "Protected Microsoft Office Document", 1},
    {Kind::Compound, 183, 0, "OLE Compound Document", 0},
    {Kind::Docx, 386, 2007, "Word 2007", 0},
    {Kind::Xlsx, 391, 2007, "Excel 2007", 0},
    {Kind::Pptx, 396, 2007, "PowerPoint 2007", 0},
    {Kind::Vsdx, 444, 2013, "Visio 2013", 0},
    {Kind::Odt, 406, 3, "Open Office 3.1 Writer", 0},
    {Kind::Ods, 403, 3, "Open Office 3.1 Calc", 0},
    {Kind::Odp, 405, 3, "Open Office 3.1 Presentation", 0},
    {Kind::Zip, 373, 0, "ZIP", 0},
    {Kind::WordPerfect, 354, 0, "WordPerfect 7/8/9", 0},
    {Kind::WorksWp, 357, 0, "MS Works 2000 WP", 0},
    {Kind::WorksDb, 358, 0, "MS Works 2000 DB", 0},
};

bool answer(Kind kind, Detection* out)
{
    for (const Report& r : kReports) {
        if (r.kind != kind)
            continue;
        *out = Detection();
        out->info.adFormat = r.formatId;
        out->info.majorVersion = r.major;
        out->info.isEncripted = r.encrypted;
        std::snprintf(out->info.adFormatString, sizeof out->info.adFormatString, "%s", r.format);
        out->result = 0;
        for (const ADFORMATS* row = theADFormats; row->id != 0; ++row)
            if (row->id == r.formatId) {
                out->result = row->docClass;
                break;
            }
        return true;
    }
    return false;
}

uint16_t le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool startsWith(const std::string& s, const char* prefix)
{
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// Random access to the file; every read must be wholly inside it.
class Input
{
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

// ---- compound files -------------------------------------------------------

// The kind of document a storage holds, by the names of its own streams
// (a Word document embedded in a workbook's storage does not make the
// workbook a Word document).
Kind classifyNames(tag_VYR_STORAGE* storage)
{
    std::vector<std::string> names;
    char name[256];
    for (int i = 0; i < static_cast<int>(kMaxStorageChildren) &&
                    VYR_2OLEenumChild(storage, i, name, sizeof name, nullptr);
         ++i)
        names.push_back(name);
    auto has = [&names](const char* n) {
        return std::find(names.begin(), names.end(), n) != names.end();
    };
    if (has("PowerPoint Document"))
        return Kind::PowerPoint;
    if (has("WordDocument"))
        return Kind::Word;
    if (has("Workbook"))
        return Kind::Excel;
    if (has("Book"))
        return Kind::Excel95;
    for (const std::string& s : names)
        if (startsWith(s, "__substg1.0_"))
            return Kind::Msg;
    if (has("EncryptedPackage"))
        return Kind::Protected;
    // The stream names are case-sensitive: "Contents" is another format's.
    if (has("PerfectOffice_MAIN"))
        return Kind::WordPerfect;
    // "MN0" holds a Works database's records, or a Works 3 or 4 word-
    // processor document, which starts 04 FE or 06 FE and which no filter
    // reads. "CONTENTS" is a common name: a Works document's begins with its
    // chunk signature, as format detection checks it.
    auto head = [storage](const char* stream, uint8_t* b, int n) {
        VYR_2STREAM_STRUCT* s = VYR_2OLEopenStream(storage, stream);
        const int got = s ? VYR_2OLEreadStream(s, b, n) : 0;
        VYR_2OLEcloseStream(s);
        return got == n;
    };
    uint8_t b[8];
    if (has("MN0") && !(head("MN0", b, 2) && (b[0] == 0x04 || b[0] == 0x06) && b[1] == 0xFE))
        return Kind::WorksDb;
    if (has("CONTENTS") && head("CONTENTS", b, 8) &&
        (std::memcmp(b, "CHNKINK ", 8) == 0 || std::memcmp(b, "CHNKWKS ", 8) == 0))
        return Kind::WorksWp;
    // An embedded package: "Package" is the package itself, "\1Ole10Native"
    // a 4-byte length and then the data.
    auto holdsZip = [&head, &b](const char* stream, int at) {
        return head(stream, b, at + 4) && std::memcmp(b + at, "PK\x03\x04", 4) == 0;
    };
    if ((has("Package") && holdsZip("Package", 0)) ||
        (has("\x01Ole10Native") && holdsZip("\x01Ole10Native", 4)))
        return Kind::Zip;
    return Kind::Compound;
}

// ---- ZIP archives ---------------------------------------------------------

struct ZipFacts {
    bool contentTypes = false, word = false, xl = false, ppt = false, visio = false;
    Kind odf = Kind::None;
};

// An ODF package names its kind in the stored member "mimetype".
Kind odfFromMimetype(const Input& in, uint64_t dataOffset, uint64_t size)
{
    if (size == 0 || size > 256)
        return Kind::None;
    char buf[257];
    if (!in.readAt(dataOffset, buf, size))
        return Kind::None;
    std::string m(buf, size);
    while (!m.empty() && (m.back() == '\n' || m.back() == '\r' || m.back() == ' '))
        m.pop_back();
    if (m == "application/vnd.oasis.opendocument.text")
        return Kind::Odt;
    if (m == "application/vnd.oasis.opendocument.spreadsheet")
        return Kind::Ods;
    if (m == "application/vnd.oasis.opendocument.presentation")
        return Kind::Odp;
    return Kind::None;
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
Kind odfAtLocalHeader(const Input& in, uint64_t localOffset, uint64_t storedSize)
{
    uint8_t lh[30];
    if (!in.readAt(localOffset, lh, sizeof lh) || le32(lh) != 0x04034B50 || le16(lh + 8) != 0)
        return Kind::None;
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
        if (name == "mimetype" && method == 0 && f->odf == Kind::None)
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
        if (name == "mimetype" && le16(e + 10) == 0 && f->odf == Kind::None)
            f->odf = odfAtLocalHeader(in, le32(e + 42), le32(e + 20));
        pos = next;
    }
}

Kind classifyZip(const Input& in, const uint8_t* head, uint64_t headLen)
{
    ZipFacts f;
    scanLocalHeaders(in, head, headLen, &f);
    scanCentralDirectory(in, &f);
    if (f.contentTypes) {
        if (f.word)
            return Kind::Docx;
        if (f.xl)
            return Kind::Xlsx;
        if (f.ppt)
            return Kind::Pptx;
        if (f.visio)
            return Kind::Vsdx;
    }
    if (f.odf != Kind::None)
        return f.odf;
    return Kind::Zip;
}

const uint8_t kOleMagic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr uint64_t kHeadBytes = 8192;

} // namespace

bool classifyStorage(tag_VYR_STORAGE* storage, Detection* out)
{
    return storage && answer(classifyNames(storage), out);
}

bool classifyContainerFile(const char* path, Detection* out)
{
    if (!path)
        return false;
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    Input in(fd, static_cast<uint64_t>(st.st_size));
    uint8_t head[kHeadBytes];
    const uint64_t headLen = std::min<uint64_t>(in.size(), sizeof head);
    Kind kind = Kind::None;
    const bool read = in.readAt(0, head, headLen);
    if (read && headLen >= 4 && std::memcmp(head, "PK\x03\x04", 4) == 0)
        kind = classifyZip(in, head, headLen);
    close(fd);
    if (read && kind == Kind::None && headLen >= 512 && std::memcmp(head, kOleMagic, 8) == 0) {
        tag_VYR_STORAGE* root = VYR_2OLEopen(path);
        if (root) {
            kind = classifyNames(root);
            VYR_2OLEclose(root);
        }
    }
    return kind != Kind::None && answer(kind, out);
}

} // namespace txif
