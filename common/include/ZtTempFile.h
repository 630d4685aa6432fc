#ifndef ZTTEMPFILE_H
#define ZTTEMPFILE_H

#include "ZtCommon.h"
#include "ZtString.h"

namespace ZtCommonNS {

// Makes temporary files whose names cannot collide, owns one such file at a
// time and removes it when done. Files are created exclusively with mode
// 0600 (no existing file or symbolic link is ever opened in their place).
// Errors: ZtError 78 when a file cannot be created, 77 when the owned file
// cannot be removed.
class ZtTempFile
{
public:
    // Owns no file.
    ZtTempFile();
    // Creates and owns a new empty file (see getTempFile).
    ZtTempFile(const char* dir, const char* prefix, const char* suffix);
    // Removes the owned file; a failure is not reported from here.
    ~ZtTempFile();

    ZtTempFile(const ZtTempFile&) = delete;
    ZtTempFile& operator=(const ZtTempFile&) = delete;

    ZtCStr getFileName() const { return ZtCStr(fileName); }
    // Removes the owned file, then owns path (an existing file or not).
    ZtCStr setFileName(const char* path);
    // Removes the owned file, then creates and owns a new one.
    ZtCStr setFileName(const char* dir, const char* prefix, const char* suffix);
    // Gives the file up: it stays on disk and the name is returned.
    ZtCStr releaseFileName();
    bool isTempFile() const { return !fileName.isEmpty(); }

    // Writes the zlib-inflated data into the owned file, replacing its
    // content; false when the file cannot be written or the data is bad.
    bool inflate(const unsigned char* data, unsigned len) const;
    // Removes the owned file and keeps its name; error 77 when it stays.
    void remove() const;

    // Removes one file, trying up to ten times 100 ms apart; true when
    // nothing is left at path.
    static bool removeTempFile(const char* path);
    // The directory of temporary files, with a final '/'.
    static ZtCStr getTempDirectory();
    // Creates a new empty file dir + prefix + "<pid>-<32 hex digits>" +
    // suffix (dir null or empty: the temporary directory; no separator is
    // added after dir) and returns its name.
    static ZtCStr getTempFile(const char* dir, const char* prefix, const char* suffix);

private:
    UnicodeString fileName;
};

} // namespace ZtCommonNS

#endif
