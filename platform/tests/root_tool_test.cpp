// tessel-root refuses what it cannot store safely, with a message and a
// non-zero exit rather than an abort, and leaves the root as it was.
#include <gtest/gtest.h>

#include <array>

#include "platform/child_process.h"
#include "platform/environment.h"
#include "platform/ini_file.h"
#include "platform/safe_names.h"
#include "platform/system_root.h"
#include "testsupport/temp_dir.h"

namespace tessel::platform {
namespace {

TEST(RootTool, RefusesBadNumbersCodePagesNamesAndLineBreaks) {
  tessel::testing::TempDir dir;
  const auto bin = environmentVariable("TESSEL_BIN_DIR");
  ASSERT_TRUE(bin);
  const std::string tool = (std::filesystem::path(*bin) / "tessel-root").string();
  const std::string root = dir.path().string();
  // Each run puts the tool path and "--root" with the temporary root in front. Output is
  // discarded, so only the exit status counts.
  auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {tool, "--root", root});
    ChildOptions quiet;
    quiet.discardOutput = true;
    return runChild(args, quiet);
  };
  // A valid set-up comes first, so the final checks can show that the refused commands changed
  // nothing.
  ASSERT_TRUE(run({"init", "--codepage", "1252"}).succeeded());
  ASSERT_TRUE(run({"add-printer", "Inj", "--port", "USB001"}).succeeded());

  struct Case {
    const char* name;
    std::vector<std::string> args;
  } cases[] = {
      {"code page not a number", {"init", "--codepage", "abc"}},
      {"code page unknown", {"init", "--codepage", "12345"}},
      {"code page too large", {"init", "--codepage", "99999999999"}},
      {"measurement unknown", {"init", "--measurement", "imperial"}},
      {"attributes not a number", {"add-printer", "P", "--port", "USB001", "--attributes", "zz"}},
      {"attributes negative", {"add-printer", "P", "--port", "USB001", "--attributes", "-1"}},
      {"name with a leading blank", {"add-printer", " P", "--port", "USB001"}},
      {"name with a control character", {"add-printer", "P\x01", "--port", "USB001"}},
      {"data file outside the driver folder", {"add-printer", "P", "--port", "USB001", "--data-file", "../../x.qld"}},
      {"port with a line break", {"set-port", "Inj", "USB001\nDataFile=../../etc/passwd"}},
      {"port device with a line break", {"port-device", "USB001", "/dev/null\n[Evil]"}},
  };
  for (const auto& c : cases) {
    const auto result = run(c.args);
    // A refusal must be a normal exit with non-zero status; ending by a signal means the tool
    // aborted.
    EXPECT_TRUE(result.started && result.exited) << c.name << ": ended by signal " << result.signal;
    EXPECT_NE(result.exitCode, 0) << c.name;
  }
  // The root must still hold code page 1252 and the single printer Inj, with the data file and
  // port it got at creation. It must also have no device mapped for USB001, so no refused command
  // wrote anything.
  const SystemRoot r(dir.path());
  EXPECT_EQ(r.locale().ansiCodePage, 1252u);
  ASSERT_EQ(r.printers().size(), 1u);
  EXPECT_EQ(r.printer("Inj")->dataFile, "QMV73ed.qld");
  EXPECT_EQ(r.printer("Inj")->port, "USB001");
  EXPECT_FALSE(r.portDevice("USB001"));
}

TEST(IniDocument, LineBreaksAreRefusedInEveryText) {
  IniDocument doc("[S]\nk=v\n");
  // Each set carries a CR, LF or NUL in the section, key or value, and must be ignored rather than
  // written.
  for (const auto& [section, key, value] : std::vector<std::array<std::string, 3>>{
           {"S", "k", "v\nx=1"}, {"S", "k\r", "v"}, {"S\n[T]", "k", "v"}, {"S", "k", std::string("v\0w", 3)}})
    doc.set(section, key, value);
  // The text must be byte for byte unchanged.
  EXPECT_EQ(doc.text(), "[S]\nk=v\n");
  // A plain port name passes the same line check.
  EXPECT_TRUE(fitsOnIniLine("USB001"));
}

}  // namespace
}  // namespace tessel::platform
