#ifndef ZTCOMMONERROR_H
#define ZTCOMMONERROR_H

#include "ZtCommon.h"
#include "ZtString.h"

namespace ZtCommonNS {

// Codes of the common library's own errors.
enum ZtErrorCodeCOMMON : int {
    ZtCOMMON_ERR_OUT_OF_MEMORY = 1,          // from std::bad_alloc
    ZtCOMMON_ERR_STD_EXCEPTION = 2,          // from another std::exception
    ZtCOMMON_ERR_NULL_ARGUMENT = 3,
    ZtCOMMON_ERR_OUT_OF_RANGE = 4,
    ZtCOMMON_ERR_WRONG_DOCUMENT = 6,         // node created by another document
    ZtCOMMON_ERR_NOT_ATTRIBUTE = 7,
    ZtCOMMON_ERR_ATTRIBUTE_IN_USE = 8,       // attribute of another element
    ZtCOMMON_ERR_NOT_CHILD = 9,
    ZtCOMMON_ERR_HIERARCHY = 10,             // a node that cannot be a child there
    ZtCOMMON_ERR_NODE_VALUE = 11,            // node value cannot be set
    ZtCOMMON_ERR_SERIALIZER_ORDER = 12,      // document not started after setOutput
    ZtCOMMON_ERR_ATTRIBUTE_OUTSIDE_TAG = 13,
    ZtCOMMON_ERR_UNEXPECTED_END_TAG = 14,
    ZtCOMMON_ERR_END_TAG_MISMATCH = 15,
    ZtCOMMON_ERR_UNEXPECTED_DOCDECL = 16,
    ZtCOMMON_ERR_PI_DATA = 17,               // processing-instruction data holding "?>"
    ZtCOMMON_ERR_UNSUPPORTED_NODE = 18,
    ZtCOMMON_ERR_OPEN_FILE = 67,
    ZtCOMMON_ERR_END_OF_INPUT = 68,
    ZtCOMMON_ERR_NO_OUTPUT_STREAM = 69,
    ZtCOMMON_ERR_INPUT_STREAM = 70,
    ZtCOMMON_ERR_OUTPUT_STREAM = 71,
    ZtCOMMON_ERR_REMOVE_TEMP_FILE = 77,
    ZtCOMMON_ERR_CREATE_TEMP_FILE = 78,
    ZtCOMMON_WARN_OPEN_FILE = 517            // 0x205: 5 with the warning bit
};

// Operations that raise common errors; getCommonErrorSource gives their text.
enum ZtCommonErrorSource : int {
    ZtSRC_ZtDocument_loadNextNode = 0,
    ZtSRC_ZtDocument_doSave = 1,
    ZtSRC_AttrNodeMap_setNamedItem = 2,
    ZtSRC_AttrNodeMap_setNamedItemNS = 3,
    ZtSRC_ZtElement_removeAttributeNode = 4,
    ZtSRC_ZtNode_setNodeValue = 5,
    ZtSRC_ZtNode_insertBefore = 6,
    ZtSRC_ZtNode_replaceChild = 7,
    ZtSRC_ZtNode_removeChild = 8,
    ZtSRC_ZtNode_appendChild = 9,
    ZtSRC_ZtXmlParserImpl_checkStream = 10,
    ZtSRC_ZtXmlParserImpl_pushStream = 11,
    ZtSRC_ZtXmlParserImpl_setInput = 12,
    ZtSRC_ZtXmlParserImpl_isWhitespace = 13,
    ZtSRC_ZtXmlParserImpl_isEmptyElementTag = 14,
    ZtSRC_ZtXmlParserImpl_getAttributeNamespace = 15,
    ZtSRC_ZtXmlParserImpl_getAttributeName = 16,
    ZtSRC_ZtXmlParserImpl_getAttributePrefix = 17,
    ZtSRC_ZtXmlParserImpl_getAttributeValue = 18,
    ZtSRC_ZtXmlSerializerImpl_setOutput = 19,
    ZtSRC_ZtXmlSerializerImpl_startDocumen = 20,
    ZtSRC_ZtXmlSerializerImpl_attributeSub = 21,
    ZtSRC_ZtXmlSerializerImpl_endTagt = 22,
    ZtSRC_NONE_23 = 23,
    ZtSRC_ZtXmlSerializerImpl_checkStream = 24,
    ZtSRC_ZtMSXmlParser = 25,
    ZtSRC_ZtTempFile = 26,
    ZtSRC_ZtXmlSerializerImpl_processingInstruction = 27,
};

// "ZtCommonNS::" followed by the operation's name; the empty text for a
// value without a name (negative ones included).
UnicodeString getCommonErrorSource(ZtCommonErrorSource source);

// Builds the message of code from detail (and detail2, used by code 15) and
// throws ZtError(code, message, getCommonErrorSource(source), -1, -1, empty).
[[noreturn]] void throwCommonError(ZtErrorCodeCOMMON code, ZtCommonErrorSource source,
                                   const UnicodeString& detail = ZtEmptyString::EMPTY_VALUE,
                                   const UnicodeString& detail2 = ZtEmptyString::EMPTY_VALUE);

} // namespace ZtCommonNS

#endif
