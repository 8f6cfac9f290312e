// A temporary system root with the driver, its language monitor and the
// default paper table installed, printers on file ports or on the emulator's
// port, and the real tessel-print program to print pages with.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "platform/files.h"
#include "platform/system_root.h"

namespace tessel::e2e {

inline constexpr const char* kPrinter = "Halvard Tessel-730";

inline std::filesystem::path binDir() {
  const char* bin = std::getenv("TESSEL_BIN_DIR");
  return bin ? bin : ".";
}

// An 8-bit grey page.
struct Page {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
  std::uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

inline bool writePgm(const std::filesystem::path& path, const Page& page) {
  const std::string head = "P5\n" + std::to_string(page.width) + " " + std::to_string(page.height) + "\n255\n";
  std::vector<std::uint8_t> bytes(head.begin(), head.end());
  bytes.insert(bytes.end(), page.pixels.begin(), page.pixels.end());
  return platform::writeFileAtomic(path, bytes);
}

class E2eRoot {
 public:
  E2eRoot() : root_(makeDir()) {
    EXPECT_TRUE(root_.initialise());
    const auto sub = root_.driverSubdirectory();
    std::filesystem::create_directories(sub);
    for (const auto& [from, to] : std::vector<std::pair<std::filesystem::path, std::string>>{
             {binDir() / "QMV73v.so", "QMV73v.so"},
             {binDir() / "QMV73l.so", "QMV73l.so"},
             {binDir() / "3" / "QMV73i6.so", "QMV73i6.so"},
             {binDir() / "3" / "QMV73ed.qld", "QMV73ed.qld"}})
      EXPECT_TRUE(platform::copyFile(from, sub / to)) << from;
  }
  ~E2eRoot() {
    std::error_code ec;
    std::filesystem::remove_all(dir(), ec);
  }
  E2eRoot(const E2eRoot&) = delete;
  E2eRoot& operator=(const E2eRoot&) = delete;

  const platform::SystemRoot& root() const { return root_; }
  const std::filesystem::path& dir() const { return root_.dir(); }

  // A printer with the language monitor on `port`; `portFile`, when given,
  // is where the port's bytes land.
  // `attributes` with the bidirectional bit sends the job through the spooler
  // rather than the driver's direct path.
  void addPrinter(const std::string& name, const std::string& port, const std::filesystem::path& portFile = {},
                  std::uint32_t attributes = 0) {
    EXPECT_TRUE(root_.addPrinter({name, port, kPrinter, "QMV73ed.qld", attributes}));
    if (!portFile.empty()) {
      EXPECT_TRUE(root_.setPortDevice(port, portFile));
    }
    EXPECT_TRUE(root_.setPrinterData(name, "LanguageMonitor", platform::TypedValue::ofString("QMV73l.dll"), "Spooler"));
  }

  // Prints the pages with the tessel-print program; true when it printed.
  bool print(const std::string& printer, const std::string& document, const std::vector<Page>& pages) const {
    std::vector<std::string> argv{(binDir() / "tessel-print").string(), "--root", dir().string(), "--printer",
                                  printer, "--doc", document};
    for (std::size_t i = 0; i < pages.size(); ++i) {
      const auto file = dir() / ("page-" + std::to_string(i + 1) + ".pgm");
      EXPECT_TRUE(writePgm(file, pages[i]));
      argv.push_back(file.string());
    }
    const auto result = platform::runChild(argv);
    EXPECT_TRUE(result.started) << result.error;
    return result.succeeded();
  }

  // Prints page files already written; the program's result. Safe to call
  // from several threads at once. `options` go in front of the pages.
  platform::ChildResult printFiles(const std::string& printer, const std::string& document,
                                   const std::vector<std::filesystem::path>& pages, bool quiet = false,
                                   const std::vector<std::string>& options = {}) const {
    std::vector<std::string> argv{(binDir() / "tessel-print").string(), "--root", dir().string(), "--printer",
                                  printer, "--doc", document};
    argv.insert(argv.end(), options.begin(), options.end());
    for (const auto& page : pages) argv.push_back(page.string());
    platform::ChildOptions child;
    child.discardOutput = quiet;
    return platform::runChild(argv, child);
  }

 private:
  static std::filesystem::path makeDir() {
    std::random_device rd;
    auto p = std::filesystem::temp_directory_path() / ("tessel-e2e-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(p);
    return p;
  }
  platform::SystemRoot root_;
};

// A page with a frame, a black block and grey noise, different per seed.
inline Page greyPage(unsigned seed, int width = 400, int height = 300) {
  Page page{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, 255)};
  std::mt19937 rng(seed);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (x < 4 || y < 4 || x >= width - 4 || y >= height - 4) page.at(x, y) = 0;
      else if (x >= 60 && x < 180 && y >= 40 + static_cast<int>(seed) * 20 && y < 120 + static_cast<int>(seed) * 20) page.at(x, y) = 0;
      else if (rng() % 5 == 0) page.at(x, y) = static_cast<std::uint8_t>(rng() % 200);
    }
  return page;
}

}  // namespace tessel::e2e
