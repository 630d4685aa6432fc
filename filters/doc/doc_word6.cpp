// Word 6.0 and Word 95 documents: their file-information block, piece
// table and section table, all kept in "WordDocument", and the two text
// writers for one-byte text and for the two-byte text of the Far-East
// variant.
#include "doc_internal.h"

#include <algorithm>

namespace vyrdoc {

namespace {

struct Fib95Field {
    uint32_t offset;
    uint32_t BIGBUS::*member;
    bool checked;
};

const Fib95Field kFib95[] = {
    {24, &BIGBUS::fcMin, true},           {28, &BIGBUS::fcMac, true},
    {52, &BIGBUS::ccpText, true},         {56, &BIGBUS::ccpFtn, true},
    {60, &BIGBUS::ccpHdd, true},          {64, &BIGBUS::ccpMcr, true},
    {68, &BIGBUS::ccpAtn, true},          {72, &BIGBUS::ccpEdn, true},
    {76, &BIGBUS::ccpTxbx, true},         {80, &BIGBUS::ccpHdrTxbx, true},
    {96, &BIGBUS::fcStshf, false},        {100, &BIGBUS::lcbStshf, false},
    {136, &BIGBUS::fcPlcfsed, true},      {140, &BIGBUS::lcbPlcfsed, true},
    {176, &BIGBUS::fcPlcfHdd, true},      {180, &BIGBUS::lcbPlcfHdd, true},
    {184, &BIGBUS::fcPlcfBteChpx, true},  {188, &BIGBUS::lcbPlcfBteChpx, true},
    {192, &BIGBUS::fcPlcfBtePapx, false}, {196, &BIGBUS::lcbPlcfBtePapx, false},
    {352, &BIGBUS::fcClx, true},          {356, &BIGBUS::lcbClx, true},
};
constexpr uint32_t kFib95Size = 682;

// Operand lengths of the section sprms that differ from the Word 6 table.
size_t sectionOperand(const uint8_t* p, size_t i, size_t len, bool* ok)
{
    uint8_t s = p[i];
    *ok = true;
    switch (s) {
    case 133:
        if (i + 1 >= len) {
            *ok = false;
            return 0;
        }
        return 1 + size_t(p[i + 1]);
    case 142:
    case 143:
    case 153:
    case 162:
        return 1;
    case 144:
    case 145:
    case 161:
    case 164:
    case 165:
        return 2;
    default:
        if (s >= 167 && s <= 171)
            return 2;
        return 0xFFFF; // by the Word 6 table
    }
}

} // namespace

int ReadFIB95(BIGBUS* b)
{
    b->fcPlcfsed = b->lcbPlcfsed = 0;
    uint8_t fib[kFib95Size];
    if (ReadInto(b, kStreamMain, 0, sizeof fib, fib) != QF_OK)
        return QF_ERR_READ;
    b->FibFlags = Le16(fib + 10);
    b->Complex = (b->FibFlags >> 2) & 1;
    b->Encrypted95 = (b->FibFlags >> 8) & 1;
    for (const Fib95Field& f : kFib95)
        b->*f.member = Le32(fib + f.offset);
    b->cpnBteChp = Le16(fib + 398);
    b->cpnBtePap = Le16(fib + 400);
    b->FibLid = Le16(fib + 6);
    b->FibChse = Le16(fib + 20);
    b->fcSttbfffn = Le32(fib + 208);
    b->lcbSttbfffn = Le32(fib + 212);
    // An encrypted document's tables are ciphertext: refuse it before they
    // are read.
    if (b->Encrypted95)
        return QF_OK;
    if (!b->InStorage)
        for (const Fib95Field& f : kFib95)
            if (f.checked && b->*f.member > b->InSize)
                return QF_ERR_FORMAT;
    int st;
    if ((st = GetPAP95(b)) != QF_OK || (st = GetChp95(b)) != QF_OK)
        return st;
    if (b->Complex && (st = Getpcd95(b)) != QF_OK)
        return st;
    if ((st = GetSectionPos(b)) != QF_OK)
        return st;
    return GetSection(b);
}

namespace {

// The Windows set of a font's character set (the FFN's chs); null for the
// sets that name no 8-bit text set (default, symbol, OEM) and for the
// double-byte ones, whose pairs the one-byte writer would cut at its
// flushes.
const char* charsetOfChs(uint8_t chs)
{
    switch (chs) {
    case 0:
        return "windows-1252";
    case 77:
        return "macintosh";
    case 161:
        return "windows-1253";
    case 162:
        return "windows-1254";
    case 163:
        return "windows-1258";
    case 177:
        return "windows-1255";
    case 178:
        return "windows-1256";
    case 186:
        return "windows-1257";
    case 204:
        return "windows-1251";
    case 222:
        return "windows-874";
    case 238:
        return "windows-1250";
    default:
        return nullptr;
    }
}

// The Windows set of a language id; null for 0 and "no proofing" (0x400).
const char* charsetOfLid(uint16_t lid)
{
    if ((lid & 0x3FF) == 0)
        return nullptr;
    switch (lid & 0x3FF) {
    case 0x02: // Bulgarian
    case 0x19: // Russian
    case 0x22: // Ukrainian
    case 0x23: // Belarusian
    case 0x2F: // Macedonian
        return "windows-1251";
    case 0x1A: // Croatian, Serbian: Cyrillic only for Serbian Cyrillic
        return lid == 0x0C1A ? "windows-1251" : "windows-1250";
    case 0x05: // Czech
    case 0x0E: // Hungarian
    case 0x15: // Polish
    case 0x18: // Romanian
    case 0x1B: // Slovak
    case 0x1C: // Albanian
    case 0x24: // Slovenian
        return "windows-1250";
    case 0x08:
        return "windows-1253";
    case 0x1F:
        return "windows-1254";
    case 0x0D:
        return "windows-1255";
    case 0x01: // Arabic
    case 0x20: // Urdu
    case 0x29: // Farsi
        return "windows-1256";
    case 0x25: // Estonian
    case 0x26: // Latvian
    case 0x27: // Lithuanian
        return "windows-1257";
    case 0x1E:
        return "windows-874";
    case 0x2A:
        return "windows-1258";
    case 0x04: // Chinese
    case 0x11: // Japanese
    case 0x12: // Korean
        return nullptr;
    default:
        return "windows-1252";
    }
}

// The font table's character sets by font number (0 for fonts without an
// entry); empty when the table cannot be read.
std::vector<uint8_t> fontCharsets95(BIGBUS* b)
{
    std::vector<uint8_t> chs;
    std::vector<uint8_t> t;
    if (b->lcbSttbfffn < 2 || ReadBuf(b, kStreamMain, b->fcSttbfffn, b->lcbSttbfffn, t) != QF_OK)
        return chs;
    // A 16-bit total size, then entries of a size byte (length less one),
    // the family byte, a 16-bit weight, the character set, ...
    const size_t total = std::min<size_t>(t.size(), Le16(t.data()));
    for (size_t at = 2; at < total;) {
        const size_t len = size_t(t[at]) + 1;
        chs.push_back(len >= 5 && at + 4 < total ? t[at + 4] : 0);
        at += len;
    }
    return chs;
}

// The set with the most text bytes behind it; null when none has any.
const char* heaviest(const std::vector<std::pair<const char*, uint64_t>>& sets)
{
    const char* best = nullptr;
    uint64_t most = 0;
    for (const auto& s : sets) {
        if (s.first && s.second > most) {
            best = s.first;
            most = s.second;
        }
    }
    return best;
}

void addSet(std::vector<std::pair<const char*, uint64_t>>& sets, const char* set, uint64_t n)
{
    if (!set)
        return;
    for (auto& s : sets) {
        if (std::strcmp(s.first, set) == 0) {
            s.second += n;
            return;
        }
    }
    sets.emplace_back(set, n);
}

} // namespace

// Word 6/95 one-byte text is in the set of the Windows (or Macintosh) that
// wrote it, which the document states in three places: the FIB's character
// set (Macintosh text), the character set of each font, and the language
// of the text. A font's set is what Word itself renders the bytes in, so
// the fonts the runs name come first; the languages only when the fonts
// name no set; the caller's set when the document names none at all.
int ChooseNarrowCharset95(BIGBUS* b)
{
    const char* set = nullptr;
    if (b->FibChse == 256)
        set = "macintosh";
    if (!set) {
        const std::vector<uint8_t> chs = fontCharsets95(b);
        std::vector<std::pair<const char*, uint64_t>> sets;
        for (const auto& f : b->RunFonts95)
            if (f.first < chs.size())
                addSet(sets, charsetOfChs(chs[f.first]), f.second);
        set = heaviest(sets);
    }
    if (!set) {
        std::vector<std::pair<const char*, uint64_t>> sets;
        for (const auto& l : b->RunLids95)
            addSet(sets, charsetOfLid(l.first), l.second);
        set = heaviest(sets);
    }
    if (!set)
        set = charsetOfLid(b->FibLid);
    if (set)
        std::snprintf(b->NarrowCharset, sizeof b->NarrowCharset, "%s", set);
    return QF_OK;
}

int ReadPieceTable95(BIGBUS* b)
{
    b->PieceCp.clear();
    b->PieceFc.clear();
    b->PieceCount = 0;
    if (b->lcbClx != 0) {
        std::vector<uint8_t> clx;
        if (ReadBuf(b, kStreamMain, b->fcClx, b->lcbClx, clx) != QF_OK)
            return QF_ERR_READ;
        int st = ParseClx(b, clx.data(), b->lcbClx, false);
        if (st != QF_OK)
            return st;
    }
    return SetTextPos(b);
}

int Getpcd95(BIGBUS* b)
{
    b->MapCount = 0;
    if (b->lcbClx == 0)
        return QF_OK;
    std::vector<uint8_t> clx;
    if (ReadBuf(b, kStreamMain, b->fcClx, b->lcbClx, clx) != QF_OK)
        return QF_ERR_READ;
    uint64_t offset = 0;
    while (offset + 3 <= b->lcbClx && clx[offset] == 1)
        offset += 3 + uint64_t(Le16(&clx[offset + 1]));
    if (offset + 5 > b->lcbClx || clx[offset] != 2)
        return QF_OK;
    uint32_t lcb = Le32(&clx[offset + 1]);
    uint64_t m = lcb >= 16 ? (uint64_t(lcb) - 4) / 12 : 0;
    if (offset + 5 + (m ? 4 * (m + 1) + 8 * m : 0) > b->lcbClx)
        return QF_OK;
    const uint8_t* plc = &clx[offset + 5];
    b->MapStart.assign(m + 2, 0);
    b->MapLength.assign(m + 2, 0);
    b->MapPiece.assign(m + 2, MapPieceEntry{});
    b->MapFcSorted.assign(1, 0);
    for (uint64_t i = 0; i <= m; ++i)
        b->MapStart[i] = 2 * Le32(plc + 4 * i);
    for (uint64_t i = 0; i < m; ++i) {
        const uint8_t* d = plc + 4 * (m + 1) + 8 * i;
        uint32_t fc = Le32(d + 2);
        uint16_t prm = Le16(d + 6);
        MapPieceEntry& e = b->MapPiece[i];
        e.RawFc = fc;
        e.PrmComplex = e.PrmComplex2 = prm & 1;
        e.PrmIsprm = (prm >> 1) & 0x7F;
        e.PrmVal = (prm >> 8) & 0xFF;
        e.PrmIgrpprl = (prm >> 1) & 0x7FFF;
        if (fc)
            b->MapFcSorted.push_back(fc);
    }
    std::sort(b->MapFcSorted.begin() + 1, b->MapFcSorted.end());
    b->MapFcSorted.erase(std::unique(b->MapFcSorted.begin() + 1, b->MapFcSorted.end()),
                         b->MapFcSorted.end());
    b->MapCount = static_cast<uint32_t>(m);
    return QF_OK;
}

int GetSectionPos(BIGBUS* b)
{
    if (b->lcbPlcfsed < 20)
        return QF_ERR_FORMAT;
    const uint64_t n = (uint64_t(b->lcbPlcfsed) - 4) / 16;
    std::vector<uint8_t> cps, seds;
    int st = ReadBuf(b, kStreamMain, b->fcPlcfsed, 4 * (n + 1), cps);
    // The descriptors follow the positions: exactly n of 12 bytes.
    if (st == QF_OK)
        st = ReadBuf(b, kStreamMain, uint64_t(b->fcPlcfsed) + 4 * (n + 1), 12 * n, seds);
    if (st != QF_OK)
        return QF_ERR_READ;
    b->SedCp.assign(n + 2, 0);
    for (uint64_t i = 0; i <= n; ++i)
        b->SedCp[i] = Le32(&cps[4 * i]);
    b->SedTable.resize(n);
    for (uint64_t i = 0; i < n; ++i) {
        const uint8_t* d = &seds[12 * i];
        b->SedTable[i] = BIGBUS::Sed{Le32(d + 2), Le16(d + 6), Le32(d + 8)};
    }
    b->SedCount = static_cast<uint32_t>(n);
    return QF_OK;
}

int GetSection(BIGBUS* b)
{
    uint32_t k = b->Complex ? b->CurSection : 0;
    if (k >= b->SedCount || b->SedTable[k].FcSepx == kNone)
        return QF_OK; // a section without properties
    uint8_t sz[2];
    if (ReadInto(b, kStreamMain, b->SedTable[k].FcSepx, 2, sz) != QF_OK)
        return QF_ERR_READ;
    std::vector<uint8_t> props;
    if (ReadBuf(b, kStreamMain, uint64_t(b->SedTable[k].FcSepx) + 2, Le16(sz), props) != QF_OK)
        return QF_ERR_READ;
    // The properties are walked sprm by sprm; no value is taken from them.
    size_t i = 0;
    while (i < props.size()) {
        bool ok;
        size_t operand = sectionOperand(props.data(), i, props.size(), &ok);
        if (!ok)
            break;
        if (operand == 0xFFFF)
            operand = Word6OperandLength(props[i]);
        i += 1 + operand;
    }
    return QF_OK;
}

int sectch(BIGBUS* b, uint32_t cp, uint64_t pos)
{
    if (!b->Complex)
        return uint64_t(cp) + b->fcMin == pos ? 1 : 0;
    if (b->CurPiece >= b->MapCount)
        return 0;
    int64_t at = b->MapPiece[b->CurPiece].RawFc + int64_t(cp) - int64_t(b->MapStart[b->CurPiece]);
    return at >= 0 && static_cast<uint64_t>(at) == pos ? 1 : 0;
}

int GetComplexSection(BIGBUS* b)
{
    if (!b->Complex)
        return QF_OK;
    for (uint32_t i = 0; i < b->SedCount; ++i) {
        if (sectch(b, b->SedCp[i], b->CurTextPos)) {
            b->CurSection = i;
            break;
        }
    }
    return QF_OK;
}

namespace {

// Pending text of the two-byte writer: wide units (document byte order) or
// code-page bytes as stored; switching from one to the other writes out
// the pending one first.
struct Pending95 {
    std::vector<uint8_t> wide, codePage;

    int flushWide(BIGBUS* b)
    {
        if (wide.empty())
            return QF_OK;
        SetGroupName(b, "UTF-16");
        int st = WriteDiskFile(b, wide.data(), wide.size());
        wide.clear();
        return st;
    }
    int flushCodePage(BIGBUS* b)
    {
        if (codePage.empty())
            return QF_OK;
        SetGroupName(b, b->DocCharset);
        int st = WriteDiskFile(b, codePage.data(), codePage.size());
        codePage.clear();
        return st;
    }
    int flush(BIGBUS* b)
    {
        int st = flushWide(b);
        return st != QF_OK ? st : flushCodePage(b);
    }
    bool empty() const { return wide.empty() && codePage.empty(); }
};

void collectByte(BIGBUS* b, uint8_t c)
{
    if (b->InCode) {
        if (b->Nested || b->CodeLen >= kFieldBufMax)
            return;
        if (b->CodeBuf.size() < kFieldBufMax)
            b->CodeBuf.resize(kFieldBufMax);
        b->CodeBuf[b->CodeLen++] = c;
    } else {
        if (b->ResultLen >= kFieldBufMax - 1)
            return;
        if (b->ResultBuf.size() < kFieldBufMax)
            b->ResultBuf.resize(kFieldBufMax);
        b->ResultBuf[b->ResultLen++] = c;
    }
}

} // namespace

int WriteFileText95(BIGBUS* b, const uint8_t* text, uint64_t length, uint64_t pos)
{
    if (length == 0 || !b->isWord95())
        return QF_OK;
    if (b->NarrowText95)
        return WriteFileText95E(b, text, length, pos);
    Pending95 pending;
    const bool markdel = (b->Option1 & 0x2000) != 0;
    int32_t prev = b->PrevChar;
    int st = QF_OK;
    auto addWide = [&](uint16_t u) {
        if (!pending.codePage.empty() && (st = pending.flushCodePage(b)) != QF_OK)
            return;
        if (b->FileLittleEndian) {
            pending.wide.push_back(static_cast<uint8_t>(u & 0xFF));
            pending.wide.push_back(static_cast<uint8_t>(u >> 8));
        } else {
            pending.wide.push_back(static_cast<uint8_t>(u >> 8));
            pending.wide.push_back(static_cast<uint8_t>(u & 0xFF));
        }
    };
    for (uint64_t i = 0; i + 2 <= length && st == QF_OK; i += 2) {
        const uint8_t* at = text + i;
        uint16_t u = b->FileLittleEndian ? static_cast<uint16_t>(at[0] | (at[1] << 8))
                                         : static_cast<uint16_t>((at[0] << 8) | at[1]);
        const int32_t before = prev;
        prev = u;
        const bool deleted = markdel && GetMarkdel(b, i);
        if (u == 0x13) {
            if (b->TextMode)
                st = pending.flush(b);
            FieldBegin(b);
            continue;
        }
        if (u == 0x15) {
            st = FieldEnd(b, 1);
            continue;
        }
        if (deleted)
            continue;
        if (!b->TextMode) {
            CollectFieldChar(b, u, IsSpecChar(b, pos + i));
            continue;
        }
        switch (u) {
        case 0x07:
        case 0x0B:
        case 0x0D:
            if (u == 0x07 && before == 0x07)
                break;
            if (pending.empty()) {
                st = WriteCRLF(b);
            } else if ((st = pending.flush(b)) == QF_OK) {
                st = WriteCRLF0x00(b);
            }
            break;
        case 0x09:
        case 0x20:
            addWide(u);
            break;
        case 0x1E:
            addWide(0x2D);
            break;
        case 0x1085:
        case 0x8163:
            addWide(0x2026);
            break;
        case 0x1091:
        case 0x1092:
            addWide(0x27);
            break;
        case 0x1093:
        case 0x1094:
            addWide(0x22);
            break;
        case 0x1096:
            addWide(0x2D);
            break;
        case 0x1097:
            addWide(0x2014);
            break;
        case 0x1099:
            addWide(0x2122);
            break;
        case 0x701C:
        case 0x701D:
            break;
        default:
            if (u < 0x21)
                break;
            if (u <= 0x29) {
                if (!IsSpecChar(b, pos + i))
                    addWide(u);
                break;
            }
            if (u <= 0x7F) {
                addWide(u);
                break;
            }
            if (uint16_t m = GetCHWord97(u)) {
                addWide(m);
            } else {
                if (!pending.wide.empty() && (st = pending.flushWide(b)) != QF_OK)
                    break;
                pending.codePage.push_back(at[0]);
                pending.codePage.push_back(at[1]);
            }
            break;
        }
    }
    b->PrevChar = prev;
    int fs = pending.flush(b);
    return st != QF_OK ? st : fs;
}

int WriteFileText95E(BIGBUS* b, const uint8_t* text, uint64_t length, uint64_t pos)
{
    if (length == 0 || !b->isWord95())
        return QF_OK;
    std::vector<uint8_t>& run = b->Gather;
    run.clear();
    auto flush = [&]() -> int {
        if (run.empty())
            return QF_OK;
        SetGroupName(b, b->NarrowCharset);
        int st = WriteDiskFile(b, run.data(), run.size());
        run.clear();
        return st;
    };
    const bool markdel = (b->Option1 & 0x2000) != 0;
    int32_t prev = b->PrevChar;
    int st = QF_OK;
    for (uint64_t i = 0; i < length && st == QF_OK; ++i) {
        const uint8_t c = text[i];
        const int32_t before = prev;
        prev = c;
        const bool deleted = markdel && GetMarkdel(b, i);
        if (c == 0x13) {
            if (b->TextMode)
                st = flush();
            FieldBegin(b);
            continue;
        }
        if (c == 0x15) {
            st = FieldEnd(b, 0);
            continue;
        }
        if (deleted)
            continue;
        if (!b->TextMode) {
            collectByte(b, c);
            continue;
        }
        if (c == 0x07 || c == 0x0B || c == 0x0D) {
            if (c == 0x07 && before == 0x07)
                continue;
            if (run.empty()) {
                st = WriteCRLF(b);
            } else if ((st = flush()) == QF_OK) {
                st = WriteCRLF0x00(b);
            }
        } else if (c == 0x1E) {
            run.push_back(0x2D);
        } else if (c == 0x09 || c == 0x20 || c >= 0x2A) {
            run.push_back(c);
        } else if (c >= 0x21 && c <= 0x29) {
            if (!IsSpecChar(b, pos + i))
                run.push_back(c);
        }
    }
    b->PrevChar = prev;
    int fs = flush();
    return st != QF_OK ? st : fs;
}

} // namespace vyrdoc

extern "C" {

uint16_t GetCHWord97(uint16_t code)
{
    static const uint16_t k80[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0,      0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x002D, 0x2014, 0,      0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    if (code >= 0x1080 && code <= 0x109F)
        return k80[code - 0x1080];
    if (code >= 0x10A1 && code <= 0x10FF)
        return code & 0xFF;
    if (code >= 0x20A1 && code <= 0x20DF)
        return static_cast<uint16_t>(0xFF00 | ((code - 0x40) & 0xFF));
    return 0;
}

uint16_t GetCHWord95(uint16_t code)
{
    // The inverse of the 0x108x and 0x109x rows; 0x20AC and 0x90 both come
    // from 0x1080.
    if (code == 0x20AC || code == 0x90)
        return 0x1080;
    if (code == 0x2D)
        return 0x1096;
    for (uint16_t c = 0x1081; c <= 0x109F; ++c) {
        uint16_t u = GetCHWord97(c);
        if (u != 0 && u == code)
            return c;
    }
    return 0;
}

} // extern "C"
