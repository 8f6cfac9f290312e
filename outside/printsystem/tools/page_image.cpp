#include "page_image.h"

#include "page_image/page_image.h"

namespace tessel::printsystem {
std::optional<GreyImage> loadPageImage(const std::filesystem::path& path, std::string* error) {
  // The one page-image reader of the system (PNG and PGM).
  auto decoded = image::readGreyImage(path, error);
  if (!decoded) return std::nullopt;
  return GreyImage{decoded->width, decoded->height, std::move(decoded->pixels)};
}

}  // namespace tessel::printsystem
