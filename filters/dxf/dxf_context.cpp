// The per-call context of the DXF reader: the build traits, the set-up
// from the caller's records, the drawing's character set, the log and the
// temporary file of embedded objects.
#include "dxf_internal.h"

#include <cstring>
#include <strings.h>

namespace vyrdxf {

namespace {

const char kStart2k[] = "\nLib VYR_DXF2K export function:GETTEXT() start!";
const char kStart2kb[] = "\nLib VYR_DXF2KB export function:GETTEXT() start!";
const char kStart14[] = "\nLib VYR_DXF14 export function:GETTEXT() start!";

// traitsOf picks a row by the numeric value of Build, so the rows must stay in the order of that
// enum.
const Traits kTraits[] = {
    {Build::Dxf2010, "libvyr_txdxf2010", true, true, false, false, true, true, true, false, false,
     kStart2k, kStart2k},
    {Build::Dxf2007, "libvyr_txdxf2007", true, false, false, false, true, true, true, false, false,
     kStart2k, kStart2k},
    {Build::Dxf2k, "libvyr_txdxf2k", false, false, true, false, false, false, true, false, false,
     kStart2k, kStart2k},
    {Build::Dxf14, "libvyr_txdxf14", false, false, false, false, false, false, false, true, true,
     kStart2k, kStart14},
    {Build::Dxf14b, "libvyr_txdxf14b", false, false, false, true, false, false, false, true, false,
     kStart2kb, kStart14},
};

// Code 2000 is absent on purpose of the callers' logic: they test for it themselves or let it fall
// to their default, as they do for unknown codes.
const char* byLangCode(uint16_t lang)
{
    switch (lang) {
    case 1000:
        return "ISO-8859-1";
    case 3000:
        return "ChineseGBK";
    case 4000:
        return "ChineseBIG5";
    case 5000:
        return "KoreanKSC";
    default:
        return nullptr;
    }
}

// The code pages of $DWGCODEPAGE, as the converter names them.
const struct {
    // Compared without regard to case by TakeLine; a page not listed leaves the set chosen by
    // SetUpContext in force.
    const char* page;
    const char* set;
} kCodePages[] = {
    {"ANSI_874", "windows-874"},   {"ANSI_932", "WINDOWS31J"},    {"ANSI_936", "ChineseGBK"},
    {"ANSI_949", "KoreanKSC"},     {"ANSI_950", "ChineseBIG5"},   {"ANSI_1250", "windows-1250"},
    {"ANSI_1251", "windows-1251"}, {"ANSI_1252", "windows-1252"}, {"ANSI_1253", "windows-1253"},
    {"ANSI_1254", "windows-1254"}, {"ANSI_1255", "windows-1255"}, {"ANSI_1256", "windows-1256"},
    {"ANSI_1257", "windows-1257"}, {"ANSI_1258", "windows-1258"}, {"DOS437", "IBM437"},
    {"DOS850", "IBM850"},          {"DOS852", "IBM852"},          {"DOS855", "IBM855"},
    {"DOS857", "IBM857"},          {"DOS860", "IBM860"},          {"DOS861", "IBM861"},
    {"DOS863", "IBM863"},          {"DOS864", "IBM864"},          {"DOS865", "IBM865"},
    {"DOS866", "IBM866"},          {"DOS869", "IBM869"},          {"DOS932", "WINDOWS31J"},
    {"ISO8859-1", "ISO-8859-1"},   {"ISO8859-2", "ISO-8859-2"},   {"ISO8859-3", "ISO-8859-3"},
    {"ISO8859-4", "ISO-8859-4"},   {"ISO8859-5", "ISO-8859-5"},   {"ISO8859-6", "ISO-8859-6"},
    {"ISO8859-7", "ISO-8859-7"},   {"ISO8859-8", "ISO-8859-8"},   {"ISO8859-9", "ISO-8859-9"},
    {"MACINTOSH", "macintosh"},    {"GB2312", "ChineseGBK"},      {"BIG5", "ChineseBIG5"},
    {"KSC5601", "KoreanKSC"},
};

// Compares with the exact names used in kCodePages and byLangCode. A further double-byte set added
// there must be added here too, or TakeLine passes the converter a flag of 0 for it.
bool isDoubleByte(const std::string& set)
{
    return set == "WINDOWS31J" || set == "ChineseGBK" || set == "ChineseBIG5" || set == "KoreanKSC";
}

} // namespace

const Traits& traitsOf(Build b)
{
    return kTraits[static_cast<int>(b)];
}

// Covers the ways out that bypass closeAll. After closeAll there is nothing left to do, since
// CloseOleTemp clears both the handle and the made flag.
DxfContext::~DxfContext()
{
    CloseOleTemp(this);
}

// Either record may be null: the options are then 0 and the language 0xFFFF, which names no set
// and so leads to the default.
void SetUpContext(DxfContext* c, const Traits& b, const TEXTINFO_V5* ti, const VYR_DOCINFO* di)
{
    c->B = &b;
    c->TextInfo = ti;
    c->Option = ti ? ti->Option : 0;
    c->Option1 = ti ? ti->Option1 : 0;
    c->Out.TextInfo = ti;
    c->Out.Option = c->Option;
    c->LangCode = di ? static_cast<uint16_t>(di->LangCode) : 0xFFFF;
    c->FormatCode = (di && b.utf8) ? di->FormatCode : 0;
    // Reads B, LangCode and FormatCode, so it has to come after they are set.
    SourceSet(c, &c->SrcSet, &c->SrcFlag);
    // These builds keep their values as read: Utf8Values stays false and TakeLine returns at once.
    if (b.utf8)
        return;
    // The caller's language stands in for a drawing that names no page,
    // where the request names no language of its own.
    const int lang = ti ? VYR_GetLangCode(ti->DefLangName) : 0;
    // The caller's default language is asked only if the request's own code names no set and is
    // not 2000. A request of 0xFFFF with a default language of 4000 gives the page set ChineseBIG5
    // and the flag 1.
    if (!byLangCode(c->LangCode) && c->LangCode != 2000 && lang > 0) {
        // A throwaway context, so that SourceSet can answer for another language without
        // disturbing the call's own LangCode.
        DxfContext byLang;
        byLang.B = &b;
        byLang.LangCode = static_cast<uint16_t>(lang);
        SourceSet(&byLang, &c->PageSet, &c->PageFlag);
    } else {
        c->PageSet = c->SrcSet;
        c->PageFlag = c->SrcFlag;
    }
    // From here SrcSet describes the collected texts, while PageSet describes the bytes in the
    // file. The copy into PageSet above must therefore come before SrcSet is overwritten.
    c->Utf8Values = true;
    c->SrcSet = "UTF-8";
    c->SrcFlag = 0;
}

int TakeLine(DxfContext* c, int32_t code)
{
    if (!c->Utf8Values)
        return QF_OK;
    std::string& v = c->Line;
    // The group before was code 9 with $DWGCODEPAGE, and this one holds its value: "ANSI_1251"
    // sets windows-1251 with flag 0. It applies to the values that follow.
    if (c->PageNext && code == 3) {
        for (const auto& p : kCodePages) {
            if (strcasecmp(v.c_str(), p.page) == 0) {
                c->PageSet = p.set;
                c->PageFlag = isDoubleByte(c->PageSet) ? 1 : 0;
                break;
            }
        }
    }
    // Worked out anew for every value, so only the value directly after the variable's name can
    // set the page.
    c->PageNext = code == 9 && v == "$DWGCODEPAGE";
    bool ascii = true;
    for (char ch : v)
        ascii = ascii && static_cast<uint8_t>(ch) < 0x80;
    // Plain ASCII needs no conversion, and a value that is already multi-byte UTF-8 would be
    // garbled by a second one.
    if (ascii || IsMultiByteUtf8(v))
        return QF_OK;
    Output o;
    // Keeps the converter from treating this value as the start of an output, which would put a
    // byte-order mark in front of it.
    o.FirstDone = true;
    o.OutText = v;
    const int st = Convert(o, c->PageSet.c_str(), c->PageFlag, "UTF-8");
    if (st != QF_OK)
        return st;
    v.assign(reinterpret_cast<const char*>(o.ConvText.data()), o.ConvLen);
    return QF_OK;
}

// The choices are tried in order: a UTF-8 format code, the rule for builds with ansiEncoding, the
// set of the language code, then the resource string, with WINDOWS31J as the last resort.
void SourceSet(const DxfContext* c, std::string* name, int* flag)
{
    const Traits& b = *c->B;
    if (b.utf8 && (c->FormatCode == 18006 || (b.utf8For18008 && c->FormatCode == 18008))) {
        *name = "UTF-8";
        *flag = 0;
        return;
    }
    if (b.ansiEncoding) {
        const char* n = c->LangCode == 2000 ? "WINDOWS31J" : byLangCode(c->LangCode);
        char buf[40] = {};
        // The resource is asked only when the language names no set. n may then point into buf,
        // which is copied into the caller's string before buf goes away.
        if (!n && VYR_GetResouceString(3, buf, 32) > 0)
            n = buf;
        *name = n ? n : "WINDOWS31J";
        *flag = 1;
        return;
    }
    const char* n = byLangCode(c->LangCode);
    if (n) {
        *name = n;
        *flag = c->LangCode == 1000 ? 0 : 1;
        return;
    }
    char buf[40] = {};
    *name = VYR_GetResouceString(3, buf, 33) > 0 ? buf : "WINDOWS31J";
    *flag = 1;
}

int EncodeInSource(DxfContext* c, uint32_t cp, std::string* out)
{
    out->clear();
    if (c->SrcSet == "UTF-8") {
        // Written out by hand, without the converter. U+00B0 takes two bytes, 0xC2 0xB0; U+2205
        // takes three, 0xE2 0x88 0x85.
        if (cp < 0x80) {
            out->push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
        return QF_OK;
    }
    // Through the converter: one UTF-16 unit into the drawing's set, so
    // that the symbol survives the later conversion of the whole text.
    // A private output keeps the call's first-conversion state untouched.
    Output o;
    o.TextInfo = nullptr;
    o.Option = 0;
    o.FirstDone = true;
    uint8_t unit[2];
    PutWord(static_cast<uint16_t>(cp), unit);
    o.OutText.assign(reinterpret_cast<const char*>(unit), 2);
    int st = Convert(o, "UTF-16", 0, c->SrcSet.c_str());
    if (st != QF_OK)
        return st;
    out->assign(reinterpret_cast<const char*>(o.ConvText.data()), o.ConvLen);
    return QF_OK;
}

// The text goes through "%s", so a percent sign in it is not taken for a format.
void Log(DxfContext* c, const char* text)
{
    if (c->logOn() && c->LogFile)
        vyr_logfprintf(c->Option, c->LogFile, "%s", text);
}

void LogLine(DxfContext* c, const std::string& line, bool withRow)
{
    if (!c->logOn() || !c->LogFile)
        return;
    vyr_logfprintf(c->Option, c->LogFile, "%s\n", line.c_str());
    if (withRow && c->B->logRowNo)
        vyr_logfprintf(c->Option, c->LogFile, "Con.RowNo: %i", static_cast<int>(c->RowNo));
}

int CloseOleTemp(DxfContext* c)
{
    int st = QF_OK;
    // Closed before it is removed, since some platforms refuse to delete an open file. The handle
    // is cleared even when closing fails, because a FILE must not be used after fclose.
    if (c->OleTmpFile) {
        if (VYR_FileClose(c->OleTmpFile) != 0) {
            Log(c, "\ncan't close Olefile!");
            st = QF_ERR_IO;
        } else {
            Log(c, "\nclosed Olefile!");
        }
        c->OleTmpFile = nullptr;
    }
    // Removal does not depend on how the close went. Clearing the flag makes a second call do
    // nothing.
    if (c->OleTmpMade) {
        VYR_ASC_remove(c->OleTmpName);
        c->OleTmpMade = false;
    }
    return st;
}

} // namespace vyrdxf
