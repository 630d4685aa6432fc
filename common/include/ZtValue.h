#ifndef ZTVALUE_H
#define ZTVALUE_H

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "ZtColor.h"
#include "ZtCommon.h"
#include "ZtLength.h"
#include "ZtName.h"
#include "ZtPtr.h"
#include "ZtUnitType.h"
#include "ZtUtil.h"

namespace ZtCommonNS {

class ZtValueArray;
class ZtNamedValueMap;
class ZtNamedValue;

// The typed value of the library: a 64-bit payload and a 64-bit tag, 16
// bytes in all. The tag holds the kind (bits 0-2), the unit (bits 3-8) and,
// for an entry of a compound, the member name id (bits 9-31).
//
// Strings are owned and copied deeply; objects, arrays and compounds are
// shared by reference count, so copies of an array or compound value see one
// container (clone() gives an independent top level). Numbers and names
// hold no resources: copying them touches nothing outside the value.
class ZtValue {
public:
    enum ValueKind {
        KIND_NULL = 0,
        KIND_INTEGER = 1,  // signed 64-bit
        KIND_REAL = 2,     // single-precision float
        KIND_NAME = 3,     // interned name id
        KIND_STRING = 4,   // owned UnicodeString
        KIND_OBJECT = 5,   // ZtRCObject, one reference held
        KIND_ARRAY = 6,    // ZtValueArray, one reference held
        KIND_COMPOUND = 7  // ZtNamedValueMap, one reference held
    };

    // The shared null value: every absent item, member or result.
    static const ZtValue NULL_VALUE;

    constexpr ZtValue() noexcept : m_payload(), m_tag(0) {}
    ZtValue(const ZtValue& other) : m_payload(other.m_payload), m_tag(other.m_tag)
    {
        if (getKind() >= KIND_STRING)
            acquirePayload();
    }
    // Takes over the payload; the source becomes null.
    ZtValue(ZtValue&& other) noexcept : m_payload(other.m_payload), m_tag(other.m_tag)
    {
        other.m_payload.i = 0;
        other.m_tag = 0;
    }
    // An integer (sign-extended) or real with a unit; plain numbers by default.
    ZtValue(int value) : m_tag(tagOf(KIND_INTEGER, ZtUNIT_NUMBER)) { m_payload.i = value; }
    ZtValue(int value, ZtUnitType unit) : m_tag(tagOf(KIND_INTEGER, unit)) { m_payload.i = value; }
    ZtValue(long long value, ZtUnitType unit = ZtUNIT_NUMBER) : m_tag(tagOf(KIND_INTEGER, unit))
    {
        m_payload.i = value;
    }
    ZtValue(long value, ZtUnitType unit = ZtUNIT_NUMBER) : m_tag(tagOf(KIND_INTEGER, unit))
    {
        m_payload.i = value;
    }
    ZtValue(float value) : m_tag(tagOf(KIND_REAL, ZtUNIT_NUMBER)) { setReal(value); }
    ZtValue(float value, ZtUnitType unit) : m_tag(tagOf(KIND_REAL, unit)) { setReal(value); }
    // Stored as a float (beyond the float range: an infinity).
    ZtValue(double value, ZtUnitType unit = ZtUNIT_NUMBER) : m_tag(tagOf(KIND_REAL, unit))
    {
        setReal(toFloat(value));
    }
    // A builtin name id would silently become an integer: say ZtName(id)
    // for a name value.
    ZtValue(ZtBuiltinNameId) = delete;
    // A name value, unit 23.
    ZtValue(const ZtName& name) : m_tag(tagOf(KIND_NAME, ZtUNIT_NAME)) { m_payload.n = name.getID(); }
    // A string value owning a copy of text; no unit by default.
    ZtValue(const UnicodeString& text, ZtUnitType unit = ZtUNIT_NONE);
    // Object, array and compound values hold one new reference; a null
    // pointer gives the null value.
    ZtValue(ZtRCObject* object);
    ZtValue(ZtValueArray* array);
    ZtValue(ZtNamedValueMap* map);
    // A colour value: the plain sRGB word (unit 24), or a compound of unit 24
    // holding it and the colour's components.
    explicit ZtValue(const ZtColor& color);

    ~ZtValue()
    {
        if (getKind() >= KIND_STRING)
            releasePayload();
    }

    ZtValue& operator=(const ZtValue& other);
    ZtValue& operator=(ZtValue&& other) noexcept;

    // ---- Kind, unit and raw payload --------------------------------------

    ValueKind getKind() const { return static_cast<ValueKind>(m_tag & 7u); }
    ZtUnitType getUnit() const { return static_cast<ZtUnitType>((m_tag >> 3) & 0x3Fu); }
    void setUnit(ZtUnitType unit) { m_tag = (m_tag & ~(0x3Full << 3)) | ((static_cast<uint64_t>(unit) & 0x3Fu) << 3); }
    // The member name id of a compound entry (0 otherwise).
    ZtNameEnum getMemberNameID() const { return static_cast<ZtNameEnum>((m_tag >> 9) & 0x7FFFFFu); }
    void setMemberNameID(ZtNameEnum id)
    {
        m_tag = (m_tag & ~(0x7FFFFFull << 9)) | ((static_cast<uint64_t>(id) & 0x7FFFFFu) << 9);
    }

    bool isNull() const { return getKind() == KIND_NULL; }
    // The same as isNull().
    bool isEmpty() const { return getKind() == KIND_NULL; }
    bool isInteger() const { return getKind() == KIND_INTEGER; }
    bool isReal() const { return getKind() == KIND_REAL; }
    bool isNumber() const { return getKind() == KIND_INTEGER || getKind() == KIND_REAL; }
    bool isName() const { return getKind() == KIND_NAME; }
    bool isString() const { return getKind() == KIND_STRING; }
    bool isObject() const { return getKind() == KIND_OBJECT; }
    bool isArray() const { return getKind() == KIND_ARRAY; }
    bool isCompound() const { return getKind() == KIND_COMPOUND; }

    // The 64-bit integer of an integer value, else 0.
    int64_t getInt64Value() const { return getKind() == KIND_INTEGER ? m_payload.i : 0; }
    // The name of a name value, else the empty name.
    ZtName getNameValue() const { return ZtName(getKind() == KIND_NAME ? m_payload.n : 0); }

    // ---- Conversions ------------------------------------------------------

    // An integer's low 32 bits; a real rounded half up (floorf(x + 0.5f))
    // and clamped to the 32-bit range, NaN giving 0; 0 for other kinds.
    int getIntegerValue() const;
    // The number in unit (0: as it is); NaN without a number or conversion.
    float getRealValue(ZtUnitType unit) const;
    // An absolute length in points; NaN for anything else.
    ZtLength getLengthValue() const;
    // The text of a string or name value; empty for other kinds.
    UnicodeString getStringValue() const;
    // A name value's text lower-cased, as a name; the empty name otherwise.
    ZtName getLowerNameValue() const;
    // Only the names "true" and "yes".
    bool isTrue() const;
    bool isAbsoluteLength() const;
    // The target of an object, array or compound value (no reference added).
    ZtRCObject* getRCObject() const;
    ZtColor getColorValue() const;
    // With svgForm a value without colour gives RGB_INVALID instead of
    // RGB_TRANSPARENT.
    ZtColor getColorValue(bool svgForm) const;
    static UnicodeString getUnitString(ZtUnitType unit);
    // Rewrites a number into its family's base unit (points, degrees,
    // milliseconds, hertz; dpi becomes a plain number).
    void normalizeUnit();

    UnicodeString toString() const;
    UnicodeString toQuotedString(ZtUtil::QuoteMode mode) const;
    UnicodeString toValueText() const;
    UnicodeString toCssText() const;

    // ---- Arrays and compounds ---------------------------------------------

    ZtValueArray* getValueArray() const;
    // 0 for null, the item count of an array, 1 for any other value.
    int getArrayCount() const;
    ZtValue getNthItem(int index) const;
    void makeArray();
    // A null value becomes a copy of value; any other becomes an array.
    void addItem(const ZtValue& value);
    ZtNamedValueMap* getNamedValueMap() const;
    void makeCompound();
    ZtValue getNamedItem(ZtName name) const;
    void setNamedItem(ZtName name, const ZtValue& value);
    void setNamedItem(const ZtNamedValue& entry);
    void removeNamedItem(ZtName name);
    // A copy whose top-level array or compound is duplicated.
    ZtValue clone() const;

    // ---- Comparison and arithmetic ----------------------------------------

    bool operator==(const ZtValue& other) const;
    bool operator!=(const ZtValue& other) const { return !(*this == other); }
    bool operator<(const ZtValue& other) const;
    bool operator<=(const ZtValue& other) const { return !(other < *this); }
    bool operator>(const ZtValue& other) const { return other < *this; }
    bool operator>=(const ZtValue& other) const { return !(*this < other); }

    ZtValue& operator+=(const ZtValue& other);
    ZtValue& operator-=(const ZtValue& other);
    ZtValue& operator*=(const ZtValue& other);
    ZtValue& operator/=(const ZtValue& other);
    ZtValue& operator%=(const ZtValue& other);
    ZtValue operator+(const ZtValue& other) const;
    ZtValue operator-(const ZtValue& other) const;
    ZtValue operator*(const ZtValue& other) const;
    ZtValue operator/(const ZtValue& other) const;
    ZtValue operator%(const ZtValue& other) const;
    ZtValue operator-() const;

    // Plain numbers only (unit 1); null otherwise.
    ZtValue floor() const;
    ZtValue ceiling() const;
    ZtValue round() const;
    ZtValue abs() const;
    // The sum of an array, each percentage taken of base.
    ZtValue sumItem(const ZtValue& base) const;
    void invertItem();
    void devideEachItem(const ZtValue& divisor);
    void multipleEachItem(const ZtValue& factor);

protected:
    union Payload {
        int64_t i;
        float r;
        ZtNameEnum n;
        void* p;
        constexpr Payload() : i(0) {}
    };

    static constexpr uint64_t tagOf(ValueKind kind, ZtUnitType unit)
    {
        return static_cast<uint64_t>(kind) | ((static_cast<uint64_t>(unit) & 0x3Fu) << 3);
    }
    void setReal(float value)
    {
        m_payload.i = 0;
        m_payload.r = value;
    }
    // A double as float without leaving the float range undefined.
    static float toFloat(double value);
    float asFloat() const { return getKind() == KIND_REAL ? m_payload.r : static_cast<float>(m_payload.i); }
    // Makes a number (which holds no resources) the real x with unit,
    // keeping the member name id.
    void setNumberInPlace(float x, ZtUnitType unit)
    {
        setReal(x);
        m_tag = (m_tag & ~0x1FFull) | tagOf(KIND_REAL, unit);
    }

    // Not null, and not a resource kind whose pointer is null.
    bool hasContent() const { return getKind() != KIND_NULL && (getKind() < KIND_STRING || m_payload.p); }
    void acquirePayload();
    void releasePayload();

    void setCompound(ZtNamedValueMap* map);
    template <class Op>
    ZtValue& addSub(const ZtValue& other, Op op);

    Payload m_payload;
    uint64_t m_tag;

    friend class ZtNamedValueMap;
    friend class ZtValueArray;
};

// A value that is an entry of a compound: its member name id sits in the tag.
class ZtNamedValue : public ZtValue {
public:
    static const ZtNamedValue NULL_VALUE;

    constexpr ZtNamedValue() noexcept {}
    ZtNamedValue(ZtName name, const ZtValue& value) : ZtValue(value) { setMemberNameID(name.getID()); }
    explicit ZtNamedValue(const ZtValue& value) : ZtValue(value) {}
    ZtNamedValue(const ZtNamedValue&) = default;
    ZtNamedValue(ZtNamedValue&&) = default;
    ZtNamedValue& operator=(const ZtNamedValue&) = default;
    ZtNamedValue& operator=(ZtNamedValue&&) = default;

    ZtName getName() const { return ZtName(getMemberNameID()); }
    void setName(ZtName name) { setMemberNameID(name.getID()); }
};

// The list of an array value.
class ZtValueArray : public ZtRCObject {
public:
    static constexpr unsigned TYPE_ID = 0x5B81E171u;

    ZtValueArray() {}
    ~ZtValueArray() override;

    unsigned getTypeID() const override;
    bool isA(unsigned id) const override;
    UnicodeString getTypeName() const override;

    // Copies of all items (nested containers stay shared).
    ZtPtr<ZtValueArray> clone() const;
    int getCount() const { return static_cast<int>(m_items.size()); }
    // A copy of the item; NULL_VALUE outside 0..count-1.
    ZtValue item(int index) const;
    ZtValue getNthItem(int index) const { return item(index); }
    void addItem(const ZtValue& value) { m_items.push_back(value); }
    void clear() { m_items.clear(); }

private:
    friend class ZtValue;
    std::vector<ZtValue> m_items;
};

// The members of a compound value, at most one per member name id, in
// ascending id order.
class ZtNamedValueMap : public ZtRCObject {
public:
    static constexpr unsigned TYPE_ID = 0x2D6DF390u;

    typedef std::map<ZtNameEnum, ZtNamedValue> EntryMap;

    ZtNamedValueMap() {}
    ~ZtNamedValueMap() override;

    unsigned getTypeID() const override;
    bool isA(unsigned id) const override;
    UnicodeString getTypeName() const override;

    ZtPtr<ZtNamedValueMap> clone() const;
    int getCount() const { return static_cast<int>(m_entries.size()); }
    // The entry at the position in id order; a null entry outside the map.
    ZtNamedValue item(int index) const;
    // The entry of name; a null entry with id 0 when there is none.
    ZtNamedValue getNamedItem(ZtName name) const;
    void setNamedItem(ZtName name, const ZtValue& value);
    void setNamedItem(const ZtNamedValue& entry);
    void removeNamedItem(ZtName name);
    // Removes the entry only when it equals value.
    void removeNamedItem(ZtName name, const ZtValue& value);

    const EntryMap& entries() const { return m_entries; }

private:
    friend class ZtValue;
    friend class ZtNamedValueMapIterator;
    EntryMap m_entries;
};

// A bidirectional walk over a map in id order. The map must outlive the
// iterator; erasing the entry under the position invalidates it.
class ZtNamedValueMapIterator {
public:
    explicit ZtNamedValueMapIterator(const ZtNamedValueMap* map);

    bool hasNext() const;
    // The entry at the position, then one step on; NULL_VALUE (and no move)
    // at the end.
    const ZtNamedValue& next();
    bool hasPrevious() const;
    // One step back, then the entry there; NULL_VALUE (and no move) at the
    // first entry.
    const ZtNamedValue& previous();
    void setToStart();
    void setToEnd();

private:
    const ZtNamedValueMap::EntryMap* m_entries;
    ZtNamedValueMap::EntryMap::const_iterator m_pos;
};

} // namespace ZtCommonNS

#endif
