/*
 * Tests runChild. Arguments reach the child unchanged with no shell expansion. Normal exits and
 * killing signals are reported apart. The idle callback runs while the caller waits. A program
 * that cannot be found is reported as not started.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/child_process.h"
#include "platform/files.h"
#include "testsupport/temp_dir.h"

namespace tessel::platform {
namespace {

// Gives a marker text instead of failing when the file is absent, so a failed comparison still
// shows what was read.
std::string readText(const std::filesystem::path& p) {
  auto bytes = readFile(p);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<missing>");
}

TEST(ChildProcess, PassesEveryArgumentWholeAndReportsTheExitCode) {
  testing::TempDir dir;
  const auto out = dir / "args with blank.txt";
  // The child prints its arguments one per line: blanks, quotes and shell
  // characters arrive exactly as given.
  const auto r = runChild({"/bin/sh", "-c", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0\"; exit 7",
                           out.string(), "two words", "$HOME", "\"q\"", "a;b"});
  EXPECT_TRUE(r.started);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.exitCode, 7);
  // An exit code of 7 is not success, even though the child ran and exited.
  EXPECT_FALSE(r.succeeded());
  EXPECT_EQ(readText(out), "two words\n$HOME\n\"q\"\na;b\n");
}

TEST(ChildProcess, PollsWithIdleCallbackAndSeesSignals) {
  int polls = 0;
  ChildOptions opts;
  opts.idle = [&] { ++polls; };
  opts.pollInterval = std::chrono::milliseconds(5);
  const auto ok = runChild({"/bin/sh", "-c", "sleep 0.1"}, opts);
  EXPECT_TRUE(ok.succeeded());
  EXPECT_GT(polls, 0);

  // The shell kills itself with signal 9, so it never exits normally, and only signal carries the
  // result.
  const auto killed = runChild({"/bin/sh", "-c", "kill -9 $$"});
  EXPECT_TRUE(killed.started);
  EXPECT_FALSE(killed.exited);
  EXPECT_EQ(killed.signal, 9);
}

TEST(ChildProcess, MissingProgramIsNotStarted) {
  const auto r = runChild({"/nonexistent/program", "x"});
  EXPECT_FALSE(r.started);
  EXPECT_NE(r.error.find("/nonexistent/program"), std::string::npos);
  // An empty argument list starts nothing.
  EXPECT_FALSE(runChild({}).started);
  // No search of PATH: a bare name is a relative path.
  EXPECT_FALSE(runChild({"sh", "-c", "true"}).started);
}

TEST(ChildProcess, KnowsItsOwnProgramFile) {
  const auto self = currentProgramPath();
  EXPECT_TRUE(self.is_absolute());
  // The test binary is expected to be named platform_tests.
  EXPECT_EQ(self.filename(), "platform_tests");
}

}  // namespace
}  // namespace tessel::platform
