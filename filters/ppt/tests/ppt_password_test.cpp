// Protected presentations, made by the decryption layer's independent
// encryptor (olecomp/tests/fixtures/crypt/make_crypt.py, and for
// encrypted_utf8.ppt this filter's make_fixtures.py): the right password
// gives the plain twin's text and properties, a wrong or missing one 3001.
#include "ppt_test_support.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace ppttest;

namespace {

// A password that is not ASCII, as UTF-8 bytes.
const char kUtf8Password[] = "P\xC3\xA4sswort \xE2\x98\x83";

// file and twin are std::string because the fixture helpers return the paths by value; a const
// char* into them would dangle.
struct Protected {
    const char* label;
    std::string file;
    const char* password;
    std::string twin; // the same presentation unencrypted
};

// GoogleTest finds this overload through the type's namespace and prints the label for a failing
// case instead of the raw bytes.
void PrintTo(const Protected& p, std::ostream* os)
{
    *os << p.label;
}

class PptPassword : public ::testing::TestWithParam<Protected>
{};

TEST_P(PptPassword, RightPasswordGivesThePlainText)
{
    const Protected& p = GetParam();
    Extracted plain = extract(p.twin, textInfo());
    // An assert, as the comparisons below mean nothing without the twin's text.
    ASSERT_EQ(QF_OK, plain.status);
    Extracted r = extract(p.file, textInfo(), docInfo(), p.password);
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(plain.bytes, r.bytes);

    // Each call gets a page variable of its own, because the entry takes a pointer and can write
    // through it, as a count request does.
    int page = 1, plainPage = 1;
    EXPECT_EQ(extractPage(p.twin, &plainPage, textInfo()).bytes,
              extractPage(p.file, &page, textInfo(), docInfo(), p.password).bytes);
}

TEST_P(PptPassword, WrongOrMissingPasswordIsProtected)
{
    const Protected& p = GetParam();
    // The cast gives both list elements the type const char*; a bare nullptr beside a string
    // literal would leave the loop's element type undeducible.
    for (const char* password : {"wrong", static_cast<const char*>(nullptr)}) {
        Extracted r = extract(p.file, textInfo(), docInfo(), password);
        EXPECT_EQ(QF_ERR_PASSWORD, r.status) << (password ? password : "none");
        EXPECT_FALSE(r.exists);
        int page = 1;
        Extracted pg = extractPage(p.file, &page, textInfo(), docInfo(), password);
        EXPECT_EQ(QF_ERR_PASSWORD, pg.status);
        EXPECT_FALSE(pg.exists);
    }
    // extractStream takes no password, so here only the missing one can be tried.
    EXPECT_EQ(QF_ERR_PASSWORD, extractStream(p.file, textInfo()).status);
}

INSTANTIATE_TEST_SUITE_P(
    Decks, PptPassword,
    ::testing::Values(Protected{"rc4_cryptoapi", olecompFixture("crypt/ppt_capi.ppt"), "Secret1",
                                olecompFixture("office/sample.ppt")},
                      Protected{"utf8_password", fixture("encrypted_utf8.ppt"), kUtf8Password,
                                fixture("deck.ppt")}),
    [](const ::testing::TestParamInfo<Protected>& i) { return std::string(i.param.label); });

TEST(PptPasswordDefault, AnyPasswordOpensTheDefaultProtection)
{
    // protected with the format's default password, no encrypted summary
    const std::string file = olecompFixture("crypt/ppt_default.ppt");
    // Even the default protection is refused while no password is given. A given one need not
    // match, so "whatever" opens this file where "wrong" fails for the decks above.
    EXPECT_EQ(QF_ERR_PASSWORD, extract(file, textInfo()).status);
    Extracted r = extract(file, textInfo(), docInfo(), "whatever");
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(extract(olecompFixture("office/sample.ppt"), textInfo()).bytes, r.bytes);
}

TEST(PptPasswordProperties, EncryptedSummary)
{
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di = docInfo();
    VYR_PROPERTY prop;
    std::memset(&prop, 0, sizeof prop);
    ASSERT_EQ(QF_OK,
              GetProperty1(fixture("encrypted_utf8.ppt").c_str(), &ti, &prop, &di, kUtf8Password));
    EXPECT_STREQ("Deck title", prop.title);
    EXPECT_STREQ("Ann Author", prop.author);
    // Cleared again so that the title checked next must come from this call and not from the first
    // file.
    std::memset(&prop, 0, sizeof prop);
    ASSERT_EQ(QF_OK, GetProperty1(olecompFixture("crypt/ppt_capi.ppt").c_str(), &ti, &prop, &di,
                                  "Secret1"));
    EXPECT_STREQ("Slide show", prop.title);
    EXPECT_EQ(QF_ERR_PASSWORD,
              GetProperty1(olecompFixture("crypt/ppt_capi.ppt").c_str(), &ti, &prop, &di, "wrong"));
}

} // namespace
