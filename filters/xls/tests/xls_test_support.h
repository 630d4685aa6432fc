// Helpers of the Excel filter tests: the fixtures, the caller's records for
// a workbook, and one-call extraction through the exported entries (the
// generic helpers are those of filters/testsupport).
#ifndef VYR_XLS_TEST_SUPPORT_H
#define VYR_XLS_TEST_SUPPORT_H

#include "filter_test_support.h"
#include "vyr_protocol.h"

#include <string>

namespace xlstest {

using qftest::Extracted;
using qftest::fileExists;
using qftest::readFile;
using qftest::TempDir;
using qftest::utf8Output;

constexpr uint16_t kCompoundFile = 6001;
constexpr uint16_t kRecordFile = 6000;

std::string fixture(const std::string& name);
// A file of the decryption layer's fixtures (olecomp/tests/fixtures/...).
std::string cryptFixture(const std::string& name);

TEXTINFO_V5 options(uint32_t option = 0, uint32_t option1 = 0, const char* set = "UTF-8");
// The dispatcher's record for a workbook (language code 1000).
VYR_DOCINFO formatCode(uint16_t code = kCompoundFile);

// The shared extraction helpers with the record of a compound-file
// workbook by default.
Extracted text(const std::string& src, TEXTINFO_V5 ti, VYR_DOCINFO di = formatCode(),
               const char* password = nullptr);
Extracted text(const std::string& fixtureName, uint32_t option = 0, uint32_t option1 = 0);
Extracted page(const std::string& src, int* page, TEXTINFO_V5 ti, VYR_DOCINFO di = formatCode(),
               const char* password = nullptr);

// Workbooks built as bytes: one record (type, length, data), and the
// little-endian integers of its fields.
std::string record(uint16_t type, const std::string& data);
std::string le16(uint16_t v);
std::string le32(uint32_t v);

} // namespace xlstest

#endif
