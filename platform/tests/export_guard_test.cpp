/*
 * Tests that Guarded and guardExport stop every exception at the call boundary and return a
 * fallback value instead: zero, null or the value given. bad_alloc maps to not-enough-memory and
 * anything else to invalid-parameter. The code goes through the default last error or through a
 * library's own setter and numbers.
 */
#include "platform/export_guard.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tessel::platform {
namespace {

int g_calls = 0;
int throwsBadAlloc(int) { throw std::bad_alloc(); }
int throwsOther(int) { throw std::runtime_error("inside"); }
int answers(int v) { return v * 2; }
// Counts calls, so the test can show the body ran once before its exception was caught.
void voidThrows() {
  ++g_calls;
  throw 42;
}
const char* pointerThrows() { throw std::logic_error("inside"); }

std::uint32_t g_ownError = 0;
void setOwnError(std::uint32_t e) { g_ownError = e; }

TEST(ExportGuard, NothingCrossesAndTheFallbackAndLastErrorAreSet) {
  setLastError(kErrorSuccess);
  EXPECT_EQ(Guarded<&answers>::call(21), 42);
  EXPECT_EQ(lastError(), kErrorSuccess) << "a call that succeeds leaves the last error alone";

  EXPECT_EQ(Guarded<&throwsBadAlloc>::call(1), 0);
  EXPECT_EQ(lastError(), kErrorNotEnoughMemory);
  EXPECT_EQ(Guarded<&throwsOther>::call(1), 0);
  EXPECT_EQ(lastError(), kErrorInvalidParameter);
  EXPECT_EQ(Guarded<&pointerThrows>::call(), nullptr);

  setLastError(kErrorSuccess);
  Guarded<&voidThrows>::call();
  EXPECT_EQ(g_calls, 1);
  EXPECT_EQ(lastError(), kErrorInvalidParameter);

  // A library with its own last error and numbers.
  const ExportErrors own{&setOwnError, 4, 6};
  EXPECT_EQ(guardExport(-1, own, [] { return throwsBadAlloc(0); }), -1);
  EXPECT_EQ(g_ownError, 4u);
  EXPECT_EQ(guardExport(-1, own, [] { return throwsOther(0); }), -1);
  EXPECT_EQ(g_ownError, 6u);
  // With only a setter given, the default invalid-parameter number is passed to it.
  EXPECT_EQ((Guarded<&throwsOther, &setOwnError>::call(0)), 0);
  EXPECT_EQ(g_ownError, static_cast<std::uint32_t>(kErrorInvalidParameter));
}

}  // namespace
}  // namespace tessel::platform
