#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/stop_cleanup.h"
#include "testsupport/wait_for.h"

namespace tessel::platform {
namespace {

std::atomic<bool> g_cleanedUp{false};
std::atomic<bool> g_cleanedUpBeforeHandler{false};
std::atomic<bool> g_handled{false};

extern "C" void programsOwnHandler(int) {
  g_cleanedUpBeforeHandler = g_cleanedUp.load();
  g_handled = true;
}

// A stop signal runs the cleanups, then the program's own handler; a signal
// the program ignores (as under nohup) runs none and stays ignored. The
// dispositions are those in force when the first cleanup is registered.
TEST(StopCleanup, RunsBeforeTheProgramsHandlerAndNotForAnIgnoredSignal) {
  struct sigaction own {};
  own.sa_handler = programsOwnHandler;
  sigemptyset(&own.sa_mask);
  ASSERT_EQ(::sigaction(SIGINT, &own, nullptr), 0);
  ASSERT_NE(::signal(SIGHUP, SIG_IGN), SIG_ERR);

  auto cleanup = StopCleanup::add([] { g_cleanedUp = true; });
  ASSERT_EQ(::raise(SIGHUP), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(g_cleanedUp) << "an ignored signal stops nothing";

  ASSERT_EQ(::raise(SIGINT), 0);
  EXPECT_TRUE(testing::waitFor([] { return g_handled.load(); }, std::chrono::seconds(5)));
  EXPECT_TRUE(g_cleanedUp);
  EXPECT_TRUE(g_cleanedUpBeforeHandler);
}

}  // namespace
}  // namespace tessel::platform
