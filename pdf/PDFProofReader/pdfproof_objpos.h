// Object positions of the checker: where a recorded object begins and where
// the next recorded object begins (so where this one must end).
#ifndef PDFPROOF_OBJPOS_H
#define PDFPROOF_OBJPOS_H

#include "pdfproof_sourfile.h"

#include <cstdint>

namespace PDF_PROOF {

// Where recorded objects begin and end, over the scanner's object table and
// known positions. Offsets are 64-bit; kNoPosition stands past every real
// one, kInvalidPosition for a position that proved wrong.
class CObjectPosition
{
public:
    static constexpr int64_t kNoPosition = INT64_MAX;
    static constexpr int64_t kInvalidPosition = -1;

    explicit CObjectPosition(CSourFile* scanner);
    int64_t getBeginPosition(const SObj& key) const;
    int64_t getEndPosition(const SObj& key) const;
    int getObjType(const SObj& key) const;
    int getObjFlag(const SObj& key) const;

private:
    const std::map<SObj, SObjState>* table_;
    std::set<uint64_t>* index_;
};

} // namespace PDF_PROOF

#endif
