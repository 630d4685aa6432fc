// The exported entries of the Outlook message filter (log tag "msg"): a
// message file to a file or to the caller's stream, and a message held in
// a storage of a parent document. Nothing thrown crosses the C boundary.
#include "msg_internal.h"

#include <memory>
#include <new>

using namespace vyrmsg;

namespace {

// Each exported entry wraps one of three workers in guarded, which turns a throw into a status
// code. The two path workers open the compound file themselves, build a FEN on the stack and let
// GetTextzqz run the whole message; the storage worker borrows the parent's FEN and runs the steps
// itself, from the collected text to the attachments. All three share a MsgCtx per call, which
// carries the option copy, the byte count and the failure flags that decide the status once the
// text is written.
template <class F> int guarded(F&& f) noexcept
{
    return qfmail::guarded(QF_ERR_MEMORY, f);
}

// Copies the caller's record, so later changes stay inside this call. Throws std::bad_alloc, so a
// caller needs guarded around it.
std::unique_ptr<MsgCtx> newContext(TEXTINFO_V5* ti, OleErrCallback cb)
{
    std::unique_ptr<MsgCtx> c(new MsgCtx);
    c->ti = *ti;
    // The charset helpers run strlen and strncmp over these two names, so a caller's unterminated
    // field must be cut here.
    c->ti.GroupName[sizeof c->ti.GroupName - 1] = '\0';
    c->ti.DefLangName[sizeof c->ti.DefLangName - 1] = '\0';
    // A negative Size becomes 0. The limit counts only when opt[5] is set; myfwrite then refuses
    // the first byte at 0.
    c->sizeLimit = ti->Size > 0 ? static_cast<uint64_t>(ti->Size) : 0;
    c->errCallback = cb;
    qfmail::TransOption(c->opt, ti->Option);
    return c;
}

// The order is the precedence: an explicit error, then a failed write, then the limit. A run that
// hit the limit and also failed to write reports the write.
int finalStatus(const MsgCtx* c, int status)
{
    if (status != QF_OK)
        return status;
    if (c->writeFailed)
        return c->writeFailed;
    return c->limitHit ? QF_ERR_LIMIT : QF_OK;
}

int textToFile(const char* inPath, const char* outPath, TEXTINFO_V5* ti, OleErrCallback cb)
{
    if (!inPath || !outPath || !ti)
        return QF_ERR_ARGUMENT;
    qfmail::NestGuard nest;
    if (nest.tooDeep())
        return QF_ERR_WALK_LIMIT;
    char logName[1024];
    GetLogFileName(outPath, kEngineTag, logName);
    FILE* log = vyr_logfopen(ti->Option, logName);
    FEN fen;
    std::memset(&fen, 0, sizeof fen);
    std::snprintf(fen.OutPath, sizeof fen.OutPath, "%s", outPath);
    std::snprintf(fen.EmbedLabel, sizeof fen.EmbedLabel, "%s", "attach");
    fen.LogHandle = log;
    int st = QF_OK;
    Storage root(VYR_2OLEopen(inPath));
    // The input is opened first, so an unreadable message does not create or empty the output
    // file.
    if (!root) {
        st = QF_ERR_OPEN_INPUT;
    } else if (FILE* out = VYR_FileOpen(outPath, "wb")) {
        std::unique_ptr<MsgCtx> c = newContext(ti, cb);
        std::snprintf(c->srcPath, sizeof c->srcPath, "%s", inPath);
        c->fen = &fen;
        c->fileMode = 1;
        // Guarded here as well as in the export, because out and log are raw handles: a throw must
        // become a status before the closes below.
        st = guarded([&] { return GetTextzqz(c.get(), root.get(), out); });
        VYR_2OLEReportCut(root.get(), cb, &fen, kEngineTag, ti->Option, log);
        // Buffered bytes may fail only at the close. The failure goes through writeFailed so that
        // finalStatus ranks it above a limit, and an earlier error is kept.
        if (VYR_FileClose(out) != 0 && st == QF_OK)
            c->writeFailed = QF_ERR_WRITE;
        st = finalStatus(c.get(), st);
    } else {
        st = QF_ERR_OPEN_INPUT;
    }
    root.close();
    vyr_logfclose(ti->Option, log);
    return st;
}

int textToStream(const char* inPath, std::ostream* os, TEXTINFO_V5* ti, OleErrCallback cb)
{
    if (!inPath || !os || !ti)
        return QF_ERR_ARGUMENT;
    qfmail::NestGuard nest;
    if (nest.tooDeep())
        return QF_ERR_WALK_LIMIT;
    char logName[1024];
    GetLogFileName(inPath, kEngineTag, logName);
    FILE* log = vyr_logfopen(ti->Option, logName);
    FEN fen;
    std::memset(&fen, 0, sizeof fen);
    std::snprintf(fen.OutPath, sizeof fen.OutPath, "%s", inPath);
    std::snprintf(fen.EmbedLabel, sizeof fen.EmbedLabel, "%s", "attach");
    fen.LogHandle = log;
    // There is no output file, so OutPath holds the input path and this flag marks it as such.
    fen.PathIsInput = 1;
    int st = QF_OK;
    Storage root(VYR_2OLEopen(inPath));
    if (!root) {
        st = QF_ERR_OPEN_INPUT;
    } else {
        std::unique_ptr<MsgCtx> c = newContext(ti, cb);
        c->fen = &fen;
        c->outStream = os;
        c->streamMode = 1;
        // With a null FILE, writeOut can deliver only what is written with a nonzero streamFlag;
        // other text needs a FILE of its own.
        st = guarded([&] { return GetTextzqz(c.get(), root.get(), nullptr); });
        VYR_2OLEReportCut(root.get(), cb, &fen, kEngineTag, ti->Option, log);
        st = finalStatus(c.get(), st);
    }
    root.close();
    vyr_logfclose(ti->Option, log);
    return st;
}

// An attached message: its text goes into the parent's output (Option1
// 0x8) or into an output of its own named from the parent's FEN.
int textFromStorage(tag_VYR_STORAGE* storage, FILE* parentOut, std::ostream* os, TEXTINFO_V5* ti,
                    FEN* fen, OleErrCallback cb)
{
    if (!ti || !fen)
        return QF_ERR_ARGUMENT;
    // Status 1 means refused, not failed: it returns before anything is opened and is not reported
    // to the callback.
    if (ti->Option1 & kOpt1Refuse)
        return 1;
    std::unique_ptr<MsgCtx> c = newContext(ti, cb);
    c->fen = fen;
    // Continues the parent's count, so one limit spans both. With OutBytes 3000 and a limit of
    // 10000, myfwrite has room for 7000 more bytes.
    if (c->opt[3] || os || (ti->Option1 & kOpt1Count))
        c->bytesWritten = fen->OutBytes > 0 ? static_cast<uint64_t>(fen->OutBytes) : 0;
    if (os) {
        c->outStream = os;
        c->streamMode = 1;
    } else {
        c->fileMode = 1;
    }
    qfmail::NestGuard nest;
    FEN saved = *fen;
    // Declared outside the lambda so that the file is closed after an early return or a throw too.
    FILE* own = nullptr;
    std::string ownName;
    int st = guarded([&]() -> int {
        if (nest.tooDeep() || !storage)
            return nest.tooDeep() ? QF_ERR_WALK_LIMIT : QF_ERR_OPEN_INPUT;
        FILE* out = parentOut;
        if (!os && !(ti->Option1 & kOpt1Count)) {
            char name[1024];
            if (Fen2Name(fen, name) != 0)
                return QF_ERR_OPEN_INPUT;
            // While this message is read, the shared FEN names its own output; the saved copy
            // undoes this below.
            std::snprintf(fen->OutPath, sizeof fen->OutPath, "%s", name);
            own = VYR_FileOpen(name, "wb");
            if (!own)
                return QF_ERR_OPEN_INPUT;
            ownName = name;
            out = own;
        }
        qfmail::TempFile text;
        if (!createTemp(c.get(), text, ""))
            return QF_ERR_OPEN_INPUT;
        std::vector<char> buf(kWorkBuffer, '\0');
        // The 8-bit form of property 001A decides for the whole message; without that stream the
        // strings are read as UTF-16.
        const TextKind kind = Stream(storage, "__substg1.0_001A001E") ? kEightBit : kUtf16;
        int body = collectMessage(c.get(), storage, text, buf.data(), true);
        // The temporary file must be closed before it is reopened for reading, and a failed close
        // counts as a lost body unless collectMessage already failed.
        if (text.close() != 0 && body == QF_OK)
            body = QF_ERR_WRITE;
        // Here a limit ends the message like any other failure: its text
        // is not written.
        if (body != QF_OK)
            return body;
        if (!text.reopen("rb"))
            return QF_ERR_OPEN_INPUT;
        const bool limited = (c->ti.Option & 0x400000) != 0;
        // The results of this call and of dealWithAttachFile are dropped; a write failure recorded
        // in writeFailed is picked up after the lambda.
        iXchgFile(c.get(), text.file(), out, c->sizeLimit, !limited);
        text.discard();
        std::memset(buf.data(), 0, buf.size());
        dealWithAttachFile(c.get(), storage, buf.data(), out, kind);
        return QF_OK;
    });
    // The parent's FEN gets its path back; the count stays as the writer left it.
    std::memcpy(fen->OutPath, saved.OutPath, sizeof fen->OutPath);
    if (own && VYR_FileClose(own) != 0 && st == QF_OK)
        st = QF_ERR_WRITE;
    if (st == QF_OK && c->writeFailed)
        st = c->writeFailed;
    // Only real failures reach the callback, with the last child's number; 1 passes through as it
    // is.
    if (st != QF_OK && st != 1)
        return qf_ReportError(cb, fen, kEngineTag, st, c->lastChild);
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

QF_EXPORT int GetText2WithErrCallback(tag_VYR_STORAGE* storage, FILE* parentOut, TEXTINFO_V5* ti,
                                      VYR_DOCINFO*, FEN* fen, OleErrCallback cb)
{
    return guarded([&] { return textFromStorage(storage, parentOut, nullptr, ti, fen, cb); });
}

QF_EXPORT int GetText2StreamWithErrCallback(tag_VYR_STORAGE* storage, VYR_OSTREAM* os,
                                            TEXTINFO_V5* ti, VYR_DOCINFO*, FEN* fen,
                                            OleErrCallback cb)
{
    // Checked here because textFromStorage takes a null os as file mode and would open an output
    // file instead.
    if (!os)
        return QF_ERR_ARGUMENT;
    return guarded([&] { return textFromStorage(storage, nullptr, os, ti, fen, cb); });
}

#if !QF_MSG_SECOND_BUILD
// Exports no entry of the library calls, kept for hosts that look them up.
QF_EXPORT int FarCaLL(void)
{
    return 1;
}
QF_EXPORT int sGetMSGFileType(void)
{
    return 0;
}
QF_EXPORT int GetTextFromStorageMSG(void)
{
    return 0;
}
#endif

} // extern "C"
