// The host's private folder. Everything the library writes for one call
// lands in it: the text, the texts of embedded documents, the log, the
// library's own temporary files (TMPDIR points into it) and a copy of
// standard input. The host takes what the user asked for out of it; the
// folder goes when the host ends, also when a signal stops it.
#ifndef QUILLFRAME_WORKDIR_H
#define QUILLFRAME_WORKDIR_H

#include <cstdint>
#include <string>

namespace quillframe {

class WorkDir
{
public:
    WorkDir() = default;
    ~WorkDir();

    // Makes the folder (mode 0700) below $TMPDIR or /tmp and arms its
    // removal on SIGINT, SIGTERM, SIGHUP and SIGPIPE; false with errno set.
    bool create();
    const std::string& path() const { return path_; }
    // The folder the library writes its outputs into; nothing else is there.
    std::string outputs() const { return path_ + "/out"; }

    // Copies what can be read from the descriptor (standard input, a pipe,
    // a FIFO, a device) into the folder; the copy's path, or an empty string
    // with errno set. Past `limit` bytes the copy stops and goes, with errno
    // EFBIG, so that an endless source cannot fill the disk. Once per run.
    std::string saveInput(int from, uint64_t limit);

private:
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;
    std::string path_;
};

} // namespace quillframe

#endif
