/*
 * Reads uncompressed bitmap files into a Dib: loadDib reads the file's bytes and hands them to
 * parseDib, which checks the file and information headers, reads any palette and copies the pixel
 * rows. Rows are always kept bottom-up, so a top-down file has its rows reversed. pixel then reads
 * one pixel of a stored row, through the palette for 1, 4 and 8 bits per pixel and from the bytes
 * themselves for 24 and 32.
 */
#include "platform/dib.h"

#include <algorithm>

#include "common/byte_reader.h"
#include "platform/files.h"

namespace tessel::platform {
namespace {

// The file header is the two-byte magic, the file size, the reserved words and the pixel offset;
// the palette starts right after it and the information header.
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kCompressionNone = 0;

bool fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

}  // namespace

// x must be below width and storedRow below height, since nothing is checked here. A palette index
// past the palette's end gives a default Rgb.
Rgb Dib::pixel(std::uint32_t x, std::uint32_t storedRow) const {
  const std::uint8_t* row = pixels.data() + static_cast<std::size_t>(storedRow) * stride;
  const auto indexed = [&](std::uint32_t index) { return index < palette.size() ? palette[index] : Rgb{}; };
  switch (bitsPerPixel) {
    // The leftmost pixel is the byte's top bit: x = 10 reads byte 1, bit 7 - 2 = 5.
    case 1: return indexed((row[x / 8] >> (7 - x % 8)) & 1);
    case 4: return indexed((row[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F);
    case 8: return indexed(row[x]);
    // Pixels are stored blue, green, red, so the bytes are taken in reverse.
    case 24: return {row[x * 3 + 2], row[x * 3 + 1], row[x * 3]};
    default: return {row[x * 4 + 2], row[x * 4 + 1], row[x * 4]};
  }
}

std::optional<Dib> parseDib(std::span<const std::uint8_t> file, std::string* error) {
  ByteReader in(file);
  const std::uint16_t magic = in.u16();
  in.skip(8);  // file size and reserved words: not trusted
  const std::uint32_t pixelOffset = in.u32();
  const std::uint32_t headerSize = in.u32();
  if (!in.ok() || magic != 0x4D42) {
    fail(error, "not a bitmap file (no \"BM\" header)");
    return std::nullopt;
  }
  Dib dib;
  std::int64_t height = 0;
  std::uint32_t compression = kCompressionNone;
  std::uint32_t colorsUsed = 0;
  std::size_t paletteEntrySize = 4;
  // The core header has unsigned 16-bit sides, so its images are never top-down, and its palette
  // entries have three bytes.
  if (headerSize == kCoreHeaderSize) {
    dib.width = in.u16();
    height = in.u16();
    in.skip(2);
    dib.bitsPerPixel = in.u16();
    paletteEntrySize = 3;
  } else if (headerSize >= kInfoHeaderSize && headerSize <= 1024) {
    const std::int32_t width = in.i32();
    height = in.i32();
    in.skip(2);
    dib.bitsPerPixel = in.u16();
    compression = in.u32();
    in.skip(12);  // image size and resolution
    colorsUsed = in.u32();
    if (width < 0) {
      fail(error, "bitmap has a negative width");
      return std::nullopt;
    }
    dib.width = static_cast<std::uint32_t>(width);
  } else {
    fail(error, "bitmap information header of " + std::to_string(headerSize) + " bytes is not supported");
    return std::nullopt;
  }
  if (!in.ok()) {
    fail(error, "bitmap header is cut short");
    return std::nullopt;
  }
  if (compression != kCompressionNone) {
    fail(error, "compressed bitmaps (compression " + std::to_string(compression) + ") are not supported");
    return std::nullopt;
  }
  const auto bpp = dib.bitsPerPixel;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) {
    fail(error, "bitmaps of " + std::to_string(bpp) + " bits per pixel are not supported");
    return std::nullopt;
  }
  const bool topDown = height < 0;
  // The height is 64-bit so that negating the most negative 32-bit height cannot overflow.
  const std::int64_t absHeight = topDown ? -height : height;
  if (dib.width == 0 || absHeight == 0 || dib.width > kDibMaxSide || absHeight > kDibMaxSide) {
    fail(error, "bitmap size " + std::to_string(dib.width) + " x " + std::to_string(absHeight) + " is not supported");
    return std::nullopt;
  }
  dib.height = static_cast<std::uint32_t>(absHeight);

  if (bpp <= 8) {
    const std::uint32_t maxColors = 1u << bpp;
    // A count of zero or too many colours means a full palette: 8 bits per pixel with colorsUsed 0
    // reads 256 entries.
    const std::uint32_t count = (colorsUsed == 0 || colorsUsed > maxColors) ? maxColors : colorsUsed;
    if (!in.seek(kFileHeaderSize + headerSize)) {
      fail(error, "bitmap palette is missing");
      return std::nullopt;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
      const auto entry = in.bytes(paletteEntrySize);
      if (entry.empty()) {
        fail(error, "bitmap palette is cut short");
        return std::nullopt;
      }
      dib.palette.push_back({entry[2], entry[1], entry[0]});
    }
  }

  // Each row is padded to a multiple of 4 bytes: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32 *
  // 4 = 12 bytes.
  dib.stride = ((static_cast<std::size_t>(dib.width) * bpp + 31) / 32) * 4;
  const std::size_t size = dib.stride * dib.height;
  // The bounds are checked by subtraction, so a huge pixelOffset cannot overflow the sum.
  if (pixelOffset > file.size() || file.size() - pixelOffset < size) {
    fail(error, "bitmap pixel data is cut short");
    return std::nullopt;
  }
  const auto* data = file.data() + pixelOffset;
  if (!topDown) {
    dib.pixels.assign(data, data + size);
  } else {
    dib.pixels.resize(size);
    // Stored row r takes file row height - 1 - r, which puts the bottom row first.
    for (std::uint32_t row = 0; row < dib.height; ++row)
      std::copy_n(data + static_cast<std::size_t>(dib.height - 1 - row) * dib.stride, dib.stride,
                  dib.pixels.data() + static_cast<std::size_t>(row) * dib.stride);
  }
  return dib;
}

std::optional<Dib> loadDib(const std::filesystem::path& path, std::string* error) {
  std::string why;
  auto bytes = readFile(path, &why);
  if (!bytes) {
    if (error) *error = "cannot read bitmap " + path.string() + (why.empty() ? "" : ": " + why);
    return std::nullopt;
  }
  auto dib = parseDib(*bytes, &why);
  if (!dib && error) *error = path.string() + ": " + why;
  return dib;
}

}  // namespace tessel::platform
