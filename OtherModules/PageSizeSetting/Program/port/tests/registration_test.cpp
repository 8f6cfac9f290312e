#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "testsupport/emulator_rig.h"
#include "testsupport/test_streams.h"
#include "sizetool/printer_port.h"

namespace tessel::sizetool {
namespace {

using porttest::EmulatorRig;
using porttest::kPrinter;
using SteadyClock = std::chrono::steady_clock;

bool waitForMedia(emulator::PortServer& printer, std::uint16_t code) {
  const auto until = SteadyClock::now() + std::chrono::seconds(3);
  while (SteadyClock::now() < until) {
    if (printer.state().media.contains(code)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// The start, the paper data and the end reach the printer over USB (through
// the USB channel library) and over a serial line; while the serial send runs
// the printer's port reads "FILE:", afterwards its own again.
TEST(Registration, PaperDataReachesThePrinterOnBothPortKinds) {
  for (std::string portName : {"USB001", "COM3:"}) {
    SCOPED_TRACE(portName);
    emulator::Faults slow;
    slow.slowLineBaud = 38400;  // the send takes a while, long enough to watch the port
    EmulatorRig rig(portName, slow);
    const auto data = emulator::testing::mediaDefinition({0x0321});
    std::atomic<bool> sawFile = false, done = false;
    std::thread watcher([&] {
      while (!done) {
        if (rig.printerPort() == "FILE:") sawFile = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
    PrinterPort port(kPrinter);
    const Registration result = registerPaperData(port, data);
    done = true;
    watcher.join();
    EXPECT_EQ(result, Registration::Registered) << port.failure();
    EXPECT_EQ(sawFile, portName == "COM3:");
    EXPECT_EQ(rig.printerPort(), portName);
    EXPECT_FALSE(port.serialOpen());
    EXPECT_TRUE(waitForMedia(*rig.printer, 0x0321));
  }
}

TEST(Registration, RefusedOrFailedSendsLeaveThePrinterAsItWas) {
  EmulatorRig rig("COM3:");
  const auto data = emulator::testing::mediaDefinition({0x0321});
  for (const char* other : {"FILE:", "10.0.0.7_1", "LPT1:"}) {
    rig.root.setPrinterPort(kPrinter, other);
    PrinterPort port(kPrinter);
    EXPECT_EQ(registerPaperData(port, data), Registration::NotUsbOrSerial) << other;
    EXPECT_EQ(rig.printerPort(), other);
  }
  PrinterPort unknown("No Such Printer");
  EXPECT_EQ(registerPaperData(unknown, data), Registration::NotUsbOrSerial);

  // A serial port that is not there: nothing sent, the port given back.
  rig.root.setPrinterPort(kPrinter, "COM7:");
  PrinterPort missing(kPrinter);
  EXPECT_EQ(registerPaperData(missing, data), Registration::SendFailed);
  EXPECT_EQ(rig.printerPort(), "COM7:");

  // The printer stops taking bytes: the start still goes, the data cannot,
  // and within the send time-out of each piece the registration fails.
  rig.root.setPrinterPort(kPrinter, "COM3:");
  emulator::Faults stuck;
  stuck.stopReadingAfter = 0;
  rig.printer->setFaults(stuck);
  PrinterPort port(kPrinter);
  const auto start = SteadyClock::now();
  const std::vector<std::uint8_t> large(64 * 1024, 0x00);
  EXPECT_EQ(registerPaperData(port, large), Registration::SendFailed);
  EXPECT_LT(SteadyClock::now() - start, std::chrono::milliseconds(3000));
  EXPECT_EQ(rig.printerPort(), "COM3:");
}

}  // namespace
}  // namespace tessel::sizetool
