/*
 * Derives RC4 keys from a password and checks that password against the encrypted verifier kept in
 * a document. Key making has two stages: GeneratePreKey turns password and salt into a pre-key,
 * and GeneratePostKey mixes in a block number to get the key of that block. RC4Common holds the
 * shared steps and calls the derived classes for the record check, the verifier hash length and
 * the pre-key; RC4_40bit works with MD5, RC4CryptoAPI with SHA-1.
 */
#include "MsRC4Cipher.h"

#include "ZtCipher.h"

#include <algorithm>

namespace MsOleCompNS {

namespace {

constexpr size_t kSaltSize = 16;
constexpr size_t kVerifierSize = 16;
constexpr int kMinKeyBits = 40;
constexpr int kMaxKeyBits = 128;

} // namespace

// ---- RC4Common --------------------------------------------------------------

RC4Common::RC4Common(ZtCryptHash* h) : hash(h), keySize(128) {}

RC4Common::~RC4Common()
{
    // The object owns the hash: the derived constructors pass in one made with new.
    delete hash;
}

std::vector<unsigned char> RC4Common::ComputeHash(const std::vector<unsigned char>& data) const
{
    return hash->ComputeHash(data);
}

std::vector<unsigned char> RC4Common::GeneratePostKey(std::vector<unsigned char> preKey,
                                                      int block) const
{
    std::vector<unsigned char> h = hash->ComputeHash(preKey, block);
    // The size comes from a checked header; the clamp only keeps a bad
    // setting from reading past the digest.
    size_t length = std::min(static_cast<size_t>(std::max(keySize, 0) / 8), h.size());
    // With keySize 128 the key is the first 16 digest bytes; with 56 it is 7 bytes and stays 7, as
    // only a 5-byte key is padded.
    std::vector<unsigned char> key(h.begin(), h.begin() + static_cast<std::ptrdiff_t>(length));
    // A 40-bit key is used as 128 bits whose last 88 are zero.
    if (length == 5)
        key.resize(16, 0);
    return key;
}

void RC4Common::decrypt(const unsigned char* in, unsigned char* out, int length,
                        const unsigned char* key, int keyLength) const
{
    if (!in || !out || length <= 0)
        return;
    // The key schedule is built anew on each call, so the key stream starts at its first byte.
    // Data under one key must therefore be passed in one call.
    ZtCommonNS::RC4_KEY rc4(keyLength, key);
    rc4.RC4(length, in, out);
}

void RC4Common::decrypt(const std::vector<unsigned char>& in, std::vector<unsigned char>& out,
                        const std::vector<unsigned char>& key) const
{
    out.resize(in.size());
    if (in.empty())
        return;
    decrypt(in.data(), out.data(), static_cast<int>(in.size()), key.data(),
            static_cast<int>(key.size()));
}

MsOleCompError::ErrorCode RC4Common::verifyPassword(const UnicodeString& password,
                                                    const VerifierInfo* info) const
{
    MsOleCompError::ErrorCode rc = checkRecord(info);
    if (rc != MsOleCompError::NO_ERROR)
        return rc;
    const RC4VerifierData* v = info->verifierData;
    const size_t hashLength = verifierHashLength(info);
    if (!v || v->salt.size() != kSaltSize || v->encryptedVerifier.size() != kVerifierSize ||
        v->encryptedVerifierHash.size() < hashLength)
        return MsOleCompError::OTHER_ERROR; // nothing to compare with: not this password
    std::vector<unsigned char> key = GeneratePostKey(GeneratePreKey(password, info), 0);
    // One key stream over the verifier and then its hash.
    std::vector<unsigned char> buffer(v->encryptedVerifier);
    // A longer stored hash is accepted, but only hashLength bytes are used: the buffer has 16 + 16
    // = 32 bytes for RC4_40bit and 16 + 20 = 36 for RC4CryptoAPI.
    buffer.insert(buffer.end(), v->encryptedVerifierHash.begin(),
                  v->encryptedVerifierHash.begin() + static_cast<std::ptrdiff_t>(hashLength));
    ZtCommonNS::RC4_KEY rc4(static_cast<int>(key.size()), key.data());
    rc4.RC4(static_cast<int>(buffer.size()), buffer.data(), buffer.data());
    std::vector<unsigned char> verifier(buffer.begin(), buffer.begin() + kVerifierSize);
    // The password is right when hashing the decrypted verifier gives the decrypted hash.
    std::vector<unsigned char> digest = hash->ComputeHash(verifier);
    if (digest.size() != hashLength ||
        !std::equal(digest.begin(), digest.end(), buffer.begin() + kVerifierSize))
        return MsOleCompError::OTHER_ERROR;
    return MsOleCompError::NO_ERROR;
}

// ---- RC4_40bit ----------------------------------------------------------------

RC4_40bit::RC4_40bit() : RC4Common(new ZtCryptHashMD5) {}

MsOleCompError::ErrorCode RC4_40bit::checkRecord(const VerifierInfo* info) const
{
    if (!info || info->cipherType != AbsCipher::RC4_40BIT)
        return MsOleCompError::RC4_40BIT_INVALID_CIPHER_TYPE;
    if (info->fileType == MS_FILE_POWERPOINT)
        return MsOleCompError::RC4_40BIT_INVALID_FILE_TYPE;
    return MsOleCompError::NO_ERROR;
}

size_t RC4_40bit::verifierHashLength(const VerifierInfo*) const
{
    return 16;
}

std::vector<unsigned char> RC4_40bit::GeneratePreKey(const UnicodeString& password,
                                                     const VerifierInfo* info) const
{
    std::vector<unsigned char> h0 = hash->ComputeHash(password);
    // A missing salt or one of another size is replaced by zeros, so that the buffer below keeps
    // its length of 16 * (5 + 16) = 336 bytes.
    std::vector<unsigned char> salt(kSaltSize, 0);
    if (info && info->verifierData && info->verifierData->salt.size() == kSaltSize)
        salt = info->verifierData->salt;
    std::vector<unsigned char> buffer;
    buffer.reserve(16 * (5 + kSaltSize));
    for (int i = 0; i < 16; ++i) {
        buffer.insert(buffer.end(), h0.begin(), h0.begin() + 5);
        buffer.insert(buffer.end(), salt.begin(), salt.end());
    }
    std::vector<unsigned char> h1 = hash->ComputeHash(buffer);
    // The cut to 40 bits happens here. GeneratePostKey still yields 16 bytes, because the
    // constructor leaves keySize at 128.
    return std::vector<unsigned char>(h1.begin(), h1.begin() + 5);
}

// ---- RC4CryptoAPI -------------------------------------------------------------

RC4CryptoAPI::RC4CryptoAPI() : RC4Common(new ZtCryptHashSHA1) {}

RC4CryptoAPI::RC4CryptoAPI(int bits) : RC4Common(new ZtCryptHashSHA1)
{
    keySize = bits;
}

int RC4CryptoAPI::checkKeySize(uint32_t stored)
{
    // Zero stands for 40 bits. Of the other values, whole bytes from 40 to 128 pass: 56 is
    // returned, 60 and 136 throw.
    if (stored == 0)
        return kMinKeyBits;
    if (stored < static_cast<uint32_t>(kMinKeyBits) ||
        stored > static_cast<uint32_t>(kMaxKeyBits) || stored % 8 != 0)
        throw MsOleCompError(MsOleCompError::UNSUPPORTED_ALGORITHM);
    return static_cast<int>(stored);
}

MsOleCompError::ErrorCode RC4CryptoAPI::checkRecord(const VerifierInfo* info) const
{
    if (!info || info->cipherType != AbsCipher::RC4_CRYPTOAPI)
        return MsOleCompError::RC4_CRYPTOAPI_INVALID_CIPHER_TYPE;
    return MsOleCompError::NO_ERROR;
}

size_t RC4CryptoAPI::verifierHashLength(const VerifierInfo*) const
{
    return 20;
}

std::vector<unsigned char> RC4CryptoAPI::GeneratePreKey(const UnicodeString& password,
                                                        const VerifierInfo* info) const
{
    std::vector<unsigned char> salt;
    if (info && info->verifierData)
        salt = info->verifierData->salt;
    // The whole digest is returned; the cut to keySize happens in GeneratePostKey.
    return hash->ComputeHash(salt, password);
}

} // namespace MsOleCompNS
