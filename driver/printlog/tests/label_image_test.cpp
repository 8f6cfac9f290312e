/*
 * Checks labelBitmap and countRasterEntries against hand-built raster sections: the BMP headers,
 * where each entry lands and how its row is mirrored, and the point where reading stops.
 */
#include <gtest/gtest.h>

#include "common/byte_writer.h"
#include "driver/printlog/label_image.h"

namespace tessel::driver::printlog {
namespace {

// Builds a raster entry: the head 0x67, 0x00, 0x68, whose third byte is 104, the row length, then
// 104 row bytes that are zero except those given.
std::vector<std::uint8_t> rasterLine(std::initializer_list<std::pair<int, std::uint8_t>> bytes) {
  std::vector<std::uint8_t> line{0x67, 0x00, 0x68};
  line.resize(3 + 104, 0);
  for (auto [at, v] : bytes) line[3 + at] = v;
  return line;
}

void append(std::vector<std::uint8_t>& to, const std::vector<std::uint8_t>& bytes) {
  to.insert(to.end(), bytes.begin(), bytes.end());
}

// Row `line` counted from the top of a bottom-up bitmap of `lines` rows.
std::span<const std::uint8_t> row(const std::vector<std::uint8_t>& bmp, std::uint32_t lines, std::uint32_t line) {
  return std::span<const std::uint8_t>(bmp).subspan(62 + 104 * (lines - 1 - line), 104);
}

// Three rows of 104 bytes give 312 image bytes after a 62-byte header, and the width is 104 * 8 =
// 832 dots. With no section every row stays white, and zero lines leave only the headers.
TEST(LabelImageTest, HeadersDescribeA1BitBottomUpImage) {
  const auto bmp = labelBitmap({}, 3);
  ASSERT_EQ(bmp.size(), 62u + 3 * 104);
  const std::span<const std::uint8_t> b(bmp);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(loadU32(b, 2), 62u + 312);
  EXPECT_EQ(loadU32(b, 6), 0u);
  EXPECT_EQ(loadU32(b, 10), 62u);
  EXPECT_EQ(loadU32(b, 14), 40u);
  EXPECT_EQ(loadU32(b, 18), 832u);
  EXPECT_EQ(loadU32(b, 22), 3u);  // positive height: bottom-up
  EXPECT_EQ(loadU16(b, 26), 1u);
  EXPECT_EQ(loadU16(b, 28), 1u);
  EXPECT_EQ(loadU32(b, 30), 0u);
  EXPECT_EQ(loadU32(b, 34), 312u);
  for (std::size_t i = 38; i < 54; ++i) EXPECT_EQ(b[i], 0) << i;
  EXPECT_EQ(loadU32(b, 54), 0x00FFFFFFu);  // index 0 white
  EXPECT_EQ(loadU32(b, 58), 0u);           // index 1 black
  EXPECT_EQ(labelBitmap({}, 0).size(), 62u);
}

TEST(LabelImageTest, RasterLinesAreMirroredIntoRowsFromTheTop) {
  std::vector<std::uint8_t> section;
  append(section, rasterLine({{0, 0x80}, {1, 0x0F}}));  // dot 0 and dots 12..15
  section.push_back(0x5A);                              // a blank line
  append(section, rasterLine({{103, 0x01}}));           // dot 831
  append(section, rasterLine({{50, 0xC3}}));
  EXPECT_EQ(countRasterEntries(section), 4u);
  const auto bmp = labelBitmap(section, 5);  // one line more than the section holds
  ASSERT_EQ(bmp.size(), 62u + 5 * 104);

  const auto top = row(bmp, 5, 0);
  EXPECT_EQ(top[103], 0x01);  // dot 0 lands at the far right
  // 0x0F in source byte 1 mirrors to 0xF0 in byte 102.
  EXPECT_EQ(top[102], 0xF0);
  for (int i = 0; i < 102; ++i) EXPECT_EQ(top[i], 0) << i;
  for (auto v : row(bmp, 5, 1)) EXPECT_EQ(v, 0);
  // The last source byte, 0x01, mirrors to 0x80 in byte 0.
  EXPECT_EQ(row(bmp, 5, 2)[0], 0x80);
  // 0xC3 reads the same with its bits reversed, and byte 50 mirrors to 103 - 50 = 53.
  EXPECT_EQ(row(bmp, 5, 3)[53], 0xC3);
  // The section holds only four entries, so the fifth row stays white.
  for (auto v : row(bmp, 5, 4)) EXPECT_EQ(v, 0);
}

TEST(LabelImageTest, WritingStopsAtTheFirstEntryThatIsNoLine) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> stopper;
    bool lineAfter;
  };
  // Each stopper is neither a blank line nor a full raster entry: a print command byte, a head
  // with another length byte, or a raster head with too few row bytes.
  const Case cases[] = {{"print command", {0x0C}, true},
                        {"other length", {0x67, 0x00, 0x10, 1, 2, 3}, true},
                        {"cut short", {0x67, 0x00, 0x68, 0xFF, 0xFF}, false}};
  for (const auto& c : cases) {
    std::vector<std::uint8_t> section;
    append(section, rasterLine({{0, 0xFF}}));
    append(section, c.stopper);
    if (c.lineAfter) append(section, rasterLine({{0, 0xFF}}));
    // The raster line after the stopper is neither counted nor drawn.
    EXPECT_EQ(countRasterEntries(section), 1u) << c.name;
    const auto bmp = labelBitmap(section, 3);
    EXPECT_EQ(row(bmp, 3, 0)[103], 0xFF) << c.name;
    EXPECT_EQ(row(bmp, 3, 1)[103], 0x00) << c.name;
    EXPECT_EQ(row(bmp, 3, 2)[103], 0x00) << c.name;
  }
}

}  // namespace
}  // namespace tessel::driver::printlog
