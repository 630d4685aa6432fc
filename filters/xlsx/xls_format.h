// The workbook number-format engine: compiles a format code into at most
// four sections, chooses the section that applies to a value and renders
// the value as a number, a fraction, a scientific number, a date or time,
// or in East Asian numerals. Digits come from exact decimal strings, so no
// binary rounding reaches the text.
#ifndef XLS_FORMAT_H
#define XLS_FORMAT_H

#include <unicode/unistr.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace XlsFormatNS {

using icu::UnicodeString;

// One compiled token of a section.
enum TokenKind : uint8_t {
    TK_LITERAL,   // text
    TK_DIGIT,     // ch: '0', '#' or '?'
    TK_DENOM,     // ch: a fixed denominator digit
    TK_POINT,     //
    TK_PERCENT,   //
    TK_SLASH,     // the fraction slash (or a date separator)
    TK_EXP,       // ch: 'E' or 'e'; arg 1 for "E+", 0 for "E-"
    TK_FILL,      // ch: the fill character
    TK_TEXT,      // '@'
    TK_GENERAL,   // General
    TK_AMPM,      // text: the marker as written
    TK_DATE,      // ch: 'Y','M','D','R','h','m','s'; arg: the form number
    TK_FRACSEC,   // arg: 1 to 3 digits of a fraction of seconds
    TK_SCALECOMMA // a comma that divides by 1,000
};

struct Token {
    TokenKind kind;
    char16_t ch = 0;
    uint8_t arg = 0;
    UnicodeString text;
};

enum SectionKind : uint8_t { KIND_NONE = 0, KIND_NUMBER = 1, KIND_DATE = 2, KIND_TEXT = 3 };

// One compiled section. Counters are plain ints: the compiler rejects a
// section whose counts pass kMaxCount, so nothing wraps.
struct Section {
    uint8_t color = 0;
    uint8_t condOp = 0; // 0 none, 1 >=, 2 <=, 3 <>, 4 <, 5 >, 6 =
    double condValue = 0;
    SectionKind kind = KIND_NONE;
    bool grouping = false;
    bool hasPoint = false;
    bool hasExp = false;
    bool hasSlash = false;
    int scaleCommas = 0;
    int percents = 0;
    int intZeros = 0;
    int intDigits = 0;
    int intOnlyDigits = 0;
    int decDigits = 0;
    int decZeros = 0;
    int expDigits = 0;
    int expZeros = 0;
    int numerDigits = 0;
    int denomDigits = 0;
    uint8_t dbnum = 0; // 1..3 East Asian numerals; 0 none (4 and others count as none)
    uint32_t fixedDenom = 0;
    bool hourSeen = false;
    bool twelveHour = false;
    std::vector<Token> tokens;
};

struct CompiledFormat {
    bool ok = false;
    int count = 0;
    Section sections[4];
};

constexpr int kMaxCount = 255;
constexpr int kWidth = 100;

class XlsFormatString
{
public:
    XlsFormatString() = default;
    // Settings are copied; the cache of compiled codes is not.
    XlsFormatString(const XlsFormatString& other) { *this = other; }
    XlsFormatString& operator=(const XlsFormatString& other)
    {
        date1904 = other.date1904;
        locale = other.locale;
        fillToWidth = other.fillToWidth;
        return *this;
    }

    // The text of value under the format code; never fails (an unusable
    // code gives an empty text, a value the section cannot show '#'s).
    UnicodeString FormatString(const UnicodeString& code, double value);
    // The two halves of FormatString, for callers that keep a compiled
    // code: the compiled form of code (cached), and value under it.
    std::shared_ptr<const CompiledFormat> compiled(const UnicodeString& code);
    UnicodeString format(const CompiledFormat& f, double value);

    // Compiles code; false on any error.
    static bool fmtget(const UnicodeString& code, CompiledFormat& out);
    static bool iscond(double value, uint8_t op, double operand);

    uint16_t date1904 = 0;
    uint16_t locale = 0x0800;
    uint16_t fillToWidth = 1;

private:
    // Compiled codes, kept per code: a sheet uses few codes for many cells.
    std::unordered_map<std::u16string, std::shared_ptr<const CompiledFormat>> m_cache;
};

// ---- the renderers (xls_format_number.cpp, xls_format_date.cpp) -------------------------
// The engine entry (XlsFormatString::format) chooses the section and calls
// them; they call nothing of the compiler or the entry.

// The General text of value at the engine's width: ASCII, '#'s for a value
// that General cannot show.
UnicodeString generalText(double value);
// Renders a number section; false when the text does not fit the width.
bool fmtnumN(const Section& s, double value, bool negativeInput, UnicodeString& out);
// Renders a date or time section; false on a value outside the calendar.
bool fmtnumD(const Section& s, double value, bool date1904, UnicodeString& out);
// East Asian numerals of a General number.
void generalDbnum(double absValue, uint8_t dbnum, UnicodeString& out);
// The digit of row dbnum (1..3) for an ASCII digit; other characters as they are.
void appendDbnumChar(UnicodeString& out, uint8_t dbnum, char c);

} // namespace XlsFormatNS

#endif
