/*
 * Message digests of the common library: MD5 (RFC 1321), SHA-1 (FIPS 180)
 * and SHA-256, SHA-384, SHA-512 (FIPS 180-2).
 *
 * Each object computes one digest: construct it, Update any number of times,
 * Final once. The objects are plain values kept on the caller's stack; they
 * have no base class and no virtual functions, and their field layout is
 * fixed (the key derivations of the encrypted-document readers hold them by
 * value). Nothing here throws or allocates.
 *
 * Robustness rules shared by every class: a null data pointer is taken as
 * no input at all, and a null digest pointer makes Final write nothing.
 */
#ifndef ZT_HASH_H
#define ZT_HASH_H

#include <stdint.h>

namespace ZtCommonNS {

class MD5_CTX;
class SHA1_CTX;

// The two halves of the MD5 compression, shared with MD5_CTX. len counts
// bytes; only whole 32-bit words (len / 4 of them) are converted.
void MD5Transform(unsigned* state, const unsigned char* block);
void MD5Encode(unsigned char* out, const unsigned* in, unsigned long len);
void MD5Decode(unsigned* out, const unsigned char* in, unsigned long len);

// SHA-1 steps on a context: compress `block` into `hash` (blockIndex back to
// 0), and pad the message and compress the last block or blocks.
void SHA1ProcessMessageBlock(SHA1_CTX& ctx);
void SHA1PadMessage(SHA1_CTX& ctx);

// rounds times: digest = SHA-512 of the round number (0, 1, 2, ..., as four
// bytes, low byte first) followed by the 64-byte digest. The inner loop of
// the password key derivation of encrypted OOXML packages, which may ask
// for ten million rounds; no context is made and nothing is allocated per
// round. A null digest does nothing.
void SHA512Spin(unsigned char* digest, uint32_t rounds);
// The same with SHA-1 over a 20-byte digest.
void SHA1Spin(unsigned char* digest, uint32_t rounds);

class MD5_CTX
{
public:
    MD5_CTX();

    void Update(const unsigned char* data, unsigned long len);
    // Writes the 16-byte digest, then clears every byte of the context.
    void Final(unsigned char* digest);

private:
    uint32_t state[4];    // chaining words A, B, C, D
    uint32_t count[2];    // message length in bits mod 2^64, low word first
    unsigned char buffer[64];
};

class SHA1_CTX
{
public:
    // Result codes of Update and Final.
    enum { Success = 0, InputTooLong = 1, StateError = 2 };

    SHA1_CTX();

    // 0, or the error code the context keeps (see the enumeration above).
    int Update(const unsigned char* data, unsigned len);
    // Writes the 20-byte digest; may be called again for the same digest.
    int Final(unsigned char* digest);

private:
    friend void SHA1ProcessMessageBlock(SHA1_CTX& ctx);
    friend void SHA1PadMessage(SHA1_CTX& ctx);

    uint32_t hash[5];
    uint32_t lengthLow;   // message length in bits, low 32 bits
    uint32_t lengthHigh;
    int32_t blockIndex;   // bytes held in block, 0 to 63 between calls
    unsigned char block[64];
    bool computed;
    int32_t corrupted;    // 0, or the code kept after a failure
};

class SHA256_CTX
{
public:
    SHA256_CTX();

    void Update(const unsigned char* data, unsigned long len);
    // Writes the 32-byte digest unless digest is null; clears the context
    // in every case.
    void Final(unsigned char* digest);
    // One compression over 64 bytes read as 16 big-endian words.
    void Transform(const unsigned* block);

private:
    uint32_t state[8];
    uint64_t bitcount;    // message length in bits mod 2^64
    unsigned char buffer[64];
};

class SHA512_CTX
{
public:
    SHA512_CTX();

    void Update(const unsigned char* data, unsigned long len);
    // Pads and compresses the last block or blocks; writes nothing.
    void Last();
    // Writes the 64-byte digest unless digest is null; clears the context
    // in every case.
    void Final(unsigned char* digest);
    // One compression over 128 bytes read as 16 big-endian 64-bit words.
    void Transform(const unsigned long* block);

private:
    uint64_t state[8];
    uint64_t bitcount[2]; // message length in bits, 128-bit, low word first
    unsigned char buffer[128];
};

class SHA384_CTX
{
public:
    SHA384_CTX();

    void Update(const unsigned char* data, unsigned long len);
    // Writes the 48-byte digest unless digest is null; clears the context
    // in every case.
    void Final(unsigned char* digest);

private:
    uint64_t state[8];
    uint64_t bitcount[2];
    unsigned char buffer[128];
};

} // namespace ZtCommonNS

#endif
