// A page printed by tessel-print through the real driver, language monitor
// and spooler delivery reaches the printer emulator on the printer's port and
// comes out as a label image holding the page dot for dot.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "testsupport/label_png.h"
#include "testsupport/wait_for.h"
#include "testsupport/e2e_root.h"
#include "testsupport/emulator_rig.h"
#include "printer_decoder/command_stream_decoder.h"

namespace fs = std::filesystem;

namespace tessel::e2e {
namespace {

// Black and white only, so that every black pixel is one printed dot.
Page blackWhitePage(int width = 360, int height = 240) {
  Page page{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, 255)};
  std::mt19937 rng(7);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (x < 6 || y < 6 || x >= width - 6 || y >= height - 6 || (x >= 40 && x < 140 && y >= 30 && y < 90) ||
          rng() % 4 == 0)
        page.at(x, y) = 0;
  return page;
}

TEST(EmulatorEndToEnd, PagePrintedThroughTheSpoolerComesOutOfTheEmulatedPrinterDotForDot) {
  E2eRoot root;
  root.addPrinter(kPrinter, "USB001");
  // The same job on a file port, read as the printer reads it: the reference.
  const std::string filePrinter = std::string(kPrinter) + " (file)";
  const fs::path portFile = root.dir() / "usb009.out";
  root.addPrinter(filePrinter, "USB009", portFile);

  emulator::ServerOptions options;
  options.portName = "USB001";
  options.idleMs = 300;
  // The server stops its thread and gives the port map back when it goes
  // out of scope, whichever way the test ends.
  auto printer = testing::runEmulator(root.root(), options);
  ASSERT_TRUE(printer);

  const Page page = blackWhitePage();
  ASSERT_TRUE(root.print(kPrinter, "Emulated", {page}));
  ASSERT_TRUE(root.print(filePrinter, "Reference", {page}));

  const fs::path label = printer->labelFolder() / "label-000001.png";
  ASSERT_TRUE(testing::waitFor([&] { return fs::exists(label); }, std::chrono::seconds(10))) << label;
  ASSERT_TRUE(testing::waitFor([&] { return fs::exists(printer->labelFolder() / "index.csv"); }, std::chrono::seconds(2)));
  printer->stop();
  EXPECT_FALSE(fs::exists(printer->labelFolder() / "label-000002.png")) << "one page, one label";

  const auto reference = platform::readFile(portFile);
  ASSERT_TRUE(reference);
  const auto decoded = printer::decodeStream(*reference);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  ASSERT_EQ(decoded.labels.size(), 1u);
  const auto expected = printer::printedView(decoded.labels[0]);

  const auto rows = emulator::testing::readLabelPng(label);
  ASSERT_EQ(static_cast<int>(rows.size()), expected.height);
  int dots = 0, differing = 0;
  for (int y = 0; y < expected.height; ++y) {
    ASSERT_EQ(static_cast<int>(rows[y].size()), expected.width);
    for (int x = 0; x < expected.width; ++x) {
      differing += rows[y][x] != expected.dot(x, y);
      dots += rows[y][x];
    }
  }
  EXPECT_EQ(differing, 0);
  // Every black pixel of the page is a dot of the label, and nothing else is.
  EXPECT_EQ(dots, static_cast<int>(std::count(page.pixels.begin(), page.pixels.end(), 0)));
}

}  // namespace
}  // namespace tessel::e2e
