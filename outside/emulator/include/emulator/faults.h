// Faults that the emulated printer shows on request, so that the host side
// can be tested against a printer that misbehaves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace tessel::emulator {

struct Faults {
  // Replies: how many of the next replies are left out (-1: every one).
  int noAnswer = 0;
  // Every reply loses this many bytes at its end.
  std::size_t shortAnswerBy = 0;
  // Every reply is written in this many pieces, `splitGapMs` apart (0 or 1: whole).
  std::size_t splitPieces = 0;
  int splitGapMs = 50;
  // The status block reports another model code: this one, or the printer's
  // own plus one when none is given.
  bool otherModel = false;
  std::optional<std::uint8_t> otherModelCode;
  // Settings that are acknowledged but not kept (keys of printerSettingNames(); "*" for all).
  std::set<std::string> notSticky;
  // The line moves bytes at this rate in both directions (bits per second, 10 bits a byte; 0: full speed).
  unsigned slowLineBaud = 0;
  // The port stops reading after this many more bytes.
  std::optional<std::size_t> stopReadingAfter;

  bool settingSticks(std::string_view key) const { return !notSticky.contains("*") && !notSticky.contains(std::string(key)); }
};

// Adds one fault given as text: "no-answer[=N]", "short-answer[=N]",
// "split-answer[=PIECES]", "split-gap=MS", "other-model[=CODE]",
// "not-sticky[=KEY,KEY...]", "slow-line=BAUD", "stop-reading[=AFTER_BYTES]".
// False (with `error`) for an unknown fault or a bad value.
bool addFault(Faults& faults, std::string_view faultText, std::string* error);

// The names that "not-sticky" accepts: the ten setting keys, the three
// adjustments and the Bluetooth values.
const std::set<std::string>& printerSettingNames();

}  // namespace tessel::emulator
