/*
 * Tests how the device settings are put together from defaults, the stored device mode and an
 * incoming one. Also tests the order in which the print timeout is looked up. Every test writes
 * its files and printer values into a TestRoot first, then calls the public functions.
 */
#include <gtest/gtest.h>

#include "driver/settings/device_settings.h"
#include "driver/settings/print_timeout.h"
#include "fixtures.h"

namespace tessel::driver {
namespace {

using testing::kPrinter;
using testing::TestRoot;

// Copies the record's bytes, so the test can pass them as incoming data or store them for the
// printer.
std::vector<std::uint8_t> bytesOf(const DriverDevMode& dm) { return {dm.bytes().begin(), dm.bytes().end()}; }

TEST(DeviceSettings, StoredThenIncomingDeviceModeOverTheDefault) {
  TestRoot t;
  const auto& root = t.root();
  t.writeFile("beqmv73.DAT", "[Default Setting]\nHalftone=1\n");
  platform::writeFileAtomic(t.sub("QMV73v.dat"), testing::userPaperFileBytes({testing::userPaper(260, 5000, 300)}));
  root.setPrinterData(kPrinter, "SetMedia", platform::TypedValue::ofDword(1));

  // With no stored device mode, the defaults file and the user paper file still shape the result.
  // The SetMedia value does not.
  auto plain = enableDeviceSettings(root, kPrinter, std::nullopt);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->devMode.halftone(), 1);
  EXPECT_EQ(plain->userPapers.size(), 1u);
  EXPECT_EQ(plain->devMode.printerHeldMedia(), 0);  // the default is not merged without a stored one
  EXPECT_EQ(plain->selection().index, 1);

  DriverDevMode stored = plain->devMode;
  stored.setDmFields(kFieldPaperSize | kFieldCopies);
  stored.setDmPaperSize(317);
  stored.setDmCopies(4);
  // From here on the stored device mode exists, so SetMedia is merged into later results.
  root.setStoredDevMode(kPrinter, bytesOf(stored));

  DriverDevMode incoming = stored;
  incoming.setDmFields(kFieldCopies);
  incoming.setDmCopies(2);
  bool rejected = true;
  std::string error;
  const auto incomingBytes = bytesOf(incoming);
  // The incoming record marks only copies. The paper size 317 therefore comes from the stored
  // record, while copies becomes 2.
  auto s = enableDeviceSettings(root, kPrinter, std::span(incomingBytes), &error, &rejected);
  ASSERT_TRUE(s) << error;
  EXPECT_FALSE(rejected);
  EXPECT_EQ(s->storedDevMode.dmCopies(), 4);
  EXPECT_EQ(s->devMode.dmCopies(), 2);
  EXPECT_EQ(s->devMode.dmPaperSize(), 317);
  EXPECT_EQ(s->devMode.printerHeldMedia(), 1);
  const PaperSelection sel = s->selection();
  // Paper code 317 is user paper 1, which prints on the paper with code 260. The selection
  // therefore names entry 2 together with that user paper.
  EXPECT_EQ(sel.index, 2);
  ASSERT_NE(s->userPaper(sel), nullptr);
  EXPECT_EQ(s->entry(sel).code(), 260);
  // The expected width works out as 400 - 48 + 1 = 353.
  EXPECT_EQ(surfaceSize(s->devMode, s->entry(sel), s->userPaper(sel)).width, 400 - 48 + 1);  // landscape, 50 mm less margins

  // A malformed incoming record is refused and the stored one stands.
  incoming.setEntryBase(1);
  const auto bad = bytesOf(incoming);
  // The call still succeeds. It flags the record as rejected and hands back the stored device mode
  // unchanged.
  auto r = enableDeviceSettings(root, kPrinter, std::span(bad), &error, &rejected);
  ASSERT_TRUE(r);
  EXPECT_TRUE(rejected);
  EXPECT_EQ(r->devMode, r->storedDevMode);
  EXPECT_FALSE(resetDeviceSettings(*r, bad));

  // An unknown printer gives no settings, and the error names that printer.
  EXPECT_FALSE(enableDeviceSettings(root, "nobody", std::nullopt, &error));
  EXPECT_EQ(error, "no printer named nobody");
}

TEST(DeviceSettings, OnlyWholeOwnDeviceModesServeAsPerUserDefault) {
  DriverDevMode dm = baseDefaultDevMode(u"p", {});
  // Only a record with the full 492 bytes and its own private tag counts. One byte short, or a
  // different tag, is refused.
  EXPECT_TRUE(ownDevMode(dm.bytes()));
  EXPECT_FALSE(ownDevMode(std::span(dm.bytes()).first(491)));
  dm.setPrivateTag("XXXX");
  EXPECT_FALSE(ownDevMode(dm.bytes()));
}

TEST(PrintTimeout, PrinterDataThenRegistryThen120) {
  TestRoot t;
  const auto& root = t.root();
  DriverDevMode dm = baseDefaultDevMode(u"Model X", {});
  // No value is set anywhere yet, so the default of 120 applies.
  EXPECT_EQ(printTimeout(root, kPrinter, &dm), 120u);
  root.setRegistryValue(std::string(platform::kDriverRegistryKey) + "Halvard Tessel-730", "Print TimeOut",
                        platform::TypedValue::ofDword(700));
  root.setRegistryValue(std::string(platform::kDriverRegistryKey) + "Model X", "Print TimeOut",
                        platform::TypedValue::ofDword(900));
  EXPECT_EQ(printTimeout(root, kPrinter, &dm), 900u);
  // A null device mode uses the fallback device name's key, which holds 700. The "Model X" key
  // holds 900.
  EXPECT_EQ(printTimeout(root, kPrinter, nullptr), 700u);
  // A device name cannot reach another key.
  dm.setDmDeviceName(u"Model X\\..\\Model X");
  // The backslashes in the name stop the registry look-up. Only the default is left.
  EXPECT_EQ(printTimeout(root, kPrinter, &dm), 120u);
  root.setPrinterData(kPrinter, "Print TimeOut", platform::TypedValue::ofDword(5000));
  EXPECT_EQ(printTimeout(root, kPrinter, &dm), 5000u);
  // Only a 4-byte value counts.
  root.setPrinterData(kPrinter, "Print TimeOut", platform::TypedValue::ofString("5"));
  // A string value is ignored even in the printer data. The look-up falls through to the registry,
  // where the fallback name's key gives 700.
  EXPECT_EQ(printTimeout(root, kPrinter, nullptr), 700u);
}

}  // namespace
}  // namespace tessel::driver
