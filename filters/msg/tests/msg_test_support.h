// The Outlook message filter's entries as a host declares them (the first
// build linked, the second loaded by path), and one-call extraction.
#ifndef VYR_MSG_TEST_SUPPORT_H
#define VYR_MSG_TEST_SUPPORT_H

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

// A compound file of the entries given (in regular sectors: the mini
// stream's cut-off is 0), the directory as the entries link it.
struct CfbEntry {
    std::string name;
    int type; // 1 storage, 2 stream, 5 root
    int32_t left = -1, right = -1, child = -1;
    std::string data;
};

std::string compoundFile(const std::vector<CfbEntry>& entries);

// Links members[first, last) into a balanced sibling tree; its top.
int32_t siblingTree(std::vector<CfbEntry>& entries, const std::vector<int32_t>& members,
                    size_t first, size_t last);

// A storage or stream of a compound file to be built, with what it holds.
struct CfbNode {
    std::string name;
    std::string data;          // a stream's bytes
    std::vector<CfbNode> kids; // a storage's members
    bool storage = false;
};

inline CfbNode stream(const std::string& name, const std::string& data)
{
    return CfbNode{name, data, {}, false};
}

inline CfbNode storage(const std::string& name, std::vector<CfbNode> kids)
{
    return CfbNode{name, std::string(), std::move(kids), true};
}

// The compound file whose root storage holds these members, each storage's
// members in a sibling tree in the directory's order of names.
std::string compoundFileOf(const std::vector<CfbNode>& rootMembers);

std::string utf16le(const std::string& ascii);

} // namespace msgtest

#endif
