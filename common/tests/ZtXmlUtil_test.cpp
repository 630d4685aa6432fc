/*
 * Feeds small XML documents, from string streams and from a temporary file, to the ZtXmlUtil
 * helpers and compares the root element they report. The root lookups give their result in two
 * parts: the namespace is returned and the local name is written to the first argument, so each
 * test checks both. Input that can't be opened or parsed must throw ZtError. The last two tests
 * need no parser and check plain string building: qualified names and escaped XMP keys.
 */
#include "ZtXmlUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "TestText.h"

using namespace ZtCommonNS;

namespace {

TEST(ZtXmlUtil, CreateXmlParser)
{
    ZtPtr<ZtXmlParser> p = ZtXmlUtil::createXmlParser();
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->isA(ZtXmlParser::TYPE_ID));
    // A count of 1 means the returned pointer is the sole owner, so the parser goes away with it.
    EXPECT_EQ(1, p->getRefCount());
    EXPECT_EQ(ZtXmlParser::START_DOCUMENT, p->getEventType());
}

TEST(ZtXmlUtil, RootName)
{
    ZtName local;
    std::istringstream plain("<?xml version='1.0'?><!-- c --><doc a='1'><x/></doc>");
    EXPECT_EQ(ZtName(),
              ZtXmlUtil::getRootName(local, plain, nullptr, UnicodeString(), UnicodeString()));
    EXPECT_EQ("doc", utf8(local.toString()));
    std::istringstream ns("<p:doc xmlns:p='urn:p'/>");
    EXPECT_EQ("urn:p",
              utf8(ZtXmlUtil::getRootName(local, ns, nullptr, UnicodeString(), UnicodeString())
                       .toString()));
    EXPECT_EQ("doc", utf8(local.toString()));
    // The scan reads no DTD and tolerates what it does not need.
    std::istringstream lax(
        "<!DOCTYPE d SYSTEM 'http://example.invalid/d.dtd'><d q:a='&undefined;'/>");
    ZtXmlUtil::getRootName(local, lax, nullptr, UnicodeString(), UnicodeString());
    EXPECT_EQ("d", utf8(local.toString()));
    // An element found by its id, with any prefix.
    std::istringstream ids("<r id='a'><s><t xml:id='b'/><u id='c'/></s></r>");
    // The last argument is the id to look for. The root has id 'a', so the scan goes on down to t,
    // whose xml:id matches; u is not reached.
    EXPECT_EQ(ZtName(), ZtXmlUtil::getRootName(local, ids, nullptr, UnicodeString(), u("b")));
    EXPECT_EQ("t", utf8(local.toString()));
    std::istringstream none("<r id='a'/>");
    EXPECT_EQ(ZtName(), ZtXmlUtil::getRootName(local, none, nullptr, UnicodeString(), u("z")));
    // The call before left "t" here, so a search without a match has to clear the name as well.
    EXPECT_EQ(ZtName(), local);
    // An empty path, or input that is not there.
    EXPECT_FALSE(ZtXmlUtil::getRootParser(UnicodeString(), UnicodeString()));
    EXPECT_EQ(ZtName(), ZtXmlUtil::getRootName(local, UnicodeString(), UnicodeString()));
    std::istringstream empty("");
    EXPECT_THROW(ZtXmlUtil::getRootName(local, empty, nullptr, UnicodeString(), UnicodeString()),
                 ZtError);
    std::istringstream broken("<r><s></r>");
    // No element has the id "x", so the scan runs past the root and meets the mismatched end tag.
    EXPECT_THROW(ZtXmlUtil::getRootName(local, broken, nullptr, UnicodeString(), u("x")), ZtError);
}

TEST(ZtXmlUtil, RootParserFromPath)
{
    // mkstemp writes the final name over the X's, so this must be a writable array.
    char path[] = "/tmp/ztxmlutil_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    {
        // The enclosing block closes the stream, which flushes the text before the parser opens
        // the path.
        std::ofstream f(path);
        f << "<fo:root xmlns:fo='http://www.w3.org/1999/XSL/Format'"
             " xmlns:xsl='http://www.w3.org/1999/XSL/Transform' xsl:version='1.0'/>";
    }
    ZtPtr<ZtXmlParser> p = ZtXmlUtil::getRootParser(u(path), UnicodeString());
    ASSERT_TRUE(p);
    // The parser comes back already standing on the root's start tag, so its name can be read
    // without advancing.
    EXPECT_EQ(ZtXmlParser::START_TAG, p->getEventType());
    EXPECT_EQ("root", utf8(p->getName().toString()));
    ZtName local;
    // An xsl:version attribute marks a literal result element used as a stylesheet: the XSLT
    // namespace is returned although the root itself is in the XSL-FO one.
    EXPECT_EQ("http://www.w3.org/1999/XSL/Transform",
              utf8(ZtXmlUtil::getXSLStylesheetNamespace(local, u(path)).toString()));
    EXPECT_EQ("root", utf8(local.toString()));
    std::remove(path);
    // With the file gone the same path throws, unlike an empty path, which yields a null parser.
    EXPECT_THROW(ZtXmlUtil::getXSLStylesheetNamespace(local, u(path)), ZtError);
    EXPECT_THROW(ZtXmlUtil::getRootParser(u(path), UnicodeString()), ZtError);
}

TEST(ZtXmlUtil, XSLStylesheetNamespace)
{
    ZtName local;
    std::istringstream fo("<fo:root xmlns:fo='http://www.w3.org/1999/XSL/Format'/>");
    EXPECT_EQ("http://www.w3.org/1999/XSL/Format",
              utf8(ZtXmlUtil::getXSLStylesheetNamespace(local, fo).toString()));
    EXPECT_EQ("root", utf8(local.toString()));
    std::istringstream xsl("<xsl:stylesheet xmlns:xsl='http://www.w3.org/1999/XSL/Transform'/>");
    EXPECT_EQ("http://www.w3.org/1999/XSL/Transform",
              utf8(ZtXmlUtil::getXSLStylesheetNamespace(local, xsl).toString()));
    EXPECT_EQ("stylesheet", utf8(local.toString()));
}

TEST(ZtXmlUtil, MakeNSQNameStr)
{
    EXPECT_EQ("a", utf8(ZtXmlUtil::makeNSQNameStr(u(""), u("a"))));
    EXPECT_EQ("{urn:u}:a", utf8(ZtXmlUtil::makeNSQNameStr(u("urn:u"), u("a"))));
    EXPECT_EQ("xml:lang", utf8(ZtXmlUtil::makeNSQNameStr(u("http://www.w3.org/XML/1998/namespace"),
                                                         u("lang"))));
    // A default namespace declaration has the local name xmlns and must not become xmlns:xmlns.
    EXPECT_EQ("xmlns",
              utf8(ZtXmlUtil::makeNSQNameStr(u("http://www.w3.org/2000/xmlns/"), u("xmlns"))));
    EXPECT_EQ("xmlns:p",
              utf8(ZtXmlUtil::makeNSQNameStr(u("http://www.w3.org/2000/xmlns/"), u("p"))));
}

TEST(ZtXmlUtil, EscapeXmpUserDefinedKey)
{
    // A character not allowed at its place becomes U+2182 plus four uppercase hex digits per
    // UTF-16 unit: '1' (0x31) can't start a name and gives 0031, while '-' is escaped only at the
    // start. U+2182 itself is escaped too, which keeps the marker unambiguous. The literals are
    // split because a hex escape would otherwise swallow the digits after it.
    const struct {
        const char* key;
        const char* escaped;
    } cases[] = {
        {"", ""},
        {"1abc", "\xE2\x86\x82"
                 "0031abc"},
        {"a b", "a\xE2\x86\x82"
                "0020b"},
        {"a:b", "a\xE2\x86\x82"
                "003Ab"},
        {"\xE2\x86\x82", "\xE2\x86\x82"
                         "2182"},
        {"a-1.\xC3\xA9", "a-1.\xC3\xA9"},
        {"-a", "\xE2\x86\x82"
               "002Da"},
        {"a\xF3\xB0\x80\x80", "a\xE2\x86\x82"
                              "DB80\xE2\x86\x82"
                              "DC00"}, // U+F0000 is no name character
        {"\xF0\x90\x80\x80", "\xF0\x90\x80\x80"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.escaped, utf8(ZtXmlUtil::escapeXmpUserDefinedKey(u(c.key)))) << c.key;
}

} // namespace
