// Fuzzes the bitmap reader and everything an image goes through: one-bit
// reduction, the landscape turn, both raster layouts and the compression.
#include <cstdint>

#include "mono_image.h"
#include "platform/dib.h"

using namespace tessel::tmplconv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto dib = tessel::platform::parseDib({data, size});
  if (!dib) return 0;
  const MonoImage mono = toMonoImage(*dib);
  if (mono.rows.size() < mono.stride * mono.height) __builtin_trap();
  if (static_cast<std::uint64_t>(mono.width) * mono.height > (1u << 22)) return 0;
  const MonoImage turned = turnForLandscape(mono);
  (void)compressRaster(imageStoreRaster(turned, turned.width % 300, turned.height % 832));
  (void)compressRaster(bitmapRaster(mono));
  return 0;
}
