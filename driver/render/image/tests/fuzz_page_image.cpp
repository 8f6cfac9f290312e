// Page image files from outside: any bytes decode or fail cleanly.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "page_image/page_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto image = tessel::image::decodeGreyImage(std::span<const std::uint8_t>(data, size));
  if (image && image->pixels.size() != static_cast<std::size_t>(image->width) * image->height) std::abort();
  return 0;
}
