// A page's content stream read a window at a time. A few kilobytes of
// Flate data may inflate to the 256 MB a stream may decode to; decoded
// whole, such a stream is what a page holds, whatever the file's size. A
// stream whose last stage can be read a piece at a time (Flate without a
// predictor, RunLength) is decoded a window at a time instead: the scan
// reads the window in the page's block as it reads a whole stream, and
// where it reaches the window's end the block is refilled with the next
// window, as it is refilled with the page's next stream.
//
// A window ends between two tokens, never inside a string, an array, a
// dictionary, a comment or an inline image's data: the readers of those
// read them from the block in one piece. The bytes past that point are
// kept and begin the next window.
#include "PdfInterface.h"
#include "PdfPage.h"
#include "pf_internal.h"

#include <algorithm>
#include <cstring>

namespace DER_OVOZOZUZU {

ContentWindowTD::~ContentWindowTD()
{
    reader.reset();
    MemClear(&input);
}

namespace {

// Where data[0..n) may be cut: just after the last white space that stands
// between two tokens outside any string, array, dictionary, comment or
// inline image, and not between a dictionary and the token behind it (an
// inline property list is BDC's only when the reader finds BDC behind it in
// the same block); 0 when there is no such place.
int64_t lastTokenBoundary(const unsigned char* data, int64_t n)
{
    const char* d = reinterpret_cast<const char*>(data);
    enum { Plain, Literal, Hex, Comment, Image } mode = Plain;
    int64_t parentheses = 0, nesting = 0; // nesting: arrays and dictionaries
    bool escaped = false;
    // The token being read, as far as telling ID from other tokens goes (a
    // name counts as longer).
    char token[2] = {};
    int tokenLength = 0;
    // A dictionary closed outside any other, and no token read behind it.
    bool dictionaryClosed = false;
    int64_t boundary = 0;
    for (int64_t i = 0; i < n; ++i) {
        const char c = d[i];
        switch (mode) {
        case Plain:
            if (isSpace(c)) {
                // The white space behind ID belongs to the operator; the
                // image's data follow it.
                if (tokenLength == 2 && token[0] == 'I' && token[1] == 'D') {
                    mode = Image;
                } else {
                    // A run of blanks at once: long streams are mostly
                    // blanks or short tokens between them.
                    while (i + 1 < n && isSpace(d[i + 1]))
                        ++i;
                    if (nesting == 0 && !(dictionaryClosed && tokenLength == 0))
                        boundary = i + 1;
                    if (tokenLength > 0)
                        dictionaryClosed = false;
                }
                tokenLength = 0;
            } else if (c == '(') {
                mode = Literal;
                parentheses = 1;
                tokenLength = 0;
                dictionaryClosed = false;
            } else if (c == '<' || c == '>') {
                const bool doubled = i + 1 < n && d[i + 1] == c;
                if (doubled)
                    ++i;
                if (c == '<' && !doubled)
                    mode = Hex;
                else if (doubled)
                    nesting = c == '<' ? nesting + 1 : std::max<int64_t>(nesting - 1, 0);
                dictionaryClosed = c == '>' && doubled && nesting == 0;
                tokenLength = 0;
            } else if (c == '[' || c == ']') {
                nesting = c == '[' ? nesting + 1 : std::max<int64_t>(nesting - 1, 0);
                tokenLength = 0;
                dictionaryClosed = false;
            } else if (c == '%') {
                mode = Comment;
                tokenLength = 0;
                dictionaryClosed = false;
            } else if (c == '/') {
                tokenLength = 3;
            } else if (c == '{' || c == '}') {
                tokenLength = 0;
            } else {
                if (tokenLength < 2)
                    token[tokenLength] = c;
                tokenLength = std::min(tokenLength + 1, 3);
            }
            break;
        case Literal:
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '(')
                ++parentheses;
            else if (c == ')' && --parentheses == 0)
                mode = Plain;
            break;
        case Hex:
            if (c == '>')
                mode = Plain;
            break;
        case Comment:
            if (c == '\r' || c == '\n') {
                mode = Plain;
                if (nesting == 0)
                    boundary = i + 1;
            }
            break;
        case Image:
            // The data end at an EI between white space (one at the end
            // of the bytes is not known to end them).
            if (c == 'E' && i + 2 < n && d[i + 1] == 'I' && isSpace(d[i - 1]) &&
                isSpace(d[i + 2])) {
                mode = Plain;
                ++i;
            }
            break;
        }
    }
    return boundary;
}

// What the window decodes counts as a whole decode of the stream counts:
// against the document's decoded bytes and the page's room.
void account(WorkInfoTD* work, ContentWindowTD& win, int64_t n)
{
    win.left -= n;
    work->decodedStreamBytes += n;
    if (work->pageInfo.streamRoom >= 0)
        work->pageInfo.streamRoom -= n;
}

// Fills block with the bytes kept from the window before and the next ones
// the stream decodes, up to the window's size. *ended when the stream ended
// within them (its data used up, or stopping to decode, or at its cap);
// otherwise the block ends where a token does and the rest is kept.
int fillWindow(WorkInfoTD* work, ContentWindowTD& win, CMemBlockTD* block, bool* ended)
{
    int64_t size = std::max<int64_t>(work->contentWindowBytes, 1);
    MemRewind(block, 1);
    const int64_t kept = int64_t(win.tail.size());
    // The window's storage grows with what it holds: most streams are far
    // shorter than a window, and are read whole in the first. Room is kept
    // for the line end the loaders put behind a stream.
    if (MemReserveUncleared(block, std::min<int64_t>(std::max<int64_t>(kept, 1) << 1, size) + 2) !=
        PF_OK)
        return PF_ERR_MEMORY;
    if (kept > 0)
        std::memcpy(block->data, win.tail.data(), size_t(kept));
    block->length = static_cast<int32_t>(kept);
    win.tail.clear();
    bool done = false;
    int64_t cut = 0;
    for (;;) {
        int rc = FT_OK;
        while (!done && rc == FT_OK && block->length < size && win.left > 0) {
            const int64_t room = std::min(
                {int64_t(block->capacity) - block->length - 2, size - block->length, win.left});
            if (room <= 0) {
                block->position = block->length;
                const int64_t more = std::min<int64_t>(std::max<int64_t>(block->length, 1 << 16),
                                                       size - block->length);
                if (MemReserveUncleared(block, more + 2) != PF_OK)
                    return PF_ERR_MEMORY;
                continue;
            }
            int64_t got = 0;
            rc = win.reader->read(block->data + block->length, room, &got, &done);
            block->length += static_cast<int32_t>(got);
            account(work, win, got);
        }
        if (rc == FT_ERR_MEMORY)
            return PF_ERR_MEMORY;
        // Data that stop decoding end the stream there: what came before
        // them is read.
        if (rc != FT_OK)
            done = true;
        if (!done && win.left <= 0) {
            // At the stream's cap: a byte more tells whether it goes on.
            unsigned char probe = 0;
            int64_t more = 0;
            bool end = false;
            win.reader->read(&probe, 1, &more, &end);
            if (more > 0)
                work->pageInfo.caps |= win.heldByRoom ? PDF_CAP_STREAM_ROOM : PDF_CAP_STREAM_CUT;
            done = true;
        }
        if (done)
            break;
        cut = lastTokenBoundary(block->data, block->length);
        if (cut > 0)
            break;
        // No place to cut: a string, array, dictionary or inline image
        // longer than the window, which its reader takes from the block in
        // one piece. The window grows to hold it whole, as a whole decode
        // does (the stream's cap still bounds it).
        size = int64_t(block->length) * 2;
    }
    *ended = done;
    if (!done && cut < block->length) {
        win.tail.assign(block->data + cut, block->data + block->length);
        std::memset(block->data + cut, 0, size_t(block->length - cut));
        block->length = static_cast<int32_t>(cut);
    }
    // The storage past the text was not cleared as it grew: the text ends
    // with a NUL, and so does the line end the loaders put behind it.
    block->data[block->length] = 0;
    block->data[block->length + 1] = 0;
    block->position = block->length;
    return PF_OK;
}

} // namespace

int OpenContentWindow(WorkInfoTD* work, CMemBlockTD* block, CFilterListTD& chain)
{
    std::unique_ptr<ContentWindowTD> win(new ContentWindowTD);
    MemExchange(&win->input, &chain.pieceInput);
    win->reader = std::move(chain.pieceReader);
    win->left = chain.pieceLimit;
    win->heldByRoom = chain.heldByRoom;
    bool ended = false;
    if (int rc = fillWindow(work, *win, block, &ended))
        return rc;
    if (ended)
        return PF_OK; // the stream fitted one window: read as a whole one
    PageInfoTD& page = work->pageInfo;
    win->block = block;
    page.window = std::move(win);
    page.windowed = true;
    return PF_OK;
}

bool ReadsContentWindow(const WorkInfoTD* work, const CMemBlockTD* block)
{
    const ContentWindowTD* win = work->pageInfo.window.get();
    return win && win->block == block;
}

int NextContentWindow(WorkInfoTD* work, CMemBlockTD* block)
{
    PageInfoTD& page = work->pageInfo;
    bool ended = false;
    int rc = fillWindow(work, *page.window, block, &ended);
    if (rc == PF_OK && ended) {
        // The stream's last window: it ends as a whole stream does.
        page.window.reset();
        rc = MemWriteData(block, "\r", 1);
    }
    return rc;
}

} // namespace DER_OVOZOZUZU
