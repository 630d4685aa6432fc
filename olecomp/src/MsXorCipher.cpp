/*
 * Implements two XOR schemes of old Office files: method 1, used here for Excel, and method 2,
 * used for Word. Each mixes the password with pad bytes and a 16-bit key into a 16-byte array,
 * which is then applied to the data in a cycle from a given index. XorMethod1 and XorMethod2 work
 * on raw password bytes, and method 2 borrows the key, verifier and pad table of method 1. XlsXor
 * and DocXor sit on top: they reduce a Unicode password to bytes, compare it with the stored
 * verifier and decrypt from an input to an output buffer.
 */
#include "MsXorCipher.h"

#include <algorithm>
#include <cstring>

namespace MsOleCompNS {

// Fills the places the password leaves free in the 16-byte array. A password has at least one byte
// when the table is read, so index 14 is the highest needed.
const unsigned char XorMethod1::PadArray[15] = {0xBB, 0xFF, 0xFF, 0xBA, 0xFF, 0xFF, 0xB9, 0x80,
                                                0x00, 0xBE, 0x0F, 0x00, 0xBF, 0x0F, 0x00};

const uint16_t XorMethod1::InitialCode[15] = {0xE1F0, 0x1D0F, 0xCC9C, 0x84C0, 0x110C,
                                              0x0E10, 0xF1CE, 0x313E, 0x1872, 0xE139,
                                              0xD40F, 0x84F9, 0x280C, 0xA96A, 0x4EC3};

// Seven entries for each of up to 15 characters, 15 * 7 = 105, used from the end.
const uint16_t XorMethod1::XorMatrix[105] = {
    0xAEFC, 0x4DD9, 0x9BB2, 0x2745, 0x4E8A, 0x9D14, 0x2A09, 0x7B61, 0xF6C2, 0xFDA5, 0xEB6B, 0xC6F7,
    0x9DCF, 0x2BBF, 0x4563, 0x8AC6, 0x05AD, 0x0B5A, 0x16B4, 0x2D68, 0x5AD0, 0x0375, 0x06EA, 0x0DD4,
    0x1BA8, 0x3750, 0x6EA0, 0xDD40, 0xD849, 0xA0B3, 0x5147, 0xA28E, 0x553D, 0xAA7A, 0x44D5, 0x6F45,
    0xDE8A, 0xAD35, 0x4A4B, 0x9496, 0x390D, 0x721A, 0xEB23, 0xC667, 0x9CEF, 0x29FF, 0x53FE, 0xA7FC,
    0x5FD9, 0x47D3, 0x8FA6, 0x0F6D, 0x1EDA, 0x3DB4, 0x7B68, 0xF6D0, 0xB861, 0x60E3, 0xC1C6, 0x93AD,
    0x377B, 0x6EF6, 0xDDEC, 0x45A0, 0x8B40, 0x06A1, 0x0D42, 0x1A84, 0x3508, 0x6A10, 0xAA51, 0x4483,
    0x8906, 0x022D, 0x045A, 0x08B4, 0x1168, 0x76B4, 0xED68, 0xCAF1, 0x85C3, 0x1BA7, 0x374E, 0x6E9C,
    0x3730, 0x6E60, 0xDCC0, 0xA9A1, 0x4363, 0x86C6, 0x1DAD, 0x3331, 0x6662, 0xCCC4, 0x89A9, 0x0373,
    0x06E6, 0x0DCC, 0x1021, 0x2042, 0x4084, 0x8108, 0x1231, 0x2462, 0x48C4};

namespace {

int clampLength(int length, int limit)
{
    return std::max(0, std::min(length, limit));
}

unsigned char rotateRight(unsigned char b, int n)
{
    // The cast drops what the left shift pushes above bit 7: 0x01 rotated right by 5 is 0x08, and
    // rotateLeft by 5 brings 0x01 back.
    return static_cast<unsigned char>((b >> n) | (b << (8 - n)));
}

unsigned char rotateLeft(unsigned char b, int n)
{
    return static_cast<unsigned char>((b << n) | (b >> (8 - n)));
}

void checkIndex(int index)
{
    // The loops wrap the index only after its first use, so the start value itself must lie within
    // the 16-byte array.
    if (index < 0 || index > 15)
        throw MsOleCompError(MsOleCompError::INVALID_XOR_INDEX);
}

} // namespace

// ---- method 1 -----------------------------------------------------------------

uint16_t XorMethod1::createPasswordVerifier_Method1(const unsigned char* password, int length)
{
    length = clampLength(length, XOR_METHOD1_VALID_PASSWORD_LEN);
    if (!password || length == 0)
        return 0;
    // The length byte leads the sequence; it is walked from its last byte.
    uint16_t verifier = 0;
    for (int i = length; i >= 0; --i) {
        unsigned char byte = i == 0 ? static_cast<unsigned char>(length) : password[i - 1];
        // A rotation to the left within 15 bits: bit 14 comes back as bit 0. For the one-byte
        // password 0x41 the steps give 0x41, then 0x82 ^ 0x01 = 0x83, and the result is 0x83 ^
        // 0xCE4B = 0xCEC8.
        uint16_t bit = (verifier & 0x4000) ? 1 : 0;
        verifier = static_cast<uint16_t>((((verifier << 1) & 0x7FFF) | bit) ^ byte);
    }
    return static_cast<uint16_t>(verifier ^ 0xCE4B);
}

uint16_t XorMethod1::createXorKey_Method1(const unsigned char* password, int length)
{
    length = clampLength(length, XOR_METHOD1_VALID_PASSWORD_LEN);
    if (!password || length == 0)
        return 0;
    uint16_t key = InitialCode[length - 1];
    int element = 104;
    for (int i = length - 1; i >= 0; --i) {
        unsigned char c = password[i];
        for (int bit = 0; bit < 7; ++bit) {
            // Looks at bits 6 down to 0, so bit 7 of a character has no effect; element steps back
            // on each bit, set or not. For the password 0x41 entries 104 and 98 apply: 0xE1F0 ^
            // 0x48C4 ^ 0x1021 = 0xB915.
            if (c & 0x40)
                key ^= XorMatrix[element];
            c = static_cast<unsigned char>(c << 1);
            --element;
        }
    }
    return key;
}

void XorMethod1::createXorArray_Method1(const unsigned char* password, int length,
                                        unsigned char array[16])
{
    std::memset(array, 0, 16);
    length = clampLength(length, XOR_METHOD1_VALID_PASSWORD_LEN);
    if (!password || length == 0)
        return;
    const uint16_t key = createXorKey_Method1(password, length);
    const unsigned char hi = static_cast<unsigned char>(key >> 8);
    const unsigned char lo = static_cast<unsigned char>(key & 0xFF);
    int index = length;
    // The high key byte goes with odd positions, the low one with even. An odd length would break
    // the pairs, so the last character and the first pad byte are placed together here: with
    // length 3 they take positions 2 and 3.
    if (index % 2 == 1) {
        array[index] = xorRor(PadArray[0], hi);
        --index;
        array[index] = xorRor(password[length - 1], lo);
    }
    while (index > 0) {
        --index;
        array[index] = xorRor(password[index], hi);
        --index;
        array[index] = xorRor(password[index], lo);
    }
    // The pads fill the rest backwards from position 15. Length 3 puts PadArray[12] to PadArray[1]
    // at 15 to 4; length 4 puts PadArray[11] to PadArray[0] there.
    int position = 15;
    int pad = 15 - length;
    while (pad > 0) {
        array[position--] = xorRor(PadArray[pad--], hi);
        array[position--] = xorRor(PadArray[pad--], lo);
    }
}

void XorMethod1::doDecryptData_Method1(unsigned char* data, int count,
                                       const unsigned char array[16], int index)
{
    checkIndex(index);
    for (int i = 0; data && i < count; ++i) {
        // Undoes doEncryptData_Method1 in reverse order. With array byte 0x10, plain 0x41 rotates
        // left to 0x28 and is stored as 0x38; here 0x38 ^ 0x10 = 0x28 rotates right to 0x41.
        data[i] = rotateRight(static_cast<unsigned char>(data[i] ^ array[index]), 5);
        index = (index + 1) & 0x0F;
    }
}

void XorMethod1::doEncryptData_Method1(unsigned char* data, int count,
                                       const unsigned char array[16], int index)
{
    checkIndex(index);
    for (int i = 0; data && i < count; ++i) {
        data[i] = static_cast<unsigned char>(array[index] ^ rotateLeft(data[i], 5));
        index = (index + 1) & 0x0F;
    }
}

void XorMethod1::decryptData_Method1(const unsigned char* password, int length, unsigned char* data,
                                     int count, int index)
{
    unsigned char array[16];
    createXorArray_Method1(password, length, array);
    doDecryptData_Method1(data, count, array, index);
}

void XorMethod1::encryptData_Method1(const unsigned char* password, int length, unsigned char* data,
                                     int count, int index)
{
    unsigned char array[16];
    createXorArray_Method1(password, length, array);
    doEncryptData_Method1(data, count, array, index);
}

// ---- method 2 -----------------------------------------------------------------

uint32_t XorMethod2::createPasswordVerifier_Method2(const unsigned char* password, int length)
{
    length = clampLength(length, XOR_METHOD2_VALID_PASSWORD_LEN);
    // Key in the high word, verifier in the low one: the password 0x41 gives 0xB915CEC8.
    return (static_cast<uint32_t>(XorMethod1::createXorKey_Method1(password, length)) << 16) |
           XorMethod1::createPasswordVerifier_Method1(password, length);
}

void XorMethod2::createXorArray_Method2(const unsigned char* password, int length,
                                        unsigned char array[16])
{
    std::memset(array, 0, 16);
    length = clampLength(length, XOR_METHOD2_VALID_PASSWORD_LEN);
    if (!password || length == 0)
        return;
    const uint32_t verifier = createPasswordVerifier_Method2(password, length);
    const unsigned char hi = static_cast<unsigned char>(verifier >> 24);
    const unsigned char lo = static_cast<unsigned char>(verifier >> 16);
    for (int i = 0; i < 16; ++i) {
        // Same layout as in method 1, filled in one forward pass: with length 3, position 5 takes
        // PadArray[2] and the high key byte.
        unsigned char b = i < length ? password[i] : XorMethod1::PadArray[i - length];
        array[i] = XorMethod1::xorRor(b, (i % 2 == 0) ? lo : hi);
    }
}

void XorMethod2::doDecryptData_Method2(unsigned char* data, int count,
                                       const unsigned char array[16], int index)
{
    checkIndex(index);
    for (int i = 0; data && i < count; ++i) {
        // Zero bytes and bytes equal to the array byte stay as they are. No other byte can then
        // turn into either of them, so running the loop twice restores the data: with array byte
        // 0x5A, 0x41 becomes 0x1B and then 0x41 again, while 0x00 and 0x5A stay.
        if (data[i] != 0 && data[i] != array[index])
            data[i] ^= array[index];
        index = (index + 1) & 0x0F;
    }
}

void XorMethod2::doOriginalDecryptData_Method2(unsigned char* data, int count,
                                               const unsigned char array[16], int index)
{
    checkIndex(index);
    for (int i = 0; data && i < count; ++i) {
        if (data[i] != 0 && data[i] != array[index]) {
            data[i] ^= array[index];
            // The index moves only when a byte was changed, unlike in doDecryptData_Method2. After
            // the first skipped byte the two methods are at different array positions, so they are
            // not interchangeable.
            index = (index + 1) & 0x0F;
        }
    }
}

void XorMethod2::decryptData_Method2(const unsigned char* password, int length, unsigned char* data,
                                     int count, int index)
{
    unsigned char array[16];
    createXorArray_Method2(password, length, array);
    doDecryptData_Method2(data, count, array, index);
}

void XorMethod2::encryptData_Method2(const unsigned char* password, int length, unsigned char* data,
                                     int count, int index)
{
    // The transformation is its own inverse, so encrypting is the same call.
    decryptData_Method2(password, length, data, count, index);
}

void XorMethod2::originalDecryptData_Method2(const unsigned char* password, int length,
                                             unsigned char* data, int count, int index)
{
    unsigned char array[16];
    createXorArray_Method2(password, length, array);
    doOriginalDecryptData_Method2(data, count, array, index);
}

// ---- XlsXor -------------------------------------------------------------------

int XlsXor::makeAsciiPassword(const UnicodeString& password, char buffer[15])
{
    // At most XLS_XOR_VALID_PASSWORD_LEN characters count and only their low byte is kept: U+0141
    // gives 0x41, the same as the letter A. No terminator is written; the result is the length.
    int n = std::min<int>(password.length(), XLS_XOR_VALID_PASSWORD_LEN);
    for (int i = 0; i < n; ++i)
        buffer[i] = static_cast<char>(password.charAt(i) & 0xFF);
    return n;
}

MsOleCompError::ErrorCode XlsXor::verifyPassword(const UnicodeString& password,
                                                 const VerifierInfo* info) const
{
    if (!info || info->cipherType != AbsCipher::XOR_METHOD1)
        return MsOleCompError::XOR1_INVALID_CIPHER_TYPE;
    if (info->fileType != MS_FILE_EXCEL)
        return MsOleCompError::XOR1_INVALID_FILE_TYPE;
    char bytes[15];
    int n = makeAsciiPassword(password, bytes);
    // The verifier of an empty password would be 0 and could match a stored 0.
    if (n == 0)
        return MsOleCompError::PASSWORD_INVALID;
    uint16_t v = XorMethod1::createPasswordVerifier_Method1(
        reinterpret_cast<const unsigned char*>(bytes), n);
    // Only xorVerifier takes part; xorKey is not compared, other than in DocXor.
    return v == info->xorVerifier ? MsOleCompError::NO_ERROR : MsOleCompError::PASSWORD_INVALID;
}

void XlsXor::createXorArray(const unsigned char* password, int length, unsigned char array[16])
{
    XorMethod1::createXorArray_Method1(password, length, array);
}

void XlsXor::doDecryptData(unsigned char* data, int count, const unsigned char array[16], int index)
{
    XorMethod1::doDecryptData_Method1(data, count, array, index);
}

void XlsXor::decrypt2(const unsigned char* in, unsigned char* out, int length,
                      const unsigned char* key, int keyLength, int index) const
{
    // Tested first, so a bad index throws even without data; DocXor::decrypt2 folds it into range
    // instead.
    checkIndex(index);
    if (!in || !out || length <= 0)
        return;
    // Copying first lets the work happen in place in out; memmove permits in and out to overlap or
    // be the same.
    std::memmove(out, in, static_cast<size_t>(length));
    unsigned char array[16];
    createXorArray(key, clampLength(keyLength, XLS_XOR_VALID_PASSWORD_LEN), array);
    doDecryptData(out, length, array, index);
}

void XlsXor::decrypt2(const std::vector<unsigned char>& in, std::vector<unsigned char>& out,
                      const std::vector<unsigned char>& key, int index) const
{
    out.resize(in.size());
    decrypt2(in.data(), out.data(), static_cast<int>(in.size()), key.data(),
             static_cast<int>(key.size()), index);
}

void XlsXor::decrypt(const unsigned char* in, unsigned char* out, int length,
                     const unsigned char* key, int keyLength) const
{
    decrypt2(in, out, length, key, keyLength, 0);
}

void XlsXor::decrypt(const std::vector<unsigned char>& in, std::vector<unsigned char>& out,
                     const std::vector<unsigned char>& key) const
{
    decrypt2(in, out, key, 0);
}

// ---- DocXor -------------------------------------------------------------------

int DocXor::makeSingleBytePassword(const UnicodeString& password, char buffer[15])
{
    int n = std::min<int>(password.length(), DOC_XOR_VALID_PASSWORD_LEN);
    for (int i = 0; i < n; ++i) {
        UChar c = password.charAt(i);
        // A character whose low byte is 0 is kept through its high byte: U+0100 gives 0x01, while
        // U+0141 gives 0x41.
        buffer[i] = static_cast<char>((c & 0xFF) != 0 ? (c & 0xFF) : (c >> 8));
    }
    return n;
}

MsOleCompError::ErrorCode DocXor::verifyPassword(const UnicodeString& password,
                                                 const VerifierInfo* info) const
{
    if (!info || info->cipherType != AbsCipher::XOR_METHOD2)
        return MsOleCompError::XOR2_INVALID_CIPHER_TYPE;
    if (info->fileType != MS_FILE_WORD)
        return MsOleCompError::XOR2_INVALID_FILE_TYPE;
    char bytes[15];
    int n = makeSingleBytePassword(password, bytes);
    if (n == 0)
        return MsOleCompError::PASSWORD_INVALID;
    uint32_t v = XorMethod2::createPasswordVerifier_Method2(
        reinterpret_cast<const unsigned char*>(bytes), n);
    // Same layout as createPasswordVerifier_Method2, so key and verifier are both compared.
    uint32_t stored = (static_cast<uint32_t>(info->xorKey) << 16) | info->xorVerifier;
    return v == stored ? MsOleCompError::NO_ERROR : MsOleCompError::PASSWORD_INVALID;
}

void DocXor::createXorArray(const unsigned char* password, int length, unsigned char array[16])
{
    XorMethod2::createXorArray_Method2(password, length, array);
}

void DocXor::doDecryptData(unsigned char* data, int count, const unsigned char array[16], int index)
{
    XorMethod2::doDecryptData_Method2(data, count, array, index);
}

void DocXor::decrypt2(const unsigned char* in, unsigned char* out, int length,
                      const unsigned char* key, int keyLength, int index) const
{
    if (!in || !out || length <= 0)
        return;
    std::memmove(out, in, static_cast<size_t>(length));
    unsigned char array[16];
    createXorArray(key, clampLength(keyLength, DOC_XOR_VALID_PASSWORD_LEN), array);
    // Any index is accepted, so a stream offset can be passed: 35 gives 3, and -1 gives -1 + 16 =
    // 15.
    doDecryptData(out, length, array, ((index % 16) + 16) % 16);
}

void DocXor::decrypt2(const std::vector<unsigned char>& in, std::vector<unsigned char>& out,
                      const std::vector<unsigned char>& key, int index) const
{
    out.resize(in.size());
    decrypt2(in.data(), out.data(), static_cast<int>(in.size()), key.data(),
             static_cast<int>(key.size()), index);
}

void DocXor::decrypt(const unsigned char* in, unsigned char* out, int length,
                     const unsigned char* key, int keyLength) const
{
    decrypt2(in, out, length, key, keyLength, 0);
}

void DocXor::decrypt(const std::vector<unsigned char>& in, std::vector<unsigned char>& out,
                     const std::vector<unsigned char>& key) const
{
    decrypt2(in, out, key, 0);
}

} // namespace MsOleCompNS
