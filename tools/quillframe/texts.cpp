/*
 * Finds the files that belong to one output name and copies a text to an open descriptor.
 * listResults sorts folder entries by name alone and puts both suffix lists in documentOrder.
 * copyText first narrows the file to a byte range, from at up to size, then decides whether
 * closing bytes are due, and only then moves the range, by sendfile or by pread and writeAll.
 */
#include "texts.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quillframe {

namespace {

bool endsWith(const std::string& s, const char* tail)
{
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Names compared with their runs of digits as numbers, so that the tenth
// embedded object comes after the ninth and not after the first.
bool documentOrder(const std::string& a, const std::string& b)
{
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            size_t ei = i, ej = j;
            while (ei < a.size() && isDigit(a[ei]))
                ++ei;
            while (ej < b.size() && isDigit(b[ej]))
                ++ej;
            // Leading zeros are skipped but the last digit is kept, so 007 equals 7 and 00 still
            // counts as one digit. With the zeros gone, the longer run is the larger number: 10
            // against 9 is settled by two digits against one, and no run is converted to an
            // integer that could overflow.
            size_t si = i, sj = j;
            while (si + 1 < ei && a[si] == '0')
                ++si;
            while (sj + 1 < ej && b[sj] == '0')
                ++sj;
            if (ei - si != ej - sj)
                return ei - si < ej - sj;
            const int c = a.compare(si, ei - si, b, sj, ej - sj);
            if (c != 0)
                return c < 0;
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i;
        ++j;
    }
    // One name has run out here; the one with less left sorts first, and two with nothing left
    // count as equal.
    return a.size() - i < b.size() - j;
}

// Writes all of buf, resuming after interruptions; 0 or errno.
int writeAll(int fd, const char* buf, size_t n)
{
    while (n > 0) {
        ssize_t w = write(fd, buf, n);
        if (w < 0 && errno == EINTR)
            continue;
        // A write that takes nothing counts as EIO, or the loop could spin forever.
        if (w <= 0)
            return w < 0 ? errno : EIO;
        buf += w;
        n -= static_cast<size_t>(w);
    }
    return 0;
}

} // namespace

Results listResults(const std::string& folder, const std::string& name)
{
    Results r;
    DIR* d = opendir(folder.c_str());
    if (!d)
        return r;
    // The dot keeps a name such as out from claiming out2.txt.
    const std::string stem = name + ".";
    while (dirent* e = readdir(d)) {
        const std::string entry = e->d_name;
        if (entry == name) {
            r.text = folder + "/" + entry;
        } else if (entry.compare(0, stem.size(), stem) == 0) {
            // The suffix keeps its leading dot, so name plus suffix gives the entry back.
            const std::string suffix = entry.substr(name.size());
            if (endsWith(entry, ".txt"))
                r.children.push_back(suffix);
            else if (endsWith(entry, ".log"))
                r.logs.push_back(suffix);
        }
    }
    closedir(d);
    std::sort(r.children.begin(), r.children.end(), documentOrder);
    std::sort(r.logs.begin(), r.logs.end(), documentOrder);
    return r;
}

int copyText(const std::string& path, int out, const TextForm& form, bool* cut)
{
    if (cut)
        *cut = false;
    int in = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return -errno;
    struct stat st;
    if (fstat(in, &st) != 0) {
        const int e = errno;
        close(in);
        return -e;
    }
    off_t size = st.st_size;
    off_t at = 0;
    unsigned char head[3];
    if (form.dropMark && size >= 3 && pread(in, head, 3, 0) == 3 && head[0] == 0xEF &&
        head[1] == 0xBB && head[2] == 0xBF)
        at = 3;
    // With limit 5 and no mark, "abcd" followed by the bytes C3 A9 has end on A9, a continuation
    // byte; one step back puts it on C3, and four bytes are copied.
    if (form.limit >= 0 && size - at > form.limit) {
        // Back to the start of the character the limit falls in.
        off_t end = at + static_cast<off_t>(form.limit);
        unsigned char b;
        for (int k = 0; k < 4 && end > at && pread(in, &b, 1, end) == 1 && (b & 0xC0) == 0x80; ++k)
            --end;
        size = end;
        if (cut)
            *cut = true;
    }
    // Tested against the range after any cut, so a shortened text gets its ending too; an empty
    // range gets none. The length checks come before pread so that it cannot overrun tail or start
    // before the range.
    bool needEnd = false;
    if (form.lastEnd && size > at) {
        const size_t n = std::strlen(form.lastEnd);
        char tail[8];
        needEnd = n > sizeof tail || size - at < static_cast<off_t>(n) ||
                  pread(in, tail, n, size - static_cast<off_t>(n)) != static_cast<ssize_t>(n) ||
                  std::memcmp(tail, form.lastEnd, n) != 0;
    }

    int err = 0;
    while (at < size) {
        // sendfile advances at itself, so the loop below resumes exactly where this one stopped.
        ssize_t n = sendfile(out, in, &at, static_cast<size_t>(size - at));
        if (n > 0 || (n < 0 && errno == EINTR))
            continue;
        if (n < 0 && (errno == EINVAL || errno == ENOSYS))
            break; // the output takes no sendfile (opened for appending, say)
        err = n < 0 ? errno : EIO;
        break;
    }
    char buf[65536];
    while (!err && at < size) {
        ssize_t got = pread(in, buf, sizeof buf, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            err = got < 0 ? -errno : -EIO;
            break;
        }
        err = writeAll(out, buf, static_cast<size_t>(got));
        at += got;
    }
    close(in);
    if (!err && needEnd)
        err = writeAll(out, form.lastEnd, std::strlen(form.lastEnd));
    return err;
}

} // namespace quillframe
