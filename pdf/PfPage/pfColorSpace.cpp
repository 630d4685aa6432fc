// Colour-space records: the defaults a parameter record starts from, and
// the release of a colour space with the records it owns.
#include "PdfColorSpace.h"

namespace DER_OVOZOZUZU {

namespace {

// The white point every CIE-based record starts from until its dictionary
// gives one; black point zero.
void initPoints(float* white, float* black)
{
    white[0] = 0;
    white[1] = 1;
    white[2] = 0;
    black[0] = black[1] = black[2] = 0;
}

// Blocks of the C allocator that the records point to.
template <class T> void freeBlock(T*& p)
{
    void* q = p;
    FreeMemory(&q);
    p = nullptr;
}

} // namespace

void InitCalRGBTD(pfCalRGBTD* cs)
{
    initPoints(cs->whitePoint, cs->blackPoint);
    for (float& g : cs->gamma)
        g = 1;
    for (int i = 0; i < 9; ++i)
        cs->matrix[i] = i % 4 == 0 ? 1.0f : 0.0f;
}

void InitCalGrayTD(pfCalGrayTD* cs)
{
    initPoints(cs->whitePoint, cs->blackPoint);
    cs->gamma = 1;
}

void InitLabTD(pfLabTD* cs)
{
    initPoints(cs->whitePoint, cs->blackPoint);
    cs->range[0] = -100;
    cs->range[1] = 100;
    cs->range[2] = -100;
    cs->range[3] = 100;
}

void InitICCBasedTD(pfICCBasedTD* cs)
{
    cs->components = 0;
    cs->alternate = 0;
    for (int i = 0; i < 8; ++i)
        cs->range[i] = float(i % 2);
    cs->profile = CMemBlockTD{0, 0, 0, nullptr};
}

void InitIndexedTD(IndexedTD* cs)
{
    cs->base = 0;
    cs->hival = 0;
    cs->lookup = CMemBlockTD{0, 0, 0, nullptr};
}

void InitSeparationTD(SeparationTD* cs)
{
    // The colorant name (and the alternate's name) are the caller's.
    cs->alternate = 9;
    cs->alternateComponents = 0;
    cs->tintTransform = objrTDEx();
}

void InitDeviceNTD(DeviceNTD* cs)
{
    cs->alternate = 0;
    cs->colorantCount = 0;
    cs->colorants = nullptr;
    cs->processCount = 0;
    cs->process = nullptr;
    cs->mixingHintCount = 0;
    cs->mixingHints = nullptr;
}

void ColorSpaceTDEx::destruct()
{
    switch (kind) {
    case CS_CALGRAY:
        delete calGray;
        calGray = nullptr;
        break;
    case CS_CALRGB:
        delete calRGB;
        calRGB = nullptr;
        break;
    case CS_LAB:
        delete lab;
        lab = nullptr;
        break;
    case CS_ICCBASED:
        if (iccBased)
            MemClear(&iccBased->profile);
        delete iccBased;
        iccBased = nullptr;
        break;
    case CS_INDEXED:
        if (indexed) {
            // An Indexed space over Lab keeps its base's parameters in the
            // Lab record.
            if (indexed->base == CS_LAB) {
                delete lab;
                lab = nullptr;
            }
            MemClear(&indexed->lookup);
        }
        delete indexed;
        indexed = nullptr;
        break;
    case CS_SEPARATION:
        delete separation;
        separation = nullptr;
        break;
    case CS_DEVICEN:
        if (deviceN) {
            freeBlock(deviceN->colorants);
            freeBlock(deviceN->process);
            freeBlock(deviceN->mixingHints);
        }
        delete deviceN;
        deviceN = nullptr;
        break;
    case CS_PATTERN:
        delete pattern;
        pattern = nullptr;
        break;
    default:
        break;
    }
    if (common) {
        freeBlock(common->initial);
        delete common;
        common = nullptr;
    }
}

} // namespace DER_OVOZOZUZU
