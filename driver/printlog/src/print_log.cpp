/*
 * Writes the print log for finished jobs: one CSV line per job, appended to the day's file, and
 * one BMP per label when images are on. The endDocument overload that takes labels first saves
 * each label image, ignoring the results, and then writes the CSV line. saveLabelImage and
 * endDocument catch every exception and return false instead. Writing the first line of a new
 * day's file also runs cleanup over that printer's day folders. Cleanup deletes CSV and BMP files
 * past their day counts and removes day folders left empty. The clock and the sleep come from
 * PrintLogOptions so that they can be replaced.
 */
#include "driver/printlog/print_log.h"

#include <cctype>
#include <chrono>
#include <system_error>
#include <thread>

#include "driver/printlog/csv_line.h"
#include "driver/printlog/label_image.h"
#include "driver/printlog/log_paths.h"
#include "platform/append_file.h"
#include "platform/files.h"
#include "platform/last_error.h"

namespace fs = std::filesystem;

namespace tessel::driver::printlog {
namespace {

bool prepareFolder(const fs::path& root, const fs::path& folder) {
  // Returns true without creating anything, so a missing folder shows up later as a failed open or
  // write.
  if (!mayCreateFolders(root)) return true;  // the folders must exist already
  std::error_code ec;
  fs::create_directories(folder, ec);
  return !ec;
}

// Case-insensitive: ext must be given in lower case, and .CSV then matches .csv.
bool hasExtension(const fs::path& p, std::string_view ext) {
  const std::string e = p.extension().string();
  if (e.size() != ext.size()) return false;
  for (std::size_t i = 0; i < e.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(e[i])) != ext[i]) return false;
  return true;
}

void deleteFiles(const fs::path& folder, std::string_view ext) {
  std::error_code ec;
  // Listing stops at the first error. Only regular files are removed, and removal errors are
  // ignored.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (it->is_regular_file(typeError) && hasExtension(it->path(), ext)) fs::remove(it->path(), typeError);
  }
}

// A folder name of exactly eight digits as a date; nothing otherwise or when
// the digits are no calendar date.
std::optional<std::chrono::sys_days> folderDate(const std::string& name) {
  if (name.size() != 8) return std::nullopt;
  for (char c : name)
    if (c < '0' || c > '9') return std::nullopt;
  // Digit strings such as 20261399 parse, but ok() rejects month 13 and day 99.
  const std::chrono::year_month_day ymd{std::chrono::year(std::stoi(name.substr(0, 4))),
                                        std::chrono::month(static_cast<unsigned>(std::stoi(name.substr(4, 2)))),
                                        std::chrono::day(static_cast<unsigned>(std::stoi(name.substr(6, 2))))};
  if (!ymd.ok()) return std::nullopt;
  return std::chrono::sys_days(ymd);
}

// Only the shape is checked here; folderDate decides whether the name is a calendar date.
bool isDayFolderName(const std::string& name) {
  if (name.size() != 8) return false;
  for (char c : name)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

platform::LocalTime localSubmissionTime(platform::FileTime utc) {
  return platform::localTimeFromUnix(platform::unixFromFileTime(utc));
}

// The fields are taken as UTC. Whole days since the epoch times 86400, plus the time of day, give
// the Unix time, which is then turned into local time.
platform::LocalTime localSubmissionTime(int year, int month, int day, int hour, int minute, int second) {
  const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                         std::chrono::day(static_cast<unsigned>(day))};
  const auto days = std::chrono::sys_days(date).time_since_epoch().count();
  return platform::localTimeFromUnix(static_cast<std::int64_t>(days) * 86400 + hour * 3600 + minute * 60 + second);
}

PrintLog::PrintLog(PrintLogSettings settings, unsigned ansiCodePage, PrintLogOptions options)
    : settings_(std::move(settings)), codePage_(ansiCodePage), options_(std::move(options)) {
  // Without injected functions the real clock and sleep are used.
  if (!options_.now) options_.now = platform::localTimeNow;
  if (!options_.sleep) options_.sleep = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
}

bool PrintLog::saveLabelImage(const std::optional<JobInfo>& job, const LabelRaster& label) const noexcept {
  try {
    if (!savesImages() || !job) return false;
    const fs::path path = imagePath(settings_.saveDir, job->printerName, job->submitted, job->jobId,
                                    job->documentName, label.page, label.label, label.labelsPerPage);
    if (!prepareFolder(settings_.saveDir, path.parent_path())) return false;
    // Written whole through a temporary file: a failed write leaves no part.
    return platform::writeFileAtomic(path, labelBitmap(label.rasterSection, label.lines));
  } catch (...) {
    return false;
  }
}

bool PrintLog::endDocument(const std::optional<JobInfo>& job, const JobSummary& summary) const noexcept {
  try {
    // Nothing is logged when logging is off or the job information is missing.
    if (!enabled() || !job) return false;
    return writeCsv(*job, summary);
  } catch (...) {
    return false;
  }
}

bool PrintLog::endDocument(const std::optional<JobInfo>& job, const JobSummary& summary,
                           std::span<const LabelRaster> labels) const noexcept {
  // The image results are ignored; the return value reports the CSV line only.
  for (const auto& label : labels) saveLabelImage(job, label);
  return endDocument(job, summary);
}

bool PrintLog::writeCsv(const JobInfo& job, const JobSummary& summary) const {
  // The finish time is now, but the file is chosen by the submission date. A job that ends after
  // midnight therefore still goes to its submission day's file.
  const auto line = csvLine(job, summary, options_.now(), settings_.saveImage, codePage_);
  if (!line) return false;
  const fs::path path = csvPath(settings_.saveDir, job.printerName, job.submitted);
  if (!prepareFolder(settings_.saveDir, path.parent_path())) return false;

  // Another job may hold the file for a moment: retry while access is denied.
  std::unique_ptr<platform::AppendFile> file;
  for (std::chrono::milliseconds waited{0};; waited += options_.retryInterval) {
    std::uint32_t code = 0;
    file = platform::AppendFile::open(path, &code);
    // Stops when the file opens, when the error is anything but access denied, or once the time
    // waited has reached the limit. With a 200 ms interval and a 2 s limit, that is 11 attempts
    // and 10 sleeps.
    if (file || code != platform::kErrorAccessDenied || waited >= options_.retryLimit) break;
    options_.sleep(options_.retryInterval);
  }
  if (!file) return false;

  // Only the writer that finds the file empty adds the header, and only that writer runs cleanup.
  const bool newFile = file->size() == 0;
  const std::string text = newFile ? std::string(kCsvHeader) + *line : *line;
  if (!file->append(text)) return false;
  // Closed before cleanup, so other jobs can append while the printer's folders are scanned and
  // files are deleted.
  file.reset();
  // Two levels above the CSV is the printer folder.
  if (newFile) cleanup(path.parent_path().parent_path());
  return true;
}

void PrintLog::cleanup(const fs::path& printerFolder) const {
  // A count of 0 keeps that kind of file forever; with both counts 0 there is nothing to do.
  if (settings_.daysToSaveCsv == 0 && settings_.daysToSaveImage == 0) return;
  const platform::LocalTime now = options_.now();
  const std::chrono::year_month_day todayYmd{std::chrono::year(now.year),
                                             std::chrono::month(static_cast<unsigned>(now.month)),
                                             std::chrono::day(static_cast<unsigned>(now.day))};
  if (!todayYmd.ok()) return;
  const std::chrono::sys_days today(todayYmd);
  // Folders dated strictly before the cutoff lose their files. Today 2026-12-16 with 7 days gives
  // 2026-12-09, so that folder is kept and 2026-12-01 is cleared.
  const auto csvCutoff = today - std::chrono::days(settings_.daysToSaveCsv);
  const auto imageCutoff = today - std::chrono::days(settings_.daysToSaveImage);

  // Folders are listed first and changed afterwards, because whether changes show up in a running
  // directory_iterator is unspecified.
  std::vector<fs::path> dayFolders;
  std::error_code ec;
  for (fs::directory_iterator it(printerFolder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (it->is_directory(typeError) && isDayFolderName(it->path().filename().string()))
      dayFolders.push_back(it->path());
  }
  // Each listed folder, even one whose name is no calendar date, gets a removal attempt.
  for (const auto& folder : dayFolders) {
    if (const auto date = folderDate(folder.filename().string())) {
      if (settings_.daysToSaveCsv != 0 && *date < csvCutoff) deleteFiles(folder, ".csv");
      if (settings_.daysToSaveImage != 0 && *date < imageCutoff) deleteFiles(folder, ".bmp");
    }
    std::error_code removeError;
    fs::remove(folder, removeError);  // only an empty folder goes
  }
}

}  // namespace tessel::driver::printlog
