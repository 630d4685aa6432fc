// The range tables of the predefined CMaps.
//
// The ranges are generated from the published CMap resources by
// tools/gen_cmap_tables.py into cmap_ranges.bin.z, which is linked into the
// library as it stands (see the assembler block below) and expanded once,
// on the first lookup, into sorted arrays that every later lookup only
// reads.
#include "cmap.h"

#include <zlib.h>

#include <cstring>
#include <vector>

// The compressed blob, placed in read-only data by the assembler so that no
// compiler has to parse half a megabyte of numbers.
asm(".section .rodata\n"
    ".balign 16\n"
    ".type qf_cmap_blob, @object\n"
    "qf_cmap_blob:\n"
    ".incbin \"" QF_CMAP_BLOB "\"\n"
    "qf_cmap_blob_end:\n"
    ".byte 0\n"
    ".previous\n");
extern "C" const unsigned char qf_cmap_blob[];
extern "C" const unsigned char qf_cmap_blob_end[];

namespace pdfres {

const CMapRow kRows[PR_CMAP_ROWS] = {
#include "cmap_rows.inc"
};

namespace {

uint32_t rd32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool readVar(const unsigned char*& p, const unsigned char* end, uint64_t& v)
{
    v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (p >= end)
            return false;
        unsigned char b = *p++;
        v |= uint64_t(b & 0x7F) << shift;
        if (!(b & 0x80))
            return true;
    }
    return false;
}

// Expands the blob. A blob that does not decode leaves every table empty
// (every code then maps to 0) rather than failing the process.
void expand(RangeTables& t)
{
    const size_t packed = size_t(qf_cmap_blob_end - qf_cmap_blob);
    std::vector<unsigned char> raw;
    uLongf rawLen = 0;
    // The inflated size is not stored; grow until it fits (it is about
    // twice the packed size).
    for (uLongf cap = packed * 2 + 4096; cap < (uLongf(1) << 28); cap *= 2) {
        raw.resize(cap);
        rawLen = cap;
        int rc = uncompress(raw.data(), &rawLen, qf_cmap_blob, packed);
        if (rc == Z_OK)
            break;
        if (rc != Z_BUF_ERROR)
            return;
        rawLen = 0;
    }
    if (rawLen < 16 || std::memcmp(raw.data(), "QFCM", 4) != 0 || rd32(&raw[4]) != 2)
        return;
    const unsigned char* p = raw.data() + 16;
    const unsigned char* end = raw.data() + rawLen;
    uint32_t tables = rd32(&raw[8]);
    uint32_t total = rd32(&raw[12]);
    if (uint64_t(tables) * 4 > uint64_t(end - p) || uint64_t(total) * 3 > uint64_t(end - p))
        return;
    std::vector<uint32_t> counts(tables);
    for (uint32_t i = 0; i < tables; ++i, p += 4)
        counts[i] = rd32(p);
    std::vector<uint32_t> first, last, cid;
    std::vector<uint32_t> start(tables + 1, 0);
    first.reserve(total);
    last.reserve(total);
    cid.reserve(total);
    for (uint32_t i = 0; i < tables; ++i) {
        start[i] = uint32_t(first.size());
        uint64_t prevEnd = 0, prevCid = 0;
        for (uint32_t k = 0; k < counts[i]; ++k) {
            uint64_t gap, len, zz;
            if (!readVar(p, end, gap) || !readVar(p, end, len) || !readVar(p, end, zz))
                return;
            uint64_t lo = prevEnd + gap, hi = lo + len;
            int64_t d = (zz & 1) ? -int64_t((zz + 1) >> 1) : int64_t(zz >> 1);
            uint64_t c = uint64_t(int64_t(prevCid) + d);
            if (hi > 0xFFFFFFFFu || c > 0xFFFFFFFFu || first.size() >= total)
                return;
            first.push_back(uint32_t(lo));
            last.push_back(uint32_t(hi));
            cid.push_back(uint32_t(c));
            prevEnd = hi + 1;
            prevCid = c;
        }
    }
    start[tables] = uint32_t(first.size());
    t.first.swap(first);
    t.last.swap(last);
    t.cid.swap(cid);
    t.start.swap(start);
}

} // namespace

const RangeTables& rangeTables()
{
    // Built once, by whichever thread comes first; the others wait for it.
    static const RangeTables tables = [] {
        RangeTables t;
        expand(t);
        return t;
    }();
    return tables;
}

} // namespace pdfres
