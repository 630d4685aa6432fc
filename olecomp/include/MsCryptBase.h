// The bases of the password methods of the Office decryption layer: the
// digest objects that the key derivations hash through, the cipher
// interface, and the verifier record every cipher checks a password against.
#ifndef MSCRYPTBASE_H
#define MSCRYPTBASE_H

#include "MsOleCompError.h"
#include "OleCompApi.h"

#include <unicode/unistr.h>

#include <cstdint>
#include <vector>

namespace MsOleCompNS {

using icu::UnicodeString;

// A digest over byte strings built from the inputs of the key derivations.
// Each call uses a fresh context: the object keeps nothing between calls.
class OLECOMP_API ZtCryptHash
{
public:
    explicit ZtCryptHash(int size) : hashSize(size) {}
    virtual ~ZtCryptHash();

    virtual std::vector<unsigned char>
    ComputeHash(const std::vector<unsigned char>& data) const = 0;

    // The text as UTF-16LE code units, no terminator.
    std::vector<unsigned char> ComputeHash(const UnicodeString& text) const;
    std::vector<unsigned char> ComputeHash(const std::vector<unsigned char>& a,
                                           const UnicodeString& text) const;
    // a, then n as 4 bytes, least significant first.
    std::vector<unsigned char> ComputeHash(const std::vector<unsigned char>& a, const int n) const;
    std::vector<unsigned char> ComputeHash(const std::vector<unsigned char>& a,
                                           const std::vector<unsigned char>& b) const;
    // n as 4 bytes, least significant first, then a.
    std::vector<unsigned char> ComputeHash(const int n, const std::vector<unsigned char>& a) const;

    int getHashSize() const { return hashSize; }

    static void appendUtf16LE(std::vector<unsigned char>& out, const UnicodeString& text);
    static void appendInt32LE(std::vector<unsigned char>& out, int n);

protected:
    int32_t hashSize;
};

class OLECOMP_API ZtCryptHashMD5 : public ZtCryptHash
{
public:
    ZtCryptHashMD5() : ZtCryptHash(16) {}
    using ZtCryptHash::ComputeHash;
    std::vector<unsigned char> ComputeHash(const std::vector<unsigned char>& data) const override;
};

class OLECOMP_API ZtCryptHashSHA1 : public ZtCryptHash
{
public:
    ZtCryptHashSHA1() : ZtCryptHash(20) {}
    using ZtCryptHash::ComputeHash;
    std::vector<unsigned char> ComputeHash(const std::vector<unsigned char>& data) const override;
};

class OLECOMP_API ZtCryptHashSHA512 : public ZtCryptHash
{
public:
    ZtCryptHashSHA512() : ZtCryptHash(64) {}
    using ZtCryptHash::ComputeHash;
    std::vector<unsigned char> ComputeHash(const std::vector<unsigned char>& data) const override;
};

// The document kinds of the layer.
enum MsFileType : int32_t { MS_FILE_WORD = 0, MS_FILE_POWERPOINT = 1, MS_FILE_EXCEL = 2 };

// Salt, encrypted verifier and encrypted verifier hash of the RC4 methods
// (16, 16 and 16 bytes for RC4, 16, 16 and 20 for RC4 CryptoAPI).
struct OLECOMP_API RC4VerifierData {
    std::vector<unsigned char> salt;
    std::vector<unsigned char> encryptedVerifier;
    std::vector<unsigned char> encryptedVerifierHash;
};

class AbsCipher;

// What a cipher checks a password against; built and owned by whoever
// parsed the document's encryption record.
struct OLECOMP_API VerifierInfo {
    VerifierInfo() : fileType(0), cipherType(0), xorKey(0), xorVerifier(0), verifierData(nullptr) {}

    int32_t fileType;   // MsFileType
    int32_t cipherType; // AbsCipher::CipherType
    // XOR method 1: the key and the verifier as stored. XOR method 2: the
    // 32-bit word of key (high half) and verifier (low half).
    uint16_t xorKey;
    uint16_t xorVerifier;
    // RC4 methods only; not owned.
    const RC4VerifierData* verifierData;
};

// The interface of every password method.
class OLECOMP_API AbsCipher
{
public:
    enum CipherType : int32_t {
        XOR_METHOD1 = 0,
        XOR_METHOD2 = 1,
        RC4_40BIT = 2,
        RC4_CRYPTOAPI = 3
    };

    AbsCipher() {}
    virtual ~AbsCipher();

    // 0 when the password is right; otherwise the method's code for a wrong
    // password or for a record that does not belong to the method.
    virtual MsOleCompError::ErrorCode verifyPassword(const UnicodeString& password,
                                                     const VerifierInfo* info) const = 0;
    virtual void decrypt(const unsigned char* in, unsigned char* out, int length,
                         const unsigned char* key, int keyLength) const = 0;
    virtual void decrypt(const std::vector<unsigned char>& in, std::vector<unsigned char>& out,
                         const std::vector<unsigned char>& key) const = 0;

private:
    AbsCipher(const AbsCipher&) = delete;
    AbsCipher& operator=(const AbsCipher&) = delete;
};

} // namespace MsOleCompNS

#endif
