// Helpers of the Word filter tests: the exported entries as a host declares
// them, the fixtures, and one-call extraction through the entries (the
// generic helpers are those of filters/testsupport).
#ifndef VYR_DOC_TEST_SUPPORT_H
#define VYR_DOC_TEST_SUPPORT_H

#include "filter_test_support.h"
#include "vyr_protocol.h"

#include <ostream>
#include <string>

// The Word filter's plain exports.
extern "C" {
int vbfieldget(const char*, const char*, int, int, uint16_t*, int*);
int control_28_29(const char*, const uint16_t*, int, uint16_t*, int*, int);
void control_macrobutton(const char*, const uint16_t*, int, uint16_t*, int*, int);
uint16_t GetInt(const uint8_t*);
uint32_t GetLongInt(const uint8_t*);
int GetArtWord(uint16_t, const uint8_t*, char*, int*, int*, int*);
uint16_t GetCHWord97(uint16_t);
uint16_t GetCHWord95(uint16_t);
}

namespace doctest {

using qftest::caseName;
using qftest::childOutput;
using qftest::Extracted;
using qftest::fileExists;
using qftest::readFile;
using qftest::TempDir;
using qftest::textInfo;
using qftest::utf8Output;

std::string fixture(const std::string& name);
// A Word 97-2003 document with Japanese as its language by default.
VYR_DOCINFO docInfo(int16_t langCode = 2000, uint16_t formatCode = 5001);

// GetTextWithErrCallback (GetText3WithErrCallback with a password) into a
// fresh output file.
Extracted extract(const std::string& src, TEXTINFO_V5 ti, VYR_DOCINFO di = docInfo(),
                  const char* password = nullptr);
// Extraction of a fixture with UTF-8 output.
Extracted extractFixture(const std::string& name, uint32_t option = 0, uint32_t option1 = 0);

} // namespace doctest

#endif
