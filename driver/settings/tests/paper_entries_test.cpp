/*
 * Checks how makePaperTable turns table records into paper entries and appends an end marker. It
 * covers rotated records swapping their width and length groups, and the media class and subclass
 * picked from the table kind and the media kind. It also checks how applyPositionAdjustments moves
 * or resizes a record, and which entry gives the width of a multi-label paper.
 */
#include <gtest/gtest.h>

#include "driver/settings/paper_lookup.h"
#include "driver/settings/paper_table.h"
#include "fixtures.h"

namespace tessel::driver {
namespace {

using testing::paperRecord;
using testing::tableHeader;

TEST(PaperEntries, CopyTheRecordAndEndWithAMarker) {
  const PaperTable t = makePaperTable(tableHeader(), {paperRecord(259, 620, 0), paperRecord(366, 1016, 1524)});
  // Two records give three entries. The last is the end marker, with number and code -1.
  ASSERT_EQ(t.entries.size(), 3u);
  const PaperEntry& e = t.entries[1];
  EXPECT_EQ(e.number(), 1);
  EXPECT_EQ(e.code(), 366);
  EXPECT_EQ(e.width(), 1016);
  EXPECT_EQ(e.printableWidth(), 986);
  EXPECT_EQ(e.widthDots(), 812);
  EXPECT_EQ(e.printableWidthDots(), 788);
  EXPECT_EQ(e.length(), 1524);
  EXPECT_EQ(e.lengthDots(), 1218);
  EXPECT_EQ(e.printableLengthDots(), 1194);
  // Across margin is width dots minus printable dots: 812 - 788 = 24. Left offset (832 - 788) / 2
  // = 22 comes from the record as built by paperRecord.
  EXPECT_EQ(e.acrossMargin(), 24);
  EXPECT_EQ(e.leftOffset(), 22);
  EXPECT_EQ(e.paperOrientation(), 1);
  EXPECT_EQ(e.record(), t.records[1]);
  EXPECT_TRUE(t.entries[0].isContinuous());
  EXPECT_EQ(t.entries[2].number(), -1);
  EXPECT_EQ(t.entries[2].code(), -1);
}

// A rotated 600 x 400 record reports 400 x 600, with every dot value taken from the length group,
// and has paper orientation 2 instead of 1.
TEST(PaperEntries, RotatedRecordExchangesTheSizeGroups) {
  QldPaperRecord r = paperRecord(300, 600, 400);
  r.setFlags(kPaperRotated);
  const PaperTable t = makePaperTable(tableHeader(), {r});
  const PaperEntry& e = t.entries[0];
  EXPECT_EQ(e.width(), 400);
  EXPECT_EQ(e.widthDots(), r.lengthDots());
  EXPECT_EQ(e.printableWidthDots(), r.printableLengthDots());
  EXPECT_EQ(e.length(), 600);
  EXPECT_EQ(e.lengthDots(), r.widthDots());
  EXPECT_EQ(e.acrossMargin(), r.lengthDots() - r.printableLengthDots());
  EXPECT_EQ(e.paperOrientation(), 2);
}

TEST(PaperEntries, MediaClassFollowsTableKindAndMediaKind) {
  struct Case {
    char headerKind;
    std::uint16_t mediaKind;
    int mediaClass, subclass;
  };
  // Each case is table kind, media kind, expected class, expected subclass. For example, kind '1'
  // with media kind 5 gives class 0 and subclass 2.
  for (const Case c : {Case{'0', 2, 1, 1}, Case{'3', 5, 1, 2}, Case{'3', 0x45, 1, 2}, Case{'1', 5, 0, 2},
                       Case{'0', 0x0A, 0, 0}}) {
    const PaperTable t = makePaperTable(tableHeader(c.headerKind), {paperRecord(259, 620, 0, c.mediaKind)});
    EXPECT_EQ(t.entries[0].mediaClass(), c.mediaClass) << c.headerKind << " " << c.mediaKind;
    EXPECT_EQ(t.entries[0].mediaSubclass(), c.subclass) << c.headerKind << " " << c.mediaKind;
  }
}

TEST(PositionAdjustments, AcrossAndAlong) {
  // Positive across adjustment widens the paper by two adjustments.
  QldPaperRecord wide = paperRecord(259, 620, 0);  // 496 dots, 472 printable, left 180, room 180
  wide.setAcrossAdjustment(8);
  applyPositionAdjustments(wide);
  // +8 adds 8 dots on each side: 496 + 16 = 512 dots and 620 + 20 = 640 tenths. The adjustment
  // value itself is kept.
  EXPECT_EQ(wide.widthDots(), 512);
  EXPECT_EQ(wide.width(), 640);
  EXPECT_EQ(wide.acrossAdjustment(), 8);

  // Negative within the room: the printable area moves away from dot 0.
  QldPaperRecord shifted = paperRecord(259, 620, 0);
  shifted.setAcrossAdjustment(-100);
  applyPositionAdjustments(shifted);
  // -100 fits in the 180-dot room. The left offset goes from 180 to 280, the room from 180 to 80,
  // and the adjustment is used up.
  EXPECT_EQ(shifted.leftOffset(), 280);
  EXPECT_EQ(shifted.shiftRoom(), 80);
  EXPECT_EQ(shifted.acrossAdjustment(), 0);

  // Beyond the room: the area sits at the far end and the rest stays.
  QldPaperRecord beyond = paperRecord(259, 620, 0);
  beyond.setAcrossAdjustment(-200);
  applyPositionAdjustments(beyond);
  // -200 can use only the 180 dots of room, so -20 is left over. The left offset becomes 180 + 180
  // = 360, which is 832 - 472.
  EXPECT_EQ(beyond.acrossAdjustment(), -20);
  EXPECT_EQ(beyond.shiftRoom(), 0);
  EXPECT_EQ(beyond.leftOffset(), 832 - 472);

  // Positive along adjustment lengthens fixed-length paper only.
  QldPaperRecord label = paperRecord(366, 1016, 1524);
  label.setAlongAdjustment(10);
  applyPositionAdjustments(label);
  // +10 adds 10 dots at each end of the label, 1218 + 20. The length in tenths is rescaled from
  // the dots with rounding to the nearest tenth.
  EXPECT_EQ(label.lengthDots(), 1238);
  EXPECT_EQ(label.length(), (1238 * 1524 * 10 / 1218 + 5) / 10);
  QldPaperRecord roll = paperRecord(259, 620, 0);
  roll.setAlongAdjustment(10);
  applyPositionAdjustments(roll);
  EXPECT_EQ(roll.lengthDots(), 0);
  EXPECT_EQ(roll.length(), 0);

  // A record without width dots does not divide by zero.
  QldPaperRecord empty;
  empty.setAcrossAdjustment(4);
  applyPositionAdjustments(empty);
  // With zero width dots, +4 still adds 8 dots.
  EXPECT_EQ(empty.widthDots(), 8);
}

TEST(PaperEntries, MultiLabelPaperReportsItsSingleLabelWidth) {
  const PaperTable t = testing::standardTable();
  const PaperEntry& twoUp = t.entries[5];
  ASSERT_EQ(twoUp.code(), 281);
  // The two-up 281 takes its width from its single label 280. An entry with no single-label code
  // answers with itself.
  EXPECT_EQ(mediaWidthEntry(t.entries, twoUp).code(), 280);
  EXPECT_EQ(mediaWidthEntry(t.entries, t.entries[0]).code(), 259);
}

}  // namespace
}  // namespace tessel::driver
