/*
 * Encodes a raster of one bit per pixel into an in-memory PNG with libpng, with optional
 * uncompressed text chunks. The write callbacks append libpng's output to a vector instead of a
 * file. Bits go to PNG as packed, so the leftmost pixel of each byte must sit in its most
 * significant bit. Invalid dimensions, a short buffer or any libpng error yields an empty vector.
 */
#include <png.h>

#include "emulator/label_archive.h"

namespace tessel::emulator {
namespace {

// The libpng write callback. The io pointer is the output vector passed to png_set_write_fn.
void appendToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// png_set_write_fn needs a flush callback, but an in-memory vector has nothing to flush.
void noFlush(png_structp) {}

}  // namespace

std::vector<std::uint8_t> encodeMonoPng(int width, int height, int rowBytes, std::span<const std::uint8_t> bits,
                                        const std::vector<std::pair<std::string, std::string>>& text) {
  // A row must hold at least one bit per pixel rounded up to whole bytes (width 100 needs 13), and
  // the buffer must hold height full rows.
  if (width <= 0 || height <= 0 || rowBytes < (width + 7) / 8 ||
      bits.size() < static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(height))
    return {};
  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return {};
  png_infop info = png_create_info_struct(png);
  // PNG grey 0 is black; a printed dot is a set bit, so every row is inverted.
  std::vector<std::uint8_t> row(static_cast<std::size_t>(rowBytes));
  // Everything with a destructor exists before the error jump point.
  std::vector<png_text> chunks;
  for (const auto& [key, value] : text) {
    png_text t{};
    t.compression = PNG_TEXT_COMPRESSION_NONE;
    // libpng takes non-const pointers. They point into the caller's strings, which outlive this
    // call.
    t.key = const_cast<char*>(key.c_str());
    t.text = const_cast<char*>(value.c_str());
    chunks.push_back(t);
  }
  // libpng jumps back here on any error after this point, and the partial output is discarded.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return {};
  }
  png_set_write_fn(png, &out, appendToVector, noFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 1, PNG_COLOR_TYPE_GRAY,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // 203 dots per inch.
  png_set_pHYs(png, info, 7992, 7992, PNG_RESOLUTION_METER);
  if (!chunks.empty()) png_set_text(png, info, chunks.data(), static_cast<int>(chunks.size()));
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    for (int i = 0; i < rowBytes; ++i) row[i] = static_cast<std::uint8_t>(~bits[static_cast<std::size_t>(y) * rowBytes + i]);
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace tessel::emulator
