/*
 * Turns a path or a storage into a Detection, asking the detection library first and the container
 * classification only when the library answers -1. Both entries reset the caller's record, wrap
 * the input in a local VYR_DTCTFILE and share one helper for the library call.
 */
#include "detect.h"

#include "containers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace txif {

namespace {

// Only regular files are detected: a FIFO or a device would block a read.
bool isReadableFile(const char* path)
{
    // Without O_NONBLOCK, opening a FIFO that has no writer would itself block, before fstat could
    // reject it.
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    return ok;
}

int run(VYR_DTCTFILE* file, const char* password, Detection* d)
{
    *d = Detection();
    d->info.file = file;
    if (password)
        std::strncpy(d->info.password, password, sizeof d->info.password - 1);
    d->result = VYR_FileDtct(&d->info);
    // The caller's password goes no further than detection.
    std::memset(d->info.password, 0, sizeof d->info.password);
    // The file record is a local of the calling entry, so this pointer would dangle after that
    // entry returns.
    d->info.file = nullptr;
    return d->result;
}

} // namespace

int detectFile(const char* path, const char* password, Detection* d)
{
    if (!path || !d)
        return QF_ERR_ARGUMENT;
    *d = Detection();
    if (!isReadableFile(path))
        return QF_ERR_OPEN_INPUT;
    VYR_DTCTFILE file;
    std::memset(&file, 0, sizeof file);
    file.path = path;
    file.kind = 0;
    if (run(&file, password, d) != -1)
        return QF_OK;
    // When classification fails too, d keeps the library's record with result -1.
    return classifyContainerFile(path, d) ? QF_OK : QF_ERR_NO_FILTER;
}

int detectStorage(tag_VYR_STORAGE* storage, Detection* d)
{
    if (!d)
        return QF_ERR_ARGUMENT;
    *d = Detection();
    if (!storage)
        return QF_ERR_OPEN_INPUT;
    VYR_DTCTFILE file;
    std::memset(&file, 0, sizeof file);
    file.kind = 1;
    file.storage = storage;
    if (run(&file, nullptr, d) != -1)
        return QF_OK;
    return classifyStorage(storage, d) ? QF_OK : QF_ERR_NO_FILTER;
}

} // namespace txif
