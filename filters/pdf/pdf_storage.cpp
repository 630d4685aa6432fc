// A PDF held in a storage of a parent document: copied out of its
// "Contents" stream into a private temporary file and read as a child.
#include "pdf_internal.h"

#include <cstdio>
#include <cstring>

namespace vyrpdf {

// Moves an embedded PDF from a storage stream through a temporary file into GetTextContent, then
// settles which status the parent sees. GetTextStream drives the steps in a fixed order: name the
// file, copy the stream, close both, parse by path, delete. One status variable runs through them
// all, and parsing happens only while it is still zero. The log helpers bracket the time the
// temporary file is open for writing.
void LogFileOpen(FILE* log, uint32_t option, const char* path)
{
    vyr_logfprintf(option, log, "open file:");
    vyr_logfprint_path(option, log, path);
    vyr_logfprintf(option, log, "\r\n");
}

void LogFileClose(FILE* log, uint32_t option, const char* path)
{
    vyr_logfprintf(option, log, "close file:");
    vyr_logfprint_path(option, log, path);
    vyr_logfprintf(option, log, "\r\n");
}

void LOGWRITE(FILE* log, uint32_t option, const char* path, int, int kind)
{
    if (kind == kLogFileOpened)
        LogFileOpen(log, option, path);
    else if (kind == kLogFileClosed)
        LogFileClose(log, option, path);
}

// The bit numbers in the messages count from one, so mask 0x4 is bit 3. A value of -4 has all but
// its two lowest bits set and prints all eight lines.
void printPerm(int32_t p)
{
    static const struct {
        int32_t bit;
        const char* line;
    } kBits[] = {
        {0x4, "Print permission. Bit 3 in ON.\n"},
        {0x8, "ModifyContents permission. Bit 4 is ON.\n"},
        {0x10, "Copy permission. Bit 5 is ON.\n"},
        {0x20, "ModfiyAnnot permission. Bit 6 is ON.\n"},
        {0x100, "ModifyFormField permission. Bit 9 is ON.\n"},
        {0x200, "CopyEx permission. Bit 10 is ON.\n"},
        {0x400, "Assemble permission. Bit 11 is ON.\n"},
        {0x800, "PrintEx permission. Bit 12 is ON.\n"},
    };
    for (const auto& b : kBits)
        if (p & b.bit)
            std::fputs(b.line, stdout);
}

int GetTextStream(tag_VYR_STORAGE* storage, FILE* outFile, std::ostream* os, TEXTINFO_V5* ti,
                  FEN* parent, OleErrCallback cb)
{
    // When either flag is set, childOut stays empty and no output name is derived from the parent.
    const bool shared = (ti->Option & 0x4000) || (ti->Option1 & 0x8);
    char tmp[1024] = {};
    int status = 0;
    const bool named = (ti->Option1 & QF_OPT1_TMPNAM1) ? VYR_ASC_tmpnam1(parent, tmp) != nullptr
                                                       : VYR_ASC_tmpnam(tmp) != nullptr;
    if (!named) {
        tmp[0] = 0;
        status = QF_ERR_OPEN_OUTPUT;
    }
    VYR_2STREAM_STRUCT* s = VYR_2OLEopenStream(storage, "Contents");
    if (!s) {
        status = 4003;
    } else if (named) {
        FILE* f = VYR_FileOpen(tmp, "wb+");
        if (!f) {
            status = QF_ERR_OPEN_INPUT;
        } else {
            LOGWRITE(parent->LogHandle, ti->Option, tmp, 0, kLogFileOpened);
            // The difference between the two seek results is taken as the length, and the second
            // seek leaves the stream at its start for the copy.
            const int end = VYR_2OLEseekStream(s, 0, 2);
            const int start = VYR_2OLEseekStream(s, 0, 0);
            int64_t remaining = int64_t(end) - int64_t(start);
            unsigned char buf[2048];
            // Under the limit option the copy ends after 0x80000 rounds, at most 1 GiB in
            // 2048-byte pieces. Status stays 0, so what was copied is still parsed.
            for (int rounds = 0; remaining > 0; ++rounds) {
                if ((ti->Option & QF_OPT_WALK_LIMIT) && rounds >= 0x80000)
                    break;
                // The last request is clipped to what remains: 5000 bytes are asked for as 2048,
                // 2048 and 904.
                const int got = VYR_2OLEreadStream(
                    s, buf, long(remaining < int64_t(sizeof buf) ? remaining : sizeof buf));
                if (got <= 0)
                    break;
                if (VYR_FileWrite(buf, size_t(got), 1, f) != 1) {
                    status = QF_ERR_WRITE;
                    break;
                }
                remaining -= got;
            }
            // Closing flushes buffered data, so it can fail after good writes; an earlier error is
            // kept.
            if (VYR_FileClose(f) != 0 && status == 0)
                status = QF_ERR_WRITE;
            LOGWRITE(parent->LogHandle, ti->Option, tmp, 0, kLogFileClosed);
        }
    }
    VYR_2OLEcloseStream(s);
    char childOut[1024] = {};
    if (!shared)
        Fen2Name(parent, childOut);
    if (status != 0) {
        if (named)
            VYR_ASC_remove(tmp);
    } else {
        DriverArgs a;
        a.in = tmp;
        a.out = childOut;
        a.os = os;
        a.ti = ti;
        a.cb = cb;
        a.outFile = outFile;
        a.parent = parent;
        status = GetTextContent(a);
        VYR_ASC_remove(tmp);
        if (status == QF_ERR_NO_TEXT)
            status = 4004;
        else if (status == QF_ERR_FORMAT)
            status = 4003;
        else if (status == 5000)
            status = 4002;
    }
    if (!cb || status == 0)
        return status;
    // Below nesting level 3 these two codes go straight up without a callback.
    if ((status == 4005 || status == 4006) && parent->NestLevel < 3)
        return status;
    LDVYR_OLEERR err;
    std::memset(&err, 0, sizeof err);
    err.LevNum = parent->NestLevel;
    std::strcpy(err.DtctResult, "pdf");
    err.ErrCode = status;
    // A nonzero answer keeps the error. Zero turns 4003, for example, into success, but the limit
    // code, 4005 and 4006 still reach the caller.
    if (cb(&err) != 0)
        return status;
    return (status == QF_ERR_LIMIT || status == 4005 || status == 4006) ? status : 0;
}

} // namespace vyrpdf
