// The ODF name table.
#include "OdfName.h"
#include "PackageTestText.h"
#include "ZtValue.h"

#include <gtest/gtest.h>

#include <string>

using namespace OdfCommon;
using namespace ZtCommonNS;
using packagetest::u;

namespace {

TEST(ODFName, IdsAreFixed)
{
    // The lookup is exact and case-sensitive: "p" is 46, but "P", the empty text and a name
    // outside the table give 0.
    const struct {
        const char* text;
        int id;
    } cases[] = {
        {"urn:oasis:names:tc:opendocument:xmlns:office:1.0", 1},
        {"urn:oasis:names:tc:opendocument:xmlns:text:1.0", 3},
        {"http://www.w3.org/1999/xlink", 7},
        {"http://purl.org/dc/elements/1.1/", 8},
        {"urn:oasis:names:tc:opendocument:xmlns:animation:1.0", 31},
        {"version", 32},
        {"p", 46},
        {"sequence-d", 58},
        {"table:name", 62},
        {"table:number-columns-spanned", 66},
        {"title", 67},
        {"keyword", 69},
        {"h", 72},
        {"name", 0},
        {"P", 0},
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.id, ODFName(u(c.text)).getID()) << c.text;
    // The count includes id 0, so the highest id is 72, the one of "h".
    EXPECT_EQ(73, ODF_NAME_COUNT);
    EXPECT_EQ(67, ODFName(ZtValue(u("title"))).getID());
}

TEST(ODFName, TheRepeatedTextAnswersItsFirstId)
{
    // Ids 58 and 59 carry the same text, and a lookup by text can answer only one of them, the
    // lower.
    EXPECT_EQ(ODFName(ODF_sequence_d).toString(), ODFName(ODF_sequence_d_2).toString());
    EXPECT_EQ(58, ODFName(ZtName(ODFName(ODF_sequence_d_2))).getID());
}

TEST(ODFName, EveryIdRoundTripsThroughItsSharedName)
{
    // Starts at 0, so the id for no name has to survive the round trip too. Only 59 comes back
    // changed, as 58.
    for (int32_t id = 0; id < ODF_NAME_COUNT; ++id) {
        ODFName odf(static_cast<ODFNameEnum>(id));
        ZtName shared = odf;
        EXPECT_EQ(odf.toString(), shared.toString()) << id;
        EXPECT_EQ(id == 59 ? 58 : id, ODFName(shared).getID()) << id;
    }
    EXPECT_EQ(8, ODFName(ZtName(ODFName(ODFNS_DC))).getID());
}

} // namespace
