// The engine's growable byte blocks and plain record arrays. Blocks cross
// to the codec library, which may grow or free their storage, so both sides
// allocate with the C allocator. Sizes are computed in 64 bits: a block's
// length and capacity travel in int32 fields.
#include "PdfObjLayer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace DER_OVOZOZUZU {

namespace {

constexpr int64_t kMaxBlock = 0x7FFFFFFF;

bool growTo(CMemBlockTD* block, int64_t cap)
{
    if (cap > kMaxBlock)
        return false;
    // When realloc fails the old storage stays valid and the block is unchanged. Bytes added by a
    // success are not cleared here; callers that need zeros clear them.
    void* q = std::realloc(block->data, static_cast<size_t>(cap));
    if (!q)
        return false;
    block->data = static_cast<unsigned char*>(q);
    block->capacity = static_cast<int32_t>(cap);
    return true;
}

} // namespace

int AllocMem(void** p, int64_t n)
{
    *p = nullptr;
    // A size of zero still gets one byte, so a null pointer afterwards always means failure.
    if (n < 0 || n > kMaxBlock)
        return PF_ERR_MEMORY;
    *p = std::calloc(n > 0 ? static_cast<size_t>(n) : 1, 1);
    return *p ? PF_OK : PF_ERR_MEMORY;
}

void FreeMemory(void** p)
{
    if (p && *p) {
        std::free(*p);
        *p = nullptr;
    }
}

int ArrayRealloc(void** array, int32_t used, int32_t* capacity, int32_t size, int32_t step)
{
    if (used < *capacity)
        return PF_OK;
    int64_t growth = step;
    if (int64_t(*capacity) + step < used)
        growth = int64_t(used) - *capacity;
    const int64_t cap = int64_t(*capacity) + growth;
    // Both factors fit in 32 bits, so the 64-bit product cannot overflow before it is checked.
    if (size <= 0 || growth <= 0 || cap > INT32_MAX || cap * size > kMaxBlock)
        return PF_ERR_MEMORY;
    void* q = std::realloc(*array, static_cast<size_t>(cap * size));
    if (!q)
        return PF_ERR_MEMORY;
    // Only the new records are zeroed. A full array of 10 with step 5 becomes 15, and records 10
    // to 14 start as zeros.
    std::memset(static_cast<char*>(q) + int64_t(*capacity) * size, 0,
                static_cast<size_t>(growth * size));
    *array = q;
    *capacity = static_cast<int32_t>(cap);
    return PF_OK;
}

int MemInitGrowing(CMemBlockTD* block, int64_t n)
{
    if (n > 0) {
        // Rounds up to a multiple of 32 that is strictly above n: 31 gives 32, but 32 gives 64.
        const int64_t want = (n / 32 + 1) * 32;
        if (block->capacity <= 0 || !block->data) {
            void* p;
            if (AllocMem(&p, want))
                return PF_ERR_MEMORY;
            std::free(block->data);
            block->data = static_cast<unsigned char*>(p);
            block->capacity = static_cast<int32_t>(want);
        } else if (block->capacity <= n) {
            if (!growTo(block, want))
                return PF_ERR_MEMORY;
        }
    }
    // Only the bytes in use are wiped. Storage gained by growing an existing block keeps whatever
    // realloc left there.
    if (block->data && block->length > 0)
        std::memset(block->data, 0, static_cast<size_t>(block->length));
    block->position = 0;
    block->length = 0;
    return PF_OK;
}

void MemClear(CMemBlockTD* block)
{
    // Resetting every field along with the pointer lets the next write or init see a block without
    // storage and allocate afresh.
    std::free(block->data);
    block->data = nullptr;
    block->length = 0;
    block->capacity = 0;
    block->position = 0;
}

void MemExchange(CMemBlockTD* a, CMemBlockTD* b)
{
    CMemBlockTD t = *a;
    *a = *b;
    *b = t;
}

void MemRewind(CMemBlockTD* block, int flag)
{
    block->position = 0;
    // Without the flag the content can be read again from the start; with it the block is empty
    // but keeps its storage.
    if (flag)
        block->length = 0;
}

int MemReadChar(CMemBlockTD* block)
{
    if (block->position >= block->length)
        return -1;
    // The data is unsigned, so a 0xFF byte comes back as 255 and cannot be taken for the -1 that
    // marks the end.
    return block->data[block->position++];
}

namespace {

// MemReserveFor's growth; the bytes it adds are cleared when asked.
int reserveFor(CMemBlockTD* block, int64_t n, bool cleared)
{
    if (n < 0 || block->position < 0)
        return PF_ERR_MEMORY;
    const int64_t need = int64_t(block->position) + n;
    // The strict comparison keeps at least one byte free beyond the n asked for. Room is counted
    // from position, not from length, and neither of them changes.
    if (block->data && need < block->capacity)
        return PF_OK;
    // At least twice the storage: a writer that adds a few bytes at a time
    // past the room it made copies its text a logarithmic number of times.
    const int64_t cap =
        std::min(std::max<int64_t>({need + 1, int64_t(block->capacity) * 2, 1024}), kMaxBlock);
    // Reached only when the clamp to kMaxBlock leaves no spare byte. Otherwise position 1000 and n
    // = 500 in a 1024-byte block give need 1500 and a new capacity of 2048.
    if (cap <= need)
        return PF_ERR_MEMORY;
    const int64_t oldCap = block->data ? block->capacity : 0;
    if (!growTo(block, cap))
        return PF_ERR_MEMORY;
    if (cleared)
        std::memset(block->data + oldCap, 0, static_cast<size_t>(cap - oldCap));
    return PF_OK;
}

} // namespace

int MemReserveFor(CMemBlockTD* block, int64_t n)
{
    return reserveFor(block, n, true);
}

// The added bytes hold arbitrary values, so the caller must write them before reading them.
int MemReserveUncleared(CMemBlockTD* block, int64_t n)
{
    return reserveFor(block, n, false);
}

// Writes at position and makes the end of the write the new length, so after a rewind any older
// content beyond it is cut off. bytes must not point into the block, because growing may free that
// storage.
int MemWriteDataGrowing(CMemBlockTD* block, const void* bytes, int64_t n)
{
    if (n < 1)
        return PF_OK;
    if (block->capacity <= 0 && !block->data) {
        void* p;
        if (AllocMem(&p, (n / 32 + 1) * 32))
            return PF_ERR_MEMORY;
        block->data = static_cast<unsigned char*>(p);
        block->capacity = static_cast<int32_t>((n / 32 + 1) * 32);
    } else if (n >= int64_t(block->capacity) - block->position) {
        const int64_t oldCap = block->capacity;
        // Rounds up to a multiple of 1024 above the end of the write: position 1000 with n = 100
        // gives 2048.
        const int64_t cap = ((int64_t(block->position) + n) / 1024 + 1) * 1024;
        if (!growTo(block, cap))
            return PF_ERR_MEMORY;
        if (cap > oldCap)
            std::memset(block->data + oldCap, 0, static_cast<size_t>(cap - oldCap));
    }
    std::memcpy(block->data + block->position, bytes, static_cast<size_t>(n));
    block->position = static_cast<int32_t>(block->position + n);
    block->length = block->position;
    return PF_OK;
}

int MemPrepend(CMemBlockTD* block, const void* bytes, int64_t n)
{
    if (n < 1)
        return PF_OK;
    const int64_t length = std::max<int32_t>(block->length, 0);
    // The extra byte holds the closing zero: 5 bytes with 3 put in front need 9.
    const int64_t need = length + n + 1;
    if ((!block->data || block->capacity < need) && !growTo(block, need))
        return PF_ERR_MEMORY;
    // The old and new places of the content can overlap, which memmove allows and memcpy does not.
    std::memmove(block->data + n, block->data, static_cast<size_t>(length));
    std::memcpy(block->data, bytes, static_cast<size_t>(n));
    block->length = static_cast<int32_t>(length + n);
    // Leaves position at the end, so a following write appends after the old content.
    block->position = block->length;
    block->data[block->length] = 0;
    return PF_OK;
}

} // namespace DER_OVOZOZUZU
