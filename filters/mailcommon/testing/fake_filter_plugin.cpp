// A stand-in filter for the mail filter tests, built under the names of the
// HTML and PDF filters (QF_FAKE_TAG) into a folder of its own that the
// tests name in QUILLFRAME_FILTER_DIR. It shows what the dispatcher handed
// it: "[html]" followed by the file's bytes and "[/html]" for the HTML
// stand-in, "[pdf <size> bytes]" for the PDF one. A file that holds
// "FAIL-ME" is refused with 3000. Under Option1 0x8 it continues the
// parent's byte count in the FEN. Under option 0x400000 it writes at most
// Size bytes, and answers 3005 when that cut its text.
#include "vyr_protocol.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

int convert(const char* src, const char* dst, TEXTINFO_V5* ti, FEN* fen)
{
    std::ifstream in(src, std::ios::binary);
    if (!in)
        return QF_ERR_OPEN_INPUT;
    std::ostringstream s;
    s << in.rdbuf();
    const std::string bytes = s.str();
    if (bytes.find("FAIL-ME") != std::string::npos)
        return QF_ERR_IO;
    std::string tag = QF_FAKE_TAG;
    std::string text;
    if (tag == "html")
        text = "[html]" + bytes + "[/html]";
    else
        text = "[" + tag + " " + std::to_string(bytes.size()) + " bytes]";
    int status = QF_OK;
    if (ti && (ti->Option & QF_OPT_LIMIT) && ti->Size >= 0 &&
        text.size() > static_cast<uint64_t>(ti->Size)) {
        text.resize(static_cast<size_t>(ti->Size));
        status = QF_ERR_LIMIT;
    }
    FILE* out = std::fopen(dst, "wb");
    if (!out)
        return QF_ERR_OPEN_OUTPUT;
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
    if (fen && ti && (ti->Option1 & 0x8))
        fen->OutBytes += static_cast<int64_t>(text.size());
    return status;
}

} // namespace

extern "C" {

QF_EXPORT int GetTextWithErrCallback(const char* src, const char* dst, TEXTINFO_V5* ti,
                                     VYR_DOCINFO*, OleErrCallback)
{
    return convert(src, dst, ti, nullptr);
}

QF_EXPORT int GetText5WithErrCallback(const char* src, const char* dst, TEXTINFO_V5* ti,
                                      VYR_DOCINFO*, FEN* fen, OleErrCallback)
{
    return convert(src, dst, ti, fen);
}

} // extern "C"
