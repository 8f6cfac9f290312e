#include "page_image.h"

#include <png.h>

#include <cstring>

#include "page_image/page_image.h"
#include "platform/files.h"

namespace tessel::printsystem {
namespace {

bool setError(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

}  // namespace

std::optional<GreyImage> loadPageImage(const std::filesystem::path& path, std::string* error) {
  // The one page-image reader of the system (PNG and PGM).
  auto decoded = image::readGreyImage(path, error);
  if (!decoded) return std::nullopt;
  return GreyImage{decoded->width, decoded->height, std::move(decoded->pixels)};
}

bool writePng(const std::filesystem::path& path, const GreyImage& img, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(img.width);
  image.height = static_cast<png_uint_32>(img.height);
  image.format = PNG_FORMAT_GRAY;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, img.pixels.data(), 0, nullptr))
    return setError(error, "cannot encode PNG");
  std::vector<std::uint8_t> out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, img.pixels.data(), 0, nullptr))
    return setError(error, "cannot encode PNG");
  out.resize(size);
  return platform::writeFileAtomic(path, out, error);
}

}  // namespace tessel::printsystem
