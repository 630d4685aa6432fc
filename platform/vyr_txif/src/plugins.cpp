// Filter plug-ins come from one folder: $QUILLFRAME_FILTER_DIR when set,
// else the folder that holds this library. Handles stay open for the life of
// the process, because a filter's code may still be on another thread's
// stack (or in a child call) whenever an unload could happen.
#include "plugins.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace txif {

namespace {

std::mutex g_lock;

// Per thread: calls for different documents run on different threads.
thread_local std::string t_loadFailure;

void noteFailure(const std::string& path, const char* reason)
{
    t_loadFailure = "the filter " + path + " cannot be loaded: " + reason;
}

// Built on first use and never destroyed: filters may still call in while
// static destructors run at exit.
std::map<std::string, void*>& loaded()
{
    static auto* m = new std::map<std::string, void*>;
    return *m;
}

// The folder of libvyr_txif.so itself, made absolute once so that a later
// chdir of the host cannot move it.
const std::string& ownFolder()
{
    static const std::string folder = [] {
        Dl_info info;
        std::memset(&info, 0, sizeof info);
        if (!dladdr(reinterpret_cast<const void*>(&loadFilter), &info) || !info.dli_fname)
            return std::string();
        char resolved[PATH_MAX];
        if (!realpath(info.dli_fname, resolved))
            return std::string();
        const char* slash = std::strrchr(resolved, '/');
        return slash ? std::string(resolved, slash - resolved) : std::string();
    }();
    return folder;
}

} // namespace

void* loadFilter(const char* name)
{
    if (!name || !*name)
        return nullptr;
    const char* env = getenv("QUILLFRAME_FILTER_DIR");
    std::string folder = (env && *env) ? std::string(env) : ownFolder();
    const std::string file = std::string("libvyr_tx") + name + ".so";
    if (folder.empty()) {
        noteFailure(file, "the folder of the filters is unknown");
        return nullptr;
    }
    std::string path = folder + "/" + file;
    if (path.size() >= PATH_MAX) {
        noteFailure(file, "the path of the filter folder is too long");
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> guard(g_lock);
        auto it = loaded().find(path);
        if (it != loaded().end())
            return it->second;
    }
    // Loaded outside the lock: a plug-in's initialisers may take locks of
    // their own. Two threads racing here get the same handle from dlopen.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        noteFailure(path, reason ? reason : "unknown reason");
        return nullptr; // not remembered: a filter installed later is found
    }
    std::lock_guard<std::mutex> guard(g_lock);
    return loaded().emplace(path, handle).first->second;
}

const char* lastLoadFailure()
{
    return t_loadFailure.c_str();
}

void clearLoadFailure()
{
    t_loadFailure.clear();
}

void* lookupEntry(void* filter, const char* entry)
{
    if (!filter || !entry)
        return nullptr;
    return dlsym(filter, entry);
}

} // namespace txif
