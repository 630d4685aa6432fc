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

// A time slot (256 bytes): mode -1 the editing time, 0 a date.
int readPropertyTime(DwgContext* ctx, char* slot, int mode)
{
    int st;
    const uint32_t d = readU32(ctx, &st);
    if (st != QF_OK)
        return st;
    const uint32_t m = readU32(ctx, &st);
    if (st != QF_OK)
        return st;
    std::string text;
    if (mode == -1) {
        text = EditTimeText(d, m);
    } else {
        // The shift carries into the date: 86,400,000 ms is the next day.
        int64_t ms = static_cast<int64_t>(m) + kZoneShift;
        const int64_t day = static_cast<int64_t>(d) + ms / kMsPerDay;
        Get_Time(ctx, day, ms % kMsPerDay);
        text = DateText(ctx);
    }
    if ((st = convertAscii(ctx, text)) != QF_OK)
        return st;
    copyToSlot(ctx, slot, 256, ctx->ConvOut.data(), ctx->ConvOutLen);
    return QF_OK;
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
    const bool r2007 = std::memcmp(sig, "AC1021", 7) == 0;
#ifdef DWG_R2007_ONLY
    const bool r2010 = false;
#else
    const bool r2010 = std::memcmp(sig, "AC1024", 7) == 0;
#endif
    if (!r2007 && !r2010)
        return -1;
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
        if ((st = readPropertyString(ctx)) != QF_OK)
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
        const uint32_t bytes = (GetWord(ctx->ReadBuffer.data()) & 0x7FFFu) * 2u;
        if (bytes && (st = readBytes(ctx, bytes)) != QF_OK)
            return st;
    }
    LogLine(ctx, "Vyr_txdwg Completed Extracting Property\r\n");
    return QF_OK;
}

} // namespace vyrdwg
