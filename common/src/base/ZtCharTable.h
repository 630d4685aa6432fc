// Generated file: do not edit by hand.
#ifndef ZTCHARTABLE_H
#define ZTCHARTABLE_H

#include <cstdint>

namespace ZtCommonNS {
namespace ZtCharTable {

struct Range {
    int32_t first;
    int32_t last; // inclusive
};

struct OrientationRow {
    int32_t first;
    int32_t last; // inclusive
    uint8_t svo;
    uint8_t mvo;
};

struct KanaPair {
    uint16_t small;
    uint16_t full;
};

constexpr int kCurrencyRangesCount = 17;
extern const Range kCurrencyRanges[17];
constexpr int kHalfRangesCount = 18;
extern const Range kHalfRanges[18];
constexpr int kAmbiguousHanRangesCount = 6;
extern const Range kAmbiguousHanRanges[6];
constexpr int kKanaKanjiCJKRangesCount = 7;
extern const Range kKanaKanjiCJKRanges[7];
constexpr int kSymbolJISRangesCount = 58;
extern const Range kSymbolJISRanges[58];
constexpr int kNonStarterJISRangesCount = 28;
extern const Range kNonStarterJISRanges[28];
constexpr int kBulletRangesCount = 13;
extern const Range kBulletRanges[13];
constexpr int kNameStartRangesCount = 16;
extern const Range kNameStartRanges[16];
constexpr int kNameCharExtraRangesCount = 6;
extern const Range kNameCharExtraRanges[6];
constexpr int kNoVerticalRangesCount = 38;
extern const Range kNoVerticalRanges[38];
constexpr int kOrientationRowsCount = 191;
extern const OrientationRow kOrientationRows[191];
// Full-width forms of U+FF61..U+FF9F.
extern const uint16_t kHalfwidthKatakana[63];
constexpr int kSmallKanaCount = 40;
extern const KanaPair kSmallKana[40];

} // namespace ZtCharTable
} // namespace ZtCommonNS

#endif
