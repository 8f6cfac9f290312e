// Opening a printer's serial port the way both programs do: the device
// "\\.\" + the port name without colons (found through the port map), held
// exclusively, a 300 ms settle, "%d,n,8,1" at the baud rate, output flow by
// DSR and DTR handshake where the line has them, time-outs of 100 ms for a
// whole write or read and 20 ms between received bytes, both directions
// purged and errors cleared.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/serial_port.h"
#include "platform/system_root.h"

namespace tessel::portlayer {

inline constexpr int kSerialSettleMs = 300;
inline constexpr platform::SerialTimeouts kPrinterSerialTimeouts{20, 100, 100};

// "%d,n,8,1" with the baud rate, as the line configuration.
std::optional<platform::SerialConfig> printerLineConfig(unsigned baud);

// `baud` is asked once the port is open and settled; nothing or 0 makes the
// open fail (the port is closed again). Nothing (with `error`) on failure.
std::unique_ptr<platform::SerialPort> openPrinterSerial(const platform::SystemRoot& root, std::string_view portName,
                                                        const std::function<std::optional<unsigned>()>& baud,
                                                        platform::Clock& clock, std::string* error = nullptr);

}  // namespace tessel::portlayer
