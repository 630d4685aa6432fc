// The standard security handler of the PDF engine: the hashes and RC4 it
// uses (over the common library's digests and ciphers), the parameter record
// built for each operation, key derivation and password tests for revisions
// 2 to 6, per-object keys and decryption, and the encrypting side that makes
// the entries of an encryption dictionary.
//
// Everything here works on byte strings (std::string holding raw bytes) and
// keeps no state between calls. Passwords are never logged.
#ifndef PDF_PDFENCRYPTION_H
#define PDF_PDFENCRYPTION_H

#include "ZtCipher.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace pcrypt {

// ---- hashes and RC4 ------------------------------------------------------------

// Whole-message digests. MD5 takes any length (the 16-bit count of older
// code would hash only part of a long input).
void md5(const unsigned char* in, size_t length, unsigned char out[16]);
void sha256(const unsigned char* in, size_t length, unsigned char out[32]);
void sha384(const unsigned char* in, size_t length, unsigned char out[48]);
void sha512(const unsigned char* in, size_t length, unsigned char out[64]);

class PDFEncryptionMD5
{
public:
    // The first min(outLength, 16) digest bytes into out.
    void MD5(const unsigned char* in, size_t length, unsigned char* out, int outLength) const;
    // out becomes the first min(outLength, 16) digest bytes of in.
    void MD5(const std::string& in, std::string& out, int outLength) const;
};

class PDFEncryptionRC4
{
public:
    PDFEncryptionRC4();
    PDFEncryptionRC4(const unsigned char* key, int keyLength);
    virtual ~PDFEncryptionRC4();

    void SetEncryptionKey(const unsigned char* key, int keyLength);
    // XORs the running key stream into data; the stream continues from the
    // previous call. Nothing happens while no key is set. Returns 0.
    int newRC4(unsigned char* data, int length);

    // One shot with a fresh key schedule; data is changed in place.
    static void RC4(unsigned char* data, int length, const unsigned char* key, int keyLength);
    // The first n bytes of data (n at most its length) with key; data
    // becomes those n bytes.
    static void RC4(std::string& data, int n, const std::string& key);

private:
    bool keySet_;
    ZtCommonNS::RC4_KEY key_;
};

// ---- parameters ----------------------------------------------------------------

struct EncryptInfo {
    bool encryptMetadata = true;
    std::string oValue;
    std::string oeValue;
    std::string uValue;
    std::string ueValue;
    std::string fileKey;
    int32_t permissions = -4;
    std::string permsValue;
    std::string fileId;
    int32_t revision = 0; // 2-6, else 0
    int32_t version = 1;
    int32_t keyLength = 0;   // bits
    int32_t cryptMethod = 0; // 1 RC4, 2 AESV2, 3 AESV3
    bool status1 = false;
    bool status2 = false;
    std::string ownerPassword;
    std::string userPassword;
    bool fileKeyForAll = false;
};

// What a password is for a document.
enum PDFPassWordTypeOU : int32_t {
    PWD_NOT_TESTED = 1,
    PWD_EMPTY_USER_OWNER = 2, // the empty user password opens it; the given one is the owner's
    PWD_OWNER = 3,
    PWD_USER = 4,
    PWD_NEITHER = 5,
    PWD_EMPTY_USER_OTHER = 6, // the empty user password opens it; the given one is not the owner's
    PWD_BOTH = 7,
    PWD_OTHER = 8
};

// The password padding string.
extern const unsigned char ori_key[32];

// The password cut to its first 127 bytes (revisions 5 and 6); the bytes are
// used as they are, without conversion.
std::string getUTF8Str(const std::string& password);

class PDFEncryptionBase
{
public:
    static void padKey(std::string& s, const int n);
    static void padKey(unsigned char* buf, const int n);
    static void padInteger(std::string& s, const int value, const int count);
    static void padInteger(unsigned char* buf, int pos, int value, int count);

    // The hardened hash of revision 6: the first 32 bytes of K after the
    // rounds, from the SHA-256 hash of password + salt (+ U for the owner).
    static std::string caculateHashR6(std::string& password, std::string& hash,
                                      std::string& userKey, bool forUser);
    // The same without allocation: u48 is null for the user.
    static void hashR6(const unsigned char* password, size_t passwordLength,
                       const unsigned char hash[32], const unsigned char* u48,
                       unsigned char out[32]);

    // The key of one object (16 bytes at most; the file key itself for
    // AES-256).
    static void calculateKey(const int objNum, const int generation, const EncryptInfo& info,
                             std::string& key);
    // The same into a buffer; returns the key length.
    static int calculateKey(const int objNum, const int generation, const EncryptInfo& info,
                            unsigned char key[32]);
};

class PDFDecryptionManager : public PDFEncryptionBase
{
public:
    bool getFileKey(EncryptInfo& info, const std::string& password, bool& userMatched,
                    bool& emptyMatched);
    bool PdfTryKey(EncryptInfo& info, std::string& userPassword);
    static void createKey(EncryptInfo& info, std::string& password, bool intoPassword,
                          bool ownerInput);
    static void createKeyAES256(EncryptInfo& info, std::string& password, bool intoPassword,
                                bool owner);
    bool isUserPWD(EncryptInfo& info, const std::string& password);
    bool isUserPWDR3(EncryptInfo& info, std::string& padded, bool deriveFirst);
    bool isUserPWDR5(EncryptInfo& info, const std::string& password);
    bool isUserPWDR6(EncryptInfo& info, const std::string& password);
    bool isOwnerPWD(EncryptInfo& info, const std::string& password);
    bool isOwnerPWD5(EncryptInfo& info, const std::string& password);
    bool isOwnerPWD6(EncryptInfo& info, const std::string& password);
    PDFPassWordTypeOU calPassWordState(EncryptInfo& info, std::string& password);

    // Decrypts length bytes in place with the object's key; length becomes
    // the plain length. AES data that does not decrypt (not whole blocks,
    // no block after the IV, bad padding) gives false and leaves the data.
    static bool DecryptData(const EncryptInfo& info, const int objNum, const int generation,
                            unsigned char* data, int& length);
    // The same with a key already derived (keyLength bytes).
    static bool DecryptWithKey(int cryptMethod, const unsigned char* key, int keyLength,
                               unsigned char* data, int& length);

private:
    // The padded password (revisions 2-4) or the prepared one (5, 6).
    static std::string prepare(const EncryptInfo& info, const std::string& password);
    // The owner RC4 key of revisions 2-4 (n bytes).
    static std::string ownerKey(const EncryptInfo& info, const std::string& password);
    // O decrypted with the owner key: the padded user password.
    static std::string userFromOwner(const EncryptInfo& info, const std::string& ownerKey);
};

// What the encrypting side needs besides the EncryptInfo.
struct EncryptOption {
    std::string userPassword;
    std::string ownerPassword;
    int32_t permissions = -4;
    int32_t keyLength = 128;
    bool encryptMetadata = true;
    void saveUPW(const char* p) { userPassword = p ? p : ""; }
    void saveOPW(const char* p) { ownerPassword = p ? p : ""; }
};

class PDFEncryptionManager : public PDFEncryptionBase
{
public:
    // The file key: for revisions 5 and 6 32 random bytes; else derived from
    // the user password and O. False when the system's random source fails.
    static bool createKey(EncryptInfo& info, const std::string& userPassword);
    static int calculateOKey(const EncryptOption& option, EncryptInfo& info);
    static int calculateUKey(const EncryptOption& option, EncryptInfo& info);
    static int calculatePerms(const EncryptOption& option, EncryptInfo& info);
};

// Fills n bytes from the system's random source; false when it fails.
bool randomBytes(unsigned char* out, size_t n);

// AES-CBC with a chaining value that runs on across calls, for writing
// data in pieces. Set up with init; -5 not set up, -6 the other direction,
// -1 not CBC, -7 bad padding.
class Rijndael
{
public:
    int init(ZtCommonNS::Rijndael::Mode mode, ZtCommonNS::Rijndael::Direction direction,
             const unsigned char* key, ZtCommonNS::Rijndael::KeyLength keyLength,
             const unsigned char* iv);
    int pdfEncrypt(const unsigned char* in, int length, unsigned char* out);
    int pdfEncryptEnd(const unsigned char* in, int n, unsigned char* out);
    int pdfDecrypt(const unsigned char* in, int length, unsigned char* out);
    int pdfDecryptEnd(const unsigned char* in, int n, unsigned char* out);

private:
    int ready(ZtCommonNS::Rijndael::Direction wanted) const;
    // One block through the engine (set up in ECB mode).
    void block(const unsigned char* in, unsigned char* out);

    ZtCommonNS::Rijndael ecb_;
    bool set_ = false;
    ZtCommonNS::Rijndael::Mode mode_ = ZtCommonNS::Rijndael::ECB;
    ZtCommonNS::Rijndael::Direction direction_ = ZtCommonNS::Rijndael::Encrypt;
    unsigned char chain_[16] = {};
};

} // namespace pcrypt

#endif
