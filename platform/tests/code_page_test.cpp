/*
 * Tests conversion between UTF-16 and the ANSI code pages 936, 1252, 1250 and 932. It also checks
 * the error text for characters a code page cannot hold and for unknown code pages, and tests
 * UTF-8 to UTF-16 conversion with invalid input.
 */
#include <gtest/gtest.h>

#include "platform/code_page.h"

namespace tessel::platform {
namespace {

TEST(CodePage, ChineseRoundTripsThrough936) {
  const std::u16string text = u"纸张大小设置 102mm x 152mm";
  std::string error;
  auto ansi = toAnsi(text, 936, &error);
  ASSERT_TRUE(ansi) << error;
  EXPECT_EQ(ansi->substr(0, 2), "\xD6\xBD");  // 纸 in GBK
  auto back = fromAnsi(*ansi, 936, &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(*back, text);
}

TEST(CodePage, ReportsCharactersTheCodePageCannotHold) {
  std::string error;
  EXPECT_FALSE(toAnsi(u"ab纸", 1252, &error));
  // The error names the code point and its zero-based position; in ab纸 the character comes at
  // position 2.
  EXPECT_NE(error.find("U+7EB8"), std::string::npos) << error;
  EXPECT_NE(error.find("position 2"), std::string::npos) << error;
  // An unknown code page fails, and the error text names the number.
  EXPECT_FALSE(toAnsi(u"x", 4242, &error));
  EXPECT_NE(error.find("4242"), std::string::npos);
}

TEST(CodePage, WesternAndJapaneseCodePages) {
  EXPECT_EQ(toAnsi(u"€é", 1252), std::string("\x80\xE9"));
  EXPECT_EQ(toAnsi(u"Ł", 1250), std::string("\xA3"));
  EXPECT_EQ(toAnsi(u"あ", 932), std::string("\x82\xA0"));
  EXPECT_FALSE(fromAnsi("\x82", 932));  // a lone lead byte
}

TEST(CodePage, Utf8AndUtf16) {
  const std::string utf8 = "Tessel \xE7\xBA\xB8 \xF0\x9F\x98\x80";
  const std::u16string utf16 = utf8ToUtf16(utf8);
  EXPECT_EQ(utf16.size(), 11u);  // the emoji is a surrogate pair
  EXPECT_EQ(utf16ToUtf8(utf16), utf8);
  // An invalid UTF-8 byte becomes the replacement character.
  EXPECT_EQ(utf8ToUtf16("\xFF"), u"\uFFFD");
}

}  // namespace
}  // namespace tessel::platform
