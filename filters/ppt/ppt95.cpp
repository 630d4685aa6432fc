// The PowerPoint 95 reader. Its document stream has 16-byte record
// headers, holds slides and notes as containers in stream order, keeps each
// slide's headers and footers inside the slide, stores text as 8-bit
// characters in the document's code page, and names embedded objects by a
// storage of the compound file.
//
// The walks answer 1 (done), 0 (stopped; errorCode95 holds the status, 0
// for a damaged document) or a status that ends only the slide being read.
#include "ppt_internal.h"

#include <algorithm>

namespace vyrppt {

namespace {

enum : uint32_t {
    rt95EndDocument = 1002,
    rt95Slide = 1006,
    rt95SlideAtom = 1007,
    rt95Notes = 1008,
    rt95NotesAtom = 1009,
    rt95Skipped = 2028,
    rt95Text = 2030,
    rt95SkippedAtom = 3035,
    rt95String = 4026,
    rt95Object = 4044,
    rt95HeadersFooters = 4057,
    rt95TextContainer = 4064
};

// What a walker's callback answers besides a final result.
constexpr int kGoOn = -2;
constexpr int kInto = -1;
constexpr uint32_t kFooterMark = 48;

bool readRH95(PPTBUS* b, RecordHeader95* rh)
{
    uint8_t h[16];
    if (!b->checkStm() || !SpendHeader(b) || b->OLE_readStream(h, 16) != 16)
        return false;
    rh->recType = PPTGetDWord(h, b->swapBytes);
    rh->recVerIns = PPTGetDWord(h + 4, b->swapBytes);
    rh->recLen = PPTGetDWord(h + 8, b->swapBytes);
    rh->recReserved = PPTGetDWord(h + 12, b->swapBytes);
    return true;
}

bool readRH95At(PPTBUS* b, uint64_t pos, RecordHeader95* rh)
{
    return b->seekTo(pos) && b->tell() == pos && readRH95(b, rh);
}

bool isCtnr95(const RecordHeader95& rh)
{
    return (rh.recVerIns & 0xFFFF) == 0xFFFF && rh.recType != rt95String &&
           rh.recType != rt95SkippedAtom;
}

// The body after the header just read, when it lies wholly inside the stream.
bool readRecord95(PPTBUS* b, const RecordHeader95& rh, std::vector<uint8_t>& body)
{
    if (!b->checkStm() || rh.recType == 0)
        return false;
    LogNumber(b, "Allocate memory %d bytes for record\r\n", static_cast<int>(rh.recLen));
    if (!b->reaches(b->tell() + rh.recLen))
        return false;
    body.resize(rh.recLen);
    return b->OLE_readStream(body.data(), rh.recLen) == rh.recLen;
}

// The first 32-bit value of an atom's body.
bool firstValue(PPTBUS* b, const RecordHeader95& rh, int32_t* value)
{
    uint8_t v[4];
    if (rh.recLen < 4 || b->OLE_readStream(v, 4) != 4)
        return false;
    *value = static_cast<int32_t>(PPTGetDWord(v, b->swapBytes));
    return true;
}

// Walks the records of [body, body + length): fn answers kGoOn (past the
// record), kInto (its children) or a final result. The walk ends with 1 at
// the end or once the output limit was reached, with 0 at a header that
// cannot be read.
template <class F> int walk95(PPTBUS* b, uint64_t body, uint64_t length, F&& fn)
{
    const uint64_t end = body + length;
    uint64_t pos = body;
    while (pos < end) {
        if (b->limitReached)
            return 1;
        RecordHeader95 rh;
        if (!readRH95At(b, pos, &rh))
            return 0;
        int r = fn(static_cast<const RecordHeader95&>(rh), pos);
        if (r == kInto)
            pos += 16;
        else if (r == kGoOn)
            pos += 16 + uint64_t(rh.recLen);
        else
            return r;
    }
    return 1;
}

// A write result of the writers: false, with errorCode95 set, when the
// write failed (the output limit is no failure: the walks stop on it).
bool written95(PPTBUS* b, int st)
{
    if (st == 0 || st == QF_ERR_LIMIT)
        return true;
    b->errorCode95 = TransErrorCode(st);
    return false;
}

bool hasOutput(const PPTBUS* b)
{
    return b->streamMode || b->outFile;
}

int writeLiteral(PPTBUS* b, const char* text)
{
    size_t produced = PPT_dbcs2mbstr(b, reinterpret_cast<const uint8_t*>(text), std::strlen(text));
    return Write95(b, b->conv.Out.data(), produced);
}

int WriteCRA(PPTBUS* b)
{
    return hasOutput(b) ? WriteCRLFToFile(b) : 0;
}

int WriteCRAn(PPTBUS* b)
{
    return hasOutput(b) ? WriteCRLFnToFile(b) : 0;
}

// kind: 1 slide, 0 notes, 3 the slide or notes page itself.
int WriteBeginText(PPTBUS* b, uint32_t type, int kind, int footer)
{
    const Options& o = b->options;
    if ((!o.tags && !o.pageMarks) || o.noHeaderFooter || !hasOutput(b) || type == 0)
        return 0;
    const char* text = nullptr;
    if (o.pageMarks) {
        if (kind == 1)
            text = "<SlideFooter:";
        else if (kind == 0)
            text = footer ? "<NotesFooter:" : "<NotesHeader:";
        else
            return 0;
    }
    if (o.tags) {
        if (type == rt95HeadersFooters)
            text = "<headerfooter>";
        else if (type == rt95Slide)
            text = "<slide>";
        else if (type == rt95Notes)
            text = "<notes>";
    }
    vyr_logfprintf(b->option, b->logHandle, "Allocate memory %d bytes when WriteBeginText.\r\n",
                   static_cast<int>(4 * (text ? std::strlen(text) : 0) + 1024));
    return text ? writeLiteral(b, text) : 0;
}

int WriteEndText(PPTBUS* b, uint32_t type)
{
    const Options& o = b->options;
    if (!o.tags && !o.pageMarks)
        return 0;
    if (o.noHeaderFooter)
        return WriteCRA(b);
    if (!hasOutput(b))
        return 0;
    const char* text = o.pageMarks ? ">" : nullptr;
    if (type == rt95HeadersFooters && o.tags)
        text = "</headerfooter>";
    return text ? writeLiteral(b, text) : 0;
}

// The text of a text or string atom, split into lines at its carriage
// returns: 1 when written, 0 when there was nothing to read, -1 when a
// write failed (errorCode95 set).
int GetText95(PPTBUS* b, const RecordHeader95& rh)
{
    if (!b->checkStm() || !hasOutput(b))
        return 0;
    if ((rh.recType != rt95Text && rh.recType != rt95String) || rh.recLen == 0)
        return 0;
    std::vector<uint8_t> text;
    if (!readRecord95(b, rh, text))
        return 0;
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        if (text[i] == 0x0B) {
            text[i] = 0x0D; // the line break inside a paragraph
        } else if (text[i] == 0x92 && i > 3 && i + 3 < n && text[i - 3] < 0x80 &&
                   text[i - 1] < 0x80 && text[i + 1] < 0x80 && text[i + 2] < 0x80) {
            text[i] = 0x27; // a right single quote between plain letters
        }
    }
    LogNumber(b, "Allocate memory %d bytes when GetText95(1).\r\n", static_cast<int>(n + 2));
    LogNumber(b, "Allocate memory %d bytes when GetText95(2).\r\n", static_cast<int>(n * 4 + 1024));
    size_t start = 0;
    for (;;) {
        size_t cr = start;
        while (cr < n && text[cr] != 0x0D)
            ++cr;
        size_t produced = PPT_dbcs2mbstr(b, text.data() + start, cr - start);
        if (!written95(b, Write95(b, b->conv.Out.data(), produced)))
            return -1;
        if (cr >= n)
            break;
        if (!written95(b, WriteCRA(b)))
            return -1;
        start = cr + 1;
    }
    return 1;
}

// A text atom followed by a line end when it was written.
int textAndLineEnd(PPTBUS* b, const RecordHeader95& rh, bool lineEndAlways, int (*lineEnd)(PPTBUS*))
{
    int g = GetText95(b, rh);
    if (g < 0)
        return 0;
    if ((g || lineEndAlways) && !written95(b, lineEnd(b)))
        return 0;
    return kGoOn;
}

int ReadHeaderFooter95(PPTBUS* b, const RecordHeader95& hf, uint64_t at, int slide)
{
    if (hf.recType != rt95HeadersFooters)
        return 0;
    if (b->options.noHeaderFooter)
        return 1;
    return walk95(b, at + 16, hf.recLen, [&](const RecordHeader95& rh, uint64_t) -> int {
        if (isCtnr95(rh))
            return rh.recType == rt95Skipped || rh.recType == rt95SkippedAtom ? kGoOn : kInto;
        if (rh.recType != rt95Text && rh.recType != rt95String)
            return kGoOn;
        if (rh.recLen == 0) {
            // an empty footer text still ends its line; an empty string does not
            if (rh.recType == rt95Text && !written95(b, WriteCRAn(b)))
                return 0;
            return kGoOn;
        }
        if (!written95(b, WriteBeginText(b, rt95HeadersFooters, slide,
                                         rh.recReserved == kFooterMark ? 1 : 0)))
            return 0;
        int g = GetText95(b, rh);
        if (g < 0 || !written95(b, WriteEndText(b, rt95HeadersFooters)))
            return 0;
        if (g && !written95(b, WriteCRAn(b)))
            return 0;
        return kGoOn;
    });
}

int ReadText95(PPTBUS* b, const RecordHeader95& tc, uint64_t at)
{
    if (tc.recType != rt95TextContainer)
        return 0;
    if (b->options.pageMarks && b->currentSlide95 != 0 &&
        b->currentSlide95 != static_cast<uint32_t>(b->pageCounter)) {
        if (!written95(b, writeLiteral(b, "<page>")) || !written95(b, WriteCRA(b)))
            return 0;
        b->pageCounter = static_cast<int32_t>(b->currentSlide95);
    }
    return walk95(b, at + 16, tc.recLen, [b](const RecordHeader95& rh, uint64_t) -> int {
        if (isCtnr95(rh))
            return rh.recType == rt95Skipped ? kGoOn : kInto;
        if (rh.recType == rt95Text || rh.recType == rt95String)
            return textAndLineEnd(b, rh, false, WriteCRA);
        return kGoOn;
    });
}

// The storage name of an embedded object: the first string atom among the
// container's direct records, when it fits the 31-byte name.
int GetOleTag(PPTBUS* b, const std::vector<uint8_t>& body, char name[32])
{
    const uint64_t n = body.size();
    uint64_t p = 0;
    while (p + 16 <= n) {
        const uint32_t type = PPTGetDWord(&body[p], b->swapBytes);
        const uint32_t len = PPTGetDWord(&body[p + 8], b->swapBytes);
        if (type == rt95String) {
            if (len >= 32 || len > n - p - 16)
                return -1;
            std::memcpy(name, body.data() + p + 16, len);
            name[len] = '\0';
            return 0;
        }
        p += 16 + uint64_t(len);
    }
    return -1;
}

// Closes the call's own output file.
void closeOwnOutput(PPTBUS* b)
{
    if (b->outFile && !b->outFileBorrowed)
        VYR_FileClose(b->outFile);
    if (!b->outFileBorrowed)
        b->outFile = nullptr;
}

int embeddedObject95(PPTBUS* b, const RecordHeader95& obj)
{
    const Options& o = b->options;
    if (!o.embedded) {
        if (!o.refuseEmbedded)
            return kGoOn;
        if (!b->streamMode) {
            closeOwnOutput(b);
            VYR_FileRemove(b->outPath.c_str());
        }
        b->errorCode95 = QF_ERR_EMBED_REFUSED;
        return 0;
    }
    std::vector<uint8_t> body;
    if (!readRecord95(b, obj, body))
        return 0;
    char name[32];
    if (GetOleTag(b, body, name) != 0 || b->decrypting)
        return kGoOn;
    tag_VYR_STORAGE* storage = VYR_2OLEopenStorage(b->oleStorage, name);
    if (!storage)
        return QF_CHILD_OPEN; // the rest of this slide is not read
    bool marked = false;
    const uint64_t before = b->bytesWritten;
    if (!b->bomDone && o.shareOutput) {
        if (!written95(b, WriteBOM(b))) {
            VYR_2OLEcloseStorage(storage);
            return 0;
        }
        b->bomDone = 1;
        marked = true;
    }
    const int kept = b->lastChildError;
    int r = HandOverChild(b, storage);
    if (VYR_2OLEcloseStorage(storage) == 0)
        return QF_CHILD_OPEN;
    if (marked && r == QF_CHILD_NO_TEXT && !b->streamMode) {
        // Only the mark was written: the output starts afresh.
        closeOwnOutput(b);
        VYR_FileRemove(b->outPath.c_str());
        b->outFile = VYR_FileOpen(b->outPath.c_str(), "wb");
        if (!b->outFile) {
            b->errorCode95 = QF_ERR_OPEN_OUTPUT;
            return 0;
        }
        b->bytesWritten = before;
        b->bomDone = 0;
    }
    if (r == 0 || o.continueAfterChild || ObjectFailsAlone(b, r, kept))
        return kGoOn;
    b->errorCode95 = r;
    if (!o.shareOutput)
        closeOwnOutput(b);
    return 0;
}

int ReadSlideCtnr95(PPTBUS* b, const RecordHeader95& slide, uint64_t at)
{
    if (slide.recType != rt95Slide)
        return 0;
    if (slide.recLen == 0)
        return 1;
    bool begun = false;
    auto begin = [&]() {
        if (begun)
            return true;
        begun = true;
        return written95(b, WriteBeginText(b, rt95Slide, 3, 0));
    };
    return walk95(b, at + 16, slide.recLen, [&](const RecordHeader95& rh, uint64_t pos) -> int {
        if (!isCtnr95(rh))
            return kGoOn;
        switch (rh.recType) {
        case rt95HeadersFooters:
            if (b->options.noHeaderFooter)
                return kGoOn;
            if ((b->options.tags || b->options.pageMarks) && !begin())
                return 0;
            return ReadHeaderFooter95(b, rh, pos, 1) == 0 ? 0 : kGoOn;
        case rt95TextContainer:
            if (!begin())
                return 0;
            return ReadText95(b, rh, pos) == 0 ? 0 : kGoOn;
        case rt95Notes:
            return kGoOn;
        case rt95Object:
            b->seekTo(pos + 16);
            return embeddedObject95(b, rh);
        default:
            return kInto;
        }
    });
}

int ReadNotes95(PPTBUS* b, const RecordHeader95& notes, uint64_t at)
{
    if (notes.recType != rt95Notes)
        return 0;
    bool begun = false;
    return walk95(b, at + 16, notes.recLen, [&](const RecordHeader95& rh, uint64_t pos) -> int {
        if (isCtnr95(rh)) {
            if (rh.recType == rt95HeadersFooters) {
                if (!b->options.noHeaderFooter && ReadHeaderFooter95(b, rh, pos, 0) == 0 &&
                    b->errorCode95 != 0)
                    return 0; // a failed write; other results are not examined
                return kGoOn;
            }
            return rh.recType == rt95Skipped || rh.recType == rt95Object ? kGoOn : kInto;
        }
        if (rh.recType == rt95NotesAtom) {
            int32_t value;
            if (!firstValue(b, rh, &value))
                return 0;
            return value < 0 ? 1 : kGoOn; // a notes page that is not written
        }
        if (rh.recType != rt95Text && rh.recType != rt95String)
            return kGoOn;
        if (rh.recLen > 0 && !begun) {
            begun = true;
            if (!written95(b, WriteBeginText(b, rt95Notes, 3, 0)))
                return 0;
        }
        if (b->options.noHeaderFooter)
            return kGoOn;
        return textAndLineEnd(b, rh, false, WriteCRA);
    });
}

void logHeader(PPTBUS* b, const RecordHeader95& rh)
{
    if (!b->logHandle)
        return;
    vyr_logfprintf(b->option, b->logHandle, "rh.recType= %08X  ", rh.recType);
    vyr_logfprintf(b->option, b->logHandle, "rh.recVerIns= %08X  ", rh.recVerIns);
    vyr_logfprintf(b->option, b->logHandle, "rh.recLen= %08X  ", rh.recLen);
    vyr_logfprintf(b->option, b->logHandle, "rh.recReserved= %08X\n", rh.recReserved);
}

// The slide containers in stream order and the master among them. A slide
// container whose first child is no readable slide atom ends the count
// with no slide at all.
void scanSlides95(PPTBUS* b)
{
    b->slidePos95.clear();
    b->masterIndex95 = -1;
    uint64_t pos = 0;
    RecordHeader95 rh;
    while (readRH95At(b, pos, &rh)) {
        logHeader(b, rh);
        if (rh.recType == rt95EndDocument)
            break;
        if (!isCtnr95(rh)) {
            if (static_cast<int32_t>(rh.recLen) < 0)
                break;
            pos += 16 + uint64_t(rh.recLen);
            continue;
        }
        if ((rh.recType & 0xFFFF) != rt95Slide) {
            pos += 16;
            continue;
        }
        RecordHeader95 atom;
        int32_t value = 0;
        if (!readRH95(b, &atom) || atom.recType != rt95SlideAtom || !firstValue(b, atom, &value)) {
            b->slidePos95.clear();
            b->masterIndex95 = -1;
            break;
        }
        if (value < 0)
            b->masterIndex95 = static_cast<int32_t>(b->slidePos95.size());
        b->slidePos95.push_back(static_cast<int64_t>(pos));
        pos += 16 + uint64_t(rh.recLen);
    }
    b->slideCount95 = static_cast<int32_t>(b->slidePos95.size());
    LogNumber(b, "Allocate memory %d bytes when SetSlidePos95.\r\n", 4 * b->slideCount95);
}

// The first notes container between each slide and the next one.
void scanNotes95(PPTBUS* b)
{
    b->notesPos95.clear();
    const size_t n = b->slidePos95.size();
    for (size_t i = 0; i < n; ++i) {
        const uint64_t end =
            i + 1 < n ? static_cast<uint64_t>(b->slidePos95[i + 1]) : b->streamSize95;
        uint64_t pos = static_cast<uint64_t>(b->slidePos95[i]);
        RecordHeader95 rh;
        while (pos < end && readRH95At(b, pos, &rh) && rh.recType != rt95EndDocument) {
            if (!isCtnr95(rh)) {
                pos += 16 + uint64_t(rh.recLen);
                continue;
            }
            if (rh.recType == rt95Notes) {
                b->notesPos95.push_back(static_cast<int64_t>(pos));
                break;
            }
            pos += 16;
        }
    }
    b->notesCount95 = static_cast<int32_t>(b->notesPos95.size());
    LogNumber(b, "Allocate memory %d bytes when SetNotesPos95.\r\n", 4 * b->notesCount95);
}

// Sizes the stream and finds the slides and notes: 1, 0, or 3000 when the
// stream cannot be positioned.
int layout95(PPTBUS* b, int failedSeek)
{
    int64_t size = b->OLE_seekStream(0, 2);
    if (size < 0)
        return QF_ERR_IO;
    b->streamSize95 = static_cast<uint64_t>(size);
    if (b->OLE_seekStream(0, 0) != 0)
        return failedSeek;
    scanSlides95(b);
    scanNotes95(b);
    return 1;
}

} // namespace

int ReadDocStream95(PPTBUS* b)
{
    int st = layout95(b, 0);
    if (st != 1)
        return st;
    for (int32_t i = 0; i < b->slideCount95; ++i) {
        if (i == b->masterIndex95 || b->slidePos95[i] < 0)
            continue;
        b->currentSlide95 = static_cast<uint32_t>(i);
        const uint64_t at = static_cast<uint64_t>(b->slidePos95[i]);
        RecordHeader95 rh;
        if (!readRH95At(b, at, &rh) || ReadSlideCtnr95(b, rh, at) == 0)
            return 0;
    }
    for (int64_t at : b->notesPos95) {
        RecordHeader95 rh;
        if (at < 0)
            continue;
        if (!readRH95At(b, static_cast<uint64_t>(at), &rh) ||
            ReadNotes95(b, rh, static_cast<uint64_t>(at)) == 0)
            return 0;
    }
    return 1;
}

int ReadDocPage95(PPTBUS* b)
{
    int st = layout95(b, QF_ERR_IO);
    if (st != 1)
        return st;
    std::vector<int32_t> pages;
    for (int32_t i = 0; i < b->slideCount95; ++i)
        if (i != b->masterIndex95 && b->slidePos95[i] >= 0)
            pages.push_back(i);
    const int32_t count = static_cast<int32_t>(pages.size());
    b->pageStatus95 = count;
    if (b->pageWanted == 0) {
        b->slideCount95 = count;
        return 1;
    }
    if (b->pageWanted < 0 || b->pageWanted > count) {
        b->pageStatus95 = -1;
        b->slideCount95 = count;
        return 0;
    }
    const int32_t k = pages[b->pageWanted - 1];
    const uint64_t at = static_cast<uint64_t>(b->slidePos95[k]);
    RecordHeader95 rh;
    if (!readRH95At(b, at, &rh) || ReadSlideCtnr95(b, rh, at) == 0)
        return 0;
    const uint64_t next =
        k + 1 < b->slideCount95 ? static_cast<uint64_t>(b->slidePos95[k + 1]) : b->streamSize95;
    for (int64_t np : b->notesPos95) {
        if (np < 0 || static_cast<uint64_t>(np) < at)
            continue;
        if (static_cast<uint64_t>(np) >= next)
            break;
        if (!readRH95At(b, static_cast<uint64_t>(np), &rh) ||
            ReadNotes95(b, rh, static_cast<uint64_t>(np)) == 0)
            return 0;
    }
    return 1;
}

void CleanMem95(PPTBUS* b)
{
    b->slidePos95.clear();
    b->notesPos95.clear();
}

} // namespace vyrppt
