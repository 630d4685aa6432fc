// Option decoding and the text writer of Word 97-2003 text: what of each
// character reaches the output, field collection, and the header and
// footer stories tagged or left out.
#include "doc_internal.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vyrdoc {

void TransOption(BIGBUS* b)
{
    QF_OPTIONS o;
    qf_DecodeOptions(b->Option, &o);
    b->ExtractObjects = o.ExtractObjects;
    b->RefuseObjects = o.RefuseObjects;
    b->ContinueParent = o.ContinueParent;
    b->GoOnAfterChildError = o.GoOnAfterChildError;
    b->LineEndKind = o.LineEndKind;
    b->LimitOn = o.LimitOn;
    b->WalkLimit = o.WalkLimit;
    // Size is a 64-bit count: 4 GiB is not a limit of 0.
    int64_t size = b->TextInfo ? b->TextInfo->Size : 0;
    b->Limit = size > 0 ? static_cast<uint64_t>(size) : 0;
}

int IsSpecChar(BIGBUS* b, uint64_t p)
{
    // Positions come in ascending order within a piece, and the cursor only
    // moves forward over the sorted runs; a position behind the last one
    // asked (pieces stored out of order) places the cursor by a search.
    const std::vector<OutlineRun>& runs = b->SpecialRuns;
    const size_t count = runs.size();
    if (p < b->SpecLastPos)
        b->SpecialCursor = static_cast<uint32_t>(
            std::partition_point(runs.begin(), runs.end(),
                                 [p](const OutlineRun& r) { return r.End <= p; }) -
            runs.begin());
    b->SpecLastPos = p;
    size_t i = b->SpecialCursor;
    while (i < count && runs[i].End <= p)
        ++i;
    b->SpecialCursor = static_cast<uint32_t>(i);
    return i < count && runs[i].Start <= p ? 1 : 0;
}

namespace {

// Converts and writes the gathered text. Splitting a run of text this way
// changes none of its bytes; what the writer decides from "text gathered"
// (GatherPending) goes on seeing the whole run.
int writeGathered(BIGBUS* b)
{
    if (b->GatherText.empty())
        return QF_OK;
    SetGroupName(b, b->GatherWide ? "UTF-16" : "ISO-8859-1");
    // The writer gathers no control character but TAB, CR and LF.
    int st = WriteText(b, b->GatherText.data(), b->GatherText.size(), false);
    b->GatherText.clear();
    return st;
}

} // namespace

int FlushGather(BIGBUS* b)
{
    b->GatherPending = 0;
    return writeGathered(b);
}

namespace {

// The gather buffer has room for every character of the buffer being
// written (WriteFileText reserves it): no check per character.
void gather(BIGBUS* b, uint16_t c)
{
    b->GatherPending = 1;
    if (b->GatherWide) {
        b->GatherText.put(static_cast<uint8_t>(c & 0xFF));
        b->GatherText.put(static_cast<uint8_t>(c >> 8));
    } else {
        b->GatherText.put(static_cast<uint8_t>(c));
    }
}

// Characters that go to the gathered text as they are, whatever the
// position (no special-character, field or line-end rule applies to them):
// TAB, space, and from '*' on all but the symbol-font area (16-bit text)
// or the quotes, dashes, bullet, multiplication sign and 0xF0 that 8-bit
// text maps (8-bit text).
inline bool plainWide(uint32_t c)
{
    return c >= 42 ? (c & 0xFF00) != 0xF000 : c == 32 || c == 9;
}

inline bool plainNarrow(uint32_t c)
{
    return c >= 42 ? !(c >= 0x91 && c <= 0x97) && c != 0xD7 && c != 0xF0 : c == 32 || c == 9;
}

// The length in bytes of the run of plain characters at bytes[i..n),
// sixteen bytes at a time where the processor allows.
uint64_t plainRun(const uint8_t* bytes, uint64_t i, uint64_t n, bool wide)
{
    uint64_t j = i;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    if (wide) {
        const __m128i below = _mm_set1_epi16(41), high = _mm_set1_epi16(static_cast<short>(0xFF00));
        const __m128i symbol = _mm_set1_epi16(static_cast<short>(0xF000));
        const __m128i space = _mm_set1_epi16(32), tab = _mm_set1_epi16(9);
        while (j + 16 <= n) {
            __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + j));
            __m128i low = _mm_cmpeq_epi16(_mm_subs_epu16(u, below), zero); // u <= 41
            low = _mm_andnot_si128(_mm_or_si128(_mm_cmpeq_epi16(u, space), _mm_cmpeq_epi16(u, tab)),
                                   low);
            __m128i bad = _mm_or_si128(low, _mm_cmpeq_epi16(_mm_and_si128(u, high), symbol));
            if (_mm_movemask_epi8(bad) != 0)
                break;
            j += 16;
        }
    } else {
        const __m128i below = _mm_set1_epi8(41), quote = _mm_set1_epi8(static_cast<char>(0x91));
        const __m128i six = _mm_set1_epi8(6), times = _mm_set1_epi8(static_cast<char>(0xD7));
        const __m128i f0 = _mm_set1_epi8(static_cast<char>(0xF0));
        const __m128i space = _mm_set1_epi8(32), tab = _mm_set1_epi8(9);
        while (j + 16 <= n) {
            __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + j));
            __m128i low = _mm_cmpeq_epi8(_mm_subs_epu8(c, below), zero); // c <= 41
            low = _mm_andnot_si128(_mm_or_si128(_mm_cmpeq_epi8(c, space), _mm_cmpeq_epi8(c, tab)),
                                   low);
            __m128i mapped = _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(c, quote), six), zero);
            mapped =
                _mm_or_si128(mapped, _mm_or_si128(_mm_cmpeq_epi8(c, times), _mm_cmpeq_epi8(c, f0)));
            if (_mm_movemask_epi8(_mm_or_si128(low, mapped)) != 0)
                break;
            j += 16;
        }
    }
#endif
    if (wide) {
        while (j + 2 <= n && plainWide(Le16(bytes + j)))
            j += 2;
    } else {
        while (j < n && plainNarrow(bytes[j]))
            ++j;
    }
    return j - i;
}

void append(std::vector<uint8_t>& buf, std::vector<uint8_t>& marks, uint32_t& len, uint16_t c,
            int special)
{
    // A buffer holds at most kFieldBufMax bytes; later characters are dropped.
    if (len + 2 > kFieldBufMax)
        return;
    if (buf.size() < len + 2 || marks.size() < len + 2) {
        // grown as the field needs: most fields are a few characters long
        size_t want =
            std::min<size_t>(kFieldBufMax, std::max<size_t>(len + 2, 2 * buf.size() + 64));
        buf.resize(want);
        marks.resize(want);
    }
    buf[len] = static_cast<uint8_t>(c & 0xFF);
    buf[len + 1] = static_cast<uint8_t>(c >> 8);
    marks[len] = marks[len + 1] = static_cast<uint8_t>(special ? 1 : 0);
    len += 2;
}

int lineBreak(BIGBUS* b)
{
    // Without a NUL marker the line end joins the gathered text as CR LF,
    // which the converter turns into the requested line end: the same
    // bytes as a flush and a separate line end, in one conversion.
    if (!(b->Option & (0x4000000 | 0x8000000))) {
        gather(b, 0x0D);
        gather(b, 0x0A);
        return QF_OK;
    }
    if (b->GatherPending) {
        int st = FlushGather(b);
        if (st != QF_OK)
            return st;
        return WriteCRLF0x00(b);
    }
    return WriteCRLF(b);
}

uint32_t hdrLen(const BIGBUS* b, int32_t k)
{
    return k >= 0 && static_cast<size_t>(k) < b->HdrLen.size() ? b->HdrLen[k] : kNone;
}

// The header rules of a document that is not complex, by the position p
// of the character where the header-table conversion lays it out (story
// starts and lengths in bytes): true when the character is dropped.
bool plainHeaderRules(BIGBUS* b, uint64_t p, int wide, uint64_t& storyStart, int* status)
{
    if ((b->Option & 0x80000) && p >= b->HdrTextStart && p < b->HdrTextEnd)
        return true;
    if (!(b->Option & 0x40000))
        return false;
    // More than two characters, exactly three, in bytes of this buffer.
    const uint32_t two = wide ? 4 : 2, three = wide ? 6 : 3;
    for (;;) {
        if (b->CurHdr >= b->HdrCount || hdrLen(b, b->CurHdr) >= 0x10000000)
            return false;
        const uint32_t len = hdrLen(b, b->CurHdr);
        if (b->InHdrSegment && p >= storyStart + len) {
            if (len > two) {
                int st;
                if ((st = FlushGather(b)) != QF_OK || (st = WriteEndSHFTagFile(b)) != QF_OK ||
                    (st = WriteCRLF(b)) != QF_OK) {
                    *status = st;
                    return true;
                }
            }
            ++b->CurHdr;
            b->InHdrSegment = 0;
            storyStart += len;
            continue;
        }
        if (!b->InHdrSegment && p == storyStart) {
            if (len == 0) {
                ++b->CurHdr;
                continue;
            }
            if (hdrLen(b, b->CurHdr + 1) == kNone && len == three)
                return true;
            if (len > two) {
                int st;
                if ((st = FlushGather(b)) != QF_OK ||
                    (st = WriteBeginSHFTagFile(b, b->CurHdr)) != QF_OK) {
                    *status = st;
                    return true;
                }
            }
            b->InHdrSegment = 1;
        }
        return false;
    }
}

// The begin test of a header story of a complex document.
bool complexBegin(BIGBUS* b, int* status)
{
    const uint32_t len = hdrLen(b, b->CurHdr);
    if (hdrLen(b, b->CurHdr + 1) == kNone && len == 3)
        return true;
    if (len > 2 && len < 0x10000000) {
        int st;
        if ((st = FlushGather(b)) != QF_OK || (st = WriteBeginSHFTagFile(b, b->CurHdr)) != QF_OK)
            *status = st;
    }
    return false;
}

// The header rules of a complex document, by characters counted in the
// header story: true when the character is dropped.
bool complexHeaderRules(BIGBUS* b, int* status)
{
    if (!(b->Option & 0x40000) || b->CurHdr >= b->HdrCount)
        return false;
    uint32_t len = hdrLen(b, b->CurHdr);
    if (len == 0 || len >= 0x10000000)
        return false;
    bool drop = false;
    if (len == b->HdrCharCount + 2) {
        if (len > 2) {
            int st;
            if ((st = FlushGather(b)) != QF_OK || (st = WriteEndSHFTagFile(b)) != QF_OK ||
                (st = WriteCRLF(b)) != QF_OK) {
                *status = st;
                return true;
            }
        }
        if (b->HdrCharCount == 0)
            drop = complexBegin(b, status);
    } else if (len == b->HdrCharCount) {
        // The next story; empty stories are passed over so that tagging
        // goes on behind them.
        ++b->CurHdr;
        while (b->CurHdr < b->HdrCount && hdrLen(b, b->CurHdr) == 0)
            ++b->CurHdr;
        b->HdrCharCount = 0;
        if (b->CurHdr < b->HdrCount)
            drop = complexBegin(b, status);
    } else if (b->HdrCharCount == 0) {
        drop = complexBegin(b, status);
    }
    ++b->HdrCharCount;
    return drop;
}

} // namespace

void FieldBegin(BIGBUS* b)
{
    if (b->TextMode) {
        b->TextMode = 0;
        b->ResultLen = 0;
    } else if (b->InCode) {
        b->Nested = 1;
    } else {
        b->InCode = 1;
        b->CodeLen = 0;
    }
}

int FieldEnd(BIGBUS* b, int wide)
{
    if (b->InCode) {
        if (b->Nested) {
            b->Nested = 0;
            return QF_OK;
        }
        int st = ReadField(b, wide);
        b->InCode = 0;
        return st;
    }
    b->TextMode = 1;
    int st = ReadField(b, wide);
    // A field end without its begin must not write this field again.
    b->ResultLen = 0;
    return st;
}

void CollectFieldChar(BIGBUS* b, uint16_t c, int special)
{
    if (b->InCode) {
        if (!b->Nested)
            append(b->CodeBuf, b->CodeSpec, b->CodeLen, c, special);
    } else {
        append(b->ResultBuf, b->ResultSpec, b->ResultLen, c, special);
    }
}

int WriteFileText(BIGBUS* b, const uint8_t* bytes, uint64_t n, int wide, uint64_t base,
                  bool chunkEnds)
{
    if (n == 0)
        return QF_OK;
    if (b->isWord95())
        return WriteFileText95(b, bytes, n, base);
    uint64_t storyStart = 0;
    if (b->ccpHdd != 0) {
        if (!b->HdrReady) {
            int st = GetHFOffset(b);
            if (st != QF_OK)
                return st;
            b->HdrReady = 1;
        }
        storyStart = b->HdrTextStart + uint64_t(b->HdrEntry7) * (wide ? 2 : 1);
        for (int32_t k = 0; k < b->CurHdr; ++k)
            storyStart += hdrLen(b, k) == kNone ? 0 : hdrLen(b, k);
    }
    b->PieceWide = wide;
    // A character gathers at most two (a line end becomes CR LF): with this
    // room nothing is checked per character. The buffer is empty here: every
    // call ends by writing it out; GatherPending carries on from a slice of
    // the same chunk.
    b->GatherText.clear();
    b->GatherText.reserve(2 * n + 64);
    b->GatherWide = wide;
    const bool plainHeaders = !b->Complex && b->ccpHdd != 0 && (b->Option & 0xC0000);
    // Where the conversion lays out the buffer's first character.
    const uint64_t laidOut = plainHeaders ? HdftPiecePos(b, b->CurPiece, b->CurCp) : 0;
    const bool complexHeaders = b->Complex && b->InHeaderStory;
    const bool markdel = (b->Option1 & 0x2000) != 0;
    // Without per-character rules in force, runs of plain characters are
    // gathered at once.
    const bool runs = !plainHeaders && !complexHeaders && !markdel;
    const uint64_t step = wide ? 2 : 1;
    int32_t prev = b->PrevChar;
    int st = QF_OK;
    for (uint64_t i = 0; i + step <= n && st == QF_OK; i += step) {
        if (runs && b->TextMode) {
            const uint64_t len = plainRun(bytes, i, n, wide != 0);
            if (len > 0) {
                b->GatherText.append(bytes + i, len);
                b->GatherPending = 1;
                i += len;
                prev = wide ? Le16(bytes + i - 2) : bytes[i - 1];
                if (i + step > n)
                    break;
            }
        }
        const uint64_t p = base + i;
        uint32_t c = wide ? Le16(bytes + i) : bytes[i];
        if (!wide && c == 0xF0)
            c = 0;
        const int32_t before = prev;
        prev = static_cast<int32_t>(c);
        if (plainHeaders && plainHeaderRules(b, laidOut + i, wide, storyStart, &st))
            continue;
        if (complexHeaders && complexHeaderRules(b, &st))
            continue;
        if (st != QF_OK)
            break;
        const bool deleted = markdel && GetMarkdel(b, i);
        if (c == 19) {
            if (b->TextMode)
                st = FlushGather(b);
            FieldBegin(b);
            continue;
        }
        if (c == 21) {
            st = FieldEnd(b, 1);
            continue;
        }
        if (deleted)
            continue;
        if (!b->TextMode) {
            CollectFieldChar(b, static_cast<uint16_t>(c), IsSpecChar(b, p));
            continue;
        }
        if (c > 32) {
            if (c < 42 && IsSpecChar(b, p))
                continue;
            if (wide) {
                // Symbol-font characters are stored at U+F0xx; a control
                // code among them is dropped as any control code is.
                if ((c & 0xFF00) == 0xF000) {
                    c &= 0xFF;
                    if (c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D && c != 0x1B)
                        continue;
                }
                gather(b, static_cast<uint16_t>(c));
                continue;
            }
            switch (c) {
            case 0x91:
            case 0x92:
                gather(b, 0x27);
                break;
            case 0x93:
            case 0x94:
                gather(b, 0x22);
                break;
            case 0x95:
                gather(b, 0xB7);
                break;
            case 0x96:
            case 0x97:
                gather(b, 0x2D);
                break;
            case 0xD7:
                if ((st = FlushGather(b)) == QF_OK)
                    st = WriteUCS(b, 0xD7);
                break;
            default:
                gather(b, static_cast<uint16_t>(c));
                break;
            }
            continue;
        }
        switch (c) {
        case 7:
            if (before == 7)
                break; // the end of a table row follows a cell mark
            st = lineBreak(b);
            break;
        case 11:
        case 13:
            st = lineBreak(b);
            break;
        case 9:
        case 32:
            gather(b, static_cast<uint16_t>(c));
            break;
        case 30:
            gather(b, 0x2D);
            break;
        default:
            break; // other control characters
        }
    }
    b->PrevChar = prev;
    int fs = chunkEnds ? FlushGather(b) : writeGathered(b);
    return st != QF_OK ? st : fs;
}

int GetHFOffset(BIGBUS* b)
{
    // The header stories where the header-table conversion lays them out:
    // the first piece's byte offset, the bytes of the main text and the
    // footnotes and the gaps behind their pieces, for the start. The end
    // is where the stories' own characters end, whatever their width.
    const uint64_t start = uint64_t(b->ccpText) + b->ccpFtn;
    b->HdrTextStart = HdftTextPos(b, start);
    // A damaged piece table may put the end first: no range then.
    b->HdrTextEnd = std::max(b->HdrTextStart, HdftTextPos(b, start + b->ccpHdd));
    return QF_OK;
}

int WriteBeginSHFTagFile(BIGBUS* b, int k)
{
    const char* tag;
    if (b->HdrMultiSection)
        tag = (k & 1) ? "<Footer:" : "<Header:";
    else if (k == 2 || k == 3 || k == 5)
        tag = "<Footer:";
    else if (k == 0 || k == 1 || k == 4)
        tag = "<Header:";
    else
        return QF_OK;
    SetGroupName(b, "ISO-8859-1");
    int st = WriteDiskFile(b, reinterpret_cast<const uint8_t*>(tag), 8);
    b->TextWritten = 1;
    return st;
}

int WriteEndSHFTagFile(BIGBUS* b)
{
    SetGroupName(b, "ISO-8859-1");
    int st = WriteDiskFile(b, reinterpret_cast<const uint8_t*>(">"), 1);
    b->TextWritten = 1;
    return st;
}

} // namespace vyrdoc
