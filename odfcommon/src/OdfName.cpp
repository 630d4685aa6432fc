/*
 * Fills the ODF name table and converts between ids, texts and shared names. The literals are the
 * source: the initializer turns them into s_builtinNameStrings and then builds the map from text
 * to id. Lookups by text use that map, while conversions from and to ZtName go through a
 * SharedNameIndex built over the same strings. Both therefore need the initializer to have run
 * first.
 */
#include "OdfName.h"

#include "OoxNameIndex.h"
#include "ZtValue.h"

namespace OdfCommon {

using ZtCommonNS::ZtName;

namespace {

// The position is the id, so the order must match ODFNameEnum exactly: position 34 holds "text",
// which is ODF_text. The compiler does not notice two swapped rows, and a missing row shifts the
// later ones and leaves a null pointer at the end.
const char16_t* const kOdfNameTexts[ODF_NAME_COUNT] = {
    u"",
    u"urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    u"urn:oasis:names:tc:opendocument:xmlns:style:1.0",
    u"urn:oasis:names:tc:opendocument:xmlns:text:1.0",
    u"urn:oasis:names:tc:opendocument:xmlns:table:1.0",
    u"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0",
    u"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0",
    u"http://www.w3.org/1999/xlink",
    u"http://purl.org/dc/elements/1.1/",
    u"urn:oasis:names:tc:opendocument:xmlns:meta:1.0",
    u"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0",
    u"urn:oasis:names:tc:opendocument:xmlns:presentation:1.0",
    u"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0",
    u"urn:oasis:names:tc:opendocument:xmlns:chart:1.0",
    u"urn:oasis:names:tc:opendocument:xmlns:dr3d:1.0",
    u"http://www.w3.org/1998/Math/MathML",
    u"urn:oasis:names:tc:opendocument:xmlns:form:1.0",
    u"urn:oasis:names:tc:opendocument:xmlns:script:1.0",
    u"http://openoffice.org/2004/office",
    u"http://openoffice.org/2004/writer",
    u"http://openoffice.org/2004/calc",
    u"http://www.w3.org/2001/xml-events",
    u"http://www.w3.org/2002/xforms",
    u"http://www.w3.org/2001/XMLSchema",
    u"http://www.w3.org/2001/XMLSchema-instance",
    u"http://openoffice.org/2005/report",
    u"urn:oasis:names:tc:opendocument:xmlns:of:1.2",
    u"http://docs.oasis-open.org/opendocument/meta/rdfa#",
    u"urn:openoffice:names:experimental:ooo-ms-interop:xmlns:field:1.0",
    u"urn:oasis:names:tc:opendocument:xmlns:database:1.0",
    u"urn:oasis:names:tc:opendocument:xmlns:smil-compatible:1.0",
    u"urn:oasis:names:tc:opendocument:xmlns:animation:1.0",
    u"version",
    u"body",
    u"text",
    u"database",
    u"drawing",
    u"presentation",
    u"spreadsheet",
    u"calculation-setting",
    u"table",
    u"forms",
    u"table-column",
    u"table-row",
    u"table-cell",
    u"covered-table-cell",
    u"p",
    u"page",
    u"frame",
    u"custom-shape",
    u"par",
    u"text-box",
    u"enhanced-geometry",
    u"equation",
    u"notes",
    u"page-thumbnail",
    u"seq",
    u"settings",
    u"sequence-d",
    u"sequence-d",
    u"object-ole",
    u"image",
    u"table:name",
    u"table:style-name",
    u"table:number-rows-repeated",
    u"table:number-columns-repeated",
    u"table:number-columns-spanned",
    u"title",
    u"creator",
    u"keyword",
    u"subject",
    u"description",
    u"h"};

// Built on the first call, from the strings as they are then, so that call must come after
// s_nameTableInitializer has filled them.
const OoxCommon::SharedNameIndex& sharedNameIndex()
{
    static const OoxCommon::SharedNameIndex index(s_builtinNameStrings, ODF_NAME_COUNT);
    return index;
}

} // namespace

// Constructed in definition order: the strings, the map, the initializer.
UnicodeString s_builtinNameStrings[ODF_NAME_COUNT];
std::map<UnicodeString, ODFNameEnum> s_builtinStrNameMap;
// Has to stay below the strings and the map: its constructor writes to both, and objects of one
// source file are constructed from top to bottom.
NameTableInitializer s_nameTableInitializer;

NameTableInitializer::NameTableInitializer()
{
    // The strings alias the literals instead of copying them, which holds because literals live as
    // long as the program; -1 has the length taken from the terminator. Entry 0 is skipped as it
    // is already empty.
    for (int32_t i = 1; i < ODF_NAME_COUNT; ++i)
        s_builtinNameStrings[i].setTo(true, kOdfNameTexts[i], -1);
    // Ascending ids; an insertion never replaces an existing text, so a text
    // listed twice answers its first id.
    for (int32_t i = 0; i < ODF_NAME_COUNT; ++i)
        s_builtinStrNameMap.emplace(s_builtinNameStrings[i], static_cast<ODFNameEnum>(i));
}

ODFName::ODFName(ZtName name) : m_id(static_cast<ODFNameEnum>(sharedNameIndex().find(name))) {}

// Text to id does not always undo toString: id 59 gives "sequence-d", and looking that up gives
// 58, which compares unequal to 59.
ODFName::ODFName(const UnicodeString& text) : m_id(ODF_EMPTY)
{
    auto it = s_builtinStrNameMap.find(text);
    if (it != s_builtinStrNameMap.end())
        m_id = it->second;
}

ODFName::ODFName(const ZtCommonNS::ZtValue& value) : ODFName(value.toString()) {}

const UnicodeString& ODFName::toString() const
{
    // An id outside 0 to 72, possible through a cast to the enum, yields the empty text of entry 0
    // instead of reading past the array.
    int32_t id = m_id;
    return s_builtinNameStrings[id >= 0 && id < ODF_NAME_COUNT ? id : 0];
}

ODFName::operator ZtName() const
{
    return sharedNameIndex().sharedName(m_id);
}

} // namespace OdfCommon
