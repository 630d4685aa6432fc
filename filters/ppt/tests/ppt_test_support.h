// Helpers of the PowerPoint filter tests: the exported entries as a host
// declares them, the fixtures, and one-call extraction through the entries
// (the generic helpers are those of filters/testsupport).
#ifndef VYR_PPT_TEST_SUPPORT_H
#define VYR_PPT_TEST_SUPPORT_H

#include "filter_test_support.h"
#include "vyr_protocol.h"

#include <string>

namespace ppttest {

using qftest::caseName;
using qftest::childOutput;
using qftest::Extracted;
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

// The shared extraction helpers with the dispatcher's record for a
// PowerPoint file by default.
Extracted extract(const std::string& src, TEXTINFO_V5 ti, VYR_DOCINFO di = docInfo(),
                  const char* password = nullptr);
Extracted extractPage(const std::string& src, int* page, TEXTINFO_V5 ti, VYR_DOCINFO di = docInfo(),
                      const char* password = nullptr);
Extracted extractStream(const std::string& src, TEXTINFO_V5 ti, VYR_DOCINFO di = docInfo());
// Extraction of a fixture with UTF-8 output.
Extracted extractFixture(const std::string& name, uint32_t option = 0);

} // namespace ppttest

#endif
