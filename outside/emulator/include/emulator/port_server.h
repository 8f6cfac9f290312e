// The emulated printer on a port: a pseudo-terminal whose device path is
// recorded in the system root's port map under the port's name, the engine
// behind it, the printer's memory in its state folder, labels in its label
// folder, and the faults of the line itself (slow line, a port that stops
// reading, answers in pieces).
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "emulator/engine.h"
#include "emulator/faults.h"
#include "emulator/label_archive.h"
#include "emulator/printer_state.h"
#include "platform/pseudo_terminal.h"
#include "platform/system_root.h"

namespace tessel::emulator {

struct ServerOptions {
  std::string portName = "USB001";
  // The printer's memory and labels; empty: <root>/emulator/<port name made safe>.
  std::filesystem::path stateFolder;
  // Identity given on the command line; kept in the state from then on.
  std::optional<std::uint8_t> seriesCode;
  std::optional<std::uint8_t> modelCode;
  std::optional<std::string> modelName;
  int idleMs = 1000;   // a pause after which an incomplete command is dropped
  int resetMs = 1000;  // the printer restarts after the reset command: input is lost meanwhile
  bool mirroredLabels = false;
  Faults faults;
  Engine::Logger log;  // what the printer did, one line per event
};

// The state folder that a port's printer uses by default.
std::filesystem::path defaultStateFolder(const platform::SystemRoot& root, std::string_view portName);

class PortServer {
 public:
  // Loads the printer's memory, opens the line and maps the port to it.
  static std::unique_ptr<PortServer> start(const platform::SystemRoot& root, ServerOptions options,
                                           std::string* error = nullptr);
  // Stops the background thread if one runs, and gives the port map back.
  ~PortServer();
  PortServer(const PortServer&) = delete;
  PortServer& operator=(const PortServer&) = delete;

  const std::filesystem::path& devicePath() const { return line_->devicePath(); }
  const std::filesystem::path& stateFolder() const { return options_.stateFolder; }
  std::filesystem::path labelFolder() const { return archive_.folder(); }

  // Serves the line until `keepGoing` says no (checked every few
  // milliseconds).
  void run(const std::function<bool()>& keepGoing);
  // The same in a thread of its own, until stop() or destruction.
  void runInBackground();
  void stop();

  // A copy of the printer's memory as it is now.
  PrinterState state() const;
  // Changes the faults while the printer runs.
  void setFaults(const Faults& faults);

 private:
  PortServer(const platform::SystemRoot& root, ServerOptions options, PrinterState state,
             std::unique_ptr<platform::PseudoTerminal> line);
  void serveOnce();
  void send(const std::vector<std::uint8_t>& reply);
  void paceLine(std::size_t bytes);
  void save(const Engine::Changes& changes);
  void log(const std::string& line) const;

  platform::SystemRoot root_;
  ServerOptions options_;
  std::optional<std::filesystem::path> previousDevice_;
  mutable std::mutex mutex_;  // guards state_, faults_ and engine_
  PrinterState state_;
  Faults faults_;
  LabelArchive archive_;
  Engine engine_;
  std::unique_ptr<platform::PseudoTerminal> line_;

  std::optional<std::size_t> readAllowance_;  // bytes the port still reads (stop-reading fault)
  std::chrono::steady_clock::time_point lastInput_;
  bool idleHandled_ = true;
  std::chrono::steady_clock::time_point restartUntil_{};

  std::atomic<bool> stopFlag_{false};
  std::thread thread_;
};

}  // namespace tessel::emulator
