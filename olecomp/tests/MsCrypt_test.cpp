// The decryption layer's primitives: errors, digests, the RC4 and XOR
// methods, the encryption-record readers, the record reader and the
// in-memory stream.
#include "MSORecord.h"
#include "MsOleCompError.h"
#include "MsOleCompFile.h"
#include "MsRC4Cipher.h"
#include "MsXorCipher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace MsOleCompNS;

namespace {

// Pins the primitives under the decryptors one layer at a time: error texts, hash input forms, key
// derivation, both XOR methods, the header readers, the in-memory stream and record parsing.
// Expected values are fixed digests and key streams, or are rebuilt with other primitives of the
// same layer, so a broken hash also shows up in the RC4 tests. The helpers turn results into
// comparable strings and literals into byte vectors. Within a test the order matters where a
// stream position or a VerifierInfo is carried from one check to the next.
std::string hex(const std::vector<unsigned char>& v)
{
    static const char* d = "0123456789abcdef";
    std::string s;
    for (unsigned char c : v) {
        s += d[c >> 4];
        s += d[c & 15];
    }
    return s;
}

std::string utf8(const UnicodeString& u)
{
    std::string s;
    u.toUTF8String(s);
    return s;
}

// The string's own length decides, so callers pass std::string(literal, n) when the data holds 0
// bytes; a bare literal would end at the first one.
std::vector<unsigned char> bytes(const std::string& s)
{
    return std::vector<unsigned char>(s.begin(), s.end());
}

} // namespace

// Raw numbers are cast to the enum so that codes without a text of their own can be tried: 42,
// 100, 401 and -3 must come back unchanged from getCode and appear in decimal in the fallback
// message.
TEST(MsOleCompError, MessagesOfKnownAndUnknownCodes)
{
    struct Case {
        int code;
        const char* text;
    } cases[] = {
        {0, ""},
        {2, "Can't open OLE stream."},
        {7, "Password is invalid."},
        {9, "Unsupported encryption algorithm."},
        {208, "Invalid index of XOR array."},
        {209, "Invalid offset."},
        {42, "SYSTEM ERROR: Unknown error 42"},
        {100, "SYSTEM ERROR: Unknown error 100"},
        {401, "SYSTEM ERROR: Unknown error 401"},
        {-3, "SYSTEM ERROR: Unknown error -3"},
    };
    for (const Case& c : cases) {
        MsOleCompError e(static_cast<MsOleCompError::ErrorCode>(c.code));
        EXPECT_EQ(c.code, e.getCode());
        EXPECT_EQ(c.text, utf8(e.getMessage())) << c.code;
    }
    MsOleCompError record(MsOleCompError::INVALID_RECORD, UnicodeString("UserEditAtom"));
    EXPECT_EQ("UserEditAtom", utf8(record.getDetail()));
    EXPECT_TRUE(MsOleCompError(MsOleCompError::PASSWORD_INVALID).isWrongPassword());
    EXPECT_FALSE(MsOleCompError(MsOleCompError::CANNOT_OPEN_STREAM).isWrongPassword());
}

TEST(ZtCryptHash, DigestsOfTheByteForms)
{
    ZtCryptHashMD5 md5;
    ZtCryptHashSHA1 sha1;
    ZtCryptHashSHA512 sha512;
    EXPECT_EQ(16, md5.getHashSize());
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", hex(md5.ComputeHash(bytes("abc"))));
    // The same md5 object has just hashed "abc", so this also shows that each ComputeHash call
    // starts from a fresh state.
    EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e",
              hex(md5.ComputeHash(std::vector<unsigned char>())));
    EXPECT_EQ("a9993e364706816aba3e25717850c26c9cd0d89d", hex(sha1.ComputeHash(bytes("abc"))));
    EXPECT_EQ(64u, sha512.ComputeHash(bytes("abc")).size());
    EXPECT_EQ("ddaf35a193617aba", hex(sha512.ComputeHash(bytes("abc"))).substr(0, 16));
    // The text form is UTF-16LE without terminator.
    EXPECT_EQ(md5.ComputeHash(bytes(std::string("a\0b\0c\0", 6))),
              md5.ComputeHash(UnicodeString("abc")));
    // Numbers are 4 little-endian bytes, before or after the vector.
    EXPECT_EQ(md5.ComputeHash(bytes(std::string("\x01\0\0\0", 4))),
              md5.ComputeHash(std::vector<unsigned char>(), 1));
    EXPECT_EQ(md5.ComputeHash(bytes(std::string("\x02\x01\0\0xy", 6))),
              md5.ComputeHash(0x102, bytes("xy")));
    EXPECT_EQ(md5.ComputeHash(bytes("xyz")), md5.ComputeHash(bytes("x"), bytes("yz")));
}

// A block key is cut from the front of SHA-1 over the pre-key and the block number: 16 of the 20
// digest bytes for 128 bits, 5 for 40 bits, 7 for 56 bits.
TEST(RC4Cipher, KeySizesAndBlockKeys)
{
    RC4CryptoAPI api;
    std::vector<unsigned char> pre(20, 0x11);
    std::vector<unsigned char> h = ZtCryptHashSHA1().ComputeHash(pre, 3);
    api.setKeySize(128);
    EXPECT_EQ(std::vector<unsigned char>(h.begin(), h.begin() + 16), api.GeneratePostKey(pre, 3));
    api.setKeySize(40);
    std::vector<unsigned char> k40(h.begin(), h.begin() + 5);
    // Only the 40-bit key is filled up, with 11 zero bytes to 16. RC4's key schedule depends on
    // the key length, so the bare 5 bytes would give another key stream.
    k40.resize(16, 0);
    EXPECT_EQ(k40, api.GeneratePostKey(pre, 3));
    api.setKeySize(56);
    EXPECT_EQ(7u, api.GeneratePostKey(pre, 3).size());
    EXPECT_NE(api.GeneratePostKey(pre, 3), api.GeneratePostKey(pre, 4));

    EXPECT_EQ(40, RC4CryptoAPI::checkKeySize(0));
    EXPECT_EQ(40, RC4CryptoAPI::checkKeySize(40));
    EXPECT_EQ(128, RC4CryptoAPI::checkKeySize(128));
    // 44 lies between accepted sizes but is no whole number of bytes; 32 and 136 are the nearest
    // byte-sized values on either side of 40..128.
    for (uint32_t bad : {8u, 32u, 44u, 136u, 256u, 0xFFFFFFFFu}) {
        try {
            RC4CryptoAPI::checkKeySize(bad);
            ADD_FAILURE() << bad;
        } catch (const MsOleCompError& e) {
            EXPECT_EQ(MsOleCompError::UNSUPPORTED_ALGORITHM, e.getCode());
        }
    }
    // RC4 of the published test vector (key "Key", text "Plaintext").
    std::vector<unsigned char> out;
    // RC4 XORs the data with the key stream, so decrypt also encrypts; the verifier test below
    // relies on that to make its input.
    api.decrypt(bytes("Plaintext"), out, bytes("Key"));
    EXPECT_EQ("bbf316e8d940af0ad3", hex(out));
    // Every call starts a new key stream.
    std::vector<unsigned char> again;
    api.decrypt(bytes("Plaintext"), again, bytes("Key"));
    EXPECT_EQ(out, again);
}

TEST(RC4Cipher, RecordChecksAndVerification)
{
    // A verifier made here with the cipher's own pieces: the check must
    // accept the password it was made for and nothing else.
    RC4_40bit rc4;
    RC4_40bit_EncryptionHeader header;
    header.salt.assign(16, 0x5A);
    VerifierInfo info;
    info.fileType = MS_FILE_WORD;
    info.cipherType = AbsCipher::RC4_40BIT;
    // info only points at header. The salt has to be there before the key is derived, while the
    // encrypted fields filled in later are seen by verifyPassword without setting the pointer
    // again.
    info.verifierData = &header;
    std::vector<unsigned char> verifier(16, 0x33);
    std::vector<unsigned char> plain(verifier);
    std::vector<unsigned char> digest = ZtCryptHashMD5().ComputeHash(verifier);
    // Verifier and digest are encrypted as one run of 32 bytes, because the digest continues the
    // key stream where the verifier's 16 bytes end. Two separate decrypt calls would start the key
    // stream twice and the check would fail.
    plain.insert(plain.end(), digest.begin(), digest.end());
    std::vector<unsigned char> key = rc4.GeneratePostKey(rc4.GeneratePreKey("secret", &info), 0);
    std::vector<unsigned char> enc;
    rc4.decrypt(plain, enc, key);
    header.encryptedVerifier.assign(enc.begin(), enc.begin() + 16);
    header.encryptedVerifierHash.assign(enc.begin() + 16, enc.end());
    EXPECT_EQ(16u, key.size());
    EXPECT_EQ(5u, rc4.GeneratePreKey("secret", &info).size());

    EXPECT_EQ(MsOleCompError::NO_ERROR, rc4.verifyPassword("secret", &info));
    EXPECT_EQ(MsOleCompError::OTHER_ERROR, rc4.verifyPassword("Secret", &info));
    EXPECT_EQ(MsOleCompError::OTHER_ERROR, rc4.verifyPassword("", &info));
    info.fileType = MS_FILE_POWERPOINT;
    EXPECT_EQ(MsOleCompError::RC4_40BIT_INVALID_FILE_TYPE, rc4.verifyPassword("secret", &info));
    // The file type is still PowerPoint, so getting the cipher-type error shows that the cipher
    // type is checked before the file type.
    info.cipherType = AbsCipher::RC4_CRYPTOAPI;
    EXPECT_EQ(MsOleCompError::RC4_40BIT_INVALID_CIPHER_TYPE, rc4.verifyPassword("secret", &info));
    RC4CryptoAPI api;
    info.cipherType = AbsCipher::RC4_40BIT;
    EXPECT_EQ(MsOleCompError::RC4_CRYPTOAPI_INVALID_CIPHER_TYPE, api.verifyPassword("x", &info));
    // A verifier hash shorter than the digest cannot match.
    info.cipherType = AbsCipher::RC4_CRYPTOAPI;
    // The header's hash field holds 16 bytes and a SHA-1 digest 20, so even the password used
    // above is turned down.
    info.fileType = MS_FILE_EXCEL;
    EXPECT_EQ(MsOleCompError::OTHER_ERROR, api.verifyPassword("secret", &info));
}

TEST(XorMethod, PublishedTablesAreConsistent)
{
    // Each row of seven matrix words is a run of the CRC-CCITT shift
    // register: a mistyped word breaks the chain.
    for (int row = 0; row < 15; ++row) {
        for (int k = 1; k < 7; ++k) {
            uint16_t prev = XorMethod1::XorMatrix[row * 7 + k - 1];
            // One step shifts left and XORs in 0x1021 when a 1 bit falls out: 0x4000 gives 0x8000,
            // and 0x8000 gives 0x1021. The cast drops the bit that was shifted out.
            uint16_t next = static_cast<uint16_t>((prev << 1) ^ ((prev & 0x8000) ? 0x1021 : 0));
            EXPECT_EQ(next, XorMethod1::XorMatrix[row * 7 + k]) << row << " " << k;
        }
    }
    EXPECT_EQ(0xBB, XorMethod1::PadArray[0]);
    EXPECT_EQ(0xE1F0, XorMethod1::InitialCode[0]);
    EXPECT_EQ(0x4EC3, XorMethod1::InitialCode[14]);
}

TEST(XorMethod, VerifierKeyAndArray)
{
    const unsigned char* pw = reinterpret_cast<const unsigned char*>("password");
    // The sheet-protection hash of "password" that spreadsheets store.
    EXPECT_EQ(0x83AF, XorMethod1::createPasswordVerifier_Method1(pw, 8));
    EXPECT_EQ(0, XorMethod1::createPasswordVerifier_Method1(pw, 0));
    EXPECT_EQ(0, XorMethod1::createXorKey_Method1(pw, 0));
    uint16_t key = XorMethod1::createXorKey_Method1(pw, 8);
    // Method 2 packs the key into the high 16 bits and the method 1 verifier into the low 16. The
    // key is widened to uint32_t first, since a shift by 16 could overflow the int it would
    // otherwise be promoted to.
    EXPECT_EQ((uint32_t(key) << 16) | 0x83AF, XorMethod2::createPasswordVerifier_Method2(pw, 8));

    // A 16-character password behaves as its first 15.
    const unsigned char* p16 = reinterpret_cast<const unsigned char*>("abcdefghijklmnop");
    EXPECT_EQ(XorMethod1::createPasswordVerifier_Method1(p16, 15),
              XorMethod1::createPasswordVerifier_Method1(p16, 16));
    unsigned char a15[16], a16[16];
    XorMethod1::createXorArray_Method1(p16, 15, a15);
    XorMethod1::createXorArray_Method1(p16, 16, a16);
    EXPECT_EQ(0, memcmp(a15, a16, 16));

    // An odd length: the byte after the password comes from PadArray[0]
    // with the key's high byte, the last password byte with its low byte.
    const unsigned char* odd = reinterpret_cast<const unsigned char*>("abc");
    uint16_t k3 = XorMethod1::createXorKey_Method1(odd, 3);
    unsigned char arr[16];
    XorMethod1::createXorArray_Method1(odd, 3, arr);
    // The positions checked pair odd indexes with the key's high byte and the even one with its
    // low byte. Index 5 is the third byte after the 3-character password.
    EXPECT_EQ(XorMethod1::xorRor(0xBB, k3 >> 8), arr[3]);
    EXPECT_EQ(XorMethod1::xorRor('c', k3 & 0xFF), arr[2]);
    EXPECT_EQ(XorMethod1::xorRor(0xFF, k3 >> 8), arr[5]);
    // Method 2 lays out the same bytes the same way.
    unsigned char arr2[16];
    XorMethod2::createXorArray_Method2(odd, 3, arr2);
    EXPECT_EQ(0, memcmp(arr, arr2, 16));
}

TEST(XorMethod, TransformationsAndIndexes)
{
    unsigned char array[16];
    for (int i = 0; i < 16; ++i)
        array[i] = static_cast<unsigned char>(0x10 + i);
    // From index 4 on, byte n of data meets the array value 0x14 + n, so 0x15 meets its equal.
    // XORing equal bytes would give 0, which could not be told from a stored 0 when reading back.
    std::vector<unsigned char> data = {0x00, 0x15, 0x40, 0x41};
    std::vector<unsigned char> m2 = data;
    XorMethod2::doDecryptData_Method2(m2.data(), 4, array, 4);
    // 0x00 and the array's own byte stay; the index still moves on.
    EXPECT_EQ((std::vector<unsigned char>{0x00, 0x15, 0x40 ^ 0x16, 0x41 ^ 0x17}), m2);
    // With both special cases left alone the call undoes itself: 0x40 ^ 0x16 = 0x56, and 0x56 ^
    // 0x16 = 0x40.
    XorMethod2::doDecryptData_Method2(m2.data(), 4, array, 4);
    EXPECT_EQ(data, m2);
    std::vector<unsigned char> orig = data;
    XorMethod2::doOriginalDecryptData_Method2(orig.data(), 4, array, 4);
    // The index stays on the 0x00 byte, so 0x15 meets array[4] and changes.
    EXPECT_EQ((std::vector<unsigned char>{0x00, 0x15 ^ 0x14, 0x40 ^ 0x15, 0x41 ^ 0x16}), orig);

    // Method 1 round trip, starting at index 5 and wrapping.
    std::vector<unsigned char> text = bytes("twenty bytes of text");
    std::vector<unsigned char> enc = text;
    XorMethod1::doEncryptData_Method1(enc.data(), static_cast<int>(enc.size()), array, 5);
    EXPECT_NE(text, enc);
    // Byte 11 is decrypted by itself, which works because a method 1 byte depends on its value and
    // array position and not on its neighbours.
    std::vector<unsigned char> one = {enc[11]};
    XorMethod1::doDecryptData_Method1(one.data(), 1, array, 0); // index 5 + 11 wraps to 0
    EXPECT_EQ(text[11], one[0]);
    XorMethod1::doDecryptData_Method1(enc.data(), static_cast<int>(enc.size()), array, 5);
    EXPECT_EQ(text, enc);

    for (int bad : {-1, 16}) {
        try {
            XorMethod1::doDecryptData_Method1(enc.data(), 1, array, bad);
            ADD_FAILURE();
        } catch (const MsOleCompError& e) {
            EXPECT_EQ(MsOleCompError::INVALID_XOR_INDEX, e.getCode());
        }
        XlsXor x;
        EXPECT_THROW(x.decrypt2(enc.data(), enc.data(), 1, array, 3, bad), MsOleCompError);
    }
    // DocXor takes the index modulo 16.
    DocXor d;
    std::vector<unsigned char> a = data, b = data;
    // 21 mod 16 = 5, so both calls start at the same array position, where XlsXor above refuses an
    // index of 16.
    d.decrypt2(data.data(), a.data(), 4, reinterpret_cast<const unsigned char*>("pw"), 2, 21);
    d.decrypt2(data.data(), b.data(), 4, reinterpret_cast<const unsigned char*>("pw"), 2, 5);
    EXPECT_EQ(a, b);
}

TEST(XorMethod, CipherPasswordsAndChecks)
{
    char buffer[15];
    // The characters are chosen for their low bytes. 0x3042 gives 0x42; 0x4E00 has the low byte 0,
    // so DocXor takes the high byte 0x4E instead, while XlsXor keeps the 0 and still counts it in
    // the length.
    UnicodeString jp =
        UnicodeString(static_cast<UChar>(0x3042)) + UnicodeString(static_cast<UChar>(0x4E00));
    ASSERT_EQ(2, DocXor::makeSingleBytePassword(jp, buffer));
    EXPECT_EQ(0x42, static_cast<unsigned char>(buffer[0]));
    EXPECT_EQ(0x4E, static_cast<unsigned char>(buffer[1]));
    ASSERT_EQ(2, XlsXor::makeAsciiPassword(jp, buffer));
    EXPECT_EQ(0x00, static_cast<unsigned char>(buffer[1]));
    // Eighteen characters are cut to 15, exactly the size of buffer, which leaves no room for a
    // terminator.
    EXPECT_EQ(15, XlsXor::makeAsciiPassword("0123456789abcdefgh", buffer));

    const unsigned char* pw = reinterpret_cast<const unsigned char*>("password");
    VerifierInfo xls;
    xls.fileType = MS_FILE_EXCEL;
    xls.cipherType = AbsCipher::XOR_METHOD1;
    xls.xorVerifier = 0x83AF;
    XlsXor x;
    EXPECT_EQ(MsOleCompError::NO_ERROR, x.verifyPassword("password", &xls));
    EXPECT_EQ(MsOleCompError::PASSWORD_INVALID, x.verifyPassword("Password", &xls));
    EXPECT_EQ(MsOleCompError::PASSWORD_INVALID, x.verifyPassword("", &xls));
    xls.fileType = MS_FILE_WORD;
    EXPECT_EQ(MsOleCompError::XOR1_INVALID_FILE_TYPE, x.verifyPassword("password", &xls));
    xls.cipherType = AbsCipher::XOR_METHOD2;
    EXPECT_EQ(MsOleCompError::XOR1_INVALID_CIPHER_TYPE, x.verifyPassword("password", &xls));

    VerifierInfo doc;
    doc.fileType = MS_FILE_WORD;
    doc.cipherType = AbsCipher::XOR_METHOD2;
    uint32_t v = XorMethod2::createPasswordVerifier_Method2(pw, 8);
    // Splits the packed value the way method 2 joins it: key in the high half, verifier in the low
    // half.
    doc.xorKey = static_cast<uint16_t>(v >> 16);
    doc.xorVerifier = static_cast<uint16_t>(v);
    DocXor d;
    EXPECT_EQ(MsOleCompError::NO_ERROR, d.verifyPassword("password", &doc));
    EXPECT_EQ(MsOleCompError::PASSWORD_INVALID, d.verifyPassword("passwore", &doc));
    doc.fileType = MS_FILE_EXCEL;
    EXPECT_EQ(MsOleCompError::XOR2_INVALID_FILE_TYPE, d.verifyPassword("password", &doc));
    doc.cipherType = AbsCipher::XOR_METHOD1;
    EXPECT_EQ(MsOleCompError::XOR2_INVALID_CIPHER_TYPE, d.verifyPassword("password", &doc));
}

TEST(MsOleCompUtil, NamesStringsAndRecords)
{
    EXPECT_EQ(MSO_DIR_WORKBOOK, MsOleCompUtil::getDirType("Workbook"));
    EXPECT_EQ(MSO_DIR_UNKNOWN, MsOleCompUtil::getDirType("workbook"));
    EXPECT_EQ(MSO_DIR_SUMMARY_INFORMATION, MsOleCompUtil::getDirType("\005SummaryInformation"));
    EXPECT_STREQ("", MsOleCompUtil::getDirName(MSO_DIR_UNKNOWN));
    EXPECT_STREQ("encryption", MsOleCompUtil::getDirName(MSO_DIR_ENCRYPTION));

    UnicodeString s;
    const unsigned char ab[] = {'A', 0, 'B', 0, 0, 0};
    EXPECT_TRUE(MsOleCompUtil::getString(ab, 6, s));
    EXPECT_EQ("AB", utf8(s));
    // Four bytes hold both letters but no 0 unit, so the read is refused, and s keeps the text of
    // the call before.
    EXPECT_FALSE(MsOleCompUtil::getString(ab, 4, s));
    EXPECT_EQ("AB", utf8(s));

    std::vector<unsigned char> h(32, 0);
    h[16] = 40; // KeySize
    const char* name = "Microsoft Base Cryptographic Provider v1.0";
    for (const char* c = name; *c; ++c) {
        h.push_back(static_cast<unsigned char>(*c));
        h.push_back(0);
    }
    CryptoAPI_EncryptionHeader header;
    int consumed = 0;
    // The name without its terminating 0 unit is refused.
    EXPECT_FALSE(MsOleCompUtil::getCryptoAPI_EncryptionHeader(h.data(), static_cast<int>(h.size()),
                                                              header, consumed));
    h.push_back(0);
    h.push_back(0);
    EXPECT_TRUE(MsOleCompUtil::getCryptoAPI_EncryptionHeader(h.data(), static_cast<int>(h.size()),
                                                             header, consumed));
    // The count includes the terminator: 32 bytes of fixed fields, 2 * 42 for the name and 2 for
    // the 0 unit make 118. What follows the header is found from this number.
    EXPECT_EQ(static_cast<int>(h.size()), consumed);
    EXPECT_EQ(40u, header.KeySize);
    EXPECT_EQ(name, utf8(header.CSPName));
    EXPECT_FALSE(MsOleCompUtil::getCryptoAPI_EncryptionHeader(h.data(), 31, header, consumed));

    EXPECT_EQ(40, MsOleCompUtil::getDefKeySize(UnicodeString(name)));
    EXPECT_EQ(0, MsOleCompUtil::getDefKeySize(
                     UnicodeString("Microsoft Enhanced Cryptographic Provider v1.0")));
    EXPECT_EQ(40, MsOleCompUtil::getDefKeySize(
                      UnicodeString("Microsoft Enhanced Cryptographic Provider")));

    // Each byte holds its own offset, so the values checked below are field positions: salt at 4,
    // verifier at 20, hash at 40, and 40 + 20 = 60 bytes in all. The read has to succeed although
    // the first 4 bytes then form the number 0x03020100.
    std::vector<unsigned char> v(60);
    for (int i = 0; i < 60; ++i)
        v[i] = static_cast<unsigned char>(i);
    CryptoAPI_EncryptionVerifier verifier;
    EXPECT_FALSE(MsOleCompUtil::getCryptoAPI_EncryptionVerifier(v.data(), 59, verifier, consumed));
    EXPECT_TRUE(MsOleCompUtil::getCryptoAPI_EncryptionVerifier(v.data(), 60, verifier, consumed));
    EXPECT_EQ(60, consumed);
    EXPECT_EQ(4, verifier.salt[0]);
    EXPECT_EQ(20, verifier.encryptedVerifier[0]);
    ASSERT_EQ(20u, verifier.encryptedVerifierHash.size());
    EXPECT_EQ(40, verifier.encryptedVerifierHash[0]);
    // This header has no size words between its fields: three pieces of 16 bytes make 48, and the
    // hash starts at 32.
    RC4_40bit_EncryptionHeader rc4;
    EXPECT_FALSE(MsOleCompUtil::getRC4_40bit_EncryptionHeader(v.data(), 47, rc4, consumed));
    EXPECT_TRUE(MsOleCompUtil::getRC4_40bit_EncryptionHeader(v.data(), 48, rc4, consumed));
    EXPECT_EQ(32, rc4.encryptedVerifierHash[0]);
}

TEST(MsOleBufferdStream, SeekReadAndNegativeCount)
{
    MsOleBufferdStream s(bytes("0123456789"));
    EXPECT_EQ(10, s.GetStreamSize());
    // With origin 2 the offset counts back from the end, 10 - 4 = 6, where fseek would add it.
    EXPECT_EQ(6, s.OLEseek(4, 2));
    unsigned char buf[10];
    EXPECT_EQ(4, s.OLEread(buf, 10));
    EXPECT_EQ(0, memcmp(buf, "6789", 4));
    EXPECT_EQ(0, s.OLEread(buf, 10));
    // Targets outside the stream are clamped to 0..10: 50 becomes 10, and 50 back from there
    // becomes 0. An unknown origin answers -1.
    EXPECT_EQ(10, s.OLEseek(50, 0));
    EXPECT_EQ(0, s.OLEseek(-50, 1));
    EXPECT_EQ(-1, s.OLEseek(0, 3));
    try {
        // This is how a negative int count arrives in an unsigned parameter. It has to throw and
        // not pass as a request for about 4 GB.
        s.OLEread(buf, static_cast<unsigned>(-1));
        ADD_FAILURE();
    } catch (const MsOleCompError& e) {
        EXPECT_EQ(100, e.getCode());
        EXPECT_EQ("SYSTEM ERROR: Unknown error 100", utf8(e.getMessage()));
    }
}

// The literal is split before "abcd" because a hex escape takes every hex digit that follows, so
// \x00abcd would be one escape. The length 23 = 8 + 8 + 4 + 3 is given since the data holds zeros.
TEST(MSORecord, ContextHeaderAndBody)
{
    // A container header, an atom of 4 bytes, and 3 bytes of a header.
    MsOleBufferdStream s(bytes(std::string("\x0F\x00\xE8\x03\x0C\x00\x00\x00"
                                           "\x21\x43\x34\x12\x04\x00\x00\x00"
                                           "abcd"
                                           "xyz",
                                           23)));
    MSORecParseContext ctx(&s, 0);
    MSORecordHeader h;
    ASSERT_EQ(1, h.parse(&ctx));
    EXPECT_EQ(0xF, h.getRecVer());
    EXPECT_EQ(0, h.getRecInstance());
    EXPECT_EQ(0x03E8, h.getRecType());
    EXPECT_TRUE(h.isContainer());
    // The container's body starts with the next record's header, so parsing goes on without a
    // skip. Its first two bytes, 21 43, form 0x4321: the version is the low 4 bits, 1, and the
    // instance the upper 12, 0x432.
    ASSERT_EQ(1, h.parse(&ctx));
    EXPECT_EQ(1, h.getRecVer());
    EXPECT_EQ(0x432, h.getRecInstance());
    EXPECT_EQ(0x1234, h.getRecType());
    MSORecord r(h);
    ASSERT_EQ(1, r.parse(&ctx));
    EXPECT_EQ(0, memcmp(r.getData(), "abcd", 4));
    unsigned v = 0;
    EXPECT_EQ(0, ctx.getLong(v, 1)); // data length 4: pos 1 is 3 short
    EXPECT_EQ(1, ctx.getLong(v, 0));
    EXPECT_EQ(0x64636261u, v);
    EXPECT_EQ(0, h.parse(&ctx)); // 3 bytes left
    // A body longer than the stream holds fails; an empty body succeeds.
    ctx.setOffset(8);
    // From offset 8 the stream has 23 - 8 = 15 bytes left, far fewer than the 1000 stated.
    MSORecord big(MSORecordHeader(1, 0, 0, 1000));
    EXPECT_EQ(0, big.parse(&ctx));
    MSORecord empty(MSORecordHeader(1, 0, 0, 0));
    EXPECT_EQ(1, empty.parse(&ctx));
    MSORecord copy(r);
    EXPECT_EQ(0, memcmp(copy.getData(), "abcd", 4));
}
