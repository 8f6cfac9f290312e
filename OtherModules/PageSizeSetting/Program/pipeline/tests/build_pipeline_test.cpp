/*
 * Runs the build pipeline end to end with shell scripts at the compiler and converter paths of a
 * tool folder inside a test folder, and with TMPDIR pointed into that folder. Each fixture test
 * can write a mode file that steers the compiler script, then runs the pipeline with a request
 * whose source writer emits the fixture's `source`. It then checks the argument files the scripts
 * record and what reached the destination. The interrupted-copy test seeds staged copies and a
 * commit note by hand, and a last test checks data file names and code characters directly.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "platform/files.h"
#include "sizetool/build_pipeline.h"
#include "testsupport/temp_dir.h"

namespace tessel::sizetool {
namespace {

namespace fs = std::filesystem;

// A file that cannot be read yields "<missing>", so an equality check fails and shows that value
// instead of stopping the test.
std::string readText(const fs::path& p) {
  auto b = platform::readFile(p);
  return b ? std::string(b->begin(), b->end()) : "<missing>";
}

// A failed ASSERT here returns only from this helper, not from the calling test.
void writeText(const fs::path& p, std::string_view text) { ASSERT_TRUE(platform::writeFileAtomic(p, text)); }

// Stand-ins for the compiler and the converter: they record their arguments
// one per line and behave as the file "mode" beside them says.
constexpr std::string_view kFakeCompiler = R"(#!/bin/sh
dir=$(dirname "$0")
printf '%s\n' "$0" "$@" > "$dir/compiler.args"
mode=$(cat "$dir/mode" 2>/dev/null)
for last; do :; done
case "$mode" in
  nothing) exit 0 ;;
  fail) echo partial > "$last"; exit 1 ;;
  *) cat "$3" > "$last"; echo compiled >> "$last" ;;
esac
)";
constexpr std::string_view kFakeConverter = R"(#!/bin/sh
dir=$(dirname "$0")
printf '%s\n' "$0" "$@" > "$dir/converter.args"
[ -f "$1" ] || exit 1
echo data > "$2"
)";

class PipelineTest : public ::testing::Test {
 protected:
  // TMPDIR is pointed into the test folder so that the user's private temporary folder is created
  // there; the tests expect it as dir/tmp/tessel-<uid>.
  void SetUp() override {
    ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);
    // "tool dir" holds a blank, so the compiler's path checks that each argument reaches the
    // script whole.
    for (const char* d : {"tmp", "tool dir", "drivers", "export"}) fs::create_directories(dir / d);
    writeText(paths.compiler(), kFakeCompiler);
    writeText(paths.converter(), kFakeConverter);
    // The scripts are started by their path, so they need execute permission.
    fs::permissions(paths.compiler(), fs::perms::owner_all);
    fs::permissions(paths.converter(), fs::perms::owner_all);
    // These codes give the data file lxt3334.bin and the code characters "4" and "3".
    header[HeaderField::SeriesCode] = "0x34";
    header[HeaderField::ModelCode] = "0x33";
  }
  void TearDown() override { ::unsetenv("TMPDIR"); }

  // The compiler script reads this file: "nothing" exits 0 without a table, "fail" writes a
  // partial table and exits 1, and anything else, or no file, appends "compiled" to the source.
  void mode(std::string_view m) { writeText(paths.toolDirectory / "mode", m); }
  BuildRequest request(BuildCaller caller, const fs::path& destination) {
    BuildRequest r;
    r.caller = caller;
    r.destination = destination;
    // The writer reads `source` when it is called, so a test can change the text between runs.
    r.writeSource = [this](const fs::path& p, std::string* error) {
      return platform::writeFileAtomic(p, std::string_view(source), error);
    };
    return r;
  }

  testing::TempDir dir;
  // With the prefix QMV73, the tests expect the names QMV73ed.txt, QMV73ed.qld and QMV73i3.dll.
  ToolPaths paths{"QMV73", "", dir / "tool dir", dir / "drivers"};
  ModelHeader header;
  std::string source = "[Version]\r\nOutputFileName=QMV73ed.qld\r\n";
  BuildPipeline pipeline{paths};
};

// The scripts write one argument per line, so splitting on newlines gives the argument vector
// back.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST_F(PipelineTest, AddCompilesConvertsAndCopiesThreeFiles) {
  const auto r = pipeline.run(request(BuildCaller::Add, paths.driverDirectory), header);
  ASSERT_TRUE(r.succeeded) << r.detail;
  // The run's own working folder inside the user's temporary folder, gone
  // once the run is over.
  const fs::path T = dir / "tmp" / ("tessel-" + std::to_string(::getuid()));
  // Only the folder's prefix is fixed, so the working folder is taken from the result.
  const fs::path W = r.tempSource.parent_path();
  EXPECT_EQ(W.parent_path(), T);
  EXPECT_EQ(W.filename().string().rfind("sizetool-run-", 0), 0u) << W;
  EXPECT_FALSE(fs::exists(W));
  // Every argument whole, the program path with its blank included.
  EXPECT_EQ(lines(readText(paths.toolDirectory / "compiler.args")),
            (std::vector<std::string>{paths.compiler().string(), "/S", "/L=" + W.string() + "/log.txt",
                                      (W / "QMV73ed.txt").string(), (W / "QMV73ed.qld").string()}));
  // The last two arguments are the series code character, then the model code character.
  EXPECT_EQ(lines(readText(paths.toolDirectory / "converter.args")),
            (std::vector<std::string>{paths.converter().string(), (W / "QMV73ed.qld").string(),
                                      (W / "lxt3334.bin").string(), "QMV73i3.dll", "4", "3"}));
  EXPECT_EQ(readText(dir / "drivers" / "QMV73ed.txt"), source);
  // The compiler script copies its third argument, the source, and appends "compiled".
  EXPECT_EQ(readText(dir / "drivers" / "QMV73ed.qld"), source + "compiled\n");
  EXPECT_EQ(readText(dir / "drivers" / "lxt3334.bin"), "data\n");
  EXPECT_EQ(buildFailureMessage(BuildCaller::Add), 1102);
}

// The user's paper list is replaced only together with its tables: a build
// whose compiler fails (or writes nothing) copies nothing at all.
TEST_F(PipelineTest, FailedCompilerCopiesNothing) {
  // A first good run fixes a known paper list; the table is then overwritten so any later copy
  // would show.
  ASSERT_TRUE(pipeline.run(request(BuildCaller::Add, paths.driverDirectory), header).succeeded);
  const std::string before = readText(dir / "drivers" / "QMV73ed.txt");
  writeText(dir / "drivers" / "QMV73ed.qld", "old table");
  // "nothing" exits 0 without a table; "fail" exits 1 after writing a partial one. Both must leave
  // the destination untouched.
  for (const char* m : {"nothing", "fail"}) {
    mode(m);
    // Each run writes a different source, so a copy that slipped through would change the list.
    source = std::string("[Version]\r\n; run ") + m + "\r\n";
    const auto r = pipeline.run(request(BuildCaller::Delete, paths.driverDirectory), header);
    EXPECT_FALSE(r.succeeded) << m;
    EXPECT_EQ(readText(dir / "drivers" / "QMV73ed.txt"), before) << m;
    EXPECT_EQ(readText(dir / "drivers" / "QMV73ed.qld"), "old table") << m;
    EXPECT_FALSE(r.detail.empty()) << m;
  }
}

// A run killed while it put the files in place: before its note, the staged
// copies are dropped; after it, the renames are completed by the next run.
TEST_F(PipelineTest, NextRunFinishesOrDropsAnInterruptedCopy) {
  const fs::path D = dir / "drivers";
  writeText(D / "QMV73ed.txt", "old list");
  writeText(D / ".QMV73ed.txt.staged", "new list");
  writeText(D / ".QMV73ed.qld.staged", "new table");
  // The note names only the list and the table, so only those two renames are finished.
  writeText(D / ".sizetool-commit", "QMV73ed.txt\nQMV73ed.qld\n");
  mode("fail");
  // The recovery runs before the build, so it happens even though the compiler then fails.
  EXPECT_FALSE(pipeline.run(request(BuildCaller::Add, D), header).succeeded);
  EXPECT_EQ(readText(D / "QMV73ed.txt"), "new list");
  EXPECT_EQ(readText(D / "QMV73ed.qld"), "new table");
  EXPECT_FALSE(fs::exists(D / ".sizetool-commit"));

  // A staged copy with no note is from a run stopped before its note, so the next run deletes it.
  writeText(D / ".QMV73ed.txt.staged", "half a list");
  EXPECT_FALSE(pipeline.run(request(BuildCaller::Add, D), header).succeeded);
  EXPECT_EQ(readText(D / "QMV73ed.txt"), "new list");
  EXPECT_FALSE(fs::exists(D / ".QMV73ed.txt.staged"));
}

TEST_F(PipelineTest, ReadOnlyRulesDifferForDriverFolderAndExport) {
  writeText(dir / "drivers" / "QMV73ed.txt", "old");
  ASSERT_TRUE(platform::setReadOnly(dir / "drivers" / "QMV73ed.txt", true));
  // For Overwrite, no read-only check is made, and the staged copy is renamed over the read-only
  // file.
  EXPECT_TRUE(pipeline.run(request(BuildCaller::Overwrite, paths.driverDirectory), header).succeeded);
  EXPECT_EQ(readText(dir / "drivers" / "QMV73ed.txt"), source);

  writeText(dir / "export" / "QMV73ed.qld", "kept");
  ASSERT_TRUE(platform::setReadOnly(dir / "export" / "QMV73ed.qld", true));
  // Export refuses a read-only destination file before anything is staged.
  EXPECT_FALSE(pipeline.run(request(BuildCaller::Export, dir / "export"), header).succeeded);
  EXPECT_EQ(readText(dir / "export" / "QMV73ed.qld"), "kept");
  EXPECT_EQ(buildFailureMessage(BuildCaller::Export), 1103);
}

TEST_F(PipelineTest, ImportCopiesTheChosenFileUnchanged) {
  // The file name inside the list differs in case, and the file is still copied byte for byte.
  writeText(dir / "chosen list.txt", "[Version]\r\nOutputFileName=qmv73ED.QLD\r\n");
  // A read-only file of the same name in the user's temporary folder (left
  // by an older version) is not in the way.
  const fs::path T = dir / "tmp" / ("tessel-" + std::to_string(::getuid()));
  fs::create_directories(T);
  // The folder is made to hold only owner rights before the stale read-only file is put in it.
  fs::permissions(T, fs::perms::owner_all, fs::perm_options::replace);
  writeText(T / "QMV73ed.txt", "stale");
  ASSERT_TRUE(platform::setReadOnly(T / "QMV73ed.txt", true));
  auto r = request(BuildCaller::Import, paths.driverDirectory);
  // Import must never call the source writer.
  r.writeSource = nullptr;
  r.importFile = dir / "chosen list.txt";
  ASSERT_TRUE(pipeline.run(r, header).succeeded);
  EXPECT_EQ(readText(dir / "drivers" / "QMV73ed.txt"), readText(dir / "chosen list.txt"));
  // Copying a missing import file fails, and the run fails with it.
  r.importFile = dir / "missing.txt";
  EXPECT_FALSE(pipeline.run(r, header).succeeded);
  EXPECT_EQ(buildFailureMessage(BuildCaller::Import), 1104);
}

TEST_F(PipelineTest, RegisterKeepsOnlyTheDataFile) {
  // Register skips the recovery step, so an empty destination is never touched.
  const auto r = pipeline.run(request(BuildCaller::Register, {}), header);
  ASSERT_TRUE(r.succeeded) << r.detail;
  // The working folder is removed after the run; only the data file was moved into the private
  // temporary folder.
  EXPECT_FALSE(platform::fileExists(r.tempSource));
  EXPECT_FALSE(platform::fileExists(r.tempTable));
  EXPECT_EQ(readText(r.tempData), "data\n");
  EXPECT_FALSE(platform::fileExists(dir / "drivers" / "QMV73ed.txt"));
  // With no table written, the converter script exits 1 because its first argument is missing, so
  // SaveCommand fails.
  mode("nothing");
  EXPECT_FALSE(pipeline.run(request(BuildCaller::SaveCommand, {}), header).succeeded);
}

TEST_F(PipelineTest, SourceThatCannotBeWrittenCopiesNothing) {
  auto r = request(BuildCaller::Add, paths.driverDirectory);
  r.writeSource = [](const fs::path&, std::string* error) {
    *error = "name cannot be converted";
    return false;
  };
  const auto result = pipeline.run(r, header);
  EXPECT_FALSE(result.succeeded);
  // The pipeline appends the writer's own error text to its detail.
  EXPECT_NE(result.detail.find("name cannot be converted"), std::string::npos);
  EXPECT_FALSE(platform::fileExists(dir / "drivers" / "QMV73ed.txt"));
}

TEST(PipelineNames, DataFileAndCodeCharacters) {
  struct Case {
    const char* model;
    const char* series;
    std::optional<std::string> name;
  } cases[] = {{"0x33", "0x34", "lxt3334.bin"},
               {"0x92", "0x65", "lxt9265.bin"},
               {"5", "0x65", "lxt565.bin"},
               {"0x/.", "0x65", std::nullopt},
               {"0x92", "../", std::nullopt}};
  for (const auto& c : cases) {
    ModelHeader h;
    h[HeaderField::ModelCode] = c.model;
    h[HeaderField::SeriesCode] = c.series;
    EXPECT_EQ(dataFileName(h), c.name) << c.model << " " << c.series;
  }
  EXPECT_EQ(codeCharacter("0x34"), "4");
  EXPECT_EQ(codeCharacter("0x33"), "3");
  // 0x65 is the character "e", which the third case's data name does not use: the name comes from
  // the raw last two characters, "65".
  EXPECT_EQ(codeCharacter("0x65"), "e");
  EXPECT_EQ(codeCharacter("0x92"), "\x92");
  // Only the low byte is kept: 0x100 gives 0, and 0 gives an empty string.
  EXPECT_EQ(codeCharacter("0x100"), "");
  // Parsing stops at the first non-hex character; 0x134 keeps its low byte 0x34, which is "4".
  EXPECT_EQ(codeCharacter("0x134zz"), "4");
  EXPECT_EQ(codeCharacter(""), "");
}

}  // namespace
}  // namespace tessel::sizetool
