/*
 * Tests the number text conversions and the width, length and tear adjustment items. ScriptedPort
 * records each Write and replays queued replies for Read, so the tests can check command bytes,
 * read-back display, failures, disabled fields, the settled check and the ini round trip. A read
 * fails unless a queued reply has exactly the requested size.
 */
#include "utility/setting_items.h"

#include <gtest/gtest.h>

#include <deque>
#include <sstream>

#include "platform/ini_file.h"
#include "testsupport/temp_dir.h"
#include "utility/number_text.h"

namespace tessel::utility {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Records what is written; reads hand out queued replies (a read with none
// queued fails).
class ScriptedPort : public ItemPort {
 public:
  // A write is recorded even when writable is false, so the bytes of a failed write are still
  // visible.
  bool Write(std::span<const std::uint8_t> bytes) override {
    written.emplace_back(bytes.begin(), bytes.end());
    return writable;
  }
  // A size mismatch fails and leaves the reply queued for the next read.
  bool Read(std::span<std::uint8_t> buffer) override {
    if (replies.empty() || replies.front().size() != buffer.size()) return false;
    std::copy(replies.front().begin(), replies.front().end(), buffer.begin());
    replies.pop_front();
    return true;
  }
  std::vector<Bytes> written;
  std::deque<Bytes> replies;
  bool writable = true;
};

// Copies the characters without the terminating zero.
Bytes ascii(const char* s) { return Bytes(s, s + std::char_traits<char>::length(s)); }

const AdjustmentUnit kMm{203, false, '.'};
const AdjustmentUnit kInch{203, true, '.'};

// Text is scaled by 1000, rounded at the third decimal ("1.23456" gives 1235). roundScaled rounds
// halves away from zero, so 12500 gives 13 and -1500 gives -2.
TEST(NumberText, Conversions) {
  EXPECT_EQ(scaledFromText("12.5", '.'), 12500);
  EXPECT_EQ(scaledFromText("-0.25", '.'), -250);
  EXPECT_EQ(scaledFromText("7", '.'), 7000);
  EXPECT_EQ(scaledFromText("1.23456", '.'), 1235);
  EXPECT_EQ(scaledFromText("1,5", ','), 1500);
  EXPECT_EQ(scaledFromText("1x2", '.'), 12000);  // other characters are skipped
  EXPECT_GT(scaledFromText(std::string(60, '9'), '.'), 0);  // huge, but never wrapped
  EXPECT_EQ(roundScaled(12500, 3), 13);
  EXPECT_EQ(roundScaled(-1500, 3), -2);
  EXPECT_DOUBLE_EQ(roundDecimals(-0.04926, 2), -0.05);
  EXPECT_DOUBLE_EQ(millimetresToInches(150.0), 5.91);
}

// Each case checks the wire text for an entered value: 12.5 mm gives 100 dots. Width clamps at 832
// either way and length at -128 on the negative side. Texts longer than 64 bits saturate instead
// of wrapping.
TEST(AdjustmentItems, ApplyCommandsFromEnteredTexts) {
  struct Case {
    const char* text;
    bool inches;
    bool width;
    const char* wire;
  };
  const Case cases[] = {
      {"12.5", false, true, "+0100"},
      {"-150", false, true, "-0832"},   // -1199 dots clamped for the width
      {"0", false, true, "+0000"},
      {"10", false, false, "+0080"},
      {"-20", false, false, "-0128"},   // clamped for the length
      {"0.39", true, false, "+0079"},
      {"-5.91", true, true, "-0832"},
      {"92233720368547758", true, true, "+0832"},  // digits beyond 64 bits scale without overflow
      {"-92233720368547758", false, false, "-0128"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TextField field(c.text);
    const AdjustmentUnit unit = c.inches ? kInch : kMm;
    std::unique_ptr<CAdjustmentEdit> item;
    if (c.width) item = std::make_unique<CItemAdWidthEdit>(&field, unit);
    else item = std::make_unique<CItemAdLengthEdit>(&field, unit);
    // Width uses id 0x6C and length uses 0x77. Seven header bytes are followed by five ASCII
    // characters, which is why ApplySize is 12.
    Bytes expected = {0x1B, 0x69, 0x58, static_cast<std::uint8_t>(c.width ? 0x6C : 0x77), 0x32, 0x05, 0x00};
    const Bytes digits = ascii(c.wire);
    expected.insert(expected.end(), digits.begin(), digits.end());
    EXPECT_EQ(item->applyCommand(), expected);
    EXPECT_EQ(item->ApplySize(), 12u);
    // InputParam returns the entered text unchanged, not the clamped value.
    EXPECT_EQ(item->InputParam(), c.text);
  }
}

// The tear command sends the same signed byte twice, once with selector 0 and once with selector
// 1. 10 mm gives 100, and -1.25 mm gives -12 as a two's-complement byte.
TEST(AdjustmentItems, TearOffValues) {
  struct Case {
    const char* text;
    bool inches;
    std::uint8_t t;
  };
  const Case cases[] = {{"0.39", true, 99}, {"-1.25", false, static_cast<std::uint8_t>(-12)}, {"10", false, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TextField field(c.text);
    CItemAdTearEdit item(&field, c.inches ? kInch : kMm);
    EXPECT_EQ(item.applyCommand(),
              (Bytes{0x1B, 0x69, 0x55, 0x6A, 0x01, 0x00, 0x00, c.t, 0x1B, 0x69, 0x55, 0x6A, 0x01, 0x00, 0x01, c.t}));
  }
}

TEST(AdjustmentItems, QueriesShowTheValueReadBack) {
  struct Case {
    bool tear;
    AdjustmentUnit unit;
    Bytes reply;
    const char* shown;
  };
  // A width reply is id, 0x00 and a signed four-digit text: -10 shows as -1.3 mm or -0.05 inch.
  // The tear reply byte 0xF6 is also -10.
  const Bytes width = {0x6C, 0x00, '-', '0', '0', '1', '0'};
  const Case cases[] = {
      {false, kMm, width, "-1.3"},
      {false, kInch, width, "-0.05"},
      {false, {203, false, ','}, width, "-1,3"},
      {true, kMm, {0x6A, 0x00, 0xF6}, "-1.0"},
      {true, kInch, {0x6A, 0x00, 0xF6}, "-0.04"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    TextField field("0");
    std::unique_ptr<CEditItem> item;
    if (c.tear) item = std::make_unique<CItemAdTearEdit>(&field, c.unit);
    else item = std::make_unique<CItemAdWidthEdit>(&field, c.unit);
    ScriptedPort port;
    port.replies.push_back(c.reply);
    // Query writes queryCommand before reading, so the first recorded write must equal it.
    ASSERT_TRUE(item->Query(&port));
    EXPECT_EQ(port.written.front(), item->queryCommand());
    EXPECT_EQ(item->CurrentParam(), c.shown);
    EXPECT_EQ(field.text(), "0");  // shown only by ShowValue
    item->ShowValue();
    EXPECT_EQ(field.text(), c.shown);
  }
}

// A null port fails both Apply and Query. Query also fails with no reply queued or with a 5-byte
// reply where 7 are read, and Apply fails when Write fails.
TEST(AdjustmentItems, FailuresAndDisabledFields) {
  TextField field("1.0");
  CItemAdWidthEdit item(&field, kMm);
  EXPECT_FALSE(item.Apply(nullptr));
  EXPECT_FALSE(item.Query(nullptr));
  ScriptedPort port;
  EXPECT_FALSE(item.Query(&port));  // no reply
  port.replies.push_back({0x6C, 0x00, '+', '0', '0'});  // too short
  EXPECT_FALSE(item.Query(&port));
  port.writable = false;
  EXPECT_FALSE(item.Apply(&port));

  // A disabled field (second argument false) sends nothing and writes nothing, yet Apply and
  // WriteApplyCommand report success and the item counts as settled.
  TextField off("5", false);
  CItemAdLengthEdit disabled(&off, kMm);
  ScriptedPort quiet;
  EXPECT_EQ(disabled.ApplySize(), 0u);
  EXPECT_TRUE(disabled.Apply(&quiet));
  EXPECT_TRUE(quiet.written.empty());
  EXPECT_TRUE(disabled.IsSettled());
  std::ostringstream file;
  EXPECT_TRUE(disabled.WriteApplyCommand(file));
  EXPECT_TRUE(file.str().empty());
}

// Settled means the read-back, formatted as text, equals the text sent. 100 dots formats as
// "12.5", so it matches; a later reading of 0 no longer does.
TEST(AdjustmentItems, SettledOnlyWhenThePrinterKeptTheValueSent) {
  TextField field("12.5");
  CItemAdWidthEdit item(&field, kMm);
  ScriptedPort port;
  EXPECT_FALSE(item.IsSettled());  // nothing read back yet
  port.replies.push_back({0x6C, 0x00, '+', '0', '1', '0', '0'});
  ASSERT_TRUE(item.Query(&port));
  EXPECT_TRUE(item.IsSettled());  // "12.5" sent, 100 dots read back as "12.5"
  port.replies.push_back({0x6C, 0x00, '+', '0', '0', '0', '0'});
  ASSERT_TRUE(item.Query(&port));
  EXPECT_FALSE(item.IsSettled());
}

// LoadValue fails for an item with no saved entry and for an empty path. The dump prints bytes in
// uppercase hex without leading zeros, each followed by a space; -1.5 mm becomes 0xF1, which is
// -15. CurrentParam is empty because nothing was queried.
TEST(AdjustmentItems, SaveLoadAndDump) {
  testing::TempDir dir;
  const auto ini = dir / "items.ini";
  TextField field("-1.5");
  CItemAdTearEdit item(&field, kMm);
  ASSERT_TRUE(item.SaveValue(ini));
  EXPECT_NE(platform::IniFile(ini).load().text().find("[Setttings]"), std::string::npos);
  CItemAdTearEdit loaded(&field, kMm);
  ASSERT_TRUE(loaded.LoadValue(ini));
  EXPECT_EQ(loaded.SetString(), "-1.5");
  CItemAdWidthEdit absent(&field, kMm);
  EXPECT_FALSE(absent.LoadValue(ini));
  EXPECT_FALSE(absent.LoadValue(""));

  std::ostringstream out;
  ASSERT_TRUE(loaded.DumpItem(out, 1252));
  EXPECT_EQ(out.str(),
            "ItemName:AdjustTear===========\n"
            "ApplyCmd:1B 69 55 6A 1 0 0 F1 1B 69 55 6A 1 0 1 F1 \nSize:16\n"
            "GetCmd:1B 69 55 6A 0 0 0 \nSize:7\n"
            "InputParam:-1.5\nCurrentParam:\nSetString:-1.5\n");
  // WriteApplyCommand writes the raw 16 command bytes, not the hex dump.
  std::ostringstream command;
  ASSERT_TRUE(item.WriteApplyCommand(command));
  EXPECT_EQ(command.str().size(), 16u);
}

}  // namespace
}  // namespace tessel::utility
