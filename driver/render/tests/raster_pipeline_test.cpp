/*
 * Tests for the raster pipeline: the tone table, PageRenderer::render in each halftone, how blank
 * and trailing lines are sent, mirroring, negative adjustments, hooks and buffer reuse. Pages go
 * through render and the output after the 58-byte monitor header is read back with the
 * printer-side decoder. Error diffusion is checked against ReferenceDiffusion, a plain restatement
 * of the same filter, over two pages that share one DiffusionState, so errors must carry from page
 * to page. Render rewrites the page it is given with its thresholded result, which some tests read
 * directly.
 */
#include "driver/render/raster_pipeline.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "printer_decoder/command_stream_decoder.h"
#include "render_fixture.h"

namespace tessel::render {
namespace {

using testing::continuousPaper;
using testing::dieCutPaper;
using testing::OwnedPage;
using testing::setupFor;

// Bytes of monitor header before the first label in the renderer's buffer.
constexpr std::size_t kMonitor = 58;

printer::DecodedStream decodePage(const PageRenderer& r) { return printer::decodeStream(r.bytes().subspan(kMonitor)); }

TEST(ToneTable, ContrastAndBrightness) {
  struct Case {
    int contrast, brightness, level, expected;
  };
  // Brightness adds and clamps to 0..255, for example 100 with brightness 10 gives 110 and 10 with
  // -20 gives 0. Level 0 stays 0 even at brightness 50, while 254 reaches 255. Contrast 64 spreads
  // levels apart (100 to 86, 200 to 236), -64 pulls them together (100 to 114), and 127 sends 1 to
  // 0 and 254 to 255.
  const Case cases[] = {
      {0, 0, 100, 100},   {64, 0, 100, 86},    {64, 0, 200, 236},  {-64, 0, 100, 114}, {-64, 0, 200, 164},
      {127, 0, 1, 0},     {127, 0, 254, 255},  {0, 10, 100, 110},  {0, -20, 10, 0},    {0, 50, 0, 0},
      {0, 50, 255, 255},  {0, 50, 254, 255},   {64, 10, 100, 96},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(toneTable(c.contrast, c.brightness)[c.level], c.expected)
        << "contrast " << c.contrast << " brightness " << c.brightness << " level " << c.level;
  }
}

TEST(RasterPipeline, ShortDiffusionLinesFallBackToTheFixedThreshold) {
  PageSetup s = setupFor(continuousPaper());
  s.job.halftone = 3;
  // In orientation 1 a diffusion line runs down a page column, so a 3-pixel-high page gives
  // 3-pixel lines, too short to diffuse; render must then succeed with no state and threshold at
  // 0x80.
  OwnedPage page(832, 3);
  // Row 1 alternates 0x80 (white under the threshold) and 0x7F (black), so dots alternate too.
  for (int x = 0; x < 832; ++x) page.at(x, 1) = x % 2 ? 0x7F : 0x80;
  PageRenderer r;
  ASSERT_EQ(r.render(s, page.view(), nullptr), RenderStatus::Ok) << r.error();
  const auto d = decodePage(r);
  ASSERT_TRUE(d.ok) << d.error;
  for (int x = 0; x < 832; ++x) {
    // Lines run from the highest x down: head dot p is pixel 831 - p.
    EXPECT_EQ(d.labels[0].image.dot(x, 1), (831 - x) % 2 == 1) << x;
  }
}

TEST(RasterPipeline, BlankLinesAndTrailingTrim) {
  // K = 203 - 2 x 24 = 155 lines are always sent as lines.
  struct Case {
    const char* name;
    PaperGeometry paper;
    bool compression;
    std::uint8_t cutRearBlank;
    int dotLine;  // a line with one dot, or -1
    std::uint32_t lines;
    int blank;
    std::size_t size;  // of the page after the monitor header, 0 unchecked
  };
  const Case cases[] = {
      {"white continuous label keeps K lines", continuousPaper(), true, 1, -1, 155, 0, 26 + 2 + 155 * 5 + 1},
      {"without trimming the rest are blank-line bytes", continuousPaper(), true, 0, -1, 400, 245,
       26 + 2 + 155 * 5 + 245 + 1},
      {"fixed-length paper is never trimmed", dieCutPaper(), true, 1, -1, 400, 245, 0},
      {"compression off: blank lines are full lines, still trimmed", continuousPaper(), false, 1, 200, 201, 0,
       26 + 2 + 201 * 107 + 1},
      {"compression off without trimming", continuousPaper(), false, 0, 200, 400, 0, 26 + 2 + 400 * 107 + 1},
      {"a dot after K keeps everything before it", continuousPaper(), true, 1, 300, 301, 145, 0},
  };
  for (const auto& c : cases) {
    PageSetup s = setupFor(c.paper);
    s.job.halftone = 1;
    s.job.compression = c.compression;
    s.job.cutRearBlank = c.cutRearBlank;
    // The page is exactly as wide as the printable area, so 432 pixels on the die-cut paper.
    const int width = c.paper.printableWidthDots;
    OwnedPage page(width, 400);
    if (c.dotLine >= 0) page.at(5, c.dotLine) = 0;
    PageRenderer r;
    ASSERT_EQ(r.render(s, page.view(), nullptr), RenderStatus::Ok) << r.error();
    const auto d = decodePage(r);
    ASSERT_TRUE(d.ok) << c.name << ": " << d.error;
    ASSERT_EQ(d.labels.size(), 1u);
    EXPECT_EQ(d.labels[0].header.printInformation->rasterLines, c.lines) << c.name;
    EXPECT_EQ(static_cast<std::uint32_t>(d.labels[0].image.height), c.lines) << c.name;
    EXPECT_EQ(d.labels[0].blankLines, c.blank) << c.name;
    // The renderer's own label records must agree with the line count in the header.
    EXPECT_EQ(r.labels()[0].rasterLines, c.lines) << c.name;
    if (c.size) {
      EXPECT_EQ(r.bytes().size() - kMonitor, c.size) << c.name;
    }
  }
}

TEST(RasterPipeline, MirrorMovesTheImageButNotTheDither) {
  PageSetup s = setupFor(continuousPaper());
  s.job.halftone = 0;
  auto render = [&](bool mirror) {
    OwnedPage page(832, 8, 0x50);
    page.at(10, 0) = 0;
    s.job.mirror = mirror ? 1 : 0;
    PageRenderer r;
    EXPECT_EQ(r.render(s, page.view(), nullptr), RenderStatus::Ok);
    return decodePage(r).labels.at(0).image;
  };
  const auto plain = render(false);
  const auto mirrored = render(true);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 832; ++x) {
      // Unmirrored, pixel 10 lands on head dot 831 - 10 = 821; mirrored, pixel 10 swaps with pixel
      // 821 and so lands on head dot 10.
      const bool black = y == 0 && (x == 821 || x == 10);
      if (black) continue;
      // Uniform grey: the same dither in both, tied to line and pixel counters.
      ASSERT_EQ(plain.dot(x, y), mirrored.dot(x, y)) << x << "," << y;
      ASSERT_EQ(plain.dot(x, y), 0x50 < (y % 4 == 0 ? 0x60 : y % 4 == 3 ? 0x70 : 0xFF) && (y % 4 == 1 || y % 4 == 2 || x % 4 == 3))
          << x << "," << y;
    }
  }
  EXPECT_TRUE(plain.dot(821, 0));
  EXPECT_FALSE(plain.dot(10, 0));
  EXPECT_TRUE(mirrored.dot(10, 0));
  EXPECT_FALSE(mirrored.dot(821, 0));
}

// Jarvis-Judice-Ninke written out plainly: every neighbour weight inside the
// line summed, divided by the sum of the weights that were inside.
struct ReferenceDiffusion {
  int length;
  // Errors of the two previous lines, shifted up after each line; a new state starts at zero.
  std::vector<std::vector<int>> rows;  // [0] line n-2, [1] line n-1
  explicit ReferenceDiffusion(int n) : length(n), rows(2, std::vector<int>(static_cast<std::size_t>(n), 0)) {}
  // Each pixel adds darkness 255 - px to a weighted mean of nearby errors; above 128 it becomes
  // black with error n - 255, otherwise white with error n. On a fresh state the first pixel's
  // weights are 9 + 15 = 24; px = 100 gives n = 155, so the pixel becomes black with error -100.
  void line(std::vector<int>& px) {
    static const int before[5] = {1, 3, 5, 3, 1};
    static const int previous[5] = {3, 5, 7, 5, 3};
    std::vector<int> cur(static_cast<std::size_t>(length), 0);
    for (int i = 0; i < length; ++i) {
      long sum = 0;
      long weights = 0;
      for (int d = -2; d <= 2; ++d) {
        const int j = i + d;
        if (j < 0 || j >= length) continue;
        sum += before[d + 2] * rows[0][j] + previous[d + 2] * rows[1][j];
        weights += before[d + 2] + previous[d + 2];
      }
      if (i >= 1) { sum += 7 * cur[i - 1]; weights += 7; }
      if (i >= 2) { sum += 5 * cur[i - 2]; weights += 5; }
      // The mean divides by the weights actually used near the line ends and truncates towards
      // zero, as long division does.
      const int n = (255 - px[i]) + static_cast<int>(sum / weights);
      px[i] = n > 128 ? 0 : 255;
      cur[i] = n > 128 ? n - 255 : n;
    }
    rows[0] = rows[1];
    rows[1] = cur;
  }
};

TEST(RasterPipeline, ErrorDiffusionMatchesTheReferenceAndCarriesOverPages) {
  for (const bool rows : {true, false}) {
    PageSetup s = setupFor(continuousPaper(), rows ? 1 : 2);
    s.job.halftone = 3;
    const int w = 37, h = 23;
    // Orientation 1 diffuses down columns (h pixels, w lines) and orientation 2 along rows.
    const int length = rows ? h : w;
    ASSERT_EQ(diffusionLineLength(s, w, h), length);
    // One state and one reference carry errors across both pages, so the second page checks the
    // carry-over.
    DiffusionState state(length);
    ReferenceDiffusion ref(length);
    std::mt19937 rng(rows ? 3 : 4);
    for (int pageNo = 0; pageNo < 2; ++pageNo) {
      OwnedPage page(w, h);
      // Fixed seeds keep the random pages repeatable.
      for (auto& p : page.pixels) p = static_cast<std::uint8_t>(rng());
      OwnedPage expected = page;
      const int lines = rows ? w : h;
      for (int l = 0; l < lines; ++l) {
        std::vector<int> px(static_cast<std::size_t>(length));
        for (int i = 0; i < length; ++i) px[i] = rows ? expected.at(l, i) : expected.at(i, l);
        ref.line(px);
        for (int i = 0; i < length; ++i) (rows ? expected.at(l, i) : expected.at(i, l)) = static_cast<std::uint8_t>(px[i]);
      }
      PageRenderer r;
      // Render writes its black and white result back into the page, which is compared pixel by
      // pixel with the reference.
      ASSERT_EQ(r.render(s, page.view(), &state), RenderStatus::Ok) << r.error();
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          ASSERT_EQ(page.at(x, y), expected.at(x, y)) << (rows ? "row" : "column") << " variant, page " << pageNo
                                                       << " at " << x << "," << y;
        }
      }
    }
  }
}

TEST(RasterPipeline, DiffusionNeedsAMatchingState) {
  PageSetup s = setupFor(continuousPaper());
  OwnedPage page(832, 50);
  PageRenderer r;
  // The default setup diffuses, so it fails without a state; in orientation 1 a 50-high page needs
  // 50-pixel lines, so a 49-pixel state fails too.
  EXPECT_EQ(r.render(s, page.view(), nullptr), RenderStatus::Failed);
  DiffusionState wrong(49);
  EXPECT_EQ(r.render(s, page.view(), &wrong), RenderStatus::Failed);
  EXPECT_NE(r.error().find("lines of 49 pixels"), std::string::npos) << r.error();
}

TEST(RasterPipeline, NegativeAdjustments) {
  // Across: the image moves 5 pixels towards x = 0 (row variant) or 5 rows
  // down (column variant). Along: 3 leading blank lines per label, sent as
  // blank-line bytes unless the label before ended with a dot.
  PageSetup s = setupFor(continuousPaper());
  s.job.halftone = 1;
  s.paper.acrossAdjustment = -5;
  s.paper.alongAdjustment = -3;
  s.paper.labelsPerPage = 2;
  OwnedPage page(832, 200);
  // Row variant, two labels of 416 pixels each; the line lies in the first label.
  for (int y = 0; y < 200; ++y) page.at(20, y) = 0;  // a vertical line at x = 20
  PageRenderer r;
  ASSERT_EQ(r.render(s, page.view(), nullptr), RenderStatus::Ok) << r.error();
  // The across shift of -5 has moved pixel 20 to pixel 15 in the page itself; the freed last
  // column is white.
  EXPECT_EQ(page.at(15, 0), 0);
  EXPECT_EQ(page.at(20, 0), 255);
  EXPECT_EQ(page.at(831, 0), 255);

  const auto bytes = r.bytes();
  const auto& labels = r.labels();
  ASSERT_EQ(labels.size(), 2u);
  // 200 page lines plus the 3 leading blank lines.
  EXPECT_EQ(labels[0].rasterLines, 203u);
  // Two bytes past the first label's header the line data starts; its 3 leading lines are the
  // bytes 0x5A.
  const std::size_t a = labels[0].headerOffset + labels[0].headerSize + 2;
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + a, bytes.begin() + a + 3), (std::vector<std::uint8_t>{0x5A, 0x5A, 0x5A}));
  // The first label (pixels 0..415) holds the line, so its last line has a dot.
  const std::size_t b = labels[1].headerOffset + labels[1].headerSize + 2;
  const std::vector<std::uint8_t> zeroLine = {0x67, 0x00, 0x02, 0x99, 0x00};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + b + 5 * i, bytes.begin() + b + 5 * i + 5), zeroLine) << i;
  }
  const auto d = decodePage(r);
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_FALSE(d.labels[0].image.dot(415 - 15, 2));
  EXPECT_TRUE(d.labels[0].image.dot(415 - 15, 3));

  PageSetup c = setupFor(continuousPaper(), 2);
  c.job.halftone = 1;
  c.paper.acrossAdjustment = -5;
  OwnedPage column(100, 300);
  for (int x = 0; x < 100; ++x) column.at(x, 0) = 0;
  // Orientation 2, the same renderer: the black row 0 moves down to row 5 and row 0 turns white.
  ASSERT_EQ(r.render(c, column.view(), nullptr), RenderStatus::Ok) << r.error();
  EXPECT_EQ(column.at(0, 0), 255);
  EXPECT_EQ(column.at(0, 5), 0);
}

TEST(RasterPipeline, CancelCaptureAndOneBuffer) {
  PageSetup s = setupFor(continuousPaper());
  s.job.halftone = 1;
  s.job.cutRearBlank = 1;
  int polls = 0;
  RenderHooks cancelSecond;
  // Returns true on the second poll only, so rendering stops after one poll has passed.
  cancelSecond.cancelled = [&] { return ++polls == 2; };
  // A fully black 250-row page, so no line is trimmed before the cancel.
  OwnedPage page(832, 250, 0);
  PageRenderer r;
  EXPECT_EQ(r.render(s, page.view(), nullptr, cancelSecond), RenderStatus::Cancelled);
  EXPECT_EQ(polls, 2) << "polled before row 0 and row 100";

  std::vector<std::uint8_t> section;
  RenderHooks capture;
  // Gets the index and raster lines of each label; this page has one label.
  capture.captureLabel = [&](int label, std::span<const std::uint8_t> bytes) {
    EXPECT_EQ(label, 0);
    section.assign(bytes.begin(), bytes.end());
  };
  OwnedPage half(832, 250);
  // Rows after 159 are white and beyond the 155 kept lines, so trimming leaves 160 lines.
  for (int y = 0; y < 160; ++y) half.at(0, y) = 0;
  ASSERT_EQ(r.render(s, half.view(), nullptr, capture), RenderStatus::Ok);
  // Each line here is 107 bytes: 3 bytes, then 104 data bytes for 832 dots.
  ASSERT_EQ(section.size(), 160u * 107);
  EXPECT_EQ(section[0], 0x67);
  // Byte 106 is the line's last data byte, holding head dots 824 to 831; 0x01 is dot 831 alone,
  // which shows pixel 0.
  EXPECT_EQ(section[3 + 103], 0x01) << "pixel 0 is the last head dot of the label";

  const auto* before = r.bytes().data();
  const std::size_t capacity = r.capacity();
  // Capacity is at least the worst case for one label of 250 lines.
  EXPECT_GE(capacity, PageRenderer::worstCaseSize(1, 250, 0, true));
  ASSERT_EQ(r.render(s, half.view(), nullptr), RenderStatus::Ok);
  // Same buffer and capacity after a second render of a page the same size.
  EXPECT_EQ(r.bytes().data(), before) << "a page of the same size reuses the buffer";
  EXPECT_EQ(r.capacity(), capacity);
}

}  // namespace
}  // namespace tessel::render
