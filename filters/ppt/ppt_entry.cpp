// The exported entries of the PowerPoint filter libvyr_txppt (engine tag
// "ppt") that write to a file, read a parent's storage or read properties:
// each builds its context from the caller's records, opens the compound
// file, tells PowerPoint 97-2003 from PowerPoint 95, drives the walk, owns
// the output file and the log, and chooses the status. Nothing thrown
// crosses the C boundary: an error of the decryption layer becomes 3001 for
// a wrong password and 3002 otherwise, memory exhaustion 12, anything else
// 3000. Every failure but the output limit removes the call's own output.
#include "ppt_entry.h"

#include "MsOleCompFile.h"
#include "OleFilterSupport.h"

#include <algorithm>
#include <memory>
#include <new>

using MsOleCompNS::MsOleCompFile;
using OleCompNS::ZtOlePropertySet;

namespace vyrppt {

// The exported functions pass through here, and so do most single steps inside them. A step that
// throws therefore comes back to its caller as a status, and the closes, frees and removals that
// follow it still run.
int Guarded(const std::function<int()>& f) noexcept
{
    return OleCompNS::guardedFilterCall(f);
}

// Needs a non-null ti, which the entries check first; di may be null. It must run before UseFen,
// which reads the options filled in here.
void SetUp(PPTBUS* b, TEXTINFO_V5* ti, VYR_DOCINFO* di, OleErrCallback cb)
{
    b->textInfo = ti;
    // The caller's record is handed on to children unchanged; the
    // converter reads a copy whose names surely end inside their fields.
    b->ownTextInfo = *ti;
    b->ownTextInfo.GroupName[sizeof ti->GroupName - 1] = '\0';
    b->ownTextInfo.DefLangName[sizeof ti->DefLangName - 1] = '\0';
    b->option = ti->Option;
    b->option1 = ti->Option1;
    TransOption(&b->options, ti->Option);
    // A zero or negative Size becomes 0. Cast directly, -1 would turn into 18446744073709551615.
    b->sizeLimit = ti->Size > 0 ? static_cast<uint64_t>(ti->Size) : 0;
    b->langCode = di ? static_cast<uint16_t>(di->LangCode) : 0xFFFF;
    b->formatCode = di ? di->FormatCode : 0;
    b->errCallback = cb;
    b->oleHandOver = 1;
    // strcmp relies on the terminator put into the copy above; the caller's own field might have
    // none.
    b->outLatin1 = std::strcmp(b->ownTextInfo.GroupName, "ISO-8859-1") == 0 ? 1 : 0;
    b->cpuBigEndian = IsCPUBigEndian();
}

// Leaves b->fen non-null in either case: the caller's record, or the zeroed one inside the bus.
// fenGiven remembers which, because only a caller's record gets byte counts back and lends its
// log.
void UseFen(PPTBUS* b, FEN* parent, const char* outPath)
{
    if (parent) {
        b->fen = parent;
        b->fenGiven = 1;
        if (b->options.shareOutput) {
            // A continued output already has its byte-order mark.
            b->bytesWritten = static_cast<uint64_t>(std::max<int64_t>(parent->OutBytes, 0));
            if (b->bytesWritten != 0)
                b->bomDone = 1;
        }
    } else {
        std::memset(&b->ownFen, 0, sizeof b->ownFen);
        if (outPath)
            std::snprintf(b->ownFen.OutPath, sizeof b->ownFen.OutPath, "%s", outPath);
        b->fen = &b->ownFen;
    }
}

// Call after UseFen, since fenGiven and fen decide whether a log is borrowed or opened.
// logBorrowed then keeps CloseLog from closing a handle that belongs to the parent.
void OpenLog(PPTBUS* b, const char* namedFrom)
{
    if (b->fenGiven) {
        b->logHandle = b->fen->LogHandle;
        b->logBorrowed = 1;
        return;
    }
    char name[1024];
    GetLogFileName(namedFrom, kEngineTag, name);
    b->logHandle = vyr_logfopen(b->option, name);
    // b->fen points at ownFen here, so code that takes the handle from the record finds the same
    // log.
    b->ownFen.LogHandle = b->logHandle;
}

// The handle is cleared even when it was only borrowed, so a second call closes nothing.
void CloseLog(PPTBUS* b)
{
    if (!b->logBorrowed && !b->fenGiven && b->logHandle)
        vyr_logfclose(b->option, b->logHandle);
    b->logHandle = nullptr;
}

void LogLine(PPTBUS* b, const char* text)
{
    // The text goes through "%s" so that a percent sign in it is not read as a format.
    vyr_logfprintf(b->option, b->logHandle, "%s", text);
}

void SetKind(PPTBUS* b, int kind)
{
    b->docKind = kind;
    // CheckFormat still returns the detected kind, so callers test that value for success but
    // choose the path by docKind. A detected 95 file with this format code passes the test, is not
    // kPpt95 in docKind, and is read by the 97 walk.
    if (b->formatCode == kFormatCode7008)
        b->docKind = kPpt7008; // a 95 answer then takes the 97 path too
    // swapBytes says the text has the opposite order to the CPU: set on a little-endian machine it
    // gives big-endian text, clear it gives little-endian.
    b->textBigEndian = b->swapBytes ? !b->cpuBigEndian : b->cpuBigEndian;
}

// Closes from the inside out: stream, then the storage if dual says one was opened, then the file.
// A failed close does not stop the later ones; it only makes the result false, which most callers
// report as QF_ERR_IO ahead of their own status.
bool CloseAll(PPTBUS* b, int dual)
{
    bool ok = b->OLE_closeStream();
    if (dual && !b->OLE_closeStorage())
        ok = false;
    if (!b->OLE_close())
        ok = false;
    return ok;
}

// Returns kPpt97 or kPpt95 on success and a status otherwise: 0 from the check becomes
// QF_ERR_FORMAT, and other values, including those made from an exception, pass through. dual may
// be set even on failure, so the caller still has to hand it to CloseAll.
int CheckFormat(PPTBUS* b, const char* storageName, int* dual)
{
    *dual = 0;
    int kind = Guarded([&] { return IsPPTFile(b, storageName, dual); });
    LogNumber(b, "check file finish %d.\r\n", kind);
    if (kind == kPpt97 || kind == kPpt95) {
        SetKind(b, kind);
        return kind;
    }
    return kind == 0 ? QF_ERR_FORMAT : kind;
}

// The code is logged after the guard, so a step that threw leaves its line in the log too.
int RunStep(PPTBUS* b, const char* logFormat, const std::function<int()>& step)
{
    int code = Guarded(step);
    LogNumber(b, logFormat, code);
    return code;
}

// Narrows the reader's result to 1, 0 or QF_ERR_IO. If the reader ends in 3001, for example, that
// goes into errorCode95 and the result is 0, so callers look at errorCode95 whenever the result is
// not 1. CleanMem95 runs in every case.
int Run95(PPTBUS* b, const char* logFormat, int (*reader)(PPTBUS*))
{
    int r = RunStep(b, logFormat, [b, reader] { return reader(b); });
    if (r != 1 && r != 0 && r != QF_ERR_IO) {
        b->errorCode95 = r; // the status of what the reader threw
        r = 0;
    }
    CleanMem95(b);
    return r;
}

// Stops at the first step with a non-zero code. It frees and closes nothing, so the caller must
// call myFreeMem and close the stream on success and failure alike. slideCount is read only after
// the first two steps have succeeded.
int Walk97(PPTBUS* b)
{
    int code = RunStep(b, "initDocument return %d.\r\n", [b] { return initDocument(b); });
    if (code == 0)
        code = RunStep(b, "getPPToutline return %d.\r\n", [b] { return getPPToutline(b); });
    if (code == 0)
        code = RunStep(b, "getPPTtext return %d.\r\n",
                       [b] { return getPPTtext(b, 1, b->slideCount); });
    return code;
}

// On 0 the compound file and the log are open and dual is set for the later CloseAll. On any other
// result everything opened here is closed again, so the caller can simply return.
int TextOpen(PPTBUS* b, const char* src, const char* password, const char* logFrom, int* dual)
{
    *dual = 0;
    int st = Guarded([&] { return b->OLE_open(src, password); });
    if (st != 0) {
        b->OLE_close();
        return st;
    }
    // An encrypted summary in a file that is not being decrypted means a password is needed. This
    // is settled before the log is opened, so only the compound file has to be closed.
    if (!b->decrypting && HasStream(b, b->oleRoot, "EncryptedSummary")) {
        b->OLE_close();
        return QF_ERR_PASSWORD;
    }
    OpenLog(b, logFrom);
    LogLine(b, "vyr_txppt gettext().\r\n");
    int kind = CheckFormat(b, "PP97_DUALSTORAGE", dual);
    if (kind != kPpt97 && kind != kPpt95) {
        CloseAll(b, *dual);
        CloseLog(b);
        return kind;
    }
    return 0;
}

namespace {

// Use only on a closed output: text still in the stream's buffer does not count in the file size,
// and a file with text could look empty.
bool kill0file(const std::string& path)
{
    return VYR_FileRemoveIfSizeIsZero(path.c_str()) == 1;
}

// Closes the call's own output file: false when the close failed.
bool closeOutput(PPTBUS* b)
{
    // No output, or one lent by the parent, counts as closed without an error; the parent's handle
    // is left open.
    if (!b->outFile || b->outFileBorrowed)
        return true;
    bool ok = VYR_FileClose(b->outFile) == 0;
    // Cleared even when the close failed, because a FILE must not be closed a second time;
    // removeOutput can then follow without touching the handle.
    b->outFile = nullptr;
    return ok;
}

// Works before or after closeOutput, since the removal goes by outPath and not by the handle.
void removeOutput(PPTBUS* b)
{
    if (b->outFile && !b->outFileBorrowed)
        VYR_FileClose(b->outFile);
    b->outFile = nullptr;
    VYR_FileRemove(b->outPath.c_str());
}

// A walk that wrote nothing: after a damaged text record (NoteOverrun told
// the caller) the presentation is damaged, not one without text.
int noText(const PPTBUS* b)
{
    return b->textOverrunTold ? QF_ERR_FORMAT : QF_ERR_NO_TEXT;
}

// The PowerPoint 97 walk of a file entry, from the open document stream.
int text97(PPTBUS* b, int dual)
{
    // The output is not opened on this path; the outline or text step does that when it has
    // something to write. outFile may therefore still be null after each step, and is tested for
    // it.
    int code = RunStep(b, "initDocument return %d.\r\n", [b] { return initDocument(b); });
    if (code != 0) {
        myFreeMem(b);
        return CloseAll(b, dual) ? TransErrorCode(code) : QF_ERR_IO;
    }
    code = RunStep(b, "getPPToutline return %d.\r\n", [b] { return getPPToutline(b); });
    if (code != 0) {
        myFreeMem(b);
        if (b->outFile) {
            // A failed close replaces the step's own code, but a failure to close the compound
            // file outranks both.
            if (!closeOutput(b))
                code = kOutputFailed;
            removeOutput(b);
        }
        return CloseAll(b, dual) ? TransErrorCode(code) : QF_ERR_IO;
    }
    code = RunStep(b, "getPPTtext return %d.\r\n", [b] { return getPPTtext(b, 1, b->slideCount); });
    myFreeMem(b);
    if (code != 0) {
        int status = TransErrorCode(code);
        bool closed = closeOutput(b);
        if (!CloseAll(b, dual)) {
            removeOutput(b);
            return QF_ERR_IO;
        }
        // Text cut off at the limit is kept, but only if it reached the disk: when the close
        // failed, the file is removed and the limit is reported as an output error instead.
        if (status == QF_ERR_LIMIT && closed)
            return status;
        removeOutput(b);
        return status == QF_ERR_LIMIT ? QF_ERR_OPEN_OUTPUT : status;
    }
    // UseFen started the count from the parent's OutBytes, so the total replaces the old value and
    // is not added to it. Failed walks have returned above and leave the parent's count as it was.
    if (b->fenGiven && b->options.shareOutput)
        b->fen->OutBytes = static_cast<int64_t>(b->bytesWritten);
    if (!CloseAll(b, dual)) {
        removeOutput(b);
        return QF_ERR_IO;
    }
    // Must come before the null test below: a failed open also leaves outFile null and would pass
    // for a presentation without text.
    if (b->outOpenFailed)
        return QF_ERR_OPEN_OUTPUT;
    if (!b->outFile)
        return noText(b);
    if (!closeOutput(b)) {
        removeOutput(b);
        return QF_ERR_OPEN_OUTPUT;
    }
    if (kill0file(b->outPath))
        return noText(b);
    // Reaching the limit outranks a child's error. With neither, lastChildError is 0 and the call
    // succeeds.
    if (b->limitReached)
        return QF_ERR_LIMIT;
    return b->lastChildError;
}

// After the PowerPoint 95 reader of a file entry: the status, with the
// output kept or removed.
int finish95(PPTBUS* b, int dual, int r, bool pageEntry)
{
    // The callers have closed the output already, which the size test below depends on. A result
    // of 1 means the reader finished.
    if (r == 1) {
        if (!CloseAll(b, dual)) {
            removeOutput(b);
            return QF_ERR_IO;
        }
        // A page request of 0 only asks for the slide count and opens no output, so there is no
        // empty file to judge.
        if (!(pageEntry && b->pageWanted == 0) && kill0file(b->outPath))
            return QF_ERR_NO_TEXT;
        if (b->limitReached)
            return QF_ERR_LIMIT;
        return b->lastChildError;
    }
    if (r == QF_ERR_IO)
        b->errorCode95 = QF_ERR_IO;
    if (!CloseAll(b, dual)) {
        removeOutput(b);
        return QF_ERR_IO;
    }
    // The output cut at the limit stays; every failure below removes it.
    if (b->errorCode95 == QF_ERR_LIMIT)
        return QF_ERR_LIMIT;
    removeOutput(b);
    if (b->errorCode95 != 0)
        return b->errorCode95;
    return pageEntry && b->pageStatus95 == -1 ? QF_ERR_NO_TEXT : QF_ERR_FORMAT;
}

int text95(PPTBUS* b, int dual)
{
    // Unlike the 97 walk, the 95 reader gets its output opened in advance, so a presentation
    // without text leaves an empty file that finish95 removes.
    b->outFile = VYR_FileOpen(b->outPath.c_str(), "wb");
    if (!b->outFile) {
        CloseAll(b, dual);
        return QF_ERR_OPEN_OUTPUT;
    }
    int r = Run95(b, "Read DocStream95 return %d.\r\n", ReadDocStream95);
    if (!closeOutput(b)) {
        removeOutput(b);
        CloseAll(b, dual);
        return QF_ERR_OPEN_OUTPUT;
    }
    if (r == 1 && b->fenGiven && b->options.shareOutput)
        b->fen->OutBytes = static_cast<int64_t>(b->bytesWritten);
    return finish95(b, dual, r, false);
}

int textToFile(const char* src, const char* dst, TEXTINFO_V5* ti, VYR_DOCINFO* di, FEN* parent,
               OleErrCallback cb, const char* password)
{
    if (!src || !dst || !ti)
        return QF_ERR_ARGUMENT;
    // The bus is held by a unique_ptr so that it is freed on every return and also when something
    // throws.
    std::unique_ptr<PPTBUS> owner(new PPTBUS);
    PPTBUS* b = owner.get();
    SetUp(b, ti, di, cb);
    UseFen(b, parent, dst);
    b->outPath = dst;

    int dual = 0;
    int st = TextOpen(b, src, password, dst, &dual);
    // TextOpen has already closed the file and the log in this case.
    if (st != 0)
        return st;
    st = b->docKind == kPpt95 ? text95(b, dual) : text97(b, dual);
    CloseLog(b);
    return st;
}

// page works both ways: 0 asks for the number of slides, which is written back, and another value
// names the one slide to extract.
int pageToFile(const char* src, const char* dst, TEXTINFO_V5* ti, int* page, VYR_DOCINFO* di,
               OleErrCallback cb, const char* password)
{
    if (!src || !dst || !ti || !page)
        return QF_ERR_ARGUMENT;
    std::unique_ptr<PPTBUS> owner(new PPTBUS);
    PPTBUS* b = owner.get();
    SetUp(b, ti, di, cb);
    UseFen(b, nullptr, dst);
    b->outPath = dst;
    // finish95 tests this copy, because *page has been overwritten with the slide count by then.
    b->pageWanted = *page;
    // The log is opened before the file here, and PageOpen does not close it, so every return from
    // this point on needs CloseLog.
    OpenLog(b, dst);
    LogLine(b, "vyr_txppt getpagetext().\r\n");
    int st = PageOpen(b, src, password);
    if (st != 0) {
        CloseLog(b);
        return st;
    }
    // PageOpen keeps its own dual to itself, so whether a storage must be closed is taken from the
    // bus.
    const int dual = b->storageOpened ? 1 : 0;
    if (b->docKind == kPpt95) {
        if (*page != 0) {
            b->outFile = VYR_FileOpen(dst, "wb");
            if (!b->outFile) {
                CloseAll(b, dual);
                CloseLog(b);
                return QF_ERR_OPEN_OUTPUT;
            }
        }
        int r = Run95(b, "ReadDocPage95 return %d.\r\n", ReadDocPage95);
        if (*page == 0)
            *page = b->slideCount95;
        if (!closeOutput(b)) {
            removeOutput(b);
            CloseAll(b, dual);
            CloseLog(b);
            return QF_ERR_OPEN_OUTPUT;
        }
        st = finish95(b, dual, r, true);
        CloseLog(b);
        return st;
    }
    st = PageOutline(b, dual);
    // PageOutline has freed the memory and closed the compound file by now; only the output and
    // the log are left.
    if (st != 0) {
        if (b->outFile) {
            closeOutput(b);
            removeOutput(b);
        }
        CloseLog(b);
        return st;
    }
    if (*page == 0) {
        *page = b->slideCount;
        myFreeMem(b);
        // the masters' text, which the outline writes in every call, stays
        bool closed = closeOutput(b);
        st = !CloseAll(b, dual) ? QF_ERR_IO
             : !closed          ? QF_ERR_OPEN_OUTPUT
             : b->limitReached  ? QF_ERR_LIMIT
                                : QF_OK;
        CloseLog(b);
        return st;
    }
    // First and last slide are the same: *page of 3 walks slides 3 to 3.
    int code =
        RunStep(b, "getPPTtext return %d.\r\n", [b, page] { return getPPTtext(b, *page, *page); });
    myFreeMem(b);
    if (!CloseAll(b, dual)) {
        removeOutput(b);
        CloseLog(b);
        return QF_ERR_IO;
    }
    if (code != 0) {
        if (b->outFile && !closeOutput(b))
            code = kOutputFailed;
        st = TransErrorCode(code);
        if (st != QF_ERR_LIMIT)
            removeOutput(b);
    } else if (b->outFile) {
        st = !closeOutput(b)   ? QF_ERR_OPEN_OUTPUT
             : b->limitReached ? QF_ERR_LIMIT
                               : b->lastChildError;
        if (st == QF_ERR_OPEN_OUTPUT)
            removeOutput(b);
    } else {
        // No output means either that it could not be opened or that the slide gave no text;
        // outOpenFailed tells them apart.
        st = b->outOpenFailed ? QF_ERR_OPEN_OUTPUT : noText(b);
    }
    CloseLog(b);
    return st;
}

// A presentation in a storage of a parent document; os set for the stream form.
int textFromStorage(tag_VYR_STORAGE* storage, FILE* parentOut, std::ostream* os, TEXTINFO_V5* ti,
                    VYR_DOCINFO* di, FEN* parent, OleErrCallback cb)
{
    // The storage belongs to the parent, so the exits below close only the stream and never call
    // CloseAll.
    if (!ti || !storage)
        return QF_ERR_ARGUMENT;
    std::unique_ptr<PPTBUS> owner(new PPTBUS);
    PPTBUS* b = owner.get();
    SetUp(b, ti, di, cb);
    UseFen(b, parent, nullptr);
    b->oleStorage = storage;
    // Without a parent this is the null handle of the zeroed ownFen. Either way the log is not
    // this call's to close, so there is no CloseLog below.
    b->logHandle = b->fen->LogHandle;
    b->logBorrowed = 1;
    if (os) {
        b->streamMode = 1;
        b->outStream = os;
        b->bomDone = 1; // never a mark in the parent's stream
    }
    LogLine(b, "vyr_txppt gettext2().\r\n");
    int dual = 0;
    int kind = CheckFormat(b, nullptr, &dual);
    if (kind != kPpt97 && kind != kPpt95) {
        b->OLE_closeStream();
        return kind;
    }
    std::string ownName;
    if (!os) {
        // Three targets are possible: the parent's stream, the parent's open file when output is
        // shared, or a file of this call's own named from the record. The first two already hold
        // the parent's text, hence no mark for them.
        if (b->options.shareOutput && parentOut) {
            b->outFile = parentOut;
            b->outFileBorrowed = true;
            b->bomDone = 1;
        } else {
            char name[1024];
            // The open is tried only if Fen2Name returned 0, as name is not initialised before
            // that.
            if (Fen2Name(b->fen, name) != 0 || !(b->outFile = VYR_FileOpen(name, "wb"))) {
                b->OLE_closeStream();
                return QF_ERR_OPEN_OUTPUT;
            }
            ownName = name;
            b->outPath = name;
        }
    }
    // Guards each close and removal below, so that a failure in the child never destroys the
    // parent's output.
    const bool ownFile = !os && !b->outFileBorrowed;

    if (b->docKind == kPpt95) {
        int r = Run95(b, "ReadDocStream95 return %d.\r\n", ReadDocStream95);
        if (ownFile && !closeOutput(b)) {
            VYR_ASC_remove(ownName.c_str());
            return b->OLE_closeStream() ? QF_ERR_OPEN_OUTPUT : QF_ERR_IO;
        }
        if (r != 1) {
            if (r == QF_ERR_IO)
                b->errorCode95 = QF_ERR_IO;
            if (!b->OLE_closeStream())
                return QF_ERR_IO;
            return b->errorCode95 != 0 ? b->errorCode95 : QF_ERR_FORMAT;
        }
        if (b->options.shareOutput)
            b->fen->OutBytes = static_cast<int64_t>(b->bytesWritten);
        if (!b->OLE_closeStream())
            return QF_ERR_IO;
        // An own file is judged by its size. A shared file or stream may hold the parent's earlier
        // text, so there only the written flag tells whether this child added anything.
        if (ownFile ? kill0file(ownName) : !b->written)
            return QF_CHILD_NO_TEXT;
        if (b->limitReached)
            return QF_ERR_LIMIT;
        return b->lastChildError;
    }

    int code = Walk97(b);
    if (code != 0) {
        myFreeMem(b);
        if (!b->OLE_closeStream())
            return QF_ERR_IO;
        if (ownFile && !closeOutput(b)) {
            VYR_ASC_remove(ownName.c_str());
            code = kOutputFailed;
        }
        // The parent decides what becomes of the output.
        return qf_ReportError(cb, parent, kEngineTag, TransErrorCode(code), b->lastChildError);
    }
    if (b->options.shareOutput)
        b->fen->OutBytes = static_cast<int64_t>(b->bytesWritten);
    myFreeMem(b);
    if (!b->OLE_closeStream())
        return QF_ERR_IO;
    if (b->outOpenFailed)
        return QF_ERR_OPEN_OUTPUT;
    if (ownFile && !closeOutput(b)) {
        VYR_ASC_remove(ownName.c_str());
        return QF_ERR_OPEN_OUTPUT;
    }
    if (os) // the stream form reports neither a child's failure nor 4005
        return b->limitReached ? QF_ERR_LIMIT : QF_OK;
    const int child = b->lastChildError;
    if (child == 0)
        return b->limitReached ? QF_ERR_LIMIT : QF_OK;
    // A limit met in a child outranks this call's own limit, while other child errors yield to it.
    // The callback is called only from level 3 on: at NestLevel 3 it gets LevNum 3, at level 2 it
    // is skipped, and the return value is the same.
    if (child == QF_CHILD_LIMIT) {
        if (cb && parent && parent->NestLevel > 2) {
            LDVYR_OLEERR err;
            std::memset(&err, 0, sizeof err);
            err.LevNum = parent->NestLevel;
            std::snprintf(err.DtctResult, sizeof err.DtctResult, "%s", kEngineTag);
            err.ErrCode = QF_CHILD_LIMIT;
            cb(&err);
        }
        return QF_CHILD_LIMIT;
    }
    return b->limitReached ? QF_ERR_LIMIT : child;
}

int passwordProperties(const char* src, VYR_PROPERTY* prop, const char* password)
{
    std::unique_ptr<MsOleCompFile> file(new MsOleCompFile(MsOleCompNS::MS_FILE_POWERPOINT));
    if (!file->OLEopen(src))
        return QF_ERR_FORMAT;
    // The password has to be in place before init below reads the summary.
    file->setPassword(icu::UnicodeString::fromUTF8(password ? password : ""));
    // Declared after file, so it is destroyed first and never outlives the file it was initialised
    // from.
    ZtOlePropertySet set;
    set.init(file.get()); // an encrypted summary is decrypted here, or refused
    OleCompNS::fillSummarySlots(set, prop);
    return QF_OK;
}

} // namespace

// On 0 the document stream is open at its start and docKind is set; otherwise the compound file is
// closed again. The log must already be open, because CheckFormat writes to it.
int PageOpen(PPTBUS* b, const char* src, const char* password)
{
    int st = Guarded([&] { return b->OLE_open(src, password); });
    if (st != 0) {
        b->OLE_close();
        return st;
    }
    int dual = 0;
    int kind = CheckFormat(b, "PP97_DUALSTORAGE", &dual);
    if (kind != kPpt97 && kind != kPpt95) {
        CloseAll(b, dual);
        return kind;
    }
    // the document stream again, from its start, in the storage the check used
    int ignored = 0;
    b->OLE_closeStream();
    // A false result and an exception both end up as a status, so one test covers them.
    st = Guarded([&] {
        return b->OLE_openStorageStream(nullptr, "PowerPoint Document", &ignored) ? 0
                                                                                  : QF_ERR_FORMAT;
    });
    if (st != 0) {
        CloseAll(b, dual);
        return st;
    }
    return 0;
}

// On 0 the memory and the compound file stay in use for getPPTtext. On failure both are released
// here, but an output that the outline opened is left for the caller to close and remove.
int PageOutline(PPTBUS* b, int dual)
{
    int code = RunStep(b, "initDocument return %d.\r\n", [b] { return initDocument(b); });
    if (code == 0)
        code = RunStep(b, "getPPToutline return %d.\r\n", [b] { return getPPToutline(b); });
    if (code == 0)
        return 0;
    myFreeMem(b);
    return CloseAll(b, dual) ? TransErrorCode(code) : QF_ERR_IO;
}

} // namespace vyrppt

using namespace vyrppt;

extern "C" {

// This outer guard covers what lies outside the guarded steps, such as a failed allocation of the
// bus.
QF_EXPORT int GetTextWithErrCallback(const char* src, const char* dst, TEXTINFO_V5* ti,
                                     VYR_DOCINFO* di, OleErrCallback cb)
{
    return Guarded([&] { return textToFile(src, dst, ti, di, nullptr, cb, nullptr); });
}

QF_EXPORT int GetText3WithErrCallback(const char* src, const char* dst, TEXTINFO_V5* ti,
                                      VYR_DOCINFO* di, const char* password, OleErrCallback cb)
{
    return Guarded([&] { return textToFile(src, dst, ti, di, nullptr, cb, password); });
}

QF_EXPORT int GetText5WithErrCallback(const char* src, const char* dst, TEXTINFO_V5* ti,
                                      VYR_DOCINFO* di, FEN* parent, OleErrCallback cb)
{
    return Guarded([&] { return textToFile(src, dst, ti, di, parent, cb, nullptr); });
}

QF_EXPORT int GetPageTextWithErrCallback(const char* src, const char* dst, TEXTINFO_V5* ti,
                                         int* page, VYR_DOCINFO* di, OleErrCallback cb)
{
    return Guarded([&] { return pageToFile(src, dst, ti, page, di, cb, nullptr); });
}

QF_EXPORT int GetPageText1WithErrCallback(const char* src, const char* dst, TEXTINFO_V5* ti,
                                          int* page, VYR_DOCINFO* di, const char* password,
                                          OleErrCallback cb)
{
    return Guarded([&] { return pageToFile(src, dst, ti, page, di, cb, password); });
}

// parentOut is used only when the options ask for shared output; otherwise the text goes to a file
// of its own.
QF_EXPORT int GetText2WithErrCallback(tag_VYR_STORAGE* storage, FILE* parentOut, TEXTINFO_V5* ti,
                                      VYR_DOCINFO* di, FEN* parent, OleErrCallback cb)
{
    return Guarded(
        [&] { return textFromStorage(storage, parentOut, nullptr, ti, di, parent, cb); });
}

QF_EXPORT int GetText2StreamWithErrCallback(tag_VYR_STORAGE* storage, VYR_OSTREAM* os,
                                            TEXTINFO_V5* ti, VYR_DOCINFO* di, FEN* parent,
                                            OleErrCallback cb)
{
    // Checked here because textFromStorage takes a null stream as the request for the file form.
    if (!os)
        return QF_ERR_ARGUMENT;
    return Guarded([&] { return textFromStorage(storage, nullptr, os, ti, di, parent, cb); });
}

QF_EXPORT int GetProperty(const char* src, TEXTINFO_V5* ti, VYR_PROPERTY* prop, VYR_DOCINFO* di)
{
    return Guarded([&] { return SummaryInfo(src, ti, prop, di); });
}

// Works without a bus and so without a log; the text and document records are ignored, and a null
// password is passed on as an empty one.
QF_EXPORT int GetProperty1(const char* src, TEXTINFO_V5*, VYR_PROPERTY* prop, VYR_DOCINFO*,
                           const char* password)
{
    return Guarded([&]() -> int {
        if (!src || !prop)
            return QF_ERR_ARGUMENT;
        return passwordProperties(src, prop, password);
    });
}

} // extern "C"
