#include "driver/settings/print_timeout.h"

#include "common/byte_writer.h"
#include "platform/code_page.h"

namespace tessel::driver {
namespace {

// A 4-byte value as the original platform hands it over; anything else is
// treated as absent.
std::optional<std::uint32_t> fourByteValue(const std::optional<platform::TypedValue>& v) {
  if (!v) return std::nullopt;
  const auto bytes = v->bytes();
  if (bytes.size() != 4) return std::nullopt;
  return loadU32(bytes, 0);
}

}  // namespace

std::uint32_t printTimeout(const platform::SystemRoot& root, std::string_view printer, const DriverDevMode* dm) {
  if (auto v = fourByteValue(root.printerData(printer, kPrintTimeoutValue))) return *v;
  const std::string device = dm ? platform::utf16ToUtf8(dm->dmDeviceName()) : std::string(kFallbackDeviceName);
  // A device name that would reach outside the driver's own key is not looked up.
  if (device.find('\\') == std::string::npos && device.find_first_of("[]") == std::string::npos) {
    const std::string key = std::string(platform::kDriverRegistryKey) + device;
    if (auto v = fourByteValue(root.registryValue(key, kPrintTimeoutValue))) return *v;
  }
  return kDefaultPrintTimeout;
}

}  // namespace tessel::driver
