// The entry skeleton of the three Works filters: open input, output and log,
// run the build's walk, then decide the status and the output's fate.
// Nothing thrown crosses the C boundary (memory is 12, anything else 3000).
#include "vyr_oscomm.h"
#include "works_internal.h"

#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <new>

namespace vyrworks {

namespace {

// Runs one Works document from opening to final status, given a path (worksText) or a storage that
// is already open (worksStorage). Both fill a fresh context with init, choose input and output,
// and run the walk inside guarded, so that the closing code after it still runs when the walk
// throws. afterLimit then settles the status, and a remembered child failure replaces only a
// success. WorksCtx holds raw handles and has no destructor of its own, so the entries must close
// what they opened.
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

const char* tagOf(Build b)
{
    return b == Build::Sheet ? "wks" : b == Build::Database ? "wdb" : "wps";
}

const char* bannerOf(Build b)
{
    return b == Build::Sheet      ? "\nVYR_WORKSWKS FILE BEGIN:\n\nThe File Name is:\n"
           : b == Build::Database ? "\nVYR_WORKSWDB FILE BEGIN:\n\nThe File Name is:\n"
                                  : "\nVYR_WORKSWPS FILE BEGIN:\n\nThe File Name is:\n";
}

void init(WorksCtx* c, Build b, TEXTINFO_V5* ti, VYR_DOCINFO* di, OleErrCallback cb)
{
    c->build = b;
    c->tag = tagOf(b);
    c->ti = ti;
    c->di = di;
    c->cb = cb;
    // The copy takes the terminating NUL too: four bytes for a tag such as "wks".
    std::memcpy(c->fen.EmbedLabel, c->tag, std::strlen(c->tag) + 1);
}

int runWalk(WorksCtx* c)
{
    // The spreadsheet walk reads the plain file in c->in, which only worksText opens. A
    // spreadsheet inside a storage has to go through runStorageWalk instead.
    if (c->build == Build::Sheet) {
        ByteSource src;
        src.file = c->in;
        return walkSheet(c, src);
    }
    return c->build == Build::Database ? walkDatabase(c, c->storage) : walkWords(c, c->storage);
}

// The limit state decides, whatever the walk said: 3005 when the output
// passed the limit, 0 when it stopped exactly there.
int afterLimit(WorksCtx* c, int rc)
{
    if (c->limitState)
        return c->total > c->size() ? QF_ERR_LIMIT : QF_OK;
    return rc;
}

int runStorageWalk(WorksCtx* c, tag_VYR_STORAGE* storage)
{
    if (c->build != Build::Sheet)
        return runWalk(c);
    // A spreadsheet in a storage keeps its records in one stream, which feeds the same walkSheet
    // as a plain file does. The other builds walk the storage itself.
    VYR_2STREAM_STRUCT* s = VYR_2OLEopenStream(storage, "MN0");
    if (!s)
        return QF_ERR_IO;
    ByteSource src;
    src.stream = s;
    int rc = walkSheet(c, src);
    VYR_2OLEcloseStream(s);
    return rc;
}

} // namespace

int worksText(Build b, const char* src, const char* dst, std::ostream* os, TEXTINFO_V5* ti,
              VYR_DOCINFO* di, OleErrCallback cb)
{
    // Either dst or os must be given. When both are, os wins and dst is not opened.
    if (!src || !ti || (!dst && !os))
        return QF_ERR_ARGUMENT;
    std::unique_ptr<WorksCtx> owner(new WorksCtx);
    WorksCtx* c = owner.get();
    init(c, b, ti, di, cb);
    if (b == Build::Sheet) {
        c->in = VYR_FileOpen(src, "rb");
        if (!c->in)
            return QF_ERR_OPEN_INPUT;
    } else {
        c->storage = VYR_2OLEopen(src);
        if (!c->storage)
            return QF_ERR_OPEN_INPUT;
        c->ownStorage = true;
    }
    // Closes whichever input was opened and clears the pointers, so a second call would do
    // nothing. The report needs the storage still open and also takes c->log, so this has to run
    // before the storage and the log are closed.
    auto closeInput = [c] {
        if (c->in)
            VYR_FileClose(c->in);
        c->in = nullptr;
        if (c->ownStorage && c->storage) {
            VYR_2OLEReportCut(c->storage, c->cb, &c->fen, c->tag, c->option(), c->log);
            VYR_2OLEclose(c->storage);
        }
        c->storage = nullptr;
    };
    if (os) {
        c->os = os;
        c->streamMode = true;
        // A stream has no path of its own, so the source path goes in with this mark beside it.
        // snprintf cuts a path that is too long and still ends it with a NUL.
        c->fen.PathIsInput = 1;
        std::snprintf(c->fen.OutPath, sizeof c->fen.OutPath, "%s", src);
    } else {
        c->out = VYR_FileOpen(dst, "wb");
        if (!c->out) {
            // Freeing the context closes nothing, so the input must be closed by hand on this
            // exit.
            closeInput();
            return QF_ERR_OPEN_OUTPUT;
        }
        c->ownOut = true;
        c->outPath = dst;
        std::snprintf(c->fen.OutPath, sizeof c->fen.OutPath, "%s", dst);
    }
    int rc = QF_OK;
    if (ti->Option & QF_OPT_LOG) {
        char name[1024] = {};
        GetLogFileName(os ? src : dst, c->tag, name);
        c->log = vyr_logfopen(ti->Option, name);
        if (!c->log) {
            rc = QF_ERR_OPEN_INPUT;
        } else {
            vyr_logfprintf(ti->Option, c->log, "%s", bannerOf(b));
            vyr_logfprint_path(ti->Option, c->log, src);
            c->fen.LogHandle = c->log;
        }
    }
    // When the log could not be opened the walk is skipped, but everything below still runs: the
    // handles are closed and the empty output is removed.
    if (rc == QF_OK)
        rc = guarded([&] { return runWalk(c); });
    closeInput();
    if (c->log) {
        vyr_logfprintf(ti->Option, c->log, "%s", "\n\nVYR_CWJ FILE CLOSED.");
        vyr_logfclose(ti->Option, c->log);
        c->log = nullptr;
    }
    rc = afterLimit(c, rc);
    if (rc == QF_OK && c->childFailed)
        rc = c->childStatus; // remembered under 0x8000; the output stays
    // Stream output has no file to measure, so the two byte counts tell whether anything was
    // written.
    if (os)
        return (rc == QF_OK && c->total == 0 && c->fen.OutBytes == 0) ? QF_ERR_NO_TEXT : rc;
    // Only a regular file is judged by its size and removed; an output such
    // as /dev/null stays.
    struct stat st;
    const bool regular = fstat(fileno(c->out), &st) == 0 && S_ISREG(st.st_mode);
    // Type and position are taken while the handle is open. Anything but a regular file counts as
    // holding 1 byte, so it is never reported as having no text.
    const int64_t held = regular ? VYR_FileTell(c->out) : 1;
    VYR_FileClose(c->out);
    c->out = nullptr;
    if (rc == QF_OK && held <= 0)
        rc = QF_ERR_NO_TEXT;
    // Text cut at the limit is kept, and so is the document's own text when just a child failed.
    // Other failures, an empty output included, remove the file.
    if (rc != QF_OK && rc != QF_ERR_LIMIT && !c->childFailed && regular)
        VYR_ASC_remove(dst);
    return rc;
}

int worksStorage(Build b, tag_VYR_STORAGE* storage, FILE* parentOut, std::ostream* os,
                 TEXTINFO_V5* ti, VYR_DOCINFO* di, FEN* fen, OleErrCallback cb)
{
    if (!ti)
        return QF_ERR_ARGUMENT;
    std::unique_ptr<WorksCtx> owner(new WorksCtx);
    WorksCtx* c = owner.get();
    init(c, b, ti, di, cb);
    c->storage = storage;
    // Gives the callback a say in the status of database and word-processor children, successes
    // included. If it returns 0 the status becomes QF_OK, except for QF_ERR_LIMIT, which always
    // gets through. A status equal to a nonzero lastEmbed is returned without a call; the test for
    // nonzero keeps a plain success from matching an unset lastEmbed.
    auto report = [&](int rc) {
        if (b == Build::Sheet || !cb)
            return rc;
        if (c->lastEmbed != 0 && rc == c->lastEmbed)
            return rc;
        LDVYR_OLEERR e;
        std::memset(&e, 0, sizeof e);
        e.LevNum = fen ? fen->NestLevel : 0;
        std::memcpy(e.DtctResult, c->tag, std::strlen(c->tag) + 1);
        e.ErrCode = rc;
        if (cb(&e) == 0 && rc != QF_ERR_LIMIT)
            return static_cast<int>(QF_OK);
        return rc;
    };
    if (!storage)
        return report(QF_ERR_OPEN_INPUT);
    if (fen) {
        std::memcpy(c->fen.OutPath, fen->OutPath, sizeof c->fen.OutPath);
        c->fen.NestLevel = fen->NestLevel;
        c->fen.LogHandle = fen->LogHandle;
    }
    const bool shared = (ti->Option & QF_OPT_CONTINUE) != 0;
    // The count starts where the parent stopped, so the output limit covers parent and child
    // together. A negative count is taken as 0.
    const uint64_t start = fen && fen->OutBytes > 0 ? static_cast<uint64_t>(fen->OutBytes) : 0;
    std::string own;
    if (os) {
        c->os = os;
        c->streamMode = true;
        c->total = start;
        // Text that goes on after the parent's writes no byte-order mark
        // in the middle of the output.
        if (b == Build::Sheet || start != 0)
            c->state |= 0x20;
    } else if (shared) {
        if (!parentOut)
            return report(QF_CHILD_UNKNOWN);
        c->out = parentOut;
        c->total = start;
        if (start != 0)
            c->state |= 0x20;
    } else {
        char name[1024] = {};
        // The order of the tests matters: fen is checked before use, and Fen2Name must fill in the
        // name before the file is opened.
        if (!fen || Fen2Name(fen, name) != 0 || !(c->out = VYR_FileOpen(name, "wb+")))
            return report(QF_ERR_OPEN_OUTPUT);
        own = name;
    }
    int rc = guarded([&] { return runStorageWalk(c, storage); });
    rc = afterLimit(c, rc);
    if (rc == QF_OK && c->childFailed)
        rc = c->childStatus;
    // The running total goes back to the parent, so that whatever is written next counts on from
    // there. Only the spreadsheet build does this here.
    if (b == Build::Sheet && rc == QF_OK && shared && fen)
        fen->OutBytes = static_cast<int64_t>(c->total);
    // own is set only when this call opened the file. A parent's handle or stream stays open for
    // the parent.
    if (!own.empty()) {
        VYR_FileClose(c->out);
        c->out = nullptr;
        VYR_FileRemoveIfSizeIsZero(own.c_str());
    }
    return report(rc);
}

int worksProperty(const char* src, TEXTINFO_V5* ti, VYR_PROPERTY* prop, VYR_DOCINFO* di)
{
    if (!prop)
        return QF_ERR_ARGUMENT;
    // Clearing first means that the caller finds zeros, not stale data, wherever SummaryInfo fills
    // nothing in.
    std::memset(prop, 0, sizeof *prop);
    return SummaryInfo(src, ti, prop, di);
}

} // namespace vyrworks
