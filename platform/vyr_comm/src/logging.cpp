// Per-call log files. Nothing is opened or written unless the caller's option
// word asks for a log; every function accepts a null handle.
#include "vyr_comm.h"

#include <cstdarg>
#include <cstring>
#include <mutex>
#include <string>

namespace {

bool wanted(uint32_t option, FILE* h) { return (option & QF_OPT_LOG) && h; }

} // namespace

extern "C" {

void GetLogFileName(const char* path, const char* tag, char* buf)
{
    if (!buf)
        return;
    std::string name = (path && *path) ? path : "quillframe";
    name += '.';
    name += (tag && *tag) ? tag : "log";
    name += ".log";
    if (name.size() > 1023)
        name.resize(1023);
    std::memcpy(buf, name.c_str(), name.size() + 1);
}

FILE* vyr_logfopen(uint32_t option, const char* name)
{
    if (!(option & QF_OPT_LOG) || !name || !*name)
        return nullptr;
    return std::fopen(name, "wb");
}

void vyr_logfprintf(uint32_t option, FILE* h, const char* format, ...)
{
    if (!wanted(option, h) || !format)
        return;
    va_list ap;
    va_start(ap, format);
    std::vfprintf(h, format, ap);
    va_end(ap);
    std::fflush(h);
}

void vyr_logfprint_path(uint32_t option, FILE* h, const char* path, int)
{
    if (!wanted(option, h) || !path)
        return;
    std::fputs(path, h);
    std::fflush(h);
}

void vyr_logfclose(uint32_t, FILE* h)
{
    // Closed whatever the option word says: a handle that exists was opened
    // under the log option and must not leak.
    if (h)
        std::fclose(h);
}

}
