// What the maintenance view does, without the view: the reset with its
// read-back of everything, and the fixed maintenance command.
#pragma once

#include "utility/session_common.h"

namespace tessel::utility {

inline constexpr int kResetWaitMs = 12000;

class MaintenanceSession {
 public:
  MaintenanceSession(SessionContext context, std::string printerName, BluetoothValues& shared);

  // Question 3060 first; then the reset, the wait, and (USB) the read-back:
  // 3090, 3061 or 3070. True when the printer took the reset and, on USB,
  // everything was read back.
  bool reset();
  // The fixed command 1B 69 55 4E: 3070 or 3071.
  bool sendFixedCommand();

  // After a complete read-back: the ten value bytes for the main view.
  bool settingsRead() const { return settingsRead_; }
  const ValueBytes& values() const { return values_; }

 private:
  bool readBack(PrinterLine& line);

  SessionContext ctx_;
  std::string printerName_;
  BluetoothValues& shared_;
  ValueBytes values_{};
  bool settingsRead_ = false;
};

}  // namespace tessel::utility
