/*
 * Checks how 252-byte kind-1 paper records turn into summaries, positions and groups. Each test
 * builds record bytes from a RecordSpec through the fixture, views them as a fixed 252-byte span
 * and hands them to summarise, positionOf, groupOf or buildPaperGroups. Table values come from a
 * header or are left at their defaults. summaryOf folds the build and the summary into one call,
 * at code page 1252 unless told otherwise. The last test checks ansiName, which narrows UTF-16
 * names into a byte field of a given size.
 */
#include <gtest/gtest.h>

#include "devcaps/paper_groups.h"
#include "record_fixture.h"

namespace tessel::devcaps {
namespace {

using testing::RecordSpec;

// Only the first 252 bytes of the built record are viewed, which is exactly one record.
PaperSummary summaryOf(const RecordSpec& spec, const TableValues& table = {}, unsigned codePage = 1252) {
  const auto b = testing::record(spec);
  return summarise(std::span<const std::uint8_t, 252>(b.data(), 252), table, codePage);
}

TEST(PaperGroupsTest, HeaderReplacesTheDefaultsButNotWithZeroResolutions) {
  // The header asks for 406 by 0 dpi: each nonzero field replaces its default, while the zero y
  // resolution does not.
  const TableValues t = tableValuesFromHeader(testing::header('1', '3', 1000, 1250, 406, 0));
  EXPECT_EQ(t.kind1, '1');
  EXPECT_EQ(t.kind2, '3');
  EXPECT_EQ(t.defaultLengthDots, 1000);
  EXPECT_EQ(t.defaultLengthTenths, 1250);
  EXPECT_EQ(t.xResolution, 406);
  EXPECT_EQ(t.yResolution, 203);  // a zero divisor keeps the default
}

TEST(PaperGroupsTest, AcrossIsTheWidthGroupUnlessTheRecordIsRotated) {
  RecordSpec die;  // 104 x 152 mm die-cut label
  const auto plain = summaryOf(die);
  EXPECT_EQ(plain.acrossDots, 832);
  EXPECT_EQ(plain.acrossTenths, 1040);
  EXPECT_EQ(plain.acrossPrintableDots, 800);
  EXPECT_EQ(plain.acrossPrintableTenths, 1000);
  EXPECT_EQ(plain.acrossMarginDots, 16);
  EXPECT_EQ(plain.alongDots, 1218);
  EXPECT_EQ(plain.alongTenths, 1524);
  EXPECT_EQ(plain.alongPrintableDots, 1188);
  EXPECT_EQ(plain.alongPrintableTenths, 1486);
  EXPECT_EQ(plain.alongMarginDots, 15);
  EXPECT_EQ(plain.name1, "102mm x 152mm");
  EXPECT_EQ(plain.name2, "4\" x 6\"");

  // Record flag 2 swaps the two groups: the length values and their 15-dot margin become the
  // across group, and the width values with their 16-dot margin become the along group.
  die.flags = 2;
  const auto rotated = summaryOf(die);
  EXPECT_EQ(rotated.acrossDots, 1218);
  EXPECT_EQ(rotated.acrossPrintableTenths, 1486);
  EXPECT_EQ(rotated.acrossMarginDots, 15);
  EXPECT_EQ(rotated.alongDots, 832);
  EXPECT_EQ(rotated.alongPrintableDots, 800);
  EXPECT_EQ(rotated.alongMarginDots, 16);
}

TEST(PaperGroupsTest, ContinuousPaperTakesTheTableDefaultLength) {
  RecordSpec tape;
  tape.kind = 10;
  tape.length = {0, 0, 0, 0};
  tape.lengthMargin = 24;
  TableValues table;  // 1218 dots, 1524 tenths, 203 dpi
  const auto s = summaryOf(tape, table);
  EXPECT_EQ(s.alongDots, 1218);
  EXPECT_EQ(s.alongTenths, 1524);
  // With the length group all zero, the table's 1218 dots are used and the 24-dot margin comes off
  // both ends: 1218 - 48 = 1170.
  EXPECT_EQ(s.alongPrintableDots, 1218 - 48);
  // Printable tenths follow from printable dots at 203 dpi: 1170 * 254 / 203 = 297180 / 203.
  EXPECT_EQ(s.alongPrintableTenths, 1170 * 254 / 203);  // 1463, truncated

  // Only the zero values are replaced.
  tape.length = {0, 900, 0, 700};
  const auto partial = summaryOf(tape, table);
  EXPECT_EQ(partial.alongDots, 1218);
  EXPECT_EQ(partial.alongPrintableTenths, 900);
  // The record's 900 printable tenths and 700 printable dots stand as given instead of being
  // derived from the default length and the margin.
  EXPECT_EQ(partial.alongPrintableDots, 700);
}

TEST(PaperGroupsTest, FlagsAndGroupsByMediaKind) {
  struct Case {
    std::uint16_t kind;
    GroupId group;
    std::uint32_t flags;
  };
  // Kind 0x14B has the same low byte as 75 yet gets no flags, so the whole 16-bit kind is looked
  // at.
  const Case cases[] = {{138, GroupId::A, 0x40}, {139, GroupId::A, 0x50}, {8, GroupId::B, 0x10},
                        {11, GroupId::B, 0x10},  {75, GroupId::C, 0x10},  {10, GroupId::C, 0},
                        {0x4B + 0x100, GroupId::C, 0}};
  for (const auto& c : cases) {
    RecordSpec r;
    r.kind = c.kind;
    EXPECT_EQ(groupOf(c.kind), c.group) << c.kind;
    EXPECT_EQ(summaryOf(r).flags, c.flags) << c.kind;
  }
}

TEST(PaperGroupsTest, MultiLabelPaperReportsItsSingleLabelCode) {
  RecordSpec twoUp;
  twoUp.code = 400;
  // The record holds labels per page minus one, so 1 means two labels, which makes the
  // single-label code the one to report.
  twoUp.labelsMinusOne = 1;
  twoUp.singleLabelCode = 401;
  const auto s = summaryOf(twoUp);
  EXPECT_EQ(s.code, 400);
  EXPECT_EQ(s.codeToReport, 401);
  EXPECT_EQ(s.labelsPerPage, 2);
  RecordSpec single;
  single.singleLabelCode = 999;  // ignored with one label per page
  // With labelsMinusOne left at 0, the reported code is the record's own, the fixture default 366.
  EXPECT_EQ(summaryOf(single).codeToReport, 366);
}

TEST(PaperGroupsTest, PositionRecordFlags) {
  struct Case {
    std::uint8_t recordFlags;
    std::array<std::int16_t, 4> clip;
    std::uint32_t flags;
  };
  // The clip values are expected back unchanged, the negative one included.
  const Case cases[] = {{0, {0, 0, 0, 0}, 0},
                        {8, {0, 0, 0, 0}, 0x200},
                        {0, {0, 0, 0, -3}, 0x1000},
                        {8 | 2, {5, 6, 7, 8}, 0x1600}};
  for (const auto& c : cases) {
    RecordSpec r;
    r.flags = c.recordFlags;
    r.clip = c.clip;
    const auto b = testing::record(r);
    const auto p = positionOf(std::span<const std::uint8_t, 252>(b.data(), 252));
    EXPECT_EQ(p.flags, c.flags);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(p.clip[i], c.clip[i]);
  }
}

TEST(PaperGroupsTest, GroupsKeepTableOrderAndRefuseAMismatchedByteCount) {
  std::vector<RecordSpec> specs;
  // The kinds interleave the groups, so each group's order can only come from table order: A gets
  // codes 2 and 4, B gets 1 and 5, C gets 3 and 6.
  for (auto [kind, code] : {std::pair{8, 1}, {138, 2}, {5, 3}, {139, 4}, {11, 5}, {10, 6}}) {
    RecordSpec r;
    r.kind = static_cast<std::uint16_t>(kind);
    r.code = static_cast<std::int16_t>(code);
    specs.push_back(r);
  }
  const auto bytes = testing::records(specs);
  const auto groups = buildPaperGroups({}, bytes, 6, 1252);
  ASSERT_TRUE(groups);
  auto codes = [](const PaperGroup& g) {
    std::vector<int> c;
    for (const auto& p : g.papers) c.push_back(p.code);
    return c;
  };
  EXPECT_EQ(codes(groups->a), (std::vector<int>{2, 4}));
  EXPECT_EQ(codes(groups->b), (std::vector<int>{1, 5}));
  EXPECT_EQ(codes(groups->c), (std::vector<int>{3, 6}));
  EXPECT_EQ(groups->a.positions.size(), 2u);
  EXPECT_EQ(groups->paperCount(), 6u);

  std::string error;
  // One byte short of six whole records is refused with an error naming the records. A count of
  // seven against six records' bytes is refused too, while zero records with zero bytes build
  // successfully.
  EXPECT_FALSE(buildPaperGroups({}, std::span(bytes).first(bytes.size() - 1), 6, 1252, &error));
  EXPECT_NE(error.find("records"), std::string::npos);
  EXPECT_FALSE(buildPaperGroups({}, bytes, 7, 1252));
  EXPECT_TRUE(buildPaperGroups({}, {}, 0, 1252));
}

TEST(PaperGroupsTest, NamesFitTheirFieldAtACharacterBoundary) {
  // 32 double-byte characters are 64 bytes in code page 932: 24 fit in 49.
  const std::u16string kanji(32, u'\u7D19');
  const std::string cut = ansiName(kanji, 932, 49);
  // 48 bytes are 24 whole characters; a 25th would not fit whole, so the result stops at 48.
  EXPECT_EQ(cut.size(), 48u);
  // A character the code page cannot hold becomes '?'.
  EXPECT_EQ(ansiName(u"A\u7D19B", 1252, 49), "A?B");
  EXPECT_EQ(ansiName(u"62mm", 1252, 49), "62mm");
}

}  // namespace
}  // namespace tessel::devcaps
