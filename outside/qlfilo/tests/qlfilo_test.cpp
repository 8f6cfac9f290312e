/*
 * Tests the exported QlWrite and QlRead against an emulated printer reached through a temporary
 * system root. Each test builds a Rig, which points TESSEL_ROOT at that root so the library's port
 * lookup finds it, then writes a request and reads the reply. The cases cover a full reply, a read
 * time-out, bad arguments, an unmapped port, a removed device and a short reply.
 */
#include "contracts/qlfilo.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <vector>

#include "testsupport/temp_dir.h"
#include "testsupport/emulator_rig.h"
#include "platform/last_error.h"

namespace tessel {
namespace {

using Bytes = std::vector<std::uint8_t>;
using SteadyClock = std::chrono::steady_clock;
const Bytes kStatusRequest{0x1B, 0x69, 0x53};

// A system root named by TESSEL_ROOT with the emulated printer on USB001.
struct Rig {
  testing::TempDir dir;
  platform::SystemRoot root{dir.path()};
  std::unique_ptr<emulator::PortServer> printer;

  // The library reads the root from the environment on every call, so the variable must be set
  // before any call; the destructor unsets it so a later test sees no stale root.
  explicit Rig(emulator::Faults faults = {}) {
    EXPECT_TRUE(root.initialise());
    ::setenv("TESSEL_ROOT", dir.path().c_str(), 1);
    emulator::ServerOptions o;
    o.portName = "USB001";
    o.faults = std::move(faults);
    o.idleMs = 200;
    printer = testing::runEmulator(root, o);
  }
  ~Rig() { ::unsetenv("TESSEL_ROOT"); }
};

long msSince(SteadyClock::time_point t) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - t).count());
}

TEST(Qlfilo, StatusRequestAndReplyThroughThePortMap) {
  Rig rig;
  // Seeded with 99 so that the check below proves the call wrote the count.
  uint32_t count = 99;
  ASSERT_TRUE(QlWrite(0, "USB001", kStatusRequest.data(), 3, &count, 500));
  EXPECT_EQ(count, 3u);
  Bytes reply(32);
  ASSERT_TRUE(QlRead(0, "USB001", reply.data(), 32, &count, 2000));
  ASSERT_EQ(count, 32u);
  EXPECT_EQ(reply[0], 0x80);
  EXPECT_EQ(reply[3], 0x65);
  EXPECT_EQ(reply[4], 0x92);
}

TEST(Qlfilo, FailuresComeWithinTheTimeOutAndSayWhy) {
  emulator::Faults faults;
  faults.noAnswer = -1;
  Rig rig(faults);
  uint32_t count = 0;
  Bytes reply(32);

  ASSERT_TRUE(QlWrite(0, "USB001", kStatusRequest.data(), 3, &count, 500));
  auto start = SteadyClock::now();
  EXPECT_FALSE(QlRead(0, "USB001", reply.data(), 32, &count, 300));
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(platform::lastError(), platform::kErrorTimeout);
  // The read must wait out its 300 ms time-out, with 20 ms of timer slack, yet return well before
  // 1500 ms.
  EXPECT_GE(msSince(start), 280);
  EXPECT_LT(msSince(start), 1500);

  // USB009 is not mapped in this root, so opening the port fails with the file-not-found error.
  EXPECT_FALSE(QlWrite(0, "USB009", kStatusRequest.data(), 3, &count, 500));
  EXPECT_EQ(platform::lastError(), platform::kErrorFileNotFound);
  EXPECT_FALSE(QlWrite(0, nullptr, kStatusRequest.data(), 3, &count, 500));
  EXPECT_FALSE(QlRead(0, "USB001", nullptr, 32, &count, 100));
  // The null-buffer check runs before any port is opened, so this error comes from that check.
  EXPECT_EQ(platform::lastError(), platform::kErrorInvalidParameter);

  // The printer is unplugged: its device is gone and the write fails.
  rig.printer.reset();
  // The map now names a path that does not exist, so opening the device fails.
  rig.root.setPortDevice("USB001", rig.dir / "gone");
  EXPECT_FALSE(QlWrite(0, "USB001", kStatusRequest.data(), 3, &count, 500));
}

TEST(Qlfilo, ShortRepliesReportTheirCount) {
  emulator::Faults faults;
  faults.shortAnswerBy = 4;
  Rig rig(faults);
  uint32_t count = 0;
  ASSERT_TRUE(QlWrite(0, "USB001", kStatusRequest.data(), 3, &count, 500));
  Bytes reply(32);
  EXPECT_TRUE(QlRead(0, "USB001", reply.data(), 32, &count, 400));
  // 32 - 4 = 28; the call still succeeds because only a zero count counts as a time-out.
  EXPECT_EQ(count, 28u);
}

}  // namespace
}  // namespace tessel
