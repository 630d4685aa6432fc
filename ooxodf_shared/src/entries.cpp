// The plug-in entries of the XML-based filters (see OoxOdfEntries.h).
#include "OoxOdfEntries.h"

#include "VYR_dtctcomm.h"

#include "OoxOdfProperty.h"
#include "OoxOdfUtil.h"
#include "vyr_comm.h"

#include <new>
#include <string>

namespace OoxOdfEntries {

using OoxOdfUtil::OleErrorUtil;

namespace {

// A null pointer stays null, so an absent path or password reaches the driver as absent.
const unsigned char* bytes(const char* s)
{
    return reinterpret_cast<const unsigned char*>(s);
}

// Nothing crosses the C boundary: memory exhaustion is 12, anything else
// that escapes a driver 3000.
template <class F> int guarded(F&& f) noexcept
{
    // An OoxOdfError keeps the status it carries; only other exceptions get the two fixed codes.
    try {
        return f();
    } catch (const OoxOdfUtil::OoxOdfError& e) {
        return e.getStatus();
    } catch (const std::bad_alloc&) {
        return QF_ERR_MEMORY;
    } catch (...) {
        return QF_ERR_IO;
    }
}

} // namespace

// The ODF driver is used whenever the filter has one, and it is given no password. The null test
// comes first because both calls dereference ti.
int getText(const XmlFilter& f, const char* src, const char* dst, TEXTINFO_V5* ti,
            OleErrCallback cb, const char* password)
{
    if (!ti)
        return QF_ERR_ARGUMENT;
    return guarded([&] {
        if (f.odfDriver)
            return f.odfDriver(bytes(src), bytes(dst), nullptr, *ti, nullptr, cb);
        return f.ooxDriver(bytes(src), nullptr, bytes(dst), nullptr, nullptr, *ti, nullptr, nullptr,
                           cb, bytes(password));
    });
}

// Works as getText does, but with a null output path and the stream in its place.
int getTextStream(const XmlFilter& f, const char* src, std::ostream* os, TEXTINFO_V5* ti,
                  OleErrCallback cb, const char* password)
{
    if (!ti)
        return QF_ERR_ARGUMENT;
    return guarded([&] {
        if (f.odfDriver)
            return f.odfDriver(bytes(src), nullptr, os, *ti, nullptr, cb);
        return f.ooxDriver(bytes(src), nullptr, nullptr, os, nullptr, *ti, nullptr, nullptr, cb,
                           bytes(password));
    });
}

int getText5(const XmlFilter& f, const char* src, const char* dst, TEXTINFO_V5* ti, FEN* fen,
             OleErrCallback cb)
{
    // This answer is returned directly, without a call to the callback.
    if (f.odfDriver)
        return QF_CHILD_OPEN;
    if (!ti)
        return QF_ERR_ARGUMENT;
    int status = guarded([&] {
        return f.ooxDriver(bytes(src), nullptr, bytes(dst), nullptr, nullptr, *ti, nullptr, fen, cb,
                           nullptr);
    });
    // Being outside the guard, this also reports statuses made from exceptions. A callback that
    // returns 0 clears the error, so 3000 becomes 0; limit errors pass through unreported.
    return OleErrorUtil::notifyOleErrIfNecessary(status, fen, cb, f.docExt);
}

int getText2(const XmlFilter& f, tag_VYR_STORAGE* stg, FILE* fp, std::ostream* os, TEXTINFO_V5* ti,
             FEN* fen, OleErrCallback cb)
{
    int status = guarded([&] {
        // The driver reads the document from this stream, so it must live until the driver
        // returns.
        ZtCommonNS::ZtMemStream package(nullptr, 8192, false);
        if (!stg || !VYR_dtctcomm_cpp::getOoxOdfDataAsMemStream(stg, package))
            return OleErrorUtil::notifyOleErrIfNecessary(QF_CHILD_FAILED, fen, cb, f.docExt);
        // The casts give every return of the lambda the same type, which its deduced return type
        // requires.
        if (f.odfDriver)
            return static_cast<int>(QF_CHILD_OPEN);
        if (!ti || !fen)
            return static_cast<int>(QF_ERR_ARGUMENT);
        // The content comes from the package, so the record's OutPath serves as the input path.
        const unsigned char* inPath = bytes(fen->OutPath);
        char name[1024] = {};
        int r;
        if (!os) {
            // With this option OutPath is itself the output name; otherwise Fen2Name builds one
            // from the record.
            if (ti->Option & QF_OPT_CONTINUE)
                std::snprintf(name, sizeof name, "%s", fen->OutPath);
            else if (Fen2Name(fen, name) != 0)
                return OleErrorUtil::notifyOleErrIfNecessary(QF_ERR_OPEN_OUTPUT, fen, cb, f.docExt);
            r = f.ooxDriver(inPath, &package, bytes(name), nullptr, fp, *ti, nullptr, fen, cb,
                            nullptr);
        } else {
            r = f.ooxDriver(inPath, &package, nullptr, os, nullptr, *ti, nullptr, fen, cb, nullptr);
        }
        // Runs inside the guard, so an exception out of the callback also becomes a status.
        return OleErrorUtil::notifyOleErrIfNecessary(r, fen, cb, f.docExt);
    });
    return status;
}

int getPageText(const XmlFilter& f, const char* src, const char* dst, std::ostream* os,
                TEXTINFO_V5* ti, int* page, OleErrCallback cb, const char* password)
{
    // A filter without page support is refused before ti is looked at.
    if (!f.pages)
        return QF_ERR_NO_ENTRY;
    if (!ti)
        return QF_ERR_ARGUMENT;
    return guarded([&] {
        if (f.odfDriver)
            // The stream page entry of the ODF filters converts everything.
            return f.odfDriver(bytes(src), bytes(dst), os, *ti, os ? nullptr : page, cb);
        // Unlike the ODF call, this one passes page on even when the output is a stream.
        return f.ooxDriver(bytes(src), nullptr, bytes(dst), os, nullptr, *ti, page, nullptr, cb,
                           bytes(password));
    });
}

int getProperty(const XmlFilter& f, const char* src, TEXTINFO_V5* ti, VYR_PROPERTY* prop,
                const char* password)
{
    return guarded([&] {
        if (f.odfDriver)
            return GetOdfProperty(src, ti, prop);
        // Only a null password selects the plain call; an empty one still goes to GetOoxProperty1.
        // ODF filters ignore the password.
        if (!password)
            return GetOoxProperty(src, ti, prop);
        return GetOoxProperty1(src, ti, prop, nullptr, bytes(password));
    });
}

} // namespace OoxOdfEntries
