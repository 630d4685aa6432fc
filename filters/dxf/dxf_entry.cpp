// The passes of the DXF filters behind their exported entries: the text
// pass into a file or a stream and the property pass. Each call keeps all
// its state in one context, turns every exception into a status in one
// place, and applies the output rule: the output file stays only when the
// call succeeded, or was cut at the size limit after writing something.
#include "dxf_internal.h"

#include <cstring>
#include <memory>
#include <new>

namespace vyrdxf {

namespace {

// Counts only while the option is set. Exactly QF_WALK_LIMIT steps pass; the next one returns
// true.
bool stepOver(DxfContext* c)
{
    return (c->Option & QF_OPT_WALK_LIMIT) && ++c->StepCount > QF_WALK_LIMIT;
}

// Runs the text pass. The walk only fills the context's pools, apart from embedded objects, whose
// text is output on the way; WriteCont puts out the collected texts at the end, when every block
// and dimension is known.
int readText(DxfContext* c)
{
    if (c->B->binary) {
        while (!c->FF.EndFlag) {
            int32_t code = 0;
            const int r = ReadGroup(c, &code);
            if (r != 1)
                return r;
            if (stepOver(c))
                return QF_ERR_WALK_LIMIT;
            const int st = MatchValue(c, code);
            if (st != QF_OK)
                return st;
        }
        return WriteCont(c);
    }
    for (;;) {
        const int r = ReadContent(c);
        if (r == 0)
            break;
        if (r != 1)
            return r;
        LogLine(c, c->Line, true);
        if (stepOver(c))
            return QF_ERR_WALK_LIMIT;
        int st;
        // An ASCII drawing alternates lines: row 1 holds a group code, row 2 its value, so odd
        // rows are codes. A single lost or extra line would swap the roles of all that follow.
        if (c->RowNo & 1) {
            long long value = 0;
            const int32_t code = CodeOfLine(c->Line, &value);
            // Tests atol's reading and not the code, so a line such as "1072abc", whose code is
            // -1, is refused as well.
            if (value > 1071)
                return QF_ERR_FORMAT;
            // TakeLine needs the code as read. The dispatch of values below goes by GroupCode and
            // the entity flags, which the state machine keeps.
            c->LineCode = code;
            // Conversion comes before the dispatch, so each handler below sees the value in the
            // set of the collected texts. TakeText is asked before OleClass, and ValueProc gets
            // what neither claims.
            st = GpCodeProc(c, code);
        } else if ((st = TakeLine(c, c->LineCode)) != QF_OK) {
            return st;
        } else if (c->EF.TakeText) {
            st = ProcCont(c, c->Line, c->GroupCode);
        } else if (c->EF.OleClass) {
            st = OleValue(c, c->Line);
        } else {
            st = ValueProc(c, c->Line);
        }
        if (st != QF_OK)
            return st;
        if (c->FF.EndFlag)
            break;
    }
    return WriteCont(c);
}

// The same walk as readText, but it ends as soon as PropCont is cleared, and it writes nothing at
// the end because the results go straight into the caller's record.
int readProperties(DxfContext* c)
{
    if (c->B->binary) {
        while (!c->FF.EndFlag && c->PropCont) {
            int32_t code = 0;
            const int r = ReadGroup(c, &code);
            if (r != 1)
                return r;
            const int st = ProPMatchValue(c, code);
            if (st != QF_OK)
                return st;
        }
        return QF_OK;
    }
    for (;;) {
        const int r = ReadContent(c);
        if (r == 0)
            return QF_OK;
        if (r != 1)
            return r;
        LogLine(c, c->Line, false);
        if (stepOver(c))
            return QF_ERR_WALK_LIMIT;
        int st;
        if (c->RowNo & 1) {
            long long value = 0;
            const int32_t code = CodeOfLine(c->Line, &value);
            if (value > 1071)
                return QF_ERR_FORMAT;
            c->LineCode = code;
            st = ProPGpCodeProc(c, code);
        } else if ((st = TakeLine(c, c->LineCode)) != QF_OK) {
            return st;
        } else if (c->EF.TakeText) {
            st = ProcProP(c, c->Line, c->GroupCode);
        } else {
            st = ProPValueProc(c, c->Line);
        }
        if (st != QF_OK)
            return st;
        if (c->FF.EndFlag || !c->PropCont)
            return QF_OK;
    }
}

// LogFile may stay null; Log and LogLine test it before each write.
void openLog(DxfContext* c, const char* path, const char* start)
{
    char name[1024] = {};
    GetLogFileName(path, "dxf", name);
    c->LogFile = vyr_logfopen(c->Option, name);
    Log(c, start);
}

int openInput(DxfContext* c, const char* src)
{
    c->In = VYR_FileOpen(src, "rb");
    if (!c->In)
        return QF_ERR_OPEN_INPUT;
    Log(c, "\nopened Appfile!");
    // A binary file's 22-byte sentinel is not read.
    if (VYR_FileSeek(c->In, c->B->binary ? 22 : 0, 0) != 0)
        return QF_ERR_FORMAT;
    return QF_OK;
}

// Releases the call's files; 3000 when one cannot be closed.
int closeAll(DxfContext* c)
{
    // Each file is closed even if an earlier one failed, and the first failure is the one
    // returned. The log must still be open here, since each step reports to it.
    int st = CloseOleTemp(c);
    const int out = CloseLogged(&c->Out.TxtFile, c->Option, c->LogFile, "\nclosed Txtfile!",
                                "\ncan't close Txtfile!");
    const int in =
        CloseLogged(&c->In, c->Option, c->LogFile, "\nclosed Appfile!", "\ncan't close Appfile!");
    if (st == QF_OK)
        st = out;
    return st != QF_OK ? st : in;
}

// Runs one text call from set-up to clean-up. Exactly one kind of output is used: a given dst
// takes precedence over os.
int runText(Build b, const char* src, const char* dst, std::ostream* os, TEXTINFO_V5* ti,
            VYR_DOCINFO* di, OleErrCallback cb)
{
    if (!src || !ti || (!dst && !os))
        return QF_ERR_ARGUMENT;
    std::unique_ptr<DxfContext> owner(new DxfContext);
    DxfContext* c = owner.get();
    SetUpContext(c, traitsOf(b), ti, di);
    c->ErrCallback = cb;
    c->SrcPath = src;
    if (dst) {
        c->TxtFlag = 1;
        c->OutPath = dst;
    } else {
        c->Out.StreamFlag = 1;
        c->Out.Stream = os;
    }
    // The log is named after the output file, or after the source when the output is a stream.
    openLog(c, dst ? dst : src, c->B->textStartLine);
    // True only once this call has created the output file, so FinishText can tell that from a
    // failure before that point.
    bool made = false;
    // The input is opened first: "wb+" truncates, so a missing source must be noticed before an
    // existing output file loses its content.
    int st = openInput(c, src);
    if (st == QF_OK && dst) {
        c->Out.TxtFile = VYR_FileOpen(dst, "wb+");
        if (!c->Out.TxtFile)
            st = QF_ERR_OPEN_OUTPUT;
        else
            made = true;
        Log(c, "\nopened Txtfile!");
    }
    // Guarded here as well as in the callers, so that an exception in the walk becomes a status
    // and the closing steps below still run.
    if (st == QF_OK)
        st = Guarded([&] { return readText(c); });
    // A close error counts only if the pass itself succeeded; otherwise the earlier status is the
    // more telling one.
    const int closed = closeAll(c);
    if (st == QF_OK)
        st = closed;
    // Called after closeAll, when the output file is no longer open and its final status is known.
    st = FinishText(st, c->Out.WrittenBytes, made, dst);
    if (st == QF_OK)
        Log(c, "\nGETTEXT() operate successful!");
    // The log goes last because the steps above write to it. The cleared pointer keeps the
    // context's destructor from logging to a closed file.
    vyr_logfclose(c->Option, c->LogFile);
    c->LogFile = nullptr;
    return st;
}

} // namespace

int TextToFile(Build b, const char* src, const char* dst, TEXTINFO_V5* ti, VYR_DOCINFO* di,
               OleErrCallback cb)
{
    if (!dst)
        return QF_ERR_ARGUMENT;
    // The outer guard covers what runText does outside its own, such as allocating the context and
    // copying the paths.
    return Guarded([&] { return runText(b, src, dst, nullptr, ti, di, cb); });
}

int TextToStream(Build b, const char* src, std::ostream* os, TEXTINFO_V5* ti, VYR_DOCINFO* di,
                 OleErrCallback cb)
{
    if (!os)
        return QF_ERR_ARGUMENT;
    return Guarded([&] { return runText(b, src, nullptr, os, ti, di, cb); });
}

int PropertyOf(Build b, const char* src, TEXTINFO_V5* ti, VYR_PROPERTY* prop, VYR_DOCINFO* di)
{
    if (!src || !ti || !prop)
        return QF_ERR_ARGUMENT;
    // Cleared before anything can fail, so after an error the caller finds zeros or values from
    // this drawing, not leftovers.
    std::memset(prop, 0, sizeof *prop);
    return Guarded([&] {
        std::unique_ptr<DxfContext> owner(new DxfContext);
        DxfContext* c = owner.get();
        SetUpContext(c, traitsOf(b), ti, di);
        c->Prop = prop;
        // The walk's loop condition: left at 0, the binary pass would read nothing and the ASCII
        // pass would stop after its first line.
        c->PropCont = 1;
        c->SrcPath = src;
        c->Out.FirstDone = true; // no byte-order mark in a property slot
        openLog(c, src, c->B->propStartLine);
        int st = openInput(c, src);
        // The inner guard lets closeAll and the closing of the log run after an exception, as in
        // runText.
        if (st == QF_OK)
            st = Guarded([&] { return readProperties(c); });
        const int closed = closeAll(c);
        if (st == QF_OK)
            st = closed;
        if (st == QF_OK)
            Log(c, "\nGETPROPERTY() operate successful!");
        vyr_logfclose(c->Option, c->LogFile);
        c->LogFile = nullptr;
        return st;
    });
}

} // namespace vyrdxf
