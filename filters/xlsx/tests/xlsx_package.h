// Workbooks made in the tests: sheet entries naming sheet parts, each part
// with its cells and the relationships it carries.
#ifndef QF_XLSX_PACKAGE_H
#define QF_XLSX_PACKAGE_H

#include "xml_package.h"

#include <string>
#include <vector>

namespace xlsxtest {

const char* const kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* const kRels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// A cell holding text (an inline string).
inline std::string cell(const std::string& ref, const std::string& text)
{
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

inline std::string row(const std::string& number, const std::string& cells)
{
    return "<row r=\"" + number + "\">" + cells + "</row>";
}

// A worksheet of the given rows; tail follows sheetData.
inline std::string worksheet(const std::string& rows, const std::string& tail = "")
{
    return std::string("<worksheet xmlns=\"") + kMain + "\" xmlns:r=\"" + kRels + "\"><sheetData>" +
           rows + "</sheetData>" + tail + "</worksheet>";
}

struct SheetEntry {
    std::string name;
    std::string rid; // its relationship in the workbook part
};

// A workbook listing the entries; rels maps the ids to parts of xl/.
inline xmltest::OoxPackage workbook(const std::vector<SheetEntry>& entries,
                                    const std::vector<xmltest::Rel>& rels)
{
    std::string sheets;
    for (const SheetEntry& e : entries)
        sheets += "<sheet name=\"" + e.name + "\" sheetId=\"1\" r:id=\"" + e.rid + "\"/>";
    xmltest::OoxPackage p("xl/workbook.xml",
                          "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet."
                          "main+xml");
    p.part("xl/workbook.xml", std::string("<workbook xmlns=\"") + kMain + "\" xmlns:r=\"" + kRels +
                                  "\"><sheets>" + sheets + "</sheets></workbook>");
    p.rels("xl/workbook.xml", rels);
    return p;
}

} // namespace xlsxtest

#endif
