// The end of a job: its spooled bytes go to the device of the printer's port,
// through the printer's language monitor when it has one, raw otherwise.
#pragma once

#include <string>

#include "platform/system_root.h"
#include "spooler_state.h"

namespace tessel::printsystem {

// Where the spooler finds a printer's language monitor: printer data
// "LanguageMonitor" (a file name in the driver's subfolder "3") of key
// "Spooler"; the delivery time-out (milliseconds without progress) is
// "DeliveryTimeout" of the same key, 5000 when absent.
inline constexpr const char* kSpoolerDataKey = "Spooler";
inline constexpr const char* kLanguageMonitorValue = "LanguageMonitor";
inline constexpr const char* kDeliveryTimeoutValue = "DeliveryTimeout";
inline constexpr unsigned kDefaultDeliveryTimeoutMs = 5000;

bool deliverJob(const platform::SystemRoot& root, const platform::PrinterInfo& printer, const Job& job,
                std::string* error);

}  // namespace tessel::printsystem
