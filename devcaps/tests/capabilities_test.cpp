/*
 * Checks answerCapability against three sample papers built from fixture records through
 * tableValuesFromHeader and buildPaperGroups. The tests cover the layout and group order of paper
 * records, scaling by device mode for papers, positions and feed lengths, the fixed answers, and
 * the error returned by a library without groups. devMode builds the 156-byte device mode that
 * scaleFrom reads, and the size field can be lowered to test the short-mode case.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "common/byte_writer.h"
#include "devcaps/capabilities.h"
#include "record_fixture.h"

namespace tessel::devcaps {
namespace {

using testing::RecordSpec;

// The buffer is always 156 bytes; only the size field claims less, which tests the size check in
// scaleFrom.
std::vector<std::uint8_t> devMode(int printQuality, int yResolution, std::uint16_t size = 156) {
  std::vector<std::uint8_t> d(156, 0);
  storeU16(d, kDevModeSizeOffset, size);
  storeU16(d, kDevModePrintQualityOffset, static_cast<std::uint16_t>(printQuality));
  storeU16(d, kDevModeYResolutionOffset, static_cast<std::uint16_t>(yResolution));
  return d;
}

// Three papers: a continuous tape (group C), a two-up label (group C) and a
// rotated die-cut label (group A) that needs its position record.
PaperGroups sampleGroups() {
  RecordSpec tape;
  tape.kind = 10;
  tape.code = 257;
  tape.length = {0, 0, 0, 0};
  tape.lengthMargin = 24;
  tape.name1 = u"62mm";
  tape.name2 = u"2.4\"";
  RecordSpec twoUp;
  // Because all 16 bits are compared, the high byte keeps this kind from matching 11.
  twoUp.kind = 11 | 0x100;  // a kind outside groups A and B
  twoUp.code = 400;
  twoUp.labelsMinusOne = 1;
  twoUp.singleLabelCode = 401;
  RecordSpec rotated;
  rotated.kind = 139;
  rotated.code = 366;
  // Flag 2 rotates the paper and flag 8 asks for its position record.
  rotated.flags = 2 | 8;
  rotated.labelsMinusOne = 2;  // group A reports one label and its own code
  rotated.singleLabelCode = 7;
  rotated.clip = {3, 4, 5, 6};
  const auto bytes = testing::records({tape, twoUp, rotated});
  // Table kinds '1' and '3', default length 1218 dots and 1524 tenths, code page 1252. The result
  // is dereferenced directly because three records always match the count 3.
  return *buildPaperGroups(tableValuesFromHeader(testing::header('1', '3', 1218, 1524)), bytes, 3, 1252);
}

int s16(std::span<const std::uint8_t> b, std::size_t at) { return static_cast<std::int16_t>(loadU16(b, at)); }

TEST(CapabilitiesTest, PaperRecordsInGroupOrderWithUntouchedTail) {
  const auto groups = sampleGroups();
  const auto dm = devMode(203, 203);
  EXPECT_EQ(answerCapability(&groups, kCapPapers, nullptr, dm.data()), 3u);
  // The 0xAB fill shows which bytes the writer leaves untouched.
  std::vector<std::uint8_t> out(3 * kPaperRecordBytes, 0xAB);
  ASSERT_EQ(answerCapability(&groups, kCapPapers, out.data(), dm.data()), 3u);

  const std::span<const std::uint8_t> all(out);
  // Group A comes first even though this paper is third in table order.
  const auto a = all.subspan(0, kPaperRecordBytes);  // the rotated label of group A comes first
  EXPECT_EQ(s16(a, 0), 366);
  EXPECT_EQ(s16(a, 2), 832);    // along = width group
  EXPECT_EQ(s16(a, 112), 1218); // across = length group
  // 0x50 is the tape flag 0x10 together with the group A flag 0x40, both set for kind 139.
  EXPECT_EQ(loadU32(a, 124), 0x50u);
  EXPECT_EQ(s16(a, 128), 366);  // own code in group A
  // Group A writes 1 even though labelsMinusOne is 2.
  EXPECT_EQ(a[130], 1);
  for (std::size_t i = 131; i < kPaperRecordBytes; ++i) EXPECT_EQ(a[i], 0xAB) << i;

  const auto tape = all.subspan(kPaperRecordBytes, kPaperRecordBytes);
  EXPECT_EQ(s16(tape, 0), 257);
  EXPECT_EQ(s16(tape, 2), 1218);  // the table's default length
  EXPECT_EQ(s16(tape, 4), 1524);
  EXPECT_EQ(s16(tape, 6), 24);
  // 1218 - 2 * 24 = 1170.
  EXPECT_EQ(s16(tape, 8), 1170);
  EXPECT_EQ(s16(tape, 10), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(tape.data() + 12), "62mm");
  EXPECT_STREQ(reinterpret_cast<const char*>(tape.data() + 62), "2.4\"");
  // Byte 49 of the field is the terminator.
  EXPECT_EQ(tape[12 + 49], 0);
  EXPECT_EQ(s16(tape, 112), 832);
  EXPECT_EQ(s16(tape, 114), 1040);
  EXPECT_EQ(s16(tape, 116), 16);
  EXPECT_EQ(s16(tape, 118), 800);
  EXPECT_EQ(s16(tape, 120), 1000);
  // 1170 * 254 / 203 = 1463 after integer division.
  EXPECT_EQ(s16(tape, 122), 1463);

  const auto twoUp = all.subspan(2 * kPaperRecordBytes, kPaperRecordBytes);
  EXPECT_EQ(s16(twoUp, 0), 400);
  // labelsMinusOne 1 sends group C to the single-label code and 2 labels per page.
  EXPECT_EQ(s16(twoUp, 128), 401);  // group C reports the single-label code
  EXPECT_EQ(twoUp[130], 2);
}

TEST(CapabilitiesTest, TwiceTheTableResolutionDoublesEveryDotValue) {
  const auto groups = sampleGroups();
  std::vector<std::uint8_t> base(3 * kPaperRecordBytes), fine(3 * kPaperRecordBytes);
  answerCapability(&groups, kCapPapers, base.data(), devMode(203, 203).data());
  // 406 is twice the table's 203 on both axes, so x and y are both 2.
  answerCapability(&groups, kCapPapers, fine.data(), devMode(406, 406).data());
  for (std::size_t p = 0; p < 3; ++p) {
    const auto b = std::span<const std::uint8_t>(base).subspan(p * kPaperRecordBytes, kPaperRecordBytes);
    const auto f = std::span<const std::uint8_t>(fine).subspan(p * kPaperRecordBytes, kPaperRecordBytes);
    // Offsets 2, 6 and 8 scale by y, and 112, 116 and 118 scale by x; tenths stay the same.
    for (std::size_t dots : {2, 6, 8, 112, 116, 118}) EXPECT_EQ(s16(f, dots), 2 * s16(b, dots)) << dots;
    for (std::size_t tenths : {4, 114, 120, 122}) EXPECT_EQ(s16(f, tenths), s16(b, tenths)) << tenths;
  }
  // Only the axis that is doubled scales; a device mode too short to hold the
  // fields scales by 1.
  std::vector<std::uint8_t> yOnly(3 * kPaperRecordBytes), shortMode(3 * kPaperRecordBytes);
  answerCapability(&groups, kCapPapers, yOnly.data(), devMode(203, 406).data());
  // A size of 64 is too short to reach the y resolution, so the output matches the 203/203 run.
  answerCapability(&groups, kCapPapers, shortMode.data(), devMode(406, 406, 64).data());
  // The tape's along value is 1218 doubled; its across value stays 832.
  EXPECT_EQ(s16(yOnly, kPaperRecordBytes + 2), 2 * 1218);
  EXPECT_EQ(s16(yOnly, kPaperRecordBytes + 112), 832);
  EXPECT_EQ(shortMode, base);

  std::vector<std::uint8_t> pos(3 * kPositionRecordBytes);
  // Print quality 406 doubles x only.
  ASSERT_EQ(answerCapability(&groups, kCapPositions, pos.data(), devMode(406, 203).data()), 3u);
  const auto r = std::span<const std::uint8_t>(pos).first(kPositionRecordBytes);
  // 0x200 for record flag 8, plus 0x1000 and 0x400 because the clip is nonzero.
  EXPECT_EQ(loadU32(r, 0), 0x1600u);
  EXPECT_EQ(loadU32(r, 4), 6u);  // left × x
  EXPECT_EQ(loadU32(r, 8), 4u);  // top × y
  EXPECT_EQ(loadU32(r, 12), 10u);
  EXPECT_EQ(loadU32(r, 16), 6u);
  // The tape has no flag 8 and a zero clip, so its flags are 0.
  EXPECT_EQ(loadU32(std::span<const std::uint8_t>(pos), kPositionRecordBytes), 0u);  // the tape: nothing
}

TEST(CapabilitiesTest, FixedAnswers) {
  const auto groups = sampleGroups();
  const auto dm = devMode(203, 203);
  struct Case {
    std::uint16_t capability;
    bool withDevMode;
    std::uint32_t result;
  };
  // Table kind and identification are answered with or without a device mode. Papers and feed
  // length count need one, and capabilities 258, 277, 280 and 0 have no answer.
  const Case cases[] = {
      {kCapTableKind, false, '3' * 256u + '1'}, {kCapTableKind, true, '3' * 256u + '1'},
      {kCapIdentification, false, kIdentificationValue}, {kCapIdentification, true, kIdentificationValue},
      {kCapFeedLengthCount, true, 2}, {kCap274, true, 0}, {kCap275, true, 0}, {kCap276, true, 1},
      {kCapPapers, false, kCapabilityError}, {kCapFeedLengthCount, false, kCapabilityError},
      {258, true, kCapabilityError}, {277, true, kCapabilityError}, {280, true, kCapabilityError},
      {0, true, kCapabilityError}};
  for (const auto& c : cases)
    EXPECT_EQ(answerCapability(&groups, c.capability, nullptr, c.withDevMode ? dm.data() : nullptr), c.result)
        << c.capability;
  // Four characters, with the first in the low byte.
  static_assert(kIdentificationValue == ('T' | '7' << 8 | '4' << 16 | '0' << 24));
}

TEST(CapabilitiesTest, FeedLengthRecords) {
  const auto groups = sampleGroups();
  std::vector<std::uint8_t> out(2 * kFeedLengthRecordBytes, 0xEE);
  // Device mode 203/406 doubles y only, which is the only axis feed lengths use.
  ASSERT_EQ(answerCapability(&groups, kCapFeedLengths, out.data(), devMode(203, 406).data()), 2u);
  const std::span<const std::uint8_t> b(out);
  EXPECT_EQ(b[0], 3);
  EXPECT_EQ(loadU16(b, 1), 48);
  EXPECT_STREQ(reinterpret_cast<const char*>(&b[3]), "3 mm");
  EXPECT_STREQ(reinterpret_cast<const char*>(&b[53]), "3 \"");
  // Each record is 103 bytes (an id byte, two dot bytes and two 50-byte texts), so byte 102 ends
  // the first inch text and byte 103 starts the next record.
  EXPECT_EQ(b[102], 0);
  EXPECT_EQ(b[103], 127);
  EXPECT_EQ(loadU16(b, 104), 2030);
  EXPECT_STREQ(reinterpret_cast<const char*>(&b[106]), "127 mm");
  EXPECT_STREQ(reinterpret_cast<const char*>(&b[156]), "5 \"");
}

// Without groups every capability returns the error, even when a device mode is given.
TEST(CapabilitiesTest, AnUnusableLibraryAnswersNothing) {
  const auto dm = devMode(203, 203);
  for (std::uint16_t c : {257, 269, 270, 278, 279})
    EXPECT_EQ(answerCapability(nullptr, c, nullptr, dm.data()), kCapabilityError) << c;
}

}  // namespace
}  // namespace tessel::devcaps
