/*
 * Checks five hash contexts, a few of their lower-level helpers and two iterated-hash functions
 * against fixed digests. For the vector tests, a message and a list of cut positions go to digest,
 * which picks the context type; digestCuts then makes one Update call per piece, calls Final and
 * returns the result as hex text. Expected values are therefore lower-case hex strings, and a
 * failure prints readable digests. The edge tests drive the contexts directly, and some read or
 * overwrite their raw bytes, so those tests depend on the state words coming first in each object.
 */
#include "ZtHash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

using namespace ZtCommonNS;

namespace {

// Writes the high half of each byte first, so 0xEE becomes "ee" and 0x0A becomes "0a". The result
// has exactly 2 * n characters, which makes a wrong digest length show up as a mismatch too.
std::string hex(const unsigned char* p, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t k = 0; k < n; ++k) {
        s += digits[p[k] >> 4];
        s += digits[p[k] & 15];
    }
    return s;
}

// Copies by iterator range, not up to a NUL, and an empty string gives an empty vector.
std::vector<unsigned char> bytes(const std::string& s)
{
    return std::vector<unsigned char>(s.begin(), s.end());
}

// A message with no repeating structure inside one block.
std::vector<unsigned char> pattern(size_t n)
{
    // The multiplier 131 is odd, so the low byte runs through all 256 values before it repeats: 7,
    // 138, 13 and so on. A 64-byte or 128-byte block thus holds no value twice, and bytes swapped
    // or dropped within a block change the input.
    std::vector<unsigned char> m(n);
    for (size_t k = 0; k < n; ++k)
        m[k] = static_cast<unsigned char>(k * 131 + 7);
    return m;
}

// The order matters: algoName uses the value as an index into its table of names, so a new entry
// must go at the same position in both.
enum Algo { MD5, SHA1, SHA256, SHA384, SHA512 };

const char* algoName(Algo a)
{
    static const char* names[] = {"MD5", "SHA-1", "SHA-256", "SHA-384", "SHA-512"};
    return names[a];
}

// Digest of data fed in the pieces that end at the given cut positions
// (ascending, each at most data.size()).
template <class Ctx, size_t N>
std::string digestCuts(const std::vector<unsigned char>& data, const std::vector<size_t>& cuts)
{
    // A new context is made for each call, so no state passes from one digest to the next. With
    // cuts {1, 3} and five bytes of data, the Update calls get 1, 2 and 2 bytes.
    Ctx ctx;
    size_t pos = 0;
    // Equal neighbouring cuts, or a cut at 0, produce an Update of length zero, so random cut
    // lists exercise that case as well. A descending pair would make cut - pos wrap to a huge
    // length.
    for (size_t cut : cuts) {
        ctx.Update(data.data() + pos, static_cast<unsigned>(cut - pos));
        pos = cut;
    }
    // Feeds the tail after the last cut. With no cuts this is the whole message in one call, and
    // with a cut at data.size() it is an empty call.
    ctx.Update(data.data() + pos, static_cast<unsigned>(data.size() - pos));
    unsigned char d[N];
    ctx.Final(d);
    return hex(d, N);
}

// Turns the run-time algorithm into the template arguments of digestCuts. The number beside each
// context is its digest size in bytes and sets both the output buffer and the length of the hex
// string, so it must match what Final writes.
std::string digest(Algo a, const std::vector<unsigned char>& data,
                   const std::vector<size_t>& cuts = {})
{
    switch (a) {
    case MD5:
        return digestCuts<MD5_CTX, 16>(data, cuts);
    case SHA1:
        return digestCuts<SHA1_CTX, 20>(data, cuts);
    case SHA256:
        return digestCuts<SHA256_CTX, 32>(data, cuts);
    case SHA384:
        return digestCuts<SHA384_CTX, 48>(data, cuts);
    case SHA512:
        return digestCuts<SHA512_CTX, 64>(data, cuts);
    }
    // Reached only for a value outside the enumeration; the empty string then matches none of the
    // expected digests.
    return {};
}

// The modulus len + 1 lets a cut fall on 0 and on len itself, and keeps the division valid for an
// empty message, where every cut is 0. Sorting meets the ascending order that digestCuts needs;
// duplicates are kept on purpose as empty pieces.
std::vector<size_t> randomCuts(std::mt19937& rng, size_t len, int count)
{
    std::vector<size_t> cuts;
    for (int k = 0; k < count; ++k)
        cuts.push_back(rng() % (len + 1));
    std::sort(cuts.begin(), cuts.end());
    return cuts;
}

// Looks at the whole object representation, so buffered input, counters and any padding must be
// zero too, not just the state words. The copy by memcpy is valid because the type is trivially
// copyable.
template <class T>
bool allBytesZero(const T& obj)
{
    static_assert(std::is_trivially_copyable<T>::value, "inspected by its bytes");
    unsigned char b[sizeof(T)];
    memcpy(b, &obj, sizeof b);
    for (unsigned char c : b)
        if (c)
            return false;
    return true;
}

const Algo allAlgos[] = {MD5, SHA1, SHA256, SHA384, SHA512};

// ---- known answers -------------------------------------------------------

TEST(HashVectors, StandardExamples)
{
    // The names give the length in bits: 56 and 112 bytes. Each is the shortest message whose
    // padding no longer fits its block: 56 + 1 + 8 is 65, over 64, and 112 + 1 + 16 is 129, over
    // 128.
    const std::string m448 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    const std::string m896 = "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmno"
                             "ijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu";
    struct Case
    {
        Algo algo;
        std::string message;
        const char* expected;
    } cases[] = {
        {MD5, "", "d41d8cd98f00b204e9800998ecf8427e"},
        {MD5, "a", "0cc175b9c0f1b6a831c399e269772661"},
        {MD5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {MD5, "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {MD5, "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {MD5, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {MD5,
         "1234567890123456789012345678901234567890123456789012345678901234567890123456789"
         "0",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {SHA1, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {SHA1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {SHA1, m448, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {SHA256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {SHA256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {SHA256, m448, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {SHA384, "",
         "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f"
         "14898b95b"},
        {SHA384, "abc",
         "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca"
         "134c825a7"},
        {SHA384, m896,
         "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9f"
         "a91746039"},
        {SHA512, "",
         "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d"
         "2877eec2f63b931bd47417a81a538327af927da3e"},
        {SHA512, "abc",
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c2"
         "3a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
        {SHA512, m896,
         "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99d"
         "ec4b5433ac7d329eeb6dd26545e96e55b874be909"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(digest(c.algo, bytes(c.message)), c.expected)
            << algoName(c.algo) << " of \"" << c.message << "\"";
}

// Lengths on both sides of the one-block/two-block padding boundary, fed in
// random pieces, byte by byte and in one call.
TEST(HashVectors, PaddingBoundariesInAnyPieces)
{
    // The lengths follow from the padding, which is one marker byte plus the length field. For
    // 64-byte blocks 55 + 1 + 8 fills one block exactly and 56 spills into a second; for 128-byte
    // blocks, with a 16-byte length field, the same happens at 111 and 112. The last two lengths
    // of each group are one byte short of a block and exactly one block.
    struct Case
    {
        Algo algo;
        size_t length;
        const char* expected;
    } cases[] = {
        {MD5, 55, "852e13533f66e414bbbbb3348de4f81f"},
        {MD5, 56, "98e8cb3457434649644b5fe9f4e5e4fa"},
        {MD5, 63, "c9803ddca3b148d91d5f214be64197d4"},
        {MD5, 64, "bc00c8534af1e5aef0ede584d8ad5bc3"},
        {SHA1, 55, "9e5a20c2604688df0b1eecf4474b58bfe7227881"},
        {SHA1, 56, "bd367cf3b85dc2cac8f6b4827cb850e4c83c521c"},
        {SHA1, 63, "a8f606c343b26fa851dfd149f7b12fc2dbf1af34"},
        {SHA1, 64, "1abec92bfbde4197236cfba30b6b61c69d605d88"},
        {SHA256, 55, "16ed9c4697ca11d5f6fb25ea7900252dd4cb97215d7f6d0b2bb3e2a86ac0ec72"},
        {SHA256, 56, "939ada93b2fe1e9c596d767bb408567c83e253667f0b25e5be8e16f35f2cbac9"},
        {SHA256, 63, "6073f83b09ae82016cdbe24c18996c48f0eaa08ca675d0f6b90b807fc29e0149"},
        {SHA256, 64, "b337ba9b0c69c391364e985fdcb23a889887e59800832c92fbfa22b8a3c40304"},
        {SHA384, 111,
         "1781803f5eae5c92428e8434c233bcb714485867e29563ebcb21da62c0c0dd95495d3ba2d0d658120a7cad7c"
         "bf4b293d"},
        {SHA384, 112,
         "0dd0c03d92bf4c9f7fafd0d5e0b664c38c8bb477750cafa97208b8501a0d6291e6f7770b068160e2f4775482"
         "07e2d3e2"},
        {SHA384, 127,
         "78e38fc5089d417d9998337c41a3127367fe218782888d242577e8844b7359af719204eb1e3a60d26cf27503"
         "b6b25540"},
        {SHA384, 128,
         "3b3d876d25f23f11905b5e8f66e7c67ed55a81a1aafff412208f36fe34dc635c60e7a2a63284e514c3c4a274"
         "c9949fdf"},
        {SHA512, 111,
         "ca42f829cbc9e2c24e0cdcf754d6cc5794c6e7a7467b37d88706d1e7d8a8ed17e49c0485cb4423d439701355"
         "39ec7acaeeaeac1bf275757fa2b946532fd1a557"},
        {SHA512, 112,
         "ff7d52fc3a61de5265b1f12a31ddaf4d7b1d810512d9ff05a1749e9af2b6e154aca9df6f38f74d1fe9e9a17e"
         "2751c28e0a9f22a0cff74af4a11551da33c04384"},
        {SHA512, 127,
         "d1b18bf347c967bf6b44ccbed5afa82c532c3c67b12300fdb7c92c00ad046ecdbb073335d1d765884712c3c9"
         "d9a097bbd6b52ae3bf57f4a69886db984df980ff"},
        {SHA512, 128,
         "f225e70ebaf47c24482148ef1610c2eafaf640fbee9f860c0f883b79a72e764f3a788f69ce19b09aaa2b38eb"
         "a4c0631f4ea86b0a8c01c623e9c8966d8bffe956"},
    };
    // The fixed seed gives the same cuts on each run, so a failure can be repeated. Adding or
    // reordering cases shifts the cuts of those that follow.
    std::mt19937 rng(20240611);
    for (const Case& c : cases) {
        const std::vector<unsigned char> m = pattern(c.length);
        SCOPED_TRACE(std::string(algoName(c.algo)) + " length " + std::to_string(c.length));
        EXPECT_EQ(digest(c.algo, m), c.expected);
        // Cuts at 1 to length - 1 make every Update carry a single byte: 55 bytes give 54 cuts and
        // 55 calls.
        std::vector<size_t> everyByte;
        for (size_t k = 1; k < c.length; ++k)
            everyByte.push_back(k);
        EXPECT_EQ(digest(c.algo, m, everyByte), c.expected);
        // The cut count cycles from 1 to 5, so each count gets eight of the forty rounds.
        for (int round = 0; round < 40; ++round)
            EXPECT_EQ(digest(c.algo, m, randomCuts(rng, c.length, 1 + round % 5)), c.expected);
    }
}

// Every length up to a few blocks, cut at random places, against one call:
// catches faults in carrying a started block between calls.
TEST(HashVectors, AnySplitEqualsOneCall)
{
    std::mt19937 rng(77);
    for (Algo a : allAlgos) {
        // Starts at 0 to include the empty message. The upper end of 400 spans six full 64-byte
        // blocks or three full 128-byte blocks, each with a remainder.
        for (size_t len = 0; len <= 400; ++len) {
            const std::vector<unsigned char> m = pattern(len);
            const std::string whole = digest(a, m);
            // Uses 1, 3 and 5 cuts. ASSERT leaves the test at the first mismatch, since one
            // carrying fault would otherwise be reported for hundreds of lengths.
            for (int round = 0; round < 3; ++round)
                ASSERT_EQ(digest(a, m, randomCuts(rng, len, 1 + round * 2)), whole)
                    << algoName(a) << " length " << len;
        }
    }
}

TEST(HashVectors, MillionTimesA)
{
    struct Case
    {
        Algo algo;
        const char* expected;
    } cases[] = {
        {MD5, "7707d6ae4e027c70eea2a935c2296f21"},
        {SHA1, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        {SHA256, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {SHA384,
         "9d0e1809716474cb086e834e310a4a1ced149e9c00f248527972cec5704c2a5b07b8b3dc38ecc4ebae97ddd8"
         "7f3d8985"},
        {SHA512,
         "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea60a4cb0432c"
         "e577c31beb009c5c2c49aa2e4eadb217ad8cc09b"},
    };
    // A million bytes is 15625 whole 64-byte blocks but 7812 and a half 128-byte ones, so padding
    // starts in an empty block for the first three algorithms and mid-block for the other two.
    const std::vector<unsigned char> m(1000000, 'a');
    // The last of the 1003 cuts is at 999991, which leaves a final piece of 9 bytes.
    std::vector<size_t> oddPieces;  // pieces of 997 bytes, never block-aligned
    for (size_t k = 997; k < m.size(); k += 997)
        oddPieces.push_back(k);
    for (const Case& c : cases) {
        EXPECT_EQ(digest(c.algo, m), c.expected) << algoName(c.algo);
        EXPECT_EQ(digest(c.algo, m, oddPieces), c.expected) << algoName(c.algo);
    }
}

// ---- edge cases ----------------------------------------------------------

TEST(HashEdges, ZeroLengthAndNullDataAddNothing)
{
    // Each context gets "abc" once, with empty calls around it, and must end with the plain digest
    // of "abc". If a refused call still added its length to the bit count, the padding and so the
    // digest would differ.
    const unsigned char abc[] = {'a', 'b', 'c'};
    const unsigned char* none = nullptr;
    // A null pointer with a length is refused as no input rather than read.
    MD5_CTX md5;
    md5.Update(none, 0);
    md5.Update(abc, 0);
    md5.Update(none, 100);
    md5.Update(abc, 3);
    md5.Update(none, 0);
    SHA1_CTX sha1;
    EXPECT_EQ(sha1.Update(none, 0), 0);
    // The refusal is not reported as an error: the result stays 0 and the context must still
    // accept data afterwards.
    EXPECT_EQ(sha1.Update(none, 100), 0);
    EXPECT_EQ(sha1.Update(abc, 3), 0);
    EXPECT_EQ(sha1.Update(abc, 0), 0);
    SHA256_CTX sha256;
    sha256.Update(none, 0);
    sha256.Update(none, 100);
    sha256.Update(abc, 3);
    SHA384_CTX sha384;
    sha384.Update(none, 0);
    sha384.Update(none, 100);
    sha384.Update(abc, 3);
    SHA512_CTX sha512;
    sha512.Update(none, 0);
    sha512.Update(none, 100);
    sha512.Update(abc, 3);

    // Sized for the largest digest and reused; each check reads only the bytes that its own
    // algorithm writes.
    unsigned char d[64];
    md5.Final(d);
    EXPECT_EQ(hex(d, 16), digest(MD5, bytes("abc")));
    EXPECT_EQ(sha1.Final(d), 0);
    EXPECT_EQ(hex(d, 20), digest(SHA1, bytes("abc")));
    sha256.Final(d);
    EXPECT_EQ(hex(d, 32), digest(SHA256, bytes("abc")));
    sha384.Final(d);
    EXPECT_EQ(hex(d, 48), digest(SHA384, bytes("abc")));
    sha512.Final(d);
    EXPECT_EQ(hex(d, 64), digest(SHA512, bytes("abc")));
}

TEST(HashEdges, FinalClearsTheContextEvenWithoutDigest)
{
    // With 70 bytes, MD5 and SHA-256 have compressed one block and hold 6 bytes, while SHA-384 and
    // SHA-512 still hold all 70. The check thus covers leftover message bytes as well as the
    // state. SHA-1 is absent because its Final can be repeated, so its context has to keep the
    // digest.
    const std::vector<unsigned char> m = pattern(70);
    unsigned char d[64];

    MD5_CTX md5;
    md5.Update(m.data(), m.size());
    md5.Final(d);
    EXPECT_TRUE(allBytesZero(md5));
    MD5_CTX md5b;
    md5b.Update(m.data(), m.size());
    // With no place for the digest, Final must still wipe the context.
    md5b.Final(nullptr);
    EXPECT_TRUE(allBytesZero(md5b));

    SHA256_CTX sha256;
    sha256.Update(m.data(), m.size());
    sha256.Final(nullptr);
    EXPECT_TRUE(allBytesZero(sha256));

    SHA384_CTX sha384;
    sha384.Update(m.data(), m.size());
    sha384.Final(nullptr);
    EXPECT_TRUE(allBytesZero(sha384));

    SHA512_CTX sha512;
    sha512.Update(m.data(), m.size());
    sha512.Final(nullptr);
    EXPECT_TRUE(allBytesZero(sha512));

    // SHA-384 writes 48 bytes, not the 64 of its state.
    unsigned char wide[64];
    // The filler marks bytes that Final must leave alone; no input is needed, since the digest of
    // an empty message is written too.
    memset(wide, 0xEE, sizeof wide);
    SHA384_CTX sha384b;
    sha384b.Final(wide);
    for (int k = 48; k < 64; ++k)
        EXPECT_EQ(wide[k], 0xEE) << k;
}

TEST(HashEdges, Sha1ResultCodesFollowTheContextState)
{
    const unsigned char abc[] = {'a', 'b', 'c'};
    const std::string abcDigest = "a9993e364706816aba3e25717850c26c9cd0d89d";
    SHA1_CTX ctx;
    ASSERT_EQ(ctx.Update(abc, 3), 0);

    // Finished: Final may be repeated and gives the same digest.
    unsigned char d1[20], d2[20];
    EXPECT_EQ(ctx.Final(d1), 0);
    EXPECT_EQ(ctx.Final(d2), 0);
    EXPECT_EQ(hex(d1, 20), abcDigest);
    EXPECT_EQ(hex(d2, 20), abcDigest);
    // A zero-length Update is harmless here, while the one-byte call that follows is an error.
    EXPECT_EQ(ctx.Update(abc, 0), 0);

    // Update after Final fails the context for good.
    EXPECT_EQ(ctx.Update(abc, 1), SHA1_CTX::StateError);
    unsigned char d3[20];
    // The filler shows that a failing Final leaves the caller's buffer as it was.
    memset(d3, 0x5A, sizeof d3);
    EXPECT_EQ(ctx.Final(d3), SHA1_CTX::StateError);
    for (unsigned char c : d3)
        EXPECT_EQ(c, 0x5A);
    EXPECT_EQ(ctx.Update(abc, 3), SHA1_CTX::StateError);
    // An empty Update reports 0 even on a failed context, but does not repair it: the Final after
    // it still fails.
    EXPECT_EQ(ctx.Update(nullptr, 0), 0);
    EXPECT_EQ(ctx.Final(d3), SHA1_CTX::StateError);
}

// The 2^64-bit limit cannot be reached by hashing, so the length words are
// set through the object's documented layout: hash[5], lengthLow, lengthHigh.
TEST(HashEdges, Sha1LengthOverflowFailsTheContext)
{
    // The two words count bits. In the first rows they hold 2^64 - 16, so byte one gives 2^64 - 8
    // and byte two wraps to 0. In the last row 0xFFFFFFF8 plus 800 bits leaves 792 in the low word
    // and 1 in the high word, which is a normal carry.
    struct Case
    {
        uint32_t low, high;
        unsigned firstUpdate;
        int firstResult, laterUpdate, final;
    } cases[] = {
        // Two bytes are left before the length wraps: the wrapping byte is
        // still accepted, then every later call reports 1.
        {0xFFFFFFF0U, 0xFFFFFFFFU, 5, 0, 1, 1},
        {0xFFFFFFF0U, 0xFFFFFFFFU, 2, 0, 1, 1},
        // One byte short of the limit stays good.
        {0xFFFFFFF0U, 0xFFFFFFFFU, 1, 0, -1, 0},
        // The low word carries into the high word without failing.
        {0xFFFFFFF8U, 0x00000000U, 100, 0, 0, 0},
    };
    const unsigned char data[100] = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.low) + "/" + std::to_string(c.high) + " + " +
                     std::to_string(c.firstUpdate));
        SHA1_CTX ctx;
        // Changes the length through a byte copy of the whole object. The five 4-byte hash words
        // occupy bytes 0 to 19, so the low word is at 20 and the high word at 24; moving a field
        // ahead of them would break these offsets.
        unsigned char raw[sizeof ctx];
        memcpy(raw, &ctx, sizeof raw);
        memcpy(raw + 20, &c.low, 4);
        memcpy(raw + 24, &c.high, 4);
        memcpy(&ctx, raw, sizeof raw);
        EXPECT_EQ(ctx.Update(data, c.firstUpdate), c.firstResult);
        // A negative value skips the extra byte, which in that row would itself reach the limit
        // and make Final fail.
        if (c.laterUpdate >= 0) {
            EXPECT_EQ(ctx.Update(data, 1), c.laterUpdate);
        }
        EXPECT_EQ(ctx.Update(data, 0), 0);
        unsigned char d[20];
        EXPECT_EQ(ctx.Final(d), c.final);
    }
}

TEST(HashEdges, Md5WordHelpers)
{
    // Encoding puts the lowest byte first, so 0x04030201 becomes 01 02 03 04. The length counts
    // bytes, and the ninth byte keeps its filler to show that exactly eight are written.
    const unsigned words[2] = {0x04030201U, 0xDDCCBBAAU};
    unsigned char out[9];
    memset(out, 0xEE, sizeof out);
    MD5Encode(out, words, 8);
    EXPECT_EQ(hex(out, 9), "01020304aabbccddee");

    // Of the length 11, only 11 / 4 = 2 words count, so the third word must keep its value.
    unsigned back[3] = {0, 0, 0x12345678U};
    MD5Decode(back, out, 11);  // only whole words are read and written
    EXPECT_EQ(back[0], words[0]);
    EXPECT_EQ(back[1], words[1]);
    EXPECT_EQ(back[2], 0x12345678U);

    // One compression over the padded block of "abc" gives its digest.
    unsigned char block[64] = {'a', 'b', 'c', 0x80};
    // Three bytes are 24 bits. The 8-byte length field starts at offset 56, and its lowest byte
    // comes first; the marker 0x80 follows the message directly.
    block[56] = 24;  // length in bits, little-endian
    // These are MD5's standard starting words, given by hand because MD5Transform works on a bare
    // state without a context.
    unsigned state[4] = {0x67452301U, 0xefcdab89U, 0x98badcfeU, 0x10325476U};
    MD5Transform(state, block);
    unsigned char d[16];
    MD5Encode(d, state, 16);
    EXPECT_EQ(hex(d, 16), "900150983cd24fb0d6963f7d28e17f72");
}

// Transform compresses one block without counting it; Last pads and leaves
// the digest in the state words.
TEST(HashEdges, Sha2TransformAndLast)
{
    const std::vector<unsigned char> m = pattern(128);

    unsigned words[16];
    // The words carry the message bytes in memory order, so Transform has to do any byte swapping
    // itself to match Update.
    memcpy(words, m.data(), 64);
    SHA256_CTX viaUpdate, viaTransform;
    viaUpdate.Update(m.data(), 64);
    viaTransform.Transform(words);
    // Only the first 32 bytes, eight 4-byte words, are compared: Update has also counted its input
    // and Transform has not, so the rest of the objects may differ.
    EXPECT_EQ(memcmp(&viaUpdate, &viaTransform, 32), 0);  // the state words

    // Sixteen words take the 128-byte block only where unsigned long is 64 bits wide.
    unsigned long words64[16];
    memcpy(words64, m.data(), 128);
    SHA512_CTX viaUpdate512, viaTransform512;
    viaUpdate512.Update(m.data(), 128);
    viaTransform512.Transform(words64);
    EXPECT_EQ(memcmp(&viaUpdate512, &viaTransform512, 64), 0);

    SHA512_CTX last;
    last.Update(reinterpret_cast<const unsigned char*>("abc"), 3);
    last.Last();
    // Last leaves the digest as eight native 64-bit words at the start of the object. The loop
    // writes each one highest byte first, with shifts 56, 48 down to 0, which is the byte order of
    // a SHA-512 digest.
    uint64_t state[8];
    memcpy(state, &last, sizeof state);
    unsigned char d[64];
    for (int k = 0; k < 8; ++k)
        for (int b = 0; b < 8; ++b)
            d[8 * k + b] = static_cast<unsigned char>(state[k] >> (56 - 8 * b));
    EXPECT_EQ(hex(d, 64), digest(SHA512, bytes("abc")));
}

} // namespace

TEST(HashSpin, RoundsGiveTheChainedDigest)
{
    // n times h = SHA-512(LE32(i) + h); the expected digests come from
    // hashlib (ooxcommon/tests/fixtures/crypt/make_key_references.py), the
    // start is the bytes 0 to 63.
    struct Case {
        // Zero rounds must return the start unchanged. The counts 1000 and 100000 make the counter
        // need two and three bytes, which checks its little-endian layout beyond the lowest byte.
        uint32_t rounds;
        const char* digest;
    } cases[] = {
        {0, "\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14\x15"
            "\x16\x17\x18\x19\x1a\x1b\x1c\x1d\x1e\x1f\x20\x21\x22\x23\x24\x25\x26\x27\x28\x29\x2a\x2b"
            "\x2c\x2d\x2e\x2f\x30\x31\x32\x33\x34\x35\x36\x37\x38\x39\x3a\x3b\x3c\x3d\x3e\x3f"},
        {1, "\x86\x9c\xc8\x36\x00\xf8\x59\x7f\xaf\x89\x85\xfa\x99\x44\xa1\x46\x9d\xfa\xe3\x00\x82\x44"
            "\xdc\x3f\xf5\x6a\x7c\x80\xd5\xaa\x5a\x9c\x56\x39\x1b\x50\x27\x1c\x3e\x45\xa5\x7d\x44\x00"
            "\xe2\x15\x9e\x29\xe7\x27\xa1\xdc\x88\x83\x03\x70\x61\x48\x55\xc5\xa1\xb3\x6f\x57"},
        {2, "\xa1\xf4\xfa\xa1\x36\x7b\xb2\xa9\x54\xfa\x2d\x41\xe7\x96\xce\x69\xbd\x85\xef\x36\x8c\xeb"
            "\x38\x6d\x51\xbb\xf9\x52\x83\x59\x1f\x09\x69\xf3\xbf\x18\x41\xf0\x77\xfb\xcf\xcc\x33\xac"
            "\x44\xa2\xeb\x37\xc8\x04\x82\xed\x30\x0a\xf6\x2f\x23\xc5\x1f\x9d\x77\x0e\xc2\xf4"},
        {1000, "\x1c\x6a\x4a\xc7\x3b\x42\xc0\x28\x37\x35\x3b\xd9\x4d\x68\xa3\x61\x3f\x95\x87\x80\x79"
               "\x4c\x56\x23\x47\x5f\x3f\x3b\x52\xd9\x77\x92\xb1\xb0\x2b\x01\x06\xfe\x40\x20\x5c\xaa"
               "\xa5\x3b\x94\xf1\xf7\xde\x08\x06\x5d\xc4\x93\xdf\x94\x11\xd4\xc9\x21\x2a\xc9\xb7\x60"
               "\xd3"},
        {100000, "\xfe\x63\x26\xcf\x16\xda\x1c\x15\xcc\xd1\x17\xd9\x3f\xa6\x9b\x91\xa1\x09\x38\x23\xe1"
                 "\x95\x2a\x53\x38\xed\x82\x1a\x2f\x5d\x2c\x91\x11\xc5\xf9\x02\x2a\x37\xf4\x79\xe6\x8b"
                 "\xf2\x9b\x71\xd5\x30\x9d\xe8\xf9\x21\xba\xb0\x1d\x6d\x5c\x38\x85\xc2\x55\x30\x19\x35"
                 "\x4d"},
    };
    for (const Case& c : cases) {
        // Refilled for each case, because SHA512Spin replaces the 64 bytes in place.
        unsigned char h[64];
        for (int i = 0; i < 64; ++i)
            h[i] = static_cast<unsigned char>(i);
        SHA512Spin(h, c.rounds);
        // The expected digests are raw bytes and may contain zeros, so they are read with a fixed
        // length and not as C strings.
        EXPECT_EQ(hex(reinterpret_cast<const unsigned char*>(c.digest), 64), hex(h, 64)) << c.rounds;
    }
    SHA512Spin(nullptr, 5); // nothing to do, nothing touched

    // The same with SHA-1 from the bytes 0 to 19.
    const Case sha1[] = {
        {0, "\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13"},
        {1, "\x84\xe0\x66\xde\x1e\x0d\x35\x44\x38\x60\x85\xdd\x64\xa6\x45\x1a\xf1\x37\xc6\xf0"},
        {2, "\xc7\x05\xdc\x80\x0e\xc5\xee\xdc\xd9\xb0\xae\x2e\xbb\xaa\x3c\x6c\x83\x6b\x5e\xbc"},
        {1000, "\xd2\x94\xce\x81\xcf\x36\x1a\x47\x12\x23\xc5\x58\x2d\x79\x2d\x82\x60\xe2\xcc\x5d"},
        {100000,
         "\x27\x7f\x72\x28\x75\x5e\xd0\x42\x7c\x28\x55\x7d\xee\xbd\xc4\x5d\x21\xdc\xd4\x4c"},
    };
    for (const Case& c : sha1) {
        // The chained value is 20 bytes here, so each round hashes 24 bytes instead of 68.
        unsigned char h[20];
        for (int i = 0; i < 20; ++i)
            h[i] = static_cast<unsigned char>(i);
        SHA1Spin(h, c.rounds);
        EXPECT_EQ(hex(reinterpret_cast<const unsigned char*>(c.digest), 20), hex(h, 20))
            << c.rounds;
    }
    SHA1Spin(nullptr, 5);
}
