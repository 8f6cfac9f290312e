/*
 * Tests that an AppendFile holds its file exclusively while open and keeps earlier bytes when
 * reopened. It also checks the access-denied and path-not-found codes, and the setting and reading
 * of environment variables.
 */
#include <gtest/gtest.h>

#include "platform/append_file.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/last_error.h"
#include "testsupport/temp_dir.h"

namespace tessel::platform {
namespace {

TEST(AppendFileTest, AppendsAndRefusesASecondHolderUntilClosed) {
  testing::TempDir dir;
  const auto path = dir / "log.csv";
  {
    auto first = AppendFile::open(path);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), 0u);
    ASSERT_TRUE(first->append("ab"));
    std::uint32_t code = 0;
    // While the first holder is open, a second open fails with the access-denied code.
    EXPECT_FALSE(AppendFile::open(path, &code));
    EXPECT_EQ(code, kErrorAccessDenied);
  }
  auto again = AppendFile::open(path);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->size(), 2u);
  ASSERT_TRUE(again->append("cd"));
  // The second holder is released before the file is read back.
  again.reset();
  const auto bytes = readFile(path);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "abcd");

  std::uint32_t code = 0;
  EXPECT_FALSE(AppendFile::open(dir / "missing" / "x.csv", &code));
  EXPECT_EQ(code, kErrorPathNotFound);
}

TEST(EnvironmentTest, SetsAndReads) {
  EXPECT_TRUE(setEnvironmentVariable("TESSEL_ENV_TEST", "v1"));
  EXPECT_EQ(environmentVariable("TESSEL_ENV_TEST"), "v1");
  // A variable name holding = is refused.
  EXPECT_FALSE(setEnvironmentVariable("A=B", "x"));
  EXPECT_FALSE(environmentVariable("TESSEL_ENV_TEST_UNSET_NAME"));
}

}  // namespace
}  // namespace tessel::platform
