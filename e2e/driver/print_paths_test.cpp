// One job on every output path: the printer gets the same labels.
#include <gtest/gtest.h>

#include <chrono>

#include "driver_fixture.h"
#include "platform/port_device.h"

namespace tessel::driver {
namespace {

using testing::DriverRoot;
using testing::RootOptions;

// Each variant gets its own DriverRoot, so its port holds only that variant's job. The first
// variant's port bytes are checked label by label and then kept as the reference. Every later
// variant must match them byte for byte, whether banded or not.
TEST(PrintPaths, EveryPathBandedOrNotDeliversTheSameLabelsWithCopies) {
  const std::vector<printsystem::GreyImage> pages = {testing::testPage(1), testing::testPage(2)};
  constexpr int kCopies = 2;
  struct Variant {
    const char* name;
    RootOptions options;
    // std::nullopt prints the page unbanded; a count splits it into that many bands.
    std::optional<int> bands;
    // Whether this path must leave spooled bytes, checked against result.spooledBytes > 0.
    bool spooled;
  } variants[] = {
      // No monitor: the spooler path, the driver makes the copies.
      {"spooler", {false, 0}, std::nullopt, true},
      {"spooler, banded", {false, 0}, 3, true},
      // Bidirectional: the spooler path with monitor headers; the spooler
      // hands the job to the monitor, which makes the copies.
      {"spooler bidirectional", {true, 0x800}, std::nullopt, true},
      {"spooler bidirectional, banded", {true, 0x800}, 16, true},
      // Not bidirectional with the monitor loaded: the direct path.
      {"direct", {true, 0}, std::nullopt, false},
      {"direct, banded", {true, 0}, 2, false},
  };
  // Stays empty until the first variant, the plain spooler path, fills it.
  std::vector<std::uint8_t> reference;
  for (const auto& v : variants) {
    DriverRoot root(v.options);
    const auto result = root.print(pages, kCopies, v.bands);
    ASSERT_TRUE(result.printed) << v.name << ": " << result.message;
    const auto bytes = root.portBytes();
    EXPECT_EQ(result.spooledBytes > 0, v.spooled) << v.name;
    if (reference.empty()) {
      reference = bytes;
      const auto labels = testing::decode(bytes);
      // 2 pages times 2 copies gives 4 labels, in the order page 1, page 1, page 2, page 2, which
      // is why indices 0 and 1 match and 1 and 2 differ.
      ASSERT_EQ(labels.size(), pages.size() * kCopies);
      EXPECT_EQ(labels[0].image.bits, labels[1].image.bits) << "a copy is the same label";
      EXPECT_NE(labels[1].image.bits, labels[2].image.bits) << "the second page differs";
      EXPECT_EQ(labels[3].printCommand, 0x1A) << "the last label feeds";
      // Counts non-zero bytes of the label image, not single dots.
      const auto dots = std::count_if(labels[0].image.bits.begin(), labels[0].image.bits.end(),
                                      [](std::uint8_t b) { return b != 0; });
      EXPECT_GT(dots, 1000) << "the page's dark block is printed";
    } else {
      EXPECT_EQ(bytes, reference) << v.name << " differs from the plain spooler path";
    }
  }
}

TEST(PrintPaths, UsbPortsPrintUncompressed) {
  // Each port name paired with the compression value its label header must carry.
  const std::pair<const char*, std::uint8_t> cases[] = {{"usb001", 0}, {"QLUSB2", 0}, {"COM3:", 2}, {"LPT1:", 2}};
  for (const auto& [port, compression] : cases) {
    // The third option is the port name the printer is set up on.
    DriverRoot root({false, 0, port});
    const auto result = root.print({testing::testPage(3)});
    ASSERT_TRUE(result.printed) << port << ": " << result.message;
    const auto labels = testing::decode(root.portBytes());
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].compression, compression) << port;
  }
}

// The 1300-line page split into 4 bands gives 325 lines each, but 7 bands leave a remainder. The
// port bytes must still equal the unbanded job's.
TEST(PrintPaths, PortraitPagesAreBandedAlongTheLength) {
  const std::vector<printsystem::GreyImage> pages = {testing::testPage(5, 832, 1300)};
  std::vector<std::uint8_t> reference;
  // The first pass is unbanded and fills the reference, so *bands is only read when bands holds a
  // value.
  for (std::optional<int> bands : {std::optional<int>(), std::optional<int>(4), std::optional<int>(7)}) {
    DriverRoot root({false, 0});
    const auto result = root.print(pages, 1, bands, 1);
    ASSERT_TRUE(result.printed) << result.message;
    if (reference.empty()) {
      reference = root.portBytes();
      ASSERT_EQ(testing::decode(reference).size(), 1u);
    } else {
      EXPECT_EQ(root.portBytes(), reference) << *bands << " bands";
    }
  }
}

TEST(PrintPaths, PortThatStopsAcceptingEndsTheDirectWriteAfterPrintTimeOut) {
  // Monitor loaded but not bidirectional, so the driver writes to the port itself.
  DriverRoot root({true, 0});  // direct path
  // Nothing drains the pipe until the job has ended, so the port stops taking bytes.
  auto pipe = platform::NamedPipe::create(root.dir() / "stuck");
  ASSERT_TRUE(pipe);
  root.root().setPortDevice("USB001", pipe->path());
  // A short Print TimeOut, so the stalled write ends well inside the 10-second bound below.
  root.root().setPrinterData(testing::kPrinter, "Print TimeOut", platform::TypedValue::ofDword(150));
  std::vector<printsystem::GreyImage> pages;
  for (unsigned i = 0; i < 6; ++i) pages.push_back(testing::noisePage(i));

  const auto start = std::chrono::steady_clock::now();
  const auto result = root.print(pages);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(result.printed);
  EXPECT_NE(result.message.find("output to the printer's port failed"), std::string::npos) << result.message;
  // At least one of the six pages was never handed over.
  EXPECT_LT(result.pagesSent, 6);
  EXPECT_LT(elapsed, std::chrono::seconds(10));
  // What reached the port is less than the job: the rest was not sent.
  const auto received = pipe->drain();
  EXPECT_LT(received.size(), 6u * 104 * 1100);
}

// Cancelling at page 2 leaves one page sent, yet the port must receive nothing from the job.
TEST(PrintPaths, CancelledJobReachesNoPort) {
  DriverRoot root({false, 0});
  printsystem::PrintJobRequest r;
  r.root = root.dir();
  r.printer = testing::kPrinter;
  r.pages = {testing::testPage(1), testing::testPage(2), testing::testPage(3)};
  r.cancelAtPage = 2;
  const auto result = printsystem::runPrintJob(r);
  EXPECT_FALSE(result.printed);
  EXPECT_NE(result.message.find("cancelled at page 2"), std::string::npos) << result.message;
  EXPECT_EQ(result.pagesSent, 1);
  EXPECT_TRUE(root.portBytes().empty());
}

}  // namespace
}  // namespace tessel::driver
