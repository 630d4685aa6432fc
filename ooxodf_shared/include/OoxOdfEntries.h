// The plug-in entries of the XML-based filters, written once: each filter
// describes itself in one XmlFilter record and emits the exported family
// with QF_XML_FILTER_EXPORTS(record). No exception leaves an entry.
#ifndef OOXODFENTRIES_H
#define OOXODFENTRIES_H

#include "ZtMemStream.h"
#include "vyr_protocol.h"

#include <cstdio>
#include <ostream>

namespace OoxOdfEntries {

// The driver of an OOXML filter: input path or package in memory, output
// path or caller stream or the parent's open file, page, parent FEN.
typedef int (*OoxDriver)(const unsigned char* inPath, ZtCommonNS::ZtMemStream* inStream,
                         const unsigned char* outPath, void* pOutStream, FILE* fpText,
                         TEXTINFO_V5& ti, int* page, FEN* fen, OleErrCallback cb,
                         const unsigned char* password);
// The driver of an ODF filter.
typedef int (*OdfDriver)(const unsigned char* inPath, const unsigned char* outPath,
                         void* pOutStream, TEXTINFO_V5& ti, int* page, OleErrCallback cb);

// A plain aggregate without default member values, so a record written as a braced list is matched
// by position: a member added or moved here shifts the later values in such lists. The exported
// functions receive it by const reference and hold no state of their own, so what sets one
// filter's entries apart is this record.
struct XmlFilter {
    // Held as a bare pointer, so the text must live as long as the record; a string literal does.
    const char* docExt;  // engine tag of the error reports ("docx", "ods", ...)
    // Because members are matched by position, a braced record for an ODF filter has to spell out
    // a null here before it can name its own driver.
    OoxDriver ooxDriver; // exactly one of the two drivers is set
    // This signature has no place for an in-memory package, an open FILE, a FEN or a password, so
    // an entry that receives one of these cannot hand it to an ODF driver as an argument.
    OdfDriver odfDriver;
    bool pages; // the page entries select pages (sheets, slides)
};

// Converts a file named by path into a file named by path. Two exports end here: the one without a
// password parameter passes null, the other passes the caller's pointer on as it came, so null has
// to be accepted as no password.
int getText(const XmlFilter& f, const char* src, const char* dst, TEXTINFO_V5* ti,
            OleErrCallback cb, const char* password);
// The stream is typed here but travels to a driver as void*, which drops the type. It must be
// turned into void* from exactly std::ostream* and cast back to that same type, because a derived
// stream's address may differ from that of its ostream base.
int getTextStream(const XmlFilter& f, const char* src, std::ostream* os, TEXTINFO_V5* ti,
                  OleErrCallback cb, const char* password);
// The form that carries a FEN along with a path. It takes no password, so a caller holding both
// has no single entry for them. Note that fen comes before cb, here and in the export.
int getText5(const XmlFilter& f, const char* src, const char* dst, TEXTINFO_V5* ti, FEN* fen,
             OleErrCallback cb);
// The input is an open storage instead of a path, and the output is either fp or os: each of the
// two exports fills one and passes null for the other, so the null one tells which kind of output
// is wanted.
int getText2(const XmlFilter& f, tag_VYR_STORAGE* stg, FILE* fp, std::ostream* os, TEXTINFO_V5* ti,
             FEN* fen, OleErrCallback cb);
// One function serves path and stream output: the exports pass null for whichever of dst and os
// they do not offer. The page pointer is handed through unchanged, so a value stored through it
// reaches the caller's own variable.
int getPageText(const XmlFilter& f, const char* src, const char* dst, std::ostream* os,
                TEXTINFO_V5* ti, int* page, OleErrCallback cb, const char* password);
// There is no error callback here, so a failure can be told only through the returned status. The
// values go into the caller's prop record, and ti states the form the text is wanted in.
int getProperty(const XmlFilter& f, const char* src, TEXTINFO_V5* ti, VYR_PROPERTY* prop,
                const char* password);

} // namespace OoxOdfEntries

// Expand it once per plug-in, at global scope: the names are fixed and have C linkage, so a second
// expansion in the same module would define them twice. The argument is pasted into every body, so
// it should be the plain name of a record that outlives the calls. The bodies have no try block,
// so the functions they forward to must hold back exceptions themselves. Parameter order differs
// between exports (GetText3WithErrCallback takes pwd before cb, GetText3StreamWithErrCallback
// after it). A line comment inside would swallow the continued lines after it.
#define QF_XML_FILTER_EXPORTS(filter)                                                              \
    extern "C" {                                                                                   \
    QF_EXPORT int GetTextWithErrCallback(const char* src, const char* dst, TEXTINFO_V5* ti,        \
                                         VYR_DOCINFO*, OleErrCallback cb)                          \
    {                                                                                              \
        return OoxOdfEntries::getText(filter, src, dst, ti, cb, nullptr);                          \
    }                                                                                              \
    QF_EXPORT int GetText3WithErrCallback(const char* src, const char* dst, TEXTINFO_V5* ti,       \
                                          VYR_DOCINFO*, const char* pwd, OleErrCallback cb)        \
    {                                                                                              \
        return OoxOdfEntries::getText(filter, src, dst, ti, cb, pwd);                              \
    }                                                                                              \
    QF_EXPORT int GetTextStreamWithErrCallback(const char* src, std::ostream* os, TEXTINFO_V5* ti, \
                                               VYR_DOCINFO*, OleErrCallback cb)                    \
    {                                                                                              \
        return OoxOdfEntries::getTextStream(filter, src, os, ti, cb, nullptr);                     \
    }                                                                                              \
    QF_EXPORT int GetText3StreamWithErrCallback(const char* src, std::ostream* os,                 \
                                                TEXTINFO_V5* ti, VYR_DOCINFO*, OleErrCallback cb,  \
                                                const char* pwd)                                   \
    {                                                                                              \
        return OoxOdfEntries::getTextStream(filter, src, os, ti, cb, pwd);                         \
    }                                                                                              \
    QF_EXPORT int GetText5WithErrCallback(const char* src, const char* dst, TEXTINFO_V5* ti,       \
                                          VYR_DOCINFO*, FEN* fen, OleErrCallback cb)               \
    {                                                                                              \
        return OoxOdfEntries::getText5(filter, src, dst, ti, fen, cb);                             \
    }                                                                                              \
    QF_EXPORT int GetText2WithErrCallback(tag_VYR_STORAGE* stg, FILE* fp, TEXTINFO_V5* ti,         \
                                          VYR_DOCINFO*, FEN* fen, OleErrCallback cb)               \
    {                                                                                              \
        return OoxOdfEntries::getText2(filter, stg, fp, nullptr, ti, fen, cb);                     \
    }                                                                                              \
    QF_EXPORT int GetText2StreamWithErrCallback(tag_VYR_STORAGE* stg, std::ostream* os,            \
                                                TEXTINFO_V5* ti, VYR_DOCINFO*, FEN* fen,           \
                                                OleErrCallback cb)                                 \
    {                                                                                              \
        return OoxOdfEntries::getText2(filter, stg, nullptr, os, ti, fen, cb);                     \
    }                                                                                              \
    QF_EXPORT int GetPageTextWithErrCallback(const char* src, const char* dst, TEXTINFO_V5* ti,    \
                                             int* page, VYR_DOCINFO*, OleErrCallback cb)           \
    {                                                                                              \
        return OoxOdfEntries::getPageText(filter, src, dst, nullptr, ti, page, cb, nullptr);       \
    }                                                                                              \
    QF_EXPORT int GetPageText1WithErrCallback(const char* src, const char* dst, TEXTINFO_V5* ti,   \
                                              int* page, VYR_DOCINFO*, const char* pwd,            \
                                              OleErrCallback cb)                                   \
    {                                                                                              \
        return OoxOdfEntries::getPageText(filter, src, dst, nullptr, ti, page, cb, pwd);           \
    }                                                                                              \
    QF_EXPORT int GetPageTextStreamWithErrCallback(const char* src, std::ostream* os,              \
                                                   TEXTINFO_V5* ti, int* page, VYR_DOCINFO*,       \
                                                   OleErrCallback cb)                              \
    {                                                                                              \
        return OoxOdfEntries::getPageText(filter, src, nullptr, os, ti, page, cb, nullptr);        \
    }                                                                                              \
    QF_EXPORT int GetProperty(const char* src, TEXTINFO_V5* ti, VYR_PROPERTY* prop, VYR_DOCINFO*)  \
    {                                                                                              \
        return OoxOdfEntries::getProperty(filter, src, ti, prop, nullptr);                         \
    }                                                                                              \
    QF_EXPORT int GetProperty1(const char* src, TEXTINFO_V5* ti, VYR_PROPERTY* prop, VYR_DOCINFO*, \
                               const char* pwd)                                                    \
    {                                                                                              \
        return OoxOdfEntries::getProperty(filter, src, ti, prop, pwd);                             \
    }                                                                                              \
    }

#endif
