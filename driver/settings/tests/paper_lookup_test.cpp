#include <gtest/gtest.h>

#include "driver/settings/devmode_builder.h"
#include "driver/settings/paper_lookup.h"
#include "fixtures.h"

namespace tessel::driver {
namespace {

using testing::paperRecord;
using testing::multiLabelRecord;

DriverDevMode withPaper(int code, std::uint32_t fields = kDefaultFields, int length = 0, int width = 0) {
  DriverDevMode dm = baseDefaultDevMode(u"p", {});
  dm.setDmPaperSize(static_cast<std::int16_t>(code));
  dm.setDmFields(fields);
  dm.setDmPaperLength(static_cast<std::int16_t>(length));
  dm.setDmPaperWidth(static_cast<std::int16_t>(width));
  return dm;
}

TEST(PaperLookup, StepsInOrder) {
  const PaperTable t = testing::standardTable();
  const UserPapers users = {testing::userPaper(262, 9000, 300), testing::userPaper(260, 5000, 300)};
  DriverDevMode userDefault = withPaper(259);
  const PaperChoices plain{t.entries, users, nullptr, 260};
  const PaperChoices withDefault{t.entries, users, &userDefault, 260};
  struct Case {
    const char* what;
    DriverDevMode dm;
    const PaperChoices* choices;
    int index, userIndex;
  };
  const Case cases[] = {
      {"own code", withPaper(262), &plain, 3, -1},
      {"user-defined size", withPaper(256, kDefaultFields, 0, 1010), &plain, 2, -1},
      {"user paper 2", withPaper(318), &plain, 2, 1},
      {"user paper beyond the count", withPaper(320), &plain, 2, -1},  // falls to the fallback 260
      {"per-user default", withPaper(999), &withDefault, 0, -1},
      {"fallback code", withPaper(999), &plain, 2, -1},
      {"user-defined wider than every roll", withPaper(256, kDefaultFields, 0, 2000), &plain, 2, -1},
  };
  for (const Case& c : cases) {
    const PaperSelection s = lookUpPaper(c.dm, *c.choices);
    EXPECT_EQ(s.index, c.index) << c.what;
    EXPECT_EQ(s.userIndex, c.userIndex) << c.what;
  }
  // Without the fallback the default code 366, then the first entry.
  EXPECT_EQ(lookUpPaper(withPaper(999), {t.entries, {}, nullptr, 999}).index, 1);
  const PaperTable noDefault = makePaperTable(testing::tableHeader(), {paperRecord(259, 620, 0), paperRecord(260, 1016, 0)});
  EXPECT_EQ(lookUpPaper(withPaper(999), {noDefault.entries, {}, nullptr, 999}).index, 0);
}

TEST(PaperLookup, OnlyEntriesOfTheMediaClassUnlessTheBlockAsksForClassZero) {
  // Table kind '0' with media kind 2: the second 62 mm paper is of class 1.
  const PaperTable t = makePaperTable(testing::tableHeader('0'),
                                      {paperRecord(259, 620, 0), paperRecord(259, 620, 0, 2), paperRecord(366, 1016, 1524)});
  DriverDevMode dm = withPaper(259);
  dm.setMediaClass(1);
  EXPECT_EQ(lookUpPaper(dm, {t.entries, {}, nullptr, 366}).index, 1);
  dm.setRequestMask(kRequestOptionWord);
  EXPECT_EQ(lookUpPaper(dm, {t.entries, {}, nullptr, 366}).index, 0);
}

TEST(UserDefinedSize, NearestContinuousWidth) {
  // Rolls of 50 mm, two 50 mm labels side by side, 62 and 102 mm, and a
  // 3-up roll that is not three of the widest single label before it.
  const PaperTable t = makePaperTable(
      testing::tableHeader(), {paperRecord(280, 500, 0), multiLabelRecord(281, 280, 2, 500), paperRecord(259, 620, 0),
                               paperRecord(260, 1016, 0), multiLabelRecord(290, 280, 3, 500)});
  const PaperChoices c{t.entries, {}, nullptr, 366};
  struct Case {
    std::optional<int> width;
    bool requireWideEnough;
    int index;
  };
  for (const Case k : {Case{625, false, 2},     // a single label within 10 wins at once
                       Case{700, false, 1},     // the narrowest at least as wide: the 2-up roll (1000)
                       Case{1010, false, 3},    // within 10 of 102 mm
                       Case{1400, false, 3},    // none wide enough: the widest eligible, not the 3-up roll
                       Case{1400, true, -1},    // the look-up takes nothing then
                       Case{std::nullopt, false, 0}}) {
    EXPECT_EQ(matchUserDefinedSize(std::nullopt, k.width, 0, c, k.requireWideEnough).index, k.index)
        << (k.width ? *k.width : -1);
  }
}

}  // namespace
}  // namespace tessel::driver
