// The checker's scanner: the document's bytes in memory, the header and
// version check, the token scan for object headers, the check of recorded
// positions, the trailer choice and the rebuilt object map.
#ifndef PDFPROOF_SOURFILE_H
#define PDFPROOF_SOURFILE_H

#include "PDFProofReader.h"
#include "pdfproof_fileinfo.h"

#include <istream>
#include <map>
#include <string>
#include <vector>

namespace PDF_PROOF {

// An object header found by the scan: pos is where reading of the object
// number began (just after the token before it).
struct RObjTD {
    int32_t objNum = 0;
    int32_t genNum = 0;
    int32_t pos = 0;
};

class CSourFile : public CByteReader
{
public:
    // Over the bytes of the stream's buffer (its own state flags are
    // separate; syncSource moves the stream's read position to where the
    // scanner stands). A stream that cannot be measured or read, or that
    // holds 2^31 bytes or more, leaves the scanner bad.
    explicit CSourFile(std::istream& src);
    // Over bytes held in memory (an object cut out of an object stream).
    explicit CSourFile(std::string bytes);
    ~CSourFile() override = default;

    void syncSource();

    // Reads tokens until one equals s (true, after it) or the reader fails.
    bool FindStr(const std::string& s);
    void skipComment() { CFileBlock::skipComment(*this); }
    bool isValidObj(RObjTD& out);
    // The next object header ("kw" preceded by two integers); an "obj"
    // token that is not one (inside stream data, for instance) is passed
    // over and the scan goes on. Records "trailer" positions on the way.
    bool FindObj(const std::string& kw, RObjTD& out);
    bool checkXref();
    bool checkObjPos();
    bool getRoot(int pos, SObj& root);
    void tidyXref(XrefChgMode mode, std::map<ObjTD, int>& out, int& trailerPos);

    CFileInfo fileInfo;
    std::string version;
    int32_t headerPos = 0;
    std::vector<int32_t> trailerPositions;
    unsigned char xrefStreamSeen = 0;

private:
    std::streambuf* source_ = nullptr;
};

} // namespace PDF_PROOF

#endif
