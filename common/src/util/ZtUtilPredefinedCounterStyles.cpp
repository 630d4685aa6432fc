#include "ZtUtil.h"

#include <cstring>
#include <memory>
#include <string>

#include "ZtNameTable.h"
#include "ZtUtilCounterStyleTable.h"
#include "ZtUtilInternal.h"

namespace ZtCommonNS {

std::map<ZtName, const ZtUtil::CounterStyle*>* ZtUtil::s_predefinedCounterStyles = nullptr;

namespace {

const PredefinedCounterStyleDef* findDefinition(const UnicodeString& name)
{
    // Every predefined name is ASCII; anything else has no style.
    std::string key;
    for (int32_t i = 0; i < name.length(); ++i) {
        UChar c = name.charAt(i);
        if (c == 0 || c > 0x7E)
            return nullptr;
        key.push_back(static_cast<char>(c));
    }
    int low = 0;
    int high = kPredefinedCounterStyleCount;
    while (low < high) {
        int mid = low + (high - low) / 2;
        int order =
            std::strcmp(key.c_str(), kCounterStyleNames + kPredefinedCounterStyles[mid].name);
        if (order == 0)
            return &kPredefinedCounterStyles[mid];
        if (order < 0)
            high = mid;
        else
            low = mid + 1;
    }
    return nullptr;
}

ZtUtil::CounterStyle* buildStyle(const PredefinedCounterStyleDef& def)
{
    typedef ZtUtil::CounterStyle::Symbol Symbol;
    std::unique_ptr<ZtUtil::CounterStyle> style(new ZtUtil::CounterStyle(ZtName(def.system)));
    auto text = [](uint32_t offset) { return UnicodeString(kCounterStyleTexts + offset); };
    if (def.symbols >= 0) {
        for (const uint32_t* s = kCounterStyleSymbols + def.symbols; *s != kCounterStyleListEnd;
             ++s)
            style->addSymbol(Symbol(text(*s)));
    }
    for (int32_t i = 0; i < def.tupleCount; ++i) {
        const AdditiveTupleDef& tuple = kCounterStyleTuples[def.tuples + i];
        style->addAdditiveSymbol(tuple.weight, Symbol(text(tuple.text)));
    }
    if (def.suffix >= 0)
        style->setSuffix(Symbol(text(static_cast<uint32_t>(def.suffix))));
    if (def.negative >= 0)
        style->setNegative(Symbol(text(static_cast<uint32_t>(def.negative))), Symbol());
    style->setFallback(ZtName(def.fallback));
    style->setFirst(def.first);
    if (def.hasRange)
        style->addRange(def.rangeLower, def.rangeUpper);
    style->setPredefined(true);
    return style.release();
}

} // namespace

const ZtUtil::CounterStyle* ZtUtil::getPredefinedCounterStyle(ZtName name, void* context)
{
    (void)context;
    // Lower-cased in the root locale: the style names are ASCII, and a host
    // locale such as Turkish must not turn "DISC" into anything but "disc".
    UnicodeString lower(ZtNameTable::getSharedNameString(name.getID()));
    lower.toLower(Locale::getRoot());
    ZtName key(lower);

    // The map is searched and extended under the global lock: a search must
    // not meet an insertion of another thread.
    {
        ZtMutex guard;
        if (!s_predefinedCounterStyles)
            s_predefinedCounterStyles = new std::map<ZtName, const CounterStyle*>();
        auto it = s_predefinedCounterStyles->find(key);
        if (it != s_predefinedCounterStyles->end())
            return it->second;
    }
    // Built outside the lock; when another thread inserted the same name
    // meanwhile, its entry wins and this style is discarded.
    const PredefinedCounterStyleDef* def = findDefinition(lower);
    std::unique_ptr<CounterStyle> style(def ? buildStyle(*def) : nullptr);
    ZtMutex guard;
    if (!s_predefinedCounterStyles)
        s_predefinedCounterStyles = new std::map<ZtName, const CounterStyle*>();
    auto inserted = s_predefinedCounterStyles->emplace(key, style.get());
    if (inserted.second)
        style.release();
    return inserted.first->second;
}

void ZtUtilInternal::freePredefinedCounterStyles()
{
    std::map<ZtName, const ZtUtil::CounterStyle*>*& map = ZtUtil::s_predefinedCounterStyles;
    if (!map)
        return;
    for (auto& entry : *map)
        delete entry.second;
    delete map;
    map = nullptr;
}

} // namespace ZtCommonNS
