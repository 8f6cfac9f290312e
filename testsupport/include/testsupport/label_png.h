// Label images read back for comparison, dot for dot.
#pragma once

#include <png.h>

#include <filesystem>
#include <vector>

namespace tessel::emulator::testing {

// Reads a 1-bit PNG written by the printer back into "dot" rows (true = black).
inline std::vector<std::vector<bool>> readLabelPng(const std::filesystem::path& path) {
  std::vector<std::vector<bool>> rows;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return rows;
  image.format = PNG_FORMAT_GRAY;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return rows;
  for (std::uint32_t y = 0; y < image.height; ++y) {
    rows.emplace_back(image.width);
    for (std::uint32_t x = 0; x < image.width; ++x) rows.back()[x] = pixels[y * image.width + x] < 128;
  }
  return rows;
}

}  // namespace tessel::emulator::testing
