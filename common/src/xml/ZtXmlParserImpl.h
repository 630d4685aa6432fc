#ifndef ZTXMLPARSERIMPL_H
#define ZTXMLPARSERIMPL_H

#include "ZtCommon.h"
#include "ZtName.h"

namespace ZtCommonNS {

// The pull parser's implementation, private to the library (users obtain a
// parser through the XML utility factory). So far it holds the name and
// white-space readers that the value parser shares with it.
class ZtXmlParserImpl {
public:
    // When the code point at pos starts an NCName, reads the whole NCName,
    // moves pos behind it (by whole code points) and returns it interned;
    // otherwise returns the empty name and leaves pos unchanged.
    static ZtName readNCName(const UnicodeString& text, int& pos);
    // Moves pos over TAB, LF, CR and SPACE; true when it moved at least once.
    static bool skipWhitespace(const UnicodeString& text, int& pos);
};

} // namespace ZtCommonNS

#endif
