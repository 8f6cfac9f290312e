/*
 * Drives startUp against an emulated machine with one printer and a program folder holding the
 * resource library, with message boxes recorded instead of shown. The cases cover command-line
 * trimming and exact name matching, a missing library, the single-instance handoff, and the choice
 * of language from the user's locale.
 */
#include "utility/startup.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/files.h"
#include "testsupport/program_machine.h"

namespace tessel::utility {
namespace {

namespace fs = std::filesystem;
using platform::MessageIcon;

// A machine with one printer and a program folder holding the resource
// library under the program's own name.
class UtilityStartup : public testing::ProgramMachine {
 protected:
  // env is rebuilt before each test from the fixture's machine, so a test may change programPath
  // or root without affecting the next test.
  void SetUp() override {
    ProgramMachine::SetUp();
    env.programPath = installProgram("prog", "QMV73ut.so", "QMV73ut");
    env.root = root;
    env.boxes = &boxes;
  }

  StartupEnvironment env;
};

TEST_F(UtilityStartup, CommandLines) {
  struct Case {
    const char* line;
    StartupOutcome outcome;
    const char* message;  // empty: none
  };
  const Case cases[] = {
      {"Halvard Tessel-730", StartupOutcome::Ready, ""},
      {"  \tHalvard Tessel-730  ", StartupOutcome::Ready, ""},
      {"", StartupOutcome::BadArguments, "Bad Arguments."},
      {"    ", StartupOutcome::BadArguments, "Bad Arguments."},
      {"\"Halvard Tessel-730\"", StartupOutcome::BadPrinterName, "Bad Printer Name."},  // quotes are kept
      {"halvard tessel-730", StartupOutcome::BadPrinterName, "Bad Printer Name."},      // case counts
      {"Halvard  Tessel-730", StartupOutcome::BadPrinterName, "Bad Printer Name."},     // inner blanks kept
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Recorded boxes are cleared per case, so the expected count of one applies to this line
    // alone.
    boxes.clear();
    Startup s;
    EXPECT_EQ(startUp(c.line, env, s), c.outcome);
    if (*c.message) {
      ASSERT_EQ(boxes.shown().size(), 1u);
      EXPECT_EQ(boxes.shown()[0].text, c.message);
      EXPECT_EQ(boxes.shown()[0].caption, "Error");
      EXPECT_EQ(boxes.shown()[0].icon, MessageIcon::Error);
    } else {
      EXPECT_TRUE(boxes.shown().empty());
      EXPECT_EQ(s.printerName, "Halvard Tessel-730");
      // Without an English locale, the title is the library's own string 200.
      EXPECT_EQ(s.title, "Tessel-700 系列实用程序");
    }
  }
}

TEST_F(UtilityStartup, MissingResourceLibrary) {
  // The program is given another name in the same folder, so its library is not found.
  env.programPath = dir / "prog" / "other";
  Startup s;
  EXPECT_EQ(startUp("Halvard Tessel-730", env, s), StartupOutcome::ResourcesMissing);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text, "Resource file not found.");
}

TEST_F(UtilityStartup, SecondStartBringsTheFirstForwardSilently) {
  Startup first;
  ASSERT_EQ(startUp("Halvard Tessel-730", env, first), StartupOutcome::Ready);
  ASSERT_TRUE(first.activation);
  // No request is pending before a second start.
  EXPECT_EQ(first.activation->takeRequest(), std::nullopt);
  Startup second;
  // The command line is never checked once another instance holds the lock, so any text gives
  // AlreadyRunning.
  EXPECT_EQ(startUp("anything at all", env, second), StartupOutcome::AlreadyRunning);
  EXPECT_TRUE(boxes.shown().empty());
  // The request carries string 200, which is the first instance's title because that string is not
  // empty.
  EXPECT_EQ(first.activation->takeRequest(), first.title);
}

TEST_F(UtilityStartup, LanguageFollowsTheUserLocale) {
  platform::Locale english;
  english.language = 1033;
  // env.root holds its own SystemRoot and is assigned again, so startUp sees the new locale.
  ASSERT_TRUE(root.setLocale(english));
  env.root = root;
  Startup s;
  ASSERT_EQ(startUp("Halvard Tessel-730", env, s), StartupOutcome::Ready);
  EXPECT_EQ(s.title, "Tessel-700 Series Utility");
  EXPECT_EQ(s.resources->language(), 1033);
  const AboutBox about = aboutBox(*s.resources);
  // formatText puts kUtilityVersion into string 2000.
  EXPECT_EQ(about.version, "Tessel-700 Series Utility version 1.30");
  EXPECT_NE(about.notice.find(kCopyrightYears), std::string::npos);
}

}  // namespace
}  // namespace tessel::utility
