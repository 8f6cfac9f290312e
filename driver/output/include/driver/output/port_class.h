// The class of a printer port, from the beginning of its name (compared
// without regard to case).
#pragma once

#include <optional>
#include <string_view>

namespace tessel::driver {

enum class PortClass { Usb, Network, Serial, SerialOwn, Parallel, SpoolTag, Other };

PortClass classifyPort(std::optional<std::u16string_view> portName);
// USB, network, serial, own serial and parallel ports.
bool isKnownPortClass(PortClass c);

}  // namespace tessel::driver
