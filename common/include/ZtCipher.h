/*
 * Ciphers of the common library: the RC4 stream cipher and an AES engine
 * (FIPS 197) with ECB, CBC and CFB1 modes, plus the two AES wrappers the
 * package decryption uses.
 *
 * Nothing here throws (beyond allocation of the wrappers' engine) or
 * allocates per call. Results are integer codes; see Rijndael below.
 */
#ifndef ZT_CIPHER_H
#define ZT_CIPHER_H

#include <stddef.h>
#include <stdint.h>

namespace ZtCommonNS {

class RC4_KEY
{
public:
    // Key schedule over len key bytes. A null key or len below 1 leaves the
    // identity permutation (there is no key byte to mix in).
    RC4_KEY(int len, const unsigned char* key);

    // out[k] = in[k] XOR the next key-stream byte; the stream continues from
    // the previous call. in and out may be the same buffer. Nothing happens
    // for len below 1 or a null buffer.
    void RC4(int len, const unsigned char* in, unsigned char* out);

private:
    uint32_t i;
    uint32_t j;
    uint32_t S[256];
};

class Rijndael
{
public:
    enum Mode : int32_t { ECB = 0, CBC = 1, CFB1 = 2 };
    enum Direction : int32_t { Encrypt = 0, Decrypt = 1 };
    enum KeyLength : int32_t { Key128 = 0, Key192 = 1, Key256 = 2 };

    // Result codes (0 and positive results are byte or bit counts).
    enum {
        UnsupportedMode = -1,
        BadDirection = -2,
        BadKeyLength = -3,
        BadKey = -4,
        NotInitialized = -5,
        WrongDirection = -6,
        CorruptedData = -7
    };

    Rijndael();
    ~Rijndael();

    // iv, when not null, must point to 16 bytes; null means a zero vector.
    // The key must hold 16, 24 or 32 bytes as keyLen says.
    int init(Mode mode, Direction dir, const unsigned char* key, KeyLength keyLen,
             const unsigned char* iv);

    // The whole 128-bit blocks of inputBits; result 128 x blocks or a code.
    // out receives as many bytes as the blocks processed. Every call starts
    // its chaining from the iv given to init.
    int blockEncrypt(const unsigned char* in, int inputBits, unsigned char* out);
    int blockDecrypt(const unsigned char* in, int inputBits, unsigned char* out);

    // PKCS#7 padding over 16-byte blocks. padEncrypt writes
    // 16 x (inputBytes / 16 + 1) bytes; padDecrypt writes at most
    // inputBytes - 1 bytes and returns the plaintext length.
    int padEncrypt(const unsigned char* in, int inputBytes, unsigned char* out);
    int padDecrypt(const unsigned char* in, int inputBytes, unsigned char* out);

private:
    void keySched(const unsigned char* key, int keyBytes);
    void keyEncToDec();
    void encrypt(const unsigned char* in, unsigned char* out) const;
    // ECB when chain is null, else CBC from and back into chain[16]; the
    // processor's AES instructions when it has them.
    void encryptBlocks(const unsigned char* in, size_t blocks, unsigned char* out,
                       unsigned char* chain) const;
    void decrypt(const unsigned char* in, unsigned char* out) const;
    void cfb1(const unsigned char* in, int blocks, unsigned char* out, bool encrypting) const;

    int32_t state; // 0 when initialised, 1 when not
    Mode mode;
    Direction direction;
    unsigned char iv[16];
    uint32_t rounds; // 10, 12 or 14
    unsigned char roundKeys[15][16];
};

enum AES_Mode : int32_t { AES_ECB = 0, AES_CBC = 1, AES_CFB1 = 2 };

// Owns one engine. A key of another size than 16, 24 or 32 bytes, or an
// init that fails, leaves the engine uninitialised: every operation then
// answers -5.
class AES_Base
{
public:
    AES_Base(AES_Mode mode, bool encrypt, const unsigned char* key, int keyBytes,
             const unsigned char* iv);
    virtual ~AES_Base();

    AES_Base(const AES_Base&) = delete;
    AES_Base& operator=(const AES_Base&) = delete;

protected:
    Rijndael* engine;
};

class AES_Encryption : public AES_Base
{
public:
    AES_Encryption(AES_Mode mode, const unsigned char* key, int keyBytes, const unsigned char* iv);
    ~AES_Encryption() override;

    int blockEncrypt(const unsigned char* in, int inputBits, unsigned char* out);
    int padEncrypt(const unsigned char* in, int inputBytes, unsigned char* out);
};

class AES_Decryption : public AES_Base
{
public:
    AES_Decryption(AES_Mode mode, const unsigned char* key, int keyBytes, const unsigned char* iv);
    ~AES_Decryption() override;

    int blockDecrypt(const unsigned char* in, int inputBits, unsigned char* out);
    int padDecrypt(const unsigned char* in, int inputBytes, unsigned char* out);
};

} // namespace ZtCommonNS

#endif
