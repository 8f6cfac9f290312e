/*
 * Finds the device path of a serial port under a system root, first by its exact name and then by
 * comparing canonical names.
 */
#include <string>

#include "platform/serial_defaults.h"
#include "platform/serial_port.h"
#include "platform/system_root.h"

namespace tessel::platform {
std::string canonicalPortName(std::string_view name) {
  if (name.starts_with("\\\\.\\")) name.remove_prefix(4);
  std::string out;
  for (char c : name) {
    if (c == ':') continue;
    out.push_back((c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c);
  }
  return out;
}

std::optional<std::filesystem::path> portDevicePath(const SystemRoot& root, std::string_view portName) {
  if (auto exact = root.portDevice(portName)) return exact;
  const std::string wanted = canonicalPortName(portName);
  if (wanted.empty()) return std::nullopt;
  for (const auto& [port, device] : root.ports())
    if (!device.empty() && canonicalPortName(port) == wanted) return std::filesystem::path(device);
  return std::nullopt;
}

}  // namespace tessel::platform
