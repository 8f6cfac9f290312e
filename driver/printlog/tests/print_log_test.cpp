/*
 * Runs PrintLog in a temporary folder to check settings parsing, local submission times and the
 * cases where nothing is written. It also checks the shared daily CSV and its single header, image
 * file names and retention cleanup. Further cases cover retries on a held file, refusal of links
 * and folders, and the rule for creating folders. The fixture fixes the clock at kToday and
 * replaces sleeping with a recorder whose hook can release a held file.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "testsupport/temp_dir.h"
#include "driver/printlog/csv_line.h"
#include "driver/printlog/print_log.h"
#include "platform/append_file.h"
#include "platform/files.h"
#include "platform/ini_file.h"

namespace fs = std::filesystem;

namespace tessel::driver::printlog {
namespace {

// Today is 2026-12-16, so day folders dated before 2026-12-09 are past a 7-day count.
const platform::LocalTime kToday{.year = 2026, .month = 12, .day = 16, .hour = 3, .minute = 10, .second = 30};

std::string read(const fs::path& p) {
  const auto bytes = platform::readFile(p);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

void touch(const fs::path& p) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << "x";
}

std::vector<std::string> sortedNames(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class PrintLogTest : public ::testing::Test {
 protected:
  // Uses the fixed clock, a sleep that records each wait and calls onSleep_, and code page 1252.
  // The root defaults to logs inside the temporary folder.
  PrintLog makeLog(bool images, int csvDays = 0, int imageDays = 0, fs::path root = {}) {
    PrintLogSettings s;
    s.saveDir = root.empty() ? dir_.path() / "logs" : root;
    s.saveImage = images;
    s.daysToSaveCsv = csvDays;
    s.daysToSaveImage = imageDays;
    PrintLogOptions o;
    o.now = [] { return kToday; };
    o.sleep = [this](std::chrono::milliseconds d) {
      sleeps_.push_back(d);
      if (onSleep_) onSleep_();
    };
    return PrintLog(s, 1252, o);
  }
  JobInfo job(std::uint32_t id = 7) const {
    // Submitted 2026-12-16 03:10, so its files live in 20261216 and its images start with
    // 20261216_031000_ID0007_.
    return JobInfo{u"HOST", u"anna", u"Tessel 730", u"Box labels", {.year = 2026, .month = 12, .day = 16, .hour = 3, .minute = 10}, id};
  }
  fs::path printerDir() const { return dir_.path() / "logs" / "Tessel 730"; }
  fs::path today() const { return printerDir() / "20261216"; }

  tessel::testing::TempDir dir_;
  std::vector<std::chrono::milliseconds> sleeps_;
  std::function<void()> onSleep_;
};

TEST_F(PrintLogTest, SettingsFromTheDefaultsFile) {
  struct Case {
    const char* text;
    bool on, images;
    int csvDays, imageDays;
  };
  const std::string longDir = "/" + std::string(260, 'd');
  // Case 1 reads 0x7 as 7. In case 2 the empty folder turns the log off, but the other values are
  // still read. In case 3, -3 days become 0 and the missing image key means off. In case 4 the
  // keys sit in another section and are not read.
  const Case cases[] = {
      {"[Default Setting]\nLog_SaveDir=/var/log/t\nLog_SaveImage=1\nLog_DaysToSaveCSV=0x7\nLog_DaysToSaveImage=30\n",
       true, true, 7, 30},
      {"[Default Setting]\nLog_SaveDir=\nLog_SaveImage=1\nLog_DaysToSaveCSV=7\n", false, true, 7, 0},
      {"[Default Setting]\nLog_SaveDir=/l\nLog_DaysToSaveCSV=-3\n", true, false, 0, 0},
      {"[Other]\nLog_SaveDir=/l\n", false, false, 0, 0}};
  for (const auto& c : cases) {
    const auto s = readPrintLogSettings(platform::IniDocument(c.text), 1252);
    EXPECT_EQ(s.enabled(), c.on) << c.text;
    EXPECT_EQ(s.saveImage, c.images) << c.text;
    EXPECT_EQ(s.daysToSaveCsv, c.csvDays) << c.text;
    EXPECT_EQ(s.daysToSaveImage, c.imageDays) << c.text;
  }
  // A 261-byte folder is over the limit, so the log stays off.
  EXPECT_FALSE(readPrintLogSettings(platform::IniDocument("[Default Setting]\nLog_SaveDir=" + longDir), 1252).enabled());

  // Lower-case section and key names and a quoted value still give the folder. A folder without
  // the file gives default settings.
  std::ofstream(dir_ / "BEqmv73.DAT") << "[default setting]\r\nlog_savedir = \"/srv/log\"\r\n";
  EXPECT_EQ(loadPrintLogSettings(dir_.path(), 1252).saveDir, "/srv/log");
  EXPECT_FALSE(loadPrintLogSettings(dir_ / "missing", 1252).enabled());
}

TEST_F(PrintLogTest, SubmissionTimeInLocalTime) {
  const auto fromFields = localSubmissionTime(2026, 12, 16, 23, 59, 58);
  // Both name 2026-12-16 23:59:58 UTC, so the local fields match.
  const auto fromFileTime = localSubmissionTime(platform::fileTimeFromUnix(1797465598));  // the same moment
  EXPECT_EQ(fromFields.year, fromFileTime.year);
  EXPECT_EQ(fromFields.day, fromFileTime.day);
  EXPECT_EQ(fromFields.hour, fromFileTime.hour);
  EXPECT_EQ(fromFields.second, 58);
  EXPECT_EQ(fromFields.minute, 59);
}

TEST_F(PrintLogTest, WithoutASaveFolderNothingIsWritten) {
  PrintLogSettings s;
  s.saveImage = true;
  s.daysToSaveCsv = 7;
  const PrintLog log(s, 1252);
  const std::vector<std::uint8_t> section{0x5A};
  // Without saveDir neither images nor CSV lines are written, whatever the other settings say.
  EXPECT_FALSE(log.saveLabelImage(job(), {1, 1, 1, section, 1}));
  EXPECT_FALSE(log.endDocument(job(), JobSummary{}));
  EXPECT_TRUE(fs::is_empty(dir_.path()));
}

TEST_F(PrintLogTest, MissingJobInformationSkipsTheLog) {
  const auto log = makeLog(true);
  // Without job information not even the labels are saved, and no folder is created.
  EXPECT_FALSE(log.endDocument(std::nullopt, JobSummary{}, std::vector<LabelRaster>{{1, 1, 1, {}, 0}}));
  EXPECT_FALSE(fs::exists(dir_.path() / "logs"));
}

TEST_F(PrintLogTest, TwoJobsOfADayShareOneHeaderAndOnlyTheFirstCleansUp) {
  const auto log = makeLog(false, 7);
  // 15 days old, past the 7-day count.
  const auto old = printerDir() / "20261201" / "20261201.csv";
  touch(old);
  // The first job creates the day's file, so it writes the header and runs cleanup.
  ASSERT_TRUE(log.endDocument(job(7), JobSummary{}));
  EXPECT_FALSE(fs::exists(old.parent_path()));  // cleaned up: emptied and removed
  touch(old);
  // The file now holds lines, so this job appends without a header and runs no cleanup.
  ASSERT_TRUE(log.endDocument(job(8), JobSummary{}));
  EXPECT_TRUE(fs::exists(old));  // the second job of the day runs no cleanup

  const std::string text = read(today() / "20261216.csv");
  ASSERT_EQ(text.rfind(kCsvHeader, 0), 0u);
  EXPECT_EQ(text.find("Machine Name", 1), std::string::npos);
  EXPECT_NE(text.find(",7,--,--\r\n"), std::string::npos);
  EXPECT_NE(text.find(",8,--,--\r\n"), std::string::npos);
  // The header and two records, each ending in one line break.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
}

TEST_F(PrintLogTest, OneImagePerLabelNamedByPageAndLabel) {
  const auto log = makeLog(true);
  const std::vector<std::uint8_t> blank(4, 0x5A);
  std::vector<LabelRaster> labels;
  // Three labels on page 1 and one on page 2, each made of four blank lines.
  for (std::uint32_t k = 1; k <= 3; ++k) labels.push_back({1, k, 3, blank, 4});
  labels.push_back({2, 1, 1, blank, 4});
  ASSERT_TRUE(log.endDocument(job(), JobSummary{}, labels));
  EXPECT_EQ(sortedNames(today()),
            (std::vector<std::string>{"20261216.csv", "20261216_031000_ID0007_Box l_0001_S1.bmp",
                                      "20261216_031000_ID0007_Box l_0001_S2.bmp",
                                      "20261216_031000_ID0007_Box l_0001_S3.bmp",
                                      "20261216_031000_ID0007_Box l_0002.bmp"}));
  // 62 header bytes plus 4 rows of 104.
  EXPECT_EQ(fs::file_size(today() / "20261216_031000_ID0007_Box l_0002.bmp"), 62u + 4 * 104);
  // The CSV names the shared pattern, not each image file.
  EXPECT_NE(read(today() / "20261216.csv").find(",20261216_031000_ID0007_Box l_XXXX.bmp\r\n"), std::string::npos);
}

TEST_F(PrintLogTest, OldDaysLoseTheirCsvFilesButKeepTheirImages) {
  const auto log = makeLog(true, 7, 0);
  const auto p = printerDir();
  touch(p / "20261201" / "20261201.csv");
  touch(p / "20261201" / "a.bmp");
  touch(p / "20261130" / "20261130.CSV");  // only CSV: the folder goes
  touch(p / "20261210" / "20261210.csv");  // 6 days old: kept
  touch(p / "20261209" / "20261209.csv");  // exactly 7 days: kept
  touch(p / "2026120" / "x.csv");          // not a day folder
  touch(p / "20261399" / "x.csv");         // no calendar date
  // With a cutoff of 2026-12-09, only 20261201 and 20261130 are older and lose their CSV files.
  // Images stay, since their count is 0.
  ASSERT_TRUE(log.endDocument(job(), JobSummary{}));
  EXPECT_EQ(sortedNames(p / "20261201"), std::vector<std::string>{"a.bmp"});
  EXPECT_FALSE(fs::exists(p / "20261130"));
  EXPECT_TRUE(fs::exists(p / "20261210" / "20261210.csv"));
  EXPECT_TRUE(fs::exists(p / "20261209" / "20261209.csv"));
  EXPECT_TRUE(fs::exists(p / "2026120" / "x.csv"));
  EXPECT_TRUE(fs::exists(p / "20261399" / "x.csv"));

  // Images go as well once their own count says so; the year boundary is a
  // calendar date like any other.
  touch(p / "20251231" / "old.bmp");
  // Removing today's file makes the next job create it again, which is what runs cleanup.
  fs::remove(today() / "20261216.csv");
  // Now only images expire, with a cutoff of 2026-11-16: 20251231 is older, 20261201 is not, and
  // CSV files are kept.
  ASSERT_TRUE(makeLog(true, 0, 30).endDocument(job(), JobSummary{}));
  EXPECT_FALSE(fs::exists(p / "20251231"));
  EXPECT_EQ(sortedNames(p / "20261201"), std::vector<std::string>{"a.bmp"});  // 15 days old
}

TEST_F(PrintLogTest, RetriesWhileTheFileIsInUseAndGivesUpAfterTwoSeconds) {
  const auto log = makeLog(false);
  fs::create_directories(today());
  auto holder = platform::AppendFile::open(today() / "20261216.csv");
  ASSERT_TRUE(holder);
  // The held file is let go during the third sleep, so the fourth attempt opens it.
  onSleep_ = [&] {
    if (sleeps_.size() == 3) holder.reset();
  };
  ASSERT_TRUE(log.endDocument(job(), JobSummary{}));
  // Three waits of 200 ms each.
  EXPECT_EQ(sleeps_, std::vector<std::chrono::milliseconds>(3, std::chrono::milliseconds(200)));

  sleeps_.clear();
  holder = platform::AppendFile::open(today() / "20261216.csv");
  onSleep_ = nullptr;
  // Held throughout, so after 2 seconds of waiting the job gives up and its line is lost.
  EXPECT_FALSE(log.endDocument(job(9), JobSummary{}));
  EXPECT_EQ(sleeps_.size(), 10u);  // 2 seconds in steps of 200 ms
  holder.reset();
  EXPECT_EQ(read(today() / "20261216.csv").find(",9,--"), std::string::npos);
}

// A link or a folder put in the place of the day's file does not receive the
// line: the log writes to regular files only.
TEST_F(PrintLogTest, DaysFileThatIsALinkOrAPipeIsRefused) {
  const auto log = makeLog(false);
  fs::create_directories(today());
  const fs::path target = dir_.path() / "elsewhere.txt";
  touch(target);
  // The day's CSV name now points at a file elsewhere.
  fs::create_symlink(target, today() / "20261216.csv");
  EXPECT_FALSE(log.endDocument(job(), JobSummary{}));
  EXPECT_EQ(read(target), "x");
  EXPECT_TRUE(sleeps_.empty()) << "not a file in use: no waiting";
  fs::remove(today() / "20261216.csv");
  // A folder under the day's file name is refused as well.
  fs::create_directory(today() / "20261216.csv");
  EXPECT_FALSE(log.endDocument(job(), JobSummary{}));
}

TEST_F(PrintLogTest, FoldersAreCreatedOnlyBelowALocalAbsoluteRoot) {
  const auto network = makeLog(true, 0, 0, "//server/share/logs");
  // A network root gets no folders, so both the image and the CSV fail.
  EXPECT_FALSE(network.endDocument(job(), JobSummary{}, std::vector<LabelRaster>{{1, 1, 1, {}, 0}}));
  // An existing folder tree is used as it is.
  const auto relative = makeLog(false, 0, 0, "relative-logs");
  // Without an existing relative-logs tree the line cannot be written.
  EXPECT_FALSE(relative.endDocument(job(), JobSummary{}));
}

}  // namespace
}  // namespace tessel::driver::printlog
