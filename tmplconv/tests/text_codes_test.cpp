/*
 * Tests the text-code conversions against fixed expectations. Single-byte modes map a byte through
 * the code page, and Japanese mode reads one byte or a Shift-JIS pair and reports how many bytes
 * it used. Every Shift-JIS pair is checked against the platform converter's EUC-JP output. Display
 * codes are looked up per text code, and titles are cut to fifteen display codes.
 */
#include "text_codes.h"

#include <gtest/gtest.h>

#include "platform/code_page.h"
#include "template_lx3.h"

namespace tessel::tmplconv {
namespace {

// Only used by the display tests, where a plain ASCII byte in this mode gives a single display
// code.
const TextEncoding kMode0{CharacterMode::Single0, 1252};
const TextEncoding kJapanese{CharacterMode::Japanese, 932};

// The same byte can give different codes under different code pages, so each case carries its own
// page, including page 0.
TEST(TextCodes, SingleByteModesFollowTheCodePage) {
  struct Case {
    std::uint8_t byte;
    std::uint16_t codePage;
    std::uint16_t code;
  } cases[] = {
      {0x1F, 1252, 0x1B7F}, {'A', 1252, 0x1441}, {0x7F, 1250, 0x147F}, {0x80, 1250, 0x1720}, {0xDF, 1252, 0x1A7F},
      {0xE0, 1252, 0x1B20}, {0xFF, 1250, 0x183F}, {0xA0, 1251, 0x1540}, {0xE9, 0, 0x1629},
  };
  // All cases run in Single2 mode. Only the code page changes between them, so a failure message
  // names both the byte and the page.
  for (const auto& c : cases)
    EXPECT_EQ(textCodeOfByte(c.byte, {CharacterMode::Single2, c.codePage}), c.code) << int(c.byte) << "/" << c.codePage;
}

TEST(TextCodes, JapaneseModeBytesAndPairs) {
  struct Case {
    std::string text;
    std::uint16_t code;
    std::size_t length;
  } cases[] = {
      {"A", 0x1041, 1},         {"\x1F", 0x1B7F, 1},       {"\xA1", 0x1141, 1},      {"\xDE", 0x117E, 1},
      {"\xDF", 0x1220, 1},      {"\x81\x40", 0x2121, 2},   {"\x88\x9F", 0x3021, 2},  {"\xEA\xA4", 0x7426, 2},
      {"\xF0\x40", 0x1B7F, 2},  {"\x81\x7F", 0x1B7F, 2},   {"\x81", 0x1B7F, 1},
  };
  // The length check matters as much as the code. A lone lead byte such as "\x81" consumes one
  // byte, while a pair with a bad trail such as "\x81\x7F" consumes two, though both give 0x1B7F.
  for (const auto& c : cases) {
    std::size_t length = 0;
    EXPECT_EQ(textCode(c.text, 0, kJapanese, &length), c.code) << c.text;
    EXPECT_EQ(length, c.length) << c.text;
  }
}

// Every Shift-JIS pair that the reference converter maps into JIS X 0208
// must give that code; the pairs it refuses are unassigned cells of the same
// rows, which the arithmetic still places in the 0x21..0x7E grid.
TEST(TextCodes, ShiftJisAgreesWithTheReferenceOverTheWholeJisRange) {
  int agreed = 0;
  // Lead bytes 0x81..0x9F and 0xE0..0xEF cover the Shift-JIS double-byte range that maps onto JIS
  // X 0208 rows.
  for (int lead = 0x81; lead <= 0xEF; ++lead) {
    if (lead > 0x9F && lead < 0xE0) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      const std::uint16_t mine = shiftJisToJis(static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail));
      // These bounds are checked before the reference lookup, so pairs the converter refuses must
      // also land inside the grid.
      ASSERT_GE(mine >> 8, 0x21);
      ASSERT_LE(mine >> 8, 0x7E);
      ASSERT_GE(mine & 0xFF, 0x21);
      ASSERT_LE(mine & 0xFF, 0x7E);
      const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
      const auto euc = platform::convertCharset(pair, "SHIFT_JIS", "EUC-JP");
      if (!euc) continue;
      ASSERT_EQ(euc->size(), 2u) << std::hex << lead << " " << trail;
      // EUC-JP stores a JIS row and cell with 0x80 added to each byte, so removing it gives the
      // JIS code to compare.
      const auto reference = static_cast<std::uint16_t>(((static_cast<std::uint8_t>((*euc)[0]) - 0x80) << 8) |
                                                        (static_cast<std::uint8_t>((*euc)[1]) - 0x80));
      EXPECT_EQ(mine, reference) << std::hex << lead << " " << trail;
      ++agreed;
    }
  }
  EXPECT_EQ(agreed, 6879);  // every character of JIS X 0208
}

TEST(DisplayCodes, TablesByModeAndTitleLimit) {
  std::size_t length = 0;
  // Only the first display code is checked for these two single-byte inputs.
  EXPECT_EQ(displayCodes("\"", 0, kMode0, &length).first, 0x02);
  EXPECT_EQ(displayCodes("\xFF", 0, kMode0, &length).first, 0x13A);
  struct Case {
    std::uint16_t textCode, first, second;
  } cases[] = {
      {0x1041, 0x41, 0x20},  {0x107E, 0x11, 0x20},  {0x1141, 0xA1, 0x20}, {0x1231, 0x138, 0x20},
      {0x2121, 0x20, 0x20},  {0x2223, 0xFF, 0x20},  {0x2330, 0x30, 0x20}, {0x2421, 0xA7, 0x20},
      {0x242C, 0xB6, 0xDE},  {0x2573, 0xDD, 0x20},  {0x2574, 0xB3, 0xDE}, {0x472F, 0xA0, 0x20},
      {0x376E, 0xA2, 0x20},  {0x467C, 0xA3, 0x20},  {0x3021, 0xFE, 0x20}, {0x1B7F, 0xFE, 0x20},
  };
  for (const auto& c : cases) {
    const auto d = displayCodesOfTextCode(c.textCode);
    EXPECT_EQ(d.first, c.first) << std::hex << c.textCode;
    EXPECT_EQ(d.second, c.second) << std::hex << c.textCode;
  }

  // "Sixteen letters!" has sixteen characters, so getting fifteen codes shows that the title is
  // cut at fifteen.
  EXPECT_EQ(titleDisplayCodes("Sixteen letters!", kMode0).size(), 15u);
  // Fourteen letters and a kana with a second code: the second one has no room.
  const std::string kana = "\x82\xAA";  // hiragana "ga": 0x242C
  // 0x242C gives 0xB6 then 0xDE, per the table above. After fourteen letters only the 0xB6 fits as
  // the fifteenth code.
  EXPECT_EQ(titleDisplayCodes("ABCDEFGHIJKLMN" + kana, kJapanese).back(), 0xB6);
  const auto codes = titleDisplayCodes(kana + "A", kJapanese);
  EXPECT_EQ(codes, (std::vector<std::uint16_t>{0xB6, 0xDE, 0x41}));
}

}  // namespace
}  // namespace tessel::tmplconv
