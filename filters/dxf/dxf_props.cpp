// Drawing properties: the dates and editing time of the header and the
// summary strings of the first extended-data record, each converted into
// the caller's output set and stored in its slot.
#include "dxf_internal.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace vyrdxf {

namespace {

// Fills the caller's property record from the code and value pairs handed to ProcProP. The code
// picks a text slot, or for code 40 a flag in EF tells which date or duration the number is.
// Numbers are formatted as text first, and store then converts a string through the shared Output
// and copies it into its slot, overwriting OutText and ConvText on the way. The assertion stops
// the build if the record's layout shifts.
static_assert(offsetof(VYR_PROPERTY, revision_date) == 24148, "revision date slot");

// Stores a text in a slot of width bytes, converted; the zero-filled
// record supplies the terminator.
void store(DxfContext* c, char* slot, size_t width, const std::string& text)
{
    // Cleared before the conversion, so a failed or empty one leaves an empty slot.
    std::memset(slot, 0, width);
    c->Out.OutText = text;
    if (Convert(c->Out, c->SrcSet.c_str(), c->SrcFlag) != QF_OK || c->Out.ConvLen == 0)
        return;
    int n = static_cast<int>(c->Out.ConvLen);
    // Two zero bytes stay behind the text, which also ends a set with two-byte units: 1028 bytes
    // hold at most 1026 of text.
    const int room = static_cast<int>(width) - 2;
    if (n > room)
        n = CutStr(c->Out.ConvText.data(), n, room, c->TextInfo);
    if (n > 0)
        std::memcpy(slot, c->Out.ConvText.data(), static_cast<size_t>(n));
}

double valueOf(const DxfContext* c, const std::string& v)
{
    // A binary value is the raw eight bytes of a double; a shorter one counts as 0.
    if (c->B->binary)
        return v.size() >= 8 ? GetDbl(reinterpret_cast<const uint8_t*>(v.data())) : 0.0;
    return ParseDouble(v.c_str());
}

} // namespace

// Integer divisions peel off the century (n), the year in it (i) and a month counted from March
// (j); l is then 1 for January and February, which belong to the next year. For 2451545, n is 68,
// i 99 and j 11, giving 2000, month 1, day 1.
DateRec DateOfJulianDay(int64_t jdn)
{
    int64_t l = jdn + 68569;
    const int64_t n = 4 * l / 146097;
    l = l - (146097 * n + 3) / 4;
    const int64_t i = 4000 * (l + 1) / 1461001;
    l = l - 1461 * i / 4 + 31;
    const int64_t j = 80 * l / 2447;
    const int64_t day = l - 2447 * j / 80;
    l = j / 11;
    const int64_t month = j + 2 - 12 * l;
    const int64_t year = 100 * (n - 49) + i + l;
    return {static_cast<int>(year), static_cast<int>(month), static_cast<int>(day)};
}

void SplitJulianDate(double value, DateRec* d, TimeRec* t)
{
    double whole = std::floor(value);
    // The fraction counts from midnight and is rounded to whole seconds: 0.75 gives 64800, or
    // 18:00:00, while 0.999999 rounds to 86400 and is carried over below.
    int64_t secs = static_cast<int64_t>(std::floor((value - whole) * 86400.0 + 0.5));
    if (secs >= 86400) {
        // A time that rounds to midnight belongs to the next day.
        secs -= 86400;
        whole += 1;
    }
    *d = DateOfJulianDay(static_cast<int64_t>(whole));
    t->hours = static_cast<int>(secs / 3600);
    t->minutes = static_cast<int>(secs / 60 % 60);
    t->seconds = static_cast<int>(secs % 60);
}

// A value out of range, or NaN, gives an empty string, which leaves the slot empty. Language 1000
// puts the month first.
std::string FormatJulianDate(double value, uint16_t langCode)
{
    // Days from 4713 BC to far beyond any drawing's date.
    if (!(value >= 0 && value < 1e8))
        return std::string();
    DateRec d;
    TimeRec t;
    SplitJulianDate(value, &d, &t);
    char buf[64];
    if (langCode == 1000)
        std::snprintf(buf, sizeof buf, "%02i/%02i/%04i %02i:%02i:%02i", d.month, d.day, d.year,
                      t.hours, t.minutes, t.seconds);
    else
        std::snprintf(buf, sizeof buf, "%04i/%02i/%02i %02i:%02i:%02i", d.year, d.month, d.day,
                      t.hours, t.minutes, t.seconds);
    return buf;
}

// The value is in days, and each unit is cut off, not rounded. 1.5 gives "36 hours,0 minutes" in
// the short form and "1 days 12 hours 0 minutes 0 seconds" in the long one.
std::string FormatEditTime(double v, bool longForm)
{
    if (!(v >= 0 && v < 1e8))
        return std::string();
    const int64_t days = static_cast<int64_t>(v);
    const double fh = (v - static_cast<double>(days)) * 24;
    const int64_t hours = static_cast<int64_t>(fh);
    const double fm = (fh - static_cast<double>(hours)) * 60;
    const int64_t minutes = static_cast<int64_t>(fm);
    char buf[160];
    if (!longForm) {
        const int64_t total = days * 24 + hours;
        if (total >= 1)
            std::snprintf(buf, sizeof buf, "%lld hours,%lld minutes", static_cast<long long>(total),
                          static_cast<long long>(minutes));
        else
            std::snprintf(buf, sizeof buf, "%lld minutes", static_cast<long long>(minutes));
        return buf;
    }
    const int64_t seconds = static_cast<int64_t>((fm - static_cast<double>(minutes)) * 60);
    const long long D = days, H = hours, M = minutes, S = seconds;
    if (D > 0)
        std::snprintf(buf, sizeof buf, "%lld days %lld hours %lld minutes %lld seconds", D, H, M,
                      S);
    else if (H > 0)
        std::snprintf(buf, sizeof buf, "%lld hours %lld minutes %lld seconds", H, M, S);
    else if (M > 0)
        std::snprintf(buf, sizeof buf, "%lld minutes %lld seconds", M, S);
    else
        std::snprintf(buf, sizeof buf, "%lld seconds", S);
    return buf;
}

// Turns the two characters ^M and ^J into a real CR and LF, each counting as one byte of the 255
// the result may hold. Another ^ is kept.
void RemoveProEnter(std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size() && out.size() < 255; ++i) {
        if (s[i] == '^' && i + 1 < s.size() && (s[i + 1] == 'M' || s[i + 1] == 'J')) {
            out += s[i + 1] == 'M' ? '\r' : '\n';
            ++i;
        } else {
            out += s[i];
        }
    }
    s.swap(out);
}

int ProcProP(DxfContext* c, const std::string& v, int32_t code)
{
    EntityFlags& e = c->EF;
    VYR_PROPERTY* p = c->Prop;
    char* slot = nullptr;
    switch (code) {
    case 2:
        slot = p->title;
        break;
    case 3:
        slot = p->subject;
        break;
    case 4:
        slot = p->author;
        break;
    case 6:
        slot = p->comment;
        break;
    case 7:
        slot = p->keyword;
        break;
    case 8:
        slot = p->lastrevisor;
        break;
    case 40: {
        const double value = valueOf(c, v);
        // The flag is cleared once its value is stored, so a later code 40 cannot overwrite the
        // slot unless the flag is set again.
        if (e.IsTdCreate) {
            store(c, p->createdate, sizeof p->createdate, FormatJulianDate(value, c->LangCode));
            e.IsTdCreate = 0;
        } else if (e.IsTdUpdate) {
            store(c, p->revision_date, sizeof p->revision_date,
                  FormatJulianDate(value, c->LangCode));
            e.IsTdUpdate = 0;
        } else if (e.IsTdInDwg) {
            store(c, p->edittime, sizeof p->edittime, FormatEditTime(value, c->B->longEditTime));
            e.IsTdInDwg = 0;
        }
        e.TakeText = 0;
        return QF_OK;
    }
    default:
        e.TakeText = 0;
        return QF_OK;
    }
    // Returning here leaves TakeText as it was, unlike the other ways out.
    if (!e.XRecordClass || !c->B->readObjects)
        return QF_OK;
    std::string s = v;
    RemoveProEnter(s);
    // store zeroes the full 1028 bytes, so each text slot chosen above must be at least that wide.
    store(c, slot, 1028, s);
    e.TakeText = 0;
    return QF_OK;
}

} // namespace vyrdxf
