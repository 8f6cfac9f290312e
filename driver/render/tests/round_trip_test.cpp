// Random pages through the pipeline and back through the printer-side
// decoder, compared with the dots that the pixel-to-head-dot mapping gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver/render/raster_pipeline.h"
#include "printer_decoder/command_stream_decoder.h"
#include "render_fixture.h"

namespace tessel::render {
namespace {

using testing::OwnedPage;

// One arrangement of the page; the test renders each variant twice, with cutRearBlank 0 and 1.
struct Variant {
  const char* name;
  bool rows;
  bool mirror;
  int labels;
  bool compression;
  int halftone;     // 0 ordered, 1 fixed
  int across;       // adjustment, dots
  int along;
  int leftOffset;
  // Gives the paper a fixed length, which turns trimming off.
  bool fixedLength;
};

// Ordered-dither thresholds, row by line counter mod 4 and column by head-dot position mod 4; a
// pixel below its threshold prints.
const std::uint8_t kMatrix[4][4] = {
    {0x08, 0x20, 0x40, 0x60}, {0x90, 0xD0, 0xC0, 0x80}, {0xB0, 0xF0, 0xE0, 0xA0}, {0x10, 0x30, 0x50, 0x70}};

// The label images the printer should print, line by line (head dots).
std::vector<std::vector<bool>> expectedLabel(const Variant& v, const OwnedPage& original, int k, int k0Lines,
                                             int minimumLines, bool trim) {
  const int w = original.width, h = original.height;
  // Maps a label's pixel position back to the original page, or returns 255 for the part shifted
  // in from outside. With rows and across -7, x = 0 reads column 7 before mirroring.
  auto source = [&](int x, int y) -> int {
    // Mirror, then the across shift.
    if (v.across < 0) {
      if (v.rows) {
        const int s = std::min(-v.across, w);
        if (x >= w - s) return 255;
        x += s;
      } else {
        const int s = std::min(-v.across, h);
        if (y < s) return 255;
        y -= s;
      }
    }
    if (v.mirror) {
      if (v.rows) x = w - 1 - x;
      else y = h - 1 - y;
    }
    return original.at(x, y);
  };
  // Lines run along the paper: page rows in the row variant and columns in the column variant.
  const int lines = v.rows ? h : w;
  // Each label takes an equal slice across the page; label k starts at pixel k * count.
  const int count = v.rows ? w / v.labels : h / v.labels;
  const int first = k * count;
  std::vector<std::vector<bool>> out;
  // A negative along adjustment puts that many blank lines before the label.
  for (int i = 0; i < std::max(0, -v.along); ++i) out.emplace_back(832, false);
  // Trimming stops at the last leading blank line at the earliest, so the leading blanks are never
  // cut.
  int lastKept = static_cast<int>(out.size()) - 1;
  for (int l = 0; l < lines; ++l) {
    std::vector<bool> line(832, false);
    // The dither counter goes on from label to label (k0Lines per label) and leaves out the
    // leading blanks.
    const int counter = k * k0Lines + l;
    bool any = false;
    // The left offset moves pixels along the head; any that would go past dot 831 are dropped.
    for (int p = 0; p < count && v.leftOffset + p < 832; ++p) {
      // In the row variant a label's pixels are read from its highest x down; in the column
      // variant, from its first row onward.
      const int px = v.rows ? source(first + count - 1 - p, l) : source(l, first + p);
      const int t = v.halftone == 0 ? kMatrix[counter % 4][p % 4] : 0x80;
      line[v.leftOffset + p] = px < t;
      any = any || px < t;
    }
    out.push_back(line);
    // The first minimumLines lines are always kept, even when blank.
    if (any || l < minimumLines) lastKept = static_cast<int>(out.size()) - 1;
  }
  // Trimming cuts the lines after the last kept one.
  if (trim) out.resize(static_cast<std::size_t>(lastKept + 1));
  return out;
}

TEST(RoundTrip, RandomPagesInEveryVariant) {
  const Variant variants[] = {
      {"rows", true, false, 1, true, 1, 0, 0, 0, false},
      {"rows, mirror, ordered dither", true, true, 1, true, 0, 0, 0, 0, false},
      {"rows, uncompressed", true, false, 1, false, 1, 0, 0, 0, false},
      {"rows, three labels", true, false, 3, true, 0, 0, 0, 0, false},
      {"rows, two labels, uncompressed, mirror", true, true, 2, false, 1, 0, 0, 0, false},
      {"rows, negative adjustments", true, false, 2, true, 1, -7, -4, 0, false},
      {"rows, negative adjustments, uncompressed", true, true, 1, false, 0, -3, -2, 0, false},
      {"rows, left offset", true, false, 1, true, 1, 0, 0, 13, true},
      {"columns", false, false, 1, true, 1, 0, 0, 0, false},
      {"columns, mirror", false, true, 1, true, 0, 0, 0, 0, false},
      {"columns, two labels, uncompressed", false, false, 2, false, 1, 0, 0, 0, false},
      {"columns, negative adjustments, mirror", false, true, 3, true, 1, -6, -5, 5, true},
  };
  unsigned seed = 1;
  for (const auto& v : variants) {
    for (int cut = 0; cut < 2; ++cut) {
      // Lines are 180 pixels long, and each label is 300 pixels across divided by its label count.
      const int w = v.rows ? 300 : 180;
      const int h = v.rows ? 180 : 300;
      OwnedPage page = testing::randomPage(w, h, seed++);
      // A white tail, so that trimming has something to do.
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          if ((v.rows ? y : x) > 150) page.at(x, y) = 255;
      // Render rewrites the page, so the expected image is built from this copy.
      const OwnedPage original = page;

      PageSetup s;
      s.paper = testing::continuousPaper();
      s.paper.orientation = 1;
      // The page is exactly as wide as the printable area.
      s.paper.printableWidthDots = w;
      s.paper.labelsPerPage = v.labels;
      s.paper.acrossAdjustment = v.across;
      s.paper.alongAdjustment = v.along;
      s.paper.leftOffsetDots = v.leftOffset;
      if (v.fixedLength) s.paper.lengthDots = 400;
      s.widthPaper = s.paper;
      s.job.orientation = v.rows ? 1 : 2;
      s.job.mirror = v.mirror;
      s.job.compression = v.compression;
      s.job.halftone = static_cast<std::uint8_t>(v.halftone);
      s.job.feed = 90;  // K = 23 lines
      s.job.cutRearBlank = static_cast<std::uint8_t>(cut);

      PageRenderer r;
      ASSERT_EQ(r.render(s, page.view(), nullptr), RenderStatus::Ok) << v.name << ": " << r.error();
      // Skips the 58-byte monitor header.
      const auto d = printer::decodeStream(r.bytes().subspan(58));
      ASSERT_TRUE(d.ok) << v.name << ": " << d.error;
      ASSERT_EQ(d.labels.size(), static_cast<std::size_t>(v.labels)) << v.name;
      // Trimming happens only with cutRearBlank on and a paper of no fixed length.
      const bool trim = cut == 1 && !v.fixedLength;
      for (int k = 0; k < v.labels; ++k) {
        const auto& label = d.labels[k];
        const auto expected = expectedLabel(v, original, k, v.rows ? h : w, 23, trim);
        const std::string where = std::string(v.name) + (trim ? ", trimmed" : "") + ", label " + std::to_string(k);
        ASSERT_EQ(label.image.height, static_cast<int>(expected.size())) << where;
        EXPECT_EQ(label.header.printInformation->rasterLines, expected.size()) << where;
        // The first label has continuation 0 and each later label 1.
        EXPECT_EQ(label.header.printInformation->continuation, k == 0 ? 0 : 1) << where;
        // The decoder reports 2 for a compressed label and 0 for an uncompressed one.
        EXPECT_EQ(label.compression, v.compression ? 2 : 0) << where;
        for (int y = 0; y < label.image.height; ++y) {
          for (int x = 0; x < 832; ++x) {
            ASSERT_EQ(label.image.dot(x, y), expected[y][x]) << where << " line " << y << " dot " << x;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace tessel::render
