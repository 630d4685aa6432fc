// The shared-string table of BIFF8 workbooks. The strings are not kept in
// memory: while the SST record and its CONTINUE records are read, each
// string is copied, its characters normalised to UTF-16, into a temporary
// file (created exclusively in the process's private folder, removed on
// every path). When the table is complete the file is mapped read-only and
// an offset table (4 bytes per string) is built, so that a LABELSST cell
// costs a lookup and a copy, not a seek and reads.
//
// Temporary-file layout: the SST's two counts (8 bytes), then per string
// cch (uint16), the option byte, the run count (uint16, with 0x08), the
// extended size (uint32, with 0x04), cch UTF-16LE units, 4 bytes per run,
// the extended data; little-endian throughout.
#include "xls_internal.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

namespace vyrxls {

namespace {

int writeTemp(COMDT* c, const uint8_t* p, size_t n)
{
    if (n == 0)
        return QF_OK;
    return std::fwrite(p, 1, n, c->sstFile) == n ? QF_OK : QF_ERR_WRITE;
}

// The header of the string at offset p of data (n bytes): its length,
// character count, option byte, run count and extended size; false when it
// does not lie wholly inside.
struct SstHeader {
    uint32_t length = 0; // header bytes
    uint32_t cch = 0;
    uint8_t opt = 0;
    uint32_t runs = 0;
    uint32_t ext = 0;
};

bool readHeader(const uint8_t* data, uint64_t n, uint64_t p, SstHeader* h)
{
    if (p > n || n - p < 3)
        return false;
    h->cch = Le16(data + p);
    h->opt = data[p + 2];
    h->length = 3;
    h->runs = h->ext = 0;
    if (h->opt & 0x08) {
        if (n - p < h->length + 2)
            return false;
        h->runs = Le16(data + p + h->length);
        h->length += 2;
    }
    if (h->opt & 0x04) {
        if (n - p < h->length + 4)
            return false;
        h->ext = Le32(data + p + h->length);
        h->length += 4;
    }
    return true;
}

// Copies (count == nullptr) or counts strings of SST data from offset p.
int copyStrings(COMDT* c, const uint8_t* d, int32_t len, int32_t p, uint32_t* count)
{
    std::vector<uint8_t> wide;
    if (c->walkLimit())
        c->stepCount = 0;
    while (p < len) {
        if (!c->step())
            return QF_ERR_WALK_LIMIT;
        if (c->sstCharsLeft == 0 && c->sstExtraLeft == 0) {
            SstHeader h;
            // A string's header never straddles two records.
            if (!readHeader(d, static_cast<uint64_t>(len), static_cast<uint64_t>(p), &h))
                return QF_OK;
            if (count) {
                ++*count;
            } else {
                int rc = writeTemp(c, d + p, h.length);
                if (rc != QF_OK)
                    return rc;
            }
            c->sstCharsLeft = static_cast<int32_t>(2 * h.cch);
            c->sstExtraLeft = static_cast<int32_t>(
                std::min<uint64_t>(4ull * h.runs + h.ext, static_cast<uint64_t>(INT32_MAX)));
            c->sstWide = (h.opt & 0x01) != 0;
            c->sstNewOptionByte = false;
            p += static_cast<int32_t>(h.length);
            continue;
        }
        if (c->sstCharsLeft > 0) {
            if (c->sstNewOptionByte) {
                c->sstWide = (d[p] & 0x01) != 0;
                c->sstNewOptionByte = false;
                if (++p >= len) {
                    c->sstNewOptionByte = true;
                    return QF_OK;
                }
            }
            const int32_t avail = len - p;
            int32_t used;
            if (!c->sstWide) {
                used = std::min(avail, c->sstCharsLeft / 2);
                if (!count) {
                    wide.resize(2 * static_cast<size_t>(used));
                    for (int32_t k = 0; k < used; ++k) {
                        wide[2 * static_cast<size_t>(k)] = d[p + k];
                        wide[2 * static_cast<size_t>(k) + 1] = 0;
                    }
                    int rc = writeTemp(c, wide.data(), wide.size());
                    if (rc != QF_OK)
                        return rc;
                }
                c->sstCharsLeft -= 2 * used;
            } else {
                used = std::min(avail, c->sstCharsLeft);
                if (!count) {
                    int rc = writeTemp(c, d + p, static_cast<size_t>(used));
                    if (rc != QF_OK)
                        return rc;
                }
                c->sstCharsLeft -= used;
            }
            p += used;
            if (c->sstCharsLeft == 1)
                return QF_ERR_IO; // a UTF-16 character split in two
            if (c->sstCharsLeft > 0) {
                c->sstNewOptionByte = true;
                return QF_OK;
            }
        }
        if (c->sstExtraLeft > 0) {
            const int32_t used = std::min(c->sstExtraLeft, len - p);
            if (!count) {
                int rc = writeTemp(c, d + p, static_cast<size_t>(used));
                if (rc != QF_OK)
                    return rc;
            }
            c->sstExtraLeft -= used;
            p += used;
        }
    }
    return QF_OK;
}

} // namespace

int GetSsNum(COMDT* c, const uint8_t* data, int32_t len, uint32_t* count)
{
    *count = 0;
    const int32_t chars = c->sstCharsLeft, extra = c->sstExtraLeft;
    const bool fresh = c->sstNewOptionByte, wide = c->sstWide;
    c->sstCharsLeft = c->sstExtraLeft = 0;
    c->sstNewOptionByte = false;
    int rc = copyStrings(c, data, len, 0, count);
    c->sstCharsLeft = chars;
    c->sstExtraLeft = extra;
    c->sstNewOptionByte = fresh;
    c->sstWide = wide;
    return rc == QF_ERR_WALK_LIMIT ? QF_OK : rc;
}

int AddSst(COMDT* c)
{
    if (!(c->flags & kFlagContinued)) {
        if (c->recLen < 8 || c->sstFile || c->sstCount > 0)
            return QF_OK;
        const int64_t limit = static_cast<int64_t>(c->input.size);
        int64_t count = Le32(&c->recData[0]);
        if (count < 1 || count > limit)
            count = Le32(&c->recData[4]);
        if (count < 1) {
            uint32_t n = 0;
            if (GetSsNum(c, &c->recData[8], c->recLen - 8, &n) != QF_OK)
                return QF_OK;
            count = n;
        }
        if (count < 1 || count > limit)
            return QF_OK;
        c->sstCount = static_cast<int32_t>(count);
        LogNumber(c, "SstNum=%d\n", c->sstCount);
        const char* made = (c->option1 & QF_OPT1_TMPNAM1) && c->fen && c->fen->OutPath[0]
                               ? VYR_ASC_tmpnam1(c->fen, c->sstFileName)
                               : VYR_ASC_tmpnam(c->sstFileName);
        if (!made) {
            c->sstFileName[0] = '\0';
            return QF_ERR_OPEN_OUTPUT;
        }
        c->sstFile = VYR_FileOpen(c->sstFileName, "wb+");
        if (!c->sstFile)
            return QF_ERR_OPEN_OUTPUT;
        LogLine(c, "Open Temporary File ComP->TmpFName\n");
        c->sstOffsets.assign(static_cast<size_t>(count) + 2, 0);
        c->sstCharsLeft = c->sstExtraLeft = 0;
        c->sstNewOptionByte = false;
        int rc = writeTemp(c, &c->recData[0], 8);
        if (rc != QF_OK)
            return rc;
        return copyStrings(c, c->recData.data(), c->recLen, 8, nullptr);
    }
    if (!c->sstFile || c->sstMap)
        return QF_OK;
    return copyStrings(c, c->recData.data(), c->recLen, 0, nullptr);
}

int GetSstPos(COMDT* c)
{
    if (c->sstCount == 0 || !c->sstFile || c->sstMap)
        return QF_OK;
    c->sstOffsets[0] = 8;
    int closed = VYR_FileClose(c->sstFile);
    c->sstFile = nullptr;
    if (closed != 0)
        return QF_ERR_OPEN_OUTPUT;
    c->sstFile = VYR_FileOpen(c->sstFileName, "rb");
    if (!c->sstFile)
        return QF_ERR_OPEN_INPUT;
    const int64_t size = VYR_FileTellSize(c->sstFile);
    if (size < 8)
        return QF_ERR_OPEN_INPUT;
    void* map =
        mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, fileno(c->sstFile), 0);
    if (map == MAP_FAILED)
        return QF_ERR_OPEN_INPUT;
    c->sstMap = static_cast<const uint8_t*>(map);
    c->sstMapSize = static_cast<uint64_t>(size);
    const uint64_t n = c->sstMapSize;
    uint64_t p = 8;
    SstHeader h;
    c->sstKnown = readHeader(c->sstMap, n, p, &h) ? 0 : -1;
    for (int32_t i = 1; i < c->sstCount && c->sstKnown == i - 1; ++i) {
        if (!readHeader(c->sstMap, n, p, &h))
            break;
        p += h.length + 2ull * h.cch + 4ull * h.runs + h.ext;
        // A string counts as known when its header lies in the file.
        if (!readHeader(c->sstMap, n, p, &h) || p > 0xFFFFFFFFull)
            break;
        c->sstOffsets[static_cast<size_t>(i)] = static_cast<uint32_t>(p);
        c->sstKnown = i;
    }
    return QF_OK;
}

int LabelSst(COMDT* c)
{
    if (c->recLen < 10)
        return QF_OK;
    const uint32_t index = Le32(&c->recData[6]);
    if (index >= static_cast<uint32_t>(c->sstCount))
        return QF_ERR_FORMAT;
    if (!c->sstMap || static_cast<int64_t>(index) > c->sstKnown)
        return QF_OK;
    const uint64_t n = c->sstMapSize;
    uint64_t p = c->sstOffsets[index];
    SstHeader h;
    if (!readHeader(c->sstMap, n, p, &h))
        return QF_ERR_READ;
    p += h.length;
    const uint64_t chars = 2ull * h.cch;
    if (n - p < chars)
        return QF_ERR_READ;
    SetText(c, c->sstMap + p, static_cast<size_t>(chars));
    int rc = CodeConvF(c, kTypeUtf16);
    if (rc != QF_OK || !(h.opt & 0x04) || !(c->option & 0x4))
        return rc;
    // The phonetic reading (the ExtRst of the extended data), in braces.
    p += chars + 4ull * h.runs;
    if (p > n || n - p < 14 || Le16(c->sstMap + p) != 1)
        return QF_OK;
    p += 12;
    const uint64_t pcch = Le16(c->sstMap + p);
    p += 2;
    if (pcch == 0 || n - p < 2 * pcch)
        return QF_OK;
    std::vector<uint8_t> braced;
    braced.reserve(static_cast<size_t>(2 * pcch + 4));
    braced.insert(braced.end(), {'{', 0});
    braced.insert(braced.end(), c->sstMap + p, c->sstMap + p + 2 * pcch);
    braced.insert(braced.end(), {'}', 0});
    SetText(c, braced.data(), braced.size());
    return CodeConvF(c, kTypeUtf16);
}

void CloseSst(COMDT* c, int* rc)
{
    if (c->sstMap) {
        munmap(const_cast<uint8_t*>(c->sstMap), static_cast<size_t>(c->sstMapSize));
        c->sstMap = nullptr;
        c->sstMapSize = 0;
    }
    if (c->sstFile) {
        if (VYR_FileClose(c->sstFile) != 0 && rc && *rc == QF_OK)
            *rc = QF_ERR_OPEN_OUTPUT;
        c->sstFile = nullptr;
    }
    if (c->sstFileName[0]) {
        VYR_ASC_remove(c->sstFileName);
        c->sstFileName[0] = '\0';
        LogLine(c, "Close Temporary File \n");
    }
    c->sstOffsets.clear();
    c->sstCount = 0;
    c->sstKnown = -1;
}

} // namespace vyrxls
