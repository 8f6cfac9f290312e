// The setting items' USB port over the USB channel library: 500 ms calls
// 200 ms apart until 2000 ms.
#pragma once

#include "utility/cport.h"

namespace tessel::utility {

class CPort_USB final : public CPort {
 public:
  CPort_USB(std::u16string printerName, std::u16string portName, PortEnvironment env = {});

  bool Write(const std::uint8_t* bytes, std::uint32_t length) override;
  bool Read(std::uint8_t* buffer, std::uint32_t length) override;
  bool Close() override;  // ends the session
  bool Open() override;   // begins the session (takes the device lock)
  bool SetBaudRate(std::uint32_t) override { return succeed(); }
  bool SetDefaultBaudRate(const char16_t*, std::uint32_t, std::uint32_t) override { return succeed(); }
};

}  // namespace tessel::utility
