// The property readers of the XML-based filters: the core and extended
// properties of an OOXML package and the meta.xml properties of an ODF
// package, each value converted into the caller's output set.
#ifndef OOXODFPROPERTY_H
#define OOXODFPROPERTY_H

#include "OdfDocument.h"
#include "OoxDocument.h"
#include "ZtString.h"
#include "vyr_protocol.h"

namespace OoxOdfUtil {

// Converts text into ti's output set (byte order and line-end kind as the
// caller asked) and stores it in slot, cut on a character boundary so that
// a terminator of the set's unit width still fits. Empty text leaves the
// slot as it is.
void setConvertedPropertyText(const TEXTINFO_V5& ti, int lineEnd, const icu::UnicodeString& text,
                              char* slot, int slotSize);

// A W3C date and time of the property parts ("2024-01-02T03:04:05Z",
// with a fraction or a zone offset or neither) in the form the summary
// properties of compound files take, "2024-01-02 03:04:05": in UTC when the
// text names its zone, as written when it does not. Other text is kept.
icu::UnicodeString propertyDateText(const icu::UnicodeString& text);
// An editing time as the property records write it, "62 minutes": from a
// count of minutes, or from an ISO 8601 duration ("PT1H2M59S", "P1DT2H";
// whole minutes). Empty for a negative count or any other text.
icu::UnicodeString propertyMinutesText(int64_t minutes);
icu::UnicodeString propertyMinutesText(const icu::UnicodeString& duration);

// Runs a property reader over a record zeroed first and zeroed again when
// the reader fails; what it throws is a status (an OoxOdfError its own,
// memory 12, anything else 3000), so a failed call leaves an all-zero
// record.
int fillPropertyRecord(TEXTINFO_V5* ti, VYR_PROPERTY* prop, int (*read)(void*), void* reader);

} // namespace OoxOdfUtil

namespace VYR_OOXProperty {

class vyr_ooxProperty
{
public:
    vyr_ooxProperty(TEXTINFO_V5* ti, VYR_PROPERTY* prop);
    int getDocumentProperty(const ZtCommonNS::ZtCStr& path, const unsigned char* password);
    int getDocumentProperty(const OoxCommon::OoxDocument& doc);
    void setConvertedPropertyText(const icu::UnicodeString& text, char* slot, int slotSize);

private:
    int m_lineEnd;
    VYR_PROPERTY* m_prop;
    TEXTINFO_V5* m_textInfo;
};

} // namespace VYR_OOXProperty

namespace VYR_ODFProperty {

class vyr_odfProperty
{
public:
    vyr_odfProperty(TEXTINFO_V5* ti, VYR_PROPERTY* prop);
    int getDocumentProperty(const ZtCommonNS::ZtCStr& path);
    int getDocumentProperty(const OdfCommon::OdfDocument& doc);

private:
    int m_lineEnd;
    VYR_PROPERTY* m_prop;
    TEXTINFO_V5* m_textInfo;
};

} // namespace VYR_ODFProperty

// The readers behind the property entries, exported by the plug-ins under
// these names as well; each zeroes the record first. GetOoxProperty has no
// password.
extern "C" {
QF_EXPORT int GetOoxProperty(const char* path, TEXTINFO_V5* textInfo, VYR_PROPERTY* prop);
QF_EXPORT int GetOoxProperty1(const char* path, TEXTINFO_V5* textInfo, VYR_PROPERTY* prop,
                              VYR_DOCINFO* docInfo, const unsigned char* password);
QF_EXPORT int GetOdfProperty(const char* path, TEXTINFO_V5* textInfo, VYR_PROPERTY* prop);
}

#endif
