// The driver's direct path into the emulated printer: the driver's output
// channel writes through the real language monitor (loaded as the driver
// loads it) to the port's device, where the emulator prints or stops reading.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "testsupport/temp_dir.h"
#include "driver/output/output_channel.h"
#include "emulator/port_server.h"
#include "contracts/port_monitor.h"
#include "platform/environment.h"
#include "platform/shared_library.h"
#include "printer_decoder/command_stream_decoder.h"
#include "testsupport/emulator_rig.h"
#include "testsupport/label_png.h"
#include "testsupport/test_streams.h"

namespace tessel::emulator {
namespace {

using namespace testing;
using Clock = std::chrono::steady_clock;

constexpr char16_t kPrinter[] = u"Label printer";
constexpr char16_t kDriver[] = u"Halvard Tessel-730";

struct DirectPath {
  tessel::testing::TempDir dir;
  platform::SystemRoot root{dir.path()};
  std::unique_ptr<PortServer> printer;
  std::unique_ptr<platform::SharedLibrary> monitorLibrary;
  const PsMonitor* monitor = nullptr;

  explicit DirectPath(Faults faults) {
    EXPECT_TRUE(root.initialise());
    EXPECT_TRUE(root.addPrinter({"Label printer", "USB001", "Halvard Tessel-730", "QMV73ed.qld", 0}));
    EXPECT_TRUE(platform::setEnvironmentVariable("TESSEL_ROOT", dir.path().string()));
    ServerOptions o;
    o.portName = "USB001";
    o.faults = std::move(faults);
    printer = tessel::testing::runEmulator(root, o);
    std::string error;
    const auto bin = platform::environmentVariable("TESSEL_BIN_DIR");
    EXPECT_TRUE(bin);
    monitorLibrary = platform::SharedLibrary::load(std::filesystem::path(bin.value_or(".")) / "QMV73l.dll", &error);
    EXPECT_TRUE(monitorLibrary) << error;
    if (!monitorLibrary) return;
    auto init = monitorLibrary->function<PsFnInitializePrintMonitor>("InitializePrintMonitor");
    EXPECT_TRUE(init);
    if (init) monitor = init(PS_MONITOR_DIRECT_MARKER);
  }

  driver::OutputChannel open(std::uint32_t timeoutMs) {
    driver::OutputChannel out;
    out.monitor = monitor;
    out.direct = true;
    out.timeoutMs = timeoutMs;
    driver::openMonitorPort(out, kPrinter, kDriver, u"doc", 1, false);
    EXPECT_TRUE(out.direct) << "the monitor port opened";
    return out;
  }
};

// The record the driver puts in front of each page on the direct path.
Bytes monitorJobHeader(std::uint16_t copies) {
  Bytes h(58, 0);
  h[0] = 58;
  h[8] = 0x6E;  // paper code 366
  h[9] = 0x01;
  h[11] = 1;
  h[12] = static_cast<std::uint8_t>(copies);
  const std::u16string name = u"QMV73r.dll";
  for (std::size_t i = 0; i < name.size(); ++i) h[16 + 2 * i] = static_cast<std::uint8_t>(name[i]);
  h[55] = 102;
  h[56] = 0x0B;
  h[57] = 152;
  return h;
}

TEST(DirectPath, PageWithTwoCopiesPrintsTwoIdenticalLabels) {
  DirectPath rig({});
  ASSERT_TRUE(rig.monitor);
  auto out = rig.open(2000);
  const Bytes page = cat({monitorJobHeader(2), pageHeader(4, 0), {0x4D, 0x02}, packedRunLine(0xC3), {0x5A},
                          packedRunLine(0x3C), packedRunLine(0x81), {0x0C}});
  ASSERT_TRUE(driver::writeOutput(out, page));
  driver::closeMonitorPort(out);

  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (rig.printer->state().labelsPrinted < 2 && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(rig.printer->state().labelsPrinted, 2u);
  EXPECT_EQ(rig.printer->state().jobsPrinted, 1u);

  // What was sent for the page, decoded the printer's way, is what both
  // labels show (the decoder reads the same stream as the emulator's index).
  const auto expected = printer::decodeStream(cat({pageHeader(4, 0), {0x4D, 0x02}, packedRunLine(0xC3), {0x5A},
                                                   packedRunLine(0x3C), packedRunLine(0x81), {0x0C}}));
  ASSERT_TRUE(expected.ok);
  ASSERT_EQ(expected.labels.size(), 1u);
  const auto labels = rig.printer->labelFolder();
  const auto img = printer::printedView(expected.labels[0]);
  for (std::uint32_t n : {1u, 2u}) {
    const auto dots = readLabelPng(labels / LabelArchive::imageName(n));
    ASSERT_EQ(dots.size(), static_cast<std::size_t>(img.height)) << "label " << n;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) ASSERT_EQ(dots[y][x], img.dot(x, y)) << "label " << n << " at " << x << "," << y;
  }
}

// A printer that stops reading: the monitor queues what the line does not
// take, then takes nothing more, and the driver's write gives up after
// "Print TimeOut" with the channel failed; nothing more is written.
TEST(DirectPath, PrinterThatStopsReadingFailsTheWriteAfterPrintTimeOut) {
  Faults f;
  f.stopReadingAfter = 0;
  DirectPath rig(f);
  ASSERT_TRUE(rig.monitor);
  auto out = rig.open(300);
  Bytes lines;
  for (int i = 0; i < 4000; ++i) lines = cat({lines, plainLine(i % 800, i % 800 + 32)});
  const Bytes first = cat({{0x1B, 0x40}, pageHeader(20000, 0), {0x4D, 0x00}, lines});

  bool ok = true;
  Clock::duration failedAfter{};
  for (int block = 0; block < 8 && ok; ++block) {
    const auto start = Clock::now();
    ok = driver::writeOutput(out, block == 0 ? first : lines);
    failedAfter = Clock::now() - start;
  }
  EXPECT_FALSE(ok) << "the write of a stalled printer fails";
  EXPECT_TRUE(out.failed);
  EXPECT_GE(failedAfter, std::chrono::milliseconds(300));
  EXPECT_LT(failedAfter, std::chrono::milliseconds(3000));
  EXPECT_FALSE(driver::writeOutput(out, kStatusRequest));
  EXPECT_EQ(rig.printer->state().labelsPrinted, 0u);
  driver::closeMonitorPort(out);
}

}  // namespace
}  // namespace tessel::emulator
