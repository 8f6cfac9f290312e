// tessel-printer: plays a Tessel printer on a port of the system root, for
// tests, demonstrations and users without a printer.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "emulator/port_server.h"
#include "platform/stop_signal.h"
#include "platform/system_root.h"

namespace {

using tessel::emulator::PortServer;
using tessel::emulator::ServerOptions;

// The usage on standard error with status 2, or on --help on standard output
// with status 0.
int usage(std::FILE* to = stderr) {
  std::fputs(
      "usage: tessel-printer [--root DIR] [--port NAME] [--state DIR] [--series-code N] [--model-code N]\n"
      "                      [--model-name TEXT] [--fault FAULT]... [--idle MS] [--reset-time MS] [--head-order]\n"
      "                      [--duration MS] [--quiet]\n"
      "       tessel-printer show [--root DIR] [--port NAME] [--state DIR]\n"
      "Plays the printer on the port (default USB001): a pseudo-terminal is mapped to the port in the\n"
      "system root (--root, else TESSEL_ROOT) until the program is stopped.\n"
      "faults: no-answer[=N] short-answer[=N] split-answer[=PIECES] split-gap=MS other-model[=CODE]\n"
      "        not-sticky[=KEY,...] slow-line=BAUD stop-reading[=AFTER_BYTES]\n",
      to);
  return to == stderr ? 2 : 0;
}

// strtol with base 0 takes decimal, 0x hex and leading-zero octal, so "010" reads as 8. Empty text
// and trailing characters are rejected. An overflow, which strtol clamps to the long limits, falls
// outside every range used here.
bool number(const char* text, long lo, long hi, long* out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 0);
  if (!*text || *end || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// Prints a printer's stored memory as load found it. Settings are listed by their kSettings key in
// index order, and media records by paper code.
void show(const tessel::emulator::PrinterState& s, const std::filesystem::path& folder) {
  std::printf("state folder %s\n", folder.string().c_str());
  std::printf("model %s, series code 0x%02x, model code 0x%02x\n", s.modelName.c_str(), s.seriesCode, s.modelCode);
  for (std::size_t i = 0; i < s.settings.size(); ++i)
    std::printf("  %-10s %u\n", std::string(tessel::emulator::kSettings[i].key).c_str(), s.settings[i]);
  std::printf("  adjustments: width %d dots, length %d dots, tear-off %d/%d (0.1 mm)\n", s.adjustWidth,
              s.adjustLength, s.tearOff[0], s.tearOff[1]);
  std::printf("  bluetooth: PIN mode %u, name \"%s\", %s\n", s.bluetooth.pinMode, s.bluetooth.deviceName.c_str(),
              s.bluetooth.discoverable ? "discoverable" : "hidden");
  std::printf("  media records: %zu", s.media.size());
  for (const auto& [code, record] : s.media) std::printf(" %u", code);
  std::printf("\n  stored files: %zu\n", s.storedFiles.size());
  for (const auto& f : s.storedFiles)
    std::printf("    %s (%zu bytes)\n", tessel::emulator::storedFileName(f).c_str(), f.bytes.size());
  std::printf("  printed: %u labels in %u jobs; resets %u, maintenance commands %u\n", s.labelsPrinted, s.jobsPrinted,
              s.resets, s.maintenanceCommands);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // show counts as a subcommand only as the first argument; the remaining options are parsed the
  // same way.
  bool showOnly = !args.empty() && args.front() == "show";
  if (showOnly) args.erase(args.begin());

  ServerOptions options;
  std::optional<std::filesystem::path> rootDir;
  long durationMs = 0;
  bool quiet = false;
  std::vector<std::string> faultSpecs;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") return usage(stdout);
    // Consumes the next argument. Only the branch whose option matches calls it, so a missing
    // value leaves v null and falls through to the bad-argument case, as does an out-of-range
    // number.
    auto value = [&]() -> const char* { return i + 1 < args.size() ? args[++i].c_str() : nullptr; };
    long n = 0;
    const char* v = nullptr;
    if (a == "--root" && (v = value())) rootDir = v;
    else if (a == "--port" && (v = value())) options.portName = v;
    else if (a == "--state" && (v = value())) options.stateFolder = v;
    else if (a == "--series-code" && (v = value()) && number(v, 0, 255, &n)) options.seriesCode = static_cast<std::uint8_t>(n);
    else if (a == "--model-code" && (v = value()) && number(v, 0, 255, &n)) options.modelCode = static_cast<std::uint8_t>(n);
    else if (a == "--model-name" && (v = value())) options.modelName = v;
    else if (a == "--fault" && (v = value())) faultSpecs.emplace_back(v);
    else if (a == "--idle" && (v = value()) && number(v, 1, 3600000, &n)) options.idleMs = static_cast<int>(n);
    else if (a == "--reset-time" && (v = value()) && number(v, 0, 600000, &n)) options.resetMs = static_cast<int>(n);
    else if (a == "--duration" && (v = value()) && number(v, 1, 86400000, &n)) durationMs = n;
    else if (a == "--head-order") options.headOrderLabels = true;
    else if (a == "--quiet") quiet = true;
    else {
      std::fprintf(stderr, "tessel-printer: bad argument %s\n", a.c_str());
      return usage();
    }
  }

  // --root takes precedence over the environment.
  auto root = rootDir ? std::optional(tessel::platform::SystemRoot(*rootDir)) : tessel::platform::SystemRoot::fromEnvironment();
  if (!root) {
    std::fputs("tessel-printer: no system root (use --root or set TESSEL_ROOT)\n", stderr);
    return 2;
  }
  // show reads the state folder without applying the code and name overrides or the faults, and
  // without starting a server.
  if (showOnly) {
    const auto folder = options.stateFolder.empty() ? tessel::emulator::defaultStateFolder(*root, options.portName)
                                                    : options.stateFolder;
    show(tessel::emulator::PrinterState::load(folder), folder);
    return 0;
  }

  std::string error;
  // Faults apply in the order given. A later fault of the same kind replaces the value of an
  // earlier one, while not-sticky names accumulate.
  for (const auto& faultText : faultSpecs) {
    if (!tessel::emulator::addFault(options.faults, faultText, &error)) {
      std::fprintf(stderr, "tessel-printer: %s\n", error.c_str());
      return 2;
    }
  }
  // With --quiet the log callback stays empty, so the server logs nothing.
  if (!quiet)
    options.log = [](const std::string& line) {
      std::printf("tessel-printer: %s\n", line.c_str());
      // Flushed after each line so log output appears at once even when stdout is a pipe or a
      // file.
      std::fflush(stdout);
    };

  // Set up before the server starts, so the run loop can poll stopRequested.
  tessel::platform::watchStopSignals();
  auto server = PortServer::start(*root, options, &error);
  if (!server) {
    std::fprintf(stderr, "tessel-printer: %s\n", error.c_str());
    // Status 1 marks a server that could not start, apart from the 2 used for argument and root
    // problems.
    return 1;
  }
  // until is only consulted when a duration was given; a duration of 0 means run until stopped.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(durationMs);
  // run returns once a stop signal arrives or the duration has passed. The server is then
  // destroyed at the end of main, and its destructor hands the port back.
  server->run([&] {
    return !tessel::platform::stopRequested() && (durationMs == 0 || std::chrono::steady_clock::now() < until);
  });
  if (!quiet) std::printf("tessel-printer: stopped; %s is free again\n", options.portName.c_str());
  return 0;
}
