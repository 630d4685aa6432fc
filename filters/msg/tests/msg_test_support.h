// The Outlook message filter's entries as a host declares them (the first
// build linked, the second loaded by path), and one-call extraction.
#ifndef VYR_MSG_TEST_SUPPORT_H
#define VYR_MSG_TEST_SUPPORT_H

#include "mail_test_support.h"
#include "vyr_protocol.h"

#include <ostream>
#include <string>

extern "C" {
int GetTextWithErrCallback(const char*, const char*, TEXTINFO_V5*, VYR_DOCINFO*, OleErrCallback);
int GetTextStreamWithErrCallback(const char*, std::ostream*, TEXTINFO_V5*, VYR_DOCINFO*,
                                 OleErrCallback);
int GetText2WithErrCallback(tag_VYR_STORAGE*, FILE*, TEXTINFO_V5*, VYR_DOCINFO*, FEN*,
                            OleErrCallback);
int GetText2StreamWithErrCallback(tag_VYR_STORAGE*, std::ostream*, TEXTINFO_V5*, VYR_DOCINFO*, FEN*,
                                  OleErrCallback);
}

namespace msgtest {

struct Extracted {
    int status;
    bool exists;
    std::string bytes;
};

std::string fixture(const std::string& name);

// GetTextWithErrCallback of the first build (second: libvyr_txmsg2007).
Extracted extract(const std::string& src, TEXTINFO_V5 ti, bool secondBuild = false);
Extracted extractFixture(const std::string& name, uint32_t option = 0, uint32_t option1 = 0,
                         const char* lang = "English");
Extracted extractStream(const std::string& src, TEXTINFO_V5 ti);

// "\n" becomes CR LF; the UTF-8 byte-order mark goes in front.
inline std::string out(const std::string& text)
{
    return mailtest::utf8Output(text);
}

} // namespace msgtest

#endif
