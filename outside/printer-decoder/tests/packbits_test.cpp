/*
 * Tests the PackBits line decoder, first on small hand-made inputs covering literal runs, repeat
 * runs, the -128 header and truncated data. It then decodes rows that libtiff compressed with its
 * own PackBits codec and checks each against the original row. Each row sits in a strip of its
 * own, so each raw strip is one compressed line.
 */
#include "printer_decoder/packbits.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <random>
#include <string>
#include <vector>

#include "platform/files.h"

namespace tessel::printer {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(UnpackBits, RunsLiteralsAndTheNoOpHeader) {
  struct Case {
    Bytes in;
    Bytes out;
  };
  const Case cases[] = {
      {{0xFF, 0x41, 0x01, 0x42, 0x43}, {0x41, 0x41, 0x42, 0x43}},
      {{0x00, 0x07}, {0x07}},
      {{0x80, 0xFE, 0x09}, {0x09, 0x09, 0x09}},  // -128 is skipped
      {{0x81, 0x00}, Bytes(128, 0)},
  };
  for (const auto& c : cases) {
    Bytes out(c.out.size());
    std::string error;
    EXPECT_TRUE(unpackBits(c.in, out, &error)) << error;
    EXPECT_EQ(out, c.out);
  }
  Bytes out(4);
  // Header 05 asks for 6 literal bytes but only 2 follow.
  EXPECT_FALSE(unpackBits(Bytes{0x05, 1, 2}, out)) << "literal past the end";
  EXPECT_FALSE(unpackBits(Bytes{0xFF}, out)) << "repeat without its byte";
}

// Rows of a 1-bit image (104 bytes, like a raster line) compressed by
// libtiff's own PackBits codec decode to the same rows here.
TEST(UnpackBits, DecodesWhatLibtiffEncodes) {
  constexpr int kRows = 64;
  std::mt19937 rng(7);
  std::vector<Bytes> rows;
  for (int r = 0; r < kRows; ++r) {
    Bytes row(104);
    // Rows cycle through four styles: random bytes, all zeros, sparse bits (only 0x81 kept), and
    // mostly FF with small values. Together they give both long runs and short literals.
    const int style = r % 4;
    for (auto& b : row) {
      const auto v = static_cast<std::uint8_t>(rng());
      b = style == 0 ? v : style == 1 ? 0 : style == 2 ? static_cast<std::uint8_t>(v & 0x81) : (v < 40 ? v : 0xFF);
    }
    rows.push_back(row);
  }
  const std::string path = (platform::tempDirectory() / ("packbits-" + std::to_string(rng()) + "-decoder.tif")).string();
  TIFF* out = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(out, nullptr);
  // 832 one-bit pixels make each row 104 bytes, the size of a raster line.
  TIFFSetField(out, TIFFTAG_IMAGEWIDTH, 832);
  TIFFSetField(out, TIFFTAG_IMAGELENGTH, kRows);
  TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
  // One row per strip lets TIFFReadRawStrip return exactly one compressed row.
  TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, 1);
  for (int r = 0; r < kRows; ++r) ASSERT_EQ(TIFFWriteScanline(out, rows[r].data(), r, 0), 1);
  TIFFClose(out);

  TIFF* in = TIFFOpen(path.c_str(), "r");
  ASSERT_NE(in, nullptr);
  ASSERT_EQ(TIFFNumberOfStrips(in), static_cast<tstrip_t>(kRows));
  for (int r = 0; r < kRows; ++r) {
    // 512 bytes is far more than a 104-byte row can take up once compressed.
    Bytes raw(512);
    const tmsize_t n = TIFFReadRawStrip(in, static_cast<tstrip_t>(r), raw.data(), static_cast<tmsize_t>(raw.size()));
    ASSERT_GT(n, 0);
    raw.resize(static_cast<std::size_t>(n));
    Bytes line(104);
    std::string error;
    ASSERT_TRUE(unpackBits(raw, line, &error)) << "row " << r << ": " << error;
    EXPECT_EQ(line, rows[r]) << "row " << r;
  }
  TIFFClose(in);
  platform::deleteFile(path);
}

}  // namespace
}  // namespace tessel::printer
