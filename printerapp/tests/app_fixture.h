// A printer application on loopback with the printer emulator on its port:
// a temporary system root with both models' paper tables, the emulator
// serving USB001 in a thread of this process, and tessel-printer-app as a
// server in its own process with its state in the temporary folder.
#pragma once

#include <cups/raster.h>
#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "emulator/port_server.h"
#include "label_core.h"
#include "media_catalogue.h"
#include "platform/background_child.h"
#include "platform/child_process.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/system_root.h"
#include "testsupport/wait_for.h"

namespace tessel::printerapp::testing {

namespace fs = std::filesystem;

inline fs::path binDir() {
  const char* bin = std::getenv("TESSEL_BIN_DIR");
  return bin ? bin : ".";
}

struct GreyPage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // 0 black, 255 white
  std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Grey ramps, stripes and a frame: every part of the pipeline has work.
inline GreyPage testPage(int width, int height, int seed) {
  GreyPage p{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, 255)};
  std::mt19937 random(static_cast<unsigned>(seed));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t v = 255;
      if (x < 6 || y < 6 || x >= width - 6 || y >= height - 6) v = 0;
      else if ((y / 24) % 3 == 0) v = static_cast<std::uint8_t>(x * 255 / width);
      else if ((y / 24) % 3 == 1) v = ((x / 12 + y / 12) % 2) ? 0 : 255;
      else v = static_cast<std::uint8_t>(random() % 256);
      p.pixels[static_cast<std::size_t>(y) * width + x] = v;
    }
  }
  return p;
}

inline bool writeGreyPng(const fs::path& path, const GreyPage& page) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(page.width);
  image.height = static_cast<png_uint_32>(page.height);
  image.format = PNG_FORMAT_GRAY;
  return png_image_write_to_file(&image, path.c_str(), 0, page.pixels.data(), 0, nullptr) != 0;
}

inline bool writePgm(const fs::path& path, const GreyPage& page) {
  const std::string head = "P5\n" + std::to_string(page.width) + " " + std::to_string(page.height) + "\n255\n";
  std::vector<std::uint8_t> bytes(head.begin(), head.end());
  bytes.insert(bytes.end(), page.pixels.begin(), page.pixels.end());
  return platform::writeFileAtomic(path, bytes);
}

using tessel::testing::waitFor;

inline std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The page as one PWG raster page of the named media, 203 dpi, in sGray or
// (deviceBlack) the opposite polarity of black_8.
inline bool writePwgRaster(const fs::path& path, const GreyPage& page, const std::string& media, bool deviceBlack) {
  std::vector<std::uint8_t> bytes;
  cups_raster_t* ras = cupsRasterOpenIO(
      [](void* ctx, unsigned char* buffer, size_t n) -> ssize_t {
        auto* out = static_cast<std::vector<std::uint8_t>*>(ctx);
        out->insert(out->end(), buffer, buffer + n);
        return static_cast<ssize_t>(n);
      },
      &bytes, CUPS_RASTER_WRITE_PWG);
  if (!ras) return false;
  cups_page_header2_t header;
  cupsRasterInitPWGHeader(&header, pwgMediaForPWG(media.c_str()), deviceBlack ? "black_8" : "sgray_8", 203, 203,
                          "one-sided", nullptr);
  bool ok = cupsRasterWriteHeader2(ras, &header) && static_cast<int>(header.cupsWidth) == page.width &&
            static_cast<int>(header.cupsHeight) == page.height;
  std::vector<std::uint8_t> line(static_cast<std::size_t>(page.width));
  for (int y = 0; ok && y < page.height; ++y) {
    for (int x = 0; x < page.width; ++x) line[static_cast<std::size_t>(x)] = deviceBlack ? 255 - page.at(x, y) : page.at(x, y);
    ok = cupsRasterWritePixels(ras, line.data(), static_cast<unsigned>(line.size())) == line.size();
  }
  cupsRasterClose(ras);
  return ok && platform::writeFileAtomic(path, bytes);
}

class AppFixture {
 public:
  static constexpr const char* kQueue = "T730";
  static constexpr const char* kPort = "USB001";

  // `deviceUri` gives the queue's device URI from the emulator's line; the
  // port map's name for it when not given.
  explicit AppFixture(const std::function<std::string(const fs::path&)>& deviceUri = {})
      : savedTmp_(platform::environmentVariable("TMPDIR").value_or(fs::temp_directory_path().string())),
        dir_(fs::temp_directory_path() / ("tessel-app-" + std::to_string(std::random_device{}()))),
        root_(dir_ / "root") {
    fs::create_directories(dir_);
    EXPECT_TRUE(root_.initialise());
    // tessel-render renders the reference through a printer of the root.
    EXPECT_TRUE(root_.addPrinter({kQueue, kPort, "Halvard Tessel-730", "QMV73ed.qld", 0}));
    fs::create_directories(root_.driverSubdirectory());
    for (const auto& name : {"QMV73i6.so", "QMV73ed.qld", "QMV74ed.qld"})
      EXPECT_TRUE(platform::copyFile(binDir() / "3" / name, root_.driverSubdirectory() / name)) << name;

    // The paper size tool and its build pipeline, for user papers.
    const auto sub = root_.driverSubdirectory();
    EXPECT_TRUE(platform::copyFile(binDir() / "sizetool", sub / "QMV73ps"));
    for (const auto& name : {"QMV73ct.so", "QMV73pc", "QMV73cv", "QMV73i3.so"})
      EXPECT_TRUE(platform::copyFile(binDir() / name, sub / name)) << name;
    for (const auto& name : {"QMV73ad.txt", "QMV73ed.txt", "lxt9265.bin"})
      EXPECT_TRUE(platform::copyFile(binDir() / "3" / name, sub / name)) << name;
    // The settings utility's resources and base configuration, for the settings pages.
    for (const auto& name : {"QMV73ut.so", "QMV73ut.ini"})
      EXPECT_TRUE(platform::copyFile(binDir() / name, sub / name)) << name;
    fs::permissions(sub / "QMV73ps", fs::perms::owner_exec, fs::perm_options::add);
    fs::permissions(sub / "QMV73pc", fs::perms::owner_exec, fs::perm_options::add);
    fs::permissions(sub / "QMV73cv", fs::perms::owner_exec, fs::perm_options::add);

    startEmulator();
    const std::string uri =
        deviceUri && emulator_ ? deviceUri(emulator_->devicePath()) : std::string("tesselport:///") + kPort;

    startServer();
    // Over IPP rather than the sub-command: the sub-commands' domain socket
    // is one per machine for root.
    EXPECT_TRUE(ipptool(
        "{\n NAME \"create\"\n OPERATION Create-Printer\n GROUP operation-attributes-tag\n"
        " ATTR charset attributes-charset utf-8\n ATTR language attributes-natural-language en\n"
        " ATTR uri system-uri $uri\n ATTR name requesting-user-name tester\n"
        " ATTR keyword printer-service-type print\n ATTR keyword smi55357-driver tessel_730\n"
        " ATTR uri smi55357-device-uri " + uri + "\n GROUP printer-attributes-tag\n"
        " ATTR name printer-name " + std::string(kQueue) + "\n STATUS successful-ok\n}\n",
        systemUri()));
  }

  // The emulator serves the port in a thread of this process; stopping it
  // closes its line as a printer that is switched off does.
  void startEmulator() {
    emulator::ServerOptions options;
    options.portName = kPort;
    options.stateFolder = dir_ / "emulator";
    options.idleMs = 300;
    std::string error;
    emulator_ = emulator::PortServer::start(root_, options, &error);
    EXPECT_TRUE(emulator_) << error;
    if (emulator_) emulator_->runInBackground();
  }
  void stopEmulator() { emulator_.reset(); }

  // The server runs in a process of its own; `wrapper` runs it (a command
  // and its arguments, the server's command line appended).
  void startServer(const std::vector<std::string>& wrapper = {}) {
    platform::setEnvironmentVariable("TESSEL_ROOT", root_.dir().string());
    platform::setEnvironmentVariable("TMPDIR", dir_.string());
    std::error_code ec;
    fs::remove(log(), ec);
    std::string error;
    const std::vector<std::string> server = {
        app(), "server", "-o", "state-directory=" + stateDir().string(), "-o", "listen-hostname=127.0.0.1",
        "-o", "server-port=0", "-o", "log-level=info", "-o", "log-file=" + log().string()};
    std::vector<std::string> argv = wrapper;
    argv.insert(argv.end(), server.begin(), server.end());
    server_ = platform::BackgroundChild::start(argv, true, &error);
    ASSERT_TRUE(server_) << error;
    // PAPPL picks a free port and logs it.
    EXPECT_TRUE(waitFor([this] { return !port().empty(); }, std::chrono::seconds(20))) << readText(log());
  }

  // A termination request: PAPPL saves its state and ends.
  void stopServer() {
    if (!server_) return;
    server_->stop(10000);
    server_.reset();
  }

  ~AppFixture() {
    stopServer();
    emulator_.reset();
    platform::setEnvironmentVariable("TMPDIR", savedTmp_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  static std::string app() { return (binDir() / "tessel-printer-app").string(); }
  static bool run(const std::vector<std::string>& argv) {
    platform::ChildOptions quiet;
    quiet.discardOutput = true;
    return platform::runChild(argv, quiet).succeeded();
  }

  const fs::path& dir() const { return dir_; }
  fs::path log() const { return dir_ / "app.log"; }
  fs::path stateDir() const { return dir_ / "state"; }
  const platform::SystemRoot& root() const { return root_; }
  // The Tessel-730's paper of this code as the application lists it;
  // nothing when its tables lack it.
  std::optional<Media> paper(int code) const {
    const auto papers = readPaperList(root_.driverSubdirectory(), *findModel("tessel_730"));
    if (!papers) return std::nullopt;
    for (const auto& m : mediaList(*papers))
      if (m.paperCode == code) return m;
    return std::nullopt;
  }
  emulator::PortServer& emulator() { return *emulator_; }

  // The loopback port from the server's log.
  std::string port() const {
    const std::string text = readText(log());
    const std::string key = "connections on '127.0.0.1:";
    const auto at = text.rfind(key);
    if (at == std::string::npos) return {};
    const auto end = text.find('\'', at + key.size());
    return end == std::string::npos ? std::string() : text.substr(at + key.size(), end - at - key.size());
  }
  std::string printerUri() const { return "ipp://127.0.0.1:" + port() + "/ipp/print/" + kQueue; }
  std::string systemUri() const { return "ipp://127.0.0.1:" + port() + "/ipp/system"; }

  // Runs an ipptool test against the queue; true when every test passed.
  bool ipptool(const std::string& testText, const std::string& uri = {}) {
    const fs::path test = dir_ / "request.test";
    std::ofstream(test) << testText;
    return run({"/usr/bin/ipptool", "-q", uri.empty() ? printerUri() : uri, test.string()});
  }

  // Prints a file with ipptool: Print-Job with the given job attributes
  // (ipptool ATTR lines); true when the job was accepted.
  bool ippPrint(const fs::path& file, const std::string& format, const std::vector<std::string>& attributes) {
    const fs::path test = dir_ / "print.test";
    std::string text =
        "{\n NAME \"print\"\n OPERATION Print-Job\n GROUP operation-attributes-tag\n"
        " ATTR charset attributes-charset utf-8\n ATTR language attributes-natural-language en\n"
        " ATTR uri printer-uri $uri\n ATTR name requesting-user-name tester\n"
        " ATTR mimeMediaType document-format " + format + "\n GROUP job-attributes-tag\n";
    for (const auto& a : attributes) text += " ATTR " + a + "\n";
    text += " FILE " + file.string() + "\n STATUS successful-ok\n EXPECT job-id\n}\n";
    std::ofstream(test) << text;
    return run({"/usr/bin/ipptool", "-q", printerUri(), test.string()});
  }

  // The labels the emulator has printed so far.
  int labelCount() const {
    int n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(emulator_->labelFolder(), ec))
      if (e.path().extension() == ".png") ++n;
    return n;
  }
  fs::path label(int n) const {
    char name[32];
    std::snprintf(name, sizeof name, "label-%06d.png", n);
    return emulator_->labelFolder() / name;
  }

 private:
  std::string savedTmp_;  // the children's TMPDIR is the test folder (PAPPL's socket)
  fs::path dir_;
  platform::SystemRoot root_;
  std::unique_ptr<emulator::PortServer> emulator_;
  std::unique_ptr<platform::BackgroundChild> server_;
};

}  // namespace tessel::printerapp::testing
