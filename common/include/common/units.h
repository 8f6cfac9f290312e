// Lengths of the system: tenths of a millimetre and printer dots at 203 dpi.
#pragma once

#include <cstdint>

namespace tessel {

inline constexpr int kDotsPerInch = 203;
inline constexpr int kDotsPerMm = 8;                 // 203 dpi, as the printer counts it
inline constexpr int kHeadDots = 832;                // dots across the print head
inline constexpr int kRasterLineBytes = kHeadDots / 8;  // 104, most significant bit first
inline constexpr int kTenthsMmPerInch = 254;

// Tenths of a millimetre to dots at 203 dpi, rounded to the nearest dot.
constexpr std::int64_t tenthsMmToDots(std::int64_t tenths) {
  const std::int64_t scaled = tenths * kDotsPerInch;
  return scaled >= 0 ? (scaled + kTenthsMmPerInch / 2) / kTenthsMmPerInch
                     : -((-scaled + kTenthsMmPerInch / 2) / kTenthsMmPerInch);
}

// Dots at 203 dpi to tenths of a millimetre, rounded to the nearest tenth.
constexpr std::int64_t dotsToTenthsMm(std::int64_t dots) {
  const std::int64_t scaled = dots * kTenthsMmPerInch;
  return scaled >= 0 ? (scaled + kDotsPerInch / 2) / kDotsPerInch
                     : -((-scaled + kDotsPerInch / 2) / kDotsPerInch);
}

// Dots at any resolution to tenths of a millimetre, truncated (the form the
// paper summaries use).
constexpr std::int64_t dotsToTenthsMmTruncated(std::int64_t dots, int dpi) {
  return dots * kTenthsMmPerInch / dpi;
}

// Tenths of a millimetre to whole millimetres, rounded half up.
constexpr std::int64_t tenthsMmToMm(std::int64_t tenths) { return (tenths + 5) / 10; }

static_assert(tenthsMmToDots(1524) == 1218);
static_assert(tenthsMmToDots(1040) == 831);
static_assert(dotsToTenthsMm(1218) == 1524);

}  // namespace tessel
