// The dialogs' channel to the printer: finds the printer's port through the
// spooler, sends, receives and runs query exchanges over the USB channel
// library or the serial port (fixed 115200 baud).
//
// A session (PrinterSession below) holds the printer's device lock for a
// whole read-apply-read; a Send, Receive or Exchange outside a session holds
// it for that call only. Either way a print job on the printer makes the
// call wait a short while and then fail with failure() "printer busy ...".
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/device_lock.h"
#include "platform/serial_port.h"
#include "portlayer/port_kind.h"
#include "portlayer/spooler_printer.h"
#include "portlayer/port_environment.h"

namespace tessel::utility {

using portlayer::PortEnvironment;

// Time-outs the dialogs pass to Send and Receive.
inline constexpr int kShortCommandMs = 500;
inline constexpr int kLongTransferMs = 2000;
// A USB Receive reads into a buffer of this size.
inline constexpr std::uint32_t kUsbReceiveLimit = 200;
inline constexpr unsigned kPrinterPortBaud = 115200;

class PrinterPort {
 public:
  explicit PrinterPort(PortEnvironment env = {});
  ~PrinterPort();
  PrinterPort(const PrinterPort&) = delete;
  PrinterPort& operator=(const PrinterPort&) = delete;

  // Stores the printer's name and the spooler's port for it (both forms);
  // an unknown printer leaves the port names empty and the kind Other.
  void Classify(std::u16string_view printerName);
  // Serial only: opens the port; false (no handle held) on failure.
  bool OpenSerial();
  void CloseSerial() { serial_.reset(); }
  bool Send(const std::uint8_t* bytes, std::uint32_t length, int timeoutMs);
  std::optional<std::vector<std::uint8_t>> Receive(std::uint32_t length, int timeoutMs);
  // One query command and its reply of a fixed length.
  std::optional<std::vector<std::uint8_t>> Exchange(const std::uint8_t* command, std::uint32_t length,
                                                    std::uint32_t replyLength);
  // Points the spooler's printer at `portName`.
  bool SetPrinterPort(std::u16string_view portName);

  const std::u16string& printerName() const { return printerName_; }
  const std::u16string& portName() const { return portName_; }
  const std::string& narrowPrinterName() const { return narrowPrinterName_; }
  const std::string& narrowPortName() const { return narrowPortName_; }
  portlayer::PortKind kind() const { return kind_; }
  bool serialOpen() const { return serial_ != nullptr; }
  const std::string& failure() const { return failure_; }

 private:
  friend class PrinterSession;
  bool lock();  // the device lock, unless held
  bool fail(std::string why);
  bool serialReady();  // opens on first use

  PortEnvironment env_;
  std::u16string printerName_;
  std::u16string portName_;
  std::string narrowPrinterName_;
  std::string narrowPortName_;
  portlayer::PortKind kind_ = portlayer::PortKind::Other;
  std::unique_ptr<platform::SerialPort> serial_;
  std::unique_ptr<platform::DeviceLock> lock_;
  std::string failure_;
};

// One session with the printer of a classified port: takes the device lock;
// for a serial port also points the spooler's printer at "FILE:" and opens
// the port. The end (destruction) closes the port, points the printer back
// at its own port (as does a stop signal meanwhile) and lets the lock go.
class PrinterSession {
 public:
  explicit PrinterSession(PrinterPort& port);
  ~PrinterSession();
  PrinterSession(const PrinterSession&) = delete;
  PrinterSession& operator=(const PrinterSession&) = delete;

  bool ok() const { return ok_; }

 private:
  PrinterPort& port_;
  bool ok_ = false;
  bool redirected_ = false;
  std::unique_ptr<portlayer::PortRestoreOnStop> restoreOnStop_;
};

}  // namespace tessel::utility
