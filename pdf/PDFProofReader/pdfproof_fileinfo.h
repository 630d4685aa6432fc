// The checker's file-info block: finds "startxref", follows the chain of
// cross-reference sections from the newest to the oldest and fills the
// object table (classic tables with their trailers, cross-reference
// streams).
#ifndef PDFPROOF_FILEINFO_H
#define PDFPROOF_FILEINFO_H

#include "pdfproof_obj.h"

#include <cstdint>
#include <map>
#include <set>

namespace PDF_PROOF {

class CFileInfo : public CObj
{
public:
    // The whole chain; true when it ended with a section without /Prev. A
    // /Prev that leads back to a section already read, or a chain longer
    // than kMaxSections, fails it.
    bool Read(CSourFile& f) override;
    // One classic table (the reader after "xref"); on success the reader is
    // left before "trailer".
    bool ReadCrt(CSourFile& f);
    // The trailer after a table: its /Prev, or -1.
    int GetPrev(CSourFile& f);
    // One cross-reference stream object: on entry prev holds its object
    // number and the reader stands before the generation; on success prev
    // holds the stream's /Prev, or -1.
    bool ReadXRefObj(CSourFile& f, int& prev);

    SObjState GetObjState(const int& objNum, const int& genNum) const;
    SObjState GetObjState(const SObj& key) const;
    void Init();

    // The first entry recorded for a key wins: the newest section.
    std::map<SObj, SObjState> objTable;
    // After the "startxref" used, and every in-use table offset.
    std::set<int32_t> knownPositions;
    // Filled by CObjectPosition.
    std::set<uint64_t> positionIndex;
    int32_t firstSize = 0;

    static constexpr int kMaxSections = 4096;
};

} // namespace PDF_PROOF

#endif
