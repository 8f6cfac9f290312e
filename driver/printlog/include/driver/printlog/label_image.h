// The print log's label image: a Windows bitmap of 1 bit per pixel, 832
// pixels wide and one row per raster line of the label, showing exactly the
// dots that were sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tessel::driver::printlog {

inline constexpr std::uint32_t kBitmapHeaderBytes = 62;  // file header, information header, two palette entries
inline constexpr std::uint32_t kBitmapRowBytes = 104;
inline constexpr std::uint32_t kBitmapWidth = 832;

// The bitmap of one label: `lines` rows, white at first; then raster entry i
// of the uncompressed raster section becomes row i from the top: a raster
// line (67 00 68 and 104 bytes) with its byte order and each byte's bit order
// reversed, a blank line (5A) stays white. The first entry that is neither
// (or the end of the section) leaves the remaining rows white.
std::vector<std::uint8_t> labelBitmap(std::span<const std::uint8_t> rasterSection, std::uint32_t lines);

// The number of raster entries (full lines and blank lines) at the start of a
// raster section, up to the first entry that is neither: the label's line
// count when only its section is at hand.
std::uint32_t countRasterEntries(std::span<const std::uint8_t> rasterSection);

}  // namespace tessel::driver::printlog
