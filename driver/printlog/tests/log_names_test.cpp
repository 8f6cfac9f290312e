/*
 * Checks the names the print log builds and the CSV line it writes. This covers printer folders,
 * document prefixes, day and image paths, and the rule for creating folders. It also covers code
 * page conversion, quoting, byte limits and kilobyte rounding.
 */
#include <gtest/gtest.h>

#include "driver/printlog/csv_line.h"
#include "driver/printlog/log_paths.h"
#include "platform/code_page.h"

namespace tessel::driver::printlog {
namespace {

// Gives the day folder 20260307 and the time part 060905 in image names.
const platform::LocalTime kSubmitted{.year = 2026, .month = 3, .day = 7, .hour = 6, .minute = 9, .second = 5};

TEST(LogNamesTest, PrinterFolderReplacesReservedCharacters) {
  // Reserved and control characters become underscores. Empty or dots-only names become
  // underscores too, so they cannot name the current or parent folder, while dots inside a name
  // stay.
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"Halvard Tessel-730", u"Halvard Tessel-730"},
      {u"a\"b*c/d:e<f>g?h\\i|j", u"a_b_c_d_e_f_g_h_i_j"},
      {u"tab\there", u"tab_here"},
      {u"..", u"__"},
      {u".", u"_"},
      {u"", u"_"},
      {u"v1.2", u"v1.2"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(printerFolderName(in), out) << platform::utf16ToUtf8(in);
}

TEST(LogNamesTest, DocumentPrefixNeverChangesTheImagePath) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"Report 2026.pdf", u"Repor"},
      {u"abc", u"abc"},
      {u"../../etc/passwd", u".._.."},
      {u"..\\..\\x", u".._.."},
      {u"C:\\tm", u"C__tm"},
      {u"a\nb\x01z", u"a_b_z"},
      {u"\U0001F600abcdef", u"\U0001F600abcd"},  // a surrogate pair is one character
      {u"\u7D19\u7D19", u"\u7D19\u7D19"}};
  // Whatever the document name, the image stays directly in the printer's day folder, because
  // slashes, backslashes and colons are replaced and dots only appear inside the file name.
  const std::filesystem::path root = "/var/log/tessel";
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(documentPrefix(in), out) << platform::utf16ToUtf8(in);
    const auto image = imagePath(root, u"P1", kSubmitted, 12, in, 1, 1, 1);
    EXPECT_EQ(image.parent_path(), root / "P1" / "20260307") << image;
  }
}

TEST(LogNamesTest, PathsOfTheDay) {
  const std::filesystem::path root = "/logs";
  // The colon in the printer name becomes an underscore.
  EXPECT_EQ(csvPath(root, u"Tessel:1", kSubmitted), "/logs/Tessel_1/20260307/20260307.csv");
  // Job 7 is padded to ID0007 and page 12 to 0012, and "Label job" is cut to "Label".
  EXPECT_EQ(imagePath(root, u"T", kSubmitted, 7, u"Label job", 12, 1, 1),
            "/logs/T/20260307/20260307_060905_ID0007_Label_0012.bmp");
  // A five-digit id stays whole, and a page of three labels adds _S and the label number.
  EXPECT_EQ(imagePath(root, u"T", kSubmitted, 12345, u"ab", 1, 3, 3),
            "/logs/T/20260307/20260307_060905_ID12345_ab_0001_S3.bmp");
  EXPECT_TRUE(mayCreateFolders("/var/log"));
  EXPECT_FALSE(mayCreateFolders("//server/share"));
  EXPECT_FALSE(mayCreateFolders("\\\\server\\share"));
  EXPECT_FALSE(mayCreateFolders("relative/logs"));
}

JobInfo job() {
  JobInfo j;
  j.machineName = u"HOST1";
  j.userName = u"anna";
  j.printerName = u"Halvard Tessel-730";
  j.documentName = u"Shipping labels";
  j.submitted = kSubmitted;
  j.jobId = 42;
  return j;
}

JobSummary summary() {
  JobSummary s;
  s.portName = u"USB001";
  s.mediaName = u"102mm x 152mm";
  s.byteTotal = 5000;
  s.pagesStarted = 2;
  s.copies = 3;
  return s;
}

const platform::LocalTime kFinished{.year = 2026, .month = 3, .day = 7, .hour = 6, .minute = 10, .second = 0};

TEST(CsvLineTest, OneLinePerJob) {
  EXPECT_EQ(csvLine(job(), summary(), kFinished, false, 1252),
            "HOST1,anna,Halvard Tessel-730,USB001,102mm x 152mm,Shipping labels,06:09:05,06:10:00,5,6,3,42,--,--\r\n");
  // With images the last column names the job's images, with Shipp as the five-character prefix.
  EXPECT_EQ(csvLine(job(), summary(), kFinished, true, 1252),
            "HOST1,anna,Halvard Tessel-730,USB001,102mm x 152mm,Shipping labels,06:09:05,06:10:00,5,6,3,42,--,"
            "20260307_060905_ID0042_Shipp_XXXX.bmp\r\n");
}

TEST(CsvLineTest, TextsAreConvertedQuotedOrTheLineIsDropped) {
  auto j = job();
  j.documentName = u"Invoice, \"final\"\r\nX";
  j.userName = u"J\u00FCrgen \u7D19";  // 1252 holds the u-umlaut but not the ideograph
  // The comma, quotes and line break make the document field quoted, with each quote doubled, and
  // the ideograph becomes ?.
  const auto line = csvLine(j, summary(), kFinished, false, 1252);
  ASSERT_TRUE(line);
  EXPECT_NE(line->find(",J\xFCrgen ?,"), std::string::npos) << *line;
  EXPECT_NE(line->find(",\"Invoice, \"\"final\"\"\r\nX\","), std::string::npos) << *line;

  auto longName = job();
  // 260 one-byte characters drop the line; 259 still fit.
  longName.machineName = std::u16string(260, u'm');
  EXPECT_FALSE(csvLine(longName, summary(), kFinished, false, 1252));
  longName.machineName = std::u16string(259, u'm');
  EXPECT_TRUE(csvLine(longName, summary(), kFinished, false, 1252));

  auto media = summary();
  // A 50-byte media name drops the line, though a 259-byte machine name fits.
  media.mediaName = std::u16string(50, u'w');
  EXPECT_FALSE(csvLine(job(), media, kFinished, false, 1252));

  // Five characters of more than 12 bytes drop the line, with images only.
  auto wide = job();
  wide.documentName = u"\u7D19\u7D19\u7D19\u7D19\u7D19";
  // In UTF-8 each of these characters takes three bytes, 15 in all. Without images the prefix is
  // never checked.
  EXPECT_TRUE(csvLine(wide, summary(), kFinished, true, 932));
  EXPECT_FALSE(csvLine(wide, summary(), kFinished, true, platform::kCodePageUtf8));
  EXPECT_TRUE(csvLine(wide, summary(), kFinished, false, platform::kCodePageUtf8));
}

TEST(CsvLineTest, KilobytesRoundUp) {
  // 1 << 50 bytes are 2^40 KB, which is capped at INT_MAX.
  const std::pair<std::uint64_t, int> cases[] = {{0, 0}, {1, 1}, {1024, 1}, {1025, 2}, {1ull << 50, 2147483647}};
  for (auto [bytes, kb] : cases) EXPECT_EQ(kilobytes(bytes), kb) << bytes;
}

}  // namespace
}  // namespace tessel::driver::printlog
