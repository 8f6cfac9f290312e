/*
 * Tests PrinterPort and PrinterSession against the emulator rig. The cases cover classification
 * through the spooler, query exchanges under injected faults on both port kinds, and the serial
 * session's move to "FILE:" and back. They also cover the USB receive limit, an unplugged device,
 * and another program that holds the device lock, which is either waited for or reported as busy.
 * Failing exchanges are also held to a bound on how long they take.
 */
#include "utility/printer_port.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "testsupport/emulator_rig.h"
#include "platform/child_process.h"
#include "platform/code_page.h"
#include "platform/device_lock.h"
#include "platform/serial_port.h"

namespace tessel::utility {
namespace {

using Bytes = std::vector<std::uint8_t>;
using porttest::EmulatorRig;
using porttest::kPrinter;
using SteadyClock = std::chrono::steady_clock;
// Sent as the query in each exchange below, where the reply is expected to be 32 bytes long.
const Bytes kStatusRequest{0x1B, 0x69, 0x53};

// Elapsed milliseconds since t, used to bound how long a call took.
long msSince(SteadyClock::time_point t) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - t).count());
}

TEST(PrinterPort, ClassifyFindsThePortThroughTheSpooler) {
  EmulatorRig rig("COM3:");
  struct Case {
    const char* port;
    portlayer::PortKind kind;
  } cases[] = {{"USB001", portlayer::PortKind::Usb},   {"COM3:", portlayer::PortKind::Serial},
               {"FILE:", portlayer::PortKind::Other},  {"usb001", portlayer::PortKind::Other},
               {"10.0.0.7_1", portlayer::PortKind::Other}};
  for (const auto& c : cases) {
    rig.root.setPrinterPort(kPrinter, c.port);
    PrinterPort port;
    port.Classify(platform::utf8ToUtf16(kPrinter));
    EXPECT_EQ(port.kind(), c.kind) << c.port;
    // The narrow names must equal the spooler's strings whatever the kind turns out to be.
    EXPECT_EQ(port.narrowPortName(), c.port);
    EXPECT_EQ(port.narrowPrinterName(), kPrinter);
  }
  PrinterPort unknown;
  unknown.Classify(u"No Such Printer");
  EXPECT_EQ(unknown.kind(), portlayer::PortKind::Other);
  EXPECT_TRUE(unknown.portName().empty());
  // The unknown printer is Other, so Send fails before it touches any device or lock.
  EXPECT_FALSE(unknown.Send(kStatusRequest.data(), 3, 500));
}

// The status query on both port kinds, with the printer's answer whole, in
// pieces, short, slow or missing: whole and split answers arrive; the others
// fail, within the exchange's own time.
TEST(PrinterPort, ExchangeUnderTheEmulatorsFaults) {
  struct Case {
    const char* fault;
    bool answered;
  } cases[] = {{nullptr, true},        {"split-answer=3", true}, {"slow-line=9600", true},
               {"short-answer=1", false}, {"no-answer", false}};
  for (std::string portName : {"USB001", "COM3:"}) {
    EmulatorRig rig(portName);
    PrinterPort port;
    port.Classify(platform::utf8ToUtf16(kPrinter));
    // One session serves every case, so the lock and the serial handle are taken once per port
    // kind.
    PrinterSession session(port);
    ASSERT_TRUE(session.ok()) << port.failure();
    for (const auto& c : cases) {
      SCOPED_TRACE(portName + " " + (c.fault ? c.fault : "no fault"));
      emulator::Faults faults;
      std::string error;
      if (c.fault) {
        ASSERT_TRUE(emulator::addFault(faults, c.fault, &error)) << error;
      }
      // Each case's faults replace the previous ones, and the no-fault case resets the printer to
      // default behaviour.
      rig.printer->setFaults(faults);
      const auto start = SteadyClock::now();
      const auto reply = port.Exchange(kStatusRequest.data(), 3, 32);
      EXPECT_EQ(reply.has_value(), c.answered) << port.failure();
      if (reply) {
        EXPECT_EQ((*reply)[0], 0x80);
        EXPECT_EQ((*reply)[4], 0x92);
      }
      // Even a failing exchange must give up within 1500 ms.
      EXPECT_LT(msSince(start), 1500);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));  // what a short answer left behind drains
    }
  }
}

// A serial session frees the port from the spooler and gives it back, also
// when the printer vanishes in the middle of it.
TEST(PrinterPort, SerialSessionMovesThePrinterToFileAndBack) {
  EmulatorRig rig("COM3:");
  PrinterPort port;
  port.Classify(platform::utf8ToUtf16(kPrinter));
  {
    PrinterSession session(port);
    ASSERT_TRUE(session.ok()) << port.failure();
    EXPECT_EQ(rig.printerPort(), "FILE:");
    EXPECT_TRUE(port.serialOpen());
    ASSERT_TRUE(port.Send(kStatusRequest.data(), 3, kShortCommandMs));
    const auto status = port.Receive(32, kLongTransferMs);
    ASSERT_TRUE(status) << port.failure();
    // The emulator is dropped in the middle of the session. The exchange must fail quickly, and
    // the session's end must still restore "COM3:".
    rig.printer.reset();  // unplugged
    const auto start = SteadyClock::now();
    EXPECT_FALSE(port.Exchange(kStatusRequest.data(), 3, 32));
    EXPECT_LT(msSince(start), 1500);
  }
  // Once the session is gone, the serial handle is closed and the spooler points at "COM3:" again.
  EXPECT_FALSE(port.serialOpen());
  EXPECT_EQ(rig.printerPort(), "COM3:");
}

TEST(PrinterPort, UsbReceiveLimitAndMissingDevice) {
  EmulatorRig rig("USB001");
  PrinterPort port;
  port.Classify(platform::utf8ToUtf16(kPrinter));
  // No session is open here, so the receive takes the lock for itself. It is then refused for
  // exceeding the 200-byte USB limit.
  EXPECT_FALSE(port.Receive(201, 500));
  rig.printer.reset();
  // The port now maps to a device path that does not exist, as an unplugged printer would.
  rig.root.setPortDevice("USB001", rig.dir / "unplugged");
  const auto start = SteadyClock::now();
  EXPECT_FALSE(port.Exchange(kStatusRequest.data(), 3, 32));
  EXPECT_LT(msSince(start), 1500);
}

// Another program (here flock(1)) holds the printer: an exchange waits for it
// and runs after it; with a short wait it fails as "printer busy".
TEST(PrinterPort, AnotherProgramHoldingThePrinterIsWaitedForOrReported) {
  for (std::string portName : {"USB001", "COM3:"}) {
    SCOPED_TRACE(portName);
    EmulatorRig rig(portName);
    const auto device = platform::portDevicePath(rig.root, portName);
    ASSERT_TRUE(device);
    const auto lockFile = platform::deviceLockFile(*device);
    std::filesystem::create_directories(lockFile.parent_path());
    platform::ChildResult holder;
    // flock(1) holds the device's lock file from another process for 0.8 s.
    std::thread other([&] { holder = platform::runChild({"/usr/bin/flock", lockFile.string(), "sleep", "0.8"}); });
    std::unique_ptr<platform::DeviceLock> probe;
    const auto until = SteadyClock::now() + std::chrono::seconds(3);
    // Polls until the lock can no longer be acquired, meaning the child holds it, and gives up
    // after 3 s. Each successful probe is released at once so it does not block the child.
    while (platform::DeviceLock::acquire(*device, 0, probe) == platform::DeviceLock::Status::Acquired &&
           SteadyClock::now() < until) {
      probe.reset();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    probe.reset();

    PortEnvironment quick;
    // A 100 ms wait is shorter than the child's hold, so this exchange must report "printer busy".
    quick.busyWaitMs = 100;
    PrinterPort impatient(quick);
    impatient.Classify(platform::utf8ToUtf16(kPrinter));
    EXPECT_FALSE(impatient.Exchange(kStatusRequest.data(), 3, 32));
    EXPECT_TRUE(impatient.failure().starts_with("printer busy")) << impatient.failure();

    PrinterPort patient;
    patient.Classify(platform::utf8ToUtf16(kPrinter));
    const auto start = SteadyClock::now();
    EXPECT_TRUE(patient.Exchange(kStatusRequest.data(), 3, 32)) << patient.failure();
    // With the default wait the exchange runs only after the holder lets go, so it must take at
    // least 400 ms.
    EXPECT_GE(msSince(start), 400) << "ran only after the other program let go";
    other.join();
    // When flock(1) could not be started, the holder's own result is not checked.
    if (!holder.started) GTEST_SKIP() << "flock(1) not available";
    EXPECT_TRUE(holder.succeeded());
  }
}

}  // namespace
}  // namespace tessel::utility
