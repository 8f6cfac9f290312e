// The ten general settings of the printer as rows of the main view: their
// keys, commands and replies, the row encoder that turns the rows to apply
// into one command sequence, and the row decoder that turns the values read
// back into list selections.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessel::utility {

inline constexpr std::size_t kRowCount = 10;

enum Row : std::size_t { Command, Density, Quality, Jpeg, Clear, TestPrint, Cover, AutoOn, AutoOff, Wireless };

// Keys of the rows, in row order: configuration keys, export keys, command
// line keys.
inline constexpr std::array<std::string_view, kRowCount> kRowKeys = {
    "Command", "Density", "Quality", "Jpeg", "Clear", "TestPrint", "Cover", "AutoOn", "AutoOff", "Wireless"};

// The row of a key (exact spelling); nothing for another key.
std::optional<Row> rowOfKey(std::string_view key);

// How a row travels: a user setting (ESC i U id) answers 32 bytes with the
// value in byte 30; an extended setting (ESC i X id) answers 3 bytes with
// the value in byte 2.
enum class RowFamily { User, Extended };

struct RowSpec {
  std::string_view key;
  RowFamily family;
  std::uint8_t id;
  int firstString;  // resource string of list entry 0
  int entryCount;   // list entries
};

const RowSpec& rowSpec(std::size_t row);

std::vector<std::uint8_t> rowApplyCommand(std::size_t row, std::uint8_t value);
std::vector<std::uint8_t> rowQueryCommand(std::size_t row);
std::size_t rowReplyLength(std::size_t row);
// The value byte of a complete reply; nothing when the reply is too short.
std::optional<std::uint8_t> rowReplyValue(std::size_t row, std::span<const std::uint8_t> reply);

// One word per row: low 16 bits the list index, high 16 bits 0xFFFF when
// the row is checked (to be applied or read).
using RowValue = std::uint32_t;
using RowValues = std::array<RowValue, kRowCount>;
using ValueBytes = std::array<std::uint8_t, kRowCount>;

inline constexpr RowValue kRowChecked = 0xFFFF0000u;
inline bool isChecked(RowValue v) { return v > 0xFFFFu; }
inline std::uint16_t listIndex(RowValue v) { return static_cast<std::uint16_t>(v & 0xFFFFu); }
inline RowValue makeRowValue(bool checked, int index) {
  return (checked ? kRowChecked : 0u) | (static_cast<std::uint32_t>(index) & 0xFFFFu);
}

// The list entries of the rows as the resources give them, and the texts the
// two text-keyed rows map by.
struct RowLists {
  std::array<std::vector<std::string>, kRowCount> entries;
  std::array<std::string, 5> commandTexts;   // strings 1040 .. 1044
  std::array<std::string, 4> testPrintTexts;  // strings 1090 .. 1093

  // Entries from the string lookup: from the row's first string on, as many
  // as its count, stopping at the first string that is missing.
  static RowLists fromStrings(const std::function<std::optional<std::string>(int)>& lookup);

  // The selected entry's text; empty when the index has no entry.
  std::string entryText(std::size_t row, int index) const;
  // The index of the entry with exactly that text; -1 when there is none.
  int indexOfText(std::size_t row, std::string_view text) const;
};

// The value byte of the text-keyed rows from the selected entry's text, and
// the text that a value read back selects.
std::uint8_t commandValueOfText(const RowLists& lists, std::string_view text);
std::uint8_t testPrintValueOfText(const RowLists& lists, std::string_view text);
const std::string& commandTextOfValue(const RowLists& lists, std::uint8_t value);
const std::string& testPrintTextOfValue(const RowLists& lists, std::uint8_t value);

// The value byte a row sends for a list index.
std::uint8_t encodeRowValue(const RowLists& lists, std::size_t row, int index);
// The list index a value byte read back selects; -1 when no entry fits.
int decodeRowValue(const RowLists& lists, std::size_t row, std::uint8_t value);

struct EncodedRows {
  std::vector<std::uint8_t> sequence;  // 1B 69 61 01 and the checked rows' apply commands
  ValueBytes values{};                 // the value byte sent per row, 0 for rows not checked
};

EncodedRows encodeRows(const RowValues& rows, const RowLists& lists);

// The rows with their list indexes from the values read back; the checked
// halves stay. A value without an entry leaves the row's index as it was.
RowValues decodeRows(const ValueBytes& values, const RowValues& rows, const RowLists& lists);

}  // namespace tessel::utility
