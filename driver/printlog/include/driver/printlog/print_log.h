// The driver's print log: one CSV line per job in a daily file, optionally
// one 1-bit bitmap per printed label, and the cleanup of old day folders.
//
//   LOG_ROOT/PRINTER/YYYYMMDD/YYYYMMDD.csv
//   LOG_ROOT/PRINTER/YYYYMMDD/YYYYMMDD_HHMMSS_IDnnnn_DOCUM_pppp[_Sk].bmp
//
// Every failure of the log is silent and never affects printing: the calls
// return false and leave no partial file behind.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "platform/file_time.h"

namespace tessel::platform {
class IniDocument;
}

namespace tessel::driver::printlog {

inline constexpr const char* kDefaultsFile = "beQMV73.dat";
inline constexpr const char* kDefaultsSection = "Default Setting";

// Settings from the defaults file, read at device enable and carried over on
// device reset.
struct PrintLogSettings {
  std::filesystem::path saveDir;  // "Log_SaveDir"; empty: the log is off
  bool saveImage = false;         // "Log_SaveImage"
  int daysToSaveCsv = 0;          // "Log_DaysToSaveCSV"; 0 keeps every day
  int daysToSaveImage = 0;        // "Log_DaysToSaveImage"; 0 keeps every day

  bool enabled() const { return !saveDir.empty(); }
};

// Log_SaveDir is text in the ANSI code page of the file; a value longer than
// 260 characters, or one that is not valid in that code page, turns the log
// off. Negative day counts keep every day, as 0 does.
PrintLogSettings readPrintLogSettings(const platform::IniDocument& defaults, unsigned ansiCodePage);
// From "beQMV73.dat" in the driver subfolder (file name without regard to
// case); the log is off when the file is missing.
PrintLogSettings loadPrintLogSettings(const std::filesystem::path& driverSubdirectory, unsigned ansiCodePage);

// The spooler's level-1 information of the job.
struct JobInfo {
  std::u16string machineName;
  std::u16string userName;
  std::u16string printerName;
  std::u16string documentName;
  platform::LocalTime submitted;  // local time
  std::uint32_t jobId = 0;
};

// The submission time of the job information (universal time) as local time,
// from a file time or from the broken-down time that the job information
// holds (month 1-12).
platform::LocalTime localSubmissionTime(platform::FileTime utc);
platform::LocalTime localSubmissionTime(int year, int month, int day, int hour, int minute, int second);

// What the device knows at the end of the document.
struct JobSummary {
  std::u16string portName;
  std::u16string mediaName = u"---";  // see mediaSizeName()
  std::uint64_t byteTotal = 0;         // bytes produced for the job
  std::uint32_t pagesStarted = 0;
  std::uint32_t copies = 1;            // dmCopies
};

// The paper name of the record whose code is the device mode's paper size:
// the millimetre name for unit 0, the inch name for unit 1; "---" when no
// record has that code. Works on any record type with code(), nameMm() and
// nameInch().
template <class Records>
std::u16string mediaSizeName(const Records& records, int paperSize, int unit) {
  for (const auto& r : records)
    if (r.code() == paperSize) return unit == 1 ? r.nameInch() : r.nameMm();
  return u"---";
}

// One label as the raster pipeline hands it over before compression.
struct LabelRaster {
  std::uint32_t page = 1;           // 1-based page number of the job
  std::uint32_t label = 1;          // 1-based label number within the page
  std::uint32_t labelsPerPage = 1;
  std::span<const std::uint8_t> rasterSection;  // 67 00 68 + 104 bytes, or 5A, per line
  std::uint32_t lines = 0;          // the label's raster line count (see countRasterEntries)
};

// Time and waiting, replaceable in tests.
struct PrintLogOptions {
  std::function<platform::LocalTime()> now = platform::localTimeNow;
  std::function<void(std::chrono::milliseconds)> sleep;  // default: the calling thread sleeps
  std::chrono::milliseconds retryInterval{200};  // between opens of the CSV file while access is denied
  std::chrono::milliseconds retryLimit{2000};
};

class PrintLog {
 public:
  // `ansiCodePage`: the system's ANSI code page, in which the CSV is written.
  PrintLog(PrintLogSettings settings, unsigned ansiCodePage, PrintLogOptions options = {});

  const PrintLogSettings& settings() const { return settings_; }
  bool enabled() const { return settings_.enabled(); }
  bool savesImages() const { return enabled() && settings_.saveImage; }

  // Per label, when images are saved: writes its bitmap. False when the log
  // or image saving is off, the job information is missing or the file could
  // not be written.
  bool saveLabelImage(const std::optional<JobInfo>& job, const LabelRaster& label) const noexcept;

  // At the end of the document: appends the job's CSV line (with the header
  // line first in a new file, followed by the cleanup of old day folders).
  // False when the log is off or the line was dropped.
  bool endDocument(const std::optional<JobInfo>& job, const JobSummary& summary) const noexcept;

  // The same in one call for a driver that keeps its labels until the end
  // of the document: the images of `labels` (when saved), then the line.
  bool endDocument(const std::optional<JobInfo>& job, const JobSummary& summary,
                   std::span<const LabelRaster> labels) const noexcept;

 private:
  bool writeCsv(const JobInfo& job, const JobSummary& summary) const;
  void cleanup(const std::filesystem::path& printerFolder) const;

  PrintLogSettings settings_;
  unsigned codePage_;
  PrintLogOptions options_;
};

}  // namespace tessel::driver::printlog
