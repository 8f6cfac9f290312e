// The printer emulator for tests, and a machine for the port tests: a system root named by TESSEL_ROOT (and a
// lock folder of its own) with the printer "Tessel Label" on a port served
// by the printer emulator, and the driver's "Baudrate" value.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "testsupport/temp_dir.h"
#include "emulator/port_server.h"
#include "platform/system_root.h"

namespace tessel::testing {

// The printer emulator serving its port of `root` in a thread of this
// process, until the server goes out of scope; nothing (and a test failure)
// when it cannot start.
inline std::unique_ptr<emulator::PortServer> runEmulator(const platform::SystemRoot& root,
                                                         const emulator::ServerOptions& options) {
  std::string error;
  auto printer = emulator::PortServer::start(root, options, &error);
  EXPECT_TRUE(printer) << "the printer emulator on " << options.portName << ": " << error;
  if (printer) printer->runInBackground();
  return printer;
}

}  // namespace tessel::testing

namespace tessel::porttest {

inline constexpr const char* kPrinter = "Tessel Label";
inline constexpr const char* kDriver = "Tessel-730";

struct EmulatorRig {
  testing::TempDir dir;
  platform::SystemRoot root{dir.path()};
  std::unique_ptr<emulator::PortServer> printer;
  std::string port;

  explicit EmulatorRig(std::string portName, emulator::Faults faults = {}) : port(std::move(portName)) {
    EXPECT_TRUE(root.initialise());
    ::setenv("TESSEL_ROOT", dir.path().c_str(), 1);
    ::setenv("TESSEL_DEVICE_LOCK_DIR", (dir.path() / "locks").c_str(), 1);
    platform::PrinterInfo info;
    info.name = kPrinter;
    info.port = port;
    info.driverName = kDriver;
    EXPECT_TRUE(root.addPrinter(info));
    EXPECT_TRUE(root.setRegistryValue(std::string(platform::kDriverRegistryKey) + kDriver, "Baudrate",
                                      platform::TypedValue::ofDword(115200)));
    start(std::move(faults));
  }
  ~EmulatorRig() {
    printer.reset();
    ::unsetenv("TESSEL_ROOT");
    ::unsetenv("TESSEL_DEVICE_LOCK_DIR");
  }
  void start(emulator::Faults faults = {}) {
    printer.reset();
    emulator::ServerOptions o;
    o.portName = port;
    o.faults = std::move(faults);
    o.idleMs = 300;
    o.resetMs = 0;
    printer = testing::runEmulator(root, o);
  }
  std::string printerPort() const { return root.printer(kPrinter)->port; }
};

}  // namespace tessel::porttest
