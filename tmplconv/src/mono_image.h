// One-bit images for the printer: bitmaps reduced to black and white with a
// known ink polarity, turned for landscape templates, laid out as raster
// lines and compressed line by line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/dib.h"

namespace tessel::tmplconv {

struct MonoImage {
  std::uint32_t width = 0, height = 0;
  std::size_t stride = 0;            // ((width + 31) / 32) * 4
  std::vector<std::uint8_t> rows;    // stored rows, row 0 the bottom row; pixel x in bit 7 - x % 8 of byte x / 8
  std::uint8_t inkBit = 1;           // the bit value that prints

  static MonoImage blank(std::uint32_t width, std::uint32_t height);
  bool bit(std::uint32_t x, std::uint32_t storedRow) const {
    return (rows[storedRow * stride + x / 8] >> (7 - x % 8)) & 1;
  }
  void setBit(std::uint32_t x, std::uint32_t storedRow, bool v);
  bool prints(std::uint32_t x, std::uint32_t storedRow) const { return bit(x, storedRow) == (inkBit == 1); }
};

// A bitmap reduced to one bit: one-bit bitmaps keep their pixels and print
// the 0 bits when palette entry 0 is pure black, else the 1 bits; deeper
// bitmaps turn each pixel into the nearer of black and white, black printing.
MonoImage toMonoImage(const platform::Dib& dib);
std::optional<MonoImage> loadMonoImage(const std::filesystem::path& path, std::string* error = nullptr);

// A W x H image turned into an H x W one for landscape templates.
MonoImage turnForLandscape(const MonoImage& image);

// A raster: `lines` lines of `dots` dots, each line ((dots + 15) / 16) * 2
// bytes, dot j in bit 7 - j % 8 of byte j / 8, a set bit printing.
struct Raster {
  std::size_t lines = 0, dots = 0;
  std::vector<std::uint8_t> bytes;
  std::size_t lineBytes() const { return (dots + 15) / 16 * 2; }
  void set(std::size_t line, std::size_t dot) { bytes[line * lineBytes() + dot / 8] |= static_cast<std::uint8_t>(0x80 >> (dot % 8)); }
};

// The raster of a template image: line i is pixel column i, dot j is stored
// row j; `lines` and `dots` are already limited by the caller.
Raster imageStoreRaster(const MonoImage& image, std::size_t lines, std::size_t dots);
// The raster of a bitmap stored on its own: the bitmap's rows from the top,
// within the limits of the printer.
Raster bitmapRaster(const MonoImage& image);

// Run-length compression of each line of `lineBytes` bytes.
std::vector<std::uint8_t> compressLine(std::span<const std::uint8_t> line);
std::vector<std::uint8_t> compressRaster(const Raster& raster);

}  // namespace tessel::tmplconv
