// The print log's CSV file: ANSI text with CR LF line ends, a header line in
// a new file and one line per job.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "driver/printlog/print_log.h"

namespace tessel::driver::printlog {

inline constexpr std::string_view kCsvHeader =
    "Machine Name,User Name,Printer Name,Port Name,Media Size,Document Name,Spooled Time,Print Finish Time,"
    "Data Size(KB),Total Pages,Copy Count,Job ID,Print Result,Image File\r\n";

inline constexpr std::size_t kMaxTextBytes = 259;       // each text after conversion
inline constexpr std::size_t kMaxMediaNameBytes = 49;
inline constexpr std::size_t kMaxPrefixBytes = 12;      // the five-character document prefix
inline constexpr std::size_t kMaxLineBytes = 1533;

// Text in the ANSI code page; a character the code page cannot hold becomes
// '?', as the system's conversion does by default.
std::string toAnsiLenient(std::u16string_view text, unsigned codePage);

// One CSV field: as it stands, or in double quotes (inner quotes doubled)
// when it holds a comma, a quote or a line break.
std::string csvField(std::string_view text);

// "HH:MM:SS".
std::string timeText(const platform::LocalTime& t);

// Kilobytes of a byte total, rounded up (a job of any size shows at least 1).
int kilobytes(std::uint64_t bytes);

// The job's line with its CR LF, or nothing when a text does not fit its
// limit (the line is then dropped).
std::optional<std::string> csvLine(const JobInfo& job, const JobSummary& summary,
                                   const platform::LocalTime& finished, bool withImages, unsigned codePage);

}  // namespace tessel::driver::printlog
