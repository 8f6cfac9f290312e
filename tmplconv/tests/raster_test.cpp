/*
 * Tests the raster path from bitmap to LX3 content. compressLine packs one raster line into runs
 * and literals. DIBs are reduced to a 1-bit MonoImage by palette polarity or colour, the image can
 * be turned for landscape, and rasters are laid out for the image store or for bitmaps within size
 * limits. convertBitmap ties these steps together into an LX3 file and reports error 2 for
 * unreadable input.
 */
#include <gtest/gtest.h>

#include "bitmap_lx3.h"
#include "fixtures.h"
#include "lx3_file.h"
#include "mono_image.h"

namespace tessel::tmplconv {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000;

// A control byte of 0 to 127 is followed by that many plus one literal bytes; a larger one means
// the next byte repeats 257 minus the control times: 0x99 = 153 gives 104, 0xFF gives 2, and 0x80
// gives 129.
TEST(LineCompression, RunsAndLiterals) {
  struct Case {
    const char* name;
    Bytes line, packed;
  } cases[] = {
      {"104 zeros", Bytes(104, 0), {0x99, 0x00}},
      {"130 equal", Bytes(130, 7), {0x80, 7, 0x00, 7}},
      {"A B C C", {'A', 'B', 'C', 'C'}, {0x02, 'A', 'B', 'C', 0x00, 'C'}},
      {"one byte", {5}, {0x00, 5}},
      {"pair", {5, 5}, {0xFF, 5}},
  };
  // The "A B C C" case keeps the closing "C" as a one-byte literal after "ABC".
  for (const auto& c : cases) EXPECT_EQ(compressLine(c.line), c.packed) << c.name;
  Bytes ramp(300);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::uint8_t>(i);
  // A literal holds at most 128 bytes: 128 + 128 + 44 = 300, plus three control bytes, gives 303.
  const auto packed = compressLine(ramp);  // literals of 128, 128 and 44 bytes
  EXPECT_EQ(packed.size(), 303u);
  EXPECT_EQ(packed[0], 127);
  EXPECT_EQ(packed[129], 127);
  EXPECT_EQ(packed[258], 43);
}

// A 1-bit 8 x 2 bitmap: bottom row 0xF0, top row 0x0F.
Bytes oneBit(std::uint32_t entry0) {
  return testing::bitmapFile(8, 2, 1, {entry0, entry0 == kBlack ? kWhite : kBlack}, {0xF0, 0, 0, 0, 0x0F, 0, 0, 0});
}

TEST(MonoImage, InkPolarityAndColourReduction) {
  const auto white0 = toMonoImage(*platform::parseDib(oneBit(kWhite)));
  // The ink is the bit value whose palette entry is black.
  EXPECT_TRUE(white0.prints(0, 0));  // entry 0 white: the 1 bits print
  EXPECT_FALSE(white0.prints(7, 0));
  const auto black0 = toMonoImage(*platform::parseDib(oneBit(kBlack)));
  EXPECT_FALSE(black0.prints(0, 0));  // entry 0 black: the 0 bits print
  EXPECT_TRUE(black0.prints(7, 0));

  // 24 bits: greys 127 and 128, dark red, light blue.
  const Bytes row = {127, 127, 127, 128, 128, 128, 0, 0, 200, 255, 200, 200, 0, 0, 0, 0};
  const auto grey = toMonoImage(*platform::parseDib(testing::bitmapFile(4, 1, 24, {}, row)));
  EXPECT_TRUE(grey.prints(0, 0));
  EXPECT_FALSE(grey.prints(1, 0));
  EXPECT_TRUE(grey.prints(2, 0));
  EXPECT_FALSE(grey.prints(3, 0));
}

TEST(MonoImage, LandscapeTurnAndImageStoreRaster) {
  // 3 x 2 image, stored row 0 = 1 0 0, row 1 = 0 1 1 (1 prints).
  MonoImage m = MonoImage::blank(3, 2);
  m.setBit(0, 0, true);
  m.setBit(1, 1, true);
  m.setBit(2, 1, true);
  // Width and height swap, and t.bit(i, j) takes m.bit(j, 1 - i).
  const MonoImage t = turnForLandscape(m);
  ASSERT_EQ(t.width, 2u);
  ASSERT_EQ(t.height, 3u);
  for (std::uint32_t j = 0; j < 3; ++j)
    for (std::uint32_t i = 0; i < 2; ++i) EXPECT_EQ(t.bit(i, j), m.bit(j, 1 - i)) << i << "," << j;

  // Line i is column i; dot j is stored row j; outside the image nothing prints.
  const Raster r = imageStoreRaster(m, 4, 17);
  EXPECT_EQ(r.lineBytes(), 4u);
  EXPECT_EQ(r.bytes, (Bytes{0x80, 0, 0, 0, 0x40, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(BitmapConversion, SizesLimitsAndLines) {
  struct Case {
    std::int32_t width, height;
    std::size_t dots, lines;
  } cases[] = {{200, 100, 200, 100}, {9000, 100, 832, 100}, {100, 9000, 100, 832}, {9000, 9000, 7992, 832}};
  for (const auto& c : cases) {
    MonoImage m = MonoImage::blank(static_cast<std::uint32_t>(c.width), static_cast<std::uint32_t>(c.height));
    const Raster r = bitmapRaster(m);
    EXPECT_EQ(r.dots, c.dots) << c.width << "x" << c.height;
    EXPECT_EQ(r.lines, c.lines) << c.width << "x" << c.height;
  }
  // 200 dots take 26 bytes per line.
  EXPECT_EQ(bitmapRaster(MonoImage::blank(200, 100)).lineBytes(), 26u);

  testing::TempDir dir;
  testing::writeBytes(dir / "pic.bmp", oneBit(kWhite));
  const auto result = convertBitmap(dir / "pic.bmp");
  ASSERT_EQ(result.error, 0);
  // 0, W, 0, H, then line 0 = the top row (0x0F), line 1 = the bottom row (0xF0).
  const Bytes content(result.bytes.begin() + 128, result.bytes.end());
  EXPECT_EQ(content, (Bytes{0, 0, 8, 0, 0, 0, 2, 0, 0x01, 0x0F, 0x00, 0x01, 0xF0, 0x00}));
  EXPECT_EQ(loadU16(result.bytes, 6), 0x0800);
  // Offset 16 holds the length of the content past the first 128 bytes: 14 here.
  EXPECT_EQ(loadU32(result.bytes, 16), 14u);

  testing::writeBytes(dir / "bad.bmp", {'B', 'M', 0, 0});
  // A cut-off file and a file that does not exist both give error 2 and no bytes.
  for (const char* name : {"bad.bmp", "missing.bmp"}) {
    const auto bad = convertBitmap(dir / name);
    EXPECT_EQ(bad.error, 2) << name;
    EXPECT_TRUE(bad.bytes.empty());
  }
}

}  // namespace
}  // namespace tessel::tmplconv
