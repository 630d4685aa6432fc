/*
 * Answers two separate questions about charset names. getCanonicalEncoding looks a name up in a
 * map that is filled from kEncodingAliases on first use; stored aliases and queried names pass
 * through the same normalize, so differences of case and punctuation vanish. getStandardEncoding
 * does not touch that map: it rewrites a few names itself and then asks ICU for the IANA name. For
 * an unknown name the first returns its argument unchanged, the second ZtEmptyString::EMPTY_VALUE.
 */
#include "ZtUtil.h"

#include <unicode/ucnv.h>

#include "ZtNameTable.h"
#include "ZtString.h"
#include "ZtUtilEncodingTable.h"
#include "ZtUtilInternal.h"

namespace ZtCommonNS {

namespace {

// Built on first use: most processes never look up a set alias.
EncodingMap& theEncodingMap()
{
    static EncodingMap map;
    return map;
}

} // namespace

EncodingMap* ZtUtilInternal::encodingMap()
{
    return &theEncodingMap();
}

EncodingMap::EncodingMap() : m_map(new std::map<UnicodeString, ZtName>())
{
    for (int i = 0; i < kEncodingAliasCount; ++i) {
        // An alias whose key is already present leaves the entry unchanged.
        m_map->emplace(normalize(UnicodeString(kEncodingAliases[i].alias)),
                       ZtName(kEncodingAliases[i].canonical));
    }
}

EncodingMap::~EncodingMap()
{
    clear();
}

// Leaves the pointer null, so a second call or the destructor does not delete twice, and later
// lookups hand the name back unchanged.
void EncodingMap::clear()
{
    delete m_map;
    m_map = nullptr;
}

// Storing and finding must share this key. For example "iso-8859-01" and "ISO_8859-1" both become
// ISO88591, because a new digit run starts after the dropped punctuation and loses its own zeros.
UnicodeString EncodingMap::normalize(const UnicodeString& name)
{
    int32_t n = name.length();
    if (n == 0)
        return name;
    UnicodeString key;
    for (int32_t i = 0; i < n;) {
        UChar c = name.charAt(i);
        if (c >= u'0' && c <= u'9') {
            // A run of digits without its leading zeros (000 gives 0).
            while (c == u'0' && i + 1 < n && name.charAt(i + 1) >= u'0' && name.charAt(i + 1) <= u'9')
                c = name.charAt(++i);
            while (i < n && (c = name.charAt(i)) >= u'0' && c <= u'9') {
                key.append(c);
                ++i;
            }
            continue;
        }
        if (c >= u'a' && c <= u'z')
            key.append(static_cast<UChar>(c - u'a' + u'A'));
        else if (c >= u'A' && c <= u'Z')
            key.append(c);
        // Everything else (punctuation, spaces, non-ASCII) is dropped.
        ++i;
    }
    return key;
}

UnicodeString EncodingMap::getCanonicalEncoding(const UnicodeString& name) const
{
    if (name.isEmpty() || !m_map)
        return name;
    auto it = m_map->find(normalize(name));
    if (it == m_map->end())
        return name;
    return it->second.toString();
}

UnicodeString ZtUtil::getCanonicalEncoding(const UnicodeString& name)
{
    return theEncodingMap().getCanonicalEncoding(name);
}

UnicodeString ZtUtil::getStandardEncoding(const UnicodeString& name)
{
    UnicodeString text(name);
    text.trim();
    text.toUpper();
    ZtName key(text);
    switch (key.getID()) {
    case ZtNAME_EMPTY:
        key = ZtNAME_UTF_8;
        break;
    case ZtNAME_ANSI_X3_4:
        key = ZtNAME_ANSI_X3_4_1968;
        break;
    case ZtNAME_CHINESEBIG5:
        key = ZtNAME_BIG5;
        break;
    case ZtNAME_CHINESEGBK:
        key = ZtNAME_GBK;
        break;
    case ZtNAME_ISO_646_IRV:
        key = ZtNAME_ISO_646_IRV_1991;
        break;
    case ZtNAME_KOREANKSC:
        key = ZtNAME_KS_C_5601_1987;
        break;
    default:
        break;
    }
    ZtCStr converterName(key.toString());
    UErrorCode status = U_ZERO_ERROR;
    // The converted bytes are a temporary that lives until the end of this statement; the result
    // points into ICU's own data and is null when ICU has no IANA name for the alias.
    const char* standard = ucnv_getStandardName(converterName.getMBString("UTF-8").c_str(), "IANA", &status);
    if (!standard || U_FAILURE(status))
        return ZtEmptyString::EMPTY_VALUE;
    // Tested on ICU's answer and not on the input, so an alias that ICU resolves to plain UTF-16
    // or UTF-32 also gets an explicit big-endian name.
    ZtName result(UnicodeString::fromUTF8(standard));
    if (result.getID() == ZtNAME_UTF_16)
        result = ZtNAME_UTF_16BE;
    else if (result.getID() == ZtNAME_UTF_32)
        result = ZtNAME_UTF_32BE;
    return result.toString();
}

} // namespace ZtCommonNS
