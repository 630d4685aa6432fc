// The processor paths of AES encryption and SHA-256 against the portable
// code over the same random inputs. On a processor without the
// instructions both runs take the portable code and the test says so.
#include "ZtCipher.h"
#include "ZtCryptoAccel.h"
#include "ZtHash.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace ZtCommonNS;

namespace {

using Bytes = std::vector<unsigned char>;

// Draws one generator value per byte and keeps its low eight bits. std::mt19937 gives the same
// sequence everywhere for a given seed, so failures repeat; an added or removed draw changes the
// inputs that follow it.
Bytes randomBytes(std::mt19937& rng, size_t n)
{
    Bytes b(n);
    for (auto& c : b)
        c = static_cast<unsigned char>(rng());
    return b;
}

// Restores the processor paths whatever the test does.
struct PortableOnly {
    // Keeps the setting that setEnabled hands back, so the destructor puts back what was there
    // rather than simply switching the paths on.
    PortableOnly() : previous(cryptoaccel::setEnabled(false)) {}
    ~PortableOnly() { cryptoaccel::setEnabled(previous); }
    bool previous;
};

// Results of one engine over one input, gathered so that two runs can be compared field by field.
struct AesRun {
    Bytes blocks;  // blockEncrypt over the whole blocks, in a fresh buffer
    Bytes inPlace; // blockEncrypt with in == out
    Bytes padded;  // padEncrypt
    int blockResult = 0;
    int padResult = 0;
};

AesRun aesRun(Rijndael::Mode mode, const Bytes& key, const Bytes& iv, const Bytes& in)
{
    Rijndael aes;
    const Rijndael::KeyLength keyLen = key.size() == 16   ? Rijndael::Key128
                                       : key.size() == 24 ? Rijndael::Key192
                                                          : Rijndael::Key256;
    // The EXPECT form is required, because ASSERT returns without a value and this function
    // returns one.
    EXPECT_EQ(aes.init(mode, Rijndael::Encrypt, key.data(), keyLen, iv.data()), 0);
    AesRun r;
    // Bytes after the last whole block keep the marker. For 20 input bytes, 16 are written and 4
    // stay 0xEE, so comparing whole buffers also catches stray writes.
    r.blocks.assign(in.size(), 0xEE);
    r.blockResult = aes.blockEncrypt(in.data(), static_cast<int>(in.size() * 8), r.blocks.data());
    r.inPlace = in;
    aes.blockEncrypt(r.inPlace.data(), static_cast<int>(in.size() * 8), r.inPlace.data());
    // Padding adds at most 16 bytes, so this is enough for any input length.
    r.padded.assign(in.size() + 16, 0xEE);
    r.padResult = aes.padEncrypt(in.data(), static_cast<int>(in.size()), r.padded.data());
    return r;
}

void reportPath(bool supported, const char* what)
{
    if (!supported)
        std::printf("note: no %s instructions here; both runs took the portable code\n", what);
}

} // namespace

TEST(CryptoAccel, AesEncryptionMatchesThePortableCode)
{
    reportPath(cryptoaccel::aesSupported(), "AES");
    std::mt19937 rng(20261213);
    for (size_t keyBytes : {16, 24, 32}) {
        for (int keyIndex = 0; keyIndex < 4; ++keyIndex) {
            const Bytes key = randomBytes(rng, keyBytes);
            const Bytes iv = randomBytes(rng, 16);
            // Takes each length from 0 to 40, then steps by 7 up to 299, covering block edges
            // closely and longer runs more sparsely.
            for (size_t n = 0; n <= 300; n += (n < 40 ? 1 : 7)) {
                const Bytes in = randomBytes(rng, n);
                for (Rijndael::Mode mode : {Rijndael::ECB, Rijndael::CBC}) {
                    SCOPED_TRACE(testing::Message() << "key " << keyBytes << "/" << keyIndex
                                                    << ", mode " << mode << ", length " << n);
                    const AesRun fast = aesRun(mode, key, iv, in);
                    AesRun portable;
                    {
                        // Lives only inside this inner block, so the next fast run has its paths
                        // back. A failing ASSERT leaves the test early, but the destructor still
                        // runs.
                        PortableOnly off;
                        ASSERT_FALSE(cryptoaccel::useAes());
                        portable = aesRun(mode, key, iv, in);
                    }
                    EXPECT_EQ(fast.blockResult, portable.blockResult);
                    EXPECT_EQ(fast.blocks, portable.blocks);
                    EXPECT_EQ(fast.inPlace, portable.inPlace);
                    EXPECT_EQ(fast.padResult, portable.padResult);
                    EXPECT_EQ(fast.padded, portable.padded);
                }
            }
        }
    }
}

TEST(CryptoAccel, Sha256MatchesThePortableCode)
{
    reportPath(cryptoaccel::sha256Supported(), "SHA");
    std::mt19937 rng(1213);
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 300; ++n)
        lengths.push_back(n);
    lengths.push_back(5760); // many whole blocks in one call
    lengths.push_back(15296);
    for (size_t n : lengths) {
        SCOPED_TRACE(testing::Message() << "length " << n);
        const Bytes in = randomBytes(rng, n);
        // The test for zero avoids a modulo by zero. Otherwise the cut lies between 0 and n - 1,
        // so the second part is not empty.
        const size_t cut = n == 0 ? 0 : rng() % n;
        // Captures by reference, so the runs hash the same message with the same cut, and a new
        // context is used each time.
        auto digest = [&](bool split) {
            SHA256_CTX ctx;
            if (split) {
                ctx.Update(in.data(), cut);
                ctx.Update(in.data() + cut, n - cut);
            } else {
                ctx.Update(in.data(), n);
            }
            Bytes d(32);
            ctx.Final(d.data());
            return d;
        };
        const Bytes fast = digest(false);
        const Bytes fastSplit = digest(true);
        Bytes portable, portableSplit;
        {
            PortableOnly off;
            ASSERT_FALSE(cryptoaccel::useSha256());
            portable = digest(false);
            portableSplit = digest(true);
        }
        // All comparisons are against the unsplit portable digest. This proves agreement between
        // the paths, not that the digest itself is correct.
        EXPECT_EQ(fast, portable);
        EXPECT_EQ(fastSplit, portable);
        EXPECT_EQ(portableSplit, portable);
    }
}
