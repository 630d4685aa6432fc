// The IGES record reader: the source as 80-column records with one line
// end, which the first record fixes, and the check of the five sections
// and their sequence numbers before any text is taken.
#include "igs_internal.h"

#include <algorithm>
#include <cstring>

namespace vyrigs {

namespace {

constexpr size_t kBlock = 4096;
constexpr size_t kRecord = 80;

// Keeps the unread bytes and reads behind them; false when nothing came.
bool refill(IgsContext* c)
{
    const size_t kept = c->ReadLen - c->ReadPos;
    // The unread bytes may overlap their new place at the front, hence memmove.
    if (kept && c->ReadPos)
        std::memmove(c->ReadBuffer.data(), c->ReadBuffer.data() + c->ReadPos, kept);
    c->ReadPos = 0;
    c->ReadLen = kept;
    // A full buffer leaves no room to read into, so this too is reported as nothing came.
    if (kept >= kBlock)
        return false;
    const int got = VYR_FileRead(c->ReadBuffer.data() + kept, 1, kBlock - kept, c->In,
                                 static_cast<long>(kBlock - kept));
    if (got <= 0)
        return false;
    c->ReadLen = kept + static_cast<size_t>(got);
    return true;
}

int rewind(IgsContext* c)
{
    if (VYR_FileSeek(c->In, 0, 0) != 0)
        return QF_ERR_FORMAT;
    // The buffered bytes are dropped before refill, which would otherwise keep them in front of
    // the new ones. An empty source fails here.
    c->ReadLen = c->ReadPos = 0;
    c->EndFlag = 0;
    if (!refill(c))
        return QF_ERR_FORMAT;
    return QF_OK;
}

// Needs the first record at the start of the buffer, as rewind leaves it. Column 80 must be the
// last digit of a sequence number, which shows that the record really is 80 columns wide.
int getEnterCode(IgsContext* c)
{
    const uint8_t* b = c->ReadBuffer.data();
    if (c->ReadLen < kRecord + 1 || b[79] < '0' || b[79] > '9')
        return QF_ERR_FORMAT;
    const uint8_t first = b[80];
    const uint8_t second = c->ReadLen > 81 ? b[81] : 0;
    if (first != 13 && first != 10)
        return QF_ERR_FORMAT;
    c->EnterCode[0] = first;
    if (second == 10 || second == 13) {
        // A CR or LF followed by CR or LF: a two-byte line end.
        c->EnterCode[1] = second;
        c->EnterLen = 2;
    } else {
        c->EnterLen = 1;
    }
    return QF_OK;
}

bool stepOver(IgsContext* c)
{
    // Steps are counted only while the option is set, because && stops before the increment.
    return (c->Option & QF_OPT_WALK_LIMIT) && ++c->StepCount > QF_WALK_LIMIT;
}

// The Terminate record repeats the record count of each section as a letter and seven columns,
// such as "G      4" in columns 9 to 16. Each must equal the last sequence number seen in that
// section.
int checkTerminate(IgsContext* c, const std::string& rec)
{
    if (rec[0] != 'S' || Columns(rec, 2, 8) != c->SCount)
        return QF_ERR_FORMAT;
    if (rec[8] != 'G' || Columns(rec, 10, 16) != c->GCount)
        return QF_ERR_FORMAT;
    if (rec[16] != 'D' || Columns(rec, 18, 24) != c->DCount)
        return QF_ERR_FORMAT;
    if (rec[24] != 'P' || Columns(rec, 26, 32) != c->PCount)
        return QF_ERR_FORMAT;
    return SeqOf(rec) == c->TCount ? QF_OK : QF_ERR_FORMAT;
}

int getSecInfo(IgsContext* c)
{
    c->StepCount = 0;
    // The counts start at 1 because the first record of a section only switches CurSec and must
    // carry number 1. For records 1, 2, 3 the count stays 1, then becomes 2 and 3.
    c->SCount = c->GCount = c->DCount = c->PCount = c->TCount = 1;
    std::string rec;
    for (;;) {
        bool got = false;
        const int st = ReadLine(c, &rec, &got);
        if (st != QF_OK)
            return st;
        // The input ended before the Terminate record.
        if (!got)
            return QF_ERR_FORMAT;
        if (c->logOn())
            vyr_logfprintf(c->Option, c->LogFile, "%s\n", rec.c_str());
        if (stepOver(c))
            return QF_ERR_WALK_LIMIT;
        const char letter = rec[72];
        const int64_t seq = SeqOf(rec);
        if (letter == c->CurSec) {
            int64_t* count = nullptr;
            switch (letter) {
            case 'S':
                count = &c->SCount;
                break;
            case 'G':
                count = &c->GCount;
                break;
            case 'D':
                count = &c->DCount;
                break;
            case 'P':
                count = &c->PCount;
                break;
            case 'T':
                return QF_ERR_FORMAT;
            default:
                break;
            }
            if (count) {
                if (seq != *count + 1)
                    return QF_ERR_FORMAT;
                *count = seq;
            }
        } else {
            c->CurSec = letter;
            if (seq != 1)
                return QF_ERR_FORMAT;
            if (letter == 'T')
                return checkTerminate(c, rec);
        }
        // This record was the last of the input and not the Terminate record, so none can follow.
        if (c->EndFlag)
            return QF_ERR_FORMAT;
    }
}

} // namespace

void Log(IgsContext* c, const char* text)
{
    // The text goes through "%s" so that a percent sign in it is not read as a format.
    if (c->logOn() && c->LogFile)
        vyr_logfprintf(c->Option, c->LogFile, "%s", text);
}

// from and to are columns counted from 1, both included: 74 to 80 reads indexes 73 to 79. A blank
// field gives 0, and reading stops at the first character that is no digit, so "12 3" gives 12.
int64_t Columns(const std::string& rec, size_t from, size_t to)
{
    // An integer field of fixed columns: blanks, a sign, digits.
    size_t i = from - 1;
    const size_t end = std::min(to, rec.size());
    while (i < end && rec[i] == ' ')
        ++i;
    bool neg = false;
    if (i < end && (rec[i] == '-' || rec[i] == '+'))
        neg = rec[i++] == '-';
    int64_t v = 0;
    for (; i < end && rec[i] >= '0' && rec[i] <= '9'; ++i)
        v = v * 10 + (rec[i] - '0');
    return neg ? -v : v;
}

int64_t SeqOf(const std::string& rec)
{
    return Columns(rec, 74, 80);
}

// The end of the input is no error: the answer is QF_OK with got false. EnterLen must be set
// before the first call.
int ReadLine(IgsContext* c, std::string* rec, bool* got)
{
    *got = false;
    const size_t need = kRecord + c->EnterLen;
    // One read may bring less than a record, so refill is repeated until record and line end are
    // both there.
    while (c->ReadLen - c->ReadPos < need) {
        if (!refill(c)) {
            c->EndFlag = 1;
            if (c->ReadLen - c->ReadPos >= kRecord) {
                // The last record may lack its line end.
                rec->assign(reinterpret_cast<const char*>(c->ReadBuffer.data() + c->ReadPos),
                            kRecord);
                c->ReadPos += kRecord;
                *got = true;
            }
            return QF_OK;
        }
    }
    const uint8_t* b = c->ReadBuffer.data() + c->ReadPos;
    rec->assign(reinterpret_cast<const char*>(b), kRecord);
    // Each record must end as the first one did; a longer or shorter line is caught here, and
    // ReadPos then stays on it.
    if (std::memcmp(b + kRecord, c->EnterCode, c->EnterLen) != 0)
        return QF_ERR_FORMAT;
    c->ReadPos += need;
    *got = true;
    return QF_OK;
}

// The order matters: the line end is taken from the first record, and the section check needs it
// to read lines. The last rewind lets the caller read again from the first record, now with the
// section counts known.
int Prepare(IgsContext* c)
{
    c->ReadBuffer.assign(kBlock, 0);
    int st = rewind(c);
    if (st != QF_OK)
        return st;
    if ((st = getEnterCode(c)) != QF_OK)
        return st;
    if ((st = getSecInfo(c)) != QF_OK)
        return st;
    return rewind(c);
}

} // namespace vyrigs
