/*
 * The CID collection source sets of the converter: "ADOBE-JAPAN-1",
 * "ADOBE-JAPAN-2", "ADOBE-GB-1", "ADOBE-KS-1" and "ADOBE-CNS-1", two-byte
 * CIDs of a PDF font's character collection (big-endian unless the source
 * option says otherwise), decoded through the published cidToUnicode
 * tables (tools/gen_cid_tables.py). ICU has no such sets.
 */
#ifndef VYR_CCONV_CID_H
#define VYR_CCONV_CID_H

#include <cstdint>
#include <string>
#include <vector>

namespace vyr_cconv {

/* The collection a name (case-blind) stands for, or -1. */
int cidCollectionOfName(const std::string& name);

/* The table of a collection, expanded on first use: the Unicode scalar
 * value of each CID, 0xFFFD for a CID without one. Empty for ADOBE-JAPAN-2,
 * whose table is not published. */
const std::vector<uint32_t>& cidTable(int collection);

/* The character of a CID in a table. */
inline uint32_t cidDecode(const std::vector<uint32_t>& table, uint32_t cid)
{
    return cid < table.size() ? table[cid] : 0xFFFD;
}

} // namespace vyr_cconv

#endif
