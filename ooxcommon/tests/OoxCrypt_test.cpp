// Decryption of password-protected packages. The fixtures in fixtures/crypt
// were encrypted by another implementation (make_encrypted.js) from the
// plain packages beside them, so a right password must give those bytes;
// make_cut_midway.py damages one of them.
#include "OoxCrypt.h"
#include "OoxZipFile.h"

#include "HostileAgilePackage.h"
#include "LoopbackHttpServer.h"
#include "ZtKvIOobj.h"
#include "ZtMemStream.h"
#include "ZtOleCompFile.h"
#include "ZtUri.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

using namespace OoxCommon;
using ZtCommonNS::ZtMemStream;

namespace {

std::string fixture(const std::string& name)
{
    return std::string(QF_OOX_FIXTURES) + "/" + name;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string contentOf(ZtMemStream& out)
{
    std::string s;
    out.rdbuf()->appendToString(s);
    return s;
}

struct DecryptCase {
    const char* file;
    const char* password;
    ZtOOXDecryptError expected;
    const char* plain; // the package a right password must give, or null
};

class OoxDecryptTable : public ::testing::TestWithParam<DecryptCase>
{};

TEST_P(OoxDecryptTable, ResultAndOutput)
{
    const DecryptCase& c = GetParam();
    std::ifstream in(fixture(std::string("crypt/") + c.file), std::ios::binary);
    ASSERT_TRUE(in.good());
    ZtMemStream out(nullptr, 4096, false);
    ZtOOXDecrypt decrypt;
    EXPECT_EQ(c.expected, decrypt.OOXDocumentDecrypt(in, UnicodeString(c.password), out));
    if (c.plain) {
        // Exactly StreamSize bytes: the padding of the last block is dropped.
        EXPECT_EQ(readFile(fixture(c.plain)), contentOf(out));
    } else {
        EXPECT_EQ(0u, out.length());
    }
}

const DecryptCase kDecryptCases[] = {
    {"agile.docx", "pw", OOX_DECRYPT_OK, "office.docx"},
    {"agile.xlsx", "pw", OOX_DECRYPT_OK, "office.xlsx"},
    {"agile.pptx", "pw", OOX_DECRYPT_OK, "office.pptx"},
    {"standard.docx", "pw", OOX_DECRYPT_OK, "office.docx"},
    {"agile.docx", "bad", OOX_DECRYPT_WRONG_PASSWORD, nullptr},
    {"agile.xlsx", "", OOX_DECRYPT_WRONG_PASSWORD, nullptr},
    {"standard.docx", "bad", OOX_DECRYPT_WRONG_PASSWORD, nullptr},
    {"v32.docx", "pw", OOX_DECRYPT_UNSUPPORTED_VERSION, nullptr},
    {"des.docx", "pw", OOX_DECRYPT_UNSUPPORTED_CIPHER, nullptr},
    {"sha256.docx", "pw", OOX_DECRYPT_UNSUPPORTED_HASH, nullptr},
    {"short_package.docx", "pw", OOX_DECRYPT_MALFORMED, nullptr},
    // A package that breaks off after its first segment leaves none of it.
    {"cut_midway.docx", "pw", OOX_DECRYPT_MALFORMED, nullptr},
    // An empty or short verifier must not let every password through.
    {"no_verifier.docx", "pw", OOX_DECRYPT_MALFORMED, nullptr},
    {"no_verifier.docx", "bad", OOX_DECRYPT_MALFORMED, nullptr},
    {"short_verifier.docx", "bad", OOX_DECRYPT_MALFORMED, nullptr},
    // A declared hash size other than the digest's, a key of 40 bits.
    {"hash_size.docx", "pw", OOX_DECRYPT_MALFORMED, nullptr},
    {"key_bits.docx", "pw", OOX_DECRYPT_MALFORMED, nullptr},
    {"../office.docx", "pw", OOX_DECRYPT_NOT_COMPOUND, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Packages, OoxDecryptTable, ::testing::ValuesIn(kDecryptCases));

TEST(OoxDecrypt, DecryptedPackageOpens)
{
    ZtMemStream out(nullptr, 4096, false);
    ZtOOXDecrypt decrypt;
    ZtCommonNS::ZtUri uri(UnicodeString::fromUTF8(fixture("crypt/agile.pptx")),
                          ZtCommonNS::ZtUri::URISTR_PATH);
    ASSERT_EQ(OOX_DECRYPT_OK, decrypt.OOXDocumentDecrypt(uri, UnicodeString("pw"), out));
    ASSERT_EQ(0, contentOf(out).compare(0, 2, "PK"));
}

TEST(OoxDecrypt, HashObjects)
{
    ZtOOXCrypt crypt;
    EXPECT_EQ(OOX_DECRYPT_UNSUPPORTED_HASH, crypt.createHash(ALG_HASH_NONE, 20));
    EXPECT_EQ(nullptr, crypt.getHash());
    // A declared size below the digest would shorten every comparison.
    EXPECT_EQ(OOX_DECRYPT_MALFORMED, crypt.createHash(ALG_HASH_SHA1, 16));
    EXPECT_EQ(OOX_DECRYPT_MALFORMED, crypt.createHash(ALG_HASH_SHA512, 20));
    ASSERT_EQ(OOX_DECRYPT_OK, crypt.createHash(ALG_HASH_SHA512, 64));
    EXPECT_EQ(64, crypt.getHash()->getHashSize());

    // The allocation-free rounds give what the hash object gives.
    ByteVector h = crypt.getHash()->ComputeHash(ByteVector{1, 2, 3});
    ByteVector slow = h;
    for (int i = 0; i < 3; ++i)
        slow = crypt.getHash()->ComputeHash(i, slow);
    crypt.spinHash(h, 3);
    EXPECT_EQ(slow, h);

    ZtOOXCryptInfoAgile agile;
    agile.hashAlgorithm = UnicodeString("sha1");
    EXPECT_EQ(ALG_HASH_NONE, agile.getHashId());
    agile.hashAlgorithm = UnicodeString("SHA1");
    EXPECT_EQ(ALG_HASH_SHA1, agile.getHashId());
}

// The descriptor is document content like any package part: whatever it
// declares, the library reads nothing outside the file (no DTD, no
// external entity, no socket); a referenced external entity is left out
// with the parser's warning, and the descriptor's own values are used.
TEST(OoxDecrypt, DescriptorReadsNothingOutsideTheFile)
{
    char marker[] = "/tmp/qf-oox-marker-XXXXXX";
    int fd = ::mkstemp(marker);
    ASSERT_GE(fd, 0);
    ::close(fd);
    std::ofstream(marker) << ooxtest::markerFileContent();
    LoopbackHttpServer server([&server](const std::string& request, int) {
        return LoopbackHttpServer::Reply{ooxtest::hostileListenerReply(request, server.base())};
    });
    ASSERT_NE(0, server.port());
    const std::string file = ooxtest::hostileAgilePackage(server.base(), marker);

    for (const char* password : {"pw", "wrong", ""}) {
        std::istringstream in(file);
        ZtMemStream out(nullptr, 4096, false);
        ZtOOXDecrypt decrypt;
        EXPECT_EQ(OOX_DECRYPT_WRONG_PASSWORD,
                  decrypt.OOXDocumentDecrypt(in, UnicodeString(password), out))
            << password;
        EXPECT_EQ(0u, out.length());
    }

    std::istringstream in(file);
    OleCompNS::ZtKvStreamIOobj io(&in);
    OleCompNS::ZtOleCompFile compound;
    ASSERT_TRUE(compound.OLEopen(&io));
    OleCompNS::ZtOleCompStream* info = compound.OLEopenStream(nullptr, "EncryptionInfo");
    ASSERT_NE(nullptr, info);
    unsigned char header[8];
    ASSERT_EQ(8, info->OLEread(header, 8));
    ZtOOXCrypt crypt;
    EXPECT_EQ(OOX_DECRYPT_OK, crypt.getCryptInfo(crypt.agileInfo, info));
    compound.OLEcloseStream(info);
    std::string hmacKey, hmacValue;
    crypt.agileInfo.encryptedHmacKeyText.toUTF8String(hmacKey);
    crypt.agileInfo.encryptedHmacValueText.toUTF8String(hmacValue);
    EXPECT_EQ(ooxtest::kHmacText, hmacKey);
    EXPECT_EQ(ooxtest::kHmacText, hmacValue);

    EXPECT_TRUE(server.requests().empty());
    ::unlink(marker);
}

} // namespace

TEST(OoxDecrypt, AgileKeysMatchAnIndependentDerivation)
{
    // The expected keys come from hashlib (fixtures/crypt/make_key_references.py):
    // SHA(salt + password), spinCount rounds of SHA(LE32(i) + h), then
    // SHA(h + block key) cut or padded to the key length. The block keys are
    // the three published ones. One engine derives them all in a row, as a
    // decryption does for its password, then for another password, salt or
    // count, whose keys must not be taken from the one before.
    const ByteVector salt = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
                             0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f};
    const ByteVector blockKeys[3] = {{0xFE, 0xA7, 0xD2, 0x76, 0x3B, 0x4B, 0x9E, 0x79},
                                     {0xD7, 0xAA, 0x0F, 0x6D, 0x30, 0x61, 0x34, 0x4E},
                                     {0x14, 0x6E, 0x0B, 0xE7, 0xAB, 0xAC, 0xD0, 0xD6}};
    struct Case {
        AlgHashId hash;
        const char* password; // UTF-8
        int32_t spinCount;
        int keyBytes;
        const char* keys[3];
    } cases[] = {
        {ALG_HASH_SHA512, "pw", 100000, 32,
         {"\xa1\x13\xa4\x91\x10\x86\x0c\x39\x7a\x64\x81\xdd\x99\x6b\x48\x8d\x7e\x54\xcf\x55\x1d\x2b"
          "\x12\xa1\xe5\x7c\xdc\x8f\xa7\xfb\x6c\x83",
          "\x31\x99\x93\x80\xc0\xc6\x65\x79\xf5\x9a\x62\x9a\x34\x56\xfc\x35\x7e\x6a\x0b\x1d\xcf\xbf"
          "\xce\x82\x71\xfa\xf7\x2a\xad\xed\xf4\xc9",
          "\xb3\xeb\x68\x55\x5d\x9a\xd8\x12\xa4\xa1\xe9\x10\xdb\x05\x61\xe4\x19\xcd\x5c\x6e\x05\xff"
          "\x65\xd9\x4c\xc7\x9b\x3e\x33\xd3\xe1\x11"}},
        {ALG_HASH_SHA512, "P\xc3\xa4ssw\xc3\xb6rd", 100000, 32,
         {"\xb6\xbc\xa9\x7f\x0a\x77\x62\x4c\x33\xa8\xb4\x05\x89\x09\x60\x3a\x24\x93\x3b\xb2\xe4\x22"
          "\xdd\xbf\xc3\x9c\x6a\xc5\x7e\x59\x1c\xc5",
          "\xf3\x42\x28\xb6\xdd\x3d\xe5\x7e\x7f\x71\x3a\xeb\x66\x20\x32\xe9\x27\x60\xd7\x4d\xb7\xe0"
          "\xd0\xf7\xc1\x93\xb9\xe6\x73\x61\x5a\x2b",
          "\x2b\xb9\x82\x09\x89\xd9\x7e\x51\x00\xcf\x0b\x9f\x42\x12\xab\x62\x7e\x77\x2d\x22\xba\x43"
          "\x71\x58\x86\x50\xa6\xe8\xcd\xc1\x8c\x40"}},
        {ALG_HASH_SHA512, "pw", 1000, 16,
         {"\x07\xd4\x78\x99\x13\x6d\xa8\xd3\x6d\x7d\xc6\x78\xc5\xce\x44\xf0",
          "\xb0\x7b\x8d\xe0\xc5\xee\x21\xb8\xc7\xe9\xc0\xb6\xc1\xb6\x6f\xe6",
          "\x31\x0b\xed\x68\x68\x59\x58\x03\x0d\x67\xe9\x08\x56\xa7\xe7\x0b"}},
        {ALG_HASH_SHA1, "pw", 100000, 16,
         {"\xe9\x07\x97\xf7\x00\x25\x67\x64\x9c\xa0\x03\xb5\x70\xc8\x85\x06",
          "\x24\xea\x9a\x90\x46\x09\x5f\x28\x8e\x14\xbd\xf1\xb4\xe7\x93\xef",
          "\xea\xa2\x75\xaa\x25\x0a\x3c\xda\x66\xb6\x41\x02\xdc\xc4\xc6\xf2"}},
    };
    ZtOOXCrypt crypt;
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.password) + " " + std::to_string(c.spinCount));
            ASSERT_EQ(OOX_DECRYPT_OK, crypt.createHash(c.hash, c.hash == ALG_HASH_SHA1 ? 20 : 64));
            crypt.agileInfo.spinCount = c.spinCount;
            for (int k = 0; k < 3; ++k) {
                const ByteVector key = crypt.GenerateAgileEncryptionKey(
                    salt, UnicodeString::fromUTF8(c.password), blockKeys[k], c.keyBytes);
                EXPECT_EQ(ByteVector(c.keys[k], c.keys[k] + c.keyBytes), key) << k;
            }
        }
    }
    // Another salt gives other keys.
    ASSERT_EQ(OOX_DECRYPT_OK, crypt.createHash(ALG_HASH_SHA512, 64));
    crypt.agileInfo.spinCount = 1000;
    ByteVector otherSalt = salt;
    otherSalt[0] ^= 1;
    EXPECT_NE(ByteVector(cases[2].keys[0], cases[2].keys[0] + 16),
              crypt.GenerateAgileEncryptionKey(otherSalt, UnicodeString("pw"), blockKeys[0], 16));
}
