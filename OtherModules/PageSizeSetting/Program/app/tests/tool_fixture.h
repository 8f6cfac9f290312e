// A machine for the paper size tool: a system root with one printer, the
// driver folder "3" with the model's paper lists, and the tool folder with
// the real resource library, compiler, converter and paper table library.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/files.h"
#include "platform/system_root.h"
#include "testsupport/temp_dir.h"

namespace tessel::sizetool::testing {

namespace fs = std::filesystem;

class ToolMachine : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("TESSEL_ROOT", root.dir().c_str(), 1);
    ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);
    fs::create_directories(dir / "tmp");
    ASSERT_TRUE(root.initialise());
    platform::PrinterInfo printer;
    printer.name = "Halvard Tessel-730";
    printer.port = "USB001";
    ASSERT_TRUE(root.addPrinter(printer));
    const fs::path bin = std::getenv("TESSEL_BIN_DIR");
    fs::create_directories(tool);
    for (const char* f : {"QMV73ct.so", "QMV73pc", "QMV73cv", "QMV73i3.so", "sizetool"})
      fs::copy_file(fs::canonical(bin / f), tool / (std::string(f) == "sizetool" ? "QMV73ps" : f));
    for (const char* f : {"QMV73ad.txt", "QMV73ed.txt"}) {
      fs::copy_file(bin / "3" / f, drivers() / f);
      fs::permissions(drivers() / f, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
    }
  }
  void TearDown() override {
    ::unsetenv("TESSEL_ROOT");
    ::unsetenv("TMPDIR");
  }

  fs::path drivers() const { return root.driverSubdirectory(); }
  std::string text(const fs::path& p) const {
    auto b = platform::readFile(p);
    return b ? std::string(b->begin(), b->end()) : "<missing>";
  }
  // Replaces the compiler by one that ends without writing anything.
  void breakCompiler() {
    fs::remove(tool / "QMV73pc");
    ASSERT_TRUE(platform::writeFileAtomic(tool / "QMV73pc", std::string_view("#!/bin/sh\nexit 0\n")));
    fs::permissions(tool / "QMV73pc", fs::perms::owner_all);
  }

  tessel::testing::TempDir dir;
  platform::SystemRoot root{dir / "root"};
  fs::path tool = dir / "tool folder";
};

}  // namespace tessel::sizetool::testing
