/*
 * Checks conversion between length units in single precision, and the affine matrices with
 * elements a to f. Units without a fixed size, such as em and pixel, give NaN as a real value and
 * 0 as an integer. Inversion changes the matrix in place and reports success by its return value;
 * a matrix that cannot be inverted ends up as the identity. The last test tells rotations from
 * reflections.
 */
#include "ZtLength.h"
#include "ZtTransMatrix.h"
#include "ZtValue.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ZtCommonNS;

namespace {

TEST(ZtLengthConstants, SinglePrecisionFactors)
{
    // The IN_ constants count units per inch, PT_MM and PC_MM give millimetres, and the rest are
    // points per unit. For example, a millimetre is 72 / 25.4 = 2.8346457 points, and a Q, a
    // quarter of that, is 0.70866144.
    EXPECT_FLOAT_EQ(72.282303f, Zt_LENGTH_UNIT_IN_JPT);
    EXPECT_FLOAT_EQ(101.6f, Zt_LENGTH_UNIT_IN_Q);
    EXPECT_FLOAT_EQ(0.35277778f, Zt_LENGTH_UNIT_PT_MM);
    EXPECT_FLOAT_EQ(4.2333336f, Zt_LENGTH_UNIT_PC_MM);
    EXPECT_FLOAT_EQ(28.346457f, Zt_LENGTH_UNIT_CM);
    EXPECT_FLOAT_EQ(2.8346457f, Zt_LENGTH_UNIT_MM);
    EXPECT_FLOAT_EQ(0.99609447f, Zt_LENGTH_UNIT_JPT);
    EXPECT_FLOAT_EQ(0.70866144f, Zt_LENGTH_UNIT_Q);
    EXPECT_FLOAT_EQ(1.06776f, Zt_LENGTH_UNIT_DIDOT);
    EXPECT_FLOAT_EQ(12.81312f, Zt_LENGTH_UNIT_CICERO);
    EXPECT_FLOAT_EQ(7.8740158e-05f, Zt_LENGTH_UNIT_EMU);
}

TEST(ZtLength, Conversions)
{
    EXPECT_FLOAT_EQ(72.0f, ZtLength(1, ZtUNIT_IN).getRealValue(ZtUNIT_PT));
    EXPECT_NEAR(25.4f, ZtLength(72, ZtUNIT_PT).getRealValue(ZtUNIT_MM), 1e-5f);
    EXPECT_FLOAT_EQ(12.0f, ZtLength(1, ZtUNIT_PC).getPoints());
    EXPECT_FLOAT_EQ(12.0f, ZtLength(1, ZtUNIT_PI).getPoints());
    EXPECT_FLOAT_EQ(12.81312f, ZtLength(1, ZtUNIT_CC).getPoints());
    EXPECT_FLOAT_EQ(1.0f, ZtLength(20, ZtUNIT_TWIP).getPoints());
    // An em depends on a font and a pixel on a resolution, so neither has a value in points.
    // Callers must test for NaN.
    EXPECT_TRUE(std::isnan(ZtLength(1, ZtUNIT_EM).getPoints()));
    EXPECT_TRUE(std::isnan(ZtLength(1, ZtUNIT_PT).getRealValue(ZtUNIT_PX)));
    EXPECT_FLOAT_EQ(72.0f, ZtLength(ZtValue(1, ZtUNIT_IN)).getPoints());
}

TEST(ZtLength, IntegerRounding)
{
    // Half is added and the sum cut towards zero, for negative values too: 2.5 gives 3, while -1.7
    // becomes -1.2 and then -1. Values beyond the int range stop at its limits, and NaN gives 0.
    struct Case {
        float points;
        ZtUnitType unit;
        int expected;
    } cases[] = {
        {2.5f, ZtUNIT_PT, 3},   {-1.7f, ZtUNIT_PT, -1}, {-0.7f, ZtUNIT_PT, 0},
        {-1.5f, ZtUNIT_PT, -1}, {1.0f, ZtUNIT_EM, 0},   {72.0f, ZtUNIT_IN, 1},
        {1e20f, ZtUNIT_PT, 2147483647}, {-1e20f, ZtUNIT_PT, -2147483647 - 1},
        {NAN, ZtUNIT_PT, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, ZtLength(c.points, ZtUNIT_PT).getIntegerValue(c.unit)) << c.points;
}

// The out matrix is what the object holds after the call, on failure as well as on success.
struct MatrixCase {
    ZtTransMatrix in;
    bool invertible;
    ZtTransMatrix out;
};

// The translation gets a wider tolerance, as its elements come from products and sums of the
// others and carry more rounding error.
void expectMatrix(const ZtTransMatrix& expected, const ZtTransMatrix& m)
{
    EXPECT_NEAR(expected.a, m.a, 1e-6f);
    EXPECT_NEAR(expected.b, m.b, 1e-6f);
    EXPECT_NEAR(expected.c, m.c, 1e-6f);
    EXPECT_NEAR(expected.d, m.d, 1e-6f);
    EXPECT_NEAR(expected.e, m.e, 1e-5f);
    EXPECT_NEAR(expected.f, m.f, 1e-5f);
}

TEST(ZtTransMatrix, InverseAndSingularCases)
{
    const ZtTransMatrix identity;
    // The third row by hand: the determinant is 1*4 - 2*3 = -2, so a = 4 / -2 = -2 and b = -2 / -2
    // = 1. The new e is -(5*-2 + 6*1.5) = 1. Singular rows include proportional ones, a pair of
    // elements too small to divide by, and NaN.
    const MatrixCase cases[] = {
        {ZtTransMatrix(2, 0, 0, 3, 10, 20), true, ZtTransMatrix(0.5f, 0, 0, 0.33333334f, -5, -6.6666667f)},
        // A zero in a: inverted through the quarter turn.
        {ZtTransMatrix(0, 1, -1, 0, 5, 7), true, ZtTransMatrix(0, -1, 1, 0, -7, 5)},
        {ZtTransMatrix(1, 2, 3, 4, 5, 6), true, ZtTransMatrix(-2, 1, 1.5f, -0.5f, 1, -2)},
        // Elements at or below 2^-23 are not eliminated.
        {ZtTransMatrix(1, 1e-8f, 1e-8f, 1, 3, 4), true, ZtTransMatrix(1, 0, 0, 1, -3, -4)},
        {ZtTransMatrix(1, 2, 2, 4, 0, 0), false, identity},
        {ZtTransMatrix(0, 0, 1, 1, 0, 0), false, identity},
        {ZtTransMatrix(1e-8f, 1e-8f, 3, 4, 1, 1), false, identity},
        {ZtTransMatrix(NAN, 0, 0, 1, 0, 0), false, identity},
    };
    for (const MatrixCase& c : cases) {
        // Inversion overwrites its object, so a copy is used and the original stays available for
        // the failure message.
        ZtTransMatrix m = c.in;
        EXPECT_EQ(c.invertible, m.inverse()) << c.in.a << "," << c.in.b << "," << c.in.c << "," << c.in.d;
        expectMatrix(c.out, m);
    }
    // reverse() gives the reciprocal scale as well: d goes from 4 to 0.25.
    ZtTransMatrix r(2, 0, 0, 4, 0, 0);
    EXPECT_TRUE(r.reverse());
    EXPECT_FLOAT_EQ(0.25f, r.d);
}

TEST(ZtTransMatrix, AnglesAndMirrors)
{
    ZtTransMatrix identity;
    EXPECT_FLOAT_EQ(0.0f, identity.getAngleX());
    EXPECT_FLOAT_EQ(static_cast<float>(M_PI / 2), identity.getAngleY());
    EXPECT_FALSE(identity.isMirror());
    // Flipping either axis alone turns the coordinate system over. Flipping both would be a half
    // turn.
    EXPECT_TRUE(ZtTransMatrix(1, 0, 0, -1, 0, 0).isMirror());
    EXPECT_TRUE(ZtTransMatrix(-1, 0, 0, 1, 0, 0).isMirror());
    // A quarter turn with a translation is a rotation, not a mirror.
    ZtTransMatrix turn(0, 1, -1, 0, 100, 50);
    // The x axis maps to (0, 1), which lies at 90 degrees. The translation of 100 and 50 must not
    // enter into the angle.
    EXPECT_FLOAT_EQ(static_cast<float>(M_PI / 2), turn.getAngleX());
    EXPECT_FALSE(turn.isMirror());
    EXPECT_FALSE(ZtTransMatrix(NAN, 0, 0, 1, 0, 0).isMirror());
}

} // namespace
