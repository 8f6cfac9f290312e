/*
 * Tests conversion between Unix seconds and FileTime values, and local time under a fixed zone.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/file_time.h"

namespace tessel::platform {
namespace {

TEST(FileTime, ConvertsBetweenEpochs) {
  EXPECT_EQ(fileTimeFromUnix(0), kFileTimeUnixEpoch);
  // The extra 5 is dropped on the way back, so whole seconds round-trip.
  EXPECT_EQ(unixFromFileTime(fileTimeFromUnix(1700000000, 5)), 1700000000);
  EXPECT_GT(fileTimeNow(), fileTimeFromUnix(1700000000));
}

TEST(FileTime, LocalTimeFollowsTheZone) {
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  setenv("TZ", "UTC-9", 1);  // nine hours east of UTC
  tzset();
  const FileTime utc = fileTimeFromUnix(0);
  // FileTime counts 100-nanosecond units, so nine hours is 9 × 3600 × 10,000,000.
  EXPECT_EQ(utcToLocalFileTime(utc) - utc, 9ULL * 3600 * 10000000ULL);
  const LocalTime t = localTimeFromUnix(0);
  EXPECT_EQ(t.year, 1970);
  EXPECT_EQ(t.hour, 9);
  EXPECT_EQ(t.dayOfWeek, 4);  // a Thursday
  // Restores the caller's TZ, or removes it, so later tests see the original zone.
  if (old) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

}  // namespace
}  // namespace tessel::platform
