/*
 * Checks that PrinterState keeps its fields across save and load into a folder, that a folder with
 * damaged parts still loads with factory values and warnings, and that names for stored files
 * cannot leave their folder. Each test works in its own temporary directory, so no test reads what
 * another wrote.
 */
#include "emulator/printer_state.h"

#include <gtest/gtest.h>

#include "testsupport/temp_dir.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "testsupport/test_streams.h"

namespace tessel::emulator {
namespace {

TEST(PrinterState, EverythingSurvivesASaveAndLoad) {
  tessel::testing::TempDir dir;
  PrinterState s;
  // The fields are set to values other than their defaults, including negative adjustments, a PIN
  // with leading zeros and a name with spaces at both ends, so a load that falls back to defaults
  // or trims text fails the checks below.
  s.seriesCode = 0x34;
  s.modelCode = 0x33;
  s.settings[1] = 0x7B;
  s.adjustWidth = -832;
  s.adjustLength = 17;
  s.tearOff = {-10, 99};
  s.bluetooth.pinMode = 2;
  s.bluetooth.pin = "0042";
  s.bluetooth.deviceName = " shelf 3 ";
  s.bluetooth.discoverable = false;
  // Two media records are filled from the test support data, so the comparison of the whole media
  // map covers more than one entry.
  for (std::uint16_t code : {366, 400}) {
    const auto r = testing::mediaRecord(code);
    std::copy(r.begin(), r.end(), s.media[code].begin());
  }
  s.storedFiles.push_back({"SHIPPING", 0x0100, testing::lx3File("SHIPPING", 9)});
  s.labelsPrinted = 12;
  ASSERT_TRUE(s.save(dir.path()));

  const PrinterState back = PrinterState::load(dir.path());
  EXPECT_EQ(back.seriesCode, 0x34);
  EXPECT_EQ(back.modelCode, 0x33);
  EXPECT_EQ(back.settings, s.settings);
  EXPECT_EQ(back.adjustWidth, -832);
  EXPECT_EQ(back.adjustLength, 17);
  EXPECT_EQ(back.tearOff, s.tearOff);
  EXPECT_EQ(back.bluetooth.pinMode, 2);
  EXPECT_EQ(back.bluetooth.pin, "0042");
  EXPECT_EQ(back.bluetooth.deviceName, " shelf 3 ");
  EXPECT_FALSE(back.bluetooth.discoverable);
  // The address is never set here, so this checks that whatever value a fresh state holds also
  // survives the round trip.
  EXPECT_EQ(back.bluetooth.address, s.bluetooth.address);
  EXPECT_EQ(back.media, s.media);
  ASSERT_EQ(back.storedFiles.size(), 1u);
  EXPECT_EQ(back.storedFiles[0].sourceName, "SHIPPING");
  EXPECT_EQ(back.storedFiles[0].bytes, s.storedFiles[0].bytes);
  EXPECT_EQ(back.labelsPrinted, 12u);

  // A stored file that is gone from the printer is gone from the folder too.
  s.storedFiles.clear();
  ASSERT_TRUE(s.save(dir.path()));
  EXPECT_TRUE(PrinterState::load(dir.path()).storedFiles.empty());
}

TEST(PrinterState, DamagedPartsFallBackToFactoryValues) {
  tessel::testing::TempDir dir;
  ASSERT_TRUE(platform::writeFileAtomic(dir / "state.ini", std::string_view(
      "[Settings]\nDensity=300\nQuality=0\n[Adjustments]\nAdjustWidth=5000\n[Bluetooth]\nPinMode=7\nAddress=zz\n")));
  // Neither the ini values nor these bytes form a valid state, so each damaged part must fall back
  // on its own.
  ASSERT_TRUE(platform::writeFileAtomic(dir / "media.bin", std::string_view("\x1B\x69\x55\x77\x02short")));
  std::vector<std::string> warnings;
  const PrinterState s = PrinterState::load(dir.path(), &warnings);
  EXPECT_EQ(s.settings[1], 0x80);
  EXPECT_EQ(s.settings[2], 0);
  EXPECT_EQ(s.adjustWidth, 0);
  EXPECT_EQ(s.bluetooth.pinMode, 0);
  EXPECT_TRUE(s.media.empty());
  // Exactly five warnings are expected, so a new check that adds or drops a warning for these
  // inputs changes this count.
  EXPECT_EQ(warnings.size(), 5u);
}

// A stored file's name comes from the host: it never leaves the stored folder.
TEST(PrinterState, StoredFileNamesStayInTheirFolder) {
  // Each name tries a different way to escape the folder or hide the file: parent steps, an
  // absolute path, a subfolder, a leading dot, and an empty name.
  for (const char* name : {"../../etc/x", "/abs", "a/b", ".hidden", ""}) {
    const std::string file = storedFileName({name, 0x0100, {}});
    EXPECT_EQ(file.find('/'), std::string::npos) << name;
    EXPECT_NE(file.front(), '.') << name;
  }
  // A well-formed name keeps its text and gets the code as four hex digits: 0x0200 gives
  // "SHIPPING.0200.lx3".
  EXPECT_EQ(storedFileName({"SHIPPING", 0x0200, {}}), "SHIPPING.0200.lx3");
}

}  // namespace
}  // namespace tessel::emulator
