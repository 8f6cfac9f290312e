// The settings over the preset paper tables of the build, read through the
// real paper table library.
#include <gtest/gtest.h>

#include "driver/settings/device_settings.h"
#include "fixtures.h"

namespace tessel::driver {
namespace {

using testing::kPrinter;

// Each test gets a fresh root with the table library and both table files copied into the driver
// subdirectory. A failed copy stops the test in SetUp and names the file that failed.
class RealTables : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto tables = testing::binDir() / "3";
    for (const char* name : {"QMV73i6.so", "QMV73ed.qld", "QMV73ad.qld"})
      ASSERT_TRUE(platform::copyFile(tables / name, t.sub(name))) << name;
  }
  testing::TestRoot t;
};

TEST_F(RealTables, DefaultPrinterPrintsOnTheDefaultLabel) {
  std::string error;
  // No incoming device mode is passed, so the result is the table default merged with whatever the
  // root stores for the printer.
  auto s = enableDeviceSettings(t.root(), kPrinter, std::nullopt, &error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->table.header.kind(), '1');
  EXPECT_EQ(s->table.records.size(), 17u);
  EXPECT_TRUE(s->table.entries.back().isEndMarker());
  const DriverDevMode& dm = s->devMode;
  EXPECT_EQ(dm.dmDeviceName(), u"Halvard Tessel-730");
  EXPECT_EQ(dm.dmPaperSize(), 366);
  EXPECT_EQ(dm.dmPaperWidth(), 1016);
  EXPECT_EQ(dm.dmPaperLength(), 1524);
  EXPECT_EQ(dm.lengthDots(), 1218);
  const PaperSelection sel = s->selection();
  const PaperEntry& e = s->entry(sel);
  EXPECT_EQ(e.code(), 366);
  EXPECT_EQ(dm.currentEntry(), e.number());
  EXPECT_EQ(e.record().nameMm(), u"102mm x 152mm");

  // Landscape by default: the label's length runs across the page.
  const DeviceGeometry g = deviceGeometry(dm, e, nullptr);
  // The printable sizes are 24 dots smaller than the physical ones on each axis: 1218 - 24 = 1194
  // and 812 - 24 = 788. The surface size below equals the printable size.
  EXPECT_EQ(g.horizontalResolution, 1194);
  EXPECT_EQ(g.verticalResolution, 788);
  EXPECT_EQ(g.physicalWidth, 1218);
  EXPECT_EQ(g.physicalHeight, 812);
  const SurfaceSize surface = surfaceSize(dm, e, nullptr);
  EXPECT_EQ(surface.width, 1194);
  EXPECT_EQ(surface.height, 788);

  // The media definitions of the same table carry the paper codes.
  auto blobs = loadMediaBlobs(s->source, &error);
  ASSERT_TRUE(blobs) << error;
  bool found = false;
  // A blob matches when its first byte is non-zero and the 16-bit value at offset 21 equals the
  // default code 366. Once any blob matches, found stays true.
  for (const auto& b : *blobs) found = found || (b[0] != 0 && loadU16(b, 21) == 366);
  EXPECT_TRUE(found);
}

TEST_F(RealTables, ApplicationDeviceModesSelectPresetPapers) {
  auto base = enableDeviceSettings(t.root(), kPrinter, std::nullopt);
  ASSERT_TRUE(base);
  struct Case {
    const char* what;
    int code, length, width;
    int expectedCode;
    SurfaceSize portrait;
  };
  // Cases with length and width 0 take the default label's 1524 by 1016 below. The roll's height
  // is written as the rows 48 through 959, so 959 - 48 + 1 = 912. The rotated label's portrait
  // surface, 788 by 1194, is the default label's landscape surface with its axes swapped.
  const Case cases[] = {
      {"62 mm roll by size", 256, 1200, 625, 256, {472, 959 - 48 + 1}},
      {"62 x 100 mm label by size", 256, 1003, 620, 256, {472, 775}},
      {"rotated label", 368, 0, 0, 368, {788, 1194}},
      {"two labels side by side", 367, 0, 0, 367, {752, 216}},
  };
  for (const Case& c : cases) {
    // Every field the test relies on is set on a copy of the default device mode and flagged in
    // dmFields, so the reset reads them all.
    DriverDevMode in = base->devMode;
    in.setDmFields(kFieldPaperSize | kFieldPaperLength | kFieldPaperWidth | kFieldOrientation);
    in.setDmOrientation(kOrientationPortrait);
    in.setDmPaperSize(static_cast<std::int16_t>(c.code));
    in.setDmPaperLength(static_cast<std::int16_t>(c.length ? c.length : 1524));
    in.setDmPaperWidth(static_cast<std::int16_t>(c.width ? c.width : 1016));
    // Each case resets its own copy of the base settings, so the cases do not affect one another.
    DeviceSettings s = *base;
    ASSERT_TRUE(resetDeviceSettings(s, in.bytes())) << c.what;
    EXPECT_EQ(s.devMode.dmPaperSize(), c.expectedCode) << c.what;
    const PaperSelection sel = s.selection();
    const SurfaceSize size = surfaceSize(s.devMode, s.entry(sel), s.userPaper(sel));
    EXPECT_EQ(size.width, c.portrait.width) << c.what;
    EXPECT_EQ(size.height, c.portrait.height) << c.what;
  }
}

TEST_F(RealTables, PresetTableLoadsToo) {
  std::string error;
  auto table = loadPaperTable({t.sub("QMV73i6.dll"), t.sub("QMV73ad.qld")}, &error);
  ASSERT_TRUE(table) << error;
  EXPECT_EQ(table->records.size(), 17u);
  // The optional index is dereferenced, so the test relies on code 368 being in the table. It
  // shares width 1016 and 1218 length dots with the default label, but has paper orientation 2.
  const PaperEntry& rotated = table->entries[*findEntryAnyClass(table->entries, 368)];
  EXPECT_EQ(rotated.paperOrientation(), 2);
  EXPECT_EQ(rotated.width(), 1016);
  EXPECT_EQ(rotated.lengthDots(), 1218);
}

}  // namespace
}  // namespace tessel::driver
