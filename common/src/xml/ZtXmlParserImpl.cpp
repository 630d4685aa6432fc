#include "ZtXmlParserImpl.h"

#include <unicode/utf16.h>

#include "ZtChar.h"
#include "ZtNameTable.h"

namespace ZtCommonNS {

ZtName ZtXmlParserImpl::readNCName(const UnicodeString& text, int& pos)
{
    int32_t length = text.length();
    if (pos < 0 || pos >= length)
        return ZtName();
    const UChar* s = text.getBuffer();
    int32_t i = pos;
    UChar32 c;
    U16_NEXT(s, i, length, c);
    if (!ZtChar::isNCNameStartChar(c))
        return ZtName();
    int32_t end = i;
    while (end < length) {
        int32_t next = end;
        U16_NEXT(s, next, length, c);
        if (!ZtChar::isNCNameChar(c))
            break;
        end = next;
    }
    // Builtin names (the usual case) are found without building a string.
    ZtNameEnum id = ZtNameTable::getBuiltinNameEnum(s + pos, end - pos);
    ZtName name = id ? ZtName(id) : ZtName(UnicodeString(s + pos, end - pos));
    pos = end;
    return name;
}

bool ZtXmlParserImpl::skipWhitespace(const UnicodeString& text, int& pos)
{
    int32_t length = text.length();
    if (pos < 0 || pos >= length)
        return false;
    int32_t start = pos;
    while (pos < length && ZtChar::isWhitespace(text.charAt(pos)))
        ++pos;
    return pos > start;
}

} // namespace ZtCommonNS
