// The exported entries of the Kingsoft WPS filter libvyr_txkswps: each
// builds one context, opens the output, the log and the input of the
// layout its FormatCode names, lets the layout reader write the text, and
// turns the result into the status. Nothing thrown crosses the C boundary:
// memory exhaustion becomes 12, anything else 3000.
#include "kswps_internal.h"

#include <cstring>
#include <new>

using namespace vyrkswps;

namespace {

struct Layout {
    uint16_t code;
    int version;
    const char* logLine;
    int (*reader)(WpsCtx*);
    bool plainFile; // opened with VYR_FileOpen rather than as a compound file
};

// The 2002 and 2003 rows share one reader and the version value 2002, so a test of c->version
// cannot tell them apart; FormatCode still can.
const Layout kLayouts[] = {
    {kCode97, 1997, "WPS1997 File Open\r\n", ReadWpsFile_97, true},
    {kCode2000, 2000, "WPS2000 File Open\r\n", ReadWpsFile_2000, true},
    {kCode2001, 2001, "WPS2001 File Open\r\n", ReadWpsFile_2001, true},
    {kCode2002, 2002, "WPS2002 File Open\r\n", ReadWpsFile, false},
    {kCode2003, 2002, "WPS2003 File Open\r\n", ReadWpsFile, false},
};

// Gives null for an unknown FormatCode and equally for a row whose reader is null, so callers need
// one check before they use the reader.
const Layout* layoutOf(const VYR_DOCINFO* di)
{
    for (const Layout& l : kLayouts)
        if (l.code == di->FormatCode)
            return l.reader ? &l : nullptr;
    return nullptr;
}

// Used at two levels: inside textToFile, textToStream and property it wraps the reader, so that
// closeContext still runs after a throw; around the exported entries it catches what is thrown
// outside the reader, such as a failed allocation while the context is filled.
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

// Opens the layout's input and runs its reader.
int readLayout(WpsCtx* c, const Layout& l, const char* src)
{
    c->version = l.version;
    // Both kinds of layout are opened as a plain file first. This separates a file that cannot be
    // opened (QF_ERR_OPEN_INPUT) from one that opens but is no compound file (QF_ERR_FORMAT).
    FILE* probe = VYR_FileOpen(src, "rb");
    if (!probe)
        return QF_ERR_OPEN_INPUT;
    if (l.plainFile) {
        // From here the context owns the handle and closeContext closes it, also when the reader
        // throws.
        c->inFile = probe;
        c->logf(l.logLine);
        return l.reader(c);
    }
    VYR_FileClose(probe);
    c->ole = VYR_2OLEopen(src);
    if (!c->ole)
        return QF_ERR_FORMAT;
    c->logf(l.logLine);
    return l.reader(c);
}

// Releases whatever the context holds at this point, so it also serves the early exits where
// little has been opened. The log goes last because the steps before it still write to it.
void closeContext(WpsCtx* c, bool ownLog)
{
    if (c->ole) {
        // Needs the compound file still open, so it comes before VYR_2OLEclose.
        VYR_2OLEReportCut(c->ole, c->cb, c->parentFen, "kswps", c->option(), c->log);
        VYR_2OLEclose(c->ole);
        c->ole = nullptr;
        c->logf("WPS2002 File close\r\n");
    }
    if (c->inFile) {
        VYR_FileClose(c->inFile);
        c->inFile = nullptr;
        c->logf("WPS2001-1997 File close\r\n");
    }
    if (c->tmpInUse) {
        VYR_ASC_remove(c->tmpPath.c_str());
        c->tmpInUse = false;
    }
    if (c->out) {
        VYR_FileClose(c->out);
        c->out = nullptr;
        c->logf("Text File close\r\n");
    }
    // A child conversion borrows its parent's log handle and must leave it open for the parent.
    if (ownLog) {
        vyr_logfclose(c->option(), c->log);
        c->log = nullptr;
    }
}

FILE* openLog(const char* path, const TEXTINFO_V5* ti)
{
    char name[1024];
    GetLogFileName(path, "Wps", name);
    return vyr_logfopen(ti->Option, name);
}

int textToFile(const char* src, const char* dst, TEXTINFO_V5* ti, VYR_DOCINFO* di, FEN* parent,
               OleErrCallback cb)
{
    if (!src || !dst || !ti || !di)
        return QF_ERR_ARGUMENT;
    WpsCtx c;
    c.ti = ti;
    c.di = di;
    c.cb = cb;
    c.fileOut = true;
    c.outPath = dst;
    c.parentFen = parent;
    // Without a parent the log is opened here and closed here; with one, the parent's handle is
    // used and stays the parent's.
    const bool ownLog = parent == nullptr;
    c.log = parent ? parent->LogHandle : openLog(dst, ti);
    if (parent && parent->OutBytes > 0) {
        // A child continues its parent's output and count: no second
        // byte-order mark.
        c.outBytes = static_cast<uint64_t>(parent->OutBytes);
        c.convStarted = true;
    }
    c.out = VYR_FileOpen(dst, "wb");
    if (!c.out) {
        closeContext(&c, ownLog);
        return QF_ERR_OPEN_OUTPUT;
    }
    c.logf("Text File Open\r\n");
    const Layout* l = layoutOf(di);
    int st = l ? guarded([&] { return readLayout(&c, *l, src); }) : QF_ERR_FORMAT;
    const int ole = c.oleStatus;
    closeContext(&c, ownLog);
    // Text written up to the size limit is kept, while other failures remove the output file. The
    // test looks at st alone, not at the OLE status.
    if (st != QF_OK && st != QF_ERR_LIMIT)
        VYR_ASC_remove(dst);
    // Hands the running total back, so that the parent's limit also counts the child's text: a
    // parent at 500 bytes starts the child's count at 500.
    if (parent && (ti->Option & QF_OPT_LIMIT))
        parent->OutBytes = static_cast<int64_t>(c.outBytes);
    // A status recorded in oleStatus takes precedence over the reader's own result.
    return ole ? ole : st;
}

int textToStream(const char* src, std::ostream* os, TEXTINFO_V5* ti, VYR_DOCINFO* di,
                 OleErrCallback cb)
{
    if (!src || !os || !ti || !di)
        return QF_ERR_ARGUMENT;
    WpsCtx c;
    c.ti = ti;
    c.di = di;
    c.cb = cb;
    c.os = os;
    c.streamOut = true;
    // There is no output path here, so the log name is derived from the source path.
    c.log = openLog(src, ti);
    c.logf("Text File Open\r\n");
    const Layout* l = layoutOf(di);
    int st = l ? guarded([&] { return readLayout(&c, *l, src); }) : QF_ERR_FORMAT;
    const int ole = c.oleStatus;
    closeContext(&c, true);
    return ole ? ole : st;
}

void copySlot(char* slot, const std::string& s)
{
    // Copies at most 256 bytes and adds no terminator; shorter text ends in a zero byte because
    // property clears the whole structure first.
    std::memcpy(slot, s.data(), std::min<size_t>(s.size(), 256));
}

int property(const char* src, TEXTINFO_V5* ti, VYR_PROPERTY* prop, VYR_DOCINFO* di)
{
    if (!src || !ti || !prop || !di)
        return QF_ERR_ARGUMENT;
    WpsCtx c;
    c.ti = ti;
    c.di = di;
    c.propertyOnly = true;
    c.log = openLog(src, ti);
    std::memset(prop, 0, sizeof *prop);
    const Layout* l = layoutOf(di);
    // WPS 97 documents have no summary.
    if (!l || l->code == kCode97) {
        closeContext(&c, true);
        return QF_ERR_NO_TEXT;
    }
    const int st = guarded([&] { return readLayout(&c, *l, src); });
    closeContext(&c, true);
    if (st != QF_OK)
        return st;
    // The summary belongs to the context, not to the input handles, so it can still be read after
    // closeContext.
    if (!c.summary)
        return QF_ERR_NO_TEXT;
    const Summary& s = *c.summary;
    if (s.str[0].empty() && s.str[1].empty() && s.str[2].empty())
        return QF_ERR_NO_TEXT;
    copySlot(prop->title, s.str[0]);
    copySlot(prop->author, s.str[1]);
    copySlot(prop->comment, s.str[2]);
    return QF_OK;
}

} // namespace

extern "C" {

QF_EXPORT int GetTextWithErrCallback(const char* src, const char* dst, TEXTINFO_V5* ti,
                                     VYR_DOCINFO* di, OleErrCallback cb)
{
    return guarded([&] { return textToFile(src, dst, ti, di, nullptr, cb); });
}

QF_EXPORT int GetText4WithErrCallback(const char* src, const char* dst, TEXTINFO_V5* ti,
                                      VYR_DOCINFO* di, FEN* parent, OleErrCallback cb)
{
    // textToFile takes a null parent to mean a top-level conversion with its own log, so a missing
    // parent has to be refused here.
    if (!parent)
        return QF_ERR_ARGUMENT;
    return guarded([&] { return textToFile(src, dst, ti, di, parent, cb); });
}

QF_EXPORT int GetTextStreamWithErrCallback(const char* src, VYR_OSTREAM* os, TEXTINFO_V5* ti,
                                           VYR_DOCINFO* di, OleErrCallback cb)
{
    return guarded([&] { return textToStream(src, os, ti, di, cb); });
}

QF_EXPORT int GetProperty(const char* src, TEXTINFO_V5* ti, VYR_PROPERTY* prop, VYR_DOCINFO* di)
{
    return guarded([&] { return property(src, ti, prop, di); });
}

} // extern "C"
