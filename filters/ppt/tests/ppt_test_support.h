// Helpers of the PowerPoint filter tests: the exported entries as a host
// declares them, the fixtures, and one-call extraction through the entries
// (the generic helpers are those of filters/testsupport).
#ifndef VYR_PPT_TEST_SUPPORT_H
#define VYR_PPT_TEST_SUPPORT_H

#include "filter_test_support.h"
#include "vyr_protocol.h"

#include <ostream>
#include <string>

extern "C" {
int GetTextWithErrCallback(const char*, const char*, TEXTINFO_V5*, VYR_DOCINFO*, OleErrCallback);
int GetText3WithErrCallback(const char*, const char*, TEXTINFO_V5*, VYR_DOCINFO*, const char*,
                            OleErrCallback);
int GetText5WithErrCallback(const char*, const char*, TEXTINFO_V5*, VYR_DOCINFO*, FEN*,
                            OleErrCallback);
int GetText2WithErrCallback(tag_VYR_STORAGE*, FILE*, TEXTINFO_V5*, VYR_DOCINFO*, FEN*,
                            OleErrCallback);
int GetTextStreamWithErrCallback(const char*, std::ostream*, TEXTINFO_V5*, VYR_DOCINFO*,
                                 OleErrCallback);
int GetText2StreamWithErrCallback(tag_VYR_STORAGE*, std::ostream*, TEXTINFO_V5*, VYR_DOCINFO*, FEN*,
                                  OleErrCallback);
int GetPageTextWithErrCallback(const char*, const char*, TEXTINFO_V5*, int*, VYR_DOCINFO*,
                               OleErrCallback);
int GetPageText1WithErrCallback(const char*, const char*, TEXTINFO_V5*, int*, VYR_DOCINFO*,
                                const char*, OleErrCallback);
int GetPageTextStreamWithErrCallback(const char*, std::ostream*, TEXTINFO_V5*, int*, VYR_DOCINFO*,
                                     OleErrCallback);
int GetProperty(const char*, TEXTINFO_V5*, VYR_PROPERTY*, VYR_DOCINFO*);
int GetProperty1(const char*, TEXTINFO_V5*, VYR_PROPERTY*, VYR_DOCINFO*, const char*);
}

namespace ppttest {

using qftest::caseName;
using qftest::fileExists;
using qftest::readFile;
using qftest::TempDir;
using qftest::textInfo;
using qftest::utf8Output;

std::string fixture(const std::string& name);
// A file of the decryption layer's fixtures (olecomp/tests/fixtures/...).
std::string olecompFixture(const std::string& name);
// The dispatcher's record for a PowerPoint file: FormatCode 7001, no language.
VYR_DOCINFO docInfo(int16_t langCode = -1, uint16_t formatCode = 7001);

struct Extracted {
    int status;
    bool exists; // the output file is there after the call
    std::string bytes;
};

// GetTextWithErrCallback (GetText3WithErrCallback with a password) into a
// fresh output file.
Extracted extract(const std::string& src, TEXTINFO_V5 ti, VYR_DOCINFO di = docInfo(),
                  const char* password = nullptr);
// Extraction of a fixture with UTF-8 output.
Extracted extractFixture(const std::string& name, uint32_t option = 0);
// GetPageTextWithErrCallback (GetPageText1WithErrCallback with a
// password); *page is updated as the entry leaves it.
Extracted extractPage(const std::string& src, int* page, TEXTINFO_V5 ti, VYR_DOCINFO di = docInfo(),
                      const char* password = nullptr);
// GetTextStreamWithErrCallback into a string.
Extracted extractStream(const std::string& src, TEXTINFO_V5 ti, VYR_DOCINFO di = docInfo());

} // namespace ppttest

#endif
