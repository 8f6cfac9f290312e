// A raw two-way byte channel to a printer on USB, beside the spooler. The
// port map names the device in one of three ways:
//  - a USB printer-class node of the kernel's usblp driver ("/dev/usb/lp0"):
//    written and read directly, reads bounded by poll;
//  - "usb:VVVV:PPPP" or "usb:VVVV:PPPP:SERIAL" (hexadecimal vendor and
//    product, optional serial number): the printer is found again whichever
//    bus address it has after a replug, through its usblp node when the
//    kernel gives it one, else claimed through libusb (a printer application
//    may have detached usblp from it);
//  - any other device path, for example the pseudo-terminal of the printer
//    emulator, used like a node.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tessel::platform {

class UsbPrinterChannel {
 public:
  virtual ~UsbPrinterChannel() = default;

  struct Transfer {
    std::size_t count = 0;  // bytes moved
    bool ok = true;         // false when the device failed or went away
  };
  // Writes as much as the printer takes within `timeoutMs`.
  virtual Transfer write(std::span<const std::uint8_t> bytes, int timeoutMs) = 0;
  // Collects bytes until the buffer is full or `timeoutMs` has passed.
  virtual Transfer read(std::span<std::uint8_t> buffer, int timeoutMs) = 0;
};

struct UsbDeviceId {
  std::uint16_t vendor = 0;
  std::uint16_t product = 0;
  std::string serial;  // empty: any
  bool operator==(const UsbDeviceId&) const = default;
};

// "usb:04f9:20a7" or "usb:04f9:20a7:A1B2C3"; nothing for any other text.
std::optional<UsbDeviceId> parseUsbDeviceId(std::string_view text);

// The usblp node of a connected printer with that identity, found through
// sysfs; nothing when none is bound to usblp.
std::optional<std::filesystem::path> findUsblpNode(const UsbDeviceId& id);

// Opens what a port-map entry names (see above). Nothing (with `error`
// naming the device) when it is missing, held by another program, or has no
// printer interface.
std::unique_ptr<UsbPrinterChannel> openUsbPrinter(std::string_view target, std::string* error = nullptr);

}  // namespace tessel::platform
