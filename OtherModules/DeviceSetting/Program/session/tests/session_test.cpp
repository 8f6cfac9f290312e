// The sessions' flows over a scripted printer line: what is sent, in which
// order, and which message ends each command.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <map>

#include "platform/files.h"
#include "testsupport/temp_dir.h"
#include "utility/adjustment_session.h"
#include "utility/bluetooth_session.h"
#include "utility/main_session.h"
#include "utility/maintenance_session.h"
#include "utility/startup.h"

namespace tessel::utility {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A printer that holds value bytes per query command and records every
// send; `sticks` false makes it ignore apply commands.
struct ScriptedPrinter {
  // USB by default, so sessions take the direct path with no redirection.
  PortKind kind = PortKind::Usb;
  // Keyed by the exact command bytes. SetUp makes every row answer 0.
  std::map<Bytes, Bytes> replies;  // query command -> reply
  // Every send is recorded, including those made through exchange().
  std::vector<Bytes> sent;
  std::deque<Bytes> pending;  // replies to receive
  // When false, sends are still recorded but no reply is queued, so every receive fails.
  bool answers = true;
};

// redirect, restore and openSerial always succeed here. A serial run differs from USB only in the
// session's own flow.
class ScriptedLine : public PrinterLine {
 public:
  explicit ScriptedLine(ScriptedPrinter& p) : p_(p) {}
  PortKind kind() const override { return p_.kind; }
  bool redirect() override { return true; }
  bool restore() override { return true; }
  bool openSerial() override { return true; }
  void closeSerial() override {}
  // Always returns true. A reply is queued only when the bytes exactly match a known query.
  bool send(std::span<const std::uint8_t> bytes, int) override {
    p_.sent.emplace_back(bytes.begin(), bytes.end());
    if (auto it = p_.replies.find(p_.sent.back()); it != p_.replies.end() && p_.answers) {
      // Counted replies (n, then n bytes) are received in two parts.
      p_.pending.push_back(it->second);
    }
    return true;
  }
  // Takes `length` bytes from the front reply and pops it once drained. A reply shorter than
  // `length` fails without being consumed. For example, with {3,'a','b','c'}, receive(1) gives
  // {3}, then receive(3) gives "abc".
  std::optional<Bytes> receive(std::size_t length, int) override {
    if (p_.pending.empty()) return std::nullopt;
    Bytes& front = p_.pending.front();
    if (front.size() < length) return std::nullopt;
    Bytes out(front.begin(), front.begin() + static_cast<long>(length));
    front.erase(front.begin(), front.begin() + static_cast<long>(length));
    if (front.empty()) p_.pending.pop_front();
    return out;
  }
  // A send followed by a receive; the timeouts are ignored.
  std::optional<Bytes> exchange(std::span<const std::uint8_t> command, std::size_t replyLength) override {
    send(command, 500);
    return receive(replyLength, 500);
  }

 private:
  ScriptedPrinter& p_;
};

// A zero reply of the row's length, with the value at byte 30 for User rows and byte 2 for all
// others.
Bytes rowReply(std::size_t row, std::uint8_t value) {
  Bytes reply(rowReplyLength(row), 0);
  reply[rowSpec(row).family == RowFamily::User ? 30 : 2] = value;
  return reply;
}

class Sessions : public ::testing::Test {
 protected:
  // Needs TESSEL_BIN_DIR. The resource library and ini are copied into a temporary program folder,
  // so the paths and resources point at those copies.
  void SetUp() override {
    const char* binDir = std::getenv("TESSEL_BIN_DIR");  // set by ctest
    ASSERT_NE(binDir, nullptr);
    const fs::path bin = binDir;
    fs::create_directories(dir / "prog");
    ASSERT_TRUE(platform::copyFile(bin / "QMV73ut.so", dir / "prog" / "QMV73ut.so"));
    ASSERT_TRUE(platform::copyFile(bin / "QMV73ut.ini", dir / "prog" / "QMV73ut.ini"));
    paths.program = dir / "prog" / "QMV73ut";
    resources = Resources::load(paths.resourceLibrary());
    ASSERT_TRUE(resources);
    ctx.resources = resources.get();
    ctx.title = "T";
    ctx.boxes = &boxes;
    ctx.clock = &clock;
    // Each call makes a new line, but all of them share `printer`. Sends therefore accumulate
    // across sessions and lines.
    ctx.lines = [this](const std::string&) { return std::make_unique<ScriptedLine>(printer); };
    for (std::size_t r = 0; r < kRowCount; ++r) printer.replies[rowQueryCommand(r)] = rowReply(r, 0);
  }
  // The texts of the messages shown, as string numbers.
  std::vector<int> shown() const {
    std::vector<int> ids;
    for (const auto& m : boxes.shown())
      for (int id : {2200, 2201, 2202, 2203, 2210, 3000, 3001, 3002, 3010, 3011, 3060, 3061, 3070, 3071, 3072,
                     3073, 3074, 3075, 3090, 3120, 3150})
        if (m.text == resources->string(id)) ids.push_back(id);
    return ids;
  }

  testing::TempDir dir;
  UtilityPaths paths;
  std::unique_ptr<Resources> resources;
  platform::RecordingMessageBoxes boxes;
  platform::ManualClock clock;
  ScriptedPrinter printer;
  SessionContext ctx;
};

// With every row unchecked, no row is queried. The sends are only the encoded sequence and the
// closing select command.
TEST_F(Sessions, ApplyWithNothingCheckedSendsOnlyTheModeSwitches) {
  MainSession main(ctx, paths, "P");
  ASSERT_TRUE(main.openConfiguration());
  main.checkAll(false);
  EXPECT_TRUE(main.apply());
  EXPECT_EQ(printer.sent, (std::vector<Bytes>{{0x1B, 0x69, 0x61, 0x01}, {0x1B, 0x69, 0x61, 0xFF}}));
  EXPECT_EQ(shown(), std::vector<int>{3120});
}

// Density 7 is selected, but the printer keeps 0x80, so the result is 3071 and no closing command
// is sent.
TEST_F(Sessions, ApplyComparesAndNeverClosesAfterADifference) {
  MainSession main(ctx, paths, "P");
  ASSERT_TRUE(main.openConfiguration());
  main.checkAll(false);
  main.setChecked(Density, true);
  main.select(Density, 7);
  printer.replies[rowQueryCommand(Density)] = rowReply(Density, 0x80);  // the printer kept its value
  EXPECT_FALSE(main.apply());
  EXPECT_EQ(shown(), std::vector<int>{3071});
  EXPECT_NE(printer.sent.back(), (Bytes{0x1B, 0x69, 0x61, 0xFF}));

  // A command mode the printer kept: its entry is selected, 3075, no closing.
  boxes.clear();
  main.setChecked(Density, false);
  main.setChecked(Command, true);
  main.select(Command, 2);
  // The printer keeps value 5, whose text is entry 4 in the Command list. The selection therefore
  // moves from 2 to 4.
  printer.replies[rowQueryCommand(Command)] = rowReply(Command, 5);
  EXPECT_FALSE(main.apply());
  EXPECT_EQ(shown(), std::vector<int>{3075});
  EXPECT_EQ(main.selection(Command), 4);
  EXPECT_NE(printer.sent.back(), (Bytes{0x1B, 0x69, 0x61, 0xFF}));
}

// For a port of another kind, open still succeeds, with 3073 from the failed first read. get and
// apply each show 3074, and neither session sends anything.
TEST_F(Sessions, NetworkPortAndStartWithoutAnswer) {
  printer.kind = PortKind::Other;
  MainSession main(ctx, paths, "P");
  EXPECT_TRUE(main.open());  // the configuration's values stay
  EXPECT_FALSE(main.get());
  EXPECT_FALSE(main.apply());
  EXPECT_EQ(shown(), (std::vector<int>{3073, 3074, 3074}));
  EXPECT_TRUE(printer.sent.empty());
  MaintenanceSession m(ctx, "P", main.bluetooth());
  EXPECT_FALSE(m.sendFixedCommand());
  EXPECT_FALSE(m.reset());
  EXPECT_TRUE(printer.sent.empty());
}

// Answering No sends nothing and leaves settingsRead false.
TEST_F(Sessions, ResetAskedNoSendsNothing) {
  BluetoothValues bt;
  MaintenanceSession m(ctx, "P", bt);
  boxes.queueAnswer(platform::MessageAnswer::No);
  EXPECT_FALSE(m.reset());
  EXPECT_TRUE(printer.sent.empty());
  EXPECT_FALSE(m.settingsRead());
}

// Over USB, the reset command goes first, and the clock records a single kResetWaitMs pause. Then
// every value is read back. PIN mode 2 sets both flags, the stored PIN "secret" is cleared, and
// the counted name {3,'a','b','c'} becomes "abc".
TEST_F(Sessions, ResetReadsEverythingBackOverUsb) {
  BluetoothValues bt;
  bt.pin = "secret";
  printer.replies[rowQueryCommand(Density)] = rowReply(Density, 0x80);
  printer.replies[bluetoothQuery(BluetoothSub::PinMode)] = {2};
  printer.replies[bluetoothQuery(BluetoothSub::DeviceName)] = {3, 'a', 'b', 'c'};
  printer.replies[bluetoothQuery(BluetoothSub::Discovery)] = {1};
  printer.replies[bluetoothQuery(BluetoothSub::Address)] = {0, 1, 2, 0xAB, 0xCD, 0xEF};
  MaintenanceSession m(ctx, "P", bt);
  EXPECT_TRUE(m.reset());
  EXPECT_EQ(clock.sleptMs(), kResetWaitMs);
  EXPECT_EQ(printer.sent.front(), (Bytes{0x1B, 0x69, 0x55, 0x69, 0x1B, 0x40}));
  EXPECT_TRUE(m.settingsRead());
  EXPECT_EQ(m.values()[Density], 0x80);
  EXPECT_TRUE(bt.pinEnable);
  EXPECT_TRUE(bt.encryption);
  EXPECT_EQ(bt.pin, "");
  EXPECT_EQ(bt.deviceName, "abc");
  EXPECT_EQ(bt.address, "00:01:02:AB:CD:EF");
  EXPECT_EQ(shown(), (std::vector<int>{3060, 3070}));

  // A printer that stops answering the rows: 3090, nothing handed back.
  MaintenanceSession quiet(ctx, "P", bt);
  printer.answers = false;
  EXPECT_FALSE(quiet.reset());
  EXPECT_FALSE(quiet.settingsRead());
}

TEST_F(Sessions, BluetoothSetsAndReadBacks) {
  BluetoothValues shared;
  BluetoothSession bt(ctx, "P", shared);
  // No PIN: only mode 0 is sent; success whatever PIN the printer holds.
  printer.replies[bluetoothQuery(BluetoothSub::PinMode)] = {0};
  printer.replies[bluetoothQuery(BluetoothSub::Pin)] = {4, '9', '9', '9', '9'};
  bt.pinModeOn = false;
  EXPECT_TRUE(bt.setPin({}));
  EXPECT_EQ(printer.sent.front(), (Bytes{0x1B, 0x69, 0x58, 0x42, 0x32, 0x01, 0x00, 0x03, 0x00}));

  // A PIN typed differently sends nothing.
  printer.sent.clear();
  bt.pinModeOn = true;
  bt.pin = "1234";
  // "1234" passes checkPin, but the retyped "1243" differs. confirmPin shows 3002 and nothing is
  // sent.
  EXPECT_FALSE(bt.setPin([](const std::string&) { return std::optional<std::string>("1243"); }));
  EXPECT_TRUE(printer.sent.empty());

  // Discovery off is f = 0; a read-back 0 confirms it.
  printer.replies[bluetoothQuery(BluetoothSub::Discovery)] = {0};
  bt.discoverable = false;
  // `sent` was cleared and the PIN attempt sent nothing, so the front is the discovery set: sub
  // 0x02, value 0.
  EXPECT_TRUE(bt.setDiscovery());
  EXPECT_EQ(printer.sent.front(), (Bytes{0x1B, 0x69, 0x58, 0x42, 0x32, 0x01, 0x00, 0x02, 0x00}));

  // A name reply of length 0 is a failed Get: the field empties.
  printer.replies[bluetoothQuery(BluetoothSub::DeviceName)] = {0};
  bt.deviceName = "old";
  // A count of 0 gives an empty name, so the result is 3090 and the field is cleared.
  EXPECT_FALSE(bt.getDeviceName());
  EXPECT_EQ(bt.deviceName, "");
  // A reply announcing more than 30 bytes is refused, never overrun.
  printer.replies[bluetoothQuery(BluetoothSub::DeviceName)] = Bytes(1, 200);
  EXPECT_FALSE(bt.getDeviceName());
  // In order: setPin, the mismatch, setDiscovery, then the two failed name reads.
  EXPECT_EQ(shown(), (std::vector<int>{3150, 3002, 3150, 3090, 3090}));

  // pinModeOn is still true from the refused PIN attempt, and ok() copies it into `shared`.
  bt.ok();
  EXPECT_FALSE(shared.discovery);
  EXPECT_TRUE(shared.pinEnable);
}

// With a comma separator, millimetre texts show one decimal. 200 is clamped to 150,0 and an empty
// text becomes 0,0. Stepping Length up from 9,9 gives 10,0, and stepping again stays at 10,0.
TEST_F(Sessions, AdjustmentRangesCorrectionsAndSteps) {
  platform::Locale comma;
  comma.decimalSeparator = ",";
  AdjustmentSession adjust(ctx, paths, "P", comma, {});
  adjust.initialise();
  EXPECT_EQ(adjust.text(Width), "0,0");
  EXPECT_FALSE(adjust.inches());

  adjust.setText(Width, "200");
  EXPECT_TRUE(adjust.correctLimits(Width));
  EXPECT_EQ(adjust.text(Width), "150,0");
  adjust.setText(Width, "");
  EXPECT_TRUE(adjust.correctLimits(Width));
  EXPECT_EQ(adjust.text(Width), "0,0");
  adjust.setText(Length, "9,9");
  adjust.step(Length, true);
  EXPECT_EQ(adjust.text(Length), "10,0");
  adjust.step(Length, true);
  EXPECT_EQ(adjust.text(Length), "10,0");

  // Out of range: message 3020 with the field's name and range, nothing sent.
  adjust.setText(Tear, "-10,5");
  // Tear -10,5 is below its range, so apply fails with field 3 and a single message naming the
  // field and its range.
  EXPECT_FALSE(adjust.apply());
  EXPECT_EQ(adjust.invalidField(), 3);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_NE(boxes.shown()[0].text.find(resources->string(3023)), std::string::npos);
  EXPECT_NE(boxes.shown()[0].text.find("( -10,0mm - 10,0mm )"), std::string::npos);

  // The input filter, with a comma as the separator.
  struct Edit {
    AdjustmentField field;
    const char* text;
    bool accepted;
  };
  // Accepted: one decimal, with a comma only, inside the range, and a lone "-" while typing.
  // Refused: a dot, two decimals, a value past the range, and a misplaced minus.
  const Edit millimetres[] = {{Width, "1,5", true},   {Width, "1.5", false},    {Width, "12,34", false},
                              {Width, "-150,0", true}, {Width, "1500,0", false}, {Width, "1-5", false},
                              {Tear, "-10,0", true},  {Tear, "-10,00", false},  {Length, "-", true}};
  for (const auto& e : millimetres) EXPECT_EQ(adjust.acceptsText(e.field, e.text), e.accepted) << e.text;

  // In inches, texts show two decimals. 0,40 is clamped to 0,39 and -1 to -0,39.
  adjust.setInches(true);
  EXPECT_EQ(adjust.text(Length), "0,00");
  EXPECT_TRUE(adjust.acceptsText(Length, "0,12"));
  EXPECT_FALSE(adjust.acceptsText(Length, "0,123"));
  EXPECT_EQ(adjust.limitThousandths(Width), 5910);
  adjust.setText(Length, "0,40");
  EXPECT_TRUE(adjust.correctLimits(Length));
  EXPECT_EQ(adjust.text(Length), "0,39");
  adjust.setText(Length, "-1");
  EXPECT_TRUE(adjust.correctLimits(Length));
  EXPECT_EQ(adjust.text(Length), "-0,39");
}

}  // namespace
}  // namespace tessel::utility
