/*
 * Checks that a geometry applied to a record reads back as the texts typed, in the same unit and
 * separator. It also checks that the edit type survives the stored nType, that fields the geometry
 * does not set stay untouched, and that details print with their unit.
 */
#include <gtest/gtest.h>

#include "sizetool/paper_record_geometry.h"

namespace tessel::sizetool {
namespace {

// Computing a record and reading its texts back gives what was typed.
TEST(PaperRecordGeometry, FieldsRoundTripThroughTheRecord) {
  struct Case {
    PaperType type;
    bool inches;
    char sep;
    PaperFields fields;
  } cases[] = {
      {PaperType::DieCut, false, '.', {u"Label 50x30", "50.0", "30.0", "3.0", "0.0", "0.0", "1.5", "1.0"}},
      {PaperType::Marked, false, ',', {u"Marks", "62,0", "40,0", "0,0", "2,0", "-3,0", "1,0", "1,5"}},
      {PaperType::Continuous, true, '.', {u"Tape", "4.00", "0.00", "0.00", "0.00", "0.00", "0.10", "0.12"}},
  };
  for (const auto& c : cases) {
    ComputeInput in;
    in.fields = c.fields;
    in.type = c.type;
    in.inches = c.inches;
    in.decimalSeparator = c.sep;
    in.paperSize = 513;
    PaperRecord r;
    r.byEnergyRank = 7;
    // A field the geometry does not set must survive applyGeometry.
    r.nCompatiblePaperSizes = "kept";
    applyGeometry(computeGeometry(in), r);
    EXPECT_EQ(editTypeOf(r), c.type);
    const PaperFields back = fieldsFromRecord(r, c.inches, c.sep);
    EXPECT_EQ(back.name, c.fields.name);
    EXPECT_EQ(back.width, c.fields.width);
    EXPECT_EQ(back.marginWidth, c.fields.marginWidth);
    EXPECT_EQ(back.marginLength, c.fields.marginLength);
    // Continuous tape stores no length, only die-cut records have a pitch to rebuild the gap, and
    // only marked records carry marks, so these fields are compared only for their own types.
    if (c.type != PaperType::Continuous) {
      EXPECT_EQ(back.length, c.fields.length);
    }
    if (c.type == PaperType::DieCut) {
      EXPECT_EQ(back.gap, c.fields.gap);
    }
    if (c.type == PaperType::Marked) {
      EXPECT_EQ(back.markWidth, c.fields.markWidth);
      EXPECT_EQ(back.markDistance, c.fields.markDistance);
      // Marked media are stored with the die-cut type; editTypeOf still found Marked through
      // reserved12.
      EXPECT_EQ(r.nType, kTypeDieCut);
    }
    EXPECT_EQ(r.nCompatiblePaperSizes, "kept");
    EXPECT_EQ(r.text(PaperText::TmfMediaID), "513");
  }
}

TEST(PaperRecordGeometry, DetailsInBothUnits) {
  PaperRecord r;
  r.nType = kTypeDieCut;
  r.nPaperWidth = 1016;
  r.nPaperLength = 508;
  r.byEnergyRank = 3;
  // 1016 tenths print 101,6 mm. In inches, 1016 × 100 / 254 = 400, printed 4.00 ".
  auto d = paperDetails(r, false, ',');
  EXPECT_EQ(d.width, "101,6 mm");
  EXPECT_EQ(d.length, "50,8 mm");
  EXPECT_EQ(d.energy, "3");
  d = paperDetails(r, true, '.');
  EXPECT_EQ(d.width, "4.00 \"");
  EXPECT_EQ(d.length, "2.00 \"");
  r.nType = kTypeContinuous;
  EXPECT_EQ(paperDetails(r, false, '.').length, "-- mm");
  EXPECT_EQ(paperDetails(r, true, '.').length, "-- \"");
}

}  // namespace
}  // namespace tessel::sizetool
