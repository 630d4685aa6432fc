// The exported entries of the Excel filter libvyr_txxls (engine tag "xls")
// that read a workbook from a path: whole text to a file or a stream, one
// sheet, and document properties. Each builds a COMDT on its stack, opens
// the input (the "Workbook" or "Book" stream of a compound file, or a whole
// BIFF2-4 record file) and the output, runs the record walk and closes.
//
// Nothing thrown crosses the C boundary: an error of the decryption layer
// becomes 3001 for a wrong password and 3002 otherwise, memory exhaustion
// 12, anything else 3000.
#include "xls_internal.h"

#include "MsOleCompFile.h"
#include "OleFilterSupport.h"
#include "ZtOleSummaryInformation.h"

#include <algorithm>
#include <memory>
#include <new>

using icu::UnicodeString;
using MsOleCompNS::MsOleCompError;
using MsOleCompNS::MsOleCompFile;
using OleCompNS::ZtOlePropertySet;

namespace vyrxls {

namespace {

// Used around the inner steps as well as the exported entries: when the record walk throws, the
// inner guard turns it into a code, and the caller still reaches Exc_Close.
template <class F> int guarded(F&& f) noexcept
{
    return OleCompNS::guardedFilterCall(std::forward<F>(f));
}

bool hasRootStream(const MsOleCompFile& file, const char* name)
{
    // A negative index means there is no such entry. A storage of the same name does not count,
    // only a stream does.
    long index = file.findChild(nullptr, UnicodeString::fromUTF8(name), true);
    const OleCompNS::ZtOleDirInfo* entry = index >= 0 ? file.getDirInfo(index) : nullptr;
    return entry && entry->type == OleCompNS::ZtOleDirInfo::TYPE_STREAM;
}

int readRecordFile(COMDT* c, const char* source)
{
    // A failure after this point leaves the file open in the context; Exc_Close closes it.
    c->recordFile = VYR_FileOpen(source, "rb");
    if (!c->recordFile)
        return QF_ERR_OPEN_INPUT;
    const int64_t size = VYR_FileTellSize(c->recordFile);
    if (size < 0)
        return QF_ERR_IO;
    c->readRecord = ReadRec4;
    // RewindInput resets the window and the file position but not the size, which is set after it.
    RewindInput(c);
    c->input.size = static_cast<uint64_t>(size);
    return QF_OK;
}

int openInput(COMDT* c, const char* source, const char* password)
{
    // The format code alone chooses the path: record files are read with ReadRec4 straight from
    // the file, compound files with ReadRec5 from a stream. On failure, whatever was opened stays
    // in the context for the caller's Exc_Close.
    if (c->formatCode == kRecordFile)
        return readRecordFile(c, source);
    int rc = c->OLE_open(source, password);
    if (rc != QF_OK)
        return rc;
    // "Workbook" is tried first, so it wins in a file that holds both streams.
    if (!c->OLE_openStream("Workbook") && !c->OLE_openStream("Book"))
        return QF_ERR_OPEN_INPUT;
    c->readRecord = ReadRec5;
    return LoadStream(c);
}

// Initial: the context, the log, the output and the input of a path entry.
int Initial(COMDT* c, const char* source, const char* output, std::ostream* stream, TEXTINFO_V5* ti,
            VYR_DOCINFO* di, FEN* fen, const char* password)
{
    // When this function returns an error code it has already released what it opened, so callers
    // return at once and do not call Exc_Close themselves.
    int rc = InitMem(c);
    if (rc != QF_OK)
        return rc;
    TakeTextInfo(c, ti, di);
    c->sourcePath = source;
    if (output)
        c->outPath = output;
    // Without a FEN from the caller the context uses its own and opens a log, which FreeAll later
    // closes. With one given, the log handle is borrowed and stays open.
    if (!fen) {
        c->fen = &c->ownFen;
        c->fenGiven = 0;
        if (output)
            std::snprintf(c->ownFen.OutPath, sizeof c->ownFen.OutPath, "%s", output);
        char name[1024];
        GetLogFileName(output ? output : source, kEngineTag, name);
        c->logHandle = vyr_logfopen(c->option, name);
        c->ownFen.LogHandle = c->logHandle;
    } else {
        c->fen = fen;
        c->fenGiven = 1;
        // An embedded document that continues its parent's output goes on counting from the
        // parent's bytes; pathText hands the new total back after the close.
        if ((c->option & QF_OPT_EMBED) && (c->option & QF_OPT_CONTINUE))
            c->bytesWritten = fen->OutBytes;
        c->logHandle = fen->LogHandle;
    }
    // Opened only to check that the source is there and to take its size. This comes before the
    // output is created, so a missing source does not empty an existing output file. Msodrawing
    // later uses the size as a bound for atom lengths.
    FILE* in = VYR_FileOpen(source, "rb");
    if (!in) {
        FreeAll(c);
        return QF_ERR_OPEN_OUTPUT;
    }
    c->inputSize = VYR_FileTellSize(in);
    VYR_FileClose(in);
    if (c->inputSize < 0) {
        FreeAll(c);
        return QF_ERR_IO;
    }
    if (output) {
        c->outFile = VYR_FileOpen(output, "wb");
        if (!c->outFile) {
            Exc_Close(c);
            return QF_ERR_OPEN_OUTPUT;
        }
        // Marks the file as opened here. Only such a file is closed, and if need be removed, by
        // closeOutput.
        c->ownOutFile = true;
    } else if (stream) {
        c->streamMode = 1;
        c->outStream = stream;
    }
    // Guarded separately so that an error thrown while opening, for instance by decryption, also
    // passes through Exc_Close, which releases the output and the partly opened source.
    rc = guarded([&] { return openInput(c, source, password); });
    if (rc != QF_OK) {
        Exc_Close(c);
        return rc;
    }
    return QF_OK;
}

// Closes the output file; the output is removed when nothing was written,
// when an embedded object asked for it, or when r is a failure.
int closeOutput(COMDT* c, int r)
{
    if (!c->outFile)
        return r;
    FILE* f = c->outFile;
    // Cleared first, so that a second call finds nothing to close.
    c->outFile = nullptr;
    // A borrowed file is left open for its owner.
    if (!c->ownOutFile)
        return r;
    c->ownOutFile = false;
    const bool keep = (c->flags & (kFlagTextWritten | kFlagDiscard)) == kFlagTextWritten;
    // A failed close can mean that buffered text never reached the disk, so the output is removed
    // and this error replaces r.
    if (VYR_FileClose(f) != 0) {
        VYR_FileRemove(c->outPath.c_str());
        return QF_ERR_OPEN_OUTPUT;
    }
    // A run stopped by QF_ERR_LIMIT keeps its output: the text up to the limit is a valid result.
    if (!keep || (r != QF_OK && r != QF_ERR_LIMIT))
        VYR_FileRemove(c->outPath.c_str());
    return r;
}

// The whole-text path: Initial opens everything, GetText0 walks the records, Exc_Close flushes and
// releases. The result is then settled from three sources in rising rank: the close, the walk, and
// a failure inside an embedded object.
int pathText(const char* src, const char* dst, TEXTINFO_V5* ti, VYR_DOCINFO* di, FEN* fen,
             OleErrCallback cb, const char* password)
{
    if (!src || !dst || !ti)
        return QF_ERR_ARGUMENT;
    COMDT ctx;
    COMDT* c = &ctx;
    int rc = guarded([&] { return Initial(c, src, dst, nullptr, ti, di, fen, password); });
    if (rc != QF_OK)
        return rc;
    c->callback = cb;
    c->childCallsEnabled = 1;
    rc = guarded([&] { return GetText0(c); });
    // Taken before the close, so that nothing the close itself writes can make an empty workbook
    // look like one with text.
    const bool written = (c->flags & kFlagTextWritten) != 0;
    int rc2 = Exc_Close(c);
    // Counted after the close, whose flush writes the last of the text.
    if (fen && (c->option & QF_OPT_EMBED) && (c->option & QF_OPT_CONTINUE))
        fen->OutBytes = c->bytesWritten;
    // An error of the walk outranks one of the close, which is often only its consequence.
    if (rc == QF_OK)
        rc = rc2;
    if (rc == QF_OK && !written)
        rc = QF_ERR_NO_TEXT;
    else if (rc != QF_OK && rc != QF_ERR_LIMIT)
        VYR_ASC_remove(dst);
    // Tested last, after the decision about the output file: when only an embedded object failed,
    // the workbook's own text stays in place although its code is returned.
    if (c->lastChildFailure)
        rc = c->lastChildFailure;
    return rc;
}

// The stream form of pathText, without password or FEN. Text already handed to the stream cannot
// be taken back, so on failure the return code is the only sign that it is incomplete.
int streamText(const char* src, std::ostream* os, TEXTINFO_V5* ti, VYR_DOCINFO* di,
               OleErrCallback cb)
{
    if (!src || !os || !ti)
        return QF_ERR_ARGUMENT;
    COMDT ctx;
    COMDT* c = &ctx;
    int rc = guarded([&] { return Initial(c, src, nullptr, os, ti, di, nullptr, nullptr); });
    if (rc != QF_OK)
        return rc;
    c->streamMode = 1;
    c->callback = cb;
    rc = guarded([&] { return GetText0(c); });
    const bool written = (c->flags & kFlagTextWritten) != 0;
    int rc2 = Exc_Close(c);
    if (rc == QF_OK)
        rc = rc2;
    if (c->lastChildFailure)
        return c->lastChildFailure;
    if (rc != QF_OK || written)
        return rc;
    return QF_ERR_NO_TEXT;
}

// page is both input and output: a positive number asks for that sheet, and 0 is replaced by the
// number of sheets when the walk succeeds. At least one of dst and os must be given.
int pageText(const char* src, const char* dst, std::ostream* os, TEXTINFO_V5* ti, int* page,
             VYR_DOCINFO* di, OleErrCallback cb, const char* password)
{
    if (!src || !ti || !page || (!dst && !os))
        return QF_ERR_ARGUMENT;
    COMDT ctx;
    COMDT* c = &ctx;
    int rc = guarded([&] { return Initial(c, src, dst, os, ti, di, nullptr, password); });
    if (rc != QF_OK)
        return rc;
    c->flags |= kFlagPageMode;
    c->callback = cb;
    c->childCallsEnabled = 1;
    c->pageWanted = *page;
    LogNumber(c, "Begin Extracting Page %d\n", *page);
    // Answered without a walk: page 0 is set to 1, and a number other than 0 or 1 gives QF_ERR_IO.
    if (c->formatCode == kRecordFile && *page != 1) {
        // A record file holds one sheet.
        rc = Exc_Close(c);
        if (*page == 0) {
            *page = 1;
            return rc;
        }
        return rc != QF_OK ? rc : QF_ERR_IO;
    }
    // The walk starts only if Exc_GetCountry succeeded; otherwise its error is the result.
    rc = guarded([&] {
        int r = Exc_GetCountry(c);
        return r != QF_OK ? r : GetPageWalk(c);
    });
    // Must be read before Exc_Close, because FreeAll empties the sheet list.
    const int sheets = static_cast<int>(c->sheets.size());
    if (*page == 0 && rc == QF_OK)
        *page = sheets;
    int rc2 = Exc_Close(c);
    if (rc == QF_OK)
        rc = rc2;
    // A page the workbook does not have is "no text", not an empty success.
    if (rc == QF_OK && c->formatCode != kRecordFile &&
        (c->pageWanted < 0 || c->pageWanted > sheets))
        rc = QF_ERR_NO_TEXT;
    if (rc != QF_OK && rc != QF_ERR_LIMIT && dst)
        VYR_ASC_remove(dst);
    if (c->lastChildFailure)
        rc = c->lastChildFailure;
    return rc;
}

// A text of the property set, converted into the output set and cut at a
// character boundary so that it ends with its NUL inside the slot.
template <size_t N> void putSlot(char (&slot)[N], const UnicodeString& text, const TEXTINFO_V5& ti)
{
    // Zeroed first, so an empty text or a failed conversion leaves an empty string, and a shorter
    // text is followed by zeros.
    std::memset(slot, 0, N);
    if (text.isEmpty())
        return;
    std::vector<uint8_t> units(static_cast<size_t>(text.length()) * 2);
    // The units are laid out low byte first by hand, so the result does not depend on the byte
    // order of the machine.
    for (int32_t i = 0; i < text.length(); ++i) {
        units[2 * static_cast<size_t>(i)] = static_cast<uint8_t>(text.charAt(i) & 0xFF);
        units[2 * static_cast<size_t>(i) + 1] = static_cast<uint8_t>(text.charAt(i) >> 8);
    }
    std::string out;
    if (ConvertUnits(units.data(), static_cast<int>(units.size()), ti.GroupName, ti.bBigEndian,
                     out) != QF_OK)
        return;
    // Room is kept for a terminator as wide as one character of the output set: a slot of 64 bytes
    // takes at most 62 bytes of text when the width is 2. A width below 1 counts as 1.
    const int width = std::max(1, VYR_GetGroupCharWidth(ti.GroupName));
    const int room = static_cast<int>(N) - width;
    int n = CutStr(out.data(), static_cast<int>(out.size()), room, &ti);
    if (n > 0)
        std::memcpy(slot, out.data(), static_cast<size_t>(n));
}

int passwordProperties(const char* src, TEXTINFO_V5* ti, VYR_PROPERTY* prop, const char* password)
{
    // Works on a file object of its own, without a COMDT; the unique_ptr releases it on every
    // return.
    std::unique_ptr<MsOleCompFile> file(new MsOleCompFile(MsOleCompNS::MS_FILE_EXCEL));
    if (!file->OLEopen(src))
        return QF_ERR_FORMAT;
    file->setupDecryptor(MsOleCompNS::MS_FILE_EXCEL);
    file->setPassword(UnicodeString::fromUTF8(password ? password : ""));
    // The properties of an encrypted workbook are given only for the right
    // password, whether or not its summary is encrypted too.
    if (file->isEncrypted() &&
        file->verifyPassword(file->getPassword()) != MsOleCompError::NO_ERROR)
        return QF_ERR_PASSWORD;
    ZtOlePropertySet set;
    set.init(file.get());
    // A copy, so that the group name can be terminated without writing to the caller's structure.
    TEXTINFO_V5 names = *ti;
    names.GroupName[sizeof names.GroupName - 1] = '\0';
    putSlot(prop->title, set.getTitle(), names);
    putSlot(prop->subject, set.getSubject(), names);
    putSlot(prop->author, set.getAuthor(), names);
    putSlot(prop->keyword, set.getKeywords(), names);
    return QF_OK;
}

// The shared bodies of the whole-text and the page entries.
int GetTextWithErrCallbackSub(const char* src, const char* dst, TEXTINFO_V5* ti, VYR_DOCINFO* di,
                              FEN* fen, OleErrCallback cb, const char* password)
{
    // The guards inside pathText cover its main steps; this one covers the rest, such as the
    // construction of the context.
    return guarded([&] { return pathText(src, dst, ti, di, fen, cb, password); });
}

int GetPageTextWithErrCallbackSub(const char* src, const char* dst, VYR_OSTREAM* os,
                                  TEXTINFO_V5* ti, int* page, VYR_DOCINFO* di, OleErrCallback cb,
                                  const char* password)
{
    return guarded([&] { return pageText(src, dst, os, ti, page, di, cb, password); });
}

} // namespace

// ---- set-up and close ------------------------------------------------------

void TakeTextInfo(COMDT* c, TEXTINFO_V5* ti, VYR_DOCINFO* di)
{
    // The caller's pointers are kept beside the copy, so ti and di must outlive the context. The
    // names are terminated only in the copy. di may be null, which gives format code 0.
    c->textInfo = ti;
    c->tiCopy = *ti;
    c->tiCopy.GroupName[sizeof c->tiCopy.GroupName - 1] = '\0';
    c->tiCopy.DefLangName[sizeof c->tiCopy.DefLangName - 1] = '\0';
    c->option = ti->Option;
    c->option1 = ti->Option1;
    c->docInfo = di;
    c->formatCode = di ? di->FormatCode : 0;
}

int InitMem(COMDT* c)
{
    // The record, text and work buffers get their full size up front. Msodrawing relies on the
    // size of the record buffer when it decides whether a property table can be carried over.
    c->recData.joined().assign(kBufSize, 0);
    c->text.assign(kBufSize, 0);
    c->work.clear();
    c->work.reserve(kBufSize);
    // Row 0 is a real row, so -1 stands for "no row yet".
    c->curRow = -1;
    c->flags |= kFlagLittleEndian;
    return QF_OK;
}

int LoadStream(COMDT* c)
{
    // Seeking to the end yields the size, and the stream's stated size is the fallback. If both
    // are negative, 0 is stored, which EnsureInput takes as "no known size". RewindInput then
    // returns to the start.
    int64_t size = c->OLE_seekStream(0, 2);
    if (size < 0)
        size = c->OLE_getStreamSize();
    RewindInput(c);
    c->input.size = static_cast<uint64_t>(std::max<int64_t>(size, 0));
    return QF_OK;
}

// Brings the input back to its first byte for another pass. The window is allocated only the first
// time, and the size is left as it was.
void RewindInput(COMDT* c)
{
    StreamWindow& in = c->input;
    // Large enough for a record with its header, INDEX repeats and the
    // headers after it; large reads keep the calls few.
    constexpr size_t kWindow = 256 * 1024;
    if (in.buf.size() < kWindow)
        in.buf.resize(kWindow);
    in.start = in.end = 0;
    in.offset = 0;
    // Without this, a pass after one that reached the end would get no further data from
    // EnsureInput.
    in.ended = false;
    if (c->recordFile)
        VYR_FileSeek(c->recordFile, 0, 0);
    else
        c->OLE_seekStream(0, 0);
}

// Makes n unread bytes available in one piece from in.start. It may move the window's contents, so
// pointers into the buffer do not survive a call. On false, the fewer bytes that are left still
// stand between start and end.
bool EnsureInput(COMDT* c, size_t n)
{
    StreamWindow& in = c->input;
    if (in.end - in.start >= n)
        return true;
    // A request larger than the window can never be met and fails before anything is moved.
    if (in.ended || n > in.buf.size())
        return false;
    // The unread bytes move to the front; the rest of the window is filled.
    std::memmove(in.buf.data(), in.buf.data() + in.start, in.end - in.start);
    in.end -= in.start;
    in.start = 0;
    // A read may return less than asked, hence the loop. Each read asks for all the free room, not
    // just n: with 100 unread bytes in the window of 262144, that is 262044.
    while (in.end < n && !in.ended) {
        const size_t room = in.buf.size() - in.end;
        int64_t got;
        if (c->recordFile)
            got = static_cast<int64_t>(std::fread(in.buf.data() + in.end, 1, room, c->recordFile));
        else
            got = c->OLE_readStream(in.buf.data() + in.end, static_cast<int64_t>(room));
        if (got <= 0) {
            in.ended = true;
            break;
        }
        in.end += static_cast<size_t>(got);
        in.offset += static_cast<uint64_t>(got);
        // A stream holds no more than its stated size.
        if (in.size > 0 && in.offset >= in.size)
            in.ended = true;
    }
    return in.end - in.start >= n;
}

// Releases memory and the log, but neither the output nor the source, which the close functions
// must deal with first.
void FreeAll(COMDT* c)
{
    CloseSst(c, nullptr);
    CloseConverter(c);
    c->formats.clear();
    c->sheets.clear();
    c->xfFormats.clear();
    c->txoBuf.clear();
    // Swapping with an empty vector gives the memory back at once, whereas clear() would keep the
    // capacity.
    std::vector<uint8_t>().swap(c->input.buf);
    c->input = StreamWindow();
    std::vector<uint8_t>().swap(c->recData.joined());
    // recData must not go on pointing into the buffer just freed.
    c->recData.point(nullptr);
    std::vector<uint8_t>().swap(c->text);
    std::vector<uint8_t>().swap(c->work);
    // Only a log opened by Initial is closed; one that came with the caller's FEN remains the
    // caller's.
    if (!c->fenGiven && c->logHandle) {
        vyr_logfclose(c->option, c->logHandle);
        c->logHandle = nullptr;
        c->ownFen.LogHandle = nullptr;
    }
}

// The full close, in a fixed order: the last text is flushed while the output is still open, then
// the output and the source are closed, and FreeAll comes last because it takes away the buffers
// and the log used until then.
int Exc_Close(COMDT* c)
{
    LogLine(c, "Exc_Close\n");
    int r = QF_OK;
    if (c->outFile || c->streamMode) {
        // Both steps run even if the first fails, so the converter is finished in any case; the
        // earlier error is the one reported.
        r = guarded([&] {
            int e = PutEol(c);
            int t = TermCodeConv(c);
            return e != QF_OK ? e : t;
        });
        if (c->outFile)
            r = closeOutput(c, r);
    }
    c->outFile = nullptr;
    if (c->recordFile) {
        VYR_FileClose(c->recordFile);
        c->recordFile = nullptr;
    }
    // Must come before FreeAll: OLE_close still reports through the log handle.
    int closed = c->OLE_close();
    LogLine(c, "Close Source File \n");
    LogLine(c, "Close Text File \n");
    CloseSst(c, &r);
    FreeAll(c);
    // Here 0 means that closing the source failed. It is reported only when nothing went wrong
    // before.
    if (closed == 0 && r == QF_OK)
        r = QF_ERR_IO;
    return r;
}

// A close that ends the output and frees the buffers but closes only the current stream; the
// compound file itself stays open.
int Exc_Close2(COMDT* c)
{
    int r = QF_OK;
    if (c->outFile && (c->option & QF_OPT_EMBED) && (c->option & QF_OPT_CONTINUE) &&
        !c->ownOutFile) {
        // The output belongs to the parent document, which will write on: the converter is flushed
        // without a line end, and the file is let go without closing it.
        r = guarded([&] { return TermCodeConv(c); });
        c->outFile = nullptr;
    } else if (c->outFile) {
        r = guarded([&] {
            int e = PutEol(c);
            int t = TermCodeConv(c);
            return e != QF_OK ? e : t;
        });
        r = closeOutput(c, r);
    } else if (c->streamMode) {
        r = guarded([&] { return TermCodeConv(c); });
    }
    c->OLE_closeStream();
    CloseSst(c, &r);
    FreeAll(c);
    return r;
}

// ---- compound-file wrappers ------------------------------------------------

int COMDT::OLE_open(const char* path, const char* password)
{
    // A non-empty password selects the decrypting reader, anything else the plain one. The choice
    // is kept in useDecryptingReader, which OLE_openStream follows.
    if (password && *password) {
        std::unique_ptr<MsOleCompFile> file(new MsOleCompFile(MsOleCompNS::MS_FILE_EXCEL));
        file->setPassword(UnicodeString::fromUTF8(password));
        if (!file->OLEopen(path))
            return QF_ERR_FORMAT;
        const bool drm = hasRootStream(*file, "\tDRMContent");
        // The file is handed to the context even when access is denied, so that OLE_close can
        // delete it.
        msFile = file.release();
        useDecryptingReader = true;
        return drm ? QF_ACCESS_DENIED : QF_OK;
    }
    useDecryptingReader = false;
    oleHandle = VYR_2OLEopen(path);
    if (!oleHandle)
        return QF_ERR_FORMAT;
    // Set before the check for protected content, so that the handle is also closed after
    // QF_ACCESS_DENIED.
    ownOleHandle = true;
    if (VYR_2STREAM_STRUCT* drm = VYR_2OLEopenStream(oleHandle, "\tDRMContent")) {
        VYR_2OLEcloseStream(drm);
        return QF_ACCESS_DENIED;
    }
    return QF_OK;
}

int COMDT::OLE_close()
{
    // The stream goes first, since closing it needs the file object that is released below.
    OLE_closeStream();
    // 1 means success and is also the answer when there was no plain handle to close; only
    // VYR_2OLEclose can change it.
    int result = 1;
    if (msFile) {
        delete msFile;
        msFile = nullptr;
    }
    if (oleHandle && ownOleHandle) {
        // The report needs the handle and therefore precedes its close.
        VYR_2OLEReportCut(oleHandle, callback, fen, kEngineTag, option, logHandle);
        result = VYR_2OLEclose(oleHandle);
    }
    oleHandle = nullptr;
    ownOleHandle = false;
    useDecryptingReader = false;
    return result;
}

bool COMDT::OLE_openStream(const char* name)
{
    // One stream is open at a time; opening another closes the one before, even if the new name is
    // not found.
    OLE_closeStream();
    if (useDecryptingReader) {
        if (!msFile)
            return false;
        OleCompNS::ZtOleDirPath path = {1, {name, nullptr, nullptr, nullptr}};
        try {
            msStream = msFile->OLEopenStream(&path);
        } catch (const MsOleCompError& e) {
            // A missing stream is an ordinary answer that lets openInput try the next name. Any
            // other error, such as one of the decryption, travels on to the guard, which turns it
            // into a return code.
            if (e.getCode() == MsOleCompError::CANNOT_OPEN_STREAM)
                return false;
            throw;
        }
        return msStream != nullptr;
    }
    oleStream = VYR_2OLEopenStream(oleHandle, name);
    return oleStream != nullptr;
}

int COMDT::OLE_closeStream()
{
    // Can be called repeatedly: each pointer is cleared once its stream is closed.
    if (msStream) {
        if (msFile)
            msFile->OLEcloseStream(msStream);
        msStream = nullptr;
    }
    if (oleStream) {
        VYR_2OLEcloseStream(oleStream);
        oleStream = nullptr;
    }
    return 0;
}

int64_t COMDT::OLE_seekStream(int64_t offset, int whence)
{
    if (msStream)
        return msStream->OLEseek(static_cast<int>(offset), whence);
    return oleStream ? VYR_2OLEseekStream(oleStream, static_cast<long>(offset), whence) : -1;
}

// Reads until len bytes are there or the stream gives no more. The count returned may therefore be
// short, and a read error looks the same as the end of the stream.
int64_t COMDT::OLE_readStream(uint8_t* buf, int64_t len)
{
    int64_t done = 0;
    while (done < len) {
        // Caps each read at 1 GiB, which fits the int result and a 32-bit long. A request for 2.5
        // GiB takes at least three reads.
        const int64_t want = std::min<int64_t>(len - done, 1 << 30);
        int got = msStream    ? msStream->OLEread(buf + done, static_cast<unsigned>(want))
                  : oleStream ? VYR_2OLEreadStream(oleStream, buf + done, static_cast<long>(want))
                              : 0;
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

int64_t COMDT::OLE_getStreamSize()
{
    // -1 when no stream is open; LoadStream turns that into 0.
    if (msStream)
        return msStream->GetStreamSize();
    return oleStream ? oleStream->Size : -1;
}

// ---- log ---------------------------------------------------------------------

void LogLine(COMDT* c, const char* text)
{
    // The text is passed as an argument, not as the format, so a percent sign in it is harmless.
    vyr_logfprintf(c->option, c->logHandle, "%s", text);
}

// format must hold exactly one conversion, for an int.
void LogNumber(COMDT* c, const char* format, int value)
{
    vyr_logfprintf(c->option, c->logHandle, format, value);
}

} // namespace vyrxls

using namespace vyrxls;

extern "C" {

// The exported entries differ only in the arguments they fill in for the shared bodies; here there
// is no FEN and no password. ti is required, di may be null.
QF_EXPORT int GetTextWithErrCallback(const char* src, const char* dst, TEXTINFO_V5* ti,
                                     VYR_DOCINFO* di, OleErrCallback cb)
{
    return GetTextWithErrCallbackSub(src, dst, ti, di, nullptr, cb, nullptr);
}

// A null or empty password behaves as in GetTextWithErrCallback.
QF_EXPORT int GetText3WithErrCallback(const char* src, const char* dst, TEXTINFO_V5* ti,
                                      VYR_DOCINFO* di, const char* password, OleErrCallback cb)
{
    return GetTextWithErrCallbackSub(src, dst, ti, di, nullptr, cb, password);
}

// For a caller that brings its own FEN, and with it the log handle and the running byte count of a
// continued output.
QF_EXPORT int GetText5WithErrCallback(const char* src, const char* dst, TEXTINFO_V5* ti,
                                      VYR_DOCINFO* di, FEN* fen, OleErrCallback cb)
{
    return GetTextWithErrCallbackSub(src, dst, ti, di, fen, cb, nullptr);
}

QF_EXPORT int GetTextStreamWithErrCallback(const char* src, VYR_OSTREAM* os, TEXTINFO_V5* ti,
                                           VYR_DOCINFO* di, OleErrCallback cb)
{
    return guarded([&] { return streamText(src, os, ti, di, cb); });
}

// On success a *page of 0 comes back as the number of sheets.
QF_EXPORT int GetPageTextWithErrCallback(const char* src, const char* dst, TEXTINFO_V5* ti,
                                         int* page, VYR_DOCINFO* di, OleErrCallback cb)
{
    return GetPageTextWithErrCallbackSub(src, dst, nullptr, ti, page, di, cb, nullptr);
}

QF_EXPORT int GetPageText1WithErrCallback(const char* src, const char* dst, TEXTINFO_V5* ti,
                                          int* page, VYR_DOCINFO* di, const char* password,
                                          OleErrCallback cb)
{
    return GetPageTextWithErrCallbackSub(src, dst, nullptr, ti, page, di, cb, password);
}

QF_EXPORT int GetPageTextStreamWithErrCallback(const char* src, VYR_OSTREAM* os, TEXTINFO_V5* ti,
                                               int* page, VYR_DOCINFO* di, OleErrCallback cb)
{
    if (!os)
        return QF_ERR_ARGUMENT;
    return GetPageTextWithErrCallbackSub(src, nullptr, os, ti, page, di, cb, nullptr);
}

QF_EXPORT int GetProperty(const char* src, TEXTINFO_V5* ti, VYR_PROPERTY* prop, VYR_DOCINFO* di)
{
    // A record file is no compound file and has no property streams to read.
    if (di && di->FormatCode == kRecordFile)
        return QF_ERR_IO;
    return guarded([&] { return SummaryInfo(src, ti, prop, di); });
}

QF_EXPORT int GetProperty1(const char* src, TEXTINFO_V5* ti, VYR_PROPERTY* prop, VYR_DOCINFO* di,
                           const char* password)
{
    // Cleared before the arguments are checked, so that after any failure the caller finds empty
    // fields instead of old contents.
    if (prop)
        std::memset(prop, 0, sizeof *prop);
    if (!src || !ti || !prop)
        return QF_ERR_ARGUMENT;
    if (di && di->FormatCode == kRecordFile)
        return QF_ERR_IO;
    return guarded([&] { return passwordProperties(src, ti, prop, password); });
}

} // extern "C"
