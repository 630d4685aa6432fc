/*
 * Holds a length as a float number of points: the constructor multiplies by the unit's factor and
 * the getters divide by the requested unit's factor, so both directions share one table. A unit
 * outside the table has the factor NaN, which passes through the arithmetic, and the same NaN is
 * how a unit is recognised as not being a length.
 */
#include "ZtLength.h"

#include <cmath>
#include <limits>

#include "ZtValue.h"
#include "ZtValueInternal.h"

namespace ZtCommonNS {

float ZtLength::getPointsPerUnit(ZtUnitType unit)
{
    switch (unit) {
    case ZtUNIT_CM:
        return Zt_LENGTH_UNIT_CM;
    case ZtUNIT_MM:
        return Zt_LENGTH_UNIT_MM;
    case ZtUNIT_IN:
        return 72.0f;
    case ZtUNIT_PT:
        return 1.0f;
    case ZtUNIT_PC:
    case ZtUNIT_PI:
        return 12.0f;
    case ZtUNIT_JPT:
        return Zt_LENGTH_UNIT_JPT;
    case ZtUNIT_Q:
        return Zt_LENGTH_UNIT_Q;
    case ZtUNIT_DD:
        return Zt_LENGTH_UNIT_DIDOT;
    case ZtUNIT_CC:
        return Zt_LENGTH_UNIT_CICERO;
    case ZtUNIT_TWIP:
        return 0.05f;
    case ZtUNIT_EMU:
        return Zt_LENGTH_UNIT_EMU;
    default:
        return std::numeric_limits<float>::quiet_NaN();
    }
}

bool ZtLength::isLengthUnit(ZtUnitType unit)
{
    return !std::isnan(getPointsPerUnit(unit));
}

ZtLength::ZtLength(float value, ZtUnitType unit) : m_points(value * getPointsPerUnit(unit)) {}

ZtLength::ZtLength(const ZtValue& value) : m_points(value.getLengthValue().m_points) {}

float ZtLength::getRealValue(ZtUnitType unit) const
{
    return m_points / getPointsPerUnit(unit);
}

int ZtLength::getIntegerValue(ZtUnitType unit) const
{
    float x = getRealValue(unit);
    // NaN is caught before the rounding and gives 0. For example, 36 points asked for in inches is
    // 0.5, plus 0.5 is 1.
    if (std::isnan(x))
        return 0;
    return ZtValueInternal::roundToInt(std::trunc(x + 0.5f));
}

} // namespace ZtCommonNS
