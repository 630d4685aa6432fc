// The MIME mail filter's entries as a host declares them, and one-call
// extraction through them.
#ifndef VYR_EML_TEST_SUPPORT_H
#define VYR_EML_TEST_SUPPORT_H

#include "filter_entries.h"
#include "mail_test_support.h"
#include "vyr_protocol.h"

#include <string>

namespace emltest {

using mailtest::Extracted;

std::string fixture(const std::string& name);

// GetTextWithErrCallback into a fresh output file.
Extracted extract(const std::string& src, TEXTINFO_V5 ti);
Extracted extractFixture(const std::string& name, uint32_t option = 0, uint32_t option1 = 0,
                         const char* lang = "English");
// GetTextStreamWithErrCallback into a string stream.
Extracted extractStream(const std::string& src, TEXTINFO_V5 ti);

// The UTF-8 output for text written with "\n" for each line end.
inline std::string out(const std::string& text)
{
    return mailtest::utf8Output(text);
}

// What the filter wrote after the "Content: " label and its line end.
inline std::string bodyOf(const std::string& output)
{
    const std::string label = "Content: \r\n";
    const size_t p = output.find(label);
    return p == std::string::npos ? std::string() : output.substr(p + label.size());
}

// While it lives, the dispatcher reads children with the real HTML and
// text filters (and this mail filter) instead of the stand-ins.
class RealChildFilters
{
public:
    RealChildFilters() { mailtest::useStandInFilters(QF_MAIL_REAL_FILTERS); }
    ~RealChildFilters() { mailtest::useStandInFilters(QF_MAIL_TEST_FILTERS); }
};

} // namespace emltest

#endif
