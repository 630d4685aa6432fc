// Trees built in code for the DOM tests: a document whose elements expose
// their raw ring links and count how many of them are alive.
#ifndef ZT_TESTS_DOM_TEST_UTIL_H
#define ZT_TESTS_DOM_TEST_UTIL_H

#include "ZtAttr.h"
#include "ZtDocument.h"
#include "ZtElement.h"
#include "ZtError.h"
#include "ZtTextNode.h"

#include "TestText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>

namespace domtest {

using namespace ZtCommonNS;

inline ZtName nm(const char* text)
{
    return ZtName(u(text));
}

// An ElementNS that shows its raw links and counts live instances.
class TestElement : public ElementNS
{
public:
    static std::atomic<long>& live()
    {
        static std::atomic<long> count{0};
        return count;
    }

    TestElement(ZtDocument* doc, ZtName ns, ZtName prefix, ZtName local)
        : ElementNS(doc, ns, prefix, local)
    {
        ++live();
    }
    ~TestElement() override { --live(); }

    ZtNode* rawNext() const { return m_nextSibling; }
    ZtNode* rawPrevious() const { return m_previousSibling; }
    ZtNode* rawLast() const { return m_lastChild; }
};

class TestDocument : public ZtDocument
{
public:
    using ZtDocument::createElementNS;
    ZtPtr<ZtElement> createElementNS(ZtName ns, ZtName prefix, ZtName local) override
    {
        return ZtPtr<ZtElement>(new TestElement(this, ns, prefix, local));
    }
};

inline TestElement* asTest(ZtNode* n)
{
    return static_cast<TestElement*>(n);
}

// Appends a new element (local name, no namespace) to parent; answers it.
inline TestElement* addElement(ZtDocument* doc, ZtNode* parent, const char* local)
{
    ZtPtr<ZtElement> e = doc->createElementNS(ZtName(), ZtName(), nm(local));
    parent->appendChild(e.get());
    return asTest(e.get());
}

inline ZtTextNode* addText(ZtDocument* doc, ZtNode* parent, const char* text)
{
    ZtPtr<ZtTextNode> t = doc->createTextNode(u(text));
    parent->appendChild(t.get());
    return t.get();
}

inline std::string nameOf(const ZtNode* n)
{
    return n ? utf8(n->getNodeName().toString()) : std::string("(null)");
}

// Runs f, which must throw a ZtError; answers it.
inline ZtError catchError(const std::function<void()>& f)
{
    try {
        f();
    } catch (const ZtError& e) {
        return e;
    }
    ADD_FAILURE() << "no ZtError thrown";
    return ZtError();
}

} // namespace domtest

#endif
