// The tables of format detection, generated from dtct/tables/dtct_tables.txt
// by dtct/tables/gen_dtct_tables.py into dtct_tables.cpp.
#ifndef DTCT_TABLES_H
#define DTCT_TABLES_H

#include "vyr_dtct.h"

#include <stdint.h>

namespace dtct {

// The format string and sub-format of a (format id, major version) pair.
struct DescriptionRow {
    int32_t id;
    int32_t major;
    const char* format;
    const char* subFormat;
};

struct CountryRow {
    int32_t code;
    const char* name;
};

// A signature at offset 0 and the detector type it selects.
struct MagicRow {
    int32_t type;
    int32_t count;
    int32_t bytes[14];
};

// A stream of a compound file and the format id it suggests.
struct StreamRow {
    const char* name;
    int32_t formatId;
    int32_t length;
};

extern const int kFormatRows;
extern const DescriptionRow kDescriptions[]; // ends with an id of 0
extern const int kDescriptionRows;
extern const CountryRow kCountries[];
extern const int kCountryRows;
extern const MagicRow kMagic[]; // ends with a type of 0
extern const int kMagicRows;
extern const char* const kMarkupKeywords[];
extern const int kMarkupKeywordsCount;
extern const char* const kSgmlDeclarations[];
extern const int kSgmlDeclarationsCount;
extern const char* const kSgmlElements[];
extern const int kSgmlElementsCount;
extern const StreamRow kCompoundStreams[]; // ends with a null name
extern const int kCompoundStreamRows;

} // namespace dtct

#endif
