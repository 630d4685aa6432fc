// What the PDF engine's benchmarks share: the caller's text record for
// UTF-8 items, and a document opened and set up from bytes in memory.
#ifndef QF_PDF_BENCH_H
#define QF_PDF_BENCH_H

#include "PdfInterface.h"

#include <cstring>
#include <istream>

namespace qfbench {

inline PDF_TEXTINFO pdfTextInfo(bool bigEndian = false)
{
    PDF_TEXTINFO ti;
    std::memset(&ti, 0, sizeof ti);
    ti.version = 1;
    ti.bBigEndian = bigEndian ? 1 : 0;
    std::strcpy(ti.GroupName, "UTF-8");
    std::strcpy(ti.DefLangName, "English");
    return ti;
}

// Pdf_FileOpen then Pdf_FileBegin; *h is set by the open even when the
// set-up fails, so the caller closes it either way.
inline int openPdf(std::istream& in, PDFHANDLE* h, PDF_TEXTINFO& ti)
{
    *h = nullptr;
    int flag = 0;
    int rc = Pdf_FileOpen(&in, h, &ti, &flag);
    if (rc == 0)
        rc = Pdf_FileBegin(*h, nullptr);
    return rc;
}

} // namespace qfbench

#endif
