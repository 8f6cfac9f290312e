#include "emulator/port_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "testsupport/temp_dir.h"
#include "platform/files.h"
#include "platform/serial_port.h"
#include "testsupport/label_png.h"
#include "testsupport/test_streams.h"

namespace tessel::emulator {
namespace {

using namespace testing;
using Clock = std::chrono::steady_clock;

// A system root with an emulated printer on a port, and the host's side of
// that port opened the way the settings utility opens a serial port.
struct Rig {
  tessel::testing::TempDir dir;
  platform::SystemRoot root{dir.path()};
  std::unique_ptr<PortServer> printer;

  explicit Rig(Faults faults = {}, std::string port = "COM3:") {
    EXPECT_TRUE(root.initialise());
    start(std::move(faults), std::move(port));
  }
  void start(Faults faults = {}, std::string port = "COM3:") {
    ServerOptions o;
    o.portName = std::move(port);
    o.faults = std::move(faults);
    o.idleMs = 200;
    o.resetMs = 0;
    std::string error;
    printer = PortServer::start(root, o, &error);
    ASSERT_TRUE(printer) << error;
    printer->runInBackground();
  }
  std::unique_ptr<platform::SerialPort> open(const std::string& name = "\\\\.\\COM3") {
    auto device = platform::portDevicePath(root, name);
    EXPECT_TRUE(device);
    if (!device) return nullptr;
    std::string error;
    auto port = platform::SerialPort::open(*device, 115200, &error);
    EXPECT_TRUE(port) << error;
    return port;
  }
};

// The settings utility's exchange: send, pause, then read the reply within a
// window, collecting pieces until the reply is whole.
Bytes exchange(platform::SerialPort& port, const Bytes& command, std::size_t replySize, int windowMs = 400) {
  EXPECT_EQ(port.write(command), command.size());
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  Bytes reply(replySize);
  std::size_t got = 0;
  const auto deadline = Clock::now() + std::chrono::milliseconds(windowMs);
  while (got < replySize && Clock::now() < deadline)
    got += port.read(std::span(reply).subspan(got));
  reply.resize(got);
  return reply;
}

TEST(PortServer, AnswersOverTheMappedPortAndKeepsSettingsAcrossARestart) {
  Rig rig;
  {
    auto port = rig.open();
    ASSERT_TRUE(port);
    const Bytes status = exchange(*port, kStatusRequest, 32);
    ASSERT_EQ(status.size(), 32u);
    EXPECT_EQ(status[3], 0x65);
    EXPECT_EQ(status[4], 0x92);
    port->write(cat({kRasterMode, {0x1B, 0x69, 0x58, 0x65, 0x32, 0x01, 0x00, 0x7D}, kCommandMode}));
    EXPECT_EQ(exchange(*port, {0x1B, 0x69, 0x58, 0x65, 0x31, 0x01, 0x00}, 3), (Bytes{0x65, 0, 0x7D}));
  }
  // A new printer process on the same root remembers; the port map follows
  // the running printer and is given back when it stops.
  rig.printer.reset();
  EXPECT_FALSE(platform::portDevicePath(rig.root, "COM3:"));
  rig.start();
  EXPECT_TRUE(platform::portDevicePath(rig.root, "COM3:"));
  auto port = rig.open("COM3");
  ASSERT_TRUE(port);
  EXPECT_EQ(exchange(*port, {0x1B, 0x69, 0x58, 0x65, 0x31, 0x01, 0x00}, 3), (Bytes{0x65, 0, 0x7D}));
}

// A reply in pieces is whole only for a reader that keeps collecting; one
// read with the serial interval time-out gets just the first piece.
TEST(PortServer, SplitAnswerArrivesInPieces) {
  Faults f;
  f.splitPieces = 2;
  f.splitGapMs = 80;
  Rig rig(f);
  auto port = rig.open();
  ASSERT_TRUE(port);
  port->write(kStatusRequest);
  Bytes first(32);
  port->setTimeouts({20, 500, 100});
  EXPECT_EQ(port->read(first), 16u);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(exchange(*port, kStatusRequest, 32, 600).size(), 32u) << "collected within the window";
}

TEST(PortServer, NoAnswerAndSlowLine) {
  Faults f;
  f.noAnswer = 1;
  f.slowLineBaud = 9600;  // 960 bytes a second
  Rig rig(f);
  auto port = rig.open();
  ASSERT_TRUE(port);
  EXPECT_TRUE(exchange(*port, kStatusRequest, 32).empty());
  // 300 bytes of settings take about 300 ms to go through at 9600 baud.
  Bytes many;
  for (int i = 0; i < 30; ++i) many = cat({many, {0x1B, 0x69, 0x58, 0x4A, 0x32, 0x01, 0x00, 0x02, 0x00, 0x00}});
  const auto start = Clock::now();
  port->write(cat({many, kStatusRequest}));
  Bytes reply(32);
  port->setTimeouts({200, 3000, 100});
  EXPECT_EQ(port->read(reply), 32u);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(300));
  EXPECT_EQ(rig.printer->state().settings[3], 2);
}

// A printer that stops reading: the host's write gives up at its time-out
// with bytes left over, as the direct path's write does.
TEST(PortServer, PortThatStopsReadingMakesWritesTimeOut) {
  Faults f;
  f.stopReadingAfter = 5;
  Rig rig(f);
  auto port = rig.open();
  ASSERT_TRUE(port);
  EXPECT_EQ(exchange(*port, kStatusRequest, 32).size(), 32u) << "the first five bytes are still read";
  port->setTimeouts({20, 100, 300});
  const Bytes job(256 << 10, 0x5A);
  const auto start = Clock::now();
  EXPECT_LT(port->write(job), job.size());
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(290));

  // Lifting the fault lets the printer read on.
  rig.printer->setFaults({});
  port->purge();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(exchange(*port, kStatusRequest, 32).size(), 32u);
}

// A raster job sent through the port becomes label images, dot for dot, and
// index lines with what came with each label.
TEST(PortServer, PrintsRasterJobsAsLabelImages) {
  Rig rig({}, "USB001");
  auto port = rig.open("USB001");
  ASSERT_TRUE(port);
  port->setTimeouts({20, 100, 1000});
  const Bytes job = cat({{0x1B, 0x40}, pageHeader(3, 0, mediaDefinition({366})), {0x4D, 0x02}, packedRunLine(0xF0),
                         {0x5A}, packedRunLine(0x01), {0x0C}, pageHeader(1, 1), {0x4D, 0x00}, plainLine(100, 132),
                         {0x1A}});
  ASSERT_EQ(port->write(job), job.size());

  const auto labels = rig.printer->labelFolder();
  const auto deadline = Clock::now() + std::chrono::seconds(3);
  while (rig.printer->state().labelsPrinted < 2 && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(rig.printer->state().labelsPrinted, 2u);

  // The images show the labels as printed: head dot d at column 831 - d.
  auto dot = [](const std::vector<std::vector<bool>>& rows, int line, int headDot) { return rows[line][831 - headDot]; };
  const auto first = readLabelPng(labels / LabelArchive::imageName(1));
  ASSERT_EQ(first.size(), 3u);
  ASSERT_EQ(first[0].size(), 832u);
  for (int d : {0, 3, 827}) EXPECT_TRUE(dot(first, 0, d)) << d;
  for (int d : {4, 7, 831}) EXPECT_FALSE(dot(first, 0, d)) << d;
  for (bool b : first[1]) ASSERT_FALSE(b);
  EXPECT_TRUE(dot(first, 2, 7) && !dot(first, 2, 6) && dot(first, 2, 831));

  const auto second = readLabelPng(labels / LabelArchive::imageName(2));
  ASSERT_EQ(second.size(), 1u);
  for (int d = 0; d < 832; ++d) ASSERT_EQ(dot(second, 0, d), d >= 100 && d < 132) << d;

  std::ifstream in(labels / LabelArchive::kIndexName);
  std::stringstream index;
  index << in.rdbuf();
  const std::string text = index.str();
  EXPECT_NE(text.find("\n1,1,1,label-000001.png,832,3,3,1,2,11,102,152,3,0,142,0,0,0C,366,"), std::string::npos)
      << text;
  EXPECT_NE(text.find("\n2,1,2,label-000002.png,832,1,1,0,0,11,102,152,1,1,142,0,0,1A,,,"), std::string::npos)
      << text;
}

}  // namespace
}  // namespace tessel::emulator
