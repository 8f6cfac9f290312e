/*
 * Tests the row table, value encoding and decoding, both command families, string list loading and
 * the command file layout. allLists supplies every string as "S<number>", so entries, commandTexts
 * and testPrintTexts are all full unless a test changes them.
 */
#include "utility/setting_rows.h"

#include <gtest/gtest.h>

#include "utility/settings_command_file.h"

namespace tessel::utility {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Every string present as "S<number>", as a resource library would give it.
RowLists allLists() {
  return RowLists::fromStrings([](int id) -> std::optional<std::string> { return "S" + std::to_string(id); });
}

// Only the given row is checked; every other row stays zero, which is unchecked.
RowValues checkedOnly(std::size_t row, int index) {
  RowValues rows{};
  rows[row] = makeRowValue(true, index);
  return rows;
}

// With no row checked the sequence is only kSelectRaster (1B 69 61 01), and every value byte stays
// zero.
TEST(SettingRows, NothingCheckedIsOnlyTheModeSwitch) {
  const auto encoded = encodeRows(RowValues{}, allLists());
  EXPECT_EQ(encoded.sequence, (Bytes{0x1B, 0x69, 0x61, 0x01}));
  EXPECT_EQ(encoded.values, ValueBytes{});
}

// Each case encodes one checked row and expects its value both in values and as the last sequence
// byte. Decoding that value must then give back the same index.
TEST(SettingRows, ValueBytesPerRowAndIndex) {
  struct Case {
    Row row;
    int index;
    std::uint8_t value;
  };
  const Case cases[] = {
      {Density, 0, 0x7B},  {Density, 5, 0x80},  {Density, 10, 0x85},
      {Quality, 0, 1},     {Quality, 1, 0},     {Clear, 0, 1},        {Clear, 1, 0},
      {Cover, 0, 1},       {Cover, 1, 0},       {Jpeg, 1, 1},         {AutoOn, 2, 2},
      {AutoOff, 6, 6},     {Wireless, 2, 2},
      // The text-keyed rows map by the entry's text: 1040..1044 -> 1 0 3 4 5,
      // 1090..1093 -> 3 2 1 0.
      {Command, 0, 1},     {Command, 1, 0},     {Command, 2, 3},      {Command, 3, 4},  {Command, 4, 5},
      {TestPrint, 0, 3},   {TestPrint, 1, 2},   {TestPrint, 2, 1},    {TestPrint, 3, 0},
  };
  const RowLists lists = allLists();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(kRowKeys[c.row]) + " index " + std::to_string(c.index));
    const auto encoded = encodeRows(checkedOnly(c.row, c.index), lists);
    EXPECT_EQ(encoded.values[c.row], c.value);
    ASSERT_GT(encoded.sequence.size(), 4u);
    EXPECT_EQ(encoded.sequence.back(), c.value);
    // And the read-back of that value selects the same entry.
    EXPECT_EQ(decodeRowValue(lists, c.row, c.value), c.index);
  }
}

TEST(SettingRows, CommandsOfBothFamilies) {
  EXPECT_EQ(rowApplyCommand(Command, 3), (Bytes{0x1B, 0x69, 0x55, 0x61, 0x00, 3}));
  EXPECT_EQ(rowQueryCommand(AutoOff), (Bytes{0x1B, 0x69, 0x55, 0x41, 0x01}));
  EXPECT_EQ(rowApplyCommand(Wireless, 2), (Bytes{0x1B, 0x69, 0x58, 0x4B, 0x32, 0x01, 0x00, 2}));
  EXPECT_EQ(rowQueryCommand(Density), (Bytes{0x1B, 0x69, 0x58, 0x65, 0x31, 0x01, 0x00}));
  // The value of a 32-byte User reply is read at byte 30; one byte short gives nullopt.
  Bytes user(32, 0);
  user[30] = 7;
  EXPECT_EQ(rowReplyValue(AutoOn, user), 7);
  EXPECT_EQ(rowReplyValue(AutoOn, Bytes(31, 0)), std::nullopt);
  EXPECT_EQ(rowReplyValue(Jpeg, Bytes{0x4A, 0, 1}), 1);
}

// 4 raster bytes, plus 3 User rows of 6 bytes, plus 7 Extended rows of 8 bytes, gives 78 bytes.
TEST(SettingRows, AllRowsCheckedMakeTheLongestSequence) {
  RowValues rows;
  rows.fill(kRowChecked);
  const auto encoded = encodeRows(rows, allLists());
  EXPECT_EQ(encoded.sequence.size(), 4u + 3 * 6 + 7 * 8);
}

// The fallbacks come from texts that match nothing: Command becomes 0 and TestPrint becomes 3.
TEST(SettingRows, UnknownTextsMapToTheFallbacks) {
  RowLists lists = allLists();
  // A "Command" entry matching none of 1040..1044 is mode 0; a "TestPrint"
  // entry matching none of 1091..1093 is 3.
  lists.entries[Command] = {"other"};
  lists.entries[TestPrint] = {"other"};
  const auto encoded = encodeRows(checkedOnly(Command, 0), lists);
  EXPECT_EQ(encoded.values[Command], 0);
  EXPECT_EQ(encodeRowValue(lists, TestPrint, 0), 3);
  // An index past the loaded entries has no text either.
  EXPECT_EQ(encodeRowValue(allLists(), Command, 9), 0);
  // Reverse: values without their own string fall back to 1041 / 1090.
  EXPECT_EQ(commandTextOfValue(allLists(), 2), "S1041");
  EXPECT_EQ(commandTextOfValue(allLists(), 200), "S1041");
  EXPECT_EQ(testPrintTextOfValue(allLists(), 9), "S1090");
}

// Density 0x7B gives index 0 and keeps its check. Jpeg 9 has no entry, so that row is unchanged.
// Quality 7 reads as index 1 with the row still unchecked. Command 5 maps to S1044, which is entry
// 4.
TEST(SettingRows, DecoderKeepsChecksAndRowsWithoutAnEntry) {
  const RowLists lists = allLists();
  RowValues rows{};
  rows[Density] = makeRowValue(true, 3);
  rows[Jpeg] = makeRowValue(false, 1);
  ValueBytes values{};
  values[Density] = 0x7B;
  values[Jpeg] = 9;      // no such entry: the row keeps its index
  values[Quality] = 7;   // anything but 1 is index 1
  values[Command] = 5;
  const RowValues out = decodeRows(values, rows, lists);
  EXPECT_EQ(out[Density], makeRowValue(true, 0));
  EXPECT_EQ(out[Jpeg], makeRowValue(false, 1));
  EXPECT_EQ(out[Quality], makeRowValue(false, 1));
  EXPECT_EQ(out[Command], makeRowValue(false, 4));
  EXPECT_EQ(decodeRowValue(lists, Density, 0x10), -1);
}

// String 1053 is missing, so Density keeps only 1050 to 1052. AutoOff (1140 to 1146) is
// unaffected.
TEST(SettingRows, ListsStopAtTheFirstMissingString) {
  const RowLists lists = RowLists::fromStrings([](int id) -> std::optional<std::string> {
    if (id == 1053) return std::nullopt;
    return "S" + std::to_string(id);
  });
  EXPECT_EQ(lists.entries[Density].size(), 3u);
  EXPECT_EQ(lists.entries[AutoOff].size(), 7u);
}

// The first eight bytes carry the series and model codes. The next eight begin with the payload
// length 24 (20 sequence bytes plus the 4-byte closing switch), and the file ends with 1B 69 61
// FF.
TEST(SettingsCommandFile, HeaderCodesLengthAndClosingSwitch) {
  const Bytes sequence(20, 0xAB);
  const Bytes file = settingsCommandFile(0x65, 0x92, sequence);
  ASSERT_EQ(file.size(), 40u);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 8), (Bytes{0x1B, 0x69, 0x55, 0x4F, 0x10, 0x65, 0x92, 0x00}));
  EXPECT_EQ(Bytes(file.begin() + 8, file.begin() + 16), (Bytes{24, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Bytes(file.end() - 4, file.end()), (Bytes{0x1B, 0x69, 0x61, 0xFF}));
}

}  // namespace
}  // namespace tessel::utility
