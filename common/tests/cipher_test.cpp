/*
 * Checks the RC4 and AES routines against known answers and pins the codes they return for
 * arguments they refuse. Expected values are written as hex strings; small helpers turn them into
 * bytes and turn results back into hex, so a mismatch prints readably. An AES engine is first set
 * up through init or a wrapper's constructor, and block or padding calls then run on it. Block
 * calls take and return bit counts, padding calls take and return byte counts, and negative
 * results name the reason for a refusal. One key, vector and 64-byte text are shared by many AES
 * tests, so changing them invalidates expected strings elsewhere.
 */
#include "ZtCipher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

using namespace ZtCommonNS;

namespace {

using Bytes = std::vector<unsigned char>;

// Reads two digits per byte, so "2b7e" gives 0x2b, 0x7e. Writing the bound as k + 1 < size keeps
// an empty string out of the loop and drops an unpaired last digit. std::stoi throws when a pair
// does not begin with a hex digit.
Bytes fromHex(const std::string& s)
{
    Bytes b;
    for (size_t k = 0; k + 1 < s.size(); k += 2)
        b.push_back(static_cast<unsigned char>(std::stoi(s.substr(k, 2), nullptr, 16)));
    return b;
}

// Emits the high four bits first, so 0x2b becomes "2b" and the text lines up with what fromHex
// reads. The length is explicit, so zero bytes are printed too, and n == 0 gives an empty string
// without touching p.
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

std::string hex(const Bytes& b)
{
    return hex(b.data(), b.size());
}

// Takes the characters without a terminating zero: "Key" becomes three bytes, and that size is
// what the tests pass on as the key length.
Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// Any size other than 16 or 24 ends up as Key256, so callers must pass 16, 24 or 32 bytes. A
// shorter key would be labelled as a 32-byte one.
Rijndael::KeyLength keyLengthOf(const Bytes& key)
{
    return key.size() == 16 ? Rijndael::Key128
                            : key.size() == 24 ? Rijndael::Key192 : Rijndael::Key256;
}

const Bytes kSp800Key128 = fromHex("2b7e151628aed2a6abf7158809cf4f3c");
const Bytes kSp800Iv = fromHex("000102030405060708090a0b0c0d0e0f");
// Four blocks, 64 bytes. Other tests take prefixes of it, up to 33 bytes in the round trips, so it
// must not become shorter than that.
const Bytes kSp800Plain = fromHex("6bc1bee22e409f96e93d7e117393172a"
                                  "ae2d8a571e03ac9c9eb76fac45af8e51"
                                  "30c81c46a35ce411e5fbc1191a0a52ef"
                                  "f69f2445df4f9b17ad2b417be66c3710");

// ---- RC4 -----------------------------------------------------------------

TEST(Rc4, PublishedVectorsInOneCallAnyTwoCallsAndInPlace)
{
    struct Case
    {
        const char* key;
        const char* plain;
        const char* cipher;
    } cases[] = {
        {"Key", "Plaintext", "bbf316e8d940af0ad3"},
        {"Wiki", "pedia", "1021bf0420"},
        {"Secret", "Attack at dawn", "4543cb48deea40ac797757fb1333"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const Bytes key = text(c.key);
        const Bytes plain = text(c.plain);
        const int len = static_cast<int>(plain.size());

        RC4_KEY one(static_cast<int>(key.size()), key.data());
        Bytes out(plain.size());
        one.RC4(len, plain.data(), out.data());
        EXPECT_EQ(hex(out), c.cipher);

        // Both ends are included, so the first call is empty at cut 0 and the second is empty at
        // cut == len. In between, the second call matches only if the key object remembers how
        // much key stream the first one used; "pedia" is split in six ways.
        for (int cut = 0; cut <= len; ++cut) {
            RC4_KEY two(static_cast<int>(key.size()), key.data());
            Bytes split(plain.size());
            two.RC4(cut, plain.data(), split.data());
            two.RC4(len - cut, plain.data() + cut, split.data() + cut);
            EXPECT_EQ(hex(split), c.cipher) << "cut at " << cut;
        }

        // A fresh key object is needed here because the earlier ones have already advanced through
        // their key stream. Input and output are the same buffer, so a byte must be read before
        // its place is written.
        RC4_KEY inPlace(static_cast<int>(key.size()), key.data());
        Bytes buf = plain;
        inPlace.RC4(len, buf.data(), buf.data());
        EXPECT_EQ(hex(buf), c.cipher);
    }
}

// RFC 6229, 40-bit key 0102030405: key stream at offsets 0 and 4096.
TEST(Rc4, LongKeyStreamAcrossManyCalls)
{
    const Bytes key = fromHex("0102030405");
    RC4_KEY rc4(5, key.data());
    // RC4 XORs the key stream into the input, so zero input yields the key stream itself. The size
    // is 4096 + 16, just enough for the check at the far offset.
    Bytes zeros(4112, 0), stream(4112, 0);
    // Uneven pieces, so the stored indices are picked up at every length.
    size_t pos = 0;
    // Piece sizes run 1 to 36, then 0, then start over, so an empty call is mixed in as well. Six
    // rounds of 666 bytes reach 3996; sizes 1 to 14 reach 4101, and std::min cuts the next piece
    // to the remaining 11 so the buffers are not overrun.
    for (int piece = 1; pos < zeros.size(); ++piece) {
        int n = static_cast<int>(std::min<size_t>(piece % 37, zeros.size() - pos));
        rc4.RC4(n, zeros.data() + pos, stream.data() + pos);
        pos += static_cast<size_t>(n);
    }
    EXPECT_EQ(hex(stream.data(), 16), "b2396305f03dc027ccc3524a0a1118a8");
    // The 14-byte piece covers offsets 4087 to 4100, so these 16 bytes straddle two calls and
    // would differ if the state were not carried over correctly.
    EXPECT_EQ(hex(stream.data() + 4096, 16), "ff25b58995996707e51fbdf08b34d875");
}

TEST(Rc4, DegenerateArgumentsDoNothingHarmful)
{
    const Bytes key = text("Key");
    const Bytes plain = text("Plaintext");
    // This single key object is used for the refused calls and the real one after them, so any key
    // stream consumed in between would shift the final result.
    RC4_KEY rc4(3, key.data());
    // Four distinct values, so that a changed byte shows up whichever position was written.
    unsigned char sink[4] = {1, 2, 3, 4};
    rc4.RC4(0, plain.data(), sink);
    rc4.RC4(-5, plain.data(), sink);
    rc4.RC4(4, nullptr, sink);
    rc4.RC4(4, plain.data(), nullptr);
    EXPECT_EQ(hex(sink, 4), "01020304");
    // None of those calls used up key stream.
    Bytes out(plain.size());
    rc4.RC4(static_cast<int>(plain.size()), plain.data(), out.data());
    EXPECT_EQ(hex(out), "bbf316e8d940af0ad3");

    // With no key byte to mix in the permutation stays the identity.
    const unsigned char zeros[8] = {};
    // Key length zero, negative length and a null key must behave alike. The loop variable is a
    // copy, so each object begins at the start of its own key stream.
    for (RC4_KEY noKey : {RC4_KEY(0, key.data()), RC4_KEY(-1, key.data()), RC4_KEY(3, nullptr)}) {
        unsigned char ks[8];
        noKey.RC4(8, zeros, ks);
        // Worked from the identity: at i = 1, j = 1 and the output is S[2] = 2. At i = 2, j = 3,
        // entries 2 and 3 swap, and the output is S[5] = 5. At i = 3 the entry is now 2, so j = 5
        // and the output is S[7] = 7.
        EXPECT_EQ(hex(ks, 8), "0205070d0d171f28");
    }
}

// ---- AES block operations ------------------------------------------------

// FIPS 197 appendix C: the three key sizes, both directions, through the
// engine and through the wrappers.
TEST(Aes, Fips197ExampleVectors)
{
    struct Case
    {
        const char* key;
        const char* cipher;
    } cases[] = {
        {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
         "8ea2b7ca516745bfeafc49904b496089"},
    };
    const Bytes plain = fromHex("00112233445566778899aabbccddeeff");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const Bytes key = fromHex(c.key);
        const Bytes cipher = fromHex(c.cipher);
        // One buffer serves the four steps below. They alternate between encrypting and
        // decrypting, so what one step leaves behind cannot satisfy the next check if a call
        // writes nothing.
        Bytes out(16);

        Rijndael enc;
        // ECB does not chain blocks, so a null vector is accepted. The ASSERT form stops the test
        // here, since the calls after a failed init would only add noise.
        ASSERT_EQ(enc.init(Rijndael::ECB, Rijndael::Encrypt, key.data(), keyLengthOf(key), nullptr),
                  0);
        EXPECT_EQ(enc.blockEncrypt(plain.data(), 128, out.data()), 128);
        EXPECT_EQ(hex(out), c.cipher);

        Rijndael dec;
        ASSERT_EQ(dec.init(Rijndael::ECB, Rijndael::Decrypt, key.data(), keyLengthOf(key), nullptr),
                  0);
        EXPECT_EQ(dec.blockDecrypt(cipher.data(), 128, out.data()), 128);
        EXPECT_EQ(hex(out), hex(plain));

        // The wrapper takes the key size in bytes rather than a KeyLength, and its constructor
        // returns no code, so an unusable key would show up only in the results of later calls.
        AES_Encryption wrapEnc(AES_ECB, key.data(), static_cast<int>(key.size()), nullptr);
        EXPECT_EQ(wrapEnc.blockEncrypt(plain.data(), 128, out.data()), 128);
        EXPECT_EQ(hex(out), c.cipher);
        AES_Decryption wrapDec(AES_ECB, key.data(), static_cast<int>(key.size()), nullptr);
        EXPECT_EQ(wrapDec.blockDecrypt(cipher.data(), 128, out.data()), 128);
        EXPECT_EQ(hex(out), hex(plain));
    }
}

// NIST SP 800-38A F.2 (CBC) and F.3 (CFB1). The CFB1 examples there cover
// the first 16 bits; the rest of each block was computed with an independent
// implementation.
TEST(Aes, Sp800_38aChainedModes)
{
    // The first entry must stay CBC with the 128-bit key, because the wrapper check after the loop
    // reuses cases[0].
    struct Case
    {
        Rijndael::Mode mode;
        const char* key;
        const char* cipher;
    } cases[] = {
        {Rijndael::CBC, "2b7e151628aed2a6abf7158809cf4f3c",
         "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
         "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
        {Rijndael::CBC, "8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b",
         "4f021db243bc633d7178183a9fa071e8b4d9ada9ad7dedf4e5e738763f69145a"
         "571b242012fb7ae07fa9baac3df102e008b0e27988598881d920a9e64f5615cd"},
        {Rijndael::CBC, "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
         "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
         "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
        {Rijndael::CFB1, "2b7e151628aed2a6abf7158809cf4f3c",
         "68b3a264f838f5f8c3101070d1ab4c2e22e7f950383a0b71ade4fad0095cb188"
         "a57972c3c1882615f7511411fbebf1193997069704fc1d1f27028434c99e60f4"},
        {Rijndael::CFB1, "8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b",
         "9359bbb8ff599a3d90712530ca1d4f5b3eeef5b80a3be274805571771967a293"
         "61a277b4d4e02f337a84c418901a920c17ebbf7027e2f55e46490997c5235da9"},
        {Rijndael::CFB1, "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
         "9029c2ba5b7d440b562023deec3de5928e4fd76528e8cc3a548a0a49edf001d0"
         "d163541e6192479f27fe19a4f75d600de033103f1d2bc1794ce1cf1464c0603b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode == Rijndael::CBC ? "CBC " : "CFB1 ") + c.key);
        const Bytes key = fromHex(c.key);
        const Bytes cipher = fromHex(c.cipher);
        // Block calls measure length in bits: 64 bytes give 512, and the same number is expected
        // back.
        const int bits = static_cast<int>(8 * kSp800Plain.size());
        Bytes out(kSp800Plain.size());

        Rijndael enc;
        ASSERT_EQ(enc.init(c.mode, Rijndael::Encrypt, key.data(), keyLengthOf(key), kSp800Iv.data()),
                  0);
        EXPECT_EQ(enc.blockEncrypt(kSp800Plain.data(), bits, out.data()), bits);
        EXPECT_EQ(hex(out), c.cipher);
        // Each call starts again from the vector given to init.
        EXPECT_EQ(enc.blockEncrypt(kSp800Plain.data(), bits, out.data()), bits);
        EXPECT_EQ(hex(out), c.cipher);

        // CFB1 decrypts on either engine; CBC needs a decrypting one.
        for (Rijndael::Direction dir : {Rijndael::Decrypt, Rijndael::Encrypt}) {
            // CBC decryption needs the inverse block cipher, which an encrypting engine refuses.
            // CFB1 runs the forward cipher in both directions and only XORs its output, so either
            // engine will do.
            if (c.mode == Rijndael::CBC && dir == Rijndael::Encrypt)
                continue;
            Rijndael dec;
            ASSERT_EQ(dec.init(c.mode, dir, key.data(), keyLengthOf(key), kSp800Iv.data()), 0);
            // The second pass shows that decryption also restarts from the vector given to init.
            // Clearing the buffer first keeps the first pass's correct output from hiding a call
            // that wrote nothing.
            for (int call = 0; call < 2; ++call) {
                std::fill(out.begin(), out.end(), 0);
                EXPECT_EQ(dec.blockDecrypt(cipher.data(), bits, out.data()), bits);
                EXPECT_EQ(hex(out), hex(kSp800Plain)) << "direction " << dir << " call " << call;
            }
        }

        // In place, both ways.
        Bytes buf = kSp800Plain;
        EXPECT_EQ(enc.blockEncrypt(buf.data(), bits, buf.data()), bits);
        EXPECT_EQ(hex(buf), c.cipher);
        Rijndael dec;
        ASSERT_EQ(dec.init(c.mode, Rijndael::Decrypt, key.data(), keyLengthOf(key), kSp800Iv.data()),
                  0);
        // In-place CBC decryption has to keep a ciphertext block before overwriting it, because
        // the next block is XORed with it. Four chained blocks would expose a lost one from the
        // second block on.
        EXPECT_EQ(dec.blockDecrypt(buf.data(), bits, buf.data()), bits);
        EXPECT_EQ(hex(buf), hex(kSp800Plain));
    }

    // The package decryption's form: CBC through the wrapper.
    AES_Decryption wrap(AES_CBC, kSp800Key128.data(), 16, kSp800Iv.data());
    const Bytes cipher = fromHex(cases[0].cipher);
    Bytes out(cipher.size());
    EXPECT_EQ(wrap.blockDecrypt(cipher.data(), 512, out.data()), 512);
    EXPECT_EQ(hex(out), hex(kSp800Plain));
}

// Only whole blocks are processed; bytes past them are neither read nor
// written.
TEST(Aes, PartialBlocksAreIgnored)
{
    // The bit count passed in, the count expected back, and how many output bytes may change. For
    // example, 200 bits hold one whole block, so the result is 128 and 16 bytes are written.
    struct Case
    {
        int bits;
        int result;
        size_t written;
    } cases[] = {
        {0, 0, 0}, {-8, 0, 0}, {INT_MIN, 0, 0}, {1, 0, 0}, {127, 0, 0},
        {128, 128, 16}, {200, 128, 16}, {255, 128, 16}, {256, 256, 32},
    };
    for (Rijndael::Mode mode : {Rijndael::ECB, Rijndael::CBC, Rijndael::CFB1}) {
        Rijndael enc, dec;
        ASSERT_EQ(enc.init(mode, Rijndael::Encrypt, kSp800Key128.data(), Rijndael::Key128,
                           kSp800Iv.data()),
                  0);
        ASSERT_EQ(dec.init(mode, Rijndael::Decrypt, kSp800Key128.data(), Rijndael::Key128,
                           kSp800Iv.data()),
                  0);
        for (const Case& c : cases) {
            SCOPED_TRACE("mode " + std::to_string(mode) + " bits " + std::to_string(c.bits));
            // Exactly as many input bytes as the bit count covers.
            const size_t inBytes = c.bits > 0 ? (static_cast<size_t>(c.bits) + 7) / 8 : 0;
            Bytes in(kSp800Plain.begin(), kSp800Plain.begin() + static_cast<long>(inBytes));
            // Larger than the 32 bytes written at most, and filled with a marker, so writes past
            // the whole blocks are noticed as well as writes for a partial one.
            Bytes out(40, 0xEE);
            EXPECT_EQ(enc.blockEncrypt(in.data(), c.bits, out.data()), c.result);
            for (size_t k = c.written; k < out.size(); ++k)
                ASSERT_EQ(out[k], 0xEE) << k;
            // The marker must be restored, as the encryption above has overwritten the front of
            // the buffer.
            std::fill(out.begin(), out.end(), 0xEE);
            EXPECT_EQ(dec.blockDecrypt(in.data(), c.bits, out.data()), c.result);
            for (size_t k = c.written; k < out.size(); ++k)
                ASSERT_EQ(out[k], 0xEE) << k;
        }
        unsigned char out[16];
        // Null buffers yield 0, the same as having no whole block to process, rather than a
        // negative code.
        EXPECT_EQ(enc.blockEncrypt(nullptr, 128, out), 0);
        EXPECT_EQ(dec.blockDecrypt(nullptr, 128, out), 0);
        EXPECT_EQ(enc.blockEncrypt(kSp800Plain.data(), 128, nullptr), 0);
        EXPECT_EQ(dec.blockDecrypt(kSp800Plain.data(), 128, nullptr), 0);
    }
}

// ---- AES with padding ----------------------------------------------------

TEST(AesPadding, KnownPaddedBlocks)
{
    // 16 bytes give 32: the second block is sixteen 0x10 bytes chained to the
    // first.
    Rijndael cbc;
    ASSERT_EQ(cbc.init(Rijndael::CBC, Rijndael::Encrypt, kSp800Key128.data(), Rijndael::Key128,
                       kSp800Iv.data()),
              0);
    Bytes out(32);
    // The first 16 bytes equal the first block of the CBC vector above, since padding only adds a
    // block after them. The length is given in bytes here, not in bits.
    EXPECT_EQ(cbc.padEncrypt(kSp800Plain.data(), 16, out.data()), 32);
    EXPECT_EQ(hex(out), "7649abac8119b246cee98e9b12e9197d8964e0b149c10b7b682e6e39aaeb731c");

    // No input gives one whole block of padding; the input may then be null.
    EXPECT_EQ(cbc.padEncrypt(nullptr, 0, out.data()), 16);
    // The padding block is sixteen 0x10 bytes. CBC XORs it with the vector before encrypting and
    // ECB does not, which is why the two expected blocks differ for the same empty input.
    EXPECT_EQ(hex(out.data(), 16), "c84af0b613435d5d9182801a9bd9320b");
    AES_Encryption ecb(AES_ECB, kSp800Key128.data(), 16, nullptr);
    EXPECT_EQ(ecb.padEncrypt(nullptr, 0, out.data()), 16);
    EXPECT_EQ(hex(out.data(), 16), "a254be88e037ddd9d79fb6411c3f9df8");
}

TEST(AesPadding, RoundTripsForLengthsUpTo33)
{
    const Bytes key = fromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    for (AES_Mode mode : {AES_ECB, AES_CBC}) {
        // The engines are set up once per mode and reused for every length, so the round trips
        // also depend on each call starting again from the vector.
        AES_Encryption enc(mode, key.data(), 32, kSp800Iv.data());
        AES_Decryption dec(mode, key.data(), 32, kSp800Iv.data());
        for (int len = 0; len <= 33; ++len) {
            SCOPED_TRACE("mode " + std::to_string(mode) + " length " + std::to_string(len));
            Bytes plain(kSp800Plain.begin(), kSp800Plain.begin() + len);
            // Padding adds between 1 and 16 bytes: length 0 gives 16, 15 gives 16, 16 gives 32 and
            // 33 gives 48.
            const int padded = 16 * (len / 16 + 1);
            // The eight extra marker bytes show whether padEncrypt writes beyond the size it
            // reports.
            Bytes cipher(static_cast<size_t>(padded) + 8, 0xEE);
            ASSERT_EQ(enc.padEncrypt(plain.data(), len, cipher.data()), padded);
            for (size_t k = static_cast<size_t>(padded); k < cipher.size(); ++k)
                ASSERT_EQ(cipher[k], 0xEE);

            // The plaintext never needs more room than the ciphertext less one.
            Bytes back(static_cast<size_t>(padded), 0xEE);
            ASSERT_EQ(dec.padDecrypt(cipher.data(), padded, back.data()), len);
            EXPECT_EQ(hex(back.data(), static_cast<size_t>(len)), hex(plain));
            for (size_t k = static_cast<size_t>(len); k < back.size(); ++k)
                ASSERT_EQ(back[k], 0xEE);

            // In place.
            Bytes buf = cipher;
            // buf still carries the eight marker bytes, but only the padded length is passed,
            // since a length that is not a multiple of 16 would be refused.
            ASSERT_EQ(dec.padDecrypt(buf.data(), padded, buf.data()), len);
            EXPECT_EQ(hex(buf.data(), static_cast<size_t>(len)), hex(plain));
        }
    }
}

// A last block whose padding is not well formed is refused in both modes
// and none of it is handed out.
TEST(AesPadding, InvalidPaddingIsCorruptedData)
{
    // The valid rows mark the limits: pad 1 keeps 31 bytes, pad 2 keeps 30, and a block made up
    // wholly of padding keeps 16. A refused row differs from a valid form in its last byte or in
    // one of the pad bytes before it.
    struct Case
    {
        const char* lastBlock;
        int result;  // for a two-block input
    } cases[] = {
        {"00112233445566778899aabbccddee00", -7},  // pad 0
        {"00112233445566778899aabbccddee11", -7},  // pad 17
        {"00112233445566778899aabbccddeeff", -7},  // pad 255
        {"00112233445566778899aabbcc030203", -7},  // pad bytes disagree
        {"02101010101010101010101010101010", -7},  // first of 16 wrong
        {"00112233445566778899aabbccdd0202", 30},
        {"00112233445566778899aabbccddee01", 31},
        {"10101010101010101010101010101010", 16},
    };
    for (Rijndael::Mode mode : {Rijndael::ECB, Rijndael::CBC}) {
        Rijndael enc, dec;
        ASSERT_EQ(enc.init(mode, Rijndael::Encrypt, kSp800Key128.data(), Rijndael::Key128,
                           kSp800Iv.data()),
                  0);
        ASSERT_EQ(dec.init(mode, Rijndael::Decrypt, kSp800Key128.data(), Rijndael::Key128,
                           kSp800Iv.data()),
                  0);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(mode == Rijndael::ECB ? "ECB " : "CBC ") + c.lastBlock);
            Bytes plain(kSp800Plain.begin(), kSp800Plain.begin() + 16);
            const Bytes last = fromHex(c.lastBlock);
            plain.insert(plain.end(), last.begin(), last.end());
            Bytes cipher(32);
            // blockEncrypt adds no padding of its own, so the last block decrypts to exactly the
            // bytes in the table, including forms that padEncrypt would not produce.
            ASSERT_EQ(enc.blockEncrypt(plain.data(), 256, cipher.data()), 256);
            Bytes out(32, 0xEE);
            EXPECT_EQ(dec.padDecrypt(cipher.data(), 32, out.data()), c.result);
            // On refusal the first block may already have been written, so only bytes 16 to 31
            // must keep the marker. On success nothing from the result length onwards may change:
            // with pad 2, bytes 30 and 31 stay 0xEE.
            const size_t kept = c.result > 0 ? static_cast<size_t>(c.result) : 16;
            for (size_t k = kept; k < out.size(); ++k)
                ASSERT_EQ(out[k], 0xEE) << k;
            if (c.result > 0) {
                EXPECT_EQ(hex(out.data(), kept), hex(plain.data(), kept));
            }
        }
    }
}

// ---- result codes --------------------------------------------------------

TEST(AesResults, InitCodes)
{
    const Bytes key = kSp800Key128;
    // Rows with several bad arguments fix the order of the checks: mode (-1), direction (-2), key
    // length (-3), then a missing key (-4). So 9, 9, no key, 9 answers -1. Reordering the checks
    // in init would change these codes.
    struct Case
    {
        int mode, dir;
        bool withKey;
        int keyLen;
        int expected;
    } cases[] = {
        {0, 0, true, 0, 0},     {1, 1, true, 1, 0},    {2, 0, true, 2, 0},
        {3, 0, true, 0, -1},    {-1, 0, true, 0, -1},  {0, 2, true, 0, -2},
        {0, -1, true, 0, -2},   {0, 0, true, 3, -3},   {0, 0, true, -1, -3},
        {0, 0, false, 0, -4},   {9, 9, false, 9, -1},  {0, 9, false, 9, -2},
        {0, 0, false, 9, -3},
    };
    // Long enough for the largest key size, so one buffer serves the accepted rows whatever length
    // they name.
    Bytes longKey(32, 0x42);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.dir) + "/" +
                     std::to_string(c.keyLen));
        Rijndael r;
        EXPECT_EQ(r.init(static_cast<Rijndael::Mode>(c.mode), static_cast<Rijndael::Direction>(c.dir),
                         c.withKey ? longKey.data() : nullptr,
                         static_cast<Rijndael::KeyLength>(c.keyLen), nullptr),
                  c.expected);
    }

    // A failed init leaves a previously good engine uninitialised.
    Rijndael r;
    ASSERT_EQ(r.init(Rijndael::ECB, Rijndael::Encrypt, key.data(), Rijndael::Key128, nullptr), 0);
    // The arguments match the good call except for the null key, so the -5 results below can only
    // come from this failure having cleared the earlier state.
    EXPECT_EQ(r.init(Rijndael::ECB, Rijndael::Encrypt, nullptr, Rijndael::Key128, nullptr), -4);
    unsigned char out[32];
    EXPECT_EQ(r.blockEncrypt(kSp800Plain.data(), 128, out), -5);
    EXPECT_EQ(r.padEncrypt(kSp800Plain.data(), 5, out), -5);
}

// Runs one operation per row on a new engine and compares the result code. Where a row breaks
// several rules, the expected code shows which is tested first: a missing init comes before the
// rest, and the wrong direction comes before a mode that cannot pad.
TEST(AesResults, OperationCodes)
{
    enum Op { BlockEnc, BlockDec, PadEnc, PadDec };
    enum Engine { None, Enc, Dec };
    struct Case
    {
        Engine engine;
        Rijndael::Mode mode;
        Op op;
        // Bits for the block operations and bytes for the padding ones, so 128 and 16 both mean
        // one block.
        int length;
        int expected;
    } cases[] = {
        // Never initialised.
        {None, Rijndael::ECB, BlockEnc, 128, -5},
        {None, Rijndael::ECB, BlockDec, 128, -5},
        {None, Rijndael::ECB, PadEnc, 16, -5},
        {None, Rijndael::ECB, PadDec, 16, -5},
        // The other direction; CFB1 decrypts with either engine.
        {Dec, Rijndael::ECB, BlockEnc, 128, -6},
        {Dec, Rijndael::CBC, BlockEnc, 128, -6},
        {Dec, Rijndael::CFB1, BlockEnc, 128, -6},
        {Dec, Rijndael::ECB, PadEnc, 16, -6},
        {Dec, Rijndael::CFB1, PadEnc, 16, -6},
        {Enc, Rijndael::ECB, BlockDec, 128, -6},
        {Enc, Rijndael::CBC, BlockDec, 128, -6},
        {Enc, Rijndael::CFB1, BlockDec, 128, 128},
        {Enc, Rijndael::ECB, PadDec, 16, -6},
        {Enc, Rijndael::CFB1, PadDec, 16, -6},
        // Padding has no meaning in CFB1.
        {Enc, Rijndael::CFB1, PadEnc, 16, -1},
        {Enc, Rijndael::CFB1, PadEnc, 0, -1},
        {Dec, Rijndael::CFB1, PadDec, 16, -1},
        // Lengths.
        {Enc, Rijndael::ECB, PadEnc, -1, 0},
        {Enc, Rijndael::CFB1, PadEnc, -1, 0},
        {Enc, Rijndael::CBC, PadEnc, 15, 16},
        {Enc, Rijndael::CBC, PadEnc, 17, 32},
        {Dec, Rijndael::ECB, PadDec, 0, 0},
        {Dec, Rijndael::ECB, PadDec, -16, 0},
        {Dec, Rijndael::ECB, PadDec, 20, -7},
        {Dec, Rijndael::CBC, PadDec, 15, -7},
        {Dec, Rijndael::CFB1, PadDec, 20, -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("engine " + std::to_string(c.engine) + " mode " + std::to_string(c.mode) +
                     " op " + std::to_string(c.op) + " length " + std::to_string(c.length));
        Rijndael r;
        // An engine of None skips init, which leaves the object as constructed.
        if (c.engine != None) {
            ASSERT_EQ(r.init(c.mode, c.engine == Enc ? Rijndael::Encrypt : Rijndael::Decrypt,
                             kSp800Key128.data(), Rijndael::Key128, kSp800Iv.data()),
                      0);
        }
        Bytes out(64);
        int got = 0;
        switch (c.op) {
        case BlockEnc:
            got = r.blockEncrypt(kSp800Plain.data(), c.length, out.data());
            break;
        case BlockDec:
            got = r.blockDecrypt(kSp800Plain.data(), c.length, out.data());
            break;
        case PadEnc:
            got = r.padEncrypt(kSp800Plain.data(), c.length, out.data());
            break;
        case PadDec:
            // The input is not real ciphertext. That is harmless because the PadDec rows are
            // settled by engine state, direction, mode or length before any padding bytes matter.
            got = r.padDecrypt(kSp800Plain.data(), c.length, out.data());
            break;
        }
        EXPECT_EQ(got, c.expected);
    }
}

// Null buffers and a length whose padded size would not fit the result are
// refused before anything is read or written.
TEST(AesResults, UnusableBuffersAndLengths)
{
    Rijndael enc, dec;
    ASSERT_EQ(enc.init(Rijndael::CBC, Rijndael::Encrypt, kSp800Key128.data(), Rijndael::Key128,
                       kSp800Iv.data()),
              0);
    ASSERT_EQ(dec.init(Rijndael::CBC, Rijndael::Decrypt, kSp800Key128.data(), Rijndael::Key128,
                       kSp800Iv.data()),
              0);
    unsigned char small[16] = {};
    unsigned char out[32];
    EXPECT_EQ(enc.padEncrypt(nullptr, 16, out), 0);
    EXPECT_EQ(enc.padEncrypt(small, 16, nullptr), 0);
    EXPECT_EQ(enc.padEncrypt(small, INT_MAX, out), 0);
    // INT_MAX - 15 is 2147483632, a multiple of 16, so a further block would make 2147483648, one
    // more than int can hold. The buffer has only 16 bytes, so the refusal must come before any
    // reading.
    EXPECT_EQ(enc.padEncrypt(small, INT_MAX - 15, out), 0);
    EXPECT_EQ(dec.padDecrypt(nullptr, 16, out), 0);
    EXPECT_EQ(dec.padDecrypt(small, 16, nullptr), 0);
}

TEST(AesResults, WrappersWithUnusableKeysAnswerNotInitialised)
{
    const Bytes key(32, 0x42);
    // Each row has a single fault: a size that is not 16, 24 or 32, a null key, or an unknown
    // mode. The real buffer is 32 bytes, so the row claiming 33 also relies on the size being
    // rejected before the key is read.
    struct Case
    {
        int mode;
        const unsigned char* key;
        int keyBytes;
    } cases[] = {
        {AES_ECB, key.data(), 20}, {AES_ECB, key.data(), 0},  {AES_CBC, key.data(), -16},
        {AES_ECB, key.data(), 33}, {AES_CBC, nullptr, 16},    {7, key.data(), 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " key bytes " + std::to_string(c.keyBytes));
        // The constructors cannot return init's code, so whatever the cause, the later calls
        // answer -5 as if init had not been run.
        AES_Encryption enc(static_cast<AES_Mode>(c.mode), c.key, c.keyBytes, kSp800Iv.data());
        AES_Decryption dec(static_cast<AES_Mode>(c.mode), c.key, c.keyBytes, kSp800Iv.data());
        unsigned char out[64];
        EXPECT_EQ(enc.blockEncrypt(kSp800Plain.data(), 128, out), -5);
        EXPECT_EQ(enc.padEncrypt(kSp800Plain.data(), 16, out), -5);
        EXPECT_EQ(dec.blockDecrypt(kSp800Plain.data(), 128, out), -5);
        EXPECT_EQ(dec.padDecrypt(kSp800Plain.data(), 16, out), -5);
    }
}

} // namespace
