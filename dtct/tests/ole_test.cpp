// Password-protected OOXML packages, through the detection entry. The
// fixtures come from ooxcommon/tests/fixtures/crypt (password "pw").
#include "dtct_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace dtcttest;

namespace {

// Points detection at encrypted fixtures and checks how the password changes the answer. Each test
// copies the password into r.info before calling detect, because the same file answers 443 with
// the encrypted flag set for an empty password, and its own format with the flag clear for the
// right one.
std::string protectedPackage(const std::string& name)
{
    return fixture("../../../ooxcommon/tests/fixtures/crypt/" + name);
}

} // namespace

TEST(ProtectedPackages, KindOnlyWithTheRightPassword)
{
    struct Case {
        const char* file;
        const char* password;
        int32_t format;
        int32_t encrypted;
    };
    // The plain packages were written by LibreOffice (AppVersion 15.0000).
    const Case cases[] = {
        {"agile.docx", "", 443, 1},   {"agile.xlsx", "", 443, 1},
        {"agile.pptx", "", 443, 1},   {"standard.docx", "", 443, 1},
        {"agile.docx", "pw", 426, 0}, {"agile.xlsx", "pw", 431, 0},
        {"agile.pptx", "pw", 436, 0}, {"standard.docx", "pw", 426, 0},
    };
    for (const Case& c : cases) {
        Request r(protectedPackage(c.file));
        std::strcpy(r.info.password, c.password);
        r.detect();
        EXPECT_EQ(c.format, r.info.adFormat) << c.file << " " << c.password;
        EXPECT_EQ(c.encrypted, r.info.isEncripted) << c.file << " " << c.password;
        EXPECT_EQ(0, r.file.kind) << "the input kind is put back";
    }
}

TEST(ProtectedPackages, WrongPasswordIsNotRecognisedAsThePackage)
{
    Request r(protectedPackage("agile.docx"));
    std::strcpy(r.info.password, "bad");
    r.detect();
    // Neither known answer may appear: 443 belongs to the empty password and 426 to "pw". What a
    // wrong password does yield is left open, so a change there does not fail this test.
    EXPECT_NE(443, r.info.adFormat);
    EXPECT_NE(426, r.info.adFormat);
    EXPECT_EQ(0, r.file.kind);
}
