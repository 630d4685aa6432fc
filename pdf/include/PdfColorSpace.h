// Colour spaces and halftones of the PDF engine: the colour-space record
// with its parameter records, the initialisers that give a parameter record
// its defaults and the release of the whole record; the spot-function names
// of halftone dictionaries; and the release of graphic-group records.
//
// Nothing in the page road reads colour spaces or halftones yet: these are
// the records the readers of those dictionaries fill.
#ifndef PDF_PDFCOLORSPACE_H
#define PDF_PDFCOLORSPACE_H

#include "PdfObjLayer.h"

#include <cstdint>
#include <vector>

namespace DER_OVOZOZUZU {

enum COLORSPACE_TYPE : int32_t {
    CS_GRAY = 1,
    CS_RGB = 2,
    CS_CMYK = 3,
    CS_CALGRAY = 4,
    CS_CALRGB = 5,
    CS_LAB = 6,
    CS_ICCBASED = 7,
    CS_INDEXED = 8,
    CS_SEPARATION = 9,
    CS_DEVICEN = 10,
    CS_PATTERN = 11
};

// ---- parameter records (one per kind from CalGray on) -------------------------------

struct pfCalGrayTD {
    float whitePoint[3];
    float blackPoint[3];
    float gamma;
};

struct pfCalRGBTD {
    float whitePoint[3];
    float blackPoint[3];
    float gamma[3];
    float matrix[9];
};

struct pfLabTD {
    float whitePoint[3];
    float blackPoint[3];
    float range[4]; // a* min, a* max, b* min, b* max
};

struct pfICCBasedTD {
    int32_t components;
    int32_t alternate; // COLORSPACE_TYPE, 0 none
    float range[8];    // min, max of up to four components
    CMemBlockTD profile;
};

struct IndexedTD {
    int32_t base; // COLORSPACE_TYPE of the base space
    int32_t hival;
    CMemBlockTD lookup;
};

struct SeparationTD {
    BinaryBuffer colorant;
    int32_t alternate;
    int32_t alternateComponents;
    objrTDEx tintTransform;
    BinaryBuffer alternateName;
};

// A colorant or component name (a PDF name keeps at most 127 bytes).
typedef char ColorantNameTD[128];

// A DeviceN space. Each of its three name arrays is one block from the C
// allocator, released with FreeMemory.
struct DeviceNTD {
    int32_t alternate; // COLORSPACE_TYPE, 0 none
    int32_t colorantCount;
    ColorantNameTD* colorants; // the components of the space
    int32_t processCount;
    ColorantNameTD* process; // the components of its Process colour space
    int32_t mixingHintCount;
    ColorantNameTD* mixingHints; // the components its MixingHints cover
};

struct pfPatternTD {
    int32_t base; // COLORSPACE_TYPE of an uncoloured pattern's space, 0 none
};

// What every kind has: the initial colour, one value per component
// (allocated with ArrayRealloc).
struct ColorSpaceCommonTD {
    int32_t components;
    int32_t capacity;
    float* initial;
};

// One colour space. The parameter record of its kind, and the common record
// with its array, are owned; a copy shares them, so exactly one copy is
// released with destruct.
struct ColorSpaceTDEx {
    COLORSPACE_TYPE kind = COLORSPACE_TYPE(0);
    pfCalGrayTD* calGray = nullptr;
    pfCalRGBTD* calRGB = nullptr;
    pfLabTD* lab = nullptr; // also the base of an Indexed space over Lab
    pfICCBasedTD* iccBased = nullptr;
    IndexedTD* indexed = nullptr;
    SeparationTD* separation = nullptr;
    DeviceNTD* deviceN = nullptr;
    pfPatternTD* pattern = nullptr;
    ColorSpaceCommonTD* common = nullptr;

    // Frees the parameter record of the kind (and the Lab record under an
    // Indexed space over Lab), then the common record and its array.
    void destruct();
};

void InitCalRGBTD(pfCalRGBTD* cs);
void InitCalGrayTD(pfCalGrayTD* cs);
void InitLabTD(pfLabTD* cs);
void InitICCBasedTD(pfICCBasedTD* cs);
void InitIndexedTD(IndexedTD* cs);
void InitSeparationTD(SeparationTD* cs);
void InitDeviceNTD(DeviceNTD* cs);

// ---- halftones --------------------------------------------------------------------

enum SPOTFUNCTION_TYPE : int32_t {
    SPOT_SIMPLEDOT = 1,
    SPOT_INVERTEDSIMPLEDOT = 2,
    SPOT_DOUBLEDOT = 3,
    SPOT_INVERTEDDOUBLEDOT = 4,
    SPOT_COSINEDOT = 5,
    SPOT_DOUBLE = 6,
    SPOT_INVERTEDDOUBLE = 7,
    SPOT_LINE = 8,
    SPOT_LINEX = 9,
    SPOT_LINEY = 10,
    SPOT_ROUND = 11,
    SPOT_ELLIPSE = 12,
    SPOT_ELLIPSEA = 13,
    SPOT_INVERTEDELLIPSEA = 14,
    SPOT_ELLIPSEB = 15,
    SPOT_ELLIPSEC = 16,
    SPOT_INVERTEDELLIPSEC = 17,
    SPOT_SQUARE = 18,
    SPOT_CROSS = 19,
    SPOT_RHOMBOID = 20,
    SPOT_DIAMOND = 21
};

// The spot function a halftone names (exact, case-sensitive match); an
// unknown name leaves type as it was.
void GetSpotFunctionType(const BinaryBuffer& name, SPOTFUNCTION_TYPE& type);

// ---- graphic groups -----------------------------------------------------------------

// Frees the two blocks of every group and empties the vector.
void FreeGroupGraphicMem(std::vector<GraphicGroupTD>& groups);

} // namespace DER_OVOZOZUZU

#endif
