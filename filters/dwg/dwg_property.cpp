// The summary properties of a drawing: the summary-information block that
// the file header points at, read straight from the input. Texts are
// converted into the caller's output set; dates and the editing time become
// texts here.
#include "dwg_internal.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace vyrdwg {

namespace {

constexpr int64_t kMsPerDay = 86400000;
constexpr int64_t kMsPerHour = 3600000;
// The block's dates are kept in UTC; the texts are given 8 hours later.
constexpr int64_t kZoneShift = 28800000;
// Julian day number of 31 December 1899.
constexpr int64_t kDayBefore1900 = 2415020;

bool leapYear(int64_t y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int readBytes(DwgContext* ctx, size_t n)
{
    return VYR_DWG_FileRead(ctx, n);
}

uint32_t readU32(DwgContext* ctx, int* st)
{
    *st = readBytes(ctx, 4);
    return *st == QF_OK ? static_cast<uint32_t>(GetDWord(ctx->ReadBuffer.data())) : 0;
}

// Copies converted bytes into a slot of the given width, keeping its
// terminating zero; a longer text is cut on a character boundary.
void copyToSlot(DwgContext* ctx, char* slot, size_t width, const uint8_t* text, uint32_t len)
{
    if (len == 0)
        return;
    uint32_t n = len;
    if (n > width - 1) {
        const int cut = CutStr(const_cast<uint8_t*>(text), static_cast<int>(len),
                               static_cast<int>(width - 1), ctx->TextP);
        n = cut > 0 ? static_cast<uint32_t>(cut) : 0;
    }
    std::memcpy(slot, text, n);
    slot[n] = '\0';
}

// One string of the block, converted into ConvOut. Strings are read whole;
// more than 80 units are converted from their first 160 bytes.
int readPropertyString(DwgContext* ctx)
{
    int st = readBytes(ctx, 2);
    if (st != QF_OK)
        return st;
    const uint32_t bytes = (GetWord(ctx->ReadBuffer.data()) & 0x7FFFu) * 2u;
    ctx->ConvOutLen = 0;
    if (bytes == 0)
        return QF_OK;
    if ((st = readBytes(ctx, bytes)) != QF_OK)
        return st;
    const uint32_t take = bytes < 160 ? bytes : 160;
    if (ctx->ConvIn.size() < take)
        ctx->ConvIn.resize(take);
    std::memcpy(ctx->ConvIn.data(), ctx->ReadBuffer.data(), take);
    ctx->ConvInLen = take;
    st = CodeConv(ctx, 0, 1, 0);
    ctx->ConvInLen = 0;
    return st;
}

int convertAscii(DwgContext* ctx, const std::string& text)
{
    if (ctx->ConvIn.size() < text.size())
        ctx->ConvIn.resize(text.size());
    std::memcpy(ctx->ConvIn.data(), text.data(), text.size());
    ctx->ConvInLen = static_cast<uint32_t>(text.size());
    const int st = CodeConv(ctx, 1, 1, 0);
    ctx->ConvInLen = 0;
    return st;
}

// A time slot (256 bytes) from a day count and milliseconds: mode -1 the
// editing time as hours and minutes, 0 a date (shifted by the zone), 1 a
// duration written as a date.
int formatTime(DwgContext* ctx, char* slot, uint32_t d, uint32_t m, int mode)
{
    std::string text;
    if (mode == -1) {
        text = EditTimeText(d, m);
    } else if (mode == 0) {
        // The shift carries into the date: 86,400,000 ms is the next day.
        int64_t ms = static_cast<int64_t>(m) + kZoneShift;
        const int64_t day = static_cast<int64_t>(d) + ms / kMsPerDay;
        Get_Time(ctx, day, ms % kMsPerDay);
        text = DateText(ctx);
    } else {
        Get_Time(ctx, d, m);
        text = DateText(ctx);
    }
    const int st = convertAscii(ctx, text);
    if (st != QF_OK)
        return st;
    copyToSlot(ctx, slot, 256, ctx->ConvOut.data(), ctx->ConvOutLen);
    return QF_OK;
}

int readPropertyTime(DwgContext* ctx, char* slot, int mode)
{
    int st;
    const uint32_t d = readU32(ctx, &st);
    if (st != QF_OK)
        return st;
    const uint32_t m = readU32(ctx, &st);
    if (st != QF_OK)
        return st;
    return formatTime(ctx, slot, d, m, mode);
}

// 8-bit text in the document's code page, converted into ConvOut.
int convert8(DwgContext* ctx, const uint8_t* bytes, size_t n)
{
    ctx->ConvOutLen = 0;
    std::vector<uint8_t> units;
    int st = ConvertNamed(ctx, DocCodePage(ctx), "UTF-16", bytes, n, units);
    if (st != QF_OK || units.empty())
        return st;
    if (ctx->ConvIn.size() < units.size())
        ctx->ConvIn.resize(units.size());
    std::memcpy(ctx->ConvIn.data(), units.data(), units.size());
    ctx->ConvInLen = static_cast<uint32_t>(units.size() & ~size_t(1));
    st = CodeConv(ctx, 0, 1, 0);
    ctx->ConvInLen = 0;
    return st;
}

// One AC1018 summary string: a 16-bit byte count and the bytes, converted
// from their first 160 bytes (a longer string is cut, not refused).
int readPropertyString8(DwgContext* ctx)
{
    int st = readBytes(ctx, 2);
    if (st != QF_OK)
        return st;
    const uint32_t bytes = GetWord(ctx->ReadBuffer.data());
    ctx->ConvOutLen = 0;
    if (bytes == 0)
        return QF_OK;
    if ((st = readBytes(ctx, bytes)) != QF_OK)
        return st;
    return convert8(ctx, ctx->ReadBuffer.data(), std::min<uint32_t>(bytes, 160));
}

// AC1015: the dates of the header variables.
int readHeaderDates(DwgContext* ctx, VYR_PROPERTY* prop)
{
    int64_t at = ctx->Locators.HeaderVarsAt + 16;
    uint8_t word[4];
    int st = ReadInput(ctx, at, word, 4);
    if (st != QF_OK)
        return st;
    const int64_t size = static_cast<uint32_t>(GetDWord(word));
    const int64_t file = InputSize(ctx);
    if (size > file - at - 4)
        return QF_ERR_READ;
    std::vector<uint8_t> data(static_cast<size_t>(size) + 1, 0);
    if ((st = ReadInput(ctx, at + 4, data.data(), static_cast<size_t>(size))) != QF_OK)
        return st;
    DwgBitReader r;
    r.reset(data.data(), static_cast<uint64_t>(size), size);
    for (int i = 0; i < 4; ++i)
        SkipBD(r);
    for (int i = 0; i < 4; ++i) {
        const int64_t n = ReadBS(r);
        if (n > r.left())
            return QF_ERR_FORMAT;
        r.skipBytes(static_cast<uint64_t>(n));
    }
    SkipBL(r);
    SkipBL(r);
    ReadHandle(r); // the current viewport
    r.bits(20);    // the mode flags
    for (int i = 0; i < 27; ++i)
        SkipBS(r);
    for (int i = 0; i < 21; ++i)
        SkipBD(r);
    const int64_t menu = ReadBS(r);
    if (menu > r.left())
        return QF_ERR_FORMAT;
    r.skipBytes(static_cast<uint64_t>(menu));
    uint32_t v[6];
    for (uint32_t& x : v)
        x = static_cast<uint32_t>(ReadBL(r));
    if (r.pastObject())
        return QF_ERR_FORMAT;
    if ((st = formatTime(ctx, prop->createdate, v[0], v[1], 0)) != QF_OK ||
        (st = formatTime(ctx, prop->lastsavetime, v[2], v[3], 0)) != QF_OK)
        return st;
    return formatTime(ctx, prop->edittime, v[4], v[5], 1);
}

// AC1015: the six strings of the drawing-properties record whose address
// stands at file offset 108.
int readPropertyRecord(DwgContext* ctx, VYR_PROPERTY* prop)
{
    uint8_t word[4];
    int st = ReadInput(ctx, 108, word, 4);
    if (st != QF_OK)
        return st;
    const uint32_t at = static_cast<uint32_t>(GetDWord(word));
    if (at == 0xFFFFFFFFu)
        return QF_OK;
    if ((st = ReadInput(ctx, at, word, 2)) != QF_OK)
        return st;
    const size_t r = GetWord(word);
    std::vector<uint8_t> rec(r, 0);
    if ((st = ReadInput(ctx, static_cast<int64_t>(at) + 2, rec.data(), r)) != QF_OK)
        return st;
    // The record's identification string has 15 characters; its length
    // stands at offset 11 or a little later.
    size_t m = 0;
    for (size_t k = 11; k <= 20 && m == 0; ++k) {
        if (k + 2 <= r && GetWord(rec.data() + k) == 15)
            m = k;
    }
    if (m == 0)
        return QF_ERR_IO;
    char* slots[6] = {prop->title,   prop->subject, prop->author,
                      prop->comment, prop->keyword, prop->creator};
    size_t p = m + 20;
    for (int i = 0; i < 6; ++i) {
        if (i > 0)
            p += 2; // the group code
        if (p + 3 > r)
            return QF_ERR_FORMAT;
        const size_t len = GetWord(rec.data() + p);
        p += 3;
        if (len > r - p)
            return QF_ERR_FORMAT;
        if (len == 0) {
            if (i == 5)
                break;
            continue;
        }
        if ((st = convert8(ctx, rec.data() + p, len)) != QF_OK)
            return st;
        copyToSlot(ctx, slots[i], 1028, ctx->ConvOut.data(), ctx->ConvOutLen);
        p += len;
    }
    return QF_OK;
}

// The summary block that the file header points at: UTF-16 strings
// (AC1021, AC1024) or 8-bit strings (AC1018).
int readSummary(DwgContext* ctx, VYR_PROPERTY* prop, bool eightBit)
{
    int st;
    ctx->SeekPos = 0x20;
    VYR_DWG_FileSeek(ctx);
    const uint32_t at = readU32(ctx, &st);
    if (st != QF_OK)
        return st;
    if (at < 120)
        return QF_ERR_NO_TEXT;
    ctx->SeekPos = at;
    VYR_DWG_FileSeek(ctx);
    char* slots[6] = {prop->title,   prop->subject, prop->author,
                      prop->keyword, prop->comment, prop->manager};
    for (int i = 0; i < 8; ++i) {
        if ((st = eightBit ? readPropertyString8(ctx) : readPropertyString(ctx)) != QF_OK)
            return st;
        if (i < 6)
            copyToSlot(ctx, slots[i], sizeof prop->title, ctx->ConvOut.data(), ctx->ConvOutLen);
    }
    if ((st = readPropertyTime(ctx, prop->edittime, -1)) != QF_OK ||
        (st = readPropertyTime(ctx, prop->createdate, 0)) != QF_OK ||
        (st = readPropertyTime(ctx, prop->lastsavetime, 0)) != QF_OK)
        return st;
    if ((st = readBytes(ctx, 2)) != QF_OK)
        return st;
    const uint32_t custom = GetWord(ctx->ReadBuffer.data());
    for (uint32_t i = 0; i < 2 * custom; ++i) {
        if ((st = readBytes(ctx, 2)) != QF_OK)
            return st;
        const uint32_t word = GetWord(ctx->ReadBuffer.data());
        const uint32_t bytes = eightBit ? word : (word & 0x7FFFu) * 2u;
        if (bytes && (st = readBytes(ctx, bytes)) != QF_OK)
            return st;
    }
    return QF_OK;
}

// The properties of an AC1015 or AC1018 drawing.
int propertiesR2000(DwgContext* ctx, VYR_PROPERTY* prop, bool ac1015)
{
    int st;
    if (ac1015) {
        if ((st = ReadHeadStrt(ctx)) != QF_OK || (st = readHeaderDates(ctx, prop)) != QF_OK)
            return st;
        return readPropertyRecord(ctx, prop);
    }
    return readSummary(ctx, prop, true);
}

} // namespace

void Get_Time(DwgContext* ctx, int64_t n, int64_t m)
{
    ctx->DateYear = ctx->DateMonth = ctx->DateDay = 0;
    if (n > kDayBefore1900) {
        int64_t r = n - kDayBefore1900;
        int64_t year = 1900;
        // Whole 400-year cycles first (146,097 days each).
        if (r > 146097) {
            const int64_t cycles = (r - 1) / 146097;
            r -= cycles * 146097;
            year += 400 * cycles;
        }
        while (r > (leapYear(year) ? 366 : 365)) {
            r -= leapYear(year) ? 366 : 365;
            ++year;
        }
        static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        int month = 0;
        while (month < 11) {
            const int days = kDays[month] + (month == 1 && leapYear(year) ? 1 : 0);
            if (r <= days)
                break;
            r -= days;
            ++month;
        }
        ctx->DateYear = static_cast<int32_t>(year);
        ctx->DateMonth = month + 1;
        ctx->DateDay = static_cast<int32_t>(r);
    }
    ctx->TimeHour = static_cast<int32_t>(m / kMsPerHour);
    ctx->TimeMinute = static_cast<int32_t>((m / 60000) % 60);
    ctx->TimeSecond = static_cast<int32_t>((m / 1000) % 3600 - 60 * ctx->TimeMinute);
}

std::string DateText(const DwgContext* ctx)
{
    char buf[256];
    const int h = ctx->TimeHour, mi = ctx->TimeMinute, s = ctx->TimeSecond;
    char hms[128];
    std::snprintf(hms, sizeof hms, "%i %s %i %s %i %s ", h, "hours", mi, "minutes", s, "seconds");
    if (ctx->DateYear != 0)
        std::snprintf(buf, sizeof buf, "%i%s%i%s%i %i%s%i%s%i ", ctx->DateYear, "-", ctx->DateMonth,
                      "-", ctx->DateDay, h, ":", mi, ":", s);
    else if (ctx->DateMonth != 0)
        std::snprintf(buf, sizeof buf, "%i %s %i %s %s", ctx->DateMonth, "months", ctx->DateDay,
                      "days", hms);
    else if (ctx->DateDay != 0)
        std::snprintf(buf, sizeof buf, "%i %s %s", ctx->DateDay, "days", hms);
    else if (h != 0)
        std::snprintf(buf, sizeof buf, "%s", hms);
    else if (mi != 0)
        std::snprintf(buf, sizeof buf, "%i %s %i %s ", mi, "minutes", s, "seconds");
    else
        std::snprintf(buf, sizeof buf, "%i %s ", s, "seconds");
    return buf;
}

std::string EditTimeText(uint32_t days, uint32_t ms)
{
    int64_t d = days, m = ms;
    d += m / kMsPerDay;
    m %= kMsPerDay;
    const int64_t hours = m / kMsPerHour + 24 * d;
    const int64_t minutes = (m / 60000) % 60;
    char buf[128];
    if (hours != 0)
        std::snprintf(buf, sizeof buf, "%" PRId64 " %s %" PRId64 " %s ", hours, "hours", minutes,
                      "minutes");
    else
        std::snprintf(buf, sizeof buf, "%" PRId64 " %s ", minutes, "minutes");
    return buf;
}

int GetPropertySub(DwgContext* ctx, VYR_PROPERTY* prop)
{
    ctx->PropertyMode = 1;
    LogLine(ctx, "Vyr_txdwg Begin Extracting Property \r\n");
    std::memset(prop, 0, sizeof *prop);
    ctx->SeekPos = 0;
    VYR_DWG_FileSeek(ctx);
    int st = readBytes(ctx, 7);
    if (st != QF_OK)
        return st;
    const uint8_t* sig = ctx->ReadBuffer.data();
    if (ctx->Build == kBuildR2000) {
        const bool ac1015 = std::memcmp(sig, "AC1015", 7) == 0;
        if (!ac1015 && std::memcmp(sig, "AC1018", 7) != 0)
            return -1;
        st = propertiesR2000(ctx, prop, ac1015);
        if (st == QF_OK)
            LogLine(ctx, "Vyr_txdwg Completed Extracting Property\r\n");
        return st;
    }
    const bool r2007 = std::memcmp(sig, "AC1021", 7) == 0;
    const bool r2010 = ctx->Build == kBuildR2010 && std::memcmp(sig, "AC1024", 7) == 0;
    if (!r2007 && !r2010)
        return -1;
    if ((st = readSummary(ctx, prop, false)) != QF_OK)
        return st;
    LogLine(ctx, "Vyr_txdwg Completed Extracting Property\r\n");
    return QF_OK;
}

} // namespace vyrdwg
