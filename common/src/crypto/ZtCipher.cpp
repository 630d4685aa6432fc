/*
 * Implements the RC4 stream cipher and AES in ECB, CBC and one-bit CFB modes, with padding
 * available for ECB and CBC. A Rijndael engine has to pass init before use: init expands the key
 * into roundKeys and, for ECB or CBC decryption, converts them for the inverse cipher. ECB and CBC
 * encryption goes through encryptBlocks, which picks AES-NI or the table code at run time;
 * decryption and CFB use the table code. The chaining modes start each call from the iv that init
 * stored, so calls do not continue one another. The AES_ classes own an engine and forward to it.
 */
#include "ZtCipher.h"

#include "ZtCryptoAccel.h"

#include <climits>
#include <cstddef>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ZT_AES_X86 1
#endif

namespace ZtCommonNS {

namespace {

static_assert(sizeof(RC4_KEY) == 1032, "RC4_KEY layout");
// 272 is the sum of three 4-byte fields, the 16-byte iv, the 4-byte rounds and 15 round keys of 16
// bytes: 12 + 16 + 4 + 240. Fifteen keys are what the 14 rounds of a 256-bit key need.
static_assert(std::is_standard_layout<Rijndael>::value && sizeof(Rijndael) == 272,
              "Rijndael layout");

// ---- FIPS 197 tables, computed at compile time --------------------------
//
// S-box and inverse, plus the four forward and four inverse round tables
// (each round table entry is an S-box output times a MixColumns column).

constexpr uint8_t xtime(uint8_t x)
{
    // Doubles a field element of GF(2^8). If bit 7 is shifted out, 0x1b reduces the result modulo
    // the AES polynomial: 0x57 gives 0xae, and 0xae gives 0x5c ^ 0x1b = 0x47.
    return static_cast<uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1b : 0));
}

// Multiplies in GF(2^8) by doubling a and adding it wherever b has a set bit. For 0x57 times 0x13
// the bits 1, 2 and 16 contribute 0x57 ^ 0xae ^ 0x07 = 0xfe.
constexpr uint8_t gmul(uint8_t a, uint8_t b)
{
    uint8_t p = 0;
    while (b) {
        if (b & 1)
            p ^= a;
        a = xtime(a);
        b >>= 1;
    }
    return p;
}

constexpr uint8_t rotl8(uint8_t x, unsigned n)
{
    return static_cast<uint8_t>((x << n) | (x >> (8 - n)));
}

// Here n must lie in 1..31, because shifting a 32-bit value by 32 is undefined; the table builder
// therefore handles its unrotated table apart.
constexpr uint32_t ror32(uint32_t x, unsigned n)
{
    return (x >> n) | (x << (32 - n));
}

constexpr uint32_t word(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3)
{
    return (uint32_t(b0) << 24) | (uint32_t(b1) << 16) | (uint32_t(b2) << 8) | b3;
}

// S and Si serve the last round, which has no column mixing, and S the key schedule as well. Te[r]
// and Td[r] are Te[0] and Td[0] rotated right by 8 * r bits, one table for each byte position in a
// column.
struct AesTables {
    uint8_t S[256];
    uint8_t Si[256];
    uint32_t Te[4][256];
    uint32_t Td[4][256];
};

constexpr AesTables makeAesTables()
{
    AesTables t{};
    // Powers of the generator 3 give logarithms, hence inverses in GF(2^8).
    uint8_t exp[256] = {};
    uint8_t log[256] = {};
    uint8_t p = 1;
    // Multiplying by 3 is p ^ xtime(p). The powers run through all 255 nonzero elements before
    // repeating, so the loop stops at 255 and log[0] stays unset; zero is handled separately
    // below.
    for (int k = 0; k < 255; ++k) {
        exp[k] = p;
        log[p] = static_cast<uint8_t>(k);
        p = static_cast<uint8_t>(p ^ xtime(p));
    }
    for (int x = 0; x < 256; ++x) {
        // The inverse of 3^n is 3^(255-n). The % 255 matters for x = 1, whose logarithm is 0: it
        // reads exp[0] = 1 rather than the unfilled exp[255].
        uint8_t inv = x == 0 ? 0 : exp[(255 - log[x]) % 255];
        // The affine step of the S-box. For x = 1 the inverse is 1, the rotations combine to 0x1f,
        // and 0x1f ^ 0x63 gives 0x7c.
        uint8_t s = static_cast<uint8_t>(inv ^ rotl8(inv, 1) ^ rotl8(inv, 2) ^ rotl8(inv, 3) ^
                                         rotl8(inv, 4) ^ 0x63);
        t.S[x] = s;
        t.Si[s] = static_cast<uint8_t>(x);
    }
    // This needs a second pass: the loop above fills Si at index s, in scattered order, so Si is
    // complete only after that loop has ended.
    for (int x = 0; x < 256; ++x) {
        uint8_t s = t.S[x];
        // For x = 0, s is 0x63, its double 0xc6 and its triple 0xa5, so the entry is 0xc66363a5.
        uint32_t e = word(gmul(s, 2), s, s, gmul(s, 3));
        uint8_t si = t.Si[x];
        uint32_t d = word(gmul(si, 14), gmul(si, 9), gmul(si, 13), gmul(si, 11));
        for (int r = 0; r < 4; ++r) {
            t.Te[r][x] = r == 0 ? e : ror32(e, 8 * r);
            t.Td[r][x] = r == 0 ? d : ror32(d, 8 * r);
        }
    }
    return t;
}

constexpr AesTables Tab = makeAesTables();

static_assert(Tab.S[0x00] == 0x63 && Tab.S[0x53] == 0xed && Tab.S[0xff] == 0x16, "AES S-box");
static_assert(Tab.Si[0x63] == 0x00 && Tab.Si[0x16] == 0xff, "AES inverse S-box");

// Words are loaded and stored with the first byte on top whatever the byte order of the machine,
// so the top byte of a state word is row 0 of its column.
inline uint32_t load32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

inline void store32(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

inline void xor16(unsigned char* dst, const unsigned char* src)
{
    for (int k = 0; k < 16; ++k)
        dst[k] ^= src[k];
}

inline uint32_t subWord(uint32_t w)
{
    return word(Tab.S[w >> 24], Tab.S[(w >> 16) & 0xff], Tab.S[(w >> 8) & 0xff], Tab.S[w & 0xff]);
}

#ifdef ZT_AES_X86
// AES-NI takes the round keys in the byte order the key schedule stores.
// chain is null for ECB; for CBC it holds the vector on entry and the last
// cipher block on return. Each block is read whole before its output is
// written, so in and out may be the same buffer.
template <unsigned Rounds>
__attribute__((target("aes,sse4.1"))) void
aesniEncryptBlocks(const unsigned char (*roundKeys)[16], const unsigned char* in, size_t blocks,
                   unsigned char* out, unsigned char* chain)
{
    // The round keys are loaded once, before the loops, so a call over many blocks does not reload
    // them from memory.
    __m128i k[Rounds + 1];
    for (unsigned r = 0; r <= Rounds; ++r)
        k[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(roundKeys[r]));
    if (chain) {
        __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chain));
        for (size_t b = 0; b < blocks; ++b) {
            __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * b));
            // In CBC each block needs the previous cipher block, so this path goes one block at a
            // time. The vector and round key 0 are both XORed in before the first round.
            x = _mm_xor_si128(_mm_xor_si128(x, c), k[0]);
            for (unsigned r = 1; r < Rounds; ++r)
                x = _mm_aesenc_si128(x, k[r]);
            c = _mm_aesenclast_si128(x, k[Rounds]);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * b), c);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(chain), c);
        return;
    }
    // ECB blocks are independent: four at a time keep the unit busy.
    size_t b = 0;
    for (; b + 4 <= blocks; b += 4) {
        // All four inputs are loaded before any of the four outputs is stored, which keeps
        // in-place use valid for the group as well.
        __m128i x[4];
        for (int q = 0; q < 4; ++q)
            x[q] = _mm_xor_si128(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * (b + q))), k[0]);
        for (unsigned r = 1; r < Rounds; ++r)
            for (int q = 0; q < 4; ++q)
                x[q] = _mm_aesenc_si128(x[q], k[r]);
        for (int q = 0; q < 4; ++q)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * (b + q)),
                             _mm_aesenclast_si128(x[q], k[Rounds]));
    }
    // Takes the up to three blocks left over from the groups of four.
    for (; b < blocks; ++b) {
        __m128i x =
            _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * b)), k[0]);
        for (unsigned r = 1; r < Rounds; ++r)
            x = _mm_aesenc_si128(x, k[r]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * b),
                         _mm_aesenclast_si128(x, k[Rounds]));
    }
}
#endif

} // namespace

// ---- RC4 -----------------------------------------------------------------

RC4_KEY::RC4_KEY(int len, const unsigned char* key) : i(0), j(0)
{
    // S starts as the identity permutation. Without a usable key it stays that way, and the object
    // can still be called.
    for (uint32_t k = 0; k < 256; ++k)
        S[k] = k;
    if (len < 1 || !key)
        return;
    uint32_t y = 0;
    for (uint32_t k = 0; k < 256; ++k) {
        // The key is repeated cyclically over the 256 steps: with a 5-byte key, step 7 uses
        // key[2].
        y = (y + S[k] + key[k % static_cast<uint32_t>(len)]) & 0xff;
        uint32_t t = S[k];
        S[k] = S[y];
        S[y] = t;
    }
}

// XORs the data with the key stream, so the same call encrypts and decrypts. S, i and j carry on
// from the previous call, which means a stream may be processed in pieces but has to be processed
// in order. Input byte k is read before output byte k is written, so in and out may be the same
// buffer.
void RC4_KEY::RC4(int len, const unsigned char* in, unsigned char* out)
{
    if (len < 1 || !in || !out)
        return;
    uint32_t x = i, y = j;
    for (int k = 0; k < len; ++k) {
        x = (x + 1) & 0xff;
        uint32_t sx = S[x];
        y = (y + sx) & 0xff;
        uint32_t sy = S[y];
        S[x] = sy;
        S[y] = sx;
        out[k] = static_cast<unsigned char>(in[k] ^ S[(sx + sy) & 0xff]);
    }
    i = x;
    j = y;
}

// ---- Rijndael ------------------------------------------------------------

Rijndael::Rijndael() : state(1), mode(ECB), direction(Encrypt), iv{}, rounds(0), roundKeys{} {}

Rijndael::~Rijndael() {}

int Rijndael::init(Mode m, Direction dir, const unsigned char* key, KeyLength keyLen,
                   const unsigned char* ivIn)
{
    // Marked unusable first and usable only at the very end. An init that fails half-way, also on
    // an engine that worked before, leaves the block and pad methods answering NotInitialized.
    state = 1;
    if (m != ECB && m != CBC && m != CFB1)
        return UnsupportedMode;
    mode = m;
    if (dir != Encrypt && dir != Decrypt)
        return BadDirection;
    direction = dir;
    if (ivIn)
        memcpy(iv, ivIn, sizeof iv);
    else
        memset(iv, 0, sizeof iv);
    int keyBytes;
    switch (keyLen) {
    case Key128:
        rounds = 10;
        keyBytes = 16;
        break;
    case Key192:
        rounds = 12;
        keyBytes = 24;
        break;
    case Key256:
        rounds = 14;
        keyBytes = 32;
        break;
    default:
        return BadKeyLength;
    }
    if (!key)
        return BadKey;
    keySched(key, keyBytes);
    // CFB1 runs the forward cipher in both directions, so its round keys
    // stay in forward form even for a decrypting engine.
    if (dir == Decrypt && m != CFB1)
        keyEncToDec();
    state = 0;
    return 0;
}

// Expands the key to 4 * (rounds + 1) words: 44, 52 or 60 for 128, 192 or 256 bits, hence the
// array of 60. It reads rounds, which init has to set first.
void Rijndael::keySched(const unsigned char* key, int keyBytes)
{
    const unsigned nk = static_cast<unsigned>(keyBytes) / 4;
    const unsigned total = 4 * (rounds + 1);
    uint32_t w[60];
    for (unsigned k = 0; k < nk; ++k)
        w[k] = load32(key + 4 * k);
    uint8_t rcon = 1;
    for (unsigned k = nk; k < total; ++k) {
        uint32_t temp = w[k - 1];
        if (k % nk == 0) {
            // At the start of each key-length group the previous word is rotated left by one byte,
            // substituted and XORed with a round constant in its top byte. The constant doubles
            // every time: 1, 2, 4 up to 0x80, then 0x1b and 0x36.
            temp = subWord((temp << 8) | (temp >> 24)) ^ (uint32_t(rcon) << 24);
            rcon = xtime(rcon);
        } else if (nk > 6 && k % nk == 4) {
            // Reached just for 256-bit keys, where nk is 8: words 12, 20, 28 and so on get an
            // extra substitution.
            temp = subWord(temp);
        }
        w[k] = w[k - nk] ^ temp;
    }
    for (unsigned k = 0; k < total; ++k)
        store32(roundKeys[k / 4] + 4 * (k % 4), w[k]);
}

// Converts the middle round keys so that decrypt can do its table lookups first and XOR the key
// afterwards. Round keys 0 and rounds are left alone, because the outer steps have no column
// mixing. It must run once for each key schedule, since a second pass would transform the keys
// again.
void Rijndael::keyEncToDec()
{
    for (unsigned r = 1; r < rounds; ++r) {
        for (int c = 0; c < 4; ++c) {
            uint32_t w = load32(roundKeys[r] + 4 * c);
            // InvMixColumns through the inverse tables: the S-box undoes the
            // inverse S-box folded into them.
            w = Tab.Td[0][Tab.S[w >> 24]] ^ Tab.Td[1][Tab.S[(w >> 16) & 0xff]] ^
                Tab.Td[2][Tab.S[(w >> 8) & 0xff]] ^ Tab.Td[3][Tab.S[w & 0xff]];
            store32(roundKeys[r] + 4 * c, w);
        }
    }
}

// Encrypts one block with forward round keys. Each of s0 to s3 is a column of the state, and
// taking the four bytes of a new column from four different old columns performs the row shift.
// The input is fully read before the first store, so in and out may be the same block.
void Rijndael::encrypt(const unsigned char* in, unsigned char* out) const
{
    const unsigned char* rk = roundKeys[0];
    uint32_t s0 = load32(in) ^ load32(rk);
    uint32_t s1 = load32(in + 4) ^ load32(rk + 4);
    uint32_t s2 = load32(in + 8) ^ load32(rk + 8);
    uint32_t s3 = load32(in + 12) ^ load32(rk + 12);
    for (unsigned r = 1; r < rounds; ++r) {
        rk = roundKeys[r];
        uint32_t t0 = Tab.Te[0][s0 >> 24] ^ Tab.Te[1][(s1 >> 16) & 0xff] ^
                      Tab.Te[2][(s2 >> 8) & 0xff] ^ Tab.Te[3][s3 & 0xff] ^ load32(rk);
        uint32_t t1 = Tab.Te[0][s1 >> 24] ^ Tab.Te[1][(s2 >> 16) & 0xff] ^
                      Tab.Te[2][(s3 >> 8) & 0xff] ^ Tab.Te[3][s0 & 0xff] ^ load32(rk + 4);
        uint32_t t2 = Tab.Te[0][s2 >> 24] ^ Tab.Te[1][(s3 >> 16) & 0xff] ^
                      Tab.Te[2][(s0 >> 8) & 0xff] ^ Tab.Te[3][s1 & 0xff] ^ load32(rk + 8);
        uint32_t t3 = Tab.Te[0][s3 >> 24] ^ Tab.Te[1][(s0 >> 16) & 0xff] ^
                      Tab.Te[2][(s1 >> 8) & 0xff] ^ Tab.Te[3][s2 & 0xff] ^ load32(rk + 12);
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    // The final round shifts and substitutes but does not mix columns, so it uses the plain S-box
    // in place of Te.
    rk = roundKeys[rounds];
    store32(out, word(Tab.S[s0 >> 24], Tab.S[(s1 >> 16) & 0xff], Tab.S[(s2 >> 8) & 0xff],
                      Tab.S[s3 & 0xff]) ^
                     load32(rk));
    store32(out + 4, word(Tab.S[s1 >> 24], Tab.S[(s2 >> 16) & 0xff], Tab.S[(s3 >> 8) & 0xff],
                          Tab.S[s0 & 0xff]) ^
                         load32(rk + 4));
    store32(out + 8, word(Tab.S[s2 >> 24], Tab.S[(s3 >> 16) & 0xff], Tab.S[(s0 >> 8) & 0xff],
                          Tab.S[s1 & 0xff]) ^
                         load32(rk + 8));
    store32(out + 12, word(Tab.S[s3 >> 24], Tab.S[(s0 >> 16) & 0xff], Tab.S[(s1 >> 8) & 0xff],
                           Tab.S[s2 & 0xff]) ^
                          load32(rk + 12));
}

// The inverse of encrypt, valid after keyEncToDec has converted the round keys. They are used from
// last to first, and the columns are picked in the opposite direction (s0, s3, s2, s1), which
// undoes the row shift. Here too the input is read in full before any output is written.
void Rijndael::decrypt(const unsigned char* in, unsigned char* out) const
{
    const unsigned char* rk = roundKeys[rounds];
    uint32_t s0 = load32(in) ^ load32(rk);
    uint32_t s1 = load32(in + 4) ^ load32(rk + 4);
    uint32_t s2 = load32(in + 8) ^ load32(rk + 8);
    uint32_t s3 = load32(in + 12) ^ load32(rk + 12);
    for (unsigned r = rounds - 1; r > 0; --r) {
        rk = roundKeys[r];
        uint32_t t0 = Tab.Td[0][s0 >> 24] ^ Tab.Td[1][(s3 >> 16) & 0xff] ^
                      Tab.Td[2][(s2 >> 8) & 0xff] ^ Tab.Td[3][s1 & 0xff] ^ load32(rk);
        uint32_t t1 = Tab.Td[0][s1 >> 24] ^ Tab.Td[1][(s0 >> 16) & 0xff] ^
                      Tab.Td[2][(s3 >> 8) & 0xff] ^ Tab.Td[3][s2 & 0xff] ^ load32(rk + 4);
        uint32_t t2 = Tab.Td[0][s2 >> 24] ^ Tab.Td[1][(s1 >> 16) & 0xff] ^
                      Tab.Td[2][(s0 >> 8) & 0xff] ^ Tab.Td[3][s3 & 0xff] ^ load32(rk + 8);
        uint32_t t3 = Tab.Td[0][s3 >> 24] ^ Tab.Td[1][(s2 >> 16) & 0xff] ^
                      Tab.Td[2][(s1 >> 8) & 0xff] ^ Tab.Td[3][s0 & 0xff] ^ load32(rk + 12);
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    rk = roundKeys[0];
    store32(out, word(Tab.Si[s0 >> 24], Tab.Si[(s3 >> 16) & 0xff], Tab.Si[(s2 >> 8) & 0xff],
                      Tab.Si[s1 & 0xff]) ^
                     load32(rk));
    store32(out + 4, word(Tab.Si[s1 >> 24], Tab.Si[(s0 >> 16) & 0xff], Tab.Si[(s3 >> 8) & 0xff],
                          Tab.Si[s2 & 0xff]) ^
                         load32(rk + 4));
    store32(out + 8, word(Tab.Si[s2 >> 24], Tab.Si[(s1 >> 16) & 0xff], Tab.Si[(s0 >> 8) & 0xff],
                          Tab.Si[s3 & 0xff]) ^
                         load32(rk + 8));
    store32(out + 12, word(Tab.Si[s3 >> 24], Tab.Si[(s2 >> 16) & 0xff], Tab.Si[(s1 >> 8) & 0xff],
                           Tab.Si[s0 & 0xff]) ^
                          load32(rk + 12));
}

// Encrypts whole blocks, ECB if chain is null and CBC otherwise. On return chain holds the last
// cipher block, on both paths; padEncrypt relies on this to continue with its final block.
void Rijndael::encryptBlocks(const unsigned char* in, size_t blocks, unsigned char* out,
                             unsigned char* chain) const
{
#ifdef ZT_AES_X86
    if (cryptoaccel::useAes()) {
        switch (rounds) {
        case 10:
            aesniEncryptBlocks<10>(roundKeys, in, blocks, out, chain);
            return;
        case 12:
            aesniEncryptBlocks<12>(roundKeys, in, blocks, out, chain);
            return;
        case 14:
            aesniEncryptBlocks<14>(roundKeys, in, blocks, out, chain);
            return;
        default:
            break;
        }
    }
#endif
    unsigned char work[16];
    for (size_t b = 0; b < blocks; ++b) {
        const size_t off = 16 * b;
        if (chain) {
            // The XOR is done in work, so the caller's input is left untouched unless out is the
            // same buffer.
            memcpy(work, in + off, 16);
            xor16(work, chain);
            encrypt(work, chain);
            memcpy(out + off, chain, 16);
        } else {
            encrypt(in + off, out + off);
        }
    }
}

// One bit per forward-cipher call; each input byte is read whole before its
// output byte is written, so in and out may be the same buffer.
void Rijndael::cfb1(const unsigned char* in, int blocks, unsigned char* out, bool encrypting) const
{
    // The shift register starts from a copy of iv, so the stored vector does not change and the
    // method can be const.
    unsigned char reg[16];
    unsigned char ks[16];
    memcpy(reg, iv, sizeof reg);
    const size_t bytes = static_cast<size_t>(blocks) * 16;
    for (size_t k = 0; k < bytes; ++k) {
        const unsigned src = in[k];
        unsigned dst = 0;
        for (int bit = 7; bit >= 0; --bit) {
            // Just the top bit of the 16-byte result is used, so one block of data costs 128
            // cipher calls.
            encrypt(reg, ks);
            const unsigned inBit = (src >> bit) & 1;
            const unsigned outBit = inBit ^ (ks[0] >> 7);
            dst |= outBit << bit;
            // The cipher bit is fed back in both directions: it is the output when encrypting and
            // the input when decrypting. That keeps the two registers equal, so both sides produce
            // the same key bits.
            const unsigned feedback = encrypting ? outBit : inBit;
            // Shifts the 128-bit register left by one: each byte takes in the top bit of the byte
            // after it, and the last byte takes the feedback bit.
            for (int q = 0; q < 15; ++q)
                reg[q] = static_cast<unsigned char>((reg[q] << 1) | (reg[q + 1] >> 7));
            reg[15] = static_cast<unsigned char>((reg[15] << 1) | feedback);
        }
        out[k] = static_cast<unsigned char>(dst);
    }
}

// The length is in bits and so is the result. Bits beyond the last whole block are ignored: 300
// bits encrypt 2 blocks and return 256. Null buffers or a length below 1 give 0.
int Rijndael::blockEncrypt(const unsigned char* in, int inputBits, unsigned char* out)
{
    if (state != 0)
        return NotInitialized;
    if (direction != Encrypt)
        return WrongDirection;
    if (!in || !out || inputBits < 1)
        return 0;
    const int blocks = inputBits / 128;
    switch (mode) {
    case ECB:
        encryptBlocks(in, static_cast<size_t>(blocks), out, nullptr);
        break;
    case CBC: {
        unsigned char chain[16];
        memcpy(chain, iv, sizeof chain);
        encryptBlocks(in, static_cast<size_t>(blocks), out, chain);
        break;
    }
    case CFB1:
        cfb1(in, blocks, out, true);
        break;
    }
    return 128 * blocks;
}

int Rijndael::blockDecrypt(const unsigned char* in, int inputBits, unsigned char* out)
{
    if (state != 0)
        return NotInitialized;
    // CFB1 is let through for either direction, because init leaves its round keys in the forward
    // form that cfb1 needs.
    if (mode != CFB1 && direction == Encrypt)
        return WrongDirection;
    if (!in || !out || inputBits < 1)
        return 0;
    const int blocks = inputBits / 128;
    switch (mode) {
    case ECB:
        for (int b = 0; b < blocks; ++b)
            decrypt(in + 16 * static_cast<size_t>(b), out + 16 * static_cast<size_t>(b));
        break;
    case CBC: {
        unsigned char chain[16];
        unsigned char cipher[16];
        unsigned char work[16];
        memcpy(chain, iv, sizeof chain);
        for (int b = 0; b < blocks; ++b) {
            const size_t off = 16 * static_cast<size_t>(b);
            // The cipher block is saved because it is the chaining value for the next block, and
            // writing out would destroy it when both buffers are the same.
            memcpy(cipher, in + off, 16); // in may be out
            decrypt(cipher, work);
            xor16(work, chain);
            memcpy(out + off, work, 16);
            memcpy(chain, cipher, 16);
        }
        break;
    }
    case CFB1:
        cfb1(in, blocks, out, false);
        break;
    }
    return 128 * blocks;
}

// Encrypts with 1 to 16 pad bytes, each holding the pad length, and returns the output size in
// bytes. 20 input bytes give blocks = 1, pad = 12 and 32 bytes of output; 32 input bytes get a
// whole block of padding and give 48. The out buffer needs room for that size. Empty input, with
// in allowed to be null, yields one block.
int Rijndael::padEncrypt(const unsigned char* in, int inputBytes, unsigned char* out)
{
    if (state != 0)
        return NotInitialized;
    if (direction != Encrypt)
        return WrongDirection;
    if (inputBytes < 0)
        return 0;
    if (mode == CFB1)
        return UnsupportedMode;
    // The result, 16 bytes more than the whole blocks of the input, must
    // still fit the int it is returned in.
    if ((inputBytes > 0 && !in) || !out || inputBytes > INT_MAX - 16)
        return 0;
    const int blocks = inputBytes / 16;
    const int pad = 16 - (inputBytes - 16 * blocks);
    unsigned char chain[16];
    unsigned char work[16];
    memcpy(chain, iv, sizeof chain);
    unsigned char* const chaining = mode == CBC ? chain : nullptr;
    if (blocks > 0)
        encryptBlocks(in, static_cast<size_t>(blocks), out, chaining);
    const size_t off = 16 * static_cast<size_t>(blocks);
    // With pad at 16 no input is left to copy, and in may be null.
    if (pad < 16)
        memcpy(work, in + off, static_cast<size_t>(16 - pad));
    memset(work + (16 - pad), pad, static_cast<size_t>(pad));
    encryptBlocks(work, 1, out + off, chaining);
    return 16 * (blocks + 1);
}

// Decrypts and strips the padding, returning the number of text bytes: 32 bytes whose last pad
// byte is 12 give 20. The input has to be a positive multiple of 16 bytes.
int Rijndael::padDecrypt(const unsigned char* in, int inputBytes, unsigned char* out)
{
    if (state != 0)
        return NotInitialized;
    if (direction != Decrypt)
        return WrongDirection;
    if (!in || !out || inputBytes < 1)
        return 0;
    if (inputBytes % 16 != 0)
        return CorruptedData;
    if (mode == CFB1)
        return UnsupportedMode;
    const int blocks = inputBytes / 16;
    unsigned char chain[16];
    unsigned char cipher[16];
    unsigned char work[16];
    memcpy(chain, iv, sizeof chain);
    for (int b = 0; b < blocks; ++b) {
        const size_t off = 16 * static_cast<size_t>(b);
        memcpy(cipher, in + off, 16); // in may be out
        decrypt(cipher, work);
        if (mode == CBC) {
            xor16(work, chain);
            memcpy(chain, cipher, 16);
        }
        // The last block is held back in work until its padding has been checked. The earlier
        // blocks are already in out by then, even if the result is CorruptedData.
        if (b + 1 < blocks)
            memcpy(out + off, work, 16);
    }
    // A pad byte of 0 or above 16, or pad bytes that disagree, mean a wrong
    // key or damaged data: nothing of the last block is handed out as text.
    const int pad = work[15];
    if (pad == 0 || pad > 16)
        return CorruptedData;
    // Byte 15 supplied pad itself, so the comparison stops at byte 14.
    for (int k = 16 - pad; k < 15; ++k)
        if (work[k] != pad)
            return CorruptedData;
    memcpy(out + 16 * static_cast<size_t>(blocks - 1), work, static_cast<size_t>(16 - pad));
    return 16 * blocks - pad;
}

// ---- AES wrappers --------------------------------------------------------

AES_Base::AES_Base(AES_Mode mode, bool encrypt, const unsigned char* key, int keyBytes,
                   const unsigned char* iv)
    : engine(new Rijndael)
{
    Rijndael::KeyLength keyLen;
    switch (keyBytes) {
    case 16:
        keyLen = Rijndael::Key128;
        break;
    case 24:
        keyLen = Rijndael::Key192;
        break;
    case 32:
        keyLen = Rijndael::Key256;
        break;
    default:
        return; // the engine stays uninitialised and answers -5
    }
    // The cast takes AES_Mode values over by number, so the two enumerations have to stay in step.
    // If init fails, the engine stays not ready and later calls on it return NotInitialized.
    engine->init(static_cast<Rijndael::Mode>(mode), encrypt ? Rijndael::Encrypt : Rijndael::Decrypt,
                 key, keyLen, iv);
}

AES_Base::~AES_Base()
{
    delete engine;
}

AES_Encryption::AES_Encryption(AES_Mode mode, const unsigned char* key, int keyBytes,
                               const unsigned char* iv)
    : AES_Base(mode, true, key, keyBytes, iv)
{}

AES_Encryption::~AES_Encryption() {}

int AES_Encryption::blockEncrypt(const unsigned char* in, int inputBits, unsigned char* out)
{
    return engine->blockEncrypt(in, inputBits, out);
}

int AES_Encryption::padEncrypt(const unsigned char* in, int inputBytes, unsigned char* out)
{
    return engine->padEncrypt(in, inputBytes, out);
}

AES_Decryption::AES_Decryption(AES_Mode mode, const unsigned char* key, int keyBytes,
                               const unsigned char* iv)
    : AES_Base(mode, false, key, keyBytes, iv)
{}

AES_Decryption::~AES_Decryption() {}

int AES_Decryption::blockDecrypt(const unsigned char* in, int inputBits, unsigned char* out)
{
    return engine->blockDecrypt(in, inputBits, out);
}

int AES_Decryption::padDecrypt(const unsigned char* in, int inputBytes, unsigned char* out)
{
    return engine->padDecrypt(in, inputBytes, out);
}

} // namespace ZtCommonNS
