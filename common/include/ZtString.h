#ifndef ZTSTRING_H
#define ZTSTRING_H

#include <string>

#include "ZtCommon.h"

namespace ZtCommonNS {

// The shared empty string: the default of every optional string argument
// and entry 0 of the builtin name table.
class ZtEmptyString : public UnicodeString {
public:
    ZtEmptyString() {}
    ~ZtEmptyString() override;

    static const ZtEmptyString EMPTY_VALUE;
    static const UnicodeString& getEmptyString() { return EMPTY_VALUE; }
};

// The shared bogus string ("no string at all") that string readers return on
// failure; callers test isBogus().
class ZtBogusString : public UnicodeString {
public:
    ZtBogusString() { setToBogus(); }
    ~ZtBogusString() override;

    static const ZtBogusString BOGUS_VALUE;
};

// A string that keeps a cached conversion of itself to one multibyte
// character set. Repeated requests for the same charset on unchanged text
// cost one string comparison. Not for concurrent use: getMBString may
// rewrite the cache.
class ZtCStr : public UnicodeString {
public:
    ZtCStr() : m_hasCache(false) {}
    ZtCStr(const UnicodeString& text) : UnicodeString(text), m_hasCache(false) {}
    // Decodes NUL-terminated bytes from charset (null means "UTF-8"; a null
    // text is empty) and keeps the bytes as the cached form for that charset.
    ZtCStr(const char* bytes, const char* charset)
        : UnicodeString(bytes ? bytes : "", charset ? charset : "UTF-8"),
          m_mbString(bytes ? bytes : ""),
          m_charset(charset ? charset : "UTF-8"),
          m_hasCache(true),
          m_convertedText(*static_cast<UnicodeString*>(this))
    {
    }
    ZtCStr(const ZtCStr&) = default;
    ZtCStr& operator=(const ZtCStr&) = default;
    ZtCStr& operator=(const UnicodeString& text)
    {
        UnicodeString::operator=(text);
        return *this;
    }
    ~ZtCStr() override;

    // The text in charset (null means "UTF-8"), converted only when the text
    // or the charset name (compared exactly) changed since the last
    // conversion. The reference stays valid until the next conversion of
    // this object or its destruction.
    const std::string& getMBString(const char* charset = nullptr);
    // Converts unconditionally and refills the cache. A charset that ICU
    // cannot convert to gives the empty text.
    const std::string& makeMBString(const char* charset = nullptr);

private:
    std::string m_mbString;
    std::string m_charset;
    bool m_hasCache;
    UnicodeString m_convertedText;
};

// A ZtCStr used where the multibyte form is UTF-8.
class ZtUtfStr : public ZtCStr {
public:
    ZtUtfStr() {}
    ZtUtfStr(const UnicodeString& text) : ZtCStr(text) {}
    ZtUtfStr(const char* bytes, const char* charset) : ZtCStr(bytes, charset) {}
    ~ZtUtfStr() override;
};

} // namespace ZtCommonNS

#endif
