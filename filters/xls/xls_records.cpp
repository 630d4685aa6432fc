// The record reader and the record walk: the workbook stream (or a whole
// BIFF2-4 record file) is in memory; each record is copied into recData,
// CONTINUE records are handed to the handler of the record they continue,
// the nested substreams (globals, worksheets, charts) are tracked on a
// stack of record types, and each record reaches its handler.
#include "xls_internal.h"

#include <algorithm>
#include <cstdio>

namespace vyrxls {

namespace {

enum : uint16_t {
    kRecInteger2 = 0x0002,
    kRecNumber2 = 0x0003,
    kRecLabel2 = 0x0004,
    kRecBoolErr2 = 0x0005,
    kRecFormula = 0x0006,
    kRecString2 = 0x0007,
    kRecBof2 = 0x0009,
    kRecEof = 0x000A,
    kRecHeader = 0x0014,
    kRecFooter = 0x0015,
    kRecNote = 0x001C,
    kRecDateMode = 0x0022,
    kRecFormat2 = 0x001E,
    kRecFilePass = 0x002F,
    kRecContinue = 0x003C,
    kRecCodePage = 0x0042,
    kRecObj = 0x005D,
    kRecBoundSheet = 0x0085,
    kRecCountry = 0x008C,
    kRecMulRk = 0x00BD,
    kRecRString = 0x00D6,
    kRecXf = 0x00E0,
    kRecDrawingGroup = 0x00EB,
    kRecDrawing = 0x00EC,
    kRecDrawingSel = 0x00ED,
    kRecSst = 0x00FC,
    kRecLabelSst = 0x00FD,
    kRecTxo = 0x01B6,
    kRecNumber = 0x0203,
    kRecLabel = 0x0204,
    kRecBoolErr = 0x0205,
    kRecString = 0x0207,
    kRecIndex = 0x020B,
    kRecRk = 0x027E,
    kRecFormula4 = 0x0406,
    kRecBof4 = 0x0409,
    kRecFormat = 0x041E,
    kRecXf4 = 0x0443,
    kRecBof = 0x0809
};

bool isDrawing(uint16_t type)
{
    return type == kRecDrawingGroup || type == kRecDrawing || type == kRecDrawingSel;
}

// Reads the next record; endCode is what the end of data gives.
int readRecord(COMDT* c, bool skipIndexRepeats, int endCode)
{
    // The unread tail of a drawing record joins the drawing data that
    // continues it: it is set aside before the window moves.
    size_t kept = 0;
    if (c->flags & kFlagKeepTail) {
        c->flags &= ~kFlagKeepTail;
        if (c->keepFrom < c->recLen) {
            kept = static_cast<size_t>(c->recLen - c->keepFrom);
            std::memmove(c->recData.joined().data(), c->recData.data() + c->keepFrom, kept);
        }
        c->keepFrom = 0;
    }
    StreamWindow& in = c->input;
    if (!EnsureInput(c, 4))
        return endCode;
    const uint64_t at = in.offset - (in.end - in.start);
    const uint16_t type = Le16(&in.buf[in.start]);
    const uint16_t len = Le16(&in.buf[in.start + 2]);
    in.start += 4;
    // A record the data holds is read whatever its length (writers of the
    // older versions pass the longest record the format names; one type
    // the walk does not know is passed over). One that passes the end of
    // the data is a record cut short and ends the data below.
    if (skipIndexRepeats && type == kRecIndex && len > 4) {
        while (EnsureInput(c, 4) && Le16(&in.buf[in.start]) == type &&
               Le16(&in.buf[in.start + 2]) == len)
            in.start += 4;
    }
    if (!EnsureInput(c, len)) {
        // The file was cut off or the length is damaged: no record after
        // this one can be found, and those before it stand.
        c->cut.met = true;
        c->cut.type = type;
        c->cut.len = len;
        c->cut.at = at;
        c->cut.held = in.end - in.start;
        return endCode;
    }
    // The tail is dropped by any record but drawing data, and so is the
    // rest of a drawing atom that was being passed over.
    const bool drawingData = type == kRecContinue || isDrawing(type);
    if (!drawingData) {
        c->drawSkip = 0;
        kept = 0;
    }
    if (kept > 0) {
        // The kept tail is at most the buffer less the longest record the
        // format names; a longer record makes room for itself.
        if (kept + len > c->recData.joined().size())
            c->recData.joined().resize(kept + len);
        std::memcpy(c->recData.joined().data() + kept, &in.buf[in.start], len);
        c->recData.point(c->recData.joined().data());
    } else {
        // Most records are read where they stand in the window.
        c->recData.point(in.buf.data() + in.start);
    }
    in.start += len;
    c->recType = type;
    c->recLen = static_cast<int32_t>(kept + len);
    return QF_OK;
}

bool isCellRecord(const COMDT* c, uint16_t type)
{
    if (c->biffVersion == kBiff2)
        return type >= kRecInteger2 && type <= kRecFormula;
    switch (type) {
    case kRecFormula:
    case kRecFormula4:
    case kRecRString:
    case kRecLabelSst:
    case kRecNumber:
    case kRecLabel:
    case kRecBoolErr:
    case kRecRk:
        return true;
    default:
        return false;
    }
}

// The handler of one record, dispatched as type.
int dispatch(COMDT* c, uint16_t type)
{
    if (isCellRecord(c, type)) {
        if (c->recLen < 4)
            return QF_OK;
        int rc = WriteCell(c, Le16(&c->recData[0]), Le16(&c->recData[2]));
        if (rc != QF_OK)
            return rc;
    }
    // A BIFF2 worksheet: its cell records have numbers of their own, and
    // FORMULA and STRING a layout of their own.
    if (c->biffVersion == kBiff2) {
        switch (type) {
        case kRecInteger2:
        case kRecNumber2:
        case kRecLabel2:
        case kRecBoolErr2:
        case kRecFormula:
            return Biff2Cell(c, type);
        case kRecString2:
            return Biff2String(c);
        default:
            break;
        }
    }
    switch (type) {
    case kRecFormula:
    case kRecFormula4:
        return Formula(c);
    case kRecEof:
        if (c->sheets.size() == 1) {
            int rc = write0aSheetName(c);
            if (rc != QF_OK)
                return rc;
        }
        if (c->bofDepth > 0)
            c->bofDepth--;
        return QF_OK;
    case kRecHeader:
    case kRecFooter:
        return c->recLen != 0 ? func_Header_Footer(c) : QF_OK;
    case kRecNote:
        return Note(c);
    case kRecDateMode:
        if (c->recLen >= 2)
            c->date1904 = Le16(&c->recData[0]) == 1;
        return QF_OK;
    case kRecFilePass:
        // The decrypting reader hands the workbook back with FILEPASS
        // retyped, so one that still stands could not be decrypted.
        return QF_ERR_PASSWORD;
    case kRecCodePage:
        if (c->recLen >= 2) {
            c->codePage = Le16(&c->recData[0]);
            if (std::strcmp(c->tiCopy.GroupName, "ISO-8859-1") == 0)
                c->codePage = 1252;
        }
        return QF_OK;
    case kRecObj:
        return Obj(c);
    case kRecBoundSheet:
        return BoundSheet(c);
    case kRecCountry:
        if (c->recLen >= 4)
            c->country = Le16(&c->recData[2]);
        return QF_OK;
    case kRecMulRk:
        return MulRkRec(c);
    case kRecRString:
        return RString(c);
    case kRecXf:
    case kRecXf4:
        return AddXf(c);
    case kRecDrawingGroup:
    case kRecDrawing:
    case kRecDrawingSel:
        return Msodrawing(c);
    case kRecSst:
        return AddSst(c);
    case kRecLabelSst:
        return LabelSst(c);
    case kRecTxo:
        if (c->flags & kFlagContinued)
            return Txo(c);
        TxoFirst(c);
        return QF_OK;
    case kRecNumber:
    case kRecRk:
        return NumberRec(c);
    case kRecLabel:
        return Label(c);
    case kRecBoolErr:
        return c->recLen >= 8 ? BoolerrRec(c, c->recData[6], c->recData[7]) : QF_OK;
    case kRecString:
        return String(c);
    case kRecBof2:
        // Only a plain record file holds a BIFF2 worksheet.
        if (c->formatCode == kRecordFile && !(c->flags & kFlagVersionKnown)) {
            c->biffVersion = kBiff2;
            c->flags |= kFlagVersionKnown;
        }
        return QF_OK;
    case kRecFormat2:
        return c->formatCode == kRecordFile ? AddFormat(c) : QF_OK;
    case kRecBof4:
        c->biffVersion = 4;
        c->flags |= kFlagBiff4Bof;
        return QF_OK;
    case kRecFormat:
        return AddFormat(c);
    case kRecBof:
        return BofRec(c);
    default:
        return QF_OK;
    }
}

class Walker
{
public:
    Walker(COMDT* c, bool page) : c_(c), page_(page) { stack_.push_back(0); }

    int run()
    {
        c_->flags |= kFlagLittleEndian;
        LogLine(c_, "Begin Reading Record at GetText0\n");
        if (c_->walkLimit())
            c_->stepCount = 0;
        c_->cut = COMDT::CutRecord();
        for (;;) {
            int rc = c_->readRecord(c_);
            if (rc == QF_ERR_READ || rc == -1) {
                // A workbook the cut left without a cell is damaged, not
                // one without text.
                return tellCut() && !(c_->flags & kFlagTextWritten) ? QF_ERR_FORMAT : QF_OK;
            }
            if (rc != QF_OK)
                return rc;
            if (page_) {
                if (c_->walkLimit() && ++c_->stepCount > QF_WALK_LIMIT)
                    return QF_OK;
                const bool handled =
                    c_->recType == kRecBof || c_->sheetPos == 0 || c_->sheetPos == c_->pageWanted;
                if (!handled)
                    continue;
            }
            if ((rc = handle()) != QF_OK)
                return rc;
            if (lastSheet_)
                return QF_OK;
            if (page_ && c_->sheetPos > c_->pageWanted)
                return QF_OK;
        }
    }

private:
    // A record cut short by the end of the data ended the walk: what it
    // held, and whatever came after it, is lost to the text. Whether one did.
    bool tellCut()
    {
        if (!c_->cut.met)
            return false;
        char line[256];
        std::snprintf(line, sizeof line,
                      "The record of type 0x%04X at offset %llu states %u bytes, but the data "
                      "ends %llu bytes after its header: the cells before it are kept, the "
                      "record and anything after it are lost.",
                      c_->cut.type, static_cast<unsigned long long>(c_->cut.at), c_->cut.len,
                      static_cast<unsigned long long>(c_->cut.held));
        LogLine(c_, line);
        LogLine(c_, "\n");
        VYR_ReportDamage(c_->callback, c_->fen, kEngineTag, line);
        return true;
    }

    uint32_t top() const { return stack_.back(); }
    void pop()
    {
        if (stack_.size() > 1)
            stack_.pop_back();
        else
            stack_.back() = 0;
    }

    int keepStack(uint16_t type)
    {
        if (type == kRecBof) {
            if (stack_.size() >= kMaxDepth)
                return QF_ERR_FORMAT;
            stack_.push_back(0);
        } else if (type == kRecEof) {
            if (top() == kRecTxo && stack_.size() > 1)
                pop();
            if (stack_.size() > 1)
                pop();
            if (top() == kRecTxo)
                pop();
        } else if (type == kRecTxo) {
            if (stack_.size() >= kMaxDepth)
                return QF_ERR_FORMAT;
            stack_.push_back(kRecTxo);
        } else if (top() == kRecTxo && (type != kRecContinue || TxoComplete(c_))) {
            pop();
        }
        return QF_OK;
    }

    int handle()
    {
        const uint16_t type = c_->recType;
        int rc;
        // The shared-string table is finished by the first record that does
        // not continue it, also when that record closes the substream.
        if (type != kRecContinue && top() == kRecSst && (rc = GetSstPos(c_)) != QF_OK)
            return rc;
        rc = keepStack(type);
        if (rc != QF_OK)
            return rc;
        bool chartEnd = false;
        if (c_->flags & kFlagChart) {
            if (type != kRecBof && type != kRecEof)
                return QF_OK;
            if (type == kRecEof) {
                c_->flags &= ~kFlagChart;
                chartEnd = true;
            }
        }
        if (type == kRecEof && !chartEnd &&
            c_->worksheetBofCount >= static_cast<int>(c_->sheets.size()))
            lastSheet_ = true;
        uint16_t as = type;
        if (type == kRecContinue) {
            c_->flags |= kFlagContinued;
            if (c_->recLen >= kMaxContinued) {
                c_->recLen = 0;
                stack_.back() = kRecContinue;
                return QF_OK;
            }
            as = static_cast<uint16_t>(top());
        } else {
            c_->flags &= ~kFlagContinued;
            if (type != kRecEof && type != kRecBof && type != kRecObj)
                stack_.back() = type;
        }
        rc = dispatch(c_, as);
        if (rc == QF_OK)
            return rc;
        if (as == kRecObj || as == kRecNote) {
            if (page_)
                return QF_OK;
            if (as == kRecObj && (c_->option & QF_OPT_EMBED) && (c_->option & QF_OPT_GO_ON) &&
                rc != QF_ERR_LIMIT) {
                c_->lastChildFailure = rc;
                return QF_OK;
            }
        }
        return rc;
    }

    COMDT* c_;
    bool page_;
    bool lastSheet_ = false;
    std::vector<uint32_t> stack_;
};

} // namespace

int ReadRec5(COMDT* c)
{
    return readRecord(c, true, QF_ERR_READ);
}

int ReadRec4(COMDT* c)
{
    return readRecord(c, false, -1);
}

double GetDouble(const uint8_t* p)
{
    uint64_t bits = 0;
    for (int k = 7; k >= 0; --k)
        bits = (bits << 8) | p[k];
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

int Exc_GetCountry(COMDT* c)
{
    int rc;
    for (;;) {
        rc = c->readRecord(c);
        if (rc != QF_OK)
            break;
        if (c->recType == kRecCountry) {
            if (c->recLen >= 4)
                c->country = Le16(&c->recData[2]);
            break;
        }
    }
    RewindInput(c);
    c->recLen = 0;
    c->flags &= ~kFlagKeepTail;
    if (rc == QF_ERR_READ || rc == -1)
        return QF_OK;
    return rc;
}

int GetText0(COMDT* c)
{
    int rc = Exc_GetCountry(c);
    if (rc != QF_OK)
        return rc;
    return Walker(c, false).run();
}

int GetPageWalk(COMDT* c)
{
    LogLine(c, "Loop Begin For Record Reading at GetPageText\n");
    return Walker(c, true).run();
}

} // namespace vyrxls
