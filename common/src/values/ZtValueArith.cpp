/*
 * Compares ZtValue objects and does arithmetic on them, where a value is a number with a unit or
 * another kind such as a string, name, array or compound. The compound operators do the work in
 * place, and the binary ones copy the left side and call them. An operand that is no number, or a
 * pair of units with no defined result, gives a null value instead of an error, and null then
 * passes on through later arithmetic. Sums and remainders stay in 64-bit integers where both sides
 * are integers, while products and quotients go through float. The element-wise operations walk
 * nested arrays with a depth limit and build new arrays, because containers are shared between
 * values.
 */
#include <cmath>
#include <cstdint>

#include "ZtValue.h"
#include "ZtValueInternal.h"

namespace ZtCommonNS {

namespace {

// 64-bit integer arithmetic wraps around instead of overflowing.
inline int64_t wrapAdd(int64_t a, int64_t b)
{
    // Going through unsigned makes the overflow defined: INT64_MAX + 1 comes out as INT64_MIN.
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

inline int64_t wrapSub(int64_t a, int64_t b)
{
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

// INT64_MIN has no positive counterpart and comes back unchanged, so a caller can't count on the
// sign having flipped.
inline int64_t wrapNeg(int64_t a)
{
    return static_cast<int64_t>(0 - static_cast<uint64_t>(a));
}

// One of the three operations handed to addSub. integer() returns false when there is no result,
// which addSub turns into null, and real() is used as soon as one side isn't an integer.
struct AddOp {
    bool integer(int64_t a, int64_t b, int64_t& r) const
    {
        r = wrapAdd(a, b);
        return true;
    }
    float real(float a, float b) const { return a + b; }
};

struct SubOp {
    bool integer(int64_t a, int64_t b, int64_t& r) const
    {
        r = wrapSub(a, b);
        return true;
    }
    float real(float a, float b) const { return a - b; }
};

struct RemOp {
    // Truncated toward zero with the sign of a, kept as its sign-extended
    // low 32 bits. There is no remainder by zero (the result is null), and
    // INT64_MIN % -1, which the hardware would trap, is 0.
    bool integer(int64_t a, int64_t b, int64_t& r) const
    {
        if (b == 0)
            return false;
        // Testing for -1 before dividing keeps INT64_MIN % -1 from being evaluated at all; any
        // remainder by -1 is 0 anyway.
        int64_t q = (b == -1) ? 0 : a % b;
        // 5000000000 % 6000000000 leaves 5000000000, whose low 32 bits are 705032704, and that is
        // the result. Bit 31 becomes the sign, so a remainder of 2147483648 turns into
        // -2147483648.
        r = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(q)));
        return true;
    }
    // The sign follows a here as well: -7.5 and 2 give -1.5. A zero b gives NaN, where the integer
    // form gives null.
    float real(float a, float b) const { return std::fmod(a, b); }
};

// Expects a number. Float holds 24 significant bits, so a large integer is rounded on the way:
// 16777217 becomes 16777216.
inline float numberOf(const ZtValue& v)
{
    return v.isInteger() ? static_cast<float>(v.getInt64Value()) : v.getRealValue(ZtUNIT_NONE);
}

// Unnamed namespace blocks in one source file are the same namespace, so these declare the walks
// defined further down.
ZtValue sumItemSub(const ZtValue& x, const ZtValue& base, int depth);
void invertItemSub(ZtValue& x, int depth);
void divideEachSub(ZtValue& x, const ZtValue& y, int depth);
void multiplyEachSub(ZtValue& x, const ZtValue& y, int depth);

} // namespace

// ---- Comparison -------------------------------------------------------------

bool ZtValue::operator==(const ZtValue& other) const
{
    // With the same kind and unit the payloads are compared directly, without normalizing or
    // rounding, so large integers compare exactly here. A real holding NaN is unequal even to
    // itself.
    if (getKind() == other.getKind() && getUnit() == other.getUnit()) {
        switch (getKind()) {
        case KIND_NULL:
            return true;
        case KIND_INTEGER:
            return m_payload.i == other.m_payload.i;
        case KIND_REAL:
            return m_payload.r == other.m_payload.r;
        case KIND_NAME:
            return m_payload.n == other.m_payload.n;
        case KIND_STRING:
            return getStringValue() == other.getStringValue();
        case KIND_COMPOUND:
            // Colours are equal by their colour value. Other compounds, like arrays, are equal
            // only when both values hold the same container, not when separate containers have
            // equal contents.
            if (m_payload.p && getUnit() == ZtUNIT_COLOR)
                return getColorValue() == other.getColorValue();
            return m_payload.p == other.m_payload.p;
        default:
            return m_payload.p == other.m_payload.p;
        }
    }
    // Reached when kind or unit differs. Both sides are normalized as copies, which leaves the
    // operands untouched, and then compared as float, so an integer and a real can be equal
    // although the integer lost low digits.
    if (isNumber() && other.isNumber()) {
        ZtValue x(*this), y(other);
        x.normalizeUnit();
        y.normalizeUnit();
        return x.getUnit() == y.getUnit() && numberOf(x) == numberOf(y);
    }
    if ((isString() && other.isName()) || (isName() && other.isString()))
        return getStringValue() == other.getStringValue();
    return false;
}

// Follows the case structure of operator==, with fallbacks that order unlike values by unit and
// then by kind, so that mixed values can still be sorted.
bool ZtValue::operator<(const ZtValue& other) const
{
    if (getKind() == other.getKind() && getUnit() == other.getUnit()) {
        switch (getKind()) {
        case KIND_NULL:
            return false;
        case KIND_INTEGER:
            return m_payload.i < other.m_payload.i;
        case KIND_REAL:
            return m_payload.r < other.m_payload.r;
        case KIND_NAME:
            // Names are ordered by their stored number, not alphabetically; a name against a
            // string is compared by text further down.
            return m_payload.n < other.m_payload.n;
        case KIND_STRING:
            return getStringValue().compare(other.getStringValue()) < 0;
        default:
            // Ordering by address tells containers apart within one run but says nothing about
            // their contents, and it can differ from run to run.
            return reinterpret_cast<uintptr_t>(m_payload.p) < reinterpret_cast<uintptr_t>(other.m_payload.p);
        }
    }
    if (isNumber() && other.isNumber()) {
        ZtValue x(*this), y(other);
        x.normalizeUnit();
        y.normalizeUnit();
        if (x.getUnit() == y.getUnit())
            return numberOf(x) < numberOf(y);
        // Numbers whose units still differ after normalizing can't be compared by amount, so the
        // unit alone decides.
        return x.getUnit() < y.getUnit();
    }
    if ((isString() && other.isName()) || (isName() && other.isString()))
        return getStringValue().compare(other.getStringValue()) < 0;
    if (getKind() == other.getKind())
        return getUnit() < other.getUnit();
    return getKind() < other.getKind();
}

// ---- Sum, difference, remainder ---------------------------------------------

template <class Op>
ZtValue& ZtValue::addSub(const ZtValue& other, Op op)
{
    const ZtValue y(other); // other may be this value
    if (!isNumber() || !y.isNumber()) {
        *this = NULL_VALUE;
        return *this;
    }
    // Taken before anything is normalized, so it is the units as given that must agree.
    const bool sameUnit = getUnit() == y.getUnit();
    ZtValue yn(y);
    // Two operands of the same kind and unit skip normalizing, so the result stays in the unit
    // they came in. An integer with a real of the same unit is normalized first, and the result
    // has the normalized unit.
    if (!(sameUnit && getKind() == y.getKind())) {
        normalizeUnit();
        yn.normalizeUnit();
        if (!sameUnit) {
            *this = NULL_VALUE;
            return *this;
        }
    }
    // The kinds are asked again because normalizing may have changed them; the integer path needs
    // both payloads to be integers at this point.
    if (isInteger() && yn.isInteger()) {
        int64_t r;
        // Of the three operations only the remainder fails, on a zero divisor.
        if (!op.integer(m_payload.i, yn.m_payload.i, r)) {
            *this = NULL_VALUE;
            return *this;
        }
        m_payload.i = r;
    } else {
        setNumberInPlace(op.real(numberOf(*this), numberOf(yn)), getUnit());
    }
    return *this;
}

ZtValue& ZtValue::operator+=(const ZtValue& other)
{
    return addSub(other, AddOp());
}

ZtValue& ZtValue::operator-=(const ZtValue& other)
{
    return addSub(other, SubOp());
}

ZtValue& ZtValue::operator%=(const ZtValue& other)
{
    return addSub(other, RemOp());
}

// ---- Product and quotient ---------------------------------------------------

ZtValue& ZtValue::operator*=(const ZtValue& other)
{
    const ZtValue y(other);
    if (!isNumber() || !y.isNumber()) {
        *this = NULL_VALUE;
        return *this;
    }
    ZtValue yn(y);
    normalizeUnit();
    yn.normalizeUnit();
    const float a = numberOf(*this), b = numberOf(yn);
    const ZtUnitType h = getUnit(), l = yn.getUnit();
    // Percent is tested before plain number so that it acts as a factor: 50% times 4 is 2, not
    // 200%, and 50% times 20 pt is 10 pt. Two percents give a plain number, 50% times 50% being
    // 0.25. Lengths build up dimensions, pt times pt giving an area and pt times area a volume; a
    // product beyond that, such as area times area, is null.
    if (h == ZtUNIT_PERCENT && l == ZtUNIT_PERCENT)
        setNumberInPlace((a / 100.0f) * (b / 100.0f), ZtUNIT_NUMBER);
    else if (h == ZtUNIT_PERCENT)
        setNumberInPlace((a / 100.0f) * b, l);
    else if (l == ZtUNIT_PERCENT)
        setNumberInPlace(a * (b / 100.0f), h);
    else if (h == ZtUNIT_NUMBER)
        setNumberInPlace(a * b, l);
    else if (l == ZtUNIT_NUMBER)
        setNumberInPlace(a * b, h);
    else if (h == ZtUNIT_PT && l == ZtUNIT_PT)
        setNumberInPlace(a * b, ZtUNIT_AREA);
    else if ((h == ZtUNIT_PT && l == ZtUNIT_AREA) || (h == ZtUNIT_AREA && l == ZtUNIT_PT))
        setNumberInPlace(a * b, ZtUNIT_VOLUME);
    else
        *this = NULL_VALUE;
    return *this;
}

// Undoes the unit rules of *=. A zero divisor isn't turned into null: float division gives
// infinity, or NaN for 0 / 0.
ZtValue& ZtValue::operator/=(const ZtValue& other)
{
    const ZtValue y(other);
    if (!isNumber() || !y.isNumber()) {
        *this = NULL_VALUE;
        return *this;
    }
    ZtValue yn(y);
    normalizeUnit();
    yn.normalizeUnit();
    const float a = numberOf(*this), b = numberOf(yn);
    const ZtUnitType h = getUnit(), l = yn.getUnit();
    // A ratio of equal units is a plain number: 50% / 25% is 2, and 20 pt / 5 pt is 4. A percent
    // over a number is a plain number too, 50% / 2 being 0.25, while dividing by a percent keeps
    // the unit of the left side, 10 pt / 50% being 20 pt. Percent or number over a length is null,
    // since there is no unit for it.
    if (h == ZtUNIT_PERCENT && l == ZtUNIT_PERCENT)
        setNumberInPlace((a / 100.0f) / (b / 100.0f), ZtUNIT_NUMBER);
    else if (h == ZtUNIT_PERCENT && l == ZtUNIT_NUMBER)
        setNumberInPlace((a / 100.0f) / b, ZtUNIT_NUMBER);
    else if (h == ZtUNIT_PERCENT)
        *this = NULL_VALUE;
    else if (l == ZtUNIT_PERCENT)
        setNumberInPlace(a / (b / 100.0f), h);
    else if (l == ZtUNIT_NUMBER)
        setNumberInPlace(a / b, h);
    else if (h == ZtUNIT_NUMBER)
        *this = NULL_VALUE;
    else if (h == l)
        setNumberInPlace(a / b, ZtUNIT_NUMBER);
    else if (h == ZtUNIT_VOLUME && l == ZtUNIT_PT)
        setNumberInPlace(a / b, ZtUNIT_AREA);
    else if ((h == ZtUNIT_VOLUME && l == ZtUNIT_AREA) || (h == ZtUNIT_AREA && l == ZtUNIT_PT))
        setNumberInPlace(a / b, ZtUNIT_PT);
    else
        *this = NULL_VALUE;
    return *this;
}

// Working on a copy leaves the left operand alone; unit rules and null results are those of +=.
// The other binary operators are built the same way.
ZtValue ZtValue::operator+(const ZtValue& other) const
{
    ZtValue r(*this);
    r += other;
    return r;
}

ZtValue ZtValue::operator-(const ZtValue& other) const
{
    ZtValue r(*this);
    r -= other;
    return r;
}

ZtValue ZtValue::operator*(const ZtValue& other) const
{
    ZtValue r(*this);
    r *= other;
    return r;
}

ZtValue ZtValue::operator/(const ZtValue& other) const
{
    ZtValue r(*this);
    r /= other;
    return r;
}

ZtValue ZtValue::operator%(const ZtValue& other) const
{
    ZtValue r(*this);
    r %= other;
    return r;
}

// The copy keeps the unit. An integer wraps, so INT64_MIN stays as it is.
ZtValue ZtValue::operator-() const
{
    ZtValue r(*this);
    if (isInteger())
        r.m_payload.i = wrapNeg(m_payload.i);
    else if (isReal())
        r.m_payload.r = -m_payload.r; // flips the sign bit: 0.0 gives -0.0
    else
        return NULL_VALUE;
    return r;
}

// ---- Rounding ---------------------------------------------------------------

ZtValue ZtValue::floor() const
{
    if (!isNumber() || getUnit() != ZtUNIT_NUMBER)
        return NULL_VALUE;
    if (isInteger())
        return *this;
    return ZtValue(std::floor(m_payload.r), ZtUNIT_NUMBER);
}

ZtValue ZtValue::ceiling() const
{
    if (!isNumber() || getUnit() != ZtUNIT_NUMBER)
        return NULL_VALUE;
    if (isInteger())
        return *this;
    return ZtValue(std::ceil(m_payload.r), ZtUNIT_NUMBER);
}

ZtValue ZtValue::round() const
{
    if (!isNumber() || getUnit() != ZtUNIT_NUMBER)
        return NULL_VALUE;
    if (isInteger())
        return *this;
    // Halves go up toward positive infinity, not away from zero: 2.5 gives 3 and -2.5 gives -2,
    // where std::round would give -3.
    return ZtValue(std::floor(m_payload.r + 0.5f), ZtUNIT_NUMBER);
}

// Unlike the rounding methods this accepts every unit and keeps it. INT64_MIN wraps to itself and
// so stays negative.
ZtValue ZtValue::abs() const
{
    ZtValue r(*this);
    if (isInteger()) {
        if (m_payload.i < 0)
            r.m_payload.i = wrapNeg(m_payload.i);
    } else if (isReal()) {
        if (m_payload.r < 0.0f)
            r.m_payload.r = -m_payload.r;
    } else {
        return NULL_VALUE;
    }
    return r;
}

// ---- Element-wise operations ------------------------------------------------

namespace {

// Adds up an array and the arrays nested in it, with percents taken of base. Since += gives null
// for anything but matching numbers, one unsuitable item, or one empty nested array, makes a sum
// of several items null.
ZtValue sumItemSub(const ZtValue& x, const ZtValue& base, int depth)
{
    if (const ZtValueArray* array = x.getValueArray()) {
        int n = array->getCount();
        if (n == 0 || depth >= ZtValueInternal::kMaxDepth)
            return ZtValue::NULL_VALUE;
        // The first item starts the sum instead of a zero, because a zero would need a unit that
        // matches the items.
        ZtValue r = sumItemSub(array->item(0), base, depth + 1);
        for (int i = 1; i < n; ++i)
            r += sumItemSub(array->item(i), base, depth + 1);
        return r;
    }
    // Multiplying by a plain number keeps base's normalized unit, so a percent of a length can be
    // added to lengths in that unit.
    if (x.isNumber() && x.getUnit() == ZtUNIT_PERCENT)
        return base * ZtValue(x.getRealValue(ZtUNIT_NUMBER), ZtUNIT_NUMBER);
    // Returned as it is, even when it isn't a number: a lone string sums to itself.
    return x;
}

// Negates numbers and turns other leaves into null. A new array is built, since the old one may be
// shared with other values.
void invertItemSub(ZtValue& x, int depth)
{
    if (const ZtValueArray* array = x.getValueArray()) {
        // Starts out null and grows through addItem, so an array of one item comes out as that
        // item itself, and an empty or too deeply nested one as null.
        ZtValue result;
        if (depth < ZtValueInternal::kMaxDepth) {
            int n = array->getCount();
            for (int i = 0; i < n; ++i) {
                ZtValue item = array->item(i);
                invertItemSub(item, depth + 1);
                result.addItem(item);
            }
        }
        // Comes after the loop because array is borrowed from x: this assignment may release the
        // last reference to it.
        x = std::move(result);
    } else if (x.isNumber()) {
        x = -x;
    } else {
        x = ZtValue::NULL_VALUE;
    }
}

// Rebuilds arrays in the same way as invertItemSub. Leaves follow /= except where a percent is
// involved.
void divideEachSub(ZtValue& x, const ZtValue& y, int depth)
{
    if (const ZtValueArray* array = x.getValueArray()) {
        ZtValue result;
        if (depth < ZtValueInternal::kMaxDepth) {
            int n = array->getCount();
            for (int i = 0; i < n; ++i) {
                ZtValue item = array->item(i);
                divideEachSub(item, y, depth + 1);
                result.addItem(item);
            }
        }
        x = std::move(result);
    } else if (x.isNumber() && y.isNumber()
               && (x.getUnit() == ZtUNIT_PERCENT || y.getUnit() == ZtUNIT_PERCENT)) {
        // Both sides are read as percents and the result stays one: 50% / 25% gives 200%, where /=
        // would give the plain number 2.
        x = ZtValue((x.getRealValue(ZtUNIT_PERCENT) / y.getRealValue(ZtUNIT_PERCENT)) * 100.0f, ZtUNIT_PERCENT);
    } else {
        x /= y;
    }
}

void multiplyEachSub(ZtValue& x, const ZtValue& y, int depth)
{
    if (const ZtValueArray* array = x.getValueArray()) {
        ZtValue result;
        if (depth < ZtValueInternal::kMaxDepth) {
            int n = array->getCount();
            for (int i = 0; i < n; ++i) {
                ZtValue item = array->item(i);
                multiplyEachSub(item, y, depth + 1);
                result.addItem(item);
            }
        }
        x = std::move(result);
    } else if (x.isNumber() && y.isNumber()
               && (x.getUnit() == ZtUNIT_PERCENT || y.getUnit() == ZtUNIT_PERCENT)) {
        // Stays a percent as well: 50% times 50% is 50 * 50 / 100, so 25%, where *= would give the
        // plain number 0.25.
        x = ZtValue((x.getRealValue(ZtUNIT_PERCENT) * y.getRealValue(ZtUNIT_PERCENT)) / 100.0f, ZtUNIT_PERCENT);
    } else {
        x *= y;
    }
}

} // namespace

// Counting starts at depth 0, so a container met at depth kMaxDepth is no longer opened and counts
// as null.
ZtValue ZtValue::sumItem(const ZtValue& base) const
{
    return sumItemSub(*this, base, 0);
}

void ZtValue::invertItem()
{
    invertItemSub(*this, 0);
}

void ZtValue::devideEachItem(const ZtValue& divisor)
{
    // The divisor may be this value or an item inside it, so the walk uses a copy that doesn't
    // depend on what this value holds.
    const ZtValue y(divisor);
    divideEachSub(*this, y, 0);
}

void ZtValue::multipleEachItem(const ZtValue& factor)
{
    const ZtValue y(factor);
    multiplyEachSub(*this, y, 0);
}

} // namespace ZtCommonNS
