/*
 * Checks the PackBits encoder and the compressed raster-line writer three ways: against fixed
 * bytes, through the project's own decoder and through libtiff's PackBits codec. pack sizes its
 * output with packBitsBound and trims it to the encoded count. compressedLine gives the line
 * writer its input size plus 8 bytes of room.
 */
#include "driver/render/packbits.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <random>
#include <string>
#include <vector>

#include "platform/files.h"
#include "printer_decoder/packbits.h"

namespace tessel::render {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes pack(const Bytes& in) {
  Bytes out(packBitsBound(in.size()));
  out.resize(packBits(in, out.data()));
  return out;
}

Bytes compressedLine(const Bytes& line) {
  Bytes out(line.size() + 8);
  out.resize(writeCompressedLine(line, out.data()));
  return out;
}

TEST(PackBits, EncodesRunsAndLiterals) {
  struct Case {
    Bytes in;
    Bytes out;
  };
  // A header n above 0x80 repeats the next byte 257 - n times, and a header below 0x80 copies n +
  // 1 literals. So 0xFF repeats twice, 0xFE three times and 0x99 gives all 104 zeros.
  const Case cases[] = {
      {{0x41, 0x41, 0x42, 0x43}, {0xFF, 0x41, 0x01, 0x42, 0x43}},
      {{0x07}, {0x00, 0x07}},
      {{0x01, 0x02, 0x02}, {0x00, 0x01, 0xFF, 0x02}},  // two equal bytes already form a run
      {{0x01, 0x02, 0x03, 0x03, 0x03, 0x04}, {0x01, 0x01, 0x02, 0xFE, 0x03, 0x00, 0x04}},
      {Bytes(104, 0), {0x99, 0x00}},
  };
  for (const auto& c : cases) EXPECT_EQ(pack(c.in), c.out);
}

TEST(PackBits, LinesThatDoNotShrinkGoOutAsOneLiteral) {
  Bytes distinct(104);
  for (int i = 0; i < 104; ++i) distinct[i] = static_cast<std::uint8_t>(i);
  // 104 distinct bytes need the literal header 0x67 plus the bytes themselves, 105 in all. The
  // line is then the raster byte, 0, the length 0x69 = 105 and that literal, 108 bytes in total.
  const Bytes out = compressedLine(distinct);
  ASSERT_EQ(out.size(), 108u);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), (Bytes{0x67, 0x00, 0x69, 0x67}));
  EXPECT_EQ(Bytes(out.begin() + 4, out.end()), distinct);

  EXPECT_EQ(compressedLine(Bytes(104, 0)), (Bytes{0x67, 0x00, 0x02, 0x99, 0x00}));
  // Exactly 104 encoded bytes are still sent encoded: a literal of 101 and a run of 3.
  Bytes edge = distinct;
  edge[103] = edge[102] = edge[101];
  const Bytes kept = compressedLine(edge);
  // Byte 2 is the encoded length, so a value of 104 shows that the encoded form was kept.
  EXPECT_EQ(kept[2], 104);
}

// Random raster lines: our encoding is read back the same by our decoder and
// by libtiff's PackBits codec, and a line never grows beyond 105 bytes.
TEST(PackBits, LibtiffDecodesOurLines) {
  constexpr int kRows = 200;
  std::mt19937 rng(11);
  std::vector<Bytes> rows;
  std::vector<Bytes> encoded;
  for (int r = 0; r < kRows; ++r) {
    Bytes row(104);
    // The five row styles are fully random bytes, 0 or 1, mostly 0, 0 to 2, and 0x00 or 0xFF,
    // mixing short runs with literals.
    const unsigned style = r % 5;
    for (auto& b : row) {
      const auto v = static_cast<std::uint8_t>(rng());
      b = style == 0 ? v : style == 1 ? static_cast<std::uint8_t>(v & 1) : style == 2 ? (v < 200 ? 0 : v)
          : style == 3 ? static_cast<std::uint8_t>(v % 3) : static_cast<std::uint8_t>(0xFF * (v & 1));
    }
    rows.push_back(row);
    const Bytes line = compressedLine(row);
    ASSERT_LE(line.size(), 108u);
    // Drops the three-byte line command, so both decoders see only the PackBits data.
    encoded.emplace_back(line.begin() + 3, line.end());
    Bytes back(104);
    std::string error;
    ASSERT_TRUE(printer::unpackBits(encoded.back(), back, &error)) << error;
    ASSERT_EQ(back, row);
  }

  const std::string path = (platform::tempDirectory() / ("packbits-" + std::to_string(rng()) + "-render.tif")).string();
  TIFF* out = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(out, nullptr);
  // 832 one-bit pixels make a 104-byte row, and one row per strip lets each encoded line be
  // written raw as its own strip.
  TIFFSetField(out, TIFFTAG_IMAGEWIDTH, 832);
  TIFFSetField(out, TIFFTAG_IMAGELENGTH, kRows);
  TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
  TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, 1);
  for (int r = 0; r < kRows; ++r) {
    ASSERT_EQ(TIFFWriteRawStrip(out, static_cast<tstrip_t>(r), encoded[r].data(), static_cast<tmsize_t>(encoded[r].size())),
              static_cast<tmsize_t>(encoded[r].size()));
  }
  TIFFClose(out);

  TIFF* in = TIFFOpen(path.c_str(), "r");
  ASSERT_NE(in, nullptr);
  Bytes line(104);
  for (int r = 0; r < kRows; ++r) {
    ASSERT_EQ(TIFFReadScanline(in, line.data(), static_cast<std::uint32_t>(r), 0), 1);
    EXPECT_EQ(line, rows[r]) << "row " << r;
  }
  TIFFClose(in);
  platform::deleteFile(path);
}

}  // namespace
}  // namespace tessel::render
