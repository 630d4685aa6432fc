// XOR obfuscation of the Office 97-2003 binary formats: method 1 (Excel) and
// method 2 (Word), and the cipher objects over them.
#ifndef MSXORCIPHER_H
#define MSXORCIPHER_H

#include "MsCryptBase.h"

#include <cstdint>

namespace MsOleCompNS {

// Password bytes the methods use; longer passwords are cut without error.
constexpr int XOR_METHOD1_VALID_PASSWORD_LEN = 15;
constexpr int XOR_METHOD2_VALID_PASSWORD_LEN = 15;
constexpr int XLS_XOR_VALID_PASSWORD_LEN = 15;
constexpr int DOC_XOR_VALID_PASSWORD_LEN = 15;

// An empty password has no key, verifier or array of its own: its key and
// verifier are 0 and its array is 16 zero bytes (decrypting with it leaves
// the data as it is); the ciphers refuse it as a wrong password.
class OLECOMP_API XorMethod1
{
public:
    static uint16_t createPasswordVerifier_Method1(const unsigned char* password, int length);
    static uint16_t createXorKey_Method1(const unsigned char* password, int length);
    static void createXorArray_Method1(const unsigned char* password, int length,
                                       unsigned char array[16]);
    static void decryptData_Method1(const unsigned char* password, int length, unsigned char* data,
                                    int count, int index);
    static void encryptData_Method1(const unsigned char* password, int length, unsigned char* data,
                                    int count, int index);
    // index is the array position of the first byte, 0 to 15.
    static void doDecryptData_Method1(unsigned char* data, int count, const unsigned char array[16],
                                      int index);
    static void doEncryptData_Method1(unsigned char* data, int count, const unsigned char array[16],
                                      int index);
    static unsigned char xorRor(unsigned char a, unsigned char b) { return ror(a ^ b); }
    static unsigned char ror(unsigned char b)
    {
        return static_cast<unsigned char>((b >> 1) | (b << 7));
    }

    // The published tables, for the tests that check them.
    static const unsigned char PadArray[15];
    static const uint16_t InitialCode[15];
    static const uint16_t XorMatrix[105];
};

class OLECOMP_API XorMethod2
{
public:
    // Key in the high half, method-1 verifier in the low half.
    static uint32_t createPasswordVerifier_Method2(const unsigned char* password, int length);
    static void createXorArray_Method2(const unsigned char* password, int length,
                                       unsigned char array[16]);
    static void decryptData_Method2(const unsigned char* password, int length, unsigned char* data,
                                    int count, int index);
    static void encryptData_Method2(const unsigned char* password, int length, unsigned char* data,
                                    int count, int index);
    static void originalDecryptData_Method2(const unsigned char* password, int length,
                                            unsigned char* data, int count, int index);
    // 0x00 bytes and bytes equal to the array byte stay; the transformation
    // is its own inverse.
    static void doDecryptData_Method2(unsigned char* data, int count, const unsigned char array[16],
                                      int index);
    // As above, but the index moves on only past a byte that changed.
    static void doOriginalDecryptData_Method2(unsigned char* data, int count,
                                              const unsigned char array[16], int index);
};

// Excel: method 1 over the low bytes of the password's code units.
class OLECOMP_API XlsXor : public AbsCipher
{
public:
    XlsXor() {}
    // 204, 200, 7 or 0.
    MsOleCompError::ErrorCode verifyPassword(const UnicodeString& password,
                                             const VerifierInfo* info) const override;
    void decrypt(const unsigned char* in, unsigned char* out, int length, const unsigned char* key,
                 int keyLength) const override;
    void decrypt(const std::vector<unsigned char>& in, std::vector<unsigned char>& out,
                 const std::vector<unsigned char>& key) const override;
    // key: the password bytes; index: the array position of the first byte
    // (outside 0 to 15: INVALID_XOR_INDEX).
    virtual void decrypt2(const unsigned char* in, unsigned char* out, int length,
                          const unsigned char* key, int keyLength, int index) const;
    virtual void decrypt2(const std::vector<unsigned char>& in, std::vector<unsigned char>& out,
                          const std::vector<unsigned char>& key, int index) const;

    // At most 15 bytes into buffer; the count.
    static int makeAsciiPassword(const UnicodeString& password, char buffer[15]);
    static void createXorArray(const unsigned char* password, int length, unsigned char array[16]);
    static void doDecryptData(unsigned char* data, int count, const unsigned char array[16],
                              int index);
};

// Word: method 2 over the low byte of each code unit, or its high byte when
// the low byte is 0.
class OLECOMP_API DocXor : public AbsCipher
{
public:
    DocXor() {}
    // 205, 201, 7 or 0.
    MsOleCompError::ErrorCode verifyPassword(const UnicodeString& password,
                                             const VerifierInfo* info) const override;
    void decrypt(const unsigned char* in, unsigned char* out, int length, const unsigned char* key,
                 int keyLength) const override;
    void decrypt(const std::vector<unsigned char>& in, std::vector<unsigned char>& out,
                 const std::vector<unsigned char>& key) const override;
    // index is taken modulo 16.
    virtual void decrypt2(const unsigned char* in, unsigned char* out, int length,
                          const unsigned char* key, int keyLength, int index) const;
    virtual void decrypt2(const std::vector<unsigned char>& in, std::vector<unsigned char>& out,
                          const std::vector<unsigned char>& key, int index) const;

    static int makeSingleBytePassword(const UnicodeString& password, char buffer[15]);
    static void createXorArray(const unsigned char* password, int length, unsigned char array[16]);
    static void doDecryptData(unsigned char* data, int count, const unsigned char array[16],
                              int index);
};

} // namespace MsOleCompNS

#endif
