// The encrypting side of the security handler: the file key, O, U, OE, UE
// and Perms of a document to be written. The file key of revisions 5 and 6,
// the salts and the Perms filler come from the system's random source, so
// that no two documents share a key.
#include "PDFEncryption.h"

#include <algorithm>
#include <cstring>

namespace pcrypt {

namespace {

using Aes = ZtCommonNS::Rijndael;

// A view into the string, valid only while the string lives unchanged.
const unsigned char* bytes(const std::string& s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}

bool modern(const EncryptInfo& info)
{
    return info.revision == 5 || info.revision == 6;
}

// Only the first 32 bytes of a password count in the older revisions.
std::string padded(const std::string& password)
{
    std::string s = password.substr(0, 32);
    PDFEncryptionBase::padKey(s, static_cast<int>(s.size()));
    return s;
}

std::string md5Of(const std::string& in, int n)
{
    std::string out;
    PDFEncryptionMD5().MD5(in, out, n);
    return out;
}

// Each round's key is made afresh from the original key, not from the previous round's: key byte
// 0x41 becomes 0x42 in round 3. Counting starts at 1 because the callers have already done the
// pass with the plain key.
void rc4Xor(std::string& data, const std::string& key, int rounds)
{
    std::string k = key;
    for (int i = 1; i <= rounds; ++i) {
        for (size_t j = 0; j < key.size(); ++j)
            k[j] = static_cast<char>(key[j] ^ i);
        PDFEncryptionRC4::RC4(data, static_cast<int>(data.size()), k);
    }
}

// The 32-byte hash of revisions 5 and 6 over password + salt (+ U).
void hash56(const EncryptInfo& info, const std::string& password, const std::string& salt,
            const std::string* u, unsigned char out[32])
{
    const std::string pw = getUTF8Str(password);
    std::string in = pw + salt;
    // Only the first 48 bytes of U enter: its 32-byte hash and both salts.
    if (u)
        in += u->substr(0, 48);
    // Revision 5 ends with this SHA-256; revision 6 uses it as the starting value for hashR6,
    // which writes its result over it.
    sha256(bytes(in), in.size(), out);
    if (info.revision == 6)
        PDFEncryptionBase::hashR6(bytes(pw), pw.size(), out, u ? bytes(*u) : nullptr, out);
}

// AES-256-CBC, zero IV, no padding, of the 32-byte file key.
bool wrapKey(const unsigned char key[32], const std::string& fileKey, std::string& out)
{
    // The cipher below is told to read 256 bits, so a shorter key would be read past its end.
    if (fileKey.size() != 32)
        return false;
    Aes aes;
    if (aes.init(Aes::CBC, Aes::Encrypt, key, Aes::Key256, nullptr) != 0)
        return false;
    unsigned char o[32];
    if (aes.blockEncrypt(bytes(fileKey), 256, o) != 256)
        return false;
    out.assign(reinterpret_cast<const char*>(o), 32);
    return true;
}

// 16 random bytes: 8 validation salt, 8 key salt.
bool salt16(std::string& salt)
{
    unsigned char s[16];
    if (!randomBytes(s, sizeof s))
        return false;
    salt.assign(reinterpret_cast<const char*>(s), 16);
    return true;
}

} // namespace

// For revisions 5 and 6 with a 256-bit key the file key is pure random and independent of the
// password, which only wraps it later in UE and OE. Otherwise the key is derived from the padded
// user password.
bool PDFEncryptionManager::createKey(EncryptInfo& info, const std::string& userPassword)
{
    if (modern(info) && info.keyLength == 256) {
        unsigned char k[32];
        if (!randomBytes(k, sizeof k))
            return false;
        info.fileKey.assign(reinterpret_cast<const char*>(k), 32);
        return true;
    }
    std::string pw = padded(userPassword);
    PDFDecryptionManager::createKey(info, pw, false, false);
    return !info.fileKey.empty();
}

// Needs info.fileKey, so createKey runs first. Revisions 5 and 6 return the length of UE, or 0 on
// failure; the older ones return 0 and leave their result in uValue.
int PDFEncryptionManager::calculateUKey(const EncryptOption& option, EncryptInfo& info)
{
    if (modern(info)) {
        std::string salt;
        if (info.fileKey.size() != 32 || !salt16(salt))
            return 0;
        unsigned char h[32];
        hash56(info, option.userPassword, salt.substr(0, 8), nullptr, h);
        // U is the 32-byte hash followed by both salts, 48 bytes. The first salt serves to check
        // the password; the second gives another hash, used as the key that wraps the file key.
        info.uValue = std::string(reinterpret_cast<const char*>(h), 32) + salt;
        hash56(info, option.userPassword, salt.substr(8, 8), nullptr, h);
        if (!wrapKey(h, info.fileKey, info.ueValue))
            return 0;
        return static_cast<int>(info.ueValue.size());
    }
    const std::string pad(reinterpret_cast<const char*>(ori_key), 32);
    if (info.revision < 3) {
        std::string u = pad;
        PDFEncryptionRC4::RC4(u, 32, info.fileKey);
        info.uValue = u;
        return 0;
    }
    // From revision 3 the MD5 covers the padding string and the file ID, so fileId must be set by
    // now. One plain RC4 pass and 19 varied ones follow, and padding bytes fill the 16-byte result
    // up to 32.
    std::string x = md5Of(pad + info.fileId, 16);
    PDFEncryptionRC4::RC4(x, 16, info.fileKey);
    rc4Xor(x, info.fileKey, 19);
    info.uValue = x + pad.substr(0, 16);
    return 0;
}

int PDFEncryptionManager::calculateOKey(const EncryptOption& option, EncryptInfo& info)
{
    // Without an owner password the user password takes its place.
    const std::string& password =
        option.ownerPassword.empty() ? option.userPassword : option.ownerPassword;
    if (modern(info)) {
        std::string salt;
        // The owner hashes include U, so calculateUKey must have run before.
        if (info.fileKey.size() != 32 || info.uValue.size() < 48 || !salt16(salt))
            return 0;
        unsigned char h[32];
        hash56(info, password, salt.substr(0, 8), &info.uValue, h);
        info.oValue = std::string(reinterpret_cast<const char*>(h), 32) + salt;
        hash56(info, password, salt.substr(8, 8), &info.uValue, h);
        if (!wrapKey(h, info.fileKey, info.oeValue))
            return 0;
        return static_cast<int>(info.oeValue.size());
    }
    // Bits to bytes, held within what MD5 can supply: 40 gives 5, 128 gives 16, and 256 is also
    // cut to 16.
    const int n = std::clamp(option.keyLength / 8, 5, 16);
    std::string key = md5Of(padded(password), n);
    if (info.revision >= 3) {
        for (int i = 0; i < 50; ++i)
            key = md5Of(key, n);
    }
    // What O encrypts is the padded user password, under a key made from the owner's. Whoever has
    // the owner password can thus recover the user password.
    std::string o = padded(option.userPassword);
    PDFEncryptionRC4::RC4(o, 32, key);
    if (info.revision >= 3)
        rc4Xor(o, key, 19);
    info.oValue = o;
    return 0;
}

// Builds one 16-byte block: permissions, four 0xFF bytes, the metadata flag, "adb" and four random
// bytes. It is encrypted with the file key itself, so the key must exist. Returns 16, or 0 for
// older revisions and failures.
int PDFEncryptionManager::calculatePerms(const EncryptOption& option, EncryptInfo& info)
{
    if (!modern(info) || info.fileKey.size() != 32)
        return 0;
    unsigned char block[16];
    padInteger(block, 0, option.permissions, 4);
    std::memset(block + 4, 0xFF, 4);
    block[8] = option.encryptMetadata ? 'T' : 'F';
    std::memcpy(block + 9, "adb", 3);
    if (!randomBytes(block + 12, 4))
        return 0;
    Aes aes;
    if (aes.init(Aes::ECB, Aes::Encrypt, bytes(info.fileKey), Aes::Key256, nullptr) != 0)
        return 0;
    unsigned char out[16];
    if (aes.blockEncrypt(block, 128, out) != 128)
        return 0;
    info.permsValue.assign(reinterpret_cast<const char*>(out), 16);
    return 16;
}

} // namespace pcrypt
