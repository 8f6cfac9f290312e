/*
 * Checks how device settings become a job's page setup, which paper the SetMedia setting reports
 * as the media definition, when output is compressed, and the whole path from grey page lines to
 * the bytes of a printer's labels. Every test builds its settings from device(), which uses
 * record() to make the paper records, so each case starts from the same two papers. The last test
 * calls the job in the order page start, render page, document end, then decodes the bytes it
 * collected.
 */
#include "driver/job/job_path.h"

#include <gtest/gtest.h>

#include "driver/render/page_header.h"
#include "driver/settings/devmode_builder.h"
#include "printer_decoder/command_stream_decoder.h"

namespace tessel::job {
namespace {

using driver::DriverDevMode;
using driver::QldPaperRecord;

// Builds a continuous paper record. The printable width is width minus 30, the printable dots are
// widthDots minus 24, the left offset is 12 and the along adjustment is -3. labelsMinusOne 0 gives
// one label; `single` names the code of the matching single-label record.
QldPaperRecord record(int code, int width, int widthDots, int labelsMinusOne = 0, int single = 0) {
  QldPaperRecord r;
  r.setCode(static_cast<std::int16_t>(code));
  r.setMediaKind(driver::kMediaKindContinuous);
  r.setWidth(static_cast<std::int16_t>(width));
  r.setPrintableWidth(static_cast<std::int16_t>(width - 30));
  r.setWidthDots(static_cast<std::int16_t>(widthDots));
  r.setPrintableWidthDots(static_cast<std::int16_t>(widthDots - 24));
  r.setLeftOffset(12);
  r.setLabelsMinusOne(static_cast<std::uint8_t>(labelsMinusOne));
  r.setSingleLabelCode(static_cast<std::int16_t>(single));
  r.setAlongAdjustment(-3);
  return r;
}

// A device on a table with a 50 mm paper (code 301) and its two-label
// version (code 302), printing on the two-label paper.
driver::DeviceSettings device() {
  driver::QldHeader header;
  header.setKind('1');
  driver::DeviceSettings s;
  // Record 302 has 800 dots and labelsMinusOne 1, so it holds two labels, and it points at 301 as
  // its single label.
  s.table = driver::makePaperTable(header, {record(301, 500, 400), record(302, 1000, 800, 1, 301)});
  s.devMode = driver::baseDefaultDevMode(u"Test", platform::Locale{});
  s.devMode.setDmPaperSize(302);
  s.devMode.setDmOrientation(1);
  s.devMode.setMirror(1);
  s.devMode.setHalftone(0);
  s.devMode.setContrast(-5);
  s.devMode.setCutRearBlank(1);
  // The stored device mode starts equal to the active one; the SetMedia test then changes it.
  s.storedDevMode = s.devMode;
  return s;
}

TEST(JobPath, EntryAndDeviceModeValues) {
  const auto s = device();
  const render::PageSetup setup = pageSetup(s, true, nullptr);
  EXPECT_EQ(setup.paper.code, 302);
  // labelsMinusOne 1 plus one gives two labels.
  EXPECT_EQ(setup.paper.labelsPerPage, 2);
  // 800 dots minus 24 gives 776.
  EXPECT_EQ(setup.paper.printableWidthDots, 776);
  EXPECT_EQ(setup.paper.leftOffsetDots, 12);
  EXPECT_EQ(setup.paper.alongAdjustment, -3);
  EXPECT_EQ(setup.widthPaper.code, 301) << "a multi-label paper reports its single label's width";
  // Record 301 has width 500, which comes out as 50.
  EXPECT_EQ(render::mediaWidthMm(setup.widthPaper), 50);
  EXPECT_EQ(setup.job.orientation, 1);
  EXPECT_EQ(setup.job.mirror, 1);
  EXPECT_EQ(setup.job.halftone, 0);
  EXPECT_EQ(setup.job.contrast, -5);
  EXPECT_EQ(setup.job.cutRearBlank, 1);
  EXPECT_EQ(setup.job.feed, 24);
  EXPECT_EQ(setup.mediaDefinitionCode, 302);
}

TEST(JobPath, SetMediaTakesThePrintersPaper) {
  struct Case {
    const char* name;
    int setMedia;
    std::optional<int> userPaper, storedPaper;
    int expected;
  };
  // With SetMedia 0 the printed paper 302 is reported. With SetMedia 1 the per-user default comes
  // first, then storedPaper, then the printed paper.
  const Case cases[] = {
      {"SetMedia off", 0, 366, 301, 302},
      {"per-user default first", 1, 366, 301, 366},
      {"then the stored device mode", 1, std::nullopt, 301, 301},
      {"neither: the paper printed on", 1, std::nullopt, std::nullopt, 302},
  };
  for (const auto& c : cases) {
    // Each case gets fresh settings, so no case sees another's changes.
    auto s = device();
    s.printer.setMedia = static_cast<std::uint32_t>(c.setMedia);
    s.storedPaper = c.storedPaper;
    // The merged stored device mode always exists; it must not count.
    s.storedDevMode.setDmPaperSize(366);
    if (c.userPaper) {
      s.userDefault = s.devMode;
      s.userDefault->setDmPaperSize(static_cast<std::int16_t>(*c.userPaper));
    }
    EXPECT_EQ(pageSetup(s, true, nullptr).mediaDefinitionCode, c.expected) << c.name;
  }
}

TEST(JobPath, CompressionFollowsThePort) {
  DriverDevMode dm = driver::baseDefaultDevMode(u"Test", platform::Locale{});
  // A port name starting with USB, in any case, turns compression off. Other ports, and no port at
  // all, keep it on.
  EXPECT_FALSE(compressionFor(u"USB001", dm));
  EXPECT_FALSE(compressionFor(u"usb002", dm));
  EXPECT_TRUE(compressionFor(u"COM1:", dm));
  EXPECT_TRUE(compressionFor(u"FILE:", dm));
  EXPECT_TRUE(compressionFor(std::nullopt, dm));
  dm.setStartPrinting(1);
  EXPECT_TRUE(compressionFor(u"USB001", dm)) << "StartPrinting 1 compresses on USB too";
}

// Grey lines in, the printer's labels out: the path a caller without the
// print system takes.
TEST(JobPath, LinesOfAPageBecomeLabels) {
  JobPath job(device());
  job.setCompression(true);
  const auto size = job.surfaceSize();
  ASSERT_GT(size.width, 0);
  ASSERT_GT(size.height, 0);
  // Rows 10 to 19 are set to 0 (black); the other rows stay as the image was made.
  PageImage page(size.width, size.height);
  std::vector<std::uint8_t> black(static_cast<std::size_t>(size.width), 0);
  for (int y = 10; y < 20; ++y) page.setLine(y, black);
  std::vector<std::uint8_t> bytes;
  // The sink keeps every byte in order and always accepts, so the decoder later sees the full
  // stream.
  const ByteSink sink = [&](std::span<const std::uint8_t> b) {
    bytes.insert(bytes.end(), b.begin(), b.end());
    return true;
  };
  // Page start, render page, document end: this is the order in which the decoder expects the
  // commands.
  EXPECT_TRUE(job.sendPageStart(1, false, sink));
  ASSERT_EQ(job.renderPage(page.view(), 1, sink), PageResult::Ok) << job.error();
  EXPECT_TRUE(job.sendDocumentEnd(false, sink));

  printer::CommandStreamDecoder decoder;
  ASSERT_TRUE(decoder.feed(bytes)) << decoder.error();
  ASSERT_TRUE(decoder.finish()) << decoder.error();
  // The paper printed on is 302, which holds two labels, so one page yields two labels.
  ASSERT_EQ(decoder.labels().size(), 2u) << "two labels per page";
  // setCompression(true) shows up in the first decoded label as compression mode 2.
  EXPECT_EQ(decoder.labels()[0].compression, 2);
  EXPECT_EQ(decoder.labels().back().printCommand, 0x1A);

  const ByteSink refuse = [](std::span<const std::uint8_t>) { return false; };
  // A sink that refuses its bytes makes the page fail with OutputFailed, not Ok.
  EXPECT_EQ(job.renderPage(page.view(), 2, refuse), PageResult::OutputFailed);
  PageOptions cancelled;
  cancelled.cancelled = [] { return true; };
  // A cancel callback that returns true stops the page with Cancelled.
  EXPECT_EQ(job.renderPage(page.view(), 2, sink, cancelled), PageResult::Cancelled);
}

}  // namespace
}  // namespace tessel::job
