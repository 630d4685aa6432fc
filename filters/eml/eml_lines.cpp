// Line reading over the read window: lines end at CR, LF or CR LF. The
// window slides along the file, so a large mail file is never held in
// memory beyond 16384 bytes and the lines read from it. MemEveryLineRead
// gives a line in pieces of at most 2047 characters within one window (a
// single body, read window by window); readLine gives it whole across
// windows up to a cap (the header block and the parts of a multipart, whose
// delimiters and header fields are only known whole).
#include "eml_internal.h"

#include <algorithm>
#include <climits>

namespace vyreml {

namespace {

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

// The length of the run of src[0..n) before its first CR or LF (n when it
// holds none).
size_t runBeforeLineEnd(const char* src, size_t n)
{
    if (const void* lf = std::memchr(src, '\n', n))
        n = static_cast<size_t>(static_cast<const char*>(lf) - src);
    if (const void* cr = std::memchr(src, '\r', n))
        n = static_cast<size_t>(static_cast<const char*>(cr) - src);
    return n;
}

// The copy loop shared by both line readers; the line goes to lineBuf.
// Runs without a line end are copied in one piece: bodies are megabytes of
// short lines.
int copyLine(EmlHobj* h, int32_t limit, bool everyLine)
{
    int n = 0;
    for (;;) {
        const int64_t end =
            std::min<int64_t>(std::min<int64_t>(limit, h->winLen), h->fileSize - h->winBase);
        if (h->winPos >= end || n >= kLineMax || n >= limit)
            break;
        const int64_t avail = std::min<int64_t>(
            end - h->winPos, std::min<int64_t>(kLineMax - n, static_cast<int64_t>(limit) - n));
        const char* src = h->buff.data() + h->winPos;
        const int64_t k = static_cast<int64_t>(runBeforeLineEnd(src, static_cast<size_t>(avail)));
        std::memcpy(h->lineBuf + n, src, static_cast<size_t>(k));
        n += static_cast<int>(k);
        h->winPos += static_cast<int32_t>(k);
        if (k == avail)
            continue;
        char c = src[k];
        // A line end in the window's last byte: its CR LF partner may be
        // in the next window, so the window moves there first.
        if (h->winPos == h->winLen - 1 && h->winBase + h->winPos + 1 < h->fileSize) {
            if (loadWindow(h, h->winBase + h->winPos) != QF_OK)
                break;
            c = h->buff[0];
        }
        if (c == '\r' && h->winPos + 1 < h->winLen && h->winBase + h->winPos + 1 < h->fileSize &&
            h->buff[static_cast<size_t>(h->winPos) + 1] == '\n')
            h->winPos += 2;
        else
            h->winPos += 1;
        if (everyLine)
            h->lineEnded = 1;
        h->lineBuf[n] = '\0';
        return n;
    }
    // A line that stops at the end of the file is complete as well: its
    // quoted-printable text must not wait for a rest that never comes.
    if (everyLine && h->winBase + h->winPos >= h->fileSize)
        h->lineEnded = 1;
    h->lineBuf[n] = '\0';
    return n;
}

} // namespace

int loadWindow(EmlHobj* h, int64_t offset)
{
    h->winBase = offset;
    h->winPos = 0;
    h->winLen = 0;
    const int64_t remain = h->fileSize - offset;
    if (remain <= 0)
        return QF_OK;
    int32_t len = kWindow;
    if (remain <= kWindow) {
        // The window that holds the end of the file, a full one included.
        h->lastWindow = 1;
        len = static_cast<int32_t>(remain);
    }
    try {
        // The bytes are read over whatever the buffer held: only the NUL
        // behind the window is relied on.
        h->buff.resize(static_cast<size_t>(len) + 1);
    } catch (...) {
        h->ioStatus = QF_ERR_IO;
        return QF_ERR_IO;
    }
    h->buff[0] = '\0';
    if (VYR_FileSeek(h->inFile, offset, 0) != 0) {
        h->ioStatus = QF_ERR_IO;
        return QF_ERR_IO;
    }
    size_t got = std::fread(h->buff.data(), 1, static_cast<size_t>(len), h->inFile);
    // A file that shrank meanwhile ends where the data ends.
    if (static_cast<int32_t>(got) < len) {
        h->fileSize = offset + static_cast<int64_t>(got);
        len = static_cast<int32_t>(got);
        h->lastWindow = 1;
    }
    h->buff[static_cast<size_t>(len)] = '\0';
    h->winLen = len;
    return QF_OK;
}

int MemEveryLineRead(EmlHobj* h, int32_t limit)
{
    h->lineEnded = 0;
    h->lineStart = h->winPos;
    h->lineLen = copyLine(h, limit, true);
    return h->lineLen;
}

int MemLineRead(EmlHobj* h, int32_t limit)
{
    while (h->winPos < limit && h->winPos < h->winLen && h->winBase + h->winPos < h->fileSize &&
           isLineEnd(h->buff[static_cast<size_t>(h->winPos)]))
        ++h->winPos;
    h->lineStart = h->winPos;
    h->lineLen = copyLine(h, limit, false);
    return h->lineLen;
}

int readLine(EmlHobj* h, size_t cap)
{
    std::string& line = h->line;
    line.clear();
    h->lineEnded = 0;
    h->lineAt = h->winBase + h->winPos;
    for (;;) {
        if (h->winPos >= h->winLen) {
            if (h->winBase + h->winPos >= h->fileSize) {
                h->lineEnded = 1; // the end of the file ends the line
                break;
            }
            if (loadWindow(h, h->winBase + h->winPos) != QF_OK)
                break;
            continue;
        }
        if (line.size() >= cap)
            break; // the rest is the next call's
        const char* src = h->buff.data() + h->winPos;
        const size_t avail =
            std::min(static_cast<size_t>(h->winLen - h->winPos), cap - line.size());
        const size_t k = runBeforeLineEnd(src, avail);
        line.append(src, k);
        h->winPos += static_cast<int32_t>(k);
        if (k == avail)
            continue;
        const char c = src[k];
        ++h->winPos;
        if (c == '\r') {
            // Its LF may open the next window.
            if (h->winPos >= h->winLen && h->winBase + h->winPos < h->fileSize &&
                loadWindow(h, h->winBase + h->winPos) != QF_OK)
                break;
            if (h->winPos < h->winLen && h->buff[static_cast<size_t>(h->winPos)] == '\n')
                ++h->winPos;
        }
        h->lineEnded = 1;
        break;
    }
    return static_cast<int>(std::min<size_t>(line.size(), INT32_MAX));
}

int peekLine(EmlHobj* h, char* buffer, int n)
{
    bool reloaded = false;
    int k = 0;
    int32_t i = h->winPos;
    for (;;) {
        if (k >= n || k >= kLineMax || h->winBase + i >= h->fileSize)
            break;
        if (i >= h->winLen) {
            // The line goes on behind the window: the window moves to the
            // read position and the copy starts again.
            if (reloaded || EmlReadAgain(h) != QF_OK)
                break;
            reloaded = true;
            k = 0;
            i = 0;
            continue;
        }
        char c = h->buff[static_cast<size_t>(i)];
        if (isLineEnd(c))
            break;
        buffer[k++] = c;
        ++i;
    }
    buffer[k] = '\0';
    return k;
}

int EmlReadAgain(EmlHobj* h)
{
    const int64_t at = h->winBase + h->winPos;
    if (at >= h->fileSize)
        return QF_ERR_IO;
    return loadWindow(h, at);
}

void refillWindow(EmlHobj* h)
{
    if (h->winLen - h->winPos < kRefillBelow && h->winBase + h->winLen < h->fileSize)
        EmlReadAgain(h);
}

} // namespace vyreml
