/*
 * Runs startUp against a test machine and checks its outcomes, the messages recorded by the
 * message boxes, the single-instance lock and the companion check. Each test starts from the
 * environment SetUp builds and may change the locale or program path before it calls startUp. The
 * boxes keep every message across calls within a test, so counts add up.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/files.h"
#include "sizetool/startup.h"
#include "testsupport/program_machine.h"

namespace tessel::sizetool {
namespace {

namespace fs = std::filesystem;
using platform::MessageIcon;

// A machine with one printer, and a tool folder holding the resource
// library under the name the prefix asks for.
class StartupTest : public testing::ProgramMachine {
 protected:
  void SetUp() override {
    ProgramMachine::SetUp();
    // The program name "QMV73ps" yields the prefix "QMV73", which the installed resource library
    // also carries.
    env.programPath = installProgram("tool", "QMV73ct.so", "QMV73ps");
    env.root = root;
    env.boxes = &boxes;
    // Titles are recorded instead of raising a window, so the second-instance test can check which
    // title was passed.
    env.activateWindow = [this](const std::string& title) { activated.push_back(title); };
  }

  StartupEnvironment env;
  std::vector<std::string> activated;
};

// The display name and the about-box texts come from the installed resource library's strings 100,
// 102 and 103 and its dialog 100, so these expectations follow that library.
TEST_F(StartupTest, ReadyWithPrinterUnitAndResources) {
  Startup s;
  ASSERT_EQ(startUp("\"Halvard Tessel-730\" /i", env, s), StartupOutcome::Ready);
  EXPECT_EQ(s.context.modelPrefix, "QMV73");
  EXPECT_EQ(s.context.printerName, "Halvard Tessel-730");
  EXPECT_TRUE(s.context.inches);
  EXPECT_EQ(s.displayName, "纸张大小设置");
  EXPECT_EQ(s.paths.driverDirectory, root.driverSubdirectory());
  EXPECT_EQ(s.paths.compiler(), dir / "tool" / "QMV73pc");
  EXPECT_TRUE(boxes.shown().empty());

  const AboutBox about = aboutBox(*s.resources);
  EXPECT_EQ(about.caption, "版本信息");
  EXPECT_EQ(about.versionLine, "版本 1.20");
  EXPECT_NE(about.notice.find(kCopyrightYears), std::string::npos);
}

TEST_F(StartupTest, UnknownPrinterRunsOnWithoutIt) {
  platform::Locale comma;
  comma.decimalSeparator = ",";
  comma.measurementSystem = 1;
  ASSERT_TRUE(root.setLocale(comma));
  Startup s;
  ASSERT_EQ(startUp("\"Halvard Tessel-999\" /M", env, s), StartupOutcome::Ready);
  EXPECT_EQ(s.context.printerName, "");
  EXPECT_TRUE(s.context.inches);  // "/M" is not recognised: the locale decides
  // The decimal separator is the first character of the locale's separator string.
  EXPECT_EQ(s.decimalSeparator, ',');
}

// Both failures come before any resources are loaded, so their texts are the fixed English ones.
// The shared box record therefore holds exactly two entries.
TEST_F(StartupTest, FixedMessagesBeforeResourcesExist) {
  Startup noArgs;
  EXPECT_EQ(startUp("  ", env, noArgs), StartupOutcome::BadArguments);
  // A program file not named prefix + two characters finds no resources.
  env.programPath = dir / "tool" / "sizetool";
  Startup wrongName;
  EXPECT_EQ(startUp("Printer", env, wrongName), StartupOutcome::ResourcesMissing);
  ASSERT_EQ(boxes.shown().size(), 2u);
  EXPECT_EQ(boxes.shown()[0].text, "Bad Arguments.");
  EXPECT_EQ(boxes.shown()[0].caption, "Error");
  EXPECT_EQ(boxes.shown()[1].text, "Resource file not found.");
  EXPECT_EQ(boxes.shown()[1].caption, "Paper Size Setting");
  EXPECT_EQ(boxes.shown()[1].icon, MessageIcon::Error);
}

// Code page 4242 has no conversion name, so start-up stops before the resource library is loaded
// and shows a single message.
TEST_F(StartupTest, CodePageTheSystemCannotConvertStopsWithAMessage) {
  platform::Locale unknown;
  unknown.ansiCodePage = 4242;
  ASSERT_TRUE(root.setLocale(unknown));
  Startup s;
  EXPECT_EQ(startUp("Printer", env, s), StartupOutcome::CodePageUnsupported);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text, "The system's ANSI code page 4242 is not supported.");
  EXPECT_EQ(boxes.shown()[0].icon, MessageIcon::Error);
}

// The first Startup holds the lock for the prefix. The second start shows no box and passes the
// title to the activate callback. Resetting the first lock frees the prefix, so a third start is
// Ready again.
TEST_F(StartupTest, SecondInstanceActivatesTheFirstSilently) {
  Startup first, second;
  ASSERT_EQ(startUp("Printer", env, first), StartupOutcome::Ready);
  EXPECT_EQ(startUp("Printer", env, second), StartupOutcome::AlreadyRunning);
  EXPECT_EQ(activated, std::vector<std::string>{"纸张大小设置"});
  EXPECT_TRUE(boxes.shown().empty());
  first.lock.reset();
  Startup third;
  EXPECT_EQ(startUp("Printer", env, third), StartupOutcome::Ready);
}

// Each companion is moved away in turn while the others remain. Every check fails, and each
// failure adds one box with string 1101, four in all.
TEST_F(StartupTest, MissingCompanionShowsMessage1101) {
  Startup s;
  ASSERT_EQ(startUp("Printer", env, s), StartupOutcome::Ready);
  const fs::path files[] = {s.paths.converter(), s.paths.compiler(), s.paths.presetFile(), s.paths.userFile()};
  for (const auto& f : files) ASSERT_TRUE(platform::writeFileAtomic(f, std::string_view("x")));
  EXPECT_TRUE(checkCompanions(s, boxes));
  EXPECT_TRUE(boxes.shown().empty());
  for (const auto& f : files) {
    // The file is moved back after each check, so only one companion is ever missing at a time.
    fs::rename(f, f.string() + ".away");
    EXPECT_FALSE(checkCompanions(s, boxes)) << f;
    fs::rename(f.string() + ".away", f);
  }
  ASSERT_EQ(boxes.shown().size(), 4u);
  EXPECT_EQ(boxes.shown()[0].text, "无法找到必要的文件。");
  EXPECT_EQ(boxes.shown()[0].icon, MessageIcon::Error);
}

}  // namespace
}  // namespace tessel::sizetool
