// Document set-up, the story walk, the header tables and the embedded
// objects handed to the dispatcher; and the release of everything.
#include "doc_internal.h"

#include "vyr_txif.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

namespace vyrdoc {

namespace {

// The difference rule: the lengths of the header stories from the CPs of a
// PlcfHdd; returns how many were appended.
int32_t differenceRule(const std::vector<uint8_t>& plc, std::vector<uint32_t>& out)
{
    uint32_t prev = 0;
    int32_t k = 0;
    for (size_t at = 0; at + 4 <= plc.size(); at += 4) {
        uint32_t cp = Le32(&plc[at]);
        if (cp == 0)
            continue;
        if (cp > prev) {
            out[k++] = cp - prev;
            prev = cp;
        } else if (cp == prev) {
            if (k > 0 && out[k - 1] != 0)
                out[k++] = 0;
        } else {
            prev = cp;
        }
    }
    return k;
}

int readHeaderTable(BIGBUS* b)
{
    b->HdrLen.clear();
    b->HdrAux.clear();
    b->HdrCount = b->HdrAuxCount = 0;
    b->HdrMultiSection = 0;
    b->HdrEntry7 = 0;
    const uint32_t lcb = b->lcbPlcfHdd;
    if (lcb == 0)
        return QF_OK;
    if (!b->isWord95() && lcb < 56)
        return QF_OK; // no header table
    std::vector<uint8_t> plc;
    if (ReadBuf(b, b->isWord95() ? kStreamMain : kStreamTable, b->fcPlcfHdd, lcb, plc) != QF_OK)
        return QF_ERR_READ;
    const uint32_t cps = lcb / 4;
    if (b->isWord95() || lcb == 56) {
        b->HdrLen.assign(cps, kNone);
        b->HdrAux.assign(static_cast<size_t>(cps) + 2, 0);
        b->HdrCount = differenceRule(plc, b->HdrLen);
        if (b->isWord95()) {
            b->HdrKind95.assign(cps, 0);
            b->HdrKindCount95 = static_cast<int32_t>(cps);
            b->HdrAuxCount = static_cast<int32_t>(cps) + 2;
        } else {
            b->HdrAuxCount = b->HdrCount + 2;
        }
        return QF_OK;
    }
    // Several sections: six CPs per section after the first eight.
    b->HdrMultiSection = 1;
    b->HdrEntry7 = Le32(&plc[28]);
    const size_t capacity = lcb / 24 + 1;
    std::vector<uint32_t> records;
    size_t filled = 0;
    for (size_t at = 32; at + 24 <= plc.size() && filled < capacity; at += 24, ++filled)
        for (int v = 0; v < 6; ++v)
            records.push_back(Le32(&plc[at + 4 * v]));
    b->HdrLen.assign(2 * filled + 2, kNone);
    b->HdrAux.assign(2 * filled + 4, 0);
    b->HdrCount = static_cast<int32_t>(2 * filled + 2);
    b->HdrAuxCount = static_cast<int32_t>(2 * filled + 4);
    size_t k = 0;
    for (size_t j = 0; j < filled; ++j) {
        const uint32_t* r = &records[6 * j];
        if (r[0] == kNone)
            break;
        b->HdrLen[k++] = r[0] - (j == 0 ? 0 : records[6 * (j - 1) + 5]);
        b->HdrLen[k++] = r[5] - r[0];
    }
    if (k > 0 && b->HdrLen[k - 1] >= 3)
        b->HdrLen[k - 1] -= 3;
    return QF_OK;
}

// Writes characters [cpFrom, cpTo) of piece i, in chunks.
int writePieceRange(BIGBUS* b, uint32_t i, uint64_t cpFrom, uint64_t cpTo)
{
    if (cpTo <= cpFrom)
        return QF_OK;
    b->CurPiece = i;
    const uint32_t fc = b->PieceFc[i];
    const bool wide = IsFC2Unicode(fc) && !(b->isWord95() && b->NarrowText95);
    const uint64_t w = wide ? 2 : 1;
    const uint64_t from = TransFC2Offset(fc) + (cpFrom - b->PieceCp[i]) * w;
    const uint64_t n = (cpTo - cpFrom) * w;
    b->PrevChar = -1;
    for (uint64_t done = 0; done < n;) {
        // Word 6/95 text in whole chunks: its section lookup follows them.
        const uint64_t slice = b->isWord95() ? kTextChunk : kTextSlice;
        const uint64_t part = std::min<uint64_t>(n - done, slice);
        b->PieceText.resize(part);
        // A piece whose text lies outside the stream cannot be read.
        if (ReadInto(b, kStreamMain, from + done, part, b->PieceText.data()) != QF_OK)
            return QF_ERR_READ;
        b->CurTextPos = from + done;
        b->CurCp = cpFrom + done / w;
        if (b->isWord95() && b->Complex) {
            int st = GetComplexSection(b);
            if (st == QF_OK)
                st = GetSection(b);
            if (st != QF_OK)
                return st;
        }
        const bool chunkEnds = (done + part) % kTextChunk == 0 || done + part == n;
        int st =
            WriteFileText(b, b->PieceText.data(), part, wide ? 1 : 0, b->CurTextPos, chunkEnds);
        if (st != QF_OK)
            return st;
        done += part;
    }
    return QF_OK;
}

// Writes a story by its exact range of character positions: a piece that
// begins before the story or runs past its end gives only its share.
int GetEveryText(BIGBUS* b, uint64_t start, uint64_t length)
{
    if (length == 0)
        return QF_OK;
    const uint64_t end = start + length;
    for (uint32_t i = 0; i < b->PieceCount; ++i) {
        const uint64_t a = b->PieceCp[i], z = b->PieceCp[i + 1];
        const uint64_t from = std::max(a, start), to = std::min(z, end);
        if (from >= to)
            continue;
        if (b->InHeaderStory && (b->Option & 0x80000))
            continue;
        int st = writePieceRange(b, i, from, to);
        if (st != QF_OK)
            return st;
    }
    return QF_OK;
}

int GetOleObjText(BIGBUS* b, const OLEtag& tag)
{
    const std::string name = "_" + std::to_string(tag.ObjectId);
    const int id = static_cast<int>(tag.ObjectId & 0x7FFFFFFF);
    tag_VYR_STORAGE* root = OLE_objectRoot(b);
    tag_VYR_STORAGE* pool = VYR_2OLEopenStorage(root, "ObjectPool");
    vyr_logfprintf(b->Option, b->LogHandle, "open Storage %d\r\n", 1);
    if (!pool)
        pool = VYR_2OLEopenStorage(root, "WordDocument");
    if (!pool)
        return QF_ERR_FORMAT;
    tag_VYR_STORAGE* obj = VYR_2OLEopenStorage(pool, name.c_str());
    vyr_logfprintf(b->Option, b->LogHandle, "open Storage %d\r\n", id);
    if (!obj) {
        VYR_2OLEcloseStorage(pool);
        vyr_logfprintf(b->Option, b->LogHandle, "close Storage %d\r\n", 1);
        return QF_OK;
    }
    auto closeBoth = [&] {
        VYR_2OLEcloseStorage(obj);
        vyr_logfprintf(b->Option, b->LogHandle, "close Storage %d\r\n", id);
        VYR_2OLEcloseStorage(pool);
        vyr_logfprintf(b->Option, b->LogHandle, "close Storage %d\r\n", 1);
    };
    if (VYR_2STREAM_STRUCT* link = VYR_2OLEopenStream(obj, "\003LinkInfo")) {
        // A linked object: its data lies outside the document.
        vyr_logfprintf(b->Option, b->LogHandle, "open Stream %d\r\n", link->Number);
        vyr_logfprintf(b->Option, b->LogHandle, "close Stream %d\r\n", link->Number);
        VYR_2OLEcloseStream(link);
        closeBoth();
        return QF_CHILD_OPEN;
    }
    LogLine(b, "encounter OLE\r\n");
    // A child that writes an output of its own names it by this number:
    // numbered in the order the objects stand in the document, their files
    // list in that order too. Left alone, every child had the same number,
    // and the name claimed second ("-0-1") sorts before the first ("-0").
    if (b->Fen)
        b->Fen->ChildNo = b->ObjHanded++;
    if (b->ContinueParent)
        b->Fen->OutBytes = static_cast<int64_t>(b->OutBytes);
    if (!b->ToStream && b->OutFile)
        std::fflush(b->OutFile);
    int r = b->ToStream
                ? VYR_GetOleTextStreamWithErrCallback(obj, b->OutStream, b->TextInfo, b->Fen,
                                                      b->Callback)
                : VYR_GetOleTextWithErrCallback(obj, b->OutFile, b->TextInfo, b->Fen, b->Callback);
    if (r != QF_OK)
        b->ChildError = r;
    b->LastChildResult = r;
    if (b->ContinueParent) {
        // The child continued this output: its count is ours, and so is a
        // limit it reached.
        b->OutBytes = static_cast<uint64_t>(std::max<int64_t>(b->Fen->OutBytes, 0));
        if (r == QF_ERR_LIMIT)
            b->LimitHit = 1;
    }
    vyr_logfprintf(b->Option, b->LogHandle, "OLE return %d\r\n", r);
    closeBoth();
    return r;
}

// Every failure of an object's hand-over concerns that object alone (it is
// linked, its storage is missing, its filter failed), except a limit it
// reached, which still ends the walk.
bool failsAlone(int r)
{
    return r != QF_ERR_LIMIT && r != QF_CHILD_LIMIT && r != QF_CHILD_LIMIT2 && r != QF_LIMIT_6005;
}

int extractObjects(BIGBUS* b)
{
    // The byte ranges of the pieces (both ends included), merged, so that
    // each reference is placed by a search.
    std::vector<std::pair<uint64_t, uint64_t>> ranges;
    for (uint32_t i = 0; i < b->PieceCount; ++i) {
        const uint32_t fc = b->PieceFc[i];
        const uint64_t w = IsFC2Unicode(fc) && !(b->isWord95() && b->NarrowText95) ? 2 : 1;
        const uint64_t from = TransFC2Offset(fc);
        const uint64_t len =
            b->PieceCp[i + 1] > b->PieceCp[i] ? (b->PieceCp[i + 1] - b->PieceCp[i]) * w : 0;
        ranges.emplace_back(from, from + len);
    }
    std::sort(ranges.begin(), ranges.end());
    std::vector<std::pair<uint64_t, uint64_t>> merged;
    for (const auto& r : ranges) {
        if (!merged.empty() && r.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, r.second);
        else
            merged.push_back(r);
    }
    const bool all = b->DocInfo && b->DocInfo->FormatCode == 5000;
    for (const OLEtag& tag : b->ObjList) {
        bool wanted = all || (b->PieceCount == 0 && !b->Complex);
        if (!wanted) {
            auto it = std::upper_bound(merged.begin(), merged.end(),
                                       std::make_pair(uint64_t(tag.Pos), ~uint64_t(0)));
            wanted = it != merged.begin() && tag.Pos <= std::prev(it)->second;
        }
        if (!wanted)
            continue;
        int r = GetOleObjText(b, tag);
        if (r != QF_OK && !b->GoOnAfterChildError && failsAlone(r)) {
            // A caller that did not ask to go on after failures still gets
            // the document's own answer: one bad object must not take the
            // text of the document around it away.
            b->ChildError = 0;
            b->LastChildResult = 0;
            vyr_logfprintf(b->Option, b->LogHandle,
                           "embedded object failed with %d; the document goes on without it\r\n",
                           r);
            qf_ReportError(b->Callback, b->Fen, kEngineTag, r, 0);
            continue;
        }
        if (r != QF_OK) {
            b->ChildError = r;
            if (!b->GoOnAfterChildError)
                return r;
        }
    }
    return QF_OK;
}

// Where the text of the stories ends, by the lengths the file states: a
// story ends at its length. Behind the last story, when there is any but
// the main text, Word stores one more paragraph mark, which belongs to no
// story and is written as the stories' last line end.
uint64_t storiesEnd(const BIGBUS* b)
{
    uint64_t end = 0;
    for (int story = 0; story < 8; ++story)
        end += StoryLength(b, story);
    return end > b->ccpText ? end + 1 : end;
}

// Text of the piece table past the stories' end is no text of any story
// and is not written; the caller hears that it was there. Apache POI's
// Range.insertAfter grows the pieces and the paragraphs but leaves the main
// text's length as it was, so that all it inserted lies there.
void tellUnreadPieces(BIGBUS* b)
{
    if (b->PieceCount == 0 || b->PieceCp.size() <= b->PieceCount)
        return;
    const uint64_t pieces = b->PieceCp[b->PieceCount], end = storiesEnd(b);
    if (pieces <= end)
        return;
    char line[256];
    std::snprintf(line, sizeof line,
                  "The piece table holds %llu characters past the end of the stories, which "
                  "the document's lengths put at %llu characters: they belong to no story and "
                  "are left out.",
                  static_cast<unsigned long long>(pieces - end),
                  static_cast<unsigned long long>(end));
    vyr_logfprintf(b->Option, b->LogHandle, "%s\r\n", line);
    VYR_ReportDamage(b->Callback, b->Fen, kEngineTag, line);
}

// Tells the caller, as text the piece table holds past the stories is
// told, that the stated story lengths passed the text and were cut.
void tellStoriesCut(BIGBUS* b)
{
    if (b->StatedStoriesEnd == 0)
        return;
    char line[256];
    std::snprintf(line, sizeof line,
                  "The document's lengths put the end of the stories at %llu characters, but its "
                  "text holds %llu: the text ends there.",
                  static_cast<unsigned long long>(b->StatedStoriesEnd),
                  static_cast<unsigned long long>(b->TextEnd));
    vyr_logfprintf(b->Option, b->LogHandle, "%s\r\n", line);
    VYR_ReportDamage(b->Callback, b->Fen, kEngineTag, line);
}

} // namespace

int InitWordDoc(BIGBUS* b)
{
    b->CurHdr = 0;
    b->InHdrSegment = 0;
    b->HdrCharCount = 0;
    b->HdrReady = 0;
    int st = IdentifyAndReadTables(b);
    if (st != QF_OK)
        return st;
    return readHeaderTable(b);
}

int GetHdftLong95(BIGBUS* b)
{
    if (b->HdrCount < 1)
        return QF_OK;
    // The story lengths in bytes behind the main text and the footnotes.
    const uint32_t w = b->NarrowText95 ? 1 : 2;
    b->HdrAux.assign(2, 0);
    b->HdrAux[0] = w * b->ccpText;
    b->HdrAux[1] = w * b->ccpFtn;
    for (int32_t k = 0; k < b->HdrCount; ++k)
        b->HdrAux.push_back(w * b->HdrLen[k]);
    b->HdrAuxCount = static_cast<int32_t>(b->HdrAux.size());
    if (b->lcbPlcfsed == 0)
        return QF_OK;
    // The kind of each header story from the header mask of its section.
    std::vector<uint8_t> sed, props;
    if (ReadBuf(b, kStreamMain, b->fcPlcfsed, b->lcbPlcfsed, sed) != QF_OK)
        return QF_ERR_READ;
    const uint64_t n = (uint64_t(b->lcbPlcfsed) - 4) / 16;
    size_t letters = 0;
    static const uint8_t bits[6] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20};
    static const char kinds[6] = {'H', 'H', 'F', 'F', 'H', 'F'};
    for (uint64_t i = 0; i < n; ++i) {
        const uint64_t at = 4 * (n + 1) + 12 * i + 2;
        if (at + 4 > sed.size())
            break;
        const uint32_t fcSepx = Le32(&sed[at]);
        if (fcSepx == kNone)
            continue;
        uint8_t sz[2];
        if (ReadInto(b, kStreamMain, fcSepx, 2, sz) != QF_OK ||
            ReadBuf(b, kStreamMain, uint64_t(fcSepx) + 2, Le16(sz), props) != QF_OK)
            return QF_ERR_READ;
        auto it = std::find(props.begin(), props.end(), uint8_t(153));
        const uint8_t mask = (it != props.end() && it + 1 != props.end()) ? *(it + 1) : 0;
        for (int k = 0; k < 6; ++k)
            if ((mask & bits[k]) && letters < static_cast<size_t>(b->HdrKindCount95))
                b->HdrKind95[letters++] = kinds[k];
    }
    return QF_OK;
}

int CalHdftLongFromPCD(BIGBUS* b, uint32_t piece, HDFTLONG* table)
{
    const uint32_t from = b->PieceCp[piece], to = b->PieceCp[piece + 1];
    table[piece].Length = to > from ? to - from : 0;
    table[piece].Wide = IsFC2Unicode(b->PieceFc[piece]);
    table[piece].IsPiece = 1;
    return QF_OK;
}

int GetHdftLong(BIGBUS* b)
{
    b->GapNarrow = b->GapWide = 0;
    b->PieceTextPos.clear();
    const uint32_t n = b->PieceCount;
    std::vector<HDFTLONG> pieces(n);
    for (uint32_t i = 0; i < n; ++i)
        CalHdftLongFromPCD(b, i, pieces.data());
    // The gaps, and where each piece's text is laid out: one piece behind
    // the other, with the gap after each piece of the main text and
    // footnotes but the last piece. The header range is measured in these
    // positions (GetHFOffset), so it is also found where no header table
    // was read.
    const uint64_t mainEnd = uint64_t(b->ccpText) + b->ccpFtn;
    b->PieceTextPos.resize(static_cast<size_t>(n) + 1);
    uint64_t pos = n ? TransFC2Offset(b->PieceFc[0]) : 0, cpEnd = 0;
    for (uint32_t i = 0; i < n; ++i) {
        b->PieceTextPos[i] = pos;
        const uint64_t w = pieces[i].Wide ? 2 : 1;
        pos += w * pieces[i].Length;
        cpEnd += pieces[i].Length;
        const uint32_t rest = pieces[i].Length % 256;
        if (i + 1 < n && cpEnd < mainEnd && rest != 0) {
            (pieces[i].Wide ? b->GapWide : b->GapNarrow) += 256 - rest;
            pos += w * (256 - rest);
        }
    }
    b->PieceTextPos[n] = pos;

    // Story boundaries (main text, footnotes, then the header stories up to
    // the first end mark) and piece ends, as running CP positions, merged
    // with a boundary before a piece end at the same position.
    struct Mark {
        uint64_t pos;
        HDFTLONG h;
    };
    std::vector<Mark> marks;
    uint64_t at = 0;
    auto boundary = [&](uint32_t len) {
        at += len;
        marks.push_back(Mark{at, HDFTLONG{len, 0, 0}});
    };
    boundary(b->ccpText);
    boundary(b->ccpFtn);
    for (int32_t k = 0;
         k < b->HdrCount && static_cast<size_t>(k) < b->HdrLen.size() && b->HdrLen[k] != kNone; ++k)
        boundary(b->HdrLen[k]);
    const size_t boundaries = marks.size();
    at = 0;
    for (const HDFTLONG& h : pieces) {
        at += h.Length;
        marks.push_back(Mark{at, h});
    }
    std::stable_sort(marks.begin(), marks.end(),
                     [](const Mark& x, const Mark& y) { return x.pos < y.pos; });
    // A boundary takes the width of the piece end after it: the piece that
    // holds the characters before it.
    int32_t wide = 0;
    for (size_t i = marks.size(); i-- > 0;) {
        if (marks[i].h.IsPiece)
            wide = marks[i].h.Wide;
        else
            marks[i].h.Wide = wide;
    }

    // Byte lengths of the stories: each mark adds the characters since the
    // mark before it, at its width; a boundary completes a story.
    const size_t stories = std::max<size_t>(
        boundaries, b->HdrCount >= 1 ? static_cast<size_t>(std::max(b->HdrAuxCount, 0)) : 2);
    std::vector<uint32_t> aux(stories, 0);
    size_t done = 0;
    uint64_t prev = 0, length = 0;
    for (const Mark& m : marks) {
        if (done >= stories)
            break;
        length += (m.pos - prev) * (m.h.Wide ? 2 : 1);
        prev = m.pos;
        if (!m.h.IsPiece) {
            aux[done++] = static_cast<uint32_t>(std::min<uint64_t>(length, kNone - 1));
            length = 0;
        }
    }
    if (done < stories)
        aux[done] = kNone;
    b->HdrAux = aux;
    b->HdrAuxCount = static_cast<int32_t>(stories);
    if (b->HdrCount < 1)
        return QF_OK;
    for (size_t k = 2; k < stories && k - 2 < b->HdrLen.size(); ++k)
        b->HdrLen[k - 2] = aux[k];
    return QF_OK;
}

uint64_t HdftPiecePos(const BIGBUS* b, uint32_t piece, uint64_t cp)
{
    if (b->PieceTextPos.size() != static_cast<size_t>(b->PieceCount) + 1)
        return cp; // not converted: positions stay characters
    if (piece >= b->PieceCount) {
        // Past the pieces: behind the last one.
        const uint64_t last = b->PieceCount ? b->PieceCp[b->PieceCount] : 0;
        return b->PieceTextPos[b->PieceCount] + (cp > last ? cp - last : 0);
    }
    const uint64_t from = b->PieceCp[piece];
    return b->PieceTextPos[piece] +
           (cp > from ? cp - from : 0) * (IsFC2Unicode(b->PieceFc[piece]) ? 2 : 1);
}

uint64_t HdftTextPos(const BIGBUS* b, uint64_t cp)
{
    uint32_t i = 0;
    while (i < b->PieceCount && !(cp >= b->PieceCp[i] && cp < b->PieceCp[i + 1]))
        ++i;
    return HdftPiecePos(b, i, cp);
}

int GetDocText(BIGBUS* b)
{
    int st = QF_OK;
    if (b->isWord95() && !b->Complex) {
        // One run of text from fcMin to fcMac.
        const uint64_t from = b->fcMin;
        const uint64_t n = b->fcMac > b->fcMin ? uint64_t(b->fcMac) - b->fcMin : 0;
        if (b->ccpHdd != 0 && (st = GetHdftLong95(b)) != QF_OK)
            return st;
        b->PrevChar = -1;
        for (uint64_t done = 0; done < n;) {
            const uint64_t part = std::min<uint64_t>(n - done, kTextChunk);
            b->PieceText.resize(part);
            if (ReadInto(b, kStreamMain, from + done, part, b->PieceText.data()) != QF_OK)
                return QF_ERR_READ;
            b->CurTextPos = from + done;
            if ((st = WriteFileText(b, b->PieceText.data(), part, 1, b->CurTextPos)) != QF_OK)
                return st;
            done += part;
        }
    } else if (!b->Complex) {
        if (b->ccpHdd != 0 && (st = GetHdftLong(b)) != QF_OK)
            return st;
        // Every piece in order, up to the stories' end: a damaged piece
        // table cannot make a small file write more text than its stories
        // hold.
        const uint64_t end = storiesEnd(b);
        for (uint32_t i = 0; i < b->PieceCount; ++i) {
            const uint64_t from = b->PieceCp[i], to = std::min<uint64_t>(b->PieceCp[i + 1], end);
            if ((st = writePieceRange(b, i, from, to)) != QF_OK)
                return st;
        }
    } else {
        // The stories in order; the macro story has no start of its own.
        for (int story = 0; story < 8; ++story) {
            if (b->StoryCp[story] == kNone)
                continue;
            const bool headers = story == 2;
            if (headers) {
                b->InHeaderStory = 1;
                b->HdrCharCount = 0;
            }
            st = GetEveryText(b, b->StoryCp[story], StoryLength(b, story));
            b->InHeaderStory = 0;
            if (st != QF_OK)
                return st;
        }
    }
    if (!b->isWord95() || b->Complex)
        tellUnreadPieces(b);
    if (!b->isWord95())
        tellStoriesCut(b);
    LogLine(b, "GetNormalText completed\r\n");
    if (!b->isWord95()) {
        if (b->lcbDggInfo > 32 && (st = GetWordArtText(b, b->fcDggInfo)) != QF_OK)
            return st;
        if ((st = GetWordArtXPText(b)) != QF_OK)
            return st;
        LogLine(b, "GetArtText completed\r\n");
    }
    if (b->ExtractObjects && (st = extractObjects(b)) != QF_OK)
        return st;
    LogLine(b, "GetOLEText completed\r\n");
    return QF_OK;
}

void CleanAll(BIGBUS* b)
{
    for (int kind : {kStreamData, kStreamTable, kStreamMain})
        OLE_closeStream(b, kind);
    b->Conv.close();
    b->PieceCp.clear();
    b->PieceFc.clear();
    b->PieceCount = 0;
    FreeOleTag(b);
    b->SpecialRuns.clear();
    b->HdrLen.clear();
    b->HdrAux.clear();
    b->HdrKind95.clear();
    b->PieceTextPos.clear();
    b->GapNarrow = b->GapWide = 0;
    b->ClxCopy.clear();
    b->PrcAt.clear();
    b->ClxLoaded = false;
    b->CompPiece = kNone;
    b->StyleDeleted.clear();
    b->MapStart.clear();
    b->MapLength.clear();
    b->MapFcSorted.clear();
    b->MapPiece.clear();
    b->MapCount = 0;
    b->SedCp.clear();
    b->SedTable.clear();
    b->ChpBins.Table.clear();
    b->PapBins.Table.clear();
    b->ChpBins.BinCount = b->PapBins.BinCount = 0;
}

BIGBUS::~BIGBUS()
{
    CleanAll(this);
    OLE_close(this);
}

void LogLine(BIGBUS* b, const char* text)
{
    vyr_logfprintf(b->Option, b->LogHandle, "%s", text);
}

void LogNumber(BIGBUS* b, const char* format, int value)
{
    vyr_logfprintf(b->Option, b->LogHandle, format, value);
}

void LogPath(BIGBUS* b, const char* before, const char* path)
{
    vyr_logfprintf(b->Option, b->LogHandle, "%s", before);
    vyr_logfprint_path(b->Option, b->LogHandle, path ? path : "");
    vyr_logfprintf(b->Option, b->LogHandle, "\r\n");
}

} // namespace vyrdoc
