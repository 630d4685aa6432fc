// The engine's side of the standard security handler: the /Encrypt
// dictionary read into the document's encryption record, its string values
// decoded and checked, the file key derived and passwords classified through
// the pcrypt library, and strings and streams decrypted per object.
#include "PDFEncryption.h"
#include "pf_internal.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

namespace DER_OVOZOZUZU {

namespace {

// The encryption record's values decoded, for one operation.
struct decrypt {
    int32_t cryptMethod = 0;
    uint8_t fileKey[33] = {};
    uint8_t ownerBytes[255] = {};
    uint8_t userBytes[255] = {};
    uint8_t idBytes[255] = {};
    uint8_t userEncBytes[255] = {};
    uint8_t ownerEncBytes[255] = {};
    uint8_t permsBytes[256] = {};
    int32_t permissions = 0;
    int32_t revision = 0;
    int32_t version = 0;
    int32_t keyLength = 0;
    int32_t encryptMetadata = 1;
    int32_t idLength = 0;
};

constexpr int kScanLimit = 254;
// A longer password is cut: no revision uses more of it.
constexpr size_t kMaxPassword = 127;

bool isIdentity(const char* name)
{
    return std::strcmp(name, "Identity") == 0;
}

// Copies a token into a fixed name field, cut to fit.
void copyName(char* field, size_t size, const BinaryBuffer& t)
{
    const size_t n = std::min<size_t>(t.length(), size - 1);
    std::memcpy(field, t.c_str(), n);
    field[n] = 0;
}

// Copies the next string value of the input, delimiters included, into a
// raw field of `size` bytes (kept NUL-terminated). Only white space may
// come before the string; anything else leaves the field empty and the
// input where it was.
void ReadEncryptStringKey(WorkInfoTD* work, char* field, size_t size)
{
    std::istream* s = work->stream;
    std::memset(field, 0, size);
    const size_t room = size - 1;
    char c = 0;
    for (;;) {
        if (pfGet(s, c) != PF_OK)
            return;
        if (c == '(' || c == '<' || c == 0)
            break;
        if (!isSpace(c) && c != '\f') {
            pfBack(s);
            return;
        }
    }
    const bool literal = c != '<';
    size_t n = 0;
    field[n++] = literal ? '(' : '<';
    while (n < room) {
        if (pfGet(s, c) != PF_OK)
            return;
        field[n++] = c;
        if (literal && c == '\\') {
            if (n >= room || pfGet(s, c) != PF_OK)
                return;
            field[n++] = c;
            continue;
        }
        if (c == (literal ? ')' : '>'))
            return;
    }
}

// Index one past the last non-NUL byte among the first len bytes.
int usedLength(const unsigned char* src, int len)
{
    while (len > 0 && src[len - 1] == 0)
        --len;
    return len;
}

// Decodes the raw field into bytes with its length checked: `want` bytes,
// or (atLeast) that many or more, or none.
bool decodeChecked(const char* raw, uint8_t* out, int want, bool atLeast, int* count = nullptr)
{
    const int n = ChgKeyWord(reinterpret_cast<const unsigned char*>(raw), out, kScanLimit);
    if (count)
        *count = n;
    return n == 0 || n == want || (atLeast && n > want);
}

int DecBegin(decrypt* d, EncryptInfo* info)
{
    d->idLength =
        ChgKeyWord(reinterpret_cast<const unsigned char*>(info->idRaw), d->idBytes, kScanLimit);
    info->idLength = d->idLength;
    // Revision 5 values are used as their first 48 bytes: a longer value
    // (zero-padded by some writers) and one ending in a zero byte both pass.
    const bool r5 = d->revision == 5;
    const int want = d->revision < 5 ? 32 : 48;
    const bool check = d->revision < 6;
    if (!decodeChecked(info->ownerRaw, d->ownerBytes, want, r5) && check)
        return PF_ERR_SYNTAX;
    if (!decodeChecked(info->userRaw, d->userBytes, want, r5) && check)
        return PF_ERR_SYNTAX;
    if (d->revision >= 5) {
        if (!decodeChecked(info->userEncRaw, d->userEncBytes, 32, false) ||
            !decodeChecked(info->ownerEncRaw, d->ownerEncBytes, 32, false) ||
            !decodeChecked(info->permsRaw, d->permsBytes, 16, false))
            return PF_ERR_SYNTAX;
    }
    d->permissions = info->permissions;
    return PF_OK;
}

std::string str(const uint8_t* p, size_t n)
{
    return std::string(reinterpret_cast<const char*>(p), n);
}

// File-key bytes of the record: 32 for AES-256, else what the MD5 gives.
int keyBytes(int32_t cryptMethod, int32_t keyLength)
{
    if (cryptMethod == 3 || keyLength >= 256)
        return 32;
    return std::clamp(keyLength / 8, 0, 16);
}

void fillCommon(pcrypt::EncryptInfo& p, int32_t permissions, int32_t revision, int32_t version,
                int32_t keyLength, int32_t encryptMetadata, int32_t cryptMethod)
{
    p.permissions = permissions;
    p.keyLength = keyLength;
    p.encryptMetadata = encryptMetadata > 0;
    p.revision = revision >= 2 && revision <= 6 ? revision : 0;
    if (version >= 1 && version <= 5)
        p.version = version;
    p.cryptMethod = cryptMethod == 2 || cryptMethod == 3 ? cryptMethod : 1;
}

void convertEncrypt2PCrypt(const decrypt& d, pcrypt::EncryptInfo& p)
{
    const size_t ou = d.revision < 5 ? 32 : 48;
    p.oValue = str(d.ownerBytes, ou);
    p.uValue = str(d.userBytes, ou);
    p.oeValue = str(d.ownerEncBytes, 32);
    p.ueValue = str(d.userEncBytes, 32);
    p.permsValue = str(d.permsBytes, 16);
    p.fileId = str(d.idBytes, static_cast<size_t>(std::clamp(d.idLength, 0, 255)));
    p.fileKey = str(d.fileKey, static_cast<size_t>(keyBytes(d.cryptMethod, d.keyLength)));
    fillCommon(p, d.permissions, d.revision, d.version, d.keyLength, d.encryptMetadata,
               d.cryptMethod);
}

// Only the file key, the crypt method and the lengths: what decryption
// needs.
void convertEncryptInfo2PCrypt(const EncryptInfo& e, pcrypt::EncryptInfo& p)
{
    p.fileKey = str(e.fileKey, static_cast<size_t>(keyBytes(e.cryptMethod, e.keyLength)));
    fillCommon(p, e.permissions, e.revision, e.version, e.keyLength, e.encryptMetadata,
               e.cryptMethod);
}

// Builds the decoded record and the library's record; DecBegin's result.
int prepareRecords(EncryptInfo* info, pcrypt::EncryptInfo& p)
{
    decrypt d;
    d.cryptMethod = info->cryptMethod;
    d.permissions = info->permissions;
    d.revision = info->revision;
    d.version = info->version;
    d.keyLength = info->keyLength;
    d.encryptMetadata = info->encryptMetadata;
    if (int rc = DecBegin(&d, info))
        return rc;
    convertEncrypt2PCrypt(d, p);
    return PF_OK;
}

void storeKey(EncryptInfo* info, const pcrypt::EncryptInfo& p)
{
    std::memset(info->fileKey, 0, sizeof info->fileKey);
    const size_t n = std::min<size_t>(
        {p.fileKey.size(), static_cast<size_t>(keyBytes(info->cryptMethod, info->keyLength)), 32});
    std::memcpy(info->fileKey, p.fileKey.data(), n);
}

std::string storedPassword(const EncryptInfo* info)
{
    const char* p = info->password;
    const size_t n = strnlen(p, sizeof info->password);
    return std::string(p, std::min(n, kMaxPassword));
}

// The object's key, from the document's cache when the file key is the
// same; its length.
int objectKey(WorkInfoTD* work, const EncryptInfo& info, const objrTDEx* ref, unsigned char key[32])
{
    const int32_t method = info.cryptMethod == 2 || info.cryptMethod == 3 ? info.cryptMethod : 1;
    const int n = keyBytes(method, info.keyLength);
    if (method == 3) {
        std::memcpy(key, info.fileKey, 32);
        return 32;
    }
    const int32_t num = ref ? ref->objNum : 0;
    const int32_t gen = ref ? ref->genNum : 0;
    ObjKeyCacheTD* cache = work ? &work->objKeys : nullptr;
    if (cache) {
        if (cache->keyBytes != n || cache->cryptMethod != method ||
            std::memcmp(cache->fileKey, info.fileKey, sizeof cache->fileKey) != 0) {
            cache->keys.clear();
            cache->keyBytes = n;
            cache->cryptMethod = method;
            std::memcpy(cache->fileKey, info.fileKey, sizeof cache->fileKey);
        }
        const int64_t id = (int64_t(num) << 32) | uint32_t(gen);
        auto it = cache->keys.find(id);
        if (it != cache->keys.end()) {
            std::memcpy(key, it->second.data(), it->second[16]);
            return it->second[16];
        }
        pcrypt::EncryptInfo p;
        convertEncryptInfo2PCrypt(info, p);
        const int len = pcrypt::PDFEncryptionBase::calculateKey(num, gen, p, key);
        std::array<uint8_t, 17> entry{};
        std::memcpy(entry.data(), key, static_cast<size_t>(len));
        entry[16] = static_cast<uint8_t>(len);
        cache->keys.emplace(id, entry);
        return len;
    }
    pcrypt::EncryptInfo p;
    convertEncryptInfo2PCrypt(info, p);
    return pcrypt::PDFEncryptionBase::calculateKey(num, gen, p, key);
}

// Decrypts in place; false for AES data that does not decrypt.
bool decryptBytes(WorkInfoTD* work, const EncryptInfo& info, const objrTDEx* ref,
                  unsigned char* data, int& length)
{
    if (info.keyLength <= 0 || length <= 0)
        return true;
    unsigned char key[32];
    const int n = objectKey(work, info, ref, key);
    return pcrypt::PDFDecryptionManager::DecryptWithKey(info.cryptMethod, key, n, data, length);
}

// Both string entries: decode, and decrypt unless the string is a member of
// an object stream (decrypted with its stream) or strings are not
// encrypted.
int decodeString(WorkInfoTD* work, EncryptInfo* info, const objrTDEx* ref, char* text, int* length,
                 int scanLimit, unsigned char* block, int blockSize)
{
    const int limit = std::min({scanLimit, *length, blockSize});
    const int n = ChgKeyWord(reinterpret_cast<const unsigned char*>(text), block, limit);
    if (n <= 0)
        return PF_ERR_SYNTAX;
    int len = n;
    const bool plain = (work && FileIsMemoryStreamBuf(work)) || isIdentity(info->stringFilter);
    if (!plain && !decryptBytes(work, *info, ref, block, len))
        len = 0; // AES data that does not decrypt gives no text
    std::memcpy(text, block, static_cast<size_t>(len));
    if (len < *length)
        text[len] = 0;
    *length = len;
    return PF_OK;
}

} // namespace

// ---- the dictionary ------------------------------------------------------------------

int pfReadEncrypt(WorkInfoTD* work)
{
    std::istream* s = work->stream;
    const std::streamoff at = pftell(s);
    EncryptInfo& e = work->encrypt;
    if (e.encryptRef.objNum > 0 && e.cryptMethod != 0)
        return PF_OK;
    e.encryptRef = objrTDEx();
    *s >> e.encryptRef;
    if (e.encryptRef.objNum <= 0)
        return pfGetEncrypt(work);
    work->passWord.encryptState = 1;
    const XRefTD* x = lookupXref(work, e.encryptRef.objNum, e.encryptRef.genNum);
    if (!x || x->entryType > 1)
        return PF_OK;
    // Before the header shift the table offsets count from the header.
    pfseek(s, int64_t(x->offset) + std::max(0, work->pageInfo.headerOffset), 0);
    BinaryBuffer num, gen, kw;
    if (GetKey(s, num) != PF_OK || GetKey(s, gen) != PF_OK || GetKey(s, kw) != PF_OK ||
        !IsNum(num) || !tokenIs(kw, "obj")) {
        pfseek(s, at, 0);
        return PF_OK;
    }
    if (int rc = pfGetEncrypt(work))
        return rc;
    pfseek(s, at, 0);
    return PF_OK;
}

int pfGetEncrypt(WorkInfoTD* work)
{
    std::istream* s = work->stream;
    EncryptInfo& e = work->encrypt;
    e.encryptMetadata = 1;
    e.cryptMethod = 1;
    walkStart(work);
    int depth = 0;
    int ownR = 0, ownV = 0;
    BinaryBuffer t;
    bool stop = false;
    for (int64_t guard = 0; !stop && guard < kLoopBudget; ++guard) {
        if (!walkStep(work))
            break;
        if (int rc = GetKey(s, t))
            return rc;
        if (tokenIs(t, "<<")) {
            ++depth;
        } else if (tokenIs(t, ">>")) {
            if (--depth <= 0)
                break;
        } else if (tokenIs(t, "obj") || tokenIs(t, "endobj")) {
            break;
        } else if (tokenIs(t, "null")) {
            return PF_OK;
        } else if (tokenIs(t, "Filter")) {
            if (int rc = GetKey(s, t))
                return rc;
            if (!tokenIs(t, "Standard"))
                break;
        } else if (tokenIs(t, "R") || tokenIs(t, "V") || tokenIs(t, "Length")) {
            const char which = t[0];
            if (int rc = GetKey(s, t))
                return rc;
            if (IsNum(t)) {
                const int v = toInt(t);
                if (which == 'R')
                    e.revision = ownR = v;
                else if (which == 'V')
                    e.version = ownV = v;
                else
                    e.keyLength = v;
            }
        } else if (tokenIs(t, "O")) {
            ReadEncryptStringKey(work, e.ownerRaw, sizeof e.ownerRaw);
        } else if (tokenIs(t, "U")) {
            ReadEncryptStringKey(work, e.userRaw, sizeof e.userRaw);
        } else if (tokenIs(t, "OE")) {
            ReadEncryptStringKey(work, e.ownerEncRaw, sizeof e.ownerEncRaw);
        } else if (tokenIs(t, "UE")) {
            ReadEncryptStringKey(work, e.userEncRaw, sizeof e.userEncRaw);
        } else if (tokenIs(t, "Perms")) {
            ReadEncryptStringKey(work, e.permsRaw, sizeof e.permsRaw);
        } else if (tokenIs(t, "P")) {
            if (int rc = GetKey(s, t))
                return rc;
            // Written signed or as its unsigned 32-bit twin.
            e.permissions =
                static_cast<int32_t>(static_cast<uint32_t>(std::strtoll(t.c_str(), nullptr, 10)));
        } else if (tokenIs(t, "EncryptMetadata")) {
            if (int rc = GetKey(s, t))
                return rc;
            if (tokenIs(t, "false"))
                e.encryptMetadata = 0;
        } else if (tokenIs(t, "StrF") || tokenIs(t, "StmF")) {
            const bool strF = t[2] == 'r';
            if (int rc = GetKey(s, t))
                return rc;
            if (strF)
                copyName(e.stringFilter, sizeof e.stringFilter, t);
            else
                copyName(e.streamFilter, sizeof e.streamFilter, t);
        } else if (tokenIs(t, "CF")) {
            // One crypt method for the document: the last AESV2 or AESV3
            // named in any crypt filter.
            int cfDepth = 0;
            for (int64_t g = 0; g < kLoopBudget; ++g) {
                if (!walkStep(work)) {
                    stop = true;
                    break;
                }
                if (int rc = GetKey(s, t))
                    return rc;
                if (tokenIs(t, "<<")) {
                    ++cfDepth;
                } else if (tokenIs(t, ">>")) {
                    if (--cfDepth <= 0)
                        break;
                } else if (tokenIs(t, "obj") || tokenIs(t, "endobj")) {
                    break;
                } else if (tokenIs(t, "CFM")) {
                    if (int rc = GetKey(s, t))
                        return rc;
                    if (tokenIs(t, "AESV2"))
                        e.cryptMethod = 2;
                    else if (tokenIs(t, "AESV3"))
                        e.cryptMethod = 3;
                }
            }
        }
        if (tokenIs(t, "obj") || tokenIs(t, "endobj"))
            break;
    }
    if (e.ownerRaw[0] == 0 && e.userRaw[0] == 0)
        return PF_OK;
    if (ownR < 4 && ownV < 4) {
        e.cryptMethod = 1;
        e.encryptMetadata = 1;
    }
    if (e.version == 5 || e.revision == 5 || e.revision == 6 || e.cryptMethod == 3) {
        // AES-256 keys have 256 bits whatever /Length says (it is optional).
        e.keyLength = 256;
    } else if (e.keyLength <= 0) {
        e.keyLength = e.cryptMethod == 2 ? 128 : 40;
    } else {
        // MD5 keys have 40 to 128 bits.
        e.keyLength = std::clamp(e.keyLength / 8 * 8, 40, 128);
    }
    work->passWord.encryptState = 2;
    return PF_OK;
}

// ---- string decoding -------------------------------------------------------------------

int GetASCIIStringD(const unsigned char* src, unsigned char* dst, int len)
{
    if (!src || !dst || len < 1)
        return 0;
    // The value ends at its last byte: the closing parenthesis when there.
    int end = usedLength(src, len);
    if (end > 1 && src[end - 1] == ')')
        --end;
    int n = 0;
    for (int i = 1; i < end; ++i) {
        unsigned char c = src[i];
        if (c != '\\') {
            dst[n++] = c;
            continue;
        }
        if (++i >= end)
            break;
        c = src[i];
        switch (c) {
        case 'n':
            dst[n++] = 10;
            break;
        case 'r':
            dst[n++] = 13;
            break;
        case 't':
            dst[n++] = 9;
            break;
        case 'b':
            dst[n++] = 8;
            break;
        case 'f':
            dst[n++] = 12;
            break;
        case '\r':
        case '\n':
            if (i + 1 < end && (src[i + 1] == '\r' || src[i + 1] == '\n') && src[i + 1] != c)
                ++i;
            break;
        default:
            if (c >= '0' && c <= '7') {
                int v = c - '0';
                for (int k = 0; k < 2 && i + 1 < end && src[i + 1] >= '0' && src[i + 1] <= '7'; ++k)
                    v = v * 8 + (src[++i] - '0');
                dst[n++] = static_cast<unsigned char>(v & 0xFF);
            } else {
                dst[n++] = c;
            }
        }
    }
    return n;
}

int GetHexStringD(const unsigned char* src, unsigned char* dst, int len)
{
    if (!src || !dst || len < 1)
        return 0;
    int n = 0;
    int high = -1;
    for (int i = 0; i < len; ++i) {
        const unsigned char c = src[i];
        if (c == '>' || (c == 0 && i > 0))
            break;
        const int v = hexDigitValue(static_cast<char>(c));
        if (v < 0)
            continue;
        if (high < 0) {
            high = v;
        } else {
            dst[n++] = static_cast<unsigned char>(high * 16 + v);
            high = -1;
        }
    }
    if (high >= 0)
        dst[n++] = static_cast<unsigned char>(high * 16);
    return n;
}

int ChgKeyWord(const unsigned char* src, unsigned char* dst, int len)
{
    if (!src || !dst)
        return 0;
    for (int i = 0; i < len; ++i) {
        if (src[i] == 0)
            return 0;
        if (src[i] == '(')
            return GetASCIIStringD(src + i, dst, len - i);
        if (src[i] == '<')
            return GetHexStringD(src + i, dst, len - i);
    }
    return 0;
}

// ---- the exported entries -------------------------------------------------------------

static int getFileKey(EncryptInfo* info, int usePassword)
{
    if (!info)
        return PF_OK;
    if (isIdentity(info->streamFilter) && isIdentity(info->stringFilter)) {
        info->keyLength = 0;
        return PF_OK;
    }
    if (info->revision == 0 && info->version == 0 && info->keyLength == 0)
        return PF_OK;
    pcrypt::EncryptInfo p;
    if (int rc = prepareRecords(info, p))
        return rc;
    pcrypt::PDFDecryptionManager m;
    if (usePassword) {
        bool user = false, empty = false;
        if (!m.getFileKey(p, storedPassword(info), user, empty))
            return 5002;
    } else {
        std::string none;
        if (p.revision < 5)
            pcrypt::PDFEncryptionBase::padKey(none, 0);
        if (!m.PdfTryKey(p, none))
            return 3;
    }
    storeKey(info, p);
    return PF_OK;
}

static int passwordState(WorkInfoTD* work, const char* password)
{
    if (!work)
        return pcrypt::PWD_NOT_TESTED;
    EncryptInfo* info = &work->encrypt;
    uint8_t kept[sizeof info->fileKey];
    std::memcpy(kept, info->fileKey, sizeof kept);
    pcrypt::EncryptInfo p;
    if (prepareRecords(info, p) != PF_OK)
        return pcrypt::PWD_NOT_TESTED;
    pcrypt::PDFDecryptionManager m;
    int result;
    if (work->passWord.encryptState == 0) {
        std::string none;
        m.PdfTryKey(p, none);
        result = pcrypt::PWD_NOT_TESTED;
    } else {
        std::string pw = password ? std::string(password, strnlen(password, kMaxPassword)) : "";
        result = m.calPassWordState(p, pw);
        if (result < 1 || result > 8)
            result = pcrypt::PWD_NOT_TESTED;
    }
    if (result == 2 || result == 3 || result == 4 || result == 7)
        storeKey(info, p);
    else
        std::memcpy(info->fileKey, kept, sizeof kept);
    return result;
}

static int decryptData(WorkInfoTD* work, EncryptInfo* info, const objrTDEx* ref,
                       unsigned char* data, int* length)
{
    if (!info || !data || !length || *length <= 0)
        return PF_OK;
    // Members of an object stream were decrypted with their stream.
    if (work && FileIsMemoryStreamBuf(work))
        return PF_OK;
    if (isIdentity(info->streamFilter))
        return PF_OK;
    return decryptBytes(work, *info, ref, data, *length) ? PF_OK : PF_ERR_SYNTAX;
}

static int decryptLongString(WorkInfoTD* work, EncryptInfo* info, const objrTDEx* ref, char* str,
                             int* length, int scanLimit)
{
    if (!info || !str || !length || *length <= 0)
        return PF_ERR_SYNTAX;
    std::vector<unsigned char> block(static_cast<size_t>(*length) + 2);
    return decodeString(work, info, ref, str, length, scanLimit, block.data(),
                        static_cast<int>(block.size()));
}

static int decryptString(WorkInfoTD* work, EncryptInfo* info, const objrTDEx* ref, char* str,
                         int* length, int scanLimit)
{
    if (!info || !str || !length || *length <= 0)
        return PF_ERR_SYNTAX;
    // Strings longer than the buffer are decoded as far as it holds.
    unsigned char block[2048] = {};
    return decodeString(work, info, ref, str, length, scanLimit, block, sizeof block);
}

// No exception leaves an exported entry: exhausted memory is its status
// (5000; for the classification "nothing tested").
template <class Body> static int guarded(int onMemory, Body body)
{
    try {
        return body();
    } catch (...) {
        return onMemory;
    }
}

extern "C" int GetFileKey(WorkInfoTD*, EncryptInfo* info, int usePassword, int)
{
    return guarded(PF_ERR_MEMORY, [&] { return getFileKey(info, usePassword); });
}

extern "C" int calPassWordState(WorkInfoTD* work, const char* password, unsigned long)
{
    return guarded(pcrypt::PWD_NOT_TESTED, [&] { return passwordState(work, password); });
}

extern "C" int DecryptData(WorkInfoTD* work, EncryptInfo* info, const objrTDEx* ref,
                           unsigned char* data, int* length)
{
    return guarded(PF_ERR_MEMORY, [&] { return decryptData(work, info, ref, data, length); });
}

extern "C" int DecryptLongString(WorkInfoTD* work, EncryptInfo* info, const objrTDEx* ref,
                                 char* str, int* length, int scanLimit)
{
    return guarded(PF_ERR_MEMORY,
                   [&] { return decryptLongString(work, info, ref, str, length, scanLimit); });
}

extern "C" int DecryptString(WorkInfoTD* work, EncryptInfo* info, const objrTDEx* ref, char* str,
                             int* length, int scanLimit)
{
    return guarded(PF_ERR_MEMORY,
                   [&] { return decryptString(work, info, ref, str, length, scanLimit); });
}

} // namespace DER_OVOZOZUZU
