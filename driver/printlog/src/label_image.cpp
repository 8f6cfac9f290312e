/*
 * Turns a label's raster section into a 1-bit, bottom-up BMP held in memory. The section is read
 * as a run of entries, each either a one-byte blank line or a three-byte head followed by
 * kBitmapRowBytes row bytes; the first bytes that form neither end the reading. countRasterEntries
 * counts the entries up to that point. labelBitmap writes one bitmap row per entry, leaving blank
 * and missing rows white.
 */
#include "driver/printlog/label_image.h"

#include "common/byte_writer.h"
#include "common/printer_commands.h"

namespace tessel::driver::printlog {
namespace {

using cmd::kBlankLine;
using cmd::kRasterLine;

// Mirrors the bits of a byte by swapping nibbles, then bit pairs, then single bits: 0x80 becomes
// 0x01 and 0x0F becomes 0xF0.
std::uint8_t reverseBits(std::uint8_t b) {
  b = static_cast<std::uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = static_cast<std::uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return static_cast<std::uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// The size of the entry at `at`; 0 when it is no raster entry.
std::size_t entrySize(std::span<const std::uint8_t> section, std::size_t at) {
  if (section[at] == kBlankLine) return 1;
  // Callers keep at below the section size. A raster entry counts only when its second byte is 0,
  // its third equals kBitmapRowBytes and all its row bytes are present.
  if (section[at] != kRasterLine || section.size() - at < 3 + kBitmapRowBytes || section[at + 1] != 0 ||
      section[at + 2] != kBitmapRowBytes)
    return 0;
  return 3 + kBitmapRowBytes;
}

}  // namespace

std::uint32_t countRasterEntries(std::span<const std::uint8_t> section) {
  std::uint32_t n = 0;
  for (std::size_t at = 0, size; at < section.size() && (size = entrySize(section, at)) != 0; at += size) ++n;
  return n;
}

std::vector<std::uint8_t> labelBitmap(std::span<const std::uint8_t> section, std::uint32_t lines) {
  const std::uint32_t imageBytes = kBitmapRowBytes * lines;
  // Zero-filled, so rows without a raster entry stay palette index 0, which is white.
  std::vector<std::uint8_t> bmp(kBitmapHeaderBytes + static_cast<std::size_t>(imageBytes), 0);
  const std::span<std::uint8_t> h(bmp);
  // File header (14 bytes).
  h[0] = 'B';
  h[1] = 'M';
  storeU32(h, 2, kBitmapHeaderBytes + imageBytes);
  storeU32(h, 10, kBitmapHeaderBytes);
  // Information header (40 bytes); the fields not set stay 0.
  storeU32(h, 14, 40);
  storeU32(h, 18, kBitmapWidth);
  storeU32(h, 22, lines);  // positive height: bottom-up
  storeU16(h, 26, 1);      // planes
  storeU16(h, 28, 1);      // bits per pixel
  storeU32(h, 34, imageBytes);
  // Palette: index 0 white, index 1 black.
  storeU32(h, 54, 0x00FFFFFF);
  storeU32(h, 58, 0x00000000);

  std::size_t at = 0;
  for (std::uint32_t line = 0; line < lines && at < section.size(); ++line) {
    const std::size_t size = entrySize(section, at);
    if (size == 0) break;
    if (size > 1) {
      const std::uint8_t* src = section.data() + at + 3;
      std::uint8_t* row = bmp.data() + kBitmapHeaderBytes + kBitmapRowBytes * (lines - 1 - line);
      // Reverses the byte order and the bits in each byte, mirroring the row: bit 7 of the first
      // source byte ends as bit 0 of the last row byte.
      for (std::uint32_t i = 0; i < kBitmapRowBytes; ++i) row[i] = reverseBits(src[kBitmapRowBytes - 1 - i]);
    }
    at += size;
  }
  return bmp;
}

}  // namespace tessel::driver::printlog
