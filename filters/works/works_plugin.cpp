// The exported entries of one Works plug-in; the build names the kind of
// document (QF_WORKS_BUILD: 0 spreadsheet, 1 database, 2 word processor).
#include "works_internal.h"

namespace {

// Exposes one Works plug-in as C functions, with the document kind fixed at build time by
// QF_WORKS_BUILD. The text entries check what their shape of call needs and pass on to worksText
// or worksStorage, giving null for the output they do not use. guarded turns whatever is still
// thrown into QF_ERR_IO, so no exception reaches the C caller.
constexpr vyrworks::Build kBuild = static_cast<vyrworks::Build>(QF_WORKS_BUILD);

template <class F> int guarded(F&& f) noexcept
{
    try {
        return f();
    } catch (...) {
        return QF_ERR_IO;
    }
}

} // namespace

extern "C" {

QF_EXPORT int GetTextWithErrCallback(const char* src, const char* dst, TEXTINFO_V5* ti,
                                     VYR_DOCINFO* di, OleErrCallback cb)
{
    if (!dst)
        return QF_ERR_ARGUMENT;
    return guarded([&] { return vyrworks::worksText(kBuild, src, dst, nullptr, ti, di, cb); });
}

QF_EXPORT int GetTextStreamWithErrCallback(const char* src, VYR_OSTREAM* os, TEXTINFO_V5* ti,
                                           VYR_DOCINFO* di, OleErrCallback cb)
{
    if (!os)
        return QF_ERR_ARGUMENT;
    return guarded([&] { return vyrworks::worksText(kBuild, src, nullptr, os, ti, di, cb); });
}

QF_EXPORT int GetText2WithErrCallback(tag_VYR_STORAGE* storage, FILE* parentOut, TEXTINFO_V5* ti,
                                      VYR_DOCINFO* di, FEN* fen, OleErrCallback cb)
{
    // parentOut is not checked here, because worksStorage needs it only when the option to
    // continue the parent's output is set.
    return guarded([&] {
        return vyrworks::worksStorage(kBuild, storage, parentOut, nullptr, ti, di, fen, cb);
    });
}

QF_EXPORT int GetText2StreamWithErrCallback(tag_VYR_STORAGE* storage, VYR_OSTREAM* os,
                                            TEXTINFO_V5* ti, VYR_DOCINFO* di, FEN* fen,
                                            OleErrCallback cb)
{
    // This check cannot be left to worksStorage: a null stream there means file output, so it
    // would try the parent's file or open one of its own.
    if (!os)
        return QF_ERR_ARGUMENT;
    return guarded(
        [&] { return vyrworks::worksStorage(kBuild, storage, nullptr, os, ti, di, fen, cb); });
}

#if QF_WORKS_BUILD != 0
// The database and word-processor documents' properties are those of the
// compound file's summary streams.
QF_EXPORT int GetProperty(const char* src, TEXTINFO_V5* ti, VYR_PROPERTY* prop, VYR_DOCINFO* di)
{
    return guarded([&] { return vyrworks::worksProperty(src, ti, prop, di); });
}
#endif

} // extern "C"
