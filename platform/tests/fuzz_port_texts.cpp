// Fuzzes the port texts read from the system root: a serial configuration
// ("115200,n,8,1") and a USB device entry of the port map ("usb:VVVV:PPPP:S").
// Any text must parse or be refused without crashing, and what parses must
// read back the same after being written.
#include <cstdint>
#include <string>

#include "platform/serial_port.h"
#include "platform/usb_printer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (auto config = tessel::platform::parseSerialConfig(text)) {
    if (tessel::platform::parseSerialConfig(tessel::platform::formatSerialConfig(*config)) != config) __builtin_trap();
  }
  (void)tessel::platform::parseUsbDeviceId(text);
  return 0;
}
