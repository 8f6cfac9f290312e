// Jobs under faults and load, printed by the real tessel-print program into
// the printer emulator: a job either comes out of the printer whole or its
// program says it failed, and jobs sent at once to one printer never mix.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <thread>

#include "testsupport/label_png.h"
#include "testsupport/e2e_root.h"
#include "testsupport/emulator_rig.h"
#include "printer_decoder/command_stream_decoder.h"

namespace fs = std::filesystem;

namespace tessel::e2e {
namespace {

using Clock = std::chrono::steady_clock;
using Dots = std::vector<std::vector<bool>>;

// Black and white pages told apart by a bar whose place is the page's number.
Page numberedPage(int n, int width = 320, int height = 120) {
  Page page{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, 255)};
  std::mt19937 rng(static_cast<unsigned>(n));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (x < 4 || y < 4 || x >= width - 4 || y >= height - 4 || (y >= 10 + 5 * n && y < 14 + 5 * n) ||
          rng() % 6 == 0)
        page.at(x, y) = 0;
  return page;
}

std::vector<fs::path> writePages(const E2eRoot& root, int count, int width = 320, int height = 120) {
  std::vector<fs::path> files;
  for (int i = 0; i < count; ++i) {
    files.push_back(root.dir() / ("numbered-" + std::to_string(i) + ".pgm"));
    EXPECT_TRUE(writePgm(files.back(), numberedPage(i, width, height)));
  }
  return files;
}

// What the printer makes of each page: the pages printed as one job on a file
// port and read back as the printer reads them.
std::vector<Dots> referenceLabels(E2eRoot& root, const std::vector<fs::path>& pages) {
  const fs::path portFile = root.dir() / "reference.out";
  root.addPrinter("Reference", "USB009", portFile);
  EXPECT_TRUE(root.printFiles("Reference", "Reference", pages).succeeded());
  std::vector<Dots> labels;
  const auto bytes = platform::readFile(portFile);
  if (!bytes) return labels;
  const auto decoded = printer::decodeStream(*bytes);
  EXPECT_TRUE(decoded.ok) << decoded.error;
  for (const auto& label : decoded.labels) {
    const auto view = printer::printedView(label);
    Dots dots(static_cast<std::size_t>(view.height), std::vector<bool>(static_cast<std::size_t>(view.width)));
    for (int y = 0; y < view.height; ++y)
      for (int x = 0; x < view.width; ++x) dots[y][x] = view.dot(x, y);
    labels.push_back(std::move(dots));
  }
  EXPECT_EQ(labels.size(), pages.size());
  return labels;
}

std::unique_ptr<emulator::PortServer> startPrinter(const E2eRoot& root, emulator::Faults faults = {}) {
  emulator::ServerOptions options;
  options.portName = "USB001";
  options.idleMs = 300;
  options.faults = std::move(faults);
  return testing::runEmulator(root.root(), options);
}

// The labels the emulated printer printed, as their pictures.
std::vector<Dots> printedLabels(const fs::path& folder, std::uint32_t count) {
  std::vector<Dots> labels;
  for (std::uint32_t n = 1; n <= count; ++n)
    labels.push_back(emulator::testing::readLabelPng(folder / emulator::LabelArchive::imageName(n)));
  return labels;
}

// Which page each printed label shows; -1 for a label that is no page (torn or
// mixed with another job's bytes).
std::vector<int> pagesOf(const std::vector<Dots>& printed, const std::vector<Dots>& reference) {
  std::vector<int> pages;
  for (const auto& label : printed) {
    const auto it = std::find(reference.begin(), reference.end(), label);
    pages.push_back(it == reference.end() ? -1 : static_cast<int>(it - reference.begin()));
  }
  return pages;
}

// An application's device mode (copies 1): the printer's attributes then
// decide the path, and without the bidirectional one the driver writes
// through the language monitor itself (the direct path).
const std::vector<std::string> kDirect{"--copies", "1"};

// Runs one tessel-print per page, all at once; their results by page.
std::vector<platform::ChildResult> printAtOnce(const E2eRoot& root, const std::vector<fs::path>& pages) {
  std::vector<platform::ChildResult> results(pages.size());
  std::vector<std::thread> jobs;
  for (std::size_t i = 0; i < pages.size(); ++i)
    jobs.emplace_back(
        [&, i] { results[i] = root.printFiles(kPrinter, "Job " + std::to_string(i), {pages[i]}, true, kDirect); });
  for (auto& job : jobs) job.join();
  return results;
}

void waitForLabels(const emulator::PortServer& printer, std::uint32_t count, std::chrono::seconds limit) {
  const auto end = Clock::now() + limit;
  while (printer.state().labelsPrinted < count && Clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

TEST(JobIntegrity, PrinterThatTakesNothingFailsTheJobOnEitherPath) {
  E2eRoot root;
  const fs::path page = writePages(root, 1).front();
  emulator::Faults faults;
  faults.stopReadingAfter = 0;
  auto printer = startPrinter(root, faults);
  ASSERT_TRUE(printer);
  struct Case {
    const char* name;
    std::uint32_t attributes;  // bidirectional: the spooler carries the job
  } cases[] = {{"direct path", 0}, {"spooler path", platform::kPrinterAttributeBidi}};
  for (const auto& c : cases) {
    root.addPrinter(kPrinter, "USB001", {}, c.attributes);
    EXPECT_TRUE(root.root().setPrinterData(kPrinter, "DeliveryTimeout", platform::TypedValue::ofDword(500), "Spooler"));
    const auto result = root.printFiles(kPrinter, c.name, {page}, false, kDirect);
    EXPECT_TRUE(result.exited) << c.name;
    EXPECT_EQ(result.exitCode, 1) << c.name << ": the job must not be reported printed";
  }
  EXPECT_EQ(printer->state().labelsPrinted, 0u);
}

TEST(JobIntegrity, SixteenJobsAtOnceToOnePrinterPrintSixteenWholeLabels) {
  E2eRoot root;
  const auto pages = writePages(root, 16);
  const auto reference = referenceLabels(root, pages);
  ASSERT_EQ(reference.size(), pages.size());
  root.addPrinter(kPrinter, "USB001");
  auto printer = startPrinter(root);
  ASSERT_TRUE(printer);

  const auto results = printAtOnce(root, pages);
  for (std::size_t i = 0; i < results.size(); ++i) EXPECT_TRUE(results[i].succeeded()) << "job " << i;
  waitForLabels(*printer, 16, std::chrono::seconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // nothing more comes
  printer->stop();
  ASSERT_EQ(printer->state().labelsPrinted, 16u);

  auto shown = pagesOf(printedLabels(printer->labelFolder(), 16), reference);
  std::sort(shown.begin(), shown.end());
  std::vector<int> each(16);
  std::iota(each.begin(), each.end(), 0);
  EXPECT_EQ(shown, each) << "every job once, whole";
}

TEST(JobIntegrity, JobsCutOffByAPrinterThatDiesArePrintedWholeOrReportFailed) {
  E2eRoot root;
  const auto pages = writePages(root, 16);
  const auto reference = referenceLabels(root, pages);
  ASSERT_EQ(reference.size(), pages.size());
  root.addPrinter(kPrinter, "USB001");
  root.root().setPrinterData(kPrinter, "DeliveryTimeout", platform::TypedValue::ofDword(1000), "Spooler");
  auto printer = startPrinter(root);
  ASSERT_TRUE(printer);
  const fs::path labels = printer->labelFolder();

  std::vector<platform::ChildResult> results;
  std::thread jobs([&] { results = printAtOnce(root, pages); });
  waitForLabels(*printer, 4, std::chrono::seconds(20));
  const std::uint32_t printedBeforeDeath = printer->state().labelsPrinted;
  printer.reset();  // the printer goes away, its port with it
  jobs.join();
  EXPECT_GE(printedBeforeDeath, 4u);

  std::uint32_t count = 0;
  while (fs::exists(labels / emulator::LabelArchive::imageName(count + 1))) ++count;
  const auto shown = pagesOf(printedLabels(labels, count), reference);
  int failed = 0;
  for (std::size_t i = 0; i < results.size(); ++i) {
    const bool printed = std::count(shown.begin(), shown.end(), static_cast<int>(i)) == 1;
    EXPECT_TRUE(results[i].exited) << "job " << i;
    if (results[i].succeeded()) {
      EXPECT_TRUE(printed) << "job " << i << " reported printed but is not";
    }
    failed += !results[i].succeeded();
  }
  EXPECT_EQ(std::count(shown.begin(), shown.end(), -1), 0) << "no torn or mixed label";
  EXPECT_GT(failed, 0) << "the jobs after the printer died fail";
}

// A slow line keeps taking bytes: a job far longer than the monitor's queue
// prints whole, though the delivery gives up after a short time without
// progress.
TEST(JobIntegrity, SlowLinePrintsALongJobWhole) {
  E2eRoot root;
  const auto pages = writePages(root, 5);  // about 430 KB on a USB port
  const auto reference = referenceLabels(root, pages);
  ASSERT_EQ(reference.size(), pages.size());
  root.addPrinter(kPrinter, "USB001", {}, platform::kPrinterAttributeBidi);
  // The job takes about 6 s on this line, three times the time-out, which
  // counts from the printer's last progress; the margin keeps a slow
  // (sanitised, loaded) machine from stalling the emulator past it.
  EXPECT_TRUE(root.root().setPrinterData(kPrinter, "DeliveryTimeout", platform::TypedValue::ofDword(2000), "Spooler"));
  emulator::Faults faults;
  faults.slowLineBaud = 1'000'000;
  auto printer = startPrinter(root, faults);
  ASSERT_TRUE(printer);

  EXPECT_TRUE(root.printFiles(kPrinter, "Long", pages).succeeded());
  waitForLabels(*printer, 5, std::chrono::seconds(10));
  printer->stop();
  ASSERT_EQ(printer->state().labelsPrinted, 5u);
  const auto shown = pagesOf(printedLabels(printer->labelFolder(), 5), reference);
  EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 4}));
}

// The most copies of a long page to a printer that stops reading: the job
// fails in time, reported by the program rather than ending it (no memory
// for all copies at once), and leaves no spool file behind.
TEST(JobIntegrity, MostCopiesOfALongPageFailCleanlyOnAStalledPrinter) {
  E2eRoot root;
  const auto pages = writePages(root, 1, 800, 2400);
  emulator::Faults faults;
  faults.stopReadingAfter = 100'000;
  auto printer = startPrinter(root, faults);
  ASSERT_TRUE(printer);
  struct Case {
    const char* name;
    std::uint32_t attributes;
  } cases[] = {{"direct path", 0}, {"spooler path", platform::kPrinterAttributeBidi}};
  for (const auto& c : cases) {
    root.addPrinter(kPrinter, "USB001", {}, c.attributes);
    EXPECT_TRUE(root.root().setPrinterData(kPrinter, "DeliveryTimeout", platform::TypedValue::ofDword(300), "Spooler"));
    const auto start = Clock::now();
    const auto result = root.printFiles(kPrinter, c.name, pages, false, {"--copies", "9999"});
    EXPECT_TRUE(result.exited) << c.name << " ended by signal " << result.signal;
    EXPECT_EQ(result.exitCode, 1) << c.name;
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(30)) << c.name;
    std::error_code ec;
    EXPECT_TRUE(fs::is_empty(root.dir() / "spool", ec)) << c.name;
  }
}

}  // namespace
}  // namespace tessel::e2e
