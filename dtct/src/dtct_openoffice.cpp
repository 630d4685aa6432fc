// OpenOffice 1.x documents: ZIP packages whose first entry is a stored
// meta.xml; the document kind is the class attribute of content.xml and the
// country the Asian country of the default style in styles.xml.
#include "dtct_internal.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// The start of the stored meta.xml entry, name included, as every
// OpenOffice 1.x package writes it.
const char kMetaStart[] =
    "meta.xml<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE office:document-meta PUBLIC \"-//OpenOffice.org//DTD OfficeDocument 1.0//EN\" "
    "\"office.dtd\">";
// The terminating NUL is left out, since the file has none there: 8 bytes of entry name and 138 of
// document text make 146.
constexpr int kMetaStartLength = sizeof kMetaStart - 1;
static_assert(kMetaStartLength == 146, "stored meta.xml prefix");

// How much of an entry is inflated: the attributes that decide stand near
// the start of the part. Never more than the compressed bytes can expand to.
constexpr int64_t kMaxInflated = 1 << 20;
constexpr int64_t kDeflateRatio = 1032;

using Buffer = std::unique_ptr<unsigned char, void (*)(void*)>;

Buffer allocate(int64_t n)
{
    // A size of 0 still asks for one byte, so a null Buffer means that memory ran out. The deleter
    // pairs VYR_free with VYR_malloc.
    return Buffer(
        static_cast<unsigned char*>(VYR_malloc(static_cast<size_t>(std::max<int64_t>(n, 1)))),
        VYR_free);
}

int64_t find(const unsigned char* p, int64_t n, const char* what, int64_t from = 0)
{
    const int64_t m = static_cast<int64_t>(std::strlen(what));
    // The bound i + m <= n keeps memcmp inside the buffer, so a text cut off at the end is not
    // found.
    for (int64_t i = std::max<int64_t>(from, 0); i + m <= n; ++i)
        if (p[i] == static_cast<unsigned char>(what[0]) && std::memcmp(p + i, what, m) == 0)
            return i;
    return -1;
}

// The first bytes of an entry's data, inflated (method 8) or as stored
// (method 0); the count, or -1 on damage.
int64_t readEntryStart(VYR_DTCTFILE* f, int64_t fileSize, int64_t dataOffset, int64_t packed,
                       int64_t unpacked, int method, unsigned char* out, int64_t room)
{
    // packed is compared with fileSize first, so the subtraction cannot go negative and no sum can
    // overflow. In a file of 1000 bytes, an entry of 200 may start at 800 at the latest.
    if (dataOffset < 0 || packed <= 0 || packed > fileSize || dataOffset > fileSize - packed)
        return -1;
    if (method == 0) {
        int64_t n = std::min(packed, room);
        return CommFileReadAt(f, dataOffset, out, n) ? n : -1;
    }
    if (method != 8)
        return -1;
    z_stream z;
    std::memset(&z, 0, sizeof z);
    // Negative window bits select raw deflate, because ZIP entries carry no zlib header or
    // checksum.
    if (inflateInit2(&z, -15) != Z_OK)
        return -1;
    unsigned char in[16384];
    int64_t consumed = 0, produced = 0;
    int rc = Z_OK;
    // One seek is enough, as the loop reads on in sequence. A failed seek skips the loop but still
    // reaches inflateEnd.
    if (CommFileSeek(f, dataOffset, 0) != 0)
        rc = Z_ERRNO;
    while (rc == Z_OK && produced < room && produced < unpacked) {
        if (z.avail_in == 0) {
            int64_t want = std::min<int64_t>(sizeof in, packed - consumed);
            // When the packed bytes are used up, rc is still Z_OK, and what was inflated so far is
            // returned.
            if (want <= 0)
                break;
            if (CommFileRead(f, in, want) != want) {
                rc = Z_ERRNO;
                break;
            }
            consumed += want;
            z.next_in = in;
            z.avail_in = static_cast<uInt>(want);
        }
        z.next_out = out + produced;
        z.avail_out = static_cast<uInt>(std::min<int64_t>(room - produced, 1 << 20));
        rc = inflate(&z, Z_NO_FLUSH);
        produced = static_cast<int64_t>(z.total_out);
        if (rc == Z_BUF_ERROR && z.avail_in == 0 && consumed < packed)
            rc = Z_OK; // it wants more input
    }
    inflateEnd(&z);
    // Stopping early because room or unpacked was reached leaves rc at Z_OK, so a part cut off on
    // purpose counts as success.
    if (rc != Z_OK && rc != Z_STREAM_END && !(rc == Z_BUF_ERROR && produced >= room))
        return -1;
    return produced;
}

// The quoted value after `at` (which points at the equals sign's end), or
// false when the text ends first.
bool quotedValue(const unsigned char* p, int64_t n, int64_t at, const unsigned char** value,
                 int64_t* length)
{
    // at must index the opening quote itself. The value ends at the next quote of the same sort,
    // may be empty, and points into p without a terminating NUL.
    if (at >= n || (p[at] != '"' && p[at] != '\''))
        return false;
    const unsigned char quote = p[at];
    int64_t end = at + 1;
    while (end < n && p[end] != quote)
        ++end;
    if (end >= n)
        return false;
    *value = p + at + 1;
    *length = end - at - 1;
    return true;
}

bool valueIs(const unsigned char* v, int64_t n, const char* what)
{
    // Lengths must agree first, so "text" does not match "text-global".
    return n == static_cast<int64_t>(std::strlen(what)) && std::memcmp(v, what, n) == 0;
}

} // namespace

// Expects the central directory in ctx->head with its length in bufLen, as autoOpenOffice sets it
// up. Kind 1 reads the document kind into adFormat; any other kind reads the country. Returns 0
// when the entry cannot be read or its class is unknown.
int GetOpenOfficeIDContent(KvFileDetect* ctx, int64_t position, int kind)
{
    VYR_DTCTFILE* f = ctx->state->file;
    const unsigned char* cd = ctx->head;
    const int64_t cdLength = ctx->bufLen;
    // position is where the entry's name starts, so the scan walks back to the header in front of
    // it: from 146 to 100 for an entry at 100.
    int64_t h = std::min(position, cdLength - 4);
    while (h >= 0 && std::memcmp(cd + h, "PK\x01\x02", 4) != 0)
        --h;
    if (h < 0 || h + 46 > cdLength)
        return 0;
    const int method = static_cast<int>(le16(cd + h + 10));
    const int32_t packed = static_cast<int32_t>(le32(cd + h + 20));
    const int32_t unpacked = static_cast<int32_t>(le32(cd + h + 24));
    const int64_t local = le32(cd + h + 42);
    // The sizes are taken as signed, so values of 2 GB and more turn negative and are refused
    // along with zero.
    if (packed <= 0 || unpacked <= 0)
        return 0;
    unsigned char lh[30];
    if (!CommFileReadAt(f, local, lh, sizeof lh) || std::memcmp(lh, "PK\x03\x04", 4) != 0)
        return 0;
    // Name and extra lengths come from the local header, whose extra field may differ from the
    // directory's. With local 1000, an 11-byte name and no extra field, the data starts at 1041.
    const int64_t dataOffset = local + 30 + le16(lh + 26) + le16(lh + 28);
    // The smallest of three bounds wins: 500 packed bytes that claim 3000000 unpacked get 516000,
    // below the cap of 1048576.
    const int64_t room =
        std::min<int64_t>({int64_t(unpacked), int64_t(packed) * kDeflateRatio, kMaxInflated});
    Buffer data = allocate(room);
    if (!data)
        return 0;
    const int64_t n =
        readEntryStart(f, ctx->fileSize, dataOffset, packed, unpacked, method, data.get(), room);
    if (n < 0)
        return 0;
    const unsigned char* p = data.get();

    if (kind == 1) {
        const int64_t cls = find(p, n, "class=");
        const unsigned char* v = nullptr;
        int64_t len = 0;
        if (cls >= 0 && quotedValue(p, n, cls + 6, &v, &len)) {
            // An empty class gives 384, the same id as the math DOCTYPE below, while "label" needs
            // to match only as a prefix.
            int id = valueIs(v, len, "spreadsheet")    ? 380
                     : valueIs(v, len, "drawing")      ? 381
                     : valueIs(v, len, "text-global")  ? 382
                     : valueIs(v, len, "presentation") ? 383
                     : len == 0                        ? 384
                     : (valueIs(v, len, "text") || (len >= 5 && std::memcmp(v, "label", 5) == 0))
                         ? 385
                         : 0;
            if (!id)
                return 0;
            ctx->state->adFormat = id;
        } else if (find(p, n, "<!DOCTYPE math:math PUBLIC") >= 0) {
            ctx->state->adFormat = 384;
        } else {
            return 0;
        }
        return 1;
    }
    const int64_t at = find(p, n, "style:country-asian=");
    const unsigned char* v = nullptr;
    int64_t len = 0;
    int country = kCountryNone;
    // The 20 skips the searched text up to its equals sign, which leaves at on the opening quote.
    if (at >= 0 && quotedValue(p, n, at + 20, &v, &len) && len == 2) {
        country = valueIs(v, len, "JP")   ? kCountryJapanese
                  : valueIs(v, len, "CN") ? kCountrySimplifiedChinese
                  : valueIs(v, len, "KR") ? kCountryKorean
                  : valueIs(v, len, "TW") ? kCountryTraditionalChinese
                  : valueIs(v, len, "US") ? kCountryEnglish
                                          : kCountryNone;
    }
    // A recognised country replaces the current one. Otherwise an earlier country stays, and
    // English is the default when there is none.
    if (country != kCountryNone)
        ctx->country = country;
    else if (ctx->country == kCountryNone)
        ctx->country = kCountryEnglish;
    return 1;
}

// Checks the stored meta.xml, then walks the central directory for content.xml and styles.xml. The
// file is closed on each way out after it opens. Head and bufLen are restored in either case,
// adFormat and country only when nothing is claimed.
int autoOpenOffice(KvFileDetect* ctx)
{
    VYR_DTCTFILE* f = ctx->state->file;
    if (!CommFileOpen(f))
        return 0;
    // The central directory is read into head; the window comes back after.
    Buffer saved = allocate(kHeadSize);
    if (!saved) {
        CommFileClose(f);
        return 0;
    }
    std::memcpy(saved.get(), ctx->head, kHeadSize);
    const int32_t savedBufLen = ctx->bufLen;
    const int savedCountry = ctx->country;
    const int32_t savedFormat = ctx->state->adFormat;

    int result = 0;
    const int64_t size = ctx->fileSize;
    unsigned char end[300];
    bool meta = false;
    if (size >= 300 && CommFileReadAt(f, size - 300, end, sizeof end)) {
        // The name may occur more than once in the tail, so each hit is tried until one leads to
        // the expected start.
        for (int64_t k = find(end, sizeof end, "meta.xml"); k >= 0 && !meta;
             k = find(end, sizeof end, "meta.xml", k + 1)) {
            if (k < 4)
                continue; // the local-header offset stands before the name
            unsigned char stored[kMetaStartLength];
            const int64_t local = le32(end + k - 4);
            // The name follows the 30-byte local header. One comparison covers name and contents,
            // so it matches only without an extra field and with uncompressed data.
            meta = CommFileReadAt(f, local + 30, stored, sizeof stored) &&
                   std::memcmp(stored, kMetaStart, kMetaStartLength) == 0;
        }
    }
    int64_t eocd = -1;
    if (meta) {
        // The end record and the central directory it names.
        eocd = find(end + 250, 50, "PK\x05\x06");
        if (eocd >= 0 && 250 + eocd + 20 <= 300) {
            const unsigned char* e = end + 250 + eocd;
            const int64_t cdSize = le32(e + 12), cdOffset = le32(e + 16);
            // The directory must fit into head and lie inside the file.
            if (cdSize > 0 && cdSize <= kHeadSize && cdOffset <= size - cdSize) {
                std::memset(ctx->head, 0, kHeadSize);
                if (CommFileReadAt(f, cdOffset, ctx->head, cdSize)) {
                    ctx->bufLen = static_cast<int32_t>(cdSize);
                    // Zero marks that content.xml has not been read yet; the loop tests this after
                    // styles.xml.
                    ctx->state->adFormat = 0;
                    bool content = false, styles = false, failed = false, math = false;
                    for (int64_t pos = 0; pos + 46 <= cdSize && !failed && !math;) {
                        const unsigned char* c = ctx->head + pos;
                        if (std::memcmp(c, "PK\x01\x02", 4) != 0)
                            break;
                        const int64_t nameLength = le16(c + 28);
                        // Each step moves at least 46 bytes, so the walk ends even when all
                        // lengths are zero.
                        const int64_t next = pos + 46 + nameLength + le16(c + 30) + le16(c + 32);
                        if (pos + 46 + nameLength > cdSize)
                            break;
                        const unsigned char* name = c + 46;
                        if (nameLength == 11 && std::memcmp(name, "content.xml", 11) == 0) {
                            failed = !GetOpenOfficeIDContent(ctx, pos + 46, 1);
                            content = !failed;
                            // Id 384 ends the walk at once: such a document is claimed without
                            // styles.xml, and its country is cleared below.
                            math = content && ctx->state->adFormat == 384;
                        } else if (nameLength == 10 && std::memcmp(name, "styles.xml", 10) == 0) {
                            failed = !GetOpenOfficeIDContent(ctx, pos + 46, 2);
                            styles = !failed;
                            // Both parts are known here. If styles.xml comes first, adFormat is
                            // still 0 and the walk goes on to content.xml.
                            if (styles && ctx->state->adFormat != 0)
                                break;
                        }
                        pos = next;
                    }
                    if (math) {
                        ctx->country = kCountryNone;
                        result = 1;
                    } else if (!failed && content && styles) {
                        result = 1;
                    }
                }
            }
        }
    }
    CommFileClose(f);
    std::memcpy(ctx->head, saved.get(), kHeadSize);
    ctx->bufLen = savedBufLen;
    if (result) {
        ctx->state->majorVersion = 1;
    } else {
        ctx->state->adFormat = savedFormat;
        ctx->country = savedCountry;
    }
    return result;
}
