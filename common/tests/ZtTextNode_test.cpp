/*
 * Tests the small DOM node types, text, processing instruction and document fragment, and the
 * packed white space of ZtTextRun. Nodes are created through a TestDocument, then read and changed
 * through the accessors they share with other nodes, which shows where the types differ: a text
 * node takes a node value and can be cloned, a processing instruction does neither. The last test
 * needs no document and follows the buffer of a text run while it grows.
 */
#include "ZtCommonError.h"
#include "ZtDocumentFragment.h"
#include "ZtProcessingInstruction.h"
#include "ZtTextNode.h"

#include "DomTestUtil.h"

#include <gtest/gtest.h>

using namespace ZtCommonNS;
using namespace domtest;

namespace {

TEST(ZtTextNode, TextValueAndLength)
{
    ZtPtr<TestDocument> doc(new TestDocument());
    ZtPtr<ZtTextNode> empty = doc->createTextNode(UnicodeString());
    EXPECT_EQ(0, empty->getLength());
    EXPECT_TRUE(empty->getInnerText().isEmpty());
    EXPECT_EQ("#text", nameOf(empty.get()));
    EXPECT_EQ(ZtNode::TEXT_NODE, empty->getNodeType());
    EXPECT_TRUE(empty->isText());
    EXPECT_EQ(doc.get(), empty->getOwnerDocument());

    ZtPtr<ZtTextNode> t = doc->createTextNode(u("h\u00e9llo"));
    // Length counts UTF-16 units: the accented letter is one, although it takes two bytes in
    // UTF-8.
    EXPECT_EQ(5, t->getLength());
    EXPECT_TRUE(t->getNodeValue().isString());
    EXPECT_EQ("h\u00e9llo", utf8(t->getNodeValue().toString()));
    // A number is stored as its text. Here and below, each setter is checked through a different
    // getter, so all of them have to work on the same text.
    t->setNodeValue(ZtValue(12));
    EXPECT_EQ("12", utf8(t->getText()));
    t->setData(u("data"));
    EXPECT_EQ("data", utf8(t->getData()));
    t->setText(u("text"));
    EXPECT_EQ("text", utf8(t->getInnerText()));
    EXPECT_TRUE(t->isA(ZtTextNode::TYPE_ID));
    EXPECT_TRUE(t->isA(ZtNode::TYPE_ID));
    EXPECT_FALSE(t->isA(ZtElement::TYPE_ID));
    EXPECT_EQ("ZtTextNode", utf8(t->getTypeName()));
}

TEST(ZtTextNode, BidiLevelAndClone)
{
    ZtPtr<TestDocument> doc(new TestDocument());
    TestElement* r = addElement(doc.get(), doc.get(), "r");
    ZtTextNode* t = addText(doc.get(), r, "abc");
    EXPECT_FALSE(t->isBidiDone());
    // Level 0 is a valid result, so "done" cannot be judged by a level other than zero.
    t->bidiDone(0);
    EXPECT_TRUE(t->isBidiDone());
    t->bidiDone(3);
    // Sets a flag beforehand so that the comparison of flags below covers more than the defaults.
    t->addFlags(ZtNode::FLAG_CLOSED);
    // A text node has no children to copy, so deep and shallow clones must agree. A clone has no
    // parent, and its only reference is the one held by the returned pointer.
    for (bool deep : {false, true}) {
        ZtPtr<ZtNode> clone = t->cloneNode(deep);
        ASSERT_TRUE(clone->isA(ZtTextNode::TYPE_ID));
        EXPECT_EQ("abc", utf8(clone->getText()));
        EXPECT_TRUE(clone->isBidiDone());
        EXPECT_EQ(nullptr, clone->getParentNode());
        EXPECT_EQ(t->getFlags(), clone->getFlags());
        EXPECT_EQ(1, clone->getRefCount());
    }
    ZtPtr<ZtTextNode> fresh = doc->createTextNode(u("x"));
    // Copies the members into a node that already exists, and the bidi state has to come along.
    t->cloneMembers(fresh.get());
    EXPECT_TRUE(fresh->isBidiDone());
}

TEST(ZtProcessingInstruction, TargetDataAndValue)
{
    ZtPtr<TestDocument> doc(new TestDocument());
    ZtPtr<ZtProcessingInstruction> pi =
        doc->createProcessingInstruction(ZtName(ZtNAME_xml_stylesheet), u("href=\"a.css\""));
    EXPECT_EQ("xml-stylesheet", nameOf(pi.get()));
    EXPECT_EQ(ZtName(ZtNAME_xml_stylesheet), pi->getLocalName());
    EXPECT_EQ(ZtNode::PROCESSING_INSTRUCTION_NODE, pi->getNodeType());
    EXPECT_TRUE(pi->isProcessingInstruction());
    EXPECT_EQ("href=\"a.css\"", utf8(pi->getText()));
    pi->setText(u("d"));
    EXPECT_EQ("d", utf8(pi->getText()));
    // The data is reachable through getText only: the node value stays null, cloning gives null,
    // and setting a value throws and leaves the data as it was.
    EXPECT_TRUE(pi->getNodeValue().isNull());
    EXPECT_EQ(nullptr, pi->cloneNode(true).get());
    ZtError e = catchError([&] { pi->setNodeValue(ZtValue(u("x"))); });
    EXPECT_EQ(11, e.getErrorCode());
    EXPECT_EQ("SYSTEM ERROR: Cannot set a value on node type: ZtProcessingInstruction",
              utf8(e.getMessage()));
    EXPECT_EQ("d", utf8(pi->getText()));
    EXPECT_EQ("ZtProcessingInstruction", utf8(pi->getTypeName()));
}

TEST(ZtDocumentFragment, ContainerInsertedAsItself)
{
    ZtPtr<TestDocument> doc(new TestDocument());
    ZtPtr<ZtDocumentFragment> frag = doc->createDocumentFragment();
    EXPECT_EQ("#document-fragment", nameOf(frag.get()));
    EXPECT_EQ(ZtNode::DOCUMENT_FRAGMENT_NODE, frag->getNodeType());
    addText(doc.get(), frag.get(), "a");
    addElement(doc.get(), frag.get(), "b");
    TestElement* r = addElement(doc.get(), doc.get(), "r");
    // In the DOM standard the children of a fragment move to the new parent. Here the fragment
    // itself becomes the child and keeps its two children.
    r->appendChild(frag.get());
    EXPECT_EQ(frag.get(), r->getFirstChild());
    EXPECT_EQ(2, frag->getChildNodeCount());
    // The text is found through the fragment when asked from the element, while the fragment's own
    // inner text is empty.
    EXPECT_EQ("a", utf8(r->getInnerText()));
    EXPECT_TRUE(frag->getInnerText().isEmpty());
    EXPECT_EQ("ZtDocumentFragment", utf8(frag->getTypeName()));
    EXPECT_TRUE(frag->isA(ZtDocumentFragment::TYPE_ID));
}

// A packed run of white space holds a block's room at most beyond what it
// packs while it grows, and none once trimmed: a run of hundreds of
// megabytes never takes a buffer twice its size. It reads back as packed,
// also after more was packed behind a trim.
TEST(ZtTextRun, PackedWhiteSpaceHoldsWhatItPacks)
{
    ZtTextRun run;
    run.head = u("x");
    const char* const pattern = " \t\n \r  \t"; // eight characters
    // Four blanks go into one byte, so this fills three blocks and needs two more bytes for the
    // last five blanks.
    const int32_t count = static_cast<int32_t>(3 * ZtPackedBlanks::BLOCK * 4 + 5);
    UnicodeString expected = run.head;
    for (int32_t i = 0; i < count; ++i) {
        const int c = pattern[i % 8];
        run.appendBlank(ZtTextRun::blankCode(c));
        expected.append(static_cast<UChar>(c));
        if (i % 100000 == 0)
            EXPECT_LT(run.blanks->unused(), ZtPackedBlanks::BLOCK) << i;
        // At this point 6 * BLOCK + 3 blanks are packed, an odd number, so the last byte is only
        // partly filled when the buffer is trimmed. Packing has to go on inside that byte, or the
        // size and the text checked at the end would be wrong.
        if (i == count / 2) {
            run.trimBlanks();
            EXPECT_EQ(0u, run.blanks->unused());
        }
    }
    run.trimBlanks();
    EXPECT_EQ(0u, run.blanks->unused());
    // Rounds up to whole bytes: 12 * BLOCK + 5 blanks take 3 * BLOCK + 2 bytes.
    EXPECT_EQ(static_cast<size_t>(count + 3) / 4, run.blanks->size());
    UnicodeString text;
    ZtTextRun::appendAll({run}, text);
    // Compares inside EXPECT_TRUE so that a failure prints the two lengths and not the whole run
    // of white space.
    EXPECT_TRUE(text == expected) << text.length() << " " << expected.length();
}

} // namespace
