/*
 * Checks the name table that turns texts into numeric ids and back: a fixed block of builtin ids 1
 * to 2841, then dynamic ids handed out from 2842 in the order new texts arrive. ZtName is the
 * small handle the tests build from a text or an id, while ZtNameTable's static calls reach the
 * one shared table behind it. That table is process-wide state, so tests that expect exact dynamic
 * ids must begin with cleanup(), which restarts the numbering. Some texts are compared by address
 * as well as by value, because callers may keep references to them while the table grows.
 */
#include "ZtName.h"
#include "ZtNameTable.h"
#include "ZtPtr.h"
#include "ZtString.h"

#include "TestText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace ZtCommonNS;

namespace {

// Tests that count dynamic ids start from a fresh shared table.
class ZtNames : public ::testing::Test {
protected:
    // A name left by an earlier test would shift the numbering: with one leftover text, the first
    // new name here would get 2843 instead of 2842.
    void SetUp() override { ZtNameTable::cleanup(); }
    void TearDown() override { ZtNameTable::cleanup(); }
};

TEST(ZtBuiltinNames, AllRoundTripAndAreDistinct)
{
    std::set<std::string> seen;
    for (ZtNameEnum id = 1; id <= 2841; ++id) {
        const UnicodeString& text = ZtNameTable::getBuiltinNameString(id);
        ASSERT_FALSE(text.isEmpty()) << id;
        ASSERT_LE(text.length(), 57) << id;
        EXPECT_EQ(id, ZtNameTable::getBuiltinNameEnum(text)) << id;
        EXPECT_EQ(id, ZtNameTable::getSharedNameEnum(text)) << id;
        EXPECT_EQ(id, ZtName(text).getID()) << id;
        // Compares addresses: both lookups must refer to one stored text, not to equal copies.
        EXPECT_EQ(&text, &ZtNameTable::getSharedNameString(id)) << id;
        for (int32_t i = 0; i < text.length(); ++i)
            ASSERT_TRUE(text.charAt(i) >= 0x20 && text.charAt(i) < 0x7F) << id;
        seen.insert(utf8(text));
    }
    EXPECT_EQ(2841u, seen.size());
}

// FNV-1a 64 over the 2841 texts in id order, each followed by a line feed;
// computed from the list the table was generated from.
TEST(ZtBuiltinNames, WholeListDigest)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (ZtNameEnum id = 1; id <= 2841; ++id) {
        UnicodeString text = ZtNameTable::getBuiltinNameString(id);
        text.append(static_cast<UChar>(u'\n'));
        for (int32_t i = 0; i < text.length(); ++i) {
            // Mixes in one whole UTF-16 unit per round; for the printable ASCII texts checked
            // above this equals hashing their bytes. The multiplication wraps modulo 2 to the
            // 64th, as the hash needs.
            h ^= text.charAt(i);
            h *= 0x100000001b3ull;
        }
    }
    EXPECT_EQ(0x5C25216710F884ACull, h);
}

TEST(ZtBuiltinNames, KnownIds)
{
    const struct {
        ZtNameEnum id;
        const char* text;
    } cases[] = {
        {1, "ANSI_X3.4"},
        {170, "UTF-8"},
        {177, "%"},
        {178, "#CMYK"},
        {250, "auto"},
        {259, "ztxf"},
        {278, "base64"},
        {760, "http://www.w3.org/1998/Math/MathML"},
        {761, "http://www.w3.org/1999/XSL/Format"},
        {762, "http://www.w3.org/1999/XSL/Transform"},
        {763, "http://www.w3.org/2000/svg"},
        {764, "http://www.w3.org/2000/xmlns/"},
        {765, "http://www.w3.org/XML/1998/namespace"},
        {1688, "zt"},
        {1692, "alternate stylesheet"},
        {1912, "http://www.w3.org/1999/xhtml"},
        {1913, "http://www.w3.org/1999/xlink"},
        {2304, "http"},
        {2305, "http://www.w3.org/1999/02/22-rdf-syntax-ns#"},
        {2306, "http://www.w3.org/2001/XInclude"},
        {2307, "https"},
        {2716, "Zmth"},
        {2724, "and korean-hanja-formal"},
        {2725, "and trad-chinese-formal"},
        {2841, "yemsa"},
    };
    // Both directions are checked against fixed ids, so two swapped entries fail here even though
    // the round trip test would accept them.
    for (const auto& c : cases) {
        EXPECT_EQ(c.text, utf8(ZtNameTable::getSharedNameString(c.id))) << c.id;
        EXPECT_EQ(c.id, ZtName(u(c.text)).getID()) << c.text;
    }
    EXPECT_EQ(250, ZtNAME_auto);
    EXPECT_EQ(2307, ZtNAME_https);
    EXPECT_EQ(764, ZtNAME_NS_XMLNS);
    // The vendor namespace names share one scheme and host.
    const ZtNameEnum vendor[] = {756, 757, 758, 759, 1908, 1909, 1910, 1911};
    std::string host = "http://ns.quillframe.example/names/";
    for (ZtNameEnum id : vendor)
        EXPECT_EQ(0u, utf8(ZtNameTable::getSharedNameString(id)).find(host)) << id;
    EXPECT_EQ(host + "XSL/XFO", utf8(ZtNameTable::getSharedNameString(759)));
}

TEST(ZtBuiltinNames, OutOfRangeAndEmpty)
{
    EXPECT_EQ(0, ZtName(UnicodeString()).getID());
    EXPECT_EQ(0, ZtName(ZtBogusString::BOGUS_VALUE).getID());
    EXPECT_TRUE(ZtNameTable::getSharedNameString(0).isEmpty());
    EXPECT_TRUE(ZtNameTable::getSharedNameString(-5).isEmpty());
    EXPECT_TRUE(ZtNameTable::getBuiltinNameString(0).isEmpty());
    EXPECT_TRUE(ZtNameTable::getBuiltinNameString(2842).isEmpty());
    EXPECT_TRUE(ZtNameTable::getBuiltinNameString(-1).isEmpty());
    EXPECT_EQ(0, ZtNameTable::getBuiltinNameEnum(UnicodeString()));
    // Builtin texts are case-sensitive and exact.
    EXPECT_EQ(0, ZtNameTable::getBuiltinNameEnum(u("AUTO")));
    EXPECT_EQ(0, ZtNameTable::getBuiltinNameEnum(u("auto ")));
    EXPECT_EQ(0, ZtNameTable::getBuiltinNameEnum(static_cast<const UChar*>(nullptr), 3));
    // Has no terminating zero, so the length argument alone decides what is looked up: 4 units
    // spell auto and give 250, 5 spell autox and give 0.
    const UChar raw[] = {u'a', u'u', u't', u'o', u'x'};
    EXPECT_EQ(250, ZtNameTable::getBuiltinNameEnum(raw, 4));
    EXPECT_EQ(0, ZtNameTable::getBuiltinNameEnum(raw, 5));
}

TEST_F(ZtNames, DynamicIdsStartAfterTheBuiltins)
{
    EXPECT_EQ(250, ZtName(u("auto")).getID());
    // Asking for an unassigned id creates nothing, so the next new text still gets 2842.
    EXPECT_TRUE(ZtNameTable::getSharedNameString(2842).isEmpty());
    EXPECT_EQ(2842, ZtName(u("my-element")).getID());
    EXPECT_EQ(2843, ZtName(u("other-element")).getID());
    EXPECT_EQ(2842, ZtName(u("my-element")).getID());
    EXPECT_EQ("my-element", utf8(ZtName(2842).toString()));
    EXPECT_EQ(0, ZtNameTable::getBuiltinNameEnum(u("my-element")));
    EXPECT_TRUE(ZtNameTable::getSharedNameString(2844).isEmpty());
    EXPECT_EQ(2843, ZtNameTable::getSharedNameTable()->getLastID());
}

TEST_F(ZtNames, TextsStayPutWhileTheTableGrows)
{
    ZtName first(u("first-dynamic"));
    const UnicodeString* text = &first.toString();
    // The loop takes ids 2843 to 22842, so grow-i has id 2843 + i and the last one, grow-19999,
    // has 2842 + 20000.
    for (int i = 0; i < 20000; ++i)
        ZtName(u(("grow-" + std::to_string(i)).c_str()));
    // A table that moved its texts when it grew would change this address and leave references
    // held elsewhere dangling.
    EXPECT_EQ(text, &first.toString());
    EXPECT_EQ("first-dynamic", utf8(*text));
    EXPECT_EQ("grow-19999", utf8(ZtName(2842 + 20000).toString()));
}

TEST_F(ZtNames, ThreadsAgreeOnIds)
{
    const int kThreads = 8;
    const int kTexts = 400;
    // Sized in full before the threads start, so each thread writes only to its own row and no
    // vector reallocates.
    std::vector<std::vector<ZtNameEnum>> ids(kThreads, std::vector<ZtNameEnum>(kTexts));
    std::atomic<int> ready(0);
    std::atomic<bool> go(false);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Each thread reports in and then spins until go is set, so that all eight start
            // interning together and races become likely.
            ++ready;
            while (!go.load())
                std::this_thread::yield();
            // Every thread interns the same texts, in different orders, mixed
            // with builtin names and reads of texts.
            for (int k = 0; k < kTexts; ++k) {
                // 7 shares no factor with 400, so k running from 0 to 399 visits each text once,
                // and t shifts the start. Thread 1 begins at 53, then takes 60, 67 and so on.
                int i = (k * 7 + t * 53) % kTexts;
                UnicodeString text = u(("name-" + std::to_string(i)).c_str());
                ids[t][i] = ZtName(text).getID();
                EXPECT_EQ(250, ZtName(u("auto")).getID());
                EXPECT_TRUE(ZtNameTable::getSharedNameString(ids[t][i]) == text);
            }
        });
    while (ready.load() < kThreads)
        std::this_thread::yield();
    go = true;
    for (auto& th : threads)
        th.join();
    std::set<ZtNameEnum> distinct;
    for (int i = 0; i < kTexts; ++i) {
        for (int t = 1; t < kThreads; ++t)
            EXPECT_EQ(ids[0][i], ids[t][i]) << i;
        distinct.insert(ids[0][i]);
        EXPECT_GE(ids[0][i], 2842);
        // With 400 distinct ids that must all lie between 2842 and 3241, a race that used up an id
        // without keeping it would show.
        EXPECT_LT(ids[0][i], 2842 + kTexts);
    }
    EXPECT_EQ(static_cast<size_t>(kTexts), distinct.size());
}

TEST_F(ZtNames, GenerateID)
{
    ZtName a = ZtName::generateID(UnicodeString());
    EXPECT_EQ(2842, a.getID());
    EXPECT_EQ("-N2842", utf8(a.toString()));
    ZtName b = ZtName::generateID(u("P"));
    EXPECT_EQ(2843, b.getID());
    EXPECT_EQ("-P2843", utf8(b.toString()));
    // A text interned by hand that a later generated name would spell is
    // skipped: the result is always a new name.
    EXPECT_EQ(2844, ZtName(u("-N2845")).getID());
    // The next free id is 2845, but the text -N2845 is already taken under id 2844. The number in
    // the text moves on to 2846 while the id stays 2845, so the number in a generated name need
    // not equal its id.
    ZtName c = ZtName::generateID(UnicodeString());
    EXPECT_NE(2844, c.getID());
    EXPECT_EQ(2845, c.getID());
    EXPECT_EQ("-N2846", utf8(c.toString()));
}

TEST_F(ZtNames, GenerateIDFromThreadsIsUnique)
{
    std::vector<std::vector<ZtNameEnum>> ids(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i)
                ids[t].push_back(ZtName::generateID(UnicodeString()).getID());
        });
    for (auto& th : threads)
        th.join();
    std::set<ZtNameEnum> all;
    for (auto& v : ids)
        all.insert(v.begin(), v.end());
    EXPECT_EQ(1600u, all.size());
    // No text was interned by hand here, so nothing is skipped and text number and id agree.
    // Across threads this holds only if picking the number and adding the text happen as one step.
    for (ZtNameEnum id : all)
        EXPECT_EQ("-N" + std::to_string(id), utf8(ZtName(id).toString()));
}

TEST_F(ZtNames, SharedTableOutlivesItsLastHolder)
{
    ZtNameTable* table = ZtNameTable::addRefSharedNameTable();
    ASSERT_NE(nullptr, table);
    EXPECT_EQ(table, ZtNameTable::getSharedNameTable());
    ZtName n(u("held-by-doc"));
    const UnicodeString& text = n.toString();
    ZtNameTable::releaseSharedNameTable();
    // Other threads may still hold the id and the text: both stay valid.
    EXPECT_EQ(table, ZtNameTable::getSharedNameTable());
    EXPECT_EQ("held-by-doc", utf8(text));
    EXPECT_EQ(n.getID(), ZtName(u("held-by-doc")).getID());
    // Unbalanced releases do not delete it either, nor does a ZtPtr.
    ZtNameTable::releaseSharedNameTable();
    ZtNameTable::releaseSharedNameTable();
    {
        // The pointer adds a reference and gives it back at the closing brace; that release must
        // not delete the shared table.
        ZtPtr<ZtNameTable> p(ZtNameTable::getSharedNameTable());
    }
    EXPECT_EQ(table, ZtNameTable::getSharedNameTable());
    EXPECT_EQ("held-by-doc", utf8(ZtNameTable::getSharedNameString(n.getID())));
}

TEST_F(ZtNames, CleanupDiscardsTheTableWhateverItsCount)
{
    ZtNameTable::addRefSharedNameTable();
    ZtNameTable::addRefSharedNameTable();
    EXPECT_EQ(2842, ZtName(u("gone-after-cleanup")).getID());
    ZtNameTable::cleanup();
    EXPECT_TRUE(ZtNameTable::getSharedNameString(2842).isEmpty());
    ZtNameTable::releaseSharedNameTable(); // no table: nothing happens
    ZtNameTable::cleanup();
    // Interning after a clean-up builds a new table rather than crashing.
    EXPECT_EQ(2842, ZtName(u("again")).getID());
}

TEST_F(ZtNames, PrivateTable)
{
    ZtPtr<ZtNameTable> table(new ZtNameTable());
    EXPECT_EQ(2841, table->getLastID());
    EXPECT_EQ(250, table->getNameEnum(u("auto")));
    EXPECT_EQ(2842, table->getNameEnum(u("private-a")));
    EXPECT_EQ(2842, table->lookupName(u("private-a")));
    // lookupName only searches, whereas getNameEnum adds a missing text: private-b stays unknown,
    // and id 2843 below is still empty.
    EXPECT_EQ(0, table->lookupName(u("private-b")));
    EXPECT_EQ(250, table->lookupName(u("auto")));
    EXPECT_EQ("private-a", utf8(table->getNameString(2842)));
    EXPECT_EQ("auto", utf8(table->getNameString(250)));
    EXPECT_TRUE(table->getNameString(2843).isEmpty());
    EXPECT_TRUE(table->getNameString(0).isEmpty());
    // The private table does not feed the shared one.
    EXPECT_TRUE(ZtNameTable::getSharedNameString(2842).isEmpty());
}

} // namespace
