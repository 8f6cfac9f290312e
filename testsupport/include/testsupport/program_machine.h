// A machine for a program's start-up tests: a system root named by
// TESSEL_ROOT (which also holds the lock folder) with the printer
// "Halvard Tessel-730" on USB001, message boxes that record, and a program
// folder holding a copy of the resource library the program loads.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/system_root.h"
#include "testsupport/temp_dir.h"

namespace tessel::testing {

class ProgramMachine : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("TESSEL_ROOT", (dir / "root").c_str(), 1);
    ASSERT_TRUE(root.initialise());
    platform::PrinterInfo printer;
    printer.name = "Halvard Tessel-730";
    printer.port = "USB001";
    ASSERT_TRUE(root.addPrinter(printer));
  }
  void TearDown() override { ::unsetenv("TESSEL_ROOT"); }

  // Copies `library` from the build's program folder into dir/folder and
  // gives the path of `program` there.
  std::filesystem::path installProgram(const std::string& folder, const std::string& library,
                                       const std::string& program) {
    std::filesystem::create_directories(dir / folder);
    const char* bin = std::getenv("TESSEL_BIN_DIR");  // set by ctest
    EXPECT_NE(bin, nullptr);
    if (bin) {
      EXPECT_TRUE(platform::copyFile(std::filesystem::path(bin) / library, dir / folder / library));
    }
    return dir / folder / program;
  }

  TempDir dir;
  platform::SystemRoot root{dir / "root"};
  platform::RecordingMessageBoxes boxes;
};

}  // namespace tessel::testing
