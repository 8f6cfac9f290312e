/*
 * Tests a SystemRoot built in a temporary folder and the TypedValue text form. The first test
 * initialises the root, then stores and reads back printers, per-printer data, registry values,
 * port devices and device modes, checking that lookups ignore case. The second checks the default
 * locale and a round trip through setLocale. The third checks that TypedValue text round-trips and
 * that malformed text is refused.
 */
#include <gtest/gtest.h>

#include "platform/system_root.h"
#include "testsupport/temp_dir.h"

namespace tessel::platform {
namespace {

TEST(SystemRoot, KeepsPrintersDataRegistryAndPorts) {
  testing::TempDir dir;
  SystemRoot root(dir.path());
  ASSERT_TRUE(root.initialise());
  EXPECT_TRUE(std::filesystem::is_directory(root.driverSubdirectory()));

  // The braces fill name, port, driver name, data file and attributes, in that order.
  PrinterInfo info{"Halvard Tessel-730", "USB001", "Halvard Tessel-730", "QMV73ed.qld", kPrinterAttributeBidi};
  ASSERT_TRUE(root.addPrinter(info));
  ASSERT_TRUE(root.addPrinter({"Odd/..\\name", "COM3:", "d", "f", 0}));
  EXPECT_EQ(root.printers().size(), 2u);
  // Printer names match without regard to case: this finds the printer added as "Halvard
  // Tessel-730".
  auto p = root.printer("halvard TESSEL-730");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->port, "USB001");
  EXPECT_EQ(p->attributes, kPrinterAttributeBidi);
  EXPECT_EQ(root.printerFolder("Odd/..\\name").filename(), "Odd%2F..%5Cname");

  ASSERT_TRUE(root.setPrinterPort("Halvard Tessel-730", "FILE:"));
  EXPECT_EQ(root.printer("Halvard Tessel-730")->port, "FILE:");

  // With no key given, the value goes under the default printer data key. Value names match
  // without case ("setmedia" below), and a dword reads back as four little-endian bytes: 1 gives
  // {1, 0, 0, 0}.
  ASSERT_TRUE(root.setPrinterData("Halvard Tessel-730", "SetMedia", TypedValue::ofDword(1)));
  ASSERT_TRUE(root.setPrinterData("Halvard Tessel-730", "portName", TypedValue::ofString("USB001"), "DsSpooler"));
  EXPECT_EQ(root.printerData("Halvard Tessel-730", "setmedia")->bytes(), (std::vector<std::uint8_t>{1, 0, 0, 0}));
  EXPECT_EQ(root.printerData("Halvard Tessel-730", "portName", "DsSpooler")->text, "USB001");
  // A value stored under "DsSpooler" is not visible under the default key.
  EXPECT_FALSE(root.printerData("Halvard Tessel-730", "portName"));
  EXPECT_FALSE(root.printerData("nobody", "SetMedia"));

  // A registry key path is the driver key prefix followed by the printer name.
  const std::string key = std::string(kDriverRegistryKey) + "Halvard Tessel-730";
  ASSERT_TRUE(root.setRegistryValue(key, "Print TimeOut", TypedValue::ofDword(5000)));
  EXPECT_EQ(root.registryValue(key, "print timeout")->dword, 5000u);

  ASSERT_TRUE(root.setPortDevice("USB001", "/dev/pts/7"));
  // Port names match without case; an unmapped port gives an empty result.
  EXPECT_EQ(root.portDevice("usb001"), std::filesystem::path("/dev/pts/7"));
  EXPECT_FALSE(root.portDevice("COM9:"));

  // The stored device mode is checked byte for byte, and storing it leaves the per-user device
  // mode absent.
  const std::vector<std::uint8_t> devmode(492, 0xAB);
  ASSERT_TRUE(root.setStoredDevMode("Halvard Tessel-730", devmode));
  EXPECT_EQ(root.storedDevMode("Halvard Tessel-730"), devmode);
  EXPECT_FALSE(root.userDevMode("Halvard Tessel-730"));
}

TEST(SystemRoot, LocaleRoundTripsAndDefaults) {
  testing::TempDir dir;
  SystemRoot root(dir.path());
  // Before initialise, locale() already gives code page 1252.
  EXPECT_EQ(root.locale().ansiCodePage, 1252u);
  Locale l;
  l.measurementSystem = 1;
  l.decimalSeparator = ",";
  l.ansiCodePage = 936;
  ASSERT_TRUE(root.initialise());
  ASSERT_TRUE(root.setLocale(l));
  EXPECT_EQ(root.locale().measurementSystem, 1);
  EXPECT_EQ(root.locale().decimalSeparator, ",");
  EXPECT_EQ(root.locale().ansiCodePage, 936u);
}

TEST(TypedValue, ParsesAndFormats) {
  // Each of the three kinds formats back to exactly the text it was parsed from.
  for (const char* text : {"dword:120", "sz:Print TimeOut", "hex:00ff10"}) EXPECT_EQ(TypedValue::parse(text)->format(), text);
  // A 0x prefix is accepted, so "dword:0x78" reads as 120.
  EXPECT_EQ(TypedValue::parse("dword:0x78")->dword, 120u);
  // Rejected here: no type prefix, an empty number, a negative number, an odd count of hex digits,
  // non-hex digits and an unknown type.
  for (const char* bad : {"120", "dword:", "dword:-1", "hex:0", "hex:zz", "qword:1"}) EXPECT_FALSE(TypedValue::parse(bad)) << bad;
  // One character gives four bytes: 'A', then 0, then a two-byte zero terminator.
  EXPECT_EQ(TypedValue::ofString("A").bytes(), (std::vector<std::uint8_t>{'A', 0, 0, 0}));
}

}  // namespace
}  // namespace tessel::platform
