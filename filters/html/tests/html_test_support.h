// Helpers of the HTML filter tests: the fixtures and the text of a page
// given as bytes (the entries and the generic helpers are those of
// filters/testsupport).
#ifndef VYR_HTML_TEST_SUPPORT_H
#define VYR_HTML_TEST_SUPPORT_H

#include "filter_test_support.h"

#include <string>

namespace htmltest {

constexpr uint16_t kHtml = 1000;

std::string fixture(const std::string& name);

// The text of a page through the stream entry (no byte-order mark) with
// UTF-8 output; the status must be 0.
std::string pageText(const std::string& page, uint32_t option = 0, int16_t langCode = 1000);

// The stream entry on a page, any status.
qftest::Extracted streamPage(const std::string& page, TEXTINFO_V5 ti, int16_t langCode = 1000);
// The file entry on a page, any status.
qftest::Extracted filePage(const std::string& page, TEXTINFO_V5 ti, int16_t langCode = 1000);

// UTF-8 of one code point.
std::string utf8(uint32_t cp);

} // namespace htmltest

#endif
