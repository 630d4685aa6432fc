#include "workdir.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace quillframe {

namespace {

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// The folder the signal handler removes; empty while nothing is armed.
char g_armed[PATH_MAX];

// The folder holds the library's own temporary folder and nothing deeper.
constexpr int kMaxDepth = 4;

// Removes name (a folder with everything in it, or a file) below the folder
// open as parent; false when something of it stays. Only system calls that a
// signal handler may make: the handler runs it while the interrupted call
// may hold any library lock.
bool removeTreeAt(int parent, const char* name, int depth)
{
    if (unlinkat(parent, name, 0) == 0 || errno == ENOENT)
        return true;
    if (errno != EISDIR || depth >= kMaxDepth)
        return false;
    int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Entries removed while the folder is read may shift what later reads
    // see, so the folder is read again after a pass that removed something.
    alignas(8) char buf[4096];
    for (bool again = true; again;) {
        again = false;
        if (lseek(fd, 0, SEEK_SET) != 0)
            break;
        long n;
        while ((n = syscall(SYS_getdents64, fd, buf, sizeof buf)) > 0) {
            for (long at = 0; at < n;) {
                struct Entry {
                    uint64_t ino;
                    int64_t off;
                    unsigned short reclen;
                    unsigned char type;
                    char name[1];
                };
                const Entry* e = reinterpret_cast<const Entry*>(buf + at);
                at += e->reclen;
                if (std::strcmp(e->name, ".") == 0 || std::strcmp(e->name, "..") == 0)
                    continue;
                if (removeTreeAt(fd, e->name, depth + 1))
                    again = true;
            }
        }
    }
    close(fd);
    return unlinkat(parent, name, AT_REMOVEDIR) == 0;
}

void onSignal(int sig)
{
    const int saved = errno;
    if (g_armed[0])
        removeTreeAt(AT_FDCWD, g_armed, 0);
    g_armed[0] = '\0';
    // Ends as the signal would have ended the host, so the caller sees it.
    signal(sig, SIG_DFL);
    raise(sig);
    errno = saved;
}

void arm(const std::string& path)
{
    std::memcpy(g_armed, path.c_str(), path.size() + 1);
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    for (int s : kSignals)
        sigaddset(&sa.sa_mask, s);
    for (int s : kSignals) {
        struct sigaction old;
        // A signal the caller chose to ignore stays ignored.
        if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        sigaction(s, &sa, nullptr);
    }
}

void disarm()
{
    sigset_t set, old;
    sigemptyset(&set);
    for (int s : kSignals)
        sigaddset(&set, s);
    sigprocmask(SIG_BLOCK, &set, &old);
    g_armed[0] = '\0';
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

} // namespace

WorkDir::~WorkDir()
{
    if (path_.empty())
        return;
    removeTreeAt(AT_FDCWD, path_.c_str(), 0);
    disarm();
}

bool WorkDir::create()
{
    const char* base = std::getenv("TMPDIR");
    if (!base || base[0] != '/')
        base = "/tmp";
    std::string templ = std::string(base) + "/quillframe-host-XXXXXX";
    if (templ.size() > PATH_MAX / 2) {
        errno = ENAMETOOLONG;
        return false;
    }
    if (!mkdtemp(&templ[0]))
        return false;
    path_ = templ;
    arm(path_);
    if (mkdir(outputs().c_str(), 0700) != 0)
        return false;
    // The library's temporary files go into the folder too, so that one
    // removal takes everything.
    return setenv("TMPDIR", path_.c_str(), 1) == 0;
}

std::string WorkDir::saveInput(int from, uint64_t limit)
{
    const std::string path = path_ + "/input";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::string();
    char buf[65536];
    uint64_t total = 0;
    for (;;) {
        ssize_t n = read(from, buf, sizeof buf);
        if (n == 0)
            break;
        if (n > 0 && static_cast<uint64_t>(n) > limit - total) {
            close(fd);
            unlink(path.c_str());
            errno = EFBIG;
            return std::string();
        }
        if (n > 0)
            total += static_cast<uint64_t>(n);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int e = errno;
            close(fd);
            errno = e;
            return std::string();
        }
        for (ssize_t at = 0; at < n;) {
            ssize_t w = write(fd, buf + at, static_cast<size_t>(n - at));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                const int e = errno;
                close(fd);
                errno = e;
                return std::string();
            }
            at += w;
        }
    }
    if (close(fd) != 0)
        return std::string();
    return path;
}

} // namespace quillframe
