// The PDF filter's exported entries. Exceptions end here as status codes.
#include "pdf_internal.h"

#include <new>

namespace {

// Runs f and hands back its status unchanged. The exported entries have C linkage and report by
// return code, so an exception must not travel on into the caller: each driver call in them goes
// through here.
template <class F> int guarded(F f)
{
    try {
        return f();
    } catch (const std::bad_alloc&) {
        // Handlers are tried in order, so this one has to stand before the catch-all, or running
        // out of memory would be reported as QF_ERR_IO.
        return QF_ERR_MEMORY;
    } catch (...) {
        return QF_ERR_IO;
    }
}

// The common path of the entries that take an input path: it checks the arguments, gathers them in
// a DriverArgs and runs the driver under guarded. An entry passes null for what its signature
// lacks. pwd, page, fen and cb are not refused when null, so an entry that must have one of them
// checks it itself.
int text(const char* in, const char* out, std::ostream* os, TEXTINFO_V5* ti, const char* pwd,
         int* page, FEN* fen, OleErrCallback cb, bool text4 = false)
{
    // One destination is enough, a path or a stream; a stream entry called with a null os has
    // neither and ends here.
    if (!in || !ti || (!os && !out))
        return QF_ERR_ARGUMENT;
    // A negative page asks for nothing the document has.
    if (page && *page < 0)
        return QF_ERR_ARGUMENT;
    vyrpdf::DriverArgs a;
    a.in = in;
    a.out = out;
    a.os = os;
    a.ti = ti;
    a.password = pwd;
    // The pointer is handed on, not a copy of the number, so the driver works on the caller's own
    // int.
    a.page = page;
    a.parent = fen;
    a.cb = cb;
    a.text4 = text4;
    // Capturing a by reference holds because guarded calls the lambda before it returns.
    return guarded([&] { return vyrpdf::GetTextContent(a); });
}

} // namespace

extern "C" {

QF_EXPORT int GetTextWithErrCallback(const char* in, const char* out, TEXTINFO_V5* ti, VYR_DOCINFO*,
                                     OleErrCallback cb)
{
    return text(in, out, nullptr, ti, nullptr, nullptr, nullptr, cb);
}

QF_EXPORT int GetText3WithErrCallback(const char* in, const char* out, TEXTINFO_V5* ti,
                                      VYR_DOCINFO*, const char* pwd, OleErrCallback cb)
{
    return text(in, out, nullptr, ti, pwd, nullptr, nullptr, cb);
}

QF_EXPORT int GetText4WithErrCallback(const char* in, const char* out, TEXTINFO_V5* ti,
                                      VYR_DOCINFO*, FEN* fen, OleErrCallback cb)
{
    // Differs from GetText5WithErrCallback only in the final true, which sets text4.
    return text(in, out, nullptr, ti, nullptr, nullptr, fen, cb, true);
}

QF_EXPORT int GetText5WithErrCallback(const char* in, const char* out, TEXTINFO_V5* ti,
                                      VYR_DOCINFO*, FEN* fen, OleErrCallback cb)
{
    return text(in, out, nullptr, ti, nullptr, nullptr, fen, cb);
}

QF_EXPORT int GetTextStreamWithErrCallback(const char* in, VYR_OSTREAM* os, TEXTINFO_V5* ti,
                                           VYR_DOCINFO*, OleErrCallback cb)
{
    return text(in, nullptr, os, ti, nullptr, nullptr, nullptr, cb);
}

QF_EXPORT int GetPageTextWithErrCallback(const char* in, const char* out, TEXTINFO_V5* ti,
                                         int* page, VYR_DOCINFO*, OleErrCallback cb)
{
    // text() accepts a null page, as the entries without a page pass one, so it has to be refused
    // here.
    if (!page)
        return QF_ERR_ARGUMENT;
    return text(in, out, nullptr, ti, nullptr, page, nullptr, cb);
}

QF_EXPORT int GetPageText1WithErrCallback(const char* in, const char* out, TEXTINFO_V5* ti,
                                          int* page, VYR_DOCINFO*, const char* pwd,
                                          OleErrCallback cb)
{
    if (!page)
        return QF_ERR_ARGUMENT;
    return text(in, out, nullptr, ti, pwd, page, nullptr, cb);
}

QF_EXPORT int GetPageTextStreamWithErrCallback(const char* in, VYR_OSTREAM* os, TEXTINFO_V5* ti,
                                               int* page, VYR_DOCINFO*, OleErrCallback cb)
{
    if (!page)
        return QF_ERR_ARGUMENT;
    return text(in, nullptr, os, ti, nullptr, page, nullptr, cb);
}

QF_EXPORT int GetText2WithErrCallback(tag_VYR_STORAGE* storage, FILE* out, TEXTINFO_V5* ti,
                                      VYR_DOCINFO*, FEN* fen, OleErrCallback cb)
{
    if (!storage || !ti || !fen)
        return QF_ERR_ARGUMENT;
    return guarded([&] { return vyrpdf::GetTextStream(storage, out, nullptr, ti, fen, cb); });
}

QF_EXPORT int GetText2StreamWithErrCallback(tag_VYR_STORAGE* storage, VYR_OSTREAM* os,
                                            TEXTINFO_V5* ti, VYR_DOCINFO*, FEN* fen,
                                            OleErrCallback cb)
{
    // This path does not go through text(), so the stream is checked here.
    if (!storage || !ti || !fen || !os)
        return QF_ERR_ARGUMENT;
    return guarded([&] { return vyrpdf::GetTextStream(storage, nullptr, os, ti, fen, cb); });
}

QF_EXPORT int GetProperty(const char* in, TEXTINFO_V5* ti, VYR_PROPERTY* prop, VYR_DOCINFO*)
{
    if (!in || !ti || !prop)
        return QF_ERR_ARGUMENT;
    return guarded([&] { return vyrpdf::GetPropertyComm(in, ti, prop, nullptr); });
}

QF_EXPORT int GetProperty1(const char* in, TEXTINFO_V5* ti, VYR_PROPERTY* prop, VYR_DOCINFO*,
                           const char* pwd)
{
    // pwd is left unchecked: a null one makes the same call as GetProperty.
    if (!in || !ti || !prop)
        return QF_ERR_ARGUMENT;
    return guarded([&] { return vyrpdf::GetPropertyComm(in, ti, prop, pwd); });
}

} // extern "C"
