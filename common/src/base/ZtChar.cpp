/*
 * Classifies and converts characters for text layout and name checks. Many class tests reduce to
 * one binary search over the sorted tables of ZtCharTable; others ask ICU for properties or
 * compare code points directly. Tests take a code point as int, while the width and kana
 * conversions work on single UTF-16 units and change the caller's string in place.
 */
#include "ZtChar.h"

#include <unicode/utf16.h>

#include "ZtCharTable.h"

namespace ZtCommonNS {

using ZtCharTable::Range;

namespace {

// Binary search over a sorted table of inclusive ranges, on the half-open
// index interval [0, count).
template <class Row>
const Row* findRange(const Row* rows, int count, int c)
{
    // Rows must be sorted and must not overlap, or the search can miss the row that holds c. An
    // empty table gives null at once.
    int low = 0;
    int high = count;
    while (low < high) {
        int mid = low + (high - low) / 2;
        if (c < rows[mid].first)
            high = mid;
        else if (c > rows[mid].last)
            low = mid + 1;
        else
            return rows + mid;
    }
    return nullptr;
}

inline bool inRanges(const Range* rows, int count, int c)
{
    return findRange(rows, count, c) != nullptr;
}

// ICU is asked about U+337B in place of U+32FF.
inline UChar32 propertyCodePoint(int c)
{
    // U+32FF joined Unicode in version 12.1, so an older ICU has no properties for it; U+337B is
    // an older square era name.
    return c == 0x32FF ? 0x337B : c;
}

// The code point at index (U+FFFF outside the text) and the index behind it.
int codePointAt(const UnicodeString& text, int index, int* nextIndex)
{
    int32_t length = text.length();
    if (index < 0 || index >= length) {
        // A negative index is handed back as it is and one past the end becomes the length, so a
        // chained lookup from there yields U+FFFF again.
        if (nextIndex)
            *nextIndex = index < 0 ? index : length;
        return 0xFFFF;
    }
    const UChar* s = text.getBuffer();
    int32_t i = index;
    UChar32 c;
    U16_NEXT(s, i, length, c);
    if (nextIndex)
        *nextIndex = i;
    return c;
}

// The code point ending just before index (U+FFFF at the start).
int codePointBefore(const UnicodeString& text, int index)
{
    int32_t length = text.length();
    if (index <= 0 || index > length)
        return 0xFFFF;
    const UChar* s = text.getBuffer();
    int32_t i = index;
    UChar32 c;
    U16_PREV(s, 0, i, c);
    return c;
}

bool isInseparableDash(int c)
{
    return c == 0x2014 || c == 0x2015 || c == 0x2024 || c == 0x2025 || c == 0x2026;
}

// An override with a nonzero code wins; a code of 0 for the chosen mode falls back to the table,
// and a character found in neither is upright. Code 32 is the only one that depends on rotateTr.
ZtChar::TR50Property orientation(int c, const ZtChar::TR50VOMap* overrides, bool rotateTr, bool svo)
{
    int code = 0;
    if (overrides) {
        auto it = overrides->find(c);
        if (it != overrides->end())
            code = svo ? it->second.svo : it->second.mvo;
    }
    if (code == 0) {
        const ZtCharTable::OrientationRow* row =
            findRange(ZtCharTable::kOrientationRows, ZtCharTable::kOrientationRowsCount, c);
        if (row)
            code = svo ? row->svo : row->mvo;
    }
    switch (code) {
    case 2:
        return ZtChar::TR50_ROTATED;
    case 32:
        return rotateTr ? ZtChar::TR50_ROTATED : ZtChar::TR50_UPRIGHT;
    case 64:
        return ZtChar::TR50_OVERRIDE;
    default:
        return ZtChar::TR50_UPRIGHT;
    }
}

inline bool isContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

} // namespace

// Bytes beyond the length given by the lead byte are ignored. E3 81 82 takes the three-byte
// branch: 0x3000 | 0x40 | 0x02 = U+3042. A bad lead byte, or a needed byte that is no
// continuation, gives U+FFFD.
int ZtChar::UTF8toUChar32(char c1, char c2, char c3, char c4)
{
    unsigned char b1 = static_cast<unsigned char>(c1);
    unsigned char b2 = static_cast<unsigned char>(c2);
    unsigned char b3 = static_cast<unsigned char>(c3);
    unsigned char b4 = static_cast<unsigned char>(c4);
    if (b1 < 0x80)
        return b1;
    if (!isContinuation(b2))
        return 0xFFFD;
    if ((b1 & 0xE0) == 0xC0)
        return ((b1 & 0x1F) << 6) | (b2 & 0x3F);
    if (!isContinuation(b3))
        return 0xFFFD;
    if ((b1 & 0xF0) == 0xE0)
        return ((b1 & 0x0F) << 12) | ((b2 & 0x3F) << 6) | (b3 & 0x3F);
    if (!isContinuation(b4) || (b1 & 0xF8) != 0xF0)
        return 0xFFFD;
    return ((b1 & 0x07) << 18) | ((b2 & 0x3F) << 12) | ((b3 & 0x3F) << 6) | (b4 & 0x3F);
}

// For the pair D842 DFB7, (0x42 << 10) | 0x3B7 is 0x10BB7, and adding 0x10000 gives U+20BB7. A
// lead surrogate without a trail gives U+FFFD; for other units u2 is ignored.
int ZtChar::UTF16toUChar32(UChar u1, UChar u2)
{
    if (u1 < 0xD800 || u1 > 0xDBFF)
        return u1;
    if (u2 >= 0xDC00 && u2 <= 0xDFFF)
        return (((u1 & 0x3FF) << 10) | (u2 & 0x3FF)) + 0x10000;
    return 0xFFFD;
}

bool ZtChar::isEmptyOrWhitespace(const UnicodeString& text)
{
    int32_t n = text.length();
    for (int32_t i = 0; i < n; ++i)
        if (!isWhitespace(text.charAt(i)))
            return false;
    return true;
}

bool ZtChar::isZeroWidthControlCode(int c)
{
    if ((c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF))
        return true;
    // These are rejected before ICU is asked: an ICU too old to know a new currency sign or
    // supplementary character finds it neither control, graphic nor blank, and the last line would
    // then report it as zero width.
    if (c < 0 || c == 0x00AD || (c >= 0x10000 && c <= 0xE00FF) || c > 0xE01EF || (c >= 0x20A0 && c <= 0x20CF))
        return false;
    UChar32 p = propertyCodePoint(c);
    if (u_iscntrl(p))
        return true;
    if (u_isgraph(p))
        return false;
    return !u_isblank(p);
}

bool ZtChar::isMIMETokenChar(int c)
{
    if (c < 0x21 || c > 0x7E)
        return false;
    if (c == 0x22 || c == 0x28 || c == 0x29 || c == 0x2C || c == 0x2F)
        return false;
    if ((c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x5D))
        return false;
    return true;
}

bool ZtChar::isCurrencySymbol(int c)
{
    return inRanges(ZtCharTable::kCurrencyRanges, ZtCharTable::kCurrencyRangesCount, c);
}

bool ZtChar::isBullet(int c)
{
    return inRanges(ZtCharTable::kBulletRanges, ZtCharTable::kBulletRangesCount, c);
}

bool ZtChar::isNameStartChar(int c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
    return inRanges(ZtCharTable::kNameStartRanges, ZtCharTable::kNameStartRangesCount, c);
}

bool ZtChar::isNameChar(int c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
               || c == ':' || c == '-' || c == '.';
    return isNameStartChar(c)
           || inRanges(ZtCharTable::kNameCharExtraRanges, ZtCharTable::kNameCharExtraRangesCount, c);
}

namespace {

// An empty text is no name. The first character faces the stricter test, so with colons allowed
// "a-1" passes and "-a1" fails. Reading by code point lets a surrogate pair be tested as one
// character.
bool isNameText(const UnicodeString& text, bool withColon)
{
    int32_t length = text.length();
    if (length == 0)
        return false;
    const UChar* s = text.getBuffer();
    int32_t i = 0;
    bool first = true;
    while (i < length) {
        UChar32 c;
        U16_NEXT(s, i, length, c);
        bool ok = first ? (withColon ? ZtChar::isNameStartChar(c) : ZtChar::isNCNameStartChar(c))
                        : (withColon ? ZtChar::isNameChar(c) : ZtChar::isNCNameChar(c));
        if (!ok)
            return false;
        first = false;
    }
    return true;
}

} // namespace

bool ZtChar::isNameStr(const UnicodeString& text)
{
    return isNameText(text, true);
}

bool ZtChar::isNCNameStr(const UnicodeString& text)
{
    return isNameText(text, false);
}

bool ZtChar::isHalf(int c)
{
    return inRanges(ZtCharTable::kHalfRanges, ZtCharTable::kHalfRangesCount, c);
}

bool ZtChar::isAmbiguousHan(int c)
{
    return inRanges(ZtCharTable::kAmbiguousHanRanges, ZtCharTable::kAmbiguousHanRangesCount, c);
}

bool ZtChar::isKanaKanjiCJK(int c)
{
    return inRanges(ZtCharTable::kKanaKanjiCJKRanges, ZtCharTable::kKanaKanjiCJKRangesCount, c);
}

bool ZtChar::isSymbolJIS(int c)
{
    return inRanges(ZtCharTable::kSymbolJISRanges, ZtCharTable::kSymbolJISRangesCount, c);
}

bool ZtChar::isNonStarterJIS(int c)
{
    return inRanges(ZtCharTable::kNonStarterJISRanges, ZtCharTable::kNonStarterJISRangesCount, c);
}

bool ZtChar::isInseparableChar(int c, int next)
{
    if (isInseparableDash(c))
        return next == c;
    if (c == 0x3033 || c == 0x3034)
        return next == 0x3035;
    return false;
}

// Looks at the pair that starts at index, then at its neighbours. In a run of four equal dashes,
// EDGE_PAIR holds at the first and third but not at the second, which has the same dash on both
// sides of its pair. EXACT_PAIR holds only for a run of exactly two.
bool ZtChar::isInseparableCharEx(const UnicodeString& text, int index, INSEPARABLECHAR_METHOD method)
{
    int afterC = 0;
    int c = codePointAt(text, index, &afterC);
    int afterNext = 0;
    int next = codePointAt(text, afterC, &afterNext);
    if (c == 0x3033 || c == 0x3034)
        return next == 0x3035;
    if (!isInseparableDash(c) || next != c)
        return false;
    if (method == INSEPARABLE_ANY_PAIR)
        return true;
    // Outside the text both lookups return U+FFFF, which equals no dash, so the edge of the text
    // counts as a different character.
    int before = codePointBefore(text, index);
    int after = codePointAt(text, afterNext, nullptr);
    if (method == INSEPARABLE_EDGE_PAIR)
        return before != c || after != c;
    if (method == INSEPARABLE_EXACT_PAIR)
        return before != c && after != c;
    return false;
}

bool ZtChar::isGraphemeCluster(int c)
{
    int32_t mask = u_getIntPropertyValue(propertyCodePoint(c), UCHAR_GENERAL_CATEGORY_MASK);
    return (mask & (U_GC_MN_MASK | U_GC_ME_MASK | U_GC_MC_MASK | U_GC_CC_MASK | U_GC_CF_MASK)) == 0;
}

namespace {

// Replaces units one for one, so the length stays the same. The caller's text changes and is also
// returned by value; if ICU cannot provide a writable buffer, the text is left as it was.
template <class F>
UnicodeString convertUnits(UnicodeString& text, F convert)
{
    int32_t length = text.length();
    if (length > 0) {
        UChar* s = text.getBuffer(length);
        if (s) {
            for (int32_t i = 0; i < length; ++i)
                s[i] = convert(s[i]);
            // The string must not be used between getBuffer(length) and this call, which closes
            // the buffer and sets the length again.
            text.releaseBuffer(length);
        }
    }
    return text;
}

} // namespace

UnicodeString ZtChar::toZenkaku(UnicodeString& text)
{
    // The offset maps U+0021..U+007E onto U+FF01..U+FF5E, so 'A' goes from 0x41 to 0xFF21; a space
    // stays as it is.
    return convertUnits(text, [](UChar c) {
        return (c >= 0x21 && c <= 0x7E) ? static_cast<UChar>(c + 0xFEE0) : c;
    });
}

// U+FF61 is entry 0 and U+FF9F entry 62, the last. Units are mapped singly, so a voiced sound mark
// is not merged into the kana before it.
UChar ZtChar::toZenkakuKana(UChar c)
{
    if (c >= 0xFF61 && c <= 0xFF9F)
        return ZtCharTable::kHalfwidthKatakana[c - 0xFF61];
    return c;
}

UnicodeString ZtChar::toZenkakuKana(UnicodeString& text)
{
    return convertUnits(text, [](UChar c) { return toZenkakuKana(c); });
}

UChar ZtChar::toFullsizeKana(UChar c)
{
    // The search needs kSmallKana sorted by its small member; a unit without an entry comes back
    // unchanged.
    int low = 0;
    int high = ZtCharTable::kSmallKanaCount;
    while (low < high) {
        int mid = low + (high - low) / 2;
        UChar small = ZtCharTable::kSmallKana[mid].small;
        if (c < small)
            high = mid;
        else if (c > small)
            low = mid + 1;
        else
            return ZtCharTable::kSmallKana[mid].full;
    }
    return c;
}

UnicodeString ZtChar::toFullsizeKana(UnicodeString& text)
{
    return convertUnits(text, [](UChar c) { return toFullsizeKana(c); });
}

// Mirrors each character but keeps their order, so "(a" becomes ")a".
UnicodeString ZtChar::getMirrorString(const UnicodeString& text)
{
    UnicodeString result;
    int32_t length = text.length();
    const UChar* s = text.getBuffer();
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U16_NEXT(s, i, length, c);
        result.append(u_charMirror(c));
    }
    return result;
}

bool ZtChar::isNoVerticalChar(int c)
{
    return inRanges(ZtCharTable::kNoVerticalRanges, ZtCharTable::kNoVerticalRangesCount, c);
}

ZtChar::TR50Property ZtChar::getTR50SVO(int c, const TR50VOMap* overrides, bool rotateTr)
{
    return orientation(c, overrides, rotateTr, true);
}

ZtChar::TR50Property ZtChar::getTR50MVO(int c, const TR50VOMap* overrides, bool rotateTr)
{
    return orientation(c, overrides, rotateTr, false);
}

} // namespace ZtCommonNS
