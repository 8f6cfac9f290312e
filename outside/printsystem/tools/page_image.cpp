#include "page_image.h"

#include <png.h>

#include <cctype>
#include <cstring>

#include "platform/files.h"

namespace tessel::printsystem {
namespace {

constexpr std::int64_t kMaxPixels = 64 * 1024 * 1024;

bool setError(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

}  // namespace

std::optional<GreyImage> decodePgm(const std::vector<std::uint8_t>& b, std::string* error) {
  // "P5" width height maxval, blanks and comments between, one blank, then data.
  std::size_t at = 2;
  if (b.size() < 2 || b[0] != 'P' || b[1] != '5') return setError(error, "not a binary PGM"), std::nullopt;
  std::int64_t fields[3] = {0, 0, 0};
  for (auto& field : fields) {
    while (at < b.size() && (std::isspace(b[at]) || b[at] == '#')) {
      if (b[at] == '#')
        while (at < b.size() && b[at] != '\n') ++at;
      else
        ++at;
    }
    if (at >= b.size() || !std::isdigit(b[at])) return setError(error, "PGM header is malformed"), std::nullopt;
    while (at < b.size() && std::isdigit(b[at]) && field < 1000000) field = field * 10 + (b[at++] - '0');
  }
  ++at;  // the single blank after maxval
  const auto [w, h, maxval] = fields;
  if (w <= 0 || h <= 0 || w * h > kMaxPixels || maxval <= 0 || maxval > 255)
    return setError(error, "PGM size or depth not supported (8-bit grey only)"), std::nullopt;
  if (at > b.size() || b.size() - at < static_cast<std::size_t>(w * h))
    return setError(error, "PGM data is shorter than its header says"), std::nullopt;
  GreyImage img{static_cast<int>(w), static_cast<int>(h), {}};
  img.pixels.assign(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + w * h));
  if (maxval != 255)
    for (auto& p : img.pixels) p = static_cast<std::uint8_t>(std::min<int>(255, p * 255 / maxval));
  return img;
}

std::optional<GreyImage> decodePng(const std::vector<std::uint8_t>& bytes, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
    return setError(error, std::string("PNG cannot be read: ") + image.message), std::nullopt;
  if (static_cast<std::int64_t>(image.width) * image.height > kMaxPixels) {
    png_image_free(&image);
    return setError(error, "PNG is too large"), std::nullopt;
  }
  image.format = PNG_FORMAT_GRAY;
  GreyImage img{static_cast<int>(image.width), static_cast<int>(image.height), {}};
  img.pixels.resize(PNG_IMAGE_SIZE(image));
  png_color white{255, 255, 255};
  if (!png_image_finish_read(&image, &white, img.pixels.data(), 0, nullptr))
    return setError(error, std::string("PNG cannot be decoded: ") + image.message), std::nullopt;
  return img;
}

std::optional<GreyImage> loadPageImage(const std::filesystem::path& path, std::string* error) {
  auto bytes = platform::readFile(path, error);
  if (!bytes) return std::nullopt;
  std::string why;
  auto img = bytes->size() >= 2 && (*bytes)[0] == 'P' ? decodePgm(*bytes, &why) : decodePng(*bytes, &why);
  if (!img) setError(error, path.string() + ": " + why);
  return img;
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
