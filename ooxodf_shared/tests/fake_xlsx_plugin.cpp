// A stand-in for the workbook filter, built as libvyr_txxlsx.so into a
// folder of its own that the embedded-object tests name in
// QUILLFRAME_FILTER_DIR: it writes "[xlsx <size> bytes]" and a line feed
// into the output its parent asked for, in the set the parent asked for
// (the parents ask for UTF-16, big-endian, with a byte-order mark). With
// QF_FAKE_XLSX_TRACE naming a file, each call appends the path it was
// handed there, one a line.
#include "vyr_comm.h"
#include "vyr_protocol.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" {

QF_EXPORT int GetText5WithErrCallback(const char* src, const char* dst, TEXTINFO_V5* ti,
                                      VYR_DOCINFO*, FEN*, OleErrCallback)
{
    if (const char* trace = std::getenv("QF_FAKE_XLSX_TRACE")) {
        if (FILE* t = std::fopen(trace, "ab")) {
            std::fprintf(t, "%s\n", src);
            std::fclose(t);
        }
    }
    std::string text = "[xlsx " + std::to_string(VYR_GetFileSizeByPath(src)) + " bytes]\n";
    std::string bytes;
    if (std::strcmp(ti->GroupName, "UTF-16") == 0) {
        bytes = ti->bBigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (char c : text)
            bytes += ti->bBigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    } else {
        bytes = text;
    }
    FILE* f = std::fopen(dst, "wb");
    if (!f)
        return QF_ERR_OPEN_OUTPUT;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return 0;
}

QF_EXPORT int GetTextWithErrCallback(const char* src, const char* dst, TEXTINFO_V5* ti,
                                     VYR_DOCINFO* di, OleErrCallback cb)
{
    return GetText5WithErrCallback(src, dst, ti, di, nullptr, cb);
}

} // extern "C"
