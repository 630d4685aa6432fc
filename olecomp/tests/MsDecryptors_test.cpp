// The decryptors against files encrypted by the independent python3
// encryptor of fixtures/crypt (sources: the LibreOffice-made files).
#include "MsDocDecryptor.h"
#include "MsOleCompFile.h"
#include "MsPptDecryptor.h"
#include "MsXlsDecryptor.h"
#include "ZtOleSummaryInformation.h"

#include "fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>

using namespace MsOleCompNS;
using olecomptest::fixture;
using olecomptest::readFile;

namespace {

// Opens encrypted Word, Excel and PowerPoint files through MsOleCompFile and compares their
// streams with plain counterparts, then feeds hand-built bytes to the record readers to reach
// damaged and unusual layouts. The helpers carry most of the work: decrypted goes through the
// password and the decryptor, plainStream through the base file class that returns bytes as
// stored, and errorOf turns a thrown error into its code for comparison. In these helpers the
// password is set before a stream is opened, and the stream is gone before its file.
std::string crypt(const std::string& name)
{
    return fixture("crypt/" + name);
}

std::string utf8(const UnicodeString& u)
{
    std::string s;
    u.toUTF8String(s);
    return s;
}

// The leading 1 is the depth, so only the first name counts and the stream is looked up in the
// root; a path into storages needs a larger depth, such as the 3 for ObjectPool further down.
ZtOleDirPath path1(const char* name)
{
    return ZtOleDirPath{1, {name, nullptr, nullptr, nullptr}};
}

// The whole stream, read in pieces of an odd size so that reads cross the
// boundaries of blocks and persist objects.
std::string readAll(ZtOleCompStream* s, unsigned piece = 97)
{
    std::string out;
    std::vector<unsigned char> buf(piece);
    for (;;) {
        // A short read does not end the loop, only 0 or less does, and just the got bytes are
        // kept. With 97-byte pieces a stream of 1024 bytes takes ten full reads, one of 54 and a
        // last one that returns 0.
        int got = s->OLEread(buf.data(), piece);
        if (got <= 0)
            break;
        out.append(reinterpret_cast<char*>(buf.data()), static_cast<size_t>(got));
    }
    return out;
}

std::string plainStream(const std::string& file, const char* name)
{
    // The base class does no decryption, so for an encrypted file this yields the stored, still
    // encrypted bytes. Tests use that as the raw side of a comparison.
    OleCompNS::ZtOleCompFile f;
    EXPECT_TRUE(f.OLEopen(file.c_str())) << file;
    ZtOleDirPath p = path1(name);
    ZtOleCompStream* s = f.OLEopenStream(&p);
    if (!s)
        return std::string();
    std::string data = readAll(s);
    // A stream of the base class goes back to its file through OLEcloseStream, whereas the streams
    // that MsOleCompFile::OLEopenStream returns are deleted by the caller.
    f.OLEcloseStream(s);
    return data;
}

// Opens a stream of an encrypted file with a password; the stream's bytes.
std::string decrypted(const std::string& file, MsFileType type, const char* password,
                      const char* name, int* size = nullptr)
{
    MsOleCompFile f(type);
    // The passwords in the case tables are UTF-8, so they are converted explicitly: "p\xc3\xa4ss"
    // is five bytes but four characters, and the key is derived from the characters.
    f.setPassword(UnicodeString::fromUTF8(password));
    EXPECT_TRUE(f.OLEopen(file.c_str())) << file;
    ZtOleDirPath p = path1(name);
    // Declared after f, so the stream is destroyed first, while the file it was opened from still
    // exists.
    std::unique_ptr<ZtOleCompStream> s(f.OLEopenStream(&p));
    EXPECT_TRUE(s != nullptr);
    if (!s)
        return std::string();
    // The stated size is handed out apart from the bytes, so that a test can check that
    // GetStreamSize agrees with what can really be read.
    if (size)
        *size = s->GetStreamSize();
    return readAll(s.get());
}

// A result of 0 means that nothing was thrown. The checks inside decrypted still run, so a stream
// that comes back null fails the test there and does not pass for an error code.
int errorOf(const std::string& file, MsFileType type, const char* password, const char* name)
{
    try {
        decrypted(file, type, password, name);
    } catch (const MsOleCompError& e) {
        return e.getCode();
    }
    return 0;
}

struct Properties {
    std::string title, subject, author, keywords;
};

// Takes the base class pointer, as the property reader does. Given an MsOleCompFile, the same call
// returns the decrypted properties or lets the password error through.
Properties propertiesOf(OleCompNS::ZtOleCompFile* f)
{
    OleCompNS::ZtOlePropertySet set;
    set.init(f);
    return {utf8(set.getTitle()), utf8(set.getSubject()), utf8(set.getAuthor()),
            utf8(set.getKeywords())};
}

Properties plainProperties(const std::string& file)
{
    OleCompNS::ZtOleCompFile f;
    EXPECT_TRUE(f.OLEopen(file.c_str()));
    return propertiesOf(&f);
}

} // namespace

// ---- Word -------------------------------------------------------------------------

struct WordCase {
    const char* name;
    const char* password;
    // The table stream is encrypted along with WordDocument and must yield to the same password.
    const char* table;
};

const WordCase kWordCases[] = {
    {"word_rc4", "Secret1", "1Table"},
    {"word_capi", "p\xc3\xa4ss", "1Table"},
    {"word_xor", "xorpass", "1Table"},
};

TEST(DocDecryptor, RightPasswordGivesThePlainStreams)
{
    for (const WordCase& c : kWordCases) {
        SCOPED_TRACE(c.name);
        const std::string enc = crypt(std::string(c.name) + ".doc");
        const std::string plain = crypt(std::string(c.name) + ".plain.doc");
        int size = 0;
        std::string wd = decrypted(enc, MS_FILE_WORD, c.password, "WordDocument", &size);
        std::string wdPlain = plainStream(plain, "WordDocument");
        std::string wdRaw = plainStream(enc, "WordDocument");
        // The sizes have to agree before the loop below indexes both strings with the same i.
        ASSERT_EQ(wdPlain.size(), wd.size());
        EXPECT_EQ(static_cast<int>(wd.size()), size);
        // The FIB's flags and lKey are the encrypted file's; all else is
        // the plain document, across every 512-byte block.
        EXPECT_EQ(wdRaw.substr(0, 68), wd.substr(0, 68));
        // Bytes 10 and 11 are the flags and 14 to 17 the lKey; they differ from the plain document
        // by design and are skipped.
        for (size_t i = 0; i < wd.size(); ++i) {
            if ((i >= 10 && i < 12) || (i >= 14 && i < 18))
                continue;
            ASSERT_EQ(wdPlain[i], wd[i]) << "WordDocument byte " << i;
        }
        // Shows that the file is really encrypted: if the stored bytes after offset 68 equalled
        // the result, the comparison above would prove nothing.
        EXPECT_NE(wdRaw.substr(68), wd.substr(68));
        EXPECT_EQ(plainStream(plain, c.table), decrypted(enc, MS_FILE_WORD, c.password, c.table));

        // A second file object without setPassword: isEncrypted and verifyPassword need neither a
        // stored password nor an opened stream.
        MsOleCompFile f(MS_FILE_WORD);
        ASSERT_TRUE(f.OLEopen(enc.c_str()));
        EXPECT_TRUE(f.isEncrypted());
        EXPECT_EQ(MsOleCompError::NO_ERROR, f.verifyPassword(UnicodeString::fromUTF8(c.password)));
        // Only inequality is asserted, because the ciphers do not share one code for a mismatch:
        // the RC4 ones answer OTHER_ERROR, the XOR ones PASSWORD_INVALID.
        EXPECT_NE(MsOleCompError::NO_ERROR, f.verifyPassword("wrong"));
    }
}

TEST(DocDecryptor, WrongOrNoPasswordIsInvalidPassword)
{
    for (const WordCase& c : kWordCases) {
        SCOPED_TRACE(c.name);
        const std::string enc = crypt(std::string(c.name) + ".doc");
        // Opening a stream reports PASSWORD_INVALID for all three methods, whatever code the
        // cipher's own check gives. An empty password is treated the same way, and so is the table
        // stream.
        EXPECT_EQ(MsOleCompError::PASSWORD_INVALID,
                  errorOf(enc, MS_FILE_WORD, "wrong", "WordDocument"));
        EXPECT_EQ(MsOleCompError::PASSWORD_INVALID, errorOf(enc, MS_FILE_WORD, "", "WordDocument"));
        EXPECT_EQ(MsOleCompError::PASSWORD_INVALID, errorOf(enc, MS_FILE_WORD, "wrong", c.table));
    }
    // A missing stream is no password matter.
    EXPECT_EQ(MsOleCompError::CANNOT_OPEN_STREAM,
              errorOf(crypt("word_rc4.doc"), MS_FILE_WORD, "Secret1", "Nothing"));
}

TEST(DocDecryptor, EachBlockHasItsOwnKey)
{
    // Block 1 of the table stream decrypts with the key of block 1, not
    // with the key stream of block 0 running on.
    const std::string enc = crypt("word_rc4.doc");
    MsOleCompFile f(MS_FILE_WORD);
    f.setPassword("Secret1");
    ASSERT_TRUE(f.OLEopen(enc.c_str()));
    std::string raw = plainStream(enc, "WordDocument");
    std::string plain = decrypted(enc, MS_FILE_WORD, "Secret1", "WordDocument");
    // Bytes 512 to 1023 are cut out below through iterators, which would run past the end of a
    // shorter stream.
    ASSERT_GT(raw.size(), 1024u);
    // The password check comes first, since getDocStream is asked right after it for the verifier
    // info that GeneratePreKey needs.
    f.verifyPassword("Secret1");
    // The static_cast holds because f was made for MS_FILE_WORD, which gives a DocDecryptor. The
    // stream stays with the decryptor and is not deleted here.
    const DocDecryptStream* ds = static_cast<DocDecryptor*>(f.getDecryptor())->getDocStream();
    ASSERT_TRUE(ds != nullptr);
    RC4_40bit rc4;
    std::vector<unsigned char> pre = rc4.GeneratePreKey("Secret1", ds->getVerifierInfo());
    std::vector<unsigned char> block1(raw.begin() + 512, raw.begin() + 1024), out;
    rc4.decrypt(block1, out, rc4.GeneratePostKey(pre, 1));
    EXPECT_EQ(plain.substr(512, 512), std::string(out.begin(), out.end()));
    // The counter-check: one decrypt call over 1024 bytes with the key of block 0. Its second half
    // uses bytes 512 to 1023 of that key stream and must not give the plain text of block 1.
    std::vector<unsigned char> both(raw.begin(), raw.begin() + 1024);
    rc4.decrypt(both, out, rc4.GeneratePostKey(pre, 0));
    EXPECT_NE(plain.substr(512, 512), std::string(out.begin() + 512, out.end()));
}

TEST(DocDecryptor, SummaryProperties)
{
    const Properties expected = plainProperties(fixture("office/sample.doc"));
    // With an empty title the comparisons below could succeed without any property having been
    // read.
    ASSERT_FALSE(expected.title.empty());
    // RC4 CryptoAPI: the SummaryInformation set comes from "encryption".
    {
        MsOleCompFile f(MS_FILE_WORD);
        f.setPassword(UnicodeString::fromUTF8("p\xc3\xa4ss"));
        ASSERT_TRUE(f.OLEopen(crypt("word_capi.doc").c_str()));
        ZtOleDirPath si = path1("\005SummaryInformation");
        // There is no plain SummaryInformation stream in this file, so the properties read next
        // can only come from the encrypted copy.
        EXPECT_FALSE(f.hasPlainStream(&si));
        Properties p = propertiesOf(&f);
        EXPECT_EQ(expected.title, p.title);
        EXPECT_EQ(expected.subject, p.subject);
        EXPECT_EQ(expected.author, p.author);
        EXPECT_EQ(expected.keywords, p.keywords);
        // The document summary is never taken from there: it is plain.
        ZtOleDirPath dsi = path1("\005DocumentSummaryInformation");
        EXPECT_FALSE(f.getDecryptor()->isEncryptedStream(&dsi));
        std::unique_ptr<ZtOleCompStream> s(f.OLEopenStream(&dsi));
        ASSERT_TRUE(s != nullptr);
        EXPECT_EQ(plainStream(crypt("word_capi.doc"), "\005DocumentSummaryInformation"),
                  readAll(s.get()));
    }
    // A wrong password reaches the property reader's caller.
    {
        MsOleCompFile f(MS_FILE_WORD);
        f.setPassword("wrong");
        ASSERT_TRUE(f.OLEopen(crypt("word_capi.doc").c_str()));
        // The property reader must let the error pass. Were it swallowed, the caller would get
        // empty properties and not learn that the password is wrong.
        try {
            propertiesOf(&f);
            ADD_FAILURE();
        } catch (const MsOleCompError& e) {
            EXPECT_TRUE(e.isWrongPassword());
        }
    }
    // RC4 keeps the properties plain; the password is checked apart.
    {
        MsOleCompFile f(MS_FILE_WORD);
        f.setPassword("wrong");
        ASSERT_TRUE(f.OLEopen(crypt("word_rc4.doc").c_str()));
        EXPECT_EQ(expected.title, propertiesOf(&f).title);
        // Since the title was read in spite of the wrong password, readable properties say nothing
        // about the password; a caller has to ask verifyPassword.
        EXPECT_NE(MsOleCompError::NO_ERROR, f.verifyPassword(f.getPassword()));
    }
    // A document without property sets: empty, no error.
    {
        MsOleCompFile f(MS_FILE_WORD);
        f.setPassword("Secret1");
        ASSERT_TRUE(f.OLEopen(fixture("basic.cfb").c_str()));
        ZtOleDirPath si = path1("\005SummaryInformation");
        // Checked only when basic.cfb has no plain property stream, because with one a title could
        // rightly appear.
        if (!f.hasPlainStream(&si)) {
            EXPECT_TRUE(propertiesOf(&f).title.empty());
        }
    }
}

TEST(DocDecryptor, PlainDocumentAndStoragesStayAsStored)
{
    const std::string plain = fixture("office/sample.doc");
    MsOleCompFile f(MS_FILE_WORD);
    // A password set for a plain document must change nothing: no error, and the stream reads as
    // stored.
    f.setPassword("anything");
    ASSERT_TRUE(f.OLEopen(plain.c_str()));
    EXPECT_FALSE(f.isEncrypted());
    EXPECT_EQ(plainStream(plain, "WordDocument"),
              decrypted(plain, MS_FILE_WORD, "x", "WordDocument"));
    // Embedded objects live in storages, which are never decrypted.
    MsOleCompFile e(MS_FILE_WORD);
    ASSERT_TRUE(e.OLEopen(crypt("word_rc4.doc").c_str()));
    // The last name is one that is decrypted in the root. Here the depth of 3 decides, and the
    // stream stays as stored.
    ZtOleDirPath inStorage = {3, {"ObjectPool", "_1", "WordDocument", nullptr}};
    EXPECT_FALSE(e.getDecryptor()->isEncryptedStream(&inStorage));
    ZtOleDirPath data = {1, {"Data", nullptr, nullptr, nullptr}};
    EXPECT_TRUE(e.getDecryptor()->isEncryptedStream(&data));
    EXPECT_EQ(nullptr, e.OLEopenStorage(nullptr, "ObjectPool"));
}

TEST(DocDecryptor, UnsupportedVersionAndDamagedHeaders)
{
    EXPECT_EQ(MsOleCompError::UNSUPPORTED_VERSION,
              errorOf(crypt("word_badversion.doc"), MS_FILE_WORD, "Secret1", "WordDocument"));

    // lKey patched in the FIB of the RC4 file: below 48 and past the table.
    std::string file = readFile(crypt("word_rc4.doc"));
    // Finds the WordDocument stream inside the compound file without following its sectors. This
    // works because the first 68 bytes are stored unencrypted, so the 32 bytes read through
    // plainStream occur in the file as they are.
    std::string fib = plainStream(crypt("word_rc4.doc"), "WordDocument").substr(0, 32);
    size_t at = file.find(fib);
    ASSERT_NE(std::string::npos, at);
    // 47 is one byte less than the 48 of the 40-bit RC4 header. The two large values lie past the
    // table, and 0xFFFFFFF0 would also be -16 if taken as a signed number.
    for (uint32_t lKey : {0u, 47u, 0x7FFFFFF0u, 0xFFFFFFF0u}) {
        std::string bad = file;
        for (int k = 0; k < 4; ++k)
            bad[at + 14 + k] = static_cast<char>(lKey >> (8 * k));
        std::istringstream in(bad);
        // io wraps in, and f reads through io, so both are declared before f and outlive it.
        OleCompNS::ZtKvStreamIOobj io(&in);
        MsOleCompFile f(MS_FILE_WORD);
        f.setPassword("Secret1");
        ASSERT_TRUE(f.OLEopen(&io));
        ZtOleDirPath p = path1("WordDocument");
        try {
            std::unique_ptr<ZtOleCompStream> s(f.OLEopenStream(&p));
            ADD_FAILURE() << lKey;
        } catch (const MsOleCompError& e) {
            EXPECT_EQ(MsOleCompError::CANNOT_READ_STREAM, e.getCode()) << lKey;
        }
    }
}

// ---- Excel ------------------------------------------------------------------------

struct XlsCase {
    const char* name;
    const char* password;
};

// The password that opens the stream. For the last entry it is deliberately not the one the file
// was protected with.
const XlsCase kXlsCases[] = {
    {"xls_xor", "xorpass"},
    {"xls_rc4", "Secret1"},
    {"xls_capi", "Secret1"},
    {"xls_capi40", "Secret1"},
    // Protected with the default password: any password opens it.
    {"xls_default", "whatever"},
};

TEST(XlsDecryptor, FilePassVariantsGiveThePlainWorkbook)
{
    for (const XlsCase& c : kXlsCases) {
        SCOPED_TRACE(c.name);
        const std::string enc = crypt(std::string(c.name) + ".xls");
        const std::string expected = readFile(crypt(std::string(c.name) + ".Workbook"));
        ASSERT_GT(expected.size(), 1024u); // the RC4 key changes at 1024 bytes
        int size = 0;
        std::string wb = decrypted(enc, MS_FILE_EXCEL, c.password, "Workbook", &size);
        EXPECT_EQ(expected, wb);
        EXPECT_EQ(static_cast<int>(expected.size()), size);
        // FILEPASS reads as 0x00E4 right after the BOF.
        const unsigned bofLength =
            static_cast<unsigned char>(wb[2]) | (static_cast<unsigned char>(wb[3]) << 8);
        // The record is still there under another type and is not cut out, so the records behind
        // it keep their offsets.
        EXPECT_EQ('\xe4', wb[4 + bofLength]);
        EXPECT_EQ('\0', wb[5 + bofLength]);

        MsOleCompFile f(MS_FILE_EXCEL);
        ASSERT_TRUE(f.OLEopen(enc.c_str()));
        EXPECT_TRUE(f.isEncrypted());
        // This holds for xls_default too, although its stream opened with "whatever". Opening
        // falls back to the default password, while verifyPassword judges the password it is
        // given.
        EXPECT_EQ(MsOleCompError::PASSWORD_INVALID, f.verifyPassword("wrong"));
    }
    EXPECT_EQ(MsOleCompError::PASSWORD_INVALID,
              errorOf(crypt("xls_rc4.xls"), MS_FILE_EXCEL, "wrong", "Workbook"));
    EXPECT_EQ(MsOleCompError::PASSWORD_INVALID,
              errorOf(crypt("xls_xor.xls"), MS_FILE_EXCEL, "", "Workbook"));
    MsOleCompFile f(MS_FILE_EXCEL);
    ASSERT_TRUE(f.OLEopen(crypt("xls_rc4.xls").c_str()));
    EXPECT_EQ(MsOleCompError::NO_ERROR, f.verifyPassword("Secret1"));
}

TEST(XlsDecryptor, Excel95BookIsDecryptedAsAWorkbook)
{
    // Excel 5/95 keeps its records in "Book" and writes FILEPASS as the XOR
    // key and verifier alone; the records are obfuscated by the same rules.
    const std::string enc = crypt("xls95_xor.xls");
    const std::string expected = readFile(crypt("xls95_xor.Book"));
    int size = 0;
    EXPECT_EQ(expected, decrypted(enc, MS_FILE_EXCEL, "xorpass", "Book", &size));
    EXPECT_EQ(static_cast<int>(expected.size()), size);
    MsOleCompFile f(MS_FILE_EXCEL);
    ASSERT_TRUE(f.OLEopen(enc.c_str()));
    EXPECT_TRUE(f.isEncrypted());
    EXPECT_EQ(MsOleCompError::NO_ERROR, f.verifyPassword("xorpass"));
    EXPECT_EQ(MsOleCompError::PASSWORD_INVALID, f.verifyPassword("wrong"));
    EXPECT_EQ(MsOleCompError::PASSWORD_INVALID, errorOf(enc, MS_FILE_EXCEL, "wrong", "Book"));
    // The two stream names are not interchangeable: asking an Excel 95 file for "Workbook" is a
    // missing stream, even with the right password.
    EXPECT_EQ(MsOleCompError::CANNOT_OPEN_STREAM,
              errorOf(enc, MS_FILE_EXCEL, "xorpass", "Workbook"));
}

TEST(XlsDecryptor, CryptoApiSummaryAndPlainWorkbooks)
{
    MsOleCompFile f(static_cast<MsFileType>(7)); // any other type is Excel
    f.setPassword("Secret1");
    ASSERT_TRUE(f.OLEopen(crypt("xls_capi.xls").c_str()));
    // Shows no more than that a decryptor exists; the cast on the next line settles which kind an
    // unknown file type gets.
    EXPECT_EQ(MS_FILE_EXCEL, f.getDecryptor() ? MS_FILE_EXCEL : MS_FILE_WORD);
    ASSERT_TRUE(dynamic_cast<XlsDecryptor*>(f.getDecryptor()) != nullptr);
    Properties p = propertiesOf(&f);
    EXPECT_EQ("Caf\xc3\xa9 budget", p.title);
    EXPECT_EQ(plainProperties(fixture("office/sample.xls")).author, p.author);

    MsOleCompFile plain(MS_FILE_EXCEL);
    plain.setPassword("x");
    ASSERT_TRUE(plain.OLEopen(fixture("office/sample.xls").c_str()));
    EXPECT_FALSE(plain.isEncrypted());
    EXPECT_EQ(MsOleCompError::NOT_ENCRYPTED, plain.verifyPassword("x"));
    EXPECT_EQ(plainStream(fixture("office/sample.xls"), "Workbook"),
              decrypted(fixture("office/sample.xls"), MS_FILE_EXCEL, "x", "Workbook"));
    // No "Workbook" at all counts as encrypted, and its check answers 2.
    MsOleCompFile none(MS_FILE_EXCEL);
    ASSERT_TRUE(none.OLEopen(fixture("office/sample.doc").c_str()));
    // So isEncrypted alone does not prove that a password would help; the code from verifyPassword
    // tells a missing stream from a protected one.
    EXPECT_TRUE(none.isEncrypted());
    EXPECT_EQ(MsOleCompError::CANNOT_OPEN_STREAM, none.verifyPassword("x"));
}

namespace {

// Writes type and length low byte first: a FILEPASS with a 6-byte body starts 2F 00 06 00. The
// length field takes 16 bits, so a body must stay below 65536 bytes.
std::string biff(uint16_t type, const std::string& body)
{
    std::string r;
    r += static_cast<char>(type & 0xFF);
    r += static_cast<char>(type >> 8);
    r += static_cast<char>(body.size() & 0xFF);
    r += static_cast<char>(body.size() >> 8);
    return r + body;
}

// Tries placement and parsing of FILEPASS without a password or file; the decryptor gets a null
// file, so the record reader has to suffice. Returned and thrown codes come back the same way,
// which lets one table hold both. A record stored through out outlives the stream and reader made
// here, so callers look only at the verifier info already parsed.
int checkFilePass(const std::string& stream, std::unique_ptr<XlsDecryptRecord>* out = nullptr)
{
    MsOleBufferdStream s(std::vector<unsigned char>(stream.begin(), stream.end()));
    XlsBiffRecord record(&s);
    XlsDecryptor d(nullptr);
    try {
        return d.checkFILEPASS(record, out);
    } catch (const MsOleCompError& e) {
        return e.getCode();
    }
}

} // namespace

TEST(XlsDecryptor, FilePassPlacementAndRecords)
{
    const std::string bof = biff(0x0809, std::string(16, '\0'));
    // The body is the method word 0, then the key 0x1234 and the verifier 0x5678, each low byte
    // first.
    const std::string xorPass = biff(0x002F, std::string("\0\0\x34\x12\x78\x56", 6));
    // The codes tell the stages apart. 8 means that no FILEPASS stands where it must, directly
    // after the BOF or after a single WRITEPROT; 9 is an unsupported method or version; 209 is an
    // invalid offset, given when the body is too short for its fields.
    struct Case {
        std::string stream;
        int code;
    } cases[] = {
        {bof + xorPass, 0},
        {bof + biff(0x0086, "") + xorPass, 0},
        {bof + biff(0x0042, "\xe4\x04") + xorPass, 8}, // only WRITEPROT may stand between
        {bof + biff(0x0086, "") + biff(0x0086, "") + xorPass, 8},
        {bof, 8},
        {"", 8},
        {bof + biff(0x002F, std::string("\x02\0", 2)), 9}, // unknown method
        {bof + biff(0x002F, std::string("\x01\0\x05\0\x02\0", 6)), 9},
        {bof + biff(0x002F, std::string("\x01\0\x01\0\x01\0", 6)), 209}, // RC4 fields outside
        {bof + biff(0x002F, std::string("\0\0", 2)), 209},
    };
    for (const Case& c : cases) {
        std::unique_ptr<XlsDecryptRecord> made;
        EXPECT_EQ(c.code, checkFilePass(c.stream, &made)) << c.stream.size();
        // On any error the caller's pointer must stay empty, so a half-parsed record is never
        // handed out.
        EXPECT_EQ(c.code == 0, made != nullptr);
        // Codes 9 and 209 stem from the record's body, so the call that asks for no record is
        // compared only where placement decides the outcome.
        if (c.code == 0 || c.code == 8) {
            EXPECT_EQ(c.code, checkFilePass(c.stream));
        }
    }

    // A CryptoAPI header size that points past the record is refused.
    std::string capi("\x01\0\x04\0\x02\0\x04\0\0\0\xff\0\0\0", 14);
    // The last four of the 14 bytes above state a header size of 255, but only these 40 bytes
    // follow.
    capi += std::string(40, '\0');
    std::unique_ptr<XlsDecryptRecord> r;
    EXPECT_EQ(209, checkFilePass(bof + biff(0x002F, capi), &r));

    // The XOR record carries key and verifier.
    ASSERT_EQ(0, checkFilePass(bof + xorPass, &r));
    EXPECT_EQ(0x1234, r->getVerifierInfo()->xorKey);
    EXPECT_EQ(0x5678, r->getVerifierInfo()->xorVerifier);

    // Types keep only the bits that tell records apart; a length above
    // 8224 ends the records.
    std::string recs = biff(0x0809, "") + biff(0x0406, "") + biff(0x01B6, "") + biff(0x0862, "") +
                       biff(0x1001, "") + std::string("\x10\x00\x21\x20", 4);
    // The last header in recs has type 0x0010 and length 0x2021 = 8225, one more than allowed, so
    // five records are expected. Of their types 0x0809 shrinks to 0x0009 and 0x0406 to 0x0006,
    // while the other three stay whole.
    MsOleBufferdStream rs(std::vector<unsigned char>(recs.begin(), recs.end()));
    XlsBiffRecord reader(&rs);
    reader.Seek(0);
    std::vector<unsigned> types;
    while (reader.GetRecord() == 0) {
        types.push_back(reader.getType());
        reader.SkipRecord();
    }
    EXPECT_EQ((std::vector<unsigned>{0x0009, 0x0006, 0x01B6, 0x0862, 0x1001}), types);
    // A length that is refused looks to the caller like the end of the stream: the loop stops and
    // the type reads REC_EOF.
    EXPECT_EQ(XlsBiffRecord::REC_EOF, reader.getType());
}

TEST(XlsDecryptor, XorArrayIndexFollowsTheRecordEnd)
{
    // One record of length 10 at position 100: its first encrypted byte
    // uses array position (100 + 4 + 10) mod 16 = 2.
    const char* pw = "abc";
    unsigned char array[16];
    XorMethod1::createXorArray_Method1(reinterpret_cast<const unsigned char*>(pw), 3, array);
    std::string stream(100, '\0');
    std::string body = "0123456789";
    std::string encBody = body;
    XorMethod1::doEncryptData_Method1(reinterpret_cast<unsigned char*>(&encBody[0]), 10, array, 2);
    // The first record takes 4 + 96 = 100 bytes, which puts the encrypted one at position 100, as
    // the index calculation assumes.
    stream = biff(0x0809, std::string(96, '\0')) + biff(0x0204, encBody) + biff(0x000A, "");
    MsOleBufferdStream src(std::vector<unsigned char>(stream.begin(), stream.end()));
    XlsDecryptRecordXOR record;
    std::vector<unsigned char> out;
    // setup comes before decrypt and gets the password; both work with the same out. There is no
    // FILEPASS in this stream, so the XOR array has to come from the password alone.
    record.setup(&src, "abc", out);
    record.decrypt(&src, out);
    // The body lies behind the 4-byte record header, at 104 to 113. An array index off by one
    // would garble all ten characters' keys.
    EXPECT_EQ(body, std::string(out.begin() + 104, out.begin() + 114));
}

// ---- PowerPoint -------------------------------------------------------------------

TEST(PptDecryptor, StreamsReadAsThePlainPresentation)
{
    const std::string enc = crypt("ppt_capi.ppt");
    struct Case {
        const char* stream;
        const char* expected;
    } cases[] = {
        {"Current User", "ppt_capi.CurrentUser"},
        {"PowerPoint Document", "ppt_capi.Document"},
        {"Pictures", "ppt_capi.Pictures"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stream);
        int size = 0;
        const std::string expected = readFile(crypt(c.expected));
        EXPECT_EQ(expected, decrypted(enc, MS_FILE_POWERPOINT, "Secret1", c.stream, &size));
        EXPECT_EQ(static_cast<int>(expected.size()), size);
    }
    // The Current User token reads as the plain one.
    std::string cu = decrypted(enc, MS_FILE_POWERPOINT, "Secret1", "Current User");
    // Offset 12 is the 8-byte record header plus a 4-byte size. Read low byte first, the token is
    // 0xE391C05F after decryption and 0xF3D1C4DF as stored, the two values that PptCurrentUserAtom
    // tells apart.
    EXPECT_EQ(std::string("\x5F\xC0\x91\xE3", 4), cu.substr(12, 4));
    EXPECT_EQ(std::string("\xDF\xC4\xD1\xF3", 4), plainStream(enc, "Current User").substr(12, 4));

    EXPECT_EQ(MsOleCompError::PASSWORD_INVALID,
              errorOf(enc, MS_FILE_POWERPOINT, "wrong", "PowerPoint Document"));
    MsOleCompFile f(MS_FILE_POWERPOINT);
    f.setPassword("Secret1");
    ASSERT_TRUE(f.OLEopen(enc.c_str()));
    EXPECT_TRUE(f.isEncrypted());
    EXPECT_EQ(MsOleCompError::NO_ERROR, f.verifyPassword("Secret1"));
    // The direct check passes on the cipher's OTHER_ERROR, whereas opening a stream with the same
    // wrong password gave PASSWORD_INVALID.
    EXPECT_EQ(MsOleCompError::OTHER_ERROR, f.verifyPassword("wrong"));
    Properties p = propertiesOf(&f);
    EXPECT_EQ("Slide show", p.title);
    // With an encrypted summary every stream counts as encrypted; one
    // without a decrypted form cannot be opened.
    ZtOleDirPath comp = path1("\001CompObj");
    EXPECT_THROW(f.OLEopenStream(&comp), MsOleCompError);
}

TEST(PptDecryptor, ReadsAcrossPersistObjectsAndEdits)
{
    // Two edits; the newer persist directory moves id 2. Reads of every
    // piece size cross the objects' boundaries.
    const std::string enc = crypt("ppt_edits.ppt");
    const std::string expected = readFile(crypt("ppt_edits.Document"));
    // Pieces of 1 byte make reads start at every position inside an object, while 4096 bytes can
    // cover several objects in one read. The result must not depend on the size.
    for (unsigned piece : {1u, 7u, 64u, 4096u}) {
        MsOleCompFile f(MS_FILE_POWERPOINT);
        f.setPassword("Secret1");
        ASSERT_TRUE(f.OLEopen(enc.c_str()));
        ZtOleDirPath p = path1("PowerPoint Document");
        std::unique_ptr<ZtOleCompStream> s(f.OLEopenStream(&p));
        ASSERT_TRUE(s != nullptr);
        EXPECT_EQ(expected, readAll(s.get(), piece)) << piece;
        // Seeking back into an object decrypts it again from its start.
        EXPECT_EQ(5, s->OLEseek(5, 0));
        unsigned char b[4];
        ASSERT_EQ(4, s->OLEread(b, 4));
        EXPECT_EQ(expected.substr(5, 4), std::string(reinterpret_cast<char*>(b), 4));
        // Origin 2 with offset 0 goes to the end, so the position returned is the stream's size
        // and the next read gets 0 bytes.
        EXPECT_EQ(static_cast<int>(expected.size()), s->OLEseek(0, 2));
        EXPECT_EQ(0, s->OLEread(b, 4));
        EXPECT_THROW(s->OLEread(b, static_cast<unsigned>(-1)), MsOleCompError);
    }
}

TEST(PptDecryptor, DefaultPasswordAndPlainPresentations)
{
    // The stream is present in the file and readable through the base class. That MsOleCompFile
    // refuses to open it in the test above is therefore not due to a missing stream.
    EXPECT_EQ(plainStream(crypt("ppt_capi.ppt"), "\001CompObj").size(), 57u);
    std::string a =
        decrypted(crypt("ppt_default.ppt"), MS_FILE_POWERPOINT, "anything", "PowerPoint Document");
    std::string b =
        decrypted(crypt("ppt_default.ppt"), MS_FILE_POWERPOINT, "", "PowerPoint Document");
    EXPECT_EQ(a, b);
    // Only the front part, as long as the plain stream, is compared, because the decrypted stream
    // may go on after it.
    EXPECT_EQ(plainStream(fixture("office/sample.ppt"), "PowerPoint Document"),
              a.substr(0, plainStream(fixture("office/sample.ppt"), "PowerPoint Document").size()));

    MsOleCompFile f(MS_FILE_POWERPOINT);
    f.setPassword("x");
    ASSERT_TRUE(f.OLEopen(fixture("office/sample.ppt").c_str()));
    EXPECT_FALSE(f.isEncrypted());
    // A plain presentation answers OTHER_ERROR here, where a plain workbook answers NOT_ENCRYPTED,
    // so callers should ask isEncrypted first to tell a plain file from a wrong password.
    EXPECT_EQ(MsOleCompError::OTHER_ERROR, f.verifyPassword("x"));
    EXPECT_EQ(
        plainStream(fixture("office/sample.ppt"), "PowerPoint Document"),
        decrypted(fixture("office/sample.ppt"), MS_FILE_POWERPOINT, "x", "PowerPoint Document"));
}

TEST(PptRecords, CurrentUserAndDirectoryRules)
{
    // Builds a record of type 0x0FF6 with the stated length 20: size, token, a zero word, the name
    // length and 6 zero bytes, 4 + 4 + 4 + 2 + 6 = 20. The name itself is not appended, whatever
    // length is stated.
    auto atom = [](uint32_t token, uint16_t lenUserName) {
        std::string b("\0\0\xF6\x0F\x14\0\0\0", 8);
        auto put32 = [&](uint32_t v) {
            for (int k = 0; k < 4; ++k)
                b += static_cast<char>(v >> (8 * k));
        };
        put32(20);
        put32(token);
        put32(0);
        b += static_cast<char>(lenUserName & 0xFF);
        b += static_cast<char>(lenUserName >> 8);
        b += std::string(6, '\0');
        return b;
    };
    struct Case {
        uint32_t token;
        uint16_t len;
        // Handed to PptCurrentUserAtom: true lets the encrypted token 0xF3D1C4DF through. The
        // plain token passes without it, and a token that is neither fails even with it.
        bool allow;
        bool ok;
    } cases[] = {
        {0xE391C05F, 4, false, true},   {0xF3D1C4DF, 4, true, true},  {0xF3D1C4DF, 4, false, false},
        {0xE391C05F, 256, true, false}, {0x12345678, 4, true, false},
    };
    for (const Case& c : cases) {
        std::string b = atom(c.token, c.len);
        MsOleBufferdStream s(std::vector<unsigned char>(b.begin(), b.end()));
        PptCurrentUserAtom a(c.allow);
        try {
            EXPECT_TRUE(PptUtil::parseRecord(&s, a, 0, nullptr, nullptr, false));
            EXPECT_TRUE(c.ok) << std::hex << c.token;
        } catch (const MsOleCompError& e) {
            EXPECT_FALSE(c.ok) << std::hex << c.token;
            EXPECT_EQ(MsOleCompError::INVALID_RECORD, e.getCode());
            EXPECT_EQ("CurrentUserAtom", utf8(e.getDetail()));
        }
    }

    // One entry word for ids 1, 2 and 3, then id 5 twice: the first stays.
    std::string d("\0\0\x72\x17\x18\0\0\0", 8);
    // An entry word holds the first id in its low 20 bits and the number of offsets above them. 1
    // | 3 << 20 gives ids 1, 2 and 3 the offsets 100, 200 and 300. The six words fill the 24 bytes
    // that the header states.
    const uint32_t words[] = {1u | (3u << 20), 100, 200, 300, 5u | (1u << 20), 500};
    for (uint32_t w : words)
        for (int k = 0; k < 4; ++k)
            d += static_cast<char>(w >> (8 * k));
    std::string more("\0\0\x72\x17\x08\0\0\0", 8);
    const uint32_t words2[] = {5u | (1u << 20), 999};
    for (uint32_t w : words2)
        for (int k = 0; k < 4; ++k)
            more += static_cast<char>(w >> (8 * k));
    std::string both = d + more;
    MsOleBufferdStream s(std::vector<unsigned char>(both.begin(), both.end()));
    PptPersistDirectory dir;
    ASSERT_TRUE(PptUtil::parseRecord(&s, dir, 0, nullptr, nullptr, true));
    // The second record adds to the same directory and must not replace id 5. This suits a walk
    // from the newest edit back to older ones, where the entry met first is the valid one.
    ASSERT_TRUE(
        PptUtil::parseRecord(&s, dir, static_cast<int64_t>(d.size()), nullptr, nullptr, true));
    EXPECT_EQ(200u, dir.getPersistObjStreamPos(2));
    EXPECT_EQ(500u, dir.getPersistObjStreamPos(5));
    // An id without an entry gives 0xFFFFFFFF and no error, so a caller has to test for that value
    // before using the result as an offset.
    EXPECT_EQ(0xFFFFFFFFu, dir.getPersistObjStreamPos(4));
    // A word that promises more offsets than the record holds.
    std::string cut("\0\0\x72\x17\x08\0\0\0\x01\0\x30\0\x10\0\0\0", 16);
    // The entry word is 0x00300001: id 1 with three offsets, while the 8-byte body has room for
    // just one after the word.
    MsOleBufferdStream cs(std::vector<unsigned char>(cut.begin(), cut.end()));
    PptPersistDirectory bad;
    EXPECT_THROW(PptUtil::parseRecord(&cs, bad, 0, nullptr, nullptr, true), MsOleCompError);
}

TEST(PptRecords, PicturePieces)
{
    EXPECT_EQ(34, PptDecryptPicturesStream::getPictExHeaderSize(0xF01A));
    EXPECT_EQ(34, PptDecryptPicturesStream::getPictExHeaderSize(0xF01C));
    EXPECT_EQ(1, PptDecryptPicturesStream::getPictExHeaderSize(0xF01E));
    // A PNG blip with odd instance: 8 + 16 + 16 + 1 bytes, then the rest.
    struct Probe : PptDecryptPicturesStream {
        using PptDecryptPicturesStream::streamExtents;
    } p;
    // The record spans 100 to 200, 8 header bytes plus 92. The header ends at 108, the two 16-byte
    // pieces share one extent up to 140, the single byte ends at 141, and the rest runs to 200.
    p.setConvertInfoSet(PptExtentCnvInf(100, 200, 0), MSORecordHeader(0xF01E, 0, 0x6E1, 92));
    std::vector<std::pair<int64_t, int64_t>> got;
    for (const PptExtentCnvInf& e : p.getStreamExtents())
        got.push_back({e.start, e.end});
    EXPECT_EQ(
        (std::vector<std::pair<int64_t, int64_t>>{{100, 108}, {108, 140}, {140, 141}, {141, 200}}),
        got);
    // A record too short for its pieces ends them at its end.
    Probe q;
    // The record is 8 + 12 = 20 bytes long. The 16-byte piece would end at 24 and is cut at 20, so
    // nothing is left for the 34-byte header or the rest, and no empty extents appear.
    q.setConvertInfoSet(PptExtentCnvInf(0, 20, 0), MSORecordHeader(0xF01A, 0, 0, 12));
    got.clear();
    for (const PptExtentCnvInf& e : q.getStreamExtents())
        got.push_back({e.start, e.end});
    EXPECT_EQ((std::vector<std::pair<int64_t, int64_t>>{{0, 8}, {8, 20}}), got);
}

TEST(PptRecords, EditChainThatComesBackEnds)
{
    // A persist directory at 0, then a UserEditAtom at 16 whose previous
    // edit is itself: the walk reads it once and stops.
    auto put32 = [](std::string& b, uint32_t v) {
        for (int k = 0; k < 4; ++k)
            b += static_cast<char>(v >> (8 * k));
    };
    std::string s("\0\0\x72\x17\x08\0\0\0", 8);
    put32(s, 1u | (1u << 20));
    put32(s, 0);
    s += std::string("\0\0\xF5\x0F\x20\0\0\0", 8);
    // The third field is the previous edit's offset, 16, which is this atom's own position; the
    // fourth, 0, is the offset of the directory. Six words and the two 4-byte values after them
    // make the stated 32 bytes.
    const uint32_t fields[] = {256, 0x03000000, 16, 0, 1, 1};
    for (uint32_t f : fields)
        put32(s, f);
    s += std::string(4, '\0'); // lastView and unused
    put32(s, 7);               // encryptSessionPersistIdRef
    MsOleBufferdStream st(std::vector<unsigned char>(s.begin(), s.end()));
    PptUserEditAtom last(true);
    PptPersistDirectory dir;
    PptExtentSet extents;
    // The walk has to notice the offset it has already visited, or it would follow the edit back
    // to itself without end.
    EXPECT_TRUE(PptUtil::getPersistDirectory(&st, last, 16, dir, &extents));
    EXPECT_EQ(7u, last.encryptSessionPersistIdRef);
    // 0 is a real position here, that of id 1 in the directory, and differs from the 0xFFFFFFFF of
    // a missing id.
    EXPECT_EQ(0u, dir.getPersistObjStreamPos(1));
    // Offsets outside the stream read nothing.
    EXPECT_FALSE(PptUtil::getPersistDirectory(&st, last, 1000, dir, nullptr));
    // A UserEditAtom of 28 bytes has no encryption session.
    std::string shortEdit =
        s.substr(0, 16) + std::string("\0\0\xF5\x0F\x1C\0\0\0", 8) + s.substr(24, 28);
    // shortEdit states 0x1C = 28 bytes and stops before the last word, so
    // encryptSessionPersistIdRef is not read and keeps the value 0xFFFF, which marks a missing
    // session.
    MsOleBufferdStream st2(std::vector<unsigned char>(shortEdit.begin(), shortEdit.end()));
    PptUserEditAtom edit(true);
    ASSERT_TRUE(PptUtil::parseRecord(&st2, edit, 16, nullptr, nullptr, false));
    EXPECT_EQ(0xFFFFu, edit.encryptSessionPersistIdRef);
}

TEST(MsOleCompFile, DecryptorKindsAndPlainBinding)
{
    MsOleCompFile f(MS_FILE_WORD);
    EXPECT_TRUE(dynamic_cast<DocDecryptor*>(f.getDecryptor()) != nullptr);
    // Replaces the decryptor of an existing file object, so a pointer fetched before has to be
    // fetched again. It also works on an open file, as the switch back to Word below shows.
    f.setupDecryptor(MS_FILE_POWERPOINT);
    EXPECT_TRUE(dynamic_cast<PptDecryptor*>(f.getDecryptor()) != nullptr);
    EXPECT_EQ(MS_FILE_POWERPOINT, f.getFileType());
    ASSERT_TRUE(f.OLEopen(crypt("word_rc4.doc").c_str()));
    f.setupDecryptor(MS_FILE_WORD);
    // A caller's stream object bound without decryption reads as stored.
    OleCompNS::ZtOleCompStream s(&f);
    ZtOleDirPath p = path1("WordDocument");
    // openStream binds the stream object given and leaves the bytes encrypted, unlike
    // OLEopenStream. A missing name makes it return false, where OLEopenStream throws.
    ASSERT_TRUE(f.openStream(&s, &p));
    EXPECT_EQ(plainStream(crypt("word_rc4.doc"), "WordDocument"), readAll(&s));
    ZtOleDirPath none = path1("None");
    EXPECT_FALSE(f.openStream(&s, &none));
}

TEST(DocDecryptor, StatedSizesBeyondTheFileEndInAnError)
{
    // Directory entries whose sizes claim far more than the file holds:
    // an error, never an allocation of the stated size.
    const std::string file = readFile(crypt("word_rc4.doc"));
    for (const char* name : {"WordDocument", "1Table"}) {
        // Directory entries store names as UTF-16LE, so each letter is followed by a 0 byte. The
        // name stands at the start of its entry, which makes the hit the base for the size field
        // at offset 120.
        std::string utf16;
        for (const char* c = name; *c; ++c) {
            utf16 += *c;
            utf16 += '\0';
        }
        size_t at = file.find(utf16);
        ASSERT_NE(std::string::npos, at) << name;
        std::string bad = file;
        // The four bytes F0 FF FF 7F, low byte first, are 0x7FFFFFF0, close to 2 GB and still
        // positive as a signed 32-bit number.
        bad[at + 120] = '\xF0';
        bad[at + 121] = bad[at + 122] = '\xFF';
        bad[at + 123] = '\x7F';
        std::istringstream in(bad);
        OleCompNS::ZtKvStreamIOobj io(&in);
        MsOleCompFile f(MS_FILE_WORD);
        f.setPassword("Secret1");
        ASSERT_TRUE(f.OLEopen(&io));
        ZtOleDirPath p = path1(name);
        // Naming MsOleCompError matters: a bad_alloc from trying to reserve the stated size would
        // fail the test. The temporary unique_ptr frees the stream if one is returned after all.
        EXPECT_THROW(std::unique_ptr<ZtOleCompStream>(f.OLEopenStream(&p)), MsOleCompError) << name;
    }
}

TEST(PptRecords, DumpsNameTheRecord)
{
    std::ostringstream text;
    DumpUtil dump(&text, 2);
    PptPersistDirectory dir;
    dir.dump(dump);
    // Width 5 puts two spaces before -42. The word follows in hexadecimal with no separator, which
    // gives the "  -420x1F" looked for below.
    dump.putLong(-42, false, 5);
    dump.putWord(static_cast<unsigned short>(0x1F), true);
    EXPECT_EQ(0u, text.str().find(".-[PersistDirectory]\n"));
    EXPECT_NE(std::string::npos, text.str().find("  -420x1F"));
}

namespace {

// A CryptSession10Container: the version, flags and header size words, the
// eight words of the encryption header, the provider name and the verifier.
std::string cryptSession(uint32_t keySize, const std::string& provider, bool terminated = true,
                         size_t cutVerifier = 0)
{
    // For the provider "Provider" the full body has 122 bytes: 12 for the first three words, 32
    // for the header, 16 + 2 for the name and 60 for the verifier with its two size words.
    std::string body;
    auto put32 = [&](uint32_t v) {
        for (int k = 0; k < 4; ++k)
            body += static_cast<char>(v >> (8 * k));
    };
    put32(0x00020002); // version
    put32(0x04);       // flags
    put32(0xDEAD);     // header size: not used to find the verifier
    const uint32_t header[] = {0x04, 0, 0x6801, 0x8004, keySize, 1, 0, 0};
    for (uint32_t v : header)
        put32(v);
    for (char c : provider) {
        body += c;
        body += '\0';
    }
    if (terminated)
        body += std::string(2, '\0');
    put32(16);
    for (int i = 0; i < 16; ++i)
        body += static_cast<char>(0x10 + i); // salt
    for (int i = 0; i < 16; ++i)
        body += static_cast<char>(0x40 + i); // encrypted verifier
    put32(20);
    for (int i = 0; i < 20; ++i)
        body += static_cast<char>(0x80 + i); // encrypted verifier hash
    // Cut before the length is computed, so the record still states its true size. The failure
    // then has to come from the verifier reader and not from a stream that ends too early.
    body.resize(body.size() - cutVerifier);
    std::string rec("\x0F\x00\x14\x2F", 4);
    const uint32_t len = static_cast<uint32_t>(body.size());
    for (int k = 0; k < 4; ++k)
        rec += static_cast<char>(len >> (8 * k));
    return rec + body;
}

// Gives n consecutive values, run(0x40, 16) being 40 to 4F, to match the fields that cryptSession
// fills in the same way.
std::vector<unsigned char> run(int from, int n)
{
    std::vector<unsigned char> v;
    for (int i = 0; i < n; ++i)
        v.push_back(static_cast<unsigned char>(from + i));
    return v;
}

} // namespace

TEST(PptRecords, CryptSession10ContainerParse)
{
    struct Case {
        uint32_t keySize;
        const char* provider;
        // The size after the default is applied. The header's own KeySize keeps the stated value,
        // so for the first two cases it stays 0 while getKeySize gives 40.
        int bits;
    } cases[] = {
        // A key size of 0 takes the provider's default.
        {0, "Microsoft Base Cryptographic Provider v1.0", 40},
        {0, "Some Other Provider", 40},
        {128, "Microsoft Enhanced Cryptographic Provider v1.0", 128},
        {56, "", 56}, // an empty provider name: the verifier follows its terminator
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.provider);
        const std::string rec = cryptSession(c.keySize, c.provider);
        MsOleBufferdStream s(std::vector<unsigned char>(rec.begin(), rec.end()));
        PptCryptSession10Container session;
        ASSERT_TRUE(PptUtil::parseRecord(&s, session, 0, nullptr, nullptr, false));
        EXPECT_EQ(0x00020002u, session.versionInfo);
        EXPECT_EQ(0x04u, session.flags);
        // The value exceeds the record by far and is still accepted, as the verifier is looked for
        // right after the name's terminator. The Excel reader, by contrast, refuses a header size
        // that points past its record.
        EXPECT_EQ(0xDEADu, session.headerSize);
        EXPECT_EQ(0x6801u, session.getEncryptionHeader().AlgID);
        EXPECT_EQ(0x8004u, session.getEncryptionHeader().AlgIDHash);
        EXPECT_EQ(c.keySize, session.getEncryptionHeader().KeySize);
        EXPECT_EQ(c.provider, utf8(session.getEncryptionHeader().CSPName));
        EXPECT_EQ(c.bits, session.getKeySize());
        EXPECT_EQ(run(0x10, 16), session.getEncryptionVerifier().salt);
        EXPECT_EQ(run(0x40, 16), session.getEncryptionVerifier().encryptedVerifier);
        EXPECT_EQ(run(0x80, 20), session.getEncryptionVerifier().encryptedVerifierHash);
    }

    // A provider name without its terminator, a verifier cut short and a
    // body shorter than the header fields are invalid records; a key size
    // outside 40..128 is an unsupported algorithm.
    const std::string bad[] = {
        cryptSession(128, "Provider", false),
        cryptSession(128, "Provider", true, 1),
        cryptSession(128, "Provider").substr(0, 8 + 40),
    };
    for (const std::string& rec : bad) {
        std::string sized = rec;
        // The third record was shortened after it was built, so its length is written again: 48 -
        // 8 = 40 bytes, 12 for the leading words and 28 of the header's 32. With the old length
        // the record would already fail as longer than its stream.
        const uint32_t len = static_cast<uint32_t>(rec.size() - 8);
        for (int k = 0; k < 4; ++k)
            sized[4 + k] = static_cast<char>(len >> (8 * k));
        MsOleBufferdStream s(std::vector<unsigned char>(sized.begin(), sized.end()));
        PptCryptSession10Container session;
        try {
            PptUtil::parseRecord(&s, session, 0, nullptr, nullptr, false);
            ADD_FAILURE() << "parsed " << rec.size() << " bytes";
        } catch (const MsOleCompError& e) {
            EXPECT_EQ(MsOleCompError::INVALID_RECORD, e.getCode());
            EXPECT_EQ("CryptSession10Container", utf8(e.getDetail()));
        }
    }
    // This record is well formed, so the error must be the one for the algorithm and not
    // INVALID_RECORD. That way a caller can tell an unsupported file from a damaged one.
    const std::string odd = cryptSession(20, "Provider");
    MsOleBufferdStream s(std::vector<unsigned char>(odd.begin(), odd.end()));
    PptCryptSession10Container session;
    try {
        PptUtil::parseRecord(&s, session, 0, nullptr, nullptr, false);
        ADD_FAILURE() << "a 20-bit key was taken";
    } catch (const MsOleCompError& e) {
        EXPECT_EQ(MsOleCompError::UNSUPPORTED_ALGORITHM, e.getCode());
    }
}
