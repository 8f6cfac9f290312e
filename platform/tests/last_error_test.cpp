/*
 * Tests that the last-error code is kept per thread, since a new thread reads kErrorSuccess while
 * this one keeps its value. It also checks that a function in a loaded plug-in sets the same value
 * the host reads with lastError.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "platform/last_error.h"
#include "platform/shared_library.h"

namespace tessel::platform {
namespace {

TEST(LastError, IsPerThreadAndSharedWithLoadedPlugIns) {
  setLastError(kErrorInsufficientBuffer);
  std::uint32_t other = 1;
  std::thread([&] { other = lastError(); }).join();
  EXPECT_EQ(other, kErrorSuccess);
  EXPECT_EQ(lastError(), kErrorInsufficientBuffer);

  const char* bin = std::getenv("TESSEL_BIN_DIR");
  auto plugin = SharedLibrary::load(std::filesystem::path(bin ? bin : ".") / "TestPlug.dll");
  ASSERT_TRUE(plugin);
  plugin->function<void (*)(std::uint32_t)>("TestPlugSetLastError")(kErrorBadDriverLevel);
  EXPECT_EQ(lastError(), kErrorBadDriverLevel);
}

}  // namespace
}  // namespace tessel::platform
