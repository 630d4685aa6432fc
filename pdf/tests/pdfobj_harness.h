// A PDF opened as the engine's document code opens it: the bytes read into
// memory once, the header check, the cross-reference data, and the repair
// when they cannot be read; then /Root followed to the pages, and any
// object or stream read through the object layer.
#ifndef PDFOBJ_HARNESS_H
#define PDFOBJ_HARNESS_H

#include "PdfObjLayer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace pdftest {

using DER_OVOZOZUZU::objrTDEx;
using DER_OVOZOZUZU::WorkInfoTD;

class PdfDoc
{
public:
    // Opens the bytes; option is the caller's Option word.
    explicit PdfDoc(const std::string& bytes, uint32_t option = 0);

    // Results of the open sequence: the header check, the cross-reference
    // reading, and the repair when the reading failed (-1 when none ran).
    int checkStatus = -1;
    int xrefStatus = -1;
    int repairStatus = -1;
    // 0 when the document is open.
    int status() const;

    WorkInfoTD work;

    // The object's tokens up to "endobj" joined by single blanks (names
    // with their slash, string bodies between their delimiters); the move's
    // error otherwise.
    int objectText(objrTDEx ref, std::string& text);
    // The stream object's decoded data.
    int streamData(objrTDEx ref, std::string& data);
    // The value of a key of the object's dictionary, as tokens (a reference
    // reads "7 0 R").
    int dictValue(objrTDEx ref, const char* key, std::string& value);
    // The page objects in document order, following /Root, /Pages and the
    // /Kids of every node (a node met twice is read once).
    int pages(std::vector<objrTDEx>& out);
    size_t stackDepth() const { return work.streamStack.size(); }

private:
    std::istringstream input_;
};

// Opens a fixture of pdf/tests/fixtures.
std::unique_ptr<PdfDoc> openFixture(const std::string& name, uint32_t option = 0);

} // namespace pdftest

#endif
