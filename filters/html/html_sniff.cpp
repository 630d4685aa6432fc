// The sniff of a page's raw bytes: the caller's language code gives the
// source set, and for Japanese and Chinese the converter's encoding probe
// (and, for Japanese, a count of well-formed ISO-2022-JP bytes) may replace
// it before the page is read at all; without a detected language the probe
// decides.
#include "html_internal.h"

#include <cstring>

namespace vyrhtml {

namespace {

constexpr int32_t kSampleSize = 64000;

bool inRange(uint8_t c, uint8_t lo, uint8_t hi)
{
    return c >= lo && c <= hi;
}

} // namespace

int in(CCONV_ENCODE* record, uint8_t* c)
{
    if (record->SamplePos >= record->SampleLen)
        return 0;
    *c = static_cast<const uint8_t*>(record->Sample)[record->SamplePos++];
    return 1;
}

int isASCII(unsigned char c)
{
    return inRange(c, 0x21, 0x7E) || inRange(c, 0xA1, 0xDF) || c == 0x09 || c == 0x0A ||
           c == 0x0D || c == 0x0E || c == 0x0F || c == ' ';
}

int is2022JP(CCONV_ENCODE* record)
{
    int mode = 0;
    int64_t good = 0, bad = 0;
    bool escapeSeen = false;
    bool leadIn = record->SamplePos == 0;
    uint8_t c;
    while (in(record, &c)) {
        if (c == 0x1B) {
            escapeSeen = true;
            leadIn = false;
            uint8_t a, b;
            if (!in(record, &a) || !in(record, &b))
                break;
            if (a == 0x24 && b == 0x42) {
                mode = 2006;
            } else if (a == 0x24 && b == 0x40) {
                mode = 2004;
            } else if (a == 0x24 && b == 0x28) {
                uint8_t d;
                if (!in(record, &d))
                    break;
                if (d == 0x44)
                    mode = 2007;
            } else if (a == 0x28 && b == 0x4A) {
                mode = 2002;
            } else if (a == 0x28 && b == 0x42) {
                mode = 2001;
            } else if (a == 0x28 && b == 0x49) {
                mode = 2003;
            } else {
                mode = 0;
            }
            continue;
        }
        if (c == 0x0E || c == 0x0F)
            continue;
        switch (mode) {
        case 2001:
        case 2002:
            ++(isASCII(c) ? good : bad);
            break;
        case 2003:
            ++((inRange(c, 0xA1, 0xDF) || c == ' ' || c == 0x0D || c == 0x0A || c == 0x09) ? good
                                                                                           : bad);
            break;
        case 2004:
        case 2006:
        case 2007: {
            if (!inRange(c, 0x21, 0x7E)) {
                ++bad;
                break;
            }
            uint8_t d;
            if (!in(record, &d)) {
                ++bad;
                break;
            }
            ++(inRange(d, 0x21, 0x7E) ? good : bad);
            break;
        }
        default:
            ++((leadIn && isASCII(c)) ? good : bad);
            break;
        }
    }
    return escapeSeen && good > 0 && good * 100 / (good + bad) > 90;
}

void ToUpperString(char* text)
{
    for (; *text; ++text)
        if (*text >= 'a' && *text <= 'z')
            *text = static_cast<char>(*text - ('a' - 'A'));
}

int CheckHtmlEncode(CCONV_ENCODE* record, HTMLDATA* driver)
{
    std::memset(record, 0, sizeof *record);
    record->Word1 = 0;
    record->SkipBom = 0;
    record->BigEndian = 1;
    record->Word4 = 0;
    record->Word5 = 0;
    uint8_t* sample = static_cast<uint8_t*>(VYR_malloc(kSampleSize));
    if (!sample)
        return 0;
    // Only a regular file is read: a pipe or device would block the open.
    FILE* f = VYR_GetFileSizeByPath(driver->m_srcPath) < 0 ? nullptr
                                                           : VYR_FileOpen(driver->m_srcPath, "rb");
    if (!f) {
        VYR_free(sample);
        return 0;
    }
    VYR_FileSeek(f, 0, 0);
    const int got = VYR_FileRead(sample, 1, kSampleSize, f);
    VYR_FileClose(f);
    record->Sample = sample;
    record->SampleLen = got > 0 ? got : 0;
    record->SamplePos = 0;

    int result = 0;
    switch (driver->m_langCode) {
    case 1000:
        driver->SetSourceSet("ISO-8859-1");
        result = 1;
        break;
    case 3000:
        driver->SetSourceSet("ChineseGBK");
        if (cconvChkEncode(record)) {
            result = 1;
            if (NameIsAnyOf(record->Name, {"UTF-8", "UTF-16"}))
                driver->SetSourceSet(record->Name);
        }
        break;
    case 4000:
        driver->SetSourceSet("ChineseBIG5");
        result = 1;
        break;
    case 5000:
        driver->SetSourceSet("KoreanKSC");
        result = 1;
        break;
    case 2000:
        driver->SetSourceSet("WINDOWS31J");
        if (cconvChkEncode(record)) {
            result = 1;
            static const char* const kTaken[] = {"EUC-JP", "EUC-JP-FIX",  "UTF-8",
                                                 "UTF-16", "ISO-2022-JP", "WINDOWS31J"};
            for (const char* name : kTaken)
                if (VYR_stricmp(record->Name, name) == 0)
                    driver->SetSourceSet(name);
        } else if (VYR_stricmp(record->Name, "unknown") == 0) {
            record->SamplePos = 0;
            if (is2022JP(record)) {
                driver->SetSourceSet("ISO-2022-JP");
                result = 1;
            }
        }
        break;
    default:
        // No language detected: the sniff decides, the caller's default
        // language (already the source set) settling the 8-bit bytes in
        // doubt, so that a UTF-8 page stays UTF-8 for every user. The set it
        // names is taken; bytes it cannot place keep the default language's
        // set, or without one are read as Latin-1, as a plain-text file is,
        // rather than as Japanese they do not spell.
        record->Word4 = driver->m_defaultLangCode;
        if (cconvChkEncode(record)) {
            result = 1;
            if (VYR_stricmp(record->Name, "US-ASCII") != 0)
                driver->SetSourceSet(record->Name);
        } else if (VYR_stricmp(record->Name, "unknown") == 0) {
            record->SamplePos = 0;
            if (is2022JP(record))
                driver->SetSourceSet("ISO-2022-JP");
            else if (driver->m_defaultLangCode == 0)
                driver->SetSourceSet("ISO-8859-1");
            result = 1;
        }
        break;
    }
    record->Sample = nullptr;
    record->SampleLen = 0;
    VYR_free(sample);
    return result;
}

} // namespace vyrhtml
