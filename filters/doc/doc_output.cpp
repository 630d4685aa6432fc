// Conversion and output: document text is converted into the caller's
// character set through the outside converter, line ends and the byte-order
// mark are written, the byte count is kept against the caller's limit, and
// the bytes go to the output file or the caller's stream.
//
// One converter record serves the whole document: it is opened once, its
// source set is switched only when it changes, and its work buffers are
// kept, so that per-buffer work is a copy and a conversion. The byte-order
// mark is driven through the record's start-of-output word, so that it is
// written once, before the first bytes, whichever routine writes them.
#include "doc_internal.h"

#include "vyr_oscomm.h"

#include <algorithm>
#include <climits>

namespace vyrdoc {

namespace {

const char* outputSet(const BIGBUS* b)
{
    return b->OwnTextInfo.GroupName;
}

bool openConverter(BIGBUS* b)
{
    if (b->Conv.Ready)
        return true;
    CCONV_DSTOPTION opt;
    std::memset(&opt, 0, sizeof opt);
    opt.BigEndian = b->BigEndian;
    opt.WriteBom = 0;
    opt.One = 1;
    VYR_SetFilterSubstitutes(&opt);
    std::memcpy(opt.LangName, b->OwnTextInfo.DefLangName, sizeof b->OwnTextInfo.DefLangName);
    opt.LineConv = 1;
    opt.LineEnd = b->LineEndKind;
    opt.Flag = 0;
    std::memset(&b->Conv.State, 0, sizeof b->Conv.State);
    if (cconvInitConvert(&b->Conv.State, &opt, outputSet(b)) != 0)
        return false;
    b->Conv.Ready = true;
    return true;
}

// Converts src (n bytes in set `set`, 16-bit units big-endian when srcBig)
// into the output set; the bytes produced are in b->ConvOut. withBom lets
// a pending byte-order mark go in front of them. Carries the converter's
// line-end state from one call to the next. 0, or 12 when memory runs out.
int convert(BIGBUS* b, const char* set, int srcBig, const uint8_t* src, size_t n, bool withBom,
            int32_t carry[2], size_t* produced, bool strip = true)
{
    *produced = 0;
    if (n == 0 || !openConverter(b))
        return QF_OK; // a converter that cannot be opened writes nothing
    CCONV_ENCODE& st = b->Conv.State;
    if (b->Conv.Source != set || b->Conv.SourceBig != srcBig) {
        CCONV_SRCOPTION so = {srcBig, 0, 1};
        if (cconvChgCharset(&st, &so, set) != 0) {
            b->Conv.Source.clear();
            return QF_OK;
        }
        b->Conv.Source = set;
        b->Conv.SourceBig = srcBig;
        b->Conv.SourceWidth = VYR_GetGroupCharWidth(set);
    }
    if (n > static_cast<size_t>(INT_MAX / 8 - 64))
        return QF_ERR_MEMORY; // callers hand over bounded chunks
    int kept = static_cast<int>(n);
    const void* text = src;
    if (strip) {
        uint8_t* copy = b->ConvCopy.prepare(n + 16);
        kept = VYR_CopyStripControlCode(copy, src, static_cast<int>(n), b->Conv.SourceWidth,
                                        srcBig);
        if (kept <= 0)
            return QF_OK;
        text = copy;
    }
    const size_t room = n * 8 + 4;
    b->ConvOut.prepare(room);
    st.Src = text;
    st.SrcPos = 0;
    st.SrcLen = kept;
    st.Dst = b->ConvOut.data();
    st.Produced = 0;
    st.Room = static_cast<int32_t>(room);
    st.Carry[0] = carry[0];
    st.Carry[1] = carry[1];
    st.StartOfOutput = (withBom && b->BomPending) ? 1 : 0;
    cconvConvert(&st);
    carry[0] = st.Carry[0];
    carry[1] = st.Carry[1];
    if (st.Produced > 0) {
        *produced = static_cast<size_t>(st.Produced);
        if (withBom)
            b->BomPending = st.StartOfOutput ? 1 : 0;
    }
    return QF_OK;
}

// The source set and byte order of a buffer of document text in CurCharset.
// Word 6/95 double-byte text in the document's own set is rebuilt first.
const uint8_t* chooseSource(BIGBUS* b, const uint8_t* src, size_t* n, const char** set, int* big)
{
    *set = b->CurCharset;
    if (b->isWord95()) {
        if (b->NarrowText95 && std::strcmp(b->CurCharset, "UTF-16") != 0) {
            *big = 1;
            return src;
        }
        if (std::strcmp(b->CurCharset, b->DocCharset) != 0) {
            *big = b->TextSwap;
            return src;
        }
        // The document's own double-byte text: each 16-bit unit swapped to
        // lead byte first; half-width katakana units keep only their byte.
        std::vector<uint8_t>& out = b->ConvNarrow;
        out.clear();
        out.reserve(*n);
        for (size_t i = 0; i + 1 < *n; i += 2) {
            uint8_t b0 = src[i + 1], b1 = src[i];
            unsigned v = b1 * 256u + b0;
            if (v >= 0x20A6 && v <= 0x20DF) {
                out.push_back(b1);
            } else {
                out.push_back(b0);
                out.push_back(b1);
            }
        }
        *n = out.size();
        *big = 1;
        return out.data();
    }
    *big = b->TextSwap;
    if (std::strcmp(b->CurCharset, b->DocCharset) == 0 && b->DocInfo &&
        b->DocInfo->LangCode == 1000) {
        *set = "ISO-8859-1";
        *big = 1;
    }
    return src;
}

int writeOut(BIGBUS* b, const uint8_t* data, uint64_t n)
{
    if (b->ToStream) {
        while (n > 0) {
            uint32_t part = static_cast<uint32_t>(std::min<uint64_t>(n, 1u << 30));
            if (VYR_WriteStream(b->OutStream, part, reinterpret_cast<const char*>(data)) != 0)
                return QF_ERR_WRITE;
            data += part;
            n -= part;
        }
        return QF_OK;
    }
    if (n == 0)
        return QF_OK;
    if (!b->OutFile || static_cast<uint64_t>(VYR_FileWrite(data, 1, n, b->OutFile)) != n)
        return QF_ERR_WRITE;
    return QF_OK;
}

// The bytes of one character of UTF-16 text (big-endian) in the output set,
// converted once: the line end and the byte-order mark.
int cachedUnits(BIGBUS* b, const uint8_t* units, size_t n, std::vector<uint8_t>& cache, bool* ready)
{
    if (*ready)
        return QF_OK;
    int32_t carry[2] = {2, 0};
    size_t produced = 0;
    int st = convert(b, "UTF-16", 1, units, n, false, carry, &produced);
    if (st != QF_OK)
        return st;
    if (!b->Conv.Ready)
        return QF_OK; // nothing can be converted: try again next time
    cache.assign(b->ConvOut.data(), b->ConvOut.data() + produced);
    *ready = true;
    return QF_OK;
}

int lineEnd(BIGBUS* b, bool nul)
{
    if (nul) {
        if (b->BomPending) {
            int st = WriteBOM(b);
            if (st != QF_OK)
                return st;
            b->BomPending = 0;
        }
        static const uint8_t zero = 0;
        int st = myfwrite(b, &zero, 1);
        if (st != QF_OK)
            return st;
    }
    static const uint8_t crlf[4] = {0x00, 0x0D, 0x00, 0x0A};
    int st = cachedUnits(b, crlf, sizeof crlf, b->CrlfBytes, &b->CrlfReady);
    if (st != QF_OK || !b->CrlfReady)
        return st;
    if (b->BomPending) {
        st = WriteBOM(b);
        if (st != QF_OK)
            return st;
        b->BomPending = 0;
    }
    // A line end leaves no carriage return pending for the text after it.
    b->ConvCarry[0] = 2;
    st = myfwrite(b, b->CrlfBytes.data(), b->CrlfBytes.size());
    b->TextWritten = 1;
    return st;
}

} // namespace

int IsCPUBigEndian()
{
    const uint16_t v = 0x1234;
    uint8_t first;
    std::memcpy(&first, &v, 1);
    return first == 0x12 ? 1 : 0;
}

void SetGroupName(BIGBUS* b, const char* name)
{
    std::snprintf(b->CurCharset, sizeof b->CurCharset, "%s", name);
}

int myfwrite(BIGBUS* b, const void* data, uint64_t n)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    uint64_t write = n;
    if (b->LimitOn) {
        if (b->LimitHit)
            return QF_OK;
        if (b->OutBytes >= b->Limit) {
            b->LimitHit = 1;
            return QF_OK;
        }
        if (n > b->Limit - b->OutBytes) {
            // Cut at a character boundary of the output set within the room left.
            uint64_t room = b->Limit - b->OutBytes;
            int cut = CutStr(bytes, static_cast<int>(std::min<uint64_t>(n, INT_MAX)),
                             static_cast<int>(std::min<uint64_t>(room, INT_MAX)), &b->OwnTextInfo);
            write = cut > 0 ? static_cast<uint64_t>(cut) : 0;
            b->LimitHit = 1;
        }
    }
    b->OutBytes += write;
    if (b->ContinueParent && b->Fen)
        b->Fen->OutBytes = static_cast<int64_t>(b->OutBytes);
    return writeOut(b, bytes, write);
}

int WriteDiskFile(BIGBUS* b, const uint8_t* bytes, uint64_t n)
{
    return WriteText(b, bytes, n, true);
}

int WriteText(BIGBUS* b, const uint8_t* bytes, uint64_t n, bool strip)
{
    if (b->LimitHit)
        return QF_ERR_LIMIT;
    // Callers hand over bounded chunks; larger ones go in slices of whole
    // 16-bit units.
    while (n > 0) {
        size_t part = static_cast<size_t>(std::min<uint64_t>(n, kTextChunk));
        const char* set;
        int big;
        size_t len = part;
        const uint8_t* src = chooseSource(b, bytes, &len, &set, &big);
        size_t produced = 0;
        int st = convert(b, set, big, src, len, true, b->ConvCarry, &produced, strip);
        if (st != QF_OK)
            return st;
        if (produced > 0) {
            st = myfwrite(b, b->ConvOut.data(), produced);
            b->TextWritten = 1;
            if (st != QF_OK)
                return st;
        }
        bytes += part;
        n -= part;
    }
    return b->LimitHit ? QF_ERR_LIMIT : QF_OK;
}

int WriteBOM(BIGBUS* b)
{
    static const uint8_t feff[2] = {0xFE, 0xFF};
    int st = cachedUnits(b, feff, sizeof feff, b->BomBytes, &b->BomReady);
    if (st != QF_OK || b->BomBytes.empty())
        return st;
    b->TextWritten = 1;
    return myfwrite(b, b->BomBytes.data(), b->BomBytes.size());
}

int WriteCRLF(BIGBUS* b)
{
    return lineEnd(b, (b->Option & 0x4000000) != 0);
}

int WriteCRLF0x00(BIGBUS* b)
{
    return lineEnd(b, (b->Option & (0x4000000 | 0x8000000)) != 0);
}

int WriteHostUnits(BIGBUS* b, const uint16_t* units, size_t n)
{
    if (n == 0)
        return QF_OK;
    size_t produced = 0;
    int st = convert(b, "UTF-16", b->CpuBigEndian, reinterpret_cast<const uint8_t*>(units), n * 2,
                     true, b->ConvCarry, &produced);
    if (st != QF_OK || produced == 0)
        return st;
    b->TextWritten = 1;
    return myfwrite(b, b->ConvOut.data(), produced);
}

int WriteUCS(BIGBUS* b, uint16_t c)
{
    return WriteHostUnits(b, &c, 1);
}

int myutoa(char* buf, uint32_t v)
{
    char digits[10];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    for (int i = 0; i < n; ++i)
        buf[i] = digits[n - 1 - i];
    buf[n] = '\0';
    return n;
}

} // namespace vyrdoc
