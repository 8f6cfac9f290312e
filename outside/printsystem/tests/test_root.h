// A system root in a temporary folder with one printer whose port is a file,
// and the language monitor installed, for the print system's tests.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "platform/files.h"
#include "platform/system_root.h"
#include "printsystem/print_system.h"

namespace tessel::printsystem::testing {

class TestRoot {
 public:
  static constexpr const char* kPrinter = "Label printer";

  TestRoot() : root_(makeDir()) {
    root_.initialise();
    platform::PrinterInfo p{kPrinter, "USB001", "Halvard Tessel-730", "QMV73ed.qld", 0x800};
    root_.addPrinter(p);
    root_.setPortDevice("USB001", dir() / "usb001.out");
    PsSetSystemRootUtf8(dir().c_str());
  }
  ~TestRoot() {
    PsSetSystemRootUtf8(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(dir(), ec);
  }
  TestRoot(const TestRoot&) = delete;
  TestRoot& operator=(const TestRoot&) = delete;

  const platform::SystemRoot& root() const { return root_; }
  const std::filesystem::path& dir() const { return root_.dir(); }
  std::filesystem::path portFile() const { return dir() / "usb001.out"; }

  // Copies a built shared object into the driver's subfolder "3".
  void install(const std::string& file) const {
    const char* bin = std::getenv("TESSEL_BIN_DIR");
    std::filesystem::create_directories(root_.driverSubdirectory());
    platform::copyFile(std::filesystem::path(bin ? bin : ".") / file, root_.driverSubdirectory() / file);
  }
  void useMonitor() const {
    install("QMV73l.so");
    root_.setPrinterData(kPrinter, "LanguageMonitor", platform::TypedValue::ofString("QMV73l.dll"), "Spooler");
  }

 private:
  static std::filesystem::path makeDir() {
    std::random_device rd;
    auto p = std::filesystem::temp_directory_path() / ("tessel-ps-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(p);
    return p;
  }
  platform::SystemRoot root_;
};

}  // namespace tessel::printsystem::testing
