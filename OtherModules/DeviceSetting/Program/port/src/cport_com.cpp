/*
 * Serial side of the older port interface. Open takes the device lock, points the spooler's
 * printer at "FILE:" so the spooler lets go of the line, and opens the port at the rate stored for
 * the printer's driver. Close undoes these steps, and the destructor calls Close if anything is
 * still held. Write and Read run timed transfers over the open handle. The two baud-rate setters
 * change either the open line or the port's stored default.
 */
#include "utility/cport_com.h"

#include <algorithm>
#include <array>

#include "platform/code_page.h"
#include "platform/serial_defaults.h"
#include "portlayer/byte_channel.h"
#include "portlayer/serial_open.h"
#include "portlayer/timed_transfer.h"

namespace tessel::utility {

// Looks up the spooler's driver for the printer and reads that driver's "Baudrate" registry value.
// A missing printer, an empty driver name, a value that is not a DWORD, or a zero all give
// nullopt.
std::optional<unsigned> driverBaudRate(const platform::SystemRoot& root, std::u16string_view printerName) {
  const auto printer = portlayer::readSpoolerPrinter(printerName);
  if (!printer || printer->driverName.empty()) return std::nullopt;
  const auto value = root.registryValue(std::string(platform::kDriverRegistryKey) +
                                            platform::utf16ToUtf8(printer->driverName),
                                        "Baudrate");
  if (!value || value->type != platform::TypedValue::Type::Dword || value->dword == 0) return std::nullopt;
  return value->dword;
}

CPort_COM::CPort_COM(std::u16string printerName, std::u16string portName, PortEnvironment env)
    : CPort(std::move(printerName), std::move(portName), std::move(env)) {}

CPort_COM::~CPort_COM() {
  // A port object given up without Close still gives the printer its port back.
  if (serial_ || redirected_) Close();
}

// Only a successful restore clears redirected_ and drops the stop-signal guard. On failure both
// stay in place, so a later Close or the destructor tries again.
bool CPort_COM::restorePort() {
  const bool restored = portlayer::setSpoolerPrinterPort(printerName_, portName_);
  if (restored) {
    redirected_ = false;
    restoreOnStop_.reset();
  }
  return restored;
}

bool CPort_COM::Open() {
  // Open on an already open port succeeds without taking the lock a second time.
  if (serial_) return succeed();
  if (!lockSession()) return false;
  const auto root = env_.rootInUse();
  if (!root) return fail("no system root for the port " + narrowPortName_);
  // The stop-signal guard is armed before the spooler is moved to "FILE:". A stop signal that
  // arrives in between still points the printer back at portName_.
  restoreOnStop_ = std::make_unique<portlayer::PortRestoreOnStop>(printerName_, portName_);
  redirected_ = true;
  if (!portlayer::setSpoolerPrinterPort(printerName_, portlayer::kFilePort)) {
    // Nothing is open yet, so the port is handed back and the lock released here. A refused
    // redirect therefore leaves nothing held.
    restorePort();
    unlockSession();
    return fail("cannot free the port " + narrowPortName_ + " from the spooler");
  }
  std::string why;
  serial_ = portlayer::openPrinterSerial(
      *root, narrowPortName_, [&] { return driverBaudRate(*root, printerName_); }, env_.clockInUse(), &why);
  // On failure the printer stays on "FILE:" until Close, which the owner calls.
  if (!serial_) return fail(why);
  return succeed();
}

bool CPort_COM::Close() {
  // The handle closes before the spooler gets the port back. The lock is released even when the
  // restore fails, so a failed Close never keeps the device.
  serial_.reset();
  const bool restored = restorePort();
  unlockSession();
  if (!restored) return fail("cannot point the printer back at " + narrowPortName_);
  return succeed();
}

bool CPort_COM::Write(const std::uint8_t* bytes, std::uint32_t length) {
  if (!bytes || length == 0 || narrowPortName_.empty()) return fail("nothing to write, or no port");
  if (!serial_) return fail("the port " + narrowPortName_ + " is not open");
  portlayer::SerialChannel channel(*serial_);
  if (portlayer::timedWrite(channel, env_.clockInUse(), std::span(bytes, length), portlayer::kSerialItemRule) != length)
    return fail("the printer on " + narrowPortName_ + " did not take the bytes in time");
  return succeed();
}

bool CPort_COM::Read(std::uint8_t* buffer, std::uint32_t length) {
  if (!buffer || length == 0 || narrowPortName_.empty()) return fail("no room to read into, or no port");
  // Reads are gathered in a fixed buffer of kPortReadLimit bytes, so any longer request is refused
  // before the port is touched.
  if (length > kPortReadLimit) return fail("a read of more than 260 bytes is not supported");
  if (!serial_) return fail("the port " + narrowPortName_ + " is not open");
  std::array<std::uint8_t, kPortReadLimit> gathered{};
  portlayer::SerialChannel channel(*serial_);
  if (portlayer::timedRead(channel, env_.clockInUse(), std::span(gathered.data(), length),
                           portlayer::kSerialItemRule) != length)
    return fail("the printer on " + narrowPortName_ + " did not answer in time");
  // Only a complete read is copied into the caller's buffer; a short read leaves it untouched.
  std::copy_n(gathered.begin(), length, buffer);
  return succeed();
}

bool CPort_COM::SetBaudRate(std::uint32_t baud) {
  if (baud == 0 || !serial_) return fail("no baud rate, or the port is not open");
  const auto config = portlayer::printerLineConfig(baud);
  std::string why;
  if (!config || !serial_->setConfig(*config, &why)) {
    // After a rejected or unsupported rate, the port's error state is cleared before reporting the
    // failure.
    serial_->clearErrors();
    return fail(why.empty() ? "unsupported baud rate" : why);
  }
  return succeed();
}

bool CPort_COM::SetDefaultBaudRate(const char16_t* portName, std::uint32_t length, std::uint32_t baud) {
  if (!serial_ || !portName || !*portName || length == 0 || baud == 0)
    return fail("no open port, port name or baud rate");
  const auto root = env_.rootInUse();
  const auto config = portlayer::printerLineConfig(baud);
  if (!root || !config) return fail("unsupported baud rate");
  std::u16string_view name(portName);
  // length counts a terminating character. For example, u"COM3:" with length 5 is cut to "COM3"
  // (min(5, 4) characters), and length 1 would leave an empty name.
  name = name.substr(0, std::min<std::size_t>(name.size(), length - 1));
  std::string why;
  if (!platform::setSerialDefault(*root, platform::utf16ToUtf8(name), *config, &why)) return fail(why);
  return succeed();
}

}  // namespace tessel::utility
