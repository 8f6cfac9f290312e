// The driver's exports, its hook table and the language monitor it loads.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/byte_writer.h"
#include "draw_escape.h"
#include "driver_fixture.h"

namespace tessel::driver {
namespace {

using testing::DriverRoot;
using testing::DriverSession;

// Byte counts and error codes are checked exactly as the driver reports them.
TEST(DriverEntry, QueryDriverInfoAndEnableDriverChecks) {
  DriverRoot root;
  DriverSession s(root);
  std::uint32_t value = 0, needed = 0;
  // Index 1 with a 4-byte buffer returns value 1 and needs 4 bytes. A 3-byte buffer and index 2
  // each fail with their own error code.
  EXPECT_TRUE(s.queryInfo(1, &value, 4, &needed));
  EXPECT_EQ(value, 1u);
  EXPECT_EQ(needed, 4u);
  EXPECT_FALSE(s.queryInfo(1, &value, 3, &needed));
  EXPECT_EQ(EngGetLastError(), 122u);
  EXPECT_FALSE(s.queryInfo(2, &value, 4, &needed));
  EXPECT_EQ(EngGetLastError(), 87u);

  PsDrvEnableData data{};
  // A version above the engine's and a data size of 15 bytes are each refused before any hook is
  // reported.
  EXPECT_FALSE(s.enableDriver(0x1FFFF, sizeof data, &data));
  EXPECT_EQ(EngGetLastError(), 119u);
  EXPECT_FALSE(s.enableDriver(PS_ENGINE_VERSION, 15, &data));
  EXPECT_EQ(EngGetLastError(), 87u);

  ASSERT_TRUE(s.enable());
  std::vector<uint32_t> got = s.indexes;
  std::sort(got.begin(), got.end());
  // The sorted indexes must match this set exactly; a hook added or dropped fails the test.
  EXPECT_EQ(got, (std::vector<uint32_t>{0, 1, 2, 3, 4, 7, 8, 24, 25, 26, 32, 33, 34, 35, 57, 58}));
  s.disableDriver();
}

TEST(DriverEntry, MonitorIsLoadedOncePerProcessAndReleasedWithTheLastDisable) {
  DriverRoot root;
  // Holding the monitor keeps its counters readable across the driver's
  // loads and releases of it.
  auto monitor = platform::SharedLibrary::load(root.root().driverSubdirectory() / "QMV73l.dll");
  // The counters are read from this process-wide copy, which the driver's own loads of the monitor
  // then share.
  ASSERT_TRUE(monitor);
  auto initCount = monitor->function<uint32_t (*)()>("TesselMonitorInitializeCount");
  auto directCount = monitor->function<uint32_t (*)()>("TesselMonitorDirectLoadCount");
  // Trace: two enables give one initialisation. One disable leaves one enable active, so the third
  // enable adds none. Two more disables reach zero, and the next enable initialises again, giving
  // 2.
  DriverSession s(root);
  ASSERT_TRUE(s.enable());
  ASSERT_TRUE(s.enable());
  EXPECT_EQ(initCount(), 1u);
  EXPECT_EQ(directCount(), 1u) << "the driver passes its direct-load marker";
  s.disableDriver();
  ASSERT_TRUE(s.enable());
  EXPECT_EQ(initCount(), 1u) << "one enable is still active";
  s.disableDriver();
  s.disableDriver();
  ASSERT_TRUE(s.enable());
  EXPECT_EQ(initCount(), 2u) << "after the last disable the monitor is loaded afresh";
  s.disableDriver();
}

TEST(DriverEntry, DrawEscapesReadOnlyTheirInput) {
  // Builds a header of kPostScriptHeaderSize zero bytes with the declared length stored at offset
  // 0, then appends the text.
  auto input = [](std::uint32_t declared, const std::string& text) {
    std::vector<std::uint8_t> b(kPostScriptHeaderSize, 0);
    tessel::storeU32(b, 0, declared);
    b.insert(b.end(), text.begin(), text.end());
    return b;
  };
  // Exercises a signed value, a tab, an explicit plus sign and five fraction digits, all of which
  // are accepted.
  const std::string box = "%!PS\n%%BoundingBox: 0 -12.5\t100 +200.12345\n";
  // A query (escape 8) carries a little-endian escape number: {8, 0} is 8 and {0x14, 0x10} is
  // 0x1014 = 4116. Only those two are answered Yes. In the case "box past declared length",
  // declared 40 = 32 + 8 text bytes, so the box starts exactly where the input ends.
  struct Case {
    const char* name;
    std::uint32_t escape;
    std::vector<std::uint8_t> in;
    EscapeAnswer answer;
  } cases[] = {
      {"query 8", 8, {8, 0}, EscapeAnswer::Yes},
      {"query 4116", 8, {0x14, 0x10}, EscapeAnswer::Yes},
      {"query other", 8, {9, 0}, EscapeAnswer::No},
      {"query without input", 8, {}, EscapeAnswer::No},
      {"box", 4116, input(32 + static_cast<std::uint32_t>(box.size()), box), EscapeAnswer::Yes},
      {"no box", 4116, input(40, "%!PS\nshowpage\n"), EscapeAnswer::InvalidInput},
      {"three numbers", 4116, input(80, "%%BoundingBox: 1 2 3\n"), EscapeAnswer::InvalidInput},
      {"six fraction digits", 4116, input(80, "%%BoundingBox: 1 2 3 4.123456"), EscapeAnswer::InvalidInput},
      {"numbers run together", 4116, input(80, "%%BoundingBox: 1 2 3+4"), EscapeAnswer::InvalidInput},
      // The box lies beyond the input's own length: it is not read.
      {"box past declared length", 4116, input(40, "%!PS\n   " + box), EscapeAnswer::InvalidInput},
      // A declared length beyond the buffer reads only the buffer.
      {"declared length too large", 4116, input(100000, box), EscapeAnswer::Yes},
      {"short header", 4116, std::vector<std::uint8_t>(31, 0), EscapeAnswer::InvalidInput},
      {"other escape", 4115, input(80, box), EscapeAnswer::No},
  };
  // answerDrawEscape is called directly, so no root or driver session is needed.
  for (const auto& c : cases) EXPECT_EQ(answerDrawEscape(c.escape, c.in), c.answer) << c.name;
}

}  // namespace
}  // namespace tessel::driver
