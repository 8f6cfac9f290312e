// Page images for the print-system host: 8-bit grey pictures read from PNG
// or PGM files by the system's one page-image reader.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tessel::printsystem {

struct GreyImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // rows top-down, width bytes each
};

// Nothing, with `error` naming the file, when it cannot be read or decoded.
std::optional<GreyImage> loadPageImage(const std::filesystem::path& path, std::string* error);

}  // namespace tessel::printsystem
