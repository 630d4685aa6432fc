// Handle references, extended entity data and the common entity data.
#include "dwg_bits.h"

namespace vyrdwg {

namespace {

// Reads the code and count of a handle reference; the bytes follow.
void handleHead(DwgBitReader& r)
{
    r.HandleCode = static_cast<uint8_t>(r.bits(4));
    r.HandleCount = static_cast<uint8_t>(r.bits(4));
}

uint32_t handleBytes(DwgBitReader& r, unsigned n)
{
    uint32_t v = 0;
    for (unsigned i = 0; i < n; ++i)
        v = (v << 8) | r.rc();
    return v;
}

// A long handle (five bytes or more) is read only when it lies inside the
// object and, for the jogged readers, when its code is not 6, 7 or 8;
// otherwise only its code and count are consumed.
int readHandle(DwgBitReader& r, bool jogged)
{
    handleHead(r);
    const unsigned n = r.HandleCount;
    if (n == 0)
        r.HandleValue = 0;
    else if (n <= 4)
        r.HandleValue = handleBytes(r, n);
    else if (!(jogged && r.HandleCode >= 6 && r.HandleCode <= 8) && r.consumed() + n <= r.ObjSize)
        r.HandleValue = handleBytes(r, n);
    return 0;
}

} // namespace

int ReadHandle(DwgBitReader& r)
{
    return readHandle(r, false);
}

int ReadJoggedHandle(DwgBitReader& r)
{
    return readHandle(r, true);
}

int ReadEEDHandle(DwgBitReader& r)
{
    r.bits(4);
    const unsigned n = r.bits(4);
    r.skipBytes(n);
    return 0;
}

bool SkipExtendedData(DwgBitReader& r)
{
    // Each block moves the cursor forward by at least one byte, so the
    // loop ends once the cursor has passed the object.
    for (;;) {
        if (ReadBS_BL_BD(r) == 2)
            return true;
        const uint16_t s = GetBSValue(r);
        ReadEEDHandle(r);
        if (s != 0) {
            if (static_cast<int64_t>(s) >= r.ObjSize - r.consumed())
                return false;
            r.skipBytes(s);
        }
        if (r.pastObject())
            return false;
    }
}

int ReadObjHeader(DwgBitReader& r)
{
    r.skipBytes(4);
    ReadHandle(r);
    const uint8_t code = r.HandleCode, count = r.HandleCount;
    const uint32_t value = r.HandleValue;
    const bool whole = SkipExtendedData(r);
    r.HandleCode = code;
    r.HandleCount = count;
    r.HandleValue = value;
    if (!whole)
        return 0;
    if (ReadBit(r) == 1) {
        // The graphic image follows its size; it is passed over whole.
        const uint32_t n = GetRLValue(r);
        r.skipBytes(n);
    }
    r.bits(2);
    SkipBL(r);
    ReadBit(r);
    SkipBS(r);
    return 0;
}

} // namespace vyrdwg
