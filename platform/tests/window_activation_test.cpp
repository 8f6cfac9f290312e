#include "platform/window_activation.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "testsupport/temp_dir.h"

namespace tessel::platform {
namespace {

TEST(WindowActivation, ASecondStartReachesTheListenerOnly) {
  testing::TempDir dir;
  ::setenv("TESSEL_ROOT", dir.path().c_str(), 1);  // the lock folder: <root>/run
  EXPECT_FALSE(requestActivation("mutex_test_window", "Title"));  // nobody listens
  {
    auto listener = ActivationListener::listen("mutex_test_window");
    ASSERT_TRUE(listener);
    EXPECT_EQ(listener->takeRequest(), std::nullopt);
    EXPECT_TRUE(requestActivation("mutex_test_window", "Tessel 设置"));
    EXPECT_EQ(listener->takeRequest(), "Tessel 设置");
    EXPECT_EQ(listener->takeRequest(), std::nullopt);
    // A stale socket of the same name is replaced by the next listener.
    auto next = ActivationListener::listen("mutex_test_window");
    ASSERT_TRUE(next);
  }
  EXPECT_FALSE(requestActivation("mutex_test_window", "Title"));  // gone with its listener
  ::unsetenv("TESSEL_ROOT");
}

}  // namespace
}  // namespace tessel::platform
