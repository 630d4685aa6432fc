/*
 * Finds the temporary folder by asking the runtime layer for a name and cutting it at the last
 * slash, then either lists that folder or watches it through inotify. The remaining helpers fill
 * text-info records, run a given build's entry point and set the dispatcher's filter folder.
 */
#include "mail_test_support.h"

#include "vyr_comm.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace mailtest {

// An empty list also comes back when no name could be had or the folder did not open.
std::vector<std::string> leftoverTemporaries()
{
    std::vector<std::string> names;
    char probe[1024];
    if (!VYR_ASC_tmpnam(probe))
        return names;
    std::string dir(probe);
    // Removed before the listing, so that the probe does not show up in it.
    VYR_ASC_remove(probe);
    dir.resize(dir.rfind('/'));
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        }
        closedir(d);
    }
    return names;
}

TemporariesMade::TemporariesMade()
{
    char probe[1024];
    if (!VYR_ASC_tmpnam(probe))
        return;
    std::string dir(probe);
    // Gone before the watch starts, so the probe is never counted.
    VYR_ASC_remove(probe);
    dir.resize(dir.rfind('/'));
    // Removals are watched too: a file made and removed again and again
    // under one name would otherwise give identical creation events in a
    // row, which inotify merges into one.
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0 && inotify_add_watch(fd_, dir.c_str(), IN_CREATE | IN_DELETE) < 0) {
        close(fd_);
        fd_ = -1;
    }
}

TemporariesMade::~TemporariesMade()
{
    if (fd_ >= 0)
        close(fd_);
}

// Drains the queued events: made, removed and made again under one name counts 2.
long TemporariesMade::take()
{
    if (fd_ < 0)
        return -1;
    long made = 0;
    alignas(inotify_event) char buf[65536];
    for (;;) {
        ssize_t n = read(fd_, buf, sizeof buf);
        // The descriptor is non-blocking, so an empty queue ends the loop instead of waiting.
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const inotify_event* e = reinterpret_cast<const inotify_event*>(buf + at);
            // Events were lost, so no true count can be given.
            if (e->mask & IN_Q_OVERFLOW)
                return -1;
            if (e->mask & IN_CREATE)
                ++made;
            // Records vary in length: the name's len bytes follow the fixed part.
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    }
    return made;
}

TEXTINFO_V5 textInfo(const char* set, uint32_t option, uint32_t option1, const char* lang)
{
    TEXTINFO_V5 ti = qftest::textInfo(set, option, option1);
    // A longer language name is cut to fit, terminator included.
    std::snprintf(ti.DefLangName, sizeof ti.DefLangName, "%s", lang);
    return ti;
}

Extracted extract(PFN_GetTextWithErrCallback fn, const std::string& src, TEXTINFO_V5 ti)
{
    TempDir dir;
    std::string path = dir.file("out.txt");
    VYR_DOCINFO di = {};
    int st = fn(src.c_str(), path.c_str(), &ti, &di, nullptr);
    // The output is read here, while dir still exists.
    return Extracted{st, fileExists(path), readFile(path)};
}

void useStandInFilters(const char* folder)
{
    setenv("QUILLFRAME_FILTER_DIR", folder, 1);
}

} // namespace mailtest
