/*
 * Turns bitmaps into one-bit images and then into printer rasters. A loaded bitmap becomes a
 * MonoImage that records which bit value prints. It can be turned for landscape, laid into a
 * raster (imageStoreRaster for template images, bitmapRaster for bitmaps stored on their own) and
 * compressed line by line. Rasters clip the image and leave the dots beyond it unset.
 */
#include "mono_image.h"

#include <algorithm>

namespace tessel::tmplconv {
namespace {
constexpr std::uint32_t kMaxLength = 7992;  // 1000 mm at 203 dpi
constexpr std::uint32_t kHeadDots = 832;
}  // namespace

MonoImage MonoImage::blank(std::uint32_t width, std::uint32_t height) {
  MonoImage m;
  m.width = width;
  m.height = height;
  // Rows are padded to whole 32-bit words: width 33 gives 8 bytes.
  m.stride = (static_cast<std::size_t>(width) + 31) / 32 * 4;
  m.rows.assign(m.stride * height, 0);
  return m;
}

void MonoImage::setBit(std::uint32_t x, std::uint32_t storedRow, bool v) {
  auto& b = rows[storedRow * stride + x / 8];
  const auto mask = static_cast<std::uint8_t>(0x80 >> (x % 8));
  b = v ? static_cast<std::uint8_t>(b | mask) : static_cast<std::uint8_t>(b & ~mask);
}

MonoImage toMonoImage(const platform::Dib& dib) {
  if (dib.bitsPerPixel == 1) {
    MonoImage m;
    m.width = dib.width;
    m.height = dib.height;
    m.stride = dib.stride;
    m.rows = dib.pixels;
    const platform::Rgb entry0 = dib.palette.empty() ? platform::Rgb{} : dib.palette[0];
    // With no palette, entry 0 counts as black, so the 0 bits print.
    m.inkBit = entry0 == platform::Rgb{} ? 0 : 1;
    return m;
  }
  MonoImage m = MonoImage::blank(dib.width, dib.height);
  m.inkBit = 1;
  for (std::uint32_t y = 0; y < dib.height; ++y)
    for (std::uint32_t x = 0; x < dib.width; ++x) {
      const auto c = dib.pixel(x, y);
      // Nearer to black than to white (the distances to the two differ by a
      // multiple of the channel sum, so the sum decides).
      if (c.red + c.green + c.blue <= 382) m.setBit(x, y, true);
    }
  return m;
}

std::optional<MonoImage> loadMonoImage(const std::filesystem::path& path, std::string* error) {
  // Only plain files: a template must not make the library read a device.
  std::error_code ec;
  // Anything other than a regular file is refused with a message and no image.
  if (!std::filesystem::is_regular_file(path, ec)) {
    if (error) *error = path.string() + " is not a bitmap file";
    return std::nullopt;
  }
  auto dib = platform::loadDib(path, error);
  if (!dib) return std::nullopt;
  return toMonoImage(*dib);
}

MonoImage turnForLandscape(const MonoImage& old) {
  MonoImage turned = MonoImage::blank(old.height, old.width);
  turned.inkBit = old.inkBit;
  for (std::uint32_t j = 0; j < turned.height; ++j)
    for (std::uint32_t i = 0; i < turned.width; ++i) turned.setBit(i, j, old.bit(j, old.height - 1 - i));
  return turned;
}

Raster imageStoreRaster(const MonoImage& image, std::size_t lines, std::size_t dots) {
  Raster r{lines, dots, {}};
  r.bytes.assign(lines * r.lineBytes(), 0);
  // Pixels beyond the image's width or height stay unset in the raster.
  const std::size_t columns = std::min<std::size_t>(lines, image.width);
  const std::size_t rowsUsed = std::min<std::size_t>(dots, image.height);
  for (std::size_t i = 0; i < columns; ++i)
    for (std::size_t j = 0; j < rowsUsed; ++j)
      if (image.prints(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j))) r.set(i, j);
  return r;
}

Raster bitmapRaster(const MonoImage& image) {
  std::uint32_t w = image.width, h = image.height;
  // An image that fits in length but is wider than 7992 dots is cut to the 832 head dots: 10000 x
  // 500 becomes 832 x 500. An image that is too long is cut to 832 lines and at most 7992 dots.
  if (h <= kMaxLength && w > kMaxLength) w = kHeadDots;
  if (h > kMaxLength) {
    h = std::min(h, kHeadDots);
    if (w > kMaxLength) w = kMaxLength;
  }
  Raster r{h, w, {}};
  r.bytes.assign(static_cast<std::size_t>(h) * r.lineBytes(), 0);
  for (std::uint32_t i = 0; i < h; ++i)
    for (std::uint32_t j = 0; j < w; ++j)
      if (image.prints(j, h - 1 - i)) r.set(i, j);
  return r;
}

std::vector<std::uint8_t> compressLine(std::span<const std::uint8_t> line) {
  std::vector<std::uint8_t> out;
  const std::size_t n = line.size();
  std::size_t p = 0;
  while (p < n) {
    std::size_t run = 1;
    while (p + run < n && run < 129 && line[p + run] == line[p]) ++run;
    if (run >= 2) {
      out.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(1 - static_cast<int>(run))));
      out.push_back(line[p]);
      p += run;
      continue;
    }
    // A literal runs until the first byte that equals the next one (that byte included), or until
    // the end, and is at most 128 bytes. It is written as count - 1, then the bytes. For A B C C
    // the first literal is A B C, and the last C becomes a literal of one: 02 A B C 00 C.
    std::size_t count = 128;
    for (std::size_t k = 0; k <= 126; ++k) {
      if (p + k + 1 == n || line[p + k] == line[p + k + 1]) {
        count = k + 1;
        break;
      }
    }
    count = std::min(count, n - p);
    out.push_back(static_cast<std::uint8_t>(count - 1));
    out.insert(out.end(), line.begin() + static_cast<std::ptrdiff_t>(p), line.begin() + static_cast<std::ptrdiff_t>(p + count));
    p += count;
  }
  return out;
}

std::vector<std::uint8_t> compressRaster(const Raster& raster) {
  std::vector<std::uint8_t> out;
  const std::size_t b = raster.lineBytes();
  for (std::size_t i = 0; i < raster.lines; ++i) {
    // Lines are compressed one by one and joined with no separator.
    const auto line = compressLine(std::span(raster.bytes).subspan(i * b, b));
    out.insert(out.end(), line.begin(), line.end());
  }
  return out;
}

}  // namespace tessel::tmplconv
