// The -lh5- decoder: LZSS over an 8 KiB window whose output is coded in
// blocks of static Huffman codes. Codes are resolved through full 16-bit
// lookup tables (a code is at most 16 bits long), so no tree is needed.
// Every count and length of a block header is checked against its array
// before it is used: a damaged header makes the decode fail, never read or
// write out of bounds.
#include "xdw_internal.h"

#include <algorithm>

#include <array>
#include <cstring>
#include <memory>

namespace vyrxdw {

namespace {

constexpr int kDicBits = 13;
constexpr unsigned kDicSize = 1u << kDicBits;
constexpr int NC = 510;
constexpr int NP = 14;
constexpr int NT = 19;
constexpr int TBIT = 5;
constexpr int PBIT = 4;
constexpr int CBIT = 9;
constexpr int kMaxCodeLength = 16;

struct Decoder {
    const uint8_t* in = nullptr;
    size_t inPos = 0;
    uint64_t compsize = 0; // packed bytes not yet read
    uint16_t bitbuf = 0;
    uint8_t subbitbuf = 0;
    int bitcount = 0;
    uint16_t blocksize = 0;
    bool error = false;

    uint8_t cLen[NC];
    uint8_t ptLen[NT > NP ? NT : NP];
    uint8_t pLen[NP];
    // 16-bit lookup tables: the symbol whose code prefixes the 16 bits.
    std::array<uint16_t, 65536> cTable;
    std::array<uint16_t, 65536> ptTable;
    std::array<uint16_t, 65536> pTable;
    bool cConst = false, ptConst = false, pConst = false;
    uint16_t cValue = 0, ptValue = 0, pValue = 0;

    void fillbuf(int n)
    {
        bitbuf = static_cast<uint16_t>(bitbuf << n);
        while (n > bitcount) {
            n -= bitcount;
            bitbuf |= static_cast<uint16_t>(subbitbuf << n);
            if (compsize > 0) {
                --compsize;
                subbitbuf = in[inPos++];
            } else {
                subbitbuf = 0;
            }
            bitcount = 8;
        }
        bitcount -= n;
        bitbuf |= static_cast<uint16_t>(subbitbuf >> bitcount);
    }

    unsigned getbits(int n)
    {
        if (n == 0)
            return 0;
        const unsigned x = bitbuf >> (16 - n);
        fillbuf(n);
        return x;
    }

    // Canonical codes from lengths; false when they do not fill the code
    // space exactly (the Kraft sum is not 1).
    static bool makeTable(int n, const uint8_t* len, std::array<uint16_t, 65536>& table)
    {
        unsigned count[kMaxCodeLength + 1] = {0};
        for (int i = 0; i < n; ++i)
            ++count[len[i]];
        uint32_t start[kMaxCodeLength + 2];
        start[1] = 0;
        for (int i = 1; i <= kMaxCodeLength; ++i)
            start[i + 1] = start[i] + (count[i] << (16 - i));
        if (start[kMaxCodeLength + 1] != 0x10000)
            return false;
        for (int s = 0; s < n; ++s) {
            const int l = len[s];
            if (l == 0)
                continue;
            const uint32_t from = start[l];
            const uint32_t span = 1u << (16 - l);
            start[l] += span;
            for (uint32_t k = 0; k < span; ++k)
                table[from + k] = static_cast<uint16_t>(s);
        }
        return true;
    }

    // Code lengths of the code-length or the position alphabet.
    bool readPtLen(int nn, int nbit, int special, uint8_t* lens, std::array<uint16_t, 65536>& table,
                   bool& isConst, uint16_t& value)
    {
        const int n = static_cast<int>(getbits(nbit));
        if (n == 0) {
            const unsigned c = getbits(nbit);
            if (static_cast<int>(c) >= nn)
                return false;
            std::memset(lens, 0, static_cast<size_t>(nn));
            isConst = true;
            value = static_cast<uint16_t>(c);
            return true;
        }
        if (n > nn)
            return false;
        int i = 0;
        while (i < n) {
            int c = bitbuf >> 13;
            if (c == 7) {
                uint16_t mask = 1u << 12;
                while (mask & bitbuf) {
                    mask >>= 1;
                    ++c;
                    if (c > kMaxCodeLength)
                        return false;
                }
            }
            fillbuf(c < 7 ? 3 : c - 3);
            lens[i++] = static_cast<uint8_t>(c);
            if (i == special) {
                int z = static_cast<int>(getbits(2));
                if (i + z > n)
                    return false;
                while (--z >= 0)
                    lens[i++] = 0;
            }
        }
        while (i < nn)
            lens[i++] = 0;
        isConst = false;
        return makeTable(nn, lens, table);
    }

    bool readCLen()
    {
        const int n = static_cast<int>(getbits(CBIT));
        if (n == 0) {
            const unsigned c = getbits(CBIT);
            if (static_cast<int>(c) >= NC)
                return false;
            std::memset(cLen, 0, sizeof cLen);
            cConst = true;
            cValue = static_cast<uint16_t>(c);
            return true;
        }
        if (n > NC)
            return false;
        int i = 0;
        while (i < n) {
            const int c = ptConst ? ptValue : ptTable[bitbuf];
            fillbuf(ptConst ? 0 : ptLen[c]);
            if (c <= 2) {
                int z;
                if (c == 0)
                    z = 1;
                else if (c == 1)
                    z = static_cast<int>(getbits(4)) + 3;
                else
                    z = static_cast<int>(getbits(CBIT)) + 20;
                if (i + z > n)
                    return false;
                while (--z >= 0)
                    cLen[i++] = 0;
            } else {
                if (c - 2 > kMaxCodeLength)
                    return false;
                cLen[i++] = static_cast<uint8_t>(c - 2);
            }
        }
        while (i < NC)
            cLen[i++] = 0;
        cConst = false;
        return makeTable(NC, cLen, cTable);
    }

    unsigned decodeC()
    {
        if (blocksize == 0) {
            blocksize = static_cast<uint16_t>(getbits(16));
            if (!readPtLen(NT, TBIT, 3, ptLen, ptTable, ptConst, ptValue) || !readCLen() ||
                !readPtLen(NP, PBIT, -1, pLen, pTable, pConst, pValue)) {
                error = true;
                return 0;
            }
        }
        --blocksize;
        if (cConst)
            return cValue;
        const unsigned j = cTable[bitbuf];
        fillbuf(cLen[j]);
        return j;
    }

    unsigned decodeP()
    {
        unsigned j;
        if (pConst) {
            j = pValue;
        } else {
            j = pTable[bitbuf];
            fillbuf(pLen[j]);
        }
        if (j != 0)
            j = (1u << (j - 1)) + getbits(static_cast<int>(j - 1));
        return j;
    }
};

} // namespace

int decode_lzhuf(const uint8_t* packed, size_t packedSize, std::string& out, uint64_t expanded)
{
    if (!packed || packedSize == 0 || expanded > kMaxExpanded)
        return 1;
    std::unique_ptr<Decoder> d(new Decoder);
    d->in = packed;
    d->compsize = packedSize;
    d->fillbuf(16);

    std::unique_ptr<uint8_t[]> window(new uint8_t[kDicSize]);
    // A match that reaches before the first byte yields spaces.
    std::memset(window.get(), 0x20, kDicSize);
    unsigned w = 0;
    const size_t base = out.size();
    // The stated size is only a claim: room is taken for what the packed
    // bytes usually give, and the output grows as it is produced.
    out.reserve(base + static_cast<size_t>(std::min<uint64_t>(expanded, packedSize * 8)));
    uint64_t produced = 0;
    uint64_t noted = packedSize;

    auto flush = [&](unsigned n) { out.append(reinterpret_cast<const char*>(window.get()), n); };
    for (;;) {
        if (expanded != 0 && produced >= expanded)
            break;
        const unsigned c = d->decodeC();
        if (d->error)
            return 1;
        const uint64_t afterC = d->compsize;
        if (c <= 0xFF) {
            window[w++] = static_cast<uint8_t>(c);
            if (w == kDicSize) {
                flush(w);
                w = 0;
            }
            ++produced;
        } else {
            const unsigned len = c - 253;
            const unsigned dist = d->decodeP();
            unsigned from = (w - dist - 1) & (kDicSize - 1);
            for (unsigned k = 0; k < len; ++k) {
                window[w++] = window[from];
                from = (from + 1) & (kDicSize - 1);
                if (w == kDicSize) {
                    flush(w);
                    w = 0;
                }
            }
            produced += len;
        }
        if (produced > kMaxExpanded)
            return 1;
        if (expanded == 0) {
            // The packed data is used up once the count noted before a
            // symbol was 0: that symbol is the last.
            if (noted == 0)
                break;
            noted = afterC;
        }
    }
    flush(w);
    return 0;
}

} // namespace vyrxdw
