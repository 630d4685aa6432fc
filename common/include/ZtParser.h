#ifndef ZTPARSER_H
#define ZTPARSER_H

#include <map>

#include "ZtColor.h"
#include "ZtCommon.h"
#include "ZtName.h"
#include "ZtTokenizer.h"
#include "ZtValue.h"

namespace ZtCommonNS {

// Readers of typed values out of attribute, property, colour and link
// texts. Static functions only; none of them throws on bad input: a text
// that is not the expected value comes back as a string value (or null, or
// false), and malformed parameters count for nothing.
class ZtParser {
public:
    ZtParser() = delete;

    // Bits of parse's flags.
    enum {
        PARSE_NO_NUMBER = 0x1, // a number stays a string
        PARSE_NO_COLOR = 0x2   // a colour stays a string
    };
    // Bits of parseAttributes' flags.
    enum {
        ATTRIBUTES_LENIENT = 0x1,        // skip malformed stretches
        ATTRIBUTES_ALLOW_REPEATED = 0x2  // a repeated name keeps its first value
    };

    // One typed value when the whole text is one (optionally signed) number,
    // name, quoted string or colour; otherwise a string value of the text.
    static ZtValue parse(const UnicodeString& text, ZtTokenizer::TokenizerType type);
    static ZtValue parse(const UnicodeString& text, int flags, ZtTokenizer::TokenizerType type);
    // The same for a name or a quoted string only.
    static ZtValue parseNonNumeric(const UnicodeString& text, ZtTokenizer::TokenizerType type);
    // name="value" or name='value' pairs; true when the whole text was read
    // (false leaves the map empty).
    static bool parseAttributes(const UnicodeString& text, std::map<ZtName, UnicodeString>& attributes, int flags);

    // A colour text of CSS, XSL or (with svgForm) SVG syntax as a colour
    // value, or the value of its single token; otherwise a string value.
    static ZtValue parseColor(const UnicodeString& text, bool svgForm);
    // The next colour or token value of the tokenizer; null when none.
    static ZtValue parseColor(ZtTokenizer& tokenizer, bool svgForm);

    // Links and destinations, as compound values.
    static ZtValue parsePDFOpenParameters(const UnicodeString& text, bool fragmentRequired);
    static ZtValue parseXlinkHref(const UnicodeString& href);
    static ZtValue parseInternalDestination(const UnicodeString& text, int defaultPage);
    static ZtValue parseInternalDestination(const UnicodeString& text, int defaultPage, bool noFragment);
    static ZtValue parseDestinationType(const UnicodeString& text);
    static ZtValue parseExcelOpenParameters(const UnicodeString& text);
    static ZtValue parseUriFragmentParameters(const UnicodeString& text, bool lowerCaseKeys);
};

// Flags of parseIccParameter.
enum ZtIccFlags {
    ICC_OK = 1,          // a colour was set
    ICC_SEPARATION = 2,  // a separation or registration colour was set
    ICC_TINT = 4,        // a tint was given
    ICC_ALTERNATE = 8    // an alternate CMYK was given
};

// base, or base refined by a following icc-color(...) notation.
ZtColor parseIccColor(const ZtColor& base, ZtTokenizer& tokenizer);
// Reads the argument list of an ICC notation (after its opening
// parenthesis) into color; ZtIccFlags, 0 when the list is rejected.
int parseIccParameter(ZtColor& color, ZtTokenizer& tokenizer);

} // namespace ZtCommonNS

#endif
