/*
 * Holds the helpers that decode the option word, pass a failure through the caller's callback,
 * translate a child's status for its parent and put a status into words. They keep no state
 * between calls, and each result depends only on the arguments and, in qf_ReportError, on the
 * callback's answer. Only qf_DecodeOptions relies on another helper, GetSeparator, so both give
 * the same line-end kind for the same bits.
 */
#include "vyr_protocol.h"

extern "C" {

int GetSeparator(uint32_t option)
{
    static const uint32_t bits[] = {QF_OPT_LINEEND_1, QF_OPT_LINEEND_2, QF_OPT_LINEEND_3,
                                    QF_OPT_LINEEND_4, QF_OPT_LINEEND_5};
    // The table runs from the lowest bit up and the first hit returns, which makes the lowest bit
    // win: 0x30 misses 0x8, hits 0x10 at i = 1 and gives 2.
    for (int i = 0; i < 5; ++i)
        if (option & bits[i])
            return i + 1;
    return 1;
}

void qf_DecodeOptions(uint32_t option, QF_OPTIONS* out)
{
    out->ExtractObjects = (option & QF_OPT_EMBED) != 0;
    // ExtractObjects must be set before this line and the next two, which read it back from out.
    // 0x3000 therefore gives extract 1 and refuse 0, and 0xC000 leaves all four flags 0.
    out->RefuseObjects = !out->ExtractObjects && (option & QF_OPT_REFUSE_EMBED) != 0;
    out->ContinueParent = out->ExtractObjects && (option & QF_OPT_CONTINUE) != 0;
    out->GoOnAfterChildError = out->ExtractObjects && (option & QF_OPT_GO_ON) != 0;
    out->LineEndKind = GetSeparator(option);
    out->LimitOn = (option & QF_OPT_LIMIT) != 0;
    out->Log = (option & QF_OPT_LOG) != 0;
    out->WalkLimit = (option & QF_OPT_WALK_LIMIT) != 0;
}

int qf_LimitOn(const TEXTINFO_V5* ti)
{
    // Only the bit decides, not the value of Size; a null record means no limit.
    return ti && (ti->Option & QF_OPT_LIMIT) != 0;
}

int qf_ReportError(OleErrCallback cb, const FEN* parent, const char* engineTag, int code,
                   int lastChildResult)
{
    if (code == 0 || code == lastChildResult)
        return code;
    if (!cb)
        return code;
    // A missing parent counts as below level 3, so 4005 then goes up without a report.
    if (code == QF_CHILD_LIMIT && (!parent || parent->NestLevel < 3))
        return code;
    // Zeroing leaves DtctResult an empty string when no tag is given.
    LDVYR_OLEERR err = {};
    err.LevNum = parent ? parent->NestLevel : 0;
    if (engineTag) {
        size_t i = 0;
        // Stops at 255 characters to keep the last byte for the terminator.
        for (; engineTag[i] && i < sizeof err.DtctResult - 1; ++i)
            err.DtctResult[i] = engineTag[i];
        err.DtctResult[i] = '\0';
    }
    err.ErrCode = code;
    // err lives on this stack frame, so a callback that wants to keep the report has to copy it.
    int answer = cb(&err);
    if (answer == 0 && code != QF_ERR_LIMIT)
        return 0;
    return code;
}

int qf_MapChildStatus(int s)
{
    // Mapping twice gives the same answer as mapping once, so a status can climb several nesting
    // levels unchanged: 3001 becomes 4002, and 4002 stays 4002.
    switch (s) {
    case QF_OK:
    case QF_ERR_LIMIT:
    case QF_CHILD_LIMIT:
    case QF_CHILD_LIMIT2:
    case QF_LIMIT_6005:
        return s;
    case QF_ERR_ENCODING:
    case QF_CHILD_UNKNOWN:
        return QF_CHILD_UNKNOWN;
    case QF_ERR_NO_FILTER:
    case QF_ERR_NO_ENTRY_DOC:
    case QF_ERR_NO_ENTRY:
    case QF_ERR_OPEN_INPUT:
    case QF_CHILD_OPEN:
        return QF_CHILD_OPEN;
    case QF_ERR_PASSWORD:
    case QF_CHILD_PASSWORD:
    case QF_PDF_PASSWORD:
    case QF_PDF_PASSWORD1:
    case QF_ACCESS_DENIED:
        return QF_CHILD_PASSWORD;
    case QF_ERR_NO_TEXT:
    case QF_CHILD_NO_TEXT:
        return QF_CHILD_NO_TEXT;
    // Also takes 4003 itself, negative values and general failures such as 12 or 24.
    default:
        return QF_CHILD_FAILED;
    }
}

const char* qf_StatusText(int s)
{
    // The answers are string literals, never null, and must not be freed or changed.
    switch (s) {
    case QF_OK: return "success";
    case QF_ERR_MEMORY: return "out of memory";
    case QF_ERR_ARGUMENT: return "bad argument";
    case QF_ERR_OPEN_INPUT: return "input cannot be opened";
    case QF_ERR_OPEN_OUTPUT: return "output cannot be opened or closed";
    case QF_ERR_WRITE: return "write to the output failed";
    case QF_ERR_READ: return "read of the input failed";
    case QF_ERR_NO_FILTER: return "no filter for this file's format";
    case QF_ERR_NO_ENTRY_DOC: return "entry not supported by this filter";
    case QF_ERR_OUTSTREAM: return "output stream cannot be opened";
    case QF_ERR_ENCODING: return "text encoding cannot be detected";
    case QF_ERR_NO_ENTRY: return "entry not supported by this filter";
    case QF_ERR_IO: return "read, seek or conversion failure, or invalid option";
    case QF_ERR_PASSWORD: return "password protected (no or wrong password)";
    case QF_ERR_FORMAT: return "not this filter's format, or damaged";
    case QF_ERR_NO_TEXT: return "the document holds no text";
    case QF_ERR_EMBED_REFUSED: return "embedded objects refused";
    case QF_ERR_LIMIT: return "output cut at the size limit";
    case QF_ERR_WALK_LIMIT: return "walk limit reached";
    case QF_ERR_DECOMPRESS: return "a compressed part fails to decode";
    case QF_TEXT_CUT: return "text cut at a budget (error callback only)";
    case QF_DAMAGE_WARNING: return "damage that cost no text (error callback only)";
    case QF_CHILD_UNKNOWN: return "an embedded object's format cannot be recognised";
    case QF_CHILD_OPEN: return "an embedded object cannot be opened";
    case QF_CHILD_PASSWORD: return "an embedded object is password protected or refused";
    case QF_CHILD_FAILED: return "an embedded object failed";
    case QF_CHILD_NO_TEXT: return "an embedded object gave no text";
    case QF_CHILD_LIMIT:
    case QF_CHILD_LIMIT2: return "an embedded object reached a limit";
    case QF_PDF_PASSWORD:
    case QF_PDF_PASSWORD1:
    case QF_PDF_PASSWORD2: return "a password is needed";
    case QF_ACCESS_DENIED: return "access refused by the document's rights or permissions";
    case QF_LIMIT_6005: return "a limit was reached";
    default: return "unknown status";
    }
}

} // extern "C"
