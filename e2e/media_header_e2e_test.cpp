// What the driver tells the printer about the paper, read back from the
// printer's port after a job printed by tessel-print through the real driver
// and language monitor: which paper's media definition leads each label, and
// the sizes in the print information.
#include <gtest/gtest.h>

#include "driver/settings/device_settings.h"
#include "testsupport/e2e_root.h"
#include "platform/child_process.h"
#include "printer_decoder/command_stream_decoder.h"

namespace fs = std::filesystem;

namespace tessel::e2e {
namespace {

constexpr int kDefaultPaper = 366;
constexpr std::size_t kMediaCodeOffset = 21;  // paper code inside a media definition

struct Printed {
  std::vector<printer::DecodedLabel> labels;
};

class MediaHeader : public ::testing::Test {
 protected:
  void SetUp() override { root_.addPrinter(kPrinter, "USB001", portFile()); }

  fs::path portFile() const { return root_.dir() / "usb001.out"; }

  // An application's device mode for `paper`, taken from the driver's own.
  std::vector<std::uint8_t> devModeFor(int paper) const {
    auto settings = driver::enableDeviceSettings(root_.root(), kPrinter, std::nullopt);
    EXPECT_TRUE(settings);
    if (!settings) return {};
    driver::DriverDevMode dm = settings->devMode;
    dm.setDmPaperSize(static_cast<std::int16_t>(paper));
    dm.setDmFields(dm.dmFields() | driver::kFieldPaperSize);
    const auto b = dm.bytes();
    return {b.begin(), b.end()};
  }

  // Prints one page with tessel-print and reads the port as the printer does.
  Printed print(const std::vector<std::uint8_t>& devMode) const {
    const fs::path devModeFile = root_.dir() / "job.devmode";
    const fs::path pageFile = root_.dir() / "page.pgm";
    EXPECT_TRUE(platform::writeFileAtomic(devModeFile, devMode));
    EXPECT_TRUE(writePgm(pageFile, greyPage(1, 300, 200)));
    std::error_code ec;
    fs::remove(portFile(), ec);
    const auto run = platform::runChild({(binDir() / "tessel-print").string(), "--root", root_.dir().string(),
                                         "--printer", kPrinter, "--devmode", devModeFile.string(), "--doc", "Media",
                                         pageFile.string()});
    EXPECT_TRUE(run.succeeded()) << run.error;
    printer::CommandStreamDecoder decoder;
    const auto bytes = platform::readFile(portFile()).value_or(std::vector<std::uint8_t>{});
    EXPECT_TRUE(decoder.feed(bytes)) << decoder.error();
    EXPECT_TRUE(decoder.finish()) << decoder.error();
    return {decoder.takeLabels()};
  }

  static int mediaCode(const printer::DecodedLabel& label) {
    const auto& m = label.header.mediaDefinition;
    if (!m) return -1;
    return (*m)[kMediaCodeOffset] | ((*m)[kMediaCodeOffset + 1] << 8);
  }

  E2eRoot root_;
};

// "SetMedia" 1 names the printer's own device modes; a printer that has
// neither a stored nor a per-user device mode sends the media definition of
// the paper it prints on, never that of the default paper.
TEST_F(MediaHeader, SetMediaFollowsTheStoredAndPerUserDeviceModes) {
  ASSERT_TRUE(root_.root().setPrinterData(kPrinter, "SetMedia", platform::TypedValue::ofDword(1)));
  constexpr int kTape62 = 354;

  auto labels = print(devModeFor(kTape62)).labels;
  ASSERT_FALSE(labels.empty());
  EXPECT_EQ(mediaCode(labels[0]), kTape62) << "neither device mode: the paper printed on";
  ASSERT_TRUE(labels[0].header.printInformation);
  EXPECT_EQ(labels[0].header.printInformation->widthMm, 62);

  ASSERT_TRUE(root_.root().setStoredDevMode(kPrinter, devModeFor(kDefaultPaper)));
  labels = print(devModeFor(kTape62)).labels;
  ASSERT_FALSE(labels.empty());
  EXPECT_EQ(mediaCode(labels[0]), kDefaultPaper) << "the stored device mode's paper";

  constexpr int kTape29 = 351;
  ASSERT_TRUE(root_.root().setUserDevMode(kPrinter, devModeFor(kTape29)));
  labels = print(devModeFor(kTape62)).labels;
  ASSERT_FALSE(labels.empty());
  EXPECT_EQ(mediaCode(labels[0]), kTape29) << "the per-user default device mode comes first";
}

// A paper that lies rotated tells the printer the width across the head and
// the length along the feed, as its media definition describes the paper.
TEST_F(MediaHeader, RotatedPaperSizesAgreeWithItsMediaDefinition) {
  constexpr int kRotated152x102 = 368;
  const auto labels = print(devModeFor(kRotated152x102)).labels;
  ASSERT_FALSE(labels.empty());
  const auto& header = labels[0].header;
  EXPECT_EQ(mediaCode(labels[0]), kRotated152x102);
  ASSERT_TRUE(header.printInformation);
  EXPECT_EQ(header.printInformation->widthMm, 102);
  EXPECT_EQ(header.printInformation->lengthMm, 152);
  EXPECT_LE(header.printInformation->widthMm, 104) << "no wider than the head";
}

}  // namespace
}  // namespace tessel::e2e
