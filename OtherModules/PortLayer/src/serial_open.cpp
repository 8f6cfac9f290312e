/*
 * Opens the serial line behind a printer port. The port name becomes a device name and is resolved
 * under the system root, and the port is opened with its saved default settings. After a settle
 * pause, the printer's baud with no parity, 8 data bits and 1 stop bit replaces those settings.
 * Handshake, time-outs, purge and error clearing follow only once the new settings took.
 */
#include "portlayer/serial_open.h"

#include "platform/serial_defaults.h"
#include "portlayer/port_kind.h"

namespace tessel::portlayer {

std::optional<platform::SerialConfig> printerLineConfig(unsigned baud) {
  // For example, a baud of 9600 asks for "9600,n,8,1".
  return platform::parseSerialConfig(std::to_string(baud) + ",n,8,1");
}

std::unique_ptr<platform::SerialPort> openPrinterSerial(const platform::SystemRoot& root, std::string_view portName,
                                                        const std::function<std::optional<unsigned>()>& baud,
                                                        platform::Clock& clock, std::string* error) {
  const std::string deviceName = serialDeviceName(portName);
  const auto device = platform::portDevicePath(root, deviceName);
  if (!device) {
    if (error) *error = "the serial port " + deviceName + " does not exist";
    return nullptr;
  }
  // The port opens with its default configuration; the printer's follows.
  const auto initial = platform::serialDefault(root, portName).value_or(platform::SerialConfig{});
  auto port = platform::SerialPort::open(*device, initial, error);
  if (!port) return nullptr;
  clock.sleepMs(kSerialSettleMs);
  // The rate is asked for only after the port is open and settled.
  const auto rate = baud();
  // A missing rate or a rate of zero gives no configuration, and the open fails.
  const auto config = rate && *rate ? printerLineConfig(*rate) : std::nullopt;
  if (!config) {
    if (error) *error = "no baud rate for the serial port " + deviceName;
    return nullptr;
  }
  if (!port->setConfig(*config, error)) {
    port->clearErrors();
    return nullptr;
  }
  port->setHandshake({true, true});
  port->setTimeouts(kPrinterSerialTimeouts);
  port->purge();
  port->clearErrors();
  return port;
}

}  // namespace tessel::portlayer
