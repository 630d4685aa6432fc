/*
 * Processor paths of the ciphers and digests (AES-NI for AES encryption,
 * the SHA extensions for SHA-256), chosen at run time when the processor
 * has them. The portable code stays the reference: the tests switch the
 * processor paths off to compare both over the same inputs.
 */
#ifndef ZT_CRYPTO_ACCEL_H
#define ZT_CRYPTO_ACCEL_H

namespace ZtCommonNS {
namespace cryptoaccel {

// Whether the processor offers the instructions (fixed for the process).
bool aesSupported();
bool sha256Supported();

// Whether the processor paths may be taken (true by default); the
// portable code runs while false. Returns the previous setting.
bool setEnabled(bool enabled);

// aesSupported() or sha256Supported(), and enabled.
bool useAes();
bool useSha256();

} // namespace cryptoaccel
} // namespace ZtCommonNS

#endif
