// The setting items' serial port: 500 ms attempts 200 ms apart until
// 1500 ms; the baud rate is the driver's "Baudrate" registry value.
#pragma once

#include "platform/serial_port.h"
#include "portlayer/spooler_printer.h"
#include "utility/cport.h"

namespace tessel::utility {

class CPort_COM final : public CPort {
 public:
  CPort_COM(std::u16string printerName, std::u16string portName, PortEnvironment env = {});
  ~CPort_COM() override;

  bool Write(const std::uint8_t* bytes, std::uint32_t length) override;
  bool Read(std::uint8_t* buffer, std::uint32_t length) override;
  bool Close() override;
  bool Open() override;
  bool SetBaudRate(std::uint32_t baud) override;
  bool SetDefaultBaudRate(const char16_t* portName, std::uint32_t length, std::uint32_t baud) override;

  bool isOpen() const { return serial_ != nullptr; }

 private:
  bool restorePort();

  std::unique_ptr<platform::SerialPort> serial_;
  std::unique_ptr<portlayer::PortRestoreOnStop> restoreOnStop_;
  bool redirected_ = false;
};

// The driver's "Baudrate" value for a printer: its driver name from the
// spooler, then the machine-wide driver key of that name. Nothing when any
// of them is missing or the value is 0.
std::optional<unsigned> driverBaudRate(const platform::SystemRoot& root, std::u16string_view printerName);

}  // namespace tessel::utility
