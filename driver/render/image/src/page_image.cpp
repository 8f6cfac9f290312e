/*
 * Turns PNG and PGM bytes into 8-bit grey rows and writes 1-bit images as PNG, with libpng doing
 * its I/O in memory. Each decoder first reports the size to a RowSink through start. For every row
 * it then asks room(y) for a place to write directly; on nullptr it decodes into a scratch row and
 * hands that to put. ImageSink fills a GreyImage sized to the picture, while SurfaceSink writes
 * into a caller's strided surface, cutting the image to it, and its whiten then paints the rest
 * white. decodeInto picks the decoder by signature, and the public functions wrap it with file
 * reading or mapping and prefix errors with the path.
 */
#include "page_image/page_image.h"

#include <png.h>

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstring>

#include "platform/files.h"
#include "platform/mapped_file.h"

namespace tessel::image {

namespace {

// Stores the message only when the caller asked for one, and returns false so callers can return
// its result directly.
bool fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

struct MemoryReader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos;
};

// Read callback over the MemoryReader: the subtraction compares the bytes left against the request
// without overflowing, and a short read long-jumps through pngError instead of returning.
void readBytes(png_structp png, png_bytep out, png_size_t n) {
  auto* r = static_cast<MemoryReader*>(png_get_io_ptr(png));
  if (r->size - r->pos < n) png_error(png, "the PNG data ends early");
  std::memcpy(out, r->data + r->pos, n);
  r->pos += n;
}

// Write callback: appends each chunk to the vector given to png_set_write_fn, so the whole PNG is
// built in memory before any file is touched.
void writeBytes(png_structp png, png_bytep in, png_size_t n) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), in, in + n);
}

// Output only goes to memory, so there is nothing to flush.
void flushNothing(png_structp) {}

// libpng reports errors by a long jump; the message is kept here.
void pngError(png_structp png, png_const_charp message) {
  // The error pointer is the std::string handed to png_create_*_struct, so the message outlives
  // the long jump back to the caller's setjmp.
  auto* text = static_cast<std::string*>(png_get_error_ptr(png));
  if (text) *text = message;
  png_longjmp(png, 1);
}
// Warnings are dropped; only errors stop the work.
void pngWarning(png_structp, png_const_charp) {}

// Where decoded rows go. A decoder tells the image's size first, then hands
// over each row: straight into room the sink offers, or else from a scratch
// row the sink copies what it keeps of.
class RowSink {
 public:
  virtual ~RowSink() = default;
  virtual void start(int width, int height) = 0;
  // Room for row y of the full image width, or nullptr.
  virtual std::uint8_t* room(int y) = 0;
  // Called with a full-width decoded row when room(y) gave nullptr; the sink copies the part it
  // keeps.
  virtual void put(int y, const std::uint8_t* row) = 0;
};

// room always offers the destination row; put copies a full-width row into it, as the interlaced
// PNG path does.
class ImageSink : public RowSink {
 public:
  explicit ImageSink(GreyImage& image) : image_(image) {}
  void start(int width, int height) override {
    image_.width = width;
    image_.height = height;
    // Both factors are widened to size_t before multiplying, so 32768 x 32768 does not overflow
    // int.
    image_.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  }
  std::uint8_t* room(int y) override {
    return image_.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image_.width);
  }
  void put(int y, const std::uint8_t* row) override { std::memcpy(room(y), row, static_cast<std::size_t>(image_.width)); }

 private:
  GreyImage& image_;
};

// The image at the surface's top left, cut to it; the rest white.
class SurfaceSink : public RowSink {
 public:
  explicit SurfaceSink(const GreySurface& surface) : surface_(surface) {}
  void start(int width, int height) override {
    width_ = width;
    height_ = height;
  }
  // In-place decoding is offered only for rows inside the surface and when the surface is at least
  // as wide as the image, since a full-width row would overrun a narrower one. E.g. a 5-wide image
  // into a 3-wide surface gets nullptr, so put copies 3 pixels from scratch.
  std::uint8_t* room(int y) override { return y < surface_.height && width_ <= surface_.width ? rowOf(y) : nullptr; }
  void put(int y, const std::uint8_t* row) override {
    // Rows below the surface are dropped; each copy is cut to the narrower of the two widths.
    if (y < surface_.height) std::memcpy(rowOf(y), row, static_cast<std::size_t>(std::min(width_, surface_.width)));
  }
  // Run after a successful decode: whitens right of the image on the rows it covers and whole rows
  // below it, never past surface width, so stride padding stays as it was. E.g. image 5x3 into
  // 8x6: rows 0-2 from column 5, rows 3-5 from column 0.
  void whiten() {
    const int w = std::min(width_, surface_.width);
    const int h = std::min(height_, surface_.height);
    for (int y = 0; y < surface_.height; ++y) {
      const int from = y < h ? w : 0;
      std::memset(rowOf(y) + from, 255, static_cast<std::size_t>(surface_.width - from));
    }
  }

 private:
  // ptrdiff_t keeps y * stride from overflowing int.
  std::uint8_t* rowOf(int y) const { return surface_.pixels + static_cast<std::ptrdiff_t>(y) * surface_.stride; }
  GreySurface surface_;
  int width_ = 0;
  int height_ = 0;
};

// Sets libpng transforms so every colour type comes out as one 8-bit grey channel, then reads rows
// into the sink; any libpng error lands in the setjmp branch with pngError's message.
bool decodePng(std::span<const std::uint8_t> bytes, RowSink& sink, std::string* error) {
  std::string message;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &message, pngError, pngWarning);
  if (!png) return fail(error, "cannot start the PNG reader");
  png_infop info = png_create_info_struct(png);
  // These are constructed before setjmp, so a long jump back lands in the same scope and the error
  // return destroys them normally.
  std::vector<std::uint8_t> scratch;
  std::vector<png_bytep> rows;
  GreyImage whole;  // interlaced images only
  ImageSink full(whole);
  MemoryReader reader{bytes.data(), bytes.size(), 0};
  // setjmp returns nonzero when pngError long-jumps here; info may be null if its creation failed,
  // hence the conditional.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return fail(error, "not a readable PNG image: " + message);
  }
  png_set_read_fn(png, &reader, readBytes);
  // libpng rejects larger images itself, with the same limit as the PGM reader.
  png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
  png_read_info(png, info);
  const int colour = png_get_color_type(png, info);
  // Palette and low bit depths become 8-bit and tRNS becomes alpha; 16-bit samples are cut to 8.
  png_set_expand(png);
  png_set_strip_16(png);
  // Error action 1 converts silently; negative weights ask for libpng's default coefficients.
  if (colour & PNG_COLOR_MASK_COLOR) png_set_rgb_to_gray_fixed(png, 1, -1, -1);
  if ((colour & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS)) {
    png_color_16 white{};
    white.red = white.green = white.blue = white.gray = 255;
    // Alpha and tRNS transparency are composited over white, so clear areas read as 255.
    png_set_background(png, &white, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
  }
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // The sinks assume exactly one byte per pixel, so any other transform result is an error.
  if (png_get_channels(png, info) != 1 || png_get_bit_depth(png, info) != 8) png_error(png, "unsupported pixel format");
  const int width = static_cast<int>(png_get_image_width(png, info));
  const int height = static_cast<int>(png_get_image_height(png, info));
  sink.start(width, height);
  if (passes > 1) {
    // Interlaced rows fill in over several passes: the whole image first.
    full.start(width, height);
    // Row pointers into the whole image let png_read_image fill every pass in place; each finished
    // row then goes to the sink.
    rows.resize(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) rows[static_cast<std::size_t>(y)] = full.room(y);
    png_read_image(png, rows.data());
    for (int y = 0; y < height; ++y) sink.put(y, full.room(y));
  } else {
    scratch.resize(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
      std::uint8_t* room = sink.room(y);
      // Without interlacing each row is decoded once, straight into the sink's room when it offers
      // some.
      png_read_row(png, room ? room : scratch.data(), nullptr);
      if (!room) sink.put(y, scratch.data());
    }
  }
  // Reads the remaining chunks, so damage after the image data still fails through the setjmp
  // branch.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// PGM: "P5" or "P2", width, height, maximum value, then the samples.
bool decodePgm(std::span<const std::uint8_t> b, RowSink& sink, std::string* error) {
  // decodeInto has already checked the two-byte magic.
  std::size_t pos = 2;
  // Skips whitespace and comments to end of line, then reads a decimal number; fails at end of
  // data, on a non-digit, or once the value passes 1000000, which also bounds the arithmetic.
  auto number = [&](long& out) {
    while (pos < b.size()) {
      if (b[pos] == '#') {
        while (pos < b.size() && b[pos] != '\n') ++pos;
      } else if (std::isspace(b[pos])) {
        ++pos;
      } else {
        break;
      }
    }
    if (pos >= b.size() || !std::isdigit(b[pos])) return false;
    out = 0;
    while (pos < b.size() && std::isdigit(b[pos])) {
      out = out * 10 + (b[pos++] - '0');
      if (out > 1000000) return false;
    }
    return true;
  };
  const bool binary = b[1] == '5';
  long w = 0, h = 0, maxval = 0;
  // maxval is kept within 1..65535, so scale never divides by zero and a sample fits in two bytes.
  if (!number(w) || !number(h) || !number(maxval) || maxval < 1 || maxval > 65535) {
    return fail(error, "malformed PGM header");
  }
  if (w < 1 || h < 1 || w > kMaxImageSide || h > kMaxImageSide) {
    return fail(error, "PGM image of " + std::to_string(w) + " x " + std::to_string(h) + " pixels is not supported");
  }
  const int width = static_cast<int>(w);
  const int height = static_cast<int>(h);
  const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  // Maps 0..maxval onto 0..255 rounding down, clamping larger samples to maxval. E.g. maxval 1023:
  // 512*255/1023 = 127; maxval 15: 7 gives 119, and 16 is clamped to give 255.
  auto scale = [&](long v) { return static_cast<std::uint8_t>(std::min(v, maxval) * 255 / maxval); };
  // Binary samples above 255 take two bytes, most significant first.
  const std::size_t sample = maxval > 255 ? 2 : 1;
  if (binary) {
    ++pos;  // the single blank after the maximum value
    // The whole binary sample block is checked up front so the loops below never read past the
    // end; text samples are checked number by number.
    if (pos > b.size() || b.size() - pos < count * sample) return fail(error, "the PGM data ends early");
  }
  sink.start(width, height);
  std::vector<std::uint8_t> scratch(static_cast<std::size_t>(width));
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = b.data() + pos;
    if (binary && sample == 1 && maxval == 255) {
      // The samples are the pixels: straight from the file into the row.
      if (std::uint8_t* room = sink.room(y)) {
        std::memcpy(room, in, static_cast<std::size_t>(width));
      } else {
        sink.put(y, in);
      }
      pos += static_cast<std::size_t>(width);
      continue;
    }
    std::uint8_t* room = sink.room(y);
    std::uint8_t* out = room ? room : scratch.data();
    for (int x = 0; x < width; ++x) {
      long v = 0;
      if (binary) {
        // Big-endian 16-bit sample.
        v = sample == 2 ? (b[pos] << 8 | b[pos + 1]) : b[pos];
        pos += sample;
      } else if (!number(v)) {
        return fail(error, "the PGM data ends early");
      }
      out[x] = scale(v);
    }
    if (!room) sink.put(y, scratch.data());
  }
  return true;
}

// Chooses the decoder from the leading bytes: the eight-byte PNG signature, or 'P' followed by '5'
// or '2' with at least three bytes in all.
bool decodeInto(std::span<const std::uint8_t> bytes, RowSink& sink, std::string* error) {
  static const std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPngSignature, 8) == 0) return decodePng(bytes, sink, error);
  if (bytes.size() >= 3 && bytes[0] == 'P' && (bytes[1] == '5' || bytes[1] == '2')) return decodePgm(bytes, sink, error);
  return fail(error, "neither a PNG nor a PGM image");
}

}  // namespace

// Decodes into a fresh GreyImage through an ImageSink; decoder messages pass through without a
// path.
std::optional<GreyImage> decodeGreyImage(std::span<const std::uint8_t> bytes, std::string* error) {
  GreyImage image;
  ImageSink sink(image);
  if (!decodeInto(bytes, sink, error)) return std::nullopt;
  return image;
}

std::optional<GreyImage> readGreyImage(const std::filesystem::path& path, std::string* error) {
  // Read into memory rather than mapped: the printer application reads its
  // jobs' files with this, and a long-running server must not depend on
  // another program leaving a mapped file whole.
  std::string why;
  auto bytes = platform::readFile(path, &why);
  if (!bytes) {
    // Failure messages name the file ahead of the reason.
    fail(error, path.string() + ": " + why);
    return std::nullopt;
  }
  auto image = decodeGreyImage(*bytes, &why);
  if (!image) fail(error, path.string() + ": " + why);
  return image;
}

bool decodeGreyImageInto(std::span<const std::uint8_t> bytes, const GreySurface& surface, std::string* error) {
  // Rejects negative sizes, a stride shorter than the width when there is more than one row, and a
  // null buffer for a non-empty surface; a zero-sized surface passes, and the image is still
  // decoded and checked.
  if (surface.width < 0 || surface.height < 0 || (surface.height > 1 && surface.stride < surface.width) ||
      (surface.width > 0 && surface.height > 0 && !surface.pixels)) {
    return fail(error, "the surface to decode into is not valid");
  }
  SurfaceSink sink(surface);
  if (!decodeInto(bytes, sink, error)) return false;
  // Whitening follows only a successful decode.
  sink.whiten();
  return true;
}

bool readGreyImageInto(const std::filesystem::path& path, const GreySurface& surface, std::string* error) {
  // Read in place: a PGM's samples go from the file's pages straight into
  // the surface's rows (the page tools read the files named on their
  // command line).
  std::string why;
  auto file = platform::MappedFile::open(path, &why);
  // Failures to open and failures to decode both get the path prefix.
  if (!file || !decodeGreyImageInto(file->bytes(), surface, &why)) return fail(error, path.string() + ": " + why);
  return true;
}

bool writeMonoPng(const std::filesystem::path& path, int width, int height, int rowBytes,
                  std::span<const std::uint8_t> bits, std::string* error) {
  // Needs at least (width + 7) / 8 bytes per row and rowBytes * height bytes in all; e.g. width 10
  // needs 2 bytes per row.
  if (width < 1 || height < 1 || rowBytes < (width + 7) / 8 ||
      bits.size() < static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(height)) {
    return fail(error, path.string() + ": no image to write (" + std::to_string(width) + " x " +
                           std::to_string(height) + ")");
  }
  // PNG grey 1-bit: 0 is black, so the dots are inverted.
  std::vector<std::uint8_t> inverted(bits.begin(), bits.begin() + static_cast<std::ptrdiff_t>(rowBytes) * height);
  for (auto& b : inverted) b = static_cast<std::uint8_t>(~b);
  // Rows are rowBytes apart, so padding bytes past the width sit in each row but are not encoded.
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) rows[y] = inverted.data() + static_cast<std::size_t>(y) * rowBytes;
  std::vector<std::uint8_t> out;
  std::string message;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &message, pngError, pngWarning);
  if (!png) return fail(error, "cannot start the PNG writer");
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return fail(error, path.string() + ": " + message);
  }
  png_set_write_fn(png, &out, writeBytes, flushNothing);
  // 1-bit grey, not interlaced.
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 1, PNG_COLOR_TYPE_GRAY,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::string why;
  // The PNG is complete in memory first, so a libpng error never reaches the file.
  if (!platform::writeFileAtomic(path, std::span<const std::uint8_t>(out), &why)) {
    return fail(error, path.string() + ": " + why);
  }
  return true;
}

}  // namespace tessel::image
