// Tokenizers over bytes in memory (decoded content streams, object-stream
// data, CMaps), with a caller's int position and an end index. They follow
// the token conventions of the stream tokenizers and never read at or past
// the end they are given.
#include "pf_internal.h"

#include <algorithm>
#include <string>

namespace DER_OVOZOZUZU {

namespace {

void startToken(BinaryBuffer& out)
{
    out.erase(0, BinaryBuffer::npos);
    out.reserve(32);
}

bool isOctal(char c)
{
    return c >= '0' && c <= '7';
}

// How the content tokenizer sees a byte: passed over before a token (white
// space and NUL), ending a name or number token (white space, "/", "%" and
// the delimiters; NUL does not), both or neither.
constexpr unsigned char kSkipped = 1;
constexpr unsigned char kEndsToken = 2;
struct ContentByteTable {
    unsigned char kind[256];
    constexpr ContentByteTable() : kind()
    {
        for (int i = 0; i < 256; ++i)
            kind[i] = 0;
        kind[0] = kSkipped;
        for (const char c : {'\t', '\n', '\r', ' '})
            kind[static_cast<unsigned char>(c)] = kSkipped | kEndsToken;
        for (const char c : {'/', '%', '(', ')', '<', '>', '[', ']', '{', '}'})
            kind[static_cast<unsigned char>(c)] = kEndsToken;
    }
};
constexpr ContentByteTable kContentBytes;

unsigned char kindOf(char c)
{
    return kContentBytes.kind[static_cast<unsigned char>(c)];
}

// The bytes that may escape, open or close something inside a string or an
// array; the rest only go to the value.
struct StringStopTable {
    bool stops[256];
    constexpr StringStopTable() : stops()
    {
        for (int i = 0; i < 256; ++i)
            stops[i] = false;
        for (const char c : {'\\', '(', ')', '<', '>', '[', ']'})
            stops[static_cast<unsigned char>(c)] = true;
    }
};
constexpr StringStopTable kStringStops;

bool mayStopString(char c)
{
    return kStringStops.stops[static_cast<unsigned char>(c)];
}

// A block past this is freed rather than emptied for the next stream.
constexpr int32_t kLongBlock = 1 << 20;

// Loads the page's next content stream into the block (the no-continuation
// flag clear, a content stream left and the document's content budget not
// spent): false when there is none. Streams known to show no text are
// passed over; pending is the token read ahead of the load (null none).
int loadNextContent(WorkInfoTD* work, CMemBlockTD* block, int* position, bool* loaded,
                    const BinaryBuffer* pending)
{
    *loaded = false;
    PageInfoTD& page = work->pageInfo;
    if (ReadsContentWindow(work, block)) {
        // The stream read a window at a time goes on before the next one.
        if (!ContentRefill(work, block))
            return PF_OK;
        if (int rc = NextContentWindow(work, block)) {
            MemClear(block);
            return rc;
        }
        *position = 0;
        *loaded = true;
        ContentStreamLoaded(work, block, pending);
        return PF_OK;
    }
    if (page.noContinuation || page.nextContent < 0 ||
        page.nextContent >= static_cast<int32_t>(page.contentRefs.size()))
        return PF_OK;
    if (!ContentRefill(work, block))
        return PF_OK;
    SkipTextFreeStreams(work, pending);
    if (page.nextContent >= static_cast<int32_t>(page.contentRefs.size()))
        return PF_OK;
    // The stream read last goes before the next one is decoded: a page
    // never holds two long streams at once.
    int rc = PF_OK;
    if (block->capacity > kLongBlock)
        MemClear(block);
    else
        rc = MemInit(block, 0);
    if (rc == PF_OK)
        rc = ProcPageContentStream(work, page.contentRefs[static_cast<size_t>(page.nextContent)],
                                   block);
    if (rc == PF_OK)
        rc = MemWriteData(block, "\r", 1);
    if (rc) {
        MemClear(block);
        return rc;
    }
    *position = 0;
    ++page.nextContent;
    *loaded = true;
    ContentStreamLoaded(work, block, pending);
    return PF_OK;
}

} // namespace

int GetBufKeyHF(const char* bytes, int* position, int end, BinaryBuffer& out)
{
    startToken(out);
    int p = *position;
    while (p < end && (isSpace(bytes[p]) || bytes[p] == '/'))
        ++p;
    if (p >= end) {
        *position = p;
        return PF_OK;
    }
    const char c = bytes[p++];
    out.Add(c);
    if (p < end) {
        if (isDelimiter(c)) {
            if ((c == '<' || c == '>') && bytes[p] == c)
                out.Add(bytes[p++]);
        } else {
            while (p < end) {
                const char d = bytes[p];
                if (isSpace(d)) {
                    ++p;
                    break;
                }
                if (d == '/' || isDelimiter(d))
                    break;
                out.Add(d);
                ++p;
            }
        }
    }
    *position = p;
    return PF_OK;
}

int GetBufcKeyHF(WorkInfoTD* work, CMemBlockTD* block, int* position, BinaryBuffer& out)
{
    // The scan works on a copy of the position: the token's bytes are
    // stored once it is known where the token ends.
    int p = *position;
    const char* data = reinterpret_cast<const char*>(block->data);
    int end = block->length;
    if (p >= end) {
        startToken(out);
        out.Add(0);
        *position = p + 1;
        return PF_OK;
    }
    bool loaded;
    for (;;) {
        while (p < end && (kindOf(data[p]) & kSkipped))
            ++p;
        if (p < end) {
            if (data[p] != '%')
                break;
            // A comment runs to the end of its line whatever it holds: a
            // "(" in it opens no string that would take the rest of the
            // page's text.
            while (p < end && data[p] != '\r' && data[p] != '\n')
                ++p;
            continue;
        }
        startToken(out);
        *position = p;
        if (int rc = loadNextContent(work, block, position, &loaded, nullptr))
            return rc;
        if (!loaded)
            return PF_OK;
        p = *position;
        data = reinterpret_cast<const char*>(block->data);
        end = block->length;
    }
    const int start = p;
    const char c = data[p++];
    int length = 1;
    if (p < end) {
        if (isDelimiter(c)) {
            if ((c == '<' || c == '>') && data[p] == c) {
                ++p;
                length = 2;
            }
        } else {
            while (p < end && !(kindOf(data[p]) & kEndsToken))
                ++p;
            // Bytes past the longest token are passed over.
            length = std::min(p - start, kMaxContentToken + 1);
            if (p < end && isSpace(data[p]))
                ++p;
        }
    }
    out.AssignFrom(data + start, uint64_t(length));
    *position = p;
    if (p >= end)
        return loadNextContent(work, block, position, &loaded, &out);
    return PF_OK;
}

int GetBufKey(const char* bytes, int* position, int end, BinaryBuffer& out)
{
    startToken(out);
    bool started = false;
    int p = *position;
    while (p < end) {
        const char c = bytes[p];
        switch (c) {
        case '(':
        case ')':
        case '[':
        case ']':
            if (!started) {
                out.Add(c);
                *position = p + 1;
                return PF_OK;
            }
            if (HasPreTag(bytes, p)) {
                out.Add(c);
                ++p;
                continue;
            }
            *position = p;
            return PF_OK;
        case '\n':
        case '\r':
            ++p;
            if (!HasPreTag(bytes, p - 1) && started) {
                *position = p;
                return PF_OK;
            }
            continue;
        case '/':
            if (started) {
                *position = p;
                return PF_OK;
            }
            out.Add(c);
            ++p;
            started = true;
            continue;
        case '<':
        case '>':
            if (started) {
                *position = p;
                return PF_OK;
            }
            if (p + 1 < end && bytes[p + 1] == c) {
                out.Add(c);
                ++p;
            }
            out.Add(c);
            *position = p + 1;
            return PF_OK;
        case ' ':
        case '\t':
            ++p;
            if (started) {
                *position = p;
                return PF_OK;
            }
            continue;
        case '{':
        case '}':
            if (!started)
                out.Add(c);
            *position = p + 1;
            return PF_OK;
        default:
            out.Add(c);
            ++p;
            started = true;
            continue;
        }
    }
    *position = p;
    return PF_OK;
}

int GetBufLongKey(const char* bytes, int* position, int end, BinaryBuffer& out, char endByte)
{
    out.erase(0, BinaryBuffer::npos);
    int p = *position;
    if (p >= end)
        return PF_OK;
    char c = bytes[p++];
    while (p < end && (isSpace(c) || c == '/'))
        c = bytes[p++];
    for (;;) {
        if (c == endByte)
            break;
        if (p >= end)
            break;
        out.Add(c);
        c = bytes[p++];
    }
    *position = p;
    return PF_OK;
}

int FindBufKey(const char* bytes, int* position, int end, const char* key, int* found)
{
    *found = 0;
    if (*position >= end)
        return PF_OK;
    BinaryBuffer t;
    int depth = 0;
    const bool et = std::strcmp(key, "ET") == 0;
    while (*position < end) {
        GetBufKeyHF(bytes, position, end, t);
        if (t.length() == 0)
            break;
        if (t.length() == 1 && (t[0] == '(' || t[0] == ')')) {
            if (!HasPreTag(bytes, *position - 1))
                depth += t[0] == '(' ? 1 : -1;
            continue;
        }
        if (IsKey(t, key) && (!et || depth <= 0)) {
            *found = 1;
            return PF_OK;
        }
    }
    return PF_OK;
}

int GetBufMatchKey(WorkInfoTD* work, int fontIndex, const char* bytes, const char* open,
                   const char* close, BinaryBuffer& out, int* position, int end)
{
    // One or two octal digits make a byte only for fonts whose codes are
    // read byte by byte (asked when such an escape comes).
    const auto shortOctal = [work, fontIndex] {
        if (fontIndex < 0 || fontIndex >= static_cast<int>(work->fontList.size()))
            return false;
        const FontTD* font = work->fontList[static_cast<size_t>(fontIndex)];
        return font && ((font->method >= 1 && font->method <= 3) ||
                        (font->method != 0 && font->cidClass != 6));
    };
    walkStart(work);
    int p = *position;
    if (p >= end)
        return -1;
    out.erase(0, BinaryBuffer::npos);
    const char openC = open[0];
    const char closeC = close[0];
    const bool arrayMode = closeC == ']';
    int depth = 0;
    int stringDepth = 0;        // array mode: strings inside the array
    bool loneBackslash = false; // the last byte appended is a backslash that escapes the next
    bool closed = false;
    // Runs of bytes that are neither a backslash nor a delimiter are taken
    // at once, unless the steps are counted byte by byte.
    const bool runs = !walkLimited(work) && mayStopString(openC) && mayStopString(closeC);
    while (p < end) {
        if (runs && !loneBackslash) {
            int q = p;
            while (q < end && !mayStopString(bytes[q]))
                ++q;
            if (q > p) {
                out.Append(bytes + p, uint64_t(q - p));
                p = q;
                continue;
            }
        }
        if (!walkStep(work))
            break;
        const char c = bytes[p];
        if (c == '\\' && !loneBackslash && p + 1 < end) {
            const char d = bytes[p + 1];
            char v = 0;
            bool put = true;
            int used = 2;
            switch (d) {
            case 'b':
                v = 8;
                break;
            case 'f':
                v = 12;
                break;
            case 'n':
                v = 10;
                break;
            case 'r':
                v = 13;
                break;
            case 't':
                v = 9;
                break;
            case '\\':
                v = '\\';
                break;
            case '\r':
            case '\n':
                put = false;
                break;
            default:
                if (isOctal(d)) {
                    int n = 1;
                    int value = d - '0';
                    while (n < 3 && p + 1 + n < end && isOctal(bytes[p + 1 + n])) {
                        value = value * 8 + (bytes[p + 1 + n] - '0');
                        ++n;
                    }
                    used = 1 + n;
                    v = static_cast<char>(value & 0xFF);
                    put = n == 3 || shortOctal();
                } else if (!arrayMode && d != openC && d != closeC) {
                    // A backslash before a byte that is no escape is
                    // dropped; d comes next as an ordinary byte.
                    used = 1;
                    put = false;
                } else {
                    used = 0; // the delimiter's escape is resolved below
                }
                break;
            }
            if (used > 0) {
                if (put)
                    out.Add(v);
                p += used;
                loneBackslash = false;
                continue;
            }
            out.Add('\\');
            ++p;
            loneBackslash = true;
            continue;
        }
        if (c == closeC && c != openC && !loneBackslash && depth == 0 &&
            (!arrayMode || stringDepth == 0)) {
            // The closer that ends the value, which it is no part of.
            ++p;
            closed = true;
            break;
        }
        out.Add(c);
        ++p;
        const bool escaped = loneBackslash;
        loneBackslash = false;
        if (arrayMode) {
            if ((c == '(' || c == '<') && !escaped) {
                ++stringDepth;
                continue;
            }
            if ((c == ')' || c == '>') && !escaped && stringDepth > 0) {
                --stringDepth;
                continue;
            }
            if (stringDepth > 0)
                continue;
        }
        if (c == openC) {
            if (!escaped)
                ++depth;
            else if (!arrayMode || stringDepth == 0)
                out.erase(out.length() - 2, 1);
            continue;
        }
        if (c != closeC)
            continue;
        if (escaped) {
            // A string that ends with an escaped backslash, closed by the
            // parenthesis of its text operator: ...\\) Tj
            const bool afterBackslash = out.length() >= 3 && out[out.length() - 3] == '\\';
            const int look = std::min(3, end - p);
            std::string next(bytes + p, static_cast<size_t>(look));
            if (c == ')' && afterBackslash &&
                (next.find("TJ") != std::string::npos ||
                 (next.find("Tj") != std::string::npos && (next.empty() || next[0] != ')')))) {
                out.erase(out.length() - 2, 2);
                closed = true;
                break;
            }
            out.erase(out.length() - 2, 1);
            continue;
        }
        // The closer of a pair inside the value (the value's own one ended
        // it above).
        --depth;
    }
    *position = p;
    // The value's length; when the buffer ended before a closer, the last
    // byte gathered is not counted.
    const int64_t result = closed ? int64_t(out.length()) : int64_t(out.length()) - 1;
    return static_cast<int>(result < 0 ? 0 : result);
}

} // namespace DER_OVOZOZUZU
