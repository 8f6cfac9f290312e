/*
 * Finds the print timeout by trying sources in order: the printer's own data value, then a
 * registry value under the driver key plus a device name, then kDefaultPrintTimeout. A source
 * counts only when fourByteValue yields a value.
 */
#include "driver/settings/print_timeout.h"

#include "four_byte_value.h"
#include "platform/code_page.h"

namespace tessel::driver {

std::uint32_t printTimeout(const PrinterStore& store, const DriverDevMode* dm) {
  if (auto v = fourByteValue(store.printerData(kPrintTimeoutValue))) return *v;
  // Without a device mode the fallback device name picks the registry key, so a call with a null
  // dm still tries the registry.
  const std::string device = dm ? platform::utf16ToUtf8(dm->dmDeviceName()) : std::string(kFallbackDeviceName);
  // A device name that would reach outside the driver's own key is not looked up.
  if (device.find('\\') == std::string::npos && device.find_first_of("[]") == std::string::npos) {
    const std::string key = std::string(platform::kDriverRegistryKey) + device;
    if (auto v = fourByteValue(store.registryValue(key, kPrintTimeoutValue))) return *v;
  }
  // Reached when neither source holds a usable value, or when the device name was refused.
  return kDefaultPrintTimeout;
}

std::uint32_t printTimeout(const platform::SystemRoot& root, std::string_view printer, const DriverDevMode* dm) {
  return printTimeout(RootPrinterStore(root, printer), dm);
}

}  // namespace tessel::driver
