/*
 * Runs test pages through the filter and builds the paths and characters the tests need. A page
 * given as a string is written to a temporary directory that lasts for that one call, then read by
 * the stream or the file entry.
 */
#include "html_test_support.h"

#include <gtest/gtest.h>

using namespace qftest;

namespace htmltest {

std::string fixture(const std::string& name)
{
    return std::string(QF_HTML_FIXTURES) + "/" + name;
}

Extracted streamPage(const std::string& page, TEXTINFO_V5 ti, int16_t langCode)
{
    TempDir dir;
    return extractStream(dir.write("page.html", page), ti, docInfo(langCode, kHtml));
}

Extracted filePage(const std::string& page, TEXTINFO_V5 ti, int16_t langCode)
{
    TempDir dir;
    return extract(dir.write("page.html", page), ti, docInfo(langCode, kHtml));
}

std::string pageText(const std::string& page, uint32_t option, int16_t langCode)
{
    Extracted r = streamPage(page, textInfo("UTF-8", option), langCode);
    // A failure here does not stop the test and is reported at this line, so callers in loops add
    // SCOPED_TRACE.
    EXPECT_EQ(QF_OK, r.status);
    return r.bytes;
}

// Expects a code point up to 0x10FFFF. For example 0x20AC takes the three-byte branch and gives E2
// 82 AC.
std::string utf8(uint32_t cp)
{
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

} // namespace htmltest
