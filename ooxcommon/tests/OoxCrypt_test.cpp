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
