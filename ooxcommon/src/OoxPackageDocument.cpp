#include "OoxPackageDocument.h"

#include "OoxPartWalk.h"
#include "ZtXmlUtil.h"

namespace OoxCommon {

using namespace ZtCommonNS;

PackageDocument::PackageDocument()
    : m_package(nullptr),
      m_partEntry(nullptr), m_walk{nullptr, nullptr, true, ZtTreeIterator::MODE_BOTH},
      m_autoRemove(true)
{
    m_lazyLoad = true;
    // A part must not make the library read anything outside its package.
    ZtXmlUtil::denyOutsideResources(this);
    setPackageParserFeatures(getParser(), false);
}

PackageDocument::~PackageDocument()
{
    closePart();
    delete m_package;
    m_package = nullptr;
}

void PackageDocument::closePart()
{
    abort();
    m_walk = ZtTreeIterator{nullptr, nullptr, true, ZtTreeIterator::MODE_BOTH};
    if (m_parser)
        m_parser->closeStream();
    m_partStream.reset();
}

void PackageDocument::openPackage(const char* path)
{
    closePart();
    delete m_package;
    m_package = nullptr;
    m_package = new OoxZipFile();
    m_package->open(path);
}

void PackageDocument::openPackage(std::istream* in, bool own)
{
    closePart();
    delete m_package;
    m_package = nullptr;
    m_package = new OoxZipFile();
    m_package->open(in, own);
}

bool PackageDocument::loadEntry(ZtZipFileEntry* entry)
{
    closePart();
    m_partStream.reset(entry->getUncompressedStream(true));
    if (!m_partStream) {
        removeAllChildNodes();
        return false;
    }
    beginLoad(*m_partStream);
    return true;
}

void PackageDocument::beginLoad(std::istream& in)
{
    load(in, nullptr, UnicodeString());
    // Until the builder adds a first node, its counted position is the
    // document itself: a document released in that state (its part damaged
    // at the first event, or not read at all) would keep itself alive and
    // its package open. Past the first node the position only holds nodes
    // the document owns.
    try {
        loadNextNode();
    } catch (...) {
        abort();
        throw;
    }
}

void PackageDocument::positionWalk(ZtNode* element, bool end)
{
    m_walk.current = element;
    m_walk.leaving = end;
    m_walk.previousNode();
}

bool PackageDocument::removeElement(ZtNode* node)
{
    return removeWalkedNode(m_walk, node);
}

} // namespace OoxCommon
