// The largest single allocation made while a watch is alive, for tests that
// check a size stated in the input is not taken at its word. The
// sanitizer's allocation hooks see every block taken; without a sanitizer
// nothing is seen and every bound holds.
#ifndef QF_LARGEST_ALLOCATION_H
#define QF_LARGEST_ALLOCATION_H

#include <atomic>
#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QF_ALLOCATION_HOOKS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QF_ALLOCATION_HOOKS 1
#endif
#ifdef QF_ALLOCATION_HOOKS
// The sanitizer runtime's own entry (its header does not come with g++).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
#endif

namespace qftest {

class LargestAllocation
{
public:
    LargestAllocation()
    {
#ifdef QF_ALLOCATION_HOOKS
        static const int installed = __sanitizer_install_malloc_and_free_hooks(onAlloc, onFree);
        (void)installed;
#endif
        largest().store(0);
    }
    size_t bytes() const
    {
        return largest().load();
    }

private:
    static std::atomic<size_t>& largest()
    {
        static std::atomic<size_t> n{0};
        return n;
    }
    static void onAlloc(const volatile void*, size_t n)
    {
        size_t seen = largest().load();
        while (n > seen && !largest().compare_exchange_weak(seen, n)) {
        }
    }
    static void onFree(const volatile void*) {}
};

} // namespace qftest

#endif
