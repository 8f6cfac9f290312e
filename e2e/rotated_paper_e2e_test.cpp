// A page printed by tessel-print on the paper "152mm x 102mm rotated" comes
// out of the emulated printer fitting the paper as it lies: 102 mm across the
// head, 152 mm along the feed, whichever orientation the application chose.
// The page carries a frame at its edges and a block near its top left corner,
// so the label image shows how the page was turned.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "driver/job/job_path.h"
#include "testsupport/emulator_rig.h"
#include "testsupport/e2e_root.h"
#include "testsupport/label_png.h"
#include "testsupport/wait_for.h"

namespace fs = std::filesystem;

namespace tessel::e2e {
namespace {

constexpr int kRotated152x102 = 368;
constexpr int kFrame = 4;

struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // right and bottom exclusive
  void add(int x, int y) {
    left = std::min(left, x);
    top = std::min(top, y);
    right = std::max(right, x + 1);
    bottom = std::max(bottom, y + 1);
  }
  bool operator==(const Box&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Box& b) {
  return out << "[" << b.left << ", " << b.right << ") x [" << b.top << ", " << b.bottom << ")";
}

TEST(RotatedPaper, PageComesOutTurnedToFitTheHeadAcrossAndTheFeedAlong) {
  struct Case {
    const char* what;
    int orientation;
    Box mark;  // in page coordinates
    // Where the mark lands on the label as it comes out (first line on top),
    // relative to the frame's top left and top right corner.
    Box (*landed)(const Box& frame, const Box& mark);
  };
  const Case cases[] = {
      // Landscape (the default): the page is 152 mm wide and 102 mm high; its
      // left edge leads through the printer and its top edge runs along the
      // label's right side.
      {"landscape", 2, {100, 50, 300, 150},
       [](const Box& f, const Box& m) { return Box{f.right - m.bottom, f.top + m.left, f.right - m.top, f.top + m.right}; }},
      // Portrait: the page already lies as the paper does and comes out upright.
      {"portrait", 1, {50, 100, 150, 300},
       [](const Box& f, const Box& m) { return Box{f.left + m.left, f.top + m.top, f.left + m.right, f.top + m.bottom}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    E2eRoot root;
    root.addPrinter(kPrinter, "USB001");
    emulator::ServerOptions options;
    options.portName = "USB001";
    options.idleMs = 300;
    auto printer = testing::runEmulator(root.root(), options);
    ASSERT_TRUE(printer);

    // The application's device mode and the page size the driver gives it.
    auto settings = driver::enableDeviceSettings(root.root(), kPrinter, std::nullopt);
    ASSERT_TRUE(settings);
    driver::DriverDevMode dm = settings->devMode;
    dm.setDmPaperSize(kRotated152x102);
    dm.setDmOrientation(static_cast<std::int16_t>(c.orientation));
    dm.setDmFields(dm.dmFields() | driver::kFieldPaperSize | driver::kFieldOrientation);
    const auto devMode = dm.bytes();
    std::string error;
    auto job = job::JobPath::open(root.root(), kPrinter, devMode, &error);
    ASSERT_TRUE(job) << error;
    const driver::SurfaceSize size = job->surfaceSize();
    const int acrossPixels = c.orientation == 2 ? size.height : size.width;
    const int alongPixels = c.orientation == 2 ? size.width : size.height;
    EXPECT_EQ(acrossPixels, 788) << "102 mm less the margins across the head";
    EXPECT_EQ(alongPixels, 1194) << "152 mm less the margins along the feed";

    Page page{size.width, size.height, std::vector<std::uint8_t>(static_cast<std::size_t>(size.width) * size.height, 255)};
    for (int y = 0; y < page.height; ++y)
      for (int x = 0; x < page.width; ++x) {
        const bool frame = x < kFrame || y < kFrame || x >= page.width - kFrame || y >= page.height - kFrame;
        const bool mark = x >= c.mark.left && x < c.mark.right && y >= c.mark.top && y < c.mark.bottom;
        if (frame || mark) page.at(x, y) = 0;
      }
    const fs::path devModeFile = root.dir() / "job.devmode";
    const fs::path pageFile = root.dir() / "page.pgm";
    ASSERT_TRUE(platform::writeFileAtomic(devModeFile, std::vector<std::uint8_t>(devMode.begin(), devMode.end())));
    ASSERT_TRUE(writePgm(pageFile, page));
    const auto run = root.printFiles(kPrinter, "Rotated", {pageFile}, false, {"--devmode", devModeFile.string()});
    ASSERT_TRUE(run.succeeded()) << run.error;

    const fs::path label = printer->labelFolder() / "label-000001.png";
    ASSERT_TRUE(testing::waitFor([&] { return fs::exists(label); }, std::chrono::seconds(10))) << label;
    printer->stop();
    const auto rows = emulator::testing::readLabelPng(label);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(static_cast<int>(rows[0].size()), 832) << "the label image is the head's width";
    EXPECT_EQ(static_cast<int>(rows.size()), alongPixels) << "one raster line per pixel along the feed";

    // The frame: every dot of the label, 788 dots across and 1194 lines along.
    Box frame, mark;
    for (int y = 0; y < static_cast<int>(rows.size()); ++y)
      for (int x = 0; x < static_cast<int>(rows[y].size()); ++x)
        if (rows[y][x]) frame.add(x, y);
    EXPECT_EQ(frame.right - frame.left, acrossPixels);
    EXPECT_EQ(frame.bottom - frame.top, alongPixels);
    for (int y = frame.top + kFrame; y < frame.bottom - kFrame; ++y)
      for (int x = frame.left + kFrame; x < frame.right - kFrame; ++x)
        if (rows[y][x]) mark.add(x, y);
    EXPECT_EQ(mark, c.landed(frame, c.mark));
  }
}

}  // namespace
}  // namespace tessel::e2e
