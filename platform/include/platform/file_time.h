// Time in the original platform's forms: file times (100-nanosecond
// intervals since 1601-01-01) in UTC and local time, and broken-down local
// time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace tessel::platform {

using FileTime = std::uint64_t;

struct LocalTime {
  int year = 0, month = 0, day = 0;          // month 1-12
  int dayOfWeek = 0;                          // 0 = Sunday
  int hour = 0, minute = 0, second = 0, milliseconds = 0;
};

inline constexpr FileTime kFileTimeUnixEpoch = 116444736000000000ULL;

FileTime fileTimeNow();
FileTime fileTimeFromUnix(std::int64_t seconds, std::uint32_t nanoseconds = 0);
std::int64_t unixFromFileTime(FileTime t);
// UTC file time to local file time (the zone's offset at that moment).
FileTime utcToLocalFileTime(FileTime utc);
LocalTime localTimeNow();
LocalTime localTimeFromUnix(std::int64_t seconds);
// The last-write time of a file as a UTC file time.
std::optional<FileTime> fileLastWriteTime(const std::filesystem::path& path);

}  // namespace tessel::platform
