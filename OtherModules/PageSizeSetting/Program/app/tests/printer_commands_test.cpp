// The selected paper for the printer: its printer data, the paper command
// file, and the refusals of a registration before anything is sent.
#include <gtest/gtest.h>

#include "sizetool/paper_session.h"
#include "sizetool/printer_port.h"
#include "tool_fixture.h"

namespace tessel::sizetool {
namespace {

namespace fs = std::filesystem;

class PrinterCommandsTest : public testing::ToolMachine {
 protected:
  void SetUp() override {
    ToolMachine::SetUp();
    StartupEnvironment env{tool / "QMV73ps", root, &boxes, nullptr};
    ASSERT_EQ(startUp("\"Halvard Tessel-730\" /m", env, startup), StartupOutcome::Ready);
    ASSERT_TRUE(session.open());
  }
  std::string lastText() const { return boxes.shown().empty() ? "" : boxes.shown().back().text; }

  platform::RecordingMessageBoxes boxes;
  Startup startup;
  PaperSession session{startup, boxes};
};

TEST_F(PrinterCommandsTest, CommandFileIsTheHeaderAndTheConvertersBytes) {
  // A converter whose output is 300 bytes.
  fs::remove(tool / "QMV73cv");
  ASSERT_TRUE(platform::writeFileAtomic(tool / "QMV73cv",
                                        std::string_view("#!/bin/sh\nhead -c 300 /dev/zero | tr '\\000' 'A' > \"$2\"\n")));
  fs::permissions(tool / "QMV73cv", fs::perms::owner_all);
  session.select(0);  // a preset: it can be saved and registered too
  const auto data = session.makePrinterData();
  ASSERT_TRUE(data) << session.lastBuildDetail();
  ASSERT_TRUE(session.saveCommand(*data, dir / "paper.bin"));
  EXPECT_EQ(lastText(), "文件已创建。");
  const auto bytes = platform::readFile(dir / "paper.bin");
  ASSERT_TRUE(bytes);
  ASSERT_EQ(bytes->size(), 316u);
  const std::vector<std::uint8_t> head(bytes->begin(), bytes->begin() + 16);
  // ESC i U O, 0x10, the series (bySeriesCode=0x65) and model (byModelCode=0x92) codes, 0.
  EXPECT_EQ(std::vector<std::uint8_t>(head.begin(), head.begin() + 8),
            (std::vector<std::uint8_t>{0x1B, 0x69, 0x55, 0x4F, 0x10, 0x65, 0x92, 0x00}));
  EXPECT_EQ(std::vector<std::uint8_t>(head.begin() + 8, head.begin() + 16),
            (std::vector<std::uint8_t>{0x2C, 0x01, 0x00, 0x00, 0, 0, 0, 0}));
  EXPECT_EQ((*bytes)[16], 'A');
  EXPECT_FALSE(platform::fileExists(*data));  // the temporary data file is gone

  // A target that cannot be written: 2210, nothing half-written.
  const auto again = session.makePrinterData();
  ASSERT_TRUE(again);
  EXPECT_FALSE(session.saveCommand(*again, dir / "no such folder" / "paper.bin"));
  EXPECT_EQ(lastText(), "创建文件失败。");
  EXPECT_FALSE(session.saveCommand(dir / "missing.bin", dir / "paper2.bin"));
  EXPECT_EQ(lastText(), "创建文件失败。");
  EXPECT_FALSE(platform::fileExists(dir / "paper2.bin"));
}

TEST_F(PrinterCommandsTest, RegistrationRefusesOtherPortsAndMissingData) {
  const auto data = session.makePrinterData();
  ASSERT_TRUE(data && platform::fileExists(*data)) << session.lastBuildDetail();
  struct Case {
    const char* port;
    bool withData;
    const char* message;
  } cases[] = {
      {"10.0.0.7_1", true, "通过USB连接或蓝牙（适用于蓝牙机型）执行此操作。"},
      {"FILE:", true, "通过USB连接或蓝牙（适用于蓝牙机型）执行此操作。"},
      {"USB001", false, "创建纸张大小失败。"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(root.setPrinterPort("Halvard Tessel-730", c.port));
    PrinterPort port("Halvard Tessel-730");
    EXPECT_FALSE(session.registerOnPrinter(c.withData ? *data : dir / "missing.bin", port)) << c.port;
    EXPECT_EQ(lastText(), c.message);
    EXPECT_EQ(boxes.shown().back().icon, platform::MessageIcon::Error);
    EXPECT_EQ(root.printer("Halvard Tessel-730")->port, c.port);  // left as it was
  }
}

}  // namespace
}  // namespace tessel::sizetool
