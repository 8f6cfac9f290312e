/*
 * Tests writeObjectStream, which turns a template's texts, barcodes, 2D barcodes and images into a
 * sequence of 16-bit units and reports an outcome of errors, warnings and object counts. The
 * stream helper builds the template text, reads its objects, computes geometry against a one-paper
 * table, writes the stream and splits the bytes into units. Expected streams are assembled from
 * small unit lists: a text header, a font block and the character units. Helpers such as fontCode
 * and rotationCode, and the room limits that drop objects, are checked here as well.
 */
#include "object_stream.h"

#include <gtest/gtest.h>

#include "fixtures.h"

namespace tessel::tmplconv {
namespace {

using Units = std::vector<std::uint16_t>;

// The units written and the outcome of one writeObjectStream call.
struct Stream {
  Units units;
  StreamOutcome outcome;
};

// The object stream of a template (unit 203: template units are dots).
Stream stream(const std::string& objects, CharacterMode mode = CharacterMode::Single0,
              const std::vector<InstalledFont>& fonts = {}) {
  // Every input must begin with the 11 bytes "[Template]\n"; these are swapped for a Template
  // section that adds unit, size and paper keys, and the caller's keys follow in the same section.
  std::string text = objects;
  // Objects start with the Template section; the paper's band covers the label.
  text.replace(0, 11, "[Template]\nUnit=203\nSize=400,0\nPaperID=1\n");
  const TemplateReader reader(text, "/t/x.tmf");
  const auto o = TemplateObjects::read(reader);
  PaperTable papers;
  // Paper 1 matches the PaperID=1 written above, so computeGeometry finds its record.
  papers.merge(testing::paperDataFile({testing::paperRecord(1, 620, 400, 400)}));
  const auto g = computeGeometry(reader.info(), o, papers);
  ByteWriter out;
  Stream s;
  // Character mode and code page 1252 go in together with a pointer to the installed font list.
  s.outcome = writeObjectStream(out, o, g, {{mode, 1252}, &fonts});
  s.units = testing::units(out.data(), 0, out.size());
  return s;
}

// Five units that open a text object whose flags, spacing and other fields are all zero.
const Units kTextHeader = {0xF021, 0, 0, 0, 0xF022};
// The font block: size appears twice, and 7 is the code for a face that is not in the list.
Units textFont(std::uint16_t size, std::uint16_t code = 7) { return {0xF010, size, code, 0x11, 0, size, 0xF011}; }
Units concat(std::initializer_list<Units> parts) {
  Units all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Only the character units differ between modes: 'A' is 0x1441 in Single0 and 0x1041 in Japanese.
TEST(ObjectStream, TextInEachCharacterMode) {
  const std::string text = "[Template]\nTextNum=1\n[Text1]\nRect=0,0,100,50\nFont=Helsinki,0,0,0,0,0,24,0\nText=AB\n";
  EXPECT_EQ(stream(text).units, concat({kTextHeader, textFont(24), {0x1441, 0x1442}}));
  EXPECT_EQ(stream(text, CharacterMode::Japanese).units, concat({kTextHeader, textFont(24), {0x1041, 0x1042}}));
}

TEST(ObjectStream, SeparatorsOnlyBetweenObjects) {
  const auto s = stream("[Template]\nTextNum=2\nImageNum=1\n[Text1]\nText=A\n[Text2]\nText=B\n");
  // Separators go only between objects, one fewer than the objects: three objects give two, two
  // give one.
  EXPECT_EQ(std::count(s.units.begin(), s.units.end(), 0xF00F), 2);
  EXPECT_EQ(s.units.back(), 0xF025);
  const auto two = stream("[Template]\nTextNum=2\n[Text1]\nText=A\n[Text2]\nText=B\n");
  EXPECT_EQ(std::count(two.units.begin(), two.units.end(), 0xF00F), 1);
}

TEST(ObjectStream, TextHeaderFontAndAttributes) {
  const std::vector<InstalledFont> fonts = {{0x30, "Mono Face"}, {0x20, "Sans Face"}};
  const auto s = stream(
      "[Template]\nTextNum=1\n[Text1]\nRect=0,0,10,10\nRotate=90\nTextControl2=2\nLineInterval=50\nAlignment=2\n"
      "Font=Mono Face,1,1,1,0,0,40,2\nText=A\n",
      CharacterMode::Single0, fonts);
  // flags: control 3, rotation code 3 (vertical writing at 90); spacing 50% of 40 = 20 dots
  const std::uint32_t attributes = 0x11 | 4u << 8 | 3u << 13 | 2u << 15;
  // The second unit packs control 3 with rotation code 3 shifted left by three (3 | 24 = 27), the
  // fourth is the 20-dot spacing, and the attribute word is split low half first.
  EXPECT_EQ(s.units, (Units{0xF021, 3 | 3 << 3, 0, 20, 0xF022, 0xF010, 40, 3, attributes & 0xFFFF, attributes >> 16,
                            40, 0xF011, 0x1441}));
  // Neither a face missing from the list nor an unknown face gets a code of its own; both fall
  // back to 7.
  EXPECT_EQ(fontCode("Sans Face", &fonts), 7);
  EXPECT_EQ(fontCode("Letter Gothic", &fonts), 3);
  EXPECT_EQ(fontCode("Unknown", &fonts), 7);
  // Each of the four angles gets a different code with and without vertical writing.
  for (auto [rotation, plain, vertical] : {std::tuple{0, 0, 2}, {90, 2, 3}, {180, 3, 1}, {270, 1, 0}}) {
    EXPECT_EQ(rotationCode(rotation, false), plain);
    EXPECT_EQ(rotationCode(rotation, true), vertical);
  }
}

TEST(ObjectStream, TextBodyEscapesFieldsAndLineBreaks) {
  const auto body = [](const std::string& text) {
    const auto s = stream("[Template]\nTextNum=1\n[Text1]\nFont=Helsinki\nText=" + text + "\n");
    // Skips the 12 units of the text header and font block, keeping only the body.
    return Units(s.units.begin() + 12, s.units.end());
  };
  // Units that come before the first numbering field's value.
  const Units start = {0xFF11, 0x06F1, 0x1000, 0xFF15, 0x1431, 0xFF16};
  // "\," writes a comma, "\n" writes 0xF00E and then repeats the font block (size 0 here, as Font
  // has no numbers), "\q" writes nothing and "\\" writes one backslash.
  EXPECT_EQ(body("A\\,B\\nC\\q\\\\"), concat({{0x1441, 0x142C, 0x1442, 0xF00E}, textFont(0), {0x1443, 0x145C}}));
  // The field's value "001" is written as three digit units, and 0xFF12 closes the field.
  EXPECT_EQ(body("{{Num,1,1,001,x}}"), concat({start, {0x1430, 0x1430, 0x1431, 0xFF12}}));
  // A field with an empty value right after plain text adds only its end mark, with no opening
  // units.
  EXPECT_EQ(body("AB{{Num,1,1,,x}}"), (Units{0x1441, 0x1442, 0xFF12}));  // empty value at the end
  // The second field starts where the first ends: only the end of the first is marked.
  EXPECT_EQ(body("{{Num,1,1,a,}}{{Num,1,1,b,}}"), concat({start, {0x1461, 0xFF12, 0x1462, 0xFF12}}));
  // A date field becomes one unit, and the text after it ("EF") is not written.
  EXPECT_EQ(body("ABCD{{Date,yy}}EF"), (Units{0x1441, 0x1442, 0x1443, 0x1444, 0x1420}));
  EXPECT_EQ(body("{{Num,1,1,a\\nb,}}c"), concat({start, {0x1461, 0xFF12}}));  // a line break ends the text
}

struct BarcodeStream {
  Units record;  // from 0xF009
  StreamOutcome outcome;
};

// Uses a 300 by 100 rectangle and skips the same 12 header and font units, so the record begins at
// 0xF009.
BarcodeStream barcode(const std::string& keys) {
  const auto s = stream("[Template]\nBarcodeNum=1\n[Barcode1]\nRect=0,0,300,100\n" + keys + "\n");
  return {Units(s.units.begin() + 12, s.units.end()), s.outcome};
}

TEST(ObjectStream, BarcodeRecord) {
  const auto b = barcode("Protocol=8\nRemoveParentheses=1\nWidth=16\nRatio=1\nUnderChar=1\nModel=3\nExpColumn=20\n"
                         "EqualLengthBar=1\nData=12\\A");
  const std::uint32_t params = 9 | 4u << 5 | 3u << 9 | 1u << 16 | 1u << 18 | 3u << 20 | 20u << 24 | 1u << 31;
  // The 32-bit parameter word goes low unit first, followed by the height 100 from the rectangle,
  // 0xF00B, the data units and the 0xF00A end mark; the "\A" escape writes 0x000A.
  EXPECT_EQ(b.record, (Units{0xF009, params & 0xFFFF, params >> 16, 100, 0xF00B, '1', '2', 0x000A, 0xF00A}));
  EXPECT_EQ(b.outcome.error, 0);

  struct Escape {
    const char* data;
    Units units;
  } escapes[] = {{"\\\\\\,\\9\\V\\W\\a\\b\\c\\d\\x", {0x195C, 0x192C, 9, 0x1F, 0x7F, 0x86, 0x81, 0x80, 0x84, 'x'}},
                 {"a\tb", {'a', 0x20, 'b'}}};
  for (const auto& e : escapes) {
    const auto r = barcode(std::string("Protocol=1\nData=") + e.data);
    // Only the data units are compared, between the five leading record units and the end mark.
    EXPECT_EQ(Units(r.record.begin() + 5, r.record.end() - 1), e.units) << e.data;
  }
}

TEST(ObjectStream, BarcodeLimitsAndUnsupportedTypes) {
  struct Case {
    const char* protocol;
    int checkDigit;
    std::size_t length;
    int error;
  } cases[] = {
      {"0", 0, 50, 0}, {"0", 0, 51, 17}, {"0", 1, 49, 0}, {"0", 1, 50, 17}, {"1", 0, 64, 0},
      {"1", 0, 65, 17}, {"6", 0, 2, 17}, {"6", 0, 3, 0},   {"3", 1, 64, 0},  {"12", 0, 0, 17},
  };
  // Each length limit drops by one when a check digit is asked for: type 0 takes 50 bytes, or 49
  // with a check digit, and type 6 needs at least 3 bytes.
  for (const auto& c : cases) {
    const auto r = barcode(std::string("Protocol=") + c.protocol + "\nCheckDigit=" + std::to_string(c.checkDigit) +
                           "\nData=" + std::string(c.length, '7'));
    EXPECT_EQ(r.outcome.error, c.error) << c.protocol << "/" << c.length;
    // Every length error also sets the warning flag.
    EXPECT_EQ(r.outcome.warning, c.error != 0);
    EXPECT_EQ(r.record.back() == 0xF00A, c.error == 0);  // no end marker after an error
  }
  // An unsupported type gives a warning without an error, and no record is written for it.
  const auto unsupported = barcode("Protocol=9\nData=1");
  EXPECT_TRUE(unsupported.outcome.warning);
  EXPECT_EQ(unsupported.outcome.error, 0);
  EXPECT_TRUE(unsupported.record.empty());
}

TEST(ObjectStream, BarcodeHeightFollowsRotationAndLimit) {
  // Unit 3 holds the rectangle's height, 100 unrotated; at 90 degrees it holds the width, 300.
  EXPECT_EQ(barcode("Protocol=1\nData=1").record[3], 100);
  EXPECT_EQ(barcode("Protocol=1\nRotate=90\nData=1").record[3], 300);
  const auto s = stream("[Template]\nBarcodeNum=1\n[Barcode1]\nRect=0,0,2000,100\nRotate=90\nProtocol=1\nData=1\n");
  // At 90 degrees a 2000-dot-wide rectangle gives a height of 1164, not 2000.
  EXPECT_EQ(s.units[12 + 3], 1164);
}

Units record2D(const std::string& keys) {
  // Like the barcode helper, returns the units after the 12 header and font units.
  const auto s = stream("[Template]\n2DBarcodeNum=1\n[2DBarcode1]\n" + keys + "\n");
  return Units(s.units.begin() + 12, s.units.end());
}

TEST(ObjectStream, TwoDimensionalBarcodes) {
  // For type 11 the second unit grows with the data: 12 for "abc", 10 for a single byte.
  EXPECT_EQ(record2D("Protocol=11\nData=abc"), (Units{0xF11A, 12, 3, 1, 0, 0, 0, 0, 1, 0, 'a', 'b', 'c', 0xF11B}));
  EXPECT_EQ(record2D("Protocol=11\nSize=20\nModel=1\nECC=2\nData=a"),
            (Units{0xF11A, 10, 5, 2, 0, 0, 0, 0, 3, 0, 'a', 0xF11B}));
  // Type 15 splits the data at unescaped commas, puts 0x5C before each part and counts the parts
  // in the third unit (2 for "A,B"); with an escaped comma the data stays one part, and the comma
  // is written as 0x192C.
  EXPECT_EQ(record2D("Protocol=15\nData=A,B"), (Units{0xF122, 7, 2, 0, 0x5C, 'A', 0x5C, ',', 'B', 0xF123}));
  EXPECT_EQ(record2D("Protocol=15\nModel=3\nData=A\\,B"), (Units{0xF122, 6, 1, 0, 0x5C, 'A', 0x192C, 'B', 0xF123}));
  EXPECT_EQ(record2D("Protocol=10\nSize=16\nModel=5\nECC=3\nColumn=4\nRow=9\nData=x"),
            (Units{0xF11C, 11, 4, 2, 0, 0, 2, 0, 4, 9, 50, 0, 'x', 0xF11D}));
  EXPECT_EQ(record2D("Protocol=12\nModel=-1\nData=x"), (Units{0xF11E, 10, 3, 1, 0, 0, 0, 0, 0, 0, 0, 'x', 0xF11F}));
  // Numbering field units count in the length (7 per field).
  EXPECT_EQ(record2D("Protocol=12\nData={{Num,1,1,5,}}")[1], 9 + 8);
  // Type 13 is unsupported: a warning, and the stream holds nothing past the header and font
  // block.
  const auto s = stream("[Template]\n2DBarcodeNum=1\n[2DBarcode1]\nProtocol=13\nData=x\n");
  EXPECT_TRUE(s.outcome.warning);
  EXPECT_EQ(s.units.size(), 12u);  // header and font block only
}

// The model and error correction of a type 11 code are "value + 1 when that
// is small enough, else the default", for every value a template can hold.
TEST(ObjectStream, TypeElevenParametersHoldForExtremeValues) {
  struct Case {
    const char* keys;
    std::uint16_t model, ecc;
  } cases[] = {
      {"Model=2147483647\nECC=2147483647", 3, 2}, {"Model=65535\nECC=65535", 3, 2},
      {"Model=2\nECC=3", 3, 4},                    {"Model=-1\nECC=0", 0, 1},
      {"Model=-2\nECC=-2", 3, 2},                  {"Model=-2147483648\nECC=-2147483648", 3, 2},
      {"Model=99999999999999\nECC=-99999999999999", 3, 2},
  };
  for (const auto& c : cases) {
    // One data byte keeps the record at 12 units, so the model always sits at unit 3 and the error
    // correction at unit 8.
    const Units r = record2D(std::string("Protocol=11\n") + c.keys + "\nData=a");
    ASSERT_EQ(r.size(), 12u) << c.keys;
    EXPECT_EQ(r[3], c.model) << c.keys;
    EXPECT_EQ(r[8], c.ecc) << c.keys;
  }
}

TEST(ObjectStream, ObjectsWithoutRoomAreLeftOut) {
  // Empty texts take 26 bytes each with their separators; the texts' room
  // ends before the other objects' room, which still takes the image.
  const auto s = stream("[Template]\nTextNum=9000\nImageNum=1\n");
  // The text begun inside the room is counted even though it ends past it, so the count is one
  // more than the number of whole 26-byte texts that fit.
  EXPECT_EQ(s.outcome.texts, kTextRoom / 26 + 1);
  EXPECT_EQ(s.outcome.images, 1u);
  EXPECT_EQ(s.units.back(), 0xF025);
  EXPECT_LE(s.units.size() * 2, kObjectRoom + 26);  // an object begun within the room may end past it
}

}  // namespace
}  // namespace tessel::tmplconv
