// Colour-space and halftone records: the defaults of the parameter records,
// the release of a colour space with what it owns (every path runs under
// the leak checker), the spot-function names and the release of graphic
// groups.
#include "PdfColorSpace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bytes_in_use.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's own entry (its header does not come with g++).
extern "C" int __sanitizer_get_ownership(const volatile void* p);
#endif

using namespace DER_OVOZOZUZU;

namespace {

// A record full of bytes no initialiser writes, so that a field an
// initialiser forgets shows.
template <class T> void scribble(T& r)
{
    std::memset(static_cast<void*>(&r), 0x5A, sizeof r);
}

template <size_t N> void expectFloats(const float (&got)[N], std::vector<float> want)
{
    ASSERT_EQ(want.size(), N);
    for (size_t i = 0; i < N; ++i)
        EXPECT_FLOAT_EQ(got[i], want[i]) << "at " << i;
}

CMemBlockTD blockOf(const std::string& s)
{
    CMemBlockTD b = {0, 0, 0, nullptr};
    EXPECT_EQ(MemInit(&b, int64_t(s.size()) + 1), 0);
    EXPECT_EQ(MemWriteData(&b, s.data(), int64_t(s.size())), 0);
    return b;
}

template <class T> T* cBlock(size_t n)
{
    return static_cast<T*>(std::calloc(n, sizeof(T)));
}

// Whether p is a block the C allocator has given and not taken back. Only
// the sanitizer's allocator can tell for one block; elsewhere the bytes in
// use tell what was released.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSeesEachBlock = true;
bool held(const void* p)
{
    return __sanitizer_get_ownership(p) != 0;
}
#else
constexpr bool kSeesEachBlock = false;
bool held(const void*)
{
    return true;
}
#endif

} // namespace

TEST(PdfColorSpaceRecords, InitialisersGiveTheDefaults)
{
    pfCalRGBTD rgb;
    scribble(rgb);
    InitCalRGBTD(&rgb);
    expectFloats(rgb.whitePoint, {0, 1, 0});
    expectFloats(rgb.blackPoint, {0, 0, 0});
    expectFloats(rgb.gamma, {1, 1, 1});
    expectFloats(rgb.matrix, {1, 0, 0, 0, 1, 0, 0, 0, 1});

    pfCalGrayTD gray;
    scribble(gray);
    InitCalGrayTD(&gray);
    expectFloats(gray.whitePoint, {0, 1, 0});
    expectFloats(gray.blackPoint, {0, 0, 0});
    EXPECT_FLOAT_EQ(gray.gamma, 1);

    pfLabTD lab;
    scribble(lab);
    InitLabTD(&lab);
    expectFloats(lab.whitePoint, {0, 1, 0});
    expectFloats(lab.blackPoint, {0, 0, 0});
    expectFloats(lab.range, {-100, 100, -100, 100});

    pfICCBasedTD icc;
    scribble(icc);
    InitICCBasedTD(&icc);
    expectFloats(icc.range, {0, 1, 0, 1, 0, 1, 0, 1});
    EXPECT_EQ(icc.components, 0);
    EXPECT_EQ(icc.alternate, 0);
    EXPECT_EQ(icc.profile.length, 0);
    EXPECT_EQ(icc.profile.capacity, 0);
    EXPECT_EQ(icc.profile.position, 0);
    EXPECT_EQ(icc.profile.data, nullptr);

    IndexedTD indexed;
    scribble(indexed);
    InitIndexedTD(&indexed);
    EXPECT_EQ(indexed.base, 0);
    EXPECT_EQ(indexed.hival, 0);
    EXPECT_EQ(indexed.lookup.length, 0);
    EXPECT_EQ(indexed.lookup.capacity, 0);
    EXPECT_EQ(indexed.lookup.data, nullptr);

    DeviceNTD deviceN;
    scribble(deviceN);
    InitDeviceNTD(&deviceN);
    EXPECT_EQ(deviceN.alternate, 0);
    EXPECT_EQ(deviceN.colorantCount, 0);
    EXPECT_EQ(deviceN.colorants, nullptr);
    EXPECT_EQ(deviceN.processCount, 0);
    EXPECT_EQ(deviceN.process, nullptr);
    EXPECT_EQ(deviceN.mixingHintCount, 0);
    EXPECT_EQ(deviceN.mixingHints, nullptr);

    // The colorant name is the reader's: it stays.
    SeparationTD separation;
    separation.colorant = "PANTONE 123 C";
    separation.alternateComponents = 4;
    separation.tintTransform = objrTDEx{12, 3};
    InitSeparationTD(&separation);
    EXPECT_EQ(separation.alternate, 9);
    EXPECT_EQ(separation.alternateComponents, 0);
    EXPECT_EQ(separation.tintTransform, objrTDEx());
    EXPECT_STREQ(separation.colorant.c_str(), "PANTONE 123 C");
}

// Every kind with every record it can own filled; the leak checker sees
// what destruct leaves behind.
TEST(PdfColorSpaceRecords, DestructReleasesTheRecordOfItsKind)
{
    auto withCommon = [](COLORSPACE_TYPE kind) {
        ColorSpaceTDEx cs;
        cs.kind = kind;
        cs.common = new ColorSpaceCommonTD{3, 3, cBlock<float>(3)};
        return cs;
    };
    for (int kind = 0; kind <= 12; ++kind) {
        SCOPED_TRACE(kind);
        ColorSpaceTDEx cs = withCommon(COLORSPACE_TYPE(kind));
        switch (kind) {
        case CS_CALGRAY:
            cs.calGray = new pfCalGrayTD();
            break;
        case CS_CALRGB:
            cs.calRGB = new pfCalRGBTD();
            break;
        case CS_LAB:
            cs.lab = new pfLabTD();
            break;
        case CS_ICCBASED:
            cs.iccBased = new pfICCBasedTD();
            InitICCBasedTD(cs.iccBased);
            cs.iccBased->profile = blockOf("profile bytes");
            break;
        case CS_INDEXED:
            cs.indexed = new IndexedTD();
            InitIndexedTD(cs.indexed);
            cs.indexed->base = CS_RGB;
            cs.indexed->lookup = blockOf("\x00\x00\x00\xff\xff\xff");
            break;
        case CS_SEPARATION:
            cs.separation = new SeparationTD();
            cs.separation->colorant = "Gold";
            cs.separation->alternateName = "DeviceCMYK";
            break;
        case CS_DEVICEN:
            cs.deviceN = new DeviceNTD();
            InitDeviceNTD(cs.deviceN);
            cs.deviceN->colorantCount = 2;
            cs.deviceN->colorants = cBlock<ColorantNameTD>(2);
            cs.deviceN->processCount = 1;
            cs.deviceN->process = cBlock<ColorantNameTD>(1);
            cs.deviceN->mixingHintCount = 1;
            cs.deviceN->mixingHints = cBlock<ColorantNameTD>(1);
            break;
        case CS_PATTERN:
            cs.pattern = new pfPatternTD{CS_RGB};
            break;
        default:
            break; // the device spaces and unknown kinds own no parameters
        }
        cs.destruct();
        EXPECT_EQ(cs.common, nullptr);
        EXPECT_EQ(cs.calGray, nullptr);
        EXPECT_EQ(cs.calRGB, nullptr);
        EXPECT_EQ(cs.lab, nullptr);
        EXPECT_EQ(cs.iccBased, nullptr);
        EXPECT_EQ(cs.indexed, nullptr);
        EXPECT_EQ(cs.separation, nullptr);
        EXPECT_EQ(cs.deviceN, nullptr);
        EXPECT_EQ(cs.pattern, nullptr);
        cs.destruct(); // nothing left to free twice
    }

    // An Indexed space over Lab owns the Lab record too; over another base
    // the Lab record is not its own and stays.
    ColorSpaceTDEx overLab = withCommon(CS_INDEXED);
    overLab.indexed = new IndexedTD{CS_LAB, 1, blockOf("abcdef")};
    overLab.lab = new pfLabTD();
    overLab.destruct();
    EXPECT_EQ(overLab.indexed, nullptr);
    EXPECT_EQ(overLab.lab, nullptr);

    pfLabTD notOwned;
    ColorSpaceTDEx overRgb = withCommon(CS_INDEXED);
    overRgb.indexed = new IndexedTD{CS_RGB, 0, {0, 0, 0, nullptr}};
    overRgb.lab = &notOwned;
    overRgb.destruct();
    EXPECT_EQ(overRgb.indexed, nullptr);
    EXPECT_EQ(overRgb.lab, &notOwned);

    // A record of another kind is not the space's own either.
    pfCalRGBTD stray;
    ColorSpaceTDEx gray = withCommon(CS_CALGRAY);
    gray.calRGB = &stray;
    gray.destruct();
    EXPECT_EQ(gray.calRGB, &stray);

    // Without a common record.
    ColorSpaceTDEx bare;
    bare.kind = CS_LAB;
    bare.lab = new pfLabTD();
    bare.destruct();
    EXPECT_EQ(bare.lab, nullptr);
}

TEST(PdfHalftone, SpotFunctionNames)
{
    const char* const names[] = {"SimpleDot",
                                 "InvertedSimpleDot",
                                 "DoubleDot",
                                 "InvertedDoubleDot",
                                 "CosineDot",
                                 "Double",
                                 "InvertedDouble",
                                 "Line",
                                 "LineX",
                                 "LineY",
                                 "Round",
                                 "Ellipse",
                                 "EllipseA",
                                 "InvertedEllipseA",
                                 "EllipseB",
                                 "EllipseC",
                                 "InvertedEllipseC",
                                 "Square",
                                 "Cross",
                                 "Rhomboid",
                                 "Diamond"};
    for (int i = 0; i < 21; ++i) {
        SPOTFUNCTION_TYPE type = SPOTFUNCTION_TYPE(0);
        GetSpotFunctionType(BinaryBuffer(names[i]), type);
        EXPECT_EQ(type, i + 1) << names[i];
    }
    // A known name replaces the value held before.
    SPOTFUNCTION_TYPE type = SPOT_ROUND;
    GetSpotFunctionType(BinaryBuffer("InvertedEllipseC"), type);
    EXPECT_EQ(type, 17);
    // Only exact names count; anything else leaves the value as it was.
    const char* const unknown[] = {"CircleDot", "",         "simpledot", "Line ",
                                   "Lin",       "DiamondX", "/Diamond"};
    for (const char* name : unknown) {
        SPOTFUNCTION_TYPE kept = SPOT_CROSS;
        GetSpotFunctionType(BinaryBuffer(name), kept);
        EXPECT_EQ(kept, SPOT_CROSS) << '"' << name << '"';
    }
    // A name with a NUL inside is not the name before the NUL.
    SPOTFUNCTION_TYPE kept = SPOT_CROSS;
    GetSpotFunctionType(BinaryBuffer("Line\0X", 6), kept);
    EXPECT_EQ(kept, SPOT_CROSS);
}

TEST(PdfGraphicGroups, FreeGroupGraphicMemReleasesEveryGroup)
{
    std::vector<GraphicGroupTD> groups(3);
    std::vector<std::pair<void*, size_t>> blocks;
    for (GraphicGroupTD& g : groups) {
        // Grown as the group reader grows them, 40-byte elements, in one
        // step large enough that the allocator keeps no cache of the block.
        ASSERT_EQ(ArrayRealloc(&g.elements, g.count, &g.capacity, 40, 64), 0);
        g.count = 2;
        g.extra = std::malloc(4096);
        ASSERT_NE(g.extra, nullptr);
        blocks.emplace_back(g.elements, size_t(g.capacity) * 40);
        blocks.emplace_back(g.extra, 4096);
    }
    groups.push_back(GraphicGroupTD()); // nothing allocated
    for (const auto& b : blocks)
        ASSERT_TRUE(held(b.first));
    const int64_t before = qftest::bytesInUse();
    FreeGroupGraphicMem(groups);
    const int64_t after = qftest::bytesInUse();
    EXPECT_TRUE(groups.empty());
    for (size_t i = 0; kSeesEachBlock && i < blocks.size(); ++i)
        EXPECT_FALSE(held(blocks[i].first))
            << "group " << i / 2 << (i % 2 ? " extra" : " elements");
    int64_t freed = 0;
    for (const auto& b : blocks)
        freed += int64_t(b.second);
    EXPECT_GE(before - after, freed);
    FreeGroupGraphicMem(groups);
    EXPECT_TRUE(groups.empty());
}
