/*
 * Exercises a stack of XML namespace scopes and the ordered prefix-to-URI map a scope may own.
 * pushScope opens a scope; the caller then records declarations with addNamespace and writes the
 * element's prefix, local name and URI straight into the current NSScope. Lookups work from the
 * innermost scope outward, and popScope brings back the outer answers. TopDown repeats those
 * searches in the plainest way, and a long pseudo-random run compares it with the manager step by
 * step, because the manager keeps answers per prefix that could go stale.
 */
#include "ZtNameTable.h"
#include "ZtNamespaceManager.h"

#include "TestText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ZtCommonNS;

namespace {

ZtName nm(const char* text)
{
    return ZtName(u(text));
}

// Both constants hold builtin ids, so they stay valid even when the shared table is cleaned up and
// its dynamic ids start again.
const ZtName XML_NS(ZtNAME_NS_XML);
const ZtName XMLNS_NS(ZtNAME_NS_XMLNS);

TEST(ZtNamespaceManager, FreshManagerBindsXmlAndXmlnsAtDepthZero)
{
    ZtPtr<ZtNamespaceManager> m(new ZtNamespaceManager());
    EXPECT_EQ(0, m->getScopeDepth());
    EXPECT_EQ(XML_NS, m->lookupNamespace(ZtName(ZtNAME_xml)));
    EXPECT_EQ(XMLNS_NS, m->lookupNamespace(ZtName(ZtNAME_xmlns)));
    EXPECT_EQ(ZtName(ZtNAME_xmlns), m->lookupPrefix(XMLNS_NS));
    EXPECT_EQ(ZtName(ZtNAME_xml), m->lookupPrefix(XML_NS));
    EXPECT_TRUE(m->getDefaultNamespace().isEmpty());
    EXPECT_TRUE(m->lookupNamespace(ZtName()).isEmpty());
    EXPECT_EQ(2, m->getNamespaceCount(0));
    // The base scope at depth 0 carries the xml and xmlns bindings and cannot be popped; popScope
    // refuses and the depth stays at 0.
    EXPECT_FALSE(m->popScope());
    EXPECT_EQ(0, m->getScopeDepth());

    EXPECT_TRUE(m->isA(0xFD1182ADu));
    EXPECT_TRUE(m->isA(ZtRCObject::TYPE_ID));
    EXPECT_TRUE(m->isA(ZtObjectBase::TYPE_ID));
    EXPECT_FALSE(m->isA(ZtNamespaceMap::TYPE_ID));
    EXPECT_EQ(u("ZtNamespaceManager"), m->getTypeName());
}

TEST(ZtNamespaceManager, BindingAlreadyInEffectAddsNothing)
{
    ZtNamespaceManager m;
    m.pushScope();
    m.addNamespace(ZtName(ZtNAME_xml), XML_NS);
    // A scope gets its map with its first recorded binding. xml is already bound at depth 0, so
    // repeating it records nothing and the pointer stays null.
    EXPECT_EQ(nullptr, m.getNamespaceMap());
    m.addNamespace(nm("p"), nm("urn:p"));
    ASSERT_NE(nullptr, m.getNamespaceMap());
    m.pushScope();
    m.addNamespace(nm("p"), nm("urn:p"));
    EXPECT_EQ(nullptr, m.getNamespaceMap());
    // A re-binding in an inner scope is recorded there and only there.
    m.addNamespace(nm("p"), nm("urn:q"));
    EXPECT_EQ(1, m.getNamespaceCount(2));
    EXPECT_EQ(nm("urn:q"), m.lookupNamespace(nm("p")));
    ASSERT_TRUE(m.popScope());
    EXPECT_EQ(nm("urn:p"), m.lookupNamespace(nm("p")));
}

TEST(ZtNamespaceManager, UndeclaredDefaultHidesOuterUntilPopped)
{
    ZtNamespaceManager m;
    m.pushScope();
    m.addNamespace(ZtName(), nm("urn:d"));
    m.pushScope();
    // An empty URI for the empty prefix is recorded as an entry of its own. It ends the search at
    // this scope, so urn:d from the outer scope stays hidden until the pop.
    m.addNamespace(ZtName(), ZtName());
    EXPECT_EQ(2, m.getScopeDepth());
    EXPECT_TRUE(m.lookupNamespace(ZtName()).isEmpty());
    EXPECT_TRUE(m.getDefaultNamespace().isEmpty());
    // Asks whether a declaration exists in some scope, not whether it has a URI, so the
    // undeclaration does not make it false.
    EXPECT_TRUE(m.hasNamespace(ZtName()));
    ASSERT_TRUE(m.popScope());
    EXPECT_EQ(nm("urn:d"), m.lookupNamespace(ZtName()));
    EXPECT_EQ(nm("urn:d"), m.getDefaultNamespace());
}

TEST(ZtNamespaceManager, ScopeElementNamesTakePartInLookups)
{
    ZtNamespaceManager m;
    m.pushScope();
    ZtNamespaceManager::NSScope& s = m.getCurrentScope();
    s.prefix = nm("w");
    s.localName = nm("document");
    s.namespaceUri = nm("urn:w");
    EXPECT_EQ(nm("urn:w"), m.lookupNamespace(nm("w")));
    EXPECT_EQ(nm("w"), m.lookupPrefix(nm("urn:w")));
    EXPECT_TRUE(m.hasTagName(nm("w"), nm("document")));
    EXPECT_FALSE(m.hasTagName(ZtName(), nm("document")));
    // The element's own prefix is not a declaration: hasNamespace looks at the maps, and this
    // scope has none.
    EXPECT_FALSE(m.hasNamespace(nm("w")));

    // An unprefixed element's namespace answers the empty prefix's lookup
    // but is no declared default.
    m.pushScope();
    m.getCurrentScope().localName = nm("body");
    m.getCurrentScope().namespaceUri = nm("urn:x");
    EXPECT_EQ(nm("urn:x"), m.lookupNamespace(ZtName()));
    EXPECT_TRUE(m.getDefaultNamespace().isEmpty());
    // The scope at depth 0 has empty names and would match this question, so tag searches have to
    // begin at depth 1.
    EXPECT_FALSE(m.hasTagName(ZtName(), ZtName()));
}

TEST(ZtNamespaceManager, EmptyUriForPrefixDoesNotStopTheSearch)
{
    ZtNamespaceManager m;
    m.pushScope();
    m.addNamespace(nm("p"), nm("urn:p"));
    m.pushScope();
    m.addNamespace(nm("p"), ZtName());
    // Unlike the default, a named prefix cannot be undeclared: the lookup passes over the empty
    // URI at depth 2 and finds urn:p at depth 1.
    EXPECT_EQ(nm("urn:p"), m.lookupNamespace(nm("p")));
}

TEST(ZtNamespaceManager, RemoveOnlyTheBoundUri)
{
    ZtNamespaceManager m;
    m.pushScope();
    m.addNamespace(nm("p"), nm("urn:p"));
    m.removeNamespace(nm("p"), nm("urn:other"));
    EXPECT_EQ(nm("urn:p"), m.lookupNamespace(nm("p")));
    m.removeNamespace(nm("p"), nm("urn:p"));
    EXPECT_TRUE(m.lookupNamespace(nm("p")).isEmpty());
    EXPECT_EQ(0, m.getNamespaceCount(1));
}

TEST(ZtNamespaceManager, TwoPrefixesForOneUriGiveTheLowerNameId)
{
    ZtName a = nm("ns-two-prefix-a");
    ZtName b = nm("ns-two-prefix-b");
    // Names compare by id, and ids follow the order of first use. This guards the precondition:
    // had b been interned before a elsewhere, the expectations below would be reversed.
    ASSERT_LT(a, b);
    ZtNamespaceManager m;
    m.pushScope();
    // Declared in the opposite order of their ids.
    m.addNamespace(b, nm("urn:same"));
    m.addNamespace(a, nm("urn:same"));
    EXPECT_EQ(a, m.lookupPrefix(nm("urn:same")));
    EXPECT_EQ(a, m.getNamespacePrefix(0));
    EXPECT_EQ(b, m.getNamespacePrefix(1));
    EXPECT_EQ(nm("urn:same"), m.getNamespaceUri(1));
    EXPECT_TRUE(m.getNamespacePrefix(2).isEmpty());
    EXPECT_TRUE(m.getNamespaceUri(-1).isEmpty());
}

TEST(ZtNamespaceManager, DepthQueriesOutOfRange)
{
    ZtNamespaceManager m;
    m.pushScope();
    EXPECT_EQ(0, m.getNamespaceCount(-1));
    EXPECT_EQ(0, m.getNamespaceCount(2));
    EXPECT_EQ(0, m.getNamespaceCount(1));
    EXPECT_EQ(nullptr, m.getNamespaceMap(-1));
    EXPECT_EQ(nullptr, m.getNamespaceMap(5));
    EXPECT_EQ(nullptr, m.getScope(2));
    EXPECT_NE(nullptr, m.getNamespaceMap(0));
    EXPECT_TRUE(m.getNamespacePrefix(0).isEmpty());
}

TEST(ZtNamespaceManager, PopReleasesTheScopeMap)
{
    ZtNamespaceManager m;
    m.pushScope();
    m.addNamespace(nm("p"), nm("urn:p"));
    ZtPtr<ZtNamespaceMap> held(m.getNamespaceMap());
    // One reference belongs to the scope and one to held; popScope must drop the first, and the
    // map lives on until held goes.
    EXPECT_EQ(2, held->getRefCount());
    ASSERT_TRUE(m.popScope());
    EXPECT_EQ(1, held->getRefCount());
    EXPECT_TRUE(m.lookupNamespace(nm("p")).isEmpty());
}

TEST(ZtNamespaceMap, OrderedEntriesAndIterator)
{
    ZtNamespaceMap map;
    EXPECT_EQ(0, map.getCount());
    EXPECT_TRUE(map.getDefaultNamespace().isEmpty());
    map.addNamespace(ZtName(ZtNAME_xmlns), XMLNS_NS);
    map.addNamespace(ZtName(), nm("urn:d"));
    map.addNamespace(ZtName(ZtNAME_xml), XML_NS);
    // The same prefix again replaces the URI in place, so four calls leave three entries.
    map.addNamespace(ZtName(ZtNAME_xml), nm("urn:replaced"));
    ASSERT_EQ(3, map.getCount());
    EXPECT_EQ(nm("urn:d"), map.getDefaultNamespace());
    // The default namespace never answers a prefix lookup.
    EXPECT_TRUE(map.lookupPrefix(nm("urn:d")).isEmpty());
    EXPECT_EQ(ZtName(ZtNAME_xml), map.lookupPrefix(nm("urn:replaced")));

    ZtNamespaceMapIterator it(&map);
    EXPECT_FALSE(it.hasPrevious());
    std::vector<ZtName> forward;
    while (it.hasNext())
        forward.push_back(it.next().prefix);
    ASSERT_EQ(3u, forward.size());
    // Entries run by prefix id. The empty prefix has id 0 and so comes first, although it was
    // inserted second.
    EXPECT_EQ(ZtName(), forward[0]);
    EXPECT_LT(forward[1], forward[2]);
    std::vector<ZtName> backward;
    while (it.hasPrevious())
        backward.push_back(it.previous().prefix);
    EXPECT_EQ(std::vector<ZtName>(forward.rbegin(), forward.rend()), backward);
    it.setToEnd();
    EXPECT_FALSE(it.hasNext());
    it.setToStart();
    EXPECT_EQ(ZtName(), it.next().prefix);
}

// The searches as documented, walking every scope from the top down: the
// answers the manager keeps per prefix must always be these.
struct TopDown {
    const ZtNamespaceManager& m;

    ZtName lookupNamespace(ZtName prefix) const
    {
        for (int d = m.getScopeDepth(); d >= 0; --d) {
            const ZtNamespaceManager::NSScope* s = m.getScope(d);
            // The element's own name is asked before the declarations of its scope. A scope with
            // this prefix but no URI is passed over rather than ending the search.
            if (s->prefix == prefix && !s->namespaceUri.isEmpty())
                return s->namespaceUri;
            if (!s->map)
                continue;
            if (!s->map->lookupNamespace(prefix).isEmpty())
                return s->map->lookupNamespace(prefix);
            // Reached when the map has no URI for the prefix. For the empty prefix, an entry
            // without a URI is an undeclared default and ends the search; for a named prefix the
            // loop goes on outward.
            if (prefix.isEmpty() && s->map->hasNamespace(prefix))
                return ZtName();
        }
        return ZtName();
    }
    ZtName lookupPrefix(ZtName uri) const
    {
        for (int d = m.getScopeDepth(); d >= 0; --d) {
            const ZtNamespaceManager::NSScope* s = m.getScope(d);
            // An element without a prefix cannot answer, since the empty name means not found. The
            // result is not checked against scopes further in, which may bind the same prefix to
            // another URI.
            if (s->namespaceUri == uri && !s->prefix.isEmpty())
                return s->prefix;
            if (s->map && !s->map->lookupPrefix(uri).isEmpty())
                return s->map->lookupPrefix(uri);
        }
        return ZtName();
    }
    ZtName getDefaultNamespace() const
    {
        for (int d = m.getScopeDepth(); d >= 0; --d) {
            const ZtNamespaceManager::NSScope* s = m.getScope(d);
            if (s->map && s->map->hasNamespace(ZtName()))
                return s->map->getDefaultNamespace();
        }
        return ZtName();
    }
    bool hasNamespace(ZtName prefix) const
    {
        for (int d = 0; d <= m.getScopeDepth(); ++d) {
            if (m.getScope(d)->map && m.getScope(d)->map->hasNamespace(prefix))
                return true;
        }
        return false;
    }
    bool hasTagName(ZtName prefix, ZtName localName) const
    {
        for (int d = 1; d <= m.getScopeDepth(); ++d) {
            if (m.getScope(d)->prefix == prefix && m.getScope(d)->localName == localName)
                return true;
        }
        return false;
    }
};

// A long pseudo-random run of what parsers and writers do to the stack:
// scopes pushed and popped, their element names written, prefixes and the
// default namespace declared, redeclared, undeclared and removed, also
// several times in one scope; after every step every question is asked of
// a few prefixes, URIs and tag names.
TEST(ZtNamespaceManager, AnswersMatchTheTopDownSearchAtEveryStep)
{
    const ZtName prefixes[] = {ZtName(), nm("a"), nm("b"), nm("c"), ZtName(ZtNAME_xml)};
    const ZtName uris[] = {ZtName(), nm("urn:1"), nm("urn:2"), nm("urn:3"), XML_NS};
    const ZtName locals[] = {nm("e"), nm("f")};
    ZtNamespaceManager m;
    TopDown ref{m};
    // A fixed seed makes the run repeatable, so a failing step number can be reached again. The
    // generator wraps modulo 2 to the 32nd and hands out its upper bits, because the low bits of
    // such a generator have short cycles.
    uint32_t seed = 12345;
    auto pick = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int step = 0; step < 20000; ++step) {
        uint32_t op = pick(100);
        // Of 100 draws about 28 push, 28 pop, 24 declare, 5 remove, 10 rewrite the names and 5
        // write into the map, if there is one. Equal odds for push and pop let the stack both grow
        // and shrink over the run.
        if (op < 28) {
            m.pushScope();
            if (pick(4) != 0) {
                ZtNamespaceManager::NSScope& top = m.getCurrentScope();
                top.prefix = prefixes[pick(4)];
                top.localName = locals[pick(2)];
                top.namespaceUri = uris[pick(4)];
            }
        } else if (op < 56) {
            m.popScope();
        } else if (op < 80) {
            m.addNamespace(prefixes[pick(5)], uris[pick(5)]);
        } else if (op < 85) {
            m.removeNamespace(prefixes[pick(5)], uris[pick(5)]);
        } else if (op < 95) {
            // The owner writes the names after declarations were recorded.
            ZtNamespaceManager::NSScope& top = m.getCurrentScope();
            // These writes go through a plain reference, with no call that tells the manager what
            // changed, so answers kept from the last step must still come out right.
            top.prefix = prefixes[pick(4)];
            top.namespaceUri = uris[pick(4)];
            top.localName = locals[pick(2)];
        } else if (m.getNamespaceMap()) {
            // A declaration straight into the top scope's map.
            m.getNamespaceMap()->addNamespace(prefixes[pick(5)], uris[pick(5)]);
        }
        for (ZtName prefix : prefixes)
            ASSERT_EQ(ref.lookupNamespace(prefix), m.lookupNamespace(prefix)) << step;
        // The other questions only from some step on: their answers are
        // then gathered from a stack already built.
        if (step < 500)
            continue;
        for (ZtName prefix : prefixes) {
            ASSERT_EQ(ref.hasNamespace(prefix), m.hasNamespace(prefix)) << step;
            for (ZtName local : locals)
                ASSERT_EQ(ref.hasTagName(prefix, local), m.hasTagName(prefix, local)) << step;
        }
        for (ZtName uri : uris)
            ASSERT_EQ(ref.lookupPrefix(uri), m.lookupPrefix(uri)) << step;
        ASSERT_EQ(ref.getDefaultNamespace(), m.getDefaultNamespace()) << step;
    }
}

// Deep stacks cost no more per question than shallow ones; the answers of
// the outer scopes come back exactly as each inner scope is popped.
TEST(ZtNamespaceManager, DeepStackRestoresEveryOuterBinding)
{
    const int kDepth = 20000;
    ZtNamespaceManager m;
    for (int d = 1; d <= kDepth; ++d) {
        m.pushScope();
        // Twenty scopes declare something. The default becomes urn:d at 1000, is undeclared at
        // 3000 and returns at 4000; at 2000 it is already in effect, so that call adds nothing.
        if (d % 1000 == 0) {
            m.addNamespace(nm("p"), ZtName(u(("urn:p:" + std::to_string(d)).c_str())));
            m.addNamespace(ZtName(), d % 3000 == 0 ? ZtName() : nm("urn:d"));
        }
        ZtNamespaceManager::NSScope& top = m.getCurrentScope();
        top.prefix = nm("p");
        top.localName = nm("e");
        // The scope already has prefix p here but still no URI, so the lookup passes over its
        // names and answers from its map or from scopes further out. For d below 1000 it gives the
        // empty name.
        top.namespaceUri = m.lookupNamespace(nm("p"));
    }
    EXPECT_TRUE(m.hasTagName(nm("p"), nm("e")));
    EXPECT_EQ(nm("p"), m.lookupPrefix(nm("urn:p:20000")));
    // Not checked against the re-bindings of p further in.
    EXPECT_EQ(nm("p"), m.lookupPrefix(nm("urn:p:1000")));
    for (int d = kDepth; d >= 1; --d) {
        // Integer division rounds down to the nearest declaring scope: 1999 gives 1000, and 999
        // gives 0, which means no declaration is in effect.
        int declared = d / 1000 * 1000;
        std::string p = declared ? "urn:p:" + std::to_string(declared) : "";
        ASSERT_EQ(p, utf8(m.lookupNamespace(nm("p")).toString())) << d;
        ZtName def = declared == 0 || declared % 3000 == 0 ? ZtName() : nm("urn:d");
        ASSERT_EQ(def, m.lookupNamespace(ZtName())) << d;
        ASSERT_EQ(def, m.getDefaultNamespace()) << d;
        ASSERT_TRUE(m.popScope());
    }
    EXPECT_EQ(0, m.getScopeDepth());
    EXPECT_TRUE(m.lookupNamespace(nm("p")).isEmpty());
    EXPECT_FALSE(m.hasTagName(nm("p"), nm("e")));
}

} // namespace
