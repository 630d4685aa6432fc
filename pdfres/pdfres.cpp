// The two entries of the CMap library: the name search and the code-to-CID
// lookup.
#include "cmap.h"
#include "vyr_comm.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>

namespace pdfres {
namespace {

// Holds the process-wide lock of the runtime layer for a scope.
struct VYRLock {
    VYRLock() { lockMutex(); }
    ~VYRLock() { unlockMutex(); }
    VYRLock(const VYRLock&) = delete;
    VYRLock& operator=(const VYRLock&) = delete;
};

using cNameMapTD = std::map<std::pair<std::string, int>, int>;
cNameMapTD* gNameMap = nullptr; // built on the first search, under the lock

void freeNameMap()
{
    delete gNameMap;
    gNameMap = nullptr;
}

const cNameMapTD& nameMap()
{
    if (!gNameMap) {
        auto* m = new cNameMapTD();
        for (int i = 0; i < PR_CMAP_ROWS; ++i)
            (*m)[{kRows[i].name, kRows[i].versionFlag}] = i;
        gNameMap = m;
        std::atexit(freeNameMap);
    }
    return *gNameMap;
}

void fillDescriptor(int row, ResCMapTD* out)
{
    ResCMapTD d;
    std::memset(&d, 0, sizeof d);
    d.index = row;
    std::strncpy(d.registry, "Adobe", sizeof d.registry - 1);
    std::strncpy(d.ordering, kRows[row].ordering, sizeof d.ordering - 1);
    d.supplement = kRows[row].supplement;
    d.wmode = kRows[row].wmode;
    *out = d;
}

int findcmap(const char* name, int v, ResCMapTD* out, bool alsoHigher)
{
    if (!name || !out)
        return 1;
    VYRLock lock;
    const cNameMapTD& m = nameMap();
    std::string key(name);
    for (int f = v; f >= 1; f >>= 1) {
        auto it = m.find({key, f});
        if (it != m.end()) {
            fillDescriptor(it->second, out);
            return 0;
        }
    }
    if (alsoHigher && v >= 1) {
        for (int f = v * 2; f <= 16; f *= 2) {
            auto it = m.find({key, f});
            if (it != m.end()) {
                fillDescriptor(it->second, out);
                return 0;
            }
        }
    }
    return 1;
}

// The range of table t holding code, or -1.
int64_t findpoint(const RangeTables& r, int t, uint32_t code)
{
    if (t < 0 || size_t(t) + 1 >= r.start.size())
        return -1;
    const uint32_t* b = r.first.data() + r.start[t];
    const uint32_t* e = r.first.data() + r.start[t + 1];
    // The last range whose first code is not above code.
    const uint32_t* it = std::upper_bound(b, e, code);
    if (it == b)
        return -1;
    int64_t i = (it - r.first.data()) - 1;
    return code <= r.last[size_t(i)] ? i : -1;
}

unsigned int findcid(int index, unsigned int code)
{
    const RangeTables& r = rangeTables();
    // Parents always lie at lower rows, so the walk ends; the bound guards
    // against a damaged row table all the same.
    for (int step = 0; step < PR_CMAP_ROWS && index >= 0 && index < PR_CMAP_ROWS; ++step) {
        int64_t i = findpoint(r, kRows[index].table, code);
        if (i >= 0)
            return code - r.first[size_t(i)] + r.cid[size_t(i)];
        index = kRows[index].parent;
    }
    return 0;
}

} // namespace
} // namespace pdfres

extern "C" int pr_FindCmap(const char* name, int v, ResCMapTD* out, bool alsoHigher)
{
    try {
        return pdfres::findcmap(name, v, out, alsoHigher);
    } catch (...) {
        return 1;
    }
}

extern "C" unsigned int pr_FindCid(int index, unsigned int code)
{
    try {
        return pdfres::findcid(index, code);
    } catch (...) {
        return 0;
    }
}
