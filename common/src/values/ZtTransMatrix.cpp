#include "ZtTransMatrix.h"

#include <cmath>

namespace ZtCommonNS {

namespace {

// Pivots and elements at or below this magnitude count as zero.
const double kEpsilon = 1.1920929e-07; // 2^-23

// Beyond the float range an infinity of the same sign, never an undefined
// conversion.
float toFloat(double x)
{
    if (x > 3.4028234663852886e38)
        return INFINITY;
    if (x < -3.4028234663852886e38)
        return -INFINITY;
    return static_cast<float>(x);
}

} // namespace

bool ZtTransMatrix::inverse()
{
    // A zero in a would stop the elimination without row exchanges: the
    // matrix is turned a quarter first and the result turned back.
    const bool turned = std::fabs(a) <= static_cast<float>(kEpsilon);
    if (turned) {
        float oa = a, ob = b;
        a = c;
        b = d;
        c = -oa;
        d = -ob;
    }

    double m[3][3] = {{a, b, 0.0}, {c, d, 0.0}, {e, f, 1.0}};
    double inv[3][3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
    for (int col = 0; col < 3; ++col) {
        const double pivot = m[col][col];
        if (std::fabs(pivot) <= kEpsilon || std::isnan(pivot)) {
            *this = ZtTransMatrix();
            return false;
        }
        for (int row = 0; row < 3; ++row) {
            if (row == col || !(std::fabs(m[row][col]) > kEpsilon))
                continue;
            const double factor = m[row][col] / pivot;
            for (int k = 0; k < 3; ++k) {
                m[row][k] -= factor * m[col][k];
                inv[row][k] -= factor * inv[col][k];
            }
        }
    }
    for (int row = 0; row < 3; ++row) {
        const double pivot = m[row][row];
        for (int k = 0; k < 3; ++k)
            inv[row][k] /= pivot;
    }

    a = toFloat(inv[0][0]);
    b = toFloat(inv[0][1]);
    c = toFloat(inv[1][0]);
    d = toFloat(inv[1][1]);
    e = toFloat(inv[2][0]);
    f = toFloat(inv[2][1]);
    if (turned) {
        ZtTransMatrix r(-b, a, -d, c, -f, e);
        *this = r;
    }
    return true;
}

float ZtTransMatrix::getAngleX() const
{
    float y = (b * 1.0f + d * 0.0f + f) - f;
    float x = (a * 1.0f + c * 0.0f + e) - e;
    return std::atan2(y, x);
}

float ZtTransMatrix::getAngleY() const
{
    float y = (b * 0.0f + d * 1.0f + f) - f;
    float x = (a * 0.0f + c * 1.0f + e) - e;
    return std::atan2(y, x);
}

bool ZtTransMatrix::isMirror() const
{
    float diff = getAngleY() - getAngleX();
    if (diff < 0.0f)
        diff += 6.2831855f;
    return diff >= 3.1415927f;
}

} // namespace ZtCommonNS
