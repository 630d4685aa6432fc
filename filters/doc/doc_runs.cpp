// Character runs: the walk over the character bin table and its formatted
// disk pages (FKPs), the property-list scanners of both generations, the
// outline of special runs, the embedded-object references, and the
// deleted-text test the text writers ask for every character.
#include "doc_internal.h"

#include <algorithm>

namespace vyrdoc {

namespace {

// Word 6 sprm operand lengths (bytes after the one-byte opcode); 0 for
// sprms that are unknown or handled by name.
struct Word6Lengths {
    uint8_t len[256] = {};
    Word6Lengths()
    {
        struct Range {
            int from, to, n;
        };
        static const Range ranges[] = {
            {2, 3, 2},     {4, 11, 1},    {13, 14, 1},    {16, 19, 2},   {20, 20, 4},
            {21, 22, 2},   {24, 25, 1},   {26, 28, 2},    {29, 29, 1},   {30, 36, 2},
            {37, 37, 1},   {38, 43, 2},   {44, 44, 1},    {45, 49, 2},   {50, 58, 1},
            {59, 59, 2},   {65, 67, 1},   {68, 68, 5},    {69, 69, 2},   {70, 70, 4},
            {71, 71, 1},   {72, 72, 2},   {73, 74, 3},    {75, 75, 1},   {76, 76, 2},
            {80, 81, 2},   {85, 92, 1},   {93, 93, 2},    {94, 94, 1},   {95, 95, 3},
            {96, 97, 2},   {98, 98, 1},   {99, 99, 2},    {100, 100, 1}, {101, 101, 2},
            {102, 104, 1}, {105, 107, 2}, {108, 108, 1},  {109, 113, 2}, {117, 119, 1},
            {121, 124, 2}, {131, 132, 1}, {136, 137, 3},  {138, 139, 1}, {140, 141, 2},
            {142, 143, 1}, {144, 145, 2}, {146, 147, 1},  {148, 149, 2}, {150, 153, 1},
            {154, 157, 2}, {158, 159, 1}, {160, 161, 2},  {162, 162, 1}, {164, 171, 2},
            {182, 184, 2}, {185, 186, 1}, {187, 187, 12}, {189, 189, 2}, {192, 192, 4},
            {193, 193, 5}, {194, 194, 4}, {195, 195, 2},  {196, 196, 4}, {197, 198, 2},
            {199, 199, 5}, {200, 200, 4},
        };
        for (const Range& r : ranges)
            for (int s = r.from; s <= r.to; ++s)
                len[s] = static_cast<uint8_t>(r.n);
    }
};

const Word6Lengths kWord6;

// Only the first reference of an object counts (extraction skips the
// others), so later ones are not kept: a damaged file cannot grow the list
// beyond one tag per object number.
void addTag(BIGBUS* b, uint32_t fcEnd, uint32_t id)
{
    if (b->ObjSeen.insert(id).second)
        b->ObjList.push_back(OLEtag{TransFC2Offset(fcEnd), id});
}

} // namespace

void FreeOleTag(BIGBUS* b)
{
    std::vector<OLEtag>().swap(b->ObjList);
    std::unordered_set<uint32_t>().swap(b->ObjSeen);
}

namespace {

// The operand bytes of a Word 97 sprm of the character scanner by its
// size code; 0 when the operand length byte lies outside the list.
bool sprm97Size(uint16_t op, const uint8_t* list, size_t i, size_t len, size_t* operand)
{
    switch (op >> 13) {
    case 0:
    case 1:
        *operand = 1;
        return true;
    case 2:
    case 4:
    case 5:
        *operand = 2;
        return true;
    case 3:
        *operand = 4;
        return true;
    case 7:
        *operand = 3;
        return true;
    default: // 6: variable, a length byte first
        if (i + 2 >= len)
            return false;
        *operand = 1 + size_t(list[i + 2]);
        return true;
    }
}

} // namespace

uint8_t Word6OperandLength(uint8_t sprm)
{
    return kWord6.len[sprm];
}

const uint8_t* LoadPage(BIGBUS* b, uint32_t pageNumber, int* status)
{
    for (FkpPage& p : b->PageCache)
        if (p.Number == pageNumber)
            return p.Bytes;
    FkpPage& slot = b->PageCache[b->PageCacheNext];
    b->PageCacheNext = (b->PageCacheNext + 1) % (sizeof b->PageCache / sizeof b->PageCache[0]);
    slot.Number = kNone;
    int st = ReadInto(b, kStreamMain, uint64_t(pageNumber) * 512, 512, slot.Bytes);
    if (st != QF_OK) {
        if (status)
            *status = st;
        return nullptr;
    }
    slot.Number = pageNumber;
    return slot.Bytes;
}

// The special-character scan follows the rule the filter has always had:
// the special property (0x0855) and the symbol property (0x6A09) count only
// until the first other toggle (size code 0) or size-code-7 sprm, which
// ends the answer with 0. Object references (0x6A03) are collected from the
// whole list, so that an object whose reference comes after such a sprm
// (inside a tracked insertion, in a vanished field result) is not lost.
int getsprm97(BIGBUS* b, const uint8_t* chpx, uint32_t avail, uint32_t fcEnd)
{
    if (avail < 1)
        return 0;
    const uint8_t* list = chpx + 1;
    const size_t len = std::min<size_t>(chpx[0], avail - 1);
    int result = 0;
    bool answered = false;
    size_t i = 0;
    while (i + 2 <= len) {
        uint16_t op = Le16(list + i);
        size_t operand;
        if (!sprm97Size(op, list, i, len, &operand))
            break;
        if (op == 0x0855 || op == 0x6A09) {
            if (!answered)
                result = 1;
        } else if (op == 0x6A03) {
            if (i + 6 <= len) {
                uint32_t v = Le32(list + i + 2);
                if (v > 100000000)
                    addTag(b, fcEnd, v);
            }
        } else if ((op >> 13) == 0 || (op >> 13) == 7) {
            if (!answered) {
                result = 0;
                answered = true;
            }
        }
        i += 2 + operand;
    }
    return result;
}

int getsprm95(BIGBUS* b, const uint8_t* chpx, uint32_t avail, uint32_t fcEnd, RunFont95* font)
{
    if (avail < 1)
        return 0;
    const size_t end = std::min<size_t>(chpx[0], avail);
    int result = 0;
    size_t p = 1;
    while (p < end) {
        uint8_t s = chpx[p];
        switch (s) {
        case 0:
            p += 1;
            break;
        case 93: // sprmCFtc
        case 97: // sprmCLid
            if (font && p + 2 <= chpx[0] && p + 2 < avail)
                (s == 93 ? font->ftc : font->lid) = Le16(chpx + p + 1);
            p += 3;
            break;
        case 65:
            p += 2;
            break;
        case 68:
            if (p + 6 <= avail) {
                uint32_t v = Le32(chpx + p + 2);
                if (v > 1000000000)
                    addTag(b, fcEnd, v);
            }
            p += 1 + 5;
            break;
        case 74:
            result = 1;
            p += 3;
            break;
        case 81:
        case 114:
        case 115:
            if (p + 1 >= avail)
                return result;
            p += 2 + size_t(chpx[p + 1]);
            break;
        case 117:
            result = 1;
            p += 2;
            break;
        default:
            p += 1 + size_t(kWord6.len[s]);
            break;
        }
    }
    return result;
}

namespace {

// Distinct fonts and languages counted; a damaged file naming more adds
// nothing past them.
constexpr size_t kMaxRunWeights = 64;

void addRunWeight(std::vector<std::pair<uint16_t, uint64_t>>& weights, uint16_t key, uint64_t n)
{
    for (auto& w : weights) {
        if (w.first == key) {
            w.second += n;
            return;
        }
    }
    if (weights.size() < kMaxRunWeights)
        weights.emplace_back(key, n);
}

} // namespace

int GetDocOutline(BIGBUS* b)
{
    int st = ReadPieceTable(b);
    if (st != QF_OK)
        return st;
    FreeOleTag(b);
    b->RunFonts95.clear();
    b->RunLids95.clear();
    b->SpecialRuns.clear();
    b->SpecialCursor = 0;
    b->WalkSteps = 0;
    const BinTable& t = b->ChpBins;
    uint64_t runs = 0;
    bool stopped = false;
    for (uint32_t bin = 0; bin < t.BinCount && !stopped; ++bin) {
        uint32_t pn = t.pageOf(bin);
        if (pn == kNone)
            break;
        int rs = QF_ERR_READ;
        const uint8_t* page = LoadPage(b, pn, &rs);
        if (!page)
            return rs;
        const uint32_t crun = page[511];
        for (uint32_t k = 0; k < crun; ++k) {
            if (runs > 0 && !b->walkStep()) {
                stopped = true; // the count ends quietly at the walk limit
                break;
            }
            ++runs;
            const uint32_t offsetAt = 4 * (crun + 1) + k;
            if (offsetAt > 511 || 4 * (k + 1) + 4 > 512)
                continue; // a run this page cannot describe
            uint32_t fcStart = Le32(page + 4 * k);
            uint32_t fcEnd = Le32(page + 4 * (k + 1));
            uint32_t at = 2u * page[offsetAt];
            int special = 0;
            RunFont95 font;
            if (at != 0 && at < 511) {
                const uint8_t* chpx = page + at;
                const uint32_t avail = 511 - at; // byte 511 is the run count
                special = b->isWord95() ? getsprm95(b, chpx, avail, fcEnd, &font)
                                        : getsprm97(b, chpx, avail, fcEnd);
            }
            uint32_t s = TransFC2Offset(fcStart), e = TransFC2Offset(fcEnd);
            if (s < e) {
                if (font.ftc >= 0)
                    addRunWeight(b->RunFonts95, uint16_t(font.ftc), e - s);
                if (font.lid >= 0)
                    addRunWeight(b->RunLids95, uint16_t(font.lid), e - s);
            }
            if (special && s < e)
                b->SpecialRuns.push_back(OutlineRun{s, e});
        }
    }
    if (runs == 0)
        return QF_ERR_FORMAT;
    if (b->isWord95() && b->NarrowText95)
        ChooseNarrowCharset95(b);
    if (b->RefuseObjects && !b->ObjList.empty())
        return QF_ERR_EMBED_REFUSED;
    std::sort(b->SpecialRuns.begin(), b->SpecialRuns.end(),
              [](const OutlineRun& x, const OutlineRun& y) {
                  return x.Start != y.Start ? x.Start < y.Start : x.End < y.End;
              });
    b->SpecialCursor = 0;
    return QF_OK;
}

namespace {

// The byte offset in the page just loaded of the property entry of the run
// that holds file position pos; 0 when the run has none. False when no bin
// or run covers pos or the tables are inconsistent.
bool getfp(BIGBUS* b, BinTable& t, uint64_t pos, int kind, const uint8_t** pageOut, uint32_t* entry)
{
    if (t.BinCount == 0 || pos > 0xFFFFFFFFu)
        return false;
    auto covers = [&](uint32_t j) { return t.fcAt(j) <= pos && pos < t.fcAt(j + 1); };
    uint32_t j = t.LastBin < t.BinCount && covers(t.LastBin) ? t.LastBin : kNone;
    for (uint32_t i = 0; j == kNone && i < t.BinCount; ++i)
        if (covers(i))
            j = i;
    if (j == kNone)
        return false;
    t.LastBin = j;
    uint32_t pn = t.pageOf(j);
    if (pn == kNone)
        return false;
    const uint8_t* page = LoadPage(b, pn, nullptr);
    if (!page)
        return false;
    const uint32_t crun = page[511];
    auto boundary = [&](uint32_t k) {
        const uint8_t* p = page + 4 * k;
        return b->FileLittleEndian
                   ? Le32(p)
                   : (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    };
    uint32_t k = 0;
    for (;; ++k) {
        if (k >= crun || 4 * (k + 1) + 4 > 512)
            return false;
        if (boundary(k + 1) > pos)
            break; // a position equal to a run's end belongs to the next run
    }
    b->LookupRunCount = crun;
    b->LookupRunIndex = k;
    b->LookupRunStart = boundary(k);
    b->LookupRunEnd = boundary(k + 1);
    uint32_t at = kind == 1 ? 4 * (crun + 1) + k : 4 * (crun + 1) + (b->isWord95() ? 7 : 13) * k;
    if (at > 510)
        return false;
    uint32_t off = page[at];
    *pageOut = page;
    if (off == 0) {
        *entry = 0;
    } else if (b->isWord95()) {
        *entry = 2 * off;
    } else {
        *entry = page[2 * off] == 0 ? 2 * off + 1 : 2 * off;
    }
    return true;
}

// The whole length of the Word 97 sprm at list[i] by the deleted-text
// test's rules; 0 when the length cannot be told inside the list.
size_t sprm97Whole(uint16_t op, const uint8_t* list, size_t i, size_t len)
{
    switch (op) {
    case 0x0000:
    case 0x2A32:
    case 0x2A33:
    case 0x680E:
        return 2;
    case 0xEA08:
    case 0xEA3F:
        return 5;
    case 0x4A4C:
        return i + 2 < len ? 3 + size_t(list[i + 2]) : 0;
    case 0xCA78:
        return 9;
    case 0xD608:
        return i + 4 <= len ? 3 + size_t(Le16(list + i + 2)) : 0;
    case 0x2859:
    case 0xCA49:
    case 0xCA4A:
        return 4;
    default:
        break;
    }
    switch (op >> 13) {
    case 0:
    case 1:
        return 3;
    case 2:
    case 4:
    case 5:
        return 4;
    case 3:
        return 6;
    case 6:
        return i + 2 < len ? 3 + size_t(list[i + 2]) : 0;
    default:
        return 2; // size code 7 without operand
    }
}

// The whole length of the Word 6 sprm at list[i] by the deleted-text
// test's rules; 0 when the length cannot be told inside the list.
size_t sprm95Whole(uint8_t s, const uint8_t* list, size_t i, size_t len)
{
    size_t operand;
    if (s == 0 || s == 82 || s == 83 || s >= 208) {
        operand = 0;
    } else if (s == 68) {
        operand = 5;
    } else if (s == 69 || s == 72 || s == 76 || s == 80 || s == 93 || s == 96 || s == 97 ||
               s == 99 || s == 101 || (s >= 105 && s <= 107) || (s >= 109 && s <= 113)) {
        operand = 2;
    } else if (s == 70 || s == 74) {
        operand = 4;
    } else if (s == 73 || s == 95) {
        operand = 3;
    } else if (s == 81 || s == 84 || s == 103 || s == 108 || s == 114 || s == 115 || s == 190 ||
               s == 191) {
        if (i + 1 >= len)
            return 0;
        operand = 1 + size_t(list[i + 1]);
    } else if ((s >= 1 && s <= 64) || (s >= 77 && s <= 79) || s == 116 || (s >= 119 && s <= 189) ||
               (s >= 192 && s <= 207)) {
        operand = kWord6.len[s];
    } else {
        operand = 1;
    }
    return 1 + operand;
}

// Whether a Word 97 property list marks deletion (0x0800, any operand). A
// style sprm (character or paragraph style) asks the style's properties
// when styles is given.
bool deleted97(const uint8_t* list, size_t len, BIGBUS* styles = nullptr)
{
    size_t i = 0;
    while (i + 2 <= len) {
        const uint16_t op = Le16(list + i);
        if (op == 0x0800)
            return true;
        if (styles && (op == 0x4A30 || op == 0x4600) && i + 4 <= len &&
            PutStylechp(styles, cbget(list + i + 2)))
            return true;
        const size_t whole = sprm97Whole(op, list, i, len);
        if (whole == 0)
            return false;
        i += whole;
    }
    return false;
}

// The same for a Word 6 list (sprm 65; style sprms 80 and 2).
bool deleted95(const uint8_t* list, size_t len, BIGBUS* styles = nullptr)
{
    size_t i = 0;
    while (i < len) {
        const uint8_t s = list[i];
        if (s == 65)
            return true;
        if (styles && (s == 80 || s == 2) && i + 3 <= len &&
            PutStylechp(styles, cbget(list + i + 1)))
            return true;
        const size_t whole = sprm95Whole(s, list, i, len);
        if (whole == 0)
            return false;
        i += whole;
    }
    return false;
}

// The Prc entries that lead the CLX, read on the first call and kept. The
// list ends at the first entry that is no Prc or does not fit.
void loadPrcs(BIGBUS* b, int kind)
{
    if (b->ClxLoaded)
        return;
    b->ClxLoaded = true;
    if (b->lcbClx == 0 || ReadBuf(b, kind, b->fcClx, b->lcbClx, b->ClxCopy) != QF_OK) {
        b->ClxCopy.clear();
        return;
    }
    const std::vector<uint8_t>& clx = b->ClxCopy;
    for (uint64_t at = 0; at + 3 <= clx.size() && clx[at] == 1;) {
        const uint64_t next = at + 3 + cbget(&clx[at + 1]);
        if (next > clx.size())
            break;
        b->PrcAt.push_back(static_cast<uint32_t>(at));
        at = next;
    }
}

// The GrpPrl of the Prc that the current piece's modifier names; false
// when there is none.
bool pieceGrpprl(BIGBUS* b, int kind, const uint8_t** list, size_t* len)
{
    if (b->CurPiece >= b->MapCount || b->CurPiece >= b->MapPiece.size())
        return false;
    loadPrcs(b, kind);
    const uint32_t k = static_cast<uint32_t>(b->MapPiece[b->CurPiece].PrmIgrpprl);
    if (k >= b->PrcAt.size())
        return false;
    const uint8_t* prc = &b->ClxCopy[b->PrcAt[k]];
    *list = prc + 3;
    *len = cbget(prc + 1);
    return true;
}

// Sprm opcodes by entry of the single-property modifier's table.
struct Prm0Table {
    uint16_t sprm[128] = {};
    Prm0Table()
    {
        static const uint16_t pairs[][2] = {
            {0x04, 0x2602}, {0x05, 0x2403}, {0x07, 0x2405}, {0x08, 0x2406}, {0x09, 0x2407},
            {0x0C, 0x260A}, {0x0E, 0x240C}, {0x18, 0x2416}, {0x19, 0x2417}, {0x1D, 0x261B},
            {0x25, 0x2423}, {0x2C, 0x242A}, {0x2F, 0x2430}, {0x30, 0x2431}, {0x32, 0x2433},
            {0x33, 0x2434}, {0x34, 0x2435}, {0x35, 0x2436}, {0x36, 0x2437}, {0x37, 0x2438},
            {0x41, 0x0800}, {0x42, 0x0801}, {0x43, 0x0802}, {0x47, 0x0806}, {0x4B, 0x080A},
            {0x4D, 0x2A0C}, {0x4E, 0x0858}, {0x4F, 0x2859}, {0x50, 0x0811}, {0x51, 0x0818},
            {0x53, 0x2A33}, {0x55, 0x0835}, {0x56, 0x0836}, {0x57, 0x0837}, {0x58, 0x0838},
            {0x59, 0x0839}, {0x5A, 0x083A}, {0x5B, 0x083B}, {0x5C, 0x083C}, {0x5E, 0x2A3E},
            {0x62, 0x2A42}, {0x68, 0x2A48}, {0x73, 0x2A53}, {0x74, 0x0854}, {0x75, 0x0855},
            {0x76, 0x0856}, {0x78, 0x2640},
        };
        for (const auto& p : pairs)
            sprm[p[0]] = p[1];
    }
};

const Prm0Table kPrm0;

} // namespace

uint16_t cbget(const uint8_t* p)
{
    return Le16(p);
}

uint16_t Prm0Sprm(uint32_t isprm)
{
    return isprm < 128 ? kPrm0.sprm[isprm] : 0;
}

int PutStylechp(BIGBUS* b, uint16_t istd)
{
    return istd < b->StyleDeleted.size() && b->StyleDeleted[istd] ? 1 : 0;
}

int seekcom(BIGBUS* b)
{
    const uint8_t* list;
    size_t len;
    return pieceGrpprl(b, kStreamTable, &list, &len) && deleted97(list, len, b) ? 1 : 0;
}

int seekcom95(BIGBUS* b)
{
    const uint8_t* list;
    size_t len;
    return pieceGrpprl(b, kStreamMain, &list, &len) && deleted95(list, len, b) ? 1 : 0;
}

int GetComp(BIGBUS* b)
{
    if (!b->Complex || b->CurPiece >= b->MapCount || b->CurPiece >= b->MapPiece.size())
        return 0;
    const MapPieceEntry& e = b->MapPiece[b->CurPiece];
    if (e.PrmComplex)
        return seekcom(b);
    return Prm0Sprm(static_cast<uint32_t>(e.PrmIsprm)) == 0x0800 ? 1 : 0;
}

int GetComp95(BIGBUS* b)
{
    if (!b->Complex || b->CurPiece >= b->MapCount || b->CurPiece >= b->MapPiece.size())
        return 0;
    const MapPieceEntry& e = b->MapPiece[b->CurPiece];
    if (e.PrmComplex)
        return seekcom95(b);
    // A Word 6 modifier holds the sprm itself.
    return e.PrmIsprm == 65 ? 1 : 0;
}

int GetMarkdel(BIGBUS* b, uint64_t offset)
{
    if (b->Complex && b->CurPiece != b->CompPiece) {
        // Once per piece; whether a deletion mark carried only by the
        // piece's modifier should hide text is not settled, so the answer
        // is kept aside and the character runs alone decide.
        b->CompPiece = b->CurPiece;
        b->CompAnswer = b->isWord95() ? GetComp95(b) : GetComp(b);
    }
    const uint64_t pos = b->CurTextPos + offset;
    // Characters of one run share the answer: only a new run is looked up.
    if (pos >= b->DelRunStart && pos < b->DelRunEnd)
        return b->DelRunAnswer;
    const uint8_t* page = nullptr;
    uint32_t c = 0;
    if (!getfp(b, b->ChpBins, pos, 1, &page, &c))
        return 0; // any inconsistency: not deleted
    int answer = 0;
    if (c != 0 && c < 511) {
        const size_t len = std::min<size_t>(page[c], 511 - c - 1);
        answer = b->isWord95() ? deleted95(page + c + 1, len) : deleted97(page + c + 1, len);
    }
    if (b->LookupRunStart < b->LookupRunEnd) {
        b->DelRunStart = static_cast<uint32_t>(b->LookupRunStart);
        b->DelRunEnd = static_cast<uint32_t>(b->LookupRunEnd);
        b->DelRunAnswer = answer;
    }
    return answer;
}

} // namespace vyrdoc
