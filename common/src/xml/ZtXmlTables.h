#ifndef ZTXMLTABLES_H
#define ZTXMLTABLES_H

#include <cstdint>

// The pull parser's constant tables; make_xml_tables.py writes their sources.
namespace ZtCommonNS {

// A named character entity: one or two code points (second 0 when one).
struct XmlEntityRow {
    const char* name;
    int32_t first;
    int32_t second;
};

// In name order (byte order of the ASCII names).
extern const XmlEntityRow kXhtmlEntityRows[];
extern const int kXhtmlEntityRowCount; // 253
extern const XmlEntityRow kHtml5EntityRows[];
extern const int kHtml5EntityRowCount; // 2125
// The rows of the HTML5 table that the MathML table does not have.
extern const char* const kMathMLExcludedNames[];
extern const int kMathMLExcludedNameCount; // 38

// Bytes 0xA0 to 0xFF of ISO-8859-2 to -11 and -13 to -16, in that order.
constexpr int kIso8859TableCount = 14;
extern const uint16_t kIso8859HighHalves[kIso8859TableCount][96];

// Messages of the parser's codes 129 to 189 (null: the generic text), with
// %1 and %2 for the arguments and %% for a percent sign.
constexpr int kXmlParserFirstCode = 129;
constexpr int kXmlParserMessageCount = 61;
extern const char* const kXmlParserMessages[kXmlParserMessageCount];

} // namespace ZtCommonNS

#endif
