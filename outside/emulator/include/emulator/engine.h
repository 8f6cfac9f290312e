// The printer's side of the command language: bytes from the host go in,
// replies, printed labels and changes of the printer's memory come out. The
// engine reads a byte stream that may arrive in pieces of any size and acts
// on each command as soon as it is complete.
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

namespace tessel::emulator {

inline constexpr std::size_t kStatusBlockSize = 32;
inline constexpr std::size_t kMaxStoredFileSize = 16u << 20;

// One label as the printer printed it: the commands that made it and the
// page header values that came with it.
struct PrintedLabel {
  std::uint32_t number = 0;      // labels printed by this printer, this one included
  std::uint32_t job = 0;         // jobs printed by this printer, this label's included
  std::uint32_t indexInJob = 0;  // from 1
  // The label's page header, raster section and print command as received;
  // a label without a header of its own repeats the one before it, and a
  // raster section without a compression mode command gets the mode in effect.
  std::vector<std::uint8_t> stream;
  std::optional<std::array<std::uint8_t, kMediaRecordSize>> mediaDefinition;
  std::optional<std::array<std::uint8_t, 10>> printInformation;
  std::optional<std::uint8_t> modeSettings;
  std::optional<std::uint16_t> feedDots;
  std::uint32_t rasterLines = 0;  // raster and blank lines received
  bool printAndFeed = false;      // ended by 1A rather than 0C
};

class Engine {
 public:
  using LabelHandler = std::function<void(const PrintedLabel&)>;
  using Logger = std::function<void(const std::string&)>;

  Engine(PrinterState& state, Faults& faults, LabelHandler onLabel = {}, Logger log = {});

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
  std::size_t pendingBytes() const { return in_.size() - pos_; }
  // The raster bytes kept for the label in progress.
  std::size_t rasterBytes() const { return raster_.size(); }

 private:
  enum class Step { Done, NeedMore };
  Step step();
  Step escape();
  Step escapeI();
  Step userCommand();
  Step extendedCommand();
  Step bluetoothCommand();
  Step storeFile();
  Step announcement();

  std::size_t avail() const { return in_.size() - pos_; }
  std::uint8_t at(std::size_t i) const { return in_[pos_ + i]; }
  std::span<const std::uint8_t> view(std::size_t from, std::size_t n) const { return {in_.data() + pos_ + from, n}; }
  Step consume(std::size_t n);
  void log(const std::string& line);
  void skipUnknown();
  void flushUnknown();
  void reply(std::vector<std::uint8_t> bytes, const std::string& what);
  bool sticks(std::string_view key, const std::string& what);

  // Page header and label assembly.
  void headerCommand(std::size_t length, bool startsHeader);
  void rasterCommand(std::size_t length, bool isLine);
  void printCommand(bool feed);
  void endJob();
  void otherCommand();  // any command that ends a run of media definitions
  void registerPendingMedia();

  PrinterState& state_;
  Faults& faults_;
  LabelHandler onLabel_;
  Logger log_;

  std::vector<std::uint8_t> in_;
  std::size_t pos_ = 0;
  std::size_t unknownCount_ = 0;  // unknown bytes skipped and not yet logged
  std::uint8_t unknownFirst_ = 0;

  std::vector<std::vector<std::uint8_t>> replies_;
  Changes changes_;
  bool restart_ = false;

  // The page header being collected and its values.
  std::vector<std::uint8_t> header_;
  bool headerUsed_ = false;  // a label was printed with header_ already
  std::optional<std::array<std::uint8_t, kMediaRecordSize>> media_;
  std::optional<std::array<std::uint8_t, 10>> printInfo_;
  std::optional<std::uint8_t> modeSettings_;
  std::optional<std::uint16_t> feed_;
  // The raster section of the label in progress.
  std::vector<std::uint8_t> raster_;
  std::uint32_t lines_ = 0;
  std::uint8_t compression_ = 0;
  bool inJob_ = false;
  std::uint32_t indexInJob_ = 0;
  // Media records not (yet) known to belong to a page header.
  std::vector<std::array<std::uint8_t, kMediaRecordSize>> pendingMedia_;
  // Model name announced in front of a transfer package.
  std::optional<std::string> announcedModel_;
};

// The value of an adjustment as the printer sends it: sign and four digits.
std::string formatAdjustment(int dots);
// The dots of "+0012" / "-0832"; nothing unless it is a sign and four digits.
std::optional<int> parseAdjustment(std::span<const std::uint8_t> text);

}  // namespace tessel::emulator
