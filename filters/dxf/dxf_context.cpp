// The per-call context of the DXF reader: the build traits, the set-up
// from the caller's records, the drawing's character set, the log and the
// temporary file of embedded objects.
#include "dxf_internal.h"

#include <cstring>

namespace vyrdxf {

namespace {

const char kStart2k[] = "\nLib VYR_DXF2K export function:GETTEXT() start!";
const char kStart2kb[] = "\nLib VYR_DXF2KB export function:GETTEXT() start!";
const char kStart14[] = "\nLib VYR_DXF14 export function:GETTEXT() start!";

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

} // namespace

const Traits& traitsOf(Build b)
{
    return kTraits[static_cast<int>(b)];
}

DxfContext::~DxfContext()
{
    CloseOleTemp(this);
}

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
    SourceSet(c, &c->SrcSet, &c->SrcFlag);
}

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
    if (c->OleTmpFile) {
        if (VYR_FileClose(c->OleTmpFile) != 0) {
            Log(c, "\ncan't close Olefile!");
            st = QF_ERR_IO;
        } else {
            Log(c, "\nclosed Olefile!");
        }
        c->OleTmpFile = nullptr;
    }
    if (c->OleTmpMade) {
        VYR_ASC_remove(c->OleTmpName);
        c->OleTmpMade = false;
    }
    return st;
}

} // namespace vyrdxf
