/*
 * Tests the number scanners used for template values. scanDecimal and scanHex skip leading
 * whitespace, take an optional sign and stop at the first character that is not a digit, giving no
 * value when no digit is read and INT32_MAX when the value is too large. scanDecimalList reads
 * comma-separated numbers until one fails and fills the rest with a default. mulDiv rounds halves
 * away from zero.
 */
#include "scan_numbers.h"

#include <gtest/gtest.h>

namespace tessel::tmplconv {
namespace {

TEST(ScanNumbers, FollowsTheCConversions) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> decimal, hex;
  } cases[] = {
      {"12", 12, 0x12},       {"  -7x", -7, -7},     {"0x1F", 0, 0x1F},      {"abc", std::nullopt, 0xABC},
      {"", std::nullopt, std::nullopt}, {"+5", 5, 5},  {"99999999999", INT32_MAX, INT32_MAX},
      {"\t\n3", 3, 3},        {"0xg", 0, 0},
  };
  for (const auto& c : cases) {
    const auto d = scanDecimal(c.text);
    const auto h = scanHex(c.text);
    EXPECT_EQ(d ? std::optional(d->value) : std::nullopt, c.decimal) << c.text;
    EXPECT_EQ(h ? std::optional(h->value) : std::nullopt, c.hex) << c.text;
  }
}

TEST(ScanNumbers, ListsStopAtTheFirstMismatch) {
  EXPECT_EQ((scanDecimalList<2>("600,0", -1)), (std::array<std::int32_t, 2>{600, 0}));
  EXPECT_EQ((scanDecimalList<2>("600", -1)), (std::array<std::int32_t, 2>{600, -1}));
  // Once a number fails to read, every later slot gets the default, as with "1,x,3,4".
  EXPECT_EQ((scanDecimalList<2>("600 ,0", -1)), (std::array<std::int32_t, 2>{600, -1}));  // the comma must follow
  EXPECT_EQ((scanDecimalList<2>("600, 0", -1)), (std::array<std::int32_t, 2>{600, 0}));   // blanks before a number
  EXPECT_EQ((scanDecimalList<4>("1,x,3,4", -1)), (std::array<std::int32_t, 4>{1, -1, -1, -1}));
}

TEST(ScanNumbers, MulDivRoundsHalvesAwayFromZero) {
  EXPECT_EQ(mulDiv(100, 203, 203), 100);
  EXPECT_EQ(mulDiv(1, 203, 2), 102);    // 101.5
  EXPECT_EQ(mulDiv(-1, 203, 2), -102);
  // A zero divisor and a product that does not fit both give -1.
  EXPECT_EQ(mulDiv(5, 203, 0), -1);
  EXPECT_EQ(mulDiv(INT32_MAX, 203, 1), -1);
  EXPECT_EQ(mulDiv(254, 203, 254), 203);
}

}  // namespace
}  // namespace tessel::tmplconv
