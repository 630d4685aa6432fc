/*
 * Forwards to the C heap, turning zero-size requests into one byte so a null result signals
 * failure, not emptiness.
 */
#include "vyr_comm.h"

#include <cstdlib>

extern "C" {

void* VYR_malloc(size_t n) { return std::malloc(n ? n : 1); }

void* VYR_calloc(size_t count, size_t size)
{
    if (count == 0 || size == 0)
        return std::calloc(1, 1);
    return std::calloc(count, size);
}

void* VYR_realloc(void* p, size_t n) { return std::realloc(p, n ? n : 1); }

void VYR_free(void* p) { std::free(p); }

}
