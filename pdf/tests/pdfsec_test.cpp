// The standard security handler: its hashes and ciphers, the /Encrypt
// dictionary, key derivation and password classification over files
// encrypted by qpdf and mutool, decryption of strings and streams through
// the object layer, and the encrypting side.
#include "PDFEncryption.h"
#include "pdfobj_harness.h"
#include "pdfobj_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <random>
#include <sstream>

#include "fixtures/sec_vectors.inc"

using namespace DER_OVOZOZUZU;
using namespace pdftest;

namespace {

// Writes the high nibble first and two digits per byte, so 0x0F gives "0f" and the results can be
// compared with digests printed in lower case.
std::string hex(const unsigned char* p, size_t n)
{
    static const char* d = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += d[p[i] >> 4];
        s += d[p[i] & 15];
    }
    return s;
}

// Works from size(), so zero bytes inside the string are printed too. The cast to unsigned
// matters: a negative char shifted right would index before the digit table.
std::string hex(const std::string& s)
{
    return hex(reinterpret_cast<const unsigned char*>(s.data()), s.size());
}

// A file that cannot be opened gives an empty string and no error, so the caller notices it only
// from what it then does with the bytes.
std::string readFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// ---- primitives ------------------------------------------------------------------------

TEST(SecPrimitives, Md5Rfc1321SuiteAndLongInput)
{
    // The lengths run from 0 to 80 bytes. The 62-byte entry leaves no room for the length field in
    // its 64-byte block, so padding spills into a second block; the 80-byte entry fills one block
    // before padding starts.
    const std::pair<const char*, const char*> suite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"}};
    for (const auto& c : suite) {
        unsigned char d[16];
        pcrypt::md5(reinterpret_cast<const unsigned char*>(c.first), std::strlen(c.first), d);
        EXPECT_EQ(hex(d, 16), c.second) << c.first;
    }
    // The cut output: only the first five bytes are written.
    unsigned char five[8];
    // The fill makes a write past the requested length visible: after a cut at 5, bytes 5 to 7
    // must still read aa.
    std::memset(five, 0xAA, sizeof five);
    pcrypt::PDFEncryptionMD5().MD5(reinterpret_cast<const unsigned char*>("abc"), 3, five, 5);
    EXPECT_EQ(hex(five, 8), "900150983caaaaaa");

    // 70000 bytes are 1093 blocks of 64 and a rest of 48. kMd5Big belongs to exactly this pattern,
    // so a change of the length or the formula below needs a new constant.
    std::string big(70000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>((i * 31 + 7) & 0xFF);
    std::string out;
    pcrypt::PDFEncryptionMD5().MD5(big, out, 16);
    EXPECT_EQ(hex(out), kMd5Big);
}

TEST(SecPrimitives, ShaFamilyAgainstHashlib)
{
    // The length also seeds the data: for length 3 the bytes are 3, 16 and 29. The expected
    // digests hold for this rule alone, so it has to stay in step with the vectors.
    for (const auto& v : kShaVectors) {
        std::string data(static_cast<size_t>(v.length), '\0');
        for (int i = 0; i < v.length; ++i)
            data[static_cast<size_t>(i)] = static_cast<char>((i * 13 + v.length) & 0xFF);
        const auto* p = reinterpret_cast<const unsigned char*>(data.data());
        // Sized for the longest digest and reused by all three; each comparison reads just the
        // bytes its own hash has written.
        unsigned char d[64];
        pcrypt::sha256(p, data.size(), d);
        EXPECT_EQ(hex(d, 32), v.sha256) << v.length;
        pcrypt::sha384(p, data.size(), d);
        EXPECT_EQ(hex(d, 48), v.sha384) << v.length;
        pcrypt::sha512(p, data.size(), d);
        EXPECT_EQ(hex(d, 64), v.sha512) << v.length;
    }
}

TEST(SecPrimitives, Rc4StreamRunsOnAcrossCalls)
{
    // The array has a fourth byte, the terminating zero, so the key length is passed as 3 to keep
    // it out of the key.
    const unsigned char key[] = "Key";
    unsigned char whole[16], parts[16];
    for (int i = 0; i < 16; ++i)
        whole[i] = parts[i] = static_cast<unsigned char>(i * 7);
    pcrypt::PDFEncryptionRC4 one(key, 3);
    one.newRC4(whole, 16);
    pcrypt::PDFEncryptionRC4 two(key, 3);
    // The second call must go on at keystream byte 10. If it started the keystream again, the last
    // six bytes would differ from those of the single call.
    two.newRC4(parts, 10);
    two.newRC4(parts + 10, 6);
    EXPECT_EQ(hex(whole, 16), hex(parts, 16));
    // The published test vector: "Plaintext" under "Key".
    std::string text = "Plaintext";
    pcrypt::PDFEncryptionRC4::RC4(text, 9, "Key");
    EXPECT_EQ(hex(text), "bbf316e8d940af0ad3");
    // Without a key nothing changes.
    unsigned char none[4] = {1, 2, 3, 4};
    pcrypt::PDFEncryptionRC4().newRC4(none, 4);
    EXPECT_EQ(hex(none, 4), "01020304");
}

TEST(SecPrimitives, StreamingAesEqualsOneShotCbc)
{
    unsigned char key[16], iv[16], data[53];
    for (int i = 0; i < 16; ++i)
        key[i] = static_cast<unsigned char>(i), iv[i] = static_cast<unsigned char>(100 + i);
    for (int i = 0; i < 53; ++i)
        data[i] = static_cast<unsigned char>(i * 3);
    // The one-shot cipher supplies the expected bytes: 53 bytes are three whole blocks and 5 more,
    // and 11 bytes of padding bring them to 64.
    ZtCommonNS::Rijndael ref;
    ASSERT_EQ(ref.init(ZtCommonNS::Rijndael::CBC, ZtCommonNS::Rijndael::Encrypt, key,
                       ZtCommonNS::Rijndael::Key128, iv),
              0);
    unsigned char want[64];
    ASSERT_EQ(ref.padEncrypt(data, 53, want), 64);

    pcrypt::Rijndael enc;
    unsigned char got[64];
    EXPECT_EQ(enc.pdfEncrypt(data, 53, got), -5); // not set up
    ASSERT_EQ(enc.init(ZtCommonNS::Rijndael::CBC, ZtCommonNS::Rijndael::Encrypt, key,
                       ZtCommonNS::Rijndael::Key128, iv),
              0);
    // The pieces of 16 and 32 are whole blocks and come out at full size; the closing call pads
    // the last 5 bytes to a block of 16. The output matches the one-shot result only if the last
    // cipher block is carried from call to call as the next chaining value.
    EXPECT_EQ(enc.pdfEncrypt(data, 16, got), 16);
    EXPECT_EQ(enc.pdfEncrypt(data + 16, 32, got + 16), 32);
    EXPECT_EQ(enc.pdfEncryptEnd(data + 48, 5, got + 48), 16);
    EXPECT_EQ(hex(got, 64), hex(want, 64));
    // An object initialised for encryption answers a decrypt call with -6.
    EXPECT_EQ(enc.pdfDecrypt(got, 16, got), -6);

    pcrypt::Rijndael dec;
    ASSERT_EQ(dec.init(ZtCommonNS::Rijndael::CBC, ZtCommonNS::Rijndael::Decrypt, key,
                       ZtCommonNS::Rijndael::Key128, iv),
              0);
    unsigned char back[64];
    EXPECT_EQ(dec.pdfDecrypt(want, 48, back), 48);
    // The closing call returns the number of plain bytes left once the padding is dropped: 16 less
    // 11 is 5.
    EXPECT_EQ(dec.pdfDecryptEnd(want + 48, 16, back + 48), 5);
    EXPECT_EQ(hex(back, 53), hex(data, 53));
    // Changing one bit of a cipher block garbles the whole block it decrypts to, and the padding
    // bytes with it.
    want[63] ^= 1; // the padding no longer checks
    pcrypt::Rijndael bad;
    // In CBC the previous cipher block serves as the IV of the next, so passing bytes 32 to 47
    // lets the last block be decrypted alone.
    bad.init(ZtCommonNS::Rijndael::CBC, ZtCommonNS::Rijndael::Decrypt, key,
             ZtCommonNS::Rijndael::Key128, want + 32);
    EXPECT_EQ(bad.pdfDecryptEnd(want + 48, 16, back), -7);
}

// ---- the dictionary ---------------------------------------------------------------------------

// Reads an /Encrypt dictionary given as text into a fresh work record.
struct Dict {
    // The dictionary is parsed during construction, so a test has to look at rc before it relies
    // on the fields behind e().
    explicit Dict(const std::string& text) : in(text) { rc = pfGetEncrypt(&in.work); }
    EncryptInfo& e() { return in.work.encrypt; }
    // Returns how many bytes the raw, still encoded string value stands for; the bytes themselves
    // are dropped. The limit of 254 stays below the size of the buffer.
    int decodedLength(const char* raw)
    {
        unsigned char out[300];
        return ChgKeyWord(reinterpret_cast<const unsigned char*>(raw), out, 254);
    }
    MemInput in;
    int rc;
};

// 64 equal hex digits, which decode to 32 bytes: '2' gives 32 times 0x22.
std::string hex32(char c)
{
    return std::string(64, c);
}

TEST(SecDictionary, StringValues)
{
    // Hex with white space between the digits.
    std::string spaced = "<<";
    // The loop adds 64 digits with a space after each, so the value must decode to 32 bytes of
    // 0x41 as if it had been written without the spaces.
    spaced += "/Filter/Standard/V 1/R 2/O <";
    for (int i = 0; i < 32; ++i)
        spaced += "4 1 ";
    spaced += "> /U <" + hex32('2') + "> /P -4>>";
    Dict a(spaced);
    ASSERT_EQ(a.rc, 0);
    EXPECT_EQ(a.decodedLength(a.e().ownerRaw), 32);
    EXPECT_EQ(a.in.work.passWord.encryptState, 2);

    // A literal with escapes: \\ \( \) \n and octal give one byte each.
    std::string lit = "(\\\\\\(\\)\\n\\101\\0" + std::string(26, 'x') + ")";
    Dict b("<</Filter/Standard/V 2/R 3/Length 128/O " + lit + "/U <" + hex32('3') + ">>>");
    ASSERT_EQ(b.rc, 0);
    unsigned char out[300];
    // Six escapes and 26 letters make 32 bytes. The "\0" is an octal escape of one digit, ended by
    // the "x" that follows it.
    ASSERT_EQ(ChgKeyWord(reinterpret_cast<const unsigned char*>(b.e().ownerRaw), out, 254), 32);
    // Both strings are built with an explicit length of 6, because the sixth byte is zero and
    // would otherwise end the comparison early.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 6), std::string("\\()\nA\0", 6));
    EXPECT_EQ(GetFileKey(&b.in.work, &b.e(), 0, 1), 3); // sound lengths; no empty password

    // An unescaped ")" inside a literal ends it: the value is short.
    Dict c("<</Filter/Standard/V 2/R 3/Length 128/O (abc)" + std::string(29, 'x') + ")/U <" +
           hex32('3') + ">>>");
    // /O stops at "abc", three bytes instead of 32, and GetFileKey reports 1000. That differs from
    // the 3 above, where the entries have the right size but no password fits.
    EXPECT_EQ(GetFileKey(&c.in.work, &c.e(), 0, 1), 1000);
    // Odd hex digit count: the last byte's low half is 0.
    const unsigned char odd[] = "<4142 4>";
    EXPECT_EQ(ChgKeyWord(odd, out, 254), 3);
    EXPECT_EQ(out[2], 0x40);
    // No string before a NUL.
    const unsigned char none[] = "abc";
    EXPECT_EQ(ChgKeyWord(none, out, 254), 0);
}

TEST(SecDictionary, MethodsAndLengths)
{
    const std::string ou = "/O <" + hex32('1') + "> /U <" + hex32('2') + ">";
    // Each row pairs a dictionary text with the expected cryptMethod, keyLength in bits and
    // encryptMetadata. The third row has /V 2, so its /CF and /EncryptMetadata change nothing,
    // while the same entries under /V 4 in the fourth row do count. Without a /Length, /V 2 ends
    // at 40 bits and /V 4 at 128; the /Length of 4096 also ends at 128.
    struct Case {
        const char* dict;
        int method, length, metadata;
    } cases[] = {
        {"/V 1/R 2", 1, 40, 1},
        {"/V 2/R 3/Length 128", 1, 128, 1},
        {"/V 2/R 3/EncryptMetadata false/CF<</StdCF<</CFM/AESV2>>>>", 1, 40, 1},
        {"/V 4/R 4/Length 128/CF<</StdCF<</CFM/AESV2/Length 16>>>>/StmF/StdCF/StrF/StdCF "
         "/EncryptMetadata false",
         2, 128, 0},
        {"/V 4/R 4/CF<</StdCF<</CFM/AESV2>>>>/EncryptMetadata true", 2, 128, 1},
        {"/V 4/R 4/Length 4096", 1, 128, 1},
    };
    for (const auto& c : cases) {
        Dict d(std::string("<</Filter/Standard") + c.dict + ou + ">>");
        ASSERT_EQ(d.rc, 0) << c.dict;
        EXPECT_EQ(d.e().cryptMethod, c.method) << c.dict;
        EXPECT_EQ(d.e().keyLength, c.length) << c.dict;
        EXPECT_EQ(d.e().encryptMetadata, c.metadata) << c.dict;
    }
    // Another handler: nothing is stored.
    Dict other("<</Filter/Other/V 1/R 2" + ou + ">>");
    // With encryptState left at 0, Opened below would treat such a document as not encrypted and
    // never ask for a key.
    EXPECT_EQ(other.e().ownerRaw[0], 0);
    EXPECT_EQ(other.in.work.passWord.encryptState, 0);
    // Names are kept within their fields.
    Dict names("<</Filter/Standard/V 4/R 4/StmF/" + std::string(100, 'N') + "/StrF/Identity" + ou +
               ">>");
    // The name of 100 characters is cut to leave room for the terminator, and the /StrF entry
    // after it must still be read correctly.
    EXPECT_EQ(std::strlen(names.e().streamFilter), sizeof names.e().streamFilter - 1);
    EXPECT_STREQ(names.e().stringFilter, "Identity");
}

TEST(SecDictionary, Revision5And6Lengths)
{
    const std::string e32 = "<" + hex32('5') + ">";
    const std::string perms = "<" + std::string(32, '6') + ">";
    // /O and /U receive the same text, so each row tests one length for both entries at once. The
    // /OE, /UE and /Perms values are the same in every row and decode to 32, 32 and 16 bytes.
    auto dict = [&](int r, const std::string& o, const std::string& length) {
        return "<</Filter/Standard/V 5/R " + std::to_string(r) + length + "/O " + o + "/U " + o +
               "/OE " + e32 + "/UE " + e32 + "/Perms " + perms +
               "/CF<</StdCF<</CFM/AESV3>>>>/StmF/StdCF/StrF/StdCF>>";
    };
    const std::string h48 = "<" + std::string(96, '7') + ">";
    // 96 digits ending in 00 give 48 bytes whose last is zero. Measuring the decoded value as a C
    // string would find 47 and reject it.
    const std::string h48zero = "<" + std::string(94, '7') + "00>";
    const std::string h47 = "<" + std::string(94, '7') + ">";
    struct Case {
        int r;
        std::string o, length;
        int rc;
    } cases[] = {
        {5, h48, "", 3},     // sound; the empty password does not open it
        {5, h48zero, "", 3}, // a value ending in a zero byte is not cut
        {5, h47, "", 1000},  // too short
        {6, h47, "", 3},     // revision 6 takes any length
        {5, h48, "/Length 40", 3},
    };
    for (const auto& c : cases) {
        Dict d(dict(c.r, c.o, c.length));
        ASSERT_EQ(d.rc, 0);
        EXPECT_EQ(d.e().keyLength, 256) << c.r << c.length; // whatever /Length says
        EXPECT_EQ(d.e().cryptMethod, 3);
        EXPECT_EQ(GetFileKey(&d.in.work, &d.e(), 0, 1), c.rc) << c.r << " " << c.o;
    }
}

TEST(SecDictionary, IdentityFiltersDecryptNothing)
{
    Dict d("<</Filter/Standard/V 4/R 4/Length 128/O <" + hex32('1') + ">/U <" + hex32('2') +
           ">/StmF/Identity/StrF/Identity>>");
    // No password fits these made-up entries, yet the result is 0: with both filters set to
    // Identity there is nothing to decrypt, and the key length is set to 0.
    EXPECT_EQ(GetFileKey(&d.in.work, &d.e(), 2, 1), 0);
    EXPECT_EQ(d.e().keyLength, 0);
    unsigned char data[] = "plain stream";
    int len = 12;
    objrTDEx ref{4, 0};
    EXPECT_EQ(DecryptData(&d.in.work, &d.e(), &ref, data, &len), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 12), "plain stream");
    char text[] = "(a\\)b)";
    len = 6;
    // Even without decryption the literal is still unpacked: the outer parentheses go and the
    // escape is resolved, so the 6 characters "(a\)b)" become the 3 characters "a)b".
    EXPECT_EQ(DecryptLongString(&d.in.work, &d.e(), &ref, text, &len, 8), 0);
    EXPECT_EQ(std::string(text, static_cast<size_t>(len)), "a)b");
}

// ---- key derivation and classification over qpdf and mutool files ------------------------

std::string fixturePath(const std::string& name)
{
    return std::string(QF_PDF_FIXTURES) + "/" + name;
}

// Opens a file with a password, then begins it as the document code does.
struct Opened {
    Opened(const std::string& bytes, const char* password) : doc(bytes)
    {
        // The password given before the cross-reference data are read.
        (void)password;
        if (doc.status() != 0)
            return;
        // The document has already been read from the bytes at this point. The password must be in
        // the record before GetFileKey runs, since it is not passed as an argument.
        std::strncpy(doc.work.encrypt.password, password, sizeof doc.work.encrypt.password - 1);
        // An encryptState of 0 means there is no key to find, and begin becomes 0 as it does after
        // a successful GetFileKey.
        begin = doc.work.passWord.encryptState
                    ? GetFileKey(&doc.work, &doc.work.encrypt, doc.work.passWord.encryptState, 1)
                    : 0;
    }
    PdfDoc doc;
    // Stays -1 when the document could not be read, which keeps that case apart from the results
    // of GetFileKey seen in these tests, such as 3, 1000 and 5002.
    int begin = -1;
};

// One encrypted fixture with what the tests expect of it. When user and owner are equal, or user
// is empty, the expected classification changes, so both must be the real passwords of the file.
struct SecFile {
    const char* name;
    int revision;
    const char* user; // "" when the empty user password opens it
    const char* owner;
    // The default lets most rows leave this out; the two revision 5 files come from another source
    // document and name it themselves.
    const char* plain = "ol_lo_text.pdf"; // the unencrypted original
};

// Three tests run over this table, so a new row is checked for key derivation, password
// classification and decrypted content, and needs its unencrypted counterpart among the fixtures.
const SecFile kFiles[] = {
    {"sec_qpdf_r2.pdf", 2, "user", "owner"},
    {"sec_qpdf_r3.pdf", 3, "user", "owner"},
    {"sec_qpdf_r4.pdf", 4, "user", "owner"},
    {"sec_qpdf_r6.pdf", 6, "user", "owner"},
    {"sec_qpdf_r6_objstm.pdf", 6, "user", "owner"},
    {"sec_qpdf_r4_empty.pdf", 4, "", "owner"},
    {"sec_qpdf_r6_same.pdf", 6, "same", "same"},
    {"sec_mutool_rc4_40.pdf", 2, "user", "owner"},
    {"sec_mutool_rc4_128.pdf", 3, "user", "owner"},
    {"sec_mutool_aes_128.pdf", 4, "user", "owner"},
    {"sec_mutool_aes_256.pdf", 6, "user", "owner"},
    {"sec_r5.pdf", 5, "user", "owner", "sec_r5_plain.pdf"},
    {"sec_r5_zero.pdf", 5, "user", "owner", "sec_r5_plain.pdf"},
};

TEST(SecKeys, GetFileKeyWithEitherPassword)
{
    for (const auto& f : kFiles) {
        const std::string bytes = readFile(fixturePath(f.name));
        Opened user(bytes, f.user), owner(bytes, f.owner), wrong(bytes, "wrong");
        ASSERT_EQ(user.doc.status(), 0) << f.name;
        EXPECT_EQ(user.doc.work.encrypt.revision, f.revision) << f.name;
        EXPECT_EQ(user.begin, 0) << f.name;
        EXPECT_EQ(owner.begin, 0) << f.name;
        // Either password must lead to the same file key, because the streams and strings were
        // encrypted just once, under that key.
        EXPECT_EQ(std::memcmp(user.doc.work.encrypt.fileKey, owner.doc.work.encrypt.fileKey, 33), 0)
            << f.name;
        // When the user password is empty, a wrong password does no harm: the document opens
        // anyway and the result is 0. Otherwise it is 5002.
        EXPECT_EQ(wrong.begin, *f.user ? 5002 : 0) << f.name;
        // Without a password only the empty user password is tried.
        EncryptInfo copy = user.doc.work.encrypt;
        // The copy still holds the password that opened the document, but a state of 0 ignores it,
        // hence 3 for files with a non-empty user password.
        EXPECT_EQ(GetFileKey(&user.doc.work, &copy, 0, 1), *f.user ? 3 : 0) << f.name;
    }
}

TEST(SecKeys, PasswordClassification)
{
    for (const auto& f : kFiles) {
        Opened d(readFile(fixturePath(f.name)), f.owner);
        ASSERT_EQ(d.begin, 0) << f.name;
        WorkInfoTD& w = d.doc.work;
        uint8_t key[33];
        // Snapshot of the working key. Classifying a password, even a wrong one, must leave it
        // unchanged, or the open document could no longer be decrypted.
        std::memcpy(key, w.encrypt.fileKey, sizeof key);
        const bool same = std::strcmp(f.user, f.owner) == 0;
        const bool emptyUser = *f.user == 0;
        if (emptyUser) {
            // With an empty user password the owner password gives 2 and anything else 6, in place
            // of the 3 and 5 used for other files.
            EXPECT_EQ(calPassWordState(&w, f.owner, 32), 2) << f.name;
            EXPECT_EQ(calPassWordState(&w, "wrong", 32), 6) << f.name;
        } else if (same) {
            EXPECT_EQ(calPassWordState(&w, f.user, 32), 7) << f.name;
        } else {
            EXPECT_EQ(calPassWordState(&w, f.user, 32), 4) << f.name;
            // 7 is also the answer when one password serves as both. At revision 6 the owner
            // password gets it as well, although the two passwords differ.
            EXPECT_EQ(calPassWordState(&w, f.owner, 32), f.revision == 6 ? 7 : 3) << f.name;
        }
        EXPECT_EQ(std::memcmp(w.encrypt.fileKey, key, sizeof key), 0) << f.name;
        if (!emptyUser) {
            EXPECT_EQ(calPassWordState(&w, "wrong", 32), 5) << f.name;
            EXPECT_EQ(std::memcmp(w.encrypt.fileKey, key, sizeof key), 0) << f.name;
        }
    }
    // A document that is not encrypted.
    auto plain = openFixture("ol_lo_text.pdf");
    ASSERT_EQ(plain->status(), 0);
    EXPECT_EQ(calPassWordState(&plain->work, "user", 32), 1);
}

// ---- decryption through the object layer -------------------------------------------------------

// The decoded content streams of every page, and the /Producer and
// /CreationDate of /Info.
std::vector<std::string> visibleData(PdfDoc& doc)
{
    std::vector<std::string> out;
    std::vector<objrTDEx> pages;
    EXPECT_EQ(doc.pages(pages), 0);
    for (const auto& p : pages) {
        std::string v, data;
        // The value is expected to be a single reference such as "3 0 R", from which the two
        // numbers are read; an array of content streams would not parse here.
        EXPECT_EQ(doc.dictValue(p, "/Contents", v), 0);
        std::istringstream rs(v);
        objrTDEx c;
        rs >> c.objNum >> c.genNum;
        EXPECT_EQ(doc.streamData(c, data), 0);
        out.push_back(data);
    }
    for (const char* key : {"/Producer", "/CreationDate"}) {
        WorkInfoTD& w = doc.work;
        // The order matters: the stream is first placed at the /Info object, then at the key, and
        // only then is the string read. The reference goes along because the decryption key
        // depends on the object number.
        EXPECT_EQ(MovetoObj(&w, w.infoRef), 0);
        EXPECT_EQ(FindKeyCSlash(w.stream, key, 1), 0) << key;
        BinaryBuffer value;
        EXPECT_EQ(GetStrContent(&w, &w.infoRef, value), 0) << key;
        RestoreFileStatus(&w, std::streampos(0));
        out.emplace_back(value.c_str(), value.length());
    }
    return out;
}

TEST(SecDecrypt, StreamsAndInfoStringsEqualTheOriginal)
{
    for (const auto& f : kFiles) {
        auto plain = openFixture(f.plain);
        ASSERT_EQ(plain->status(), 0);
        const auto want = visibleData(*plain);
        // visibleData gives one entry per page and then two /Info strings, so three entries mean
        // at least one page was compared.
        ASSERT_GE(want.size(), 3u);
        ASSERT_FALSE(want[0].empty());
        for (const char* pw : {f.user, f.owner}) {
            Opened d(readFile(fixturePath(f.name)), pw);
            ASSERT_EQ(d.begin, 0) << f.name;
            EXPECT_EQ(visibleData(d.doc), want) << f.name << " " << pw;
        }
    }
}

TEST(SecDecrypt, BadAesDataAndEmptyStrings)
{
    EncryptInfo e;
    e.cryptMethod = 2;
    e.keyLength = 128;
    std::strcpy(e.streamFilter, "StdCF");
    objrTDEx ref{7, 0};
    // IV only, and whole blocks whose padding does not check.
    for (int n : {16, 48, 20}) {
        std::vector<unsigned char> data(static_cast<size_t>(n), 0x41);
        int len = n;
        EXPECT_EQ(DecryptData(nullptr, &e, &ref, data.data(), &len), 1000) << n;
    }
    // A string that does not decrypt gives no text.
    std::string s = "<" + std::string(64, 'A') + ">";
    std::vector<char> text(s.begin(), s.end());
    text.push_back(0);
    int len = static_cast<int>(s.size());
    // Unlike DecryptData, which returns 1000 for bad data, the string function reports success
    // with a length of 0. The 64 digits are 32 bytes: an IV and one block.
    EXPECT_EQ(DecryptLongString(nullptr, &e, &ref, text.data(), &len, len), 0);
    EXPECT_EQ(len, 0);
    // The fixed-buffer variant gives the same as the long one.
    std::vector<char> text2(s.begin(), s.end());
    text2.push_back(0);
    // The previous call set the length to 0, so it has to be set again before the second function
    // is tried.
    len = static_cast<int>(s.size());
    EXPECT_EQ(DecryptString(nullptr, &e, &ref, text2.data(), &len, len), 0);
    EXPECT_EQ(len, 0);
    char empty[] = "()";
    len = 2;
    // An empty literal is answered with 1000, not with 0 and a length of 0 as for a string that
    // fails to decrypt.
    EXPECT_EQ(DecryptLongString(nullptr, &e, &ref, empty, &len, 4), 1000);
    char noString[] = "abc";
    len = 3;
    EXPECT_EQ(DecryptLongString(nullptr, &e, &ref, noString, &len, 5), 1000);
    EXPECT_STREQ(noString, "abc");
}

TEST(SecDecrypt, ObjectKeysAreCached)
{
    Opened d(readFile(fixturePath("sec_qpdf_r3.pdf")), "user");
    ASSERT_EQ(d.begin, 0);
    visibleData(d.doc);
    const size_t keys = d.doc.work.objKeys.keys.size();
    EXPECT_GT(keys, 0u);
    // The second pass reads the same objects, so it must find every key in the cache and add none.
    visibleData(d.doc);
    EXPECT_EQ(d.doc.work.objKeys.keys.size(), keys);
    // RC4 keys: 10 bytes for 40-bit files, 16 for 128-bit ones.
    pcrypt::EncryptInfo p;
    p.cryptMethod = 1;
    p.fileKey = std::string(5, 'k');
    std::string k;
    // The object key is five bytes longer than the file key but at most 16: 5 + 5 gives 10, and 16
    // + 5 is cut to 16.
    pcrypt::PDFEncryptionBase::calculateKey(3, 0, p, k);
    EXPECT_EQ(k.size(), 10u);
    p.fileKey = std::string(16, 'k');
    pcrypt::PDFEncryptionBase::calculateKey(3, 0, p, k);
    EXPECT_EQ(k.size(), 16u);
    p.cryptMethod = 3;
    p.fileKey = std::string(32, 'k');
    // With method 3 the file key is used as it is, with no derivation per object.
    pcrypt::PDFEncryptionBase::calculateKey(3, 0, p, k);
    EXPECT_EQ(k, p.fileKey);
}

TEST(SecDecrypt, ExportedThroughTheLoader)
{
    // RTLD_NOW resolves all functions at load time, so an unresolved one fails at the assertion
    // below and not in a later call.
    void* lib = dlopen(QF_ZADAZIRURURE_LIB, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    for (const char* name :
         {"GetFileKey", "calPassWordState", "DecryptData", "DecryptLongString", "DecryptString"})
        EXPECT_NE(dlsym(lib, name), nullptr) << name;
    // Internal functions must stay hidden in the library, even though the tests above call the
    // first two directly.
    for (const char* name : {"pfGetEncrypt", "ChgKeyWord", "DecBegin"})
        EXPECT_EQ(dlsym(lib, name), nullptr) << name;
    dlclose(lib);
}

// ---- the encrypting side
// --------------------------------------------------------------------------

TEST(SecEncrypt, MadeEntriesPassTheTests)
{
    for (int r : {2, 3, 4, 5, 6}) {
        pcrypt::EncryptOption opt;
        opt.saveUPW("user pw");
        opt.saveOPW("owner pw");
        opt.permissions = -1028;
        opt.keyLength = r == 2 ? 40 : 128;
        pcrypt::EncryptInfo info;
        info.revision = r;
        info.keyLength = r >= 5 ? 256 : opt.keyLength;
        info.cryptMethod = r >= 5 ? 3 : (r == 4 ? 2 : 1);
        info.permissions = opt.permissions;
        info.fileId = "0123456789abcdef";
        if (r < 5) {
            // Up to revision 4 the key is derived from the password and the owner entry, so /O has
            // to exist before createKey, and /U is then computed with that key.
            pcrypt::PDFEncryptionManager::calculateOKey(opt, info);
            ASSERT_TRUE(pcrypt::PDFEncryptionManager::createKey(info, opt.userPassword));
            pcrypt::PDFEncryptionManager::calculateUKey(opt, info);
        } else {
            // From revision 5 on the key is made first and the entries wrap it. /U comes before /O
            // because the owner hash also takes in the user entry.
            ASSERT_TRUE(pcrypt::PDFEncryptionManager::createKey(info, opt.userPassword));
            EXPECT_EQ(pcrypt::PDFEncryptionManager::calculateUKey(opt, info), 32);
            EXPECT_EQ(pcrypt::PDFEncryptionManager::calculateOKey(opt, info), 32);
            EXPECT_EQ(pcrypt::PDFEncryptionManager::calculatePerms(opt, info), 16);
        }
        const std::string key = info.fileKey;
        pcrypt::PDFDecryptionManager m;
        pcrypt::EncryptInfo a = info;
        // The key is cleared in each copy so that the password alone has to prove itself; the
        // revision 6 check below shows that a key already present can decide the answer.
        a.fileKey.clear();
        EXPECT_TRUE(m.isUserPWD(a, "user pw")) << r;
        EXPECT_FALSE(m.isUserPWD(a, "owner pw x")) << r;
        pcrypt::EncryptInfo b = info;
        b.fileKey.clear();
        EXPECT_TRUE(m.isOwnerPWD(b, "owner pw")) << r;
        EXPECT_FALSE(m.isOwnerPWD(b, "user pw x")) << r;
        bool user = false, empty = false;
        pcrypt::EncryptInfo c = info;
        c.fileKey.clear();
        EXPECT_TRUE(m.getFileKey(c, "owner pw", user, empty)) << r;
        // The owner password has to lead back to the very key the entries were made with, not
        // merely be accepted.
        EXPECT_EQ(hex(c.fileKey), hex(key)) << r;
        if (r == 6) {
            // Perms decrypts under the file key: a known key opens the
            // document whatever the password.
            pcrypt::EncryptInfo d = info;
            EXPECT_TRUE(m.isUserPWDR6(d, "neither"));
            // One flipped bit is enough for /Perms to decrypt to something else, and the check
            // fails.
            d.fileKey[0] ^= 1;
            EXPECT_FALSE(m.isUserPWDR6(d, "neither"));
        }
    }
    // Two documents never share a file key.
    pcrypt::EncryptInfo one, two;
    one.revision = two.revision = 6;
    one.keyLength = two.keyLength = 256;
    // Revision, length and password are the same for both, so the difference has to come from
    // random bytes.
    ASSERT_TRUE(pcrypt::PDFEncryptionManager::createKey(one, ""));
    ASSERT_TRUE(pcrypt::PDFEncryptionManager::createKey(two, ""));
    EXPECT_NE(one.fileKey, two.fileKey);
}

TEST(SecEncrypt, LongPasswordsCountAsTheirFirstBytes)
{
    // Revisions 2-4 use the first 32 bytes, revisions 5 and 6 the first 127.
    for (int r : {3, 6}) {
        const size_t used = r == 3 ? 32 : 127;
        const std::string longUser(200, 'u');
        pcrypt::EncryptOption opt;
        // Set directly and not through saveUPW, so all 200 bytes reach the functions under test
        // and the cut has to happen there.
        opt.userPassword = longUser;
        // 40 bytes are more than the 32 used at revision 3 but fewer than the 127 used at revision
        // 6.
        opt.ownerPassword = std::string(40, 'o');
        pcrypt::EncryptInfo info;
        info.revision = r;
        info.keyLength = r == 6 ? 256 : 128;
        info.fileId = "id";
        if (r == 3) {
            pcrypt::PDFEncryptionManager::calculateOKey(opt, info);
            ASSERT_TRUE(pcrypt::PDFEncryptionManager::createKey(info, opt.userPassword));
            pcrypt::PDFEncryptionManager::calculateUKey(opt, info);
        } else {
            ASSERT_TRUE(pcrypt::PDFEncryptionManager::createKey(info, opt.userPassword));
            pcrypt::PDFEncryptionManager::calculateUKey(opt, info);
            pcrypt::PDFEncryptionManager::calculateOKey(opt, info);
        }
        pcrypt::PDFDecryptionManager m;
        pcrypt::EncryptInfo a = info;
        // Takes the limit from both sides: the right first 32 or 127 bytes open the document
        // whatever follows them, and one byte fewer does not.
        EXPECT_TRUE(m.isUserPWD(a, longUser.substr(0, used) + "tail differs")) << r;
        EXPECT_FALSE(m.isUserPWD(a, longUser.substr(0, used - 1))) << r;
        pcrypt::EncryptInfo b = info;
        b.fileKey.clear();
        EXPECT_TRUE(m.isOwnerPWD(b, std::string(40, 'o'))) << r;
    }
}

// ---- R6 cross-check ---------------------------------------------------------------------------

bool haveTool(const char* name)
{
    // The shell exits with 0 when it can find the command, and its output is discarded.
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(SecCrossCheck, TwoHundredRevision6FilesOpenWithBothPasswords)
{
    if (!haveTool("qpdf") || !haveTool("mutool"))
        GTEST_SKIP() << "qpdf and mutool (packages qpdf, mupdf-tools) are needed to write the "
                        "revision 6 files; skipped";
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char dirTemplate[] = "/tmp/pdfsec-XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    const std::string dir = dirTemplate;
    const std::string src = fixturePath("ol_lo_text.pdf");
    // The fixed seed gives the same passwords in every run, so a failing file can be made again.
    std::mt19937 rng(2025);
    // The passwords go into a shell command without quotes, so the alphabet must hold no character
    // special to the shell. It has no "-" either, which could make a password look like an option.
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.";
    auto randomPassword = [&] {
        std::string p;
        // The length is 1 to 20, never 0, since an empty argument would vanish from the unquoted
        // command.
        const int n = 1 + static_cast<int>(rng() % 20);
        for (int i = 0; i < n; ++i)
            p += alphabet[rng() % alphabet.size()];
        return p;
    };
    int failures = 0;
    for (int i = 0; i < 200; ++i) {
        const std::string user = randomPassword(), owner = randomPassword() + "o";
        const std::string out = dir + "/f" + std::to_string(i) + ".pdf";
        // Odd numbers are written by mutool and even ones by qpdf, 100 files each.
        const std::string cmd =
            i % 2 ? "mutool clean -E aes-256 -U " + user + " -O " + owner + " " + src + " " + out
                  : "qpdf --encrypt " + user + " " + owner + " 256 -- " + src + " " + out;
        ASSERT_EQ(std::system((cmd + " >/dev/null 2>&1").c_str()), 0) << cmd;
        const std::string bytes = readFile(out);
        // The bytes are already in memory, so the file can go at once. This also leaves the
        // directory empty, which rmdir at the end requires.
        std::remove(out.c_str());
        Opened u(bytes, user.c_str()), o(bytes, owner.c_str());
        // Both passwords must open the file and also give the same 32-byte key.
        const bool ok =
            u.begin == 0 && o.begin == 0 &&
            std::memcmp(u.doc.work.encrypt.fileKey, o.doc.work.encrypt.fileKey, 32) == 0;
        if (!ok)
            ++failures;
        EXPECT_TRUE(ok) << cmd;
    }
    rmdir(dir.c_str());
    EXPECT_EQ(failures, 0);
}

} // namespace
