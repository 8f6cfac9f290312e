// A job printed with the print log switched on leaves its CSV line and one
// bitmap per label, and each bitmap shows exactly the dots that the printer
// reads from the port.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/byte_writer.h"
#include "testsupport/e2e_root.h"
#include "printer_decoder/command_stream_decoder.h"
#include "testsupport/log_bitmap.h"

namespace fs = std::filesystem;

namespace tessel::e2e {
namespace {

using Bitmap = testing::LogBitmap;
// Reads a logged bitmap into a LogBitmap that can say whether a pixel is black.
constexpr auto readBitmap = testing::readLogBitmap;

// Walks the folder and its subfolders. A missing folder gives an empty list, because errors go to
// ec.
std::vector<fs::path> filesEndingIn(const fs::path& folder, const std::string& ending) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
      found.push_back(e.path());
  }
  // Sorting by path puts the numbered bitmaps in label order.
  std::sort(found.begin(), found.end());
  return found;
}

// Splits only on CRLF, so text after the last CRLF is dropped. A missing file gives no lines.
std::vector<std::string> csvLines(const fs::path& file) {
  const auto bytes = platform::readFile(file).value_or(std::vector<std::uint8_t>{});
  std::vector<std::string> lines;
  std::string text(bytes.begin(), bytes.end());
  for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(text.substr(at, end - at));
  return lines;
}

// Splits on every comma and ignores quotes, so a quoted name holding a comma adds one field. An
// empty line gives one empty field.
std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out(1);
  for (char c : line) {
    if (c == ',') out.emplace_back();
    else out.back().push_back(c);
  }
  return out;
}

TEST(PrintLogEndToEnd, JobLeavesItsCsvLineAndOneBitmapPerLabelShowingTheSentDots) {
  E2eRoot root;
  const fs::path portFile = root.dir() / "usb001.out";
  const fs::path logDir = root.dir() / "print log";
  root.addPrinter(kPrinter, "USB001", portFile);
  // Writes a settings file into the driver's folder. It switches the print log on, with logDir as
  // its folder and image saving enabled.
  ASSERT_TRUE(platform::writeFileAtomic(root.root().driverSubdirectory() / "beQMV73.dat",
                                        "[Default Setting]\r\nLog_SaveDir=" + logDir.string() +
                                            "\r\nLog_SaveImage=1\r\n"));

  ASSERT_TRUE(root.print(kPrinter, "Invoice, March", {greyPage(1), greyPage(2)}));

  const auto port = platform::readFile(portFile);
  ASSERT_TRUE(port);
  const auto decoded = printer::decodeStream(*port);
  ASSERT_TRUE(decoded.ok) << decoded.error << " at " << decoded.errorOffset;
  ASSERT_EQ(decoded.labels.size(), 2u);

  // One bitmap per label, in page order, each the printer's view dot for dot.
  const auto bitmaps = filesEndingIn(logDir, ".bmp");
  ASSERT_EQ(bitmaps.size(), decoded.labels.size());
  for (std::size_t k = 0; k < bitmaps.size(); ++k) {
    SCOPED_TRACE(bitmaps[k].filename().string());
    // For k = 0 the name must end in "_Invoi_0001.bmp".
    EXPECT_TRUE(bitmaps[k].filename().string().ends_with("_Invoi_000" + std::to_string(k + 1) + ".bmp"));
    const auto printed = printer::printedView(decoded.labels[k]);
    const Bitmap bmp = readBitmap(bitmaps[k]);
    // The bitmap is 832 pixels wide whatever the page size. Its height must equal the printer's
    // view of the label.
    ASSERT_EQ(bmp.width, 832);
    ASSERT_EQ(bmp.height, printed.height);
    int dots = 0, differing = 0;
    for (int y = 0; y < printed.height; ++y)
      for (int x = 0; x < 832; ++x) {
        // The bitmap's black pixels must be exactly the printer's dots.
        differing += bmp.black(x, y) != printed.dot(x, y);
        dots += printed.dot(x, y);
      }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(dots, 1000);
  }

  // One CSV file: the header and the job's line of 14 columns.
  const auto csvFiles = filesEndingIn(logDir, ".csv");
  ASSERT_EQ(csvFiles.size(), 1u);
  const auto lines = csvLines(csvFiles[0]);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with("Machine Name,User Name,Printer Name,Port Name,Media Size,"));
  const std::string& line = lines[1];
  EXPECT_NE(line.find(",Halvard Tessel-730,USB001,"), std::string::npos) << line;
  EXPECT_NE(line.find(",\"Invoice, March\","), std::string::npos) << line;
  // The quoted document name holds one comma, so the line splits into 15.
  const auto f = fields(line);
  // The 14 columns plus the extra split inside "Invoice, March" give 15 fields. The indices below
  // count that extra field.
  ASSERT_EQ(f.size(), 15u) << line;
  EXPECT_NE(f[4], "---") << "the media size names the job's paper";
  EXPECT_EQ(f[10], "2") << "total pages";
  EXPECT_EQ(f[11], "1") << "copies";
  EXPECT_EQ(f[13], "--") << "print result";
  EXPECT_TRUE(f[14].ends_with("_Invoi_XXXX.bmp")) << f[14];
  // Removing the last 8 characters, "XXXX.bmp", leaves a prefix ending in "_Invoi_". The first
  // bitmap's name must start with that prefix.
  EXPECT_TRUE(bitmaps[0].filename().string().starts_with(f[14].substr(0, f[14].size() - 8)));
}

}  // namespace
}  // namespace tessel::e2e
