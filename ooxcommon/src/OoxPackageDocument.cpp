#include "OoxPackageDocument.h"

#include "OoxPartWalk.h"
#include "ZtXmlUtil.h"

#include <algorithm>
#include <streambuf>

namespace OoxCommon {

using namespace ZtCommonNS;

PackageDocument::PackageDocument()
    : m_package(nullptr), m_partEntry(nullptr),
      m_partPackage(nullptr), m_walk{nullptr, nullptr, true, ZtTreeIterator::MODE_BOTH},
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

void PackageDocument::noteMarkupCut()
{
    if (m_readPackage && ZtXmlUtil::isMarkupCut(m_parser.get()))
        m_readPackage->noteMarkupCut(m_readPartName);
}

void PackageDocument::closePart()
{
    try {
        noteMarkupCut();
    } catch (...) {
        // Out of memory for the note (closing runs in the destructor too).
    }
    m_readPackage = nullptr;
    m_skippedAtBreak = nullptr;
    m_startRunning = nullptr;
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

namespace {

// A part's content as the parser reads it, watched for the package's decode
// budget cutting it: the part is then named to the package. The watch is
// made around each read of the content alone, so the embedded objects
// written out while the walk pauses are not taken for this part.
class WatchedPartBuf : public std::streambuf
{
public:
    WatchedPartBuf(std::unique_ptr<std::istream> content, const OoxZipFile* package,
                   const ZtZipFileEntry& entry)
        : m_content(std::move(content)), m_package(package), m_entry(entry), m_delivered(0),
          m_noted(false)
    {}

protected:
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        PartCutWatch watch(m_package);
        m_content->read(m_buffer, sizeof m_buffer);
        const std::streamsize n = std::max<std::streamsize>(m_content->gcount(), 0);
        m_delivered += static_cast<uint64_t>(n);
        if (n < static_cast<std::streamsize>(sizeof m_buffer) && !m_noted && watch.cut()) {
            m_package->noteCutPart(m_entry.m_name, false);
            m_noted = true;
        }
        setg(m_buffer, m_buffer, m_buffer + n);
        return n > 0 ? traits_type::to_int_type(*gptr()) : traits_type::eof();
    }

    // A parser that starts the part again (a restart after its first bytes)
    // seeks to the start; the position is told as the content's.
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override
    {
        const uint64_t here = m_delivered - static_cast<uint64_t>(egptr() - gptr());
        if (dir == std::ios_base::cur && off == 0)
            return pos_type(static_cast<off_type>(here));
        if (!(dir == std::ios_base::beg && off == 0))
            return pos_type(off_type(-1));
        m_content->clear();
        m_content->seekg(0, std::ios_base::beg);
        if (!*m_content)
            return pos_type(off_type(-1));
        m_delivered = 0;
        setg(m_buffer, m_buffer, m_buffer);
        return pos_type(0);
    }
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override
    {
        return seekoff(off_type(pos), std::ios_base::beg, which);
    }

private:
    std::unique_ptr<std::istream> m_content;
    const OoxZipFile* m_package;
    const ZtZipFileEntry& m_entry;
    uint64_t m_delivered;
    bool m_noted;
    char m_buffer[16384];
};

class WatchedPartStream : public std::istream
{
public:
    WatchedPartStream(std::unique_ptr<std::istream> content, const OoxZipFile* package,
                      const ZtZipFileEntry& entry)
        : std::istream(nullptr), m_buf(std::move(content), package, entry)
    {
        rdbuf(&m_buf);
    }

private:
    WatchedPartBuf m_buf;
};

} // namespace

bool PackageDocument::loadEntry(ZtZipFileEntry* entry, const OoxZipFile* package)
{
    closePart();
    if (!package)
        package = m_package;
    m_partPackage = package;
    PartCutWatch watch(package);
    std::unique_ptr<std::istream> content(entry->getUncompressedStream(true));
    if (!content) {
        // A member whose data lies within another's is refused outright.
        if (watch.cut())
            package->noteCutPart(entry->m_name, false);
        removeAllChildNodes();
        return false;
    }
    if (package)
        m_partStream.reset(new WatchedPartStream(std::move(content), package, *entry));
    else
        m_partStream = std::move(content);
    m_readPackage = package;
    m_readPartName = entry->m_name;
    if (package)
        package->shareExpansionBudget(getParser());
    beginLoad(*m_partStream);
    return true;
}

void PackageDocument::loadEntryFrom(ZtZipFileEntry* entry, const OoxZipFile* package,
                                    std::istream& in)
{
    closePart();
    if (!package)
        package = m_package;
    m_partPackage = package;
    m_partEntry = entry;
    if (package)
        package->shareExpansionBudget(getParser());
    beginLoad(in);
}

void PackageDocument::beginLoad(std::istream& in)
{
    load(in, nullptr, UnicodeString());
    // The first node is read at once: a part damaged before it is told
    // here, and reads as a part without elements.
    try {
        loadNextNode();
    } catch (const ZtError& e) {
        // A part broken before its first element reads as a part without
        // elements: the document goes on with its other parts.
        if (!notePartDamage(e)) {
            abort();
            throw;
        }
        const bool costsText = contentFollowsBreak(nullptr);
        abort();
        removeAllChildNodes();
        if (!costsText)
            noteBreakCostsNoText();
    } catch (...) {
        abort();
        throw;
    }
}

bool PackageDocument::notePartDamage(const ZtError& error) const
{
    return m_partPackage && m_partPackage->noteDamagedPart(m_partEntry, m_parser.get(), error) &&
           !m_partPackage->isDecodeCut();
}

void PackageDocument::noteBreakCostsNoText() const
{
    if (m_partPackage && m_partEntry)
        m_partPackage->noteDamageCostsNoText(m_partEntry->m_name);
}

void PackageDocument::positionWalk(ZtNode* element, bool end)
{
    // An event's end follows its start anyway, and its element is in no
    // tree to walk from.
    if (isEventElement(element))
        return;
    m_walk.current = element;
    m_walk.leaving = end;
    if (!end) {
        m_walk.previousNode();
        return;
    }
    // The step back to the end of element reads the rest of it, which the
    // walk passes over.
    try {
        m_walk.previousNode();
    } catch (const ZtError&) {
        m_skippedAtBreak = element;
        throw;
    }
}

void PackageDocument::resumeWalkAtBreak()
{
    // What follows the break is read before loading ends: whether the walk
    // would have taken text from it.
    const bool costsText = contentFollowsBreak(m_skippedAtBreak);
    m_skippedAtBreak = nullptr;
    // What the parser built before the break is the whole part now.
    abort();
    // A start handler the break stopped reads again what the part holds of
    // its element, unless it wrote that already; one whose start had run is
    // not run again.
    ZtPtr<ZtNode> broken(m_startRunning);
    m_startRunning = nullptr;
    if (broken && broken.get() != m_wroteBeforeBreak)
        restartHandler(static_cast<PackageElement*>(broken.get()));
    // The rest of what was built, and the end events of the elements still
    // open, as if the part ended at the break.
    while (stepAfterBreak()) {
    }
    if (!costsText)
        noteBreakCostsNoText();
}

bool PackageDocument::removeElement(ZtNode* node)
{
    return !isEventElement(node) && removeWalkedNode(m_walk, node);
}

ZtPtr<PackageElement> PackageDocument::makeEventElement(ZtName, ZtName, ZtName)
{
    return ZtPtr<PackageElement>();
}

PackageElement* PackageDocument::beginEvent(ZtName namespaceUri, ZtName localName, ZtNode* parent)
{
    ZtXmlParser* parser = m_parser.get();
    const ZtName prefix = parser->getPrefix();
    // One element serves every event unless a handler kept it.
    if (m_eventElement && m_eventElement->getRefCount() == 1)
        m_eventElement->setEventNames(namespaceUri, prefix, localName);
    else
        m_eventElement = makeEventElement(namespaceUri, prefix, localName);
    PackageElement* element = m_eventElement.get();
    if (!element)
        return nullptr;
    element->setSourceLineNumber(parser->getLineNumber());
    element->setSourceColumnNumber(parser->getColumnNumber());
    loadEventAttributes(*element, *parser);
    if (m_autoRemove)
        dropLoadedChildren(parent, m_walk.current);
    element->clearFlags(FLAG_LOADING);
    element->addFlags(FLAG_CLOSED);
    element->setEventParent(parent);
    return element;
}

} // namespace OoxCommon
