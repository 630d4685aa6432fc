/*
 * Decides whether the processor-specific cipher and digest code may run: each support test is made
 * once and cached, then combined with a process-wide switch on every query.
 */
#include "ZtCryptoAccel.h"

#include <atomic>

namespace ZtCommonNS {
namespace cryptoaccel {

namespace {

std::atomic<bool> enabledFlag{true};

bool detect(bool aes)
{
#if defined(__x86_64__) && defined(__GNUC__)
    __builtin_cpu_init();
    if (aes)
        return __builtin_cpu_supports("aes") && __builtin_cpu_supports("sse4.1");
    return __builtin_cpu_supports("sha") && __builtin_cpu_supports("sse4.1") &&
           __builtin_cpu_supports("ssse3");
#else
    (void)aes;
    return false;
#endif
}

} // namespace

bool aesSupported()
{
    // The static is initialised on the first call, and the language makes that thread-safe.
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
    // The exchange swaps and reads in one atomic step, so concurrent callers each get a distinct
    // predecessor.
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
