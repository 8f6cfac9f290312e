#include "utility/cport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "testsupport/emulator_rig.h"
#include <csignal>

#include "platform/child_process.h"
#include "platform/code_page.h"
#include "platform/serial_defaults.h"
#include "utility/cport_com.h"
#include "utility/cport_usb.h"

namespace tessel::utility {
namespace {

using Bytes = std::vector<std::uint8_t>;
using porttest::EmulatorRig;
using porttest::kPrinter;
const Bytes kDensityQuery{0x1B, 0x69, 0x58, 0x65, 0x31, 0x01, 0x00};

TEST(CreatePort, PortNameDecidesTheKind) {
  struct Case {
    std::u16string port;
    const char* kind;
  } cases[] = {{u"USB001", "usb"}, {u"usb001", "usb"}, {u"COM3:", "com"}, {u"com3:", "com"},
               {u"FILE:", nullptr}, {u"LPT1:", nullptr}, {u"US", nullptr}, {u"", nullptr}};
  for (const auto& c : cases) {
    auto port = CreatePort(u"P", c.port);
    const char* kind = !port ? nullptr : dynamic_cast<CPort_USB*>(port.get()) ? "usb" : "com";
    EXPECT_STREQ(kind, c.kind);
  }
}

// A setting written and read back in one session, on each kind of port; a
// serial session frees the port from the spooler and gives it back.
TEST(CPort, ReadApplyReadOnBothPortKinds) {
  for (std::string portName : {"USB001", "COM3:"}) {
    SCOPED_TRACE(portName);
    EmulatorRig rig(portName);
    auto port = CreatePort(platform::utf8ToUtf16(kPrinter), platform::utf8ToUtf16(portName));
    ASSERT_TRUE(port);
    ASSERT_TRUE(port->Open()) << port->failure();
    if (portName.starts_with("COM")) {
      EXPECT_EQ(rig.printerPort(), "FILE:");
    }
    const Bytes set{0x1B, 0x69, 0x58, 0x65, 0x32, 0x01, 0x00, 0x7D};
    ASSERT_TRUE(port->Write(set.data(), static_cast<std::uint32_t>(set.size())));
    ASSERT_TRUE(port->Write(kDensityQuery.data(), static_cast<std::uint32_t>(kDensityQuery.size())));
    std::uint8_t reply[3] = {};
    ASSERT_TRUE(port->Read(reply, 3)) << port->failure();
    EXPECT_EQ(Bytes(reply, reply + 3), (Bytes{0x65, 0, 0x7D}));
    EXPECT_TRUE(port->Close());
    EXPECT_EQ(rig.printerPort(), portName);
  }
}

TEST(CPort, FailuresLeaveNothingOpenAndThePortRestored) {
  EmulatorRig rig("COM3:");
  std::uint8_t byte = 0;
  {
    CPort_COM port(platform::utf8ToUtf16(kPrinter), u"COM3:");
    EXPECT_FALSE(port.Write(&byte, 1)) << "not open";
    EXPECT_FALSE(port.Read(&byte, 0));
    std::uint8_t big[300];
    ASSERT_TRUE(port.Open());
    EXPECT_FALSE(port.Read(big, 261));
    EXPECT_FALSE(port.SetBaudRate(0));
    EXPECT_TRUE(port.SetBaudRate(9600));
    EXPECT_TRUE(port.SetDefaultBaudRate(u"COM3:", 5, 38400));
    EXPECT_EQ(platform::serialDefault(rig.root, "COM3")->baud, 38400u);
    EXPECT_FALSE(port.SetDefaultBaudRate(u"COM3:", 0, 38400));
    EXPECT_TRUE(port.Close());
    EXPECT_FALSE(port.SetBaudRate(9600)) << "closed";
  }
  // No "Baudrate" for the driver: the open fails, nothing stays open, and
  // Close gives the printer its port back.
  rig.root.setRegistryValue(std::string(platform::kDriverRegistryKey) + porttest::kDriver, "Baudrate",
                            platform::TypedValue::ofDword(0));
  CPort_COM port(platform::utf8ToUtf16(kPrinter), u"COM3:");
  EXPECT_FALSE(port.Open());
  EXPECT_FALSE(port.isOpen());
  EXPECT_EQ(rig.printerPort(), "FILE:");
  EXPECT_TRUE(port.Close());
  EXPECT_EQ(rig.printerPort(), "COM3:");
  // A port that is not there.
  CPort_COM missing(platform::utf8ToUtf16(kPrinter), u"COM9:");
  EXPECT_FALSE(missing.Open());
  EXPECT_TRUE(missing.failure().find("COM9") != std::string::npos) << missing.failure();
}

// A print job holds the printer: a session waits a short while, then fails
// clearly; once the job lets go the session runs.
TEST(CPort, PrinterBusyWhileAnotherHolderHasTheDevice) {
  for (std::string portName : {"USB001", "COM3:"}) {
    SCOPED_TRACE(portName);
    EmulatorRig rig(portName);
    std::unique_ptr<platform::DeviceLock> job;
    ASSERT_EQ(portlayer::lockPrinterPort(rig.root, portName, 0, job), portlayer::LockOutcome::Acquired);
    PortEnvironment env;
    env.busyWaitMs = 150;
    auto port = CreatePort(platform::utf8ToUtf16(kPrinter), platform::utf8ToUtf16(portName), env);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(port->Open());
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(140));
    EXPECT_TRUE(port->failure().starts_with("printer busy")) << port->failure();
    EXPECT_EQ(rig.printerPort(), portName) << "a busy printer is not moved to FILE:";
    std::thread release([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      job.reset();
    });
    env.busyWaitMs = 2000;
    auto waiting = CreatePort(platform::utf8ToUtf16(kPrinter), platform::utf8ToUtf16(portName), env);
    EXPECT_TRUE(waiting->Open()) << waiting->failure();
    release.join();
    EXPECT_TRUE(waiting->Close());
  }
}

}  // namespace
}  // namespace tessel::utility

namespace tessel::utility {
namespace {

// A program terminated while it holds the serial port still points the
// printer back at its own port.
TEST(CPort, StopSignalGivesThePrinterItsPortBack) {
  EmulatorRig rig("COM3:");
  const auto helper = platform::currentProgramPath().parent_path() / "qmv73ut-stopped-session";
  const auto result = platform::runChild({helper.string(), kPrinter, "COM3:"});
  ASSERT_TRUE(result.started) << result.error;
  EXPECT_FALSE(result.exited) << "exit code " << result.exitCode;
  EXPECT_EQ(result.signal, SIGTERM);
  EXPECT_EQ(rig.printerPort(), "COM3:");
}

}  // namespace
}  // namespace tessel::utility

namespace tessel::utility {
namespace {

// The printer stops taking bytes: a write fails once its deadline (1500 ms
// serial, 2000 ms USB) has passed, not before and not much later.
TEST(CPort, WriteToAPrinterThatStopsReadingFailsAtItsDeadline) {
  struct Case {
    const char* port;
    long deadlineMs;
  } cases[] = {{"COM3:", 1500}, {"USB001", 2000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port);
    emulator::Faults stuck;
    stuck.stopReadingAfter = 0;
    EmulatorRig rig(c.port, stuck);
    auto port = CreatePort(platform::utf8ToUtf16(kPrinter), platform::utf8ToUtf16(c.port));
    ASSERT_TRUE(port->Open()) << port->failure();
    const std::vector<std::uint8_t> large(64 * 1024, 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(port->Write(large.data(), static_cast<std::uint32_t>(large.size())));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_GE(took.count(), c.deadlineMs - 50);
    EXPECT_LT(took.count(), c.deadlineMs + 1000);
    EXPECT_TRUE(port->Close());
    EXPECT_EQ(rig.printerPort(), c.port);
  }
}

}  // namespace
}  // namespace tessel::utility
