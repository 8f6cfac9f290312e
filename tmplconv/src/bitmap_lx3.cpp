/*
 * Builds a bitmap LX3 file: the one-bit image becomes a raster, written after the LX3 header as
 * its dot and line counts plus compressed lines, then finishLx3 completes it.
 */
#include "bitmap_lx3.h"

#include <new>

#include "common/byte_writer.h"
#include "lx3_file.h"
#include "mono_image.h"

namespace tessel::tmplconv {

ConversionResult convertBitmap(const std::filesystem::path& bitmap) {
  ConversionResult result;
  result.created = true;
  const auto image = loadMonoImage(bitmap);
  if (!image) {
    result.error = 2;
    return result;
  }
  try {
    const Raster raster = bitmapRaster(*image);
    ByteWriter out(lx3HeaderImage());
    out.u16(0);
    out.u16(static_cast<std::uint16_t>(raster.dots));
    out.u16(0);
    out.u16(static_cast<std::uint16_t>(raster.lines));
    out.bytes(compressRaster(raster));
    // LX3 files are of even length, so one zero byte pads an odd total.
    if (out.size() % 2) out.u8(0);
    result.bytes = out.take();
  } catch (const std::bad_alloc&) {
    result.error = 4;
    result.bytes.clear();
    return result;
  }
  finishLx3(result.bytes, 0x0800, bitmap);
  return result;
}

}  // namespace tessel::tmplconv
