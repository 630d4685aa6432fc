// The exported entries of libvyr_txwpd and their common driver. Every entry
// builds its own context, walks, decides what happens to the output,
// releases everything and returns a status; nothing thrown crosses the C
// boundary (memory exhaustion is 12, anything else 3000).
#include "vyr_oscomm.h"
#include "wpd_internal.h"

#include <cstring>
#include <new>

namespace vyrwpd {

namespace {

// Runs the text or property walk over a path or an already open storage and turns the outcome into
// a status. The text drivers guard set-up and walk separately, so that an exception in either
// still reaches deletepfs, and the exported entries guard the whole call once more. WPGetText
// reads the index packets first, then the codes, then the embedded objects. A failed object may
// leave the walk's status at success and wait in childFailed and childStatus, which the drivers
// look at afterwards.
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

// Refusal counts as well, because the object pass is what finds an object and answers with
// QF_CHILD_OPEN.
bool wantsObjects(uint32_t option)
{
    return (option & (QF_OPT_EMBED | QF_OPT_REFUSE_EMBED | QF_OPT_CONTINUE | QF_OPT_GO_ON)) != 0;
}

int textToFile(const char* src, const char* dst, TEXTINFO_V5* ti, VYR_DOCINFO* di,
               OleErrCallback cb)
{
    if (!src || !dst || !ti)
        return QF_ERR_ARGUMENT;
    std::unique_ptr<WPFileStruct> owner(new WPFileStruct);
    std::unique_ptr<WPPrefixInfo> prefix(new WPPrefixInfo);
    WPFileStruct* c = owner.get();
    c->cb = cb;
    c->docInfo = di;
    c->fileOutput = 1;
    char logName[1024] = {};
    GetLogFileName(dst, kEngineTag, logName);
    int st = guarded([&] { return InitOpenFile(c, src, dst, logName, ti); });
    if (st != QF_OK) {
        // Set-up may have stopped halfway; deletepfs closes whatever was opened by then.
        deletepfs(c);
        return st;
    }
    st = guarded([&] { return WPGetText(c, prefix.get()); });
    // Text cut at the limit is kept, and so is the output of a document in which an object failed
    // under QF_OPT_GO_ON.
    if (st != QF_OK && st != QF_ERR_LIMIT && !c->childFailed) {
        logLine(c, "\t\t!!!NOTICE:output file delete because OLE ERROR... \r\n");
        // Asked before the close, since it needs the open descriptor. A destination such as a
        // device is closed but not removed.
        const bool regular = isRegularFile(c->outFile);
        VYR_FileClose(c->outFile);
        // Cleared so that deletepfs does not close the file a second time.
        c->outFile = nullptr;
        c->ownOutFile = false;
        if (regular)
            VYR_FileRemove(c->outPath);
    } else if (st == QF_OK && c->childFailed) {
        st = c->childStatus;
    }
    // An output still at position 0 means no text, whatever the walk returned, and deletepfs then
    // removes the empty file. After the removal above outFile is null, so the error status stays.
    if (c->outFile && VYR_FileTell(c->outFile) == 0 && isRegularFile(c->outFile))
        st = QF_ERR_NO_TEXT;
    deletepfs(c);
    return st;
}

int textToStream(const char* src, std::ostream* os, TEXTINFO_V5* ti, VYR_DOCINFO* di,
                 OleErrCallback cb)
{
    if (!src || !os || !ti)
        return QF_ERR_ARGUMENT;
    std::unique_ptr<WPFileStruct> owner(new WPFileStruct);
    std::unique_ptr<WPPrefixInfo> prefix(new WPPrefixInfo);
    WPFileStruct* c = owner.get();
    c->cb = cb;
    c->docInfo = di;
    c->os = os;
    c->streamOutput = 1;
    char logName[1024] = {};
    // With no output path to go by, the log is named after the source.
    GetLogFileName(src, kEngineTag, logName);
    int st = guarded([&] { return InitOpenFile(c, src, nullptr, logName, ti); });
    if (st == QF_OK) {
        // Unlike a file, a stream is not taken back: what was written before an error stays in it.
        st = guarded([&] { return WPGetText(c, prefix.get()); });
        if (st == QF_OK && c->childFailed)
            st = c->childStatus;
    }
    deletepfs(c);
    return st;
}

// The rule of the storage entries' report: a status the last child already
// reported is passed up as it is; otherwise the callback hears it, 0
// included, and an answer of 0 forgives every failure but the limit.
int report(WPFileStruct* c, FEN* fen, int st)
{
    // The test for 0 keeps a success from passing as already reported: with both values 0 the
    // callback is still asked.
    if ((c->lastChildStatus != 0 && c->lastChildStatus == st) || !c->cb)
        return st;
    LDVYR_OLEERR e;
    std::memset(&e, 0, sizeof e);
    e.LevNum = fen ? fen->NestLevel : 0;
    std::memcpy(e.DtctResult, kEngineTag, sizeof kEngineTag);
    e.ErrCode = st;
    if (c->cb(&e) != 0)
        return st;
    return st == QF_ERR_LIMIT ? QF_ERR_LIMIT : QF_OK;
}

// Chooses one of three outputs: the stream if given, the parent's file under QF_OPT_CONTINUE, or
// else a new file named from the FEN. Only the parent's file can do without a FEN. The returns
// before InitOpenFile2 bypass report, so the callback does not hear of them.
int textFromStorage(tag_VYR_STORAGE* storage, FILE* parentOut, std::ostream* os, TEXTINFO_V5* ti,
                    VYR_DOCINFO* di, FEN* fen, OleErrCallback cb)
{
    if (!ti)
        return QF_ERR_ARGUMENT;
    FILE* log = (ti->Option & QF_OPT_LOG) && fen ? fen->LogHandle : nullptr;
    if (log) {
        vyr_logfprintf(ti->Option, log, "%s", "\t\t\t\t\r\n");
        vyr_logfprintf(ti->Option, log, "%s",
                       "\t========preparing get wpd-ole content================ \r\n");
    }
    std::unique_ptr<WPFileStruct> owner(new WPFileStruct);
    std::unique_ptr<WPPrefixInfo> prefix(new WPPrefixInfo);
    WPFileStruct* c = owner.get();
    c->cb = cb;
    c->docInfo = di;
    FILE* out = nullptr;
    if (os) {
        if (!fen)
            return QF_CHILD_UNKNOWN;
        c->os = os;
        c->streamOutput = 1;
    } else if (ti->Option & QF_OPT_CONTINUE) {
        if (!parentOut) {
            if (log)
                vyr_logfprintf(ti->Option, log, "%s",
                               "\t***ERROR:OleCantDetectFile in <GetText2:fpTxt> \r\n");
            return QF_CHILD_UNKNOWN;
        }
        out = parentOut;
    } else {
        if (!fen) {
            return QF_CHILD_UNKNOWN;
        }
        c->fileOutput = 1;
        if (Fen2Name(fen, c->outPath) != 0 || !(out = VYR_FileOpen(c->outPath, "wb"))) {
            if (log)
                vyr_logfprintf(ti->Option, log, "%s",
                               "\t***ERROR:output file can not open in <GetText2> \r\n");
            return QF_ERR_OPEN_OUTPUT;
        }
        // Tells the caller through its FEN which file was created.
        std::snprintf(fen->OutPath, sizeof fen->OutPath, "%s", c->outPath);
    }
    if (!fen) {
        // Under 0x4000 a call without its FEN still writes, into the
        // given file, with a record of its own.
        std::memset(&c->ownFen, 0, sizeof c->ownFen);
        fen = &c->ownFen;
    }
    int st = guarded([&] { return InitOpenFile2(c, storage, out, ti, fen); });
    // Set before the status is checked, so that after a failed set-up deletepfs still closes the
    // new file and removes it while empty. The parent's file is never owned here.
    if (out && !(ti->Option & QF_OPT_CONTINUE))
        c->ownOutFile = true;
    if (st != QF_OK) {
        // Logged before deletepfs, which clears the log handle.
        logLine(c, "\t***ERROR:InitOpenFile2 says file can not open in <GetText2> \r\n");
        deletepfs(c);
        return report(c, fen, QF_ERR_OPEN_INPUT);
    }
    logLine(c, "into <WPGetText> from <GetText2> \r\n");
    // Makes WPGetText answer QF_ERR_NO_TEXT for an empty output. It has to follow InitOpenFile2,
    // whose common set-up resets it to 0.
    c->embedMode = -1;
    st = guarded([&] { return WPGetText(c, prefix.get()); });
    logNumber(c, "\t========get wpd-ole content return by code %d========= \r\n", st);
    logLine(c, "\t\t\t\t\r\n");
    if (st == QF_OK && c->childFailed)
        st = c->childStatus;
    // Tells the caller how far the shared file has grown; a record of the context's own has no
    // reader.
    if ((ti->Option & QF_OPT_CONTINUE) && out && fen != &c->ownFen)
        fen->OutBytes = VYR_FileTell(out);
    deletepfs(c);
    // deletepfs releases the handles but not the context, so report can still read c and the FEN
    // that may lie inside it.
    return report(c, fen, st);
}

} // namespace

int WPGetText(WPFileStruct* c, WPPrefixInfo* p)
{
    logLine(c, "Preparing getPrefixInfo... \r\n");
    getPrefixInfo(c, p);
    int st = getCodes(c, p);
    if (st != QF_OK) {
        logNumber(c, "\t***ERROR:Get Code error by code %d*** \r\n", st);
    } else {
        // Objects are handed on only after the document's own text went through, so their text
        // follows it.
        if (wantsObjects(c->option()))
            st = getTextFromEmbedStream(c, p);
        if (c->embedMode == -1) {
            // This is the position in the whole output, so text from embedded objects or already
            // in a shared file counts too.
            const int64_t held = c->streamOutput && c->os ? VYR_StreamTell(c->os)
                                 : c->outFile             ? VYR_FileTell(c->outFile)
                                                          : 0;
            if (held <= 0 && st == QF_OK)
                st = QF_ERR_NO_TEXT;
        }
    }
    p->entries.clear();
    return st;
}

} // namespace vyrwpd

using namespace vyrwpd;

extern "C" {

QF_EXPORT int GetTextWithErrCallback(const char* src, const char* dst, TEXTINFO_V5* ti,
                                     VYR_DOCINFO* di, OleErrCallback cb)
{
    return guarded([&] { return textToFile(src, dst, ti, di, cb); });
}

QF_EXPORT int GetTextStreamWithErrCallback(const char* src, VYR_OSTREAM* os, TEXTINFO_V5* ti,
                                           VYR_DOCINFO* di, OleErrCallback cb)
{
    return guarded([&] { return textToStream(src, os, ti, di, cb); });
}

QF_EXPORT int GetText2WithErrCallback(tag_VYR_STORAGE* storage, FILE* parentOut, TEXTINFO_V5* ti,
                                      VYR_DOCINFO* di, FEN* fen, OleErrCallback cb)
{
    return guarded([&] { return textFromStorage(storage, parentOut, nullptr, ti, di, fen, cb); });
}

QF_EXPORT int GetText2StreamWithErrCallback(tag_VYR_STORAGE* storage, VYR_OSTREAM* os,
                                            TEXTINFO_V5* ti, VYR_DOCINFO* di, FEN* fen,
                                            OleErrCallback cb)
{
    // A null stream would make textFromStorage take the call for one with file output.
    if (!os)
        return QF_ERR_ARGUMENT;
    return guarded([&] { return textFromStorage(storage, nullptr, os, ti, di, fen, cb); });
}

QF_EXPORT int GetProperty(const char* src, TEXTINFO_V5* ti, VYR_PROPERTY* prop, VYR_DOCINFO* di)
{
    if (!src || !ti || !prop)
        return QF_ERR_ARGUMENT;
    return guarded([&] {
        // Cleared first, so a failed call leaves an empty record and not old values.
        std::memset(prop, 0, sizeof *prop);
        std::unique_ptr<WPFileStruct> owner(new WPFileStruct);
        std::unique_ptr<WPPrefixInfo> prefix(new WPPrefixInfo);
        WPFileStruct* c = owner.get();
        c->docInfo = di;
        // No log name: GetProperty writes no log.
        int st = InitOpenFile(c, src, nullptr, nullptr, ti);
        if (st != QF_OK) {
            deletepfs(c);
            // Whatever stopped the set-up, the caller sees a failed open. The cast gives both
            // returns of the lambda the same type.
            return static_cast<int>(QF_ERR_OPEN_INPUT);
        }
        // Keeps WPconvertCode from asking for a byte-order mark in property text.
        c->firstOutput = 0;
        getPrefixInfo(c, prefix.get());
        st = getPropCodes(c, prefix.get(), prop);
        deletepfs(c);
        return st == -1 ? static_cast<int>(QF_ERR_NO_TEXT) : st;
    });
}

} // extern "C"
