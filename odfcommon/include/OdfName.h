#ifndef ODFNAME_H
#define ODFNAME_H

#include <cstdint>
#include <map>

#include "ZtCommon.h"
#include "ZtName.h"

namespace ZtCommonNS {
class ZtValue;
}

namespace OdfCommon {

using icu::UnicodeString;

// Ids of the ODF name table: 1-31 namespace URIs, 32-72 local names and
// property names. They are compiled into the handler tables of the ODF
// readers and never change.
enum ODFNameEnum : int32_t {
    ODF_EMPTY = 0,
    ODFNS_OFFICE = 1,        // urn:oasis:names:tc:opendocument:xmlns:office:1.0
    ODFNS_STYLE = 2,         // urn:oasis:names:tc:opendocument:xmlns:style:1.0
    ODFNS_TEXT = 3,          // urn:oasis:names:tc:opendocument:xmlns:text:1.0
    ODFNS_TABLE = 4,         // urn:oasis:names:tc:opendocument:xmlns:table:1.0
    ODFNS_DRAWING = 5,       // urn:oasis:names:tc:opendocument:xmlns:drawing:1.0
    ODFNS_FO = 6,            // urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0
    ODFNS_XLINK = 7,         // http://www.w3.org/1999/xlink
    ODFNS_DC = 8,            // http://purl.org/dc/elements/1.1/
    ODFNS_META = 9,          // urn:oasis:names:tc:opendocument:xmlns:meta:1.0
    ODFNS_NUMBER = 10,       // urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0
    ODFNS_PRESENTATION = 11, // urn:oasis:names:tc:opendocument:xmlns:presentation:1.0
    ODFNS_SVG = 12,          // urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0
    ODFNS_CHART = 13,        // urn:oasis:names:tc:opendocument:xmlns:chart:1.0
    ODFNS_DR3D = 14,         // urn:oasis:names:tc:opendocument:xmlns:dr3d:1.0
    ODFNS_MATH = 15,         // http://www.w3.org/1998/Math/MathML
    ODFNS_FORM = 16,         // urn:oasis:names:tc:opendocument:xmlns:form:1.0
    ODFNS_SCRIPT = 17,       // urn:oasis:names:tc:opendocument:xmlns:script:1.0
    ODFNS_OOO = 18,          // http://openoffice.org/2004/office
    ODFNS_OOOW = 19,         // http://openoffice.org/2004/writer
    ODFNS_OOOC = 20,         // http://openoffice.org/2004/calc
    ODFNS_DOM = 21,          // http://www.w3.org/2001/xml-events
    ODFNS_XFORMS = 22,       // http://www.w3.org/2002/xforms
    ODFNS_XSD = 23,          // http://www.w3.org/2001/XMLSchema
    ODFNS_XSI = 24,          // http://www.w3.org/2001/XMLSchema-instance
    ODFNS_REPORT = 25,       // http://openoffice.org/2005/report
    ODFNS_OF = 26,           // urn:oasis:names:tc:opendocument:xmlns:of:1.2
    ODFNS_RDFA = 27,         // http://docs.oasis-open.org/opendocument/meta/rdfa#
    ODFNS_FIELD = 28,        // urn:openoffice:names:experimental:ooo-ms-interop:xmlns:field:1.0
    ODFNS_DATABASE = 29,     // urn:oasis:names:tc:opendocument:xmlns:database:1.0
    ODFNS_SMIL = 30,         // urn:oasis:names:tc:opendocument:xmlns:smil-compatible:1.0
    ODFNS_ANIMATION = 31,    // urn:oasis:names:tc:opendocument:xmlns:animation:1.0
    ODF_version = 32,
    ODF_body = 33,
    ODF_text = 34,
    ODF_database = 35,
    ODF_drawing = 36,
    ODF_presentation = 37,
    ODF_spreadsheet = 38,
    ODF_calculation_setting = 39,
    ODF_table = 40,
    ODF_forms = 41,
    ODF_table_column = 42,
    ODF_table_row = 43,
    ODF_table_cell = 44,
    ODF_covered_table_cell = 45,
    ODF_p = 46,
    ODF_page = 47,
    ODF_frame = 48,
    ODF_custom_shape = 49,
    ODF_par = 50,
    ODF_text_box = 51,
    ODF_enhanced_geometry = 52,
    ODF_equation = 53,
    ODF_notes = 54,
    ODF_page_thumbnail = 55,
    ODF_seq = 56,
    ODF_settings = 57,
    ODF_sequence_d = 58,
    // The same text as 58: a lookup by text always answers 58.
    ODF_sequence_d_2 = 59,
    ODF_object_ole = 60,
    ODF_image = 61,
    // Qualified attribute names, for lookups by qualified name.
    ODF_table_name = 62,
    ODF_table_style_name = 63,
    ODF_table_number_rows_repeated = 64,
    ODF_table_number_columns_repeated = 65,
    ODF_table_number_columns_spanned = 66,
    ODF_title = 67,
    ODF_creator = 68,
    ODF_keyword = 69,
    ODF_subject = 70,
    ODF_description = 71,
    ODF_h = 72
};

constexpr int32_t ODF_NAME_COUNT = 73;

// One id of the ODF name table; the ODF twin of OoxCommon::OXName. Lookups
// by text are exact and case-sensitive; a text outside the table is 0. The
// table is read-only once the library is loaded.
class ODFName
{
public:
    constexpr ODFName() : m_id(ODF_EMPTY) {}
    constexpr ODFName(ODFNameEnum id) : m_id(id) {}
    // An index into a table kept by shared name id (no text comparison).
    explicit ODFName(ZtCommonNS::ZtName name);
    explicit ODFName(const UnicodeString& text);
    explicit ODFName(const ZtCommonNS::ZtValue& value);

    ODFNameEnum getID() const { return m_id; }
    bool isEmpty() const { return m_id == ODF_EMPTY; }
    const UnicodeString& toString() const;
    operator ZtCommonNS::ZtName() const;

    friend bool operator==(ODFName a, ODFName b) { return a.m_id == b.m_id; }
    friend bool operator!=(ODFName a, ODFName b) { return a.m_id != b.m_id; }
    friend bool operator<(ODFName a, ODFName b) { return a.m_id < b.m_id; }

private:
    ODFNameEnum m_id;
};

// The texts by id; entry 0 is the empty string. Read-only once loaded.
extern UnicodeString s_builtinNameStrings[ODF_NAME_COUNT];
// Every text to its first id.
extern std::map<UnicodeString, ODFNameEnum> s_builtinStrNameMap;

class NameTableInitializer
{
public:
    NameTableInitializer();
};

extern NameTableInitializer s_nameTableInitializer;

} // namespace OdfCommon

#endif
