// The one table that turns a detection result into the filter library that
// reads it and the FormatCode (and sub-format word) that filter receives.
#ifndef VYR_TXIF_ROUTES_H
#define VYR_TXIF_ROUTES_H

#include "vyr_dtct.h"
#include "vyr_protocol.h"

#include <stdint.h>

namespace txif {

// What detection said about one input: the result of VYR_FileDtct (the
// document class, 26 MacBinary, 27 text, 0 a format without a table row,
// -1 nothing) and its record.
struct Detection {
    int result = -1;
    VYR_DTCTINFO info{};
};

// One row of the table. A row matches when every key it sets matches.
struct RouteRow {
    int32_t idFrom, idTo; // detection's format ids; 0: matched by formatString or docClass
    int32_t docClass;     // -1: any (27 selects text results)
    int32_t majorFrom;    // major version range; kAnyMajor in both: any
    int32_t majorTo;
    const char* formatString; // exact adFormatString for rows of id 0; null: any
    int32_t encrypted;        // -1 any, 0 or 1
    const char* filter;       // plug-in name: "doc" loads libvyr_txdoc.so
    uint16_t formatCode;      // VYR_DOCINFO.FormatCode
    uint16_t subFormat;       // VYR_DOCINFO.SubFormat
};

// The row for a detection result; null when no filter reads the format.
const RouteRow* lookupRoute(const Detection& d);

// VYR_DOCINFO.LangCode of a detection result: from the country detection
// found, else from the encoding of a text; -1 when neither says.
int16_t langCodeOf(const Detection& d);

} // namespace txif

#endif
