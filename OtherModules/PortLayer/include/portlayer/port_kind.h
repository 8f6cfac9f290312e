// How a printer's port name decides the channel to the printer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tessel::portlayer {

// The kinds that the programs' port objects record.
enum class PortKind : std::int32_t { Usb = 1, Serial = 3, Other = 4 };

// The port objects' rule: "USB" or "COM" as the first three characters,
// compared with case; anything else (also an empty name) is Other.
PortKind classifyPort(std::string_view narrowPortName);

// The port factory's rule: the same prefixes compared without case.
PortKind factoryPortKind(std::u16string_view portName);

// The serial device name as the programs form it: every colon removed, then
// "\\.\%s" ("COM3:" gives "\\.\COM3").
std::string serialDeviceName(std::string_view portName);

}  // namespace tessel::portlayer
