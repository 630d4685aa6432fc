// The OOXML name table: fixed ids, exact lookups, conversions both ways.
#include "OoxName.h"
#include "PackageTestText.h"
#include "ZtNameTable.h"
#include "ZtValue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace OoxCommon;
using namespace ZtCommonNS;
using packagetest::u;
using packagetest::utf8;

namespace {

// Ids are written as literal numbers, so an entry inserted or moved in the table fails here even
// if the enum shifts along with it.
TEST(OXName, IdsAreFixed)
{
    // Some rows differ only in the case of a letter and must keep separate ids: "checked" is 136
    // and "Checked" 1372, "clientData" 1383 and "ClientData" 1384.
    const struct {
        const char* text;
        int id;
    } cases[] = {
        {"", 0},
        {"http://schemas.openxmlformats.org/drawingml/2006/chart", 1},
        {"http://schemas.openxmlformats.org/wordprocessingml/2006/main", 24},
        {"http://purl.oclc.org/ooxml/wordprocessingml/main", 47},
        {"http://schemas.microsoft.com/office/drawing/2016/SVG/main", 56},
        {"a", 57},
        {"connectString", 158},
        {"checked", 136},
        {"zoom", 735},
        {"textpath", 736},
        {"lockedCanvas", 771},
        {"alignment", 772},
        {"xmlPr", 1115},
        {"anim", 1116},
        {"xfrm", 1310},
        {"accent1", 1311},
        {"Checked", 1372},
        {"clientData", 1383},
        {"ClientData", 1384},
        {"svgBlip", 1567},
        {"xml", 1597},
        {"Application", 1598},
        {"Words", 1620},
        {"contentStatus", 1621},
        {"version", 1634},
        {"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument",
         1635},
        {"http://purl.oclc.org/ooxml/officeDocument/relationships/fontTable", 1662},
        {"Internal", 1663},
        {"External", 1664},
        {"Master", 1665},
        {"pp", 1708},
    };
    // Each row is tried both ways, from text to id and from the id, cast to the enum, back to the
    // text.
    for (const auto& c : cases) {
        EXPECT_EQ(c.id, OXName(u(c.text)).getID()) << c.text;
        EXPECT_EQ(c.text, utf8(OXName(static_cast<OXNameEnum>(c.id)).toString())) << c.id;
    }
    EXPECT_EQ(24, OXNS_WML);
    EXPECT_EQ(47, OXNS_STRICT_WML);
    EXPECT_EQ(1598, OX_Application);
    // Ids start at 0, so the count is one more than the last id, the 1708 of "pp".
    EXPECT_EQ(1709, OX_NAME_COUNT);
}

TEST(OXName, LookupsAreExact)
{
    // A miss gives 0, which is also the id of the empty text, so the id alone can't tell an
    // unknown name from an empty one. No case folding, trimming, prefix stripping or trailing
    // slash is forgiven.
    for (const char* text :
         {"application", "APPLICATION", " Application", "Application ", "w:p",
          "http://schemas.openxmlformats.org/wordprocessingml/2006/main/", "no such name"})
        EXPECT_EQ(0, OXName(u(text)).getID()) << text;
    EXPECT_EQ(0, OXName(ZtName()).getID());
    EXPECT_EQ(0, OXName(ZtName(u("surely-not-an-ooxml-name"))).getID());
    EXPECT_TRUE(OXName(OX_EMPTY).toString().isEmpty());
    // A value holding a string is looked up by its text; a default value ends at 0 like an empty
    // name.
    EXPECT_EQ(1633, OXName(ZtValue(u("title"))).getID());
    EXPECT_EQ(0, OXName(ZtValue()).getID());
}

// The table's texts are all different and the ids run without gap: every id
// converts to its shared name and back to itself, through the text too.
TEST(OXName, EveryIdRoundTrips)
{
    std::set<std::string> texts;
    for (int32_t id = 0; id < OX_NAME_COUNT; ++id) {
        OXName name(static_cast<OXNameEnum>(id));
        const UnicodeString& text = name.toString();
        // Id 0 alone may have an empty text; a gap in the table would show up as a second one.
        EXPECT_EQ(id == 0, text.isEmpty()) << id;
        // insert() reports false in second when the text is already in the set, which means two
        // ids share it.
        EXPECT_TRUE(texts.insert(utf8(text)).second) << "listed twice: " << utf8(text);
        ZtName shared = name;
        EXPECT_EQ(text, shared.toString()) << id;
        // Three ways back to the id are tried: from the shared ZtName, from the plain text, and
        // from a new ZtName made of that text.
        EXPECT_EQ(id, OXName(shared).getID()) << id;
        EXPECT_EQ(id, OXName(text).getID()) << id;
        EXPECT_EQ(id, OXName(ZtName(text)).getID()) << id;
    }
    EXPECT_EQ(static_cast<size_t>(OX_NAME_COUNT), texts.size());
    EXPECT_EQ(static_cast<size_t>(OX_NAME_COUNT), s_builtinStrNameMap.size());
}

TEST(OXName, ComparesById)
{
    EXPECT_EQ(OXName(OXNS_WML),
              OXName(u("http://schemas.openxmlformats.org/wordprocessingml/2006/main")));
    EXPECT_NE(OXName(OX_checked), OXName(OX_Checked));
    // The order follows the ids, here 57 against 735.
    EXPECT_TRUE(OXName(OX_a) < OXName(OX_zoom));
    EXPECT_TRUE(OXName(OX_EMPTY).isEmpty());
}

} // namespace
