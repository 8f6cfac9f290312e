/*
 * Tests sectionDocument. It copies the text of the first section whose name matches without regard
 * to case, up to the next header, blank and "0" lines included. An absent name gives an empty
 * document.
 */
#include <gtest/gtest.h>

#include "platform/ini_file.h"

namespace tessel::platform {
namespace {

TEST(IniSectionDocument, HoldsTheFirstSectionOfThatNameOnly) {
  const IniDocument doc("[A]\r\nk=1\r\n[b]\r\nk=2\r\nx = y \r\n0\r\n\r\n[B]\r\nk=3\r\n[C]\r\nk=4");
  const IniDocument b = doc.sectionDocument("B");
  EXPECT_EQ(b.text(), "[b]\r\nk=2\r\nx = y \r\n0\r\n\r\n");
  EXPECT_EQ(b.get("B", "k"), "2");
  EXPECT_EQ(b.get("b", "X"), "y");
  EXPECT_FALSE(b.get("A", "k"));
  EXPECT_EQ(doc.sectionDocument("c").get("C", "k"), "4");  // last section, no line end
  EXPECT_TRUE(doc.sectionDocument("D").text().empty());
}

}  // namespace
}  // namespace tessel::platform
