// The page walk: from the publication record through the publication's own
// item list, the master pages and the pages down to the stories placed on
// each; each piece of story text is cleaned, converted into the caller's
// set and written under the output limit.
#include "pm_internal.h"
#include "vyr_oscomm.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace vyrpm {

namespace {

// A position takes 40 bytes when it names an attribute record and 36 when it does not;
// pmGetTextPosInfo decides this for each entry.
constexpr int64_t kPositionShort = 36;
constexpr int64_t kPositionLong = 40;
constexpr int64_t kMasterSize = 508;
constexpr int64_t kPageSize = 472;
constexpr int64_t kEntrySize = 10;
// An attribute entry is a 6-byte head followed by 58 bytes of text.
constexpr int64_t kAttrSize = 64;
// A field text replacing a placeholder is taken from inside its entry.
constexpr uint16_t kAttrTextRoom = kAttrSize - 6;

// A private copy of one index record. Every ReadRecord overwrites the shared line buffer, so a
// method that reads further records while using its own must copy it first.
struct Record {
    uint8_t b[16];
};

Record lineRecord(const PMINFO* c)
{
    Record r;
    std::memcpy(r.b, c->pLineBuffer.data(), sizeof r.b);
    return r;
}

// One run of a structure: a count (or length) and an offset.
struct Run {
    // The unit depends on the structure: bytes for a piece of story text, records for positions,
    // items and pages.
    uint16_t count;
    uint32_t offset;
};

// The runs an index record describes: itself, or the entries of its list
// (up to the first that cannot be read).
std::vector<Run> runsOf(PMINFO* c, const Record& r)
{
    std::vector<Run> runs;
    // A record that is not a list is its own single run, with the count at byte 2 and the offset
    // at byte 4. List entries hold the same two fields at the same places.
    if (r.b[10] != kListForm) {
        runs.push_back({wordAt(c, r.b + 2), dwordAt(c, r.b + 4)});
        return runs;
    }
    const uint16_t n = wordAt(c, r.b + 2);
    const int64_t base = dwordAt(c, r.b + 4);
    uint8_t e[kEntrySize];
    for (uint16_t i = 0; i < n; ++i) {
        if (ReadBuf(&c->bfile, e, sizeof e, base + kEntrySize * i, sizeof e) != sizeof e)
            break;
        runs.push_back({wordAt(c, e + 2), dwordAt(c, e + 4)});
    }
    return runs;
}

// The length also serves as the capacity, so `dst` must have room for all of it.
bool readAt(PMINFO* c, uint8_t* dst, int64_t offset, int64_t length)
{
    return ReadBuf(&c->bfile, dst, length, offset, length) == length;
}

// The text-position table; the line buffer holds the list's index record.
int pmGetTextPosInfo(PMINFO* c)
{
    trace(c, "pmGetTextPosInfo", 0, kLogFunBegin);
    const Record r = lineRecord(c);
    c->aSlide.nListOffset = static_cast<int32_t>(dwordAt(c, r.b + 4));
    // The list entries are read into a buffer of their own size, so that a
    // list of any length is taken whole and never from beyond what was read.
    std::vector<Run> runs = runsOf(c, r);
    int64_t capacity = 0;
    // The counts come from the file and may be far too large, hence the cap below: a stream of
    // 3600 bytes allows at most 101 positions, whatever the runs claim.
    for (const Run& run : runs)
        capacity += run.count;
    // No more positions than the stream can hold.
    capacity = std::min<int64_t>(capacity, c->bfile.nStreamSize / kPositionShort + 1);
    if (capacity == 0) {
        trace(c, "pmGetTextPosInfo", 0, kLogReturn);
        return QF_OK;
    }
    try {
        c->aSlide.pItems.reserve(static_cast<size_t>(capacity));
    } catch (const std::bad_alloc&) {
        trace(c, "pmGetTextPosInfo", QF_ERR_MEMORY, kLogReturn);
        return QF_ERR_MEMORY;
    }
    c->aSlide.nCapacity = static_cast<int32_t>(capacity);
    trace(c, "aSlide", capacity * 12, kLogMemAlloc);
    for (const Run& run : runs) {
        int64_t at = run.offset;
        uint8_t p[kPositionLong];
        for (uint16_t i = 0; i < run.count; ++i) {
            // The short form is read first because a short position may end exactly at the end of
            // the stream, where a 40-byte read would be refused.
            if (!readAt(c, p, at, kPositionShort))
                break;
            // Any nonzero byte in 16 to 19 marks the long form. It moves the key from byte 32 to
            // byte 36 and makes the word at 16 the attribute record's number.
            const bool longForm = p[16] || p[17] || p[18] || p[19];
            if (longForm && !readAt(c, p, at, kPositionLong))
                break;
            TEXTPOS t;
            t.nTextRec = wordAt(c, p + 4);
            t.nAttrRec = longForm ? wordAt(c, p + 16) : 0;
            t.lKey = static_cast<int32_t>(dwordAt(c, p + (longForm ? 36 : 32)));
            if (static_cast<int32_t>(c->aSlide.pItems.size()) < c->aSlide.nCapacity)
                c->aSlide.pItems.push_back(t);
            // The step follows the form just read, so one misjudged entry would shift all later
            // ones in the run.
            at += longForm ? kPositionLong : kPositionShort;
        }
    }
    trace(c, "pmGetTextPosInfo", 0, kLogReturn);
    return QF_OK;
}

const TEXTPOS* FindSlideFromInfo(const TEXTPOS_TABLE& table, int32_t key)
{
    // The first entry with the key wins. The pointer refers into the table's vector, so the table
    // must not grow while it is in use.
    for (const TEXTPOS& t : table.pItems)
        if (t.lKey == key)
            return &t;
    return nullptr;
}

int AddDataToPage(PMPAGE& page, int kind, int32_t value)
{
    // Kind 1 is a story key, kept once so that a story placed by several items of a run is written
    // once, at its first place. Other kinds are object numbers, kept as they come.
    if (kind == 1) {
        if (std::find(page.pTextKeys.begin(), page.pTextKeys.end(), value) == page.pTextKeys.end())
            page.pTextKeys.push_back(value);
    } else {
        page.pObjects.push_back(value);
    }
    return QF_OK;
}

// A limit reached by an embedded object still ends the walk.
bool isLimit(int r)
{
    // These codes must not be treated as the failure of a single object, since pageObjects would
    // then log them and carry on.
    return r == QF_ERR_LIMIT || r == QF_CHILD_LIMIT || r == QF_CHILD_LIMIT2 || r == QF_LIMIT_6005;
}

// An object that could not be had or converted (its storage missing, its
// filter failing) is left out alone for a caller that did not ask to go on
// after failures: one bad object must not take the publication's text and
// answer away. Its code goes to the log and, once, to the callback.
void objectFailed(PMINFO* c, int r)
{
    vyr_logfprintf(c->option(), c->hLog,
                   "embedded object failed with %d; the publication goes on without it\r\n", r);
    if (!c->pfnCallback)
        return;
    // The error record lives on this stack frame, so the callback can use it only during the call.
    LDVYR_OLEERR e;
    std::memset(&e, 0, sizeof e);
    std::snprintf(e.DtctResult, sizeof e.DtctResult, "%s", "pm");
    e.ErrCode = r;
    c->pfnCallback(&e);
}

// Embedded objects of one page, after its stories.
int pageObjects(PMINFO* c, const PMPAGE& page)
{
    const uint32_t o = c->option();
    // Refusal is tested before the embed option and so wins when both are set. pmGetPageText calls
    // this only for a page that has objects, so a page without them is not refused.
    if (o & QF_OPT_REFUSE_EMBED)
        return QF_CHILD_OPEN;
    if (!(o & QF_OPT_EMBED))
        return QF_OK;
    trace(c, "pmGetPageText_2", 0, kLogLoopBegin);
    int st = QF_OK;
    for (int32_t number : page.pObjects) {
        const int r = pmGetOleText(c, number);
        if (r == QF_OK)
            continue;
        // With the go-on option every failure is passed over, except QF_ERR_LIMIT when the
        // continue option is set too. Without it, limits end the walk and other failures are
        // reported by objectFailed and skipped.
        if ((o & QF_OPT_GO_ON) && !((o & QF_OPT_CONTINUE) && r == QF_ERR_LIMIT))
            continue;
        if (!(o & QF_OPT_GO_ON) && !isLimit(r)) {
            objectFailed(c, r);
            continue;
        }
        st = r;
        break;
    }
    trace(c, "pmGetPageText_2", 0, kLogLoopEnd);
    return st;
}

int pmGetPageText(PMINFO* c, const PMPAGE& page)
{
    trace(c, "pmGetPageText", 0, kLogFunBegin);
    int st = QF_OK;
    trace(c, "pmGetPageText_1", 0, kLogLoopBegin);
    for (size_t k = 0; k < page.pTextKeys.size() && st == QF_OK; ++k) {
        const TEXTPOS* tp = FindSlideFromInfo(c->aSlide, page.pTextKeys[k]);
        // A key without a position entry is skipped, whereas an unreadable text record below ends
        // the walk with an I/O error.
        if (!tp)
            continue;
        if (!ReadRecord(c, static_cast<uint32_t>(tp->nTextRec))) {
            st = QF_ERR_IO;
            break;
        }
        // The pieces are collected before the loop because reading the attribute record replaces
        // the text record in the line buffer.
        const std::vector<Run> pieces = runsOf(c, lineRecord(c));
        for (const Run& piece : pieces) {
            // FilterText held this byte back as the first half of a character. It goes to index 0,
            // and ReadText then appends the new piece behind it. Zero can stand for "no carry"
            // because a byte held back is at least 0x80.
            if (c->cCarry) {
                c->pBufferIn[0] = c->cCarry;
                c->nInLen = 1;
                c->cCarry = 0;
            }
            // The result is not needed: a failed read leaves nInLen as it was, so the test below
            // skips the piece unless a carried byte is waiting.
            ReadText(c, piece.offset, piece.count);
            if (c->nInLen == 0)
                continue;
            if (tp->nAttrRec != 0) {
                // FilterText with flag 0 takes the attribute list from the line buffer, so this
                // read must come directly before it.
                if (ReadRecord(c, static_cast<uint32_t>(tp->nAttrRec)))
                    st = FilterText(c, 0);
            } else {
                st = FilterText(c, 1);
            }
            if (st == QF_OK)
                st = pmConvertText(c);
            if (st == QF_OK)
                st = pmFileWrite(c, c->pBufferOut.data(), c->nOutLen);
            // Both lengths are reset even after an error, so that the next piece starts with empty
            // buffers.
            c->nInLen = 0;
            c->nOutLen = 0;
            if (st != QF_OK)
                break;
        }
    }
    trace(c, "pmGetPageText_1", 0, kLogLoopEnd);
    // Objects follow the stories, and only if all of those were written without an error or a
    // limit.
    if (st == QF_OK && !page.pObjects.empty())
        st = pageObjects(c, page);
    trace(c, "pmGetPageText", st, kLogReturn);
    return st;
}

// One item list; the line buffer holds its index record.
int pmGetPageData(PMINFO* c)
{
    trace(c, "pmGetPageData", 0, kLogFunBegin);
    const Record r = lineRecord(c);
    int st = QF_OK;
    if (wordAt(c, r.b + 2) == 0) {
        trace(c, "pmGetPageData", st, kLogReturn);
        return st;
    }
    // The item size depends on the variant alone: 136 bytes for variant 0 and 258 for the others.
    // A wrong size would misplace every item after the first.
    const int64_t itemSize = c->nVariant == 0 ? 136 : 258;
    std::vector<uint8_t> item(static_cast<size_t>(itemSize));
    for (const Run& run : runsOf(c, r)) {
        // Each run gets a page of its own, so story keys are unique within a run but may come back
        // in the next one.
        PMPAGE page;
        trace(c, "pPage", sizeof page, kLogMemAlloc);
        int64_t g = run.offset;
        trace(c, "pmGetPageData", 0, kLogLoopBegin);
        // The first item is read here and each further one at the end of the loop, so nothing is
        // read past the last item. An unreadable item ends the run, and what was gathered up to
        // then is still written.
        if (readAt(c, item.data(), g, itemSize) && run.count > 0) {
            for (uint16_t i = 0; i < run.count; ++i) {
                if (item[0] == 1)
                    AddDataToPage(page, 1, static_cast<int32_t>(dwordAt(c, item.data() + 32)));
                else if (item[0] == 2)
                    AddDataToPage(page, 2, static_cast<int32_t>(dwordAt(c, item.data() + 52)));
                g += itemSize;
                if (i + 1 < run.count && !readAt(c, item.data(), g, itemSize))
                    break;
            }
        }
        trace(c, "pmGetPageData", 0, kLogLoopEnd);
        st = pmGetPageText(c, page);
        trace(c, "pPage", sizeof page, kLogMemFree);
        if (st != QF_OK)
            break;
    }
    trace(c, "pmGetPageData", st, kLogReturn);
    return st;
}

int pmGetMasterPage(PMINFO* c)
{
    trace(c, "pmGetMasterPage", 0, kLogFunBegin);
    // The copy is needed because the item lists walked below overwrite the line buffer.
    const Record r = lineRecord(c);
    const uint16_t n = wordAt(c, r.b + 2);
    const int64_t base = dwordAt(c, r.b + 4);
    int st = QF_OK;
    uint8_t master[kMasterSize];
    for (uint16_t i = 0; i < n && st == QF_OK; ++i) {
        if (!readAt(c, master, base + kMasterSize * i, kMasterSize))
            break;
        // The word at byte 38 names the master's item list. A record of another type is passed
        // over and the next master is tried.
        if (ReadRecord(c, wordAt(c, master + 38)) && c->pLineBuffer[11] == kTypeItemList)
            st = pmGetPageData(c);
    }
    trace(c, "pmGetMasterPage", st, kLogReturn);
    return st;
}

// Record k (from 1) of a run of page records, its items walked.
int pageRecord(PMINFO* c, const Run& run, int64_t k)
{
    // A number outside the run counts as nothing to do, not as an error. Record 3 starts 944 bytes
    // after the run's offset.
    if (k < 1 || k > run.count)
        return QF_OK;
    uint8_t pg[kPageSize];
    // The records before k lie before it in the stream: when k can be read,
    // so can they.
    if (!readAt(c, pg, run.offset + kPageSize * (k - 1), kPageSize))
        return QF_OK;
    if (!ReadRecord(c, wordAt(c, pg + 2)))
        return QF_OK;
    return pmGetPageData(c);
}

int pmGetPagesAll(PMINFO* c)
{
    trace(c, "pmGetPagesAll", 0, kLogFunBegin);
    const Record r = lineRecord(c);
    const bool list = r.b[10] == kListForm;
    // The runs are gathered up front, since walking the first page already replaces the page
    // list's record in the line buffer.
    const std::vector<Run> runs = runsOf(c, r);
    int st = QF_OK;
    // Without page mode every readable page is walked in order. In page mode, a wanted page of 0
    // asks for the count alone and any other number for the text of that page.
    if (!c->bPageMode) {
        for (const Run& run : runs) {
            for (int64_t k = 1; k <= run.count && st == QF_OK; ++k) {
                uint8_t pg[kPageSize];
                if (!readAt(c, pg, run.offset + kPageSize * (k - 1), kPageSize))
                    break;
                if (ReadRecord(c, wordAt(c, pg + 2)))
                    st = pmGetPageData(c);
            }
            if (st != QF_OK)
                break;
        }
    } else if (list) {
        int64_t records = 0;
        for (const Run& run : runs)
            records += run.count;
        if (c->nPageWanted == 0) {
            c->nPageCount = GetTotalPage(static_cast<int32_t>(records), c->bFacing);
            // Nothing is written when only counting; the added 1 keeps walk from answering
            // QF_ERR_NO_TEXT.
            c->nOutTotal += 1;
        } else {
            const int64_t t =
                c->bFacing ? 2 * int64_t{c->nPageWanted} - 1 : int64_t{c->nPageWanted};
            int64_t before = 0;
            // The target is numbered across all runs. With runs of 3 and 4 records and target 5,
            // the first run ends at 3, so the record wanted is number 2 of the second run.
            for (const Run& run : runs) {
                if (t > before && t <= before + run.count) {
                    st = pageRecord(c, run, t - before);
                    break;
                }
                before += run.count;
            }
        }
    } else if (!runs.empty()) {
        const Run& run = runs[0];
        const int32_t a = run.count;
        const int32_t b = a > 2 ? GetTotalPage(a, c->bFacing) : a;
        const int32_t want = c->nPageWanted;
        if (want == 0) {
            c->nPageCount = b;
            c->nOutTotal += 1;
        } else if (want > b) {
            c->bPageMissing = 1;
        } else {
            // Page 1 is the first record and the last page the last record. With 8 facing records
            // there are 5 pages: pages 2, 3 and 4 take records 3, 5 and 7, and page 5 takes record
            // 8.
            const int64_t k = want == 1    ? 1
                              : want == b  ? a
                              : c->bFacing ? 2 * int64_t{want} - 1
                                           : int64_t{want};
            st = pageRecord(c, run, k);
        }
    }
    trace(c, "pmGetPagesAll", st, kLogReturn);
    return st;
}

// Runs the item list that the record named by a word of the publication
// record describes, when that record has the type the step expects.
bool recordOfType(PMINFO* c, uint16_t number, uint8_t type)
{
    // On success the record stays in the line buffer, which is where pmGetPageData,
    // pmGetMasterPage and pmGetPagesAll expect it. No other read may come between.
    return ReadRecord(c, number) && c->pLineBuffer[11] == type;
}

int walk(PMINFO* c)
{
    if (pmBegin(c) != QF_OK)
        return QF_ERR_FORMAT;
    // Record 0 must be the root, whose offset at byte 4 leads to the publication record.
    if (!ReadRecord(c, 0) || c->pLineBuffer[11] != kTypeRoot)
        return QF_ERR_FORMAT;
    const int64_t pubAt = dwordAt(c, c->pLineBuffer.data() + 4);
    uint8_t pub[54];
    const bool havePub = readAt(c, pub, pubAt, sizeof pub);
    if (havePub) {
        c->bFacing = pub[0] == 45 || pub[0] == 47 ? 1 : 0;
        // An unreadable position list leaves the table empty rather than
        // built from whatever the buffer held before.
        if (ReadRecord(c, wordAt(c, pub + 6))) {
            const int st = pmGetTextPosInfo(c);
            if (st != QF_OK)
                return st;
        }
    }
    int st = QF_OK;
    // Output order is fixed here: the publication's own items, then the masters, then the pages. A
    // step whose record is unreadable or of another type is skipped, while an error or a reached
    // limit stops the steps after it.
    if (havePub && recordOfType(c, wordAt(c, pub + 12), kTypeItemList))
        st = pmGetPageData(c);
    if (st == QF_OK && havePub && recordOfType(c, wordAt(c, pub + 4), kTypeMasterList))
        st = pmGetMasterPage(c);
    if (st == QF_OK && havePub && recordOfType(c, wordAt(c, pub + 2), kTypePageList))
        st = pmGetPagesAll(c);
    if (st != QF_OK)
        return st;
    // nOutTotal counts written bytes, so a publication that yielded none is reported as having no
    // text.
    return c->nOutTotal == 0 ? QF_ERR_NO_TEXT : QF_OK;
}

} // namespace

const char* GetDefLan(uint16_t langCode)
{
    // The name describes the story text, not the output: FilterText uses it to find split
    // characters and pmConvertText as the source set. Unlisted codes fall back to ISO-8859-1.
    switch (langCode) {
    case 2000:
        return "WINDOWS31J";
    case 3000:
        return "ChineseGBK";
    case 4000:
        return "ChineseBIG5";
    case 5000:
        return "KoreanKSC";
    default:
        return "ISO-8859-1";
    }
}

int TransCrlfOption(uint32_t option)
{
    // The lowest of the five bits that is set decides: 0x30 holds both 0x10 and 0x20 and gives 2.
    // With none set the answer is 1, as for 0x8.
    return (option & 0x8)    ? 1
           : (option & 0x10) ? 2
           : (option & 0x20) ? 3
           : (option & 0x40) ? 4
           : (option & 0x80) ? 5
                             : 1;
}

int GetTotalPage(int32_t records, int32_t facing)
{
    // With facing pages the first record stands alone and the others pair up: 7 records make 4
    // pages and 8 make 5.
    return facing ? records / 2 + 1 : records;
}

int PMProcess(PMINFO* c)
{
    trace(c, "PMProcess", 0, kLogFunBegin);
    const int st = walk(c);
    // The block offsets are released whatever the walk returned; after this no index record can be
    // reached until pmBegin runs again.
    pmFinish(c);
    trace(c, "PMProcess", st, kLogReturn);
    return st;
}

int FilterText(PMINFO* c, int flag)
{
    trace(c, "FilterText", 0, kLogFunBegin);
    uint8_t* text = c->pBufferIn.data();
    int st = QF_OK;
    // Flag 0 means that the line buffer holds an attribute record whose entries edit the text.
    // With flag 1 only the cleaning below is done.
    if (flag == 0) {
        const Record r = lineRecord(c);
        const uint16_t n = wordAt(c, r.b + 2);
        const int64_t base = dwordAt(c, r.b + 4);
        // The place where the search for the next placeholder starts. It only moves forward, so
        // successive field entries fill successive placeholders.
        int32_t scan = 0;
        uint8_t e[kAttrSize];
        trace(c, "FilterText_1", 0, kLogLoopBegin);
        for (uint16_t i = 0; i < n; ++i) {
            if (!readAt(c, e, base + kAttrSize * i, kAttrSize))
                break;
            const uint16_t kind = wordAt(c, e + 2);
            const uint16_t len = wordAt(c, e + 4);
            // Kind 1 adds its text at the end of the piece. A length above 60 fails the whole
            // piece, while text that would fill the buffer is left out silently.
            if (kind == 1) {
                if (len > 60) {
                    st = QF_ERR_FORMAT;
                    break;
                }
                // A length of 59 or 60 passes the check above but the entry
                // holds only kAttrTextRoom bytes after its head.
                const uint16_t take = std::min<uint16_t>(len, kAttrTextRoom);
                if (c->nInLen + take < kInSize) {
                    std::memcpy(text + c->nInLen, e + 6, take);
                    c->nInLen += take;
                }
            } else if (kind == 2 || kind == 4) {
                const int32_t l = std::min<uint16_t>(len, kAttrTextRoom);
                // Placeholders are bytes of value 0x14. An entry that finds none left is ignored.
                const uint8_t* hit =
                    scan < c->nInLen
                        ? static_cast<const uint8_t*>(
                              std::memchr(text + scan, 0x14, static_cast<size_t>(c->nInLen - scan)))
                        : nullptr;
                if (!hit)
                    continue;
                const int32_t at = static_cast<int32_t>(hit - text);
                if (c->nInLen + l < kInSize) {
                    // The tail moves before the field text is copied, or it would be overwritten.
                    // With 10 bytes, a placeholder at 3 and 2 bytes of field text, the 6 bytes
                    // from 4 move to 5 and the length becomes 11.
                    std::memmove(text + at + l, text + at + 1,
                                 static_cast<size_t>(c->nInLen - at - 1));
                    std::memcpy(text + at, e + 6, static_cast<size_t>(l));
                    c->nInLen += l - 1;
                    // The search resumes behind the inserted text, so a 0x14 inside it is not
                    // taken for a placeholder.
                    scan = at + l;
                } else {
                    scan = c->nInLen;
                }
            }
        }
        trace(c, "FilterText_1", 0, kLogLoopEnd);
    }
    if (st != QF_OK) {
        trace(c, "FilterText", st, kLogReturn);
        return st;
    }
    trace(c, "FilterText_2", 0, kLogLoopBegin);
    // Control bytes other than tab, line feed and carriage return are dropped in place, which also
    // removes placeholders that were not filled. This must follow the edits above, which search
    // for those bytes.
    int32_t kept = 0;
    for (int32_t i = 0; i < c->nInLen; ++i) {
        const uint8_t b = text[i];
        if (b == 0x09 || b == 0x0A || b == 0x0D || b >= 0x20)
            text[kept++] = b;
    }
    c->nInLen = kept;
    trace(c, "FilterText_2", 0, kLogLoopEnd);
    if (c->nInLen > 0 && text[c->nInLen - 1] >= 0x80) {
        TEXTINFO_V5 set;
        std::memset(&set, 0, sizeof set);
        std::snprintf(set.GroupName, sizeof set.GroupName, "%s", GetDefLan(c->wLangCode));
        // A result shorter than the text means that the last byte begins a character whose rest is
        // in the next piece. It is held back for pmGetPageText to put in front of that piece.
        if (CutStr(text, c->nInLen, c->nInLen, &set) < c->nInLen) {
            c->cCarry = text[c->nInLen - 1];
            --c->nInLen;
        }
    }
    if (c->nInLen > 0 && text[c->nInLen - 1] != 0x0A && text[c->nInLen - 1] != 0x0D &&
        c->nInLen + 1 < kInSize)
        text[c->nInLen++] = 0x0D;
    trace(c, "FilterText", st, kLogReturn);
    return st;
}

int pmConvertText(PMINFO* c)
{
    trace(c, "pmConvertText", 0, kLogFunBegin);
    c->nOutLen = 0;
    const TEXTINFO_V5* ti = c->pTextInfo;
    const char* name = GetDefLan(c->wLangCode);
    CCONV_DSTOPTION opt;
    std::memset(&opt, 0, sizeof opt);
    opt.BigEndian = ti->bBigEndian;
    opt.One = 1;
    VYR_SetFilterSubstitutes(&opt);
    std::memcpy(opt.LangName, ti->DefLangName,
                std::min(sizeof opt.LangName, sizeof ti->DefLangName));
    opt.LangName[sizeof opt.LangName - 1] = 0;
    opt.LineConv = 1;
    opt.LineEnd = TransCrlfOption(ti->Option);
    CCONV_ENCODE st;
    std::memset(&st, 0, sizeof st);
    // The converter is set up anew for each piece. Once this has succeeded, each way out must pass
    // cconvTermConvert.
    if (cconvInitConvert(&st, &opt, ti) != 0) {
        trace(c, "pmConvertText", 0, kLogFunEnd);
        return QF_ERR_IO;
    }
    CCONV_SRCOPTION so = {c->bFileFlag, 0, 1};
    if (cconvChgCharset(&st, &so, name) != 0) {
        cconvTermConvert(&st);
        trace(c, "pmConvertText", 0, kLogFunEnd);
        return QF_ERR_IO;
    }
    std::vector<uint8_t> copy(static_cast<size_t>(c->nInLen) + 16);
    // Stripping works on a copy, and `kept` may be smaller than nInLen. If nothing is kept, no
    // conversion runs and pmFileWrite gets a length of 0, which it accepts.
    const int kept = VYR_CopyStripControlCode(copy.data(), c->pBufferIn.data(), c->nInLen,
                                              VYR_GetGroupCharWidth(name), c->bFileFlag);
    st.Src = copy.data();
    st.SrcPos = 0;
    st.SrcLen = kept;
    st.Dst = c->pBufferOut.data();
    st.Produced = 0;
    // The room is eight output bytes for each input byte plus 4, so 100 bytes get 804. kOutSize is
    // the same formula for a full input buffer, so the room never exceeds it.
    st.Room = 8 * c->nInLen + 4;
    if (kept > 0)
        cconvConvert(&st);
    c->nOutLen = std::clamp<int32_t>(st.Produced, 0, kOutSize);
    cconvTermConvert(&st);
    trace(c, "pmConvertText", 0, kLogFunEnd);
    return QF_OK;
}

int pmFileWrite(PMINFO* c, const uint8_t* bytes, int32_t n)
{
    if (n <= 0)
        return QF_OK;
    const uint64_t old = c->nOutTotal;
    const TEXTINFO_V5* ti = c->pTextInfo;
    int32_t count = n;
    int result = QF_OK;
    // A negative size counts as 0. Output that ends exactly at the limit still returns QF_OK; the
    // next write finds no room and returns QF_ERR_LIMIT.
    if ((ti->Option & QF_OPT_LIMIT) &&
        old + static_cast<uint64_t>(n) > static_cast<uint64_t>(std::max<int64_t>(ti->Size, 0))) {
        const int64_t room = std::max<int64_t>(ti->Size, 0) - static_cast<int64_t>(old);
        if (room <= 0)
            return QF_ERR_LIMIT;
        trace(c, "tmp_buff", n, kLogMemAlloc);
        // The cut is made in the caller's set, so no character is split. With a limit of 100 and
        // 95 bytes written, a piece of 10 has room for 5, and fewer are written if the fifth would
        // break a character.
        count =
            std::max(0, CutStr(bytes, n, static_cast<int>(std::min<int64_t>(room, INT_MAX)), ti));
        trace(c, "tmp_buff", n, kLogMemFree);
        result = QF_ERR_LIMIT;
    }
    if (count > 0) {
        bool ok;
        // The two writers report success differently: 0 from the stream, and 1 from the file,
        // where the bytes go out as a single block.
        if (c->bStreamOut)
            ok = VYR_WriteStream(c->pStream, static_cast<uint32_t>(count),
                                 reinterpret_cast<const char*>(bytes)) == 0;
        else
            ok = c->bfile.hOut &&
                 VYR_FileWrite(bytes, static_cast<size_t>(count), 1, c->bfile.hOut) == 1;
        if (!ok)
            return QF_ERR_WRITE;
        trace(c, c->bStreamOut ? "stream" : c->bfile.szOutPath, count, kLogFileWrite);
    }
    // The total moves only after a successful write. A shortened piece is counted by what was
    // written, and the limit is returned with it.
    c->nOutTotal = old + static_cast<uint64_t>(count);
    return result;
}

int WriteTxtStart(PMINFO* c)
{
    const TEXTINFO_V5* ti = c->pTextInfo;
    const bool big = ti->bBigEndian == 1;
    const char* set = ti->GroupName;
    const uint8_t* mark = nullptr;
    int32_t n = 0;
    static const uint8_t u16be[] = {0xFE, 0xFF}, u16le[] = {0xFF, 0xFE};
    static const uint8_t u32be[] = {0, 0, 0xFE, 0xFF}, u32le[] = {0xFF, 0xFE, 0, 0};
    static const uint8_t u8[] = {0xEF, 0xBB, 0xBF};
    // The set is matched by substring, so longer names containing one of these are covered too.
    // Other sets get no mark.
    if (std::strstr(set, "ISO-10646-UCS-2") || std::strstr(set, "UTF-16")) {
        mark = big ? u16be : u16le;
        n = 2;
    } else if (std::strstr(set, "ISO-10646-UCS-4")) {
        mark = big ? u32be : u32le;
        n = 4;
    } else if (std::strstr(set, "UTF-8")) {
        mark = u8;
        n = 3;
    }
    // The mark goes through pmFileWrite, so it counts towards nOutTotal and the output limit like
    // any text.
    return mark ? pmFileWrite(c, mark, n) : QF_OK;
}

} // namespace vyrpm
