#ifndef ZTLENGTH_H
#define ZTLENGTH_H

#include "ZtCommon.h"
#include "ZtUnitType.h"

namespace ZtCommonNS {

class ZtValue;

// Points per length unit and the figures they come from. Each is computed in
// single precision, exactly as the conversions use it, from 25.4 mm per
// inch, 72 points per inch, 0.3514 mm per Japanese point, 4 Q per mm,
// 0.01483 inch per Didot point and 914400 EMU per inch.
constexpr float Zt_LENGTH_UNIT_IN_JPT = 25.4f / 0.3514f;      // Japanese points per inch
constexpr float Zt_LENGTH_UNIT_IN_Q = 4.0f * 25.4f;           // Q per inch
constexpr float Zt_LENGTH_UNIT_PT_MM = 25.4f / 72.0f;         // mm per point
constexpr float Zt_LENGTH_UNIT_PC_MM = Zt_LENGTH_UNIT_PT_MM * 12.0f; // mm per pica
constexpr float Zt_LENGTH_UNIT_CM = (72.0f * 10.0f) / 25.4f;
constexpr float Zt_LENGTH_UNIT_MM = 72.0f / 25.4f;
constexpr float Zt_LENGTH_UNIT_JPT = 72.0f / Zt_LENGTH_UNIT_IN_JPT;
constexpr float Zt_LENGTH_UNIT_Q = 72.0f / Zt_LENGTH_UNIT_IN_Q;
constexpr float Zt_LENGTH_UNIT_DIDOT = 0.01483f * 72.0f;
constexpr float Zt_LENGTH_UNIT_CICERO = Zt_LENGTH_UNIT_DIDOT * 12.0f;
constexpr float Zt_LENGTH_UNIT_EMU = 72.0f / 914400.0f;

// An absolute length held in points (single precision). A length made from
// anything that is not an absolute length holds a quiet NaN.
class ZtLength {
public:
    ZtLength() : m_points(0.0f) {}
    // value x points-per-unit; NaN for a unit that is no absolute length.
    ZtLength(float value, ZtUnitType unit);
    // The value's getLengthValue().
    ZtLength(const ZtValue& value);

    // Points per unit of an absolute length unit (pt is 1), NaN otherwise.
    static float getPointsPerUnit(ZtUnitType unit);
    static bool isLengthUnit(ZtUnitType unit);

    float getPoints() const { return m_points; }
    // The length in unit; NaN for a unit that is no absolute length.
    float getRealValue(ZtUnitType unit) const;
    // The same, rounded half up (x + 0.5 truncated toward zero), clamped to
    // the 32-bit range; 0 for NaN.
    int getIntegerValue(ZtUnitType unit) const;

private:
    float m_points;
};

} // namespace ZtCommonNS

#endif
