// Embedded objects: an object on a slide is stored in the document stream
// as a zlib-compressed compound file (ExOleObjStg). It is unpacked into a
// temporary file, whose root storage goes to the dispatcher, which runs the
// object's own filter into the same output.
#include "ppt_internal.h"

#include "vyr_txif.h"

#include <zlib.h>

#include <algorithm>

namespace vyrppt {

namespace {

constexpr size_t kChunk = 64 * 1024;

// A temporary file made exclusively (0600, in the process's private
// folder) by the runtime, removed on every path.
struct TempFile {
    char name[1024] = {};
    bool made = false;
    FILE* file = nullptr;

    ~TempFile()
    {
        closeFile();
        if (made)
            VYR_ASC_remove(name);
    }
    bool closeFile()
    {
        bool ok = true;
        if (file)
            ok = VYR_FileClose(file) == 0;
        file = nullptr;
        return ok;
    }
};

// Unpacks `compressed` bytes at the stream's position into the file, at
// most `room` bytes of output. 0, 12 or 24.
int inflateInto(PPTBUS* b, uint64_t compressed, uint64_t room, FILE* out)
{
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    if (inflateInit(&zs) != Z_OK)
        return QF_ERR_MEMORY;
    std::vector<uint8_t> in(kChunk), buf(kChunk);
    int result = 0;
    int zr = Z_OK;
    while (room > 0 && zr != Z_STREAM_END) {
        if (zs.avail_in == 0) {
            if (compressed == 0)
                break;
            size_t n = static_cast<size_t>(std::min<uint64_t>(compressed, kChunk));
            if (b->OLE_readStream(in.data(), n) != n)
                break;
            compressed -= n;
            zs.next_in = in.data();
            zs.avail_in = static_cast<uInt>(n);
        }
        zs.next_out = buf.data();
        zs.avail_out = static_cast<uInt>(std::min<uint64_t>(room, kChunk));
        zr = inflate(&zs, Z_NO_FLUSH);
        const size_t produced = static_cast<size_t>(zs.next_out - buf.data());
        if (produced > 0 &&
            static_cast<size_t>(VYR_FileWrite(buf.data(), 1, produced, out)) != produced) {
            result = QF_ERR_WRITE;
            break;
        }
        room -= produced;
        if (zr != Z_OK && zr != Z_STREAM_END)
            break; // damaged data: what came out so far is the object
    }
    inflateEnd(&zs);
    return result;
}

} // namespace

int HandOverChild(PPTBUS* b, tag_VYR_STORAGE* storage)
{
    // A child that writes an output of its own names it by this number, so
    // that the files list in the order of the objects: with one number for
    // all, the name claimed second ("-0-1") sorts before the first ("-0").
    if (b->fen)
        b->fen->ChildNo = b->objectsHanded++;
    if (b->options.shareOutput && b->fen)
        b->fen->OutBytes = static_cast<int64_t>(b->bytesWritten);
    int r = 0;
    if (b->streamMode)
        r = VYR_GetOleTextStreamWithErrCallback(storage, b->outStream, b->textInfo, b->fen,
                                                b->errCallback);
    else if (b->oleHandOver == 1)
        r = VYR_GetOleTextWithErrCallback(storage, b->outFile, b->textInfo, b->fen, b->errCallback);
    if (r != 0)
        b->lastChildError = r;
    if (b->options.shareOutput && b->fen)
        b->bytesWritten = static_cast<uint64_t>(std::max<int64_t>(b->fen->OutBytes, 0));
    return r;
}

bool ObjectFailsAlone(PPTBUS* b, int r, int kept)
{
    // The codes of an object that could not be converted, and the object's
    // own record that could not be had; a limit the object reached still
    // ends the walk, and so does a failure of the output or the temporary
    // file.
    const bool ownRecord = b->objectRecordFault != 0;
    b->objectRecordFault = 0;
    if (b->options.continueAfterChild ||
        (!ownRecord && (r < QF_CHILD_UNKNOWN || r > QF_CHILD_NO_TEXT)))
        return false;
    // A caller that did not ask to go on after failures gets the
    // presentation's own answer: one bad object must not take its text.
    b->lastChildError = kept;
    const int code = TransErrorCode(r);
    LogNumber(b, "embedded object failed with %d; the presentation goes on without it\r\n", code);
    qf_ReportError(b->errCallback, b->fen, kEngineTag, code, 0);
    return true;
}

namespace {

// A failure of the object's own record (see objectRecordFault).
int recordFault(PPTBUS* b, int code)
{
    b->objectRecordFault = 1;
    return code;
}

} // namespace

int GetOleText(PPTBUS* b, uint32_t persistId)
{
    if (b->decrypting)
        return 0; // objects of a presentation read with a password are not extracted
    if (b->limitReached && b->options.limitOutput && b->options.shareOutput)
        return QF_ERR_LIMIT;
    uint32_t offset = 0;
    if (!LookupPersist(b, persistId, &offset))
        return recordFault(b, QF_ERR_IO);
    RecordHeader rh;
    int st = ReadRHAt(b, offset, &rh);
    if (st != 0)
        return recordFault(b, st);
    // The decompressed size comes first; the record must hold it and lie
    // inside the stream before anything is made for it.
    if (rh.recType != rtExOleObjStg || rh.recLen < 4 || !b->reaches(b->tell() + rh.recLen))
        return recordFault(b, kDamaged);
    uint8_t sizeField[4];
    if (b->OLE_readStream(sizeField, 4) != 4)
        return recordFault(b, kDamaged);
    const uint64_t decompressed = PPTGetDWord(sizeField, b->swapBytes);
    const uint64_t compressed = rh.recLen - 4ull;

    TempFile tmp;
    char* made = (b->option1 & QF_OPT1_TMPNAM1) ? VYR_ASC_tmpnam1(b->fen, tmp.name)
                                                : VYR_ASC_tmpnam(tmp.name);
    if (!made)
        return QF_ERR_OPEN_OUTPUT;
    tmp.made = true;
    tmp.file = VYR_FileOpen(tmp.name, "wb");
    if (!tmp.file)
        return QF_ERR_OPEN_OUTPUT;

    // The text before the object goes out before the child's.
    if ((st = FlushOutput(b)) != 0)
        return st;
    if (b->options.shareOutput && !b->streamMode && !b->outFile) {
        // The child appends to an output that exists and has its mark.
        if (!OpenOutput(b))
            return QF_ERR_OPEN_OUTPUT;
        int w = WriteBOM(b);
        if (w != 0 && w != QF_ERR_LIMIT)
            return w;
    }
    if ((st = inflateInto(b, compressed, decompressed, tmp.file)) != 0)
        return st;
    if (!tmp.closeFile())
        return QF_ERR_OPEN_OUTPUT;
    tag_VYR_STORAGE* storage = VYR_2OLEopen(tmp.name);
    if (!storage)
        return QF_CHILD_OPEN; // also when the object was stored uncompressed

    LogNumber(b, "begin OLE ref %d\r\n", static_cast<int>(persistId));
    int r = HandOverChild(b, storage);
    LogNumber(b, "finish OLE ref %d ", static_cast<int>(persistId));
    LogNumber(b, "return %d\r\n", r);
    VYR_2OLEReportCut(storage, b->errCallback, b->fen, kEngineTag, b->option, b->logHandle);
    if (VYR_2OLEclose(storage) == 0)
        return QF_ERR_IO;
    if (r == QF_ERR_LIMIT) {
        // The shared output is full; the next write of the walk meets it.
        if (b->options.shareOutput)
            b->limitReached = 1;
        return 0;
    }
    return r;
}

} // namespace vyrppt
