/*
 * Tests how the default device mode is built. It comes from the locale alone, then from a paper
 * table, and then with a defaults file laid over it. Each result is checked through its accessors
 * and, for the base record, at fixed byte offsets.
 */
#include <gtest/gtest.h>

#include "driver/settings/devmode_builder.h"
#include "fixtures.h"

namespace tessel::driver {
namespace {

TEST(DevModeDefaults, FixedDefaultsFollowTheLocaleAndLandWhereOthersReadThem) {
  platform::Locale metric;
  // A default Locale is treated as metric. It yields the millimetre form name and unit 0.
  const DriverDevMode m = baseDefaultDevMode(u"Halvard Tessel-730", metric);
  EXPECT_EQ(m.dmFormName(), u"102mm x 152mm");
  EXPECT_EQ(m.unit(), 0);
  EXPECT_EQ(m.capabilityFlags(), 0x30A0u);
  EXPECT_EQ(m.feed(), 24);

  platform::Locale us;
  // measurementSystem 1 switches the form name to inches and unit to 1. It also changes the
  // capability flags.
  us.measurementSystem = 1;
  us.ansiCodePage = 1250;
  const DriverDevMode u = baseDefaultDevMode(u"Halvard Tessel-730", us);
  EXPECT_EQ(u.dmFormName(), u"4\" x 6\"");
  EXPECT_EQ(u.unit(), 1);
  EXPECT_EQ(u.capabilityFlags(), 0x3000u);

  // The byte layout that the print system and the other driver steps read.
  const auto b = m.bytes();
  // The public part is 220 bytes (offset 68) and the private part 272 (offset 70). Together they
  // make the 492-byte total.
  EXPECT_EQ(b.size(), 492u);
  EXPECT_EQ(loadU16(b, 68), 220);
  EXPECT_EQ(loadU16(b, 70), 272);
  EXPECT_EQ(loadU32(b, 72), 0x1650Fu);
  EXPECT_EQ(loadU16(b, 78), 366);
  // Offsets from 220 up lie in the private part, so 220 + n is byte n of it.
  EXPECT_EQ(loadU16(b, 220), 30);
  EXPECT_EQ(loadU16(b, 224), 0x6F);
  EXPECT_EQ(std::string(b.begin() + 246, b.begin() + 250), "HVQL");
  EXPECT_EQ(std::string(b.begin() + 252, b.begin() + 256), "PRIV");
  EXPECT_EQ(loadU16(b, 340), 24);     // colour adjustment size
  EXPECT_EQ(loadU16(b, 346), 10000);  // red gamma
  EXPECT_EQ(b[220 + 218], 3);         // Halftone
  // The default length in dots is the 1218 that the table test also derives from 1524 tenths of a
  // millimetre.
  EXPECT_EQ(loadU32(b, 220 + 224), 1218u);
  EXPECT_EQ(loadU16(b, 220 + 258), 24);
  EXPECT_EQ(b[220 + 264], 1);
}

TEST(DevModeDefaults, TableHeaderAndItsDefaultPaper) {
  DefaultsContext context;
  context.printerName = u"My printer";
  const DriverDevMode dm = buildDefaultDevMode(context, testing::standardTable());
  // The device name comes from the paper table, not from context.printerName.
  EXPECT_EQ(dm.dmDeviceName(), u"Halvard Tessel-730");
  EXPECT_EQ(dm.dmPaperSize(), 366);
  EXPECT_EQ(dm.dmPaperWidth(), 1016);
  EXPECT_EQ(dm.dmPaperLength(), 1524);
  // Worked out from the paper length: 1524 tenths of a millimetre × 203 / 254 = 1218 dots.
  EXPECT_EQ(dm.lengthDots(), 1218);
  EXPECT_EQ(dm.feed(), 12);  // 1.5 mm blank along the label
  EXPECT_EQ(dm.currentEntry(), 1);
  EXPECT_EQ(dm.requestPaperCode(), 366);
  EXPECT_EQ(dm.requestLabels(), 1);

  // A table of kind '0' sets a length only for media kinds 5, 8 and 11.
  testing::QldHeader h = testing::tableHeader('0', 300);
  h.setDefaultLengthTenths(2000);
  auto records = testing::standardRecords();
  records.push_back(testing::paperRecord(300, 500, 700, 2));
  const DriverDevMode k0 = buildDefaultDevMode(context, makePaperTable(h, records));
  EXPECT_EQ(k0.dmPaperSize(), 300);
  EXPECT_EQ(k0.dmPaperWidth(), 500);
  // The paper length 2000 matches the header's default length, not a value of the added record.
  // The feed stays at 24, unlike the 12 of the standard table.
  EXPECT_EQ(k0.dmPaperLength(), 2000);
  EXPECT_EQ(k0.feed(), 24);
}

TEST(DevModeDefaults, DefaultsFileOverridesEachKeyItHolds) {
  testing::TempDir dir;
  DefaultsContext context;
  context.printerName = u"p";
  context.defaultsFile = dir / "beQMV73.dat";
  const UserPapers users = {testing::userPaper(260, 5000, 300), testing::userPaper(259, 5000, 300)};
  context.userPapers = users;
  const PaperTable table = testing::standardTable();
  // Built before the file exists, so the last check can compare against it once the file is gone.
  const DriverDevMode plain = buildDefaultDevMode(context, table);  // no file yet

  platform::writeFileAtomic(context.defaultsFile,
                            "[Default Setting]\nLength=800\nFeed=30\nPaperSize=317\nOrientation=1\nCopies=2\n"
                            "Collate=1\nReverseOrder=1\nQualityMode=1\nStartPrinting=1\nHalftone=0\nContrast=-3\n"
                            "Brightness=4\nTailCut=1\nMirror=1\nUnit=1\nCutRearBlank=1\nDistributedPrinting=1\n");
  const DriverDevMode dm = buildDefaultDevMode(context, table);
  EXPECT_EQ(dm.lengthDots(), 800);
  // Length=800 is taken as dots. 800 × 254 / 203 ≈ 1000.98, which rounds to the 1001 tenths of a
  // millimetre below.
  EXPECT_EQ(dm.requestLengthDots(), 800);
  EXPECT_EQ(dm.dmPaperLength(), 1001);
  EXPECT_EQ(dm.lengthTenths(), 1001);
  EXPECT_EQ(dm.feed(), 30);
  // Code 317 means user paper 1. That user paper is based on code 260, so entry 2 and its width of
  // 1016 are used.
  EXPECT_EQ(dm.dmPaperSize(), 317);  // user paper 1, printed on the 102 mm roll
  EXPECT_EQ(dm.userPaperNumber(), 1);
  EXPECT_EQ(dm.dmPaperWidth(), 1016);
  EXPECT_EQ(dm.currentEntry(), 2);
  EXPECT_EQ(dm.dmOrientation(), 1);
  EXPECT_EQ(dm.dmCopies(), 2);
  EXPECT_EQ(dm.dmCollate(), 1);
  // Collate=1 sets both the public dmCollate and the private collate field.
  EXPECT_EQ(dm.collate(), 1);
  EXPECT_EQ(dm.reverseOrder(), 1);
  EXPECT_EQ(dm.qualityMode(), 1);
  EXPECT_EQ(dm.startPrinting(), 1);
  EXPECT_EQ(dm.halftone(), 0);
  EXPECT_EQ(dm.contrast(), -3);
  EXPECT_EQ(dm.brightness(), 4);
  EXPECT_EQ(dm.tailCut(), 1);
  EXPECT_EQ(dm.mirror(), 1);
  // TailCut and Mirror are also reflected in the media request's option bits, next to bit 1.
  EXPECT_EQ(dm.requestOptionBits(), 1u | kOptionMirror | kOptionTailCut);
  EXPECT_EQ(dm.unit(), 1);
  EXPECT_EQ(dm.cutRearBlank(), 1);
  EXPECT_EQ(dm.distributedPrinting(), 1);

  // A user paper number beyond the user papers keeps its code and finds no
  // user paper; the look-up falls through to the default paper.
  platform::writeFileAtomic(context.defaultsFile, "[default setting]\npapersize=320\n");
  const DriverDevMode beyond = buildDefaultDevMode(context, table);
  EXPECT_EQ(beyond.dmPaperSize(), 320);
  // Code 320 would be user paper 4, but only two user papers exist. The number therefore stays 0
  // while the code stays 320.
  EXPECT_EQ(beyond.userPaperNumber(), 0);
  EXPECT_EQ(beyond.currentEntry(), 1);
  const PaperSelection s = lookUpPaper(beyond, {table.entries, users, nullptr, 366});
  EXPECT_EQ(s.index, 1);
  EXPECT_EQ(s.userIndex, -1);

  // Without the file nothing changes.
  std::filesystem::remove(context.defaultsFile);
  // Deleting the file brings back exactly the record built before it was written.
  EXPECT_EQ(buildDefaultDevMode(context, table), plain);
}

}  // namespace
}  // namespace tessel::driver
