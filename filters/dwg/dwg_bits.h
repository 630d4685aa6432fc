// The cursor over one DWG object's bit stream and its value readers.
//
// DWG objects pack their values most significant bit first without regard
// to byte boundaries; multi-byte numbers are bytes in little-endian order,
// each byte taken as 8 bits at the current position. Bits beyond the
// object's data read as zero, so that a damaged object can only make the
// readers see zeros, never memory outside the data; the position keeps
// growing, so that loops over such zeros still end by their size tests.
//
// Bit positions count from the object origin, the byte at which the object's
// type field begins.
#ifndef VYR_DWG_BITS_H
#define VYR_DWG_BITS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vyrdwg {

struct DwgBitReader {
    const uint8_t* Origin = nullptr;
    uint64_t Avail = 0;  // bytes of data readable from Origin
    uint64_t Pos = 0;    // bit position from Origin
    int64_t ObjSize = 0; // the object's data size in bytes

    uint8_t LastCode = 0; // the last 2-bit code or single bit
    uint8_t LastByte = 0;
    uint16_t LastBS = 0;
    int32_t LastBL = 0;
    uint32_t LastRL = 0;
    double LastBD = 0;
    double Last2RD[2] = {0, 0};
    uint8_t HandleCode = 0;
    uint8_t HandleCount = 0;
    uint32_t HandleValue = 0;

    void reset(const uint8_t* origin, uint64_t avail, int64_t objSize)
    {
        Origin = origin;
        Avail = origin ? avail : 0;
        Pos = 0;
        ObjSize = objSize;
    }

    // Bytes loaded so far: the current byte counts once a bit of it was read.
    int64_t consumed() const { return static_cast<int64_t>((Pos + 7) >> 3); }
    // Bytes of the object's data not yet loaded (negative past its end).
    int64_t left() const { return ObjSize - consumed(); }
    bool pastObject() const { return consumed() > ObjSize; }

    void seek(uint64_t bit) { Pos = bit; }
    void skipBytes(uint64_t n) { Pos += n * 8; }

    uint8_t byteAt(uint64_t index) const { return index < Avail ? Origin[index] : 0; }

    // n bits (1 to 32), the first read the most significant.
    uint32_t bits(unsigned n)
    {
        const uint64_t byte = Pos >> 3;
        const unsigned shift = static_cast<unsigned>(Pos & 7);
        uint32_t v;
        if (byte + 8 <= Avail) {
            uint64_t w;
            std::memcpy(&w, Origin + byte, 8);
            w = __builtin_bswap64(w);
            v = static_cast<uint32_t>((w << shift) >> (64 - n));
        } else {
            v = slowBits(n);
        }
        Pos += n;
        return v;
    }

    uint8_t rc() { return static_cast<uint8_t>(bits(8)); }
    uint16_t rs() { return __builtin_bswap16(static_cast<uint16_t>(bits(16))); }
    uint32_t rl() { return __builtin_bswap32(bits(32)); }
    double rd()
    {
        uint64_t lo = rl();
        uint64_t hi = rl();
        uint64_t v = lo | (hi << 32);
        double d;
        std::memcpy(&d, &v, sizeof d);
        return d;
    }

private:
    uint32_t slowBits(unsigned n) const
    {
        uint32_t v = 0;
        for (unsigned i = 0; i < n; ++i) {
            const uint64_t p = Pos + i;
            const unsigned bit = (byteAt(p >> 3) >> (7 - (p & 7))) & 1u;
            v = (v << 1) | bit;
        }
        return v;
    }
};

// ---- value readers (each keeps its result in the reader) ----------------------

inline uint8_t ReadBit(DwgBitReader& r)
{
    return r.LastCode = static_cast<uint8_t>(r.bits(1));
}
inline uint8_t ReadBS_BL_BD(DwgBitReader& r)
{
    return r.LastCode = static_cast<uint8_t>(r.bits(2));
}
inline uint8_t GetCharVal(DwgBitReader& r)
{
    return r.LastByte = r.rc();
}
inline uint32_t GetRLValue(DwgBitReader& r)
{
    return r.LastRL = r.rl();
}
inline double GetRDValue(DwgBitReader& r)
{
    return r.LastBD = r.rd();
}
inline void Get2RDValue(DwgBitReader& r)
{
    r.Last2RD[0] = r.rd();
    r.Last2RD[1] = r.rd();
}

// A bit-short whose 2-bit code is in LastCode.
inline uint16_t GetBSValue(DwgBitReader& r)
{
    switch (r.LastCode & 3) {
    case 0:
        return r.LastBS = r.rs();
    case 1:
        return r.LastBS = r.rc();
    case 2:
        return r.LastBS = 0;
    default:
        return r.LastBS = 256;
    }
}

inline int32_t GetBLValue(DwgBitReader& r)
{
    switch (r.LastCode & 3) {
    case 0:
        return r.LastBL = static_cast<int32_t>(r.rl());
    case 1:
        return r.LastBL = r.rc();
    default:
        return r.LastBL = 0;
    }
}

inline double GetBDVal(DwgBitReader& r)
{
    switch (r.LastCode & 3) {
    case 0:
        return r.LastBD = r.rd();
    case 1:
        return r.LastBD = 1.0;
    default:
        return r.LastBD = 0.0;
    }
}

// Skips: the bytes of a value whose code is in LastCode.
inline void BSSwap(DwgBitReader& r)
{
    static const uint8_t n[4] = {2, 1, 0, 0};
    r.skipBytes(n[r.LastCode & 3]);
}
inline void BLSwap(DwgBitReader& r)
{
    static const uint8_t n[4] = {4, 1, 0, 0};
    r.skipBytes(n[r.LastCode & 3]);
}
inline void BDSwap(DwgBitReader& r)
{
    if ((r.LastCode & 3) == 0)
        r.skipBytes(8);
}

// A default-relative double (the scale factors of INSERT): 0.0 stands for
// the default.
inline void GetFactorValue(DwgBitReader& r)
{
    switch (r.LastCode & 3) {
    case 0:
        r.LastBD = 0.0;
        break;
    case 1:
        r.skipBytes(4);
        r.LastBD = 0.0;
        break;
    case 2:
        r.skipBytes(6);
        break;
    default:
        r.LastBD = r.rd();
        break;
    }
}

// Convenience: a code and its value in one call.
inline uint16_t ReadBS(DwgBitReader& r)
{
    ReadBS_BL_BD(r);
    return GetBSValue(r);
}
inline int32_t ReadBL(DwgBitReader& r)
{
    ReadBS_BL_BD(r);
    return GetBLValue(r);
}
inline double ReadBD(DwgBitReader& r)
{
    ReadBS_BL_BD(r);
    return GetBDVal(r);
}
inline void SkipBS(DwgBitReader& r)
{
    ReadBS_BL_BD(r);
    BSSwap(r);
}
inline void SkipBL(DwgBitReader& r)
{
    ReadBS_BL_BD(r);
    BLSwap(r);
}
inline void SkipBD(DwgBitReader& r)
{
    ReadBS_BL_BD(r);
    BDSwap(r);
}

// Handle references: a 4-bit code, a 4-bit byte count and the bytes, most
// significant first. Always 0.
int ReadHandle(DwgBitReader& r);
// The same, refusing a long handle (count 5 or more) of code 6, 7 or 8.
int ReadJoggedHandle(DwgBitReader& r);
// The application handle of an extended-data block, not kept.
int ReadEEDHandle(DwgBitReader& r);
// The extended-data blocks in front of an entity's or table record's own
// fields. Returns false when a block reached the end of the object, so that
// the caller's common data end there.
bool SkipExtendedData(DwgBitReader& r);
// The common entity data: the own handle (left in HandleValue), the
// extended data, the graphic image, entity mode, reactors, xdictionary flag
// and colour. The cursor stands on the own handle. Always 0.
int ReadObjHeader(DwgBitReader& r);

} // namespace vyrdwg

#endif
