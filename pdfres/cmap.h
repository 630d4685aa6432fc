// Internal records of the CMap library: the 133 rows and their range tables.
#ifndef PDFRES_CMAP_H
#define PDFRES_CMAP_H

#include "pdfres.h"

#include <cstdint>
#include <vector>

namespace pdfres {

struct CMapRow {
    const char* name;
    int versionFlag;
    const char* ordering;
    int supplement;
    int wmode;
    int parent; // -1 none
    int table;  // index of the range table
};

extern const CMapRow kRows[PR_CMAP_ROWS];

// All tables in three parallel arrays; table i holds the ranges
// [start[i], start[i + 1]), sorted by first code and not overlapping.
struct RangeTables {
    std::vector<uint32_t> first, last, cid;
    std::vector<uint32_t> start;
};

const RangeTables& rangeTables();

} // namespace pdfres

#endif
