/*
 * Keeps, for each settings row, a checked flag and a list selection, together with the Bluetooth
 * values. Rows are encoded and decoded through `lists_`, which is built from resource strings.
 * Values come from the printer's configuration file and from the printer (queryRows over
 * withOpenLine). They can also come from an imported file. apply() sends the encoded rows and
 * reads the checked ones back. It compares them, then sends the select command. The same state is
 * also written as a command file, an export, or back into the configuration by close().
 */
#include "utility/main_session.h"

#include <fstream>

#include "common/printer_commands.h"
#include "platform/files.h"
#include "utility/settings_command_file.h"

namespace tessel::utility {
namespace {

using platform::MessageIcon;

// Pause after the settings sequence is sent, before it is read back.
constexpr int kApplyPauseMs = 100;
// Extra pause before each serial reopen.
constexpr int kSerialReopenMs = 300;

}  // namespace

MainSession::MainSession(SessionContext context, UtilityPaths paths, std::string printerName)
    : ctx_(std::move(context)), paths_(std::move(paths)), printerName_(std::move(printerName)),
      lists_(ctx_.rowLists()) {}

bool MainSession::openConfiguration() {
  // Keys are reset first, so a failed open leaves them at their defaults.
  keys_ = InterfaceKeys{};
  const auto file = paths_.configToRead(printerName_);
  if (!file) {
    if (ctx_.boxes)
      ctx_.boxes->show({"Config file not found.", ctx_.title, MessageIcon::Error, platform::MessageButtons::Ok});
    return false;
  }
  const MainConfig config = readMainConfig(platform::IniFile(*file).load());
  keys_ = config.keys;
  applyStored(config.rows, config.bluetooth);
  // The stored Bluetooth data has no address, so the address starts empty until it is read from
  // the printer.
  bluetooth_.address.clear();
  return true;
}

// A failed first read shows only 3073; open still succeeds with the configuration's values.
bool MainSession::open() {
  if (!openConfiguration()) return false;
  readAtStart();
  return true;
}

void MainSession::readAtStart() {
  if (!readFromPrinter()) ctx_.message(3073, MessageIcon::Error);
}

bool MainSession::select(std::size_t row, int index) {
  // An index outside the row's list is refused and the selection is left as it was. `at` throws
  // std::out_of_range for a row with no list.
  if (index < 0 || static_cast<std::size_t>(index) >= lists_.entries.at(row).size()) return false;
  selection_[row] = index;
  return true;
}

RowValues MainSession::rowValues() const {
  RowValues rows{};
  for (std::size_t r = 0; r < kRowCount; ++r) rows[r] = makeRowValue(checked_[r], selection_[r]);
  return rows;
}

void MainSession::showRowValues(const RowValues& rows) {
  for (std::size_t r = 0; r < kRowCount; ++r) {
    select(r, listIndex(rows[r]));  // an index without an entry leaves the list as it was
    checked_[r] = isChecked(rows[r]);
  }
}

// A stored selection that is negative or past the list's end falls back to 0. For example, a
// stored 9 with 5 entries becomes 0. The PIN and address are not taken from the stored data.
void MainSession::applyStored(const StoredRows& rows, const StoredBluetooth& bt) {
  for (std::size_t r = 0; r < kRowCount; ++r) {
    checked_[r] = rows.checked[r];
    const std::int64_t s = rows.selection[r];
    selection_[r] = 0;  // the list's first entry unless the stored one exists
    if (s >= 0 && s < static_cast<std::int64_t>(lists_.entries[r].size())) selection_[r] = static_cast<int>(s);
  }
  bluetooth_.pinEnable = bt.pinEnable;
  bluetooth_.encryption = bt.encryption;
  bluetooth_.deviceName = bt.deviceName;
  bluetooth_.discovery = bt.discovery;
}

StoredRows MainSession::storedRows() const {
  StoredRows rows;
  for (std::size_t r = 0; r < kRowCount; ++r) {
    rows.checked[r] = checked_[r];
    rows.selection[r] = selection_[r];
  }
  return rows;
}

StoredBluetooth MainSession::storedBluetooth() const {
  return {bluetooth_.pinEnable, bluetooth_.encryption, bluetooth_.deviceName, bluetooth_.discovery};
}

void MainSession::showReadValues(const ValueBytes& values) {
  RowValues rows = rowValues();
  showRowValues(decodeRows(values, rows, lists_));
}

// Every row is queried as checked. If any row fails to answer, nothing is shown and the call
// returns false.
bool MainSession::readFromPrinter() {
  auto line = ctx_.lines ? ctx_.lines(printerName_) : nullptr;
  if (!line) return false;
  RowValues all;
  all.fill(kRowChecked);
  ValueBytes values{};
  if (!withOpenLine(*line, [&] { return queryRows(*line, all, values); })) return false;
  showReadValues(values);
  return true;
}

// 3074 covers a missing line and a port that is neither USB nor serial.
bool MainSession::get() {
  auto line = ctx_.lines ? ctx_.lines(printerName_) : nullptr;
  if (!line || line->kind() == PortKind::Other) {
    ctx_.message(3074, MessageIcon::Error);
    return false;
  }
  // The check's line is released first because a USB line holds the device lock. A second line
  // opened while this one lives would find the printer busy.
  line.reset();
  if (readFromPrinter()) {
    ctx_.message(3072, MessageIcon::Information);
    return true;
  }
  ctx_.message(3073, MessageIcon::Error);
  return false;
}

bool MainSession::apply() {
  auto line = ctx_.lines ? ctx_.lines(printerName_) : nullptr;
  if (!line || line->kind() == PortKind::Other) {
    ctx_.message(3074, MessageIcon::Error);
    return false;
  }
  const bool ok = applyOver(*line);
  // restore runs after every path through applyOver, including early failures after redirect.
  if (line->kind() == PortKind::Serial) line->restore();
  return ok;
}

// Steps: redirect a serial printer once, send the encoded sequence, pause, read the checked rows
// back, and compare. The select command is sent only when everything matches. On serial, each step
// opens and closes the port.
bool MainSession::applyOver(PrinterLine& line) {
  const bool serial = line.kind() == PortKind::Serial;
  platform::Clock& clock = ctx_.clockInUse();
  const RowValues rows = rowValues();
  const EncodedRows encoded = encodeRows(rows, lists_);
  auto failed = [&] {
    ctx_.message(3071, MessageIcon::Error);
    return false;
  };
  // Runs `work` over the open serial port (opened for it and closed after),
  // or straight over USB.
  auto overPort = [&](const std::function<bool()>& work) {
    if (!serial) return work();
    if (!line.openSerial()) return false;
    const bool ok = work();
    line.closeSerial();
    return ok;
  };

  if (serial && !line.redirect()) return failed();
  if (!overPort([&] { return line.send(encoded.sequence, kLongTransferMs); })) return failed();

  clock.sleepMs(kApplyPauseMs);
  if (serial) clock.sleepMs(kSerialReopenMs);
  ValueBytes readBack{};
  // queryRows queries only the checked rows.
  if (!overPort([&] { return queryRows(line, rows, readBack); })) return failed();

  for (std::size_t r = 0; r < kRowCount; ++r)
    if (r != Command && isChecked(rows[r]) && readBack[r] != encoded.values[r]) return failed();
  // A differing Command row selects the printer's own mode and shows 3075. If that value has no
  // entry in the list, the result is 3071.
  if (isChecked(rows[Command]) && readBack[Command] != encoded.values[Command]) {
    // The printer kept another command mode: show it, and leave the printer
    // in settings mode as it is.
    const int index = lists_.indexOfText(Command, commandTextOfValue(lists_, readBack[Command]));
    if (index < 0) return failed();
    selection_[Command] = index;
    ctx_.message(3075, MessageIcon::Warning);
    return false;
  }

  if (serial) clock.sleepMs(kSerialReopenMs);
  // Reached only when every checked row matched.
  if (!overPort([&] { return line.send(cmd::kSelectCommand, kShortCommandMs); })) return failed();
  ctx_.message(3120, MessageIcon::Information);
  return true;
}

// The same encoded sequence as apply() sends, wrapped with the series and model codes read from
// the configuration.
std::vector<std::uint8_t> MainSession::commandFileBytes() const {
  const EncodedRows encoded = encodeRows(rowValues(), lists_);
  return settingsCommandFile(keys_.seriesCode, keys_.modelCode, encoded.sequence);
}

bool MainSession::saveCommandFile(const std::filesystem::path& file) {
  std::string error;
  // The error text is not used; failure shows 2203 and success shows 2202.
  if (!platform::writeFileAtomic(file, commandFileBytes(), &error)) {
    ctx_.message(2203, MessageIcon::Error);
    return false;
  }
  ctx_.message(2202, MessageIcon::Information);
  return true;
}

bool MainSession::exportTo(const std::filesystem::path& file) {
  if (!writeExport(file, storedRows(), storedBluetooth())) {
    ctx_.message(2203, MessageIcon::Error);
    return false;
  }
  ctx_.message(2201, MessageIcon::Information);
  return true;
}

// A file that cannot be read shows 2210 and changes nothing. Otherwise the rows and Bluetooth
// values are replaced through applyStored.
bool MainSession::importFrom(const std::filesystem::path& file) {
  const auto imported = readImport(file);
  if (!imported) {
    ctx_.message(2210, MessageIcon::Error);
    return false;
  }
  applyStored(imported->rows, imported->bluetooth);
  ctx_.message(2200, MessageIcon::Information);
  return true;
}

// No message is shown; a failure is reported through the return value and `error`.
bool MainSession::close(std::string* error) {
  MainConfig config{keys_, storedRows(), storedBluetooth()};
  return writeMainConfig(paths_.printerConfig(printerName_), printerName_, config, error);
}

}  // namespace tessel::utility
