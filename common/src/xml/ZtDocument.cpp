#include "ZtDocument.h"

#include <unicode/platform.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "ZtAttr.h"
#include "ZtCommonError.h"
#include "ZtDocumentFragment.h"
#include "ZtDomInternal.h"
#include "ZtElement.h"
#include "ZtNameTable.h"
#include "ZtNamedNodeMap.h"
#include "ZtProcessingInstruction.h"
#include "ZtStreamBuf.h"
#include "ZtTextNode.h"
#include "ZtUri.h"
#include "ZtXmlParserImpl.h"
#include "ZtXmlUtil.h"

namespace ZtCommonNS {

// Holds the loading lock for a scope, unless this thread holds it already.
class ZtDocument::LoadingGuard
{
public:
    explicit LoadingGuard(ZtDocument& document) : m_document(document), m_holds(false)
    {
        const std::thread::id self = std::this_thread::get_id();
        if (document.m_loadingOwner.load(std::memory_order_relaxed) == self)
            return;
        int expected = 0;
        if (!document.m_loadingState.compare_exchange_strong(expected, 1, std::memory_order_acquire,
                                                             std::memory_order_relaxed))
            wait();
        document.m_loadingOwner.store(self, std::memory_order_relaxed);
        m_holds = true;
    }

    ~LoadingGuard()
    {
        if (!m_holds)
            return;
        m_document.m_loadingOwner.store(std::thread::id(), std::memory_order_relaxed);
        if (m_document.m_loadingState.exchange(0, std::memory_order_release) == 2) {
            std::lock_guard<std::mutex> waiting(m_document.m_loadingWaitMutex);
            m_document.m_loadingWait.notify_all();
        }
    }

    LoadingGuard(const LoadingGuard&) = delete;
    LoadingGuard& operator=(const LoadingGuard&) = delete;

private:
    // Marks the lock as waited for and sleeps until it is free. The mark is
    // set under the wait mutex, which the holder takes before it notifies,
    // so no release goes unnoticed; a thread that takes the lock this way
    // leaves the mark, which costs at most one needless notification.
    void wait()
    {
        std::unique_lock<std::mutex> waiting(m_document.m_loadingWaitMutex);
        while (m_document.m_loadingState.exchange(2, std::memory_order_acquire) != 0)
            m_document.m_loadingWait.wait(waiting);
    }

    ZtDocument& m_document;
    bool m_holds;
};

// The document owns itself, so that lazy loading in the document node finds
// the builder like any other node.
ZtDocument::ZtDocument()
    : ZtNode(this), m_nameTable(ZtNameTable::addRefSharedNameTable()), m_loadPosition(this),
      m_skipDepth(0),
      m_lazyLoad(false), m_xincludeSeen(false), m_xincludeEnabled(true)
{}

ZtDocument::~ZtDocument()
{
    // Nothing more is read: loading ends and the parser goes first. The tree
    // is torn down while the lock and the parser fields still exist, because
    // the teardown's navigation may still call loadNextNode.
    m_loadPosition = nullptr;
    m_parser = nullptr;
    tearDown();
    ZtNameTable::releaseSharedNameTable();
}

unsigned ZtDocument::getTypeID() const
{
    return TYPE_ID;
}

bool ZtDocument::isA(unsigned id) const
{
    return id == TYPE_ID || ZtNode::isA(id);
}

UnicodeString ZtDocument::getTypeName() const
{
    return UnicodeString(u"ZtDocument");
}

ZtName ZtDocument::getLocalName() const
{
    return ZtName(ZtNAME_HASH_document);
}

ZtNode::ZtNodeType ZtDocument::getNodeType() const
{
    return DOCUMENT_NODE;
}

ZtDocument* ZtDocument::getOwnerDocument() const
{
    return nullptr;
}

UnicodeString ZtDocument::getBaseUri() const
{
    return m_baseUri.isEmpty() ? m_documentUri : m_baseUri;
}

UnicodeString ZtDocument::getDocumentUri() const
{
    return m_documentUri.isEmpty() ? m_baseUri : m_documentUri;
}

void ZtDocument::setBaseUri(const UnicodeString& text)
{
    ZtUri uri(text, ZtUri::URISTR_AUTO);
    uri.checkRedirection();
    m_baseUri = uri.m_uri;
}

// ---- Loading -------------------------------------------------------------------------

ZtXmlParser* ZtDocument::getParser()
{
    if (!m_parser)
        m_parser = ZtXmlUtil::createXmlParser();
    return m_parser.get();
}

void ZtDocument::setParser(ZtXmlParser* parser)
{
    m_loadPosition = nullptr;
    m_parser = parser;
    m_documentUri.remove();
}

void ZtDocument::setXIncludeEnabled(bool enabled)
{
    m_xincludeEnabled = enabled;
}

void ZtDocument::load(ZtUri& uri, ZtNode* parent)
{
    // A load in progress must not read on from the input being replaced.
    m_loadPosition = nullptr;
    getParser()->setInput(uri, UnicodeString(), m_baseUri);
    if (!parent || parent == this)
        m_documentUri = uri.m_uri;
    doLoad(parent, m_lazyLoad);
}

void ZtDocument::load(const UnicodeString& uri, ZtNode* parent)
{
    ZtUri target(uri, ZtUri::URISTR_AUTO);
    load(target, parent);
}

void ZtDocument::load(std::istream& in, ZtNode* parent, const UnicodeString& documentUri)
{
    m_loadPosition = nullptr;
    if (!parent || parent == this)
        m_documentUri = documentUri;
    getParser()->setInput(in, UnicodeString(), m_baseUri);
    doLoad(parent, m_lazyLoad);
}

void ZtDocument::load()
{
    doLoad(nullptr, m_lazyLoad);
}

void ZtDocument::loadXml(const UnicodeString& xml, ZtNode* parent)
{
    if (!parent || parent == this)
        m_documentUri.remove();
    m_loadPosition = nullptr;
    // The code units are read where they are, in the byte order of memory.
    const char* bytes = reinterpret_cast<const char*>(xml.getBuffer());
    ZtStrStream stream(bytes, bytes + static_cast<size_t>(xml.length()) * sizeof(UChar));
#if U_IS_BIG_ENDIAN
    const UnicodeString encoding(u"UTF-16BE");
#else
    const UnicodeString encoding(u"UTF-16LE");
#endif
    ZtXmlParser* parser = getParser();
    parser->setInput(stream, encoding, m_baseUri);
    // The stream dies with this call: whatever happens, nothing may read
    // from it afterwards (a failed load would otherwise leave the builder
    // positioned on it).
    struct EndLoading {
        ZtDocument* document;
        ZtXmlParser* parser;
        ~EndLoading()
        {
            document->m_loadPosition = nullptr;
            parser->closeStream();
        }
    } endLoading{this, parser};
    doLoad(parent, false);
}

void ZtDocument::doLoad(ZtNode* parent, bool lazy)
{
    ZtNode* target = parent ? parent : this;
    m_skipDepth = 0;
    m_passedDepths.clear();
    m_startTagWaits = false;
    m_breakAfterClose.reset();
    target->removeAllChildNodes();
    target->clearFlags(FLAG_CLOSED);
    target->addFlags(FLAG_LOADING);
    m_loadPosition = target;
    if (!lazy) {
        while (loadNextNode()) {
        }
    }
}

void ZtDocument::abort()
{
    LoadingGuard guard(*this);
    m_loadPosition = nullptr;
}

ZtNode* ZtDocument::loadNextNode()
{
    LoadingGuard guard(*this);
    if (!m_loadPosition)
        return nullptr;
    if (!m_parser) {
        m_loadPosition = nullptr;
        return nullptr;
    }
    try {
        return buildNextNode();
    } catch (...) {
        // Before its first node the position is the document itself: a load
        // that fails there is over. Later positions are nodes the document
        // owns, and the next step reports the damage again.
        if (m_loadPosition.get() == this)
            m_loadPosition = nullptr;
        throw;
    }
}

namespace {

// A start tag of at most this many attributes has them set one by one, each
// set looking through those before it; beyond it the names are matched
// through a hash, so that one tag of many thousands stays linear.
constexpr int kAttributesSetOneByOne = 16;

bool isAttr(ZtNode* node)
{
    return node && node->isA(ZtAttr::TYPE_ID);
}

// The attributes of the parser's start tag as the element keeps them until
// their nodes are asked for: in the parser's order, a name seen again (the
// parser keeps a repeated attribute when a callback lets it go on) taking
// the first one's place with its prefix and value, as setAttributeEx for
// each would leave them.
void fillLoadedAttributes(ZtXmlParserImpl& parser, int count, LoadedAttributes& loaded)
{
    std::vector<LoadedAttribute>& list = loaded.list;
    list.clear();
    list.reserve(static_cast<size_t>(count));
    auto key = [](ZtName ns, ZtName local) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(ns.getID())) << 32) |
               static_cast<uint32_t>(local.getID());
    };
    std::unordered_map<uint64_t, size_t> byName;
    const bool keyed = count > kAttributesSetOneByOne;
    if (keyed)
        byName.reserve(static_cast<size_t>(count));
    std::vector<ZtTextRun> runs;
    for (int i = 0; i < count; ++i) {
        const ZtName ns = parser.getAttributeNamespace(i);
        const ZtName local = parser.getAttributeName(i);
        size_t at = list.size();
        if (keyed) {
            auto seen = byName.find(key(ns, local));
            if (seen != byName.end())
                at = seen->second;
            else
                byName.emplace(key(ns, local), at);
        } else {
            for (size_t j = 0; j < list.size(); ++j) {
                if (list[j].localName == local && list[j].namespaceUri == ns) {
                    at = j;
                    break;
                }
            }
        }
        if (at == list.size()) {
            list.emplace_back();
            list.back().namespaceUri = ns;
            list.back().localName = local;
        }
        LoadedAttribute& a = list[at];
        a.prefix = parser.getAttributePrefix(i);
        if (parser.getAttributeRuns(i, runs)) {
            a.value.remove();
            a.runs.reset(new std::vector<ZtTextRun>(std::move(runs)));
        } else {
            a.value = parser.getAttributeValue(i);
            a.runs.reset();
        }
    }
}

LoadedAttributes* loadedAttributesOf(ZtXmlParserImpl& parser, int count)
{
    std::unique_ptr<LoadedAttributes> loaded(new LoadedAttributes());
    fillLoadedAttributes(parser, count, *loaded);
    return loaded.release();
}

// Whether every attribute of the parser's start tag carries its namespace
// or has no prefix (see loadAttributes).
bool hasPlainAttributeNames(ZtXmlParser& parser, int count)
{
    for (int i = 0; i < count; ++i) {
        if (parser.getAttributeNamespace(i).isEmpty() && !parser.getAttributePrefix(i).isEmpty())
            return false;
    }
    return true;
}

// The attributes of the parser's start tag, in its order, as setAttributeEx
// for each would add them: a name seen again (the parser keeps a repeated
// attribute when a callback lets it go on) sets the first one's prefix and
// value in its place.
void loadAttributes(ZtElement& element, ZtXmlParser& parser)
{
    const int count = parser.getAttributeCount();
    if (count <= 0)
        return;
    // A value holding a long run of white space (a package may inflate to
    // hundreds of megabytes of it in one attribute) is handed on as the
    // parser holds it, its blanks counted (an attribute of a class of its
    // own takes the value in full).
    ZtXmlParserImpl* impl = count > 0 && parser.isA(ZtXmlParserImpl::TYPE_ID)
                                ? static_cast<ZtXmlParserImpl*>(&parser)
                                : nullptr;
    std::vector<ZtTextRun> runs;
    auto compact = [&](int i) { return impl && impl->getAttributeRuns(i, runs); };
    auto setRuns = [&](ZtAttr* attr, int i) {
        if (Attr* a = dynamic_cast<Attr*>(attr))
            a->setValueRuns(std::move(runs));
        else if (attr)
            attr->setValue(ZtValue(parser.getAttributeValue(i)));
    };
    // A prefix without a namespace is resolved through the element each
    // time it is asked, and a factory's own attributes could be anything:
    // such tags keep the one-by-one road, whose matching they define.
    const bool plainNames = hasPlainAttributeNames(parser, count);
    if (plainNames && impl && !element.hasAttributes()) {
        ZtDocument::keepLoadedAttributes(element, loadedAttributesOf(*impl, count));
        return;
    }
    bool keyed = count > kAttributesSetOneByOne && !element.hasAttributes() && plainNames;
    if (!keyed) {
        for (int i = 0; i < count; ++i) {
            if (!compact(i)) {
                element.setAttributeEx(parser.getAttributeNamespace(i),
                                       parser.getAttributePrefix(i), parser.getAttributeName(i),
                                       parser.getAttributeValue(i));
                continue;
            }
            element.setAttributeEx(parser.getAttributeNamespace(i), parser.getAttributePrefix(i),
                                   parser.getAttributeName(i), UnicodeString());
            setRuns(element.getAttributeNodeNS(parser.getAttributeNamespace(i),
                                               parser.getAttributeName(i)),
                    i);
        }
        return;
    }
    auto key = [](ZtName ns, ZtName local) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(ns.getID())) << 32) |
               static_cast<uint32_t>(local.getID());
    };
    std::unordered_map<uint64_t, ZtAttr*> byName;
    byName.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        ZtName ns = parser.getAttributeNamespace(i);
        ZtName local = parser.getAttributeName(i);
        auto seen = byName.find(key(ns, local));
        if (seen != byName.end()) {
            seen->second->setPrefix(parser.getAttributePrefix(i));
            if (compact(i))
                setRuns(seen->second, i);
            else
                seen->second->setValue(ZtValue(parser.getAttributeValue(i)));
            continue;
        }
        const bool inRuns = compact(i);
        ZtAttr* attr =
            element.appendAttributeEx(ns, parser.getAttributePrefix(i), local,
                                      inRuns ? UnicodeString() : parser.getAttributeValue(i));
        if (inRuns)
            setRuns(attr, i);
        // Keyed by what a look-up compares: the names the attribute answers.
        if (isAttr(attr))
            byName.emplace(key(attr->getNamespaceUri(), attr->getLocalName()), attr);
    }
}

void closeNode(ZtNode* node)
{
    node->clearFlags(ZtNode::FLAG_LOADING);
    node->addFlags(ZtNode::FLAG_CLOSED);
}

} // namespace

void ZtDocument::keepLoadedAttributes(ZtElement& element, LoadedAttributes* attributes)
{
    element.setLoadedAttributes(attributes);
}

void ZtDocument::loadEventAttributes(ZtElement& element, ZtXmlParser& parser)
{
    LoadedAttributes* loaded = element.clearAttributesForReuse();
    const int count = parser.getAttributeCount();
    if (count <= 0)
        return;
    ZtXmlParserImpl* impl = parser.isA(ZtXmlParserImpl::TYPE_ID)
                                ? static_cast<ZtXmlParserImpl*>(&parser)
                                : nullptr;
    if (!impl || !hasPlainAttributeNames(parser, count)) {
        loadAttributes(element, parser);
        return;
    }
    fillLoadedAttributes(*impl, count, *loaded);
}

bool ZtDocument::takesEmptyElement(ZtName, ZtName, ZtNode*)
{
    return false;
}

bool ZtDocument::takesEmptyElementLater(ZtName, ZtName)
{
    return false;
}

void ZtDocument::dropLoadedChildren(ZtNode* parent, const ZtNode* keep)
{
    // The raw links: asking through the navigation would load.
    while (ZtNode* last = parent ? parent->m_lastChild : nullptr) {
        ZtNode* first = last->m_nextSibling;
        ZtNode* drop = first != keep ? first : first != last ? first->m_nextSibling : nullptr;
        if (!drop || drop == keep)
            return;
        parent->removeChild(drop);
    }
}

void ZtDocument::throwWaitingBreak()
{
    LoadingGuard guard(*this);
    if (!m_breakAfterClose)
        return;
    const ZtError error(*m_breakAfterClose);
    m_breakAfterClose.reset();
    throw error;
}

bool ZtDocument::nextLoadEvent(ZtXmlParser::EventType& event, bool closedInStep)
{
    throwWaitingBreak();
    // A start tag the last step left for this one is still the parser's
    // event.
    if (m_startTagWaits) {
        m_startTagWaits = false;
        event = ZtXmlParser::START_TAG;
        return true;
    }
    try {
        event = m_parser->next();
    } catch (const ZtError& error) {
        // What this step closed is whole: a reader of it (the text of a
        // paragraph) ends there as it would have; the break is the next
        // step's.
        if (!closedInStep)
            throw;
        m_breakAfterClose.reset(new ZtError(error));
        return false;
    }
    return true;
}

bool ZtDocument::passesRefusedContent(ZtXmlParser::EventType event)
{
    if (event == ZtXmlParser::END_DOCUMENT) {
        m_skipDepth = 0;
        return false;
    }
    if (event == ZtXmlParser::END_TAG && m_parser->getDepth() == m_skipDepth)
        m_skipDepth = 0;
    return true;
}

ZtNode* ZtDocument::appendLoadedText(ZtNode* parent)
{
    ZtXmlParser* parser = m_parser.get();
    // Long runs of white space that repeat a pattern (a package may inflate
    // to hundreds of megabytes of them between two paragraphs) are handed
    // on as stretches that hold each pattern once, and nobody holds them in
    // full unless the text is read.
    std::vector<ZtTextRun> runs;
    ZtXmlParserImpl* impl =
        parser->isA(ZtXmlParserImpl::TYPE_ID) ? static_cast<ZtXmlParserImpl*>(parser) : nullptr;
    const bool compact = impl && impl->getTextRuns(runs) && !runs.empty();
    const UnicodeString first = compact ? runs.front().head : UnicodeString();
    ZtNode* text = parent->appendChildText(compact ? first : parser->getText());
    if (!text)
        return nullptr;
    if (compact) {
        if (text->isA(ZtTextNode::TYPE_ID) && text->getText() == first)
            static_cast<ZtTextNode*>(text)->setTextRuns(std::move(runs));
        else
            text->setText(parser->getText());
    }
    return text;
}

ZtDocument::EmptyElementAnswer ZtDocument::offerEmptyElement(ZtName ns, ZtName name, ZtNode* parent,
                                                             bool closedInStep)
{
    if (closedInStep) {
        // One the walk or the reader could take once it has left what
        // closed waits for the next step, which this one ends.
        if (takesEmptyElementLater(ns, name) ||
            (m_emptyElementReader && m_emptyElementReader->readsEmptyElement(ns, name))) {
            m_startTagWaits = true;
            return EMPTY_ELEMENT_WAITS;
        }
        return EMPTY_ELEMENT_LEFT;
    }
    if (!m_takingEmpty && !m_emptyElementReader)
        return EMPTY_ELEMENT_LEFT;
    // Its end tag closes nothing, whether the taker returns or throws.
    m_passedDepths.push_back(m_parser->getDepth());
    if (m_takingEmpty ? takesEmptyElement(ns, name, parent)
                      : m_emptyElementReader->takeEmptyElement(ns, name, parent, *m_parser))
        return EMPTY_ELEMENT_TAKEN;
    m_passedDepths.pop_back();
    return EMPTY_ELEMENT_LEFT;
}

ZtElement* ZtDocument::appendLoadedElement(ZtName ns, ZtName name, ZtNode* parent, bool xinclude,
                                           bool& inputEnded)
{
    ZtXmlParser* parser = m_parser.get();
    ZtPtr<ZtElement> element = createElementNS(ns, parser->getPrefix(), name);
    if (element) {
        element->addFlags(FLAG_LOADING);
        element->setSourceLineNumber(parser->getLineNumber());
        element->setSourceColumnNumber(parser->getColumnNumber());
        loadAttributes(*element, *parser);
        if (xinclude) {
            inputEnded = processXInclude(element.get());
            return nullptr;
        }
    }
    ZtElement* added = nullptr;
    if (element) {
        ZtNode* node = parent->appendChildEx(element.get());
        if (node == element.get())
            added = element.get();
        else if (node && node->isA(ZtElement::TYPE_ID))
            added = static_cast<ZtElement*>(node);
    }
    // A refused element vanishes with its whole content.
    if (!added)
        m_skipDepth = parser->getDepth();
    return added;
}

ZtNode* ZtDocument::buildNextNode()
{
    ZtXmlParser* parser = m_parser.get();
    // The last node added is still open when it is an element (the step
    // that added it answered at once); text and instructions are leaves.
    ZtNode* position = m_loadPosition.get();
    ZtNode* parent = position->isText() || position->isProcessingInstruction()
                         ? position->getParentNode()
                         : position;
    // The last element of the tree this step closed: the walk has not left
    // it yet, so nothing after it may be taken as an event.
    ZtNode* closedInStep = nullptr;
    for (;;) {
        ZtXmlParser::EventType event;
        if (!nextLoadEvent(event, closedInStep != nullptr)) {
            // The position stays on what closed (the document node itself
            // when an end tag at the top level closed it): the next step
            // throws the break before it adds anything.
            m_loadPosition = closedInStep;
            return closedInStep;
        }
        if (m_skipDepth != 0 && passesRefusedContent(event))
            continue;
        if (!parent) {
            // The end tags climbed above a node that lost its parent while
            // it was loading: the rest of the input has no place to go.
            m_loadPosition = nullptr;
            return nullptr;
        }
        switch (event) {
        case ZtXmlParser::END_TAG:
            if (!m_passedDepths.empty() && m_passedDepths.back() == parser->getDepth()) {
                m_passedDepths.pop_back();
                continue;
            }
            closeNode(parent);
            closedInStep = parent;
            parent = parent->getParentNodeUncomplemental();
            continue;
        case ZtXmlParser::END_DOCUMENT:
            m_passedDepths.clear();
            closeNode(parent);
            m_loadPosition = nullptr;
            return nullptr;
        case ZtXmlParser::TEXT:
            if (ZtNode* text = appendLoadedText(parent)) {
                m_loadPosition = text;
                return text;
            }
            continue;
        case ZtXmlParser::PROCESSING_INSTRUCTION: {
            ZtPtr<ZtProcessingInstruction> pi =
                createProcessingInstruction(parser->getTarget(), parser->getText());
            parent->appendChild(pi.get());
            m_loadPosition = pi.get();
            return pi.get();
        }
        case ZtXmlParser::START_TAG:
            break;
        default:
            throwCommonError(ZtCOMMON_ERR_NODE_VALUE, ZtSRC_ZtDocument_loadNextNode);
        }

        const ZtName ns = parser->getNamespace();
        const ZtName name = parser->getName();
        const bool xinclude = m_xincludeEnabled && ns == ZtName(ZtNAME_NS_XINCLUDE);
        if (parent != this && !xinclude &&
            !keepsElement(ns, name,
                          m_passedDepths.empty() || m_passedDepths.back() != parser->getDepth() - 1
                              ? parent
                              : nullptr)) {
            m_passedDepths.push_back(parser->getDepth());
            continue;
        }
        if ((m_takingEmpty || m_emptyElementReader || m_emptyElementsWaitInEveryStep) &&
            parent != this && !xinclude && parser->isEmptyElementTag()) {
            const EmptyElementAnswer answer =
                offerEmptyElement(ns, name, parent, closedInStep != nullptr);
            if (answer == EMPTY_ELEMENT_WAITS) {
                m_loadPosition = parent;
                return closedInStep;
            }
            if (answer == EMPTY_ELEMENT_TAKEN)
                continue;
        }
        bool inputEnded = false;
        ZtElement* added = appendLoadedElement(ns, name, parent, xinclude, inputEnded);
        if (inputEnded) {
            closeNode(parent);
            m_loadPosition = nullptr;
            return nullptr;
        }
        if (!added)
            continue;
        m_loadPosition = added;
        return added;
    }
}

bool ZtDocument::keepsElement(ZtName, ZtName, const ZtNode*)
{
    return true;
}

bool ZtDocument::mayGiveText(ZtName, ZtName)
{
    return true;
}

bool ZtDocument::passedOverAfterBreak(ZtName, ZtName,
                                      const std::function<UnicodeString(ZtName, ZtName)>&)
{
    return false;
}

bool ZtDocument::contentFollowsBreak(const ZtNode* skipped)
{
    LoadingGuard guard(*this);
    m_loadPosition = nullptr;
    ZtXmlParser* parser = m_parser.get();
    if (!parser || !parser->isA(ZtXmlParserImpl::TYPE_ID))
        return true;
    // The parser's depth of skipped: the elements of the tree on its path
    // take, from the document element down, the depths that the open
    // elements left out of the tree leave free.
    int skipDepth = 0;
    if (skipped && !(skipped->getFlags() & FLAG_CLOSED)) {
        int inTree = 0;
        for (const ZtNode* n = skipped; n && n != this; n = n->getParentNodeUncomplemental()) {
            if (n->isA(ZtElement::TYPE_ID))
                ++inTree;
        }
        size_t passed = 0;
        for (int placed = 0; placed < inTree;) {
            ++skipDepth;
            if (passed < m_passedDepths.size() && m_passedDepths[passed] == skipDepth)
                ++passed;
            else
                ++placed;
        }
    }
    return static_cast<ZtXmlParserImpl*>(parser)->contentFollowsBreak(
        skipDepth, [this](ZtName ns, ZtName local) { return mayGiveText(ns, local); },
        [this](ZtName ns, ZtName local, const ZtXmlParserImpl::RestAttribute& attribute) {
            return passedOverAfterBreak(ns, local, attribute);
        });
}

bool ZtDocument::processXInclude(ZtElement* element)
{
    ZtXmlParser* parser = m_parser.get();
    if (parser->getName() != ZtName(ZtNAME_include)) {
        ZtName prefix = parser->getPrefix();
        UnicodeString name;
        if (!prefix.isEmpty())
            name.append(prefix.toString()).append(static_cast<UChar>(u':'));
        name.append(parser->getName().toString());
        parser->throwError(186, name, UnicodeString());
        // Reached only with an error callback that lets parsing go on: the
        // element goes with its content, so its end tag closes nothing else.
        m_skipDepth = parser->getDepth();
        return false;
    }
    m_xincludeSeen = true;
    UnicodeString href = element->getAttribute(ZtName(ZtNAME_href)).toString();
    UnicodeString encoding = element->getAttribute(ZtName(ZtNAME_encoding)).toString();
    ZtName parse(element->getAttribute(ZtName(ZtNAME_parse)));
    // The include's content (a fallback among it) is not used. The end of
    // the input ends the skip too: an include cut off by it has no end tag.
    for (int open = 1; open >= 1;) {
        ZtXmlParser::EventType event = parser->next();
        if (event == ZtXmlParser::START_TAG)
            ++open;
        else if (event == ZtXmlParser::END_TAG)
            --open;
        else if (event == ZtXmlParser::END_DOCUMENT)
            return true;
    }
    if (href.isEmpty())
        return false;
    if (parse.isEmpty())
        parse = ZtName(ZtNAME_xml);
    if (parse == ZtName(ZtNAME_xml) || parse == ZtName(ZtNAME_text))
        parser->pushStream(href, parse, encoding);
    else
        parser->throwError(187, UnicodeString(u"parse"), parse.toString());
    return false;
}

ZtElement* ZtDocument::getDocumentElement() const
{
    for (ZtNode* n = getFirstChild(); n; n = n->getNextSibling()) {
        if (n->getNodeType() == ELEMENT_NODE && n->isA(ZtElement::TYPE_ID))
            return static_cast<ZtElement*>(n);
    }
    return nullptr;
}

ZtPtr<ZtElement> ZtDocument::createElement(ZtName name)
{
    ZtName prefix, localName;
    splitQualifiedName(name, prefix, localName);
    return ZtPtr<ZtElement>(new Element(this, prefix, localName));
}

ZtPtr<ZtElement> ZtDocument::createElementNS(ZtName namespaceUri, ZtName qualifiedName)
{
    ZtName prefix, localName;
    splitQualifiedName(qualifiedName, prefix, localName);
    return createElementNS(namespaceUri, prefix, localName);
}

ZtPtr<ZtElement> ZtDocument::createElementNS(ZtName namespaceUri, ZtName prefix, ZtName localName)
{
    return ZtPtr<ZtElement>(new ElementNS(this, namespaceUri, prefix, localName));
}

ZtPtr<ZtTextNode> ZtDocument::createTextNode(const UnicodeString& text)
{
    return ZtPtr<ZtTextNode>(new ZtTextNode(this, text));
}

ZtPtr<ZtProcessingInstruction> ZtDocument::createProcessingInstruction(ZtName target,
                                                                       const UnicodeString& data)
{
    return ZtPtr<ZtProcessingInstruction>(new ZtProcessingInstruction(this, target, data));
}

ZtPtr<ZtDocumentFragment> ZtDocument::createDocumentFragment()
{
    return ZtPtr<ZtDocumentFragment>(new ZtDocumentFragment(this));
}

ZtPtr<ZtAttr> ZtDocument::createAttribute(ZtName name)
{
    if (name == ZtName(ZtNAME_xmlns))
        return ZtPtr<ZtAttr>(new AttrNS(this, ZtName(ZtNAME_NS_XMLNS), ZtName(), name));
    ZtName prefix, localName;
    splitQualifiedName(name, prefix, localName);
    if (prefix.isEmpty())
        return ZtPtr<ZtAttr>(new Attr(this, localName));
    ZtName namespaceUri;
    if (prefix == ZtName(ZtNAME_xmlns))
        namespaceUri = ZtName(ZtNAME_NS_XMLNS);
    else if (prefix == ZtName(ZtNAME_xml))
        namespaceUri = ZtName(ZtNAME_NS_XML);
    return ZtPtr<ZtAttr>(new AttrNS(this, namespaceUri, prefix, localName));
}

ZtPtr<ZtAttr> ZtDocument::createAttributeNS(ZtName namespaceUri, ZtName qualifiedName)
{
    ZtName prefix, localName;
    splitQualifiedName(qualifiedName, prefix, localName);
    return createAttributeNS(namespaceUri, prefix, localName);
}

ZtPtr<ZtAttr> ZtDocument::createAttributeNS(ZtName namespaceUri, ZtName prefix, ZtName localName)
{
    if (namespaceUri.isEmpty() && prefix.isEmpty())
        return ZtPtr<ZtAttr>(new Attr(this, localName));
    return ZtPtr<ZtAttr>(new AttrNS(this, namespaceUri, prefix, localName));
}

ZtPtr<ZtNode> ZtDocument::createTextNodeElement(const UnicodeString& text, ZtNode*)
{
    return ZtPtr<ZtNode>(createTextNode(text));
}

} // namespace ZtCommonNS
