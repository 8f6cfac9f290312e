// Raster sections of any shape become bitmaps of the requested height.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "driver/printlog/label_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint32_t lines = (data[0] | data[1] << 8) % 4096;
  const auto bmp = tessel::driver::printlog::labelBitmap({data + 2, size - 2}, lines);
  if (bmp.size() != 62u + 104u * lines) std::abort();
  return 0;
}
