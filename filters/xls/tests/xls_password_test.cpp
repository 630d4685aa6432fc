// Password-protected workbooks through the decrypting compound file: RC4
// (LibreOffice's and the decryption layer's encryptor), RC4 CryptoAPI and
// XOR obfuscation, each against the text of its plain twin.
#include "xls_test_support.h"

#include <gtest/gtest.h>

using namespace xlstest;

namespace {

// One protected workbook and where its expected text comes from. A non-null own wins; otherwise a
// non-empty twin is extracted and compared; with both left out, the expected text is the literal
// in RightPasswordGivesTheTwinsText, which belongs to encrypted.xls. A new case that sets neither
// is therefore compared with that literal.
struct ProtectedCase {
    const char* name;
    std::string file;
    const char* password;
    std::string twin;          // the plain workbook with the same text
    const char* own = nullptr; // else its own text
};

std::vector<ProtectedCase> protectedCases()
{
    // Four of the layer's cases encrypt this same workbook, so they share one expected text.
    const std::string sample = cryptFixture("office/sample.xls");
    return {
        // LibreOffice: RC4, password "fixture"; its source is src/encrypted.fods.
        {"LibreOfficeRc4", fixture("encrypted.xls"), "fixture", ""},
        {"EncryptorRc4", fixture("cells_rc4.xls"), "Cells pw", fixture("cells.xls")},
        {"EncryptorCryptoApi", fixture("cells_capi.xls"), "Cells pw", fixture("cells.xls")},
        {"LayerRc4", cryptFixture("crypt/xls_rc4.xls"), "Secret1", sample},
        {"LayerCryptoApi", cryptFixture("crypt/xls_capi.xls"), "Secret1", sample},
        {"LayerCryptoApi40", cryptFixture("crypt/xls_capi40.xls"), "Secret1", sample},
        {"LayerXor", cryptFixture("crypt/xls_xor.xls"), "xorpass", sample},
        // Excel 5/95: the "Book" stream, a FILEPASS of key and verifier only.
        {"LayerXorExcel95", cryptFixture("crypt/xls95_xor.xls"), "xorpass", "",
         "\"Sheet1\"\n\"Excel 95\",\"obfuscated caf\u00e9\"\n"},
    };
}

class Protected : public ::testing::TestWithParam<ProtectedCase>
{};

// The twin is extracted with the same options and format code but no password, so a difference
// points to decryption rather than to how cells are laid out.
TEST_P(Protected, RightPasswordGivesTheTwinsText)
{
    const ProtectedCase& c = GetParam();
    Extracted r = text(c.file, options(), formatCode(), c.password);
    EXPECT_EQ(QF_OK, r.status);
    const std::string expected =
        c.own            ? utf8Output(c.own)
        : c.twin.empty() ? utf8Output("\"Secret\"\n\"Top secret\",42\n\"Second line\"\n")
                         : text(c.twin, options()).bytes;
    EXPECT_EQ(expected, r.bytes);
}

// A wrong, an empty and a null password must give the same status, so a caller can treat them all
// as a request for the right one.
TEST_P(Protected, WrongOrNoPasswordIs3001)
{
    const ProtectedCase& c = GetParam();
    // The cast gives the braced list a single element type: a bare nullptr would deduce as
    // nullptr_t beside const char* and not compile.
    for (const char* password : {"wrong password", "", static_cast<const char*>(nullptr)}) {
        Extracted r = text(c.file, options(), formatCode(), password);
        EXPECT_EQ(QF_ERR_PASSWORD, r.status) << (password ? password : "(none)");
        EXPECT_FALSE(r.exists);
    }
}

INSTANTIATE_TEST_SUITE_P(Xls, Protected, ::testing::ValuesIn(protectedCases()),
                         [](const ::testing::TestParamInfo<ProtectedCase>& i) {
                             // The name becomes part of the test's name, so it must be unique in
                             // the table and hold only letters, digits and underscores.
                             return std::string(i.param.name);
                         });

// A password given for a workbook without encryption is no error; the text comes out as usual.
TEST(XlsPassword, PlainWorkbookOpensWithAnyPassword)
{
    Extracted r = text(fixture("onesheet.xls"), options(), formatCode(), "whatever");
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(utf8Output("\"Only\"\n\"single\"\n7\n"), r.bytes);
}

TEST(XlsPassword, PageOfAProtectedWorkbook)
{
    int first = 1;
    Extracted r = page(fixture("cells_capi.xls"), &first, options(), formatCode(), "Cells pw");
    EXPECT_EQ(QF_OK, r.status);
    // find returns 0 only if the page begins with this text; what follows on the page is left
    // unchecked.
    EXPECT_EQ(0u, r.bytes.find(utf8Output("\"Cells\"\n\"alpha\",,\"gamma\"\n")));
    // The page number is passed by pointer, so the second call gets a fresh variable instead of
    // one the first call may have changed.
    int second = 1;
    EXPECT_EQ(QF_ERR_PASSWORD,
              page(fixture("cells_capi.xls"), &second, options(), formatCode(), "no").status);
}

TEST(XlsPassword, Properties)
{
    VYR_PROPERTY prop;
    TEXTINFO_V5 ti = options();
    VYR_DOCINFO di = formatCode();
    ASSERT_EQ(QF_OK, GetProperty1(fixture("encrypted.xls").c_str(), &ti, &prop, &di, "fixture"));
    EXPECT_STREQ("Encrypted title", prop.title);
    EXPECT_STREQ("Encrypted subject", prop.subject);
    EXPECT_STREQ("Ann Author", prop.author);
    EXPECT_STREQ("secret", prop.keyword);
    EXPECT_STREQ("", prop.comment);
    // prop still holds the values of the successful call, so the empty title below shows that a
    // refused password clears it.
    EXPECT_EQ(QF_ERR_PASSWORD,
              GetProperty1(fixture("encrypted.xls").c_str(), &ti, &prop, &di, "wrong"));
    EXPECT_STREQ("", prop.title);

    // The layer's CryptoAPI workbook keeps its summary encrypted.
    ASSERT_EQ(QF_OK,
              GetProperty1(cryptFixture("crypt/xls_capi.xls").c_str(), &ti, &prop, &di, "Secret1"));
    EXPECT_STREQ("Caf\xC3\xA9 budget", prop.title);

    // Each slot in the output set, cut on a character boundary.
    TEXTINFO_V5 latin = options(0, 0, "ISO-8859-1");
    ASSERT_EQ(QF_OK, GetProperty1(cryptFixture("crypt/xls_capi.xls").c_str(), &latin, &prop, &di,
                                  "Secret1"));
    EXPECT_STREQ("Caf\xE9 budget", prop.title);

    // Damage is told apart from a password problem: a file that is no compound file gives the
    // format error even though a password came with it.
    EXPECT_EQ(QF_ERR_FORMAT,
              GetProperty1(fixture("not_cfb.xls").c_str(), &ti, &prop, &di, "fixture"));
}

} // namespace
