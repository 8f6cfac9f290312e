/*
 * Tests the port services. It covers the serial configuration text and its round trip, and
 * per-port serial defaults kept in a system root. It also covers a serial port opened on a
 * pseudo-terminal, and the USB printer channel: its port map entries are parsed, and its node is
 * opened, read and written through a pseudo-terminal.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/pseudo_terminal.h"
#include "platform/serial_defaults.h"
#include "platform/serial_port.h"
#include "platform/system_root.h"
#include "platform/usb_printer.h"
#include "testsupport/temp_dir.h"

namespace tessel::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A zero, negative or overflowing speed, an unknown parity letter, 9 data bits, 3 stop bits or a
// missing field are refused; parity is kept lower-case.
TEST(SerialConfig, TextFormReadsLikeTheProgramsWriteIt) {
  struct Case {
    const char* text;
    std::optional<SerialConfig> want;
  } cases[] = {
      {"115200,n,8,1", SerialConfig{115200, 'n', 8, 1}},
      {"9600,E,7,2", SerialConfig{9600, 'e', 7, 2}},
      {" 19200 , o , 8 , 1 ", SerialConfig{19200, 'o', 8, 1}},
      {"0,n,8,1", std::nullopt},
      {"115200,x,8,1", std::nullopt},
      {"115200,n,9,1", std::nullopt},
      {"115200,n,8,3", std::nullopt},
      {"115200,n,8", std::nullopt},
      {"-5,n,8,1", std::nullopt},
      {"99999999999,n,8,1", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseSerialConfig(c.text), c.want) << c.text;
    // Every accepted configuration must read back unchanged after being formatted.
    if (c.want) {
      EXPECT_EQ(parseSerialConfig(formatSerialConfig(*c.want)), c.want) << c.text;
    }
  }
}

TEST(SerialDefaults, StoredPerPortWhateverFormOfItsName) {
  testing::TempDir dir;
  SystemRoot root(dir.path());
  ASSERT_TRUE(root.initialise());
  EXPECT_FALSE(serialDefault(root, "COM3:"));
  // Port names are normalised, so "\\.\com3" and "COM3:" store and find the same entry.
  ASSERT_TRUE(setSerialDefault(root, "\\\\.\\com3", SerialConfig{38400, 'n', 8, 1}));
  ASSERT_TRUE(setSerialDefault(root, "COM4", SerialConfig{9600, 'n', 8, 1}));
  EXPECT_EQ(serialDefault(root, "COM3:"), (SerialConfig{38400, 'n', 8, 1}));
  EXPECT_EQ(serialDefault(root, "COM4:")->baud, 9600u);
  // A name holding "]", or one with nothing before the colon, is refused.
  EXPECT_FALSE(setSerialDefault(root, "COM]5", SerialConfig{}));
  EXPECT_FALSE(setSerialDefault(root, ":", SerialConfig{}));
}

TEST(SerialPort, ConfigurationAndHandshakeOnALineWithoutModemLines) {
  auto pty = PseudoTerminal::open();
  ASSERT_TRUE(pty);
  auto port = SerialPort::open(pty->devicePath(), SerialConfig{9600, 'n', 8, 1});
  ASSERT_TRUE(port);
  EXPECT_EQ(port->baudRate(), 9600u);
  ASSERT_TRUE(port->setConfig(SerialConfig{115200, 'e', 7, 2}));
  EXPECT_EQ(port->config(), (SerialConfig{115200, 'e', 7, 2}));
  // An unsupported speed is refused, and the previous 115200 stays in force.
  EXPECT_FALSE(port->setBaudRate(12345));
  EXPECT_EQ(port->baudRate(), 115200u);
  // A pseudo-terminal has no DSR: flow control by DSR must not hold output.
  port->setHandshake({true, true});
  port->clearErrors();
  const Bytes bytes{1, 2, 3};
  // All three bytes go out even with DSR handshaking on.
  EXPECT_EQ(port->write(bytes), 3u);
}

TEST(UsbDeviceId, ParsesPortMapEntries) {
  EXPECT_EQ(parseUsbDeviceId("usb:04b8:0e28"), (UsbDeviceId{0x04b8, 0x0e28, ""}));
  EXPECT_EQ(parseUsbDeviceId("usb:1A2B:3c4d:SN 001"), (UsbDeviceId{0x1a2b, 0x3c4d, "SN 001"}));
  // An entry needs "usb:" and hex vendor and product ids of at most four digits. A third colon
  // must be followed by a serial. Device paths and port names are not entries.
  for (const char* bad : {"usb:", "usb:12345:1", "usb:zz:1", "usb:1:2:", "/dev/usb/lp0", "USB001", "usb:1"})
    EXPECT_FALSE(parseUsbDeviceId(bad)) << bad;
}

TEST(UsbPrinter, NodeChannelCollectsSplitRepliesAndNoticesAVanishedDevice) {
  auto pty = PseudoTerminal::open();
  ASSERT_TRUE(pty);
  std::string error;
  auto channel = openUsbPrinter(pty->devicePath().string(), &error);
  ASSERT_TRUE(channel) << error;
  // The node is held exclusively while the first channel is open.
  EXPECT_FALSE(openUsbPrinter(pty->devicePath().string(), &error)) << "a second holder";

  const Bytes command{0x1b, 0x69, 0x53};
  EXPECT_EQ(channel->write(command, 500).count, 3u);
  std::uint8_t got[8];
  EXPECT_EQ(pty->read(got, 500).count, 3u);

  // The peer sends the reply in two writes 60 ms apart; the read keeps collecting until all 7
  // bytes arrive within its 1000 ms.
  std::thread peer([&] {
    pty->write(Bytes{1, 2, 3}, 100);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    pty->write(Bytes{4, 5, 6, 7}, 100);
  });
  Bytes reply(7);
  auto r = channel->read(reply, 1000);
  peer.join();
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.count, 7u);
  EXPECT_EQ(reply, (Bytes{1, 2, 3, 4, 5, 6, 7}));

  // Nothing comes: the read ends with its time-out.
  const auto start = std::chrono::steady_clock::now();
  // With no data, the read returns no bytes only after its 120 ms time-out has nearly passed.
  EXPECT_EQ(channel->read(reply, 120).count, 0u);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(110));

  pty.reset();  // the printer goes away
  // Once the other end is closed, a read reports failure rather than an empty time-out.
  EXPECT_FALSE(channel->read(reply, 300).ok);
  EXPECT_FALSE(openUsbPrinter("/nonexistent/lp9", &error));
  // The open error names the missing path.
  EXPECT_NE(error.find("/nonexistent/lp9"), std::string::npos);
}

}  // namespace
}  // namespace tessel::platform
