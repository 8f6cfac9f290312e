#include <gtest/gtest.h>

#include "platform/files.h"
#include "testsupport/temp_dir.h"

namespace tessel::platform {
namespace {

TEST(Files, CopyOverwritesButNotAReadOnlyTarget) {
  testing::TempDir dir;
  ASSERT_TRUE(writeFileAtomic(dir / "a", std::string_view("new")));
  ASSERT_TRUE(writeFileAtomic(dir / "b", std::string_view("old")));
  EXPECT_TRUE(copyFile(dir / "a", dir / "b"));
  EXPECT_EQ(readFile(dir / "b"), (std::vector<std::uint8_t>{'n', 'e', 'w'}));

  ASSERT_TRUE(setReadOnly(dir / "b", true));
  EXPECT_TRUE(isReadOnly(dir / "b"));
  std::string error;
  EXPECT_FALSE(copyFile(dir / "a", dir / "b", &error));
  ASSERT_TRUE(setReadOnly(dir / "b", false));
  EXPECT_FALSE(isReadOnly(dir / "b"));
  EXPECT_FALSE(copyFile(dir / "missing", dir / "b", &error));
  EXPECT_NE(error.find("missing"), std::string::npos);
}

TEST(Files, FindsNamesWithoutRegardToCase) {
  testing::TempDir dir;
  std::filesystem::create_directories(dir / "Drivers" / "3");
  ASSERT_TRUE(writeFileAtomic(dir / "Drivers" / "3" / "QMV73ed.qld", std::string_view("x")));
  EXPECT_EQ(findFileNoCase(dir.path(), "drivers"), dir / "Drivers");
  EXPECT_EQ(resolveNoCase(dir.path(), "DRIVERS\\3\\qmv73ED.QLD"), dir / "Drivers" / "3" / "QMV73ed.qld");
  EXPECT_FALSE(resolveNoCase(dir.path(), "drivers/3/none"));
  EXPECT_FALSE(resolveNoCase(dir / "Drivers", "3/../../x"));
  EXPECT_EQ(tempDirectory().string().back(), '/');
}

}  // namespace
}  // namespace tessel::platform
