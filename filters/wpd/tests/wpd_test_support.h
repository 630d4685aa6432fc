// What the WordPerfect tests share: documents built as bytes (the layout of
// fixtures/wpdbin.py), the fixtures' paths, and a walk through the stage
// archive that records the source codes of every flush.
#ifndef VYR_WPD_TEST_SUPPORT_H
#define VYR_WPD_TEST_SUPPORT_H

#include "filter_test_support.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace wpdtest {

using qftest::Extracted;

struct Packet {
    uint8_t type;
    std::string data;
};

// A plain WordPerfect document: headers, the index of the packets, their
// data, then the main text.
std::string buildDoc(const std::string& text, const std::vector<Packet>& packets = {});
std::string languagePacket(uint8_t byte);
std::string textBoxPacket(const std::string& text);
std::string textGroup(uint16_t tag, const std::vector<uint16_t>& units);
std::string dateGroup(uint16_t tag, int year, int month, int day, int hour, int minute, int second);

std::string fixture(const char* name);
// The detected-document record of a WordPerfect 7 document.
inline VYR_DOCINFO docInfo()
{
    return qftest::docInfo(-1, 14007);
}

// One walk of a document (written to a file) with output to a string
// stream; every flushed source buffer is recorded as (which, bytes).
struct Walk {
    int status;
    std::string output;
    std::vector<std::pair<int, std::string>> flushes;
    // The document-text codes of every flush, joined.
    std::string textCodes() const;
};
Walk walk(const std::string& doc, uint32_t option = 0, int64_t size = 0);

} // namespace wpdtest

#endif
