#include "vyr_comm.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

namespace {
std::recursive_mutex g_processLock;
}

extern "C" {

void lockMutex(void) { g_processLock.lock(); }
void unlockMutex(void) { g_processLock.unlock(); }

// A child's own output lies beside its parent's output, created empty for the
// child to fill. When the parent writes to a stream (OutPath empty or holding
// the input path) the child's file goes to the private temporary directory
// instead, never beside the user's input.
int Fen2Name(const FEN* fen, char* buf)
{
    if (!fen || !buf)
        return -1;
    size_t len = strnlen(fen->OutPath, sizeof fen->OutPath);
    if (len == 0 || len == sizeof fen->OutPath || fen->PathIsInput) {
        char tmp[256];
        if (!VYR_ASC_tmpnam(tmp))
            return -1;
        std::memcpy(buf, tmp, std::strlen(tmp) + 1);
        return 0;
    }
    std::string base(fen->OutPath, len);
    char label[sizeof fen->EmbedLabel + 1] = {};
    std::memcpy(label, fen->EmbedLabel, sizeof fen->EmbedLabel);
    std::string stem = base + "." + (label[0] ? label : "emb") + std::to_string(fen->NestLevel + 1) +
                       "-" + std::to_string(fen->EmbedIndex);
    // The name is claimed by creating its file in one step that follows no
    // link: a look first and an open later would let a link planted in
    // between send the child's text anywhere the user can write.
    for (int k = 0; k < 10000; ++k) {
        std::string name = stem + (k ? "-" + std::to_string(k) : std::string()) + ".txt";
        if (name.size() > 1023)
            return -1;
        int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            std::memcpy(buf, name.c_str(), name.size() + 1);
            return 0;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

int Fen2NameWithOption(const FEN* fen, char* buf, uint32_t, uint32_t, int)
{
    return Fen2Name(fen, buf);
}

}
