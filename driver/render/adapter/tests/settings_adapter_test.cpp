/*
 * Checks pageSetup against a two-paper table: the selected entry's geometry and device mode
 * values, the single-label entry that gives a multi-label paper its width, and the paper code the
 * media definition uses with and without SetMedia. It also checks the three cases of
 * compressionFlag. Each pageSetup test starts from device(), which prints on the two-label paper.
 */
#include "driver/render/settings_adapter.h"

#include <gtest/gtest.h>

#include "driver/render/page_header.h"
#include "driver/settings/devmode_builder.h"

namespace tessel::render {
namespace {

using driver::DriverDevMode;
using driver::QldPaperRecord;

// Builds a continuous-media record whose printable width is 30 below its width and whose printable
// dots are 24 below its dots. labelsMinusOne 1 makes a two-label paper, and single names the paper
// of its one label.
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
  // Paper 302 has 800 dots, so its printable width is 776 dots, and it names 301 as its single
  // label.
  s.table = driver::makePaperTable(header, {record(301, 500, 400), record(302, 1000, 800, 1, 301)});
  s.devMode = driver::baseDefaultDevMode(u"Test", platform::Locale{});
  s.devMode.setDmPaperSize(302);
  s.devMode.setDmOrientation(1);
  s.devMode.setMirror(1);
  s.devMode.setHalftone(0);
  s.devMode.setContrast(-5);
  s.devMode.setCutRearBlank(1);
  // pageSetup takes the stored device mode as a separate byte argument, which the tests pass
  // explicitly.
  s.storedDevMode = s.devMode;
  return s;
}

// feed is never set in device(), so the 24 comes from baseDefaultDevMode. Without SetMedia the
// media definition uses the entry's own code.
TEST(SettingsAdapter, EntryAndDeviceModeValues) {
  const auto s = device();
  const PageSetup setup = pageSetup(s, true, std::nullopt, nullptr);
  EXPECT_EQ(setup.paper.code, 302);
  EXPECT_EQ(setup.paper.labelsPerPage, 2);
  EXPECT_EQ(setup.paper.printableWidthDots, 776);
  EXPECT_EQ(setup.paper.leftOffsetDots, 12);
  EXPECT_EQ(setup.paper.alongAdjustment, -3);
  EXPECT_EQ(setup.widthPaper.code, 301) << "a multi-label paper reports its single label's width";
  EXPECT_EQ(mediaWidthMm(setup.widthPaper), 50);
  EXPECT_EQ(setup.job.orientation, 1);
  EXPECT_EQ(setup.job.mirror, 1);
  EXPECT_EQ(setup.job.halftone, 0);
  EXPECT_EQ(setup.job.contrast, -5);
  EXPECT_EQ(setup.job.cutRearBlank, 1);
  EXPECT_EQ(setup.job.feed, 24);
  EXPECT_EQ(setup.mediaDefinitionCode, 302);
}

// Checks the order of precedence. With SetMedia the stored device mode's paper (301) is used, and
// a per-user default (366) overrides it. 100 zero bytes are not taken as a device mode, so the
// code falls back to the selected entry (302).
TEST(SettingsAdapter, SetMediaTakesThePrintersPaper) {
  auto s = device();
  s.printer.setMedia = 1;
  DriverDevMode stored = s.devMode;
  stored.setDmPaperSize(301);
  EXPECT_EQ(pageSetup(s, true, stored.bytes(), nullptr).mediaDefinitionCode, 301);
  DriverDevMode user = s.devMode;
  user.setDmPaperSize(366);
  s.userDefault = user;
  EXPECT_EQ(pageSetup(s, true, stored.bytes(), nullptr).mediaDefinitionCode, 366);
  s.userDefault.reset();
  const std::vector<std::uint8_t> foreign(100, 0);
  EXPECT_EQ(pageSetup(s, true, foreign, nullptr).mediaDefinitionCode, 302) << "a stored device mode of another driver";
}

// Not USB: compressed. USB: uncompressed until StartPrinting is set to 1.
TEST(SettingsAdapter, CompressionFlag) {
  DriverDevMode dm = driver::baseDefaultDevMode(u"Test", platform::Locale{});
  EXPECT_TRUE(compressionFlag(false, dm));
  EXPECT_FALSE(compressionFlag(true, dm));
  dm.setStartPrinting(1);
  EXPECT_TRUE(compressionFlag(true, dm));
}

}  // namespace
}  // namespace tessel::render
