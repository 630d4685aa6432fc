// The exported entries of the Word filter libvyr_txdoc (engine tag "doc"):
// each builds its context from the caller's records, drives the document
// model (InitWordDoc, GetDocOutline, GetDocText, CleanAll), owns the output
// file and the log, and chooses the status. Nothing thrown crosses the C
// boundary: an error of the decryption layer becomes 3001 for a wrong
// password and 3002 otherwise, memory exhaustion 12, anything else 3000.
#include "doc_internal.h"

#include "MsOleCompFile.h"
#include "OleFilterSupport.h"
#include "ZtOleSummaryInformation.h"
#include "vyr_comm.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <utility>

using namespace vyrdoc;
using MsOleCompNS::MsOleCompError;
using MsOleCompNS::MsOleCompFile;
using OleCompNS::ZtOlePropertySet;

namespace {

// The entries wrap their work in this, and the conversion routines use it again inside. The inner
// call turns a throw into a status, so the clean-up behind it still runs. The outer one covers
// what lies outside, such as the allocation of the context. Being noexcept, it ends the process if
// anything gets past guardedFilterCall.
template <class F> int guarded(F&& f) noexcept
{
    return OleCompNS::guardedFilterCall(std::forward<F>(f));
}

// Copies a name into a short field; the converter reads the caller's
// record itself, so the copies only serve the log and comparisons.
void copyName(char* dst, size_t room, const char* src, size_t srcRoom)
{
    size_t n = strnlen(src, srcRoom);
    // One byte is kept for the terminator: with room 32, a name of 40 bytes is cut to 31. The
    // strnlen above stops at the field's end, so the source needs no terminator.
    if (n >= room)
        n = room - 1;
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

// Both options are stored before TransOption, which is handed nothing but the context. Callers
// look at ContinueParent only after this function has run.
void setUp(BIGBUS* b, TEXTINFO_V5* ti, VYR_DOCINFO* di, OleErrCallback cb)
{
    // This is the caller's own pointer, so the record must outlive the context.
    b->TextInfo = ti;
    // The caller's record is never changed; the converter reads a copy
    // whose names surely end inside their fields.
    b->OwnTextInfo = *ti;
    // A name that fills its whole field loses its last byte here.
    b->OwnTextInfo.GroupName[sizeof ti->GroupName - 1] = '\0';
    b->OwnTextInfo.DefLangName[sizeof ti->DefLangName - 1] = '\0';
    copyName(b->GroupName, sizeof b->GroupName, ti->GroupName, sizeof ti->GroupName);
    copyName(b->DefLangName, sizeof b->DefLangName, ti->DefLangName, sizeof ti->DefLangName);
    b->BigEndian = ti->bBigEndian;
    b->Option = ti->Option;
    b->Option1 = ti->Option1;
    TransOption(b);
    b->DocInfo = di;
    b->Callback = cb;
    b->TextMode = 1;
}

// The model's three phases after the document was opened.
int runPhases(BIGBUS* b, const std::function<int()>& openOutput)
{
    int st = InitWordDoc(b);
    LogNumber(b, "InitWordDoc completed %d\r\n", st);
    if (st != QF_OK)
        return st;
    st = GetDocOutline(b);
    LogNumber(b, "GetDocOutline completed %d\r\n", st);
    if (st != QF_OK)
        return st;
    // The output is opened only once the outline stands. A document that fails in the first two
    // phases therefore leaves an existing target file as it was.
    if ((st = openOutput()) != QF_OK)
        return st;
    st = GetDocText(b);
    LogNumber(b, "GetDocText completed %d\r\n", st);
    return st;
}

// The final status of a document converted without failure.
int successResult(const BIGBUS* b)
{
    // A child's last result outranks the child error, and both outrank the limit. QF_OK is left
    // only when none of the three is set.
    if (b->LastChildResult)
        return b->LastChildResult;
    if (b->ChildError)
        return b->ChildError;
    return b->LimitHit ? QF_ERR_LIMIT : QF_OK;
}

// Runs after failures too, even when the input was empty and OLE_open was never reached, so both
// calls must cope with a context that has no open file. The flag decides only about the log line.
void closeDocument(BIGBUS* b, bool opened)
{
    CleanAll(b);
    OLE_close(b);
    if (opened)
        LogLine(b, "close Docfile\r\n");
}

int textToFile(const char* src, const char* dst, TEXTINFO_V5* ti, VYR_DOCINFO* di, FEN* parent,
               OleErrCallback cb, const char* password)
{
    // The document info, parent, callback and password may be null; the simpler entries pass null
    // for some of them.
    if (!src || !dst || !ti)
        return QF_ERR_ARGUMENT;
    std::unique_ptr<BIGBUS> owner(new BIGBUS);
    BIGBUS* b = owner.get();
    // Takes the parent's place for a top-level document. The context may point at it, so that
    // pointer is good only until this function returns.
    FEN own;
    std::memset(&own, 0, sizeof own);
    if (parent) {
        b->Fen = parent;
        b->HasParentFen = 1;
    } else {
        // An overlong path is cut in this record only; the file itself is opened and removed by
        // the full dst.
        std::snprintf(own.OutPath, sizeof own.OutPath, "%s", dst);
        b->Fen = &own;
    }
    b->BomPending = 1;
    setUp(b, ti, di, cb);
    // The count goes on from the parent's total: with 500 bytes already written it starts at 500,
    // and the new total is stored back at the end. A parent with 0 bytes still gets the mark.
    if (parent && b->ContinueParent && parent->OutBytes > 0) {
        // A continued output already has its byte-order mark.
        b->OutBytes = static_cast<uint64_t>(parent->OutBytes);
        b->BomPending = 0;
    }
    b->InPath = src;
    b->OutName = dst;
    // A parent's log is borrowed and stays open at the end; only a log opened here is closed here.
    if (parent) {
        b->LogHandle = parent->LogHandle;
    } else {
        char name[1024];
        GetLogFileName(dst, kEngineTag, name);
        b->LogHandle = vyr_logfopen(b->Option, name);
        // Kept in the record as well, because textFromStorage takes its log from the record it is
        // given as parent.
        own.LogHandle = b->LogHandle;
    }

    // Declared outside the lambda so that its value survives a throw.
    bool opened = false;
    int st = guarded([&]() -> int {
        int64_t size = VYR_GetFileSize(b);
        // A negative size is stored as 0 but does not end the conversion; only a size of exactly 0
        // means an empty file. ReadFIB later holds offsets of a Word 97 file against InSize.
        b->InSize = size > 0 ? static_cast<uint64_t>(size) : 0;
        if (size == 0) {
            LogPath(b, "No text string found in", src);
            return QF_ERR_NO_TEXT;
        }
        int s = OLE_open(b, src, password);
        if (s != QF_OK) {
            LogPath(b,
                    s == QF_ACCESS_DENIED ? "Owner password protected PDF." : "File can't open. ",
                    src);
            return s;
        }
        opened = true;
        return runPhases(b, [&]() -> int {
            b->OutFile = VYR_FileOpen(dst, "wb");
            if (!b->OutFile)
                return QF_ERR_OPEN_OUTPUT;
            b->OwnOutFile = true;
            LogPath(b, "write ", dst);
            return QF_OK;
        });
    });
    closeDocument(b, opened);
    // The handle is set only if the output was really opened, so an earlier failure never removes
    // a file that was there before.
    if (b->OutFile) {
        int closed = VYR_FileClose(b->OutFile);
        b->OutFile = nullptr;
        // Every failure but the limit removes the output; so does a failed close.
        if (st != QF_OK && st != QF_ERR_LIMIT) {
            // After a limit the text written so far is kept, as it is after success.
            VYR_FileRemove(dst);
        } else if (closed != 0) {
            VYR_FileRemove(dst);
            // Text that could not be completed on disk must not pass as converted, so this
            // replaces QF_OK as well as the limit status.
            st = QF_ERR_OPEN_OUTPUT;
        }
    }
    if (st == QF_OK) {
        if (parent && b->ContinueParent)
            parent->OutBytes = static_cast<int64_t>(b->OutBytes);
        // The fate of the file is settled by now: a child's error or a limit is returned with the
        // output still in place.
        st = successResult(b);
    }
    // The log is closed last, since closeDocument still writes to it.
    if (!parent)
        vyr_logfclose(b->Option, b->LogHandle);
    return st;
}

// Follows the same path as textToFile, but without parent, password or output file. Text that has
// reached the stream before a failure is not taken back.
int textToStream(const char* src, std::ostream* os, TEXTINFO_V5* ti, VYR_DOCINFO* di,
                 OleErrCallback cb)
{
    if (!src || !os || !ti)
        return QF_ERR_ARGUMENT;
    std::unique_ptr<BIGBUS> owner(new BIGBUS);
    BIGBUS* b = owner.get();
    FEN own;
    std::memset(&own, 0, sizeof own);
    b->Fen = &own;
    b->BomPending = 1;
    setUp(b, ti, di, cb);
    b->OutStream = os;
    b->ToStream = 1;
    b->InPath = src;
    char name[1024];
    // With no target path, the log is named after the input.
    GetLogFileName(src, kEngineTag, name);
    b->LogHandle = vyr_logfopen(b->Option, name);
    own.LogHandle = b->LogHandle;

    bool opened = false;
    int st = guarded([&]() -> int {
        int64_t size = VYR_GetFileSize(b);
        b->InSize = size > 0 ? static_cast<uint64_t>(size) : 0;
        if (size == 0) {
            LogPath(b, "No text string found in", src);
            return QF_ERR_NO_TEXT;
        }
        int s = OLE_open(b, src, nullptr);
        // A format error from OLE_open is reported as an input that cannot be opened, while
        // textToFile passes the status on unchanged.
        if (s == QF_ERR_FORMAT) {
            LogPath(b, "File can't open. ", src);
            return QF_ERR_OPEN_INPUT; // no compound file
        }
        LogPath(b, "open Docfile ", src);
        // Set before the remaining statuses are checked, so that each "open Docfile" line in the
        // log gets its closing line even when the document is refused.
        opened = true;
        if (s == QF_ACCESS_DENIED) {
            LogPath(b, "Owner password protected PDF. ", src);
            return s;
        }
        if (s != QF_OK)
            return s;
        // The stream is already in the context, so there is nothing to open between the outline
        // and the text.
        return runPhases(b, [] { return static_cast<int>(QF_OK); });
    });
    closeDocument(b, opened);
    // Only ChildError and the limit count here; LastChildResult, which successResult puts first,
    // is not consulted.
    if (st == QF_OK)
        st = b->ChildError ? b->ChildError : (b->LimitHit ? QF_ERR_LIMIT : QF_OK);
    vyr_logfclose(b->Option, b->LogHandle);
    return st;
}

// A document handed over as a storage of a parent document.
int textFromStorage(tag_VYR_STORAGE* storage, FILE* parentOut, std::ostream* os, TEXTINFO_V5* ti,
                    VYR_DOCINFO* di, FEN* parent, OleErrCallback cb)
{
    // A missing storage is not refused here but inside the guarded part, so that it is reported
    // through the callback like other early failures.
    if (!ti)
        return QF_ERR_ARGUMENT;
    std::unique_ptr<BIGBUS> owner(new BIGBUS);
    BIGBUS* b = owner.get();
    FEN own;
    std::memset(&own, 0, sizeof own);
    b->Fen = parent ? parent : &own;
    b->HasParentFen = parent ? 1 : 0;
    setUp(b, ti, di, cb);
    // InSize is not set on this path; with InStorage set, ReadFIB leaves out its comparison of
    // offsets with the input size.
    b->InStorage = 1;
    b->Storage = storage;
    // The storage stays the caller's, and this function calls CleanAll but not OLE_close.
    b->OwnStorage = false;
    b->LogHandle = b->Fen->LogHandle;
    b->BomPending = 0; // the parent's output has its mark
    if (b->ContinueParent && b->Fen->OutBytes > 0)
        b->OutBytes = static_cast<uint64_t>(b->Fen->OutBytes);
    if (os) {
        b->OutStream = os;
        b->ToStream = 1;
    }
    // The name is needed for removal after the lambda's buffer is gone.
    std::string ownName;
    // Marks a status returned before any output was opened; such a status goes through
    // qf_ReportError for files and streams alike. An exception leaves the flag false, because it
    // is set only beside a return.
    bool failedEarly = false;
    int st = guarded([&]() -> int {
        if (!storage) {
            failedEarly = true;
            return QF_ERR_FORMAT;
        }
        int s = InitWordDoc(b);
        LogNumber(b, "InitWordDoc completed %d\r\n", s);
        if (s == QF_OK) {
            s = GetDocOutline(b);
            LogNumber(b, "GetDocOutline completed %d\r\n", s);
        }
        if (s != QF_OK) {
            failedEarly = true;
            return s;
        }
        if (!os) {
            if (b->ContinueParent && parentOut) {
                // The parent's file is borrowed: OwnOutFile stays unset, so it is neither closed
                // nor removed below.
                b->OutFile = parentOut;
            } else {
                char name[1024];
                if (Fen2Name(b->Fen, name) != 0)
                    return QF_ERR_OPEN_OUTPUT;
                b->OutFile = VYR_FileOpen(name, "wb");
                if (!b->OutFile)
                    return QF_ERR_OPEN_OUTPUT;
                b->OwnOutFile = true;
                ownName = name;
            }
        }
        s = GetDocText(b);
        LogNumber(b, "GetDocText completed %d\r\n", s);
        return s;
    });
    // Done whatever the status, because bytes already written to the shared output stay there and
    // the parent has to count on from them.
    if (b->ContinueParent)
        b->Fen->OutBytes = static_cast<int64_t>(b->OutBytes);
    if (b->OwnOutFile) {
        int closed = VYR_FileClose(b->OutFile);
        if (st != QF_OK && st != QF_ERR_LIMIT) {
            VYR_FileRemove(ownName.c_str());
        } else if (closed != 0) {
            VYR_FileRemove(ownName.c_str());
            st = QF_ERR_OPEN_OUTPUT;
        }
    }
    // Cleared before CleanAll, which must not meet a handle that is closed or belongs to the
    // parent.
    b->OutFile = nullptr;
    CleanAll(b);
    if (failedEarly)
        return qf_ReportError(cb, parent, kEngineTag, st, b->LastChildResult);
    // For a stream each failure is passed through qf_ReportError, the document's own status first,
    // then the child's error, then the lack of text. The limit alone is returned directly.
    if (os) {
        if (st != QF_OK)
            return qf_ReportError(cb, parent, kEngineTag, st, b->LastChildResult);
        if (b->ChildError)
            return qf_ReportError(cb, parent, kEngineTag, b->ChildError, b->LastChildResult);
        if (!b->TextWritten)
            return qf_ReportError(cb, parent, kEngineTag, QF_CHILD_NO_TEXT, b->LastChildResult);
        return b->LimitHit ? QF_ERR_LIMIT : QF_OK;
    }
    // A child's limit result is reported from nesting level 3 on.
    if (b->LastChildResult == QF_CHILD_LIMIT && cb && parent && parent->NestLevel >= 3) {
        LDVYR_OLEERR err;
        std::memset(&err, 0, sizeof err);
        err.LevNum = parent->NestLevel;
        std::snprintf(err.DtctResult, sizeof err.DtctResult, "%s", kEngineTag);
        err.ErrCode = QF_CHILD_LIMIT;
        cb(&err);
    }
    if (st != QF_OK)
        return st;
    if (b->ChildError)
        return b->ChildError;
    // The lack of text outranks the limit: a child that hit the limit before writing anything
    // gives QF_CHILD_NO_TEXT.
    if (!b->TextWritten)
        return QF_CHILD_NO_TEXT;
    return b->LimitHit ? QF_ERR_LIMIT : QF_OK;
}

// The summary properties through the decrypting compound file: the
// properties of an encrypted document may themselves be encrypted, and
// those of the others are given only for the right password.
int passwordProperties(const char* src, VYR_PROPERTY* prop, const char* password)
{
    std::unique_ptr<MsOleCompFile> file(new MsOleCompFile(MsOleCompNS::MS_FILE_WORD));
    if (!file->OLEopen(src))
        return QF_ERR_FORMAT;
    // Set before the encryption test, because the check below reads it back with getPassword. A
    // null password counts as an empty one.
    file->setPassword(icu::UnicodeString::fromUTF8(password ? password : ""));
    ZtOlePropertySet set;
    try {
        if (file->isEncrypted()) {
            // RC4 and XOR documents keep their summary unencrypted, so the
            // password is checked before it is read. Only Word 97-2003
            // encryption can be checked; other encrypted documents are
            // refused as their text is.
            if (!IsLittleEndianWord97(*file) ||
                file->verifyPassword(file->getPassword()) != MsOleCompError::NO_ERROR)
                return QF_ERR_PASSWORD;
        }
        set.init(file.get());
    } catch (const MsOleCompError& e) {
        // Only errors of the decryption layer are turned into a status here; other exceptions
        // travel on to the guard in GetProperty1.
        return e.isWrongPassword() ? QF_ERR_PASSWORD : QF_ERR_FORMAT;
    }
    // The caller's record is first touched here, so a refused or unreadable document leaves it
    // unchanged.
    OleCompNS::fillSummarySlots(set, prop);
    return QF_OK;
}

} // namespace

extern "C" {

// The other three path-to-file entries end here and differ only in whether they pass a parent or a
// password.
QF_EXPORT int GetTextWithErrCallbackSub(const char* src, const char* dst, TEXTINFO_V5* ti,
                                        VYR_DOCINFO* di, FEN* parent, OleErrCallback cb,
                                        const char* password)
{
    return guarded([&] { return textToFile(src, dst, ti, di, parent, cb, password); });
}

QF_EXPORT int GetTextWithErrCallback(const char* src, const char* dst, TEXTINFO_V5* ti,
                                     VYR_DOCINFO* di, OleErrCallback cb)
{
    return GetTextWithErrCallbackSub(src, dst, ti, di, nullptr, cb, nullptr);
}

QF_EXPORT int GetText3WithErrCallback(const char* src, const char* dst, TEXTINFO_V5* ti,
                                      VYR_DOCINFO* di, const char* password, OleErrCallback cb)
{
    return GetTextWithErrCallbackSub(src, dst, ti, di, nullptr, cb, password);
}

QF_EXPORT int GetText5WithErrCallback(const char* src, const char* dst, TEXTINFO_V5* ti,
                                      VYR_DOCINFO* di, FEN* parent, OleErrCallback cb)
{
    return GetTextWithErrCallbackSub(src, dst, ti, di, parent, cb, nullptr);
}

QF_EXPORT int GetText2WithErrCallback(tag_VYR_STORAGE* storage, FILE* parentOut, TEXTINFO_V5* ti,
                                      VYR_DOCINFO* di, FEN* parent, OleErrCallback cb)
{
    return guarded(
        [&] { return textFromStorage(storage, parentOut, nullptr, ti, di, parent, cb); });
}

QF_EXPORT int GetTextStreamWithErrCallback(const char* src, VYR_OSTREAM* os, TEXTINFO_V5* ti,
                                           VYR_DOCINFO* di, OleErrCallback cb)
{
    return guarded([&] { return textToStream(src, os, ti, di, cb); });
}

QF_EXPORT int GetText2StreamWithErrCallback(tag_VYR_STORAGE* storage, VYR_OSTREAM* os,
                                            TEXTINFO_V5* ti, VYR_DOCINFO* di, FEN* parent,
                                            OleErrCallback cb)
{
    // Must be checked here: to textFromStorage a null stream means output to a file, so it would
    // open one instead of failing.
    if (!os)
        return QF_ERR_ARGUMENT;
    return guarded([&] { return textFromStorage(storage, nullptr, os, ti, di, parent, cb); });
}

// Neither page entry converts anything: both return the same fixed status without looking at their
// arguments.
QF_EXPORT int GetPageTextWithErrCallback(const char*, const char*, TEXTINFO_V5*, int*, VYR_DOCINFO*,
                                         OleErrCallback)
{
    return QF_ERR_NO_ENTRY_DOC;
}

QF_EXPORT int GetPageText1WithErrCallback(const char*, const char*, TEXTINFO_V5*, int*,
                                          VYR_DOCINFO*, const char*, OleErrCallback)
{
    return QF_ERR_NO_ENTRY_DOC;
}

QF_EXPORT int GetProperty(const char* src, TEXTINFO_V5* ti, VYR_PROPERTY* prop, VYR_DOCINFO* di)
{
    return guarded([&] { return SummaryInfo(src, ti, prop, di); });
}

// The document info is ignored, and ti is only required to be present; its contents are not used.
QF_EXPORT int GetProperty1(const char* src, TEXTINFO_V5* ti, VYR_PROPERTY* prop, VYR_DOCINFO*,
                           const char* password)
{
    return guarded([&]() -> int {
        if (!src || !ti || !prop)
            return QF_ERR_ARGUMENT;
        return passwordProperties(src, prop, password);
    });
}

} // extern "C"
