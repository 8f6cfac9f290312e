// The utility against the printer emulator: a program folder with the
// resource library and the base configuration, a system root whose printer
// is served by the emulator on a USB or serial port name, and a run of the
// command-line mode in-process with a clock that does not wait.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "testsupport/emulator_rig.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "terminal_mode.h"
#include "utility/startup.h"

namespace tessel::utility::apptest {

namespace fs = std::filesystem;

// Real waits, cut short: a serial exchange keeps the pauses it needs (the
// line is cleared when a port is opened), and the long waits after a reset
// or a read do not hold the tests up.
class ShortWaitClock : public platform::Clock {
 public:
  std::int64_t nowMs() override { return platform::systemClock().nowMs(); }
  void sleepMs(int ms) override { platform::systemClock().sleepMs(std::min(ms, 300)); }
};

struct RunResult {
  int code = -1;
  std::string out;
  std::string err;
};

class UtilityRig {
 public:
  explicit UtilityRig(std::string port, emulator::Faults faults = {}) : rig(std::move(port), std::move(faults)) {
    const char* binDir = std::getenv("TESSEL_BIN_DIR");  // set by ctest
    EXPECT_NE(binDir, nullptr);
    const fs::path bin = binDir ? binDir : ".";
    fs::create_directories(programDir());
    EXPECT_TRUE(platform::copyFile(bin / "QMV73ut.so", programDir() / "QMV73ut.so"));
    EXPECT_TRUE(platform::copyFile(bin / "QMV73ut.ini", programDir() / "QMV73ut.ini"));
    resources = Resources::load(programDir() / "QMV73ut.dll");
    EXPECT_TRUE(resources);
  }

  fs::path programDir() const { return rig.dir.path() / "prog"; }
  fs::path program() const { return programDir() / "QMV73ut"; }
  fs::path printerConfig() const { return UtilityPaths{program()}.printerConfig(porttest::kPrinter); }

  RunResult run(std::vector<std::string> args, const std::string& input = {}) {
    args.insert(args.begin(), {"--printer", porttest::kPrinter});
    std::ostringstream out, err;
    std::istringstream in(input);
    RunResult r;
    r.code = runUtility(args, out, err, in, UtilityRunOptions{program(), &clock});
    r.out = out.str();
    r.err = err.str();
    return r;
  }

  // A message as the terminal shows it.
  bool showed(const RunResult& r, int stringId) const {
    return r.err.find(resources->string(stringId)) != std::string::npos;
  }

  emulator::PrinterState state() const { return rig.printer->state(); }

  porttest::EmulatorRig rig;
  ShortWaitClock clock;
  std::unique_ptr<Resources> resources;
};

}  // namespace tessel::utility::apptest
