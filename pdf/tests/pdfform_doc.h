// A document opened and begun through the engine's interface, as the form
// tests read it; ended and closed when it goes.
#ifndef PDFFORM_DOC_H
#define PDFFORM_DOC_H

#include "PdfInterface.h"
#include "WorkInfoTD.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace pdftest {

using namespace DER_OVOZOZUZU;

struct FormDoc {
    explicit FormDoc(const std::string& bytes, const char* group = "UTF-8") : in(bytes)
    {
        PDF_TEXTINFO ti;
        std::memset(&ti, 0, sizeof ti);
        ti.version = 1;
        std::strcpy(ti.GroupName, group);
        std::strcpy(ti.DefLangName, "English");
        open = Pdf_FileOpen(&in, &h, &ti, &encrypted);
        if (open == 0)
            begin = Pdf_FileBegin(h, nullptr);
    }
    ~FormDoc()
    {
        if (h) {
            EXPECT_EQ(Pdf_FileEnd(h), 0);
            EXPECT_EQ(Pdf_FileClose(h), 0);
        }
    }
    WorkInfoTD& w() { return *h; }
    std::vector<AcroFormTD>& fields() { return h->acroForm.fields; }

    std::istringstream in;
    PDFHANDLE h = nullptr;
    int open = -1;
    int begin = -1;
    int encrypted = 0;
};

} // namespace pdftest

#endif
