/*
 * The CID collection tables: the zlib-compressed run data that
 * tools/gen_cid_tables.py writes from Debian's poppler-data is linked in
 * as it is and expanded, one collection at a time, the first time a text
 * names that collection. A lookup is then one array index.
 */
#include "cconv_cid.h"

#include <strings.h>
#include <zlib.h>

#include <cstring>
#include <mutex>
#include <vector>

// The blob, linked in as bytes. QF_CID_BLOB_SHA is on the command line only
// so that a compiler cache never hands back an object of an older blob.
__asm__(".section .rodata\n"
        ".global qf_cid_blob\n"
        ".hidden qf_cid_blob\n"
        ".type qf_cid_blob, @object\n"
        ".balign 16\n"
        "qf_cid_blob:\n"
        ".incbin \"" QF_CID_BLOB "\"\n"
        ".global qf_cid_blob_end\n"
        ".hidden qf_cid_blob_end\n"
        "qf_cid_blob_end:\n"
        ".previous\n");
extern "C" const unsigned char qf_cid_blob[];
extern "C" const unsigned char qf_cid_blob_end[];

namespace vyr_cconv {
namespace {

/* Collection names in the order of the blob; ADOBE-JAPAN-2 (the JIS X 0212
 * collection) has no published table and decodes to U+FFFD. */
const char* const kNames[] = {"ADOBE-JAPAN-1", "ADOBE-GB-1", "ADOBE-KS-1", "ADOBE-CNS-1",
                              "ADOBE-JAPAN-2"};
constexpr int kTables = 4;

struct Tables {
    std::vector<uint8_t> raw; /* the inflated blob, empty when damaged */
    size_t bodyStart = 0;
    uint32_t counts[kTables] = {};
    std::vector<uint32_t> expanded[kTables];
    bool built[kTables] = {};
    std::mutex lock;
};

bool readU32(const std::vector<uint8_t>& raw, size_t& at, uint32_t& v)
{
    if (at + 4 > raw.size())
        return false;
    v = uint32_t(raw[at]) | uint32_t(raw[at + 1]) << 8 | uint32_t(raw[at + 2]) << 16 |
        uint32_t(raw[at + 3]) << 24;
    at += 4;
    return true;
}

bool readVarint(const std::vector<uint8_t>& raw, size_t& at, uint64_t& v)
{
    v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (at >= raw.size())
            return false;
        const uint8_t b = raw[at++];
        v |= uint64_t(b & 0x7F) << shift;
        if (!(b & 0x80))
            return true;
    }
    return false;
}

void load(Tables& x)
{
    {
        const uLong packed = uLong(qf_cid_blob_end - qf_cid_blob);
        std::vector<uint8_t> raw(size_t(packed) * 4);
        for (int attempt = 0; attempt < 6; ++attempt) {
            uLongf rawLen = raw.size();
            const int rc = uncompress(raw.data(), &rawLen, qf_cid_blob, packed);
            if (rc == Z_OK) {
                raw.resize(rawLen);
                break;
            }
            if (rc != Z_BUF_ERROR) {
                raw.clear();
                break;
            }
            raw.resize(raw.size() * 2);
        }
        size_t at = 0;
        uint32_t format = 0, count = 0;
        if (raw.size() < 4 || std::memcmp(raw.data(), "QFCU", 4) != 0)
            return;
        at = 4;
        if (!readU32(raw, at, format) || format != 1 || !readU32(raw, at, count) ||
            count != kTables)
            return;
        for (int i = 0; i < kTables; ++i) {
            uint32_t nameLen = 0;
            if (!readU32(raw, at, nameLen) || at + nameLen > raw.size())
                return;
            at += nameLen;
            if (!readU32(raw, at, x.counts[i]) || x.counts[i] > 0x10000)
                return;
        }
        x.bodyStart = at;
        x.raw = std::move(raw);
    }
}

Tables& tables()
{
    static Tables t;
    static std::once_flag once;
    std::call_once(once, [] { load(t); });
    return t;
}

/* Expands collections up to and including the one asked for (the runs of
 * one follow those of the one before). */
const std::vector<uint32_t>& expanded(int collection)
{
    Tables& t = tables();
    std::lock_guard<std::mutex> guard(t.lock);
    if (t.built[collection] || t.raw.empty())
        return t.expanded[collection];
    size_t at = t.bodyStart;
    for (int i = 0; i <= collection; ++i) {
        std::vector<uint32_t> values;
        values.reserve(t.counts[i]);
        uint64_t prevEnd = 0;
        bool ok = true;
        while (values.size() < t.counts[i]) {
            uint64_t head = 0, diff = 0;
            if (!readVarint(t.raw, at, head)) {
                ok = false;
                break;
            }
            const uint64_t length = head >> 1;
            if (length == 0 || length > t.counts[i] - values.size()) {
                ok = false;
                break;
            }
            if (!(head & 1)) {
                values.insert(values.end(), size_t(length), 0xFFFD);
                continue;
            }
            if (!readVarint(t.raw, at, diff)) {
                ok = false;
                break;
            }
            const int64_t delta = (diff & 1) ? -int64_t(diff >> 1) - 1 : int64_t(diff >> 1);
            const int64_t start = int64_t(prevEnd) + delta;
            if (start < 0 || start + int64_t(length) > 0x110000) {
                ok = false;
                break;
            }
            for (uint64_t k = 0; k < length; ++k) {
                const uint32_t u = uint32_t(start + int64_t(k));
                // Surrogate code points are no characters.
                values.push_back(u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u);
            }
            prevEnd = uint64_t(start) + length;
        }
        if (!ok)
            values.clear();
        if (!t.built[i]) {
            t.expanded[i] = std::move(values);
            t.built[i] = true;
        }
    }
    return t.expanded[collection];
}

} // namespace

int cidCollectionOfName(const std::string& name)
{
    for (int i = 0; i < int(sizeof kNames / sizeof kNames[0]); ++i)
        if (strcasecmp(kNames[i], name.c_str()) == 0)
            return i;
    return -1;
}

const std::vector<uint32_t>& cidTable(int collection)
{
    static const std::vector<uint32_t> none;
    if (collection < 0 || collection >= kTables)
        return none;
    return expanded(collection);
}

} // namespace vyr_cconv
