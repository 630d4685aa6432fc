// The container of AC1024 drawings: a masked header block, a compressed
// page map and section map, and sections split into data pages of at most
// 0x7400 bytes, all compressed with the R2004 variant of LZ77.
//
// Every offset, page number and size comes from the file and is checked
// against the file buffer, the page table or the structure it lies in; a
// decoder step that would reach outside its source or destination ends the
// decoding of that block.
#include "dwg_internal.h"

#include <algorithm>
#include <cstring>

namespace vyrdwg {

namespace {

constexpr int64_t kHeaderAt = 0x80;
constexpr int64_t kPageBase = 0x100;
constexpr int64_t kPageHeader = 32;
constexpr int64_t kSystemHeader = 20;
constexpr int64_t kDataPage = 0x7400;
// Page numbers above this are no pages (the format's gaps have negative ones).
constexpr int64_t kMaxPageNumber = 2047;
// The largest structure or section gathered.
constexpr int64_t kMaxSection = int64_t(1) << 28;

// The most bytes n compressed bytes can decode to: a back-reference whose
// extended length takes k zero bytes copies at most 0xFF bytes per byte of
// its operands, every other instruction less.
int64_t decodeBound(int64_t n)
{
    return n <= 0 ? 0 : n * 0x100 + 0x100;
}

const char* const kSectionNames[kSecCount] = {"AcDb:Header", "AcDb:AuxHeader", "AcDb:Classes",
                                              "AcDb:Handles", "AcDb:AcDbObjects"};

// An extended length: every zero byte adds 0xFF, the first other byte is
// added and ends it. false when the source ends first.
bool getCount(const uint8_t* src, size_t srcLen, size_t* s, int64_t* count)
{
    while (*s < srcLen) {
        const uint8_t b = src[(*s)++];
        if (b != 0) {
            *count += b;
            return true;
        }
        *count += 0xFF;
    }
    return false;
}

bool getWord(const uint8_t* src, size_t srcLen, size_t* s, uint32_t* w)
{
    if (srcLen - *s < 2)
        return false;
    *w = GetWord(src + *s);
    *s += 2;
    return true;
}

// The system page at file offset at (20-byte header, then the compressed
// data) into out: decompressed size + 5 zeroed bytes, of which the
// decompressed size + 4 count. false when it does not lie in the file.
bool decodeSystemPage(DwgContext* ctx, int64_t at, std::vector<uint8_t>& out, int64_t* size)
{
    const int64_t fileSize = static_cast<int64_t>(ctx->FileSize);
    if (at < 0 || at > fileSize - kSystemHeader)
        return false;
    const uint8_t* page = ctx->FileBuf.get() + at;
    int64_t d = static_cast<uint32_t>(GetDWord(page + 4));
    const int64_t c = static_cast<uint32_t>(GetDWord(page + 8));
    if (d > kMaxSection)
        return false;
    // The 3-byte end marker is never decoded.
    const int64_t srcLen =
        std::max<int64_t>(0, std::min<int64_t>(c - 3, fileSize - at - kSystemHeader));
    // A stated size beyond what the page's bytes decode to would only be
    // zeros: the map is held at the size its data can reach.
    d = std::min(d, decodeBound(srcLen));
    out.assign(static_cast<size_t>(d) + 5, 0);
    DoDecode(page + kSystemHeader, static_cast<size_t>(srcLen), out.data(),
             static_cast<size_t>(d) + 4);
    *size = d + 4;
    return true;
}

// The offset of the name field of the named description in the section
// map; -1 when there is none.
int64_t findSectionDescription(const std::vector<uint8_t>& map, const char* name)
{
    const int64_t len = static_cast<int64_t>(map.size());
    if (len < kSystemHeader)
        return -1;
    const int64_t count = static_cast<uint32_t>(GetDWord(map.data()));
    const size_t nameLen = std::strlen(name) + 1;
    int64_t at = kSystemHeader;
    for (int64_t i = 0; i < count && at <= len - 96; ++i) {
        if (std::memcmp(map.data() + at + 32, name, nameLen) == 0)
            return at + 32;
        const int64_t pages = static_cast<uint32_t>(GetDWord(map.data() + at + 8));
        if (pages > (len - at - 96) / 16)
            return -1;
        at += 96 + 16 * pages;
    }
    return -1;
}

// Section index into Section[index]; an absent description leaves it empty.
// The buffer grows page by page: a description may claim far more than its
// pages hold, and may list one page many times. A page is decoded once in
// the whole container, and each takes no more room than its data in the
// file can decode to; a page listed again ends the section like a page
// that is not in the file.
void gatherSection(DwgContext* ctx, int index, std::vector<bool>& used)
{
    std::vector<uint8_t>& sec = ctx->Section[index];
    sec.clear();
    const std::vector<uint8_t>& map = ctx->SectionMap;
    const int64_t nameAt = findSectionDescription(map, kSectionNames[index]);
    if (nameAt < 0)
        return;
    const uint8_t* desc = map.data() + nameAt - 32;
    const int64_t size = static_cast<uint32_t>(GetDWord(desc));
    const int64_t pages = static_cast<uint32_t>(GetDWord(desc + 8));
    // The page records lie in the map, and a section holds no more than its
    // pages decode to.
    const int64_t recordsRoom = static_cast<int64_t>(map.size()) - (nameAt - 32) - 96;
    if (pages > recordsRoom / 16 || size > kMaxSection || size > pages * kDataPage)
        return;
    const int64_t fileSize = static_cast<int64_t>(ctx->FileSize);
    int64_t remaining = size, fill = 0;
    for (int64_t i = 0; i < pages && remaining > 0; ++i) {
        const uint8_t* rec = desc + 96 + 16 * i;
        const int64_t number = GetDWord(rec);
        const int64_t dataSize = static_cast<uint32_t>(GetDWord(rec + 4));
        if (number < 0 || number >= static_cast<int64_t>(ctx->PageTable.size()) ||
            used[static_cast<size_t>(number)])
            break;
        const int64_t from = ctx->PageTable[static_cast<size_t>(number)];
        if (from < kPageBase + kPageHeader || from > fileSize)
            break;
        used[static_cast<size_t>(number)] = true;
        // The page's data end where the page map puts the next page.
        const int64_t srcLen =
            std::max<int64_t>(0, std::min({dataSize, fileSize - from,
                                           ctx->PageEnd[static_cast<size_t>(number)] - from}));
        const int64_t cap = std::min({remaining, kDataPage, decodeBound(srcLen)});
        sec.resize(static_cast<size_t>(fill + cap), 0);
        DoDecode(ctx->FileBuf.get() + from, static_cast<size_t>(srcLen), sec.data() + fill,
                 static_cast<size_t>(cap));
        fill += cap;
        if (remaining <= kDataPage)
            break;
        remaining -= kDataPage;
    }
}

} // namespace

void MaskSequence(uint8_t out[128])
{
    uint32_t seed = 1;
    for (int i = 0; i < 128; ++i) {
        seed = seed * 0x343FDu + 0x269EC3u;
        out[i] = static_cast<uint8_t>((seed >> 16) & 0xFF);
    }
}

size_t DoDecode(const uint8_t* src, size_t srcLen, uint8_t* dst, size_t dstCap)
{
    size_t s = 0;
    int64_t d = 0;
    const int64_t cap = static_cast<int64_t>(dstCap);
    while (s < srcLen && d < cap) {
        const uint8_t b = src[s++];
        int64_t L = 0, offset = 0, n = 0;
        uint32_t w = 0;
        bool literal = false;
        if (b == 0x00) {
            L = 0x12;
            if (!getCount(src, srcLen, &s, &L))
                break;
            literal = true;
        } else if (b <= 0x0F) {
            L = b + 3;
            literal = true;
        } else if (b <= 0x1F) {
            L = (b & 0x0F) + 2;
            if (b == 0x10) {
                L = 9;
                if (!getCount(src, srcLen, &s, &L))
                    break;
            }
            if (!getWord(src, srcLen, &s, &w))
                break;
            offset = (w >> 2) + 0x4000;
            n = w & 3;
        } else if (b <= 0x3F) {
            L = (b & 0x1F) + 2;
            if (b == 0x20) {
                L = 0x21;
                if (!getCount(src, srcLen, &s, &L))
                    break;
            }
            if (!getWord(src, srcLen, &s, &w))
                break;
            offset = (w >> 2) + 1;
            n = w & 3;
        } else {
            if (s >= srcLen)
                break;
            const uint8_t c = src[s++];
            L = (b >> 4) - 1;
            offset = ((b >> 2) & 3) + 4 * c + 1;
            n = b & 3;
        }
        // At the destination's end the trailing literals end exactly there.
        const int64_t room = cap - d;
        if (room < n + L) {
            L = room - n;
            if (L < 0) {
                d += L;
                L = 0;
                if (d < 0)
                    break;
            }
        }
        if (literal) {
            if (static_cast<int64_t>(srcLen - s) < L)
                break;
            std::memcpy(dst + d, src + s, static_cast<size_t>(L));
            s += static_cast<size_t>(L);
        } else {
            if (offset > d)
                break;
            // Ascending: a reference shorter than its length repeats.
            for (int64_t i = 0; i < L; ++i)
                dst[d + i] = dst[d + i - offset];
        }
        d += L;
        if (static_cast<int64_t>(srcLen - s) < n)
            break;
        std::memcpy(dst + d, src + s, static_cast<size_t>(n));
        s += static_cast<size_t>(n);
        d += n;
    }
    return static_cast<size_t>(std::max<int64_t>(d, 0));
}

int AnalysisFileStruct2010(DwgContext* ctx)
{
    uint8_t head[26];
    if (ReadInput(ctx, 0, head, sizeof head) != QF_OK)
        return QF_ERR_READ;
    const int st = LoadWholeFile(ctx, kPageBase);
    if (st != QF_OK)
        return st;

    uint8_t mask[128];
    MaskSequence(mask);
    for (int i = 0; i < 128; ++i)
        ctx->R2004Header[i] = ctx->FileBuf[static_cast<size_t>(kHeaderAt + i)] ^ mask[i];
    const uint8_t* h = ctx->R2004Header;

    // The page map: the file offset of every page's data by page number.
    std::vector<uint8_t> pageMap;
    int64_t mapSize = 0;
    const int64_t mapAt =
        static_cast<int64_t>(static_cast<uint32_t>(GetDWord(h + 0x54))) + kPageBase;
    ctx->PageTable.clear();
    ctx->PageEnd.clear();
    if (decodeSystemPage(ctx, mapAt, pageMap, &mapSize)) {
        ctx->PageTable.assign(static_cast<size_t>(mapSize / 8 + 1), 0);
        ctx->PageEnd.assign(ctx->PageTable.size(), 0);
        const int64_t decoded = mapSize - 4;
        int64_t running = kPageBase + kPageHeader;
        for (int64_t p = 0; p + 8 <= decoded; p += 8) {
            const int32_t number = GetDWord(pageMap.data() + p);
            const int32_t pageSize = GetDWord(pageMap.data() + p + 4);
            if (number >= 0 && number <= kMaxPageNumber) {
                if (static_cast<size_t>(number) >= ctx->PageTable.size()) {
                    ctx->PageTable.resize(static_cast<size_t>(number) + 1, 0);
                    ctx->PageEnd.resize(ctx->PageTable.size(), 0);
                }
                ctx->PageTable[static_cast<size_t>(number)] = running;
                ctx->PageEnd[static_cast<size_t>(number)] =
                    running - kPageHeader + std::max<int32_t>(pageSize, 0);
            }
            if (pageSize >= 0)
                running += pageSize;
        }
    }

    // The section map, then the five sections.
    const int64_t smNumber = static_cast<uint32_t>(GetDWord(h + 0x5C));
    int64_t smSize = 0;
    if (smNumber < static_cast<int64_t>(ctx->PageTable.size()) &&
        decodeSystemPage(ctx, ctx->PageTable[static_cast<size_t>(smNumber)] - kPageHeader,
                         ctx->SectionMap, &smSize)) {
        ctx->SectionMap.resize(static_cast<size_t>(smSize));
        std::vector<bool> used(ctx->PageTable.size(), false);
        for (int i = 0; i < kSecCount; ++i)
            gatherSection(ctx, i, used);
    }
    ctx->FileBuf.reset();
    ctx->FileSize = 0;
    return QF_OK;
}

} // namespace vyrdwg
