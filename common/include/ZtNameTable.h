#ifndef ZTNAMETABLE_H
#define ZTNAMETABLE_H

#include <deque>
#include <unordered_map>

#include "ZtCommon.h"
#include "ZtName.h"

namespace ZtCommonNS {

// A table of dynamic names (ids from 2842 on). The library keeps one shared
// table for the whole process; it is created on first need and lives until
// the library's clean-up, so the ids and the text references it hands out
// stay valid for every thread until then.
class ZtNameTable : public ZtRCObject {
public:
    static constexpr unsigned TYPE_ID = 0xDF2E12FAu;
    static constexpr ZtNameEnum FIRST_DYNAMIC_ID = 2842;

    // An empty table whose next id is 2842.
    ZtNameTable();
    ~ZtNameTable() override;

    unsigned getTypeID() const override;
    bool isA(unsigned id) const override;
    UnicodeString getTypeName() const override;

    // The id of text, interning it in this table when it is neither builtin
    // nor known (under s_sharedNameTableLock).
    ZtNameEnum getNameEnum(const UnicodeString& text);
    // The id of text in this table, adding it when absent; the caller holds
    // s_sharedNameTableLock.
    ZtNameEnum getNonBuiltinNameEnumMutexed(const UnicodeString& text);
    // The text of an id as this table knows it; the empty text otherwise.
    // No lock: only for a table no other thread changes at the same time.
    const UnicodeString& getNameString(ZtNameEnum id) const;
    // The id of text without adding anything; no lock, as getNameString.
    ZtNameEnum lookupName(const UnicodeString& text) const;
    // The highest id assigned so far (2841 in a new table).
    ZtNameEnum getLastID() const { return m_lastId; }

    // The id of text, interning it in the shared table (created when
    // needed). Builtin names are found without any lock.
    static ZtNameEnum getSharedNameEnum(const UnicodeString& text);
    // The text of any id; the empty text for an id no table holds. The
    // reference stays valid until the library's clean-up.
    static const UnicodeString& getSharedNameString(ZtNameEnum id);
    // The builtin id of text, or 0.
    static ZtNameEnum getBuiltinNameEnum(const UnicodeString& text);
    static ZtNameEnum getBuiltinNameEnum(const UChar* text, int32_t length);
    // The builtin text of ids 1 to 2841, else the empty text.
    static const UnicodeString& getBuiltinNameString(ZtNameEnum id);
    // The shared table, created when there is none; adds no reference.
    static ZtNameTable* getSharedNameTable();
    // The shared table with one reference added for the caller.
    static ZtNameTable* addRefSharedNameTable();
    // Drops one reference taken with addRefSharedNameTable. The table stays
    // alive (until cleanup) when the last holder lets go.
    static void releaseSharedNameTable();
    // Creates the shared table when there is none; adds no reference.
    static void setupSharedNameTable();
    // Deletes the shared table whatever its reference count (library
    // clean-up; no other thread may use names while or after it runs).
    static void cleanup();

    // Guards the shared table's pointer and contents.
    static ZtLock s_sharedNameTableLock;

private:
    friend class NameTableInitializer;
    friend class ZtName;

    struct TextHash {
        size_t operator()(const UnicodeString& s) const { return static_cast<size_t>(s.hashCode()); }
    };

    static ZtNameTable* createSharedLocked();

    std::unordered_map<UnicodeString, ZtNameEnum, TextHash> m_map;
    // Texts in id order; a deque never moves stored elements, so references
    // handed out stay valid while the table grows.
    std::deque<UnicodeString> m_texts;
    ZtNameEnum m_lastId;
};

// Its cleanup() discards the shared table (the builtin name index is a
// constant of the library and needs no building).
class NameTableInitializer {
public:
    NameTableInitializer();
    static void cleanup();
};

} // namespace ZtCommonNS

#endif
