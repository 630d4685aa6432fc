// The codec library's memory blocks. Every size is checked in 64 bits: a
// block's length and capacity travel in int32 fields, so a block stays below
// kFtMaxBlockBytes, and a growth that fails leaves the block as it was (old
// storage, old capacity), safe to write again or to release.
#include "gsm_internal.h"
#include "streamio.h"

#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using ZtGraphicService_NS::FtMemBlockTD;

namespace {

// Large blocks (decoded streams of many megabytes) are written once from
// start to end; the first touch of each small page can cost more than the
// decoding itself, so blocks of this size live in storage aligned for large
// pages and advised to use them (advice only: without them nothing
// changes). Their growth copies, which the doubling keeps below one copy of
// the final size.
constexpr int64_t kLargeBlock = int64_t(4) << 20;
constexpr size_t kLargePage = size_t(2) << 20;

void* allocLarge(int64_t n)
{
    size_t rounded = (static_cast<size_t>(n) + kLargePage - 1) / kLargePage * kLargePage;
    void* q = std::aligned_alloc(kLargePage, rounded);
    if (q)
        madvise(q, rounded, MADV_HUGEPAGE);
    return q;
}

} // namespace

int AllocMem(unsigned char** p, int64_t n)
{
    *p = nullptr;
    if (n < 0 || n > kFtMaxBlockBytes + 1)
        return FT_ERR_MEMORY;
    *p = static_cast<unsigned char*>(std::calloc(n > 0 ? static_cast<size_t>(n) : 1, 1));
    return *p ? FT_OK : FT_ERR_MEMORY;
}

int ReallocMem(unsigned char** p, int64_t n)
{
    if (n < 0 || n > kFtMaxBlockBytes + 1)
        return FT_ERR_MEMORY;
    if (n >= kLargeBlock) {
        void* q = allocLarge(n);
        if (!q)
            return FT_ERR_MEMORY;
        if (*p) {
            std::memcpy(q, *p, std::min(malloc_usable_size(*p), static_cast<size_t>(n)));
            std::free(*p);
        }
        *p = static_cast<unsigned char*>(q);
        return FT_OK;
    }
    void* q = std::realloc(*p, n > 0 ? static_cast<size_t>(n) : 1);
    if (!q)
        return FT_ERR_MEMORY;
    *p = static_cast<unsigned char*>(q);
    return FT_OK;
}

int ArrayRealloc(void** array, int32_t used, int32_t* capacity, int32_t size, int32_t step)
{
    if (used < *capacity)
        return FT_OK;
    int64_t growth = step;
    if (int64_t(*capacity) + step < used)
        growth = int64_t(used) - *capacity;
    if (growth <= 0 || size <= 0)
        return FT_ERR_MEMORY;
    int64_t cap = int64_t(*capacity) + growth;
    if (cap > INT32_MAX || cap * size > kFtMaxBlockBytes)
        return FT_ERR_MEMORY;
    void* q = std::realloc(*array, static_cast<size_t>(cap * size));
    if (!q)
        return FT_ERR_MEMORY;
    std::memset(static_cast<char*>(q) + int64_t(*capacity) * size, 0,
                static_cast<size_t>(growth * size));
    *array = q;
    *capacity = static_cast<int32_t>(cap);
    return FT_OK;
}

void pfFreeMem(unsigned char** p)
{
    if (p && *p) {
        std::free(*p);
        *p = nullptr;
    }
}

int MemInit(FtMemBlockTD* block, int32_t n)
{
    block->position = 0;
    block->length = 0;
    if (n <= 0) {
        block->capacity = 0;
        block->data = nullptr;
        return FT_OK;
    }
    unsigned char* p = nullptr;
    if (AllocMem(&p, n) != FT_OK) {
        block->capacity = 0;
        block->data = nullptr;
        return FT_ERR_MEMORY;
    }
    block->data = p;
    block->capacity = n;
    return FT_OK;
}

int MemRealloc(FtMemBlockTD* block, int32_t n)
{
    if (n <= 0) {
        // The storage is released rather than dropped.
        pfFreeMem(&block->data);
        block->capacity = 0;
        block->position = 0;
        block->length = 0;
        return FT_OK;
    }
    if (ReallocMem(&block->data, n) != FT_OK)
        return FT_ERR_MEMORY;
    block->capacity = n;
    block->length = std::min(block->length, n - 1 > 0 ? n - 1 : 0);
    block->position = std::min(block->position, block->length);
    return FT_OK;
}

void MemClear(FtMemBlockTD* block)
{
    pfFreeMem(&block->data);
    block->capacity = 0;
    block->position = 0;
    block->length = 0;
}

void MemExchange(FtMemBlockTD* a, FtMemBlockTD* b)
{
    std::swap(*a, *b);
}

void MemRewind(FtMemBlockTD* block, int flag)
{
    block->position = 0;
    if (flag == 1)
        block->length = 0;
}

int32_t MemReadData(FtMemBlockTD* block, void* dest, int32_t n)
{
    int64_t end = std::min<int64_t>(block->length, block->capacity);
    int64_t k = std::min<int64_t>(n, end - block->position);
    if (k <= 0 || !block->data || block->position < 0)
        return k > 0 ? 0 : static_cast<int32_t>(k);
    std::memcpy(dest, block->data + block->position, static_cast<size_t>(k));
    block->position += static_cast<int32_t>(k);
    return static_cast<int32_t>(k);
}

int MemReserve(FtMemBlockTD* block, int64_t n, int factor, int64_t ceiling)
{
    if (n < 0 || block->position < 0)
        return FT_ERR_MEMORY;
    int64_t need = int64_t(block->position) + n;
    if (need >= kFtMaxBlockBytes)
        return FT_ERR_MEMORY;
    if (block->capacity <= 0 && !block->data) {
        // A block without storage gets just what it needs, in steps of 32.
        unsigned char* p = nullptr;
        const int64_t cap = std::min((need / 32 + 1) * 32, std::max(ceiling, need + 1));
        if (AllocMem(&p, cap) != FT_OK)
            return FT_ERR_MEMORY;
        block->data = p;
        block->capacity = static_cast<int32_t>(cap);
        return FT_OK;
    }
    // Growth already when the new bytes would exactly fill the storage, so
    // that a byte after the contents always exists.
    if (n < int64_t(block->capacity) - block->position && block->data)
        return FT_OK;
    int64_t cap = (need / 1024 + 1) * 1024 * factor;
    // A block that would grow past half its ceiling takes the ceiling at
    // once: the storage it leaves is at most half of it, so while the
    // contents move, old and new storage hold no more than the ceiling (a
    // last step from just below the ceiling would hold nearly twice).
    if (cap > ceiling / 2)
        cap = ceiling;
    cap = std::min<int64_t>(std::max<int64_t>(cap, need + 1), kFtMaxBlockBytes + 1);
    if (ReallocMem(&block->data, cap) != FT_OK)
        return FT_ERR_MEMORY;
    block->capacity = static_cast<int32_t>(cap);
    return FT_OK;
}

int MemWriteDataWithin(FtMemBlockTD* block, const void* bytes, int64_t n, int64_t limit)
{
    if (n < 1)
        return FT_OK;
    if (int64_t(block->position) + n > limit)
        return FT_ERR_MEMORY;
    // Growth stops at the limit: a block that may hold no more is never
    // given storage for more.
    if (MemReserve(block, n, 5, limit + 1) != FT_OK)
        return FT_ERR_MEMORY;
    std::memcpy(block->data + block->position, bytes, static_cast<size_t>(n));
    block->position += static_cast<int32_t>(n);
    block->length = block->position;
    return FT_OK;
}

int MemWriteData(FtMemBlockTD* block, const void* bytes, int64_t n)
{
    return MemWriteDataWithin(block, bytes, n, kFtMaxBlockBytes);
}

int MemAdopt(FtMemBlockTD* block, unsigned char** buffer, int64_t n, int64_t room)
{
    if (n < 1)
        return FT_OK;
    if (block->position != 0 || room <= n || room > kFtMaxBlockBytes + 1)
        return MemWriteData(block, *buffer, n);
    pfFreeMem(&block->data);
    block->data = *buffer;
    *buffer = nullptr;
    block->capacity = static_cast<int32_t>(room);
    block->position = static_cast<int32_t>(n);
    block->length = block->position;
    return FT_OK;
}

int MemWriteStream(FtMemBlockTD* block, std::iostream* stream)
{
    int here = c_streamtell(stream);
    if (here < 0)
        return FT_ERR_MEMORY;
    c_streamseek(stream, 0, 2);
    int end = c_streamtell(stream);
    c_streamseek(stream, here, 0);
    int64_t d = end > here ? int64_t(end) - here : 0;
    if (MemReserve(block, d, 1) != FT_OK)
        return FT_ERR_MEMORY;
    int64_t got = d > 0 ? static_cast<int64_t>(c_streamread(block->data + block->position, 1,
                                                            static_cast<unsigned long>(d), stream))
                        : 0;
    block->position += static_cast<int32_t>(got);
    block->length = block->position;
    return got == d ? FT_OK : FT_ERR_MEMORY;
}

int MemCombData(FtMemBlockTD* dst, FtMemBlockTD* scratch, FtMemBlockTD* prefix)
{
    if (prefix->length <= 0)
        return FT_OK;
    MemExchange(dst, scratch);
    MemRewind(dst, 1);
    MemRewind(scratch, 0);
    int rc = MemWriteData(dst, prefix->data, prefix->length);
    if (rc != FT_OK)
        return rc;
    if (scratch->length > 0)
        rc = MemWriteData(dst, scratch->data, scratch->length);
    MemRewind(prefix, 1);
    return rc;
}

bool FtInputSpan(const FtMemBlockTD* block, const unsigned char** data, int64_t* length)
{
    *data = nullptr;
    *length = 0;
    if (!block || !block->data || block->length <= 0)
        return false;
    *data = block->data;
    *length = block->length;
    // A caller's block whose length passes its storage is read only as far
    // as the storage goes (borrowed input has capacity == length).
    if (block->capacity > 0 && block->capacity < block->length)
        *length = block->capacity;
    return true;
}

extern "C" {

int Ft_MemInit(FtMemBlockTD* block)
{
    return MemInit(block, 0);
}

int Ft_MemWriteData(FtMemBlockTD* block, const void* bytes, int32_t n)
{
    return MemWriteData(block, bytes, n);
}

void Ft_MemRewind(FtMemBlockTD* block, int flag)
{
    MemRewind(block, flag);
}

void Ft_MemExchange(FtMemBlockTD* a, FtMemBlockTD* b)
{
    MemExchange(a, b);
}

void Ft_MemClear(FtMemBlockTD* block)
{
    MemClear(block);
}

} // extern "C"
