/*
 * Parses an OLE property set stream into sections and properties, and decodes a value only when a
 * getter asks for it. Opening a set reads the header and the tables once and keeps the type and
 * position of each property; the getters later seek back to that position in the same open stream,
 * so they share and move one read position. The byte order mark at the start decides how the
 * numbers after it are read, and property 1 supplies the code page on which 8-bit text depends.
 * The stream is held until destruction, so the compound file must outlive the object that reads
 * it.
 */
#include "ZtOleSummaryInformation.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

using ZtCommonNS::ZtValue;

namespace OleCompNS {

namespace {

const char kSummaryName[] = "\005SummaryInformation";
// The control byte is part of the stored name. It is written in octal because such an escape ends
// after three digits, while a hexadecimal one would swallow the D that follows.
const char kDocSummaryName[] = "\005DocumentSummaryInformation";

// The type numbers of OLE property sets. VT_VECTOR is a flag added to an element type, not a type
// of its own: 0x101E is 0x1000 | 30, a vector of VT_LPSTR.
enum {
    VT_I2 = 2,
    VT_I4 = 3,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_LPSTR = 30,
    VT_LPWSTR = 31,
    VT_FILETIME = 64,
    VT_BLOB = 65,
    VT_VECTOR = 0x1000
};

constexpr int kCodePageUtf16 = 1200;
constexpr int kCodePageUtf8 = 65001;

// Text up to the first NUL through the named converter; false when ICU
// has no converter of that name.
bool convert(const std::string& bytes, const char* name, UnicodeString& out)
{
    UErrorCode err = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open(name, &err);
    if (U_FAILURE(err) || !cnv)
        return false;
    size_t n = bytes.find('\0');
    if (n == std::string::npos)
        n = bytes.size();
    out = UnicodeString(bytes.data(), static_cast<int32_t>(n), cnv, err);
    ucnv_close(cnv);
    return U_SUCCESS(err);
}

// The bytes the stream really holds: a damaged directory entry may state far
// more than its chain reaches, and the counts and lengths of the set are
// checked against this size before they size an allocation. The chain is
// followed by seeking (at most 32 seeks); the stream is left at 0.
int64_t reachableSize(ZtOleCompStream* stream)
{
    const int64_t stated = stream->GetStreamSize();
    int64_t size = stated;
    if (stated > 0 && stream->OLEseek(static_cast<int>(stated), 0) != stated) {
        // A binary search: missed is always a position where a seek failed, and reached is either
        // 0 or one where a seek succeeded. The loop ends when they are neighbours, and an empty
        // chain leaves reached at 0.
        int64_t reached = 0, missed = stated;
        while (missed - reached > 1) {
            const int64_t mid = reached + (missed - reached) / 2;
            if (stream->OLEseek(static_cast<int>(mid), 0) == mid)
                reached = mid;
            else
                missed = mid;
        }
        size = reached;
    }
    stream->OLEseek(0, 0);
    // A negative stated size is treated as an empty stream, so the bounds checks that rest on this
    // result never see a negative one.
    return std::max<int64_t>(size, 0);
}

} // namespace

ZtOleSummaryInformation::ZtOleSummaryInformation()
    : file(nullptr), stream(nullptr), streamSize(0), streamPos(0), byteOrder(0), format(0),
      osVersion(0), numSections(0), propertyBudget(0), isDocumentSummary(false),
      swapBytes(false), codePage(-1)
{
    std::memset(&clsid, 0, sizeof clsid);
}

// The sections are owned through raw pointers and freed here. The stream goes back to the file
// that opened it, which therefore must still exist.
ZtOleSummaryInformation::~ZtOleSummaryInformation()
{
    for (ZtOleSISection* s : sections)
        delete s;
    if (file && stream)
        file->OLEcloseStream(stream);
}

// ---- reading --------------------------------------------------------------

int64_t ZtOleSummaryInformation::remaining() const
{
    return streamSize - streamPos;
}

// The stream clamps a target outside its range instead of failing, so the position it returns has
// to be compared. Seeking to exactly streamSize is allowed and leaves nothing to read.
bool ZtOleSummaryInformation::seekTo(int64_t position)
{
    if (!stream || position < 0 || position > streamSize)
        return false;
    if (stream->OLEseek(static_cast<int>(position), 0) != position)
        return false;
    streamPos = position;
    return true;
}

bool ZtOleSummaryInformation::readBytes(void* buffer, int64_t n)
{
    if (!stream || n < 0 || n > remaining())
        return false;
    if (n == 0)
        return true;
    // A short read still moves streamPos by what arrived, which keeps it equal to the stream's own
    // position although the call fails.
    int got = stream->OLEread(static_cast<unsigned char*>(buffer), static_cast<unsigned>(n));
    if (got > 0)
        streamPos += got;
    return got == n;
}

bool ZtOleSummaryInformation::getWORD(uint16_t& v)
{
    unsigned char b[2];
    if (!readBytes(b, 2))
        return false;
    v = GetShort(b, swapBytes ? 0 : 1);
    return true;
}

bool ZtOleSummaryInformation::getDWORD(uint32_t& v)
{
    unsigned char b[4];
    if (!readBytes(b, 4))
        return false;
    v = static_cast<uint32_t>(GetLong(b, swapBytes ? 0 : 1));
    return true;
}

bool ZtOleSummaryInformation::getCLSID(ZtOLE_CLSID& v)
{
    // The first three fields are numbers and follow the byte order of the set; the last eight
    // bytes are plain bytes and are never swapped.
    return getDWORD(v.data1) && getWORD(v.data2) && getWORD(v.data3) && readBytes(v.data4, 8);
}

bool ZtOleSummaryInformation::getReverse(unsigned char* buffer, int n)
{
    if (!buffer || n < 0 || !readBytes(buffer, n))
        return false;
    std::reverse(buffer, buffer + n);
    return true;
}

bool ZtOleSummaryInformation::getWSTR(wchar_t* out, int count)
{
    if (!out || count < 0 || int64_t(count) * 2 > remaining())
        return false;
    for (int i = 0; i < count; ++i) {
        uint16_t unit;
        if (!getWORD(unit))
            return false;
        // One UTF-16 unit goes into each element, so a surrogate pair stays two elements. No
        // terminator is added; count covers just what is read.
        out[i] = static_cast<wchar_t>(unit);
    }
    return true;
}

bool ZtOleSummaryInformation::checkEndian()
{
    unsigned char order[2];
    if (!readBytes(order, 2))
        return false;
    // The mark is the number 0xFFFE. Stored low byte first it appears as FE FF, the usual order;
    // FF FE means that the high byte comes first. Anything else is not a property set.
    if (order[0] == 0xFE && order[1] == 0xFF)
        swapBytes = false;
    else if (order[0] == 0xFF && order[1] == 0xFE)
        swapBytes = true;
    else
        return false;
    byteOrder = 0xFFFE;
    return true;
}

bool ZtOleSummaryInformation::getPropHeader()
{
    // The order is that of the stream, and checkEndian must come before the first number is read.
    // The header takes 2 + 2 + 4 + 16 + 4 = 28 bytes, which leaves the position at the section
    // list.
    return seekTo(0) && checkEndian() && getWORD(format) && getDWORD(osVersion) &&
           getCLSID(clsid) && getDWORD(numSections);
}

// ---- parsing --------------------------------------------------------------

int ZtOleSummaryInformation::open(ZtOleCompFile* f, const char* name)
{
    // An object reads one set in its lifetime: once a stream is open, a second call is refused and
    // the first set stays as it is.
    if (!f || stream)
        return -1;
    ZtOleDirPath path = {1, {name, nullptr, nullptr, nullptr}};
    stream = f->OLEopenStream(&path);
    if (!stream)
        return -1;
    file = f;
    streamSize = reachableSize(stream);
    streamPos = 0;
    int result;
    try {
        result = getSummaryInformation();
    } catch (...) {
        result = -1;
    }
    // The set's own code page decodes its 8-bit strings in getPropertyValue.
    const ZtOleSIProperty* cp = findProperty(1);
    ZtOlePropertyValue v;
    // The mask keeps the low 16 bits, so a code page stored as a negative 32-bit number comes out
    // right: -535 becomes 65001, which is UTF-8.
    if (cp && readValueAt(*cp, v) && v.kind == ZtOlePropertyValue::KIND_INTEGER)
        codePage = static_cast<int>(v.integer & 0xFFFF);
    return result;
}

int ZtOleSummaryInformation::initSummaryInformation(ZtOleCompFile* f)
{
    int result = open(f, kSummaryName);
    setCharsetFromCodePage();
    return result;
}

int ZtOleSummaryInformation::initDocumentSummaryInformation(ZtOleCompFile* f)
{
    int result = open(f, kDocSummaryName);
    // Set as soon as the stream is open, even if the parse failed. From then on getProperty
    // refuses each id, and values are reached through getPropertyValue.
    if (stream)
        isDocumentSummary = true;
    return result;
}

// Depends on open having parsed the sections, as it looks up property 1. Code page 1252 becomes
// the converter name "cp1252"; without an integer property 1 the set is taken as Japanese, cp932.
void ZtOleSummaryInformation::setCharsetFromCodePage()
{
    ZtValue v;
    if (getProperty(1, v) > 0 && v.isInteger()) {
        int64_t cp = v.getInt64Value();
        if (cp == kCodePageUtf8)
            charset = UnicodeString("UTF-8");
        else
            charset = UnicodeString(("cp" + std::to_string(cp)).c_str());
    } else {
        charset = UnicodeString("cp932");
    }
}

int ZtOleSummaryInformation::getSummaryInformation()
{
    if (!getPropHeader())
        return -1;
    // Every table entry is 8 bytes of the stream; sections that share one
    // table (or overlap) may not multiply the work beyond that.
    propertyBudget = streamSize / 8;
    for (uint32_t i = 0; i < numSections; ++i) {
        std::unique_ptr<ZtOleSISection> section(new ZtOleSISection);
        if (!getCLSID(section->fmtid) || !getDWORD(section->offset))
            return -1;
        // readSection jumps about in the stream, so the place in the section list is kept here and
        // restored before the next 20-byte entry, a class id and an offset, is read.
        int64_t listPosition = streamPos;
        // A damaged section ends the parse: the sections before it stay,
        // the ones after it are not taken.
        if (!readSection(*section) || !seekTo(listPosition))
            return -1;
        sections.push_back(section.release());
    }
    return 1;
}

// Walks the property table, visiting each value just long enough to note its type and the position
// after it. Offsets count from the start of the section, not of the stream. False means damage,
// and the caller then drops the whole section.
bool ZtOleSummaryInformation::readSection(ZtOleSISection& section)
{
    if (!seekTo(section.offset))
        return false;
    section.sectionStart = streamPos;
    if (!getDWORD(section.size) || !getDWORD(section.numProperties))
        return false;
    const int64_t count = section.numProperties;
    // Checked before the reserve below, so a false count cannot size an allocation. With 80 bytes
    // left, at most 10 entries pass.
    if (count > remaining() / 8 || count > propertyBudget)
        return false;
    propertyBudget -= count;
    const int64_t sectionEnd =
        std::min<int64_t>(streamSize, section.sectionStart + int64_t(section.size));
    section.properties.reserve(static_cast<size_t>(count));
    for (int64_t e = 0; e < count; ++e) {
        ZtOleSIProperty prop;
        uint32_t nextId = 0, nextOffset = 0;
        if (!getDWORD(prop.id) || !getDWORD(prop.offset))
            return false;
        int64_t tablePosition = streamPos;
        // The next entry is read ahead only for its offset, which may bound a dictionary. The
        // position saved just before lets the loop read that entry again as its own.
        if (e + 1 < count && (!getDWORD(nextId) || !getDWORD(nextOffset)))
            return false;
        if (!seekTo(section.sectionStart + int64_t(prop.offset)) || !getDWORD(prop.type))
            return false;
        prop.valuePosition = streamPos;
        // Property 0 is the dictionary and has no type word: the number just read into prop.type
        // is its count of names.
        if (prop.id == 0) {
            section.hasDictionary = true;
            // The names end where the next property starts; the last
            // entry of the table is bounded by its section.
            int64_t bound = (e + 1 < count && nextOffset > prop.offset)
                                ? section.sectionStart + int64_t(nextOffset)
                                : sectionEnd;
            if (!readDictionary(section, prop, std::min(bound, streamSize)))
                return false;
        }
        section.properties.push_back(prop);
        if (!seekTo(tablePosition))
            return false;
    }
    return true;
}

// Relies on the position standing right after the count. An entry that would cross the bound ends
// the list quietly and the names before it stay; only a failed read makes the section fail.
bool ZtOleSummaryInformation::readDictionary(ZtOleSISection& section, const ZtOleSIProperty& prop,
                                             int64_t bound)
{
    for (uint32_t k = 0; k < prop.type; ++k) {
        if (streamPos + 8 > bound)
            break;
        uint32_t id, length;
        if (!getDWORD(id) || !getDWORD(length))
            return false;
        if (streamPos + int64_t(length) > bound)
            break;
        std::string name(length, '\0');
        if (!readBytes(&name[0], length))
            return false;
        size_t nul = name.find('\0');
        if (nul != std::string::npos)
            name.resize(nul);
        section.dictionary.push_back(ZtOleSIDictionaryEntry{id, name});
    }
    return true;
}

// ---- values ---------------------------------------------------------------

// Padding after a value of n bytes up to a multiple of four; a stream that
// ends inside it ends the value as well.
bool ZtOleSummaryInformation::skipPadding(int64_t n)
{
    // The outer modulo turns a full four into zero: n = 5 gives 3 bytes of padding, n = 8 gives
    // none.
    int64_t pad = (4 - n % 4) % 4;
    return seekTo(streamPos + std::min(pad, remaining()));
}

// Sections with a dictionary are skipped, because their ids are given meaning by their own names
// and could clash with the fixed ids asked for here. The first match wins. The pointer leads into
// a section and stays valid while this object lives.
const ZtOleSIProperty* ZtOleSummaryInformation::findProperty(unsigned id) const
{
    for (const ZtOleSISection* s : sections) {
        if (s->hasDictionary)
            continue;
        for (const ZtOleSIProperty& p : s->properties)
            if (p.id == id)
                return &p;
    }
    return nullptr;
}

UnicodeString ZtOleSummaryInformation::decode16(const std::string& bytes) const
{
    UnicodeString out;
    // The condition needs a complete pair, so an odd last byte is ignored; a zero unit ends the
    // text.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        UChar c = GetShort(reinterpret_cast<const unsigned char*>(bytes.data()) + i,
                           swapBytes ? 0 : 1);
        if (c == 0)
            break;
        out.append(c);
    }
    return out;
}

// 8-bit text in the set's character set. A code page ICU does not know
// under its "cp" name is tried as a Windows and an IBM code page; text is
// never dropped: Latin-1 takes what nothing else reads.
UnicodeString ZtOleSummaryInformation::decode8(const std::string& bytes, bool setCharset) const
{
    UnicodeString out;
    std::string name;
    // The chosen character set comes first if the caller wants it, then the set's code page, then
    // the character set after all, and cp932 when neither is known. For code page 1252 the names
    // tried are "cp1252", "windows-1252" and "ibm-1252".
    if (setCharset && !charset.isEmpty())
        charset.toUTF8String(name);
    else if (codePage == kCodePageUtf8)
        name = "UTF-8";
    else if (codePage > 0)
        name = "cp" + std::to_string(codePage);
    else if (!charset.isEmpty())
        charset.toUTF8String(name);
    else
        name = "cp932";
    if (convert(bytes, name.c_str(), out))
        return out;
    if (codePage > 0 && (convert(bytes, ("windows-" + std::to_string(codePage)).c_str(), out) ||
                         convert(bytes, ("ibm-" + std::to_string(codePage)).c_str(), out)))
        return out;
    convert(bytes, "ISO-8859-1", out);
    return out;
}

bool ZtOleSummaryInformation::readValueAt(const ZtOleSIProperty& prop, ZtOlePropertyValue& value)
{
    if (!seekTo(prop.valuePosition))
        return false;
    uint32_t type = prop.type;
    // A vector is a count followed by its elements; anything else is one value at the saved
    // position.
    if (!(type & VT_VECTOR))
        return readValue(type, value, false);
    uint32_t count;
    const uint32_t element = type & ~uint32_t(VT_VECTOR);
    // The smallest size an element can have bounds the count: with 100 bytes left, at most 50
    // elements of VT_I2 or 25 of VT_I4 are accepted. An empty vector is refused.
    const int64_t least = (element == VT_I2 || element == VT_UI2 || element == VT_BOOL) ? 2 : 4;
    if (!getDWORD(count) || count == 0 || count > remaining() / least)
        return false;
    for (uint32_t i = 0; i < count; ++i)
        if (!readValue(element, value, true))
            return false;
    return true;
}

// Decodes one value at the current position. On false, value may already be changed, which is why
// the public getters read into a local first.
bool ZtOleSummaryInformation::readValue(uint32_t type, ZtOlePropertyValue& value, bool inVector)
{
    value.type = type;
    switch (type) {
    case VT_I2:
    case VT_UI2:
    case VT_BOOL: {
        // The 16-bit value first, in the set's byte order, then padding to
        // four bytes (a vector packs its elements without it).
        uint16_t v, pad;
        if (!getWORD(v) || (!inVector && !getWORD(pad)))
            return false;
        value.kind = ZtOlePropertyValue::KIND_INTEGER;
        // A 16-bit number is kept unsigned even for VT_I2, so the stored bits 0xFDE9 give code
        // page 65001 and not -535. A boolean becomes 1 for any value but zero.
        value.integer = type == VT_BOOL ? (v != 0) : v;
        return true;
    }
    case VT_I4:
    case VT_INT:
    case VT_UI4:
    case VT_UINT: {
        uint32_t v;
        if (!getDWORD(v))
            return false;
        value.kind = ZtOlePropertyValue::KIND_INTEGER;
        // The signed types are widened with their sign, the others without: the bits 0xFFFFFFFF
        // give -1 for VT_I4 and 4294967295 for VT_UI4.
        value.integer = (type == VT_I4 || type == VT_INT) ? int64_t(int32_t(v)) : int64_t(v);
        return true;
    }
    case VT_I8:
    case VT_UI8:
    case VT_FILETIME: {
        // Low and high 32-bit halves, each in the set's byte order.
        uint32_t low, high;
        if (!getDWORD(low) || !getDWORD(high))
            return false;
        value.kind = type == VT_FILETIME ? ZtOlePropertyValue::KIND_FILETIME
                                         : ZtOlePropertyValue::KIND_INTEGER;
        // The high half is widened before the shift, which would otherwise lose it. high = 1 and
        // low = 2 give 4294967298.
        value.integer = static_cast<int64_t>((uint64_t(high) << 32) | low);
        return true;
    }
    case VT_LPSTR: {
        uint32_t n;
        if (!getDWORD(n) || n > remaining())
            return false;
        std::string bytes(n, '\0');
        if (!readBytes(&bytes[0], n))
            return false;
        if (codePage == kCodePageUtf16) {
            // Code page 1200 keeps these strings in UTF-16, padded to four bytes.
            value.text = decode16(bytes);
            if (inVector && !skipPadding(n))
                return false;
        } else {
            value.text = decode8(bytes, true);
        }
        value.kind = ZtOlePropertyValue::KIND_TEXT;
        return true;
    }
    case VT_LPWSTR: {
        uint32_t n;
        // The length counts 16-bit units, so it is held against half the bytes left before the
        // string is sized.
        if (!getDWORD(n) || n > remaining() / 2)
            return false;
        std::string bytes(size_t(n) * 2, '\0');
        if (!readBytes(&bytes[0], int64_t(n) * 2))
            return false;
        value.text = decode16(bytes);
        if (inVector && !skipPadding(int64_t(n) * 2))
            return false;
        value.kind = ZtOlePropertyValue::KIND_TEXT;
        return true;
    }
    case VT_VARIANT: {
        uint32_t inner;
        // A variant is accepted only as a vector element and carries its own type word. Refusing a
        // variant or a vector inside it keeps the recursion one level deep.
        if (!inVector || !getDWORD(inner) || inner == VT_VARIANT || (inner & VT_VECTOR))
            return false;
        return readValue(inner, value, true);
    }
    default:
        return false;
    }
}

int ZtOleSummaryInformation::getProperty(unsigned id, ZtValue& value)
{
    // Only ids of the summary set that can give a number or a text pass; the rest is refused
    // before the stream is touched.
    if (isDocumentSummary || !stream || id < 1 || id > 19 || (id >= 10 && id <= 13) || id == 17)
        return -1;
    const ZtOleSIProperty* prop = findProperty(id);
    if (!prop)
        return -1;
    // The vector flag is masked off, so a vector of an accepted element type passes as well.
    // Property 1 comes through here before charset is set, which does no harm to a number.
    uint32_t element = prop->type & ~uint32_t(VT_VECTOR);
    if (element != VT_I2 && element != VT_I4 && element != VT_LPSTR)
        return -1;
    ZtOlePropertyValue v;
    try {
        if (!readValueAt(*prop, v))
            return -1;
        if (v.kind == ZtOlePropertyValue::KIND_INTEGER)
            value = ZtValue(static_cast<long long>(v.integer), ZtCommonNS::ZtUNIT_NUMBER);
        else
            value = ZtValue(v.text);
    } catch (...) {
        return -1;
    }
    return 1;
}

// Unlike getProperty, this serves both kinds of set and every type that readValue knows. The
// caller's value is assigned only after a complete read, so a failure leaves it unchanged.
int ZtOleSummaryInformation::getPropertyValue(unsigned id, ZtOlePropertyValue& value)
{
    const ZtOleSIProperty* prop = stream ? findProperty(id) : nullptr;
    if (!prop || prop->id == 0)
        return -1;
    ZtOlePropertyValue v;
    try {
        if (!readValueAt(*prop, v))
            return -1;
    } catch (...) {
        return -1;
    }
    value = v;
    return 1;
}

// Collects the non-empty texts of the link blob in their stored order. It returns 1 even if there
// are none, and -1 without a usable blob.
int ZtOleSummaryInformation::getHyperLinks(std::vector<UnicodeString>& out)
{
    if (!stream)
        return -1;
    // The first property of a section with a dictionary that the
    // dictionary names "_PID_HLINKS" and that holds a blob.
    const ZtOleSIProperty* links = nullptr;
    for (const ZtOleSISection* s : sections) {
        if (!s->hasDictionary)
            continue;
        for (const ZtOleSIProperty& p : s->properties) {
            if (p.id <= 1 || p.type != VT_BLOB)
                continue;
            for (const ZtOleSIDictionaryEntry& d : s->dictionary)
                if (d.id == p.id && d.name == "_PID_HLINKS") {
                    links = &p;
                    break;
                }
            if (links)
                break;
        }
        if (links)
            break;
    }
    if (!links)
        return -1;
    // Gathered apart from out, so a blob that proves damaged halfway adds nothing to the caller's
    // list.
    std::vector<UnicodeString> found;
    try {
        uint32_t blobSize, count;
        if (!seekTo(links->valuePosition) || !getDWORD(blobSize) || int64_t(blobSize) > remaining())
            return -1;
        // Every read stays inside the blob; each element takes at least its
        // type word.
        const int64_t blobEnd = streamPos + int64_t(blobSize);
        // The count takes the first four bytes of the blob. A blob of 44 bytes leaves 40 after it,
        // so a count above 10 is refused.
        if (blobSize < 4 || !getDWORD(count) || int64_t(count) > (blobEnd - streamPos) / 4)
            return -1;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t type;
            if (blobEnd - streamPos < 4 || !getDWORD(type))
                return -1;
            if (type == VT_I4) {
                // A number among the links is of no interest, but its four bytes must be stepped
                // over or the next type word would be read from the wrong place.
                if (blobEnd - streamPos < 4 || !seekTo(streamPos + 4))
                    return -1;
            } else if (type == VT_LPWSTR) {
                uint32_t units;
                if (blobEnd - streamPos < 4 || !getDWORD(units))
                    return -1;
                // The text is padded to a multiple of four bytes.
                const int64_t n = (int64_t(units) + 1) & ~int64_t(1);
                // n is the unit count rounded up to even, worked out in 64 bits so that it cannot
                // wrap: 5 units become 6, which is 12 bytes.
                if (2 * n > blobEnd - streamPos)
                    return -1;
                std::string bytes(static_cast<size_t>(2 * n), '\0');
                if (!readBytes(&bytes[0], 2 * n))
                    return -1;
                UnicodeString text = decode16(bytes);
                if (!text.isEmpty())
                    found.push_back(text);
            }
            // Any other type is passed over without its value.
        }
        out.insert(out.end(), found.begin(), found.end());
    } catch (...) {
        return -1;
    }
    return 1;
}

// ---- ZtOlePropertySet -------------------------------------------------------

void ZtOlePropertySet::init(ZtOleCompFile* file)
{
    // What the file raises while opening the stream reaches the caller: a
    // decrypting file throws for a wrong password or unusable encryption
    // data, and its callers tell those apart; the plain reader throws
    // nothing. A missing or damaged set leaves the values empty.
    ZtOleSummaryInformation si;
    // A parse that broke off counts as failure here even if some sections were read, so no field
    // is filled from a damaged set.
    if (si.initSummaryInformation(file) <= 0)
        return;
    // The order must match the property ids: id 2 fills slot 0, the title, and id 5 fills slot 3,
    // the keywords. A property that cannot be read leaves its field as it was.
    UnicodeString* slots[] = {&title, &subject, &author, &keywords};
    for (unsigned id = 2; id <= 5; ++id) {
        ZtValue v;
        if (si.getProperty(id, v) > 0)
            *slots[id - 2] = v.toString();
    }
}

} // namespace OleCompNS
