// The views' channel to the printer as the sessions use it: the port kind
// found from the spooler, the serial port that the caller opens and closes
// around its exchanges, the spooler's port switch, sends, receives and the
// one-query exchange. A line is made anew for every command.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "portlayer/port_environment.h"
#include "portlayer/port_kind.h"
#include "utility/printer_port.h"

namespace tessel::utility {

using portlayer::PortKind;

class PrinterLine {
 public:
  virtual ~PrinterLine() = default;
  virtual PortKind kind() const = 0;
  // Serial printers: point the spooler's printer at "FILE:", and back.
  virtual bool redirect() = 0;
  virtual bool restore() = 0;
  virtual bool openSerial() = 0;
  virtual void closeSerial() = 0;
  virtual bool send(std::span<const std::uint8_t> bytes, int timeoutMs) = 0;
  virtual std::optional<std::vector<std::uint8_t>> receive(std::size_t length, int timeoutMs) = 0;
  // One query and its reply of a fixed length, with the port kind's pauses
  // and retries.
  virtual std::optional<std::vector<std::uint8_t>> exchange(std::span<const std::uint8_t> command,
                                                            std::size_t replyLength) = 0;
};

// Classifies the printer's port and gives its line.
using LineFactory = std::function<std::unique_ptr<PrinterLine>(const std::string& printerName)>;

// The lines of the printers the spooler knows: a PrinterPort classified for
// the printer. A line holds the printer's device lock from its first use
// (USB) or from the redirection (serial) until it is destroyed or restored,
// so no print job comes between a command's steps. `noteFailure` hears why
// a port operation last failed ("printer busy ..."), for a terminal.
LineFactory spoolerLines(PortEnvironment env = {}, std::function<void(const std::string&)> noteFailure = {});

// Runs `work` with the channel ready: a serial printer is pointed at
// "FILE:", its port opened, closed afterwards and the printer pointed back
// (also when `work` fails or the open fails); USB runs `work` as it is;
// other kinds fail without calling it.
bool withOpenLine(PrinterLine& line, const std::function<bool()>& work);

}  // namespace tessel::utility
