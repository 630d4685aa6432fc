// The MIME mail filter's entries as a host declares them, and one-call
// extraction through them.
#ifndef VYR_EML_TEST_SUPPORT_H
#define VYR_EML_TEST_SUPPORT_H

#include "mail_test_support.h"
#include "vyr_protocol.h"

#include <ostream>
#include <string>

extern "C" {
int GetTextWithErrCallback(const char*, const char*, TEXTINFO_V5*, VYR_DOCINFO*, OleErrCallback);
int GetTextStreamWithErrCallback(const char*, std::ostream*, TEXTINFO_V5*, VYR_DOCINFO*,
                                 OleErrCallback);
}

namespace emltest {

struct Extracted {
    int status;
    bool exists; // the output file is there after the call
    std::string bytes;
};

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

} // namespace emltest

#endif
