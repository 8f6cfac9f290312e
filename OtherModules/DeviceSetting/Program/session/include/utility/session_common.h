// What the utility's sessions share: the resources and messages, the shared
// Bluetooth values, the clock of their waits, and the row query.
#pragma once

#include <string>

#include "platform/clock.h"
#include "platform/message_box.h"
#include "sizetool/resources.h"
#include "utility/printer_line.h"
#include "utility/setting_rows.h"

namespace tessel::utility {

// Everything a session needs from outside.
struct SessionContext {
  const sizetool::Resources* resources = nullptr;
  std::string title;  // caption of every message box
  platform::MessageBoxes* boxes = nullptr;
  LineFactory lines;
  platform::Clock* clock = nullptr;  // none: the system clock
  unsigned ansiCodePage = 1252;

  platform::Clock& clockInUse() const { return clock ? *clock : platform::systemClock(); }
  platform::MessageAnswer message(int stringId, platform::MessageIcon icon,
                                  platform::MessageButtons buttons = platform::MessageButtons::Ok) const;
  std::string string(int id) const;
  RowLists rowLists() const;
};

// The Bluetooth values the main view keeps and the Bluetooth and
// maintenance views change. The PIN and the address are never stored.
struct BluetoothValues {
  bool pinEnable = false;
  bool encryption = false;
  std::string pin;
  std::string deviceName;
  bool discovery = false;
  std::string address;
};

// Asks the checked rows in row order. A row that answers stores its value
// byte; the others keep theirs and are still all asked. True only when every
// checked row answered.
bool queryRows(PrinterLine& line, const RowValues& rows, ValueBytes& values);

// "%02X:%02X:%02X:%02X:%02X:%02X".
std::string addressText(std::span<const std::uint8_t> six);

}  // namespace tessel::utility
