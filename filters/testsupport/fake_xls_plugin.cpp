// A stand-in for the Excel filter, built as libvyr_txxls.so into a folder of
// its own that the embedded-object tests name in QUILLFRAME_FILTER_DIR: it
// shows which storage the dispatcher handed it by writing
// "[xls: Workbook <size> bytes]" and a line end, in UTF-8, to the output
// its parent asked for.
#include "vyr_comm.h"
#include "vyr_protocol.h"

#include <cstdio>
#include <ostream>
#include <string>

namespace {

std::string describe(tag_VYR_STORAGE* storage)
{
    VYR_2STREAM_STRUCT* s = VYR_2OLEopenStream(storage, "Workbook");
    if (!s)
        return "[xls: no Workbook]\r\n";
    std::string text = "[xls: Workbook " + std::to_string(s->Size) + " bytes]\r\n";
    VYR_2OLEcloseStream(s);
    return text;
}

} // namespace

extern "C" {

QF_EXPORT int GetText2WithErrCallback(tag_VYR_STORAGE* storage, FILE* out, TEXTINFO_V5* ti,
                                      VYR_DOCINFO*, FEN* parent, OleErrCallback)
{
    std::string text = describe(storage);
    bool shared = (ti->Option & QF_OPT_EMBED) && (ti->Option & QF_OPT_CONTINUE) && out;
    FILE* f = out;
    if (!shared) {
        char name[1024];
        if (Fen2Name(parent, name) != 0 || !(f = std::fopen(name, "wb")))
            return QF_ERR_OPEN_OUTPUT;
    }
    std::fwrite(text.data(), 1, text.size(), f);
    if (shared)
        parent->OutBytes += static_cast<int64_t>(text.size());
    else
        std::fclose(f);
    return QF_OK;
}

QF_EXPORT int GetText2StreamWithErrCallback(tag_VYR_STORAGE* storage, std::ostream* os,
                                            TEXTINFO_V5* ti, VYR_DOCINFO*, FEN* parent,
                                            OleErrCallback)
{
    std::string text = describe(storage);
    os->write(text.data(), static_cast<std::streamsize>(text.size()));
    if ((ti->Option & QF_OPT_EMBED) && (ti->Option & QF_OPT_CONTINUE))
        parent->OutBytes += static_cast<int64_t>(text.size());
    return QF_OK;
}

} // extern "C"
