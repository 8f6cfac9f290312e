// Page images in and label images out: grey pages read from PNG or PGM files
// (any PNG colour type becomes 8-bit grey, transparency over white), and
// 1-bit label images written as PNG.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tessel::image {

// 8 bits per pixel, 0 black, 255 white, rows top-down without padding.
struct GreyImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

inline constexpr int kMaxImageSide = 32768;

// PNG (by its signature) or PGM ("P5" binary or "P2" text). Nothing, with
// `error` naming the file and the problem, when it cannot be read or is
// larger than kMaxImageSide on a side.
std::optional<GreyImage> readGreyImage(const std::filesystem::path& path, std::string* error = nullptr);
std::optional<GreyImage> decodeGreyImage(std::span<const std::uint8_t> bytes, std::string* error = nullptr);

// A caller's grey surface: `height` rows of `width` pixels, `stride` bytes
// apart.
struct GreySurface {
  std::uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  std::ptrdiff_t stride = 0;
};

// Decodes straight into the surface's rows: the image at its top left, cut
// to it, every other pixel white. On failure the surface's content is
// unspecified.
bool readGreyImageInto(const std::filesystem::path& path, const GreySurface& surface, std::string* error = nullptr);
bool decodeGreyImageInto(std::span<const std::uint8_t> bytes, const GreySurface& surface, std::string* error = nullptr);

// A 1-bit image (most significant bit first, a set bit is black) as a PNG.
bool writeMonoPng(const std::filesystem::path& path, int width, int height, int rowBytes,
                  std::span<const std::uint8_t> bits, std::string* error = nullptr);

}  // namespace tessel::image
