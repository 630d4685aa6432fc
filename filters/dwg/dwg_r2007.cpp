// The container of AC1021 drawings: the file header, the page map, the
// section map and the three sections the later stages read. Every page is a
// run of byte-interleaved code words of 255 bytes of which only the data
// bytes are kept (no correction is attempted); system structures and data
// pages are compressed with the R2007 LZ77 variant.
//
// Every offset, size and count comes from the file and is checked against
// the file buffer or the structure it lies in before it is used; the sizes
// that drive an allocation are bounded by what the compressed data can
// expand to.
#include "dwg_internal.h"

#include <algorithm>
#include <cstring>

namespace vyrdwg {

namespace {

constexpr int64_t kPageBase = 0x480;
constexpr int64_t kHeaderAt = 0x80;
constexpr int64_t kHeaderEncoded = 1024;
constexpr int64_t kHeaderData = 717;
constexpr size_t kHeaderSize = 272;
// The most bytes the reader lets one compressed byte stand for. A long
// reference can copy more, but drawings are not compressed that densely;
// used only to bound the sizes that drive allocation.
constexpr int64_t kMaxExpansion = 0x100;
// The largest section the reader gathers; a section is also never larger
// than kMaxExpansion times the file.
constexpr int64_t kMaxSection = int64_t(1) << 28;

const char16_t kHandlesName[] = u"AcDb:Handles";
const char16_t kClassesName[] = u"AcDb:Classes";
const char16_t kObjectsName[] = u"AcDb:AcDbObjects";

// The low 4 bytes of an 8-byte header field, as the format keeps them.
int64_t field32(const uint8_t* p)
{
    return static_cast<uint32_t>(GetDWord(p));
}

int64_t round8(int64_t n)
{
    return (n + 7) & ~int64_t(7);
}

std::vector<uint8_t> utf16Name(const char16_t* s)
{
    std::vector<uint8_t> out;
    for (; *s; ++s) {
        out.push_back(static_cast<uint8_t>(*s & 0xFF));
        out.push_back(static_cast<uint8_t>(*s >> 8));
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}

// c code words from file offset at into n data bytes (k per word). 3002 when
// the words do not lie in the file.
int decodeWords(const DwgContext* ctx, int64_t at, int64_t c, int64_t n, int64_t k,
                std::vector<uint8_t>& out)
{
    const int64_t size = static_cast<int64_t>(ctx->FileSize);
    if (at < 0 || c <= 0 || c > size / 255 || at > size - c * 255 || n < 0 || n > c * k)
        return QF_ERR_FORMAT;
    // Every one of the n bytes is written: a buffer reused from page to
    // page need not be cleared.
    out.resize(static_cast<size_t>(n));
    PrevTreatData(ctx->FileBuf.get() + at, out.data(), c, n, k);
    return QF_OK;
}

// A system structure (page map or section map): compressed size s,
// uncompressed size u, correction factor f, at file offset at.
int readSystemPage(DwgContext* ctx, int64_t at, int64_t s, int64_t u, int64_t f,
                   std::vector<uint8_t>& out)
{
    const int64_t fileSize = static_cast<int64_t>(ctx->FileSize);
    if (s < 0 || u < 0 || f < 0 || f > 0x10000 || s > fileSize || u > s * kMaxExpansion)
        return QF_ERR_FORMAT;
    const int64_t z = round8(s) * f;
    const int64_t c = (z + 238) / 239;
    if (z < s || c == 0)
        return QF_ERR_FORMAT;
    std::vector<uint8_t> data;
    int st = decodeWords(ctx, at, c, z, 239, data);
    if (st != QF_OK)
        return st;
    out.assign(static_cast<size_t>(u), 0);
    Lz77Decompress2007(data.data(), out.data(), static_cast<size_t>(s), out.size());
    return QF_OK;
}

const Page07* findPage(const DwgContext* ctx, int64_t id)
{
    auto it = std::lower_bound(ctx->Page07Table.begin(), ctx->Page07Table.end(), id,
                               [](const Page07& p, int64_t v) { return p.id < v; });
    if (it == ctx->Page07Table.end() || it->id != id)
        return nullptr;
    return &*it;
}

// One section by name into Section[index]; absent or damaged records leave
// it empty, a page that does not lie in the file is refused. The buffer
// grows page by page, and a page is decoded once in the whole container: a
// record that lists a page again is refused too, so that a section never
// holds more than its pages' bytes in the file can stand for.
int gatherSection(DwgContext* ctx, const char16_t* wname, size_t compared, int index,
                  std::vector<bool>& used)
{
    std::vector<uint8_t>& sec = ctx->Section[index];
    sec.clear();
    const std::vector<uint8_t> name = utf16Name(wname);
    const std::vector<uint8_t>& map = ctx->SectionMap;
    const int64_t mapLen = static_cast<int64_t>(map.size());
    const int64_t at = FindString(map.data(), mapLen, name.data(), static_cast<int64_t>(compared));
    if (at < 8)
        return QF_OK;
    const int64_t pages = field32(map.data() + at - 8);
    const int64_t records = at + static_cast<int64_t>(name.size());
    if (pages <= 0)
        return QF_OK;
    if (records > mapLen || pages > (mapLen - records) / 56)
        return QF_ERR_FORMAT;
    int64_t total = 0;
    for (int64_t i = 0; i < pages; ++i) {
        const uint8_t* rec = map.data() + records + 56 * i;
        const int64_t u = GetQWord(rec + 24);
        const int64_t s = GetQWord(rec + 32);
        // The compressed bytes of a page come from the file.
        if (u < 0 || s < 0 || s > static_cast<int64_t>(ctx->FileSize) ||
            u > std::max<int64_t>(s, 1) * kMaxExpansion)
            return QF_ERR_FORMAT;
        total += u;
        if (total > kMaxSection || total > static_cast<int64_t>(ctx->FileSize) * kMaxExpansion)
            return QF_ERR_FORMAT;
    }
    const int64_t fileSize = static_cast<int64_t>(ctx->FileSize);
    int64_t fill = 0;
    std::vector<uint8_t> data;
    for (int64_t i = 0; i < pages; ++i) {
        const uint8_t* rec = map.data() + records + 56 * i;
        const int64_t id = GetQWord(rec + 16);
        const int64_t u = GetQWord(rec + 24);
        const int64_t s = GetQWord(rec + 32);
        const Page07* page = findPage(ctx, id);
        if (!page)
            return QF_ERR_FORMAT;
        const size_t slot = static_cast<size_t>(page - ctx->Page07Table.data());
        if (used[slot])
            return QF_ERR_FORMAT;
        used[slot] = true;
        const int64_t from = kPageBase + page->offset;
        if (page->offset < 0 || page->size < 0 || from > fileSize || page->size > fileSize - from)
            return QF_ERR_FORMAT;
        const int64_t c = (round8(s) + 250) / 251;
        if (c * 255 > page->size)
            return QF_ERR_FORMAT;
        int st = decodeWords(ctx, from, c, 251 * c, 251, data);
        if (st != QF_OK)
            return st;
        sec.resize(static_cast<size_t>(fill + u), 0);
        if (s != u) {
            Lz77Decompress2007(data.data(), sec.data() + fill,
                               static_cast<size_t>(std::min<int64_t>(s, 251 * c)),
                               static_cast<size_t>(u));
        } else {
            if (u > 251 * c)
                return QF_ERR_FORMAT;
            std::memcpy(sec.data() + fill, data.data(), static_cast<size_t>(u));
        }
        fill += u;
    }
    return QF_OK;
}

} // namespace

void PrevTreatData(const uint8_t* src, uint8_t* dst, int64_t c, int64_t n, int64_t k)
{
    int64_t out = 0;
    for (int64_t i = 0; i < c && out < n; ++i) {
        const int64_t take = std::min<int64_t>(k, n - out);
        for (int64_t j = 0; j < take; ++j)
            dst[out + j] = src[j * c + i];
        out += take;
    }
}

int64_t FindString(const uint8_t* buf, int64_t len, const uint8_t* name, int64_t m)
{
    if (!buf || m <= 0)
        return -1;
    for (int64_t p = 0; p + m < len; ++p) {
        if (buf[p] == name[0] && std::memcmp(buf + p, name, static_cast<size_t>(m)) == 0)
            return p;
    }
    return -1;
}

int AnalysisFileStruct2007(DwgContext* ctx)
{
    uint8_t flag = 0;
    if (ReadInput(ctx, 0x18, &flag, 1) != QF_OK || flag != 0)
        return QF_ERR_READ;
    int st = LoadWholeFile(ctx, kHeaderAt + kHeaderEncoded);
    if (st != QF_OK)
        return st;

    // File header.
    std::vector<uint8_t> head;
    if ((st = decodeWords(ctx, kHeaderAt, 3, kHeaderData, 239, head)) != QF_OK)
        return st;
    const int64_t headLen = field32(head.data() + 0x18);
    std::memset(ctx->R2007Header, 0, sizeof ctx->R2007Header);
    Lz77Decompress2007(head.data() + 0x20, ctx->R2007Header,
                       static_cast<size_t>(std::min<int64_t>(headLen, kHeaderData - 0x20)),
                       kHeaderSize);
    const uint8_t* h = ctx->R2007Header;

    // Page map.
    std::vector<uint8_t> pageMap;
    const int64_t pmOffset = field32(h + 0x38);
    st = readSystemPage(ctx, kPageBase + pmOffset, field32(h + 0x50), field32(h + 0x58),
                        field32(h + 0x18), pageMap);
    if (st != QF_OK)
        return st;
    ctx->Page07Table.clear();
    int64_t maxId = 0, running = 0;
    for (size_t p = 0; p + 16 <= pageMap.size(); p += 16) {
        const int64_t pageSize = GetQWord(pageMap.data() + p);
        int64_t id = GetQWord(pageMap.data() + p + 8);
        if (GetDWord(pageMap.data() + p + 8) < 0 || GetDWord(pageMap.data() + p + 12) < 0)
            id = -static_cast<int64_t>(GetDWord(pageMap.data() + p + 8));
        if (pageSize < 0 || pageSize > static_cast<int64_t>(ctx->FileSize))
            return QF_ERR_FORMAT;
        Page07 page;
        page.id = id;
        page.offset = running;
        page.size = pageSize;
        ctx->Page07Table.push_back(page);
        maxId = std::max(maxId, id);
        running += pageSize;
    }
    // Ids are looked up by value; a later record of the same id wins.
    std::stable_sort(ctx->Page07Table.begin(), ctx->Page07Table.end(),
                     [](const Page07& a, const Page07& b) { return a.id < b.id; });
    std::vector<Page07> unique;
    for (const Page07& p : ctx->Page07Table) {
        if (!unique.empty() && unique.back().id == p.id)
            unique.back() = p;
        else
            unique.push_back(p);
    }
    ctx->Page07Table.swap(unique);
    const int64_t pageCount = maxId + 1;

    // Section map.
    const int64_t smId = field32(h + 0xC0);
    if (smId >= pageCount) {
        ctx->FileBuf.reset();
        ctx->FileSize = 0;
        return QF_OK;
    }
    const Page07* smPage = findPage(ctx, smId);
    if (!smPage)
        return QF_ERR_FORMAT;
    st = readSystemPage(ctx, kPageBase + smPage->offset, field32(h + 0xB0), field32(h + 0xC8),
                        field32(h + 0xD8), ctx->SectionMap);
    if (st != QF_OK)
        return st;

    std::vector<bool> used(ctx->Page07Table.size(), false); // by page-table entry
    if ((st = gatherSection(ctx, kHandlesName, 24, kSecHandles, used)) != QF_OK ||
        (st = gatherSection(ctx, kClassesName, 24, kSecClasses, used)) != QF_OK ||
        (st = gatherSection(ctx, kObjectsName, 32, kSecObjects, used)) != QF_OK)
        return st;
    ctx->FileBuf.reset();
    ctx->FileSize = 0;
    return QF_OK;
}

} // namespace vyrdwg
