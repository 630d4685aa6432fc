/*
 * Implements a tagged value: m_tag holds kind and unit, and m_payload holds a number, a name id or
 * a pointer. Strings are owned by one value and copied in full, while objects, arrays and
 * compounds are shared by reference count. The kind in m_tag decides how the payload is read and
 * freed, so the two must change together. Numbers are converted between related units, with NaN as
 * the answer where no conversion exists. The text forms all go through textOf, which calls itself
 * for nested values down to a fixed depth.
 */
#include "ZtValue.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include "ZtNameTable.h"
#include "ZtString.h"
#include "ZtValueInternal.h"

namespace ZtCommonNS {

const ZtValue ZtValue::NULL_VALUE;

namespace {

// Stands for "no such conversion". It compares unequal to everything, itself included, so callers
// have to test with isnan.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Conversion factors between the angle units, each the double quotient
// rounded once to float.
const float kRadToDeg = static_cast<float>(180.0 / M_PI);
const float kGradToDeg = static_cast<float>(180.0 / 200.0);
const float kDegToRad = static_cast<float>(M_PI / 180.0);
const float kGradToRad = static_cast<float>(M_PI / 200.0);
const float kDegToGrad = static_cast<float>(200.0 / 180.0);
const float kRadToGrad = static_cast<float>(200.0 / M_PI);

// The unit texts by unit number; null where a unit has none.
const ZtNameEnum kUnitNames[64] = {
    0, 0, ZtNAME_PERCENT, ZtNAME_em, ZtNAME_ex, ZtNAME_px, ZtNAME_cm, ZtNAME_mm,
    ZtNAME_in, ZtNAME_pt, ZtNAME_pc, ZtNAME_jpt, ZtNAME_q, ZtNAME_deg, ZtNAME_rad, ZtNAME_grad,
    ZtNAME_ms, ZtNAME_s, ZtNAME_Hz, ZtNAME_kHz, 0, 0, 0, 0,
    0, 0, ZtNAME_dd, ZtNAME_cc, ZtNAME_dpi, ZtNAME_twip, 0, 0,
    ZtNAME_rem, ZtNAME_vw, ZtNAME_vh, ZtNAME_vmin, ZtNAME_vmax, ZtNAME_pvw, ZtNAME_pvh, ZtNAME_pvmin,
    ZtNAME_pvmax, ZtNAME_ch, ZtNAME_wch, ZtNAME_fr, ZtNAME_gr, ZtNAME_lh, ZtNAME_rlh, ZtNAME_lines,
    0, 0, ZtNAME_emu, ZtNAME_pi, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0};

} // namespace

// ---- Construction, copying, destruction -------------------------------------

ZtValue::ZtValue(const UnicodeString& text, ZtUnitType unit) : m_tag(tagOf(KIND_STRING, unit))
{
    // Each string value has its own heap copy, which releasePayload deletes.
    m_payload.p = new UnicodeString(text);
}

ZtValue::ZtValue(ZtRCObject* object)
{
    // The value holds one reference of its own, given back in releasePayload. A null pointer takes
    // none and leaves the tag 0.
    if (object) {
        object->addRef();
        m_payload.p = object;
        m_tag = tagOf(KIND_OBJECT, ZtUNIT_NONE);
    } else {
        m_tag = 0;
    }
}

ZtValue::ZtValue(ZtValueArray* array)
{
    if (array) {
        array->addRef();
        // Cast to the base before it is stored as void*, because the payload is later read back as
        // ZtRCObject*. If the base does not sit at the start of the derived object, storing the
        // derived pointer would give a wrong address there.
        m_payload.p = static_cast<ZtRCObject*>(array);
        m_tag = tagOf(KIND_ARRAY, ZtUNIT_NONE);
    } else {
        m_tag = 0;
    }
}

ZtValue::ZtValue(ZtNamedValueMap* map)
{
    if (map) {
        map->addRef();
        m_payload.p = static_cast<ZtRCObject*>(map);
        m_tag = tagOf(KIND_COMPOUND, ZtUNIT_NONE);
    } else {
        m_tag = 0;
    }
}

// Makes a payload pointer that was copied bit by bit this value's own: a string is duplicated, an
// object gets one more reference. The tag must be set already, and its kind must be one that holds
// a pointer, since everything but a string is treated as an object.
void ZtValue::acquirePayload()
{
    if (!m_payload.p)
        return;
    if (getKind() == KIND_STRING)
        m_payload.p = new UnicodeString(*static_cast<const UnicodeString*>(m_payload.p));
    else
        static_cast<ZtRCObject*>(m_payload.p)->addRef();
}

void ZtValue::releasePayload()
{
    void* p = m_payload.p;
    // Cleared before the delete or release, so that a destructor which gets back to this value
    // finds nothing left to free. The tag stays, as the kind is still needed below.
    m_payload.p = nullptr;
    if (!p)
        return;
    if (getKind() == KIND_STRING)
        delete static_cast<UnicodeString*>(p);
    else
        static_cast<ZtRCObject*>(p)->release();
}

ZtValue& ZtValue::operator=(const ZtValue& other)
{
    if (this != &other) {
        // The copy is made before the old payload goes: other may live
        // inside the container that this value is about to release.
        ZtValue copy(other);
        // After the swap the old payload belongs to copy, whose destructor releases it at the end
        // of the block.
        std::swap(m_payload, copy.m_payload);
        std::swap(m_tag, copy.m_tag);
    }
    return *this;
}

ZtValue& ZtValue::operator=(ZtValue&& other) noexcept
{
    if (this != &other) {
        // The payload is taken out of other first; the old one goes with taken, once this value is
        // complete again.
        ZtValue taken(std::move(other));
        std::swap(m_payload, taken.m_payload);
        std::swap(m_tag, taken.m_tag);
    }
    return *this;
}

float ZtValue::toFloat(double value)
{
    // Beyond the float range the conversion would be undefined; an
    // infinity of the same sign is what IEEE rounding gives anyway.
    if (value > static_cast<double>(FLT_MAX))
        return std::numeric_limits<float>::infinity();
    if (value < -static_cast<double>(FLT_MAX))
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

// A name value passes on its id. Another kind is turned into text, and that text is looked up as a
// name.
ZtName::ZtName(const ZtValue& value)
    : m_id(value.isName() ? value.getNameValue().getID() : ZtName(value.toString()).getID())
{
}

// ---- Conversions ------------------------------------------------------------

int ZtValue::getIntegerValue() const
{
    switch (getKind()) {
    case KIND_INTEGER:
        // Keeps the low 32 bits, so 2^32 + 5 gives 5. The steps through unsigned types make the
        // cut well defined.
        return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(m_payload.i)));
    case KIND_REAL:
        // Halves go upward: 2.5 gives 3 and -2.5 gives -2. Values beyond the int range are clamped
        // and NaN gives 0.
        return ZtValueInternal::roundToInt(std::floor(m_payload.r + 0.5f));
    default:
        return 0;
    }
}

// Gives the number in the wanted unit. ZtUNIT_NONE asks for the stored number as it is; a value
// that is no number, or a pair of unrelated units, gives NaN.
float ZtValue::getRealValue(ZtUnitType unit) const
{
    if (!isNumber())
        return kNaN;
    const float x = asFloat();
    const ZtUnitType from = getUnit();
    if (from == unit || unit == ZtUNIT_NONE)
        return x;
    switch (unit) {
    // A percentage becomes a fraction: 50% gives 0.5, and the case below turns 0.5 back into 50.
    case ZtUNIT_NUMBER:
        if (from == ZtUNIT_PERCENT)
            return x / 100.0f;
        if (from == ZtUNIT_DPI)
            return x;
        return kNaN;
    case ZtUNIT_PERCENT:
        return from == ZtUNIT_NUMBER ? x * 100.0f : kNaN;
    case ZtUNIT_DEG:
        if (from == ZtUNIT_NUMBER)
            return x;
        if (from == ZtUNIT_RAD)
            return x * kRadToDeg;
        if (from == ZtUNIT_GRAD)
            return x * kGradToDeg;
        return kNaN;
    // A plain number is taken as degrees, here and for ZtUNIT_GRAD: 180 gives about 3.14159 rad,
    // and 90 gives 100 grad.
    case ZtUNIT_RAD:
        if (from == ZtUNIT_NUMBER || from == ZtUNIT_DEG)
            return x * kDegToRad;
        if (from == ZtUNIT_GRAD)
            return x * kGradToRad;
        return kNaN;
    case ZtUNIT_GRAD:
        if (from == ZtUNIT_NUMBER || from == ZtUNIT_DEG)
            return x * kDegToGrad;
        if (from == ZtUNIT_RAD)
            return x * kRadToGrad;
        return kNaN;
    // Times and frequencies are stricter than angles: a plain number has no implied unit here and
    // gives NaN.
    case ZtUNIT_MS:
        return from == ZtUNIT_S ? x * 1000.0f : kNaN;
    case ZtUNIT_S:
        return from == ZtUNIT_MS ? x / 1000.0f : kNaN;
    case ZtUNIT_HZ:
        return from == ZtUNIT_KHZ ? x * 1000.0f : kNaN;
    case ZtUNIT_KHZ:
        return from == ZtUNIT_HZ ? x / 1000.0f : kNaN;
    case ZtUNIT_DPI:
        // dpi counts as a plain number in both directions.
        return from == ZtUNIT_NUMBER ? x : kNaN;
    default:
        // Both units must be lengths; ZtLength then does the conversion.
        if (ZtLength::isLengthUnit(unit) && ZtLength::isLengthUnit(from))
            return ZtLength(x, from).getRealValue(unit);
        return kNaN;
    }
}

ZtLength ZtValue::getLengthValue() const
{
    // A compound answers through its "length", unnamed or "optimum" member;
    // members that are compounds again are followed the same way, within a
    // bound so that a compound that holds itself cannot loop.
    ZtValue v(*this);
    for (int depth = 0; v.isCompound() && depth < ZtValueInternal::kMaxDepth; ++depth) {
        ZtNamedValueMap* map = v.getNamedValueMap();
        if (!map)
            break;
        // The order matters: "length" wins over the unnamed member (id 0), and that over
        // "optimum".
        ZtValue member = map->getNamedItem(ZtName(ZtNAME_length));
        if (member.isNull())
            member = map->getNamedItem(ZtName(0));
        if (member.isNull())
            member = map->getNamedItem(ZtName(ZtNAME_optimum));
        // With none of the three present, v becomes null, which ends the loop and leads to the NaN
        // length below. A compound still unresolved at the depth bound ends there too.
        v = std::move(member);
    }
    if (v.isNumber() && ZtLength::isLengthUnit(v.getUnit())) {
        if (v.getUnit() == ZtUNIT_PT)
            return ZtLength(v.asFloat(), ZtUNIT_PT);
        return ZtLength(v.asFloat(), v.getUnit());
    }
    return ZtLength(kNaN, ZtUNIT_PT);
}

// Answers for strings and names only. Numbers and containers give the empty text here; toString is
// the one that writes them out.
UnicodeString ZtValue::getStringValue() const
{
    if (getKind() == KIND_STRING && m_payload.p)
        return *static_cast<const UnicodeString*>(m_payload.p);
    if (getKind() == KIND_NAME)
        return ZtNameTable::getSharedNameString(m_payload.n);
    return ZtEmptyString::EMPTY_VALUE;
}

ZtName ZtValue::getLowerNameValue() const
{
    if (getKind() != KIND_NAME)
        return ZtName();
    // A copy is lowered, so the entry in the name table keeps its case and the result is a name of
    // its own.
    UnicodeString text(ZtNameTable::getSharedNameString(m_payload.n));
    text.toLower();
    return ZtName(text);
}

// Only the names true and yes count; a string with the same text or the integer 1 does not.
bool ZtValue::isTrue() const
{
    return getKind() == KIND_NAME && (m_payload.n == ZtNAME_true || m_payload.n == ZtNAME_yes);
}

bool ZtValue::isAbsoluteLength() const
{
    return isNumber() && ZtLength::isLengthUnit(getUnit());
}

// Adds no reference, so the pointer holds only as long as something else keeps the object alive.
ZtRCObject* ZtValue::getRCObject() const
{
    ValueKind k = getKind();
    if (k == KIND_OBJECT || k == KIND_ARRAY || k == KIND_COMPOUND)
        return static_cast<ZtRCObject*>(m_payload.p);
    return nullptr;
}

UnicodeString ZtValue::getUnitString(ZtUnitType unit)
{
    int u = static_cast<int>(unit);
    // The range is checked before the table of 64 entries is indexed. A unit without a name gives
    // the empty text, so it can be appended to a number without harm.
    if (u < 0 || u >= 64 || kUnitNames[u] == 0)
        return UnicodeString();
    return ZtNameTable::getBuiltinNameString(kUnitNames[u]);
}

// Brings a number to one unit for its family: degrees, milliseconds, hertz or points, with dpi
// becoming a plain number. So 2s becomes 2000ms and 100grad becomes 90deg. Units outside these
// families are left alone.
void ZtValue::normalizeUnit()
{
    if (!isNumber())
        return;
    const ZtUnitType unit = getUnit();
    const float x = asFloat();
    switch (unit) {
    case ZtUNIT_PERCENT:
    case ZtUNIT_PT:
        setNumberInPlace(x, unit);
        return;
    case ZtUNIT_RAD:
        setNumberInPlace(x * (180.0f / static_cast<float>(M_PI)), ZtUNIT_DEG);
        return;
    case ZtUNIT_GRAD:
        setNumberInPlace(x * 0.9f, ZtUNIT_DEG);
        return;
    case ZtUNIT_S:
        setNumberInPlace(x * 1000.0f, ZtUNIT_MS);
        return;
    case ZtUNIT_KHZ:
        setNumberInPlace(x * 1000.0f, ZtUNIT_HZ);
        return;
    case ZtUNIT_DPI:
        setUnit(ZtUNIT_NUMBER);
        return;
    default:
        if (ZtLength::isLengthUnit(unit))
            setNumberInPlace(ZtLength(x, unit).getPoints(), ZtUNIT_PT);
        return;
    }
}

// ---- Text forms -------------------------------------------------------------

namespace ZtValueInternal {

// Cuts off the fraction, so callers round beforehand as getIntegerValue does; 2.7 on its own gives
// 2.
int roundToInt(float r)
{
    if (std::isnan(r))
        return 0;
    // Compared in double because 2147483647 has no exact float: it would round to 2^31, and a
    // value of exactly 2^31 would slip through to an undefined cast.
    if (static_cast<double>(r) > 2147483647.0)
        return 2147483647;
    if (static_cast<double>(r) < -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(r);
}

} // namespace ZtValueInternal

namespace {

// Declared ahead because textOf and itemText call each other.
UnicodeString itemText(const ZtValue& item, int depth);

UnicodeString textOf(const ZtValue& v, int depth)
{
    switch (v.getKind()) {
    case ZtValue::KIND_NAME:
    case ZtValue::KIND_STRING:
        return v.getStringValue();
    case ZtValue::KIND_INTEGER:
        if (v.getUnit() == ZtUNIT_COLOR)
            return v.getColorValue().toString(false);
        if (v.getUnit() == ZtUNIT_CHAR) {
            // The low 32 bits are read as a signed code point: 65 gives "A", and a code outside
            // Unicode gives the empty text.
            int64_t cp = static_cast<int32_t>(static_cast<uint32_t>(v.getInt64Value()));
            if (cp < 0 || cp > 0x10FFFF)
                return UnicodeString();
            return UnicodeString(static_cast<UChar32>(cp));
        }
        return ZtUtil::toString(v.getIntegerValue()) + ZtValue::getUnitString(v.getUnit());
    case ZtValue::KIND_REAL:
        // ZtUNIT_NONE avoids a conversion, so the number is written in the unit whose name follows
        // it.
        return ZtUtil::toString(static_cast<double>(v.getRealValue(ZtUNIT_NONE)))
               + ZtValue::getUnitString(v.getUnit());
    case ZtValue::KIND_ARRAY: {
        UnicodeString text;
        const ZtValueArray* array = v.getValueArray();
        // The depth bound ends an array that contains itself; what lies deeper is left out of the
        // text.
        if (!array || depth >= ZtValueInternal::kMaxDepth)
            return text;
        int n = array->getCount();
        for (int i = 0; i < n; ++i) {
            // No blank is written while the text is still empty, so leading items without text
            // leave no gap.
            if (!text.isEmpty())
                text.append(static_cast<UChar>(u' '));
            text.append(itemText(array->item(i), depth + 1));
        }
        return text;
    }
    case ZtValue::KIND_COMPOUND: {
        const ZtNamedValueMap* map = v.getNamedValueMap();
        if (!map)
            return UnicodeString();
        if (v.getUnit() == ZtUNIT_COLOR)
            return v.getColorValue().toString(false);
        if (depth >= ZtValueInternal::kMaxDepth)
            return UnicodeString();
        // Members are written as name and value, for example "{.: 12pt; optimum: 5pt}", where the
        // point stands for the unnamed member with id 0.
        UnicodeString text(static_cast<UChar>(u'{'));
        for (const auto& entry : map->entries()) {
            const ZtNamedValue& member = entry.second;
            if (member.isNull())
                continue;
            // More than the opening brace means that a member has been written. Counting entries
            // would not do, since null members are skipped.
            if (text.length() > 1)
                text.append(u"; ");
            if (member.getMemberNameID() == 0)
                text.append(static_cast<UChar>(u'.'));
            else
                text.append(ZtNameTable::getSharedNameString(member.getMemberNameID()));
            text.append(u": ");
            // Uses textOf and not itemText, so a quoted string that is a member appears without
            // quotes, unlike one in an array.
            text.append(textOf(member, depth + 1));
        }
        text.append(static_cast<UChar>(u'}'));
        return text;
    }
    case ZtValue::KIND_OBJECT: {
        UnicodeString text(u"##");
        if (ZtRCObject* object = v.getRCObject())
            text.append(object->getTypeName());
        return text;
    }
    default:
        return UnicodeString();
    }
}

// Text of an array item. Quoted strings and URIs get their notation back here, because next to
// other items the bare text would not show where they begin and end.
UnicodeString itemText(const ZtValue& item, int depth)
{
    if (item.isString()) {
        if (item.getUnit() == ZtUNIT_QUOTED)
            return ZtUtil::quoteString(item.getStringValue(), static_cast<ZtUtil::QuoteMode>(7));
        if (item.getUnit() == ZtUNIT_URI)
            return ZtUtil::quoteUri(item.getStringValue());
    }
    return textOf(item, depth);
}

} // namespace

UnicodeString ZtValue::toString() const
{
    return textOf(*this, 0);
}

// Only the value's own unit is looked at: a quoted string is quoted in the given mode, while a URI
// stays bare, unlike in toValueText.
UnicodeString ZtValue::toQuotedString(ZtUtil::QuoteMode mode) const
{
    UnicodeString text = toString();
    if (getUnit() == ZtUNIT_QUOTED)
        return ZtUtil::quoteString(text, mode);
    return text;
}

// Unlike toString, restores the quotes or URI notation of a string value itself.
UnicodeString ZtValue::toValueText() const
{
    if (isString()) {
        if (getUnit() == ZtUNIT_QUOTED)
            return ZtUtil::quoteString(getStringValue(), static_cast<ZtUtil::QuoteMode>(7));
        if (getUnit() == ZtUNIT_URI)
            return ZtUtil::quoteUri(getStringValue());
    }
    return toString();
}

// Differs from toValueText only in the quote mode used for the value's own string.
UnicodeString ZtValue::toCssText() const
{
    if (isString()) {
        if (getUnit() == ZtUNIT_QUOTED)
            return ZtUtil::quoteString(getStringValue(), static_cast<ZtUtil::QuoteMode>(43));
        if (getUnit() == ZtUNIT_URI)
            return ZtUtil::quoteUri(getStringValue());
    }
    return toString();
}

} // namespace ZtCommonNS
