// The rules of the edit and advanced views, without a toolkit.
#include <gtest/gtest.h>

#include "platform/code_page.h"
#include "sizetool/advanced_form.h"
#include "sizetool/edit_form.h"

namespace tessel::sizetool {
namespace {

// One keystroke: the field text before and after it, the unit, the locale's decimal separator, the
// field typed into and whether the form keeps the new text.
struct TypingCase {
  const char* before;
  const char* after;
  bool inches;
  char sep;
  EditField field;
  bool accepted;
};

// Every numeric field starts from before, and after is typed with the caret at its end. A refusal
// must restore before and move the caret one left, as if the last key were undone: "100.0" ->
// "100.05" has caret 6 and comes back as "100.0" with caret 5.
TEST(NumberFieldTest, TypingRulesUndoWithTheCaretOneLeft) {
  const TypingCase cases[] = {
      {"100.0", "100.05", false, '.', EditField::Width, false},  // second decimal in millimetres
      {"4.0", "4.05", true, '.', EditField::Width, true},        // two in inches
      {"4.05", "4.055", true, '.', EditField::Width, false},
      {"12345", "123456", false, '.', EditField::Width, false},  // 6 digits: beyond 9999.9
      {"1234.5", "1234.56", true, '.', EditField::Width, false}, // a seventh character
      {"12.5", "12.5.", false, '.', EditField::Width, false},    // a second separator
      {"12", "12a", false, '.', EditField::Width, false},        // a letter
      {"12", "12.", false, ',', EditField::Width, false},        // not this locale's separator
      {"12", "12,", false, ',', EditField::Width, true},
      {"", "-", false, '.', EditField::Width, false},            // only the mark distance is signed
      {"", "-", false, '.', EditField::MarkDistance, true},
      {"-3", "-3.0", false, '.', EditField::MarkDistance, true},
      {"-9999", "-99999", false, '.', EditField::MarkDistance, false},
      {"9999", "9999.9", false, '.', EditField::Gap, true},
      {"1.0", "", false, '.', EditField::Length, true},
  };
  for (const auto& c : cases) {
    EditStart start;
    start.fields.width = start.fields.markDistance = start.fields.gap = start.fields.length = c.before;
    PaperEditForm form(start, false, c.inches, c.sep, false, 1252);
    const int caret = static_cast<int>(std::string_view(c.after).size());
    const Typed t = form.type(c.field, c.after, caret);
    SCOPED_TRACE(std::string(c.before) + " -> " + c.after);
    EXPECT_EQ(t.accepted, c.accepted);
    EXPECT_EQ(t.text, c.accepted ? c.after : c.before);
    EXPECT_EQ(t.caret, c.accepted ? caret : caret - 1);
    // The form stores what type() returned, so text() must agree with it.
    EXPECT_EQ(form.text(c.field), t.text);
  }
}

// A spin steps the last decimal in the unit (0.1 mm or 0.01 inch), clamps to the field's range and
// writes with the form's separator. 4.09 inches is the 104.0 mm width maximum, so a step up stays
// put. -39.37 is the mark distance's floor.
TEST(NumberFieldTest, SpinStepsAndClampsInTheUnit) {
  struct Case {
    const char* text;
    int direction;
    bool inches;
    EditField field;
    const char* result;
  } cases[] = {
      {"50.0", 1, false, EditField::Width, "50,1"},
      {"104.0", 1, false, EditField::Width, "104,0"},   // at the maximum
      {"", -1, false, EditField::Width, "12,0"},        // empty reads 0, clamped up
      {"1.00", 1, true, EditField::Width, "1,01"},
      {"4.09", 1, true, EditField::Width, "4,09"},      // 104.0 mm in inches
      {"-39.36", -1, true, EditField::MarkDistance, "-39,37"},
      {"-39.37", -1, true, EditField::MarkDistance, "-39,37"},
      {"0.0", -1, false, EditField::MarginWidth, "0,0"},
  };
  for (const auto& c : cases) {
    EditStart start;
    std::string t = c.text;
    // The cases are written with '.', and this turns them into the ',' locale the form is built
    // with.
    for (auto& ch : t) ch = ch == '.' ? ',' : ch;
    start.fields.width = start.fields.markDistance = start.fields.marginWidth = t;
    PaperEditForm form(start, false, c.inches, ',', false, 1252);
    EXPECT_EQ(form.spin(c.field, c.direction), c.result) << c.text;
  }
}

// Hints give the field's range in the current unit and separator. Choosing the marked type raises
// the minimum length from 6,0 to 25,4 mm.
TEST(EditFormTest, HintsTypeRulesAndBitmaps) {
  EditStart start;
  PaperEditForm mm(start, false, false, ',', false, 1252);
  EXPECT_EQ(mm.widthHint(), "[ 12,0 - 104,0 ]");
  EXPECT_EQ(mm.lengthHint(), "[ 6,0 - 1000,0 ]");
  mm.setType(PaperType::Marked);
  EXPECT_EQ(mm.lengthHint(), "[ 25,4 - 1000,0 ]");
  PaperEditForm in(start, false, true, '.', false, 1252);
  EXPECT_EQ(in.widthHint(), "[ 0.47 - 4.09 ]");
  EXPECT_EQ(in.lengthHint(), "[ 0.24 - 39.37 ]");
  EXPECT_EQ(in.unit(), "\"");
  EXPECT_EQ(withUnit("101,6", false), "101,6 mm");
  EXPECT_EQ(withUnit("4.00", true), "4.00 \"");

  // Continuous paper shows no length, gap or marks. Die-cut shows length and gap, and marked shows
  // length and marks, each control with its label.
  const TypeLayout tape = typeLayout(PaperType::Continuous), label = typeLayout(PaperType::DieCut),
                   marks = typeLayout(PaperType::Marked);
  EXPECT_FALSE(tape.length || tape.gap || tape.marks || tape.lengthLabel || tape.gapLabel || tape.markLabels);
  EXPECT_TRUE(label.length && label.gap && !label.marks && label.lengthLabel && label.gapLabel && !label.markLabels);
  EXPECT_TRUE(marks.length && !marks.gap && marks.marks && marks.lengthLabel && !marks.gapLabel && marks.markLabels);

  // A mark distance of -3.0 mm: bitmap 148 for media with marks, 149 else.
  start.fields.markDistance = "-3,0";
  start.type = PaperType::Marked;
  // The mark bitmap follows both the paper type and the sign of the mark distance: -3,0 gives 148
  // when marked and 149 when die-cut, and typing 3,0 gives 147.
  PaperEditForm marked(start, true, false, ',', false, 1252);
  EXPECT_EQ(marked.markBitmap(), 148);
  EXPECT_EQ(marked.paperBitmap(), 144);
  marked.setType(PaperType::DieCut);
  EXPECT_EQ(marked.markBitmap(), 149);
  EXPECT_EQ(marked.paperBitmap(), 131);
  marked.type(EditField::MarkDistance, "3,0", 3);
  EXPECT_EQ(marked.markBitmap(), 147);
}

TEST(EditFormTest, NameChangesEnableAddUnlessTheListIsFull) {
  EditStart start;
  start.fields.name = u"Old";
  // The last argument, 936, is the code page in which the name's length is counted in bytes.
  PaperEditForm edit(start, true, false, '.', false, 936);
  EXPECT_EQ(edit.captionString(), 202);
  EXPECT_FALSE(edit.addEnabled());
  EXPECT_TRUE(edit.typeName("Olds", 4).accepted);
  EXPECT_TRUE(edit.addEnabled());
  // 31 bytes in the ANSI code page: 15 Chinese characters are 30 bytes.
  const std::string fifteen = "纸纸纸纸纸纸纸纸纸纸纸纸纸纸纸";
  EXPECT_TRUE(edit.typeName(fifteen + "a", 16).accepted);
  // The caret counts characters, not bytes: the refused 17-character text puts the caret back at
  // 16.
  const Typed t = edit.typeName(fifteen + "ab", 17);
  EXPECT_FALSE(t.accepted);
  EXPECT_EQ(t.text, fifteen + "a");
  EXPECT_EQ(t.caret, 16);
  // A sixteenth two-byte character also makes 32 bytes and is refused.
  EXPECT_FALSE(edit.typeName(fifteen + "纸", 16).accepted);

  // With the fifth argument set, the caption becomes 201 and Add stays disabled even after the
  // name changes.
  PaperEditForm full(start, false, false, '.', true, 936);
  EXPECT_EQ(full.captionString(), 201);
  full.typeName("New", 3);
  EXPECT_FALSE(full.addEnabled());
}

// The record's offset units are an eighth of a millimetre: -12 shows as -1.5, and an after-feed
// text of 16 shows a tear bar of 2.0. An energy rank of 14 is shown at index 10. The inch shift
// hint of 5.91 is 150 mm.
TEST(AdvancedFormTest, ShiftsTearBarAndEnergyRankIntoTheRecord) {
  PaperRecord r;
  r.byEnergyRank = 14;
  r.nVirtualOffsetX = -12;
  r.text(PaperText::AfterFeedPlus) = "16";
  AdvancedForm form(r, false, '.');
  EXPECT_EQ(form.energyIndex(), 10);
  EXPECT_EQ(form.text(AdvancedField::ShiftWidth), "-1.5");
  EXPECT_EQ(form.text(AdvancedField::TearBar), "2.0");
  EXPECT_EQ(form.shiftHint(), "[ -150.0 - 150.0 ]");
  EXPECT_EQ(AdvancedForm(r, true, '.').shiftHint(), "[ -5.91 - 5.91 ]");

  struct Case {
    const char* width;
    const char* length;
    const char* tear;
    int x, y;
    const char* after;
  } cases[] = {{"1.5", "0", "0", 12, 0, "0"}, {"-1.5", "3.0", "-10.0", -12, 24, "-80"}, {"150.0", "-150.0", "10.0", 1199, -1199, "80"}};
  for (const auto& c : cases) {
    AdvancedForm f(r, false, '.');
    EXPECT_TRUE(f.type(AdvancedField::ShiftWidth, c.width, 1).accepted);
    EXPECT_TRUE(f.type(AdvancedField::ShiftLength, c.length, 1).accepted);
    EXPECT_TRUE(f.type(AdvancedField::TearBar, c.tear, 1).accepted);
    // An empty result means every field is in range. ASSERT stops the case so applyTo() is never
    // checked after a failure.
    ASSERT_FALSE(f.validate()) << c.width;
    PaperRecord out = r;
    f.applyTo(out);
    EXPECT_EQ(out.nVirtualOffsetX, c.x);
    EXPECT_EQ(out.nVirtualOffsetY, c.y);
    EXPECT_EQ(out.text(PaperText::DieStartRevPlus), std::to_string(c.x));
    EXPECT_EQ(out.text(PaperText::DieStartFwdPlus), std::to_string(c.y));
    EXPECT_EQ(out.text(PaperText::AfterFeedPlus), c.after);
    // applyTo() writes back the rank from the index the form read (10), not the record's original
    // 14.
    EXPECT_EQ(out.byEnergyRank, 10);
  }
}

// Each failure carries the field's label string and a range line that starts with a newline. A bad
// width is reported ahead of a bad tear bar, whose range is ±10.0 mm or ±0.39 inches.
TEST(AdvancedFormTest, ChecksInOrderWithLabelAndRange) {
  struct Case {
    bool inches;
    const char *width, *length, *tear;
    int label;
    const char* range;
  } cases[] = {
      {false, "10.1", "0", "10.1", 1216, "\n( -10.0mm - 10.0mm )"},
      {false, "150.1", "999.9", "99.0", 1207, "\n( -150.0mm - 150.0mm )"},
      {false, "0", "-150.1", "0", 1208, "\n( -150.0mm - 150.0mm )"},
      {true, "0", "0", "0.40", 1216, "\n( -0.39\" - 0.39\" )"},
      {true, "5.92", "0", "0", 1207, "\n( -5.91\" - 5.91\" )"},
  };
  for (const auto& c : cases) {
    AdvancedForm f(PaperRecord{}, c.inches, '.');
    f.type(AdvancedField::ShiftWidth, c.width, 1);
    f.type(AdvancedField::ShiftLength, c.length, 1);
    f.type(AdvancedField::TearBar, c.tear, 1);
    const auto failure = f.validate();
    ASSERT_TRUE(failure) << c.width;
    EXPECT_EQ(failure->labelId, c.label);
    EXPECT_EQ(failure->rangeText, c.range);
  }
  // Beyond 999.9 cannot be typed at all.
  AdvancedForm f(PaperRecord{}, false, '.');
  EXPECT_FALSE(f.type(AdvancedField::TearBar, "1000", 4).accepted);
  EXPECT_TRUE(f.type(AdvancedField::TearBar, "-999.9", 6).accepted);
}

}  // namespace
}  // namespace tessel::sizetool
