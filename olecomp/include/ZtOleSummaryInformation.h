// The summary property sets of a compound file: the streams
// "\005SummaryInformation" and "\005DocumentSummaryInformation".
//
// Every length, count and offset read from a set is checked against the
// stream before anything is read or allocated from it; failures are return
// values, nothing is thrown.
#ifndef ZTOLESUMMARYINFORMATION_H
#define ZTOLESUMMARYINFORMATION_H

#include "OleCompApi.h"
#include "ZtOleCompFile.h"

#include "ZtString.h"
#include "ZtValue.h"

#include <cstdint>
#include <string>
#include <vector>

namespace OleCompNS {

// A class or format identifier as a set stores it.
struct ZtOLE_CLSID {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    unsigned char data4[8];
};

struct ZtOleSIProperty {
    uint32_t id;
    uint32_t offset;        // from the section start
    uint32_t type;          // the VT type word; for the dictionary its entry count
    int64_t valuePosition;  // the stream position after the type word
};

struct ZtOleSIDictionaryEntry {
    uint32_t id;
    std::string name; // the stored bytes, without the terminating NUL
};

struct ZtOleSISection {
    ZtOleSISection() : offset(0), sectionStart(0), size(0), numProperties(0), hasDictionary(false) {}

    ZtOLE_CLSID fmtid;
    uint32_t offset;
    int64_t sectionStart;
    uint32_t size;
    uint32_t numProperties;
    std::vector<ZtOleSIProperty> properties;
    std::vector<ZtOleSIDictionaryEntry> dictionary;
    bool hasDictionary;
};

// One decoded value, of any of the types the summary sets use.
struct ZtOlePropertyValue {
    enum Kind { KIND_NONE, KIND_INTEGER, KIND_TEXT, KIND_FILETIME };

    ZtOlePropertyValue() : kind(KIND_NONE), type(0), integer(0) {}

    Kind kind;
    uint32_t type;     // the VT type, the vector bit cleared
    int64_t integer;   // integers and booleans; FILETIME as its 64-bit count of 100 ns
    UnicodeString text;
};

class OLECOMP_API ZtOleSummaryInformation {
public:
    ZtOleSummaryInformation();
    ~ZtOleSummaryInformation();

    // Parse the SummaryInformation stream and take the 8-bit character set
    // from its code page (property 1). 1, or -1 when the stream is missing
    // or the parse failed (sections read before the failure stay usable).
    int initSummaryInformation(ZtOleCompFile* file);
    // The same for the DocumentSummaryInformation stream; the character
    // set stays as it was.
    int initDocumentSummaryInformation(ZtOleCompFile* file);

    // Properties 1 to 19 of a SummaryInformation set, except the time
    // stamps and the thumbnail (10 to 13, 17), of types VT_I2, VT_I4 and
    // VT_LPSTR: 1 with the value set, else -1. Of a vector, the last element.
    int getProperty(unsigned id, ZtCommonNS::ZtValue& value);
    // Any property of either set, from the first section without a
    // dictionary that holds it: integers, booleans, 8-bit and wide strings
    // and FILETIMEs. 1 with the value set, else -1.
    int getPropertyValue(unsigned id, ZtOlePropertyValue& value);
    // Appends the texts (targets and locations) of the hyperlink property
    // "_PID_HLINKS" of a section with a dictionary, empty texts left out:
    // 1, or -1 when there is none or it cannot be read (out unchanged).
    int getHyperLinks(std::vector<UnicodeString>& out);

    // The converter name of 8-bit strings ("cp932" without a code page).
    const ZtCommonNS::ZtCStr& getCharset() const { return charset; }
    int getCodePage() const { return codePage; }
    const std::vector<ZtOleSISection*>& getSections() const { return sections; }

    // Values in the set's byte order; false on a short read.
    bool getWORD(uint16_t& v);
    bool getDWORD(uint32_t& v);
    bool getCLSID(ZtOLE_CLSID& v);
    // n bytes, stored from the buffer's last byte back.
    bool getReverse(unsigned char* buffer, int n);
    // count UTF-16 code units as wide characters.
    bool getWSTR(wchar_t* out, int count);
    // Reads the byte-order field and takes the set's byte order from it;
    // false when it marks no property set.
    bool checkEndian();
    // Reads the set's header from the start of the stream: byte order,
    // format, OS version, class identifier and section count.
    bool getPropHeader();

private:
    ZtOleSummaryInformation(const ZtOleSummaryInformation&) = delete;
    ZtOleSummaryInformation& operator=(const ZtOleSummaryInformation&) = delete;

    int open(ZtOleCompFile* file, const char* name);
    int getSummaryInformation();
    bool readSection(ZtOleSISection& section);
    bool readDictionary(ZtOleSISection& section, const ZtOleSIProperty& prop, int64_t bound);
    const ZtOleSIProperty* findProperty(unsigned id) const;
    bool readValueAt(const ZtOleSIProperty& prop, ZtOlePropertyValue& value);
    bool readValue(uint32_t type, ZtOlePropertyValue& value, bool inVector);
    UnicodeString decode16(const std::string& bytes) const;
    bool seekTo(int64_t position);
    bool skipPadding(int64_t n);
    bool readBytes(void* buffer, int64_t n);
    int64_t remaining() const;
    UnicodeString decode8(const std::string& bytes, bool setCharset) const;
    void setCharsetFromCodePage();

    ZtOleCompFile* file;
    ZtOleCompStream* stream;
    int64_t streamSize;
    int64_t streamPos;

    uint16_t byteOrder;
    uint16_t format;
    uint32_t osVersion;
    ZtOLE_CLSID clsid;
    uint32_t numSections;
    std::vector<ZtOleSISection*> sections;
    int64_t propertyBudget; // table entries the sections may still hold
    bool isDocumentSummary;
    bool swapBytes;
    int codePage; // -1 until known
    ZtCommonNS::ZtCStr charset;
};

// Title, subject, author and keywords of the SummaryInformation set, for
// the property entries that open a document with a password.
class OLECOMP_API ZtOlePropertySet {
public:
    ZtOlePropertySet() {}
    // Missing properties, or a set that cannot be parsed, leave them empty.
    // Errors a decrypting file raises while the stream is opened (a wrong
    // password, damaged encryption data) are not caught here.
    void init(ZtOleCompFile* file);

    const UnicodeString& getTitle() const { return title; }
    const UnicodeString& getSubject() const { return subject; }
    const UnicodeString& getAuthor() const { return author; }
    const UnicodeString& getKeywords() const { return keywords; }

private:
    UnicodeString title;
    UnicodeString subject;
    UnicodeString author;
    UnicodeString keywords;
};

} // namespace OleCompNS

#endif
