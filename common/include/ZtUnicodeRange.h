#ifndef ZTUNICODERANGE_H
#define ZTUNICODERANGE_H

#include <vector>

#include "ZtCommon.h"

namespace ZtCommonNS {

class ZtValue;

// A set of code points held as ascending, disjoint ranges that never touch.
// Read from and written in the style-sheet range notation ("U+0041-005A",
// "U+4??", comma-separated lists, quoted lists of characters).
class ZtUnicodeRange {
public:
    // An inclusive range, first not greater than last.
    struct URange {
        int first;
        int last;
    };

    ZtUnicodeRange();
    ZtUnicodeRange(const ZtUnicodeRange& other);
    ~ZtUnicodeRange();
    ZtUnicodeRange& operator=(const ZtUnicodeRange& other);

    void clearRange();
    // Adds U+0000..U+10FFFF.
    void fullRange();
    bool inRange(int codePoint) const;
    // Union with the range, merging what overlaps or touches it.
    void addRange(const URange& range);
    void addRange(const ZtUnicodeRange& other);

    // Reads one item at text and adds it; *end (when end is not null) is
    // set behind what was read, or where reading failed.
    bool parseUnicodeRangeSub(const UChar* text, const UChar** end);
    // Reads a comma-separated list from NUL-terminated text; true when the
    // whole text is a valid list. Items read before a failure stay added.
    bool parseUnicodeRange(const UChar* text, const UChar** end);
    // The name "all" is the full range; any other value is read as the text
    // of its toQuotedString (a quoted string is a list of characters).
    bool parseUnicodeRange(const ZtValue& value);

    // "U+0041-005A,U+04??"; the empty string for an empty set.
    UnicodeString toString() const;

    int getRangeCount() const { return static_cast<int>(m_ranges->size()); }
    const URange& getRange(int index) const { return (*m_ranges)[static_cast<size_t>(index)]; }

private:
    std::vector<URange>* m_ranges;
};

} // namespace ZtCommonNS

#endif
