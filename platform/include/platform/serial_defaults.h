// The default configuration of each serial port of the machine: what a port
// starts with when a program opens it without settings of its own. Kept in
// the system root's "serial.ini", one section per port ("[COM3]") with the
// key Config = "115200,n,8,1"; port names compare like the port map's
// ("COM3:", "COM3" and "\\.\COM3" are one port).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/serial_port.h"

namespace tessel::platform {

class SystemRoot;

std::optional<SerialConfig> serialDefault(const SystemRoot& root, std::string_view portName);
// Stores (atomically) the port's default configuration.
bool setSerialDefault(const SystemRoot& root, std::string_view portName, const SerialConfig& config,
                      std::string* error = nullptr);

// The port's name as the port map and the defaults compare it: without the
// device prefix "\\.\" and colons, in upper case.
std::string canonicalPortName(std::string_view name);

}  // namespace tessel::platform
