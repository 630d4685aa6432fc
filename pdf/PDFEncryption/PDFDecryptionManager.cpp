// Key derivation and password tests of the standard security handler,
// revisions 2 to 6 (RC4 40 and 128 bits, AES-128, AES-256 with and without
// the hardened hash), and per-object keys and decryption.
#include "PDFEncryption.h"

#include <algorithm>
#include <cstring>

namespace pcrypt {

namespace {

using Aes = ZtCommonNS::Rijndael;

const unsigned char* bytes(const std::string& s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}

// Byte range [from, from + n) of s, shorter when s is.
std::string part(const std::string& s, size_t from, size_t n)
{
    return from >= s.size() ? std::string() : s.substr(from, n);
}

std::string md5Of(const std::string& in, int n)
{
    std::string out;
    PDFEncryptionMD5().MD5(in, out, n);
    return out;
}

std::string sha256Of(const std::string& in)
{
    unsigned char d[32];
    sha256(bytes(in), in.size(), d);
    return std::string(reinterpret_cast<const char*>(d), 32);
}

// The key length of the MD5 derivations in bytes: an MD5 gives at most 16.
int md5KeyBytes(const EncryptInfo& info)
{
    return std::clamp(info.keyLength / 8, 5, 16);
}

bool modernRevision(const EncryptInfo& info)
{
    return info.revision == 5 || info.revision == 6;
}

bool aes256Path(const EncryptInfo& info)
{
    return modernRevision(info) && info.keyLength == 256;
}

// RC4 with key XOR i, for i from `from` down to `to` (or up when from < to).
void rc4Rounds(std::string& data, const std::string& key, int from, int to)
{
    const int step = from <= to ? 1 : -1;
    std::string k = key;
    for (int i = from;; i += step) {
        for (size_t j = 0; j < key.size(); ++j)
            k[j] = static_cast<char>(key[j] ^ i);
        PDFEncryptionRC4::RC4(data, static_cast<int>(data.size()), k);
        if (i == to)
            break;
    }
}

// AES-256 with a zero IV and no padding over 32 bytes (UE, OE); false when
// a value is short.
bool aes256Cbc(bool encrypt, const std::string& key, const std::string& in, std::string& out)
{
    if (key.size() < 32 || in.size() < 32)
        return false;
    Aes aes;
    if (aes.init(Aes::CBC, encrypt ? Aes::Encrypt : Aes::Decrypt, bytes(key), Aes::Key256,
                 nullptr) != 0)
        return false;
    unsigned char o[32];
    const int bits =
        encrypt ? aes.blockEncrypt(bytes(in), 256, o) : aes.blockDecrypt(bytes(in), 256, o);
    if (bits != 256)
        return false;
    out.assign(reinterpret_cast<const char*>(o), 32);
    return true;
}

} // namespace

const unsigned char ori_key[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                   0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                   0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

std::string getUTF8Str(const std::string& password)
{
    return password.substr(0, 127);
}

// ---- helpers ---------------------------------------------------------------------

void PDFEncryptionBase::padKey(std::string& s, const int n)
{
    const int m = std::clamp(n, 0, 32);
    s.append(reinterpret_cast<const char*>(ori_key), static_cast<size_t>(32 - m));
}

void PDFEncryptionBase::padKey(unsigned char* buf, const int n)
{
    const int m = std::clamp(n, 0, 32);
    std::memcpy(buf + m, ori_key, static_cast<size_t>(32 - m));
}

void PDFEncryptionBase::padInteger(std::string& s, const int value, const int count)
{
    const uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < count && i < 4; ++i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void PDFEncryptionBase::padInteger(unsigned char* buf, int pos, int value, int count)
{
    const uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < count && i < 4; ++i)
        buf[pos + i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
}

void PDFEncryptionBase::hashR6(const unsigned char* password, size_t passwordLength,
                               const unsigned char hash[32], const unsigned char* u48,
                               unsigned char out[32])
{
    constexpr size_t kMaxSequence = 127 + 64 + 48;
    passwordLength = std::min<size_t>(passwordLength, 127);
    unsigned char k[64];
    size_t kLength = 32;
    std::memcpy(k, hash, 32);
    unsigned char k1[64 * kMaxSequence];
    unsigned char e[64 * kMaxSequence];
    Aes aes;
    // Rounds are counted from 1. At least 64 run; then the loop ends once
    // the last byte of E is at most the round count minus 32. (Stopping at
    // 31 after the 64th round, one less, rejects passwords that the
    // writers of such files accept.)
    for (int round = 1;; ++round) {
        const size_t sequence = passwordLength + kLength + (u48 ? 48 : 0);
        std::memcpy(k1, password, passwordLength);
        std::memcpy(k1 + passwordLength, k, kLength);
        if (u48)
            std::memcpy(k1 + passwordLength + kLength, u48, 48);
        for (size_t i = 1; i < 64; ++i)
            std::memcpy(k1 + i * sequence, k1, sequence);
        const size_t total = 64 * sequence;
        aes.init(Aes::CBC, Aes::Encrypt, k, Aes::Key128, k + 16);
        aes.blockEncrypt(k1, static_cast<int>(total * 8), e);
        // The first 16 bytes as a big-endian number modulo 3: 256 is 1
        // modulo 3, so the byte sum gives the same remainder.
        unsigned sum = 0;
        for (int i = 0; i < 16; ++i)
            sum += e[i];
        switch (sum % 3) {
        case 0:
            sha256(e, total, k);
            kLength = 32;
            break;
        case 1:
            sha384(e, total, k);
            kLength = 48;
            break;
        default:
            sha512(e, total, k);
            kLength = 64;
            break;
        }
        if (round >= 64 && static_cast<int>(e[total - 1]) <= round - 32)
            break;
    }
    std::memcpy(out, k, 32);
}

std::string PDFEncryptionBase::caculateHashR6(std::string& password, std::string& hash,
                                              std::string& userKey, bool forUser)
{
    if (hash.size() < 32 || (!forUser && userKey.size() < 48))
        return std::string();
    unsigned char out[32];
    hashR6(bytes(password), password.size(), bytes(hash), forUser ? nullptr : bytes(userKey), out);
    return std::string(reinterpret_cast<const char*>(out), 32);
}

int PDFEncryptionBase::calculateKey(const int objNum, const int generation, const EncryptInfo& info,
                                    unsigned char key[32])
{
    if (info.cryptMethod > 2 || info.fileKeyForAll) {
        const size_t n = std::min<size_t>(info.fileKey.size(), 32);
        std::memcpy(key, info.fileKey.data(), n);
        return static_cast<int>(n);
    }
    unsigned char in[16 + 5 + 4];
    const size_t n = std::min<size_t>(info.fileKey.size(), 16);
    std::memcpy(in, info.fileKey.data(), n);
    size_t len = n;
    padInteger(in, static_cast<int>(len), objNum, 3);
    padInteger(in, static_cast<int>(len) + 3, generation, 2);
    len += 5;
    if (info.cryptMethod == 2) {
        std::memcpy(in + len, "sAlT", 4);
        len += 4;
    }
    unsigned char d[16];
    md5(in, len, d);
    const size_t keyLen = std::min<size_t>(len, 16);
    std::memcpy(key, d, keyLen);
    return static_cast<int>(keyLen);
}

void PDFEncryptionBase::calculateKey(const int objNum, const int generation,
                                     const EncryptInfo& info, std::string& key)
{
    unsigned char k[32];
    const int n = calculateKey(objNum, generation, info, k);
    key.assign(reinterpret_cast<const char*>(k), static_cast<size_t>(n));
}

// ---- key derivation ---------------------------------------------------------------

std::string PDFDecryptionManager::prepare(const EncryptInfo& info, const std::string& password)
{
    if (modernRevision(info))
        return getUTF8Str(password);
    std::string s = password.substr(0, 32);
    padKey(s, static_cast<int>(s.size()));
    return s;
}

void PDFDecryptionManager::createKey(EncryptInfo& info, std::string& password, bool intoPassword,
                                     bool ownerInput)
{
    if (aes256Path(info)) {
        createKeyAES256(info, password, intoPassword, ownerInput);
        return;
    }
    const int n = md5KeyBytes(info);
    std::string in = password.substr(0, 32);
    padKey(in, static_cast<int>(in.size()));
    if (!ownerInput) {
        in += part(info.oValue, 0, 32);
        padInteger(in, info.permissions, 4);
        in += info.fileId;
        if (!info.encryptMetadata && info.revision >= 4)
            in.append(4, '\xFF');
    }
    std::string key = md5Of(in, n);
    if (info.revision >= 3) {
        for (int i = 0; i < 50; ++i)
            key = md5Of(key, n);
    }
    (intoPassword ? password : info.fileKey) = key;
}

void PDFDecryptionManager::createKeyAES256(EncryptInfo& info, std::string& password,
                                           bool intoPassword, bool owner)
{
    std::string& target = intoPassword ? password : info.fileKey;
    std::string pw = getUTF8Str(password);
    if (info.uValue.size() < 48 || (owner && info.oValue.size() < 48)) {
        target.clear();
        return;
    }
    std::string in = pw;
    if (owner)
        in += part(info.oValue, 40, 8) + part(info.uValue, 0, 48);
    else
        in += part(info.uValue, 40, 8);
    unsigned char h[32];
    sha256(bytes(in), in.size(), h);
    if (info.revision == 6)
        hashR6(bytes(pw), pw.size(), h, owner ? bytes(info.uValue) : nullptr, h);
    std::string key;
    if (!aes256Cbc(false, std::string(reinterpret_cast<const char*>(h), 32),
                   owner ? info.oeValue : info.ueValue, key))
        key.clear();
    target = key;
}

std::string PDFDecryptionManager::ownerKey(const EncryptInfo& info, const std::string& password)
{
    EncryptInfo copy = info;
    std::string k = password;
    createKey(copy, k, true, true);
    return k;
}

std::string PDFDecryptionManager::userFromOwner(const EncryptInfo& info,
                                                const std::string& ownerKey)
{
    std::string o = part(info.oValue, 0, 32);
    if (info.revision < 3)
        PDFEncryptionRC4::RC4(o, static_cast<int>(o.size()), ownerKey);
    else
        rc4Rounds(o, ownerKey, 19, 0);
    return o;
}

// ---- password tests ------------------------------------------------------------------

bool PDFDecryptionManager::PdfTryKey(EncryptInfo& info, std::string& userPassword)
{
    createKey(info, userPassword, false, false);
    if (info.fileKey.empty() || info.keyLength <= 0)
        return false;
    if (info.revision == 5)
        return isUserPWDR5(info, userPassword);
    if (info.revision == 6)
        return isUserPWDR6(info, userPassword);
    if (info.uValue.size() < 32)
        return false;
    if (info.revision < 3) {
        std::string u = part(info.uValue, 0, 32);
        PDFEncryptionRC4::RC4(u, 32, info.fileKey);
        return std::memcmp(u.data(), ori_key, 32) == 0;
    }
    std::string u = part(info.uValue, 0, 16);
    rc4Rounds(u, info.fileKey, 19, 1);
    PDFEncryptionRC4::RC4(u, 16, info.fileKey);
    const std::string want =
        md5Of(std::string(reinterpret_cast<const char*>(ori_key), 32) + info.fileId, 16);
    return u == want;
}

bool PDFDecryptionManager::isUserPWDR5(EncryptInfo& info, const std::string& password)
{
    if (info.uValue.size() < 48)
        return false;
    const std::string pw = getUTF8Str(password);
    if (sha256Of(pw + part(info.uValue, 32, 8)) != part(info.uValue, 0, 32))
        return false;
    info.userPassword = password;
    return true;
}

bool PDFDecryptionManager::isUserPWDR6(EncryptInfo& info, const std::string& password)
{
    if (info.uValue.size() < 48)
        return false;
    const std::string pw = getUTF8Str(password);
    unsigned char h[32];
    const std::string in = pw + part(info.uValue, 32, 8);
    sha256(bytes(in), in.size(), h);
    hashR6(bytes(pw), pw.size(), h, nullptr, h);
    if (std::memcmp(h, info.uValue.data(), 32) == 0) {
        info.userPassword = password;
        return true;
    }
    // A file key already known (from the owner password) opens the
    // document when Perms decrypts under it.
    if (info.fileKey.size() < 32 || info.permsValue.size() < 16)
        return false;
    Aes aes;
    if (aes.init(Aes::ECB, Aes::Decrypt, bytes(info.fileKey), Aes::Key256, nullptr) != 0)
        return false;
    unsigned char p[16];
    if (aes.blockDecrypt(bytes(info.permsValue), 128, p) != 128)
        return false;
    return std::memcmp(p + 9, "adb", 3) == 0;
}

bool PDFDecryptionManager::isUserPWD(EncryptInfo& info, const std::string& password)
{
    if (info.revision == 5)
        return isUserPWDR5(info, password);
    if (info.revision == 6)
        return isUserPWDR6(info, password);
    std::string padded = prepare(info, password);
    if (info.revision >= 3)
        return isUserPWDR3(info, padded, true);
    if (info.uValue.size() < 32)
        return false;
    createKey(info, padded, true, false);
    std::string u = part(info.uValue, 0, 32);
    PDFEncryptionRC4::RC4(u, 32, padded);
    return std::memcmp(u.data(), ori_key, 32) == 0;
}

bool PDFDecryptionManager::isUserPWDR3(EncryptInfo& info, std::string& padded, bool deriveFirst)
{
    if (deriveFirst)
        PdfTryKey(info, padded);
    if (info.uValue.size() < 16)
        return false;
    std::string x =
        md5Of(std::string(reinterpret_cast<const char*>(ori_key), 32) + info.fileId, 16);
    PDFEncryptionRC4::RC4(x, 16, info.fileKey);
    rc4Rounds(x, info.fileKey, 1, 19);
    if (x != part(info.uValue, 0, 16))
        return false;
    info.userPassword.clear();
    return true;
}

bool PDFDecryptionManager::isOwnerPWD5(EncryptInfo& info, const std::string& password)
{
    if (info.oValue.size() < 48 || info.uValue.size() < 48)
        return false;
    std::string pw = getUTF8Str(password);
    if (sha256Of(pw + part(info.oValue, 32, 8) + part(info.uValue, 0, 48)) !=
        part(info.oValue, 0, 32))
        return false;
    info.ownerPassword = password;
    createKey(info, pw, false, true);
    return true;
}

bool PDFDecryptionManager::isOwnerPWD6(EncryptInfo& info, const std::string& password)
{
    if (info.oValue.size() < 48 || info.uValue.size() < 48)
        return false;
    std::string pw = getUTF8Str(password);
    const std::string in = pw + part(info.oValue, 32, 8) + part(info.uValue, 0, 48);
    unsigned char h[32];
    sha256(bytes(in), in.size(), h);
    hashR6(bytes(pw), pw.size(), h, bytes(info.uValue), h);
    if (std::memcmp(h, info.oValue.data(), 32) != 0)
        return false;
    info.ownerPassword = password;
    createKey(info, pw, false, true);
    return true;
}

bool PDFDecryptionManager::isOwnerPWD(EncryptInfo& info, const std::string& password)
{
    if (info.revision == 5)
        return isOwnerPWD5(info, password);
    if (info.revision == 6)
        return isOwnerPWD6(info, password);
    if (info.oValue.size() < 32)
        return false;
    const std::string key = ownerKey(info, prepare(info, password));
    // The decrypted O is the padded user password; it is tested whole, so a
    // user password holding the byte 0x28 works too.
    std::string user = userFromOwner(info, key);
    if (info.revision < 3) {
        if (!isUserPWD(info, user))
            return false;
        info.ownerPassword = password;
        return true;
    }
    const std::string kept = info.fileKey;
    const bool ok = isUserPWDR3(info, user, true);
    if (ok) {
        const size_t cut = user.find('\x28');
        info.userPassword = user.substr(0, cut == 0 || cut == std::string::npos ? 32 : cut);
        info.ownerPassword = password;
    }
    if (!kept.empty())
        info.fileKey = kept;
    return ok;
}

// ---- opening and classification ---------------------------------------------------------

bool PDFDecryptionManager::getFileKey(EncryptInfo& info, const std::string& password,
                                      bool& userMatched, bool& emptyMatched)
{
    std::string empty = prepare(info, std::string());
    if (PdfTryKey(info, empty)) {
        emptyMatched = true;
        return true;
    }
    std::string given = prepare(info, password);
    if (PdfTryKey(info, given) && !password.empty()) {
        userMatched = true;
        return true;
    }
    bool ok;
    if (info.revision == 5) {
        ok = isOwnerPWD5(info, password);
    } else if (info.revision == 6) {
        ok = isOwnerPWD6(info, password);
    } else {
        std::string user = userFromOwner(info, ownerKey(info, given));
        ok = PdfTryKey(info, user);
    }
    userMatched = true;
    return ok;
}

PDFPassWordTypeOU PDFDecryptionManager::calPassWordState(EncryptInfo& info, std::string& password)
{
    const bool modern = modernRevision(info);
    std::string empty = prepare(info, std::string());
    if (PdfTryKey(info, empty)) {
        info.status1 = true;
        info.status2 = false;
        if (isOwnerPWD(info, password)) {
            info.userPassword.clear();
            info.ownerPassword = password;
            return PWD_EMPTY_USER_OWNER;
        }
        return PWD_EMPTY_USER_OTHER;
    }
    std::string given = prepare(info, password);
    if (PdfTryKey(info, given) && (!modern || !password.empty())) {
        info.status2 = true;
    } else {
        bool ok;
        if (!modern) {
            // One RC4 pass with the unhashed owner key: this recovers the
            // user password of revision 2 only, so that for revisions 3
            // and 4 the user verdict below sees no key the owner password
            // made.
            EncryptInfo once = info;
            once.revision = 2;
            std::string user = userFromOwner(once, ownerKey(once, given));
            ok = PdfTryKey(info, user);
        } else {
            ok = isOwnerPWD(info, password);
        }
        info.status2 = true;
        if (!ok)
            info.fileKey.clear();
    }
    bool user;
    if (info.revision == 5) {
        user = isUserPWDR5(info, password);
    } else if (info.revision == 6) {
        user = isUserPWDR6(info, password);
    } else if (info.revision >= 3) {
        std::string none;
        user = isUserPWDR3(info, none, false);
    } else {
        user = isUserPWD(info, password);
    }
    const bool owner = isOwnerPWD(info, password);
    if (!user && !owner)
        return PWD_NEITHER;
    info.status1 = true;
    info.status2 = true;
    if (user && !owner)
        return PWD_USER;
    if (owner && !user)
        return PWD_OWNER;
    info.status1 = false;
    info.ownerPassword.clear();
    return PWD_BOTH;
}

// ---- decryption -------------------------------------------------------------------------------

bool PDFDecryptionManager::DecryptWithKey(int cryptMethod, const unsigned char* key, int keyLength,
                                          unsigned char* data, int& length)
{
    if (!data || length <= 0)
        return true;
    if (cryptMethod < 2) {
        PDFEncryptionRC4::RC4(data, length, key, keyLength);
        return true;
    }
    const int need = cryptMethod == 3 ? 32 : 16;
    if (keyLength < need || length < 32 || length % 16 != 0)
        return false;
    Aes aes;
    // The first block is the IV.
    if (aes.init(Aes::CBC, Aes::Decrypt, key, need == 32 ? Aes::Key256 : Aes::Key128, data) != 0)
        return false;
    const int n = aes.padDecrypt(data + 16, length - 16, data + 16);
    if (n < 0)
        return false;
    std::memmove(data, data + 16, static_cast<size_t>(n));
    length = n;
    return true;
}

bool PDFDecryptionManager::DecryptData(const EncryptInfo& info, const int objNum,
                                       const int generation, unsigned char* data, int& length)
{
    unsigned char key[32];
    const int n = calculateKey(objNum, generation, info, key);
    return DecryptWithKey(info.cryptMethod, key, n, data, length);
}

} // namespace pcrypt
