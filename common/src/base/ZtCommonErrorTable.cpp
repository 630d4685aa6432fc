// Generated file: do not edit by hand.
#include "ZtCommonErrorTable.h"

namespace ZtCommonNS {

const char16_t* const kCommonErrorSources[kCommonErrorSourceCount] = {
    u"ZtDocument::loadNextNode",
    u"ZtDocument::doSave",
    u"AttrNodeMap::setNamedItem",
    u"AttrNodeMap::setNamedItemNS",
    u"ZtElement::removeAttributeNode",
    u"ZtNode::setNodeValue",
    u"ZtNode::insertBefore",
    u"ZtNode::replaceChild",
    u"ZtNode::removeChild",
    u"ZtNode::appendChild",
    u"ZtXmlParserImpl::checkStream",
    u"ZtXmlParserImpl::pushStream",
    u"ZtXmlParserImpl::setInput",
    u"ZtXmlParserImpl::isWhitespace",
    u"ZtXmlParserImpl::isEmptyElementTag",
    u"ZtXmlParserImpl::getAttributeNamespace",
    u"ZtXmlParserImpl::getAttributeName",
    u"ZtXmlParserImpl::getAttributePrefix",
    u"ZtXmlParserImpl::getAttributeValue",
    u"ZtXmlSerializerImpl::setOutput",
    u"ZtXmlSerializerImpl::startDocumen",
    u"ZtXmlSerializerImpl::attributeSub",
    u"ZtXmlSerializerImpl::endTagt",
    nullptr,
    u"ZtXmlSerializerImpl::checkStream",
    u"ZtMSXmlParser",
    u"ZtTempFile",
    u"ZtXmlSerializerImpl::processingInstruction",
};

const CommonErrorMessage kCommonErrorMessages[kCommonErrorMessageCount] = {
    {3, true, 2, {{PART_NAME, nullptr}, {PART_TEXT, u" is null."}}},
    {4, true, 1, {{PART_TEXT, u"Argument is out of range."}}},
    {6, true, 2, {{PART_NAME, nullptr}, {PART_TEXT, u" is created from a different document."}}},
    {7, true, 2, {{PART_NAME, nullptr}, {PART_TEXT, u" is not an ZtAttr object."}}},
    {8, true, 2, {{PART_NAME, nullptr}, {PART_TEXT, u" is an ZtAttr that is already an attribute of another ZtElement object."}}},
    {9, true, 2, {{PART_NAME, nullptr}, {PART_TEXT, u" is not a child of this node."}}},
    {10, true, 2, {{PART_NAME, nullptr}, {PART_TEXT, u" cannot be a child of this node."}}},
    {11, true, 2, {{PART_TEXT, u"Cannot set a value on node type"}, {PART_TAIL, nullptr}}},
    {12, true, 1, {{PART_TEXT, u"startDocument() must be called just after setOutput()."}}},
    {13, true, 1, {{PART_TEXT, u"attribute() must be called just after startTag()."}}},
    {14, true, 1, {{PART_TEXT, u"Unexpected endTag()."}}},
    {15, true, 5, {{PART_TEXT, u"End tag '"}, {PART_DETAIL, nullptr}, {PART_TEXT, u"' does not match the start tag '"}, {PART_DETAIL2, nullptr}, {PART_TEXT, u"'."}}},
    {16, true, 1, {{PART_TEXT, u"Unexpected docdecl()."}}},
    {17, true, 1, {{PART_TEXT, u"Processing instruction data cannot contain '?>'."}}},
    {18, true, 1, {{PART_TEXT, u"Unsupported node type."}}},
    {67, false, 2, {{PART_TEXT, u"Cannot open file: "}, {PART_DETAIL, nullptr}}},
    {68, false, 2, {{PART_TEXT, u"Unexpected end of input stream"}, {PART_TAIL, nullptr}}},
    {69, false, 1, {{PART_TEXT, u"Output stream is not set."}}},
    {70, false, 2, {{PART_TEXT, u"Input stream error"}, {PART_TAIL, nullptr}}},
    {71, false, 1, {{PART_TEXT, u"Output stream error."}}},
    {77, false, 2, {{PART_TEXT, u"Cannot remove temporary file: "}, {PART_DETAIL, nullptr}}},
    {78, false, 2, {{PART_TEXT, u"Cannot create temporary file: "}, {PART_DETAIL, nullptr}}},
    {517, false, 2, {{PART_TEXT, u"Cannot open file: "}, {PART_DETAIL, nullptr}}},
};

const CommonErrorMessage kCommonErrorDefault =
    {0, true, 1, {{PART_TEXT, u"ZtErrorCodeCOMMON"}}};

} // namespace ZtCommonNS
