// Process-wide state of the driver: the six locks and the language monitor
// that the driver loads itself, once per process and use-counted.
#pragma once

#include <mutex>

#include "contracts/port_monitor.h"

namespace tessel::driver {

// 1 the shared-entry list (empty in this driver), 2 the user paper file,
// 3 the paper table library, 4 brackets driver disable, 5 unused,
// 6 the monitor use count, library and table. The locks live as long as the
// process, so they exist while any device is active.
std::mutex& driverLock(int number);
enum : int {
  kLockSharedEntries = 1,
  kLockUserPapers = 2,
  kLockPaperTable = 3,
  kLockDriverDisable = 4,
  kLockMonitor = 6,
};

// The monitor's function table; null when the monitor is not loaded. Read
// without a lock after DrvEnableDriver.
const PsMonitor* monitorTable();

}  // namespace tessel::driver
