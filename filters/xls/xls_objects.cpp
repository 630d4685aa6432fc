// Embedded objects in both directions: an OBJ record that names an object
// storage ("MBD" and eight hex digits) hands that storage to the
// dispatcher, whose result joins the workbook's output; and a workbook
// embedded in a parent document arrives here as a storage through
// GetText2WithErrCallback and GetText2StreamWithErrCallback.
#include "xls_internal.h"

#include "vyr_txif.h"

#include <new>

namespace vyrxls {

namespace {

constexpr uint16_t kFtEnd = 0x00;
constexpr uint16_t kFtPictFmla = 0x09;
constexpr uint16_t kFtCmo = 0x15;
constexpr uint16_t kObjPicture = 8;

// The object type and storage number of the current OBJ record (0 when
// it names no storage).
uint32_t storageOf(const COMDT* c, int* type)
{
    const uint8_t* d = c->recData.data();
    const size_t len = static_cast<size_t>(c->recLen);
    uint32_t storage = 0;
    *type = -1;
    if (len >= 4 && Le16(d) == kFtCmo && Le16(d + 2) == 0x12) {
        for (size_t p = 0; len - p >= 4;) {
            const uint16_t ft = Le16(d + p);
            const size_t cb = Le16(d + p + 2);
            const size_t data = p + 4;
            if (ft == kFtEnd || cb > len - data)
                break;
            if (ft == kFtCmo && cb >= 2)
                *type = Le16(d + data);
            else if (ft == kFtPictFmla && cb >= 4)
                storage = Le32(d + data + cb - 4);
            p = data + cb;
        }
        return storage;
    }
    if (len >= 6)
        *type = Le16(d + 4);
    if (len >= 4)
        storage = Le32(d + len - 4);
    return storage;
}

int report(const COMDT* c, int code)
{
    if (!c->callback)
        return code;
    LDVYR_OLEERR err;
    std::memset(&err, 0, sizeof err);
    err.LevNum = c->fen ? c->fen->NestLevel : 0;
    std::snprintf(err.DtctResult, sizeof err.DtctResult, "%s", kEngineTag);
    err.ErrCode = code;
    return c->callback(&err) != 0 ? code : 0;
}

template <class F> int guarded(F&& f) noexcept
{
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return QF_ERR_MEMORY;
    } catch (...) {
        return QF_ERR_IO;
    }
}

// The common set-up of the two storage entries.
int setUpChild(COMDT* c, TEXTINFO_V5* ti, VYR_DOCINFO* di, FEN* parent, OleErrCallback cb)
{
    int rc = InitMem(c);
    if (rc != QF_OK)
        return rc;
    TakeTextInfo(c, ti, di);
    c->inputSize = -1;
    if (parent) {
        c->fen = parent;
        c->fenGiven = 1;
        c->logHandle = parent->LogHandle;
    } else {
        c->fen = &c->ownFen;
        c->fenGiven = 1; // nothing of the call's own to close
    }
    c->callback = cb;
    LogLine(c, "Begin at GetText2\n");
    return QF_OK;
}

// A limit reached by an embedded object still ends the walk.
bool isLimit(int r)
{
    return r == QF_ERR_LIMIT || r == QF_CHILD_LIMIT || r == QF_CHILD_LIMIT2 || r == QF_LIMIT_6005;
}

bool continuing(const COMDT* c)
{
    return (c->option & QF_OPT_EMBED) && (c->option & QF_OPT_CONTINUE);
}

// Opens "Workbook" or "Book" of the storage and reads it whole.
int loadStorage(COMDT* c, tag_VYR_STORAGE* storage)
{
    c->oleHandle = storage;
    c->ownOleHandle = false;
    if (!c->OLE_openStream("Workbook") && !c->OLE_openStream("Book"))
        return QF_ERR_OPEN_INPUT;
    int rc = LoadStream(c);
    c->readRecord = ReadRec5;
    return rc;
}

// The walk of a workbook handed in as a storage and its close: 0 when it
// wrote text, 4004 when it wrote none, else the status that ended it.
int walkStorage(COMDT* c)
{
    int rc = guarded([&] { return GetText0(c); });
    int rc2 = Exc_Close2(c);
    if (rc == QF_OK)
        rc = rc2;
    // Counted after the close, whose flush writes the last of the text.
    if (continuing(c))
        c->fen->OutBytes = c->bytesWritten;
    if (rc == QF_OK && !(c->flags & kFlagTextWritten))
        rc = QF_CHILD_NO_TEXT;
    return rc;
}

} // namespace

int OleStg(COMDT* c)
{
    if (c->formatCode == kRecordFile || c->useDecryptingReader)
        return QF_OK;
    int type;
    const uint32_t number = storageOf(c, &type);
    // An OBJ without a storage (a comment, a chart, a plain picture) is
    // no embedded object.
    if (number == 0 || type != kObjPicture)
        return QF_OK;
    char name[16];
    std::snprintf(name, sizeof name, "MBD%08X", number);
    tag_VYR_STORAGE* storage = VYR_2OLEopenStorage(c->oleHandle, name);
    if (!storage)
        return QF_OK;
    if (!(c->option & QF_OPT_EMBED)) {
        if (!VYR_2OLEcloseStorage(storage))
            return QF_ERR_IO;
        if (c->option & QF_OPT_REFUSE_EMBED) {
            c->flags |= kFlagDiscard;
            return QF_ERR_EMBED_REFUSED;
        }
        return QF_OK;
    }
    const bool shared = continuing(c);
    if (shared) {
        int rc = PutEol(c);
        if (rc == QF_OK)
            rc = TermCodeConv(c);
        if (rc != QF_OK) {
            VYR_2OLEcloseStorage(storage);
            return rc;
        }
        c->fen->OutBytes = c->bytesWritten;
    }
    c->fen->LogHandle = c->logHandle;
    // A child that writes an output of its own names it by this number, so
    // that the files list in the order of the objects: with one number for
    // all, the name claimed second ("-0-1") sorts before the first ("-0").
    if (c->streamMode || c->childCallsEnabled)
        c->fen->ChildNo = c->objectsHanded++;
    int r = QF_OK;
    if (c->streamMode)
        r = VYR_GetOleTextStreamWithErrCallback(storage, c->outStream, c->textInfo, c->fen,
                                                c->callback);
    else if (c->childCallsEnabled)
        r = VYR_GetOleTextWithErrCallback(storage, c->outFile, c->textInfo, c->fen, c->callback);
    if (!VYR_2OLEcloseStorage(storage))
        return QF_ERR_IO;
    if (shared) {
        // The child wrote into the same output: its byte-order mark, when
        // it wrote one, stands for both.
        if (c->fen->OutBytes > c->bytesWritten) {
            c->continuesOutput = 1;
            if (c->convReady)
                c->convState.StartOfOutput = 0;
        }
        c->bytesWritten = c->fen->OutBytes;
    }
    if (r == QF_OK) {
        c->flags |= kFlagTextWritten;
        return QF_OK;
    }
    if (!(c->option & QF_OPT_GO_ON) && !isLimit(r)) {
        // Only a caller that asked to go on after failures gets an
        // object's code back; any other gets the workbook's own answer,
        // so that one bad object cannot take the workbook's text away.
        LogNumber(c, "embedded object failed with %d; the workbook goes on without it\n", r);
        report(c, r);
        return QF_OK;
    }
    c->lastChildFailure = r;
    if (r == QF_CHILD_NO_TEXT)
        return QF_OK;
    if (c->option & QF_OPT_GO_ON)
        return r == QF_ERR_LIMIT ? r : QF_OK;
    c->flags |= kFlagDiscard;
    return r;
}

} // namespace vyrxls

using namespace vyrxls;

extern "C" {

QF_EXPORT int GetText2WithErrCallback(tag_VYR_STORAGE* storage, FILE* parentOutput, TEXTINFO_V5* ti,
                                      VYR_DOCINFO* di, FEN* parent, OleErrCallback cb)
{
    if (!ti)
        return QF_ERR_ARGUMENT;
    COMDT ctx;
    COMDT* c = &ctx;
    int rc = guarded([&] { return setUpChild(c, ti, di, parent, cb); });
    if (rc != QF_OK)
        return rc;
    c->childCallsEnabled = 1;
    if (continuing(c)) {
        c->outFile = parentOutput;
        c->bytesWritten = c->fen->OutBytes;
        if (qf_LimitOn(ti) && c->fen->OutBytes >= ti->Size) {
            FreeAll(c);
            return QF_ERR_LIMIT;
        }
        c->continuesOutput = c->fen->OutBytes != 0 ? 1 : 0;
        if (!parentOutput) {
            Exc_Close2(c);
            return report(c, QF_ERR_OPEN_OUTPUT);
        }
    } else {
        char name[1024];
        if (Fen2Name(c->fen, name) != 0 || !(c->outFile = VYR_FileOpen(name, "wb+"))) {
            FreeAll(c);
            return report(c, QF_ERR_OPEN_INPUT);
        }
        c->ownOutFile = true;
        c->outPath = name;
    }
    if (!storage) {
        Exc_Close2(c);
        return report(c, QF_ERR_OPEN_INPUT);
    }
    rc = guarded([&] { return loadStorage(c, storage); });
    if (rc != QF_OK) {
        Exc_Close2(c);
        return rc == QF_ERR_OPEN_INPUT ? report(c, rc) : rc;
    }
    rc = walkStorage(c);
    if (rc == QF_OK)
        return QF_OK;
    const int failure = c->lastChildFailure;
    if (failure == 0 || !cb)
        return rc;
    if (failure == QF_CHILD_LIMIT && c->fen->NestLevel < 3)
        return (c->option & QF_OPT_GO_ON) ? QF_OK : QF_CHILD_LIMIT;
    if (report(c, failure) != 0)
        return failure;
    return failure == QF_ERR_LIMIT ? QF_ERR_LIMIT : QF_OK;
}

QF_EXPORT int GetText2StreamWithErrCallback(tag_VYR_STORAGE* storage, VYR_OSTREAM* os,
                                            TEXTINFO_V5* ti, VYR_DOCINFO* di, FEN* parent,
                                            OleErrCallback cb)
{
    if (!ti || !os)
        return QF_ERR_ARGUMENT;
    COMDT ctx;
    COMDT* c = &ctx;
    int rc = guarded([&] { return setUpChild(c, ti, di, parent, cb); });
    if (rc != QF_OK)
        return rc;
    c->streamMode = 1;
    c->outStream = os;
    if (continuing(c))
        c->bytesWritten = c->fen->OutBytes;
    if (qf_LimitOn(ti) && continuing(c) && c->fen->OutBytes >= ti->Size) {
        FreeAll(c);
        return QF_ERR_LIMIT;
    }
    c->continuesOutput = c->bytesWritten != 0 ? 1 : 0;
    if (!storage) {
        Exc_Close2(c);
        return report(c, QF_ERR_OPEN_INPUT);
    }
    rc = guarded([&] { return loadStorage(c, storage); });
    if (rc != QF_OK) {
        Exc_Close2(c);
        return rc;
    }
    rc = walkStorage(c);
    if (rc == QF_OK)
        return c->lastChildFailure;
    const int failure = c->lastChildFailure;
    if (failure != 0 && (failure == rc || !cb))
        return failure;
    if (!cb)
        return rc;
    c->lastChildFailure = rc;
    if (report(c, rc) != 0)
        return rc;
    return rc == QF_ERR_LIMIT ? QF_ERR_LIMIT : QF_OK;
}

} // extern "C"
