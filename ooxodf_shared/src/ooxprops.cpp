// Document properties of OOXML packages (core and extended properties) and
// the slot conversion that the ODF reader shares.
#include "OoxOdfProperty.h"

#include "OoxOdfCrypt.h"
#include "OoxOdfUtil.h"
#include "ZtUtil.h"
#include "vyr_comm.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>
#include <string>

namespace OoxOdfUtil {

// The early returns leave the slot untouched; it then reads as empty because fillPropertyRecord
// zeroed the record. A value too long for its slot is cut, not refused.
void setConvertedPropertyText(const TEXTINFO_V5& ti, int lineEnd, const icu::UnicodeString& text,
                              char* slot, int slotSize)
{
    if (text.isEmpty() || slotSize <= 0)
        return;
    std::ostringstream bytes;
    {
        // No byte-order mark: a slot holds a bare value.
        ZtCommonNS::ZtVYROStreamBuf buf(
            &bytes, ti.GroupName, ti.bBigEndian != 0,
            static_cast<ZtCommonNS::ZtVYROStreamBuf::LF_CONVERT>(lineEnd), false);
        if (!buf.is_open())
            return;
        std::ostream os(&buf);
        writeText(os, text);
        os.flush();
    }
    // Read after the block, when the converter and its stream have been flushed and destroyed.
    const std::string converted = bytes.str();
    if (converted.empty())
        return;
    int width = VYR_GetGroupCharWidth(ti.GroupName);
    if (width < 1 || width > 4)
        width = 1;
    // One character's width is held back for the terminator: a slot of 256 bytes with two-byte
    // characters leaves 254 for text, and the memset below supplies the zeros. A width outside 1
    // to 4 counts as 1.
    const int room = slotSize - width;
    if (room <= 0)
        return;
    // The cut is left to CutStr, which gets ti, since cutting at a bare byte count could split a
    // multibyte character.
    const int n = converted.size() > static_cast<size_t>(room)
                      ? CutStr(converted.data(), static_cast<int>(converted.size()), room, &ti)
                      : static_cast<int>(converted.size());
    if (n <= 0)
        return;
    std::memcpy(slot, converted.data(), static_cast<size_t>(n));
    std::memset(slot + n, 0, static_cast<size_t>(slotSize - n));
}

namespace {

// Reads a run of exactly n digits at i; false when they are not there.
bool digits(const icu::UnicodeString& t, int32_t& i, int n, int& value)
{
    value = 0;
    for (int k = 0; k < n; ++k, ++i) {
        // On failure i stays at the character that did not fit and value holds a partial number,
        // so callers must give up or return their input.
        if (i >= t.length() || t.charAt(i) < u'0' || t.charAt(i) > u'9')
            return false;
        value = value * 10 + (t.charAt(i) - u'0');
    }
    return true;
}

// i moves only on a match, so an optional character can be tried and the next test starts from the
// same place.
bool charAt(const icu::UnicodeString& t, int32_t& i, UChar c)
{
    if (i >= t.length() || t.charAt(i) != c)
        return false;
    ++i;
    return true;
}

} // namespace

// Turns a full ISO 8601 date and time into UTC in the form "YYYY-MM-DD hh:mm:ss"; text of another
// form comes back unchanged. "2024-03-01T00:30:00+09:00" gives "2024-02-29 15:30:00", while
// "2024-03-01" has no time and stays as it is.
icu::UnicodeString propertyDateText(const icu::UnicodeString& text)
{
    int32_t i = 0;
    int year, month, day, hour, minute, second;
    // Since || stops at the first failure, all six numbers are set once this test is passed, and
    // the range test may read them.
    if (!digits(text, i, 4, year) || !charAt(text, i, u'-') || !digits(text, i, 2, month) ||
        !charAt(text, i, u'-') || !digits(text, i, 2, day) || !charAt(text, i, u'T') ||
        !digits(text, i, 2, hour) || !charAt(text, i, u':') || !digits(text, i, 2, minute) ||
        !charAt(text, i, u':') || !digits(text, i, 2, second))
        return text;
    // Second 60 is let through for leap seconds.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return text;
    // The fraction is dropped, not rounded: 12.987 seconds stay 12. A point with no digit after it
    // returns the text unchanged.
    if (charAt(text, i, u'.')) {
        int ignored;
        if (!digits(text, i, 1, ignored))
            return text;
        while (i < text.length() && text.charAt(i) >= u'0' && text.charAt(i) <= u'9')
            ++i;
    }
    // Minutes east of UTC; none for a time of no named zone.
    int offset = 0;
    // "+09:00" gives an offset of 540 and "-05:30" one of -330. With no zone the offset stays 0
    // and the time is given as written.
    if (i < text.length()) {
        const UChar sign = text.charAt(i++);
        int zoneHour = 0, zoneMinute = 0;
        if (sign == u'Z') {
            offset = 0;
        } else if ((sign == u'+' || sign == u'-') && digits(text, i, 2, zoneHour) &&
                   charAt(text, i, u':') && digits(text, i, 2, zoneMinute) && zoneHour < 24 &&
                   zoneMinute < 60) {
            offset = (sign == u'+' ? 1 : -1) * (zoneHour * 60 + zoneMinute);
        } else {
            return text;
        }
        if (i != text.length())
            return text;
    }
    // Local time minus the offset is UTC. The sum needs 64 bits: day numbers near the year 9999
    // are close to three million, and times 1440 that passes a 32-bit int.
    int64_t minutes = int64_t(ZtCommonNS::ZtUtil::modifiedJulianDay(year, month, day)) * 1440 +
                      hour * 60 + minute - offset;
    // C++ division rounds toward zero, but minutes before day 0 must round down. A value of -1
    // gives day -1, and the next line leaves 1439, which is 23:59.
    const int64_t mjd = minutes >= 0 ? minutes / 1440 : -((-minutes + 1439) / 1440);
    minutes -= mjd * 1440;
    ZtCommonNS::ZtUtil::mjd2Date(static_cast<int>(mjd), year, month, day);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day,
                  static_cast<int>(minutes / 60), static_cast<int>(minutes % 60), second);
    return icu::UnicodeString(buf);
}

// A negative count is taken as no value and leaves the slot empty, while 0 gives "0 minutes".
icu::UnicodeString propertyMinutesText(int64_t minutes)
{
    if (minutes < 0)
        return icu::UnicodeString();
    return icu::UnicodeString(std::to_string(minutes).c_str()) + icu::UnicodeString(u" minutes");
}

// "P1DT2H3M4S" adds up to 93784 seconds and gives "1563 minutes"; "PT90S" gives 1, as the rest is
// dropped. One malformed piece empties the whole result.
icu::UnicodeString propertyMinutesText(const icu::UnicodeString& duration)
{
    // Days, hours, minutes and seconds; years and months have no fixed
    // length and are not taken.
    int32_t i = 0;
    if (!charAt(duration, i, u'P') || i == duration.length())
        return icu::UnicodeString();
    // Each unit at most once and in order, which also keeps the sum of the
    // capped values far from overflowing.
    static const struct {
        // The flag tells the M of minutes, after the T, from the M of months: "P1M" matches no row
        // and gives an empty text.
        bool time;
        UChar unit;
        int64_t seconds;
    } kUnits[] = {{false, u'D', 86400}, {true, u'H', 3600}, {true, u'M', 60}, {true, u'S', 1}};
    int next = 0; // the first unit still allowed
    int64_t seconds = 0;
    bool time = false, any = false;
    while (i < duration.length()) {
        if (!time && charAt(duration, i, u'T')) {
            time = true;
            continue;
        }
        int64_t value = 0;
        int32_t start = i;
        // The loop stops once value reaches 2^40, and a further digit is then read as a unit and
        // refused. So value stays under 1.1 * 10^13, and even as days it is less than 10^18
        // seconds, which int64_t holds.
        while (i < duration.length() && duration.charAt(i) >= u'0' && duration.charAt(i) <= u'9' &&
               value < (int64_t(1) << 40))
            value = value * 10 + (duration.charAt(i++) - u'0');
        if (i == start)
            return icu::UnicodeString();
        // A fraction counts only on the seconds; the minutes are whole.
        if (time && charAt(duration, i, u'.')) {
            while (i < duration.length() && duration.charAt(i) >= u'0' &&
                   duration.charAt(i) <= u'9')
                ++i;
            if (i >= duration.length() || duration.charAt(i) != u'S')
                return icu::UnicodeString();
        }
        if (i >= duration.length())
            return icu::UnicodeString();
        const UChar unit = duration.charAt(i++);
        // next never goes back, so "PT3M2H" is refused: after M only S is left, and the search for
        // H runs to 4. Units may be left out: "P1DT5M" steps over H.
        while (next < 4 && (kUnits[next].time != time || kUnits[next].unit != unit))
            ++next;
        if (next == 4)
            return icu::UnicodeString();
        seconds += value * kUnits[next++].seconds;
        any = true;
    }
    // A bare "PT" gets through the loop without a unit and gives an empty text, not "0 minutes".
    return any ? propertyMinutesText(seconds / 60) : icu::UnicodeString();
}

// The common gate of the property readers. ti and prop are tested before read runs, so the readers
// use those pointers untested. Exceptions from read become status codes and do not reach the
// caller.
int fillPropertyRecord(TEXTINFO_V5* ti, VYR_PROPERTY* prop, int (*read)(void*), void* reader)
{
    if (!ti || !prop)
        return QF_ERR_ARGUMENT;
    std::memset(prop, 0, sizeof *prop);
    int status;
    try {
        status = read(reader);
    } catch (const OoxOdfError& e) {
        status = e.getStatus();
    } catch (const std::bad_alloc&) {
        status = QF_ERR_MEMORY;
    } catch (...) {
        status = QF_ERR_IO;
    }
    // Clears what was filled before the failure, so that an error never comes with half a record.
    if (status != 0)
        std::memset(prop, 0, sizeof *prop);
    return status;
}

} // namespace OoxOdfUtil

namespace VYR_OOXProperty {

using OoxCommon::OXName;

// Keeps both pointers, so ti and prop must outlive the object. A null ti has to be accepted here
// because GetOoxProperty1 builds the reader before fillPropertyRecord tests it.
vyr_ooxProperty::vyr_ooxProperty(TEXTINFO_V5* ti, VYR_PROPERTY* prop)
    : m_lineEnd(GetSeparator(ti ? ti->Option : 0)), m_prop(prop), m_textInfo(ti)
{}

void vyr_ooxProperty::setConvertedPropertyText(const icu::UnicodeString& text, char* slot,
                                               int slotSize)
{
    OoxOdfUtil::setConvertedPropertyText(*m_textInfo, m_lineEnd, text, slot, slotSize);
}

int vyr_ooxProperty::getDocumentProperty(const ZtCommonNS::ZtCStr& path,
                                         const unsigned char* password)
{
    if (path.isEmpty())
        return QF_ERR_ARGUMENT;
    std::string file;
    path.toUTF8String(file);
    // Declared before doc and so destroyed after it, since the document reads from this stream.
    ZtCommonNS::ZtMemStream decrypted(nullptr, 8192, false);
    ZtCommonNS::ZtPtr<OoxCommon::OoxDocument> doc(new OoxCommon::OoxDocument());
    doc->setAutoRemove(true);
    std::ifstream probe(file, std::ios::binary);
    char head[8] = {};
    probe.read(head, sizeof head);
    // A compound file is taken for a protected package. A missing or very short file fails the
    // count test and goes to the plain open instead.
    if (probe.gcount() == 8 && std::memcmp(head, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) == 0) {
        probe.close();
        const char* pwd = reinterpret_cast<const char*>(password);
        // A null password is passed as "", which decryptPackage answers with QF_ERR_PASSWORD for
        // an encrypted package.
        int crypt = OoxCrypt::decryptPackage(file.c_str(), pwd ? pwd : "", decrypted);
        if (crypt != 0)
            return crypt;
        decrypted.begin();
        doc->open(&decrypted, false);
    } else {
        probe.close();
        doc->open(file.c_str());
    }
    return getDocumentProperty(*doc);
}

int vyr_ooxProperty::getDocumentProperty(const OoxCommon::OoxDocument& doc)
{
    // A package may have either part, or neither (pandoc writes no
    // extended properties a reader knows by type, generators of packages
    // often none): the record gets the properties there are.
    const ZtCommonNS::ZtValue& app = doc.getAppProperties();
    const ZtCommonNS::ZtValue& core = doc.getCoreProperties();
    // core picks the part to look in. The size is stored beside the slot because sizeof must be
    // taken on the array member; a char* no longer knows its length.
    struct Row {
        bool core;
        OoxCommon::OXNameEnum name;
        char* slot;
        int size;
    };
    const Row rows[] = {
        {true, OoxCommon::OX_title, m_prop->title, sizeof m_prop->title},
        {true, OoxCommon::OX_creator, m_prop->author, sizeof m_prop->author},
        {true, OoxCommon::OX_keywords, m_prop->keyword, sizeof m_prop->keyword},
        {true, OoxCommon::OX_subject, m_prop->subject, sizeof m_prop->subject},
        {false, OoxCommon::OX_Manager, m_prop->manager, sizeof m_prop->manager},
        {false, OoxCommon::OX_Company, m_prop->company, sizeof m_prop->company},
        {true, OoxCommon::OX_category, m_prop->category, sizeof m_prop->category},
        {true, OoxCommon::OX_description, m_prop->comment, sizeof m_prop->comment},
        {true, OoxCommon::OX_contentStatus, m_prop->status, sizeof m_prop->status},
        {false, OoxCommon::OX_Slides, m_prop->slides, sizeof m_prop->slides},
        {false, OoxCommon::OX_Paragraphs, m_prop->paragraphs, sizeof m_prop->paragraphs},
        {false, OoxCommon::OX_Notes, m_prop->notes, sizeof m_prop->notes},
    };
    // A missing part gives a null item, so the loop below needs no test of its own for it, and the
    // slot stays empty.
    auto itemOf = [](const ZtCommonNS::ZtValue& part, OoxCommon::OXNameEnum name) {
        return part.isNull() ? ZtCommonNS::ZtValue()
                             : part.getNamedItem(static_cast<ZtCommonNS::ZtName>(OXName(name)));
    };
    for (const Row& r : rows) {
        const ZtCommonNS::ZtValue item = itemOf(r.core ? core : app, r.name);
        if (!item.isNull())
            setConvertedPropertyText(item.toString(), r.slot, r.size);
    }
    // What the summary properties of the binary files of the same document
    // give as well: its history, in their forms.
    auto coreText = [&core, &itemOf](OoxCommon::OXNameEnum name) {
        const ZtCommonNS::ZtValue item = itemOf(core, name);
        return item.isNull() ? icu::UnicodeString() : item.toString();
    };
    // The one revision value fills two slots, as the ODF reader does with its editing cycles.
    const icu::UnicodeString revision = coreText(OoxCommon::OX_revision);
    setConvertedPropertyText(revision, m_prop->revision, sizeof m_prop->revision);
    setConvertedPropertyText(revision, m_prop->revisioncount, sizeof m_prop->revisioncount);
    setConvertedPropertyText(coreText(OoxCommon::OX_lastModifiedBy), m_prop->lastrevisor,
                             sizeof m_prop->lastrevisor);
    const struct {
        OoxCommon::OXNameEnum name;
        char* slot;
        int size;
    } dates[] = {
        {OoxCommon::OX_created, m_prop->createdate, sizeof m_prop->createdate},
        {OoxCommon::OX_modified, m_prop->lastsavetime, sizeof m_prop->lastsavetime},
        {OoxCommon::OX_lastPrinted, m_prop->lastprintdate, sizeof m_prop->lastprintdate},
    };
    // A date that propertyDateText cannot read is stored as the document wrote it.
    for (const auto& d : dates)
        setConvertedPropertyText(OoxOdfUtil::propertyDateText(coreText(d.name)), d.slot, d.size);
    const ZtCommonNS::ZtValue totalTime = itemOf(app, OoxCommon::OX_TotalTime);
    // The value is taken as whole minutes: 95 gives "95 minutes". A value that is not an integer
    // leaves the slot empty.
    if (totalTime.isInteger())
        setConvertedPropertyText(OoxOdfUtil::propertyMinutesText(totalTime.getIntegerValue()),
                                 m_prop->edittime, sizeof m_prop->edittime);
    return 0;
}

} // namespace VYR_OOXProperty

int GetOoxProperty(const char* path, TEXTINFO_V5* textInfo, VYR_PROPERTY* prop)
{
    return GetOoxProperty1(path, textInfo, prop, nullptr, nullptr);
}

int GetOoxProperty1(const char* path, TEXTINFO_V5* textInfo, VYR_PROPERTY* prop,
                    VYR_DOCINFO* docInfo, const unsigned char* password)
{
    (void)docInfo;
    // fillPropertyRecord takes a plain function pointer, so the lambda cannot capture; the reader
    // and its arguments travel through the void pointer instead. A local is enough, as read has
    // finished when the call returns.
    struct Call {
        VYR_OOXProperty::vyr_ooxProperty reader;
        const char* path;
        const unsigned char* password;
    } call{VYR_OOXProperty::vyr_ooxProperty(textInfo, prop), path, password};
    return OoxOdfUtil::fillPropertyRecord(
        textInfo, prop,
        [](void* p) {
            Call* c = static_cast<Call*>(p);
            // The path is converted inside the callback, so that an exception from it also becomes
            // a status code.
            return c->reader.getDocumentProperty(ZtCommonNS::ZtCStr(c->path, "UTF-8"), c->password);
        },
        &call);
}
