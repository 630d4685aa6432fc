// The exported entries of the HTML filter libvyr_txhtml and its per-call
// driver HTMLDATA: the source set from the caller's language code, the
// sniff and the declaration, then one walk of the page into the caller's
// output file or stream. The error callback is accepted but never called.
#include "html_internal.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace vyrhtml {

namespace {

struct LangSet {
    int code;
    const char* set;
};

// The source set a language code stands for; -1 (no language detected,
// nor a default language given) starts from Japanese, which the sniff
// replaces by whatever set it names (html_sniff.cpp).
const LangSet kLangSets[] = {
    {1000, "ISO-8859-1"}, {2000, "WINDOWS31J"},  {-1, "WINDOWS31J"},
    {3000, "ChineseGBK"}, {4000, "ChineseBIG5"}, {5000, "KoreanKSC"},
};

} // namespace

HTMLDATA::HTMLDATA()
{
    Init();
}

HTMLDATA::~HTMLDATA()
{
    delete m_reader;
    delete m_writer;
    delete m_extractor;
    VYR_free(m_srcInfo);
}

void HTMLDATA::Init()
{
    m_srcPath = nullptr;
    m_dstPath = nullptr;
    std::memset(m_charset, 0, sizeof m_charset);
    m_langCode = 0;
    m_defaultLangCode = 0;
    m_walkCounter = 0;
    m_cellWalkCounter = 0;
    m_log = nullptr;
    std::memset(m_logName, 0, sizeof m_logName);
    m_srcInfo = nullptr;
    m_textInfo = nullptr;
    m_stream = nullptr;
    m_option = 0;
    std::memset(&m_ownInfo, 0, sizeof m_ownInfo);
    m_reader = nullptr;
    m_writer = nullptr;
    m_extractor = nullptr;
    std::unique_ptr<TUniFileReader> reader(new TUniFileReader);
    std::unique_ptr<TUniFileWriter> writer(new TUniFileWriter);
    m_extractor = new THtmlExtractor;
    m_reader = reader.release();
    m_writer = writer.release();
}

void HTMLDATA::Log(const char* format, int value)
{
    if (m_log)
        vyr_logfprintf(m_option, m_log, format, value);
}

void HTMLDATA::LogText(const char* text)
{
    if (m_log)
        vyr_logfprintf(m_option, m_log, "%s", text);
}

int HTMLDATA::Setup(const char* srcPath, const char* dstPath, const TEXTINFO_V5* ti,
                    const char* langName, int langCode, OleErrCallback cb)
{
    m_dstPath = dstPath;
    return SetupSub(srcPath, ti, langName, langCode, cb);
}

int HTMLDATA::Setup(const char* srcPath, std::ostream* stream, const TEXTINFO_V5* ti,
                    const char* langName, int langCode, OleErrCallback cb)
{
    m_stream = stream;
    return SetupSub(srcPath, ti, langName, langCode, cb);
}

int HTMLDATA::SetupSub(const char* srcPath, const TEXTINFO_V5* ti, const char* langName,
                       int langCode, OleErrCallback /*cb*/)
{

    // The caller's record is only read; the writer reads a copy whose names
    // surely end inside their fields.
    m_ownInfo = *ti;
    m_ownInfo.GroupName[sizeof m_ownInfo.GroupName - 1] = '\0';
    m_ownInfo.DefLangName[sizeof m_ownInfo.DefLangName - 1] = '\0';
    m_textInfo = &m_ownInfo;
    m_option = ti->Option;
    m_srcPath = srcPath;
    m_writer->setTextInfo(m_textInfo);
    m_srcInfo = static_cast<TEXTINFO_V5*>(VYR_malloc(sizeof(TEXTINFO_V5)));
    if (!m_srcInfo)
        return QF_ERR_MEMORY;
    std::memset(m_srcInfo, 0, sizeof *m_srcInfo);
    m_langCode = langCode;
    // Detection rarely finds the language of a page: the caller's default
    // language then gives the set that 8-bit bytes in doubt are read in
    // (html_sniff.cpp), so that an English user's undeclared Latin-1 page
    // is read as Latin-1.
    if (langCode == -1)
        m_defaultLangCode = std::max(VYR_GetLangCode(langName), 0);
    const int setCode = m_defaultLangCode > 0 ? m_defaultLangCode : langCode;
    for (const LangSet& l : kLangSets)
        if (l.code == setCode) {
            std::snprintf(m_srcInfo->GroupName, sizeof m_srcInfo->GroupName, "%s", l.set);
            return 0;
        }
    return QF_ERR_IO;
}

int HTMLDATA::GetHtmTextCont()
{
    LogText("CheckHtmlEncode() starting\r\n");
    CCONV_ENCODE record;
    CheckHtmlEncode(&record, this);
    LogText("Get html file encode: ");
    LogText(m_srcInfo->GroupName);
    LogText("\r\n");
    LogText("CheckHtmlEncode() end\r\n");
    m_srcInfo->bBigEndian = 1;
    LogText("GetHtmTextOut() starting\r\n");

    if (int st = m_reader->Attach(m_srcPath, m_srcInfo->GroupName, record.BigEndian))
        return st;
    int st = m_stream ? m_writer->Attach(m_stream, m_textInfo->GroupName, m_textInfo->bBigEndian,
                                         m_textInfo->Option)
                      : m_writer->Attach(m_dstPath, m_textInfo->GroupName, m_textInfo->bBigEndian,
                                         m_textInfo->Option);
    if (st)
        return st;
    m_extractor->Setup(this);
    if ((st = m_extractor->Extract()) != 0)
        return st;
    if ((st = m_reader->Detach()) != 0)
        return st;
    return m_writer->Detach();
}

int kill0file(const char* path)
{
    return VYR_FileRemoveIfSizeIsZero(path);
}

} // namespace vyrhtml

using namespace vyrhtml;

namespace {

// Removes the output after a failure; a device or pipe named as the output
// (/dev/null, a FIFO) stays.
void removeOutput(const char* path)
{
    struct stat st;
    if (stat(path, &st) == 0 && S_ISREG(st.st_mode))
        VYR_FileRemove(path);
}

template <class F> int guarded(F&& f) noexcept
{
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return QF_ERR_MEMORY;
    } catch (...) {
        return QF_ERR_IO;
    }
}

// The common run of both entries; dstPath is null for the stream entry.
int getText(const char* src, const char* dstPath, std::ostream* os, TEXTINFO_V5* ti,
            VYR_DOCINFO* di)
{
    if (di->FormatCode != kHtmlFormatCode)
        return QF_ERR_FORMAT;
    std::unique_ptr<HTMLDATA> h(new (std::nothrow) HTMLDATA);
    if (!h)
        return QF_ERR_MEMORY;
    const uint32_t option = ti->Option;
    // The log sits beside the source in both entries.
    GetLogFileName(src, kLogTag, h->m_logName);
    h->m_option = option;
    h->m_log = vyr_logfopen(option, h->m_logName);
    FILE* log = h->m_log;
    h->LogText("Lib vyr_txhtml export function: GetText():\r\nStart operating .....\r\n");
    h->Log("Memory allocate for lpHobj: %i bytes; address: ", static_cast<int>(sizeof(HTMLDATA)));
    char langName[sizeof ti->DefLangName];
    std::memcpy(langName, ti->DefLangName, sizeof langName);
    langName[sizeof langName - 1] = '\0';
    int status = dstPath ? h->Setup(src, dstPath, ti, langName, di->LangCode, nullptr)
                         : h->Setup(src, os, ti, langName, di->LangCode, nullptr);
    if (status != 0) {
        h.reset();
        vyr_logfclose(option, log);
        return status;
    }
    h->LogText("GetHtmTextCont() starting\r\n");
    status = h->GetHtmTextCont();
    h->LogText("GetHtmTextCont() end\r\n");
    const bool created = h->m_writer->CreatedFile();
    h.reset(); // closes the reader and writes out and closes the output

    // A file of the caller's at the output path stays as it was unless this
    // call created the output.
    if (dstPath && created) {
        if (kill0file(dstPath)) {
            // Nothing was written: "no text", unless a failure says more.
            if (status == QF_OK)
                status = QF_ERR_NO_TEXT;
        } else if (status != QF_OK && status != QF_ERR_LIMIT) {
            removeOutput(dstPath);
        }
    }
    if (status == QF_OK)
        vyr_logfprintf(option, log, "GetText() end successfully\r\n");
    vyr_logfclose(option, log);
    return status;
}

} // namespace

extern "C" QF_EXPORT int GetTextWithErrCallback(const char* src, const char* dst, TEXTINFO_V5* ti,
                                                VYR_DOCINFO* di, OleErrCallback /*cb*/)
{
    if (!src || !dst || !ti || !di)
        return QF_ERR_ARGUMENT;
    return guarded([&] { return getText(src, dst, nullptr, ti, di); });
}

extern "C" QF_EXPORT int GetTextStreamWithErrCallback(const char* src, std::ostream* os,
                                                      TEXTINFO_V5* ti, VYR_DOCINFO* di,
                                                      OleErrCallback /*cb*/)
{
    if (!src || !os || !ti || !di)
        return QF_ERR_ARGUMENT;
    return guarded([&] { return getText(src, nullptr, os, ti, di); });
}
