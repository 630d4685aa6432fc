// The checker's front: one run over the input, its verdict and results.
#include "PDFProofReader.h"
#include "pdfproof_sourfile.h"

#include <exception>
#include <fstream>

namespace PDF_PROOF {

CPDFProofReader::CPDFProofReader(const char* fileName)
    : fileName_(fileName ? fileName : ""),
      in_(new std::ifstream(fileName_, std::ios::in | std::ios::binary)), ownsStream_(true)
{}

CPDFProofReader::CPDFProofReader(std::istream& in) : in_(&in) {}

CPDFProofReader::~CPDFProofReader()
{
    delete scanner_;
    if (ownsStream_)
        delete in_;
    rebuiltMap_.clear();
}

PDFProofError CPDFProofReader::checkAndTidyXref(XrefChgMode& mode)
{
    PDFProofError result = ProofOk;
    try {
        delete scanner_;
        // Nulled before the new below, because a constructor that throws would otherwise leave a
        // dangling pointer for the destructor to delete again.
        scanner_ = nullptr;
        rebuiltMap_.clear();
        trailerPos_ = 0;
        scanner_ = new CSourFile(*in_);
        if (!scanner_->good())
            return ProofFileError;
        XrefChgMode verdict;
        // checkObjPos works on the fileInfo that checkXref loads, so it runs only once checkXref
        // has returned true.
        if (scanner_->checkXref()) {
            verdict = scanner_->checkObjPos() ? XrefSound : XrefPositionsFixed;
        } else {
            // A chain of cross-reference streams is not rebuilt by scanning.
            if (scanner_->xrefStreamSeen)
                result = ProofFileError;
            verdict = XrefRebuilt;
        }
        if (result == ProofOk) {
            changeMode_ = verdict;
            scanner_->tidyXref(verdict, rebuiltMap_, trailerPos_);
            // Assigned last, so that a tidyXref that throws leaves the caller's mode as it was.
            mode = verdict;
        }
    } catch (const CFileError&) {
        result = ProofFileError;
    } catch (const std::exception&) {
        result = ProofStdError;
    }
    // Reached after a caught exception too, so the source stream is left where reading stopped.
    // The pointer is null here if the scanner's constructor threw.
    if (scanner_)
        scanner_->syncSource();
    return result;
}

} // namespace PDF_PROOF
