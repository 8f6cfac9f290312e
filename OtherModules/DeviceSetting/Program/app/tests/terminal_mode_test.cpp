// The command-line mode end to end: over USB (the USB channel library) and
// over a serial pseudo-terminal, against the printer emulator and its faults.
#include <gtest/gtest.h>

#include <fstream>

#include "portlayer/printer_lock.h"
#include "utility_fixture.h"

namespace tessel::utility::apptest {
namespace {

// Every row set away from the factory value, with the value byte the
// printer must then hold.
const std::vector<std::string> kAllRows = {"Command=2", "Density=7", "Quality=1", "Jpeg=1",    "Clear=0",
                                           "TestPrint=0", "Cover=1", "AutoOn=2", "AutoOff=6", "Wireless=1"};
// The value bytes the emulator must hold after kAllRows is applied, in row order, compared as a
// whole against the emulator's settings.
const std::array<std::uint8_t, 10> kAllValues = {3, 0x82, 0, 1, 1, 3, 0, 2, 6, 1};

// Builds a fault set from one fault text. An unparsable text fails the current test with the
// parser's message, but the set is still returned.
emulator::Faults fault(const std::string& text) {
  emulator::Faults f;
  std::string error;
  EXPECT_TRUE(emulator::addFault(f, text, &error)) << error;
  return f;
}

// Parameterised on the printer's port name, so each test runs once over USB and once over the
// serial port, as instantiated below.
class BothPorts : public ::testing::TestWithParam<const char*> {};

// Applies all ten rows, then reads them back in a separate run. The --apply output must echo
// exactly the requested KEY=INDEX lines, and --read must add the three adjustment lines at their
// untouched values. The printer's configuration written by these runs must keep the rows checked
// and selected.
TEST_P(BothPorts, AppliesAndReadsBackEveryRow) {
  UtilityRig u(GetParam());
  std::vector<std::string> args = {"--apply"};
  args.insert(args.end(), kAllRows.begin(), kAllRows.end());
  const RunResult applied = u.run(args);
  EXPECT_EQ(applied.code, 0) << applied.err;
  EXPECT_TRUE(u.showed(applied, 3120)) << applied.err;
  std::string expected;
  for (const auto& row : kAllRows) expected += row + "\n";
  EXPECT_EQ(applied.out, expected);
  // Compares all ten value bytes at once, so a row written to the wrong place fails here.
  EXPECT_EQ(u.state().settings, kAllValues);

  const RunResult read = u.run({"--read"});
  EXPECT_EQ(read.code, 0) << read.err;
  EXPECT_EQ(read.out, expected + "AdWidth=0.0\nAdLength=0.0\nAdTear=0.0\n");
  // The serial printer is back on its own port.
  EXPECT_EQ(u.rig.printerPort(), GetParam());
  // The run kept its state like the views: rows checked as applied.
  const auto config = readMainConfig(platform::IniFile(u.printerConfig()).load());
  EXPECT_TRUE(config.rows.checked[Density]);
  EXPECT_EQ(config.rows.selection[Density], 7);
  EXPECT_EQ(config.keys.seriesCode, 0x65);
}

// Runs adjustments, Bluetooth settings, a reset and the maintenance command in sequence on one
// emulator, so each step starts from the state the previous step left.
TEST_P(BothPorts, AdjustmentsBluetoothAndReset) {
  UtilityRig u(GetParam());
  const RunResult adjusted = u.run({"--adjust", "width=12.5", "length=-1.0", "tear=-1.2"});
  EXPECT_EQ(adjusted.code, 0) << adjusted.err;
  EXPECT_EQ(u.state().adjustWidth, 100);
  EXPECT_EQ(u.state().adjustLength, -8);
  EXPECT_EQ(u.state().tearOff[0], -12);
  EXPECT_EQ(adjusted.out, "AdWidth=12.5\nAdLength=-1.0\nAdTear=-1.2\n");

  // Sets PIN mode 2, on with encryption. The second input line confirms the PIN.
  const RunResult set = u.run({"--bluetooth-set", "name=Shelf 4", "discover=0", "pin-mode=2", "--pin-from-stdin"},
                              "0815abc\n0815abc\n");
  EXPECT_EQ(set.code, 0) << set.err;
  EXPECT_EQ(u.state().bluetooth.deviceName, "Shelf 4");
  EXPECT_EQ(u.state().bluetooth.pinMode, 2);
  EXPECT_EQ(u.state().bluetooth.pin, "0815abc");
  EXPECT_FALSE(u.state().bluetooth.discoverable);
  // The PIN is stored nowhere.
  std::ifstream config(u.printerConfig());
  const std::string text((std::istreambuf_iterator<char>(config)), {});
  EXPECT_EQ(text.find("0815abc"), std::string::npos);
  EXPECT_NE(text.find("DevName=Shelf 4"), std::string::npos);

  const RunResult read = u.run({"--bluetooth-read"});
  EXPECT_EQ(read.code, 0) << read.err;
  EXPECT_EQ(read.out, "PinMode=2\nDeviceName=Shelf 4\nDiscovery=0\nAddress=02:54:73:73:07:30\n");

  const RunResult reset = u.run({"--reset"});
  EXPECT_EQ(reset.code, 0) << reset.err;
  EXPECT_EQ(u.state().resets, 1u);
  // Only the USB port reads settings back after a reset, so only its output is expected to contain
  // rows.
  if (std::string(GetParam()) == "USB001") {
    EXPECT_TRUE(u.showed(reset, 3070)) << reset.err;
    EXPECT_NE(reset.out.find("Density=5\n"), std::string::npos) << reset.out;  // read back after the reset
  } else {
    EXPECT_TRUE(u.showed(reset, 3061)) << reset.err;  // nothing read back on a serial port
  }
  EXPECT_EQ(u.run({"--maintenance-command"}).code, 0);
  EXPECT_EQ(u.state().maintenanceCommands, 1u);
}

INSTANTIATE_TEST_SUITE_P(Ports, BothPorts, ::testing::Values("USB001", "COM3:"));

// Each case gives a port, an emulator fault, the arguments, the expected exit code, a message the
// run must show and, optionally, part of the output. After every case the printer must be back on
// its own port. Answers split into pieces still end with exit 0, while the other faults end with
// exit 1.
TEST(UtilityFaults, PrinterFaultsGiveTheirOutcome) {
  struct Case {
    const char* port;
    const char* fault;
    std::vector<std::string> args;
    int code;
    int message;
    const char* outPart = nullptr;  // nothing not read from the printer is shown as read
  };
  const Case cases[] = {
      {"USB001", "not-sticky=Density", {"--apply", "Density=7", "Jpeg=1"}, 1, 3071},
      {"COM3:", "not-sticky=Density", {"--apply", "Density=7"}, 1, 3071},
      {"USB001", "split-answer=3", {"--apply", "Density=7", "AutoOff=3"}, 0, 3120},
      {"COM3:", "split-answer=2", {"--apply", "Density=2", "Command=1"}, 0, 3120},
      {"USB001", "short-answer=1", {"--apply", "Density=7"}, 1, 3071},
      {"USB001", "no-answer", {"--read"}, 1, 3073, "Command=-1\nDensity=-1\n"},
      {"COM3:", "no-answer", {"--apply", "Cover=1"}, 1, 3071},
      {"USB001", "other-model", {"--adjust", "width=1.0"}, 1, 3071},
      {"COM3:", "other-model", {"--read"}, 1, 3071, "AdWidth=\nAdLength=\nAdTear=\n"},
      {"USB001", "not-sticky=AdjustWidth", {"--adjust", "width=2.0"}, 1, 3073},
      {"USB001", "not-sticky=DeviceName", {"--bluetooth-set", "name=abc"}, 1, 3071},
      {"USB001", "not-sticky=Command", {"--apply", "Command=2"}, 1, 3075},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.port) + " " + c.fault + " " + c.args[0]);
    UtilityRig u(c.port, fault(c.fault));
    const RunResult r = u.run(c.args);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_TRUE(u.showed(r, c.message)) << r.err;
    if (c.outPart) {
      EXPECT_NE(r.out.find(c.outPart), std::string::npos) << r.out;
    }
    EXPECT_EQ(u.rig.printerPort(), c.port);
  }
}

// With another model reported, --adjust must fail and the emulator's width adjustment must stay at
// zero.
TEST(UtilityFaults, AnotherModelGetsNoAdjustment) {
  UtilityRig u("USB001", fault("other-model"));
  EXPECT_EQ(u.run({"--adjust", "width=5.0"}).code, 1);
  EXPECT_EQ(u.state().adjustWidth, 0);
}

// Checks four things: --save-command writes its file without changing the printer, an export goes
// back in through import, an import file without the version key fails, and every malformed
// argument set exits 2 without changing the adjustments.
TEST(UtilityFiles, CommandFileExportImportAndBadInput) {
  UtilityRig u("USB001");
  const auto bin = u.rig.dir.path() / "settings.bin";
  // 4 + 8 + 8 bytes of apply sequence: a 40-byte file, length 24.
  const RunResult saved = u.run({"--save-command", bin.string(), "Density=5", "Jpeg=1"});
  EXPECT_EQ(saved.code, 0) << saved.err;
  EXPECT_TRUE(u.showed(saved, 2202));
  EXPECT_EQ(fs::file_size(bin), 40u);
  EXPECT_EQ(u.state().settings[Density], 0x80);  // the printer was not touched... nor changed

  const auto dat = u.rig.dir.path() / "export.dat";
  EXPECT_EQ(u.run({"--export", dat.string()}).code, 0);
  EXPECT_EQ(platform::IniFile(dat).get("Utility", "Tessel7UtilVer"), "100");
  EXPECT_EQ(u.run({"--import", dat.string()}).code, 0);
  std::ofstream(u.rig.dir.path() / "bad.dat") << "[Check]\nDensity=1\n";
  const RunResult bad = u.run({"--import", (u.rig.dir.path() / "bad.dat").string()});
  EXPECT_EQ(bad.code, 1);
  EXPECT_TRUE(u.showed(bad, 2210));

  struct Case {
    std::vector<std::string> args;
    int code;
  };
  // An empty list still carries --printer from run, so it fails for having no command. The other
  // cases are a non-numeric index, an unknown key, rows given to --read, an index beyond the list,
  // a PIN mode without stdin, --apply without rows, and adjustment texts the unit refuses.
  const Case cases[] = {
      {{"--apply", "Density=x"}, 2},
      {{"--apply", "Densit=1"}, 2},
      {{"--read", "Density=1"}, 2},
      {{"--apply", "Density=11"}, 2},  // no such entry
      {{"--bluetooth-set", "pin-mode=1"}, 2},
      {{}, 2},
      {{"--apply"}, 2},  // nothing to apply
      {{"--adjust", "width=abc"}, 2},
      {{"--adjust", "length=1.25"}, 2},  // one decimal in millimetres
      {{"--adjust", "tear=1", "--unit", "inch", "width=0,5"}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "none" : c.args.back());
    EXPECT_EQ(u.run(c.args).code, c.code);
  }
  EXPECT_EQ(u.state().adjustWidth, 0);
  EXPECT_EQ(u.state().adjustLength, 0);
}

// Each bad PIN or device name must fail with exit 1 and its own message. Afterwards the emulator
// must still have PIN mode off and its starting name, so the refusals happen before anything is
// sent.
TEST(UtilityFiles, BluetoothRulesRefuseBeforeSending) {
  UtilityRig u("USB001");
  struct Case {
    std::vector<std::string> args;
    std::string input;
    int message;
  };
  // The cases are a 17-character PIN, a PIN containing '-', a confirmation that differs from the
  // PIN, a 31-character name, and a name with a non-ASCII character.
  const Case cases[] = {
      {{"--bluetooth-set", "pin-mode=1", "--pin-from-stdin"}, std::string(17, '1') + "\n", 3000},
      {{"--bluetooth-set", "pin-mode=1", "--pin-from-stdin"}, "12-34\n", 3001},
      {{"--bluetooth-set", "pin-mode=1", "--pin-from-stdin"}, "1234\n1235\n", 3002},
      {{"--bluetooth-set", "name=" + std::string(31, 'n')}, "", 3010},
      {{"--bluetooth-set", "name=caf\xC3\xA9"}, "", 3011},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const RunResult r = u.run(c.args, c.input);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(u.showed(r, c.message)) << r.err;
  }
  EXPECT_EQ(u.state().bluetooth.pinMode, 0);
  EXPECT_EQ(u.state().bluetooth.deviceName, "Tessel-730");
  // Exactly 30 printable characters are taken.
  EXPECT_EQ(u.run({"--bluetooth-set", "name=" + std::string(30, 'n')}).code, 0);
  EXPECT_EQ(u.state().bluetooth.deviceName, std::string(30, 'n'));
}

// Removing the base configuration gives exit 10 before any command runs. With the base file
// restored and the printer moved to a network port name, --apply and --read must show their
// messages, while --export must still succeed.
TEST(UtilityStartupFiles, NoConfigurationAndNetworkPort) {
  UtilityRig u("USB001");
  fs::remove(u.programDir() / "QMV73ut.ini");
  const RunResult none = u.run({"--read"});
  EXPECT_EQ(none.code, kExitNoConfig);
  EXPECT_NE(none.err.find("Config file not found."), std::string::npos);

  std::ofstream(u.programDir() / "QMV73ut.ini") << "[Utility]\nSeriesCode=0x65\nModelCode=0x92\n";
  ASSERT_TRUE(u.rig.root.setPrinterPort(porttest::kPrinter, "IP_10.0.0.9"));
  const RunResult apply = u.run({"--apply", "Density=1"});
  EXPECT_EQ(apply.code, 1);
  EXPECT_TRUE(u.showed(apply, 3074));
  const RunResult read = u.run({"--read"});
  EXPECT_TRUE(u.showed(read, 3073));
  EXPECT_EQ(u.run({"--export", (u.rig.dir.path() / "e.dat").string()}).code, 0);  // still works
}

}  // namespace
}  // namespace tessel::utility::apptest

namespace tessel::utility::apptest {
namespace {

// Holds the printer's port lock as a print job would. --apply must then fail with exit 1, mention
// "printer busy", and leave the Density byte unchanged.
TEST(UtilityBusy, APrinterHeldByAPrintJobFailsClearly) {
  UtilityRig u("USB001");
  std::unique_ptr<platform::DeviceLock> job;
  ASSERT_EQ(portlayer::lockPrinterPort(u.rig.root, "USB001", 0, job), portlayer::LockOutcome::Acquired);
  const RunResult r = u.run({"--apply", "Density=7"});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(u.showed(r, 3071)) << r.err;
  EXPECT_NE(r.err.find("printer busy"), std::string::npos) << r.err;
  EXPECT_EQ(u.state().settings[Density], 0x80);
}

}  // namespace
}  // namespace tessel::utility::apptest
