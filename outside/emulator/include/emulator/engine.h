// The printer's side of the command language: bytes from the host go in,
// replies, printed labels and changes of the printer's memory come out. The
// command stream decoder reads the bytes (in pieces of any size) and hands
// each complete command and label to the engine, which acts on it as the
// printer does and shows the faults it was asked to.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "emulator/faults.h"
#include "emulator/printer_state.h"
#include "printer_decoder/command_stream_decoder.h"

namespace tessel::emulator {

inline constexpr std::size_t kStatusBlockSize = 32;
inline constexpr std::size_t kMaxStoredFileSize = printer::kMaxStoredFileSize;

// One label as the printer printed it: its place in the printer's count and
// the decoded label (image, the page header values in effect, and what was
// wrong with its raster section).
struct PrintedLabel {
  std::uint32_t number = 0;      // labels printed by this printer, this one included
  std::uint32_t job = 0;         // jobs printed by this printer, this label's included
  std::uint32_t indexInJob = 0;  // from 1
  printer::DecodedLabel label;
};

class Engine : private printer::CommandListener {
 public:
  using LabelHandler = std::function<void(const PrintedLabel&)>;
  using Logger = std::function<void(const std::string&)>;

  Engine(PrinterState& state, Faults& faults, LabelHandler onLabel = {}, Logger log = {});
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Takes the next bytes from the host and acts on every complete command.
  void receive(std::span<const std::uint8_t> bytes);
  // The host paused: a command still incomplete is dropped, and media records
  // not followed by a page header are registered.
  void idle();

  // Replies to send, in order; taken once.
  std::vector<std::vector<std::uint8_t>> takeReplies();
  // What changed since the last call: the settings (state file) and the
  // media records or stored files.
  struct Changes {
    bool settings = false;
    bool files = false;
  };
  Changes takeChanges();
  // True once after the reset command: the printer restarts.
  bool takeRestart();
  // Bytes received that are part of a command not yet complete.
  std::size_t pendingBytes() const { return decoder_.pendingBytes(); }
  // Raster lines kept for the label in progress.
  int pendingLines() const { return decoder_.pendingLines(); }

 private:
  void command(const printer::Command& c) override;
  void label(printer::DecodedLabel&& label) override;
  void problem(const printer::Problem& p) override;

  void log(const std::string& line);
  void reply(std::vector<std::uint8_t> bytes, const std::string& what);
  bool sticks(std::string_view key, const std::string& what);

  void statusRequest();
  void userSetting(const printer::Command& c);
  void userQuery(const printer::Command& c);
  void extendedSetting(const printer::Command& c);
  void extendedQuery(const printer::Command& c);
  void adjustmentSetting(const printer::Command& c);
  void adjustmentQuery(const printer::Command& c);
  void tearOff(const printer::Command& c);
  void bluetoothSetting(const printer::Command& c);
  void bluetoothQuery(const printer::Command& c);
  void commandFile(const printer::Command& c);
  void storeFile(const printer::Command& c);
  void registerPendingMedia();

  PrinterState& state_;
  Faults& faults_;
  LabelHandler onLabel_;
  Logger log_;
  printer::CommandStreamDecoder decoder_;

  std::vector<std::vector<std::uint8_t>> replies_;
  Changes changes_;
  bool restart_ = false;

  bool inJob_ = false;
  std::uint32_t indexInJob_ = 0;
  // Media records not (yet) known to belong to a page header.
  std::vector<std::array<std::uint8_t, kMediaRecordSize>> pendingMedia_;
  // Model name announced in front of a transfer package.
  std::optional<std::string> announcedModel_;
};

// The value of an adjustment as the printer sends it: sign and four digits.
std::string formatAdjustment(int dots);

}  // namespace tessel::emulator
