/*
 * Describes ten printer setting rows and turns each between a list index shown to the user and the
 * value byte the printer uses. Each row has a spec with its family (User or Extended), a command
 * id byte, its first string number and an entry count. Command and query bytes and the position of
 * the value in a reply all depend on the family. RowLists::fromStrings must build the display
 * lists first, because Command and TestPrint map by entry text. encodeRows builds the apply
 * sequence for checked rows, and decodeRows writes read-back values into the low half of each row
 * value.
 */
#include "utility/setting_rows.h"

#include "common/printer_commands.h"

namespace tessel::utility {
namespace {

constexpr std::uint8_t kUser = 0x55;      // 'U'
constexpr std::uint8_t kExtended = 0x58;  // 'X'
// Density sends its list index plus this base, so index 5 is 0x80 and index 10 is 0x85.
constexpr std::uint8_t kDensityBase = 0x7B;

// Each entry holds the key, family, id byte (the fourth command byte), first string number and
// entry count. A row is looked up by its position here, so this order is the order the Row
// constants index.
constexpr std::array<RowSpec, kRowCount> kRows = {{
    {"Command", RowFamily::User, 0x61, 1040, 5},
    {"Density", RowFamily::Extended, 0x65, 1050, 11},
    {"Quality", RowFamily::Extended, 0x71, 1151, 2},
    {"Jpeg", RowFamily::Extended, 0x4A, 1070, 2},
    {"Clear", RowFamily::Extended, 0x73, 1080, 2},
    {"TestPrint", RowFamily::Extended, 0x6F, 1090, 4},
    {"Cover", RowFamily::Extended, 0x74, 1210, 2},
    {"AutoOn", RowFamily::User, 0x70, 1130, 3},
    {"AutoOff", RowFamily::User, 0x41, 1140, 7},
    {"Wireless", RowFamily::Extended, 0x4B, 1190, 3},
}};

// Value bytes of "Command" for strings 1040 .. 1044, and of "TestPrint" for
// strings 1090 .. 1093.
constexpr std::array<std::uint8_t, 5> kCommandValues = {1, 0, 3, 4, 5};
// Index 0 is never matched by testPrintValueOfText; its value 3 equals that function's fallback.
constexpr std::array<std::uint8_t, 4> kTestPrintValues = {3, 2, 1, 0};

// Rows whose list index 0 is the value 1 and index 1 the value 0.
bool inverted(std::size_t row) { return row == Quality || row == Clear || row == Cover; }

}  // namespace

// Linear, case-sensitive exact match against kRowKeys; an unknown key gives nullopt.
std::optional<Row> rowOfKey(std::string_view key) {
  for (std::size_t i = 0; i < kRowCount; ++i)
    if (kRowKeys[i] == key) return static_cast<Row>(i);
  return std::nullopt;
}

// Every row function goes through here, so a row at or past kRowCount throws std::out_of_range
// from at().
const RowSpec& rowSpec(std::size_t row) { return kRows.at(row); }

// A User command is 6 bytes and an Extended one is 8 ('2', 0x01, 0x00 before the value). In both,
// the value is the last byte, so Command with value 3 gives 1B 69 55 61 00 03.
std::vector<std::uint8_t> rowApplyCommand(std::size_t row, std::uint8_t value) {
  const RowSpec& s = rowSpec(row);
  if (s.family == RowFamily::User) return {cmd::kEsc, cmd::kCommandPrefix, kUser, s.id, 0x00, value};
  return {cmd::kEsc, cmd::kCommandPrefix, kExtended, s.id, '2', 0x01, 0x00, value};
}

// A User query ends in 0x01 after the id; an Extended query carries '1', 0x01, 0x00.
std::vector<std::uint8_t> rowQueryCommand(std::size_t row) {
  const RowSpec& s = rowSpec(row);
  if (s.family == RowFamily::User) return {cmd::kEsc, cmd::kCommandPrefix, kUser, s.id, 0x01};
  return {cmd::kEsc, cmd::kCommandPrefix, kExtended, s.id, '1', 0x01, 0x00};
}

// Callers must read exactly this many bytes: 32 for a User reply, 3 for an Extended one.
std::size_t rowReplyLength(std::size_t row) { return rowSpec(row).family == RowFamily::User ? 32 : 3; }

// The value sits at byte 30 of a User reply or byte 2 of an Extended one (after the id and 0x00).
// A shorter reply gives nullopt, and extra bytes are ignored.
std::optional<std::uint8_t> rowReplyValue(std::size_t row, std::span<const std::uint8_t> reply) {
  const std::size_t at = rowSpec(row).family == RowFamily::User ? 30 : 2;
  if (reply.size() < rowReplyLength(row)) return std::nullopt;
  return reply[at];
}

// Each row takes strings firstString to firstString+entryCount-1 and stops at the first missing
// one, so one gap drops all later entries of that row.
RowLists RowLists::fromStrings(const std::function<std::optional<std::string>(int)>& lookup) {
  RowLists lists;
  for (std::size_t r = 0; r < kRowCount; ++r) {
    const RowSpec& s = rowSpec(r);
    for (int k = 0; k < s.entryCount; ++k) {
      auto text = lookup(s.firstString + k);
      if (!text) break;
      lists.entries[r].push_back(std::move(*text));
    }
  }
  // These are kept apart from entries so the text-keyed rows always compare against the fixed
  // strings 1040.. and 1090..; a missing string becomes empty.
  for (std::size_t k = 0; k < lists.commandTexts.size(); ++k)
    lists.commandTexts[k] = lookup(1040 + static_cast<int>(k)).value_or("");
  for (std::size_t k = 0; k < lists.testPrintTexts.size(); ++k)
    lists.testPrintTexts[k] = lookup(1090 + static_cast<int>(k)).value_or("");
  return lists;
}

// An index outside the loaded list gives an empty string; a bad row throws from at().
std::string RowLists::entryText(std::size_t row, int index) const {
  const auto& list = entries.at(row);
  if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return {};
  return list[static_cast<std::size_t>(index)];
}

// Returns the first matching position, or -1 when no entry has this text.
int RowLists::indexOfText(std::size_t row, std::string_view text) const {
  const auto& list = entries.at(row);
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i] == text) return static_cast<int>(i);
  return -1;
}

// The first commandTexts match picks the value from kCommandValues, so S1042 gives 3. Text
// matching none gives 0.
std::uint8_t commandValueOfText(const RowLists& lists, std::string_view text) {
  for (std::size_t k = 0; k < lists.commandTexts.size(); ++k)
    if (lists.commandTexts[k] == text) return kCommandValues[k];
  return 0;
}

std::uint8_t testPrintValueOfText(const RowLists& lists, std::string_view text) {
  // 1093, 1092, 1091 map to 0, 1, 2; any other text (normally 1090) to 3.
  for (std::size_t k = 1; k < lists.testPrintTexts.size(); ++k)
    if (lists.testPrintTexts[k] == text) return kTestPrintValues[k];
  return 3;
}

// The inverse of kCommandValues; values with no string of their own (2, or above 5) select
// commandTexts[1], the text of value 0. The returned reference lives in lists.
const std::string& commandTextOfValue(const RowLists& lists, std::uint8_t value) {
  switch (value) {
    case 1: return lists.commandTexts[0];
    case 3: return lists.commandTexts[2];
    case 4: return lists.commandTexts[3];
    case 5: return lists.commandTexts[4];
    default: return lists.commandTexts[1];
  }
}

// 0, 1 and 2 select strings 1093, 1092 and 1091. Any other value selects string 1090.
const std::string& testPrintTextOfValue(const RowLists& lists, std::uint8_t value) {
  switch (value) {
    case 0: return lists.testPrintTexts[3];
    case 1: return lists.testPrintTexts[2];
    case 2: return lists.testPrintTexts[1];
    default: return lists.testPrintTexts[0];
  }
}

// Density index 5 gives 5 + 0x7B = 0x80. The inverted rows give 1 for index 0 and 0 for every
// other index. Other rows send the index itself, truncated to a byte.
std::uint8_t encodeRowValue(const RowLists& lists, std::size_t row, int index) {
  switch (row) {
    case Command: return commandValueOfText(lists, lists.entryText(row, index));
    case TestPrint: return testPrintValueOfText(lists, lists.entryText(row, index));
    case Density: return static_cast<std::uint8_t>(index + kDensityBase);
    default: return inverted(row) ? (index == 0 ? 1 : 0) : static_cast<std::uint8_t>(index);
  }
}

// Returns the list index for a read-back value, or -1. Command and TestPrint go value to fixed
// text to entry position, so they give -1 when the entries hold no such text.
int decodeRowValue(const RowLists& lists, std::size_t row, std::uint8_t value) {
  int index = 0;
  switch (row) {
    case Command: return lists.indexOfText(row, commandTextOfValue(lists, value));
    case TestPrint: return lists.indexOfText(row, testPrintTextOfValue(lists, value));
    // A value below the base goes negative, for example 0x10 gives -107, and the range check below
    // turns it into -1.
    case Density: index = static_cast<int>(value) - kDensityBase; break;
    // For the inverted rows, any value other than 1 reads as index 1.
    default: index = inverted(row) ? (value == 1 ? 0 : 1) : value; break;
  }
  // A value the list has no entry for selects nothing.
  if (index < 0 || static_cast<std::size_t>(index) >= lists.entries.at(row).size()) return -1;
  return index;
}

// The sequence always begins with kSelectRaster, then adds one apply command per checked row in
// row order. values is written only for checked rows.
EncodedRows encodeRows(const RowValues& rows, const RowLists& lists) {
  EncodedRows out;
  out.sequence.assign(cmd::kSelectRaster.begin(), cmd::kSelectRaster.end());
  for (std::size_t r = 0; r < kRowCount; ++r) {
    if (!isChecked(rows[r])) continue;
    const std::uint8_t v = encodeRowValue(lists, r, listIndex(rows[r]));
    const auto command = rowApplyCommand(r, v);
    out.sequence.insert(out.sequence.end(), command.begin(), command.end());
    out.values[r] = v;
  }
  return out;
}

// Decodes every row, checked or not. A row whose value has no entry keeps its old value unchanged.
RowValues decodeRows(const ValueBytes& values, const RowValues& rows, const RowLists& lists) {
  RowValues out = rows;
  for (std::size_t r = 0; r < kRowCount; ++r) {
    const int index = decodeRowValue(lists, r, values[r]);
    // The high 16 bits (the check state) are kept, and only the index in the low half is replaced:
    // Density checked at 3 with value 0x7B becomes checked at 0.
    if (index >= 0) out[r] = (rows[r] & 0xFFFF0000u) | static_cast<std::uint32_t>(index);
  }
  return out;
}

}  // namespace tessel::utility
