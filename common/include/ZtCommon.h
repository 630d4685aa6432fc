#ifndef ZTCOMMON_H
#define ZTCOMMON_H

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "ZtMutex.h"

namespace ZtCommonNS {

using icu::Locale;
using icu::UnicodeString;

// The host may call this before first use; everything the library needs is
// built when it is loaded, so it does nothing.
void initialize();

// Releases the library's process-wide tables and ICU's caches at the end of
// the process. No other thread may use the library (or ICU) while or after
// it runs.
void cleanup();

// Root of every library object: a fixed 32-bit type number per class, a type
// test against the numbers of the class and its bases, and the class name.
class ZtObjectBase {
public:
    static constexpr unsigned TYPE_ID = 0xDF537371u;

    virtual ~ZtObjectBase();
    virtual unsigned getTypeID() const = 0;
    virtual bool isA(unsigned id) const;
    virtual UnicodeString getTypeName() const = 0;
};

// Root of every shared, reference-counted object. A new object has count 0;
// holders add and drop references through ZtMutex::interlockedIncrement and
// interlockedDecrement, and the drop that leaves the count at 0 or below
// deletes the object.
class ZtRCObject : public ZtObjectBase {
public:
    static constexpr unsigned TYPE_ID = 0xD18D040Au;

    ZtRCObject() : m_refCount(0) {}
    // A copy is a new object with no holders of its own.
    ZtRCObject(const ZtRCObject&) : ZtObjectBase(), m_refCount(0) {}
    ZtRCObject& operator=(const ZtRCObject&) { return *this; }
    ~ZtRCObject() override;

    unsigned getTypeID() const override = 0;
    bool isA(unsigned id) const override;
    UnicodeString getTypeName() const override = 0;

    // Adds one reference; returns the new count.
    int addRef() const { return ZtMutex::interlockedIncrement(m_refCount); }
    // Drops one reference and deletes the object when the count is then 0
    // or below; returns the new count.
    int release() const
    {
        int n = ZtMutex::interlockedDecrement(m_refCount);
        if (n <= 0)
            delete this;
        return n;
    }
    int getRefCount() const { return __atomic_load_n(&m_refCount, __ATOMIC_RELAXED); }

    // The count itself, for holders that follow the two rules above by hand.
    int& refCount() const { return m_refCount; }

private:
    mutable int m_refCount;
};

} // namespace ZtCommonNS

#endif
