/*
 * Wraps stdio and POSIX file calls for C callers, checking for null pointers before a handle or
 * path is used, and adds path joining and a case-blind compare. The result conventions differ by
 * group: block reads and writes return item counts, the byte and word helpers return 1 or 0, and
 * seek, close and remove return 0 or -1. Check the convention of a function before testing its
 * result.
 */
#include "vyr_comm.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <cstring>
#include <strings.h>

extern "C" {

FILE* VYR_FileOpen(const char* path, const char* mode)
{
    if (!path || !*path || !mode)
        return nullptr;
    return std::fopen(path, mode);
}

int VYR_FileRead(void* buf, size_t size, size_t count, FILE* fp, long bufSize)
{
    if (!buf || !fp || size == 0)
        return 0;
    // Caps the count by dividing, so size times count cannot overflow. With bufSize 10 and size 4,
    // a count of 5 becomes 2. A negative bufSize turns the cap off.
    if (bufSize >= 0 && count > static_cast<size_t>(bufSize) / size)
        count = static_cast<size_t>(bufSize) / size;
    return static_cast<int>(std::fread(buf, size, count, fp));
}

int VYR_FileWrite(const void* buf, size_t size, size_t count, FILE* fp)
{
    // A null buffer is accepted only when there is nothing to write.
    if (!fp || (!buf && size && count))
        return 0;
    return static_cast<int>(std::fwrite(buf, size, count, fp));
}

int VYR_FileSeek(FILE* fp, int64_t offset, int whence)
{
    if (!fp)
        return -1;
    // Any whence other than 1 or 2 seeks from the start.
    int w = whence == 1 ? SEEK_CUR : whence == 2 ? SEEK_END : SEEK_SET;
    return fseeko(fp, static_cast<off_t>(offset), w) == 0 ? 0 : -1;
}

int64_t VYR_FileTell(FILE* fp)
{
    if (!fp)
        return -1;
    return static_cast<int64_t>(ftello(fp));
}

int64_t VYR_FileTellSize(FILE* fp)
{
    if (!fp)
        return -1;
    struct stat st;
    // Buffered writes must reach the file first, or st_size would miss them. Asking fstat leaves
    // the stream position alone, which seeking to the end would not.
    if (fflush(fp) != 0 && ferror(fp))
        return -1;
    if (fstat(fileno(fp), &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_size);
}

int VYR_FileClose(FILE* fp)
{
    if (!fp)
        return -1;
    return std::fclose(fp) == 0 ? 0 : -1;
}

int VYR_FileRemove(const char* path)
{
    if (!path || !*path)
        return -1;
    return unlink(path) == 0 ? 0 : -1;
}

// Returns 1 only if a file was really removed; a missing path, a directory and a file with content
// all give 0.
int VYR_FileRemoveIfSizeIsZero(const char* path)
{
    struct stat st;
    if (!path || !*path || stat(path, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0)
        return 0;
    return unlink(path) == 0 ? 1 : 0;
}

int64_t VYR_GetFileSizeByPath(const char* path)
{
    struct stat st;
    // The failure value is -1, so 0 can only mean an empty regular file.
    if (!path || !*path || stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return static_cast<int64_t>(st.st_size);
}

int VYR_IsExist(const char* path)
{
    // F_OK asks for existence alone: a directory counts, and a file need not be readable.
    return path && *path && access(path, F_OK) == 0;
}

// The sense is the reverse of VYR_IsExist: 0 means found.
int VYR_FindFile(const char* path) { return VYR_IsExist(path) ? 0 : -1; }

int VYR_FileGetByte(FILE* fp, unsigned char* b)
{
    return fp && b && std::fread(b, 1, 1, fp) == 1;
}

int VYR_FilePutByte(FILE* fp, unsigned char b) { return fp && std::fwrite(&b, 1, 1, fp) == 1; }

// The bytes go straight into the integer, so the value follows the byte order of the host.
int VYR_FileGetWord(FILE* fp, uint16_t* w) { return fp && w && std::fread(w, 2, 1, fp) == 1; }

int VYR_FileGetDWord(FILE* fp, uint32_t* d) { return fp && d && std::fread(d, 4, 1, fp) == 1; }

int VYR_FilePutWord(FILE* fp, uint16_t w) { return fp && std::fwrite(&w, 2, 1, fp) == 1; }

void VYR_makepath(char* out, const char* drive, const char* dir, const char* name,
                  const char* ext)
{
    if (!out)
        return;
    // The path is built apart from out, so out may also be one of the inputs. "/a", "b" and "txt"
    // give "/a/b.txt".
    std::string s;
    if (dir && *dir) {
        s = dir;
        if (s.back() != '/')
            s += '/';
    }
    if (name)
        s += name;
    if (ext && *ext) {
        if (*ext != '.')
            s += '.';
        s += ext;
    }
    // out must hold 1024 bytes: up to 1023 of path and the terminator.
    if (s.size() > 1023)
        s.resize(1023);
    std::memcpy(out, s.c_str(), s.size() + 1);
}

int VYR_stricmp(const char* a, const char* b)
{
    // Null sorts before any string, and two nulls are equal.
    if (!a || !b)
        return a == b ? 0 : (a ? 1 : -1);
    for (;; ++a, ++b) {
        // Unsigned bytes put values from 0x80 up after ASCII; only A..Z are folded, whatever the
        // locale.
        unsigned char ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z')
            ca = static_cast<unsigned char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z')
            cb = static_cast<unsigned char>(cb - 'A' + 'a');
        if (ca != cb || !ca)
            return int(ca) - int(cb);
    }
}

}
