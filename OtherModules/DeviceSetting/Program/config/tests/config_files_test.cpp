/*
 * Tests the configuration functions against real files in a temporary folder. They cover path
 * derivation, the printer file taking precedence over the base file, the reading rules for flags,
 * codes and long texts, the exact text written on close, the export and import round trip, and
 * where adjustment texts are stored. Every test gets a fresh TempDir and a UtilityPaths for a
 * program named "QMV73ut" with no extension.
 */
#include "utility/config_files.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testsupport/temp_dir.h"

namespace tessel::utility {
namespace {

using platform::IniDocument;
using platform::IniFile;

// Binary mode writes the bytes exactly, with no newline translation, so the expected file text can
// be compared byte for byte.
void writeText(const std::filesystem::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::string readText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct ConfigFiles : ::testing::Test {
  testing::TempDir dir;
  UtilityPaths paths{dir / "QMV73ut"};
};

TEST_F(ConfigFiles, FileNames) {
  EXPECT_EQ(paths.resourceLibrary(), dir / "QMV73ut.dll");
  EXPECT_EQ(paths.baseConfig(), dir / "QMV73ut.ini");
  EXPECT_EQ(paths.printerConfig("Halvard Tessel-730"), dir / "QMV73ut_Halvard Tessel-730.ini");
  // A name cannot lead the file out of the program's folder.
  EXPECT_EQ(paths.printerConfig("../x/y").parent_path(), dir.path());
  // The upper-case extension is still removed before ".dll" is added.
  EXPECT_EQ(UtilityPaths{dir / "QMV73ut.EXE"}.resourceLibrary(), dir / "QMV73ut.dll");
  EXPECT_EQ(paths.programTitle(), "QMV73ut");
}

TEST_F(ConfigFiles, ThePrinterFileWinsOverTheBaseFile) {
  // Neither file exists yet.
  EXPECT_EQ(paths.configToRead("P"), std::nullopt);
  writeText(paths.baseConfig(), "[Utility]\nSeriesCode=0x65\nModelCode=0x92\nUnit=1\n[Adjustment]\nAdWidth=9.9\n");
  EXPECT_EQ(paths.configToRead("P"), paths.baseConfig());
  // The printer file holds only some keys and still wins; its AdWidth of "ERROR" reads as absent,
  // and the base file's 9.9 is not used.
  writeText(paths.printerConfig("P"), "[Utility]\nSeriesCode=1\n[Adjustment]\nAdWidth=ERROR\nAdTear=1.5\n");
  EXPECT_EQ(paths.configToRead("P"), paths.printerConfig("P"));
  const auto texts = readAdjustmentTexts(paths, "P");
  EXPECT_EQ(texts.width, std::nullopt);  // "ERROR" stands for absent
  EXPECT_EQ(texts.length, std::nullopt);
  EXPECT_EQ(texts.tear, "1.5");
  // Unit and codes for the adjustments always come from the base file.
  EXPECT_EQ(readUnitSetting(paths), 1);
  EXPECT_EQ(readBaseCodes(paths), std::make_pair(std::uint8_t{0x65}, std::uint8_t{0x92}));
}

TEST_F(ConfigFiles, KeysReadWithTheirRules) {
  // Edge cases packed into one document: USB of 2, LAN written as hex, a model code wider than a
  // byte, a decimal too large for 64 bits, a malformed hex value and a 400-byte device name.
  const IniDocument doc(
      "[Utility]\nDriverName=Halvard Tessel-730\nUSB=2\nBluetooth=1\nLAN=0x1\nSeriesCode=0x1f\nModelCode=0x1234\n"
      "[Check]\nDensity=5\nJpeg=0\n[Setting]\nDensity=3\nAutoOff=99999999999999999999\nCover=0xZZ\n"
      "[Bluetooth]\nPinEnbable=2\nDevName=" + std::string(400, 'n') + "\nDevFind=1\n");
  const MainConfig c = readMainConfig(doc);
  EXPECT_EQ(c.keys.driverName, "Halvard Tessel-730");
  EXPECT_FALSE(c.keys.usb);  // only exactly 1 sets a flag
  EXPECT_TRUE(c.keys.bluetooth);
  EXPECT_TRUE(c.keys.lan);
  EXPECT_EQ(c.keys.seriesCode, 31);
  EXPECT_EQ(c.keys.modelCode, 0x34);
  EXPECT_TRUE(c.rows.checked[Density]);
  EXPECT_FALSE(c.rows.checked[Jpeg]);
  EXPECT_EQ(c.rows.selection[Density], 3);
  EXPECT_EQ(c.rows.selection[Cover], 0);  // bad hexadecimal reads as 0
  EXPECT_GT(c.rows.selection[AutoOff], 0);  // huge, held wide; the view limits it
  EXPECT_TRUE(c.bluetooth.pinEnable);
  // The 400 ASCII bytes are cut to exactly the limit.
  EXPECT_EQ(c.bluetooth.deviceName.size(), kMaxProfileText);
  EXPECT_TRUE(c.bluetooth.discovery);
  EXPECT_EQ(readUnitSetting(paths), 0xFFFF);  // no base file
}

TEST_F(ConfigFiles, CloseWritesEveryKeyInItsForm) {
  const auto file = paths.printerConfig("P");
  // A comment line, LAN=1 and an unknown key that must all survive the write.
  writeText(file, "; kept\n[Utility]\nLAN=1\nOther=keep\n");
  MainConfig c;
  c.keys.driverName = "Halvard Tessel-730";
  c.keys.usb = true;
  c.keys.seriesCode = 31;
  c.keys.modelCode = 0x92;
  c.rows.checked[Density] = true;
  c.rows.selection[Density] = 5;
  c.bluetooth.encryption = true;
  c.bluetooth.deviceName = " padded ";
  ASSERT_TRUE(writeMainConfig(file, "P", c));
  const std::string text = readText(file);
  // rfind(…, 0) == 0 checks that the file starts with this text. LAN=1 stays even though
  // c.keys.lan is false, and the Command row comes first because rows are written in row order.
  EXPECT_EQ(text.rfind("; kept\n[Utility]\nLAN=1\nOther=keep\nPrinter=P\nDriverName=Halvard Tessel-730\nUSB=1\n"
                       "SeriesCode=0x1f\nModelCode=0x92\n[Check]\nCommand=0\nDensity=1\n",
                       0),
            0u)
      << text;
  const IniDocument doc(text);
  EXPECT_EQ(doc.get("Utility", "Bluetooth"), std::nullopt);  // unset flags are not written
  EXPECT_EQ(doc.get("Setting", "Density"), "5");
  EXPECT_EQ(doc.get("Bluetooth", "PinEnbable"), "0");
  EXPECT_EQ(doc.get("Bluetooth", "PinEnc"), "1");
  // Read back on the next start: 0x1f is 31, the blanks of the name survive.
  const MainConfig again = readMainConfig(doc);
  EXPECT_EQ(again.keys.seriesCode, 31);
  EXPECT_TRUE(again.keys.lan);
  EXPECT_EQ(again.bluetooth.deviceName, " padded ");
}

TEST_F(ConfigFiles, UsbOfTwoIsNotWrittenBack) {
  const auto file = paths.printerConfig("P");
  writeText(file, "[Utility]\nUSB=2\n");
  // Reads the file and writes the result straight back, as a close without changes would.
  ASSERT_TRUE(writeMainConfig(file, "P", readMainConfig(IniFile(file).load())));
  EXPECT_EQ(IniFile(file).get("Utility", "USB"), "2");  // left as it was, not written as 1
}

TEST_F(ConfigFiles, ExportAndImport) {
  StoredRows rows;
  rows.checked[TestPrint] = true;
  rows.selection[TestPrint] = 2;
  StoredBluetooth bt{true, false, "dev", true};
  const auto file = dir / "settings.dat";
  ASSERT_TRUE(writeExport(file, rows, bt));
  EXPECT_EQ(IniFile(file).get("Utility", "Tessel7UtilVer"), "100");
  const auto imported = readImport(file);
  ASSERT_TRUE(imported);
  EXPECT_TRUE(imported->rows.checked[TestPrint]);
  EXPECT_EQ(imported->rows.selection[TestPrint], 2);
  EXPECT_EQ(imported->bluetooth.deviceName, "dev");
  EXPECT_TRUE(imported->bluetooth.pinEnable);

  // An empty version value makes the file count as not an export.
  writeText(dir / "old.dat", "[Utility]\nTessel7UtilVer=\n[Check]\nDensity=1\n");
  EXPECT_EQ(readImport(dir / "old.dat"), std::nullopt);
  EXPECT_EQ(readImport(dir / "missing.dat"), std::nullopt);
}

TEST_F(ConfigFiles, AdjustmentTextsGoToThePrinterFile) {
  writeText(paths.baseConfig(), "[Utility]\nUnit=0\n");
  // A base file exists, but the texts must still go only to the printer file.
  ASSERT_TRUE(writeAdjustmentTexts(paths, "P", "1.5", "-0.5", "0.0"));
  EXPECT_EQ(IniFile(paths.baseConfig()).get("Adjustment", "AdWidth"), std::nullopt);
  const auto texts = readAdjustmentTexts(paths, "P");
  EXPECT_EQ(texts.width, "1.5");
  EXPECT_EQ(texts.length, "-0.5");
  EXPECT_EQ(texts.tear, "0.0");
}

}  // namespace
}  // namespace tessel::utility
