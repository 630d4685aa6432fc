/*
 * Takes qualified names apart and puts them together. Splitting interns the pieces it cuts out,
 * while comparing works on the shared strings in place, so a lookup adds nothing to the name
 * table.
 */
#include "ZtDomInternal.h"

#include "ZtNameTable.h"

namespace ZtCommonNS {

void splitQualifiedName(ZtName qualifiedName, ZtName& prefix, ZtName& localName)
{
    const UnicodeString& text = ZtNameTable::getSharedNameString(qualifiedName.getID());
    int32_t colon = text.indexOf(static_cast<UChar>(u':'));
    if (colon < 0) {
        prefix = ZtName();
        localName = qualifiedName;
        return;
    }
    // "a:b:c" gives "a" and "b:c", since only the first colon counts; ":x" gives an empty prefix
    // and "x".
    prefix = colon > 0 ? ZtName(UnicodeString(text, 0, colon)) : ZtName();
    localName = ZtName(UnicodeString(text, colon + 1));
}

UnicodeString qualifiedNameText(ZtName prefix, ZtName localName)
{
    if (prefix.isEmpty())
        return localName.toString();
    UnicodeString text(prefix.toString());
    text.append(static_cast<UChar>(u':'));
    text.append(localName.toString());
    return text;
}

bool qualifiedNameEquals(ZtName name, ZtName prefix, ZtName localName)
{
    if (prefix.isEmpty())
        return name == localName;
    const UnicodeString& text = ZtNameTable::getSharedNameString(name.getID());
    const UnicodeString& p = ZtNameTable::getSharedNameString(prefix.getID());
    const UnicodeString& l = ZtNameTable::getSharedNameString(localName.getID());
    int32_t pl = p.length();
    // For "x" and "id" the text must be 1 + 1 + 2 = 4 long with the colon at index 1; the length
    // test comes first and keeps the later offsets inside the text.
    return text.length() == pl + 1 + l.length() && text.charAt(pl) == u':' &&
           text.compare(0, pl, p) == 0 && text.compare(pl + 1, l.length(), l) == 0;
}

} // namespace ZtCommonNS
