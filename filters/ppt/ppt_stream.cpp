// The stream entries: the text goes to the caller's output stream instead
// of a file. They differ from the file entries in that nothing is removed
// and no emptiness test runs; an extraction that wrote nothing returns 0.
// No stream entry takes a password. The stream form of the storage entry
// shares its body with the file form (ppt_entry.cpp).
#include "ppt_entry.h"

#include <memory>

namespace vyrppt {

namespace {

// Only the pointer to the caller's stream is stored, so the stream must outlive the call. The
// stream fields are assigned last, so whatever the two set-up calls leave in them is replaced.
void streamSetUp(PPTBUS* b, std::ostream* os, TEXTINFO_V5* ti, VYR_DOCINFO* di, OleErrCallback cb)
{
    SetUp(b, ti, di, cb);
    UseFen(b, nullptr, nullptr);
    b->streamMode = 1;
    b->outStream = os;
}

// Turns the result r of a PowerPoint 95 reader into the call's status. Here 1 is the good result,
// not 0, and even then a reached limit or a child's error is reported, the limit first. For other
// results the I/O error wins, then errorCode95, then the general format error.
int status95(PPTBUS* b, int dual, int r, bool pageEntry)
{
    // Closing comes before r is looked at, so it happens for every result, and a failed close
    // hides them all.
    if (!CloseAll(b, dual))
        return QF_ERR_IO;
    if (r == 1)
        return b->limitReached ? QF_ERR_LIMIT : b->lastChildError;
    if (r == QF_ERR_IO)
        return QF_ERR_IO;
    if (b->errorCode95 != 0)
        return b->errorCode95;
    return pageEntry && b->pageStatus95 == -1 ? QF_ERR_NO_TEXT : QF_ERR_FORMAT;
}

int textToStream(const char* src, std::ostream* os, TEXTINFO_V5* ti, VYR_DOCINFO* di,
                 OleErrCallback cb)
{
    if (!src || !os || !ti)
        return QF_ERR_ARGUMENT;
    std::unique_ptr<PPTBUS> owner(new PPTBUS);
    PPTBUS* b = owner.get();
    streamSetUp(b, os, ti, di, cb);
    int dual = 0;
    int st = TextOpen(b, src, nullptr, src, &dual);
    if (st != 0)
        return st;
    if (b->docKind == kPpt95) {
        int r = Run95(b, "Read DocStream95 return %d.\r\n", ReadDocStream95);
        st = status95(b, dual, r, false);
        CloseLog(b);
        return st;
    }
    int code = Walk97(b);
    // This empties the lists only; limitReached, outOpenFailed and lastChildError, read below,
    // keep their values.
    myFreeMem(b);
    if (!CloseAll(b, dual))
        st = QF_ERR_IO;
    else if (code != 0)
        st = TransErrorCode(code);
    else
        st = b->outOpenFailed  ? QF_ERR_OPEN_OUTPUT
             : b->limitReached ? QF_ERR_LIMIT
                               : b->lastChildError;
    CloseLog(b);
    return st;
}

// The value in page selects the work: 0 asks for the number of slides, which is stored back
// through the pointer, and any other value is a slide number counted from 1.
int pageToStream(const char* src, std::ostream* os, TEXTINFO_V5* ti, int* page, VYR_DOCINFO* di,
                 OleErrCallback cb)
{
    if (!src || !os || !ti || !page)
        return QF_ERR_ARGUMENT;
    std::unique_ptr<PPTBUS> owner(new PPTBUS);
    PPTBUS* b = owner.get();
    streamSetUp(b, os, ti, di, cb);
    b->pageWanted = *page;
    OpenLog(b, src);
    LogLine(b, "vyr_txppt getpagetext().\r\n");
    int st = PageOpen(b, src, nullptr);
    if (st != 0) {
        CloseLog(b);
        return st;
    }
    const int dual = b->storageOpened ? 1 : 0;
    if (b->docKind == kPpt95) {
        int r = Run95(b, "ReadDocPage95 return %d.\r\n", ReadDocPage95);
        // The count is stored before the status is worked out, so the caller's zero is replaced
        // even when an error is returned.
        if (*page == 0)
            *page = b->slideCount95;
        st = status95(b, dual, r, true);
        CloseLog(b);
        return st;
    }
    st = PageOutline(b, dual);
    if (st != 0) {
        CloseLog(b);
        return st;
    }
    int code = 0;
    if (*page == 0) {
        *page = b->slideCount;
    } else {
        // First and last are the same, so one slide and its notes are written. A number outside
        // the range writes nothing: page 5 of 3 slides gives kNothing, which becomes
        // QF_ERR_NO_TEXT below.
        code = RunStep(b, "getPPTtext return %d.\r\n",
                       [b, page] { return getPPTtext(b, *page, *page); });
    }
    myFreeMem(b);
    if (!CloseAll(b, dual))
        st = QF_ERR_IO;
    else if (code != 0)
        st = TransErrorCode(code);
    else
        st = b->limitReached ? QF_ERR_LIMIT : b->lastChildError;
    CloseLog(b);
    return st;
}

} // namespace

} // namespace vyrppt

using namespace vyrppt;

extern "C" {

// A null src, os or ti gives QF_ERR_ARGUMENT; di and cb are passed on without a check.
QF_EXPORT int GetTextStreamWithErrCallback(const char* src, VYR_OSTREAM* os, TEXTINFO_V5* ti,
                                           VYR_DOCINFO* di, OleErrCallback cb)
{
    return Guarded([&] { return textToStream(src, os, ti, di, cb); });
}

QF_EXPORT int GetPageTextStreamWithErrCallback(const char* src, VYR_OSTREAM* os, TEXTINFO_V5* ti,
                                               int* page, VYR_DOCINFO* di, OleErrCallback cb)
{
    return Guarded([&] { return pageToStream(src, os, ti, page, di, cb); });
}

} // extern "C"
