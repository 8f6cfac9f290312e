/*
 * Checks geometry computation and validation against worked values. Texts in millimetres or inches
 * become tenths of a millimetre, dots at 203 per inch, formatted texts and reserved bytes. Each
 * invalid entry is refused with a message id, a field label and a range text. input() builds the
 * ComputeInput most cases share. The validation tests compute a geometry first and pass its name,
 * marked flag and type into ValidateInput.
 */
#include <gtest/gtest.h>

#include <vector>

#include "sizetool/geometry.h"

namespace tessel::sizetool {
namespace {

// Parameters list the margins before the gap, but the fields are stored as name, width, length,
// gap, mark width, mark distance, width margin, length margin. Paper number 513 and ability 0x40F
// are fixed so stored values can be checked.
ComputeInput input(PaperType type, bool inches, std::string width, std::string length, std::string marginWidth,
                   std::string marginLength, std::string gap = "0", std::string markWidth = "0",
                   std::string markDistance = "0") {
  ComputeInput in;
  in.fields = {u"Label", width, length, gap, markWidth, markDistance, marginWidth, marginLength};
  in.type = type;
  in.inches = inches;
  in.paperSize = 513;
  in.paperAbility01 = 0x40F;
  return in;
}

TEST(Geometry, ParsesThousandthsOfTheUnit) {
  // Values are thousandths of the unit. Only the given separator counts as the point, so 12.5 with
  // ',' stops at the dot and gives 12000. A fourth decimal is dropped (1.2345 gives 1234), and
  // empty or non-digit text gives 0. Twenty nines keep only twelve digits.
  struct Case {
    const char* text;
    char sep;
    std::int64_t value;
  } cases[] = {{"12,5", ',', 12500}, {"12.5", ',', 12000}, {"12.5", '.', 12500}, {"-3.0", '.', -3000},
               {"0.125", '.', 125},  {"1.2345", '.', 1234}, {".5", '.', 500},    {"", '.', 0},
               {"abc", '.', 0},      {"104", '.', 104000},  {"99999999999999999999", '.', 999999999999000}};
  for (const auto& c : cases) EXPECT_EQ(parseThousandths(c.text, c.sep), c.value) << c.text;
  // roundShift drops three decimals, rounding half away from zero: 1500 gives 2, -1500 gives -2
  // and 1499 gives 1.
  EXPECT_EQ(roundShift(1500, 3), 2);
  EXPECT_EQ(roundShift(-1500, 3), -2);
  EXPECT_EQ(roundShift(1499, 3), 1);
}

TEST(Geometry, FourInchPaperWithTenthInchMargins) {
  // 4.00 in is 101.6 mm, stored as 1016 tenths, and 4 × 203 = 812 dots. The 2.00 in length gives
  // 508 tenths and 406 dots. The roll width of 101.6 mm rounds to 102.
  const auto g = computeGeometry(input(PaperType::DieCut, true, "4.00", "2.00", "0.10", "0.10", "0.12"));
  EXPECT_EQ(g.nPaperWidth, 1016);
  EXPECT_EQ(g.nImageAreaWidth, 965);
  EXPECT_EQ(g.nPaperWidthRes, 812);
  EXPECT_EQ(g.nImageAreaWidthRes, 771);
  EXPECT_EQ(g.wPinOffsetLeft, 30);
  EXPECT_EQ(g.wPinOffsetRight, 31);
  EXPECT_EQ(g.widthText, "4.00\"");
  EXPECT_EQ(g.lengthText, "2.00\"");
  EXPECT_EQ(g.byRollWidMm, "102");
  EXPECT_EQ(g.byHeadDivide, "0x0a");
  EXPECT_EQ(g.nPaperLength, 508);
  EXPECT_EQ(g.nPaperLengthRes, 406);
}

TEST(Geometry, HundredMillimetreContinuousTape) {
  // 100.0 mm is 3.937 in, which gives 799 dots and prints as 3.94". Less two 1.5 mm margins, the
  // image area is 97.0 mm, which is 970 tenths and 775 dots. Each margin is 11.99, rounded to 12
  // dots.
  const auto g = computeGeometry(input(PaperType::Continuous, false, "100.0", "50.0", "1.5", "1.5", "3.0"));
  EXPECT_EQ(g.nPaperWidth, 1000);
  EXPECT_EQ(g.nImageAreaWidth, 970);
  EXPECT_EQ(g.nPaperWidthRes, 799);
  EXPECT_EQ(g.nImageAreaWidthRes, 775);
  EXPECT_EQ(g.nPhysicalOffsetX, 12);
  EXPECT_EQ(g.byRollWidMm, "100");
  EXPECT_EQ(g.wPinOffsetLeft, 28);
  EXPECT_EQ(g.wPinOffsetRight, 29);
  EXPECT_EQ(g.nMaxFeed, 1500);
  EXPECT_EQ(g.nMaxLength, 30000);
  EXPECT_EQ(g.nMinLength, 254);
  EXPECT_EQ(g.lblPitchDot, 0);
  EXPECT_EQ(g.markNoChkValu, 0);
  EXPECT_EQ(g.reserved12, "12,0,0,0,0,0,0,0,0,0,0,0");
  EXPECT_EQ(g.nPaperLength, 0);  // continuous: no length
  EXPECT_EQ(g.nPaperLengthRes, 0);
  EXPECT_EQ(g.nType, 74);
  // The ability value passes through for continuous tape; the die-cut case below gets 0x400 from
  // the same 0x40F input.
  EXPECT_EQ(g.dwPaperAbility01, 0x40Fu);
  EXPECT_EQ(g.widthText, "3.94\"");
  EXPECT_EQ(g.wTmfMediaID, "513");
  EXPECT_FALSE(g.markedMedia);
}

TEST(Geometry, DieCutLabelPitchAndHeadDivide) {
  const auto g = computeGeometry(input(PaperType::DieCut, false, "50.0", "30.0", "1.5", "1.0", "3.0"));
  // 30.0 mm × 203 / 25.4 = 239.8, rounded to 240 dots.
  EXPECT_EQ(g.nPaperLengthRes, 240);
  EXPECT_EQ(g.lblPitchDot, 264);  // 24 gap dots + 240
  EXPECT_EQ(g.markNoChkValu, 12 + 175);
  EXPECT_EQ(g.reserved12, "8,0,0,0,0,0,1,0,0,0,0,0");
  EXPECT_EQ(g.dwPaperAbility01, 0x400u);
  EXPECT_EQ(g.nType, 75);
  EXPECT_EQ(g.byHeadDivide, "0x06");
  // The head divide changes above 66.0 mm, compared after conversion. 2.59 in is 65.8 mm and gives
  // 0x06, while 2.60 in is 66.04 mm and gives 0x0a.
  struct Case {
    const char* width;
    bool inches;
    const char* divide;
  } cases[] = {{"66.0", false, "0x06"}, {"66.1", false, "0x0a"}, {"2.59", true, "0x06"}, {"2.60", true, "0x0a"}};
  for (const auto& c : cases)
    EXPECT_EQ(computeGeometry(input(PaperType::DieCut, c.inches, c.width, "30", "0", "0", "3")).byHeadDivide, c.divide)
        << c.width;
}

TEST(Geometry, MarkedMediaIsStoredAsLabelWithMarkBytes) {
  // Marks of 2.0 mm and -3.0 mm become 16 and -24 dots. In reserved12, -24 appears as the bytes
  // 232,255 (0xFFE8, low byte first) and 16 as 16,0. Item 6 set to 2 is what editTypeOf reads back
  // as Marked.
  const auto g = computeGeometry(input(PaperType::Marked, false, "50.0", "40.0", "1.0", "1.5", "3.0", "2.0", "-3.0"));
  EXPECT_TRUE(g.markedMedia);
  EXPECT_EQ(g.nType, 75);
  EXPECT_EQ(g.markDistanceDots, -24);
  EXPECT_EQ(g.markWidthDots, 16);
  EXPECT_EQ(g.reserved12, "12,0,232,255,16,0,2,0,0,0,0,0");
  EXPECT_EQ(g.lblPitchDot, 0);  // only die-cut labels have a pitch
  EXPECT_EQ(g.markNoChkValu, 0);
}

TEST(Geometry, NamesAreCutWithoutSplittingCharacters) {
  auto in = input(PaperType::DieCut, false, "50", "30", "0", "0", "3");
  in.fields.name = u"新纸张新纸张新纸张";  // 18 bytes in code page 936
  in.ansiCodePage = 936;
  const auto g = computeGeometry(in);
  // szSizeMM holds at most 15 bytes; cutting after seven two-byte characters gives 14 rather than
  // splitting the eighth.
  EXPECT_EQ(g.szSizeMM.size(), 14u);
  EXPECT_EQ(g.szSizeIN, " ");
  in.fields.name = std::u16string(40, u'x');
  // A 40-unit name is cut to 31 units, the 32-unit name field less its terminator.
  EXPECT_EQ(computeGeometry(in).name.size(), 31u);
  EXPECT_EQ(computeGeometry(in).szSizeMM, std::string(15, 'x'));
}

// One expected outcome. messageId and labelId name the refusal and the field, and range is the
// allowed span shown in the chosen unit and separator.
struct ValidationCase {
  const char* what;
  PaperType type;
  bool inches;
  char sep;
  PaperFields fields;
  int messageId;  // 0: passes
  int labelId;
  const char* range;
};

TEST(Geometry, ValidatesInOrderWithRanges) {
  // The name cases use sizes that would also fail, yet report the name, so the name and duplicate
  // checks run before any size check. With a 3.0 gap the shortest label shown is 22.4; with 2.95
  // it is 22.5, a minimum between tenths shown raised.
  const ValidationCase cases[] = {
      {"label 20.0 + gap 3.0", PaperType::DieCut, false, '.', {u"A", "50.0", "20.0", "3.0", "0", "0", "1.0", "1.0"},
       1108, 1202, "\n( 22.4mm - 1000.0mm )"},
      {"comma separator", PaperType::DieCut, false, ',', {u"A", "50,0", "20,0", "3,0", "0", "0", "1,0", "1,0"}, 1108,
       1202, "\n( 22,4mm - 1000,0mm )"},
      {"mark width 1.5", PaperType::Marked, false, '.', {u"A", "50.0", "40.0", "0", "1.5", "0", "0", "0"}, 1108, 1210,
       "\n( 2.0mm - 40.0mm )"},
      {"mark before -length", PaperType::Marked, false, '.', {u"A", "50.0", "40.0", "0", "2.0", "-40.1", "0", "0"},
       1108, 1211, "\n( -40.0mm - 40.0mm )"},
      {"width too small", PaperType::Continuous, false, '.', {u"A", "11.9", "0", "0", "0", "0", "0", "0"}, 1108, 1201,
       "\n( 12.0mm - 104.0mm )"},
      {"inch width", PaperType::Continuous, true, '.', {u"A", "0.46", "0", "0", "0", "0", "0", "0"}, 1108, 1201,
       "\n( 0.47\" - 4.09\" )"},
      {"short label", PaperType::DieCut, false, '.', {u"A", "50", "5.9", "3", "0", "0", "0", "0"}, 1108, 1202,
       "\n( 6.0mm - 1000.0mm )"},
      {"short gap", PaperType::DieCut, false, '.', {u"A", "50", "30", "1.9", "0", "0", "0", "0"}, 1108, 1204,
       "\n( 2.0mm - 1000.0mm )"},
      {"negative width margin", PaperType::DieCut, false, '.', {u"A", "50", "30", "3", "0", "0", "-0.1", "0"}, 1108,
       1205, "\n( 0.0mm - 24.9mm )"},
      {"tape length margin", PaperType::Continuous, false, '.', {u"A", "50", "0", "0", "0", "0", "0", "127.1"}, 1108,
       1206, "\n( 0.0mm - 127.0mm )"},
      {"label length margin", PaperType::DieCut, false, '.', {u"A", "50", "30", "3", "0", "0", "0", "15"}, 1108, 1206,
       "\n( 0.0mm - 14.9mm )"},
      // A limit between two shown decimals is shown so that it passes itself:
      // a maximum cut down, a minimum raised.
      {"length margin of a 20.1 mm label", PaperType::DieCut, false, '.', {u"A", "50", "20.1", "5.4", "0", "0", "0", "10"},
       1108, 1206, "\n( 0.0mm - 9.9mm )"},
      {"width margin of a 50.1 mm label", PaperType::DieCut, false, '.', {u"A", "50.1", "30", "3", "0", "0", "25", "0"},
       1108, 1205, "\n( 0.0mm - 24.9mm )"},
      {"inch length margin", PaperType::DieCut, true, '.', {u"A", "2", "1.011", "0.1", "0", "0", "0", "0.5"}, 1108,
       1206, "\n( 0.00\" - 0.49\" )"},
      {"pitch minimum between decimals", PaperType::DieCut, false, '.',
       {u"A", "50", "20", "2.95", "0", "0", "0", "0"}, 1108, 1202, "\n( 22.5mm - 1000.0mm )"},
      {"mark distance of a 40.05 mm label", PaperType::Marked, false, '.',
       {u"A", "50", "40.05", "0", "2", "41", "0", "0"}, 1108, 1211, "\n( -40.0mm - 40.0mm )"},
      {"zero margins pass", PaperType::DieCut, false, '.', {u"A", "50", "30", "3", "0", "0", "0", "0"}, 0, 0, ""},
      {"empty name", PaperType::DieCut, false, '.', {u"", "5", "5", "5", "0", "0", "0", "0"}, 1108, 1209, ""},
      {"leading blank", PaperType::DieCut, false, '.', {u" A", "5", "5", "5", "0", "0", "0", "0"}, 1108, 1209, ""},
      {"existing name", PaperType::DieCut, false, '.', {u"Taken", "5", "5", "5", "0", "0", "0", "0"}, 1106, 0, ""},
  };
  // Each entry holds a millimetre name, an inch name and a paper number. Validation uses number
  // 514, so Taken collides and no entry counts as the paper itself.
  const std::vector<ListedName> list = {{u"Taken", u"Taken in", 300}, {u"Other", u"Other", 513}};
  for (const auto& c : cases) {
    ComputeInput ci;
    ci.fields = c.fields;
    ci.type = c.type;
    ci.inches = c.inches;
    ci.decimalSeparator = c.sep;
    const auto g = computeGeometry(ci);
    // Validation takes the type as computed, so a marked paper arrives with nType 75 and the
    // marked flag set.
    ValidateInput vi{c.fields, g.name, 514, g.markedMedia, static_cast<PaperType>(g.nType), c.inches, c.sep, false, list};
    const auto failure = validateGeometry(vi);
    if (c.messageId == 0) {
      EXPECT_FALSE(failure) << c.what;
      continue;
    }
    ASSERT_TRUE(failure) << c.what;
    EXPECT_EQ(failure->messageId, c.messageId) << c.what;
    EXPECT_EQ(failure->labelId, c.labelId) << c.what;
    EXPECT_EQ(failure->rangeText, c.range) << c.what;
  }
}

// Whatever digits are typed, computing stays within 64 bits (the sanitizer
// build checks) and the check refuses the field with its usual range.
TEST(Geometry, ExtremeEntriesAreRefusedWithoutOverflow) {
  // Twelve nines is the most digits the parser keeps, as the twenty-nines case shows, so these are
  // the largest possible entries.
  const std::string huge = "999999999999", negative = "-999999999999";
  struct Case {
    const char* what;
    PaperType type;
    bool inches;
    PaperFields fields;
    int labelId;
  } cases[] = {
      {"inch gap", PaperType::DieCut, true, {u"A", "2", "1", negative, "0", "0", "0", "0"}, 1204},
      {"mm gap", PaperType::DieCut, false, {u"A", "50", "30", huge, "0", "0", "0", "0"}, 1204},
      {"inch width", PaperType::Continuous, true, {u"A", huge, "0", "0", "0", "0", "0", "0"}, 1201},
      {"inch length", PaperType::Marked, true, {u"A", "2", negative, "0", huge, huge, huge, huge}, 1202},
      {"inch marks", PaperType::Marked, true, {u"A", "2", "2", "0", negative, huge, "0", "0"}, 1210},
      {"mm margins", PaperType::DieCut, false, {u"A", "50", "30", "3", "0", "0", negative, huge}, 1205},
  };
  // Each case reports the expected field even where later fields are extreme too; the inch length
  // case reports the length before its huge marks and margins.
  for (const auto& c : cases) {
    ComputeInput ci;
    ci.fields = c.fields;
    ci.type = c.type;
    ci.inches = c.inches;
    const auto g = computeGeometry(ci);
    ValidateInput vi{c.fields, g.name, 514, g.markedMedia, static_cast<PaperType>(g.nType), c.inches, '.', false, {}};
    const auto failure = validateGeometry(vi);
    ASSERT_TRUE(failure) << c.what;
    EXPECT_EQ(failure->labelId, c.labelId) << c.what;
  }
}

TEST(Geometry, EditModeMayKeepItsOwnName) {
  const std::vector<ListedName> list = {{u"Mine", u"Mine", 513}};
  PaperFields f{u"Mine", "50", "30", "3", "0", "0", "0", "0"};
  // With the edit flag set, a listed name passes when the listed number matches the paper's own,
  // 513.
  ValidateInput vi{f, u"Mine", 513, false, PaperType::DieCut, false, '.', true, list};
  EXPECT_FALSE(validateGeometry(vi));
  vi.paperSize = 514;  // an add from the edit view takes a new number
  ASSERT_TRUE(validateGeometry(vi));
  EXPECT_EQ(validateGeometry(vi)->messageId, 1106);
}

}  // namespace
}  // namespace tessel::sizetool
