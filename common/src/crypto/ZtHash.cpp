/*
 * Computes MD5, SHA-1, SHA-256, SHA-384 and SHA-512 digests. A context starts from fixed values,
 * Update compresses whole blocks and buffers the rest, and Final pads, appends the bit length and
 * writes the digest. The bit count also tells how full the buffer is, except in SHA-1, which keeps
 * blockIndex. SHA-256 chooses between processor instructions and a portable template that SHA-512
 * and SHA-384 use as well. SHA1Spin and SHA512Spin are separate fast paths that hash a round
 * number and the previous digest over and over without a context.
 */
#include "ZtHash.h"

#include "ZtCryptoAccel.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ZT_SHA_X86 1
#endif

namespace ZtCommonNS {

namespace {

// The contexts are held by value and their layout is part of the interface.
static_assert(sizeof(unsigned) == 4 && sizeof(unsigned long) == 8,
              "the digest interfaces assume 32-bit unsigned and 64-bit unsigned long");
// The sizes are sums of state, counter and buffer: 16 + 8 + 64 for MD5, 32 + 8 + 64 for SHA-256
// and 64 + 16 + 128 for SHA-512. Adding or widening a member stops the build here.
static_assert(std::is_standard_layout<MD5_CTX>::value && sizeof(MD5_CTX) == 88, "MD5_CTX layout");
static_assert(std::is_standard_layout<SHA1_CTX>::value && sizeof(SHA1_CTX) == 104,
              "SHA1_CTX layout");
static_assert(std::is_standard_layout<SHA256_CTX>::value && sizeof(SHA256_CTX) == 104,
              "SHA256_CTX layout");
static_assert(std::is_standard_layout<SHA512_CTX>::value && sizeof(SHA512_CTX) == 208,
              "SHA512_CTX layout");
// SHA-384 is as large as SHA-512 because it keeps all eight state words, although its digest uses
// six.
static_assert(std::is_standard_layout<SHA384_CTX>::value && sizeof(SHA384_CTX) == 208,
              "SHA384_CTX layout");

// Masking the second shift count keeps n = 0 defined in the rotate helpers: the count becomes 0
// instead of the full word width, and x comes back unchanged.
inline uint32_t rotl32(uint32_t x, unsigned n)
{
    return (x << n) | (x >> ((32 - n) & 31));
}

inline uint32_t rotr32(uint32_t x, unsigned n)
{
    return (x >> n) | (x << ((32 - n) & 31));
}

inline uint64_t rotr64(uint64_t x, unsigned n)
{
    return (x >> n) | (x << ((64 - n) & 63));
}

// The SHA digests read and write big-endian words, whatever the byte order of the machine. MD5 is
// little-endian and has its own pair, MD5Encode and MD5Decode.
inline uint32_t loadBE32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

inline uint64_t loadBE64(const unsigned char* p)
{
    return (uint64_t(loadBE32(p)) << 32) | loadBE32(p + 4);
}

inline void storeBE32(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

inline void storeBE64(unsigned char* p, uint64_t v)
{
    storeBE32(p, static_cast<uint32_t>(v >> 32));
    storeBE32(p + 4, static_cast<uint32_t>(v));
}

// ---- MD5 constants (RFC 1321) -------------------------------------------
const uint32_t MD5T[64] = {
    0xd76aa478U, 0xe8c7b756U, 0x242070dbU, 0xc1bdceeeU, 0xf57c0fafU, 0x4787c62aU, 0xa8304613U,
    0xfd469501U, 0x698098d8U, 0x8b44f7afU, 0xffff5bb1U, 0x895cd7beU, 0x6b901122U, 0xfd987193U,
    0xa679438eU, 0x49b40821U, 0xf61e2562U, 0xc040b340U, 0x265e5a51U, 0xe9b6c7aaU, 0xd62f105dU,
    0x02441453U, 0xd8a1e681U, 0xe7d3fbc8U, 0x21e1cde6U, 0xc33707d6U, 0xf4d50d87U, 0x455a14edU,
    0xa9e3e905U, 0xfcefa3f8U, 0x676f02d9U, 0x8d2a4c8aU, 0xfffa3942U, 0x8771f681U, 0x6d9d6122U,
    0xfde5380cU, 0xa4beea44U, 0x4bdecfa9U, 0xf6bb4b60U, 0xbebfbc70U, 0x289b7ec6U, 0xeaa127faU,
    0xd4ef3085U, 0x04881d05U, 0xd9d4d039U, 0xe6db99e5U, 0x1fa27cf8U, 0xc4ac5665U, 0xf4292244U,
    0x432aff97U, 0xab9423a7U, 0xfc93a039U, 0x655b59c3U, 0x8f0ccc92U, 0xffeff47dU, 0x85845dd1U,
    0x6fa87e4fU, 0xfe2ce6e0U, 0xa3014314U, 0x4e0811a1U, 0xf7537e82U, 0xbd3af235U, 0x2ad7d2bbU,
    0xeb86d391U,
};

// Left-rotation counts, indexed by step like MD5T. Each group of 16 steps repeats its own four
// counts.
const unsigned char MD5S[64] = {
    7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
    14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
    4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21,
};

// ---- SHA-2 constants (FIPS 180-2) ---------------------------------------
const uint32_t K256[64] = {
    0x428a2f98U, 0x71374491U, 0xb5c0fbcfU, 0xe9b5dba5U, 0x3956c25bU, 0x59f111f1U, 0x923f82a4U,
    0xab1c5ed5U, 0xd807aa98U, 0x12835b01U, 0x243185beU, 0x550c7dc3U, 0x72be5d74U, 0x80deb1feU,
    0x9bdc06a7U, 0xc19bf174U, 0xe49b69c1U, 0xefbe4786U, 0x0fc19dc6U, 0x240ca1ccU, 0x2de92c6fU,
    0x4a7484aaU, 0x5cb0a9dcU, 0x76f988daU, 0x983e5152U, 0xa831c66dU, 0xb00327c8U, 0xbf597fc7U,
    0xc6e00bf3U, 0xd5a79147U, 0x06ca6351U, 0x14292967U, 0x27b70a85U, 0x2e1b2138U, 0x4d2c6dfcU,
    0x53380d13U, 0x650a7354U, 0x766a0abbU, 0x81c2c92eU, 0x92722c85U, 0xa2bfe8a1U, 0xa81a664bU,
    0xc24b8b70U, 0xc76c51a3U, 0xd192e819U, 0xd6990624U, 0xf40e3585U, 0x106aa070U, 0x19a4c116U,
    0x1e376c08U, 0x2748774cU, 0x34b0bcb5U, 0x391c0cb3U, 0x4ed8aa4aU, 0x5b9cca4fU, 0x682e6ff3U,
    0x748f82eeU, 0x78a5636fU, 0x84c87814U, 0x8cc70208U, 0x90befffaU, 0xa4506cebU, 0xbef9a3f7U,
    0xc67178f2U,
};

const uint64_t K512[80] = {
    0x428a2f98d728ae22ULL, 0x7137449123ef65cdULL, 0xb5c0fbcfec4d3b2fULL, 0xe9b5dba58189dbbcULL,
    0x3956c25bf348b538ULL, 0x59f111f1b605d019ULL, 0x923f82a4af194f9bULL, 0xab1c5ed5da6d8118ULL,
    0xd807aa98a3030242ULL, 0x12835b0145706fbeULL, 0x243185be4ee4b28cULL, 0x550c7dc3d5ffb4e2ULL,
    0x72be5d74f27b896fULL, 0x80deb1fe3b1696b1ULL, 0x9bdc06a725c71235ULL, 0xc19bf174cf692694ULL,
    0xe49b69c19ef14ad2ULL, 0xefbe4786384f25e3ULL, 0x0fc19dc68b8cd5b5ULL, 0x240ca1cc77ac9c65ULL,
    0x2de92c6f592b0275ULL, 0x4a7484aa6ea6e483ULL, 0x5cb0a9dcbd41fbd4ULL, 0x76f988da831153b5ULL,
    0x983e5152ee66dfabULL, 0xa831c66d2db43210ULL, 0xb00327c898fb213fULL, 0xbf597fc7beef0ee4ULL,
    0xc6e00bf33da88fc2ULL, 0xd5a79147930aa725ULL, 0x06ca6351e003826fULL, 0x142929670a0e6e70ULL,
    0x27b70a8546d22ffcULL, 0x2e1b21385c26c926ULL, 0x4d2c6dfc5ac42aedULL, 0x53380d139d95b3dfULL,
    0x650a73548baf63deULL, 0x766a0abb3c77b2a8ULL, 0x81c2c92e47edaee6ULL, 0x92722c851482353bULL,
    0xa2bfe8a14cf10364ULL, 0xa81a664bbc423001ULL, 0xc24b8b70d0f89791ULL, 0xc76c51a30654be30ULL,
    0xd192e819d6ef5218ULL, 0xd69906245565a910ULL, 0xf40e35855771202aULL, 0x106aa07032bbd1b8ULL,
    0x19a4c116b8d2d0c8ULL, 0x1e376c085141ab53ULL, 0x2748774cdf8eeb99ULL, 0x34b0bcb5e19b48a8ULL,
    0x391c0cb3c5c95a63ULL, 0x4ed8aa4ae3418acbULL, 0x5b9cca4f7763e373ULL, 0x682e6ff3d6b2b8a3ULL,
    0x748f82ee5defb2fcULL, 0x78a5636f43172f60ULL, 0x84c87814a1f0ab72ULL, 0x8cc702081a6439ecULL,
    0x90befffa23631e28ULL, 0xa4506cebde82bde9ULL, 0xbef9a3f7b2c67915ULL, 0xc67178f2e372532bULL,
    0xca273eceea26619cULL, 0xd186b8c721c0c207ULL, 0xeada7dd6cde0eb1eULL, 0xf57d4f7fee6ed178ULL,
    0x06f067aa72176fbaULL, 0x0a637dc5a2c898a6ULL, 0x113f9804bef90daeULL, 0x1b710b35131c471bULL,
    0x28db77f523047d84ULL, 0x32caab7b40c72493ULL, 0x3c9ebe0a15c9bebcULL, 0x431d67c49c100d4cULL,
    0x4cc5d4becb3e42b6ULL, 0x597f299cfc657e2aULL, 0x5fcb6fab3ad6faecULL, 0x6c44198c4a475817ULL,
};

const uint64_t H512[8] = {
    0x6a09e667f3bcc908ULL, 0xbb67ae8584caa73bULL, 0x3c6ef372fe94f82bULL, 0xa54ff53a5f1d36f1ULL,
    0x510e527fade682d1ULL, 0x9b05688c2b3e6c1fULL, 0x1f83d9abfb41bd6bULL, 0x5be0cd19137e2179ULL,
};

// SHA-384 runs the SHA-512 compression and differs in these start values and in the shorter
// output.
const uint64_t H384[8] = {
    0xcbbb9d5dc1059ed8ULL, 0x629a292a367cd507ULL, 0x9159015a3070dd17ULL, 0x152fecd8f70e5939ULL,
    0x67332667ffc00b31ULL, 0x8eb44a8768581511ULL, 0xdb0c2e0d64f98fa7ULL, 0x47b5481dbefa4fa4ULL,
};

// ---- SHA-256 -------------------------------------------------------------

// Eight rounds per step with the working variables renamed instead of
// moved; the schedule is expanded first, on the stack.
#define ZT_SHA2_ROUND(a, b, c, d, e, f, g, h, k, w, S0, S1)                                        \
    do {                                                                                           \
        const auto t1 = h + S1(e) + (g ^ (e & (f ^ g))) + (k) + (w);                               \
        d += t1;                                                                                   \
        h = t1 + S0(a) + ((a & b) | (c & (a | b)));                                                \
    } while (0)

// Eight rounds in which the variable names move one place per line instead of the values. A round
// writes only d and h, and after eight of them each name is back in its own position, so the block
// can be repeated in a loop. The round count must therefore be a multiple of 8, as 64 and 80 are.
#define ZT_SHA2_EIGHT(t, K, W, S0, S1)                                                             \
    do {                                                                                           \
        ZT_SHA2_ROUND(a, b, c, d, e, f, g, h, K[t], W[t], S0, S1);                                 \
        ZT_SHA2_ROUND(h, a, b, c, d, e, f, g, K[t + 1], W[t + 1], S0, S1);                         \
        ZT_SHA2_ROUND(g, h, a, b, c, d, e, f, K[t + 2], W[t + 2], S0, S1);                         \
        ZT_SHA2_ROUND(f, g, h, a, b, c, d, e, K[t + 3], W[t + 3], S0, S1);                         \
        ZT_SHA2_ROUND(e, f, g, h, a, b, c, d, K[t + 4], W[t + 4], S0, S1);                         \
        ZT_SHA2_ROUND(d, e, f, g, h, a, b, c, K[t + 5], W[t + 5], S0, S1);                         \
        ZT_SHA2_ROUND(c, d, e, f, g, h, a, b, K[t + 6], W[t + 6], S0, S1);                         \
        ZT_SHA2_ROUND(b, c, d, e, f, g, h, a, K[t + 7], W[t + 7], S0, S1);                         \
    } while (0)

// The word size, rounds and rotations of SHA-256 and of SHA-512 (which
// SHA-384 shares).
struct Sha256Words {
    using Word = uint32_t;
    static constexpr int rounds = 64;
    // One block is 16 words: 16 * 4 = 64 bytes here and 16 * 8 = 128 for SHA-512.
    static constexpr size_t blockBytes = 64;
    static const Word* constants() { return K256; }
    static Word load(const unsigned char* p) { return loadBE32(p); }
    // The small sigmas end in a plain shift, not a rotation, and serve the message schedule; the
    // big ones use three rotations and serve the rounds.
    static Word sigma0(Word x) { return rotr32(x, 7) ^ rotr32(x, 18) ^ (x >> 3); }
    static Word sigma1(Word x) { return rotr32(x, 17) ^ rotr32(x, 19) ^ (x >> 10); }
    static Word bigSigma0(Word x) { return rotr32(x, 2) ^ rotr32(x, 13) ^ rotr32(x, 22); }
    static Word bigSigma1(Word x) { return rotr32(x, 6) ^ rotr32(x, 11) ^ rotr32(x, 25); }
};

// Offers the same member names as Sha256Words, so that sha2CompressPortable can be compiled for
// either. A member added to one is needed in the other as soon as the template uses it.
struct Sha512Words {
    using Word = uint64_t;
    static constexpr int rounds = 80;
    static constexpr size_t blockBytes = 128;
    static const Word* constants() { return K512; }
    static Word load(const unsigned char* p) { return loadBE64(p); }
    static Word sigma0(Word x) { return rotr64(x, 1) ^ rotr64(x, 8) ^ (x >> 7); }
    static Word sigma1(Word x) { return rotr64(x, 19) ^ rotr64(x, 61) ^ (x >> 6); }
    static Word bigSigma0(Word x) { return rotr64(x, 28) ^ rotr64(x, 34) ^ rotr64(x, 39); }
    static Word bigSigma1(Word x) { return rotr64(x, 14) ^ rotr64(x, 18) ^ rotr64(x, 41); }
};

// Compresses the given number of consecutive blocks into state. Neither the bit count nor the
// buffer is touched, so callers do their own counting. Zero blocks leave state as it is.
template <typename T>
void sha2CompressPortable(typename T::Word* state, const unsigned char* data, size_t blocks)
{
    using Word = typename T::Word;
    const Word* const K = T::constants();
    for (; blocks > 0; --blocks, data += T::blockBytes) {
        Word w[T::rounds];
        for (int t = 0; t < 16; ++t)
            w[t] = T::load(data + sizeof(Word) * t);
#pragma GCC unroll 8
        // Each later word depends on the words 16, 15, 7 and 2 places before it, so the expansion
        // has to run upwards.
        for (int t = 16; t < T::rounds; ++t)
            w[t] = w[t - 16] + T::sigma0(w[t - 15]) + w[t - 7] + T::sigma1(w[t - 2]);
        Word a = state[0], b = state[1], c = state[2], d = state[3];
        Word e = state[4], f = state[5], g = state[6], h = state[7];
        for (int t = 0; t < T::rounds; t += 8)
            ZT_SHA2_EIGHT(t, K, w, T::bigSigma0, T::bigSigma1);
        // The old state is added to the result of the rounds, and the sum is the input of the next
        // block.
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
}

#ifdef ZT_SHA_X86
// The SHA extensions keep the state as ABEF and CDGH halves and take two
// rounds per instruction; the message schedule runs four words ahead.
__attribute__((target("sha,sse4.1,ssse3"))) void
sha256CompressNi(uint32_t* state, const unsigned char* data, size_t blocks)
{
    // Reverses the bytes inside each 32-bit lane, since message words are big-endian and the
    // processor loads little-endian.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    __m128i tmp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
    __m128i state1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
    // Rearranges a..h into the order the instructions expect. From the lowest lane up, the first
    // load becomes b, a, d, c and the second h, g, f, e; joining their halves gives f, e, b, a in
    // state0 and h, g, d, c in state1.
    tmp = _mm_shuffle_epi32(tmp, 0xB1);
    state1 = _mm_shuffle_epi32(state1, 0x1B);
    __m128i state0 = _mm_alignr_epi8(tmp, state1, 8);
    state1 = _mm_blend_epi16(state1, tmp, 0xF0);

    for (; blocks > 0; --blocks, data += 64) {
        const __m128i abefSave = state0;
        const __m128i cdghSave = state1;
        // A ring of four vectors holds the latest 16 schedule words. Step i handles rounds 4 * i
        // to 4 * i + 3 and finds its words in m[i & 3].
        __m128i m[4];
#pragma GCC unroll 16
        for (int i = 0; i < 16; ++i) {
            __m128i& cur = m[i & 3];
            if (i < 4)
                cur = _mm_shuffle_epi8(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)), byteSwap);
            __m128i msg =
                _mm_add_epi32(cur, _mm_loadu_si128(reinterpret_cast<const __m128i*>(K256 + 4 * i)));
            // This instruction does two rounds with the two low words of msg. The shuffle further
            // down brings the high words into place for the other two rounds, with the roles of
            // state0 and state1 swapped.
            state1 = _mm_sha256rnds2_epu32(state1, state0, msg);
            // Finishes the four words for step i + 1: it adds the words 7 places back, then msg2
            // adds the sigma1 part. At i = 3 this makes words 16 to 19. After i = 14 the words up
            // to 63 exist, so no more are needed.
            if (i >= 3 && i <= 14) {
                __m128i& next = m[(i + 1) & 3];
                next = _mm_add_epi32(next, _mm_alignr_epi8(cur, m[(i + 3) & 3], 4));
                next = _mm_sha256msg2_epu32(next, cur);
            }
            msg = _mm_shuffle_epi32(msg, 0x0E);
            state0 = _mm_sha256rnds2_epu32(state0, state1, msg);
            // Starts the words needed three steps later by adding the sigma0 part to the oldest
            // useful vector. This has to follow the block above, which still reads m[(i + 3) & 3]
            // in its unmodified form. The last start, at i = 12, is for words 60 to 63.
            if (i >= 1 && i <= 12) {
                __m128i& prev = m[(i + 3) & 3];
                prev = _mm_sha256msg1_epu32(prev, cur);
            }
        }
        state0 = _mm_add_epi32(state0, abefSave);
        state1 = _mm_add_epi32(state1, cdghSave);
    }

    // Undoes the initial rearrangement: the lanes become a, b, e, f and g, h, c, d, and joining
    // their halves restores a..d and e..h for storing.
    tmp = _mm_shuffle_epi32(state0, 0x1B);
    state1 = _mm_shuffle_epi32(state1, 0xB1);
    state0 = _mm_blend_epi16(tmp, state1, 0xF0);
    state1 = _mm_alignr_epi8(state1, tmp, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), state0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), state1);
}
#endif

// Both branches leave the same state, so the choice may change between two calls for one message.
void sha256Compress(uint32_t* state, const unsigned char* data, size_t blocks = 1)
{
#ifdef ZT_SHA_X86
    if (cryptoaccel::useSha256()) {
        sha256CompressNi(state, data, blocks);
        return;
    }
#endif
    sha2CompressPortable<Sha256Words>(state, data, blocks);
}

// ---- SHA-512 and SHA-384 (one engine over the raw fields) ----------------

void sha512Compress(uint64_t* state, const unsigned char* data, size_t blocks = 1)
{
    sha2CompressPortable<Sha512Words>(state, data, blocks);
}

// The password key derivations hash a 68-byte message (a 4-byte round
// number and the previous digest) up to ten million times: one block per
// round, whose words come straight from the previous state without a trip
// through bytes, a context or padding code. The schedule is kept in a ring
// of 16 words so that it stays in registers next to the round it feeds.
inline void sha512CompressRing(uint64_t* state, uint64_t* w)
{
    using T = Sha512Words;
    // The message words in w are overwritten as the rounds advance, so the caller has to build
    // them anew for each block.
    const uint64_t* const K = K512;
    uint64_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint64_t e = state[4], f = state[5], g = state[6], h = state[7];
// Slot t & 15 still holds the word from 16 rounds earlier, which is the fourth term of the
// schedule; += adds the other three. For t = 16 that is slot 0 plus terms from slots 14, 9 and 1.
#define ZT_SHA512_NEXT(t)                                                                          \
    (w[(t)&15] += T::sigma1(w[((t)-2) & 15]) + w[((t)-7) & 15] + T::sigma0(w[((t)-15) & 15]))
// The schedule word goes into x first because ZT_SHA512_NEXT modifies the ring and must be
// evaluated exactly once per round.
#define ZT_SHA512_STEP(a, b, c, d, e, f, g, h, t)                                                  \
    do {                                                                                           \
        const uint64_t x = (t) < 16 ? w[(t)&15] : ZT_SHA512_NEXT(t);                               \
        ZT_SHA2_ROUND(a, b, c, d, e, f, g, h, K[t], x, T::bigSigma0, T::bigSigma1);                \
    } while (0)
#pragma GCC unroll 10
    for (int t = 0; t < 80; t += 8) {
        ZT_SHA512_STEP(a, b, c, d, e, f, g, h, t);
        ZT_SHA512_STEP(h, a, b, c, d, e, f, g, t + 1);
        ZT_SHA512_STEP(g, h, a, b, c, d, e, f, t + 2);
        ZT_SHA512_STEP(f, g, h, a, b, c, d, e, t + 3);
        ZT_SHA512_STEP(e, f, g, h, a, b, c, d, t + 4);
        ZT_SHA512_STEP(d, e, f, g, h, a, b, c, t + 5);
        ZT_SHA512_STEP(c, d, e, f, g, h, a, b, t + 6);
        ZT_SHA512_STEP(b, c, d, e, f, g, h, a, t + 7);
    }
#undef ZT_SHA512_STEP
#undef ZT_SHA512_NEXT
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

#undef ZT_SHA2_EIGHT
#undef ZT_SHA2_ROUND

// Adds the bits of len bytes to a 128-bit count, low word first.
inline void addBytes128(uint64_t* bitcount, uint64_t len)
{
    // The count is in bits, so len is multiplied by 8. The three bits lost by the shift go to the
    // high word through len >> 61, together with a carry if the low sum wrapped and so came out
    // smaller than what was added.
    uint64_t low = len << 3;
    bitcount[0] += low;
    bitcount[1] += (len >> 61) + (bitcount[0] < low ? 1 : 0);
}

// Shared by SHA-512 and SHA-384. Between calls the buffer holds 0 to 127 bytes, because a block is
// compressed as soon as it is full. With 100 bytes waiting and 300 arriving, 28 complete the
// buffer, 256 are compressed straight from data and 16 are left waiting.
void sha512Update(uint64_t* state, uint64_t* bitcount, unsigned char* buffer,
                  const unsigned char* data, uint64_t len)
{
    if (len == 0 || !data)
        return;
    // The number of waiting bytes is not stored but taken from the bit count: after 400 bytes it
    // is 400 & 127 = 16. The count must therefore change together with the buffer, as it does at
    // each step below.
    size_t used = static_cast<size_t>((bitcount[0] >> 3) & 127);
    if (used > 0) {
        size_t room = 128 - used;
        if (len < room) {
            memcpy(buffer + used, data, static_cast<size_t>(len));
            addBytes128(bitcount, len);
            return;
        }
        memcpy(buffer + used, data, room);
        addBytes128(bitcount, room);
        sha512Compress(state, buffer);
        data += room;
        len -= room;
    }
    // Whole blocks go straight from the caller's bytes.
    if (len >= 128) {
        const uint64_t whole = len & ~uint64_t(127);
        sha512Compress(state, data, static_cast<size_t>(whole / 128));
        addBytes128(bitcount, whole);
        data += whole;
        len -= whole;
    }
    if (len > 0) {
        memcpy(buffer, data, static_cast<size_t>(len));
        addBytes128(bitcount, len);
    }
}

// Pads and compresses the last one or two blocks: a 0x80 byte, zeros up to offset 112, then the
// 16-byte bit length. The buffer is written directly rather than through sha512Update, so the
// padding does not enter the count. Afterwards state holds the digest words.
void sha512Last(uint64_t* state, uint64_t* bitcount, unsigned char* buffer)
{
    size_t used = static_cast<size_t>((bitcount[0] >> 3) & 127);
    if (used > 0) {
        buffer[used++] = 0x80;
        // used already includes the 0x80 byte. With 111 waiting bytes it is 112 and the length
        // still fits; with 112 it is 113, so this block is filled with zeros and the length goes
        // into another one.
        if (used <= 112) {
            memset(buffer + used, 0, 112 - used);
        } else {
            memset(buffer + used, 0, 128 - used);
            sha512Compress(state, buffer);
            memset(buffer, 0, 112);
        }
    } else {
        memset(buffer, 0, 112);
        buffer[0] = 0x80;
    }
    // The count is kept low word first but written high word first, as one big-endian 128-bit
    // number.
    storeBE64(buffer + 112, bitcount[1]);
    storeBE64(buffer + 120, bitcount[0]);
    sha512Compress(state, buffer);
}

} // namespace

// ---- MD5 -----------------------------------------------------------------

void MD5Transform(unsigned* state, const unsigned char* block)
{
    if (!state || !block)
        return;
    // The block is decoded into a local array, so it needs no particular alignment.
    uint32_t x[16];
    MD5Decode(x, block, 64);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (unsigned i = 0; i < 64; ++i) {
        uint32_t f;
        unsigned k;
        // Each group of 16 steps has its own mixing function and its own order of message words.
        // The groups start at word 1 for i = 16 (81 & 15), word 5 for i = 32 (101 & 15) and word 0
        // for i = 48 (336 & 15).
        switch (i >> 4) {
        case 0:
            f = (b & c) | (~b & d);
            k = i;
            break;
        case 1:
            f = (b & d) | (c & ~d);
            k = (1 + 5 * i) & 15;
            break;
        case 2:
            f = b ^ c ^ d;
            k = (5 + 3 * i) & 15;
            break;
        default:
            f = c ^ (b | ~d);
            k = (7 * i) & 15;
            break;
        }
        // The four variables move round by one place, and b alone gets a newly computed value,
        // which uses the old b and a.
        uint32_t t = d;
        d = c;
        c = b;
        b = b + rotl32(a + f + x[k] + MD5T[i], MD5S[i]);
        a = t;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

// Writes words low byte first: 0x67452301 becomes 01 23 45 67. The length is in bytes, and a
// remainder that does not fill a word is ignored.
void MD5Encode(unsigned char* out, const unsigned* in, unsigned long len)
{
    if (!out || !in)
        return;
    for (unsigned long i = 0; i < len / 4; ++i) {
        out[4 * i] = static_cast<unsigned char>(in[i]);
        out[4 * i + 1] = static_cast<unsigned char>(in[i] >> 8);
        out[4 * i + 2] = static_cast<unsigned char>(in[i] >> 16);
        out[4 * i + 3] = static_cast<unsigned char>(in[i] >> 24);
    }
}

void MD5Decode(unsigned* out, const unsigned char* in, unsigned long len)
{
    if (!out || !in)
        return;
    for (unsigned long i = 0; i < len / 4; ++i)
        out[i] = uint32_t(in[4 * i]) | (uint32_t(in[4 * i + 1]) << 8) |
                 (uint32_t(in[4 * i + 2]) << 16) | (uint32_t(in[4 * i + 3]) << 24);
}

MD5_CTX::MD5_CTX()
    : state{0x67452301U, 0xefcdab89U, 0x98badcfeU, 0x10325476U}, count{0, 0}, buffer{}
{}

void MD5_CTX::Update(const unsigned char* data, unsigned long len)
{
    if (len == 0 || !data)
        return;
    size_t index = (count[0] >> 3) & 63;
    // The two 32-bit halves are joined so that the carry from low to high needs no separate
    // handling. index was taken before this, while the count still described the old buffer
    // content.
    uint64_t bits = ((uint64_t(count[1]) << 32) | count[0]) + (uint64_t(len) << 3);
    count[0] = static_cast<uint32_t>(bits);
    count[1] = static_cast<uint32_t>(bits >> 32);

    unsigned long done = 0;
    size_t partLen = 64 - index;
    // With 60 bytes waiting and 10 arriving, partLen is 4: those complete a block, and the other 6
    // go to the start of the buffer. If the block is not filled, done stays 0 and the data is
    // appended at index.
    if (len >= partLen) {
        memcpy(buffer + index, data, partLen);
        MD5Transform(state, buffer);
        // Whole blocks go straight from the caller's bytes.
        for (done = partLen; len - done >= 64; done += 64)
            MD5Transform(state, data + done);
        index = 0;
    }
    memcpy(buffer + index, data + done, len - done);
}

void MD5_CTX::Final(unsigned char* digest)
{
    static const unsigned char padding[64] = {0x80};
    unsigned char bits[8];
    // The length has to be saved before the padding is added, because Update counts the padding
    // bytes too.
    MD5Encode(bits, count, 8);
    size_t index = (count[0] >> 3) & 63;
    // Pads to 56 bytes modulo 64, so that the 8 length bytes finish a block exactly. With 60 bytes
    // waiting, 120 - 60 = 60 are added, reaching 64 + 56. At least one byte is added, and at most
    // the 64 that the array holds.
    Update(padding, index < 56 ? 56 - index : 120 - index);
    Update(bits, 8);
    if (digest)
        MD5Encode(digest, state, 16);
    // Leaves the object zeroed, not in its starting state, so another message needs a newly
    // constructed context. This happens even if digest is null.
    memset(state, 0, sizeof state);
    memset(count, 0, sizeof count);
    memset(buffer, 0, sizeof buffer);
}

// ---- SHA-1 ---------------------------------------------------------------

void SHA1ProcessMessageBlock(SHA1_CTX& ctx)
{
    static const uint32_t k[4] = {0x5A827999U, 0x6ED9EBA1U, 0x8F1BBCDCU, 0xCA62C1D6U};
    uint32_t w[80];
    // Unlike the other compression functions, this one works on the block inside the context and
    // takes no data pointer.
    for (int t = 0; t < 16; ++t)
        w[t] = loadBE32(ctx.block + 4 * t);
    for (int t = 16; t < 80; ++t)
        w[t] = rotl32(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    uint32_t a = ctx.hash[0], b = ctx.hash[1], c = ctx.hash[2], d = ctx.hash[3], e = ctx.hash[4];
    for (int t = 0; t < 80; ++t) {
        uint32_t f;
        if (t < 20)
            f = (b & c) | (~b & d);
        else if (t < 40)
            f = b ^ c ^ d;
        else if (t < 60)
            f = (b & c) | (b & d) | (c & d);
        else
            f = b ^ c ^ d;
        uint32_t temp = rotl32(a, 5) + f + e + w[t] + k[t / 20];
        e = d;
        d = c;
        c = rotl32(b, 30);
        b = a;
        a = temp;
    }
    ctx.hash[0] += a;
    ctx.hash[1] += b;
    ctx.hash[2] += c;
    ctx.hash[3] += d;
    ctx.hash[4] += e;
    // Marks the block as empty again; the loop in Update and the padding code both count on this
    // after a full block.
    ctx.blockIndex = 0;
}

namespace {

// One SHA-1 compression with the schedule in a ring of 16 words and the
// working variables renamed instead of moved, for the derivation rounds.
inline void sha1CompressRing(uint32_t* state, uint32_t* w)
{
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
// For t of 16 and above, slot t & 15 is replaced by the new schedule word. The macro therefore
// writes to the ring and may be used once per step.
#define ZT_SHA1_W(t)                                                                               \
    ((t) < 16 ? w[(t)&15]                                                                          \
              : (w[(t)&15] =                                                                       \
                     rotl32(w[((t)-3) & 15] ^ w[((t)-8) & 15] ^ w[((t)-14) & 15] ^ w[(t)&15], 1)))
// The choice and majority functions are written with fewer operations than in
// SHA1ProcessMessageBlock but give the same bits. Only e and b change in a step; the calls below
// rotate the names, which are back in place after five steps.
#define ZT_SHA1_STEP(a, b, c, d, e, t)                                                             \
    do {                                                                                           \
        const uint32_t f = (t) < 20   ? (d ^ (b & (c ^ d)))                                        \
                           : (t) < 40 ? (b ^ c ^ d)                                                \
                           : (t) < 60 ? ((b & c) | (d & (b | c)))                                  \
                                      : (b ^ c ^ d);                                               \
        const uint32_t k = (t) < 20   ? 0x5A827999U                                                \
                           : (t) < 40 ? 0x6ED9EBA1U                                                \
                           : (t) < 60 ? 0x8F1BBCDCU                                                \
                                      : 0xCA62C1D6U;                                               \
        e += rotl32(a, 5) + f + k + ZT_SHA1_W(t);                                                  \
        b = rotl32(b, 30);                                                                         \
    } while (0)
#pragma GCC unroll 16
    for (int t = 0; t < 80; t += 5) {
        ZT_SHA1_STEP(a, b, c, d, e, t);
        ZT_SHA1_STEP(e, a, b, c, d, t + 1);
        ZT_SHA1_STEP(d, e, a, b, c, t + 2);
        ZT_SHA1_STEP(c, d, e, a, b, t + 3);
        ZT_SHA1_STEP(b, c, d, e, a, t + 4);
    }
#undef ZT_SHA1_STEP
#undef ZT_SHA1_W
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

} // namespace

// Replaces the 20-byte digest by SHA-1 of the 4-byte round number and the digest, for n from 0 to
// rounds - 1. The digest is kept as words between rounds and turned into bytes once at the end, so
// zero rounds leave it unchanged.
void SHA1Spin(unsigned char* digest, uint32_t rounds)
{
    if (!digest)
        return;
    uint32_t v[5];
    for (int i = 0; i < 5; ++i)
        v[i] = loadBE32(digest + 4 * i);
    for (uint32_t n = 0; n < rounds; ++n) {
        // The block: the round number low byte first, the digest, the 0x80
        // that ends the message and its length of 192 bits.
        uint32_t w[16] = {__builtin_bswap32(n), v[0], v[1], v[2], v[3], v[4], 0x80000000U};
        // 24 is the 4-byte number plus the 20-byte digest. Words 7 to 14 stay zero from the
        // initialiser.
        w[15] = 24 * 8;
        // Every round is a complete hash of its own, so v goes back to the SHA-1 start values.
        // That has to come after w has taken the previous digest out of v.
        v[0] = 0x67452301U;
        v[1] = 0xEFCDAB89U;
        v[2] = 0x98BADCFEU;
        v[3] = 0x10325476U;
        v[4] = 0xC3D2E1F0U;
        sha1CompressRing(v, w);
    }
    for (int i = 0; i < 5; ++i)
        storeBE32(digest + 4 * i, v[i]);
}

void SHA1PadMessage(SHA1_CTX& ctx)
{
    // The index only leaves 0..63 if the object's bytes were overwritten;
    // never let that turn into a write outside the block.
    if (ctx.blockIndex < 0 || ctx.blockIndex > 63)
        ctx.blockIndex = 0;
    ctx.block[ctx.blockIndex++] = 0x80;
    // Fewer than 8 bytes are left for the length, so this block is sent off and a second one
    // follows. With 56 waiting bytes the index is 57 here: 7 zeros fill the block, and compressing
    // it sets the index back to 0.
    if (ctx.blockIndex > 56) {
        memset(ctx.block + ctx.blockIndex, 0, 64 - ctx.blockIndex);
        SHA1ProcessMessageBlock(ctx);
    }
    memset(ctx.block + ctx.blockIndex, 0, 56 - ctx.blockIndex);
    storeBE32(ctx.block + 56, ctx.lengthHigh);
    storeBE32(ctx.block + 60, ctx.lengthLow);
    SHA1ProcessMessageBlock(ctx);
}

SHA1_CTX::SHA1_CTX()
    : hash{0x67452301U, 0xEFCDAB89U, 0x98BADCFEU, 0x10325476U, 0xC3D2E1F0U}, lengthLow(0),
      lengthHigh(0), blockIndex(0), block{}, computed(false), corrupted(0)
{
    // The object is held by value elsewhere, so the field positions are pinned as well as the
    // total size: 20 bytes of hash, two length words, the index, then the block.
    static_assert(offsetof(SHA1_CTX, lengthLow) == 20 && offsetof(SHA1_CTX, blockIndex) == 28 &&
                      offsetof(SHA1_CTX, block) == 32 && offsetof(SHA1_CTX, computed) == 96 &&
                      offsetof(SHA1_CTX, corrupted) == 100,
                  "SHA1_CTX field offsets");
}

// Adds data and reports an error code. Data after Final is refused, and the refusal is remembered
// in corrupted, so later calls fail as well, Final included. An empty update succeeds in any
// state.
int SHA1_CTX::Update(const unsigned char* data, unsigned len)
{
    if (len == 0)
        return Success;
    if (computed) {
        corrupted = StateError;
        return StateError;
    }
    if (corrupted)
        return corrupted;
    if (!data)
        return Success;
    if (blockIndex < 0 || blockIndex > 63)
        blockIndex = 0;

    // The bit length may reach 2^64 - 1 at most: the byte that wraps it is
    // still taken, then the context fails.
    uint64_t length = (uint64_t(lengthHigh) << 32) | lengthLow;
    uint64_t take = len;
    bool tooLong = false;
    if (length != 0) {
        // The number of bytes until the 64-bit length wraps. With a length of 2^64 - 16 bits, room
        // is 2: an update of 2 or more bytes takes 2 and sets tooLong. A length of 0 is left out
        // of this check, since a 32-bit byte count cannot wrap it.
        uint64_t room = (0 - length) >> 3;
        if (take >= room) {
            take = room;
            tooLong = true;
        }
    }
    const unsigned char* p = data;
    for (uint64_t left = take; left > 0;) {
        size_t n = 64 - static_cast<size_t>(blockIndex);
        if (n > left)
            n = static_cast<size_t>(left);
        memcpy(block + blockIndex, p, n);
        blockIndex += static_cast<int32_t>(n);
        p += n;
        left -= n;
        if (blockIndex == 64)
            SHA1ProcessMessageBlock(*this);
    }
    length += take << 3;
    lengthLow = static_cast<uint32_t>(length);
    lengthHigh = static_cast<uint32_t>(length >> 32);
    // This call still returns Success; corrupted makes the next non-empty Update or the next Final
    // report the problem.
    if (tooLong)
        corrupted = InputTooLong;
    return Success;
}

// Can be called again: the first call pads and sets computed, and later ones just write the same
// hash words. A null digest still finishes the computation. The message block and the length are
// cleared, but hash is kept for this purpose.
int SHA1_CTX::Final(unsigned char* digest)
{
    if (corrupted)
        return corrupted;
    if (!computed) {
        SHA1PadMessage(*this);
        memset(block, 0, sizeof block);
        lengthLow = 0;
        lengthHigh = 0;
        computed = true;
    }
    if (digest)
        for (int i = 0; i < 5; ++i)
            storeBE32(digest + 4 * i, hash[i]);
    return Success;
}

// ---- SHA-256 -------------------------------------------------------------

SHA256_CTX::SHA256_CTX()
    : state{0x6a09e667U, 0xbb67ae85U, 0x3c6ef372U, 0xa54ff53aU,
            0x510e527fU, 0x9b05688cU, 0x1f83d9abU, 0x5be0cd19U},
      bitcount(0), buffer{}
{}

// Compresses one 64-byte block without changing bitcount or buffer. The words are taken as bytes
// in memory order, so each must already be laid out big-endian.
void SHA256_CTX::Transform(const unsigned* block)
{
    if (block)
        sha256Compress(state, reinterpret_cast<const unsigned char*>(block));
}

void SHA256_CTX::Update(const unsigned char* data, unsigned long len)
{
    if (len == 0 || !data)
        return;
    // Follows the same steps as sha512Update with 64-byte blocks and a single 64-bit count. With
    // 60 bytes waiting and 200 arriving, 4 fill the buffer, 192 are compressed directly and 4
    // wait.
    size_t used = static_cast<size_t>((bitcount >> 3) & 63);
    if (used > 0) {
        size_t room = 64 - used;
        if (len < room) {
            memcpy(buffer + used, data, len);
            bitcount += uint64_t(len) << 3;
            return;
        }
        memcpy(buffer + used, data, room);
        bitcount += uint64_t(room) << 3;
        sha256Compress(state, buffer);
        data += room;
        len -= room;
    }
    // Whole blocks go straight from the caller's bytes.
    if (len >= 64) {
        const unsigned long whole = len & ~63UL;
        sha256Compress(state, data, whole / 64);
        bitcount += uint64_t(whole) << 3;
        data += whole;
        len -= whole;
    }
    if (len > 0) {
        memcpy(buffer, data, len);
        bitcount += uint64_t(len) << 3;
    }
}

void SHA256_CTX::Final(unsigned char* digest)
{
    // With a null digest the padding is skipped and the context is just wiped.
    if (digest) {
        size_t used = static_cast<size_t>((bitcount >> 3) & 63);
        if (used > 0) {
            buffer[used++] = 0x80;
            // The length takes 8 bytes here, so the 0x80 byte has to end at or before offset 56;
            // 55 waiting bytes still fit in one block, 56 need two.
            if (used <= 56) {
                memset(buffer + used, 0, 56 - used);
            } else {
                memset(buffer + used, 0, 64 - used);
                sha256Compress(state, buffer);
                memset(buffer, 0, 56);
            }
        } else {
            memset(buffer, 0, 56);
            buffer[0] = 0x80;
        }
        storeBE64(buffer + 56, bitcount);
        sha256Compress(state, buffer);
        for (int i = 0; i < 8; ++i)
            storeBE32(digest + 4 * i, state[i]);
    }
    // Also removes the start values, so the object cannot begin a second message without being
    // constructed again.
    memset(state, 0, sizeof state);
    bitcount = 0;
    memset(buffer, 0, sizeof buffer);
}

// ---- SHA-512 -------------------------------------------------------------

SHA512_CTX::SHA512_CTX() : bitcount{0, 0}, buffer{}
{
    memcpy(state, H512, sizeof state);
}

void SHA512_CTX::Transform(const unsigned long* block)
{
    if (block)
        sha512Compress(state, reinterpret_cast<const unsigned char*>(block));
}

void SHA512_CTX::Update(const unsigned char* data, unsigned long len)
{
    sha512Update(state, bitcount, buffer, data, len);
}

// Finishes the message but leaves the result as words in state. Final calls it too, so a caller
// should use one or the other for a message.
void SHA512_CTX::Last()
{
    sha512Last(state, bitcount, buffer);
}

void SHA512_CTX::Final(unsigned char* digest)
{
    if (digest) {
        Last();
        for (int i = 0; i < 8; ++i)
            storeBE64(digest + 8 * i, state[i]);
    }
    memset(state, 0, sizeof state);
    memset(bitcount, 0, sizeof bitcount);
    memset(buffer, 0, sizeof buffer);
}

// The SHA-512 counterpart of SHA1Spin: it rewrites a 64-byte digest in place, one single-block
// hash for each round number from 0 to rounds - 1.
void SHA512Spin(unsigned char* digest, uint32_t rounds)
{
    if (!digest)
        return;
    uint64_t v[8];
    for (int i = 0; i < 8; ++i)
        v[i] = loadBE64(digest + 8 * i);
    for (uint32_t n = 0; n < rounds; ++n) {
        // The block: the round number low byte first, the digest, the 0x80
        // that ends the message and its length of 544 bits.
        const uint64_t number = __builtin_bswap32(n);
        uint64_t w[16] = {
            (number << 32) | (v[0] >> 32),
            (v[0] << 32) | (v[1] >> 32),
            (v[1] << 32) | (v[2] >> 32),
            (v[2] << 32) | (v[3] >> 32),
            (v[3] << 32) | (v[4] >> 32),
            (v[4] << 32) | (v[5] >> 32),
            (v[5] << 32) | (v[6] >> 32),
            (v[6] << 32) | (v[7] >> 32),
            (v[7] << 32) | 0x80000000ULL,
        };
        // 68 is the 4-byte number plus the 64-byte digest. Words 9 to 14 stay zero.
        w[15] = 68 * 8;
        // The start values may replace v only now that w holds the previous digest.
        memcpy(v, H512, sizeof v);
        sha512CompressRing(v, w);
    }
    for (int i = 0; i < 8; ++i)
        storeBE64(digest + 8 * i, v[i]);
}

// ---- SHA-384 -------------------------------------------------------------

SHA384_CTX::SHA384_CTX() : bitcount{0, 0}, buffer{}
{
    memcpy(state, H384, sizeof state);
}

void SHA384_CTX::Update(const unsigned char* data, unsigned long len)
{
    sha512Update(state, bitcount, buffer, data, len);
}

void SHA384_CTX::Final(unsigned char* digest)
{
    if (digest) {
        sha512Last(state, bitcount, buffer);
        // Six of the eight state words are written, which gives 48 bytes; the last two are
        // dropped.
        for (int i = 0; i < 6; ++i)
            storeBE64(digest + 8 * i, state[i]);
    }
    memset(state, 0, sizeof state);
    memset(bitcount, 0, sizeof bitcount);
    memset(buffer, 0, sizeof buffer);
}

} // namespace ZtCommonNS
