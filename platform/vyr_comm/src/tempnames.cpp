// Temporary names. Every name handed out belongs to a file this process has
// just created exclusively in its own private directory, so no other user
// can pre-create, link or read it.
#include "vyr_comm.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>

namespace {

std::mutex g_dirLock;
std::string g_dir;

void removeDirAtExit()
{
    if (!g_dir.empty())
        rmdir(g_dir.c_str()); // only succeeds when every temporary was removed
}

// The private directory (mode 0700), made once per process and made again if
// something removed it meanwhile.
bool privateDir(std::string& out)
{
    std::lock_guard<std::mutex> guard(g_dirLock);
    struct stat st;
    if (!g_dir.empty() && lstat(g_dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == geteuid())
    {
        out = g_dir;
        return true;
    }
    const char* base = std::getenv("TMPDIR");
    if (!base || !*base || std::strlen(base) > 160)
        base = "/tmp";
    std::string templ = std::string(base) + "/quillframe-XXXXXX";
    std::string buf = templ;
    if (!mkdtemp(&buf[0]))
        return false;
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit(removeDirAtExit);
    }
    g_dir = buf;
    out = g_dir;
    return true;
}

// Only plain characters of the base name survive into the temporary name.
std::string stemOf(const char* base)
{
    std::string stem;
    if (!base)
        return stem;
    const char* slash = std::strrchr(base, '/');
    const char* name = slash ? slash + 1 : base;
    for (const char* p = name; *p && stem.size() < 40; ++p) {
        char c = *p;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '.' || c == '_' || c == '-')
            stem += c;
    }
    return stem;
}

char* makeTemp(const std::string& stem, char* buf)
{
    if (!buf)
        return nullptr;
    std::string dir;
    if (!privateDir(dir))
        return nullptr;
    static std::atomic<unsigned> counter{0};
    thread_local std::mt19937 rng(std::random_device{}());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char tail[64];
        std::snprintf(tail, sizeof tail, "%d_%u_%08x.tmp", static_cast<int>(getpid()),
                      counter.fetch_add(1), static_cast<unsigned>(rng()));
        std::string path = dir + "/" + (stem.empty() ? std::string("qf") : stem + "_") + tail;
        if (path.size() > 255)
            return nullptr;
        int fd = open(path.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
            std::memcpy(buf, path.c_str(), path.size() + 1);
            return buf;
        }
        if (errno != EEXIST)
            return nullptr;
    }
    return nullptr;
}

} // namespace

extern "C" {

char* VYR_ASC_tmpnam(char* buf) { return makeTemp(std::string(), buf); }

char* VYR_ASC_tmpnam1(const void* base, char* buf)
{
    return makeTemp(stemOf(static_cast<const char*>(base)), buf);
}

int VYR_ASC_remove(const char* path)
{
    if (!path || !*path)
        return -1;
    return unlink(path) == 0 ? 0 : -1;
}

}
