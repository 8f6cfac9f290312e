/*
 * End-to-end tests that start the installed tool as a child process and check its exit codes,
 * printed messages and the paper list file QMV73ed.txt in the driver folder. The tool runs through
 * /bin/sh with standard output and standard error sent to files in the fixture's temporary folder,
 * and standard input taken from /dev/null. After every run, run() reloads both files into out and
 * err, so each check reads only the latest run's output. Some tests swap QMV73pc for a shell
 * script to make it fail or slow down, and one starts two tools at once on two system roots.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/child_process.h"
#include "tool_fixture.h"

namespace tessel::sizetool {
namespace {

namespace fs = std::filesystem;

// Runs the installed program with its output in files.
class TerminalToolTest : public testing::ToolMachine {
 protected:
  // In the shell line, $0 is the tool path and $@ its arguments, so an argument with spaces such
  // as "Demo label" reaches the tool as one word; the redirections take their targets from the OUT
  // and ERR variables set below.
  int run(std::vector<std::string> args) {
    std::vector<std::string> argv = {"/bin/sh", "-c", "\"$0\" \"$@\" >\"$OUT\" 2>\"$ERR\" </dev/null",
                                     (tool / "QMV73ps").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    ::setenv("OUT", (dir / "out").c_str(), 1);
    ::setenv("ERR", (dir / "err").c_str(), 1);
    // No display: without an option the program would open its dialogs.
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    // The shell line ends with the tool's own command, so the child's exit code is the tool's exit
    // code.
    const auto r = platform::runChild(argv);
    // The redirections recreate both files on every run, so out and err never carry text from an
    // earlier run.
    out = text(dir / "out");
    err = text(dir / "err");
    return r.exitCode;
  }
  std::string out, err;
};

TEST_F(TerminalToolTest, AddsListsAndDeletesThroughTheRealPipeline) {
  // Adds a paper through /m with every size given; if the add fails, the assertion message shows
  // both outputs.
  ASSERT_EQ(run({"Halvard Tessel-730", "/m", "--add", "Demo label", "--type", "label", "--width", "40.0", "--length",
                 "25.0", "--gap", "3.0", "--margin-width", "1.0", "--margin-length", "1.0"}),
            0)
      << out << err;
  EXPECT_NE(out.find("added Demo label as paper size 513"), std::string::npos);
  EXPECT_NE(out.find("为了在应用程序中使用增加的纸张大小"), std::string::npos);
  ASSERT_EQ(run({"Halvard Tessel-730", "i", "--list"}), 0);
  // The list shows sizes in inches with two decimals: 400 tenths becomes 40000/254 = 157.48,
  // rounded to 157, shown as 1.57; 250 tenths becomes 98.4, rounded to 98, shown as 0.98.
  EXPECT_NE(out.find("513  label  1.57 \"      0.98 \"      5       Demo label"), std::string::npos) << out;
  // Questions without a terminal are answered no.
  EXPECT_EQ(run({"x", "--delete", "Demo label"}), 1);
  EXPECT_NE(out.find("-> no"), std::string::npos);
  // With --yes no question is asked, and the paper is gone from the driver folder's list file.
  EXPECT_EQ(run({"x", "--yes", "--delete", "Demo label"}), 0);
  EXPECT_EQ(text(drivers() / "QMV73ed.txt").find("Demo label"), std::string::npos);
}

TEST_F(TerminalToolTest, SavesThePaperCommandAndRefusesANetworkPrinter) {
  // --save-command writes the paper command for the named size into the file given after it; only
  // its first five bytes are compared.
  ASSERT_EQ(run({"Halvard Tessel-730", "--save-command", "12mm", (dir / "12mm.bin").string()}), 0) << out << err;
  EXPECT_NE(out.find("文件已创建。"), std::string::npos);
  EXPECT_EQ(text(dir / "12mm.bin").substr(0, 5), "\x1B\x69\x55\x4F\x10");
  // Without a target file, --save-command is an argument error (exit code 2).
  EXPECT_EQ(run({"x", "--save-command", "12mm"}), 2);
  // Moving the printer to a port with an address-like name makes --register refuse with exit code
  // 1 and print the connection message.
  ASSERT_TRUE(root.setPrinterPort("Halvard Tessel-730", "10.0.0.7_1"));
  EXPECT_EQ(run({"Halvard Tessel-730", "--register", "12mm"}), 1);
  EXPECT_NE(out.find("通过USB连接或蓝牙"), std::string::npos) << out;
}

TEST_F(TerminalToolTest, ExitCodesAndFixedMessages) {
  // Exit codes in this test: 0 for help, 2 for missing or bad arguments, 1 for a value out of
  // range, 10 when QMV73cv is gone and 3 when QMV73ct.so is gone.
  EXPECT_EQ(run({"--help"}), 0);
  EXPECT_NE(out.find("--add NAME"), std::string::npos);
  EXPECT_EQ(run({}), 2);
  EXPECT_NE(out.find("Error [error]: Bad Arguments."), std::string::npos);
  EXPECT_EQ(run({"x", "--frobnicate"}), 2);
  EXPECT_NE(err.find("unknown option --frobnicate"), std::string::npos);
  for (const char* width : {"40,5", "40.0abc", "1e2", "40.05"}) {  // one decimal, a point, nothing else
    EXPECT_EQ(run({"x", "--add", "Bad", "--width", width}), 2) << width;
    EXPECT_NE(err.find("not a length in millimetres"), std::string::npos) << err;
  }
  // "200" parses as a length but lies above the width limit, so the message carries rangeText's
  // output for 12000 to 104000 thousandths.
  EXPECT_EQ(run({"x", "--add", "Bad", "--width", "200"}), 1);
  EXPECT_NE(out.find("[ 宽度 ]\n( 12.0mm - 104.0mm )"), std::string::npos) << out;
  std::filesystem::remove(tool / "QMV73cv");
  EXPECT_EQ(run({"x", "--list"}), 10);
  EXPECT_NE(out.find("无法找到必要的文件。"), std::string::npos);
  // Without the resource library even a bare run fails, and the message is printed in English.
  std::filesystem::remove(tool / "QMV73ct.so");
  EXPECT_EQ(run({"x"}), 3);
  EXPECT_NE(out.find("Paper Size Setting [error]: Resource file not found."), std::string::npos);
}

// The sizes of a label 40 × 25 mm with a 3 mm gap and 1 mm margins, appended after a paper name.
const std::vector<std::string> kAddArgs = {"--type", "label", "--width", "40.0", "--length", "25.0", "--gap", "3.0",
                                           "--margin-width", "1.0", "--margin-length", "1.0"};

// An import the compiler refuses leaves the user's paper list as it was, and
// the next change works.
TEST_F(TerminalToolTest, FailedImportKeepsThePaperList) {
  // The import file is the current list plus one extra line, and QMV73pc is replaced by a script
  // that exits 1, so the import must fail and leave the list file byte for byte as before.
  const std::string before = text(drivers() / "QMV73ed.txt");
  ASSERT_TRUE(platform::writeFileAtomic(dir / "bad.txt", std::string_view(before + "; refused by the compiler\r\n")));
  fs::rename(tool / "QMV73pc", tool / "QMV73pc.real");
  ASSERT_TRUE(platform::writeFileAtomic(tool / "QMV73pc", std::string_view("#!/bin/sh\nexit 1\n")));
  fs::permissions(tool / "QMV73pc", fs::perms::owner_all);
  EXPECT_NE(run({"x", "--yes", "--import", (dir / "bad.txt").string()}), 0) << out << err;
  EXPECT_EQ(text(drivers() / "QMV73ed.txt"), before);

  // With the real QMV73pc back, a later add must succeed, so the failed import left nothing behind
  // that blocks the next change.
  fs::rename(tool / "QMV73pc.real", tool / "QMV73pc");
  std::vector<std::string> add = {"x", "/m", "--add", "After"};
  add.insert(add.end(), kAddArgs.begin(), kAddArgs.end());
  EXPECT_EQ(run(add), 0) << out << err;
  EXPECT_NE(text(drivers() / "QMV73ed.txt").find("After"), std::string::npos);
}

// Two tools at once on two system roots: each root gets its own paper only
// (their working files never meet), though the compiler takes its time.
TEST_F(TerminalToolTest, ToolsOnTwoRootsAtOnceKeepTheirPapersApart) {
  // The second root is set up like the fixture's root: the same printer and copies of both paper
  // lists.
  platform::SystemRoot second(dir / "second root");
  ASSERT_TRUE(second.initialise());
  platform::PrinterInfo printer;
  printer.name = "Halvard Tessel-730";
  printer.port = "USB001";
  ASSERT_TRUE(second.addPrinter(printer));
  for (const char* f : {"QMV73ad.txt", "QMV73ed.txt"}) fs::copy_file(drivers() / f, second.driverSubdirectory() / f);
  // The wrapper sleeps a second before running the real QMV73pc, so the two adds overlap while
  // compiling.
  fs::rename(tool / "QMV73pc", tool / "QMV73pc.real");
  ASSERT_TRUE(platform::writeFileAtomic(
      tool / "QMV73pc", std::string_view("#!/bin/sh\nsleep 1\nexec \"$(dirname \"$0\")/QMV73pc.real\" \"$@\"\n")));
  fs::permissions(tool / "QMV73pc", fs::perms::owner_all);

  auto addOn = [&](const fs::path& rootDir, const std::string& paper) {
    // The shell sets TESSEL_ROOT for this child alone, overriding the fixture's value, so each
    // tool works on the root it is given.
    std::vector<std::string> argv = {"/bin/sh", "-c", "r=$1; shift; TESSEL_ROOT=$r exec \"$0\" \"$@\"",
                                     (tool / "QMV73ps").string(), rootDir.string(), "x", "/m", "--add", paper};
    argv.insert(argv.end(), kAddArgs.begin(), kAddArgs.end());
    // Output is thrown away; only the exit status and the two list files are checked.
    platform::ChildOptions quiet;
    quiet.discardOutput = true;
    return platform::runChild(argv, quiet);
  };
  platform::ChildResult first, other;
  // runChild waits for its child, so each add runs on its own thread to make the two overlap.
  std::thread a([&] { first = addOn(root.dir(), "Alpha paper"); });
  std::thread b([&] { other = addOn(second.dir(), "Beta paper"); });
  a.join();
  b.join();
  EXPECT_TRUE(first.succeeded());
  EXPECT_TRUE(other.succeeded());
  // Each list must hold its own paper and not the other root's.
  const std::string one = text(drivers() / "QMV73ed.txt"), two = text(second.driverSubdirectory() / "QMV73ed.txt");
  EXPECT_NE(one.find("Alpha paper"), std::string::npos);
  EXPECT_EQ(one.find("Beta paper"), std::string::npos);
  EXPECT_NE(two.find("Beta paper"), std::string::npos);
  EXPECT_EQ(two.find("Alpha paper"), std::string::npos);
}

}  // namespace
}  // namespace tessel::sizetool
