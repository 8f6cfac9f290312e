/*
 * Reads the print log settings from the driver's defaults INI file: the save folder, the image
 * switch and the day counts for CSV files and images. A missing file gives default settings, with
 * which nothing is saved.
 */
#include "driver/printlog/print_log.h"
#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/ini_file.h"

namespace tessel::driver::printlog {
namespace {

constexpr std::size_t kMaxSaveDir = 260;

int days(const platform::IniDocument& doc, std::string_view key) {
  const std::int64_t v = doc.getInt(kDefaultsSection, key, 0);
  // Day counts are clamped to 0..100000, so -3 becomes 0.
  return v < 0 ? 0 : v > 100000 ? 100000 : static_cast<int>(v);
}

}  // namespace

PrintLogSettings readPrintLogSettings(const platform::IniDocument& doc, unsigned ansiCodePage) {
  PrintLogSettings s;
  const std::string dir = doc.getString(kDefaultsSection, "Log_SaveDir", "");
  // An empty folder, one of more than 260 bytes, or one that does not convert from the code page
  // is ignored, and saveDir then stays empty.
  if (!dir.empty() && dir.size() <= kMaxSaveDir) {
    if (const auto wide = platform::fromAnsi(dir, ansiCodePage))
      s.saveDir = std::filesystem::path(platform::utf16ToUtf8(*wide));
  }
  s.saveImage = doc.getInt(kDefaultsSection, "Log_SaveImage", 0) != 0;
  s.daysToSaveCsv = days(doc, "Log_DaysToSaveCSV");
  s.daysToSaveImage = days(doc, "Log_DaysToSaveImage");
  return s;
}

PrintLogSettings loadPrintLogSettings(const std::filesystem::path& driverSubdirectory, unsigned ansiCodePage) {
  const auto file = platform::findFileNoCase(driverSubdirectory, kDefaultsFile);
  if (!file) return {};
  return readPrintLogSettings(platform::IniFile(*file).load(), ansiCodePage);
}

}  // namespace tessel::driver::printlog
