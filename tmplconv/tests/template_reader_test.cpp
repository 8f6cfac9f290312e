/*
 * Tests TemplateReader, which reads the template's sections and keys with section and key names
 * matched without regard to case, values trimmed and quotes removed. Only the first section with a
 * given name counts. Missing keys get defaults and malformed ones get -1. Long values are cut to
 * buffer limits, and objects are read with a landscape turn when the template asks for one. Paths
 * are resolved against the template's folder, and sortKey, displayText and dateOrTimeFieldAt are
 * checked as well.
 */
#include "template_reader.h"

#include <gtest/gtest.h>

#include "content_text.h"
#include "fixtures.h"

namespace tessel::tmplconv {
namespace {

// The default path puts the template in /labels, the folder used to resolve relative paths.
TemplateReader reader(const std::string& text, const std::string& path = "/labels/t.tmf") {
  return TemplateReader(text, path);
}

TEST(TemplateReader, ReadsTemplateKeysWithTheirDefaults) {
  struct Case {
    const char* text;
    std::int32_t width, length;
  } sizes[] = {
      {"[Template]\nSize=600,0\n", 600, 0},
      {"[Template]\nSize=600\n", -1, -1},  // a pair needs both numbers
      {"[Template]\nSize=600,\n", -1, -1},
      {"[Template]\nSize= 600 , 5\n", -1, -1},  // the comma must follow the first number
      {"[Template]\nSize=-3,+7xyz\n", -3, 7},
      {"[Template]\n", 9999, 9999},
      {"[Template]\nSize=x,5\n", -1, -1},
  };
  for (const auto& c : sizes) {
    const auto r = reader(c.text);
    const auto& info = r.info();
    EXPECT_EQ(info.width, c.width) << c.text;
    EXPECT_EQ(info.length, c.length) << c.text;
  }
  // The section name is lower case and the key upper case with spaces around it; quotes of either
  // kind are removed from values.
  const auto r = reader(
                         "[template]\n TEXTNUM = 2 \nBarcodeNum=x\nPrinterID=\"9265\"\nTitle='My label'\nUnit=254\n"
                         "[Template]\nImageNum=3\n");
  const auto& info = r.info();
  EXPECT_EQ(info.textCount, 2);
  EXPECT_EQ(info.barcodeCount, -1);  // not a number
  // -1 seen as an unsigned 16-bit count gives 65535.
  EXPECT_EQ(info.barcodes(), 65535);
  EXPECT_EQ(info.barcode2DCount, 0);  // missing
  EXPECT_EQ(info.imageCount, 0);      // only the first section of a name counts
  EXPECT_EQ(info.printerId, "9265");
  EXPECT_EQ(info.title, "My label");
  EXPECT_EQ(info.unit, 254);
}

TEST(TemplateReader, MissingFileReadsAsDefaults) {
  // A file that cannot be read gives the same defaults as empty text.
  const auto r = TemplateReader::open("/nonexistent/x.tmf");
  EXPECT_EQ(r.info().textCount, 0);
  EXPECT_EQ(r.info().width, 9999);
  EXPECT_EQ(r.info().printerId, "");
}

TEST(TemplateReader, BufferLimits) {
  const std::string long300(300, '7');
  const std::string body(2000, 'x');
  const auto r = reader("[Text1]\nText=" + body + "\nObjectName=" + body + "\nAnchor=" + long300 +
                        "\nWidth=" + std::string(257, ' ') + "\n[Barcode1]\nData=" + body + "\n");
  // Text and Data values are cut to 1023 bytes, while other text keys such as ObjectName are cut
  // to 999.
  EXPECT_EQ(r.readText("Text1", "Text").size(), 1023u);
  EXPECT_EQ(r.readText("Barcode1", "Data").size(), 1023u);
  EXPECT_EQ(r.readText("Text1", "ObjectName").size(), 999u);
  EXPECT_EQ(r.readInt("Text1", "Anchor"), std::nullopt);  // 258 bytes or more: does not count
  EXPECT_EQ(r.readInt("Text1", "Missing"), 0);
}

TEST(TemplateReader, ObjectsAndTheLandscapeTurn) {
  const std::string objects =
      "[Text1]\nRect=10,20,110,60\nRotate=0\nFont=Letter Gothic\nText=Hi\n"
      "[Text2]\nRect=1,2,3,4\nRotate=90\nFont=Face,1,2,x,4,5,6,7\n"
      "[Barcode1]\nProtocol=12\nRect=10,20,110,60\n"
      "[Image1]\nImageFile=logo.bmp\n";
  const auto portrait = reader("[Template]\nSize=600,0\n" + objects);
  EXPECT_EQ(portrait.text(1).box, (Box{10, 20, 110, 60}));
  EXPECT_EQ(portrait.text(1).rotation, 0);
  EXPECT_EQ(portrait.text(1).font.face, "Letter Gothic");
  // A Font value without numbers gives all zeros; in "1,2,x,..." reading stops at x, and the later
  // numbers stay 0.
  EXPECT_EQ(portrait.text(1).font.numbers, (std::array<std::int32_t, 7>{}));
  EXPECT_EQ(portrait.text(2).font.face, "Face");
  EXPECT_EQ(portrait.text(2).font.numbers, (std::array<std::int32_t, 7>{1, 2, 0, 0, 0, 0, 0}));
  EXPECT_EQ(portrait.barcode(1).protocol, 0x12);  // hexadecimal
  EXPECT_EQ(portrait.image(1).box, (Box{9999, 9999, 9999, 9999}));

  const auto landscape = reader("[Template]\nSize=600,0\nOrientation=1\n" + objects);
  // Landscape with width 600: left = old top 20, top = 600 - 110 = 490, right = old bottom 60,
  // bottom = 600 - 10 = 590.
  EXPECT_EQ(landscape.text(1).box, (Box{20, 490, 60, 590}));
  EXPECT_EQ(landscape.text(1).rotation, 270);
  EXPECT_EQ(landscape.text(2).rotation, 0);
  EXPECT_EQ(landscape.barcode(1).box, (Box{20, 490, 60, 590}));
  // Angles advance by 270 degrees modulo 360, and an angle that is not a right angle, such as 45,
  // is treated like 0.
  for (auto [in, out] : {std::pair{180, 90}, {270, 180}, {45, 270}}) EXPECT_EQ(landscapeRotation(in), out);
}

TEST(TemplateReader, ResolvesPathsAgainstTheTemplateFolder) {
  const auto r = reader("", "/labels/set/t.tmf");
  // A relative name joins the template's folder, an absolute one is kept, and backslashes become
  // slashes.
  EXPECT_EQ(r.resolve("logo.bmp"), std::filesystem::path("/labels/set/logo.bmp"));
  EXPECT_EQ(r.resolve("/img/logo.bmp"), std::filesystem::path("/img/logo.bmp"));
  EXPECT_EQ(r.resolve("..\\img\\logo.bmp"), std::filesystem::path("../img/logo.bmp"));
}

TEST(TemplateReader, SortKeys) {
  struct Case {
    const char* name;
    std::uint16_t key;
  } cases[] = {{"", 0xFFFF},          {"Name", 0xFFFF},  {"A12", 12},     {"Item0007", 7},
               {"X12345", 2345},      {"9", 9},          {"1234567890123456789012", 6789},  // cut to 19 bytes
               {"Text12a", 0xFFFF}};
  // The key is the last four of the name's trailing digits ("X12345" gives 2345), leading zeros do
  // not count, and a name that does not end in a digit gives 0xFFFF.
  for (const auto& c : cases) EXPECT_EQ(sortKey(c.name), c.key) << c.name;
}

TEST(ContentText, DisplayTextAndNumberingFields) {
  struct Case {
    const char* content;
    const char* display;
    std::vector<std::pair<std::size_t, std::size_t>> fields;
  } cases[] = {
      {"A\\,B\\nC", "A\\,B\\nC", {}},  // escapes stay for the writers
      {"No {{Num,1,1,001,x}}!", "No 001!", {{3, 6}}},
      {"{{Num,1,1,a\\,b,x}}", "a\\,b", {{0, 4}}},  // an escaped comma is part of the value
      {"'{{'x'}}'", "{{x}}", {}},
      {"{{Num,1,1,7,'}}'}}", "7", {{0, 1}}},  // a quoted closing is skipped
      {"{{Num,1,1}}", "{{Num,1,1}}", {}},     // too few commas: kept as written
      {"{{Num,1,1,5,", "{{Num,1,1,5,", {}},   // no closing
      {"{{Num,1,1,ab,}}{{Num,2,2,cd,}}", "abcd", {{0, 2}, {2, 4}}},
      {"x{{Num,1,1,,}}", "x", {{1, 1}}},
  };
  for (const auto& c : cases) {
    const auto d = displayText(c.content, false);
    EXPECT_EQ(d.text, c.display) << c.content;
    std::vector<std::pair<std::size_t, std::size_t>> fields;
    for (const auto& f : d.fields) fields.emplace_back(f.start, f.end);
    EXPECT_EQ(fields, c.fields) << c.content;
  }
  // True only when a complete Date or Time field starts at the given offset.
  EXPECT_TRUE(dateOrTimeFieldAt("ab{{Date,yy}}", 2));
  EXPECT_TRUE(dateOrTimeFieldAt("{{Time,hh}}", 0));
  EXPECT_FALSE(dateOrTimeFieldAt("{{Date,yy", 0));
}

TEST(ContentText, ShiftJisTrailBytesAreNotEscapes) {
  // 0x83 0x5C is one katakana character whose trail byte equals a backslash.
  const std::string content = "\x83\x5C" "n{{Num,1,1,\x83\x5C,x}}";
  // With the Shift JIS flag on, the 0x5C after a lead byte stays part of the character, so
  // "\x83\x5Cn" stays three bytes and the field starts at offset 3.
  const auto d = displayText(content, true);
  EXPECT_EQ(d.text, "\x83\x5C" "n\x83\x5C");
  ASSERT_EQ(d.fields.size(), 1u);
  EXPECT_EQ(d.fields[0].start, 3u);
}

}  // namespace
}  // namespace tessel::tmplconv
