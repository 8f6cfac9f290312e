// The per-device lock over a printer's port: whoever talks to the printer
// (a print job's delivery, the language monitor, the tools) holds it for the
// whole of its session, so their bytes never interleave.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/device_lock.h"
#include "platform/system_root.h"

namespace tessel::portlayer {

// How long a tool waits for a print job to let go of the printer before it
// reports the printer busy.
inline constexpr int kBusyWaitMs = 3000;

enum class LockOutcome { Acquired, Busy, Failed };

// Takes the lock of the device that the port map gives `portName`. Busy
// (with `error` saying "printer busy") when another holder kept it for
// `waitMs`; Failed when the port is not mapped or the lock cannot be made.
LockOutcome lockPrinterPort(const platform::SystemRoot& root, std::string_view portName, int waitMs,
                            std::unique_ptr<platform::DeviceLock>& out, std::string* error = nullptr);

}  // namespace tessel::portlayer
