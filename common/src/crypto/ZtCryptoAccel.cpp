#include "ZtCryptoAccel.h"

#include <atomic>

#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#endif

namespace ZtCommonNS {
namespace cryptoaccel {

namespace {

std::atomic<bool> enabledFlag{true};

// Read from CPUID rather than __builtin_cpu_supports: clang does not know
// the "sha" feature name, and the fuzz builds use clang.
bool detect(bool aes)
{
#if defined(__x86_64__) && defined(__GNUC__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return false;
    const bool sse41 = (ecx & bit_SSE4_1) != 0;
    const bool ssse3 = (ecx & bit_SSSE3) != 0;
    if (aes)
        return (ecx & bit_AES) != 0 && sse41;
    unsigned eax7 = 0, ebx7 = 0, ecx7 = 0, edx7 = 0;
    if (!__get_cpuid_count(7, 0, &eax7, &ebx7, &ecx7, &edx7))
        return false;
    return (ebx7 & bit_SHA) != 0 && sse41 && ssse3;
#else
    (void)aes;
    return false;
#endif
}

} // namespace

bool aesSupported()
{
    static const bool supported = detect(true);
    return supported;
}

bool sha256Supported()
{
    static const bool supported = detect(false);
    return supported;
}

bool setEnabled(bool enabled)
{
    return enabledFlag.exchange(enabled, std::memory_order_relaxed);
}

bool useAes()
{
    return aesSupported() && enabledFlag.load(std::memory_order_relaxed);
}

bool useSha256()
{
    return sha256Supported() && enabledFlag.load(std::memory_order_relaxed);
}

} // namespace cryptoaccel
} // namespace ZtCommonNS
