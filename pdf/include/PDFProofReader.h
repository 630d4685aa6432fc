// The cross-reference checker: a reader of PDF structure independent of the
// engine's object layer, whose job is to rebuild broken cross-reference
// data. The engine's repair builds a CPDFProofReader over the document's
// input, runs checkAndTidyXref once and, when the verdict is
// XrefPositionsFixed or XrefRebuilt, takes getXref() and getTrailerPos() in
// place of its own cross-reference data.
#ifndef PDFPROOFREADER_H
#define PDFPROOFREADER_H

#include <cstdint>
#include <istream>
#include <map>
#include <string>

namespace PDF_PROOF {

class CSourFile;

// An object: number and generation, ordered by number, then generation.
struct ObjTD {
    int32_t objNum;
    int32_t genNum;
    bool operator<(const ObjTD& o) const
    {
        return objNum != o.objNum ? objNum < o.objNum : genNum < o.genNum;
    }
    bool operator==(const ObjTD& o) const { return objNum == o.objNum && genNum == o.genNum; }
};

enum XrefChgMode {
    XrefSound = 0,          // the chain was read and every checked object is where it says
    XrefPositionsFixed = 1, // the chain was read, wrong positions were repaired by scanning
    XrefRebuilt = 2         // the chain was not read; the object map was rebuilt by scanning
};

enum PDFProofError {
    ProofOk = 0,
    // Malformed beyond repair: no header in the first 12 lines or no known
    // version, no trailer anywhere, trailers naming different catalogs, a
    // broken chain in a file that uses cross-reference streams, or input
    // that cannot be read (or passes 2^31 bytes).
    ProofFileError = 1,
    ProofStdError = 2 // any other standard exception (exhausted memory)
};

class CPDFProofReader
{
public:
    // Opens the file for binary reading and owns the stream.
    explicit CPDFProofReader(const char* fileName);
    // Borrows the caller's stream; the checker moves its read position and
    // leaves it wherever the last step stopped (the caller re-positions).
    explicit CPDFProofReader(std::istream& in);
    ~CPDFProofReader();
    CPDFProofReader(const CPDFProofReader&) = delete;
    CPDFProofReader& operator=(const CPDFProofReader&) = delete;

    // Runs the check; on ProofOk the verdict is in mode and the results are
    // valid. A second call starts over.
    PDFProofError checkAndTidyXref(XrefChgMode& mode);

    // Object to position: every entry of the cross-reference data (free
    // entries with a positive offset included), positions repaired by the
    // scan, objects found only by the scan. For objects in object streams
    // the value is the object stream's number; -1 marks an object whose
    // recorded position proved wrong and that the scan did not find.
    std::map<ObjTD, int>& getXref() { return rebuiltMap_; }
    // Where the trailer dictionary (its "<<") can be read; 0 when none.
    int getTrailerPos() const { return trailerPos_; }

private:
    std::string fileName_;
    std::istream* in_;
    bool ownsStream_ = false; // opened from a file name
    CSourFile* scanner_ = nullptr;
    std::map<ObjTD, int> rebuiltMap_;
    int trailerPos_ = 0;
    int changeMode_ = 0;
};

} // namespace PDF_PROOF

#endif
