// The spooler's side of a printer that the tools need: its port and driver
// name (level-2 information), moving it to another port, and keeping it on
// "FILE:" while a tool holds its serial port.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/stop_cleanup.h"

namespace tessel::portlayer {

inline constexpr std::u16string_view kFilePort = u"FILE:";

struct SpoolerPrinter {
  std::u16string portName;
  std::u16string driverName;
};

// Nothing when the printer cannot be opened or read.
std::optional<SpoolerPrinter> readSpoolerPrinter(std::u16string_view printerName);

// Opens the printer with full access, reads its level-2 information,
// replaces the port name and writes it back.
bool setSpoolerPrinterPort(std::u16string_view printerName, std::u16string_view portName);

// While it lives, a program interrupted or terminated from outside first
// points the printer back at `ownPort`.
class PortRestoreOnStop {
 public:
  PortRestoreOnStop(std::u16string printerName, std::u16string ownPort);

 private:
  std::unique_ptr<platform::StopCleanup> cleanup_;
};

}  // namespace tessel::portlayer
