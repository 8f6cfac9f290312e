/*
 * Converts between Unix seconds, broken-down local time and FileTime, a count of 100 ns ticks
 * offset by kFileTimeUnixEpoch, using the realtime clock and the system time zone.
 */
#include <sys/stat.h>
#include <time.h>

#include "platform/file_time.h"

namespace tessel::platform {

FileTime fileTimeFromUnix(std::int64_t seconds, std::uint32_t nanoseconds) {
  // One second is 10,000,000 ticks, and nanoseconds lose their last two digits: 1 s and 250 ns
  // give 10,000,002 ticks past the epoch.
  return static_cast<FileTime>(seconds * 10000000LL + nanoseconds / 100) + kFileTimeUnixEpoch;
}

std::int64_t unixFromFileTime(FileTime t) {
  return (static_cast<std::int64_t>(t) - static_cast<std::int64_t>(kFileTimeUnixEpoch)) / 10000000LL;
}

FileTime fileTimeNow() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return fileTimeFromUnix(ts.tv_sec, static_cast<std::uint32_t>(ts.tv_nsec));
}

FileTime utcToLocalFileTime(FileTime utc) {
  const time_t secs = static_cast<time_t>(unixFromFileTime(utc));
  tm local{};
  ::localtime_r(&secs, &local);
  // Adds the zone offset, daylight saving included, that is in force at that UTC instant.
  return utc + static_cast<FileTime>(static_cast<std::int64_t>(local.tm_gmtoff) * 10000000LL);
}

LocalTime localTimeFromUnix(std::int64_t seconds) {
  const time_t secs = static_cast<time_t>(seconds);
  tm t{};
  ::localtime_r(&secs, &t);
  LocalTime out;
  // struct tm counts years from 1900 and months from 0; LocalTime uses full years and months 1 to
  // 12.
  out.year = t.tm_year + 1900;
  out.month = t.tm_mon + 1;
  out.day = t.tm_mday;
  out.dayOfWeek = t.tm_wday;
  out.hour = t.tm_hour;
  out.minute = t.tm_min;
  out.second = t.tm_sec;
  return out;
}

LocalTime localTimeNow() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  LocalTime out = localTimeFromUnix(ts.tv_sec);
  out.milliseconds = static_cast<int>(ts.tv_nsec / 1000000);
  return out;
}

std::optional<FileTime> fileLastWriteTime(const std::filesystem::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return fileTimeFromUnix(st.st_mtim.tv_sec, static_cast<std::uint32_t>(st.st_mtim.tv_nsec));
}

}  // namespace tessel::platform
