// The label images of the print log against the printer's reading of the
// same page: pages go through the raster pipeline, each label's raster
// section is handed to the log as the pipeline captures it, and every bitmap
// must show exactly the dots that the decoded command stream holds.
#include <gtest/gtest.h>

#include <random>

#include "testsupport/temp_dir.h"
#include "common/byte_writer.h"
#include "driver/printlog/label_image.h"
#include "driver/printlog/log_paths.h"
#include "driver/printlog/print_log.h"
#include "driver/render/raster_pipeline.h"
#include "platform/files.h"
#include "printer_decoder/command_stream_decoder.h"
#include "testsupport/log_bitmap.h"

namespace fs = std::filesystem;

namespace tessel::driver::printlog {
namespace {

// Number of leading bytes of the renderer's output that come before the command stream; the
// decoder is handed only the bytes after them.
constexpr std::size_t kMonitorJobHeaderBytes = 58;

using Bitmap = testing::LogBitmap;
constexpr auto readBitmap = testing::readLogBitmap;

// One page's render configuration; the loop gives each variant its own page number, and that
// number also seeds the variant's random image.
struct Variant {
  const char* name;
  int orientation;  // 1: raster lines are the rows, 2: the columns
  int labels;
  bool compression;
  std::uint8_t halftone;
  bool mirror;
};

TEST(LabelCaptureTest, EachImageShowsTheDotsThePrinterReads) {
  // In the renderer, halftone 3 runs error diffusion, 0 thresholds each raster line against a row
  // of the ordered matrix, and 1 uses one fixed threshold; the third variant also mirrors the page
  // and sends its lines unpacked.
  const Variant variants[] = {{"rows, compressed, diffusion", 1, 1, true, 3, false},
                              {"rows, three labels, ordered dither", 1, 3, true, 0, false},
                              {"columns, uncompressed, mirror", 2, 2, false, 1, true}};
  tessel::testing::TempDir dir;
  const JobInfo job{u"HOST", u"anna", u"Tessel 730", u"Page", {.year = 2026, .month = 12, .day = 16}, 3};
  std::uint32_t page = 0;
  for (const auto& v : variants) {
    SCOPED_TRACE(v.name);
    ++page;
    const int w = 400, h = 260;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h, 255);
    std::mt19937 rng(page);
    // Roughly one pixel in three takes a random grey level and the rest stay white, so each label
    // is expected to hold dots.
    for (auto& p : pixels) p = rng() % 3 == 0 ? static_cast<std::uint8_t>(rng()) : 255;
    // In the row variant, rows 200 to 259 are the last raster lines and all blank. With
    // cutRearBlank on continuous media they can be cut from the label, which is why the bitmap
    // height is checked against the decoded label rather than against h.
    for (int y = 200; y < h; ++y)  // a white tail
      for (int x = 0; x < w; ++x) pixels[static_cast<std::size_t>(y) * w + x] = 255;

    render::PageSetup setup;
    setup.paper.code = 366;
    setup.paper.orientation = 1;
    setup.paper.width = 1040;
    setup.paper.widthDots = 832;
    // Raster lines run along rows (w pixels) or columns (h pixels). The renderer places label k of
    // the row variant from k times printableWidthDots / labels, so this keeps every label inside
    // the bitmap.
    setup.paper.printableWidthDots = v.orientation == 1 ? w : h;
    setup.paper.leftOffsetDots = 11;
    setup.paper.labelsPerPage = v.labels;
    setup.paper.mediaKind = render::kMediaKindContinuous;
    setup.widthPaper = setup.paper;
    setup.job.orientation = v.orientation;
    setup.job.compression = v.compression;
    setup.job.halftone = v.halftone;
    setup.job.mirror = v.mirror;
    setup.job.cutRearBlank = 1;
    setup.job.feed = 90;

    PrintLogSettings settings;
    settings.saveDir = dir.path();
    settings.saveImage = true;
    const PrintLog log(settings, 1252);
    render::RenderHooks hooks;
    // The renderer passes a zero-based label index and that label's raster lines in plain
    // uncompressed form; the log numbers labels from 1.
    hooks.captureLabel = [&](int label, std::span<const std::uint8_t> section) {
      EXPECT_TRUE(log.saveLabelImage(job, {page, static_cast<std::uint32_t>(label + 1),
                                           static_cast<std::uint32_t>(v.labels), section,
                                           countRasterEntries(section)}));
    };
    // The renderer fails when the state's line length differs from the page's, so the state is
    // sized from the same setup and bitmap.
    render::DiffusionState diffusion(render::diffusionLineLength(setup, w, h));
    render::PageRenderer renderer;
    ASSERT_EQ(renderer.render(setup, {pixels.data(), w, h, w}, &diffusion, hooks), render::RenderStatus::Ok)
        << renderer.error();

    const auto decoded = printer::decodeStream(renderer.bytes().subspan(kMonitorJobHeaderBytes));
    ASSERT_TRUE(decoded.ok) << decoded.error;
    ASSERT_EQ(decoded.labels.size(), static_cast<std::size_t>(v.labels));
    for (int k = 0; k < v.labels; ++k) {
      const auto printed = printer::printedView(decoded.labels[k]);
      // Rebuilds the path from the same job fields, page number and label number that the hook
      // gave the log.
      const Bitmap bmp = readBitmap(imagePath(dir.path(), job.printerName, job.submitted, job.jobId,
                                              job.documentName, page, k + 1, v.labels));
      // Captured lines are full head lines of 832 dots, whatever the label's own width.
      ASSERT_EQ(bmp.width, 832) << "label " << k;
      ASSERT_EQ(bmp.height, printed.height) << "label " << k;
      int dots = 0;
      for (int y = 0; y < printed.height; ++y)
        for (int x = 0; x < 832; ++x) {
          ASSERT_EQ(bmp.black(x, y), printed.dot(x, y)) << "label " << k << " line " << y << " x " << x;
          dots += printed.dot(x, y);
        }
      // Guards against a label that matches only because both sides are empty.
      EXPECT_GT(dots, 0);
    }
  }
}

}  // namespace
}  // namespace tessel::driver::printlog
