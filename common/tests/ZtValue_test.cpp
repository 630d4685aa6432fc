/*
 * Pins how ZtValue stores, converts, prints and shares its contents, together with the array and
 * named map it can hold. Numbers, names and strings are checked through tables of conversions and
 * texts, while containers are checked by changing one value and looking at another. The rule
 * behind many tests is that copying a value shares its counted container, whereas clone() makes a
 * new top-level one. Values also change shape as they are used: adding items or members turns a
 * null or single value into an array or a compound. Probe makes the end of a counted object's life
 * visible to the lifetime tests.
 */
#include "ZtValue.h"

#include "TestText.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "ZtNameTable.h"

using namespace ZtCommonNS;

namespace {

// A counted object that reports its own destruction.
class Probe : public ZtRCObject {
public:
    // The flag belongs to the caller and must outlive the probe, because the destructor writes
    // through this pointer.
    explicit Probe(bool* destroyed) : m_destroyed(destroyed) {}
    ~Probe() override { *m_destroyed = true; }
    unsigned getTypeID() const override { return 0x12345678u; }
    UnicodeString getTypeName() const override { return u("Probe"); }

private:
    bool* m_destroyed;
};

TEST(ZtValueLayout, SixteenBytesAndTagBits)
{
    // Checked at compile time, so a field that enlarges the value breaks the build rather than a
    // test run.
    static_assert(sizeof(ZtValue) == 16, "two machine words");
    // A named value has no room of its own for the name, so the member name ID has to live inside
    // the 16 bytes of the base value, next to kind and unit.
    static_assert(sizeof(ZtNamedValue) == 16, "no field of its own");
    ZtValue v(7, ZtUNIT_PT);
    EXPECT_EQ(ZtValue::KIND_INTEGER, v.getKind());
    EXPECT_EQ(ZtUNIT_PT, v.getUnit());
    // ID 0 means that there is no member name; the same ID stands for the main item of a compound.
    EXPECT_EQ(0, v.getMemberNameID());
    // Attaching a name must leave the other tag bits alone, hence the unit check after it.
    ZtNamedValue n(ZtName(ZtNAME_alpha), v);
    EXPECT_EQ(ZtNAME_alpha, n.getMemberNameID());
    EXPECT_EQ(ZtUNIT_PT, n.getUnit());
}

TEST(ZtValueBasics, NullValue)
{
    ZtValue v;
    EXPECT_TRUE(v.isNull());
    EXPECT_TRUE(v.isEmpty());
    EXPECT_TRUE(ZtValue::NULL_VALUE.isEmpty());
    EXPECT_TRUE(ZtNamedValue::NULL_VALUE.isEmpty());
    EXPECT_EQ("", utf8(v.toString()));
    // A missing number reads as 0 through the integer getter but as NaN through the real one, so
    // only the latter lets a caller tell it from a true zero.
    EXPECT_EQ(0, v.getIntegerValue());
    EXPECT_TRUE(std::isnan(v.getRealValue(ZtUNIT_NONE)));
    EXPECT_EQ(0, v.getArrayCount());
    // Empty means null here, not zero.
    EXPECT_FALSE(ZtValue(0).isEmpty());
    EXPECT_EQ(nullptr, v.getRCObject());
}

struct IntegerCase {
    ZtValue value;
    int expected;
};

TEST(ZtValueConversions, IntegerValue)
{
    // Reals round with halves going up (-2.5 gives -2), clamp to the int range, and turn NaN into
    // 0. Integers are cut to their low 32 bits instead of being clamped: 5000000000 - 4294967296 =
    // 705032704. The unit is ignored, and a string such as "12" is not parsed.
    const IntegerCase cases[] = {
        {ZtValue(2.5f), 3},
        {ZtValue(-2.5f), -2},
        {ZtValue(-0.5f), 0},
        {ZtValue(1e10f), INT_MAX},
        {ZtValue(-1e10f), INT_MIN},
        {ZtValue(std::nanf("")), 0},
        {ZtValue(INFINITY), INT_MAX},
        {ZtValue(-INFINITY), INT_MIN},
        {ZtValue(5000000000LL), 705032704},
        {ZtValue(-1LL), -1},
        {ZtValue(5, ZtUNIT_CM), 5},
        {ZtValue(u("12")), 0},
        {ZtValue(ZtName(ZtNAME_true)), 0},
    };
    for (const IntegerCase& c : cases)
        EXPECT_EQ(c.expected, c.value.getIntegerValue()) << utf8(c.value.toString());
}

struct RealCase {
    ZtValue value;
    ZtUnitType unit;
    float expected; // NaN: expect NaN
};

TEST(ZtValueConversions, RealValueAcrossUnits)
{
    const float nan = std::nanf("");
    // Conversion works within a family such as lengths, angles, times or frequencies: 1in = 72pt =
    // 25.4mm, and 90deg = 100grad. Percent and plain numbers convert by a factor of 100 in both
    // directions. A plain number can be read as degrees but not as points. Asking for ZtUNIT_NONE
    // returns the stored number as it is, whatever its unit, so 7em gives 7.
    const RealCase cases[] = {
        {ZtValue(1, ZtUNIT_IN), ZtUNIT_PT, 72.0f},
        {ZtValue(1, ZtUNIT_IN), ZtUNIT_MM, 25.4f},
        {ZtValue(72, ZtUNIT_PT), ZtUNIT_IN, 1.0f},
        {ZtValue(2.54f, ZtUNIT_CM), ZtUNIT_IN, 1.0f},
        {ZtValue(1, ZtUNIT_PC), ZtUNIT_PT, 12.0f},
        {ZtValue(1, ZtUNIT_PI), ZtUNIT_PT, 12.0f},
        {ZtValue(20, ZtUNIT_TWIP), ZtUNIT_PT, 1.0f},
        {ZtValue(914400, ZtUNIT_EMU), ZtUNIT_IN, 1.0f},
        {ZtValue(50.0f, ZtUNIT_PERCENT), ZtUNIT_NUMBER, 0.5f},
        {ZtValue(0.25f), ZtUNIT_PERCENT, 25.0f},
        {ZtValue(300, ZtUNIT_DPI), ZtUNIT_NUMBER, 300.0f},
        {ZtValue(90, ZtUNIT_DEG), ZtUNIT_GRAD, 100.0f},
        {ZtValue(100, ZtUNIT_GRAD), ZtUNIT_DEG, 90.0f},
        {ZtValue(static_cast<float>(M_PI / 2), ZtUNIT_RAD), ZtUNIT_GRAD, 100.0f},
        {ZtValue(180, ZtUNIT_DEG), ZtUNIT_RAD, static_cast<float>(M_PI)},
        {ZtValue(90), ZtUNIT_DEG, 90.0f},
        {ZtValue(2, ZtUNIT_S), ZtUNIT_MS, 2000.0f},
        {ZtValue(1500, ZtUNIT_MS), ZtUNIT_S, 1.5f},
        {ZtValue(3, ZtUNIT_KHZ), ZtUNIT_HZ, 3000.0f},
        {ZtValue(7, ZtUNIT_EM), ZtUNIT_NONE, 7.0f},
        {ZtValue(0xFF0000u * 1LL, ZtUNIT_COLOR), ZtUNIT_NONE, 16711680.0f},
        // No conversion: a plain number is never a length, units of other
        // families do not mix, and non-numbers have no number.
        {ZtValue(1), ZtUNIT_PT, nan},
        {ZtValue(50.0f, ZtUNIT_PERCENT), ZtUNIT_PT, nan},
        {ZtValue(1, ZtUNIT_EM), ZtUNIT_PT, nan},
        {ZtValue(1, ZtUNIT_S), ZtUNIT_DEG, nan},
        {ZtValue(50.0f, ZtUNIT_PERCENT), ZtUNIT_DPI, nan},
        {ZtValue(u("1")), ZtUNIT_NUMBER, nan},
    };
    for (const RealCase& c : cases) {
        float r = c.value.getRealValue(c.unit);
        // NaN fails any EXPECT_NEAR, so it needs this separate check. The tolerance below is
        // purely relative and would be zero for an expected value of 0, a case the table does not
        // have.
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(r)) << utf8(c.value.toString()) << " in unit " << c.unit;
        else
            EXPECT_NEAR(c.expected, r, std::fabs(c.expected) * 1e-6f) << utf8(c.value.toString()) << " in unit "
                                                                         << c.unit;
    }
}

TEST(ZtValueConversions, LengthValue)
{
    EXPECT_FLOAT_EQ(72.0f, ZtValue(1, ZtUNIT_IN).getLengthValue().getPoints());
    EXPECT_FLOAT_EQ(12.5f, ZtValue(12.5f, ZtUNIT_PT).getLengthValue().getPoints());
    // A number without a unit is not taken as points, and a percentage has nothing to refer to, so
    // both give NaN.
    EXPECT_TRUE(std::isnan(ZtValue(12).getLengthValue().getPoints()));
    EXPECT_TRUE(std::isnan(ZtValue(50.0f, ZtUNIT_PERCENT).getLengthValue().getPoints()));

    ZtValue optimum;
    // The members are added from lowest to highest priority, and each must override the one
    // before: the optimum gives 12pt, the main item 1in = 72pt, and the length member 2pt.
    optimum.setNamedItem(ZtName(ZtNAME_optimum), ZtValue(12, ZtUNIT_PT));
    EXPECT_FLOAT_EQ(12.0f, optimum.getLengthValue().getPoints());
    // Name 0 addresses the main item of the compound.
    optimum.setNamedItem(ZtName(0), ZtValue(1, ZtUNIT_IN));
    EXPECT_FLOAT_EQ(72.0f, optimum.getLengthValue().getPoints());
    optimum.setNamedItem(ZtName(ZtNAME_length), ZtValue(2, ZtUNIT_PT));
    EXPECT_FLOAT_EQ(2.0f, optimum.getLengthValue().getPoints());

    // A compound that holds itself as its length still gives an answer.
    ZtValue loop;
    // This first member turns loop into a compound, so the next call stores a map inside itself.
    // The lookup of a length must then stop by itself instead of following the member for ever.
    loop.setNamedItem(ZtName(ZtNAME_alpha), ZtValue(1));
    loop.setNamedItem(ZtName(ZtNAME_length), loop);
    EXPECT_TRUE(std::isnan(loop.getLengthValue().getPoints()));
    // Objects are freed by reference count, and a map that holds itself would keep its own count
    // above zero.
    loop.removeNamedItem(ZtName(ZtNAME_length)); // breaks the cycle
}

TEST(ZtValueConversions, NormalizeUnit)
{
    ZtValue in(1, ZtUNIT_IN);
    in.normalizeUnit();
    // Lengths are normalised to points, times to milliseconds and angles to degrees, which makes
    // the number real: 1in becomes 72.0pt, and 1grad becomes 0.9deg.
    EXPECT_TRUE(in.isReal());
    EXPECT_EQ(ZtUNIT_PT, in.getUnit());
    EXPECT_FLOAT_EQ(72.0f, in.getRealValue(ZtUNIT_NONE));

    ZtValue s(2, ZtUNIT_S);
    s.normalizeUnit();
    EXPECT_EQ(ZtUNIT_MS, s.getUnit());
    EXPECT_FLOAT_EQ(2000.0f, s.getRealValue(ZtUNIT_NONE));

    ZtValue grad(1, ZtUNIT_GRAD);
    grad.normalizeUnit();
    EXPECT_EQ(ZtUNIT_DEG, grad.getUnit());
    EXPECT_FLOAT_EQ(0.9f, grad.getRealValue(ZtUNIT_NONE));

    ZtValue dpi(300, ZtUNIT_DPI);
    dpi.normalizeUnit();
    // DPI only changes its unit to a plain number. No scaling is needed, so the integer stays an
    // integer.
    EXPECT_TRUE(dpi.isInteger());
    EXPECT_EQ(ZtUNIT_NUMBER, dpi.getUnit());
    EXPECT_EQ(300, dpi.getIntegerValue());

    ZtValue em(5, ZtUNIT_EM);
    em.normalizeUnit();
    // An em has no fixed size, so there is nothing to convert to and the value is left untouched.
    EXPECT_TRUE(em.isInteger());
    EXPECT_EQ(ZtUNIT_EM, em.getUnit());

    ZtValue pct(50, ZtUNIT_PERCENT);
    pct.normalizeUnit();
    // A percentage keeps its unit and its scale, but its number still becomes real.
    EXPECT_TRUE(pct.isReal());
    EXPECT_EQ(ZtUNIT_PERCENT, pct.getUnit());

    // The member name of a compound entry survives.
    ZtNamedValue named(ZtName(ZtNAME_left), ZtValue(1, ZtUNIT_CM));
    // Normalising rewrites the number and the unit, which share their storage with the member
    // name.
    named.normalizeUnit();
    EXPECT_EQ(ZtNAME_left, named.getMemberNameID());
}

TEST(ZtValueConversions, NamesStringsAndFlags)
{
    EXPECT_TRUE(ZtValue(ZtName(ZtNAME_true)).isTrue());
    EXPECT_TRUE(ZtValue(ZtName(ZtNAME_yes)).isTrue());
    // Only names count as true, and case matters. The string "true" and the number 1 do not
    // qualify.
    EXPECT_FALSE(ZtValue(ZtName(u("True"))).isTrue());
    EXPECT_FALSE(ZtValue(u("true")).isTrue());
    EXPECT_FALSE(ZtValue(1).isTrue());

    EXPECT_EQ(ZtNAME_red, ZtValue(ZtName(u("RED"))).getLowerNameValue().getID());
    // A string is not turned into a name here, even if its text matches one, so the result is name
    // 0.
    EXPECT_EQ(0, ZtValue(u("RED")).getLowerNameValue().getID());

    EXPECT_EQ("auto", utf8(ZtValue(ZtName(ZtNAME_auto)).getStringValue()));
    // Only text comes back from this getter; a number is not formatted, which is the job of
    // toString().
    EXPECT_EQ("", utf8(ZtValue(12).getStringValue()));

    EXPECT_TRUE(ZtValue(3, ZtUNIT_CC).isAbsoluteLength());
    EXPECT_TRUE(ZtValue(3.0f, ZtUNIT_PI).isAbsoluteLength());
    // Pixels are not counted among the absolute lengths.
    EXPECT_FALSE(ZtValue(3, ZtUNIT_PX).isAbsoluteLength());
    EXPECT_FALSE(ZtValue(3).isAbsoluteLength());

    // A name from a value: the name itself, or the interned text.
    EXPECT_EQ(ZtNAME_auto, ZtName(ZtValue(ZtName(ZtNAME_auto))).getID());
    EXPECT_EQ(ZtNAME_auto, ZtName(ZtValue(u("auto"))).getID());
    // Other kinds are interned by their printed form, unit included.
    EXPECT_EQ(u("12pt"), ZtName(ZtValue(12, ZtUNIT_PT)).toString());
}

TEST(ZtValueText, UnitStrings)
{
    EXPECT_EQ("%", utf8(ZtValue::getUnitString(ZtUNIT_PERCENT)));
    EXPECT_EQ("Hz", utf8(ZtValue::getUnitString(ZtUNIT_HZ)));
    EXPECT_EQ("kHz", utf8(ZtValue::getUnitString(ZtUNIT_KHZ)));
    EXPECT_EQ("pvmax", utf8(ZtValue::getUnitString(ZtUNIT_PVMAX)));
    EXPECT_EQ("pi", utf8(ZtValue::getUnitString(ZtUNIT_PI)));
    // Units without a written form give an empty string, as do codes such as 99 or -1, so an
    // unknown unit must be caught before any table is indexed.
    EXPECT_EQ("", utf8(ZtValue::getUnitString(ZtUNIT_NUMBER)));
    EXPECT_EQ("", utf8(ZtValue::getUnitString(ZtUNIT_COLOR)));
    EXPECT_EQ("", utf8(ZtValue::getUnitString(static_cast<ZtUnitType>(25))));
    EXPECT_EQ("", utf8(ZtValue::getUnitString(static_cast<ZtUnitType>(99))));
    EXPECT_EQ("", utf8(ZtValue::getUnitString(static_cast<ZtUnitType>(-1))));
}

struct TextCase {
    ZtValue value;
    const char* text;
};

TEST(ZtValueText, ToString)
{
    // The first item added to a null value becomes the value itself, and the second one creates
    // the array.
    ZtValue array;
    array.addItem(ZtValue(u("a b"), ZtUNIT_QUOTED));
    array.addItem(ZtValue(3));
    array.addItem(ZtValue(u("x.png"), ZtUNIT_URI));
    // Starting from 5 makes that the main item, printed under the name ".". The null cyan member
    // is stored but left out of the text.
    ZtValue compound(5);
    compound.setNamedItem(ZtName(ZtNAME_alpha), ZtValue(0.5f));
    compound.setNamedItem(ZtName(ZtNAME_cyan), ZtValue());
    ZtValue empty;
    empty.makeCompound();
    // Declared before object so that it is still alive when the probe is destroyed; locals go in
    // reverse order.
    bool destroyed = false;
    ZtValue object(new Probe(&destroyed));

    // Reals print with six significant digits, so 1234567 becomes 1.23457e+06, and large integers
    // show only their low 32 bits. A character code prints as UTF-8 text, or as nothing if
    // negative. A quoted string prints bare on its own but with its quotes inside an array, where
    // they keep "a b" apart from two items.
    const TextCase cases[] = {
        {ZtValue(12.5f, ZtUNIT_PT), "12.5pt"},
        {ZtValue(50.0f, ZtUNIT_PERCENT), "50%"},
        {ZtValue(0.1f), "0.1"},
        {ZtValue(1234567.0f), "1.23457e+06"},
        {ZtValue(7, ZtUNIT_PT), "7pt"},
        {ZtValue(-3), "-3"},
        {ZtValue(1.5f, ZtUNIT_AREA), "1.5"},
        {ZtValue(2, ZtUNIT_KHZ), "2kHz"},
        {ZtValue(5000000000LL), "705032704"},
        {ZtValue(65, ZtUNIT_CHAR), "A"},
        {ZtValue(0x1F600, ZtUNIT_CHAR), "\xF0\x9F\x98\x80"},
        {ZtValue(-2, ZtUNIT_CHAR), ""},
        {ZtValue(u("plain"), ZtUNIT_QUOTED), "plain"},
        {ZtValue(ZtName(ZtNAME_auto)), "auto"},
        {array, "\"a b\" 3 url(\"x.png\")"},
        {compound, "{.: 5; alpha: 0.5}"},
        {empty, "{}"},
        {object, "##Probe"},
        {ZtValue(), ""},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(c.text, utf8(c.value.toString()));
}

TEST(ZtValueText, QuotedForms)
{
    ZtValue quoted(u("it's"), ZtUNIT_QUOTED);
    ZtValue uri(u("a \"b\".png"), ZtUNIT_URI);
    EXPECT_EQ("\"it's\"", utf8(quoted.toValueText()));
    // The flags combine: single quotes outside, and an inner single quote is doubled.
    EXPECT_EQ("'it''s'", utf8(quoted.toQuotedString(ZtUtil::QUOTE_SINGLE | ZtUtil::QUOTE_DOUBLED_INNER)));
    // Double quotes inside a URI are percent-encoded, so they cannot end the quoted part early;
    // the space stays as it is.
    EXPECT_EQ("url(\"a %22b%22.png\")", utf8(uri.toValueText()));
    EXPECT_EQ("url(\"a %22b%22.png\")", utf8(uri.toCssText()));
    // The space after \A ends the CSS escape. Without it the following b would be read as another
    // hex digit.
    EXPECT_EQ("\"a\\A b\"", utf8(ZtValue(u("a\nb"), ZtUNIT_QUOTED).toCssText()));
    // Other units are written as they are.
    EXPECT_EQ("it's", utf8(ZtValue(u("it's")).toValueText()));
    // The quote flags affect quoted strings and URIs; a number is written with its unit and no
    // quotes.
    EXPECT_EQ("12pt", utf8(ZtValue(12, ZtUNIT_PT).toQuotedString(ZtUtil::QUOTE_DOUBLE)));
}

TEST(ZtValueCopy, StringsAreDeepContainersShared)
{
    // Allocated on the heap so that the original can be deleted first. The copy must not point
    // into memory that went with it.
    ZtValue* first = new ZtValue(u("text"));
    ZtValue copy(*first);
    delete first;
    EXPECT_EQ("text", utf8(copy.toString()));

    ZtValue a;
    a.makeArray();
    ZtValue b(a);
    // The item is added through b but counted through a, since both hold the same array.
    b.addItem(ZtValue(1));
    EXPECT_EQ(1, a.getArrayCount());
    EXPECT_EQ(a.getValueArray(), b.getValueArray());

    ZtValue c;
    c.setNamedItem(ZtName(ZtNAME_alpha), ZtValue(1));
    ZtValue d(c);
    // Maps are shared in the same way: the member set through d is the second one seen through c.
    d.setNamedItem(ZtName(ZtNAME_cyan), ZtValue(2));
    EXPECT_EQ(2, c.getNamedValueMap()->getCount());
}

TEST(ZtValueCopy, AssignmentAndLifetime)
{
    bool destroyed = false;
    {
        // The inner scope ends the lives of v, w and moved before the final check of the flag.
        ZtValue v(new Probe(&destroyed));
        // The probe has a single reference here, so releasing the old content before taking the
        // new would destroy it.
        v = v; // self-assignment keeps the target alive
        EXPECT_FALSE(destroyed);
        ZtValue w;
        w = v;
        EXPECT_EQ(2, v.getRCObject()->getRefCount());
        // v gives up its reference, and the probe lives on through w alone.
        v = ZtValue(3);
        EXPECT_FALSE(destroyed);
        // The move hands that last reference over and leaves w null, so moved keeps the probe
        // alive until the scope ends.
        ZtValue moved(std::move(w));
        EXPECT_TRUE(w.isNull());
        EXPECT_FALSE(destroyed);
    }
    EXPECT_TRUE(destroyed);

    // Assigning an item of the array that the value itself holds.
    ZtValue holder;
    holder.addItem(ZtValue(u("first")));
    holder.addItem(ZtValue(u("second")));
    // The source lies inside the array that this assignment releases, so it must be taken over
    // before the array is freed.
    holder = holder.getValueArray()->item(1);
    EXPECT_EQ("second", utf8(holder.toString()));
}

TEST(ZtValueCopy, CloneIsTopLevelOnly)
{
    ZtValue inner;
    inner.addItem(ZtValue(1));
    inner.addItem(ZtValue(2));
    ZtValue outer;
    outer.makeArray(); // (a null value would become a copy of inner itself)
    outer.addItem(inner);
    outer.addItem(ZtValue(3));

    ZtValue clone = outer.clone();
    clone.addItem(ZtValue(4));
    EXPECT_EQ(2, outer.getArrayCount());
    EXPECT_EQ(3, clone.getArrayCount());
    // Only the outer array is new. Both outer arrays refer to the same inner one, so a change to
    // an inner item would show in both.
    EXPECT_EQ(outer.getNthItem(0).getValueArray(), clone.getNthItem(0).getValueArray());

    ZtValue compound;
    compound.setNamedItem(ZtName(ZtNAME_alpha), ZtValue(1));
    ZtValue compoundClone = compound.clone();
    // The cloned map is separate, so the new member raises only its own count to 2.
    compoundClone.setNamedItem(ZtName(ZtNAME_cyan), ZtValue(2));
    EXPECT_EQ(1, compound.getNamedValueMap()->getCount());
    EXPECT_EQ(2, compoundClone.getNamedValueMap()->getCount());
}

TEST(ZtValueArrays, ItemsAndCounts)
{
    // A single value behaves like an array of one item: index 0 is the value itself, and index 1
    // is null.
    EXPECT_EQ(1, ZtValue(5).getArrayCount());
    EXPECT_EQ(5, ZtValue(5).getNthItem(0).getIntegerValue());
    EXPECT_TRUE(ZtValue(5).getNthItem(1).isNull());

    ZtValue v;
    v.addItem(ZtValue(u("a")));
    // One item added to null does not make an array, so callers should go by getArrayCount()
    // rather than isArray().
    EXPECT_FALSE(v.isArray());
    EXPECT_EQ(1, v.getArrayCount());
    v.addItem(ZtValue(u("b")));
    EXPECT_TRUE(v.isArray());
    EXPECT_EQ(2, v.getArrayCount());
    v.addItem(ZtValue(u("c")));
    EXPECT_EQ(3, v.getArrayCount());
    EXPECT_EQ("a b c", utf8(v.toString()));
    // An index outside the range gives null at either end, both on the value and on the array it
    // holds.
    EXPECT_TRUE(v.getNthItem(-1).isNull());
    EXPECT_TRUE(v.getNthItem(3).isNull());
    EXPECT_TRUE(v.getValueArray()->item(v.getArrayCount()).isNull());

    ZtValue s(u("only"));
    // Wraps an existing value as the only item, whereas null turns into an array with no items.
    s.makeArray();
    EXPECT_EQ(1, s.getArrayCount());
    EXPECT_EQ("only", utf8(s.getNthItem(0).toString()));
    ZtValue n;
    n.makeArray();
    EXPECT_TRUE(n.isArray());
    EXPECT_EQ(0, n.getArrayCount());

    // A value added to itself is added as it was before.
    ZtValue self(7);
    // The argument is the object that is changing into an array, so its old content must be saved
    // first: 7 becomes an array of 7 and 7, not one that contains itself.
    self.addItem(self);
    EXPECT_EQ(2, self.getArrayCount());
    EXPECT_EQ(7, self.getNthItem(1).getIntegerValue());
}

TEST(ZtValueCompounds, MembersAndMainItem)
{
    ZtValue v(5);
    EXPECT_EQ(5, v.getNamedItem(ZtName(0)).getIntegerValue());
    EXPECT_TRUE(v.getNamedItem(ZtName(ZtNAME_alpha)).isNull());
    // Setting a member on a plain value keeps that value as the main item under name 0, so the map
    // holds two entries.
    v.setNamedItem(ZtName(ZtNAME_alpha), ZtValue(0.5f));
    ASSERT_TRUE(v.isCompound());
    EXPECT_EQ(2, v.getNamedValueMap()->getCount());
    EXPECT_EQ(5, v.getNamedItem(ZtName(0)).getIntegerValue());
    EXPECT_FLOAT_EQ(0.5f, v.getNamedItem(ZtName(ZtNAME_alpha)).getRealValue(ZtUNIT_NONE));
    // A returned member carries the name it was stored under.
    EXPECT_EQ(ZtNAME_alpha, v.getNamedItem(ZtName(ZtNAME_alpha)).getMemberNameID());

    // Setting a name that exists replaces its value and does not add an entry.
    v.setNamedItem(ZtName(ZtNAME_alpha), ZtValue(0.75f));
    EXPECT_EQ(2, v.getNamedValueMap()->getCount());
    EXPECT_FLOAT_EQ(0.75f, v.getNamedItem(ZtName(ZtNAME_alpha)).getRealValue(ZtUNIT_NONE));

    // A borrowed pointer that stays valid while v holds the map; the later checks through map rely
    // on that.
    ZtNamedValueMap* map = v.getNamedValueMap();
    // With a value given, the member is removed only if the stored value equals it: 0.5 does not
    // match 0.75, so nothing goes.
    map->removeNamedItem(ZtName(ZtNAME_alpha), ZtValue(0.5f));
    EXPECT_EQ(2, map->getCount());
    map->removeNamedItem(ZtName(ZtNAME_alpha), ZtValue(0.75f));
    EXPECT_EQ(1, map->getCount());
    v.removeNamedItem(ZtName(0));
    // Removing the last member leaves an empty compound and does not turn the value back into
    // null.
    EXPECT_TRUE(v.isCompound());
    EXPECT_EQ(0, map->getCount());
    v.removeNamedItem(ZtName(ZtNAME_cyan)); // absent: nothing happens

    EXPECT_TRUE(map->item(0).isNull());
    EXPECT_TRUE(map->item(-1).isNull());

    ZtValue nullStart;
    // A null start adds no main item, so the count is 1 here, against 2 for the value that began
    // as 5.
    nullStart.setNamedItem(ZtName(ZtNAME_cyan), ZtValue(1));
    EXPECT_EQ(1, nullStart.getNamedValueMap()->getCount());

    // A null member is stored and counted.
    nullStart.setNamedItem(ZtName(ZtNAME_black), ZtValue());
    EXPECT_EQ(2, nullStart.getNamedValueMap()->getCount());
}

TEST(ZtValueCompounds, IteratorWalksInIdOrder)
{
    ZtValue v(1);
    v.setNamedItem(ZtName(ZtNAME_cyan), ZtValue(2));
    v.setNamedItem(ZtName(ZtNAME_alpha), ZtValue(3));
    // The order expected below rests on these IDs. They do not follow the alphabet, so sorting by
    // spelling would give another sequence.
    ASSERT_LT(ZtNAME_cyan, ZtNAME_alpha);

    ZtNamedValueMapIterator it(v.getNamedValueMap());
    std::vector<ZtNameEnum> forward;
    while (it.hasNext())
        forward.push_back(it.next().getMemberNameID());
    // The main item comes first because its ID is 0.
    EXPECT_EQ((std::vector<ZtNameEnum>{0, ZtNAME_cyan, ZtNAME_alpha}), forward);
    EXPECT_TRUE(it.next().isNull()); // past the end: nothing, no move

    std::vector<int> backward;
    // After this call previous() returns the last item first, so the values come back as 3, 2, 1.
    it.setToEnd();
    while (it.hasPrevious())
        backward.push_back(it.previous().getIntegerValue());
    EXPECT_EQ((std::vector<int>{3, 2, 1}), backward);
    EXPECT_TRUE(it.previous().isNull());
    it.setToStart();
    EXPECT_EQ(1, it.next().getIntegerValue());

    ZtNamedValueMap empty;
    ZtNamedValueMapIterator none(&empty);
    EXPECT_FALSE(none.hasNext());
    EXPECT_FALSE(none.hasPrevious());
}

TEST(ZtValueContainers, TypeNumbers)
{
    ZtPtr<ZtValueArray> array(new ZtValueArray);
    ZtPtr<ZtNamedValueMap> map(new ZtNamedValueMap);
    // Written as literals so that a change to a type number is noticed, even if all code using the
    // constants would still agree.
    EXPECT_EQ(0x5B81E171u, array->getTypeID());
    // isA() accepts the type itself and its base classes, but not the other container type.
    EXPECT_TRUE(array->isA(ZtRCObject::TYPE_ID));
    EXPECT_TRUE(array->isA(ZtObjectBase::TYPE_ID));
    EXPECT_FALSE(array->isA(ZtNamedValueMap::TYPE_ID));
    EXPECT_EQ("ZtValueArray", utf8(array->getTypeName()));
    EXPECT_EQ(0x2D6DF390u, map->getTypeID());
    EXPECT_TRUE(map->isA(0x2D6DF390u));
    EXPECT_EQ("ZtNamedValueMap", utf8(map->getTypeName()));
    ZtValue held(array.get());
    // One reference belongs to array and one to held.
    EXPECT_EQ(2, array->getRefCount());
    EXPECT_EQ(array.get(), held.getRCObject());
    // The cast selects the constructor that takes an object pointer. A null pointer yields a null
    // value rather than an object value that points nowhere.
    EXPECT_TRUE(ZtValue(static_cast<ZtValueArray*>(nullptr)).isNull());
}

} // namespace
