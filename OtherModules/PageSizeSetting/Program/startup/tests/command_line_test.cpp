/*
 * Table tests for the tokenizer, argument joining, printer and unit selection, and the prefix,
 * suffix, directory and companion paths taken from a program file.
 */
#include <gtest/gtest.h>

#include "sizetool/command_line.h"
#include "sizetool/tool_paths.h"

namespace tessel::sizetool {
namespace {

using Tokens = std::vector<std::string>;

// The cases cover quotes, runs of blanks, trimming inside quotes, a missing closing quote, an
// empty quoted token that ends the list, and empty or blank lines.
TEST(CommandLine, Tokenizes) {
  struct Case {
    const char* line;
    Tokens tokens;
  } cases[] = {
      {"\"Halvard Tessel-730\" /i", {"Halvard Tessel-730", "/i"}},
      {"  Printer   m  extra", {"Printer", "m", "extra"}},
      {"\" spaced name \" i", {"spaced name", "i"}},
      {"\"unterminated name", {"unterminated name"}},
      {"first \"\" third", {"first"}},  // the empty token ends the list
      {"", {}},
      {"   ", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(tokenizeCommandLine(c.line), c.tokens) << c.line;
}

// The round trip holds here because no argument is empty. The second check shows an empty argument
// written as a quoted pair, which the tokenizer would take as the end of the list.
TEST(CommandLine, JoinedArgumentsTokenizeBackWhole) {
  const Tokens args{"Halvard Tessel-730", "/m", "--add", "a\tb"};
  EXPECT_EQ(tokenizeCommandLine(joinArguments(args)), args);
  EXPECT_EQ(joinArguments({"a", ""}), "a \"\"");
}

// Each case gives the result under a default locale and under one with measurementSystem 1. "/M",
// "/I", "inch" and a missing second token fall through to the locale, so only these differ between
// the two columns.
TEST(CommandLine, SelectsUnitCaseSensitivelyElseByLocale) {
  platform::Locale metric, us;
  us.measurementSystem = 1;
  struct Case {
    Tokens tokens;
    bool metricLocale, usLocale;
  } cases[] = {
      {{"p", "/i"}, true, true}, {{"p", "i"}, true, true},   {{"p", "/m"}, false, false},
      {{"p", "m"}, false, false}, {{"p", "/M"}, false, true}, {{"p", "/I"}, false, true},
      {{"p"}, false, true},       {{"p", "inch"}, false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(selectInches(c.tokens, metric), c.metricLocale) << c.tokens.back();
    EXPECT_EQ(selectInches(c.tokens, us), c.usLocale) << c.tokens.back();
  }
}

// The match is exact and case-sensitive: a lower-case name, an unknown name and an empty token
// list all give an empty printer.
TEST(CommandLine, PrinterMustMatchWithCase) {
  std::vector<platform::PrinterInfo> printers(2);
  printers[0].name = "Office";
  printers[1].name = "Halvard Tessel-730";
  EXPECT_EQ(selectPrinter({"Halvard Tessel-730", "i"}, printers), "Halvard Tessel-730");
  EXPECT_EQ(selectPrinter({"halvard tessel-730"}, printers), "");
  EXPECT_EQ(selectPrinter({"Missing"}, printers), "");
  EXPECT_EQ(selectPrinter({}, printers), "");
}

// The last two characters are cut from any name, even one without the expected form: "sizetool"
// gives "sizeto". Names of two characters or fewer give an empty prefix but keep the suffix.
TEST(ToolPaths, PrefixIsTheProgramNameLessTwoCharacters) {
  struct Case {
    const char* file;
    const char* prefix;
    const char* suffix;
  } cases[] = {
      {"/opt/drivers/3/QMV73ps", "QMV73", ""},
      {"/opt/QMV73ps.exe", "QMV73", ".exe"},
      {"QMV74PS.EXE", "QMV74", ".EXE"},
      {"/usr/bin/sizetool", "sizeto", ""},
      {"ps", "", ""},
      {"ps.exe", "", ".exe"},
  };
  for (const auto& c : cases) {
    const auto n = programNameOf(c.file);
    EXPECT_EQ(n.prefix, c.prefix) << c.file;
    EXPECT_EQ(n.suffix, c.suffix) << c.file;
  }
  EXPECT_EQ(directoryOf("/opt/drivers/3/QMV73ps"), "/opt/drivers/3");
  EXPECT_EQ(directoryOf("C:\\tools\\QMV73ps.exe"), "C:\\tools");
  // The aggregate order is prefix, suffix, tool directory, driver directory. With an empty suffix
  // the compiler has no extension, while the resource library always ends in ".dll".
  ToolPaths p{"QMV73", "", "/t", "/d"};
  EXPECT_EQ(p.resourceLibrary(), "/t/QMV73ct.dll");
  EXPECT_EQ(p.compiler(), "/t/QMV73pc");
  EXPECT_EQ(p.userFile(), "/d/QMV73ed.txt");
}

}  // namespace
}  // namespace tessel::sizetool
