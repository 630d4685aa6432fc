/*
 * Answers type queries of the root classes by numeric id, a derived class also accepting its
 * base's id, and releases the library's shared state.
 */
#include "ZtCommon.h"

#include <unicode/uclean.h>

#include "ZtLang.h"
#include "ZtNameTable.h"
#include "ZtUri.h"
#include "ZtUtil.h"

namespace ZtCommonNS {

ZtObjectBase::~ZtObjectBase() {}

bool ZtObjectBase::isA(unsigned id) const
{
    return id == ZtObjectBase::TYPE_ID;
}

ZtRCObject::~ZtRCObject() {}

bool ZtRCObject::isA(unsigned id) const
{
    return id == ZtRCObject::TYPE_ID || id == ZtObjectBase::TYPE_ID;
}

void initialize() {}

void cleanup()
{
    ZtNameTable::cleanup();
    ZtUri::cleanup();
    ZtUtil::cleanup();
    ZtLang::cleanup();
    // ICU expects its objects to be gone by now, so this stays last.
    u_cleanup();
}

} // namespace ZtCommonNS
