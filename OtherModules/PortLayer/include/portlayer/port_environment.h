// What the programs' port objects work against: the system root
// (port map, registry, serial defaults), the clock of their deadlines, and
// how long they wait for a print job to let go of the printer.
#pragma once

#include <optional>

#include "platform/clock.h"
#include "platform/system_root.h"
#include "portlayer/printer_lock.h"

namespace tessel::portlayer {

struct PortEnvironment {
  std::optional<platform::SystemRoot> root;  // none: the root named by TESSEL_ROOT
  platform::Clock* clock = nullptr;          // none: the system clock
  int busyWaitMs = kBusyWaitMs;

  platform::Clock& clockInUse() const { return clock ? *clock : platform::systemClock(); }
  std::optional<platform::SystemRoot> rootInUse() const { return root ? root : platform::SystemRoot::fromEnvironment(); }
};

// A session's hold on its printer: takes the lock of `portName` in the
// environment's root unless `held` already has it. False, with `error`
// saying why ("printer busy" among them), when it cannot be had.
bool holdPrinterPort(const PortEnvironment& env, std::string_view portName,
                     std::unique_ptr<platform::DeviceLock>& held, std::string& error);

}  // namespace tessel::portlayer
