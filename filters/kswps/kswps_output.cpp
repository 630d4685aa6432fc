// Text output of the WPS filter: conversion of each source string into the
// caller's set through cached converters, the line ends, the byte count and
// the cut at Size, the stored text flows, the closing sections of a WPS
// 2002/2003 document and the hand-over of embedded documents to the
// dispatcher.
#include "kswps_internal.h"
#include "vyr_oscomm.h"
#include "vyr_txif.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace vyrkswps {

// The converter states are only zeroed here. prepare() opens each one on its first use, so a
// context that writes no text opens none.
WpsCtx::WpsCtx()
{
    for (Converter& cv : conv)
        std::memset(&cv.st, 0, sizeof cv.st);
}

WpsCtx::~WpsCtx()
{
    // The input and the expanded copy of a compressed document go with the
    // context on every path.
    if (inFile)
        VYR_FileClose(inFile);
    // Removed only after the input is closed, because some systems refuse to remove a file that is
    // still open.
    if (tmpInUse)
        VYR_ASC_remove(tmpPath.c_str());
    // Only a ready converter is terminated. A failed one never got past its initialisation or was
    // already terminated in prepare().
    for (Converter& cv : conv)
        if (cv.ready)
            cconvTermConvert(&cv.st);
}

void WpsCtx::logf(const char* line) const
{
    // The line is an argument of "%s", so a percent sign in it is not taken as a format.
    vyr_logfprintf(option(), log, "%s", line);
}

namespace {

// Opens the converter for a kind on first use: kind 1 reads GBK bytes, kind 2 four-byte UCS-4
// cells. Both outcomes are remembered, so a failure is not tried again for every later string.
bool prepare(WpsCtx* c, Converter& cv, int kind)
{
    if (cv.ready)
        return true;
    if (cv.failed)
        return false;
    CCONV_DSTOPTION opt;
    std::memset(&opt, 0, sizeof opt);
    opt.BigEndian = c->ti->bBigEndian;
    // Both converters feed one output, so only the first one opened may write a byte-order mark. A
    // second mark would land in the middle of the text.
    opt.WriteBom = c->convStarted ? 0 : 1;
    c->convStarted = true;
    opt.One = 1;
    // The copy is one byte longer than the field and terminated here, so a GroupName that fills
    // its field still ends in a NUL.
    char set[sizeof c->ti->GroupName + 1];
    std::memcpy(set, c->ti->GroupName, sizeof c->ti->GroupName);
    set[sizeof c->ti->GroupName] = '\0';
    VYR_SetFilterSubstitutes(&opt);
    // The line-end kind applies only when the converter rewrites line ends.
    opt.LineConv = 1;
    opt.LineEnd = GetSeparator(c->option());
    std::memset(&cv.st, 0, sizeof cv.st);
    if (cconvInitConvert(&cv.st, &opt, set) != 0) {
        cv.failed = true;
        return false;
    }
    CCONV_SRCOPTION so = {kind == 1 ? 1 : 0, 0, 1};
    if (cconvChgCharset(&cv.st, &so, kind == 1 ? "ChineseGBK" : "ISO-10646-UCS-4") != 0) {
        // The state is already initialised at this point and has to be released here, because the
        // destructor passes over converters that are not ready.
        cconvTermConvert(&cv.st);
        cv.failed = true;
        return false;
    }
    cv.ready = true;
    return true;
}

// Converted bytes to the output, cut at Size on a character boundary.
void sink(WpsCtx* c, const uint8_t* bytes, size_t k)
{
    if (k == 0)
        return;
    if (c->option() & QF_OPT_LIMIT) {
        const uint64_t size = c->ti->Size > 0 ? static_cast<uint64_t>(c->ti->Size) : 0;
        // Filling Size exactly does not count as over; the next non-empty text does. Once set,
        // sizeOver refuses everything after it, so a shorter string cannot slip into room left by
        // a cut.
        if (c->sizeOver || c->outBytes >= size) {
            c->sizeOver = true;
            return;
        }
        const uint64_t room = size - c->outBytes;
        if (k > room) {
            // With Size 10 and 8 bytes written, a 5-byte string has room for 2. If the boundary
            // found by CutStr() lies at 1, one byte is written, outBytes becomes 9 and the last
            // byte of room stays unused.
            k = static_cast<size_t>(
                std::max(0, CutStr(bytes, static_cast<int>(std::min<size_t>(k, INT_MAX)),
                                   static_cast<int>(std::min<uint64_t>(room, INT_MAX)), c->ti)));
            c->sizeOver = true;
        }
        c->outBytes += k;
        if (k == 0)
            return;
    }
    if (c->streamOut) {
        VYR_WriteStream(c->os, static_cast<uint32_t>(k), reinterpret_cast<const char*>(bytes));
    } else if (c->out) {
        VYR_FileWrite(bytes, 1, k, c->out);
    }
}

} // namespace

// Converts in two steps: the source is stripped of control codes into stripBuf, then converted
// from there into convBuf. The result is the byte count in convBuf, which the next call
// overwrites; 0 means no text or a failure. Both buffers only grow, so they are reused from string
// to string.
size_t WPSConvert(WpsCtx* c, const void* src, size_t n, int kind)
{
    if (kind != 1 && kind != 2)
        return 0;
    // The bound keeps the room computed below within the 32-bit Room field: 268435391 source bytes
    // give 268435391 * 8 + 16 = 2147483144, just under INT_MAX.
    if (n == 0 || n > static_cast<size_t>(INT_MAX / 8 - 64))
        return 0;
    Converter& cv = c->conv[kind - 1];
    if (!prepare(c, cv, kind))
        return 0;
    if (c->stripBuf.size() < n + 16)
        c->stripBuf.resize(n + 16);
    const int kept = VYR_CopyStripControlCode(c->stripBuf.data(), src, static_cast<int>(n),
                                              kind == 1 ? 1 : 4, kind == 1 ? 1 : 0);
    if (kept <= 0)
        return 0;
    // Room for the widest result: four bytes a source byte, wider line
    // ends and a byte-order mark.
    const size_t room = static_cast<size_t>(kept) * 8 + 16;
    if (c->convBuf.size() < room)
        c->convBuf.resize(room);
    cv.st.Src = c->stripBuf.data();
    cv.st.SrcPos = 0;
    cv.st.SrcLen = kept;
    cv.st.Dst = c->convBuf.data();
    cv.st.Produced = 0;
    cv.st.Room = static_cast<int32_t>(room);
    cv.st.Result = 0;
    const int r = cconvConvert(&cv.st);
    // A failed conversion drops the whole string, including bytes already produced.
    if (r == 1 || cv.st.Result == 1 || cv.st.Produced < 0)
        return 0;
    return static_cast<size_t>(cv.st.Produced);
}

// The return value is 0 in every case. Text lost to a failed conversion is not reported, and a cut
// at Size shows only in c->sizeOver.
int WPSWrite(const void* text, size_t n, WpsCtx* c, int kind)
{
    if (n == 0)
        return 0;
    vyr_logfprintf(c->option(), c->log, "WPSWrite() Alloc memery %d \r\n",
                   static_cast<int>(std::min<size_t>(4 * n + 4, INT_MAX)));
    const bool wasOver = c->sizeOver;
    const size_t k = WPSConvert(c, text, n, kind);
    sink(c, c->convBuf.data(), k);
    // The closing log line is left out only for the call that first goes over Size. Later calls,
    // which write nothing, log both lines again.
    if (!(c->sizeOver && !wasOver))
        c->logf("WPSWrite() Free memery\r\n");
    return 0;
}

int WriteEntertoText(WpsCtx* c)
{
    // The line end goes through the GBK converter so that the LineEnd set in prepare() applies to
    // it. It also counts against Size like other text.
    const size_t k = WPSConvert(c, "\r\n", 2, 1);
    sink(c, c->convBuf.data(), k);
    return 0;
}

void WriteCharCell(WpsCtx* c, uint32_t cell)
{
    // Cell 128 is the single-byte euro sign of the Windows GBK code page, so it becomes U+20AC and
    // is written as AC 20 00 00. Other cells go through CharMapping() and keep 16 bits, which is
    // why the two high bytes are constant zeros.
    const uint32_t v = cell == 128 ? 0x20AC : (CharMapping(cell) & 0xFFFF);
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), 0, 0};
    WPSWrite(b, 4, c, 2);
}

void WriteMarker(WpsCtx* c, const char* marker)
{
    WPSWrite(marker, c);
    WriteEntertoText(c);
}

// Gives the length of an escape in cells, counting the 27 and the code cell. Code 13 takes 21
// cells, which leaves 19 for its field name; an unlisted code takes just the pair.
size_t EscapeSpan(uint32_t code)
{
    switch (code) {
    case 1:
    case 3:
    case 4:
    case 5:
    case 10:
    case 11:
    case 12:
        return 3;
    case 6:
        return 6;
    case 7:
        return 16;
    case 13:
        return 21;
    default:
        return 2;
    }
}

// "[", the GBK name held in the cells (four bytes each, low byte first) up
// to its NUL, and "]".
void WriteFieldName(WpsCtx* c, const uint32_t* cells, size_t n)
{
    // The bytes are gathered before conversion because a two-byte GBK character may straddle two
    // cells.
    std::string name;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t v = cells[i];
        const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                              static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
        size_t j = 0;
        // A cell of 0x00004241 adds "AB" and then meets a zero byte, so j stops at 2 and the test
        // below ends the name there.
        for (; j < 4 && b[j] != 0; ++j)
            name.push_back(static_cast<char>(b[j]));
        if (j < 4)
            break;
    }
    WPSWrite("[", c);
    WPSWrite(name.data(), name.size(), c, 1);
    WPSWrite("]", c);
}

int WPSWriteTextBox(const TextBox& box, WpsCtx* c)
{
    for (const Paragraph& p : box.paras) {
        if (p.runCount == 0)
            continue;
        // A paragraph gets a line end as soon as one run holds a cell, even if its cells were all
        // escapes that wrote nothing. Paragraphs with only empty runs leave no blank line.
        bool any = false;
        for (const TextRun& run : p.runs) {
            const std::vector<uint32_t>& cells = run.chars;
            any = any || !cells.empty();
            size_t i = 0;
            while (i < cells.size()) {
                if (cells[i] != 27) {
                    WriteCharCell(c, cells[i]);
                    ++i;
                    continue;
                }
                // A 27 in the last cell has no code after it. Code 0 then gives a span of 2, cut
                // to the 1 cell left, so the loop still advances and never reads past the run.
                const uint32_t code = i + 1 < cells.size() ? cells[i + 1] : 0;
                const size_t span = std::min(EscapeSpan(code), cells.size() - i);
                // A run that breaks off inside the escape passes on only the name cells it has;
                // with none left, no brackets are written.
                if (code == 13 && span > 2)
                    WriteFieldName(c, cells.data() + i + 2, span - 2);
                i += span;
            }
        }
        if (any)
            WriteEntertoText(c);
    }
    return 0;
}

// Anchored objects and the counted objects after them come from doc2 and must be read in stream
// order, since they share the class map and objIndex. Headers, footers and postils come from
// docInfo and otherInfo; if either is missing, its marker is still written.
int WPSWriteOthers(WpsCtx* c, Source& doc2)
{
    WriteMarker(c, "[AnchorObj]");
    const uint16_t anchors = c->docInfo ? c->docInfo->anchorCount : 0;
    for (uint32_t i = 0; i < anchors && !doc2.ended(); ++i) {
        // A failing anchored object ends the closing sections here, whereas the status of the
        // objects in the next loop is dropped.
        const int r = ReadAnchorObj(doc2, c);
        if (r != 0)
            return r;
    }
    const uint16_t more = doc2.u16();
    for (uint32_t i = 0; i < more && !doc2.ended(); ++i) {
        uint16_t type = 0;
        GetObjType(doc2, c, &type);
        ReadObj(doc2, type, c);
    }
    WriteMarker(c, "[PageHeader and PageFooter]");
    if (c->docInfo) {
        const DocInfo& d = *c->docInfo;
        WPSWriteTextBox(d.pageBox[0], c);
        WPSWriteTextBox(d.pageBox[1], c);
        if (d.box3Used)
            WPSWriteTextBox(d.pageBox[2], c);
        if (d.box4Used)
            WPSWriteTextBox(d.pageBox[3], c);
    }
    WriteMarker(c, "[Postil]");
    if (c->otherInfo)
        for (const Postil& p : c->otherInfo->postils)
            if (p.referenced)
                WPSWriteTextBox(p.text, c);
    return 0;
}

// ---- embedded documents ---------------------------------------------------------

namespace {

// A temporary file of the runtime's private folder, removed on every path.
class TempFile
{
public:
    TempFile() { name_[0] = '\0'; }
    ~TempFile()
    {
        if (made_)
            VYR_ASC_remove(name_);
    }
    bool create(const WpsCtx* c, bool fromOutput)
    {
        // The name is derived from the output path only if the caller of create() allows it, the
        // option is set and a path is known.
        char* r = fromOutput && (c->option1() & kOpt1TmpFromOutput) && !c->outPath.empty()
                      ? VYR_ASC_tmpnam1(c->outPath.c_str(), name_)
                      : VYR_ASC_tmpnam(name_);
        made_ = r != nullptr;
        return made_;
    }
    const char* name() const { return name_; }

private:
    // Not copyable: two owners of one name would each remove the file, the first while the other
    // still needs it.
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    char name_[1024];
    bool made_ = false;
};

constexpr size_t kCopyChunk = 65536;

// len bytes of the source into the file; false when it cannot be written.
bool copyToFile(Source& s, uint64_t len, const char* path)
{
    FILE* f = VYR_FileOpen(path, "wb");
    if (!f) {
        // The payload is skipped even when the file cannot be opened, so the source stands behind
        // it for the next read.
        s.skip(len);
        return false;
    }
    std::vector<uint8_t> buf(static_cast<size_t>(std::min<uint64_t>(len, kCopyChunk)));
    bool ok = true;
    while (len > 0) {
        const size_t k = static_cast<size_t>(std::min<uint64_t>(len, buf.size()));
        const size_t got = s.read(buf.data(), k);
        // A write error does not end the loop; the rest is still read so that the source moves
        // past the payload. A short read does end it, and the shortened file still counts as
        // copied.
        if (got > 0 && VYR_FileWrite(buf.data(), 1, got, f) != static_cast<int>(got))
            ok = false;
        if (got < k)
            break;
        len -= k;
    }
    // Closing flushes buffered data, so a full disk may show up only here.
    if (VYR_FileClose(f) != 0)
        ok = false;
    return ok;
}

// The stream's bytes from its position into the file, or n of them.
bool copyStream(VYR_2STREAM_STRUCT* st, FILE* f, uint64_t n)
{
    uint8_t buf[1024];
    // A read shorter than requested means the end of the stream and is no failure. That lets
    // UINT64_MAX stand for "everything that is left".
    while (n > 0) {
        const long k = static_cast<long>(std::min<uint64_t>(n, sizeof buf));
        const int got = VYR_2OLEreadStream(st, buf, k);
        if (got > 0 && VYR_FileWrite(buf, 1, static_cast<size_t>(got), f) != got)
            return false;
        if (got < k)
            break;
        n -= static_cast<uint64_t>(got);
    }
    return true;
}

bool skipCString(VYR_2STREAM_STRUCT* st)
{
    uint8_t b = 0;
    // At most 1048576 bytes are searched for the NUL; a longer string counts as missing, like one
    // cut off by the end of the stream.
    for (int guard = 0; guard < 1 << 20; ++guard) {
        if (VYR_2OLEreadStream(st, &b, 1) != 1)
            return false;
        if (b == 0)
            return true;
    }
    return false;
}

uint32_t streamU32(VYR_2STREAM_STRUCT* st)
{
    // The buffer starts zeroed, so bytes that a short read does not deliver count as 0.
    uint8_t b[4] = {};
    VYR_2OLEreadStream(st, b, 4);
    return GetWPSDWord(b);
}

enum class Child { File, Second, None };

// The child document inside the payload file: the file itself, the
// "Contents" stream or the data of an "\1Ole10Native" stream (second), or
// nothing (an Ole10Native item of a type other than 2).
Child unwrap(const WpsCtx* c, const char* first, TempFile& second, int* status)
{
    // A payload that does not open as a compound file is itself the document. A compound file with
    // neither stream below is also handed on whole, as kind keeps its starting value.
    tag_VYR_STORAGE* ole = VYR_2OLEopen(first);
    if (!ole)
        return Child::File;
    Child kind = Child::File;
    if (VYR_2STREAM_STRUCT* st = VYR_2OLEopenStream(ole, "Contents")) {
        FILE* f = second.create(c, false) ? VYR_FileOpen(second.name(), "wb") : nullptr;
        if (!f) {
            *status = QF_ERR_IO;
        } else {
            if (!copyStream(st, f, UINT64_MAX))
                *status = QF_ERR_IO;
            if (VYR_FileClose(f) != 0)
                *status = QF_ERR_IO;
        }
        VYR_2OLEcloseStream(st);
        kind = Child::Second;
    } else if (VYR_2STREAM_STRUCT* nat = VYR_2OLEopenStream(ole, "\1Ole10Native")) {
        FILE* f = second.create(c, true) ? VYR_FileOpen(second.name(), "wb") : nullptr;
        if (!f) {
            *status = QF_ERR_IO;
            kind = Child::Second;
        } else {
            streamU32(nat);
            uint8_t t[2] = {};
            VYR_2OLEreadStream(nat, t, 2);
            if (GetWPSWord(t) != 2) {
                kind = Child::None;
            } else {
                kind = Child::Second;
                if (skipCString(nat) && skipCString(nat)) {
                    const uint32_t flags = streamU32(nat);
                    bool ok = true;
                    // Both bits are needed: 0x30000 passes, 0x10000 does not. Without them, or
                    // when a string or the seek fails, the second file stays empty but is still
                    // the child handed on.
                    if ((flags & 0x30000) == 0x30000) {
                        const uint32_t skipLen = streamU32(nat);
                        // The length is limited before the cast because long has only 32 bits on
                        // some platforms, where a larger value would turn negative.
                        ok = skipLen <= static_cast<uint32_t>(INT32_MAX) &&
                             VYR_2OLEseekStream(nat, static_cast<long>(skipLen), 1) >= 0;
                        if (ok) {
                            const uint32_t dataLen = streamU32(nat);
                            if (!copyStream(nat, f, dataLen))
                                *status = QF_ERR_IO;
                        }
                    }
                }
            }
            // A close error matters only if the file is going to be read as the child document.
            if (VYR_FileClose(f) != 0 && kind == Child::Second)
                *status = QF_ERR_IO;
        }
        VYR_2OLEcloseStream(nat);
    }
    VYR_2OLEclose(ole);
    return kind;
}

int64_t outputPosition(const WpsCtx* c)
{
    if (c->streamOut)
        return c->os ? static_cast<int64_t>(c->os->tellp()) : -1;
    if (c->out) {
        // Buffered output is flushed so that what this document has written is in the file before
        // the child's converter adds to it.
        std::fflush(c->out);
        return static_cast<int64_t>(std::ftell(c->out));
    }
    return -1;
}

// With kOpt1GoOn the failure is stored in oleStatus, where a later one replaces it, and the caller
// sees success. Otherwise the code travels up through the object readers.
int keepOrReturn(WpsCtx* c, int r)
{
    if (r == 0)
        return 0;
    if (c->option1() & kOpt1GoOn) {
        c->oleStatus = r;
        return 0;
    }
    return r;
}

// A child document that could not be converted is left out alone for a
// caller that did not ask to go on after failures: one bad object must not
// take the document's text and answer away. Its code goes to the log and,
// once, to the callback; a limit it reached still ends the document.
bool failsAlone(WpsCtx* c, int r)
{
    // The range test relies on the child codes being numbered in sequence from QF_CHILD_UNKNOWN to
    // QF_CHILD_NO_TEXT.
    if ((c->option1() & kOpt1GoOn) || r < QF_CHILD_UNKNOWN || r > QF_CHILD_NO_TEXT)
        return false;
    vyr_logfprintf(c->ti->Option, c->log,
                   "embedded object failed with %d; the document goes on without it\r\n", r);
    if (c->cb) {
        LDVYR_OLEERR e;
        std::memset(&e, 0, sizeof e);
        e.LevNum = c->parentFen ? c->parentFen->NestLevel : 0;
        std::snprintf(e.DtctResult, sizeof e.DtctResult, "%s", "kswps");
        e.ErrCode = r;
        c->cb(&e);
    }
    return true;
}

} // namespace

// Copies the payload to a temporary file, unwraps it if it is a compound file, has the dispatcher
// convert the result into the shared output, and then brings the byte count up to date. Paths that
// leave before the copy skip len bytes, so the source does not stop inside the payload.
int WPSWriteOle(Source& s, uint64_t len, WpsCtx* c)
{
    // Every embedded object is counted, converted or not, so ChildNo below is the object's
    // zero-based position in the document.
    c->oleCount = static_cast<uint16_t>(c->oleCount + 1);
    const uint32_t o1 = c->option1();
    // Refusal wins over extraction when both options are set, and it is the only one of the two
    // cases that reports an error.
    if (!(o1 & kOpt1Extract) || (o1 & kOpt1Refuse)) {
        s.skip(len);
        return (o1 & kOpt1Refuse) ? QF_ERR_EMBED_REFUSED : 0;
    }
    if (len > s.remaining() || c->oleConverted >= kMaxEmbedded) {
        // A payload longer than its stream (damage), or one too many:
        // passed over.
        s.skip(len);
        return 0;
    }
    ++c->oleConverted;
    // Both live until the function returns, because child points into one of their names and the
    // file must exist while the dispatcher reads it.
    TempFile first, second;
    if (!first.create(c, true)) {
        s.skip(len);
        return keepOrReturn(c, QF_ERR_IO);
    }
    if (!copyToFile(s, len, first.name()))
        return keepOrReturn(c, QF_ERR_IO);
    int status = 0;
    const Child kind = unwrap(c, first.name(), second, &status);
    if (status != 0)
        return keepOrReturn(c, status);
    if (kind == Child::None)
        return 0;
    const char* child = kind == Child::Second ? second.name() : first.name();

    FEN own;
    std::memset(&own, 0, sizeof own);
    FEN* fen = c->parentFen;
    // Without a parent's record, a zeroed local one carries the child number, the output path for
    // file output and the log handle.
    if (!fen) {
        fen = &own;
        own.ChildNo = c->oleCount - 1;
        if (c->fileOut)
            std::snprintf(own.OutPath, sizeof own.OutPath, "%s", c->outPath.c_str());
        own.LogHandle = c->log;
    }
    // The child starts from this document's count, so its own count is a running total and not
    // just its share.
    fen->OutBytes = static_cast<int64_t>(c->outBytes);
    const int64_t before = outputPosition(c);
    int r = 0;
    if (c->streamOut)
        r = VYR_GetInsertFileTextStreamWithErrCallback(child, c->os, c->ti, fen, c->cb);
    else if (c->fileOut)
        r = VYR_GetInsertFileTextWithErrCallback(child, c->out, c->ti, fen, c->cb);
    const int64_t after = outputPosition(c);
    if (c->option() & QF_OPT_LIMIT) {
        // The child's output counts against Size: its own count when it
        // kept one, else what it added to the shared output.
        uint64_t total = c->outBytes;
        if (fen->OutBytes > 0)
            total = std::max<uint64_t>(total, static_cast<uint64_t>(fen->OutBytes));
        if (before >= 0 && after > before)
            total = std::max<uint64_t>(total, c->outBytes + static_cast<uint64_t>(after - before));
        // The larger figure is taken, not the sum, so the child is not counted twice. With 100
        // bytes before, an unchanged OutBytes of 100 and an output grown by 60, the total is 160.
        c->outBytes = total;
        const uint64_t size = c->ti->Size > 0 ? static_cast<uint64_t>(c->ti->Size) : 0;
        // A total equal to Size is over only if the child itself reported the limit, which means
        // it had more to write.
        if (c->outBytes >= size)
            c->sizeOver = c->sizeOver || c->outBytes > size || r == QF_ERR_LIMIT;
    }
    // Reaching the limit inside the child is not a failure: it is recorded as a cut in sizeOver
    // and the status is cleared.
    if (r == QF_ERR_LIMIT || r == QF_CHILD_LIMIT) {
        c->sizeOver = true;
        r = 0;
    }
    // General codes from the dispatcher become child codes before failsAlone(), which recognises a
    // child's failure by its code range.
    if (r == QF_ERR_ENCODING)
        r = QF_CHILD_UNKNOWN;
    else if (r == QF_ERR_NO_ENTRY)
        r = QF_CHILD_OPEN;
    if (failsAlone(c, r))
        return 0;
    return keepOrReturn(c, r);
}

} // namespace vyrkswps
