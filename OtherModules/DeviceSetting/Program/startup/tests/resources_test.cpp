// The resource library holds every string and dialog control the utility
// refers to, in both languages.
#include <gtest/gtest.h>

#include <cstdlib>

#include "utility/setting_rows.h"
#include "utility/startup.h"

namespace tessel::utility {
namespace {

namespace fs = std::filesystem;

// Starts from the fixed ids and adds, for each setting row, the entryCount consecutive ids from
// firstString; a row with zero entries adds none.
std::vector<int> referencedStrings() {
  std::vector<int> ids = {101, 200, 1250, 1251, 1260, 1261, 2000, 2001, 2100, 2101, 2102, 2103, 2150, 2200, 2201,
                          2202, 2203, 2210, 3000, 3001, 3002, 3010, 3011, 3020, 3021, 3022, 3023, 3060, 3061, 3070,
                          3071, 3072, 3073, 3074, 3075, 3090, 3120, 3150};
  for (std::size_t r = 0; r < kRowCount; ++r)
    for (int k = 0; k < rowSpec(r).entryCount; ++k) ids.push_back(rowSpec(r).firstString + k);
  return ids;
}

// For each dialog template, the control ids that must exist; 1095 and 1089 are each listed under
// two templates.
const std::map<int, std::vector<int>> kDialogControls = {
    {100, {1075, 1076}},
    {102, {1000, 1001, 1002, 1003, 1004, 1006, 1007, 1008, 1009, 1095, 1111, 1016, 1024, 1013, 1021, 1114, 1115,
           1019, 1027, 1020, 1028, 1046, 1052, 1048, 1054, 1015, 1023, 1100, 1101, 1047, 1053}},
    {129, {1085, 1086, 1106, 1082, 1107, 1081, 1087, 1088, 1091, 1092, 1093, 1094, 1095, 1089}},
    {130, {1010, 1012, 1130, 1089}},
    {131, {1108, 1, 2}},
    {134, {1118, 1119, 1120, 1124, 1125, 1126, 1127, 1128, 1129, 1112, 1116, 1117}},
};

TEST(UtilityResources, EveryReferenceIsThereInBothLanguages) {
  // Without the variable the test fails at once instead of guessing a folder.
  const char* bin = std::getenv("TESSEL_BIN_DIR");  // set by ctest
  ASSERT_NE(bin, nullptr);
  const UtilityPaths paths{fs::path(bin) / "QMV73ut"};
  // Each language goes through the same locale logic as start-up, and language() must equal the id
  // asked for, so falling back to the other language fails.
  for (unsigned language : {2052u, 1033u}) {
    SCOPED_TRACE(language);
    platform::Locale locale;
    locale.language = language;
    std::string error;
    const auto res = loadResources(paths, locale, &error);
    ASSERT_TRUE(res) << error;
    EXPECT_EQ(res->language(), static_cast<int>(language));
    // A string that is present but empty fails here as well.
    for (int id : referencedStrings()) EXPECT_FALSE(res->string(id).empty()) << "string " << id;
    for (const auto& [dialog, controls] : kDialogControls) {
      const auto* d = res->dialog(dialog);
      ASSERT_NE(d, nullptr) << "dialog " << dialog;
      for (int id : controls) EXPECT_NE(d->control(id), nullptr) << "dialog " << dialog << " control " << id;
    }
    EXPECT_NE(res->icon(128, 32), nullptr);
    // The texts the rows map by must differ from each other.
    const auto lists = RowLists::fromStrings([&](int id) -> std::optional<std::string> {
      if (!res->hasString(id)) return std::nullopt;
      return res->string(id);
    });
    const std::set<std::string> commands(lists.commandTexts.begin(), lists.commandTexts.end());
    const std::set<std::string> tests(lists.testPrintTexts.begin(), lists.testPrintTexts.end());
    // Sets drop duplicates, so five and four distinct texts are needed for a text to map back to a
    // single entry.
    EXPECT_EQ(commands.size(), 5u);
    EXPECT_EQ(tests.size(), 4u);
    // String 3020 must keep its %s placeholder in both languages.
    EXPECT_NE(res->string(3020).find("%s"), std::string::npos);
  }
}

}  // namespace
}  // namespace tessel::utility
