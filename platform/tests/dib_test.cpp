/*
 * Tests parseDib with bitmap files built in memory by bmp. It covers each supported depth (1, 4,
 * 8, 24 and 32 bits) and a top-down file. A set of refused files must each name the reason for
 * refusal. Pixel rows in the parsed result count from the bottom, as the file stores them.
 */
#include "platform/dib.h"

#include <gtest/gtest.h>

#include "common/byte_writer.h"

namespace tessel::platform {
namespace {

// A bitmap file: rows given bottom-up (as stored), each already padded.
std::vector<std::uint8_t> bmp(std::int32_t width, std::int32_t height, std::uint16_t bpp,
                              const std::vector<Rgb>& palette, const std::vector<std::uint8_t>& rows,
                              std::uint32_t compression = 0, std::uint32_t headerSize = 40) {
  ByteWriter w;
  // The pixel data follows the 14-byte file header, the info header and four bytes per palette
  // entry. For example, two colours with a 40-byte header put it at 14 + 40 + 8 = 62.
  const std::uint32_t offset = 14 + headerSize + static_cast<std::uint32_t>(palette.size()) * 4;
  w.u8('B');
  w.u8('M');
  w.u32(offset + static_cast<std::uint32_t>(rows.size()));
  w.u32(0);
  w.u32(offset);
  w.u32(headerSize);
  w.i32(width);
  w.i32(height);
  w.u16(1);
  w.u16(bpp);
  w.u32(compression);
  // Leaves the image size and the two resolution fields at zero.
  w.zeros(12);
  w.u32(static_cast<std::uint32_t>(palette.size()));  // colours used
  if (headerSize > 36) w.zeros(headerSize - 36);
  for (const auto& c : palette) {
    // Each palette entry is stored blue, green, red, then a zero byte.
    w.u8(c.blue);
    w.u8(c.green);
    w.u8(c.red);
    w.u8(0);
  }
  w.bytes(rows);
  return w.take();
}

const Rgb kBlack{0, 0, 0};
const Rgb kWhite{255, 255, 255};

TEST(Dib, ReadsEachSupportedDepth) {
  // 3 x 2 pictures; pixel (0, bottom row) and (2, top row) are black.
  struct Case {
    std::uint16_t bpp;
    std::vector<Rgb> palette;
    std::vector<std::uint8_t> rows;
  } cases[] = {
      {1, {kWhite, kBlack}, {0x80, 0, 0, 0, 0x20, 0, 0, 0}},
      {4, {kWhite, kBlack}, {0x10, 0x00, 0, 0, 0x00, 0x10, 0, 0}},
      {8, {kWhite, kBlack}, {1, 0, 0, 0, 0, 0, 1, 0}},
      {24, {}, {0, 0, 0, 255, 255, 255, 255, 255, 255, 0, 0, 0,  //
                255, 255, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0}},
      {32, {}, {0, 0, 0, 0, 255, 255, 255, 0, 255, 255, 255, 0,  //
                255, 255, 255, 0, 255, 255, 255, 0, 0, 0, 0, 0}},
  };
  // In the 1-bit case, 0x80 sets the leftmost pixel of the bottom row and 0x20 the third pixel of
  // the top row, each row padded to four bytes. In the 24-bit case each row is 9 bytes padded to
  // 12.
  for (const auto& c : cases) {
    std::string error;
    const auto dib = parseDib(bmp(3, 2, c.bpp, c.palette, c.rows), &error);
    ASSERT_TRUE(dib) << c.bpp << ": " << error;
    EXPECT_EQ(dib->width, 3u);
    EXPECT_EQ(dib->height, 2u);
    EXPECT_EQ(dib->pixel(0, 0), kBlack) << c.bpp;
    EXPECT_EQ(dib->pixel(1, 0), kWhite) << c.bpp;
    EXPECT_EQ(dib->pixel(2, 1), kBlack) << c.bpp;
    EXPECT_EQ(dib->pixel(0, 1), kWhite) << c.bpp;
  }
}

TEST(Dib, TopDownFileIsStoredBottomUp) {
  // A negative height marks a top-down file. The first stored row, with palette index 1 (black),
  // must come out as the top row.
  const auto dib = parseDib(bmp(1, -2, 8, {kWhite, kBlack}, {1, 0, 0, 0, 0, 0, 0, 0}));
  ASSERT_TRUE(dib);
  EXPECT_EQ(dib->pixel(0, 1), kBlack);  // first row of the file is the top row
  EXPECT_EQ(dib->pixel(0, 0), kWhite);
}

TEST(Dib, RefusesWhatItCannotReadWithAReason) {
  const std::vector<std::uint8_t> row(4, 0);
  auto cut = bmp(1, 1, 24, {}, row);
  // Dropping the last byte leaves the data one byte short of the single padded row.
  cut.resize(cut.size() - 1);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
    const char* reason;
  } cases[] = {
      {"not a bitmap", {'P', 'K', 0, 0}, "not a bitmap"},
      {"compressed", bmp(1, 1, 8, {kWhite}, row, 1), "compressed"},
      {"16 bits", bmp(1, 1, 16, {}, row), "16 bits per pixel"},
      {"pixels cut", cut, "cut short"},
      {"zero width", bmp(0, 1, 24, {}, row), "size"},
      {"huge", bmp(100000, 100000, 1, {kWhite, kBlack}, row), "size"},
      {"odd header", bmp(1, 1, 24, {}, row, 0, 30), "header of 30 bytes"},
  };
  // The huge case declares 100000 by 100000 pixels with only four bytes of data, and must be
  // refused for its size.
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(parseDib(c.file, &error)) << c.name;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
  }
}

}  // namespace
}  // namespace tessel::platform
