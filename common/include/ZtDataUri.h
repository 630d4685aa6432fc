#ifndef ZTDATAURI_H
#define ZTDATAURI_H

#include <map>
#include <memory>
#include <utility>

#include "ZtName.h"
#include "ZtUri.h"

namespace ZtCommonNS {

// A "data:" URI (RFC 2397) with its header parsed once, at construction:
// media type, parameters, the base64 marker and where the data begins. A
// header that does not parse is not reported: m_dataStart stays -1 and the
// fields hold what was read before the parse ended.
class ZtDataUri : public ZtUri
{
public:
    ZtDataUri(const UnicodeString& text, ZtUri::URISTRTYPE type);
    ZtDataUri(const ZtUri& base, const UnicodeString& text, ZtUri::URISTRTYPE type);
    ~ZtDataUri() override;

    ZtDataUri(const ZtDataUri&) = delete;
    ZtDataUri& operator=(const ZtDataUri&) = delete;

    // Parses the header. On success the data part of m_uri (from
    // m_dataStart on) is replaced by its unescaped form.
    void init();

    // The parameter as an integer without fraction, else defaultValue.
    int getIntegerParam(ZtNameEnum name, int defaultValue) const;
    float getRealParam(ZtNameEnum name, float defaultValue) const;
    // The parameter's text, or the empty text.
    UnicodeString getStringParam(ZtNameEnum name) const;
    // The parameter's text lower-cased and interned, or the empty name.
    ZtName getLowerNameParam(ZtNameEnum name) const;
    // (first, last) of the "page" parameter ("5", "3-7", "3-"); (0, 0) when
    // it is absent or unreadable; negative numbers are reported as 0.
    std::pair<int, int> getPageNumber() const;

    int32_t m_dataStart; // index of the first data character in m_uri; -1 when none
    bool m_base64;
    UnicodeString m_mediaType;
    std::unique_ptr<std::map<ZtName, UnicodeString>> m_params; // the first value of a name wins

private:
    const UnicodeString* lookup(ZtNameEnum name) const;
};

} // namespace ZtCommonNS

#endif
