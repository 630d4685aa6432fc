#include "ZtUtilNumbering.h"

#include <memory>

namespace ZtCommonNS {

AlphabetMap* s_upperAlphabetLatin = nullptr;
AlphabetMap* s_lowerAlphabetLatin = nullptr;
AlphabetMap* s_upperAlphabetGreek = nullptr;
AlphabetMap* s_lowerAlphabetGreek = nullptr;
AlphabetMap* s_upperAlphabetCyrillic = nullptr;
AlphabetMap* s_lowerAlphabetCyrillic = nullptr;

namespace {

// Set (with release ordering) once all six maps are in place; never cleared.
bool s_alphabetsLoaded = false;

void loadAlphabets()
{
    // Built aside and published together, so that a failure half-way leaves
    // nothing behind and a later call builds them again.
    std::unique_ptr<AlphabetMap> maps[6];
    for (auto& map : maps)
        map.reset(new AlphabetMap());
    for (const LanguageAlphabet& row : kLanguageAlphabets) {
        ZtLang key(row.language);
        int index = 2 * static_cast<int>(row.script);
        if (row.upper)
            maps[index]->emplace(key, UnicodeString(row.upper));
        if (row.lower)
            maps[index + 1]->emplace(key, UnicodeString(row.lower));
    }
    s_upperAlphabetLatin = maps[0].release();
    s_lowerAlphabetLatin = maps[1].release();
    s_upperAlphabetGreek = maps[2].release();
    s_lowerAlphabetGreek = maps[3].release();
    s_upperAlphabetCyrillic = maps[4].release();
    s_lowerAlphabetCyrillic = maps[5].release();
}

void freeMap(AlphabetMap*& map)
{
    delete map;
    map = nullptr;
}

} // namespace

void ensureAlphabets()
{
    ZtSemaphore semaphore(s_alphabetsLoaded);
    if (!__atomic_load_n(&s_alphabetsLoaded, __ATOMIC_ACQUIRE))
        loadAlphabets();
}

bool alphabetsLoaded()
{
    return __atomic_load_n(&s_alphabetsLoaded, __ATOMIC_ACQUIRE);
}

void freeAlphabets()
{
    freeMap(s_upperAlphabetLatin);
    freeMap(s_lowerAlphabetLatin);
    freeMap(s_upperAlphabetGreek);
    freeMap(s_lowerAlphabetGreek);
    freeMap(s_upperAlphabetCyrillic);
    freeMap(s_lowerAlphabetCyrillic);
}

} // namespace ZtCommonNS
