// File identification, the Word 97-2003 file-information block (FIB), the
// piece table out of the complex part (CLX), the story starts and the bin
// tables of the character and paragraph runs.
#include "doc_internal.h"

#include <algorithm>

namespace vyrdoc {

namespace {

// Word 97 FIB: the 32-bit fields copied into the context.
struct FibField {
    uint32_t offset;
    uint32_t BIGBUS::*member;
    bool checked; // must not exceed the input size
};

// Story lengths are held against the text the pieces hold instead of the
// input size (endStoriesAtTheText).
const FibField kFib97[] = {
    {24, &BIGBUS::fcMin, true},           {28, &BIGBUS::fcMac, true},
    {76, &BIGBUS::ccpText, false},        {80, &BIGBUS::ccpFtn, false},
    {84, &BIGBUS::ccpHdd, false},         {88, &BIGBUS::ccpMcr, false},
    {92, &BIGBUS::ccpAtn, false},         {96, &BIGBUS::ccpEdn, false},
    {100, &BIGBUS::ccpTxbx, false},       {104, &BIGBUS::ccpHdrTxbx, false},
    {162, &BIGBUS::fcStshf, false},       {166, &BIGBUS::lcbStshf, false},
    {242, &BIGBUS::fcPlcfHdd, true},      {246, &BIGBUS::lcbPlcfHdd, true},
    {250, &BIGBUS::fcPlcfBteChpx, true},  {254, &BIGBUS::lcbPlcfBteChpx, true},
    {258, &BIGBUS::fcPlcfBtePapx, false}, {262, &BIGBUS::lcbPlcfBtePapx, false},
    {418, &BIGBUS::fcClx, true},          {422, &BIGBUS::lcbClx, true},
    {554, &BIGBUS::fcDggInfo, true},      {558, &BIGBUS::lcbDggInfo, true},
    {738, &BIGBUS::fcPlfLst, false},      {742, &BIGBUS::lcbPlfLst, false},
    {746, &BIGBUS::fcPlfLfo, false},      {750, &BIGBUS::lcbPlfLfo, false},
};
constexpr uint32_t kFib97Size = 898;

const char* charsetOf(const VYR_DOCINFO* di)
{
    switch (di ? static_cast<uint16_t>(di->LangCode) : 0) {
    case 1000:
        return "ISO-8859-1";
    case 3000:
        return "ChineseGBK";
    case 4000:
        return "ChineseBIG5";
    case 5000:
        return "KoreanKSC";
    default:
        return "WINDOWS31J";
    }
}

// Where the text the pieces hold ends: at the table's last position, or
// further where a piece before it runs past it (a damaged table whose later
// piece runs backwards), as far as that piece's bytes lie in the stream.
uint64_t piecesEnd(BIGBUS* b)
{
    if (b->PieceCp.size() <= b->PieceCount || b->PieceFc.size() < b->PieceCount)
        return 0;
    uint64_t end = b->PieceCp[b->PieceCount];
    const uint64_t stream = uint64_t(std::max<int64_t>(OLE_getStreamSize(b, kStreamMain), 0));
    for (uint32_t i = 0; i < b->PieceCount; ++i) {
        const uint64_t from = b->PieceCp[i], to = b->PieceCp[i + 1];
        if (to <= end || to <= from)
            continue;
        const uint64_t at = TransFC2Offset(b->PieceFc[i]);
        const uint64_t width = IsFC2Unicode(b->PieceFc[i]) ? 2 : 1;
        const uint64_t held = at < stream ? (stream - at) / width : 0;
        end = std::max(end, std::min(to, from + held));
    }
    return end;
}

// A story whose stated length passes the text the pieces hold ends with
// the text, and the stories behind it are empty (a writer that left
// 0x7FFFFFFF in the main text's and the footnotes' lengths); GetDocText
// tells the caller. The macro story has no place in the text and is left
// as stated: it is never read.
void endStoriesAtTheText(BIGBUS* b)
{
    static uint32_t BIGBUS::*const stories[] = {
        &BIGBUS::ccpText, &BIGBUS::ccpFtn,  &BIGBUS::ccpHdd,    &BIGBUS::ccpAtn,
        &BIGBUS::ccpEdn,  &BIGBUS::ccpTxbx, &BIGBUS::ccpHdrTxbx};
    const uint64_t text = piecesEnd(b);
    uint64_t stated = 0;
    for (auto story : stories)
        stated += b->*story;
    if (stated <= text)
        return;
    // Without pieces there is no text to cut, nor anything to tell.
    if (b->PieceCount > 0) {
        b->StatedStoriesEnd = stated;
        b->TextEnd = text;
    }
    uint64_t room = text;
    for (auto story : stories) {
        b->*story = static_cast<uint32_t>(std::min<uint64_t>(b->*story, room));
        room -= b->*story;
    }
}

// Entries of a Pcdt whose lcb is given, and whether its CP array and
// descriptors fit inside the CLX behind the entry at offset.
bool pcdtFits(uint64_t offset, uint32_t lcb, uint64_t lcbClx, uint32_t* n)
{
    // Fewer bytes than the first CP and one whole entry hold no piece.
    uint64_t count = lcb >= 16 ? (uint64_t(lcb) - 4) / 12 : 0;
    uint64_t need = offset + 5 + (count ? 4 * (count + 1) + 8 * count : 0);
    if (need > lcbClx)
        return false;
    *n = static_cast<uint32_t>(count);
    return true;
}

} // namespace

uint32_t BinTable::pageOf(uint32_t bin) const
{
    size_t at = 4 * (static_cast<size_t>(TableN) + 1) + static_cast<size_t>(PnSize) * bin;
    if (at + PnSize > Table.size())
        return kNone;
    // A PnFkp holds 22 bits of page number (files up to 2 GiB).
    return PnSize == 4 ? (Le32(&Table[at]) & 0x3FFFFF) : Le16(&Table[at]);
}

uint32_t TransFC2Offset(uint32_t fc)
{
    return (fc & 0x40000000) ? ((fc >> 1) & 0x1FFFFFFF) : fc;
}

int IsFC2Unicode(uint32_t fc)
{
    return (fc & 0x40000000) ? 0 : 1;
}

uint32_t vbfcget(uint32_t v)
{
    return v;
}

int IdentifyAndReadTables(BIGBUS* b)
{
    if (!OLE_openStream(b, kStreamMain, "WordDocument"))
        return b->OpenError == 7 ? QF_ERR_PASSWORD : QF_ERR_FORMAT;
    uint8_t id[2];
    if (ReadInto(b, kStreamMain, 0, 2, id) != QF_OK)
        return QF_ERR_READ;
    b->CpuBigEndian = IsCPUBigEndian();
    uint16_t ident = static_cast<uint16_t>((id[0] << 8) | id[1]);
    switch (ident) {
    case 0xECA5:
        b->WordVersion = 97;
        b->FileLittleEndian = 1;
        break;
    case 0xA5EC:
        b->WordVersion = 97;
        b->FileLittleEndian = 0;
        break;
    case 0xDCA5:
        b->WordVersion = 95;
        b->FileLittleEndian = 1;
        b->NarrowText95 = 1;
        break;
    case 0xA5DC:
        b->WordVersion = 95;
        b->FileLittleEndian = 0;
        b->NarrowText95 = 1;
        break;
    case 0x97A6:
        b->WordVersion = 95;
        b->FileLittleEndian = 1;
        b->NarrowText95 = 0;
        break;
    case 0xA697:
        b->WordVersion = 95;
        b->FileLittleEndian = 0;
        b->NarrowText95 = 0;
        break;
    default:
        // Unknown identifiers are read as Word 6/95 in the host's byte order.
        b->WordVersion = 95;
        b->FileLittleEndian = b->CpuBigEndian ? 0 : 1;
        b->NarrowText95 = (b->DocInfo && b->DocInfo->LangCode == 1000) ? 1 : 0;
        break;
    }
    // The converter takes the source byte order of 16-bit text (1: most
    // significant byte first), whatever the host's order.
    b->TextSwap = b->FileLittleEndian ? 0 : 1;
    std::snprintf(b->DocCharset, sizeof b->DocCharset, "%s", charsetOf(b->DocInfo));

    int st = ReadFIB(b);
    if (st != QF_OK)
        return st;
    if (b->isWord95()) {
        if (b->Encrypted95)
            return QF_ERR_PASSWORD;
        return QF_OK;
    }
    b->TableName = b->WhichTable ? "1Table" : "0Table";
    if (!OLE_openStream(b, kStreamTable, b->TableName.c_str()))
        return QF_ERR_IO;
    if ((st = GetChp97(b)) != QF_OK || (st = GetPAP97(b)) != QF_OK)
        return st;
    if (b->Complex && (st = Getpcd(b)) != QF_OK)
        return st;
    return QF_OK;
}

int ReadFIB(BIGBUS* b)
{
    if (b->isWord95())
        return ReadFIB95(b);
    uint8_t fib[kFib97Size];
    // A main stream too short for its FIB: the read of the input failed.
    if (ReadInto(b, kStreamMain, 0, sizeof fib, fib) != QF_OK)
        return QF_ERR_READ;
    b->FibFlags = Le16(fib + 10);
    if ((b->FibFlags & 0x0100) && !b->UseDecrypter)
        return QF_ERR_PASSWORD;
    b->Complex = (b->FibFlags >> 2) & 1;
    b->WhichTable = (b->FibFlags >> 9) & 1;
    for (const FibField& f : kFib97)
        b->*f.member = Le32(fib + f.offset);
    if (!b->InStorage)
        for (const FibField& f : kFib97)
            if (f.checked && b->*f.member > b->InSize)
                return QF_ERR_FORMAT;
    return QF_OK;
}

int ReadPLCF(BIGBUS* b, const uint8_t* plcPcd, uint32_t n)
{
    b->PieceCp.assign(static_cast<size_t>(n) + 1, 0);
    b->PieceFc.assign(n, 0);
    for (uint32_t i = 0; i <= n; ++i)
        b->PieceCp[i] = Le32(plcPcd + 4 * static_cast<size_t>(i));
    for (uint32_t i = 0; i < n; ++i)
        b->PieceFc[i] =
            Le32(plcPcd + 4 * (static_cast<size_t>(n) + 1) + 8 * static_cast<size_t>(i) + 2);
    b->PieceCount = n;
    return QF_OK;
}

int ParseClx(BIGBUS* b, const uint8_t* clx, uint32_t lcbClx, bool walkLimit)
{
    uint64_t offset = 0;
    if (walkLimit)
        b->WalkSteps = 0;
    while (offset < lcbClx) {
        if (walkLimit && !b->walkStep())
            break; // the pieces decoded so far stand
        uint8_t type = clx[offset];
        if (type == 1) {
            if (offset + 3 > lcbClx)
                return QF_ERR_FORMAT;
            offset += 3 + uint64_t(Le16(clx + offset + 1));
        } else if (type == 2) {
            if (offset + 5 > lcbClx)
                return QF_ERR_FORMAT;
            uint32_t lcb = Le32(clx + offset + 1);
            uint32_t n;
            if (!pcdtFits(offset, lcb, lcbClx, &n))
                return QF_ERR_FORMAT;
            ReadPLCF(b, clx + offset + 5, n);
            offset += 5 + uint64_t(lcb);
        } else {
            return QF_ERR_FORMAT;
        }
    }
    return QF_OK;
}

int ReadPieceTable(BIGBUS* b)
{
    if (b->isWord95())
        return ReadPieceTable95(b);
    b->PieceCp.clear();
    b->PieceFc.clear();
    b->PieceCount = 0;
    if (b->lcbClx != 0) {
        std::vector<uint8_t> clx;
        if (ReadBuf(b, kStreamTable, b->fcClx, b->lcbClx, clx) != QF_OK)
            return QF_ERR_READ; // the CLX lies outside the table stream
        int st = ParseClx(b, clx.data(), b->lcbClx, b->WalkLimit != 0);
        if (st != QF_OK)
            return st;
    }
    endStoriesAtTheText(b);
    return SetTextPos(b);
}

int Getpcd(BIGBUS* b)
{
    b->MapCount = 0;
    if (b->lcbClx == 0)
        return QF_OK;
    std::vector<uint8_t> clx;
    if (ReadBuf(b, kStreamTable, b->fcClx, b->lcbClx, clx) != QF_OK)
        return QF_ERR_READ;
    // Leading Prc entries, then the Pcdt; anything else leaves no map.
    uint64_t offset = 0;
    while (offset + 3 <= b->lcbClx && clx[offset] == 1)
        offset += 3 + uint64_t(Le16(&clx[offset + 1]));
    uint32_t m;
    if (offset + 5 > b->lcbClx || clx[offset] != 2 ||
        !pcdtFits(offset, Le32(&clx[offset + 1]), b->lcbClx, &m))
        return QF_OK;
    const uint8_t* plc = &clx[offset + 5];
    b->MapStart.assign(static_cast<size_t>(m) + 2, 0);
    b->MapLength.assign(static_cast<size_t>(m) + 2, 0);
    b->MapPiece.assign(static_cast<size_t>(m) + 2, MapPieceEntry{});
    for (uint32_t i = 0; i <= m; ++i)
        b->MapStart[i] = Le32(plc + 4 * static_cast<size_t>(i));
    for (uint32_t i = 0; i < m; ++i) {
        const uint8_t* d = plc + 4 * (static_cast<size_t>(m) + 1) + 8 * static_cast<size_t>(i);
        uint32_t fc = Le32(d + 2);
        uint16_t prm = Le16(d + 6);
        MapPieceEntry& e = b->MapPiece[i];
        e.RawFc = fc;
        e.PrmComplex = prm & 1;
        e.PrmIsprm = (prm >> 1) & 0x7F;
        e.PrmVal = (prm >> 8) & 0xFF;
        e.PrmComplex2 = prm & 1;
        e.PrmIgrpprl = (prm >> 1) & 0x7FFF;
        uint32_t len = b->MapStart[i + 1] - b->MapStart[i];
        b->MapLength[i + 1] = IsFC2Unicode(fc) ? 2 * len : len;
    }
    uint32_t sum = b->MapStart[0];
    for (uint32_t i = 0; i <= m; ++i) {
        sum += b->MapLength[i];
        b->MapStart[i] = sum;
    }
    // The distinct non-zero text offsets of the pieces in ascending order.
    b->MapFcSorted.assign(1, 0);
    for (uint32_t i = 0; i < m; ++i) {
        uint32_t off = TransFC2Offset(static_cast<uint32_t>(b->MapPiece[i].RawFc));
        if (off)
            b->MapFcSorted.push_back(off);
    }
    std::sort(b->MapFcSorted.begin() + 1, b->MapFcSorted.end());
    b->MapFcSorted.erase(std::unique(b->MapFcSorted.begin() + 1, b->MapFcSorted.end()),
                         b->MapFcSorted.end());
    b->MapCount = m;
    return QF_OK;
}

namespace {

int loadBins(BIGBUS* b, int kind, uint32_t fc, uint32_t lcb, uint32_t pnSize, BinTable* t)
{
    t->Table.clear();
    t->TableN = t->BinCount = 0;
    t->PnSize = pnSize;
    t->LastBin = 0;
    // Fewer bytes than one bin (two positions and a page number) hold none.
    if (lcb < 8 + pnSize)
        return QF_OK;
    if (ReadBuf(b, kind, fc, lcb, t->Table) != QF_OK)
        return QF_ERR_READ;
    t->TableN = t->BinCount = (lcb - 4) / (4 + pnSize);
    return QF_OK;
}

} // namespace

int GetChp97(BIGBUS* b)
{
    return loadBins(b, kStreamTable, b->fcPlcfBteChpx, b->lcbPlcfBteChpx, 4, &b->ChpBins);
}

int GetPAP97(BIGBUS* b)
{
    return loadBins(b, kStreamTable, b->fcPlcfBtePapx, b->lcbPlcfBtePapx, 4, &b->PapBins);
}

int GetChp95(BIGBUS* b)
{
    int st = loadBins(b, kStreamMain, b->fcPlcfBteChpx, b->lcbPlcfBteChpx, 2, &b->ChpBins);
    b->ChpBins.BinCount = std::min<uint32_t>(b->ChpBins.BinCount, b->cpnBteChp);
    return st;
}

int GetPAP95(BIGBUS* b)
{
    int st = loadBins(b, kStreamMain, b->fcPlcfBtePapx, b->lcbPlcfBtePapx, 2, &b->PapBins);
    b->PapBins.BinCount = std::min<uint32_t>(b->PapBins.BinCount, b->cpnBtePap);
    return st;
}

} // namespace vyrdoc
