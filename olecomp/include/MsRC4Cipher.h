// The RC4 password methods of the Office 97-2003 binary formats: RC4 with an
// MD5 40-bit password hash, and RC4 CryptoAPI with SHA-1 and the key size of
// the document's encryption header.
#ifndef MSRC4CIPHER_H
#define MSRC4CIPHER_H

#include "MsCryptBase.h"

namespace MsOleCompNS {

class OLECOMP_API RC4Common : public AbsCipher
{
public:
    ~RC4Common() override;

    // 0 right, 1 wrong, or the method's code for a record of another kind.
    MsOleCompError::ErrorCode verifyPassword(const UnicodeString& password,
                                             const VerifierInfo* info) const override;
    // A fresh RC4 key stream from the first byte given.
    void decrypt(const unsigned char* in, unsigned char* out, int length, const unsigned char* key,
                 int keyLength) const override;
    void decrypt(const std::vector<unsigned char>& in, std::vector<unsigned char>& out,
                 const std::vector<unsigned char>& key) const override;

    // The password hash from which every block key comes.
    virtual std::vector<unsigned char> GeneratePreKey(const UnicodeString& password,
                                                      const VerifierInfo* info) const = 0;
    // The RC4 key of one block number.
    std::vector<unsigned char> GeneratePostKey(std::vector<unsigned char> preKey, int block) const;
    std::vector<unsigned char> ComputeHash(const std::vector<unsigned char>& data) const;

    int getKeySize() const { return keySize; }

protected:
    explicit RC4Common(ZtCryptHash* hash);
    // 0 when the record belongs to this method.
    virtual MsOleCompError::ErrorCode checkRecord(const VerifierInfo* info) const = 0;
    // Bytes of the stored verifier hash that the check decrypts.
    virtual size_t verifierHashLength(const VerifierInfo* info) const = 0;

    ZtCryptHash* hash;
    int32_t keySize; // bits
};

class OLECOMP_API RC4_40bit : public RC4Common
{
public:
    RC4_40bit();
    std::vector<unsigned char> GeneratePreKey(const UnicodeString& password,
                                              const VerifierInfo* info) const override;

protected:
    MsOleCompError::ErrorCode checkRecord(const VerifierInfo* info) const override;
    size_t verifierHashLength(const VerifierInfo* info) const override;
};

class OLECOMP_API RC4CryptoAPI : public RC4Common
{
public:
    RC4CryptoAPI();
    explicit RC4CryptoAPI(int keySizeBits);
    // Set before any key is derived. Callers take the size from a header
    // that checkKeySize accepted.
    void setKeySize(int bits) { keySize = bits; }
    std::vector<unsigned char> GeneratePreKey(const UnicodeString& password,
                                              const VerifierInfo* info) const override;

    // The key size of a stored KeySize: 0 stands for 40 bits; anything
    // outside 40 to 128 bits or not a whole number of bytes throws
    // UNSUPPORTED_ALGORITHM (a key of 0 bytes has no RC4 schedule, and
    // sizes above the digest cannot be derived).
    static int checkKeySize(uint32_t storedBits);

protected:
    MsOleCompError::ErrorCode checkRecord(const VerifierInfo* info) const override;
    size_t verifierHashLength(const VerifierInfo* info) const override;
};

} // namespace MsOleCompNS

#endif
