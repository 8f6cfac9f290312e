// A machine for the port tests: a system root named by TESSEL_ROOT (and a
// lock folder of its own) with the printer "Tessel Label" on a port served
// by the printer emulator, and the driver's "Baudrate" value.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "testsupport/temp_dir.h"
#include "emulator/port_server.h"
#include "platform/system_root.h"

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
    std::string error;
    printer = emulator::PortServer::start(root, o, &error);
    ASSERT_TRUE(printer) << error;
    printer->runInBackground();
  }
  std::string printerPort() const { return root.printer(kPrinter)->port; }
};

}  // namespace tessel::porttest
