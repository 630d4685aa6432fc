// The exported entries of the plain-text filter libvyr_txtext: the text of
// a file in the caller's output set, to an output file or to the caller's
// stream. The filter keeps no log, does not look at the detected-document
// record and never calls the error callback.
#include "text_internal.h"

#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <new>

using namespace vyrtext;

namespace vyrtext {

int InitText_Info(TEXT_INFO* t, const TEXTINFO_V5* ti)
{
    std::memset(t, 0, sizeof *t);
    t->OwnInfo = *ti;
    t->OwnInfo.GroupName[sizeof t->OwnInfo.GroupName - 1] = '\0';
    t->OwnInfo.DefLangName[sizeof t->OwnInfo.DefLangName - 1] = '\0';
    t->TextInfo = &t->OwnInfo;
    t->SrcBigEndian = 1;
    t->InCap = kInCapacity;
    t->OutCap = kOutCapacity;
    return 0;
}

int Text_Free(TEXT_INFO* t)
{
    int status = QF_OK;
    if (t->Started) {
        cconvTermConvert(&t->Conv);
        t->Started = 0;
    }
    if (t->InFile) {
        VYR_FileClose(t->InFile);
        t->InFile = nullptr;
    }
    if (t->OutFile) {
        // The last buffered bytes reach the disk only now.
        if (VYR_FileClose(t->OutFile) != 0)
            status = QF_ERR_WRITE;
        t->OutFile = nullptr;
    }
    return status;
}

int Kill0File(const char* path)
{
    FILE* f = VYR_FileOpen(path, "rb");
    if (!f)
        return -1;
    VYR_FileClose(f);
    // Only a regular file is removed: an output named /dev/null or a pipe
    // always reads as empty.
    return VYR_FileRemoveIfSizeIsZero(path) ? 1 : 0;
}

int RemoveOutput(const char* path)
{
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return VYR_ASC_remove(path);
}

} // namespace vyrtext

namespace {

// The run of one call after its files are open; the status with the close
// of the output folded in.
int run(TEXT_INFO* t)
{
    int status = DtctTextCode(t, t->TextInfo->DefLangName);
    if (status == QF_OK) {
        // Detection read a regular file; only now is it opened, so that a
        // pipe or device named as the source never blocks the call.
        t->InFile = VYR_FileOpen(t->SrcPath, "rb");
        if (!t->InFile)
            status = QF_ERR_OPEN_INPUT;
    }
    if (status == QF_OK && !t->StreamFlag) {
        t->OutFile = VYR_FileOpen(t->DstPath, "wb");
        if (!t->OutFile)
            status = QF_ERR_OPEN_INPUT;
        else
            t->OutCreated = 1;
    }
    if (status == QF_OK)
        status = Text_GetTextDst(t);
    const int closed = Text_Free(t);
    if (closed != QF_OK && (status == QF_OK || status == QF_ERR_LIMIT))
        status = closed;
    return status;
}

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

// A source that is not there is 22, not "no encoding found" (detection
// cannot tell the two apart).
int checkSource(TEXT_INFO* t, const char* src)
{
    t->SrcPath = src;
    struct stat st;
    return stat(src, &st) == 0 ? QF_OK : QF_ERR_OPEN_INPUT;
}

} // namespace

extern "C" QF_EXPORT int GetTextWithErrCallback(const char* src, const char* dst, TEXTINFO_V5* ti,
                                                VYR_DOCINFO* /*di*/, OleErrCallback /*cb*/)
{
    if (!src || !dst || !ti)
        return QF_ERR_ARGUMENT;
    return guarded([&]() -> int {
        std::unique_ptr<TEXT_INFO> t(new TEXT_INFO);
        InitText_Info(t.get(), ti);
        t->DstPath = dst;
        int status = checkSource(t.get(), src);
        if (status != QF_OK)
            return status;
        status = run(t.get());
        if (!t->OutCreated)
            return status; // a file of the caller's at that path stays as it was
        if (status == QF_OK)
            Kill0File(dst);
        else if (status != QF_ERR_LIMIT)
            RemoveOutput(dst);
        return status;
    });
}

extern "C" QF_EXPORT int GetTextStreamWithErrCallback(const char* src, std::ostream* os,
                                                      TEXTINFO_V5* ti, VYR_DOCINFO* /*di*/,
                                                      OleErrCallback /*cb*/)
{
    if (!src || !os || !ti)
        return QF_ERR_ARGUMENT;
    return guarded([&]() -> int {
        std::unique_ptr<TEXT_INFO> t(new TEXT_INFO);
        InitText_Info(t.get(), ti);
        int status = checkSource(t.get(), src);
        if (status != QF_OK)
            return status;
        t->Stream = os;
        t->StreamFlag = 1;
        return run(t.get());
    });
}
