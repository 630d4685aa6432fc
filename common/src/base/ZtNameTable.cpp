#include "ZtNameTable.h"

#include <cstring>

#include "ZtInitOrder.h"
#include "ZtNameTableBuiltin.h"
#include "ZtString.h"
#include "ZtUtil.h"

namespace ZtCommonNS {

namespace {

// Builtin names are looked up through an open-addressing hash index over the
// constant texts: every XML element and attribute name passes through it, so
// a hit costs one hash and usually one comparison, with no lock and no
// allocation. The index is computed by the compiler: loading the library
// builds nothing for it.
constexpr uint32_t kSlotCount = 8192; // more than twice the builtin count
constexpr uint32_t kSlotMask = kSlotCount - 1;

constexpr uint32_t hashUnits(const char16_t* s, int32_t len)
{
    uint32_t h = 2166136261u;
    for (int32_t i = 0; i < len; ++i) {
        h ^= s[i];
        h *= 16777619u;
    }
    return h;
}

struct BuiltinIndex {
    uint32_t start[kBuiltinNameCount] = {}; // offset of each text in the blob
    uint8_t length[kBuiltinNameCount] = {};
    uint16_t slots[kSlotCount] = {};
    int32_t maxLength = 0;
    uint32_t blobEnd = 0;
};

constexpr bool sameText(const char16_t* a, const char16_t* b, int32_t len)
{
    for (int32_t i = 0; i < len; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

constexpr BuiltinIndex makeBuiltinIndex()
{
    BuiltinIndex x;
    uint32_t at = 0;
    for (int id = 0; id < kBuiltinNameCount; ++id) {
        uint32_t len = 0;
        while (kBuiltinNameBlob[at + len] != 0)
            ++len;
        x.start[id] = at;
        x.length[id] = static_cast<uint8_t>(len);
        if (static_cast<int32_t>(len) > x.maxLength)
            x.maxLength = static_cast<int32_t>(len);
        at += len + 1;
    }
    x.blobEnd = at;
    // Ascending ids; an insertion never replaces an existing text (the
    // builtin texts are all distinct, so none is ever skipped).
    for (int id = 1; id < kBuiltinNameCount; ++id) {
        const char16_t* text = kBuiltinNameBlob + x.start[id];
        const int32_t len = x.length[id];
        uint32_t i = hashUnits(text, len) & kSlotMask;
        bool known = false;
        while (uint16_t other = x.slots[i]) {
            if (x.length[other] == len && sameText(kBuiltinNameBlob + x.start[other], text, len))
                known = true;
            i = (i + 1) & kSlotMask;
        }
        if (!known)
            x.slots[i] = static_cast<uint16_t>(id);
    }
    return x;
}

constexpr BuiltinIndex kBuiltin = makeBuiltinIndex();
static_assert(kBuiltin.blobEnd + 1 == sizeof kBuiltinNameBlob / sizeof kBuiltinNameBlob[0],
              "the blob holds exactly the builtin texts");
static_assert(kBuiltin.maxLength < 256, "lengths fit a byte");

// The builtin texts as strings, read-only aliases of the blob, made on the
// first request for one: building all of them costs 180 KB of written
// memory, which processes that never ask for a text need not pay.
const UnicodeString& builtinString(ZtNameEnum id)
{
    struct Strings {
        Strings()
        {
            for (int i = 1; i < kBuiltinNameCount; ++i)
                texts[i].setTo(true, kBuiltinNameBlob + kBuiltin.start[i], kBuiltin.length[i]);
        }
        UnicodeString texts[kBuiltinNameCount];
    };
    static const Strings strings;
    return strings.texts[id];
}

std::atomic<ZtNameTable*> s_sharedNameTable(nullptr);

ZtNameEnum lookupBuiltin(const UChar* text, int32_t len)
{
    if (len <= 0 || len > kBuiltin.maxLength)
        return 0;
    uint32_t i = hashUnits(text, len) & kSlotMask;
    while (uint16_t id = kBuiltin.slots[i]) {
        if (kBuiltin.length[id] == len &&
            std::memcmp(kBuiltinNameBlob + kBuiltin.start[id], text,
                        static_cast<size_t>(len) * sizeof(UChar)) == 0)
            return id;
        i = (i + 1) & kSlotMask;
    }
    return 0;
}

ZtNameEnum lookupBuiltin(const UnicodeString& text)
{
    return lookupBuiltin(text.getBuffer(), text.length());
}

} // namespace

ZtLock ZtNameTable::s_sharedNameTableLock ZT_INIT_NAMES;

NameTableInitializer::NameTableInitializer() {}

void NameTableInitializer::cleanup()
{
    ZtNameTable* table;
    {
        ZtMutex guard(&ZtNameTable::s_sharedNameTableLock);
        table = s_sharedNameTable.exchange(nullptr);
    }
    delete table;
}

ZtNameTable::ZtNameTable() : m_lastId(FIRST_DYNAMIC_ID - 1) {}

ZtNameTable::~ZtNameTable()
{
    ZtNameTable* self = this;
    s_sharedNameTable.compare_exchange_strong(self, nullptr);
}

unsigned ZtNameTable::getTypeID() const
{
    return TYPE_ID;
}

bool ZtNameTable::isA(unsigned id) const
{
    return id == TYPE_ID || id == ZtRCObject::TYPE_ID || id == ZtObjectBase::TYPE_ID;
}

UnicodeString ZtNameTable::getTypeName() const
{
    return UnicodeString("ZtNameTable", -1, US_INV);
}

ZtNameEnum ZtNameTable::getNameEnum(const UnicodeString& text)
{
    if (text.length() == 0)
        return 0;
    if (ZtNameEnum id = lookupBuiltin(text))
        return id;
    ZtMutex guard(&s_sharedNameTableLock);
    return getNonBuiltinNameEnumMutexed(text);
}

ZtNameEnum ZtNameTable::getNonBuiltinNameEnumMutexed(const UnicodeString& text)
{
    if (text.length() == 0)
        return 0;
    auto it = m_map.find(text);
    if (it != m_map.end())
        return it->second;
    // Store the text first: if the map insertion fails, the text is taken
    // back and the table stays as it was.
    ZtNameEnum id = m_lastId + 1;
    m_texts.push_back(text);
    try {
        m_map.emplace(text, id);
    } catch (...) {
        m_texts.pop_back();
        throw;
    }
    m_lastId = id;
    return id;
}

const UnicodeString& ZtNameTable::getNameString(ZtNameEnum id) const
{
    if (id <= 0 || id > m_lastId)
        return builtinString(0);
    if (id < FIRST_DYNAMIC_ID)
        return builtinString(id);
    return m_texts[static_cast<size_t>(id - FIRST_DYNAMIC_ID)];
}

ZtNameEnum ZtNameTable::lookupName(const UnicodeString& text) const
{
    if (text.length() == 0)
        return 0;
    if (ZtNameEnum id = lookupBuiltin(text))
        return id;
    auto it = m_map.find(text);
    return it == m_map.end() ? 0 : it->second;
}

ZtNameTable* ZtNameTable::createSharedLocked()
{
    ZtNameTable* table = s_sharedNameTable.load(std::memory_order_acquire);
    if (!table) {
        table = new ZtNameTable();
        // The table holds one reference of its own until the clean-up, so
        // neither the last document's release nor a ZtPtr ever deletes it
        // while other threads may still read its ids and texts.
        table->addRef();
        s_sharedNameTable.store(table, std::memory_order_release);
    }
    return table;
}

ZtNameEnum ZtNameTable::getSharedNameEnum(const UnicodeString& text)
{
    if (text.length() == 0)
        return 0;
    if (ZtNameEnum id = lookupBuiltin(text))
        return id;
    ZtMutex guard(&s_sharedNameTableLock);
    return createSharedLocked()->getNonBuiltinNameEnumMutexed(text);
}

const UnicodeString& ZtNameTable::getSharedNameString(ZtNameEnum id)
{
    if (id <= 0)
        return builtinString(0);
    if (id < FIRST_DYNAMIC_ID)
        return builtinString(id);
    ZtMutex guard(&s_sharedNameTableLock);
    ZtNameTable* table = s_sharedNameTable.load(std::memory_order_acquire);
    if (!table || id > table->m_lastId)
        return builtinString(0);
    return table->m_texts[static_cast<size_t>(id - FIRST_DYNAMIC_ID)];
}

ZtNameEnum ZtNameTable::getBuiltinNameEnum(const UnicodeString& text)
{
    return lookupBuiltin(text);
}

ZtNameEnum ZtNameTable::getBuiltinNameEnum(const UChar* text, int32_t length)
{
    if (!text)
        return 0;
    return lookupBuiltin(text, length);
}

const UnicodeString& ZtNameTable::getBuiltinNameString(ZtNameEnum id)
{
    if (id <= 0 || id >= FIRST_DYNAMIC_ID)
        return builtinString(0);
    return builtinString(id);
}

ZtNameTable* ZtNameTable::getSharedNameTable()
{
    if (ZtNameTable* table = s_sharedNameTable.load(std::memory_order_acquire))
        return table;
    ZtMutex guard(&s_sharedNameTableLock);
    return createSharedLocked();
}

ZtNameTable* ZtNameTable::addRefSharedNameTable()
{
    ZtMutex guard(&s_sharedNameTableLock);
    ZtNameTable* table = createSharedLocked();
    table->addRef();
    return table;
}

void ZtNameTable::releaseSharedNameTable()
{
    ZtMutex guard(&s_sharedNameTableLock);
    ZtNameTable* table = s_sharedNameTable.load(std::memory_order_acquire);
    // The table's own reference is never dropped here: a release without a
    // matching addRefSharedNameTable is ignored instead of deleting a table
    // that other threads still read.
    if (table && table->getRefCount() > 1)
        ZtMutex::interlockedDecrement(table->refCount());
}

void ZtNameTable::setupSharedNameTable()
{
    ZtMutex guard(&s_sharedNameTableLock);
    createSharedLocked();
}

void ZtNameTable::cleanup()
{
    ZtMutex guard;
    NameTableInitializer::cleanup();
}

// Lives here rather than beside the other ZtName members because it works
// on the shared table under its lock.
ZtName ZtName::generateID(const UnicodeString& prefix)
{
    // The whole operation holds the table's lock, so the number in the text
    // is the id the name receives and two threads never build the same text.
    ZtMutex guard(&ZtNameTable::s_sharedNameTableLock);
    ZtNameTable* table = ZtNameTable::createSharedLocked();
    UnicodeString head(static_cast<UChar>(u'-'));
    head.append(prefix.length() > 0 ? prefix : UnicodeString(static_cast<UChar>(u'N')));
    // A text interned by hand earlier could already be the candidate; the
    // number then moves on so that the result is always a new name.
    long long n = static_cast<long long>(table->getLastID()) + 1;
    UnicodeString text;
    do {
        text = head;
        text.append(ZtUtil::toString(n));
        ++n;
    } while (table->lookupName(text) != 0);
    return ZtName(table->getNonBuiltinNameEnumMutexed(text));
}

} // namespace ZtCommonNS
