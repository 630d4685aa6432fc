// The class list (only to learn the type numbers of the two dimension
// classes whose objects carry texts) and the object map (handle and offset
// of every object).
#include "dwg_internal.h"

#include <algorithm>
#include <cstring>

namespace vyrdwg {

namespace {

// Turns two decoded sections into lookups held in the context. ReadClass fills one of these
// records per class from a run of numeric fields, attaches the names that follow all of them, and
// keeps just two class numbers. ReadObjMap walks size-prefixed blocks of variable-length
// differences and appends absolute handle and offset pairs to ctx->ObjMap. Both variable-length
// readers leave the index on the last byte they used, so the caller must step past it. Short class
// data count as an empty list, while an offset beyond the objects fails the map.
struct DwgClassRec {
    int32_t Number = 0;
    int32_t Instances = 0;
    std::vector<uint8_t> Name; // the class name's UTF-16LE bytes, at most 1,022
};

bool nameStarts(const std::vector<uint8_t>& name, const char* ascii)
{
    const size_t n = std::strlen(ascii);
    if (name.size() < 2 * n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        if (name[2 * i] != static_cast<uint8_t>(ascii[i]) || name[2 * i + 1] != 0)
            return false;
    }
    return true;
}

// One name: a BS unit count and the units; at most 1,022 bytes kept.
void readName(DwgBitReader& r, std::vector<uint8_t>* keep)
{
    // The mask drops the count's top bit, so a name takes at most 65,534 bytes. Bytes beyond the
    // kept ones are still read, because the next name starts right after them.
    const uint32_t bytes = (ReadBS(r) & 0x7FFFu) * 2u;
    if (keep)
        keep->clear();
    for (uint32_t i = 0; i < bytes; ++i) {
        const uint8_t b = r.rc();
        if (keep && i < 1022)
            keep->push_back(b);
        if (r.pastObject())
            return;
    }
}

bool walkLimited(DwgContext* ctx)
{
    // Steps count only while the option is set; 0x80000 is 524,288, so the 524,289th call after a
    // reset reports the limit.
    return (ctx->Option & QF_OPT_WALK_LIMIT) && ++ctx->WalkSteps > 0x80000u;
}

} // namespace

int32_t ReadModularChar(const uint8_t* buf, size_t len, size_t* index, bool magnitude)
{
    size_t i = *index;
    if (i >= len)
        return 0;
    size_t count = 1;
    // A set top bit means another byte follows; at the buffer's end the last byte counts as final
    // even with that bit set.
    while ((buf[i + count - 1] & 0x80) && i + count < len)
        ++count;
    *index = i + count - 1;
    uint32_t v = 0;
    // A lone byte yields all seven bits with no sign, so 0x41 gives 65 here; ReadObjMap decodes
    // signed single bytes itself.
    if (count == 1)
        return buf[i] & 0x7F;
    // From five bytes on there is no sign bit: five groups fill the 32 bits, and further bytes are
    // consumed but ignored.
    if (count >= 5) {
        for (size_t k = 0; k < count && k < 5; ++k)
            v |= static_cast<uint32_t>(buf[i + k] & 0x7F) << (7 * k);
        return static_cast<int32_t>(v);
    }
    for (size_t k = 0; k + 1 < count; ++k)
        v |= static_cast<uint32_t>(buf[i + k] & 0x7F) << (7 * k);
    const uint8_t last = buf[i + count - 1];
    // In two to four bytes the last holds six value bits and the sign in 0x40: 0x81 0x41 gives 1 +
    // 128 = 129, returned as -129, or as 129 when magnitude is set.
    v |= static_cast<uint32_t>(last & 0x3F) << (7 * (count - 1));
    int32_t r = static_cast<int32_t>(v);
    if (last & 0x40)
        r = magnitude ? r : -r;
    return r;
}

int32_t ReadUnsignedModularChar(const uint8_t* buf, size_t len, size_t* index)
{
    size_t i = *index;
    if (i >= len)
        return 0;
    uint32_t v = 0;
    size_t k = 0;
    for (;; ++k) {
        // Groups after the fifth are skipped, as a shift of 35 would be undefined on 32 bits.
        if (k < 5)
            v |= static_cast<uint32_t>(buf[i + k] & 0x7F) << (7 * k);
        if (!(buf[i + k] & 0x80) || i + k + 1 >= len)
            break;
    }
    *index = i + k;
    return static_cast<int32_t>(v);
}

int ReadClass(DwgContext* ctx)
{
    // An AC1018 drawing's class section is decoded but not read.
    if (ctx->Version == 15)
        return ReadClass2000(ctx);
    if (ctx->Version == 18)
        return QF_OK;
    const std::vector<uint8_t>& sec = ctx->Section[kSecClasses];
    if (sec.size() < 24)
        return QF_OK;
    const int64_t s = static_cast<uint32_t>(GetDWord(sec.data() + 16));
    int64_t from = 20;
    if (ctx->Version == 24 && static_cast<uint32_t>(GetDWord(sec.data() + 20)) < 40)
        from = 24;
    const int64_t avail = static_cast<int64_t>(sec.size()) - from;
    // Clamps a wrong size: 100 in a 90-byte section read from byte 20 gives min(96, 70) = 70, and
    // a size below 4 gives 0.
    const int64_t take = std::max<int64_t>(0, std::min<int64_t>(s - 4, avail));
    if (take <= 4)
        return QF_OK;
    const uint8_t* data = sec.data() + from;
    // The class data end where the section does.
    const int64_t limit = std::min<int64_t>(s, take);
    DwgBitReader r;
    r.reset(data + 4, static_cast<uint64_t>(take - 4), limit);
    const int32_t top = ReadBL(r);
    ReadBit(r);
    std::vector<DwgClassRec> recs;
    bool ended = false;
    while (r.consumed() < limit && !ended) {
        if (recs.size() >= static_cast<size_t>(std::max(top, 0)))
            break; // more records than the largest number allows: damaged
        DwgClassRec rec;
        rec.Number = ReadBS(r);
        SkipBS(r);
        ReadBit(r);
        SkipBS(r);
        rec.Instances = ReadBL(r);
        SkipBL(r);
        SkipBL(r);
        SkipBL(r);
        SkipBL(r);
        ended = rec.Number == top;
        recs.push_back(std::move(rec));
    }
    // Names follow the last record, so without reaching it the reader is not at their start; the
    // names then stay empty and match nothing.
    if (ended) {
        for (DwgClassRec& rec : recs) {
            if (r.consumed() >= limit)
                break;
            readName(r, nullptr);
            readName(r, &rec.Name);
            readName(r, nullptr);
        }
    }
    for (const DwgClassRec& rec : recs) {
        if (rec.Instances <= 0)
            continue;
        if (nameStarts(rec.Name, "AcDbArcDimension")) {
            ctx->ArcDimClassSet = 1;
            ctx->ArcDimClass = rec.Number;
        } else if (nameStarts(rec.Name, "AcDbRadialDimensionLarge")) {
            ctx->RadialLargeClassSet = 1;
            ctx->RadialLargeClass = rec.Number;
        }
    }
    return QF_OK;
}

int ReadObjMap(DwgContext* ctx)
{
    LogLine(ctx, "Loop Begin For Record Reading at ReadObjMap\r\n");
    if (ctx->Option & QF_OPT_WALK_LIMIT)
        ctx->WalkSteps = 0;
    const std::vector<uint8_t>& sec = ctx->Section[kSecHandles];
    const int64_t H = static_cast<int64_t>(sec.size());
    // AC1015 offsets are file offsets of objects in front of the map.
    const uint64_t O = ctx->Version == 15 ? ctx->ObjLimit : ctx->Section[kSecObjects].size();
    ctx->ObjMap.clear();
    int64_t p = 0;
    while (p < H - 2) {
        if (walkLimited(ctx))
            return QF_ERR_WALK_LIMIT;
        const int64_t z = (sec[static_cast<size_t>(p)] << 8) | sec[static_cast<size_t>(p + 1)];
        if (ctx->logOn())
            vyr_logfprintf(ctx->Option, ctx->LogP, "The recNum is 0x%x\r\n",
                           static_cast<unsigned>(p + 2));
        // A size of 2 covers just the size word itself and marks the end of the map.
        if (z == 2)
            break;
        // The pairs end two bytes before the block's end (its check value).
        const size_t body = static_cast<size_t>(std::max<int64_t>(0, std::min(z - 2, H - p - 2)));
        const uint8_t* b = sec.data() + p + 2;
        // The outer count of blocks is set aside so that each block's pairs get a limit of their
        // own.
        const uint32_t saved = ctx->WalkSteps;
        if (ctx->Option & QF_OPT_WALK_LIMIT)
            ctx->WalkSteps = 0;
        bool first = true;
        for (size_t k = 0; k < body; ++k) {
            if (walkLimited(ctx))
                return QF_ERR_WALK_LIMIT;
            int32_t handle;
            if (static_cast<int8_t>(b[k]) >= 1)
                handle = static_cast<int8_t>(b[k]);
            else
                handle = ReadModularChar(b, body, &k, true);
            ++k;
            int32_t offset;
            if (k >= body) {
                offset = 0;
            } else if (first) {
                offset = ReadModularChar(b, body, &k, false);
            } else if (static_cast<int8_t>(b[k]) >= 1) {
                // Later offsets are signed differences: 0x05 is 5, 0x41 is -1.
                offset = (b[k] & 0x40) ? -(b[k] & 0x3F) : b[k];
            } else {
                offset = ReadModularChar(b, body, &k, false);
            }
            ObjMapEntry e;
            // Each block starts afresh with absolute values; the pairs after it add to the
            // previous entry.
            if (first || ctx->ObjMap.empty()) {
                e.handle = handle;
                e.offset = static_cast<uint32_t>(offset);
            } else {
                const ObjMapEntry& prev = ctx->ObjMap.back();
                // Added as unsigned, since signed overflow on damaged input would be undefined.
                e.handle = static_cast<int32_t>(static_cast<uint32_t>(prev.handle) +
                                                static_cast<uint32_t>(handle));
                e.offset = prev.offset + static_cast<uint32_t>(offset);
            }
            first = false;
            if (e.offset > O)
                return QF_ERR_FORMAT;
            ctx->ObjMap.push_back(e);
        }
        ctx->WalkSteps = saved;
        // The size leaves out the check value: with z = 10 there are 8 bytes of pairs and the next
        // block is 12 bytes on. Even z = 0 advances by 2, so the loop ends.
        p += z + 2;
    }
    LogLine(ctx, "Finished the object map section.\r\n");
    return QF_OK;
}

} // namespace vyrdwg
