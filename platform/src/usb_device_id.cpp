/*
 * Parses USB device ids of the form usb:VVVV:PPPP with an optional :serial, where vendor and
 * product are one to four hex digits. For example, usb:04b8:0e28:X1 gives vendor 0x04b8, product
 * 0x0e28 and serial X1.
 */
#include <charconv>

#include "platform/usb_printer.h"

namespace tessel::platform {
namespace {

// At most four digits keep the value within 16 bits, and trailing characters after the digits are
// refused.
std::optional<std::uint16_t> hex16(std::string_view text) {
  unsigned value = 0;
  if (text.empty() || text.size() > 4) return std::nullopt;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

}  // namespace

std::optional<UsbDeviceId> parseUsbDeviceId(std::string_view text) {
  if (!text.starts_with("usb:")) return std::nullopt;
  text.remove_prefix(4);
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto rest = text.substr(colon + 1);
  const auto colon2 = rest.find(':');
  auto vendor = hex16(text.substr(0, colon));
  auto product = hex16(rest.substr(0, colon2));
  if (!vendor || !product) return std::nullopt;
  UsbDeviceId id{*vendor, *product, {}};
  if (colon2 != std::string_view::npos) {
    id.serial = std::string(rest.substr(colon2 + 1));
    // A trailing colon with no serial after it is refused.
    if (id.serial.empty()) return std::nullopt;
  }
  return id;
}

}  // namespace tessel::platform
