// What the PDF engine's benchmarks share: the caller's text record for
// UTF-8 items, a document opened and set up from bytes in memory, and a
// document assembled from numbered objects.
#ifndef QF_PDF_BENCH_H
#define QF_PDF_BENCH_H

#include "PdfInterface.h"

#include <cstdio>
#include <cstring>
#include <istream>
#include <map>
#include <sstream>
#include <string>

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

// What reading every page of a document gave.
struct PagesRead {
    int pages = 0; // pages whose content was read, however much of it
    int whole = 0; // pages read to their end (no cut)
    long long textBytes = 0;
    int status = 0;
};

// Opens the document from memory and reads every page as a caller does:
// Pdf_PageBegin (options 0x330), Pdf_GetContent to the page's end item,
// Pdf_PageEnd. A page or document cut is read as far as it goes.
inline PagesRead readPages(const std::string& bytes)
{
    PagesRead r;
    std::istringstream in(bytes);
    PDF_TEXTINFO ti = pdfTextInfo();
    PDFHANDLE h = nullptr;
    int rc = openPdf(in, &h, ti);
    int count = 0;
    if (rc == 0)
        Pdf_GetPageCount(h, &count);
    for (int p = 1; rc == 0 && p <= count; ++p) {
        int page = p;
        const int begun = Pdf_PageBegin(h, &page, 0x330);
        if (begun != 0 && begun != PDF_PAGE_CUT && begun != PDF_DOC_CUT &&
            begun != PDF_PAGE_TOKEN_CUT && begun != PDF_DOC_TEXT_CUT) {
            rc = begun;
            break;
        }
        ++r.pages;
        if (begun == 0)
            ++r.whole;
        PageTD item;
        int index = 0;
        do {
            rc = Pdf_GetContent(h, &item, &index);
            if (rc == 0 && item.kind == DER_OVOZOZUZU::PAGEITEM_TEXT)
                r.textBytes += item.content.text.codes.length;
        } while (rc == 0 && item.kind != DER_OVOZOZUZU::PAGEITEM_PAGE_END &&
                 item.kind != DER_OVOZOZUZU::PAGEITEM_DOC_END);
        Pdf_PageEnd(h);
        if (begun == PDF_DOC_CUT || begun == PDF_DOC_TEXT_CUT)
            break;
    }
    if (h) {
        Pdf_FileEnd(h);
        Pdf_FileClose(h);
    }
    r.status = rc;
    return r;
}

// A classic-xref document of the numbered objects (object 1 the catalog).
inline std::string assembleObjects(const std::map<int, std::string>& objects)
{
    std::string out = "%PDF-1.4\n";
    std::map<int, size_t> at;
    int last = 0;
    for (const auto& o : objects) {
        at[o.first] = out.size();
        out += std::to_string(o.first) + " 0 obj\n" + o.second + "\nendobj\n";
        last = o.first;
    }
    const size_t xref = out.size();
    out += "xref\n0 " + std::to_string(last + 1) + "\n0000000000 65535 f\r\n";
    for (int i = 1; i <= last; ++i) {
        char line[24];
        const auto it = at.find(i);
        if (it == at.end())
            std::snprintf(line, sizeof line, "0000000000 65535 f\r\n");
        else
            std::snprintf(line, sizeof line, "%010zu 00000 n\r\n", it->second);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(last + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

} // namespace qfbench

#endif
