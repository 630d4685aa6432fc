/*
 * Exercises the arithmetic, comparison and element-wise operations of ZtValue, mostly through
 * tables of operands and expected results. For arithmetic, each row goes through apply(), which
 * maps an Op to the real operator, and the result is checked for kind first, then for unit and
 * number. Comparison rows check four operators from two expected flags. The remaining tests pin
 * edge cases that fit no table: wrap-around, NaN, negative zero, an operand that is also the
 * target, and arrays that shrink to a single value or to null.
 */
#include "ZtValue.h"

#include "TestText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

using namespace ZtCommonNS;

namespace {

// The order matters: opText() uses these values as indexes into its string table.
enum Op { ADD, SUB, MUL, DIV, REM };

struct ArithCase {
    ZtValue x;
    Op op;
    // Braces fill these fields by position, so a new field has to go at the end or every row must
    // change.
    ZtValue y;
    // Expected kind, unit and number (for a null result only the kind).
    ZtValue::ValueKind kind;
    ZtUnitType unit;
    // Holds integer and real expectations alike. The loop casts it to int64_t for integer results,
    // which is exact for the small integers used in the table.
    double number;
};

ZtValue apply(const ZtValue& x, Op op, const ZtValue& y)
{
    switch (op) {
    case ADD: return x + y;
    case SUB: return x - y;
    case MUL: return x * y;
    case DIV: return x / y;
    // REM takes the default branch, so every path returns a value. An operator added to Op without
    // its own case would be computed as a remainder.
    default: return x % y;
    }
}

const char* opText(Op op)
{
    static const char* texts[] = {"+", "-", "*", "/", "%"};
    return texts[op];
}

TEST(ZtValueArithmetic, MixedUnitsAndKinds)
{
    const auto I = ZtValue::KIND_INTEGER;
    const auto R = ZtValue::KIND_REAL;
    const auto N = ZtValue::KIND_NULL;
    // Addition does not convert between different units: 1in + 72pt is null. With equal units, two
    // integers keep the unit (1in + 2in = 3in), while a real operand moves the sum to points: (2 +
    // 1.5) * 72 = 252pt. Multiplication gives a real even for 6 * 3, and lengths build up
    // dimensions: pt * pt is an area, pt * area a volume. Division goes back down, and equal or
    // convertible units cancel: 6cm / 3in = 6 / 7.62 = 0.7874. A percentage counts as a hundredth,
    // so 6 / 3% = 200.
    const ArithCase cases[] = {
        {ZtValue(5), ADD, ZtValue(3), I, ZtUNIT_NUMBER, 8},
        {ZtValue(1.5f), ADD, ZtValue(2), R, ZtUNIT_NUMBER, 3.5},
        {ZtValue(1, ZtUNIT_IN), ADD, ZtValue(72, ZtUNIT_PT), N, ZtUNIT_NONE, 0},
        {ZtValue(2, ZtUNIT_IN), ADD, ZtValue(1.5f, ZtUNIT_IN), R, ZtUNIT_PT, 252},
        {ZtValue(1, ZtUNIT_IN), ADD, ZtValue(2, ZtUNIT_IN), I, ZtUNIT_IN, 3},
        {ZtValue(ZtName(ZtNAME_auto)), ADD, ZtValue(1), N, ZtUNIT_NONE, 0},
        {ZtValue(), ADD, ZtValue(1), N, ZtUNIT_NONE, 0},
        {ZtValue(10, ZtUNIT_PT), SUB, ZtValue(2.5f, ZtUNIT_PT), R, ZtUNIT_PT, 7.5},
        {ZtValue(6), MUL, ZtValue(3), R, ZtUNIT_NUMBER, 18},
        {ZtValue(6, ZtUNIT_PT), MUL, ZtValue(3, ZtUNIT_PT), R, ZtUNIT_AREA, 18},
        {ZtValue(6, ZtUNIT_PT), MUL, ZtValue(3, ZtUNIT_AREA), R, ZtUNIT_VOLUME, 18},
        {ZtValue(6, ZtUNIT_EM), MUL, ZtValue(3, ZtUNIT_EM), N, ZtUNIT_NONE, 0},
        {ZtValue(6), MUL, ZtValue(3, ZtUNIT_PERCENT), R, ZtUNIT_NUMBER, 0.18},
        {ZtValue(50, ZtUNIT_PERCENT), MUL, ZtValue(10, ZtUNIT_PT), R, ZtUNIT_PT, 5},
        {ZtValue(1, ZtUNIT_CM), MUL, ZtValue(2), R, ZtUNIT_PT, 56.692913},
        {ZtValue(6, ZtUNIT_PERCENT), DIV, ZtValue(3, ZtUNIT_PERCENT), R, ZtUNIT_NUMBER, 2},
        {ZtValue(6), DIV, ZtValue(3, ZtUNIT_PERCENT), R, ZtUNIT_NUMBER, 200},
        {ZtValue(6, ZtUNIT_PERCENT), DIV, ZtValue(3, ZtUNIT_PT), N, ZtUNIT_NONE, 0},
        {ZtValue(6, ZtUNIT_PERCENT), DIV, ZtValue(3), R, ZtUNIT_NUMBER, 0.02},
        {ZtValue(6, ZtUNIT_EM), DIV, ZtValue(3, ZtUNIT_EM), R, ZtUNIT_NUMBER, 2},
        {ZtValue(6, ZtUNIT_CM), DIV, ZtValue(3, ZtUNIT_IN), R, ZtUNIT_NUMBER, 0.78740156},
        {ZtValue(6), DIV, ZtValue(3, ZtUNIT_PT), N, ZtUNIT_NONE, 0},
        {ZtValue(18, ZtUNIT_VOLUME), DIV, ZtValue(3, ZtUNIT_PT), R, ZtUNIT_AREA, 6},
        {ZtValue(18, ZtUNIT_VOLUME), DIV, ZtValue(3, ZtUNIT_AREA), R, ZtUNIT_PT, 6},
        {ZtValue(18, ZtUNIT_AREA), DIV, ZtValue(3, ZtUNIT_PT), R, ZtUNIT_PT, 6},
        {ZtValue(6), DIV, ZtValue(0), R, ZtUNIT_NUMBER, INFINITY},
        {ZtValue(7), REM, ZtValue(3), I, ZtUNIT_NUMBER, 1},
        {ZtValue(-7), REM, ZtValue(3), I, ZtUNIT_NUMBER, -1},
        {ZtValue(7), REM, ZtValue(-3), I, ZtUNIT_NUMBER, 1},
        {ZtValue(-6), REM, ZtValue(3), I, ZtUNIT_NUMBER, 0},
        {ZtValue(-8), REM, ZtValue(4), I, ZtUNIT_NUMBER, 0},
        {ZtValue(7.5f), REM, ZtValue(2.0f), R, ZtUNIT_NUMBER, 1.5},
        // Faults the hardware would trap on stay values.
        {ZtValue(7), REM, ZtValue(0), N, ZtUNIT_NONE, 0},
        {ZtValue(INT64_MIN), REM, ZtValue(-1LL), I, ZtUNIT_NUMBER, 0},
        // The remainder keeps the low 32 bits, sign-extended.
        {ZtValue(0x100000005LL), REM, ZtValue(0x200000000LL), I, ZtUNIT_NUMBER, 5},
    };
    for (const ArithCase& c : cases) {
        ZtValue r = apply(c.x, c.op, c.y);
        // Built for every row, because the EXPECT macros carry on after a failure and the message
        // is what identifies the row.
        std::string what = utf8(c.x.toString()) + " " + opText(c.op) + " " + utf8(c.y.toString());
        EXPECT_EQ(c.kind, r.getKind()) << what;
        // A null result has no meaningful unit or number, so only its kind is compared.
        if (c.kind == ZtValue::KIND_NULL)
            continue;
        EXPECT_EQ(c.unit, r.getUnit()) << what;
        // Branches on the actual result, not on the expected kind, so a row with the wrong kind is
        // still read through a getter that suits it. Infinity needs an equality check, since
        // EXPECT_NEAR would compute inf - inf, which is NaN and fails. The tolerance is relative,
        // with 1e-7 added so that an expected zero still has some room.
        if (r.isInteger())
            EXPECT_EQ(static_cast<int64_t>(c.number), r.getInt64Value()) << what;
        else if (std::isinf(c.number))
            EXPECT_EQ(static_cast<float>(c.number), r.getRealValue(ZtUNIT_NONE)) << what;
        else
            EXPECT_NEAR(c.number, r.getRealValue(ZtUNIT_NONE), std::fabs(c.number) * 1e-6 + 1e-7) << what;
    }
    // NaN compares unequal to everything, itself included, so these two results cannot be rows of
    // the table.
    EXPECT_TRUE(std::isnan((ZtValue(0.0f) / ZtValue(0.0f)).getRealValue(ZtUNIT_NONE)));
    EXPECT_TRUE(std::isnan((ZtValue(7.5f) % ZtValue(0.0f)).getRealValue(ZtUNIT_NONE)));
}

TEST(ZtValueArithmetic, IntegersWrapAround)
{
    // Overflow of signed integers is undefined in C++, so the operators may not rely on a plain
    // int64_t addition to get this two's complement result.
    EXPECT_EQ(INT64_MIN, (ZtValue(INT64_MAX) + ZtValue(1)).getInt64Value());
    EXPECT_EQ(INT64_MAX, (ZtValue(INT64_MIN) - ZtValue(1)).getInt64Value());
}

TEST(ZtValueArithmetic, InPlaceAndAliasing)
{
    ZtValue x(3, ZtUNIT_PT);
    // The right operand is the object being written, so its number and unit must be read before
    // the target changes. 3pt + 3pt gives 6pt, then 6pt * 6pt gives 36 as an area.
    x += x;
    EXPECT_EQ(6, x.getIntegerValue());
    x *= x;
    EXPECT_EQ(ZtUNIT_AREA, x.getUnit());
    EXPECT_FLOAT_EQ(36.0f, x.getRealValue(ZtUNIT_NONE));
}

TEST(ZtValueArithmetic, NegationAndRounding)
{
    EXPECT_EQ(-5, (-ZtValue(5, ZtUNIT_PT)).getIntegerValue());
    EXPECT_EQ(ZtUNIT_PT, (-ZtValue(5, ZtUNIT_PT)).getUnit());
    // The positive counterpart of INT64_MIN does not fit in 64 bits, so negation wraps back to the
    // same number.
    EXPECT_EQ(INT64_MIN, (-ZtValue(INT64_MIN)).getInt64Value());
    // Computing 0 - x would give +0 here, so the sign bit shows that a true negation took place.
    EXPECT_TRUE(std::signbit((-ZtValue(0.0f)).getRealValue(ZtUNIT_NONE)));
    EXPECT_TRUE((-ZtValue(u("x"))).isNull());

    // Halves round towards positive infinity, not away from zero as std::round does: 2.5 becomes
    // 3, but -2.5 becomes -2.
    EXPECT_FLOAT_EQ(3.0f, ZtValue(2.5f).round().getRealValue(ZtUNIT_NONE));
    EXPECT_FLOAT_EQ(-2.0f, ZtValue(-2.5f).round().getRealValue(ZtUNIT_NONE));
    EXPECT_FLOAT_EQ(0.0f, ZtValue(-0.5f).round().getRealValue(ZtUNIT_NONE));
    EXPECT_FLOAT_EQ(-1.0f, ZtValue(-0.5f).floor().getRealValue(ZtUNIT_NONE));
    float ceiling = ZtValue(-0.5f).ceiling().getRealValue(ZtUNIT_NONE);
    EXPECT_EQ(0.0f, ceiling);
    // Negative zero equals 0.0f in the check above, so the sign needs a test of its own.
    EXPECT_TRUE(std::signbit(ceiling));
    // A real with a length unit cannot be floored and gives null, whereas a plain integer passes
    // through and stays an integer.
    EXPECT_TRUE(ZtValue(2.5f, ZtUNIT_PT).floor().isNull());
    EXPECT_TRUE(ZtValue(7).floor().isInteger());
    EXPECT_EQ(7, ZtValue(7).floor().getIntegerValue());

    EXPECT_EQ(5, ZtValue(-5, ZtUNIT_PT).abs().getIntegerValue());
    EXPECT_EQ(ZtUNIT_PT, ZtValue(-5, ZtUNIT_PT).abs().getUnit());
    EXPECT_TRUE(std::signbit(ZtValue(-0.0f).abs().getRealValue(ZtUNIT_NONE)));
    EXPECT_EQ(INT64_MIN, ZtValue(INT64_MIN).abs().getInt64Value());
    EXPECT_TRUE(ZtValue(ZtName(ZtNAME_auto)).abs().isNull());
}

// Only == and < have expected values; the loop derives != and <= from them.
struct CompareCase {
    ZtValue x;
    ZtValue y;
    bool equal;
    bool less;
};

TEST(ZtValueComparison, AcrossUnitsAndKinds)
{
    // Two compounds with equal members but separate maps. Equality goes by the identity of the
    // held object, so these differ while a copy of compound equals it.
    ZtValue compound;
    compound.setNamedItem(ZtName(ZtNAME_alpha), ZtValue(1));
    ZtValue sameMembers;
    sameMembers.setNamedItem(ZtName(ZtNAME_alpha), ZtValue(1));
    // Lengths compare after conversion, so 1in equals 72pt. Names and strings compare by their
    // text, and for equal text the unit decides. The expected order of the two compounds is
    // computed from their addresses because it can change from run to run.
    const CompareCase cases[] = {
        {ZtValue(1, ZtUNIT_IN), ZtValue(72, ZtUNIT_PT), true, false},
        {ZtValue(1, ZtUNIT_IN), ZtValue(73, ZtUNIT_PT), false, true},
        {ZtValue(1, ZtUNIT_EM), ZtValue(1, ZtUNIT_PT), false, true},
        {ZtValue(50, ZtUNIT_PERCENT), ZtValue(50.0f, ZtUNIT_PERCENT), true, false},
        {ZtValue(u("auto")), ZtValue(ZtName(ZtNAME_auto)), true, false},
        {ZtValue(ZtName(u("b"))), ZtValue(u("a")), false, false},
        {ZtValue(u("a"), ZtUNIT_QUOTED), ZtValue(u("a"), ZtUNIT_URI), false, true},
        {ZtValue(u("a")), ZtValue(u("b")), false, true},
        {ZtValue(2.0f), ZtValue(std::nanf("")), false, false},
        {ZtValue(0.0f), ZtValue(-0.0f), true, false},
        {ZtValue(), ZtValue(), true, false},
        {ZtValue(), ZtValue(1), false, true},
        {compound, ZtValue(compound), true, false},
        {compound, sameMembers, false, compound.getRCObject() < sameMembers.getRCObject()},
    };
    for (const CompareCase& c : cases) {
        std::string what = utf8(c.x.toString()) + " vs " + utf8(c.y.toString());
        EXPECT_EQ(c.equal, c.x == c.y) << what;
        EXPECT_EQ(!c.equal, c.x != c.y) << what;
        EXPECT_EQ(c.less, c.x < c.y) << what;
        // The expectation for <= comes from < with the operands swapped, which ties the two
        // operators together.
        EXPECT_EQ(!(c.y < c.x), c.x <= c.y) << what;
    }
}

TEST(ZtValueElementWise, SumItem)
{
    ZtValue list;
    list.addItem(ZtValue(50.0f, ZtUNIT_PERCENT));
    list.addItem(ZtValue(10, ZtUNIT_PT));
    // The argument is what percentages refer to: 50% of 200pt is 100pt, plus 10pt makes 110pt.
    ZtValue sum = list.sumItem(ZtValue(200, ZtUNIT_PT));
    EXPECT_EQ(ZtUNIT_PT, sum.getUnit());
    EXPECT_FLOAT_EQ(110.0f, sum.getRealValue(ZtUNIT_NONE));

    ZtValue half(50.0f, ZtUNIT_PERCENT);
    // A percentage of a percentage is a plain number: 0.5 * 0.5 = 0.25.
    ZtValue quarter = half.sumItem(half);
    EXPECT_EQ(ZtUNIT_NUMBER, quarter.getUnit());
    EXPECT_FLOAT_EQ(0.25f, quarter.getRealValue(ZtUNIT_NONE));

    ZtValue empty;
    empty.makeArray();
    EXPECT_TRUE(empty.sumItem(ZtValue(1)).isNull());
    // A single value that is no percentage is its own sum, and the reference is not used.
    EXPECT_EQ(5, ZtValue(5).sumItem(ZtValue(100)).getIntegerValue());

    ZtValue mixed;
    mixed.addItem(ZtValue(1));
    mixed.addItem(ZtValue(u("x")));
    // One item that cannot be added turns the whole sum into null.
    EXPECT_TRUE(mixed.sumItem(ZtValue(1)).isNull());
}

TEST(ZtValueElementWise, InvertDivideMultiply)
{
    ZtValue list;
    list.addItem(ZtValue(1));
    list.addItem(ZtValue(2));
    // Copies share their array, so invertItem() has to put its results in a new one, or copy would
    // change too.
    ZtValue copy(list);
    list.invertItem();
    EXPECT_EQ("-1 -2", utf8(list.toString()));
    EXPECT_EQ("1 2", utf8(copy.toString())); // the shared array is not changed

    ZtValue single;
    single.makeArray();
    // Goes to the array directly to get one item inside a real array. The result collapses to that
    // item, so single ends up as the integer -3.
    single.getValueArray()->addItem(ZtValue(3));
    single.invertItem();
    EXPECT_TRUE(single.isInteger());
    EXPECT_EQ(-3, single.getIntegerValue());

    ZtValue empty;
    empty.makeArray();
    empty.invertItem();
    // Inverting an array without items leaves null, not an empty array.
    EXPECT_TRUE(empty.isNull());

    ZtValue pt(6, ZtUNIT_PT);
    pt.devideEachItem(ZtValue(3, ZtUNIT_PERCENT));
    EXPECT_EQ(ZtUNIT_PERCENT, pt.getUnit());
    EXPECT_TRUE(std::isnan(pt.getRealValue(ZtUNIT_NONE)));

    ZtValue six(6);
    // Unlike operator*, which turns 6 * 3% into the number 0.18, this multiplies the bare numbers
    // and takes over the percent unit: 18%.
    six.multipleEachItem(ZtValue(3, ZtUNIT_PERCENT));
    EXPECT_EQ(ZtUNIT_PERCENT, six.getUnit());
    EXPECT_FLOAT_EQ(18.0f, six.getRealValue(ZtUNIT_NONE));

    ZtValue pct(6, ZtUNIT_PERCENT);
    // With percent on both sides the product is scaled once: 6 * 3 / 100 = 0.18.
    pct.multipleEachItem(ZtValue(3, ZtUNIT_PERCENT));
    EXPECT_FLOAT_EQ(0.18f, pct.getRealValue(ZtUNIT_NONE));

    ZtValue lengths;
    lengths.addItem(ZtValue(6, ZtUNIT_PT));
    lengths.addItem(ZtValue(9, ZtUNIT_PT));
    // A plain divisor is applied to each item and leaves the units alone: 6pt / 3 = 2pt and 9pt /
    // 3 = 3pt.
    lengths.devideEachItem(ZtValue(3));
    EXPECT_EQ("2pt 3pt", utf8(lengths.toString()));
}

} // namespace
