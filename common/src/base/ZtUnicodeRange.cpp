/*
 * Keeps a set of Unicode code points as a vector of ranges that is sorted and in which no two
 * ranges overlap or touch, and converts it from and to text such as U+400-4FF,U+4E00. Additions go
 * through addRange, which upholds that order; inRange needs it for its binary search and toString
 * for its output. The public parsers lead to parseUnicodeRangeSub, which reads one item and adds
 * what it finds. Each object owns its vector through m_ranges.
 */
#include "ZtUnicodeRange.h"

#include <unicode/utf16.h>

#include "ZtNameTable.h"
#include "ZtUtil.h"
#include "ZtValue.h"

namespace ZtCommonNS {

namespace {

inline bool isRangeSpace(UChar c)
{
    return c == 0x09 || c == 0x0A || c == 0x0D || c == 0x20;
}

inline bool isHexUnit(UChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

} // namespace

ZtUnicodeRange::ZtUnicodeRange() : m_ranges(new std::vector<URange>) {}

ZtUnicodeRange::ZtUnicodeRange(const ZtUnicodeRange& other) : m_ranges(new std::vector<URange>(*other.m_ranges)) {}

ZtUnicodeRange::~ZtUnicodeRange()
{
    delete m_ranges;
}

ZtUnicodeRange& ZtUnicodeRange::operator=(const ZtUnicodeRange& other)
{
    // The contents are copied into the vector this object already owns, so two objects do not
    // share one and each destructor frees its own.
    if (this != &other)
        *m_ranges = *other.m_ranges;
    return *this;
}

void ZtUnicodeRange::clearRange()
{
    m_ranges->clear();
}

void ZtUnicodeRange::fullRange()
{
    addRange(URange{0, 0x10FFFF});
}

bool ZtUnicodeRange::inRange(int codePoint) const
{
    // The window is half-open, [low, high): an empty set skips the loop and answers false.
    size_t low = 0, high = m_ranges->size();
    while (low < high) {
        size_t middle = (low + high) / 2;
        const URange& r = (*m_ranges)[middle];
        if (codePoint < r.first)
            high = middle;
        else if (codePoint > r.last)
            low = middle + 1;
        else
            return true;
    }
    return false;
}

void ZtUnicodeRange::addRange(const URange& range)
{
    if (range.first > range.last)
        return;
    std::vector<URange>& v = *m_ranges;
    // The first stored range that ends at or after the code point before
    // range: it is the first that may overlap or touch it. 64-bit
    // arithmetic: last + 1 must not overflow.
    size_t low = 0, high = v.size();
    while (low < high) {
        size_t middle = (low + high) / 2;
        if (static_cast<long long>(v[middle].last) + 1 < range.first)
            low = middle + 1;
        else
            high = middle;
    }
    size_t end = low;
    // With 10-20 and 30-40 stored, adding 21-29 starts at low 0 because 20 + 1 is not below 21,
    // takes in 30-40 as well since 30 <= 29 + 1, and ends with the single range 10-40.
    URange merged = range;
    while (end < v.size() && static_cast<long long>(v[end].first) <= static_cast<long long>(range.last) + 1) {
        if (v[end].first < merged.first)
            merged.first = v[end].first;
        if (v[end].last > merged.last)
            merged.last = v[end].last;
        ++end;
    }
    // Nothing overlapped or touched, so the range goes in at low, which keeps the vector sorted.
    if (end == low) {
        v.insert(v.begin() + static_cast<long>(low), merged);
    } else {
        v[low] = merged;
        v.erase(v.begin() + static_cast<long>(low) + 1, v.begin() + static_cast<long>(end));
    }
}

void ZtUnicodeRange::addRange(const ZtUnicodeRange& other)
{
    // Merging into the same vector the loop walks would invalidate its iterators.
    if (&other == this)
        return;
    for (const URange& r : *other.m_ranges)
        addRange(r);
}

// Reads one item, a quoted string or a U+ range, from zero-terminated text. If end is given, it
// receives the place where reading stopped, on failure too.
bool ZtUnicodeRange::parseUnicodeRangeSub(const UChar* text, const UChar** end)
{
    const UChar* p = text;
    while (isRangeSpace(*p))
        ++p;
    if (*p == u'"' || *p == u'\'') {
        const UChar quote = *p;
        const UChar* start = p + 1;
        const UChar* close = start;
        while (*close && *close != quote)
            ++close;
        if (*close == 0) {
            if (end)
                *end = close;
            return false;
        }
        int32_t length = static_cast<int32_t>(close - start);
        // Each character becomes a range of one code point. U16_NEXT moves i by one or two units
        // and joins a surrogate pair into one code point.
        for (int32_t i = 0; i < length;) {
            UChar32 c;
            U16_NEXT(start, i, length, c);
            addRange(URange{c, c});
        }
        if (end)
            *end = close + 1;
        return true;
    }
    if (*p != u'U') {
        if (end)
            *end = p;
        return false;
    }
    if (p[1] != u'+') {
        if (end)
            *end = p + 1;
        return false;
    }
    p += 2;
    // Unsigned arithmetic: the wildcards may shift digits out at the top.
    uint32_t first = ZtUtil::parseHexNum(p, &p, 0);
    uint32_t last = first;
    if (*p == u'-') {
        const UChar* digits = p + 1;
        const UChar* after = digits;
        uint32_t value = ZtUtil::parseHexNum(digits, &after, 0);
        const UChar* q = digits;
        while (isRangeSpace(*q))
            ++q;
        // The digit test tells an upper bound from an open range: U+100- covers 0x100 to 0x10FFFF.
        if (!isHexUnit(*q)) {
            last = 0x10FFFF; // an open range
            p = digits;
        } else {
            last = value;
            p = after;
        }
    } else if (*p == u'?') {
        while (*p == u'?') {
            first = first << 4;
            last = (last << 4) | 0xFu;
            ++p;
        }
    }
    if (end)
        *end = p;
    // A reversed range adds nothing, but end has already been set past it.
    if (static_cast<int32_t>(first) > static_cast<int32_t>(last))
        return false;
    addRange(URange{static_cast<int32_t>(first), static_cast<int32_t>(last)});
    return true;
}

// Reads a comma-separated list. Null text counts as an empty list; otherwise true means that
// reading stopped at the terminating zero. Ranges added before a stop stay in the set, which is
// not cleared first.
bool ZtUnicodeRange::parseUnicodeRange(const UChar* text, const UChar** end)
{
    if (!text) {
        if (end)
            *end = text;
        return true;
    }
    const UChar* e = text;
    if (parseUnicodeRangeSub(text, &e)) {
        for (;;) {
            const UChar* p = e;
            while (isRangeSpace(*p))
                ++p;
            if (*p != u',') {
                e = p;
                break;
            }
            if (!parseUnicodeRangeSub(p + 1, &e))
                break;
        }
    }
    if (end)
        *end = e;
    return *e == 0;
}

bool ZtUnicodeRange::parseUnicodeRange(const ZtValue& value)
{
    if (value.isName() && value.getNameValue().getID() == ZtNAME_all) {
        fullRange();
        return true;
    }
    UnicodeString text = value.toQuotedString(static_cast<ZtUtil::QuoteMode>(7));
    // The buffer belongs to text, so it has to be parsed while text is alive.
    const UChar* buffer = text.getTerminatedBuffer();
    if (!buffer)
        return false;
    return parseUnicodeRange(buffer, nullptr);
}

UnicodeString ZtUnicodeRange::toString() const
{
    UnicodeString text;
    for (const URange& r : *m_ranges) {
        if (!text.isEmpty())
            text.append(static_cast<UChar>(u','));
        text.append(u"U+");
        const uint32_t a = static_cast<uint32_t>(r.first), b = static_cast<uint32_t>(r.last);
        if (a == b) {
            text.append(ZtUtil::toHexString(static_cast<int>(a), 4));
            continue;
        }
        // Finds the longest run of trailing hex digits that spans all 0 to all F under a shared
        // prefix. For 0x400-0x4FF, k = 4 and k = 3 fail because 0x400 has bits under the mask, and
        // k = 2 fits, giving two question marks. If k reaches 0, the range is written with a dash.
        int k = 4;
        for (; k >= 1; --k) {
            const uint32_t mask = (1u << (4 * k)) - 1u;
            if ((a & mask) == 0 && (b & mask) == mask && (a >> (4 * k)) == (b >> (4 * k)))
                break;
        }
        switch (k) {
        case 4:
            if (a >= 0x10000)
                text.append(ZtUtil::toHexString(static_cast<int>(a >> 16), 1));
            text.append(u"????");
            break;
        case 3:
            text.append(ZtUtil::toHexString(static_cast<int>(a >> 12), 1));
            text.append(u"???");
            break;
        case 2:
            text.append(ZtUtil::toHexString(static_cast<int>(a >> 8), 2));
            text.append(u"??");
            break;
        case 1:
            text.append(ZtUtil::toHexString(static_cast<int>(a >> 4), 3));
            text.append(static_cast<UChar>(u'?'));
            break;
        default:
            text.append(ZtUtil::toHexString(static_cast<int>(a), 4));
            text.append(static_cast<UChar>(u'-'));
            text.append(ZtUtil::toHexString(static_cast<int>(b), 4));
            break;
        }
    }
    return text;
}

} // namespace ZtCommonNS
