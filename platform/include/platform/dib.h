// Device-independent bitmaps (".bmp" files): uncompressed 1, 4, 8, 24 and 32
// bits per pixel with the core (12-byte) or any later information header.
// Compressed, 16-bit and other forms are refused with a message that says so.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tessel::platform {

struct Rgb {
  std::uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const Rgb&) const = default;
};

struct Dib {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint16_t bitsPerPixel = 0;
  std::vector<Rgb> palette;            // 1, 4 and 8 bits per pixel
  std::size_t stride = 0;              // bytes per stored row: ((width * bits + 31) / 32) * 4
  // Stored rows bottom-up (row 0 is the bottom row of the picture), as a
  // bottom-up file holds them; a top-down file is turned into this order.
  std::vector<std::uint8_t> pixels;

  // The colour of a pixel (x from the left, row counted as stored); a palette
  // index without an entry reads as black.
  Rgb pixel(std::uint32_t x, std::uint32_t storedRow) const;
};

// Bitmaps larger than this on either side are refused, so that a corrupt
// header cannot demand an absurd amount of memory.
inline constexpr std::uint32_t kDibMaxSide = 65535;

std::optional<Dib> parseDib(std::span<const std::uint8_t> file, std::string* error = nullptr);
std::optional<Dib> loadDib(const std::filesystem::path& path, std::string* error = nullptr);

}  // namespace tessel::platform
