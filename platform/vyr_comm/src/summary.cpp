// SummaryInfo: the document properties of a compound file from its summary
// property sets, written into VYR_PROPERTY in the caller's output set.
//
// Dates are written in UTC as "YYYY-MM-DD HH:MM:SS": the property sets keep
// them as UTC FILETIMEs, and a fixed, zone-free form reads the same on
// every host. A FILETIME of 0 means "never" (LibreOffice writes it for a
// document that was not printed) and leaves the slot empty.
#include "vyr_comm.h"

#include "ZtOleCompFile.h"
#include "ZtOleSummaryInformation.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

using OleCompNS::ZtKvFileIOobj;
using OleCompNS::ZtOleCompFile;
using OleCompNS::ZtOlePropertyValue;
using OleCompNS::ZtOleSummaryInformation;
using icu::UnicodeString;

namespace {

// Summary set (FMTID_SummaryInformation) property ids.
enum {
    PID_TITLE = 2,
    PID_SUBJECT = 3,
    PID_AUTHOR = 4,
    PID_KEYWORDS = 5,
    PID_COMMENTS = 6,
    PID_LASTAUTHOR = 8,
    PID_REVNUMBER = 9,
    PID_EDITTIME = 10,
    PID_LASTPRINTED = 11,
    PID_CREATE_DTM = 12,
    PID_LASTSAVE_DTM = 13,
    PID_APPNAME = 18
};

// Document summary set (FMTID_DocSummaryInformation) property ids.
enum {
    PID_CATEGORY = 2,
    PID_BYTECOUNT = 4,
    PID_PARCOUNT = 6,
    PID_SLIDECOUNT = 7,
    PID_NOTECOUNT = 8,
    PID_MANAGER = 14,
    PID_COMPANY = 15
};

constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kSecondsFrom1601To1970 = 11644473600LL;

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

UnicodeString dateText(int64_t filetime)
{
    if (filetime <= 0)
        return UnicodeString();
    int64_t secs = filetime / kTicksPerSecond - kSecondsFrom1601To1970;
    int64_t days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
    int64_t rest = secs - days * 86400;
    int64_t y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04" PRId64 "-%02u-%02u %02u:%02u:%02u", y, m, d,
                  static_cast<unsigned>(rest / 3600), static_cast<unsigned>(rest / 60 % 60),
                  static_cast<unsigned>(rest % 60));
    return UnicodeString(buf);
}

UnicodeString numberText(int64_t v)
{
    return UnicodeString(std::to_string(v).c_str());
}

// Text of a text or integer property; empty for anything else.
UnicodeString textOf(ZtOleSummaryInformation& set, unsigned id)
{
    ZtOlePropertyValue v;
    if (set.getPropertyValue(id, v) <= 0)
        return UnicodeString();
    if (v.kind == ZtOlePropertyValue::KIND_TEXT)
        return v.text;
    if (v.kind == ZtOlePropertyValue::KIND_INTEGER)
        return numberText(v.integer);
    return UnicodeString();
}

UnicodeString dateOf(ZtOleSummaryInformation& set, unsigned id)
{
    ZtOlePropertyValue v;
    if (set.getPropertyValue(id, v) <= 0 || v.kind != ZtOlePropertyValue::KIND_FILETIME)
        return UnicodeString();
    return dateText(v.integer);
}

UnicodeString minutesOf(ZtOleSummaryInformation& set, unsigned id)
{
    ZtOlePropertyValue v;
    if (set.getPropertyValue(id, v) <= 0 || v.kind != ZtOlePropertyValue::KIND_FILETIME ||
        v.integer < 0)
        return UnicodeString();
    return numberText(v.integer / (60 * kTicksPerSecond)) + UnicodeString(" minutes");
}

// Converts texts into the output set and puts each into its slot.
class SlotWriter {
public:
    explicit SlotWriter(const TEXTINFO_V5* ti) : ti_(ti)
    {
        std::memset(&st_, 0, sizeof st_);
        CCONV_DSTOPTION opt;
        std::memset(&opt, 0, sizeof opt);
        opt.BigEndian = ti->bBigEndian;
        opt.One = 1;
        VYR_SetFilterSubstitutes(&opt);
        opt.LineEnd = 1;
        CCONV_SRCOPTION src = {1, 0, 1};
        ok_ = cconvInitConvert(&st_, &opt, ti->GroupName) == 0 &&
              cconvChgCharset(&st_, &src, "UTF-16") == 0;
        width_ = VYR_GetGroupCharWidth(ti->GroupName);
    }
    ~SlotWriter() { cconvTermConvert(&st_); }
    bool ok() const { return ok_; }

    // The slot (zeroed) gets the longest leading part of the text that
    // leaves room for a NUL of the output set's width.
    template <size_t N>
    void put(char (&slot)[N], const UnicodeString& text)
    {
        const int room = static_cast<int>(N) - width_;
        if (!ok_ || text.isEmpty() || room <= 0)
            return;
        // Every character gives at least one byte: more than room + a few
        // characters can never be kept.
        UnicodeString head = text.tempSubString(0, text.moveIndex32(0, room + 8));
        std::string src;
        src.reserve(static_cast<size_t>(head.length()) * 2);
        for (int32_t i = 0; i < head.length(); ++i) {
            UChar c = head.charAt(i);
            src.push_back(static_cast<char>(c >> 8));
            src.push_back(static_cast<char>(c & 0xFF));
        }
        std::vector<char> out(src.size() * 4 + 64);
        st_.Src = src.data();
        st_.SrcPos = 0;
        st_.SrcLen = static_cast<int32_t>(src.size());
        st_.Dst = out.data();
        st_.Produced = 0;
        st_.Room = static_cast<int32_t>(out.size());
        st_.Carry[0] = 0;
        st_.Carry[1] = 0;
        if (cconvConvert(&st_) == 1 || st_.Produced <= 0)
            return;
        int n = CutStr(out.data(), st_.Produced, room, ti_);
        if (n > 0)
            std::memcpy(slot, out.data(), static_cast<size_t>(n));
    }

private:
    const TEXTINFO_V5* ti_;
    CCONV_ENCODE st_;
    bool ok_;
    int width_;
};

int summaryInfo(const char* source, TEXTINFO_V5* ti, VYR_PROPERTY* prop)
{
    ZtKvFileIOobj io(source, "rb");
    if (!io.Open())
        return QF_ERR_OPEN_INPUT;
    ZtOleCompFile file;
    if (!file.OLEopen(&io))
        return QF_ERR_FORMAT;

    SlotWriter w(ti);
    if (!w.ok())
        return QF_ERR_ENCODING;

    // A set that cannot be parsed whole is left out, as the password
    // property entries do with it.
    ZtOleSummaryInformation si;
    if (si.initSummaryInformation(&file) > 0) {
        w.put(prop->title, textOf(si, PID_TITLE));
        w.put(prop->subject, textOf(si, PID_SUBJECT));
        w.put(prop->author, textOf(si, PID_AUTHOR));
        w.put(prop->keyword, textOf(si, PID_KEYWORDS));
        w.put(prop->comment, textOf(si, PID_COMMENTS));
        w.put(prop->lastrevisor, textOf(si, PID_LASTAUTHOR));
        UnicodeString revision = textOf(si, PID_REVNUMBER);
        w.put(prop->revision, revision);
        w.put(prop->revisioncount, revision);
        w.put(prop->edittime, minutesOf(si, PID_EDITTIME));
        w.put(prop->lastprintdate, dateOf(si, PID_LASTPRINTED));
        w.put(prop->createdate, dateOf(si, PID_CREATE_DTM));
        w.put(prop->lastsavetime, dateOf(si, PID_LASTSAVE_DTM));
        w.put(prop->creator, textOf(si, PID_APPNAME));
    }
    ZtOleSummaryInformation dsi;
    if (dsi.initDocumentSummaryInformation(&file) > 0) {
        w.put(prop->category, textOf(dsi, PID_CATEGORY));
        w.put(prop->manager, textOf(dsi, PID_MANAGER));
        w.put(prop->company, textOf(dsi, PID_COMPANY));
        w.put(prop->bytes, textOf(dsi, PID_BYTECOUNT));
        w.put(prop->slides, textOf(dsi, PID_SLIDECOUNT));
        w.put(prop->notes, textOf(dsi, PID_NOTECOUNT));
        w.put(prop->paragraphs, textOf(dsi, PID_PARCOUNT));
    }
    return QF_OK;
}

} // namespace

extern "C" int SummaryInfo(const char* source, TEXTINFO_V5* ti, VYR_PROPERTY* prop,
                           VYR_DOCINFO* docInfo)
{
    (void)docInfo;
    if (prop)
        std::memset(prop, 0, sizeof *prop);
    if (!source || !ti || !prop)
        return QF_ERR_ARGUMENT;
    int st;
    try {
        st = summaryInfo(source, ti, prop);
    } catch (const std::bad_alloc&) {
        st = QF_ERR_MEMORY;
    } catch (...) {
        st = QF_ERR_IO;
    }
    if (st != QF_OK)
        std::memset(prop, 0, sizeof *prop);
    return st;
}
