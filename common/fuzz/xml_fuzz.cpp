// libFuzzer entry over the XML parser and the tree builder on their own:
// each input is a part as a package reader hands it over, loaded into a
// document that reads nothing but its input, then walked node by node. The
// input's length picks the parser's switches and whether the part is named
// .xml or .html (which steers the HTML rules), and whether the bytes are
// read as a stream (encoding from the byte-order mark and the declaration)
// or handed to loadXml as UTF-8 text.
//
//   scripts/fuzz.sh xml SECONDS   (corpus in corpus/xml beside this file;
//   every test run replays it through xml_fuzz_replay)
#include "ZtDocument.h"
#include "ZtError.h"
#include "ZtNode.h"
#include "ZtXmlParser.h"
#include "ZtXmlUtil.h"

#include <cstdint>
#include <sstream>
#include <string>

using namespace ZtCommonNS;

namespace {

// Every node, depth first, without recursion (a deep input must not
// exhaust the stack here rather than in the library).
size_t walk(ZtNode* root)
{
    size_t count = 0;
    ZtNode* node = root;
    while (node) {
        ++count;
        node->getNodeValue();
        if (ZtNode* child = node->getFirstChild()) {
            node = child;
            continue;
        }
        while (node && node != root && !node->getNextSibling())
            node = node->getParentNode();
        if (!node || node == root)
            break;
        node = node->getNextSibling();
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // The stream outlives the document: after damage the walk's navigation
    // goes on reading from it (and reports the damage again).
    std::istringstream in(bytes);
    ZtPtr<ZtDocument> doc(new ZtDocument());
    ZtXmlUtil::denyOutsideResources(doc.get());
    ZtXmlParser* parser = doc->getParser();
    parser->setFeature(ZtXmlParser::FEATURE_IGNORE_DTD, size & 1);
    parser->setFeature(ZtXmlParser::FEATURE_IGNORE_UNDEFINED_ENTITIES, size & 2);
    parser->setFeature(ZtXmlParser::FEATURE_NO_CHARACTER_CHECK, size & 4);
    parser->setStreamType(nullptr, (size & 8) ? UnicodeString(u".html") : UnicodeString(u".xml"));
    try {
        if (size & 16) {
            doc->loadXml(UnicodeString::fromUTF8(bytes), nullptr);
        } else {
            doc->load(in, nullptr, UnicodeString(u"part.xml"));
        }
    } catch (const ZtError&) {
    }
    try {
        walk(doc.get());
    } catch (const ZtError&) {
    }
    return 0;
}
