// The exported entries of the MIME mail filter libvyr_txeml (log tag
// "eml"): each builds the message context from the caller's records, reads
// the file window by window (header block, "Content: " label, body) and
// chooses the status. Nothing thrown crosses the C boundary.
#include "eml_internal.h"

#include <memory>
#include <new>

using namespace vyreml;

extern "C" {
// The base64 alphabet with '=' at 64, exported as the filter's table.
QF_EXPORT extern const char Base64Alphatbet[66];
const char Base64Alphatbet[66] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";
}

namespace vyreml {

int EmlStrCat(char* dest, const char* text)
{
    const size_t a = strnlen(dest, 1024), b = std::strlen(text);
    if (a + b >= 1024)
        return 0;
    std::memcpy(dest + a, text, b + 1);
    return 1;
}

} // namespace vyreml

namespace {

template <class F> int guarded(F&& f) noexcept
{
    return qfmail::guarded(QF_ERR_IO, f);
}

// Attachment files are named after the mail file, in the directory of the
// temporary files: "<temporary directory>/<mail file name><number>".
void EmlGetAttachTmpName(EmlHobj* h, const char* inPath, const char* tempName)
{
    h->attachBase[0] = '\0';
    const char* slash = std::strrchr(tempName, '/');
    if (!slash)
        return; // no temporary directory: attachments cannot be made
    const size_t dirLen = static_cast<size_t>(slash - tempName) + 1;
    std::memcpy(h->attachBase, tempName, dirLen);
    h->attachBase[dirLen] = '\0';
    const char* base = std::strrchr(inPath, '/');
    base = base ? base + 1 : inPath;
    if (!EmlStrCat(h->attachBase, base)) {
        h->attachBase[dirLen] = '\0';
        EmlStrCat(h->attachBase, "Attach.eml");
    }
}

int IsEMLFile(EmlHobj* h)
{
    const char* lang = h->ti.DefLangName;
    const char* set = "WINDOWS31J";
    auto is = [lang](const char* a) { return std::strcmp(lang, a) == 0; };
    if (is("cn") || is("Simplified Chinese"))
        set = "ChineseGBK";
    else if (is("tw") || is("Traditional Chinese"))
        set = "ChineseBIG5";
    else if (is("jp") || is("Japanese"))
        set = "WINDOWS31J";
    else if (is("Korean") || is("ko"))
        set = "KoreanKSC";
    else if (is("English") || is("en"))
        set = "ISO-8859-1";
    copyField(h->defCharset, sizeof h->defCharset, set, std::strlen(set));
    return 0;
}

void logf(EmlHobj* h, const char* text, long long n)
{
    vyr_logfprintf(h->ti.Option, h->logHandle, text, n);
}

int ReadFile(EmlHobj* h)
{
    // The header is read from the first window (the whole file when small).
    const int32_t first =
        static_cast<int32_t>(std::min<int64_t>(h->fileSize, static_cast<int64_t>(kWindow)));
    h->buff.assign(static_cast<size_t>(first) + 1, '\0');
    if (VYR_FileSeek(h->inFile, 0, 0) != 0)
        return QF_ERR_IO;
    size_t got = first ? std::fread(h->buff.data(), 1, static_cast<size_t>(first), h->inFile) : 0;
    h->winBase = 0;
    h->winPos = 0;
    h->winLen = static_cast<int32_t>(got);
    if (static_cast<int64_t>(got) < first)
        h->fileSize = static_cast<int64_t>(got);
    if (h->fileSize <= kWindow)
        logf(h, "Fileread %lldbytes\r\n", static_cast<long long>(h->fileSize));
    vyr_logfprintf(h->ti.Option, h->logHandle,
                   "Memory allocate for lpHobj->buff: %i bytes; %d.\r\n", 0, 0);

    int st = EMLReadHeader(h);
    if (st != QF_OK)
        return st;
    h->qpBuf.clear();

    WriteCRLFToFile(h);
    st = writeText(h, "ISO-8859-1", "Content: ", 9);
    if (st != QF_OK && st != QF_ERR_LIMIT)
        return st;
    WriteCRLFToFile(h);

    return readBody(h);
}

} // namespace

int vyreml::readBody(EmlHobj* h)
{
    int st = QF_OK;
    int64_t offset = h->winBase + h->winPos;
    while (offset < h->fileSize) {
        if (loadWindow(h, offset) != QF_OK)
            return QF_ERR_IO;
        st = EMLReadContent(h);
        // The size limit stops the reading; the call keeps what was written.
        if (st == QF_ERR_LIMIT || (h->limitHit && st == QF_OK))
            return QF_OK;
        int64_t next = h->winBase + h->winPos;
        // Every window moves the walk on, whatever its lines held.
        if (next <= offset)
            next = offset + std::max<int32_t>(h->winLen, 1);
        offset = next;
        if (st != QF_OK)
            return st;
    }
    return QF_OK;
}

namespace {

struct Call {
    std::unique_ptr<EmlHobj> h{new EmlHobj};
    FEN fen;
    Call() { std::memset(&fen, 0, sizeof fen); }
};

void setUp(Call& c, const char* fenPath, TEXTINFO_V5* ti, OleErrCallback cb)
{
    EmlHobj* h = c.h.get();
    std::snprintf(c.fen.OutPath, sizeof c.fen.OutPath, "%s", fenPath);
    std::snprintf(c.fen.EmbedLabel, sizeof c.fen.EmbedLabel, "%s", "Attach");
    h->ti = *ti;
    h->ti.GroupName[sizeof h->ti.GroupName - 1] = '\0';
    h->ti.DefLangName[sizeof h->ti.DefLangName - 1] = '\0';
    qfmail::TransOption(h->opt, ti->Option);
    h->sizeLimit = ti->Size > 0 ? static_cast<uint64_t>(ti->Size) : 0;
    h->errCallback = cb;
    h->fen = &c.fen;
}

// The attachment name base and the log; tmpFromFen: Option1 0x1 in force.
void openNamesAndLog(Call& c, const char* inPath, const char* logBase, bool tmpFromFen)
{
    EmlHobj* h = c.h.get();
    char name[1024] = {};
    if (tmpFromFen ? VYR_ASC_tmpnam1(&c.fen, name) : VYR_ASC_tmpnam(name)) {
        EmlGetAttachTmpName(h, inPath, name);
        VYR_ASC_remove(name); // only its directory was wanted
    }
    char logName[1024];
    GetLogFileName(logBase, kEngineTag, logName);
    h->logHandle = vyr_logfopen(h->ti.Option, logName);
    c.fen.LogHandle = h->logHandle;
}

// The status of a call whose reading succeeded.
int finalStatus(EmlHobj* h)
{
    if (h->writeFailed)
        return h->writeFailed;
    // A cut output is 3005 also when the cut fell a few bytes short of the
    // limit to keep a character whole.
    if (h->opt[5] && h->limitHit)
        return QF_ERR_LIMIT;
    return h->deferredStatus;
}

int textToFile(const char* inPath, const char* outPath, TEXTINFO_V5* ti, OleErrCallback cb)
{
    if (!inPath || !outPath || !ti)
        return QF_ERR_ARGUMENT;
    qfmail::NestGuard nest;
    if (nest.tooDeep())
        return QF_ERR_WALK_LIMIT;
    Call c;
    EmlHobj* h = c.h.get();
    setUp(c, outPath, ti, cb);
    h->outPath = outPath;
    h->fileMode = 1;
    openNamesAndLog(c, inPath, outPath, (ti->Option1 & kOpt1TmpFromFen) != 0);
    auto closeLog = [&] { vyr_logfclose(h->ti.Option, h->logHandle); };

    h->inFile = VYR_FileOpen(inPath, "rb");
    if (!h->inFile) {
        closeLog();
        return QF_ERR_OPEN_INPUT;
    }
    vyr_logfprintf(h->ti.Option, h->logHandle, "vyr_txeml gettext().\r\n");
    h->outFile = VYR_FileOpen(outPath, "wb");
    if (!h->outFile) {
        VYR_FileClose(h->inFile);
        closeLog();
        return QF_ERR_OPEN_OUTPUT;
    }
    int st = QF_OK;
    if (VYR_FileSeek(h->inFile, 0, 2) != 0 || (h->fileSize = VYR_FileTell(h->inFile)) < 0)
        st = QF_ERR_OPEN_INPUT;
    if (st == QF_OK) {
        logf(h, "check file finish %lld.\r\n", IsEMLFile(h));
        st = guarded([&] { return ReadFile(h); });
    }
    VYR_FileClose(h->inFile);
    h->inFile = nullptr;
    int closed = h->outFile ? VYR_FileClose(h->outFile) : 0;
    h->outFile = nullptr;
    if (st == QF_OK && closed != 0)
        h->writeFailed = QF_ERR_WRITE;
    // Every failure removes the output; a limit or a deferred child failure
    // keeps it.
    const bool failed = st != QF_OK || h->writeFailed;
    if (st == QF_OK)
        st = finalStatus(h);
    if (failed)
        VYR_ASC_remove(outPath);
    closeLog();
    return st;
}

int textToStream(const char* inPath, std::ostream* os, TEXTINFO_V5* ti, OleErrCallback cb)
{
    if (!inPath || !os || !ti)
        return QF_ERR_ARGUMENT;
    qfmail::NestGuard nest;
    if (nest.tooDeep())
        return QF_ERR_WALK_LIMIT;
    Call c;
    EmlHobj* h = c.h.get();
    setUp(c, inPath, ti, cb);
    c.fen.PathIsInput = 1;
    h->outStream = os;
    h->streamMode = 1;
    openNamesAndLog(c, inPath, inPath, false);
    auto closeLog = [&] { vyr_logfclose(h->ti.Option, h->logHandle); };

    h->inFile = VYR_FileOpen(inPath, "rb");
    if (!h->inFile) {
        closeLog();
        return QF_ERR_OPEN_INPUT;
    }
    vyr_logfprintf(h->ti.Option, h->logHandle, "vyr_txeml gettext().\r\n");
    int st = QF_OK;
    if (VYR_FileSeek(h->inFile, 0, 2) != 0 || (h->fileSize = VYR_FileTell(h->inFile)) < 0)
        st = QF_ERR_OPEN_INPUT;
    if (st == QF_OK) {
        logf(h, "check file finish %lld.\r\n", IsEMLFile(h));
        st = guarded([&] { return ReadFile(h); });
    }
    VYR_FileClose(h->inFile);
    h->inFile = nullptr;
    if (st == QF_OK)
        st = finalStatus(h);
    closeLog();
    return st;
}

} // namespace

extern "C" {

QF_EXPORT int GetTextWithErrCallback(const char* inPath, const char* outPath, TEXTINFO_V5* ti,
                                     VYR_DOCINFO*, OleErrCallback cb)
{
    return guarded([&] { return textToFile(inPath, outPath, ti, cb); });
}

QF_EXPORT int GetTextStreamWithErrCallback(const char* inPath, VYR_OSTREAM* os, TEXTINFO_V5* ti,
                                           VYR_DOCINFO*, OleErrCallback cb)
{
    return guarded([&] { return textToStream(inPath, os, ti, cb); });
}

} // extern "C"
