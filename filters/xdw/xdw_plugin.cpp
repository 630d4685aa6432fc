// The exported entries of one DocuWorks plug-in. DOCUWORKS_V7 makes
// libvyr_txxdw7, which reads record strings as UTF-16; without it the build
// is libvyr_txxdw, which reads them in the code page of the caller's
// language.
#include "mail_conv.h"
#include "xdw_internal.h"

namespace {

#ifdef DOCUWORKS_V7
// The value is fixed when the library is built. run() passes it on in CallArgs and GetProperty
// hands it over directly, so text and property reading agree on it.
constexpr bool kV7 = true;
#else
constexpr bool kV7 = false;
#endif

// One entry's call: what the entry was given, the build's string width.
int run(vyrxdw::Entry entry, const char* in, const char* out, std::ostream* os, TEXTINFO_V5* ti,
        int* page, FEN* fen, OleErrCallback cb)
{
    // Whatever an entry does not take arrives here as null: file entries have no stream, stream
    // entries no output path, and the entries for whole documents no page pointer.
    vyrxdw::CallArgs a;
    a.entry = entry;
    a.v7 = kV7;
    a.in = in;
    a.out = out;
    a.os = os;
    a.ti = ti;
    a.page = page;
    a.fen = fen;
    a.cb = cb;
    // The lambda holds a by reference, so the call has to be over before run() returns.
    return qfmail::guarded(QF_ERR_MEMORY, [&] { return vyrxdw::xdwText(a); });
}

} // namespace

extern "C" {

// The document information has no parameter name because nothing here reads it; it only keeps its
// place in the signature.
QF_EXPORT int GetTextWithErrCallbackSub(const char* in, const char* out, TEXTINFO_V5* ti,
                                        VYR_DOCINFO*, FEN* fen, OleErrCallback cb)
{
    return run(vyrxdw::Entry::Text, in, out, nullptr, ti, nullptr, fen, cb);
}

// Goes through the Sub entry with a null fen, so both take the same path as Entry::Text.
QF_EXPORT int GetTextWithErrCallback(const char* in, const char* out, TEXTINFO_V5* ti,
                                     VYR_DOCINFO* di, OleErrCallback cb)
{
    return GetTextWithErrCallbackSub(in, out, ti, di, nullptr, cb);
}

QF_EXPORT int GetText5WithErrCallback(const char* in, const char* out, TEXTINFO_V5* ti,
                                      VYR_DOCINFO* di, FEN* fen, OleErrCallback cb)
{
    return GetTextWithErrCallbackSub(in, out, ti, di, fen, cb);
}

// Takes the same arguments as GetText5WithErrCallback and differs only in the Entry value, which
// lets xdwText tell the two apart.
QF_EXPORT int GetText4WithErrCallback(const char* in, const char* out, TEXTINFO_V5* ti,
                                      VYR_DOCINFO*, FEN* fen, OleErrCallback cb)
{
    return run(vyrxdw::Entry::Text4, in, out, nullptr, ti, nullptr, fen, cb);
}

// The page pointer is passed on without being read here.
QF_EXPORT int GetPageTextWithErrCallback(const char* in, const char* out, TEXTINFO_V5* ti,
                                         int* page, VYR_DOCINFO*, OleErrCallback cb)
{
    return run(vyrxdw::Entry::Page, in, out, nullptr, ti, page, nullptr, cb);
}

QF_EXPORT int GetTextStreamWithErrCallback(const char* in, VYR_OSTREAM* os, TEXTINFO_V5* ti,
                                           VYR_DOCINFO*, OleErrCallback cb)
{
    return run(vyrxdw::Entry::Stream, in, nullptr, os, ti, nullptr, nullptr, cb);
}

QF_EXPORT int GetPageTextStreamWithErrCallback(const char* in, VYR_OSTREAM* os, TEXTINFO_V5* ti,
                                               int* page, VYR_DOCINFO*, OleErrCallback cb)
{
    return run(vyrxdw::Entry::PageStream, in, nullptr, os, ti, page, nullptr, cb);
}

// Properties need no CallArgs, so this entry calls xdwProperty itself instead of using run().
QF_EXPORT int GetProperty(const char* in, TEXTINFO_V5* ti, VYR_PROPERTY* prop, VYR_DOCINFO*)
{
    return qfmail::guarded(QF_ERR_MEMORY, [&] { return vyrxdw::xdwProperty(kV7, in, ti, prop); });
}

} // extern "C"
