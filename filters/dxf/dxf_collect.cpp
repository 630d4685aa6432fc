// Collection of what the drawing's walk finds: texts with their position,
// block and layer; inserts, dimensions and layers for the resolution at
// the end; and the data of embedded objects, which go to the dispatcher
// as soon as an object's data end.
#include "dxf_internal.h"
#include "vyr_txif.h"

#include <cstring>

namespace vyrdxf {

namespace {

// Accepts up to 65534 bytes: 65534 + 1 equals kMaxString and passes, while 65535 bytes give
// QF_ERR_FORMAT.
int checkLength(size_t n)
{
    // A string's capacity, its NUL included, is 16 bits wide.
    return n + 1 > kMaxString ? QF_ERR_FORMAT : QF_OK;
}

double numberOf(const DxfContext* c, const std::string& v)
{
    if (c->B->binary)
        return v.size() >= 8 ? GetDbl(reinterpret_cast<const uint8_t*>(v.data())) : 0.0;
    return ParseDouble(v.c_str());
}

// Maps the coordinate codes to an index into Pos, RefPos or CurPoint. Callers take -1 to mean "not
// a coordinate" and leave their point alone.
int axisOf(int32_t code)
{
    switch (code) {
    case 10:
        return 0;
    case 20:
        return 1;
    case 30:
        return 2;
    default:
        return -1;
    }
}

// Builds one pool entry from the context's current point, block, layer and section. With texts
// false, as for an insert, v alone becomes the text and anything pending stays where it is. On an
// error nothing is pushed.
int procPoint(DxfContext* c, std::vector<DxfPoint>& pool, const std::string& v, bool texts)
{
    DxfPoint p;
    for (int i = 0; i < 3; ++i)
        p.Pos[i] = p.RefPos[i] = c->CurPoint[i];
    bool cut = false;
    if (texts) {
        // The pending chunks move into this text and the cut flag is reset with them, so the next
        // text starts from nothing.
        p.Text.swap(c->PendingText);
        c->PendingText.clear();
        cut = c->PendingCut;
        c->PendingCut = false;
    }
    // Once a chunk was cut, the closing part is dropped too; joining it would put text after a
    // gap.
    if (!cut)
        AppendBounded(c, p.Text, v);
    // The value of an xref block is kept as read. ProcCont clears XrefBlock only after this call,
    // so the flag still describes the text at hand.
    if (!c->EF.XrefBlock) {
        int st;
        if ((st = RemoveAttrib(c, p.Text)) != QF_OK)
            return st;
        if (c->B->utf8 && (st = ChangePageCode(c, p.Text)) != QF_OK)
            return st;
    }
    p.BlockName = c->CurBlock.Name;
    p.LayerName = c->CurLayer.Name;
    p.Section = c->Sec;
    pool.push_back(std::move(p));
    return QF_OK;
}

// Any other character counts as 0, so a bad digit still yields a byte and the bytes after it keep
// their places: "4G" gives 64.
int hexValue(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return 0;
}

// The temporary file of embedded objects, made on the first object and
// reused, emptied, for every later one.
int ensureTemp(DxfContext* c)
{
    if (!c->OleTmpMade) {
        const char* made;
        // The name is derived from the output path when writing a file, and from the source path
        // when writing to a stream.
        if (c->Option1 & QF_OPT1_TMPNAM1) {
            const std::string& base = c->TxtFlag ? c->OutPath : c->SrcPath;
            made = VYR_ASC_tmpnam1(base.c_str(), c->OleTmpName);
        } else {
            made = VYR_ASC_tmpnam(c->OleTmpName);
        }
        if (!made)
            return QF_ERR_OPEN_INPUT;
        // Set before the file is opened, so that CloseOleTemp removes the name even if the opening
        // below fails.
        c->OleTmpMade = true;
    }
    if (!c->OleTmpFile) {
        // The mode "wb+" truncates. HandOverObject closes the file and clears the handle after
        // each object, so coming here again is what empties it.
        c->OleTmpFile = VYR_FileOpen(c->OleTmpName, "wb+");
        if (!c->OleTmpFile)
            return QF_ERR_OPEN_INPUT;
        Log(c, "\nopened Olefile!");
    }
    return QF_OK;
}

// Clearing OleClass stops readText from sending value lines to OleValue. Clearing the count makes
// ProcOleCont skip the leading data of the next object again.
void endObject(DxfContext* c)
{
    c->EF.OleClass = 0;
    c->OleHexCount = 0;
}

} // namespace

// Takes the value lines while TakeText is set. Codes other than 1 and 2 only add to PendingText;
// code 1 or 2 closes the text. Code 3 with "abc", code 3 with "def" and code 1 with "g" give a
// single pool entry "abcdefg".
int ProcCont(DxfContext* c, const std::string& v, int32_t code)
{
    EntityFlags& e = c->EF;
    // The prefix replaces whatever was pending, so the resulting text begins with "Xref " followed
    // by the value.
    if (e.XrefBlock) {
        c->PendingText = "Xref ";
        c->PendingCut = false;
    }
    int st = QF_OK;
    if (code != 1 && code != 2) {
        // MTEXT chunks come first and the closing code-1 part last. A text
        // longer than a collected string holds is legitimate: it keeps what
        // fits, as an overlong line keeps its first bytes, and the drawing
        // goes on.
        if (!c->PendingCut && !AppendBounded(c, c->PendingText, v))
            c->PendingCut = true;
    } else if (code == 2 && e.IsInsert) {
        st = procPoint(c, c->BlockInsertPool, v, false);
    } else {
        // Taken before the push, so it is the index of the entry about to be added. Later texts of
        // the same entity leave it alone, and TakePoint starts from it.
        if (e.FirstText < 0)
            e.FirstText = static_cast<int64_t>(c->TextPool.size());
        st = procPoint(c, c->TextPool, v, true);
    }
    // Copied before the flags are cleared below, so it can still be told afterwards that the text
    // came from an attribute or its definition.
    e.FromAttrib = e.IsAttrib;
    e.FromAttDef = e.IsAttDef;
    // Only a closing code ends the collection; after a chunk TakeText stays set, so the next value
    // comes here as well.
    if (code == 1 || code == 2) {
        e.TakeText = 0;
        e.XrefBlock = 0;
        e.IsAttrib = 0;
        e.IsAttDef = 0;
    }
    return st;
}

// Whatever was pending goes with the text. FirstText is not moved back; if it now equals the
// pool's size, the loop in TakePoint simply covers no entry.
void DropLastText(DxfContext* c)
{
    if (!c->TextPool.empty()) {
        c->TextPool.pop_back();
        c->PendingText.clear();
        c->PendingCut = false;
    }
}

// Fills the pool's last entry and adds one only when the pool is empty. Kinds 1 and 2 differ in
// the flag alone, kind 3 also records the block's name, and any other kind sets just the name. A
// name that is too long leaves the pool untouched.
int ProcDimInfo(std::vector<PairEntry>& pool, const std::string& name, const PairEntry& block,
                int kind)
{
    if (checkLength(name.size()) != QF_OK)
        return QF_ERR_FORMAT;
    if (pool.empty())
        pool.emplace_back();
    PairEntry& e = pool.back();
    e.Name = name;
    switch (kind) {
    case 1:
        e.Flags = 0;
        break;
    case 2:
        e.Flags = 1;
        break;
    case 3:
        e.Name2 = block.Name;
        e.Flags = 0;
        break;
    default:
        break;
    }
    return QF_OK;
}

// Collects one bit per code in the last entry, whatever their order: 11, 21 and 31 together give 1
// + 2 + 4 = 7.
void ProcView(std::vector<PairEntry>& pool, int32_t code)
{
    if (pool.empty())
        return;
    switch (code) {
    case 11:
        pool.back().Flags |= 1;
        break;
    case 21:
        pool.back().Flags |= 2;
        break;
    case 31:
        pool.back().Flags |= 4;
        break;
    default:
        break;
    }
}

// Completes the last insert of the pool, creating one if there is none. Code 2 gives the block
// name, codes 10, 20 and 30 the position; other codes change nothing.
int ProcInsInfo(std::vector<DxfPoint>& pool, int32_t code, const DxfContext* c,
                const std::string& v)
{
    if (pool.empty())
        pool.emplace_back();
    DxfPoint& p = pool.back();
    if (code == 2) {
        if (checkLength(v.size()) != QF_OK)
            return QF_ERR_FORMAT;
        // An empty value does not wipe a block name the entry already has.
        if (!v.empty())
            p.BlockName = v;
        return QF_OK;
    }
    const int axis = axisOf(code);
    if (axis >= 0)
        p.Pos[axis] = p.RefPos[axis] = numberOf(c, v);
    return QF_OK;
}

void ProcCoord(DxfContext* c, double* p, int32_t code, const std::string& v)
{
    const int axis = axisOf(code);
    if (axis >= 0)
        p[axis] = numberOf(c, v);
}

void TakePoint(DxfContext* c, int32_t code, const std::string& v)
{
    ProcCoord(c, c->CurPoint, code, v);
    const int axis = axisOf(code);
    if (axis < 0 || c->EF.FirstText < 0)
        return;
    // The entity's texts run from FirstText to the end of the pool. With FirstText 5 and seven
    // entries, code 20 with "12.5" sets the second coordinate of entries 5 and 6.
    for (size_t i = static_cast<size_t>(c->EF.FirstText); i < c->TextPool.size(); ++i)
        c->TextPool[i].Pos[axis] = c->TextPool[i].RefPos[axis] = c->CurPoint[axis];
}

int PreProcBlockName(PairEntry& e, const std::string& name)
{
    if (checkLength(name.size()) != QF_OK)
        return QF_ERR_FORMAT;
    e.Name = name;
    return QF_OK;
}

// QF_OPT_EMBED wins: the refusal bit counts only while embedding is off.
int ObjectRefused(const DxfContext* c)
{
    if (!(c->Option & QF_OPT_EMBED) && (c->Option & QF_OPT_REFUSE_EMBED))
        return QF_CHILD_OPEN;
    return QF_OK;
}

int OleValue(DxfContext* c, const std::string& v)
{
    if (!(c->Option & QF_OPT_EMBED)) {
        if (c->Option & QF_OPT_REFUSE_EMBED)
            return QF_CHILD_OPEN;
        // With embedding off the data lines are passed over, but code 1 must still end the object,
        // or the lines after it would be taken for its data.
        if (c->GroupCode == 1)
            endObject(c);
        return QF_OK;
    }
    switch (c->GroupCode) {
    case 310:
        return ProcOleCont(c, v);
    case 1:
        return HandOverObject(c);
    default:
        return QF_OK;
    }
}

int ProcOleCont(DxfContext* c, const std::string& chunk)
{
    int st = ensureTemp(c);
    if (st != QF_OK)
        return st;
    // Counts characters as read, not decoded bytes, hence the two limits: 128 bytes are 256 hex
    // digits. An ASCII first chunk of 256 digits is skipped, and the chunk after it is written
    // whole.
    c->OleHexCount += static_cast<int64_t>(chunk.size());
    // The object's leading data (its first chunk) is a header of the
    // drawing's own, not part of the compound file.
    if (c->OleHexCount <= (c->B->binary ? 128 : 256)) {
        VYR_FileSeek(c->OleTmpFile, 0, 0);
        return QF_OK;
    }
    std::string bytes;
    if (c->B->binary) {
        bytes = chunk;
    } else {
        bytes.reserve(chunk.size() / 2 + 1);
        size_t i = 0;
        // Two digits make one byte: "1F" gives 16 * 1 + 15 = 31.
        for (; i + 1 < chunk.size(); i += 2)
            bytes.push_back(static_cast<char>(16 * hexValue(chunk[i]) + hexValue(chunk[i + 1])));
        // An odd last digit becomes a byte of its own: "1FA" gives 0x1F and 0x0A.
        if (i < chunk.size())
            bytes.push_back(static_cast<char>(hexValue(chunk[i])));
    }
    if (!bytes.empty() && VYR_FileWrite(bytes.data(), 1, bytes.size(), c->OleTmpFile) !=
                              static_cast<int>(bytes.size()))
        return QF_ERR_WRITE;
    return QF_OK;
}

namespace {

// One bad object must not keep the drawing's own text from the caller: it
// is left out, logged, and the caller hears of it once.
void objectLeftOut(DxfContext* c, int code)
{
    if (c->logOn() && c->LogFile)
        vyr_logfprintf(c->Option, c->LogFile,
                       "Embedded object failed with %d; the drawing goes on without it.\r\n", code);
    qf_ReportError(c->ErrCallback, nullptr, "dxf", code, QF_OK);
}

} // namespace

int HandOverObject(DxfContext* c)
{
    if (!(c->Option & QF_OPT_EMBED)) {
        endObject(c);
        return ObjectRefused(c);
    }
    // An object without any data chunk has no open file yet; this makes an empty one, so the steps
    // below need no special case.
    int st = ensureTemp(c);
    if (st != QF_OK)
        return st;
    // The file is closed before it is opened by name, so that buffered bytes have reached it. The
    // cleared handle makes the next ensureTemp truncate it.
    VYR_FileClose(c->OleTmpFile);
    c->OleTmpFile = nullptr;
    if (!c->B->binary)
        Log(c, "\ncloseed Olefile!");
    tag_VYR_STORAGE* storage = VYR_2OLEopen(c->OleTmpName);
    if (!storage) {
        if (!(c->Option & QF_OPT_GO_ON))
            objectLeftOut(c, QF_CHILD_OPEN);
        endObject(c);
        return ensureTemp(c);
    }
    FEN fen;
    std::memset(&fen, 0, sizeof fen);
    fen.LogHandle = c->LogFile;
    // Carries the total written so far into the child call; for a stream it is read back
    // afterwards as the new total.
    fen.OutBytes = static_cast<int64_t>(c->Out.WrittenBytes);
    if (c->TxtFlag)
        std::snprintf(fen.OutPath, sizeof fen.OutPath, "%s", c->OutPath.c_str());
    // The object's text always joins this drawing's output: the child gets
    // a copy of the caller's record that says so.
    TEXTINFO_V5 ti = *c->TextInfo;
    ti.Option |= QF_OPT_CONTINUE;
    int child;
    if (c->TxtFlag)
        child = VYR_GetOleTextWithErrCallback(storage, c->Out.TxtFile, &ti, &fen, c->ErrCallback);
    else
        child =
            VYR_GetOleTextStreamWithErrCallback(storage, c->Out.Stream, &ti, &fen, c->ErrCallback);
    VYR_2OLEReportCut(storage, c->ErrCallback, nullptr, "dxf", c->Option, c->LogFile);
    VYR_2OLEclose(storage);
    endObject(c);
    ++c->OleObjects;
    // The child writes to the same file handle, so the file position is the new total. A stream
    // has no such position here and relies on the count in fen. A negative value leaves the old
    // total standing.
    if (c->TxtFlag) {
        const int64_t pos = VYR_FileTell(c->Out.TxtFile);
        if (pos >= 0)
            c->Out.WrittenBytes = static_cast<uint64_t>(pos);
    } else if (fen.OutBytes >= 0) {
        c->Out.WrittenBytes = static_cast<uint64_t>(fen.OutBytes);
    }
    // Reopened before the child's status is looked at, so the next object finds an empty file
    // whatever became of this one.
    if ((st = ensureTemp(c)) != QF_OK)
        return st;
    // The size limit applies to the whole output, so it is passed up and ends the walk. Any other
    // failure concerns this object alone and becomes QF_OK below.
    if (child == QF_OK || child == QF_ERR_LIMIT)
        return child;
    if (!(c->Option & QF_OPT_GO_ON))
        objectLeftOut(c, child);
    return QF_OK;
}

} // namespace vyrdxf
