/*
 * Checks the image reader and writer end to end: a 1-bit PNG written and read back as grey, PGM
 * scaling and header errors matched by message fragment, and decoding into padded surfaces of
 * several sizes compared pixel by pixel against decodeGreyImage.
 */
#include "page_image/page_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"

namespace tessel::image {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Raw bytes of a string, so test inputs can be written as text.
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(PageImage, MonoPngReadsBackAsGrey) {
  // 10 x 2 pixels: a dot at (0,0) and at (9,1).
  const Bytes bits = {0x80, 0x00, 0x00, 0x40};
  const auto path = platform::tempDirectory() / "render-page-image-test.png";
  std::string error;
  ASSERT_TRUE(writeMonoPng(path, 10, 2, 2, bits, &error)) << error;
  const auto image = readGreyImage(path, &error);
  // Deleted before the checks, so a failed assertion leaves no file behind.
  platform::deleteFile(path);
  ASSERT_TRUE(image) << error;
  ASSERT_EQ(image->width, 10);
  ASSERT_EQ(image->height, 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 10; ++x) {
      const bool dot = (x == 0 && y == 0) || (x == 9 && y == 1);
      // Set bits were inverted on writing and read back as grey: dots are 0, the rest 255.
      EXPECT_EQ(image->pixels[static_cast<std::size_t>(y) * 10 + x], dot ? 0 : 255) << x << "," << y;
    }
  }
}

TEST(PageImage, PgmFormsAndErrors) {
  // Three 16-bit samples under maxval 1023: 0, 512 and 1023 scale to 0, 127 and 255.
  Bytes p5 = text("P5\n# comment\n3 1\n1023\n");
  for (int v : {0, 512, 1023}) {
    p5.push_back(static_cast<std::uint8_t>(v >> 8));
    p5.push_back(static_cast<std::uint8_t>(v));
  }
  const auto a = decodeGreyImage(p5);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->pixels, (Bytes{0, 127, 255}));
  // Text PGM with maxval 15: 0 and 15 give 0 and 255, 7 gives 119, and 16 is clamped to 15, giving
  // 255.
  const auto b = decodeGreyImage(text("P2 2 2 15  0 15\n 7 16"));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->pixels, (Bytes{0, 255, 119, 255}));

  struct Bad {
    Bytes bytes;
    const char* reason;
  };
  // Missing samples in binary and text form, a zero and an oversized width, a non-numeric header,
  // an unknown signature, and a PNG signature followed by bytes libpng rejects.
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

TEST(PageImage, DecodesStraightIntoSurfacesOfAnySize) {
  // Every reader path (8-bit and 16-bit binary PGM, text PGM, PNG) into
  // surfaces smaller, equal and larger than the image, rows padded: the
  // image at the top left, cut to the surface, white elsewhere.
  Bytes p5 = text("P5 5 3 255\n");
  Bytes p5wide = text("P5 5 3 1000\n");
  std::string p2 = "P2 5 3 255";
  for (int i = 0; i < 15; ++i) {
    // Expected pixels come from decodeGreyImage of the same bytes, so the 16-bit copies under
    // maxval 1000 need not scale back to v.
    const int v = (i * 37) % 256;
    p5.push_back(static_cast<std::uint8_t>(v));
    p5wide.push_back(static_cast<std::uint8_t>((v * 4) >> 8));
    p5wide.push_back(static_cast<std::uint8_t>(v * 4));
    p2 += " " + std::to_string(v);
  }
  const auto pngPath = platform::tempDirectory() / "render-page-image-into.png";
  // Row bytes 0xA8, 0x50, 0x88 hold dots at columns 0, 2, 4, then 1, 3, then 0, 4.
  const Bytes bits = {0xA8, 0x50, 0x88};  // 5 x 3, one byte per row
  ASSERT_TRUE(writeMonoPng(pngPath, 5, 3, 1, bits));
  const Bytes png = *platform::readFile(pngPath);
  platform::deleteFile(pngPath);

  // Smaller, equal, larger, narrower but taller, and wider but shorter than the 5 x 3 image.
  const int sizes[][2] = {{3, 2}, {5, 3}, {8, 6}, {2, 5}, {7, 1}};
  for (const Bytes& bytes : {p5, p5wide, text(p2), png}) {
    const auto image = decodeGreyImage(bytes);
    ASSERT_TRUE(image);
    for (const auto& size : sizes) {
      // Three padding bytes per row, preset to 7, must come through untouched.
      const int w = size[0], h = size[1], stride = w + 3;
      std::vector<std::uint8_t> pixels(static_cast<std::size_t>(stride) * h, 7);
      std::string error;
      ASSERT_TRUE(decodeGreyImageInto(bytes, {pixels.data(), w, h, stride}, &error)) << error;
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          const int expected = x < image->width && y < image->height
                                   ? image->pixels[static_cast<std::size_t>(y) * image->width + x]
                                   : 255;
          ASSERT_EQ(pixels[static_cast<std::size_t>(y) * stride + x], expected) << w << "x" << h << " at " << x << "," << y;
        }
        for (int x = w; x < stride; ++x) ASSERT_EQ(pixels[static_cast<std::size_t>(y) * stride + x], 7);  // padding untouched
      }
    }
  }
  std::string error;
  std::vector<std::uint8_t> one(4);
  // A truncated image fails even with a valid surface, and the message says why.
  EXPECT_FALSE(decodeGreyImageInto(text("P5 2 2 255\n\x01"), {one.data(), 2, 2, 2}, &error));
  EXPECT_NE(error.find("ends early"), std::string::npos) << error;
}

}  // namespace
}  // namespace tessel::image
