/*
 * Checks that a level-2 SetPrinterW on an open printer handle changes only the port. The new port
 * shows through a second handle and in the test root's stored printer, while the driver name and
 * attributes written in the same structure stay as the root had them. A table of refused calls
 * then checks each error code and that the stored port is untouched.
 */
#include "printsystem/printer_port_switch.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/last_error.h"
#include "test_root.h"

namespace tessel::printsystem {
namespace {

// Sizes the level-2 query first, then reads it into a buffer of 64-bit words so the structure and
// its pointers are aligned; a needed size of 20 bytes gives (20 + 7) / 8 = 3 words.
std::u16string portOf(PsHandle printer) {
  std::uint32_t needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  std::vector<std::uint64_t> buffer((needed + 7) / 8);
  EXPECT_TRUE(GetPrinterW(printer, 2, buffer.data(), needed, &needed));
  return reinterpret_cast<const PsPrinterInfo2*>(buffer.data())->portName;
}

// The port moves to "FILE:" and back; a second handle and the root see it;
// the other members of the structure are not taken.
TEST(PrinterPortSwitch, LevelTwoWriteChangesOnlyThePort) {
  testing::TestRoot root;
  PsHandle printer = nullptr, other = nullptr;
  ASSERT_TRUE(OpenPrinterW(u"Label printer", &printer, nullptr));
  ASSERT_TRUE(OpenPrinterW(u"Label printer", &other, nullptr));
  PsPrinterInfo2 info{};
  info.portName = u"FILE:";
  info.driverName = u"Something else";
  info.attributes = 0;
  ASSERT_TRUE(SetPrinterW(printer, 2, &info, 0));
  EXPECT_EQ(portOf(other), u"FILE:");
  const auto stored = root.root().printer("Label printer");
  EXPECT_EQ(stored->port, "FILE:");
  EXPECT_EQ(stored->driverName, "Halvard Tessel-730");
  EXPECT_EQ(stored->attributes, 0x800u);
  info.portName = u"USB001";
  ASSERT_TRUE(SetPrinterW(printer, 2, &info, 0));
  EXPECT_EQ(portOf(printer), u"USB001");

  // The refused cases are a null handle, a level other than 2, an empty port, a missing port and a
  // port holding a line break; each must fail with the error listed beside it.
  struct Case {
    PsHandle handle;
    std::uint32_t level;
    const char16_t* port;
    std::uint32_t error;
  } refused[] = {{nullptr, 2, u"FILE:", platform::kErrorInvalidHandle},
                 {printer, 5, u"FILE:", platform::kErrorInvalidParameter},
                 {printer, 2, u"", platform::kErrorInvalidParameter},
                 {printer, 2, nullptr, platform::kErrorInvalidParameter},
                 {printer, 2, u"FILE:\n[Printer]", platform::kErrorInvalidParameter}};
  for (const auto& c : refused) {
    info.portName = c.port;
    EXPECT_FALSE(SetPrinterW(c.handle, c.level, &info, 0));
    EXPECT_EQ(EngGetLastError(), c.error);
  }
  // None of the refused writes may reach the root, so the port set last, "USB001", must still be
  // stored.
  EXPECT_EQ(root.root().printer("Label printer")->port, "USB001");
  ClosePrinter(printer);
  ClosePrinter(other);
}

}  // namespace
}  // namespace tessel::printsystem
