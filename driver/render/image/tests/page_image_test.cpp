#include "page_image/page_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"

namespace tessel::image {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(PageImage, MonoPngReadsBackAsGrey) {
  // 10 x 2 pixels: a dot at (0,0) and at (9,1).
  const Bytes bits = {0x80, 0x00, 0x00, 0x40};
  const auto path = platform::tempDirectory() / "render-page-image-test.png";
  std::string error;
  ASSERT_TRUE(writeMonoPng(path, 10, 2, 2, bits, &error)) << error;
  const auto image = readGreyImage(path, &error);
  platform::deleteFile(path);
  ASSERT_TRUE(image) << error;
  ASSERT_EQ(image->width, 10);
  ASSERT_EQ(image->height, 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 10; ++x) {
      const bool dot = (x == 0 && y == 0) || (x == 9 && y == 1);
      EXPECT_EQ(image->pixels[static_cast<std::size_t>(y) * 10 + x], dot ? 0 : 255) << x << "," << y;
    }
  }
}

TEST(PageImage, PgmFormsAndErrors) {
  Bytes p5 = text("P5\n# comment\n3 1\n1023\n");
  for (int v : {0, 512, 1023}) {
    p5.push_back(static_cast<std::uint8_t>(v >> 8));
    p5.push_back(static_cast<std::uint8_t>(v));
  }
  const auto a = decodeGreyImage(p5);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->pixels, (Bytes{0, 127, 255}));
  const auto b = decodeGreyImage(text("P2 2 2 15  0 15\n 7 16"));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->pixels, (Bytes{0, 255, 119, 255}));

  struct Bad {
    Bytes bytes;
    const char* reason;
  };
  const Bad bad[] = {
      {text("P5 2 2 255\n\x01"), "ends early"},
      {text("P2 2 2 255 1 2 3"), "ends early"},
      {text("P5 0 2 255\n"), "not supported"},
      {text("P5 40000 2 255\n"), "not supported"},
      {text("P5 x"), "malformed"},
      {text("GIF89a"), "neither"},
      {Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0}, "not a readable PNG"},
  };
  for (const auto& c : bad) {
    std::string error;
    EXPECT_FALSE(decodeGreyImage(c.bytes, &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace tessel::image
