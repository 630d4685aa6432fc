// Password-protected OOXML packages: a compound file holding the streams
// "EncryptionInfo" (the descriptor) and "EncryptedPackage" (the ZIP package,
// AES-encrypted). ZtOOXCrypt reads the descriptor and derives the keys;
// ZtOOXDecrypt writes the plain package into a caller's memory stream.
//
// Standard encryption (binary descriptor) is always AES-ECB with SHA-1 and
// 50,000 rounds; agile encryption (XML descriptor) supports the password key
// encryptor with AES-CBC and SHA-1 or SHA-512. Data integrity is not checked.
#ifndef OOXCRYPT_H
#define OOXCRYPT_H

#include "MsCryptBase.h"

#include <unicode/unistr.h>

#include <cstdint>
#include <istream>
#include <memory>
#include <vector>

namespace ZtCommonNS {
class ZtUri;
class ZtMemStream;
} // namespace ZtCommonNS

namespace OleCompNS {
class ZtOleCompFile;
class ZtOleCompStream;
} // namespace OleCompNS

namespace OoxCommon {

using icu::UnicodeString;
using MsOleCompNS::ZtCryptHash;
using MsOleCompNS::ZtCryptHashSHA1;
using MsOleCompNS::ZtCryptHashSHA512;

typedef std::vector<unsigned char> ByteVector;

enum ZtOOXDecryptError : int32_t {
    OOX_DECRYPT_OK = 0,
    OOX_DECRYPT_NOT_COMPOUND = 1,
    OOX_DECRYPT_WRONG_PASSWORD = 2,
    OOX_DECRYPT_UNSUPPORTED_HASH = 3,
    OOX_DECRYPT_UNSUPPORTED_CIPHER = 4,
    OOX_DECRYPT_UNSUPPORTED_VERSION = 5,
    OOX_DECRYPT_MALFORMED = 6
};

// The CryptoAPI hash ids; 0 is an unknown agile hash name.
enum AlgHashId : uint32_t { ALG_HASH_NONE = 0, ALG_HASH_SHA1 = 0x8004, ALG_HASH_SHA512 = 0x8005 };

class ZtOOXCryptInfoBase
{
public:
    virtual ~ZtOOXCryptInfoBase();
    virtual AlgHashId getHashId() const = 0;
};

// Standard encryption: the binary header and verifier.
class ZtOOXCryptInfo : public ZtOOXCryptInfoBase
{
public:
    AlgHashId getHashId() const override { return static_cast<AlgHashId>(algIDHash); }

    uint32_t flags = 0;
    int32_t spinCount = 0;
    uint32_t algID = 0;
    uint32_t algIDHash = 0;
    uint32_t keySize = 0; // bits
    uint32_t providerType = 0;
    ByteVector salt;
    ByteVector encryptedVerifier;
    uint32_t verifierHashSize = 0;
    ByteVector encryptedVerifierHash;
};

// Agile encryption: the attributes of the XML descriptor, texts as read.
class ZtOOXCryptInfoAgile : public ZtOOXCryptInfoBase
{
public:
    // "SHA1" and "SHA512", compared exactly.
    AlgHashId getHashId() const override;

    int32_t spinCount = 100000;
    UnicodeString keyDataSaltText;
    int32_t keyDataBlockSize = 0;
    int32_t keyDataHashSize = 0;
    int32_t blockSize = 16;
    int32_t keyBits = 128;
    UnicodeString encryptedKeyValueText;
    UnicodeString cipherAlgorithm;
    UnicodeString cipherChaining;
    UnicodeString hashAlgorithm;
    UnicodeString saltText;
    UnicodeString keyDataHashAlgorithm;
    UnicodeString encryptedHmacKeyText;
    UnicodeString encryptedHmacValueText;
    UnicodeString encryptedVerifierHashValueText;
    UnicodeString encryptedVerifierHashInputText;
    int32_t hashSize = 20;
    ByteVector salt;
    ByteVector keyDataSalt;
};

// The block keys of the agile key derivation; only the first three are used.
struct encryptedBytes {
    encryptedBytes();
    ByteVector encryptedVerifierHashInputBlockKey;
    ByteVector encryptedVerifierHashValueBlockKey;
    ByteVector encryptedKeyValueBlockKey;
    ByteVector encryptedDataIntegritySaltBlockKey;
    ByteVector encryptedDataIntegrityHmacValueBlocKkey;
};
extern const encryptedBytes ZtOOXencryptedBytes;

// The engine of one decryption call.
class ZtOOXCrypt
{
public:
    ZtOOXCrypt();
    ~ZtOOXCrypt();

    // Read from the position just after the 8-byte version header.
    ZtOOXDecryptError getCryptInfo(ZtOOXCryptInfo& info, OleCompNS::ZtOleCompStream* stream);
    // Parse errors of the XML propagate to the caller.
    ZtOOXDecryptError getCryptInfo(ZtOOXCryptInfoAgile& info, OleCompNS::ZtOleCompStream* stream);

    // 3 for any id but SHA-1 and SHA-512; 6 when size is not the digest size
    // (a shorter declared size would let a verifier compare fewer bytes).
    ZtOOXDecryptError createHash(AlgHashId id, int size);
    const ZtCryptHash* getHash() const { return hash.get(); }

    // h = H(LE32(i) + h) for i below rounds, allocation-free: the rounds
    // dominate the time of every password try.
    void spinHash(ByteVector& h, int32_t rounds) const;

    ByteVector GeneratePasswordHashUsingSHA1(const ByteVector& salt, const UnicodeString& password);
    ByteVector DeriveKey(const ByteVector& hash);
    ZtOOXDecryptError PasswordVerifier(const ByteVector& key);
    ByteVector GenerateAgileEncryptionKey(const ByteVector& salt, const UnicodeString& password,
                                          const ByteVector& blockKey, int keyBytes);
    // AES-CBC over the whole 16-byte blocks of data; a partial last block
    // decrypts to zeros. The result has the length of data.
    ByteVector DecryptUsingSymmetricKeyAlgorithm(const ByteVector& key, const ByteVector& iv,
                                                 const ByteVector& data, int& unused);

    ZtOOXCryptInfo info;
    ZtOOXCryptInfoAgile agileInfo;

private:
    std::unique_ptr<ZtCryptHash> hash;
    AlgHashId hashId;
    // The agile keys of one password differ only in their block key: the
    // rounds before it (up to ten million) run once per password and salt,
    // recognised by the hash that starts them.
    ByteVector spunFrom;
    ByteVector spun;
    int32_t spunRounds;
    AlgHashId spunHashId;
};

class ZtOOXDecrypt
{
public:
    // The two forms open the compound file themselves (1 when they cannot)
    // and close it again; the third works on the caller's open file.
    ZtOOXDecryptError OOXDocumentDecrypt(const ZtCommonNS::ZtUri& uri,
                                         const UnicodeString& password,
                                         ZtCommonNS::ZtMemStream& out);
    ZtOOXDecryptError OOXDocumentDecrypt(std::istream& in, const UnicodeString& password,
                                         ZtCommonNS::ZtMemStream& out);
    // Nothing is written to out unless the result is 0.
    ZtOOXDecryptError OOXDocumentDecrypt(OleCompNS::ZtOleCompFile& file,
                                         const UnicodeString& password,
                                         ZtCommonNS::ZtMemStream& out);
};

} // namespace OoxCommon

#endif
