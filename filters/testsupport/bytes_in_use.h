// The bytes the C allocator has handed out and not taken back, for tests
// that check memory is let go (or not held per item) as a document is read.
// Under the address sanitizer its own count; otherwise the C library's.
#ifndef QF_BYTES_IN_USE_H
#define QF_BYTES_IN_USE_H

#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's own entry (its header does not come with g++).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace qftest {

// Blocks of more than a kilobyte count at once when freed.
inline int64_t bytesInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return int64_t(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 m = mallinfo2();
    return int64_t(m.uordblks) + int64_t(m.hblkhd);
#endif
}

} // namespace qftest

#endif
