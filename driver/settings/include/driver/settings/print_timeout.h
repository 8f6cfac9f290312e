// "Print TimeOut" in milliseconds: the printer data value, else the registry
// value below the driver key and the device name, else 120.
#pragma once

#include <cstdint>
#include <string_view>

#include "driver/settings/driver_devmode.h"
#include "driver/settings/printer_store.h"
#include "platform/system_root.h"

namespace tessel::driver {

inline constexpr std::uint32_t kDefaultPrintTimeout = 120;
inline constexpr std::string_view kPrintTimeoutValue = "Print TimeOut";
inline constexpr std::string_view kFallbackDeviceName = "Halvard Tessel-730";

// `dm` may be null; then the registry key is made with the fallback name.
std::uint32_t printTimeout(const PrinterStore& store, const DriverDevMode* dm);
std::uint32_t printTimeout(const platform::SystemRoot& root, std::string_view printer, const DriverDevMode* dm);

}  // namespace tessel::driver
