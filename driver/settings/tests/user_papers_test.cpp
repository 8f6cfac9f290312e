/*
 * These tests check how the user paper file parser bounds its result. A file has a 10-byte header
 * and 142-byte records, and may be at most 3266 bytes long. The count in the header is clamped to
 * the whole records present. A file that is too large, or shorter than the header, gives no
 * papers. Each case is parsed, and its records are compared in order with the ones the file was
 * built from.
 */
#include <gtest/gtest.h>

#include "driver/settings/user_papers.h"
#include "fixtures.h"

namespace tessel::driver {
namespace {

TEST(UserPaperFile, RecordsWithinTheLimits) {
  std::vector<UserPaperRecord> papers;
  // There are 23 records with codes 259 to 281. The second one, code 260, is checked field by
  // field at the end.
  for (int i = 0; i < 23; ++i) papers.push_back(testing::userPaper(259 + i, 1000 * (i + 1), 300));
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::size_t count;
  };
  auto two = testing::userPaperFileBytes({papers[0], papers[1]});
  // 3266 bytes hold the header and 22 whole records (the 23rd would end at 3276).
  auto largest = testing::userPaperFileBytes({papers.begin(), papers.begin() + 22});
  // (3276 - 10) / 23 = 142 bytes per record. The 22nd record ends at 10 + 22 × 142 = 3134, and the
  // zero padding brings the file to exactly the limit. tooLarge adds one byte past the limit,
  // which rejects the whole file.
  largest.resize(3266, 0);
  auto tooLarge = largest;
  tooLarge.push_back(0);
  const Case cases[] = {
      {"two", two, 2},
      {"count larger than the records held", testing::userPaperFileBytes({papers[0], papers[1]}, 9), 2},
      {"count smaller than the records held", testing::userPaperFileBytes({papers[0], papers[1]}, 1), 1},
      {"3266 bytes", largest, 22},
      {"23 records", testing::userPaperFileBytes(papers), 0},
      {"count above 23", testing::userPaperFileBytes({papers[0]}, 40), 1},
      {"larger than 3266 bytes", tooLarge, 0},
      {"record cut short", std::vector<std::uint8_t>(two.begin(), two.end() - 1), 1},
      {"header only", std::vector<std::uint8_t>(two.begin(), two.begin() + 10), 0},
      {"shorter than the header", std::vector<std::uint8_t>(two.begin(), two.begin() + 9), 0},
      {"empty", {}, 0},
  };
  for (const Case& c : cases) {
    const UserPapers parsed = parseUserPaperFile(c.bytes);
    ASSERT_EQ(parsed.size(), c.count) << c.what;
    // Each parsed record must equal the source record at the same position, so the parser keeps
    // file order.
    for (std::size_t i = 0; i < parsed.size(); ++i) EXPECT_EQ(parsed[i], papers[i]) << c.what;
  }
  EXPECT_EQ(parseUserPaperFile(two)[1].baseCode(), 260);
  EXPECT_EQ(parseUserPaperFile(two)[1].lengthTenths(), 200);
  EXPECT_EQ(parseUserPaperFile(two)[1].name(), "user 260");
  // A file that cannot be read yields an empty list rather than an error.
  EXPECT_TRUE(readUserPaperFile("/nonexistent/QMV73v.dat").empty());
}

}  // namespace
}  // namespace tessel::driver
