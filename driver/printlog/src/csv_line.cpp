/*
 * Builds the single CSV record logged for each finished print job, in the ANSI code page. Each of
 * the six texts is converted leniently, checked against its byte limit and quoted when needed. The
 * submit and finish times, kilobytes, page total, copies and job id follow, then the image-name
 * pattern or "--". When any text, the document prefix or the whole line is too long, csvLine
 * returns nothing and no line is logged.
 */
#include "driver/printlog/csv_line.h"

#include <climits>
#include <cstdio>

#include "driver/printlog/log_paths.h"
#include "platform/code_page.h"

namespace tessel::driver::printlog {

// Converts the whole text at once when it can. Otherwise it converts one character at a time and
// puts '?' for each character the code page lacks, so "Jürgen 紙" in code page 1252 becomes "Jürgen
// ?".
std::string toAnsiLenient(std::u16string_view text, unsigned codePage) {
  if (auto whole = platform::toAnsi(text, codePage)) return *whole;
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = 1;
    // A high surrogate with a following unit is converted together with that unit as one
    // character; a high surrogate at the very end goes alone.
    if (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size()) n = 2;
    const auto one = platform::toAnsi(text.substr(i, n), codePage);
    out += one ? *one : std::string("?");
    i += n;
  }
  return out;
}

std::string csvField(std::string_view text) {
  // Quotes only when the text holds a comma, quote, CR or LF, and doubles inner quotes, so a"b,
  // becomes "a""b,".
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string timeText(const platform::LocalTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  return buf;
}

int kilobytes(std::uint64_t bytes) {
  // Rounds up: 1024 bytes give 1 and 1025 give 2. Anything past INT_MAX kilobytes is capped.
  const std::uint64_t kb = bytes / 1024 + (bytes % 1024 != 0 ? 1 : 0);
  return kb > INT_MAX ? INT_MAX : static_cast<int>(kb);
}

std::optional<std::string> csvLine(const JobInfo& job, const JobSummary& summary,
                                   const platform::LocalTime& finished, bool withImages, unsigned codePage) {
  std::string texts[6];
  const std::u16string_view sources[6] = {job.machineName, job.userName, job.printerName,
                                          summary.portName, summary.mediaName, job.documentName};
  for (int i = 0; i < 6; ++i) {
    texts[i] = toAnsiLenient(sources[i], codePage);
    // Index 4 is the media name, which has its own limit. Any text over its limit drops the whole
    // line.
    if (texts[i].size() > (i == 4 ? kMaxMediaNameBytes : kMaxTextBytes)) return std::nullopt;
  }

  std::string imageFile = "--";
  if (withImages) {
    const std::string prefix = toAnsiLenient(documentPrefix(job.documentName), codePage);
    if (prefix.size() > kMaxPrefixBytes) return std::nullopt;
    // One name covers all of the job's images: the same start and prefix that imagePath builds,
    // ending in _XXXX.bmp.
    imageFile = imageNameStart(job.submitted, job.jobId) + prefix + "_XXXX.bmp";
  }

  // Computed in 64 bits and capped at INT_MAX when printed; 3 copies of 2 started pages log 6.
  const std::uint64_t totalPages = static_cast<std::uint64_t>(summary.copies) * summary.pagesStarted;
  std::string line;
  for (const auto& t : texts) line += csvField(t) + ",";
  line += timeText(job.submitted) + "," + timeText(finished) + ",";
  line += std::to_string(kilobytes(summary.byteTotal)) + ",";
  line += std::to_string(totalPages > INT_MAX ? INT_MAX : totalPages) + ",";
  line += std::to_string(static_cast<int>(summary.copies)) + ",";
  // The column after the job id always holds --.
  line += std::to_string(static_cast<int>(job.jobId)) + ",--,";
  line += csvField(imageFile) + "\r\n";
  if (line.size() > kMaxLineBytes) return std::nullopt;
  return line;
}

}  // namespace tessel::driver::printlog
