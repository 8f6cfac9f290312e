// A system root with the driver, its language monitor and the default paper
// table installed, one printer on a file port, and helpers to print through
// the print-system host or to call the driver's hooks one by one.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "driver/settings/device_settings.h"
#include "platform/files.h"
#include "platform/shared_library.h"
#include "platform/system_root.h"
#include "print_host.h"
#include "printer_decoder/command_stream_decoder.h"
#include "printsystem/print_system.h"

namespace tessel::driver::testing {

// Used as the printer name, as the third field of the added printer, and in the hooks' printer
// arguments.
inline constexpr const char* kPrinter = "Halvard Tessel-730";

struct RootOptions {
  bool monitor = true;
  // Passed as the added printer's attributes.
  std::uint32_t attributes = 0;  // 0x800: bidirectional
  // Names the port; the constructor binds this port to portFile().
  std::string port = "USB001";
};

// Each instance owns a fresh temporary system root, and while it lives the print system in this
// process is pointed at that root.
class DriverRoot {
 public:
  // The printer is added on the options' port with the table file QMV73ed.qld. Its port writes
  // into a file inside the root, so tests can read back what was sent.
  explicit DriverRoot(RootOptions options = {}) : root_(makeDir()) {
    root_.initialise();
    root_.addPrinter({kPrinter, options.port, kPrinter, "QMV73ed.qld", options.attributes});
    root_.setPortDevice(options.port, portFile());
    // TESSEL_BIN_DIR, or the current directory when it is unset, must hold the built driver and a
    // "3" subdirectory with the table library and table.
    const std::filesystem::path bin = std::getenv("TESSEL_BIN_DIR") ? std::getenv("TESSEL_BIN_DIR") : ".";
    const auto sub = root_.driverSubdirectory();
    std::filesystem::create_directories(sub);
    // Copy failures are recorded with EXPECT, so construction still finishes and the destructor
    // still runs.
    for (const auto& [from, to] : std::vector<std::pair<std::filesystem::path, std::string>>{
             {bin / "QMV73v.so", "QMV73v.so"}, {bin / "3" / "QMV73i6.so", "QMV73i6.so"},
             {bin / "3" / "QMV73ed.qld", "QMV73ed.qld"}})
      EXPECT_TRUE(platform::copyFile(from, sub / to)) << from;
    // With monitor off, the LanguageMonitor value is not set and no monitor library is copied.
    if (options.monitor) {
      EXPECT_TRUE(platform::copyFile(bin / "QMV73l.so", sub / "QMV73l.so"));
      root_.setPrinterData(kPrinter, "LanguageMonitor", platform::TypedValue::ofString("QMV73l.dll"), "Spooler");
    }
    // The print system's root is set for the whole process, so only one DriverRoot should be alive
    // at a time.
    PsSetSystemRootUtf8(dir().c_str());
  }
  // The process root is cleared before the directory is removed. Removal errors go into ec and are
  // ignored, so the destructor does not throw.
  ~DriverRoot() {
    PsSetSystemRootUtf8(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(dir(), ec);
  }
  // Copying is disabled because each copy's destructor would clear the process root and delete the
  // same directory.
  DriverRoot(const DriverRoot&) = delete;
  DriverRoot& operator=(const DriverRoot&) = delete;

  const platform::SystemRoot& root() const { return root_; }
  const std::filesystem::path& dir() const { return root_.dir(); }
  std::filesystem::path portFile() const { return dir() / "usb001.out"; }
  std::filesystem::path driverPath() const { return root_.driverSubdirectory() / "QMV73v.dll"; }

  // Returns an empty vector when the port file was never written.
  std::vector<std::uint8_t> portBytes() const { return platform::readFile(portFile()).value_or(std::vector<std::uint8_t>{}); }

  // The driver's own device mode for the printer, as an application that
  // took it from the driver hands it back (its private part is accepted).
  std::vector<std::uint8_t> driverDevMode() const {
    // Failure is recorded, and an empty vector is returned in that case.
    auto settings = enableDeviceSettings(root_, kPrinter, std::nullopt);
    EXPECT_TRUE(settings);
    if (!settings) return {};
    const auto b = settings->devMode.bytes();
    return {b.begin(), b.end()};
  }

  // Runs a whole job through the print-system host. The driver's own device mode is used, with
  // only the orientation changed (default 2) and its field flag set. bands is passed on unchanged
  // when not given.
  printsystem::PrintJobResult print(const std::vector<printsystem::GreyImage>& pages, int copies = 1,
                                    std::optional<int> bands = std::nullopt, int orientation = 2) const {
    printsystem::PrintJobRequest r;
    r.root = dir();
    r.printer = kPrinter;
    r.devMode = driverDevMode();
    // The first kDevModeSize bytes of the request's device mode are viewed as a fixed-size span.
    DriverDevMode dm(std::span<const std::uint8_t, kDevModeSize>(r.devMode->data(), kDevModeSize));
    dm.setDmOrientation(static_cast<std::int16_t>(orientation));
    dm.setDmFields(dm.dmFields() | kFieldOrientation);
    // The edited bytes replace the request's device mode, so the job sees the new orientation.
    r.devMode->assign(dm.bytes().begin(), dm.bytes().end());
    r.copies = copies;
    r.bands = bands;
    r.pages = pages;
    return printsystem::runPrintJob(r);
  }

 private:
  static std::filesystem::path makeDir() {
    std::random_device rd;
    // The directory name joins two random_device values, so parallel test processes get distinct
    // roots.
    auto p = std::filesystem::temp_directory_path() / ("tessel-drv-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(p);
    return p;
  }
  platform::SystemRoot root_;
};

// A page with a dark block, a frame and some noise, different per seed.
inline printsystem::GreyImage testPage(unsigned seed, int width = 600, int height = 500) {
  // The page starts all white (255).
  printsystem::GreyImage img{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, 255)};
  std::mt19937 rng(seed);
  // The block's corner moves with the seed: seed 1 gives bx 77, by 83; seed 2 gives bx 114, by
  // 136. The block is 120 by 80 pixels.
  const int bx = 40 + static_cast<int>(seed * 37 % 200), by = 30 + static_cast<int>(seed * 53 % 200);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      auto& p = img.pixels[static_cast<std::size_t>(y) * width + x];
      // A 4-pixel black frame and the black block are fixed. Other pixels draw from rng, and about
      // one in seven becomes a grey from 0 to 159. The same seed always yields the same page.
      if (x < 4 || y < 4 || x >= width - 4 || y >= height - 4) p = 0;
      else if (x >= bx && x < bx + 120 && y >= by && y < by + 80) p = 0;
      else if (rng() % 7 == 0) p = static_cast<std::uint8_t>(rng() % 160);
    }
  return img;
}

// A page that compresses badly: noise everywhere.
inline printsystem::GreyImage noisePage(unsigned seed, int width = 832, int height = 1300) {
  // Each pixel is black or white from the parity of one mt19937 draw, so runs are short and the
  // page compresses badly.
  printsystem::GreyImage img{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height)};
  std::mt19937 rng(seed);
  for (auto& p : img.pixels) p = static_cast<std::uint8_t>(rng() % 2 ? 0 : 255);
  return img;
}

// A decoding error is recorded, with its offset, but does not stop the test. The labels decoded up
// to that point are still returned.
inline std::vector<printer::DecodedLabel> decode(const std::vector<std::uint8_t>& bytes) {
  printer::CommandStreamDecoder d;
  EXPECT_TRUE(d.feed(bytes)) << d.error() << " at " << d.errorOffset();
  EXPECT_TRUE(d.finish()) << d.error();
  return d.takeLabels();
}

// The driver loaded from a root, with its hooks, for sequences that the host
// does not run.
class DriverSession {
 public:
  // A failed load is recorded only, so later calls through library_ or the looked-up functions
  // assume the load worked.
  explicit DriverSession(const DriverRoot& root) {
    library_ = platform::SharedLibrary::load(root.driverPath());
    EXPECT_TRUE(library_);
    enableDriver = library_->function<PsFnDrvEnableDriver>("DrvEnableDriver");
    disableDriver = library_->function<PsFnDrvDisableDriver>("DrvDisableDriver");
    queryInfo = library_->function<PsFnDrvQueryDriverInfo>("DrvQueryDriverInfo");
  }
  // The printer handle exists only after startJob(); the library is released by library_ after
  // this.
  ~DriverSession() {
    if (printer) ClosePrinter(printer);
  }

  // DrvEnableDriver and the hooks by index.
  bool enable() {
    // Hook indexes map to their functions. The map is not cleared, so a repeated enable overwrites
    // entries. indexes is rebuilt in the order the driver returned them.
    PsDrvEnableData data{};
    if (!enableDriver(PS_ENGINE_VERSION, sizeof data, &data)) return false;
    for (uint32_t i = 0; i < data.count; ++i) hooks[data.fns[i].index] = data.fns[i].fn;
    indexes.clear();
    for (uint32_t i = 0; i < data.count; ++i) indexes.push_back(data.fns[i].index);
    return true;
  }
  template <typename Fn>
  Fn hook(uint32_t index) {
    // hooks.at throws std::out_of_range for an index the last enable did not report.
    return reinterpret_cast<Fn>(hooks.at(index));
  }
  template <typename Fn>
  Fn symbol(const char* name) {
    return library_->function<Fn>(name);
  }

  // Opens the printer and starts a spooler job.
  std::uint32_t startJob() {
    // Opens the printer and starts a RAW spooler document; jobId is kept for the DrvStartDoc
    // calls.
    EXPECT_TRUE(OpenPrinterW(u"Halvard Tessel-730", &printer, nullptr));
    PsDocInfo1 doc{u"hooks", nullptr, u"RAW"};
    jobId = StartDocPrinterW(printer, 1, &doc);
    return jobId;
  }

  // A device with its engine side; null on failure.
  PsDhpdev enableDevice(const std::vector<std::uint8_t>& devMode, PsHdev* hdevOut) {
    // The engine device is created even if the hook fails, and *hdevOut always receives it, so the
    // caller must delete it either way.
    PsHdev hdev = PsCreateEngineDevice(printer);
    PsGdiInfo caps{};
    PsDevInfo info{};
    // An empty devMode is passed as null, which lets the driver use its own default.
    PsDhpdev d = hook<PsFnDrvEnablePDEV>(PS_INDEX_DrvEnablePDEV)(devMode.empty() ? nullptr : devMode.data(), nullptr,
                                                                 0, nullptr, sizeof caps, &caps, sizeof info, &info,
                                                                 hdev, u"Halvard Tessel-730", printer);
    // The capability and device info blocks are kept even when the hook fails, so tests can
    // inspect them.
    lastCaps = caps;
    lastInfo = info;
    // Binding and DrvCompletePDEV happen only for a device the driver created.
    if (d) {
      PsBindDriverDevice(hdev, d);
      hook<PsFnDrvCompletePDEV>(PS_INDEX_DrvCompletePDEV)(d, hdev);
    }
    *hdevOut = hdev;
    return d;
  }

  PsFnDrvEnableDriver enableDriver = nullptr;
  PsFnDrvDisableDriver disableDriver = nullptr;
  PsFnDrvQueryDriverInfo queryInfo = nullptr;
  std::map<uint32_t, void*> hooks;
  std::vector<uint32_t> indexes;
  PsHandle printer = nullptr;
  std::uint32_t jobId = 0;
  PsGdiInfo lastCaps{};
  PsDevInfo lastInfo{};

 private:
  std::unique_ptr<platform::SharedLibrary> library_;
};

}  // namespace tessel::driver::testing
