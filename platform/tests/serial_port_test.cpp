/*
 * Tests SerialPort on a pseudo-terminal: raw passage of every byte, the read total and interval
 * time-outs, and the write time-out against a peer that stops reading. It also covers exclusive
 * opening with errors naming the cause, and the purging of bytes queued before the open. The
 * timings asserted show that setTimeouts takes the interval, the read total and the write
 * time-out, in milliseconds, in that order.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <numeric>
#include <thread>
#include <vector>

#include "platform/pseudo_terminal.h"
#include "platform/serial_port.h"
#include "platform/system_root.h"
#include "testsupport/temp_dir.h"

namespace tessel::platform {
namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

// Whole milliseconds since t, truncated.
long msSince(Clock::time_point t) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// Every byte value, control characters included, crosses the line unchanged
// both ways (nothing is echoed, translated or taken as a line signal).
TEST(SerialPort, PassesEveryByteBothWays) {
  auto pty = PseudoTerminal::open();
  ASSERT_TRUE(pty);
  auto port = SerialPort::open(pty->devicePath(), 115200);
  ASSERT_TRUE(port);
  Bytes all(256);
  // Bytes 0 to 255, each value once.
  std::iota(all.begin(), all.end(), 0);

  EXPECT_EQ(port->write(all), all.size());
  Bytes got;
  // The pty may deliver the 256 bytes in several pieces, so reads repeat. A read that brings
  // nothing within 500 ms fails the test.
  while (got.size() < all.size()) {
    std::uint8_t buf[512];
    auto r = pty->read(buf, 500);
    ASSERT_TRUE(r.ok);
    ASSERT_GT(r.count, 0u) << "only " << got.size() << " bytes arrived";
    got.insert(got.end(), buf, buf + r.count);
  }
  EXPECT_EQ(got, all);

  EXPECT_EQ(pty->write(all, 500).count, all.size());
  Bytes back(256);
  // A 1000 ms total lets one read collect all 256 bytes the peer has already written.
  port->setTimeouts({20, 1000, 100});
  EXPECT_EQ(port->read(back), all.size());
  EXPECT_EQ(back, all);
}

TEST(SerialPort, ReadHonoursTotalAndIntervalTimeouts) {
  auto pty = PseudoTerminal::open();
  ASSERT_TRUE(pty);
  auto port = SerialPort::open(pty->devicePath(), 115200);
  ASSERT_TRUE(port);
  std::uint8_t buf[8];

  // Nothing comes: the total time-out ends the read.
  port->setTimeouts({20, 150, 100});
  auto start = Clock::now();
  EXPECT_EQ(port->read(buf), 0u);
  // The 150 ms total ends the read, so the time taken must lie between 140 ms and 1 s.
  EXPECT_GE(msSince(start), 140);
  EXPECT_LT(msSince(start), 1000);

  // A reply in two pieces 60 ms apart is whole with a wide interval, and cut
  // after the first piece with a narrow one.
  const Bytes piece1{1, 2, 3}, piece2{4, 5, 6, 7};
  // With a 200 ms interval the 60 ms gap is tolerated and all 7 bytes arrive; with 20 ms the read
  // ends after the first 3.
  for (int interval : {200, 20}) {
    port->setTimeouts({interval, 1000, 100});
    std::thread peer([&] {
      pty->write(piece1, 100);
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
      pty->write(piece2, 100);
    });
    const std::size_t n = port->read(std::span(buf, 7));
    peer.join();
    EXPECT_EQ(n, interval == 200 ? 7u : 3u) << "interval " << interval;
    // Short time-outs then drain the 4 bytes left, so the next round starts on an empty line.
    port->setTimeouts({20, 200, 100});
    std::uint8_t rest[8];
    port->read(rest);  // drain what the narrow interval left
  }
}

// A peer that stops reading makes writes return short once the line is full,
// within the write time-out.
TEST(SerialPort, WriteStopsAtItsTimeoutWhenThePeerStopsReading) {
  auto pty = PseudoTerminal::open();
  ASSERT_TRUE(pty);
  auto port = SerialPort::open(pty->devicePath(), 115200);
  ASSERT_TRUE(port);
  port->setTimeouts({20, 100, 150});
  // One mebibyte, with nothing reading the other end.
  const Bytes big(1 << 20, 0x55);
  const auto start = Clock::now();
  const std::size_t n = port->write(big);
  // The write must return short, and only after its 150 ms write time-out.
  EXPECT_LT(n, big.size());
  EXPECT_GE(msSince(start), 140);
  EXPECT_LT(msSince(start), 2000);
}

TEST(SerialPort, RefusesASecondOpenAMissingDeviceAndAnOddSpeed) {
  auto pty = PseudoTerminal::open();
  ASSERT_TRUE(pty);
  auto first = SerialPort::open(pty->devicePath(), 115200);
  ASSERT_TRUE(first);
  std::string error;
  // A second open of a held device fails, with "in use" in the error.
  EXPECT_FALSE(SerialPort::open(pty->devicePath(), 115200, &error));
  EXPECT_NE(error.find("in use"), std::string::npos) << error;
  first.reset();
  // Once the first port is closed, the device opens again at another supported speed.
  EXPECT_TRUE(SerialPort::open(pty->devicePath(), 9600));

  EXPECT_FALSE(SerialPort::open("/nonexistent/tty", 115200, &error));
  EXPECT_NE(error.find("/nonexistent/tty"), std::string::npos);
  // 12345 is not a supported speed, and the error quotes it.
  EXPECT_FALSE(SerialPort::open(pty->devicePath(), 12345, &error));
  EXPECT_NE(error.find("12345"), std::string::npos);
}

TEST(SerialPort, OpeningPurgesStaleBytes) {
  auto pty = PseudoTerminal::open();
  ASSERT_TRUE(pty);
  const Bytes stale{9, 9, 9};
  ASSERT_EQ(pty->write(stale, 100).count, 3u);
  // The pause gives the three written bytes time to be queued before the open.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  auto port = SerialPort::open(pty->devicePath(), 115200);
  ASSERT_TRUE(port);
  std::uint8_t buf[4];
  port->setTimeouts({20, 50, 100});
  // The 50 ms read finds nothing, so the open discarded the three bytes.
  EXPECT_EQ(port->read(buf), 0u);
}

TEST(PortDevicePath, ComPortFormsNameTheSameMappedDevice) {
  testing::TempDir dir;
  SystemRoot root(dir.path());
  ASSERT_TRUE(root.initialise());
  ASSERT_TRUE(root.setPortDevice("COM3:", "/dev/pts/77"));
  ASSERT_TRUE(root.setPortDevice("USB001", "/dev/pts/78"));
  // Each COM form resolves to the device mapped for "COM3:": with a colon, without one, in lower
  // case, or with the device prefix.
  for (const char* name : {"COM3:", "COM3", "com3", "\\\\.\\COM3"})
    EXPECT_EQ(portDevicePath(root, name), std::filesystem::path("/dev/pts/77")) << name;
  EXPECT_EQ(portDevicePath(root, "usb001"), std::filesystem::path("/dev/pts/78"));
  // An unmapped port and a bare colon give no path.
  EXPECT_FALSE(portDevicePath(root, "COM4:"));
  EXPECT_FALSE(portDevicePath(root, ":"));
}

}  // namespace
}  // namespace tessel::platform
