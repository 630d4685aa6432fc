// The Outlook message filter's entries as a host declares them (the first
// build linked, the second loaded by path), and one-call extraction.
#ifndef VYR_MSG_TEST_SUPPORT_H
#define VYR_MSG_TEST_SUPPORT_H

#include "compound_builder.h"
#include "filter_entries.h"
#include "mail_test_support.h"
#include "vyr_protocol.h"

#include <cstdint>
#include <string>
#include <vector>

namespace msgtest {

using mailtest::Extracted;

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

// Compound files built as bytes: the tests' one builder.
using cfbtest::CfbEntry;
using cfbtest::CfbNode;
using cfbtest::compoundFile;
using cfbtest::compoundFileOf;
using cfbtest::siblingTree;
using cfbtest::storage;
using cfbtest::stream;

std::string utf16le(const std::string& ascii);

} // namespace msgtest

#endif
