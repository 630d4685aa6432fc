// Small value records of the PDF engine shared by its object layer, its
// page and form readers and the records of its document interface:
// object references, rectangles, matrices, points and colours.
#ifndef PDF_PDFBASETD_H
#define PDF_PDFBASETD_H

#include "CMemBlockTD.h"

#include <cstddef>
#include <cstdint>

namespace DER_OVOZOZUZU {

// An indirect-object reference. An object number above 0 marks a valid
// reference; {0, 0} is the absence of one.
struct objrTDEx {
    int32_t objNum = 0;
    int32_t genNum = 0;

    bool operator==(const objrTDEx& o) const { return objNum == o.objNum && genNum == o.genNum; }
    bool operator!=(const objrTDEx& o) const { return !(*this == o); }
};

inline void InitObjrTD(objrTDEx* r)
{
    r->objNum = 0;
    r->genNum = 0;
}

// Four numbers in the order a rectangle array writes them (normally left,
// bottom, right, top; the engine does not normalise them).
struct RectTD {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// The matrix [a b 0; c d 0; e f 1]: (x, y) maps to (a x + c y + e, b x + d y + f).
struct CmTD {
    float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

struct CoordTD {
    float x = 0, y = 0;
};

// The engine's colour record: red, green and blue first (the only values
// the readers of this build fill), then the colour-space words.
struct ColorTDEx {
    float red = 0, green = 0, blue = 0;
    int32_t space = 0;
    float gray = 0;
    float alpha = 0;
    unsigned char reserved[16] = {};
    int64_t reservedWord = 0;

    void Init() { *this = ColorTDEx(); }
};

// One quadrilateral of a text-markup annotation: four corners in the order
// the array gives them.
struct QuadPointsTD {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0, x4 = 0, y4 = 0;
};

static_assert(sizeof(objrTDEx) == 8, "objrTDEx layout");
static_assert(sizeof(RectTD) == 16, "RectTD layout");
static_assert(sizeof(CmTD) == 24, "CmTD layout");
static_assert(sizeof(CoordTD) == 8, "CoordTD layout");
static_assert(sizeof(ColorTDEx) == 48 && offsetof(ColorTDEx, reserved) == 24 &&
                  offsetof(ColorTDEx, reservedWord) == 40,
              "ColorTDEx layout: six words, 16 bytes, one 64-bit word");
static_assert(sizeof(QuadPointsTD) == 32, "QuadPointsTD layout");
static_assert(sizeof(CMemBlockTD) == 24 && offsetof(CMemBlockTD, data) == 16,
              "CMemBlockTD layout: three int32, then the data pointer");

} // namespace DER_OVOZOZUZU

#endif
