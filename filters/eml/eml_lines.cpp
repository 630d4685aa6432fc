// Line reading over the read window: lines end at CR, LF or CR LF and hold
// at most 2047 characters; the window slides along the file, so a large
// mail file is never held in memory beyond 16384 bytes.
#include "eml_internal.h"

#include <algorithm>

namespace vyreml {

namespace {

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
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
        int64_t k = avail;
        if (const void* lf = std::memchr(src, '\n', static_cast<size_t>(k)))
            k = static_cast<const char*>(lf) - src;
        if (const void* cr = std::memchr(src, '\r', static_cast<size_t>(k)))
            k = static_cast<const char*>(cr) - src;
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
