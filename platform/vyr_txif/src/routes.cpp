// The dispatcher's route table: detection result -> filter and FormatCode.
//
// FormatCode numbering. Where a filter tests a code, the code is the one the
// filter expects:
//   1000         HTML (the HTML filter refuses any other code)
//   5000         Word: "extract every embedded object"; a caller's choice that
//                no detected format implies, so no row gives it
//   6000         Excel record file (BIFF2 to BIFF4, no compound file)
//   7008         PowerPoint 2003: the PowerPoint filter reads such a file on
//                its 97 path and keeps the earlier edit runs
//   9001, >9001  Ichitaro: 9001 and below the 16-bit layout (version 4),
//                above it the 32-bit layout (versions 5 and 6)
//   10002/10003  OASYS DOS file / OASYS online document (the OASYS filter
//                reads 10003 and answers 3002 to 10002)
//   18006/18008  DXF of AutoCAD 2007 / 2010 (UTF-8 text)
//   21001-21007  Kingsoft WPS: 21002 WPS 97, 21003 2000, 21004 2001, 21005
//                2002, 21006 2003; 21001 a WPS file of no known year (the
//                filter refuses it with 3002); 21007 is not produced
// Every other code is the dispatcher's own, one thousand per family:
//   1100 text, 1110 XML read as text; 2000 PDF; 3000 EML, 3100 MSG (3107 and
//   3110 for Outlook 2007 and 2010 messages); 5001 Word 97-2003, 5002 Word
//   6/95; 6001 Excel 97-2003, 6002 Excel 5/95; 7001 PowerPoint 95-2002;
//   8000 Word, 8100 Excel, 8200 PowerPoint, 8300 Visio OOXML packages;
//   11000 ODF text, 11100 spreadsheet, 11200 presentation; 12000 DocuWorks,
//   12007 DocuWorks 7; 13000 Works word processor, 13100 database, 13200
//   spreadsheet; 14006 WordPerfect 6.0, 14007 WordPerfect 7 to 9; 15003 and
//   15007 Corel slide shows 3.0 and 7 to 9; 16000 PageMaker (sub-format word
//   10 Windows 6.0, 11 Windows 6.5/7.0, 20 Mac 6.0, 21 Mac 6.5/7.0: the
//   filter reads 10 and 11 as little-endian files); 17005, 17006, 17008 DWG
//   of AutoCAD 2000/2004, 2007, 2010; 18003, 18004, 18005 DXF of R13, R14,
//   2000; 18100 binary DXF; 18200 IGES; 19004 1-2-3 release 4/5 (WK4), 19100
//   1-2-3 97 to 2000 (.123); 20000 QuarkXPress; 22100 AppleWorks, 22200
//   ClarisWorks.
// A result without a row (RTF, PostScript, archives, images, ...) and any
// MacBinary container are recognised, but no filter reads them.
#include "routes.h"

#include <climits>
#include <cstring>
#include <initializer_list>

namespace txif {

namespace {

constexpr int32_t kAny = -1;
constexpr int32_t kLo = INT32_MIN, kHi = INT32_MAX;

#define QF_ID(id, filter, code)                                                                    \
    {                                                                                              \
        id, id, kAny, kLo, kHi, nullptr, kAny, filter, code, 0                                     \
    }
#define QF_IDS(from, to, filter, code)                                                             \
    {                                                                                              \
        from, to, kAny, kLo, kHi, nullptr, kAny, filter, code, 0                                   \
    }
#define QF_IDV(id, major, filter, code)                                                            \
    {                                                                                              \
        id, id, kAny, major, major, nullptr, kAny, filter, code, 0                                 \
    }
#define QF_NAME(name, filter, code)                                                                \
    {                                                                                              \
        0, 0, kAny, kLo, kHi, name, kAny, filter, code, 0                                          \
    }

const RouteRow kRoutes[] = {
    // text and markup
    {0, 0, VYR_DTCT_TEXT, kLo, kHi, nullptr, kAny, "text", 1100, 0},
    QF_NAME("XML", "text", 1110),
    QF_NAME("XSL", "text", 1110),
    QF_NAME("Word XML", "text", 1110),
    QF_NAME("Excel XML", "text", 1110),
    QF_ID(210, "html", 1000),
    QF_ID(312, "html", 1000),
    // PDF and mail
    QF_ID(200, "pdf", 2000),
    QF_ID(367, "eml", 3000),
    QF_IDV(368, 2007, "msg2007", 3107),
    QF_IDV(368, 2010, "msg2007", 3110),
    QF_ID(368, "msg", 3100),
    // Word, Excel and PowerPoint binary files
    QF_ID(308, "doc", 5001),
    QF_ID(189, "doc", 5002),
    QF_ID(304, "doc", 5002),
    QF_ID(90, "xls", 6000),
    QF_ID(321, "xls", 6001),
    QF_ID(188, "xls", 6002),
    QF_IDV(316, 2003, "ppt", 7008),
    QF_ID(316, "ppt", 7001),
    // Office Open XML packages of the 2007, 2010, 2013 and 2016 versions
    QF_IDS(386, 390, "docx2016", 8000),
    QF_IDS(409, 413, "docx2016", 8000),
    QF_IDS(426, 430, "docx2016", 8000),
    QF_IDS(450, 454, "docx2016", 8000),
    QF_IDS(391, 394, "xlsx", 8100),
    QF_IDS(414, 417, "xlsx", 8100),
    QF_IDS(431, 434, "xlsx", 8100),
    QF_IDS(455, 458, "xlsx", 8100),
    QF_IDS(396, 401, "pptx2013", 8200),
    QF_IDS(419, 424, "pptx2013", 8200),
    QF_IDS(436, 441, "pptx2013", 8200),
    QF_IDS(460, 465, "pptx2013", 8200),
    QF_IDS(444, 449, "vsd2013", 8300),
    // A protected package that the request's password did not open (or no
    // password came): its kind is unknown, and any package filter answers
    // that it is password protected.
    QF_ID(443, "docx2016", 8000),
    // Japanese word processors
    QF_IDV(278, 4, "jbw", 9001),
    QF_IDV(278, 5, "jbw", 9002),
    QF_IDV(278, 6, "jbw", 9003),
    QF_ID(269, "oas", 10002),
    QF_ID(273, "oas", 10003),
    // OpenDocument packages
    QF_ID(406, "odt", 11000),
    QF_ID(403, "ods", 11100),
    QF_ID(405, "odp", 11200),
    // DocuWorks, Works, WordPerfect, slide shows, PageMaker
    QF_ID(369, "xdw", 12000),
    QF_ID(370, "xdw7", 12007),
    QF_ID(357, "wps", 13000),
    QF_ID(358, "wdb", 13100),
    QF_ID(359, "wks", 13200),
    QF_ID(353, "wpd", 14006),
    QF_ID(354, "wpd", 14007),
    QF_ID(362, "shw", 15003),
    QF_ID(363, "shw", 15007),
    {355, 355, kAny, kLo, kHi, nullptr, kAny, "pm", 16000, 10},
    {356, 356, kAny, kLo, kHi, nullptr, kAny, "pm", 16000, 11},
    {364, 364, kAny, kLo, kHi, nullptr, kAny, "pm", 16000, 20},
    {365, 365, kAny, kLo, kHi, nullptr, kAny, "pm", 16000, 21},
    // drawings, named by their format string
    QF_NAME("AutoCAD 2000 DWG", "dwg2k", 17005),
    // the R2007/R2010 filter reads AC1021 drawings as well
    QF_NAME("AutoCAD 2007 DWG", "dwg2010", 17006),
    QF_NAME("AutoCAD 2010 DWG", "dwg2010", 17008),
    QF_NAME("AutoCAD R13/LT95 DXF", "dxf14", 18003),
    QF_NAME("AutoCAD R14/LT97 DXF", "dxf14", 18004),
    QF_NAME("AutoCAD 2000 DXF", "dxf2k", 18005),
    QF_NAME("AutoCAD 2007 DXF", "dxf2007", 18006),
    QF_NAME("AutoCAD 2010 DXF", "dxf2010", 18008),
    QF_NAME("AutoCAD GX-III DXF BIN", "dxf14b", 18100),
    QF_NAME("AutoCAD GX-5/R12 DXF BIN", "dxf14b", 18100),
    QF_NAME("AutoCAD R13/LT95 DXF BIN", "dxf14b", 18100),
    QF_NAME("AutoCAD R14/LT97 DXF BIN", "dxf14b", 18100),
    QF_NAME("AutoCAD 2000 DXF BIN", "dxf14b", 18100),
    QF_NAME("IGES", "igs", 18200),
    // 1-2-3, QuarkXPress, Kingsoft WPS, AppleWorks and ClarisWorks
    QF_IDV(81, 4, "wk4", 19004),
    QF_ID(326, "123", 19100),
    QF_NAME("QuarkXPress", "qxd", 20000),
    QF_IDV(371, 1997, "kswps", 21002),
    QF_IDV(371, 2000, "kswps", 21003),
    QF_IDV(371, 2001, "kswps", 21004),
    QF_IDV(371, 2002, "kswps", 21005),
    QF_IDV(371, 2003, "kswps", 21006),
    QF_ID(371, "kswps", 21001),
    QF_NAME("Apple Works DR", "awj", 22100),
    QF_NAME("Apple Works WP", "awj", 22100),
    QF_NAME("Apple Works SS", "awj", 22100),
    QF_NAME("Apple Works DB", "awj", 22100),
    QF_NAME("Apple Works PT", "awj", 22100),
    QF_NAME("Apple Works PR", "awj", 22100),
    QF_ID(348, "cwj", 22200),
    QF_IDS(350, 352, "cwj", 22200),
};

#undef QF_ID
#undef QF_IDS
#undef QF_IDV
#undef QF_NAME

bool matches(const RouteRow& row, const Detection& d)
{
    const VYR_DTCTINFO& info = d.info;
    if (row.docClass != kAny && row.docClass != d.result)
        return false;
    if (row.idFrom != 0 && (info.adFormat < row.idFrom || info.adFormat > row.idTo))
        return false;
    if (row.idFrom == 0 && row.docClass == kAny) {
        // A row of a format that only a string names.
        if (info.adFormat != 0 || !row.formatString ||
            strncmp(row.formatString, info.adFormatString, sizeof info.adFormatString) != 0)
            return false;
    }
    if (info.majorVersion < row.majorFrom || info.majorVersion > row.majorTo)
        return false;
    if (row.encrypted != kAny && row.encrypted != (info.isEncripted ? 1 : 0))
        return false;
    return true;
}

bool fieldIs(const char* field, size_t room, const char* text)
{
    return strncmp(field, text, room) == 0;
}

} // namespace

const RouteRow* lookupRoute(const Detection& d)
{
    // A MacBinary container holds its document after a header of its own;
    // the filters read files from their first byte.
    if (d.result == -1 || d.result == VYR_DTCT_MACBINARY)
        return nullptr;
    for (const RouteRow& row : kRoutes)
        if (matches(row, d))
            return &row;
    return nullptr;
}

int16_t langCodeOf(const Detection& d)
{
    const VYR_DTCTINFO& i = d.info;
    const size_t c = sizeof i.adCountry, s = sizeof i.adSubFormat;
    if (fieldIs(i.adCountry, c, "English"))
        return 1000;
    if (fieldIs(i.adCountry, c, "Japanese"))
        return 2000;
    if (fieldIs(i.adCountry, c, "Simplified Chinese"))
        return 3000;
    if (fieldIs(i.adCountry, c, "Traditional Chinese"))
        return 4000;
    if (fieldIs(i.adCountry, c, "Korean"))
        return 5000;
    if (d.result != VYR_DTCT_TEXT)
        return -1;
    if (fieldIs(i.adSubFormat, s, "ISO-8859-1"))
        return 1000;
    for (const char* japanese : {"WINDOWS31J", "EUC-JP", "EUC-JP-FIX", "ISO-2022-JP"})
        if (fieldIs(i.adSubFormat, s, japanese))
            return 2000;
    if (fieldIs(i.adSubFormat, s, "GBK"))
        return 3000;
    if (fieldIs(i.adSubFormat, s, "Big5"))
        return 4000;
    if (fieldIs(i.adSubFormat, s, "KS_C_5601-1987"))
        return 5000;
    return -1;
}

} // namespace txif
