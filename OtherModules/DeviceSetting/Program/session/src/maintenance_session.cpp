/*
 * Sends the maintenance commands: a fixed command, and a reset that must be confirmed with Yes
 * first. Each send goes through withOpenLine. After a reset the code waits kResetWaitMs. Over USB
 * it then reads all rows and the Bluetooth values back, into `values_` and the shared
 * BluetoothValues. Over serial it stops with 3061 and reads nothing.
 */
#include "utility/maintenance_session.h"

#include "common/printer_commands.h"
#include "utility/bluetooth_session.h"

namespace tessel::utility {
namespace {

using platform::MessageIcon;

constexpr std::uint8_t kResetCommand[] = {0x1B, 0x69, 0x55, 0x69, 0x1B, 0x40};
constexpr std::uint8_t kFixedCommand[] = {0x1B, 0x69, 0x55, 0x4E};

// Sends one command: serial printers are pointed at "FILE:", opened for
// it, closed and pointed back.
bool sendOnce(PrinterLine& line, std::span<const std::uint8_t> bytes) {
  // withOpenLine redirects, opens, closes and restores a serial line around this one send.
  return withOpenLine(line, [&] { return line.send(bytes, kShortCommandMs); });
}

}  // namespace

MaintenanceSession::MaintenanceSession(SessionContext context, std::string printerName, BluetoothValues& shared)
    : ctx_(std::move(context)), printerName_(std::move(printerName)), shared_(shared) {}

// There is no read-back: the message reports only whether the send went out.
bool MaintenanceSession::sendFixedCommand() {
  auto line = ctx_.lines ? ctx_.lines(printerName_) : nullptr;
  const bool ok = line && sendOnce(*line, kFixedCommand);
  ctx_.message(ok ? 3070 : 3071, ok ? MessageIcon::Information : MessageIcon::Error);
  return ok;
}

bool MaintenanceSession::reset() {
  // Any answer other than Yes sends nothing. Without message boxes the answer is Ok, so a reset
  // never proceeds.
  if (ctx_.message(3060, MessageIcon::Warning, platform::MessageButtons::YesNo) != platform::MessageAnswer::Yes)
    return false;
  auto line = ctx_.lines ? ctx_.lines(printerName_) : nullptr;
  if (!line || !sendOnce(*line, kResetCommand)) {
    ctx_.message(3090, MessageIcon::Error);
    return false;
  }
  ctx_.clockInUse().sleepMs(kResetWaitMs);
  // Serial resets end here, and `settingsRead_` stays false.
  if (line->kind() == PortKind::Serial) {
    ctx_.message(3061, MessageIcon::Information);
    return true;
  }
  if (!readBack(*line)) {
    ctx_.message(3090, MessageIcon::Error);
    return false;
  }
  settingsRead_ = true;
  ctx_.message(3070, MessageIcon::Information);
  return true;
}

// Reads in order: rows, PIN mode, name, discovery, address. It stops at the first failure, so
// shared fields read before that point are already updated. `values_` is stored only when every
// read succeeds.
bool MaintenanceSession::readBack(PrinterLine& line) {
  RowValues all;
  all.fill(kRowChecked);
  ValueBytes values{};
  if (!queryRows(line, all, values)) return false;

  const auto mode = bluetoothQueryOver(line, BluetoothSub::PinMode, 1, 0);
  if (!mode || mode->size() != 1) return false;
  shared_.pinEnable = (*mode)[0] != 0;
  // Here mode 0 sets encryption false, whereas getPinMode leaves encryption unchanged for mode 0.
  shared_.encryption = (*mode)[0] >= 2;
  // The PIN is not read back, so the shared copy is cleared.
  shared_.pin.clear();

  const auto name = bluetoothQueryOver(line, BluetoothSub::DeviceName, 0, kMaxDeviceName);
  if (!name || name->empty()) {
    shared_.deviceName.clear();
    return false;
  }
  // The raw bytes are kept as they are, with no code-page conversion as in getDeviceName.
  shared_.deviceName.assign(name->begin(), name->end());

  const auto discovery = bluetoothQueryOver(line, BluetoothSub::Discovery, 1, 0);
  if (!discovery || discovery->size() != 1) return false;
  shared_.discovery = (*discovery)[0] != 0;

  const auto address = bluetoothQueryOver(line, BluetoothSub::Address, 6, 0);
  if (!address || address->size() != 6) {
    shared_.address.clear();
    return false;
  }
  shared_.address = addressText(*address);
  values_ = values;
  return true;
}

}  // namespace tessel::utility
