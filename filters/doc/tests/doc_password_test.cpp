// Documents opened with a password: the three Word protection methods
// against their unencrypted twins, wrong and missing passwords, encryption
// data the decryption layer refuses, the entries that take no password,
// and the properties of GetProperty1.
#include "doc_builder.h"
#include "doc_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace doctest;

namespace {

std::string crypt(const std::string& name)
{
    return std::string(QF_OLECOMP_CRYPT) + "/" + name;
}

struct Encrypted {
    const char* label;
    std::string file;
    const char* password;
    std::string plain; // the same document unencrypted; empty when none
    std::string text;  // expected text (UTF-8 output, mark included)
};

void PrintTo(const Encrypted& e, std::ostream* os)
{
    *os << e.label;
}

const std::string kSampleText = utf8Output("Hello from the Word sample.\n");

// The 32 lines of encrypted_long.doc (see the fixtures' README).
std::string longText()
{
    std::string lines;
    char line[128];
    for (int i = 0; i < 32; ++i) {
        std::snprintf(line, sizeof line,
                      "Line %02d of the long secret: caf\xC3\xA9 \xC3\xBC"
                      "ber na\xC3\xAFve \xE6\x97\xA5\xE6\x9C\xAC, words to cross the cipher "
                      "blocks.\n",
                      i);
        lines += line;
    }
    const std::string cut = "cross the cipher blocks.\n";
    return utf8Output(lines.substr(0, lines.size() - cut.size()) + "\n");
}

// Passwords as the fixture scripts set them (make_crypt.py, lo_encrypt.py,
// make_encrypted.py); "p\u00e4ss" goes in as its UTF-8 bytes.
std::vector<Encrypted> encryptedDocuments()
{
    return {
        {"rc4_40bit", crypt("word_rc4.doc"), "Secret1", crypt("word_rc4.plain.doc"), kSampleText},
        {"cryptoapi", crypt("word_capi.doc"), "p\xC3\xA4ss", crypt("word_capi.plain.doc"),
         kSampleText},
        {"xor", crypt("word_xor.doc"), "xorpass", crypt("word_xor.plain.doc"), kSampleText},
        // 2,600 characters over eleven cipher blocks of 512 bytes.
        {"cryptoapi_long", fixture("encrypted_long.doc"), "Long pw 2",
         fixture("encrypted_long.plain.doc"), longText()},
        {"libreoffice_rc4", fixture("encrypted_rc4.doc"), "fixture", "",
         utf8Output("Secret body text.\nSecond secret line.\n")},
    };
}

class DocPasswordText : public ::testing::TestWithParam<Encrypted>
{};

TEST_P(DocPasswordText, RightPasswordGivesThePlainTwinsText)
{
    const Encrypted& e = GetParam();
    Extracted r = extract(e.file, textInfo(), docInfo(), e.password);
    ASSERT_EQ(QF_OK, r.status);
    EXPECT_EQ(e.text, r.bytes);
    if (!e.plain.empty()) {
        Extracted plain = extract(e.plain, textInfo());
        ASSERT_EQ(QF_OK, plain.status);
        EXPECT_EQ(plain.bytes, r.bytes);
    }
}

TEST_P(DocPasswordText, WrongOrMissingPasswordGives3001WithoutOutput)
{
    const Encrypted& e = GetParam();
    for (const char* password : {"wrong", "", static_cast<const char*>(nullptr)}) {
        // nullptr: GetTextWithErrCallback, the entry without a password.
        Extracted r = extract(e.file, textInfo(), docInfo(), password);
        EXPECT_EQ(QF_ERR_PASSWORD, r.status) << (password ? password : "(none)");
        EXPECT_FALSE(r.exists);
    }
}

TEST_P(DocPasswordText, StreamAndPageEntriesGiveNoText)
{
    const Encrypted& e = GetParam();
    std::ostringstream os;
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di = docInfo();
    EXPECT_EQ(QF_ERR_PASSWORD,
              GetTextStreamWithErrCallback(e.file.c_str(), &os, &ti, &di, nullptr));
    EXPECT_EQ("", os.str());
    // The page entries are not supported, with the right password too.
    TempDir dir;
    std::string out = dir.file("page.txt");
    int page = 1;
    EXPECT_EQ(QF_ERR_NO_ENTRY_DOC, GetPageText1WithErrCallback(e.file.c_str(), out.c_str(), &ti,
                                                               &page, &di, e.password, nullptr));
    EXPECT_FALSE(fileExists(out));
}

INSTANTIATE_TEST_SUITE_P(Methods, DocPasswordText, ::testing::ValuesIn(encryptedDocuments()),
                         [](const ::testing::TestParamInfo<Encrypted>& i) {
                             return std::string(i.param.label);
                         });

TEST(DocPassword, StatusesOfOtherDocumentsWithAPassword)
{
    struct Case {
        std::string file;
        const char* password;
        int status;
    } cases[] = {
        // An encryption version the layer does not know: the main stream
        // cannot be opened, as for damaged data.
        {crypt("word_badversion.doc"), "Secret1", QF_ERR_FORMAT},
        {fixture("not_cfb.doc"), "pw", QF_ERR_FORMAT},
        {fixture("empty.doc"), "pw", QF_ERR_NO_TEXT},
        {fixture("drm.doc"), "pw", QF_ACCESS_DENIED},
        {fixture("missing_table.doc"), "pw", QF_ERR_IO},
        // Only the flag is set: the layer finds no encryption header.
        {fixture("encrypted_flag.doc"), "pw", QF_ERR_FORMAT},
        // Word 6/95 encryption is not decrypted: refused as without a password.
        {fixture("word6_encrypted.doc"), "pw", QF_ERR_PASSWORD},
    };
    for (const Case& c : cases) {
        Extracted r = extract(c.file, textInfo(), docInfo(), c.password);
        EXPECT_EQ(c.status, r.status) << c.file;
        EXPECT_FALSE(r.exists) << c.file;
    }
}

// Sets lKey (FIB offset 14, stored unencrypted) of the encrypted Word
// document in a file: its FIB is where the identifier EC A5 is followed by
// flags with fEncrypted set.
std::string withLKey(std::string file, uint32_t v)
{
    for (size_t at = file.find("\xEC\xA5"); at != std::string::npos;
         at = file.find("\xEC\xA5", at + 1)) {
        if (at + 18 <= file.size() && (file[at + 11] & 0x01)) {
            for (int i = 0; i < 4; ++i)
                file[at + 14 + i] = static_cast<char>(v >> (8 * i));
            return file;
        }
    }
    ADD_FAILURE() << "no encrypted FIB";
    return file;
}

TEST(DocPassword, DamagedEncryptionDataGives3002)
{
    TempDir dir;
    std::string bytes = readFile(crypt("word_rc4.doc"));
    ASSERT_FALSE(bytes.empty());
    // lKey far beyond the table stream: the encryption header cannot be read.
    std::string huge = withLKey(bytes, 0x7FFFFFF0);
    // lKey 0: no room for the header.
    std::string zero = withLKey(bytes, 0);
    struct Case {
        const char* name;
        const std::string* bytes;
    } cases[] = {{"huge_lkey.doc", &huge}, {"zero_lkey.doc", &zero}};
    for (const Case& c : cases) {
        Extracted r = extract(dir.write(c.name, *c.bytes), textInfo(), docInfo(), "Secret1");
        EXPECT_EQ(QF_ERR_FORMAT, r.status) << c.name;
        EXPECT_FALSE(r.exists) << c.name;
    }
}

TEST(DocPassword, PlainDocumentsReadAsWithoutPassword)
{
    for (const char* name : {"basic.doc", "complex.doc", "word6.doc", "wordart_records.doc"}) {
        Extracted plain = extractFixture(name);
        Extracted withPassword = extract(fixture(name), textInfo(), docInfo(), "unused");
        EXPECT_EQ(QF_OK, withPassword.status) << name;
        EXPECT_EQ(plain.bytes, withPassword.bytes) << name;
    }
}

TEST(DocPassword, LogNeverHoldsThePassword)
{
    TempDir dir;
    std::string out = dir.file("out.txt");
    TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_LOG);
    VYR_DOCINFO di = docInfo();
    const std::string file = fixture("encrypted_rc4.doc");
    for (const char* password : {"fixture", "WrongSecret77"}) {
        GetText3WithErrCallback(file.c_str(), out.c_str(), &ti, &di, password, nullptr);
        std::string log = readFile(out + ".doc.log");
        EXPECT_FALSE(log.empty());
        EXPECT_EQ(std::string::npos, log.find(password)) << password;
    }
}

TEST(DocPassword, DocumentsDecryptIndependentlyOnThreads)
{
    const std::vector<Encrypted> docs = encryptedDocuments();
    std::vector<std::string> expected;
    for (const Encrypted& e : docs)
        expected.push_back(extract(e.file, textInfo(), docInfo(), e.password).bytes);
    const size_t n = docs.size();
    std::vector<std::string> got(4 * n);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (size_t k = 0; k < n; ++k) {
                const Encrypted& e = docs[(t + k) % n];
                got[t * n + k] = extract(e.file, textInfo(), docInfo(), e.password).bytes;
            }
        });
    for (std::thread& t : threads)
        t.join();
    for (size_t t = 0; t < 4; ++t)
        for (size_t k = 0; k < n; ++k)
            EXPECT_EQ(expected[(t + k) % n], got[t * n + k]);
}

// ---- GetProperty1 -------------------------------------------------------------

// A record whose every slot holds a marker, to show which slots were set.
VYR_PROPERTY* markedRecord()
{
    static thread_local VYR_PROPERTY prop;
    std::memset(&prop, 'm', sizeof prop);
    for (char* slot :
         {prop.title, prop.author, prop.keyword, prop.subject, prop.comment, prop.company})
        slot[4] = '\0';
    return &prop;
}

struct Props {
    int status;
    std::string title, author, subject, keyword, comment;
};

Props password1(const std::string& file, const char* password)
{
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di = docInfo();
    VYR_PROPERTY* p = markedRecord();
    int st = GetProperty1(file.c_str(), &ti, p, &di, password);
    return {st, p->title, p->author, p->subject, p->keyword, p->comment};
}

Props plainProperties(const std::string& file)
{
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di = docInfo();
    static thread_local VYR_PROPERTY prop;
    std::memset(&prop, 0, sizeof prop);
    int st = GetProperty(file.c_str(), &ti, &prop, &di);
    return {st, prop.title, prop.author, prop.subject, prop.keyword, ""};
}

TEST(DocPasswordProperties, RightPasswordGivesTheTwinsProperties)
{
    for (const Encrypted& e : encryptedDocuments()) {
        Props got = password1(e.file, e.password);
        ASSERT_EQ(QF_OK, got.status) << e.label;
        Props want = {QF_OK, "Encrypted title", "Ann Author", "Encrypted subject", "secret", ""};
        if (e.plain == fixture("encrypted_long.plain.doc")) {
            // No summary at all: empty slots, no error.
            want = {QF_OK, "", "", "", "", ""};
        } else if (!e.plain.empty()) {
            want = plainProperties(e.plain);
            ASSERT_EQ(QF_OK, want.status) << e.label;
            EXPECT_FALSE(want.title.empty()) << e.label;
        }
        EXPECT_EQ(want.title, got.title) << e.label;
        EXPECT_EQ(want.author, got.author) << e.label;
        EXPECT_EQ(want.subject, got.subject) << e.label;
        EXPECT_EQ(want.keyword, got.keyword) << e.label;
        // Only the four slots are filled; the others stay as passed.
        EXPECT_EQ("mmmm", got.comment) << e.label;
    }
}

TEST(DocPasswordProperties, WrongOrMissingPasswordGives3001)
{
    for (const Encrypted& e : encryptedDocuments())
        for (const char* password : {"wrong", "", static_cast<const char*>(nullptr)})
            EXPECT_EQ(QF_ERR_PASSWORD, password1(e.file, password).status)
                << e.label << " " << (password ? password : "(null)");
    EXPECT_EQ(QF_ERR_PASSWORD, password1(fixture("word6_encrypted.doc"), "pw").status);
}

TEST(DocPasswordProperties, OtherFailuresGive3002)
{
    EXPECT_EQ(QF_ERR_FORMAT, password1(crypt("word_badversion.doc"), "Secret1").status);
    EXPECT_EQ(QF_ERR_FORMAT, password1(fixture("not_cfb.doc"), "pw").status);
    EXPECT_EQ(QF_ERR_FORMAT, password1(fixture("no_such_file.doc"), "pw").status);
    EXPECT_EQ(QF_ERR_FORMAT, password1(fixture("encrypted_flag.doc"), "pw").status);
}

TEST(DocPasswordProperties, PlainDocumentWithAPasswordGivesItsProperties)
{
    for (const char* name : {"basic.doc", "japanese.doc"}) {
        Props want = plainProperties(fixture(name));
        Props got = password1(fixture(name), "pw");
        ASSERT_EQ(QF_OK, got.status) << name;
        EXPECT_EQ(want.title, got.title) << name;
        EXPECT_EQ(want.author, got.author) << name;
        EXPECT_EQ(want.subject, got.subject) << name;
        EXPECT_EQ(want.keyword, got.keyword) << name;
    }
}

// A SummaryInformation set in UTF-8 (code page 65001) holding a title.
std::string summaryWithTitle(const std::string& title)
{
    auto u32 = [](uint32_t v) {
        std::string s(4, '\0');
        for (int i = 0; i < 4; ++i)
            s[i] = static_cast<char>(v >> (8 * i));
        return s;
    };
    std::string value = title + '\0';
    while (value.size() % 4)
        value += '\0';
    // Size (set below) and count, the id/offset pairs, the code page
    // (VT_I2), the title (VT_LPSTR).
    const uint32_t cpAt = 8 + 16, titleAt = cpAt + 8;
    std::string section = u32(0) + u32(2);
    section += u32(1) + u32(cpAt) + u32(2) + u32(titleAt);
    section += u32(2) + u32(65001);
    section += u32(30) + u32(static_cast<uint32_t>(title.size() + 1)) + value;
    section.replace(0, 4, u32(static_cast<uint32_t>(section.size())));
    const char fmtid[] = "\xE0\x85\x9F\xF2\xF9\x4F\x68\x10\xAB\x91\x08\x00\x2B\x27\xB3\xD9";
    std::string head = std::string("\xFE\xFF\x00\x00", 4) + u32(0x00020006) +
                       std::string(16, '\0') + u32(1) + std::string(fmtid, 16) + u32(48);
    return head + section;
}

TEST(DocPasswordProperties, LongTitleIsCutInsideItsSlotAtACharacter)
{
    TempDir dir;
    // 600 two-byte characters: 1,200 bytes, cut after 513 of them (1,026
    // bytes), never inside the 514th.
    std::string e;
    for (int i = 0; i < 600; ++i)
        e += "\xC3\xA9";
    WordDoc doc;
    doc.pieces = {{u16("Text\r"), false}};
    doc.extraStreams = {{"\x05SummaryInformation", summaryWithTitle(e)}};
    std::string file = dir.write("long_title.doc", buildWord97(doc));
    Props got = password1(file, "pw");
    ASSERT_EQ(QF_OK, got.status);
    EXPECT_EQ(e.substr(0, 1026), got.title);
    EXPECT_EQ("", got.author);
}

} // namespace
