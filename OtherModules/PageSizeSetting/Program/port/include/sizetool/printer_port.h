// The paper size tool's channel to the printer, for registering a paper
// size in it: the printer's port from the spooler, one USB channel library
// call per piece, or the serial port (115200 baud) written for up to the
// send time-out per piece while the spooler's printer points at "FILE:".
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/device_lock.h"
#include "platform/serial_port.h"
#include "portlayer/port_environment.h"
#include "portlayer/port_kind.h"

namespace tessel::sizetool {

class PrinterPort {
 public:
  // `printerName` in the system's ANSI code page.
  explicit PrinterPort(std::string printerName, portlayer::PortEnvironment env = {});
  ~PrinterPort();
  PrinterPort(const PrinterPort&) = delete;
  PrinterPort& operator=(const PrinterPort&) = delete;

  // Reads the printer's port from the spooler; a printer that cannot be read
  // keeps an empty port name and the kind Other.
  void classify();
  bool openSerial();
  void closeSerial() { serial_.reset(); }
  // One piece: USB, one call with the send time-out; serial, repeated
  // writes of what remains until the send time-out has passed.
  bool send(std::span<const std::uint8_t> bytes);
  bool setPrinterPort(std::string_view portName);
  // The printer's device lock for the whole registration.
  bool lock();
  void unlock() { lock_.reset(); }

  const std::string& printerName() const { return printerName_; }
  const std::string& portName() const { return portName_; }
  portlayer::PortKind kind() const { return kind_; }
  int sendTimeoutMs() const { return sendTimeoutMs_; }
  unsigned baudRate() const { return baud_; }
  bool serialOpen() const { return serial_ != nullptr; }
  const std::string& failure() const { return failure_; }
  // A narrow text of the tool in the wide form the spooler takes.
  std::u16string wide(std::string_view text) const;

 private:
  bool fail(std::string why);

  std::string printerName_;
  std::string portName_;
  portlayer::PortKind kind_ = portlayer::PortKind::Other;
  std::unique_ptr<platform::SerialPort> serial_;
  int sendTimeoutMs_ = 1000;
  unsigned baud_ = 115200;
  portlayer::PortEnvironment env_;
  std::unique_ptr<platform::DeviceLock> lock_;
  std::string failure_;
};

enum class Registration {
  Registered,      // message 2220
  NotUsbOrSerial,  // message 2300, nothing sent
  SendFailed,      // message 2231 (also when the printer is busy: failure() says so)
};

// Sends the printer paper data framed by the start (1B 69 61 01) and end
// (1B 69 61 FF) of paper data, each piece only after the one before went
// through; registered when the start and the data went through. A serial
// printer is pointed at "FILE:" for the time and back at its own port after
// (also when a stop signal ends the program meanwhile).
Registration registerPaperData(PrinterPort& port, std::span<const std::uint8_t> paperData);

}  // namespace tessel::sizetool
