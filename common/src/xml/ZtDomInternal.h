#ifndef ZTDOMINTERNAL_H
#define ZTDOMINTERNAL_H

#include "ZtCommon.h"
#include "ZtMutex.h"
#include "ZtName.h"
#include "ZtPtr.h"

#include <memory>
#include <vector>

#include "ZtTextNode.h"

namespace ZtCommonNS {

class ZtNode;

// An attribute as the tree builder read it: its names, and its value as
// text or, for a value of long runs of white space, as those runs.
struct LoadedAttribute {
    ZtName namespaceUri;
    ZtName prefix;
    ZtName localName;
    UnicodeString value;
    std::unique_ptr<std::vector<ZtTextRun>> runs;
};

// The attributes of one start tag, in document order, a name read twice
// already in its first place (see ZtElement).
struct LoadedAttributes {
    std::vector<LoadedAttribute> list;
};

// Splits a qualified name at its first colon: the prefix is the text before
// it unless the colon comes first, the local name the text after it (the
// whole name without a colon).
void splitQualifiedName(ZtName qualifiedName, ZtName& prefix, ZtName& localName);

// "prefix:localName", or localName alone when prefix is empty.
UnicodeString qualifiedNameText(ZtName prefix, ZtName localName);

// Whether name is "prefix:localName" (or localName when prefix is empty),
// compared as text without interning anything.
bool qualifiedNameEquals(ZtName name, ZtName prefix, ZtName localName);

// The namespace bound to prefix as seen from element: the element's own
// name (unless skipOwnName is set or it is a plain Element), its namespace
// declarations, then those of its element ancestors. The plain Element
// resolves its own namespace with skipOwnName set.
ZtName resolveNamespace(const ZtNode* element, ZtName prefix, bool skipOwnName);

// A pointer that takes over one reference the caller already holds on
// object (the count is unchanged in the end).
template <class T> ZtPtr<T> adoptReference(T* object)
{
    ZtPtr<T> held(object);
    if (object)
        ZtMutex::interlockedDecrement(object->refCount());
    return held;
}

} // namespace ZtCommonNS

#endif
