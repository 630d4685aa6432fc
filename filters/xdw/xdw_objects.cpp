// Embedded OLE objects and attachments: each is written to a temporary file
// and handed to the dispatcher, whose child filter appends its text to the
// same output. The options decide whether objects are extracted, refused
// (3004) or passed over, whether the child continues the byte count and
// whether a failing child stops the document.
#include "vyr_txif.h"
#include "xdw_internal.h"

#include <cstdio>
#include <cstring>

namespace vyrxdw {

namespace {

// Removes a temporary file when the scope ends.
struct TempGuard {
    // Empty means there is nothing to remove, as when writing the file failed. A guard must not be
    // copied, since both copies would remove the same file.
    std::string path;
    ~TempGuard()
    {
        if (!path.empty())
            VYR_ASC_remove(path.c_str());
    }
};

constexpr size_t kOle10Scan = 4096;

// The data of the first known stream of an OLE compound file; 4001 when
// the file is no compound file or holds none of them.
int oleData(Context& c, const char* path, std::string& data)
{
    tag_VYR_STORAGE* root = VYR_2OLEopen(path);
    if (!root)
        return QF_CHILD_OPEN;
    // Closes the stream before the storage it belongs to, on every way out of the function.
    struct Closer {
        tag_VYR_STORAGE* root;
        VYR_2STREAM_STRUCT* stream = nullptr;
        ~Closer()
        {
            if (stream)
                VYR_2OLEcloseStream(stream);
            VYR_2OLEclose(root);
        }
    } closer{root};
    static const char* const kNames[] = {"Contents", "\x01Ole10Native", "MN0", "Package",
                                         "EmbeddedOdf"};
    // The order of the names is a priority: the first stream that opens decides the result, and a
    // failure inside it does not lead on to the next name.
    for (const char* name : kNames) {
        VYR_2STREAM_STRUCT* s = VYR_2OLEopenStream(root, name);
        if (!s)
            continue;
        closer.stream = s;
        const uint64_t size = s->Size;
        // Checked before the buffer is allocated, because the size comes from the file.
        if (size > kMaxExpanded)
            return QF_CHILD_OPEN;
        std::string all(static_cast<size_t>(size), '\0');
        const int got = size ? VYR_2OLEreadStream(s, &all[0], static_cast<long>(size)) : 0;
        // A short read keeps just the bytes that arrived; an error leaves the buffer empty.
        all.resize(got > 0 ? static_cast<size_t>(got) : 0);
        // Among the names only "Contents" starts with C. If its first byte is 0x14, the first 20
        // bytes are dropped, and a stream of 20 bytes or fewer then yields empty data.
        if (name[0] == 'C') {
            data = (!all.empty() && static_cast<uint8_t>(all[0]) == 0x14)
                       ? (all.size() > 20 ? all.substr(20) : std::string())
                       : all;
            return QF_OK;
        }
        if (name[0] == '\x01') {
            const uint8_t* b = reinterpret_cast<const uint8_t*>(all.data());
            const size_t n = all.size();
            const size_t scan = n < kOle10Scan ? n : kOle10Scan;
            if (scan < 5 || b[4] != 2)
                return QF_CHILD_OPEN;
            // Looks near the start for a byte 3 between two zeros, followed by a length h, h
            // bytes, a length L and L bytes of data. With the 3 at 50 and h 20, L is read at 76
            // and the data starts at 80. The first match decides, even if its lengths turn out not
            // to fit.
            for (size_t i = 4; i + 6 <= scan; ++i) {
                if (b[i] != 3 || b[i - 1] != 0 || b[i + 1] != 0)
                    continue;
                const uint64_t h = tableField(b + i + 2, c.orderB);
                if (i + h + 10 > n)
                    return QF_CHILD_OPEN;
                const uint64_t L = tableField(b + i + h + 6, c.orderB);
                // The earlier test made sure that n - h - i - 10 is not negative, so this unsigned
                // subtraction cannot wrap.
                if (L == 0 || L > n - h - i - 10)
                    return QF_CHILD_OPEN;
                data.assign(all, static_cast<size_t>(i + h + 10), static_cast<size_t>(L));
                return QF_OK;
            }
            return QF_CHILD_OPEN;
        }
        data.swap(all);
        return QF_OK;
    }
    return QF_CHILD_OPEN;
}

// Hands a file on; with continueParentCount the child goes on with this
// document's byte count.
int handOffCounted(Context& c, const char* path)
{
    // fen->OutBytes carries the count both ways: set before the child runs and read back after it.
    // A negative value is taken as 0. Without the option, the child's output leaves c.outBytes
    // unchanged.
    if (c.continueParentCount)
        c.fen->OutBytes = static_cast<int64_t>(c.outBytes);
    const int st = handOff(c, path);
    if (c.continueParentCount)
        c.outBytes = static_cast<uint64_t>(c.fen->OutBytes < 0 ? 0 : c.fen->OutBytes);
    return st;
}

// An object that could not be converted is left out alone for a caller
// that did not ask to go on after failures: one bad object must not take
// the document's text and answer away. Its code goes to the log and, once,
// to the callback; a limit it reached still ends the document.
bool failsAlone(Context& c, int st)
{
    // Only codes from QF_CHILD_UNKNOWN to QF_CHILD_NO_TEXT are absorbed here. For anything else
    // the callers record or return the code themselves.
    if (c.continueAfterChildFailure || st < QF_CHILD_UNKNOWN || st > QF_CHILD_NO_TEXT)
        return false;
    vyr_logfprintf(c.textInfo->Option, c.logHandle,
                   "embedded object failed with %d; the document goes on without it\r\n", st);
    if (c.callback) {
        LDVYR_OLEERR e;
        std::memset(&e, 0, sizeof e);
        e.LevNum = c.fen ? c.fen->NestLevel : 0;
        std::snprintf(e.DtctResult, sizeof e.DtctResult, "%s", "xdw");
        e.ErrCode = st;
        c.callback(&e);
    }
    return true;
}

// Unpacks the inner stream of the object at path into a second temporary file and hands that on.
// Any failure goes back to handleOleObject, which then tries the object file as a whole.
int dealOle(Context& c, const char* path)
{
    std::string data;
    int st = oleData(c, path, data);
    if (st != QF_OK)
        return st;
    TempGuard copy{writeTempFile(c, data)};
    if (copy.path.empty())
        return QF_ERR_OPEN_INPUT;
    st = handOffCounted(c, copy.path.c_str());
    // A child that stopped at the limit has still produced output, so it counts as text written
    // too.
    if (c.continueParentCount && (st == QF_OK || st == QF_ERR_LIMIT)) {
        c.textWritten = 1;
        WriteCRLFToFile(c);
    }
    return st;
}

} // namespace

// Returns the path of a new file that the caller must remove, or an empty string on failure, in
// which case no partial file is left behind.
std::string writeTempFile(Context& c, const std::string& data)
{
    char name[1024] = {0};
    const char* made = (c.textInfo->Option1 & QF_OPT1_TMPNAM1) ? VYR_ASC_tmpnam1(c.fen, name)
                                                               : VYR_ASC_tmpnam(name);
    if (!made)
        return std::string();
    FILE* f = VYR_FileOpen(name, "wb");
    if (!f) {
        VYR_ASC_remove(name);
        return std::string();
    }
    const bool ok = data.empty() ||
                    VYR_FileWrite(data.data(), 1, data.size(), f) == static_cast<int>(data.size());
    // Closing is part of the check because buffered data may only reach the disk then. The close
    // comes first in the condition so that it also happens after a failed write.
    if (VYR_FileClose(f) != 0 || !ok) {
        VYR_ASC_remove(name);
        return std::string();
    }
    return name;
}

// Passes the file to the dispatcher together with the current output. In file mode the output has
// to be open first, as the child appends to the same handle. With neither mode set, nothing is
// converted and the result is QF_OK.
int handOff(Context& c, const char* path)
{
    if (c.streamMode)
        return VYR_GetInsertFileTextStreamWithErrCallback(path, c.outStream, c.textInfo, c.fen,
                                                          c.callback);
    if (c.fileMode) {
        if (!openOutput(c))
            return QF_ERR_NO_TEXT;
        return VYR_GetInsertFileTextWithErrCallback(path, c.outFile, c.textInfo, c.fen, c.callback);
    }
    return QF_OK;
}

// Tries the stream inside the object first and the object file itself second. If the options
// neither extract nor refuse, the object is passed over with QF_OK.
int handleOleObject(Context& c, const std::string& data)
{
    if (!c.extractObjects)
        return c.refuseObjects ? QF_ERR_EMBED_REFUSED : QF_OK;
    TempGuard copy{writeTempFile(c, data)};
    if (copy.path.empty())
        return QF_ERR_OPEN_INPUT;
    int failure = 0;
    if (c.continueParentCount) {
        const uint64_t before = c.outBytes;
        c.fen->OutBytes = static_cast<int64_t>(c.outBytes);
        int r = dealOle(c, copy.path.c_str());
        if (r != QF_OK && r != QF_ERR_LIMIT)
            r = handOffCounted(c, copy.path.c_str());
        if (r == QF_OK) {
            c.textWritten = 1;
            c.outBytes = static_cast<uint64_t>(c.fen->OutBytes < 0 ? 0 : c.fen->OutBytes);
            // The line end is written only if the child added bytes, so an object without text
            // leaves no blank line.
            if (c.outBytes > before)
                WriteCRLFToFile(c);
        } else {
            failure = r;
            if (r == QF_ERR_LIMIT)
                c.textWritten = 1;
        }
    } else {
        int r = dealOle(c, copy.path.c_str());
        if (r != QF_OK && r != QF_ERR_LIMIT) {
            r = handOff(c, copy.path.c_str());
            // This code ends the document at once, even for a caller that asked to go on after
            // failures.
            if (r == QF_CHILD_LIMIT2) {
                c.childFailure = r;
                return r;
            }
        }
        failure = r;
    }
    if (failure != 0 && !failsAlone(c, failure)) {
        c.childFailure = failure;
        // With the option set, the failure is kept in childFailure while the document continues.
        if (!c.continueAfterChildFailure)
            return failure;
    }
    return QF_OK;
}

// Walks the elements from offset 3, saves the value of a 9F 8F 51 element to a temporary file, and
// hands it on after the walk. A DF 8F element instead stores the part index and expanded size that
// dealwithType3 uses. Lengths that do not fit in n give QF_ERR_IO.
int XDWdeal_lastmid2_save(const uint8_t* b, size_t n, Context& c, bool* pending)
{
    *pending = false;
    TempGuard file;
    size_t p = 3;
    while (p < n) {
        const uint8_t t = b[p];
        const uint8_t s = p + 1 < n ? b[p + 1] : 0;
        const uint8_t u = p + 2 < n ? b[p + 2] : 0;
        // Tags take one to three bytes: 9F 8F 51 is three long, 9F 20 is two, and 30 is one.
        const size_t ts = (t == 0x9F && s == 0x8F) || t == 0xDF ? 3
                          : (t == 0x9F && s < 0x8F)             ? 2
                                                                : 1;
        size_t hdr;
        uint64_t v;
        bool open;
        if (p + ts >= n || !lengthAt(b, n, p + ts, c.orderB, &hdr, &v, &open) ||
            n - p - ts - hdr < v)
            return QF_ERR_IO;
        const size_t vp = p + ts + hdr;
        size_t next;
        if (t == 0x9F && s == 0x8F && u == 0x51) {
            // A later element replaces an earlier one, so the old file is removed before its path
            // is overwritten.
            if (!file.path.empty())
                VYR_ASC_remove(file.path.c_str());
            file.path = writeTempFile(
                c, std::string(reinterpret_cast<const char*>(b + vp), static_cast<size_t>(v)));
            if (file.path.empty())
                return QF_ERR_OPEN_INPUT;
            *pending = true;
            next = vp + static_cast<size_t>(v);
        } else if (t == 0xDF && s == 0x8F) {
            uint32_t i, sz = 0;
            size_t q, q2;
            // Both reads are bounded by the end of this element, not of the buffer. The index is
            // required; a missing size leaves sz at 0.
            if (subInteger(b, vp + v, vp, 0x81, c.orderB, &i, &q)) {
                subInteger(b, vp + v, q, 0x82, c.orderB, &sz, &q2);
                c.attachSize = sz;
                c.nextPartIndex = i;
            }
            next = vp + static_cast<size_t>(v);
        } else {
            const uint8_t l = b[p + ts];
            // A short length is jumped over with its value. For the long form the walk steps to
            // the start of the value, so elements nested inside are visited as well.
            next = l <= 0x80 ? p + ts + 1 + l : vp;
            if (next > n)
                return QF_ERR_IO;
        }
        p = next;
    }
    if (!*pending)
        return QF_OK;
    if (c.extractObjects) {
        const int st = handOffCounted(c, file.path.c_str());
        if (c.continueParentCount)
            c.textWritten = 1;
        if (st == QF_ERR_LIMIT)
            c.textWritten = 1;
        if (st != QF_OK && !failsAlone(c, st)) {
            if (!c.continueAfterChildFailure)
                return st;
            c.childFailure = st;
        }
    } else if (c.refuseObjects) {
        return QF_ERR_EMBED_REFUSED;
    }
    return QF_OK;
}

// Converts the attachment whose part index was stored by XDWdeal_lastmid2_save, which therefore
// has to run first. The part is searched for its packed data, expanded, and handed on through a
// temporary file.
int dealwithType3(Context& c)
{
    if (!c.hasPartTable)
        return QF_CHILD_OPEN;
    // An index outside the table names no part.
    if (c.nextPartIndex >= c.partOffsets.size())
        return QF_OK;
    std::string element;
    if (!readContainerElement(c, c.partOffsets[c.nextPartIndex], element))
        return QF_OK;
    const uint8_t* b = reinterpret_cast<const uint8_t*>(element.data());
    const size_t n = element.size();
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t p = 0;
    // Caps the walk at 4095 steps whatever the element contains.
    int budget = 4096;
    while (p < n && --budget > 0) {
        const uint8_t t = b[p];
        if (t == 0x80) {
            if (n - p < 3)
                return QF_OK;
            if (b[p + 2] == 5 || b[p + 2] == 7)
                return QF_OK;
            p += 3;
            continue;
        }
        size_t hdr;
        uint64_t v;
        if (!lengthAt(b, n, p + 1, c.orderB, &hdr, &v) || n - p - 1 - hdr < v)
            return QF_OK;
        const size_t vp = p + 1 + hdr;
        if (t == 0x82 || t == 0x86) {
            // A value starting with a byte from 0x80 to 0x8F is taken as further elements, and the
            // walk goes inside. Otherwise the value is the packed data.
            if (v > 0 && b[vp] >= 0x80 && b[vp] <= 0x8F) {
                p = vp;
                continue;
            }
            data = b + vp;
            size = static_cast<size_t>(v);
            break;
        }
        p = vp + static_cast<size_t>(v);
    }
    if (!c.extractObjects)
        return c.refuseObjects ? QF_ERR_EMBED_REFUSED : QF_OK;
    if (!data)
        return QF_ERR_OPEN_INPUT;
    std::string expanded;
    // attachSize is the expanded size announced by the document; expandPart refuses it if it
    // exceeds what is left of the budget.
    if (expandPart(c, data, size, expanded, c.attachSize) != 0)
        return QF_ERR_DECOMPRESS;
    TempGuard file{writeTempFile(c, expanded)};
    if (file.path.empty())
        return QF_ERR_OPEN_INPUT;
    const int st = handOffCounted(c, file.path.c_str());
    if (c.continueParentCount)
        c.textWritten = 1;
    if (st != QF_OK && !failsAlone(c, st)) {
        if (!c.continueAfterChildFailure)
            return st;
        c.childFailure = st;
    }
    return QF_OK;
}

} // namespace vyrxdw
